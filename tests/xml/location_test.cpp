// File names and source positions: resolving and splitting paths, their text
// forms, order, relative directories, storage, and moving a position on.
#include <gtest/gtest.h>

#include <climits>
#include <cwchar>
#include <string>
#include <unistd.h>

#include "class_record.hpp"
#include "storage/Storage.hpp"
#include "os/OsLib.hpp"
#include "text.hpp"
#include "xml/Location.hpp"

using namespace qzrt;
using qztest::wide;

namespace {

_eSeq<wchar_t> str(const wchar_t* s) { return _eSeq<wchar_t>::fromCString(s); }

Environment& env() {
    static Environment e(L"/opt/t/bin/prog");
    return e;
}

// The parameters come in order of how often the tests need them; the constructor takes the
// directory first. Keep this swap in mind when adding cases.
_eHndl<FileName> file(const wchar_t* path, const wchar_t* ext = L"", const wchar_t* dir = L"") {
    return _eHndl<FileName>(new FileName(str(dir), str(path), str(ext), env()));
}

// Gives the directory in the form getDirectory() is expected to have, with a closing slash. If the
// directory cannot be read, the "?" matches no resolved path, so the comparison fails visibly.
std::wstring cwd() {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return L"?";
    std::wstring w;
    // The step through unsigned char keeps bytes from 0x80 up positive; a signed char would widen
    // to a negative value.
    for (const char* p = buffer; *p; ++p) w += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    // The root is already "/" and must not become "//".
    if (w != L"/") w += L'/';
    return w;
}

}  // namespace

TEST(FileNameTest, ResolvesAndSplits) {
    struct Case {
        const wchar_t* dir;
        const wchar_t* path;
        const wchar_t* ext;
        const wchar_t* directory;  // null: the working directory
        const wchar_t* name;
        const wchar_t* extension;
        bool valid;
        const wchar_t* nameWithExtension;
    };
    // The last dot splits the name: "archive.tar.gz" gives "archive.tar" and "gz", while ".hidden"
    // has an empty name and is invalid. An extension passed in replaces the one in the path, so
    // "a.b" with "txt" gives "a.txt". An absolute path overrides the directory, and
    // "../in/./m.xmi" under "/out/" resolves to "/in/m.xmi". An empty path leaves every text
    // empty, even with an extension.
    const Case cases[] = {
        {L"", L"/data/archive.tar.gz", L"", L"/data/", L"archive.tar", L"gz", true, L"archive.tar.gz"},
        {L"", L"/data/.hidden", L"", L"/data/", L"", L"hidden", false, L".hidden"},
        {L"", L"/data/notes.", L"", L"/data/", L"notes", L"", true, L"notes"},
        {L"", L"/data/sub/", L"", L"/data/sub/", L"", L"", false, L""},
        {L"", L"", L"", L"", L"", L"", false, L""},
        {L"", L"", L"txt", L"", L"", L"", false, L""},
        {L"", L"Shape", L"txt", nullptr, L"Shape", L"txt", true, L"Shape.txt"},
        {L"", L"a.b", L"txt", nullptr, L"a", L"txt", true, L"a.txt"},
        {L"/out/", L"Shape", L"txt", L"/out/", L"Shape", L"txt", true, L"Shape.txt"},
        {L"/out/", L"/abs/x.xmi", L"", L"/abs/", L"x", L"xmi", true, L"x.xmi"},
        {L"/out/", L"../in/./m.xmi", L"", L"/in/", L"m", L"xmi", true, L"m.xmi"},
    };
    for (const Case& c : cases) {
        // Narrows the path character by character for the trace message, which is enough for these
        // ASCII paths.
        SCOPED_TRACE(std::string(c.path, c.path + std::wcslen(c.path)));
        const _eHndl<FileName> f = file(c.path, c.ext, c.dir);
        // Worked out at run time, because names without a directory resolve against wherever the
        // test was started.
        const std::wstring directory = c.directory ? c.directory : cwd();
        EXPECT_EQ(wide(f->getDirectory()), directory);
        EXPECT_EQ(wide(f->getName()), c.name);
        EXPECT_EQ(wide(f->getExtension()), c.extension);
        EXPECT_EQ(f->isValid(), c.valid);
        EXPECT_EQ(wide(f->nameWithExtension()), c.nameWithExtension);
        // Holds for invalid names too: "/data/sub/" gives its directory alone. The dot is left out
        // when the extension is empty, so "/data/notes." comes back as "/data/notes".
        EXPECT_EQ(wide(f->fullPath()), directory + c.nameWithExtension);
        EXPECT_EQ(wide(f->pathWithoutExtension()), directory + c.name);
    }
}

