// Options in storage streams, hostile streams, and the conversion of path
// values between absolute and project-relative form.
#include "option_store_fixture.hpp"
#include "stream_error.hpp"
#include "support.hpp"

using namespace qztest;

namespace {

// Stores the root, loads it back and returns it as a T. The static_cast is valid because the
// loaded object's typeid has been matched exactly with T, so a derived class would be refused as
// well. On a mismatch the result is a null handle, which callers must check with ASSERT_TRUE
// before they dereference it. If the load gave a SerialError, its text becomes the failure
// message.
template <class T>
_eHndl<T> roundTrip(const T& root) {
    const _eHndl<_eAnyBase> back = loadRoot(storeRoot(root));
    EXPECT_TRUE(back && back->typeId() == typeid(T)) << (asError(back) ? wide(asError(back)->text) : L"");
    // EXPECT_TRUE records a failure but lets the function go on, so the same condition is tested
    // again here to keep the cast from being reached with a null or foreign object.
    if (!back || back->typeId() != typeid(T)) return _eHndl<T>();
    return _eHndl<T>(static_cast<T*>(back.get()));
}

TEST(OptionStorage, EnumerationItems) {
    // Every member of the three enumerations comes back; ordinals are one byte.
    for (int i = 0; i < OptionId::memberCount; ++i) {
        MapHolder holder;
        // The map holds this single option, so after the round trip it must be found at position 0
        // with the ordinal i.
        putOption(holder.options, static_cast<OptionId::_eEnum>(i), single(OptionType::All, T(L"v")));
        const auto back = roundTrip(holder);
        ASSERT_TRUE(back);
        EXPECT_EQ(static_cast<int>(back->options.pairAt(0).first), i);
    }
    for (int t = 0; t < OptionType::memberCount; ++t) {
        // Here the item itself is the root of the stream, with no map around it, so the type byte
        // is tested without an option id.
        const auto back = roundTrip(*single(static_cast<OptionType::_eEnum>(t), T(L"v")));
        ASSERT_TRUE(back);
        EXPECT_EQ(static_cast<int>(back->type), t);
    }
}

TEST(OptionStorage, NoneAndEmptyStayApart) {
    // Objects built on first use stay allocated afterwards. Without this first pass they would be
    // counted in the balance below and look like a leak.
    roundTrip(*single(OptionType::Build, T(L"")));  // builds the statics of first use
    qztest::AllocBalance balance;
    {
        // Three records that a careless format could merge: no value but active, empty text and
        // inactive, and text and active. In the shape string '-' stands for no value, quotes
        // enclose a text and a trailing '+' marks an active record.
        const auto item = itemOf(OptionType::Build, {{0, data(_eUnion(), true)}, {1, data(T(L""), false)},
                                                     {2, data(T(L"x y"), true)}});
        const auto back = roundTrip(*item);
        ASSERT_TRUE(back);
        EXPECT_EQ(shape(*back), L"{0:-+,1:'',2:'x y'+}");
        EXPECT_TRUE(OptionItem::equal(*back, *item));
        EXPECT_EQ(back->type, OptionType::Build);
    }
    // Read after the inner scope has closed, so that the item and its loaded copy have released
    // their memory; a balance taken inside would still count them.
    EXPECT_EQ(balance.delta(), 0);
}

TEST(OptionStorage, SharedRecordsAreWrittenOnce) {
    // One record is reached by three paths: keys 0 and 1 of the first item and key 1 of the
    // second. The stream must hold it once, and loading must rebuild the sharing between items as
    // well as within one.
    const auto shared = data(T(L"shared value"), true);
    MapHolder holder;
    putOption(holder.options, OptionId::SetMaxErrors, itemOf(OptionType::All, {{0, shared}, {1, shared}}));
    putOption(holder.options, OptionId::SetOpWidth, itemOf(OptionType::Build, {{0, data(T(L"1"), true)}, {1, shared}}));
    const _eBytes bytes = storeRoot(holder);
    // The text appears once in the stream.
    int occurrences = 0;
    // Counts the adjacent bytes 's', 'h', a pair that occurs once in "shared value". Three
    // separate copies of the record would give 3. The bound i + 1 keeps the second read inside the
    // buffer.
    for (int i = 0; i + 1 < bytes.size(); ++i)
        if (bytes.at(i) == 's' && bytes.at(i + 1) == 'h') ++occurrences;
    EXPECT_EQ(occurrences, 1);
    const auto back = roundTrip(holder);
    ASSERT_TRUE(back);
    const auto a = optionAt(back->options, OptionId::SetMaxErrors);
    const auto b = optionAt(back->options, OptionId::SetOpWidth);
    // Pointers are compared, not texts: equal copies would pass a comparison of values although
    // the sharing had been lost.
    EXPECT_EQ(a->values.at(0).get(), a->values.at(1).get());
    EXPECT_EQ(a->values.at(0).get(), b->values.at(1).get());
    EXPECT_EQ(shape(*b), L"{0:'1'+,1:'shared value'+}");
}

TEST(OptionStorage, DefaultTableRoundTrip) {
    MapHolder holder;
    holder.options = getDefaultOptionTable(true);
    const auto back = roundTrip(holder);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->options.size(), 52);
    EXPECT_TRUE(back->options == holder.options);
}

