// Projects in storage streams: round trips through memory and files, the
// exact stream form, a committed project file and hostile streams.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "option_store_fixture.hpp"
#include "project_fixture.hpp"
#include "support.hpp"

using namespace qztest;

namespace {

// loadRoot hands back either the object or a SerialError. The expectation reports the error's text
// without stopping, and asProject then gives an empty handle, which callers have to assert on
// before use.
_eHndl<ProjectData> roundTrip(const ProjectData& p) {
    const _eHndl<_eAnyBase> back = loadRoot(storeRoot(p));
    EXPECT_FALSE(asError(back)) << (asError(back) ? wide(asError(back)->text) : L"");
    return asProject(back);
}

TEST(ProjectStorage, RoundTripsThroughMemory) {
    for (const bool jqx : {false, true}) {
        const _eHndl<ProjectData> p(new ProjectData(jqx));
        const auto back = roundTrip(*p);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->equals(p.get()));
    }
    for (const bool withTime : {false, true}) {
        const auto p = richProject(withTime);
        const auto back = roundTrip(*p);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->equals(p.get())) << withTime;
        EXPECT_EQ(static_cast<bool>(back->lastSettingsChangeTime), withTime);
        // The record shared by two configurations and two items is one
        // object again.
        const auto maxErrors = optionAt(back->globalOptions, OptionId::SetMaxErrors);
        const auto opWidth = optionAt(back->globalOptions, OptionId::SetOpWidth);
        // An equality by content could not tell one shared record from equal copies, so addresses
        // are compared.
        EXPECT_EQ(maxErrors->values.at(0).get(), maxErrors->values.at(1).get());
        EXPECT_EQ(maxErrors->values.at(0).get(), opWidth->values.at(1).get());
        const auto lang = optionAt(back->projectFiles->localOptions(S(L"/p/a.qz")), OptionId::SetTargetLanguage);
        // The sharing has to hold across the global map and a file's local map as well.
        EXPECT_EQ(lang->values.at(2).get(), maxErrors->values.at(0).get());
    }
}

TEST(ProjectStorage, RoundTripThroughAFile) {
    // mkdtemp overwrites the trailing X characters in place, so the pattern must be a writable
    // array.
    char pattern[] = "/tmp/qzprojectXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/p.qzp";
    const _eSeq<wchar_t> wpath = runtimeString(std::wstring(path.begin(), path.end()));
    _eHndl<Environment> env(new Environment(L"/usr/bin/qzgui-test"));
    const auto p = richProject(true);
    {
        FileError::_eEnum err = FileError::success;
        _eHndl<FileRef> file = FileRef::open(*env, wpath, FileRef::modeCreate(), err);
        ASSERT_TRUE(file);
        _eHndl<SerialError> serial;
        storeStorableToFile(*p, env, _eHndl<_eOutputStream>(new _eFileOutputStream(file, env)), 0, serial);
        EXPECT_FALSE(serial);
        // The file is closed before the second block opens the same path for reading.
        FileRef::close(*env, *file, err);
        EXPECT_EQ(err, FileError::success);
    }
    {
        FileError::_eEnum err = FileError::success;
        _eHndl<FileRef> file = FileRef::open(*env, wpath, FileRef::modeRead(), err);
        ASSERT_TRUE(file);
        const auto back = asProject(loadStorableFromFile(env, _eHndl<_eInputStream>(new _eFileInputStream(file, env)), 0, 0));
        FileRef::close(*env, *file, err);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->equals(p.get()));
    }
    // rmdir removes nothing but an empty folder, so the file has to go first.
    std::remove(path.c_str());
    rmdir(pattern);
}

// A store stream writing items (no header) to memory, and a reader of them.
struct Items {
    // Declared before out, whose initializer calls mem.output(); members are built in the order of
    // declaration.
    Memory mem;
    _eHndl<_eStoreStream> out{new _eStoreStream(nullptr, mem.output())};
    // Finishes the writer before the bytes are read, so everything must be written by then. The
    // items carry no stream header, so the reader is given one made by hand.
    _eHndl<_eFillStream> reader() {
        out->finish();
        _eHndl<_eFillStream> in(new _eFillStream(nullptr, mem.input()));
        _eHndl<_eStreamHeader> header(new _eStreamHeader());
        header->systemVersion = 2;
        in->header = header;
        return in;
    }
    std::vector<int> bytes() const {
        std::vector<int> v;
        const _eBytes b = mem.bytes();
        for (int i = 0; i < b.size(); ++i) v.push_back(b.at(i));
        return v;
    }
};