TEST(FileNameTest, PathsThatDoNotResolveGiveAnInvalidName) {
    // The slash plus maxPathBytes letters is one character over the limit, so the path cannot be
    // resolved.
    const std::wstring longPath = L"/" + std::wstring(qzrt::native::maxPathBytes, L'a');
    const _eHndl<FileName> f = FileName::fromPath(runtimeString(longPath), env());
    EXPECT_FALSE(f->isValid());
    EXPECT_EQ(wide(f->fullPath()), L"");
    const _eHndl<FileName> g = FileName::fromPathWithExtension(str(L"/x/m.xmi"), str(L"h"), env());
    EXPECT_EQ(wide(g->fullPath()), L"/x/m.h");
}

TEST(FileNameTest, WithExtensionChangesACopyOnly) {
    const _eHndl<FileName> f = file(L"/out/Shape.txt");
    // The new name is a separate object; the old handle must go on reading "/out/Shape.txt", since
    // other holders may share it.
    const _eHndl<FileName> g = FileName::withExtension(f, str(L"h"));
    EXPECT_EQ(wide(f->fullPath()), L"/out/Shape.txt");
    EXPECT_EQ(wide(g->fullPath()), L"/out/Shape.h");
    EXPECT_TRUE(g->isValid());
    // "/out/.x" has the extension "x" and an empty name. A new extension does not supply a name,
    // so the result stays invalid.
    const _eHndl<FileName> hidden = FileName::withExtension(file(L"/out/.x"), str(L"y"));
    EXPECT_FALSE(hidden->isValid());
}

TEST(FileNameTest, OrderAndEquality) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int rank;
    };
    // The comparison goes by directory, then name, then extension. That is why "/a/x.c" comes
    // before "/a/y.a" although "c" is after "a".
    const Case cases[] = {
        {L"/a/x.c", L"/a/b/x.c", _eRankLess},    // directory /a/ before /a/b/
        {L"/a/b/x.c", L"/a/x.c", _eRankGreater},
        {L"/a/x.c", L"/a/x.h", _eRankLess},      // extensions decide last
        {L"/a/x.h", L"/a/x.c", _eRankGreater},
        {L"/a/x", L"/a/x.c", _eRankLess},        // a proper prefix first
        {L"/a/x.c", L"/a/y.a", _eRankLess},      // the name before the extension
        {L"/a/x.c", L"/a/x.c", _eRankSame},
    };
    // Each pair goes through the free function, compare(), == and equals(), so the four cannot
    // drift apart unnoticed.
    for (const Case& c : cases) {
        const _eHndl<FileName> a = file(c.a);
        const _eHndl<FileName> b = file(c.b);
        EXPECT_EQ(compareFileNames(*a, *b), c.rank) << wide(a->fullPath()) << L" " << wide(b->fullPath());
        EXPECT_EQ(a->compare(b.get()), c.rank);
        EXPECT_EQ(*a == *b, c.rank == _eRankSame);
        EXPECT_EQ(a->equals(b.get()), c.rank == _eRankSame);
    }
    const _eHndl<FileName> a = file(L"/a/x.c");
    EXPECT_EQ(a->compare(nullptr), _eRankGreater);
    EXPECT_FALSE(a->equals(nullptr));
    // An object of another class, to show that equals() answers false for it.
    const Location other;
    EXPECT_FALSE(a->equals(&other));
    // Equal texts but different validity: ordered equal, not equal values.
    FileName blank;
    FileName blank2;
    blank2.valid = true;
    EXPECT_EQ(compareFileNames(blank, blank2), _eRankSame);
    EXPECT_FALSE(blank == blank2);
}