// Writes the start of an OptionItem: its type, then the number of entries. The caller must follow
// it with exactly that many pairs of key and record. The type is a plain int so that a value
// outside the enumeration, such as 6, can be written.
void writeItemHeader(_eStoreStream& s, int type, int count) {
    writeOptionType(s, static_cast<OptionType::_eEnum>(type));
    s.writeCollectionCount(count);
}

// A value of the wrong class or kind is an unexpected type; whatever fails
// the option model's own load checks is a corrupt stream.
struct Hostile {
    const char* name;
    // A Forge that writes chosen fields under the type of a real class, so that loading runs that
    // class's own load code on them.
    _eHndl<_eStorable> root;
    SerialErrorType::_eEnum kind;
};

TEST(OptionStorage, HostileStreamsGiveSerialErrors) {
    // Within an item, keys must be non-negative and strictly rising: 1, 0 and 0, 0 both fail.
    // Within a map, ids must not descend, and a null item is refused. A null is a corrupt stream,
    // whereas an object of another class, or a union with an int in it, is an unexpected type.
    const Hostile cases[] = {
        {"union holding an int", forge(&OptionItemData::staticTypeInfo, [](_eStoreStream& s) {
             storeValue(s, _eUnion(new _eBasicTypeWrapper<int>(5)));
             storeValue(s, true);
         }), SerialErrorType::unexpectedType},
        {"item where a record belongs", forge(&OptionItem::staticTypeInfo, [](_eStoreStream& s) {
             writeItemHeader(s, 1, 1);
             s.writeInt(0);
             single(OptionType::Build, T(L"x"))->store(s);
         }), SerialErrorType::unexpectedType},
        {"OptionType 6", forge(&OptionItem::staticTypeInfo, [](_eStoreStream& s) { writeItemHeader(s, 6, 0); }),
         SerialErrorType::corruptStream},
        {"keys 1, 0", forge(&OptionItem::staticTypeInfo, [](_eStoreStream& s) {
             writeItemHeader(s, 1, 2);
             s.writeInt(1);
             data(T(L"a"), true)->store(s);
             s.writeInt(0);
             data(T(L"b"), true)->store(s);
         }), SerialErrorType::corruptStream},
        {"keys 0, 0", forge(&OptionItem::staticTypeInfo, [](_eStoreStream& s) {
             writeItemHeader(s, 1, 2);
             s.writeInt(0);
             data(T(L"a"), true)->store(s);
             s.writeInt(0);
             data(T(L"b"), true)->store(s);
         }), SerialErrorType::corruptStream},
        {"negative key", forge(&OptionItem::staticTypeInfo, [](_eStoreStream& s) {
             writeItemHeader(s, 1, 1);
             s.writeInt(-1);
             data(T(L"a"), true)->store(s);
         }), SerialErrorType::corruptStream},
        {"null entry", forge(&OptionItem::staticTypeInfo, [](_eStoreStream& s) {
             writeItemHeader(s, 1, 1);
             s.writeInt(0);
             s.writeNull();
         }), SerialErrorType::corruptStream},
        {"OptionId 62", forge(&MapHolder::staticTypeInfo, [](_eStoreStream& s) {
             s.writeCollectionCount(1);
             // The switch table runs from id 0 to 61, so 62 is the first value past the end.
             writeOptionId(s, static_cast<OptionId::_eEnum>(62));
             single(OptionType::Build, T(L"x"))->store(s);
         }), SerialErrorType::corruptStream},
        {"OptionId 200", forge(&MapHolder::staticTypeInfo, [](_eStoreStream& s) {
             s.writeCollectionCount(1);
             // 200 still fits in one byte but is above 127; read as a signed byte it would be -56,
             // so the range check has to hold for large bytes too.
             writeOptionId(s, static_cast<OptionId::_eEnum>(200));
             single(OptionType::Build, T(L"x"))->store(s);
         }), SerialErrorType::corruptStream},
        {"descending options", forge(&MapHolder::staticTypeInfo, [](_eStoreStream& s) {
             s.writeCollectionCount(2);
             writeOptionId(s, OptionId::SetOpWidth);
             single(OptionType::Build, T(L"x"))->store(s);
             writeOptionId(s, OptionId::SetMaxErrors);
             single(OptionType::Build, T(L"y"))->store(s);
         }), SerialErrorType::corruptStream},
        {"null option", forge(&MapHolder::staticTypeInfo, [](_eStoreStream& s) {
             s.writeCollectionCount(1);
             writeOptionId(s, OptionId::SetOpWidth);
             s.writeNull();
         }), SerialErrorType::corruptStream},
        {"record where an item belongs", forge(&MapHolder::staticTypeInfo, [](_eStoreStream& s) {
             s.writeCollectionCount(1);
             writeOptionId(s, OptionId::SetOpWidth);
             data(T(L"x"), true)->store(s);
         }), SerialErrorType::unexpectedType},
    };
    for (const Hostile& c : cases) {
        const _eBytes bytes = storeRoot(*c.root);
        // The error path has statics of its own, so one failing load is run before the balance
        // starts.
        EXPECT_TRUE(asError(loadRoot(bytes))) << c.name;  // builds the statics of first use
        qztest::AllocBalance balance;
        {
            // The handle must outlive err, which points into the loaded object, and must be gone
            // before the balance is read. Hence the inner block.
            const _eHndl<_eAnyBase> back = loadRoot(bytes);
            const SerialError* err = asError(back);
            ASSERT_TRUE(err) << c.name;
            EXPECT_EQ(err->kind, c.kind) << c.name << ": " << wide(err->text);
        }
        // A load that fails halfway must also release what it had built so far, for instance the
        // first record in the case with keys 1, 0.
        EXPECT_EQ(balance.delta(), 0) << c.name;
    }
}