TEST(ProjectStorage, StreamShape) {
    // One file whose local map holds one option: the collection, the name,
    // the nested map with the identifier and the item, then the revision.
    ProjectFileSet set;
    OptionMap local;
    local.put(OptionId::SetMaxErrors, single(OptionType::All, T(L"5")));
    set.files.put(S(L"a.qz"), local);
    // Differs from the 1 of a new set, so the final readInt shows that the stored field is
    // written.
    set.revision = 7;
    Items items;
    set.storeFields(*items.out);
    auto in = items.reader();
    // The reads below must follow the order in which storeFields wrote; one read too many or too
    // few would shift all that come after. First comes the number of files.
    EXPECT_EQ(in->readCollectionHeader(), 1);
    _eSeq<wchar_t> name;
    loadValue(*in, name);
    EXPECT_EQ(wide(name), L"a.qz");
    EXPECT_EQ(in->readCollectionHeader(), 1);
    EXPECT_EQ(readOptionId(*in), OptionId::SetMaxErrors);
    const _eHndl<_eAnyBase> item = in->readHandle();
    ASSERT_TRUE(item && item->typeId() == typeid(OptionItem));
    EXPECT_EQ(shape(static_cast<const OptionItem&>(*item)), L"{0:'5'+}");
    EXPECT_EQ(in->readInt(), 7);

    // An empty map is the collection header alone.
    Items empty;
    ProjectData::writeOptionMap(*empty.out, OptionMap());
    Items header;
    // The expected bytes are produced by the stream itself, so the check does not depend on how a
    // count is encoded.
    header.out->writeCollectionCount(0);
    EXPECT_EQ(empty.bytes(), header.bytes());

    // A file with an empty local map: its name, then a header of count 0.
    ProjectFileSet bare;
    bare.addFile(S(L"b"));
    Items expected;
    expected.out->writeCollectionCount(1);
    storeValue(*expected.out, S(L"b"));
    expected.out->writeCollectionCount(0);
    expected.out->writeInt(1);
    Items written;
    bare.storeFields(*written.out);
    EXPECT_EQ(written.bytes(), expected.bytes());
}

// Equal bytes pin both the defaults of a new project and the stream form; changing either breaks
// this test, and loading the committed bytes shows that such a file can still be read.
TEST(ProjectStorage, NewProjectMatchesTheCommittedFile) {
    std::ifstream file(QZ_MODEL_TEST_DATA "/new_zorvane_project.qzp", std::ios::binary);
    ASSERT_TRUE(file) << "missing committed project file";
    // The parentheses around the first iterator keep the line from being parsed as a function
    // declaration.
    const std::vector<unsigned char> golden((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const _eBytes bytes = storeRoot(ProjectData(false));
    std::vector<unsigned char> written;
    for (int i = 0; i < bytes.size(); ++i) written.push_back(bytes.at(i));
    EXPECT_EQ(written, golden);
    const auto back = asProject(loadRoot(_eBytes(static_cast<int>(golden.size()), golden.data())));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->equals(_eHndl<ProjectData>(new ProjectData(false)).get()));
}

TEST(ProjectStorage, ProjectWithARepeatedOptionReadsBackEqual) {
    // Older projects may hold one option twice; two reads of the same file
    // are equal projects, and so is what they store again.
    std::ifstream file(QZ_MODEL_TEST_DATA "/repeated_option.qzp", std::ios::binary);
    ASSERT_TRUE(file) << "missing committed project file";
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const _eBytes stored(static_cast<int>(bytes.size()), bytes.data());
    const auto first = asProject(loadRoot(stored));
    const auto second = asProject(loadRoot(stored));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    bool repeated = false;
    // Entries with the same key stand next to each other, so comparing neighbours is enough. The
    // flag proves that the file does hold a repeated option; without it the test could pass on an
    // ordinary project.
    for (int i = 1; i < first->globalOptions.size(); ++i)
        repeated |= first->globalOptions.pairAt(i - 1).first == first->globalOptions.pairAt(i).first;
    EXPECT_TRUE(repeated);
    EXPECT_TRUE(first->equals(second.get()));
    const auto again = roundTrip(*first);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->equals(first.get()));
    EXPECT_TRUE(first->projectFiles->equals(second->projectFiles.get()));
}

// ---- hostile streams ------------------------------------------------------------------