TEST(FileNameTest, RelativeDirectory) {
    struct Case {
        const wchar_t* target;
        const wchar_t* base;
        const wchar_t* result;
    };
    // Only the directories count; the last parts, f and p, are ignored. From "/home/u/proj/" to
    // "/home/u/other/x/" the shared part is "/home/u/", so one "../" leaves proj and "other/x/"
    // follows. Equal directories give an empty text, not "./".
    const Case cases[] = {
        {L"/home/u/other/x/f", L"/home/u/proj/p", L"../other/x/"},
        {L"/home/u/proj/f", L"/home/u/proj/p", L""},
        {L"/home/u/proj/sub/dir/f", L"/home/u/proj/p", L"sub/dir/"},
        {L"/home/u/proj/f", L"/home/u/proj/sub/p", L"../"},
        {L"/home/ux/f", L"/home/u/p", L"../ux/"},  // a common prefix inside a folder name does not count
        {L"/f", L"/a/b/p", L"../../"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wide(FileName::relativeDirectory(*file(c.target), *file(c.base))), c.result) << c.target;
}

TEST(FileNameTest, StoresAndLoadsAndIsWrittenOncePerStream) {
    _eByteCell* cell = _eByteCell::make(_eBytes());
    {
        const _eHndl<FileName> f = file(L"/home/u/model.xmi");
        {
            _eHndl<_eStoreStream> out(new _eStoreStream(nullptr, _eHndl<_eOutputStream>(new _eMemOutputStream({cell, 0}))));
            f->store(*out);
            // The size of the cell's data so far; the difference between two such readings is what
            // one store() wrote.
            const int once = cell->value->data().size();
            f->store(*out);
            const int twice = cell->value->data().size();
            // The second copy is a reference to the first: a code and an index.
            EXPECT_LE(twice - once, 3);
            EXPECT_GT(once, 20);
        }
        // The position is moved back to the start, on a value made unique first, so that reading
        // begins with the first copy.
        cell->value.makeUnique();
        cell->value->seek(0);
        _eHndl<_eFillStream> in(new _eFillStream(nullptr, _eHndl<_eInputStream>(new _eMemInputStream({cell, 0}))));
        in->header = _eHndl<_eStreamHeader>(new _eStreamHeader());
        in->header->systemVersion = _eStreamHeader::currentSystemVersion;
        const _eHndl<_eAnyBase> first = in->readHandle();
        // The reference must resolve to the object already read, so both handles point at one
        // FileName instead of two equal ones.
        const _eHndl<_eAnyBase> second = in->readHandle();
        ASSERT_TRUE(first);
        // Checked with an assertion because the static_cast below is valid only for this exact
        // class.
        ASSERT_EQ(first->typeId(), typeid(FileName));
        EXPECT_EQ(first.get(), second.get());
        const FileName& back = static_cast<const FileName&>(*first);
        // Equality covers the validity mark as well as the texts, so the mark must have been
        // stored too.
        EXPECT_TRUE(back == *f);
        EXPECT_TRUE(back.isValid());
        EXPECT_EQ(wide(back.fullPath()), L"/home/u/model.xmi");
    }
    _eByteCell::release(cell);
}

TEST(FileNameTest, ClassRecordsAndModules) {
    // Blank objects are enough here, as only their class descriptors are looked at.
    const FileName f;
    const Location l;
    qztest::expectClassRecord({f.typeDescriptor(), L"FileName", fileNameModuleRecord(), 0, 2,
                               f._eStorable::typeDescriptor()});
    qztest::expectClassRecord({l.typeDescriptor(), L"Location", locationModuleRecord(), 0, 1, nullptr});
    // The loader makes a blank FileName through the module.
    const _eHndl<_eAny> made = _eModuleRef(fileNameModuleRecord()).makeObject(0);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->typeId(), typeid(FileName));
}