// Option ids in a map may repeat, unlike the keys inside an item: the load refuses a falling id
// but accepts an equal one, and both entries stay, giving size 2.
TEST(OptionStorage, RepeatedOptionKeysAreKept) {
    const auto root = forge(&MapHolder::staticTypeInfo, [](_eStoreStream& s) {
        s.writeCollectionCount(2);
        writeOptionId(s, OptionId::SetJavaPkgName);
        single(OptionType::Build, T(L"a"))->store(s);
        writeOptionId(s, OptionId::SetJavaPkgName);
        single(OptionType::Build, T(L"b"))->store(s);
    });
    const _eHndl<_eAnyBase> back = loadRoot(storeRoot(*root));
    ASSERT_TRUE(back && back->typeId() == typeid(MapHolder));
    EXPECT_EQ(static_cast<const MapHolder&>(*back).options.size(), 2);
}

TEST(OptionStorage, ReadErrorTexts) {
    // Returns the error text of a load, or "<no error>" if it succeeded. That marker contains
    // neither of the phrases searched for below, so an unexpected success fails the test too.
    const auto message = [](const _eHndl<_eStorable>& root) {
        const _eHndl<_eAnyBase> back = loadRoot(storeRoot(*root));
        return asError(back) ? wide(asError(back)->text) : std::wstring(L"<no error>");
    };
    EXPECT_NE(message(forge(&OptionItem::staticTypeInfo,
                            [](_eStoreStream& s) {
                                writeItemHeader(s, 1, 1);
                                s.writeInt(0);
                                single(OptionType::Build, T(L"x"))->store(s);
                            }))
                  .find(L"Unexpected handle-type found in storage stream (exact-type)"),
              std::wstring::npos);
    EXPECT_NE(message(forge(&OptionItemData::staticTypeInfo,
                            [](_eStoreStream& s) {
                                storeValue(s, _eUnion(new _eBasicTypeWrapper<int>(5)));
                                storeValue(s, true);
                            }))
                  .find(L"expected a type that features in the union"),
              std::wstring::npos);
}