// A Time of a class derived from it, made by the tests' own module.
inline _eModuleRecord derivedTimeRecord;
// typeId names its own class, so a check for exactly Time must refuse it although it is a Time by
// inheritance. store writes a reference under this class's type info, which is how a load comes to
// create it.
class DerivedTime : public Time {
public:
    using Time::Time;
    _eAnyBase* clone() const override { return new DerivedTime(*this); }
    const std::type_info& typeId() const override { return typeid(DerivedTime); }
    static _eTypeInfoHndl staticTypeInfo() {
        return _eRebuiltTypeInfo([] { return _eClassTypeInfo(&derivedTimeRecord, 0); });
    }
    void store(_eStoreStream& s) const override { s.writeStorableRef(*this, staticTypeInfo()); }
};
_eHndl<_eAny> makeDerivedTime(std::int32_t) { return _eHndl<_eAny>(new DerivedTime()); }
// The module has to be registered so that a load can build a DerivedTime; the refusal then comes
// from the project's check of the time and not from an unknown class.
const _eModuleRegistration derivedTimeModule(derivedTimeRecord, _eHeapTable(), _eTypeTableOf({_eTypeEntry(L"DerivedTime")}),
                                            _eInstantiationTable(), &makeDerivedTime);

// The fields of a project, each of which a case may replace.
struct Fields {
    // Left alone, the defaults make a project that loads: the option's keys 0 and 1 match the
    // configurations A and B, and 0 is a valid active index. A case that changes a field thus has
    // one cause for its error.
    std::function<void(_eStoreStream&)> files = [](_eStoreStream& s) { ProjectFileSet().store(s); };
    std::function<void(_eStoreStream&)> options = [](_eStoreStream& s) {
        OptionMap m;
        m.put(OptionId::SetMaxErrors, itemOf(OptionType::All, {{0, data(T(L"1"), true)}, {1, data(T(L"2"), true)}}));
        storeOptionMap(s, m);
    };
    int activeConfig = 0;
    std::vector<const wchar_t*> configs{L"A", L"B"};
    std::function<void(_eStoreStream&)> time = [](_eStoreStream& s) { s.writeNull(); };
};

// Writes the fields by hand under ProjectData's type info, which allows contents that a real
// project object would not hold. The order of the writes is the stream's order and must match what
// a project reads; the lambda captures f by value because the forged object stores later, after
// the call has returned.
_eHndl<Forge> projectOf(const Fields& f) {
    return forge(&ProjectData::staticTypeInfo, [f](_eStoreStream& s) {
        s.writeInt(4);
        f.files(s);
        f.options(s);
        s.writeBool(false);
        s.writeBool(false);
        s.writeInt(f.activeConfig);
        _eSeq<_eSeq<wchar_t>> names;
        for (const wchar_t* c : f.configs) names.append(S(c));
        ProjectData::writeRegisteredConfigs(s, names);
        f.time(s);
    });
}

std::function<void(_eStoreStream&)> filesNamed(std::vector<const wchar_t*> names) {
    return [names](_eStoreStream& s) {
        // Written field by field so that any order can be stored.
        forge(&ProjectFileSet::staticTypeInfo, [names](_eStoreStream& t) {
            // Each name is followed by its option map, empty here, and the revision closes the
            // set.
            t.writeCollectionCount(static_cast<int>(names.size()));
            for (const wchar_t* n : names) {
                storeValue(t, S(n));
                storeOptionMap(t, OptionMap());
            }
            t.writeInt(1);
        })->store(s);
    };
}

std::function<void(_eStoreStream&)> optionWithKeys(std::vector<int> keys) {
    return [keys](_eStoreStream& s) {
        OptionValueMap values;
        for (int k : keys) values.put(k, data(T(L"v"), true));
        OptionMap m;
        m.put(OptionId::SetMaxErrors, _eHndl<OptionItem>(new OptionItem(OptionType::All, values)));
        storeOptionMap(s, m);
    };
}