TEST(LocationTest, Texts) {
    const _eHndl<FileName> model = file(L"/home/user/model.xmi");
    const Location none;
    EXPECT_EQ(wide(none.text(true)), L"<no file>");
    EXPECT_EQ(wide(none.text(false)), L"<no file>");
    // A location made from a file alone starts at (0,0).
    EXPECT_EQ(wide(Location(file(L"/out/Shape.txt")).text(true)), L"Shape.txt (0,0)");
    const Location at(12, 7, model);
    EXPECT_EQ(wide(at.text(true)), L"model.xmi (12,7)");
    EXPECT_EQ(wide(at.text(false)), L"/home/user/model.xmi (12,7)");
    EXPECT_EQ(wide(at.positionText()), L"(12,7)");
    // Numbers are printed as they stand, with no lower limit.
    EXPECT_EQ(wide(Location(-3, 0, nullptr).positionText()), L"(-3,0)");
}

TEST(LocationTest, MovingOn) {
    struct Case {
        int width;
        int from;
        int to;
    };
    // Columns count from 1, so stops for width 4 lie at 1, 5 and 9. A tab moves to the next stop
    // beyond the current column: 4 goes to 5, but 5, already on a stop, goes on to 9. Column 0
    // goes to 1.
    const Case tabs[] = {
        {4, 0, 1}, {4, 1, 5}, {4, 4, 5}, {4, 5, 9}, {4, 8, 9}, {1, 7, 8}, {8, 2, 9},
        {0, 3, 4},         // a width below 1 acts as 1
        {-5, 3, 4},
        {4, INT_MAX - 1, INT_MAX},  // never beyond the largest int
        {4, INT_MAX, INT_MAX},
    };
    for (const Case& c : tabs) {
        Location l(3, c.from, nullptr);
        l.tab(c.width);
        EXPECT_EQ(l.column, c.to) << "width " << c.width << " from " << c.from;
        EXPECT_EQ(l.line, 3);
    }
    Location l(2, 17, nullptr);
    l.nextColumn();
    EXPECT_EQ(l.column, 18);
    // A new line also sets the column back to 1, not 0.
    l.newLine();
    EXPECT_EQ(l.line, 3);
    EXPECT_EQ(l.column, 1);
    // Starts at the limit in both fields: a step must leave the value there, as adding 1 to
    // INT_MAX would be signed overflow.
    Location edge(INT_MAX, INT_MAX, nullptr);
    edge.nextColumn();
    EXPECT_EQ(edge.column, INT_MAX);
    edge.newLine();
    EXPECT_EQ(edge.line, INT_MAX);
    EXPECT_EQ(edge.count(), 0);  // the in-place mark is off again
}

TEST(LocationTest, OrderAndEquality) {
    const _eHndl<FileName> a = file(L"/a/m.xmi");
    // Equal to a but a separate object, so the cases that mix the two show that files are compared
    // by value.
    const _eHndl<FileName> a2 = file(L"/a/m.xmi");
    const _eHndl<FileName> b = file(L"/a/n.xmi");
    struct Case {
        Location x;
        Location y;
        int rank;
    };
    const Case cases[] = {
        {Location(9, 9, nullptr), Location(1, 1, a), _eRankLess},  // no file first
        {Location(1, 1, a), Location(9, 9, nullptr), _eRankGreater},
        {Location(5, 1, a), Location(1, 9, b), _eRankLess},        // the file decides first
        {Location(1, 9, a), Location(2, 1, a), _eRankLess},        // then the line
        {Location(2, 3, a), Location(2, 2, a2), _eRankGreater},    // then the column
        {Location(2, 3, a), Location(2, 3, a2), _eRankSame},       // equal files
        {Location(2, 3, nullptr), Location(2, 3, nullptr), _eRankSame},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareLocations(c.x, c.y), c.rank) << wide(c.x.text(false)) << L" " << wide(c.y.text(false));
        EXPECT_EQ(c.x.compare(&c.y), c.rank);
        EXPECT_EQ(c.x == c.y, c.rank == _eRankSame);
        EXPECT_EQ(c.x.equals(&c.y), c.rank == _eRankSame);
    }
    const Location l;
    EXPECT_EQ(l.compare(nullptr), _eRankGreater);
    // A FileName is not a Location, so this is false whatever the fields hold.
    EXPECT_FALSE(l.equals(a.get()));
}