// ---- path values ------------------------------------------------------------------

const _eSeq<wchar_t> folder = S(L"/home/u/p/");

// Puts the path in configuration 0 of a new item, converts it in place and returns the resulting
// text. The folder passed in ends with a slash.
std::wstring converted(const wchar_t* path, bool makeAbsolute) {
    auto item = single(OptionType::Build, T(path));
    item->convertPaths(folder, makeAbsolute, testEnvironment());
    return wide(unboxText(item->valueIn(0).get()));
}

TEST(PathOptions, Conversions) {
    struct Case {
        const wchar_t* path;
        bool makeAbsolute;
        const wchar_t* expected;
    };
    // The folder itself becomes "." without its final slash and "./" with it. Backslashes turn
    // into slashes even where the path lies outside the folder and stays absolute. Going to
    // absolute form also resolves "..", so /home/u/p/../lib gives /home/u/lib. An empty path stays
    // empty both ways instead of turning into the folder.
    const Case cases[] = {
        {L"/home/u/p/Proof", false, L"./Proof"}, {L"/home/u/p", false, L"."},
        {L"/home/u/p/", false, L"./"},            {L"/usr/include", false, L"/usr/include"},
        {L"Generated", false, L"Generated"},      {L"C:\\work\\x", false, L"C:/work/x"},
        {L"", false, L""},                         {L"./Proof", true, L"/home/u/p/Proof"},
        {L"Generated", true, L"/home/u/p/Generated"}, {L"/usr/include", true, L"/usr/include"},
        {L"/home/u/p/../lib", true, L"/home/u/lib"},  {L"", true, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(converted(c.path, c.makeAbsolute), c.expected) << c.path;
}

TEST(PathOptions, ItemsKeepTheirShape) {
    // None stays none; inactive entries are converted and stay inactive; a
    // record shared with another item is not changed under it.
    const auto shared = data(T(L"/home/u/p/x"), false);
    auto item = itemOf(OptionType::Build, {{0, data(_eUnion(), true)}, {1, shared}});
    const auto other = itemOf(OptionType::Build, {{0, shared}});
    // The second record also belongs to the other item, so the conversion has to give this item a
    // record of its own rather than write into the shared one.
    item->convertPaths(folder, false, testEnvironment());
    EXPECT_EQ(shape(*item), L"{0:-+,1:'./x'}");
    EXPECT_EQ(shape(*other), L"{0:'/home/u/p/x'}");
    EXPECT_EQ(item->count(), 1);
    auto empty = itemOf(OptionType::Build, {});
    empty->convertPaths(folder, true, testEnvironment());
    EXPECT_EQ(shape(*empty), L"{}");
    // Inside the folder, there and back.
    item->convertPaths(folder, true, testEnvironment());
    EXPECT_EQ(shape(*item), L"{0:-+,1:'/home/u/p/x'}");
}

TEST(PathOptions, Lists) {
    // The parts between separators are converted one by one. The empty part between two newlines
    // stays empty, so the list keeps its number of parts.
    auto item = single(OptionType::None, T(L"/home/u/p/inc\n/opt/inc\n\n../x"));
    item->convertPathLists(folder, L'\n', false, testEnvironment());
    EXPECT_EQ(wide(unboxText(item->valueIn(0).get())), L"./inc\n/opt/inc\n\n../x");
    // The way back need not restore the first text: "../x" was left alone on the way to relative
    // form, but now becomes /home/u/x.
    item->convertPathLists(folder, L'\n', true, testEnvironment());
    EXPECT_EQ(wide(unboxText(item->valueIn(0).get())), L"/home/u/p/inc\n/opt/inc\n\n/home/u/x");
    // A final separator leaves an empty last part. It must stay empty, so the newline is kept and
    // the folder is not added after it.
    auto trailing = single(OptionType::None, T(L"a\n"));
    trailing->convertPathLists(folder, L'\n', true, testEnvironment());
    EXPECT_EQ(wide(unboxText(trailing->valueIn(0).get())), L"/home/u/p/a\n");
}

}  // namespace