TEST(ProjectStorage, HostileStreams) {
    struct Case {
        const char* name;
        Fields fields;
        const wchar_t* text;  // part of the error text
        SerialErrorType::_eEnum kind;
    };
    std::vector<Case> cases;
    // A handle of the wrong class is an unexpected type; whatever fails the
    // project's own load checks is a corrupt stream.
    const auto addOfKind = [&](SerialErrorType::_eEnum kind, const char* name, std::function<void(Fields&)> change,
                               const wchar_t* text) {
        Fields f;
        change(f);
        cases.push_back({name, f, text, kind});
    };
    const auto addWrongClass = [&](const char* name, std::function<void(Fields&)> change, const wchar_t* text) {
        addOfKind(SerialErrorType::unexpectedType, name, change, text);
    };
    const auto add = [&](const char* name, std::function<void(Fields&)> change, const wchar_t* text) {
        addOfKind(SerialErrorType::corruptStream, name, change, text);
    };
    addWrongClass("file set of another class", [](Fields& f) { f.files = [](_eStoreStream& s) { single(OptionType::All, T(L"x"))->store(s); }; },
        L"(from-type)");
    addWrongClass("time of another class", [](Fields& f) { f.time = [](_eStoreStream& s) { ProjectFileSet().store(s); }; }, L"(exact-type)");
    addWrongClass("time of a derived class", [](Fields& f) { f.time = [](_eStoreStream& s) { DerivedTime(1, 2, 3, 4, 5, 6, 2000).store(s); }; },
        L"(exact-type)");
    // The options are emptied as well, since items with two entries would not fit zero
    // configurations. The active index 0 is out of range too, so the expected text shows which
    // problem is reported first.
    add("no configuration", [](Fields& f) { f.configs = {}; f.options = [](_eStoreStream& s) { storeOptionMap(s, OptionMap()); }; },
        L"without a configuration");
    // The valid range is 0 to n - 1; with two configurations, -1 and 2 are the nearest values
    // outside it.
    add("active configuration -1", [](Fields& f) { f.activeConfig = -1; }, L"active configuration");
    add("active configuration n", [](Fields& f) { f.activeConfig = 2; }, L"active configuration");
    add("configuration named twice", [](Fields& f) { f.configs = {L"A", L"A"}; }, L"named twice");
    add("unsorted file names", [](Fields& f) { f.files = filesNamed({L"b", L"a"}); }, L"ascending");
    // Names must rise strictly, so equality is refused too; for option identifiers an equal
    // neighbour is accepted, as the test of the repeated option shows.
    add("duplicate file names", [](Fields& f) { f.files = filesNamed({L"a", L"a"}); }, L"ascending");
    // The pairs are written by hand to fix their order; both items are sound, so the order alone
    // is wrong.
    add("descending option keys", [](Fields& f) {
        f.options = [](_eStoreStream& s) {
            s.writeCollectionCount(2);
            writeOptionId(s, OptionId::SetOpWidth);
            itemOf(OptionType::All, {{0, data(T(L"1"), true)}, {1, data(T(L"2"), true)}})->store(s);
            writeOptionId(s, OptionId::SetMaxErrors);
            itemOf(OptionType::All, {{0, data(T(L"1"), true)}, {1, data(T(L"2"), true)}})->store(s);
        };
    }, L"out of order");
    add("null item", [](Fields& f) {
        f.options = [](_eStoreStream& s) {
            s.writeCollectionCount(1);
            writeOptionId(s, OptionId::SetOpWidth);
            s.writeNull();
        };
    }, L"without an item");
    add("item with keys {0}", [](Fields& f) { f.options = optionWithKeys({0}); }, L"one entry per configuration");
    // The number of entries is right here but key 1 is missing, so counting alone would not catch
    // it.
    add("item with keys {0, 2}", [](Fields& f) { f.options = optionWithKeys({0, 2}); }, L"one entry per configuration");
    // The rule for global items holds for the items of a file as well; again two entries, but the
    // keys must start at 0.
    add("local item with keys {1, 2}", [](Fields& f) {
        f.files = [](_eStoreStream& s) {
            ProjectFileSet set;
            OptionMap local;
            local.put(OptionId::SetMaxErrors, itemOf(OptionType::All, {{1, data(T(L"1"), true)}, {2, data(T(L"2"), true)}}));
            set.files.put(S(L"f"), local);
            set.store(s);
        };
    }, L"one entry per configuration");

    for (const Case& c : cases) {
        const _eBytes bytes = storeRoot(*projectOf(c.fields));
        EXPECT_TRUE(asError(loadRoot(bytes))) << c.name;  // builds the statics of first use
        qztest::AllocBalance balance;
        {
            const _eHndl<_eAnyBase> back = loadRoot(bytes);
            const SerialError* err = asError(back);
            ASSERT_TRUE(err) << c.name;
            EXPECT_NE(wide(err->text).find(c.text), std::wstring::npos) << c.name << ": " << wide(err->text);
            EXPECT_EQ(err->kind, c.kind) << c.name;
        }
        // The inner block has let go of the error by now, so a difference would be an object that
        // the failed load left behind.
        EXPECT_EQ(balance.delta(), 0) << c.name;
    }

    // The same fields unchanged make a sound project, and a file set of
    // none reads as an empty set.
    ASSERT_TRUE(asProject(loadRoot(storeRoot(*projectOf(Fields())))));
    Fields noFiles;
    noFiles.files = [](_eStoreStream& s) { s.writeNull(); };
    const auto back = asProject(loadRoot(storeRoot(*projectOf(noFiles))));
    ASSERT_TRUE(back);
    // Null is replaced on loading, so projectFiles can be used without a null test; revision 1 is
    // the starting value of a new set.
    ASSERT_TRUE(back->projectFiles);
    EXPECT_EQ(back->projectFiles->files.size(), 0);
    EXPECT_EQ(back->projectFiles->revision, 1);
}

}  // namespace
