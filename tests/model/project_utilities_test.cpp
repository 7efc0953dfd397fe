// Result codes, sets of strings and the text and path functions of the
// project model.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model_fixture.hpp"
#include "model/ProjectUtilities.hpp"
#include "stream_error.hpp"

using namespace qztest;

namespace {

// Copies a runtime list into standard strings, so that one EXPECT_EQ checks number, order and
// content of the pieces together.
std::vector<std::wstring> texts(const _eSeq<_eSeq<wchar_t>>& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.size(); ++i) out.push_back(wide(list.at(i)));
    return out;
}

TEST(ResultCodes, ErrorsAreAboveWarnings) {
    // Indexed by the numeric value of the result: 0 to 2 are no errors, 3 to 7 are. A new member
    // needs its entry here, because the loop runs up to memberCount.
    const bool expected[] = {false, false, false, true, true, true, true, true};
    for (int i = 0; i < PmResult::memberCount; ++i)
        EXPECT_EQ(isErrorResult(static_cast<PmResult::_eEnum>(i)), expected[i]) << i;
}

TEST(ResultCodes, Storage) {
    Memory mem;
    {
        // The block ends the writer, finished and released, before a reader is made on the same
        // memory.
        _eHndl<_eStoreStream> out(new _eStoreStream(nullptr, mem.output()));
        for (int i = 0; i < PmResult::memberCount; ++i) writePmResult(*out, static_cast<PmResult::_eEnum>(i));
        // Written past writePmResult on purpose: 8 is one more than the last member's value, so
        // the read after the loop below must throw exOutOfRange.
        out->writeEnum(L"PmResult", 8);
        out->finish();
    }
    _eHndl<_eFillStream> in(new _eFillStream(nullptr, mem.input()));
    _eHndl<_eStreamHeader> header(new _eStreamHeader());
    // The test wrote no header, so the reader is given one by hand before its first read.
    header->systemVersion = 2;
    in->header = header;
    for (int i = 0; i < PmResult::memberCount; ++i) EXPECT_EQ(static_cast<int>(readPmResult(*in)), i);
    EXPECT_EQ(qztest::streamError([&] { readPmResult(*in); }).first, exOutOfRange);
    // The wrapper's module makes PmResult wrappers.
    const _eHndl<_eAny> made = _eModuleRef(projectDataModuleRecord()).makeObject(0);
    ASSERT_TRUE(made);
    EXPECT_EQ(wide(made->toString()), L"Success");
}

TEST(SetOfString, AddAndEquality) {
    _eHndl<SetOfString> a(new SetOfString), b(new SetOfString);
    // The second "a" must not count, and the two sets get their texts in different orders:
    // equality may depend on the content alone.
    for (const wchar_t* s : {L"b", L"a", L"c", L"a"}) a->add(S(s));
    for (const wchar_t* s : {L"c", L"b", L"a"}) b->add(S(s));
    EXPECT_EQ(a->strings.size(), 3);
    EXPECT_TRUE(a->equals(b.get()));
    // "b" was added first, yet "a" stands at index 0: the place does not follow the order of
    // adding.
    EXPECT_EQ(wide(a->strings.at(0)), L"a");
    b->add(S(L"d"));
    EXPECT_FALSE(a->equals(b.get()));
    EXPECT_FALSE(a->equals(nullptr));
    const _eHndl<SetOfString> c(static_cast<SetOfString*>(a->clone()));
    EXPECT_TRUE(c->equals(a.get()));
    EXPECT_EQ(a->typeDescriptor(), SetOfString::classDescriptor());
}

TEST(TextFunctions, Table) {
    EXPECT_EQ(wide(quoteForCommandLine(S(L""))), L"");
    // A tab alone brings no quotes, and an empty text stays empty here, while wrapInQuotes below
    // turns it into a pair of quotes.
    EXPECT_EQ(wide(quoteForCommandLine(S(L"a\tb"))), L"a\tb");
    EXPECT_EQ(wide(quoteForCommandLine(S(L"say \"hi\""))), L"\"say \"hi\"\"");
    const _eSeq<wchar_t> plain = S(L"plain");
    // Stricter than equal text: a text that needs no quotes must come back as the very sequence
    // passed in.
    EXPECT_TRUE(quoteForCommandLine(plain).sameRoot(plain));
    EXPECT_EQ(wide(wrapInQuotes(S(L""))), L"\"\"");
    EXPECT_EQ(wide(wrapInQuotes(S(L"a\\b"))), L"\"a\\b\"");

    // With true, the pieces lose their outer spaces and empty ones are dropped; with false, the
    // same text gives four pieces, blanks and the empty one included.
    EXPECT_EQ(texts(splitList(S(L"a; b;;c "), L';', true)), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(texts(splitList(S(L"a; b;;c "), L';', false)),
              (std::vector<std::wstring>{L"a", L" b", L"", L"c "}));
    EXPECT_EQ(texts(splitList(S(L""), L',', false)), (std::vector<std::wstring>{L""}));
    // Only spaces are trimmed: the first piece becomes empty and goes, the second loses its space
    // but keeps the tab.
    EXPECT_EQ(texts(splitList(S(L" , \t"), L',', true)), (std::vector<std::wstring>{L"\t"}));

    const struct {
        int index;
        const wchar_t* text;
    } styles[] = {{0, L"html"}, {1, L"tex"}, {2, L"text"}, {-1, L"text"}, {7, L"text"}};
    for (const auto& s : styles) EXPECT_EQ(wide(reportStyleText(s.index)), s.text);
    EXPECT_EQ(reportStyleIndex(S(L"html")), 0);
    EXPECT_EQ(reportStyleIndex(S(L"tex")), 1);
    // The comparison minds case, so "HTML" is an unknown style and gets 2, the index of "text", as
    // the empty text does.
    EXPECT_EQ(reportStyleIndex(S(L"HTML")), 2);
    EXPECT_EQ(reportStyleIndex(S(L"")), 2);

    EXPECT_TRUE(isAllDigits(S(L"0123456789")));
    // An empty text has no character that fails the test, but still must not pass as a number.
    EXPECT_FALSE(isAllDigits(S(L"")));
    EXPECT_FALSE(isAllDigits(S(L"12a")));
    EXPECT_FALSE(isAllDigits(S(L"-1")));
}

TEST(PathFunctions, SplitPath) {
    // The directory ends with the last slash, and the extension starts after the last dot behind
    // it: "a.b/c" has none, and ".profile" is all extension with an empty base.
    const struct {
        const wchar_t* path;
        const wchar_t *directory, *base, *extension;
    } cases[] = {
        {L"dir/name.tar.gz", L"dir/", L"name.tar", L"gz"}, {L".profile", L"", L"", L"profile"},
        {L"a/name.", L"a/", L"name", L""},                  {L"/x/y/", L"/x/y/", L"", L""},
        {L"plain", L"", L"plain", L""},                     {L"a.b/c", L"a.b/", L"c", L""},
    };
    for (const auto& c : cases) {
        _eSeq<wchar_t> d, b, e;
        splitPath(S(c.path), d, b, e);
        EXPECT_EQ(wide(d), c.directory) << c.path;
        EXPECT_EQ(wide(b), c.base) << c.path;
        EXPECT_EQ(wide(e), c.extension) << c.path;
        EXPECT_EQ(wide(fileExtension(S(c.path))), c.extension) << c.path;
    }
    EXPECT_EQ(wide(unboxText(directoryPart(S(L"/a/b.qz")).get())), L"/a/");
    // Without a slash the answer is a null handle, not a boxed empty text.
    EXPECT_FALSE(directoryPart(S(L"b.qz")));
}

TEST(PathFunctions, ConvertProjectPath) {
    // With false, a path below the directory becomes "./..." and backslashes become slashes;
    // "/P/a" is not below "/p/", since case counts. With true, "../a.qz" in "/p/q/" drops "q" and
    // gives "/p/a.qz", surplus ".." steps stop at the root, and names such as "..x" or "a..b" are
    // no steps upwards.
    const struct {
        const wchar_t* path;
        const wchar_t* directory;
        bool toAbsolute;
        const wchar_t* expected;
    } cases[] = {
        {L"/p/src/a.qz", L"/p/", false, L"./src/a.qz"},
        {L"/p", L"/p/", false, L"."},
        {L"/q/a.qz", L"/p/", false, L"/q/a.qz"},
        {L"\\p\\src\\a.qz", L"/p/", false, L"./src/a.qz"},
        {L"a\\b", L"", false, L"a/b"},
        {L"/P/a", L"/p/", false, L"/P/a"},
        {L"", L"/p/", true, L""},
        {L"src/a.qz", L"/p/", true, L"/p/src/a.qz"},
        {L"../a.qz", L"/p/q/", true, L"/p/a.qz"},
        {L"/abs/a", L"/p/", true, L"/abs/a"},
        {L"..x/a", L"/p/", true, L"/p/..x/a"},
        {L"./a..b/./c", L"/p/", true, L"/p/a..b/c"},
        {L"../../../a", L"/p/", true, L"/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wide(convertProjectPath(S(c.path), S(c.directory), c.toAbsolute, testEnvironment())), c.expected)
            << c.path << " in " << c.directory;
    // A name too long for the system is made absolute all the same, and
    // comes back as it was stored.
    const std::wstring deep = L"./sub/" + std::wstring(5000, L'c') + L".qz";
    const _eSeq<wchar_t> absolute = convertProjectPath(S(deep.c_str()), S(L"/p/"), true, testEnvironment());
    EXPECT_EQ(wide(absolute), L"/p/sub/" + std::wstring(5000, L'c') + L".qz");
    EXPECT_EQ(wide(convertProjectPath(absolute, S(L"/p/"), false, testEnvironment())), deep);
}

TEST(PathFunctions, AbbreviatePath) {
    // The maximum counts the ellipsis too. "/home/user/.../file.qz" has 22 characters, which fits
    // 24 but not 20, so there "user" goes as well, leaving 17. If the file name itself is too
    // long, its end is kept: 3 dots and the 7 of "name.qz" make 10. An ellipsis that would fill
    // the maximum or more is left out, as in "def" for 3.
    const struct {
        const wchar_t* path;
        const wchar_t* ellipsis;
        int maximum;
        const wchar_t* expected;
    } cases[] = {
        {L"/a/b/c.qz", L"...", 20, L"/a/b/c.qz"},
        {L"/home/user/projects/deep/file.qz", L"...", 24, L"/home/user/.../file.qz"},
        {L"/home/user/projects/deep/file.qz", L"...", 20, L"/home/.../file.qz"},
        {L"averyveryverylongfilename.qz", L"...", 10, L"...name.qz"},
        {L"/x/averyveryverylongfilename.qz", L"...", 10, L"...name.qz"},
        {L"dir/abcdef", L"...", 9, L"...abcdef"},
        {L"abcdef", L"......", 4, L"cdef"},
        {L"abcdef", L"...", 3, L"def"},
        {L"ab/cd", L"...", 0, L""},
        {L"ab/cd", L"...", -2, L""},
    };
    for (const auto& c : cases) {
        const std::wstring got = wide(abbreviatePath(S(c.path), S(c.ellipsis), c.maximum));
        EXPECT_EQ(got, c.expected) << c.path << " " << c.maximum;
        // Checks the limit apart from the expected text; a negative maximum counts as 0.
        EXPECT_LE(static_cast<int>(got.size()), c.maximum < 0 ? 0 : c.maximum) << c.path;
    }
}

class FilePermissions : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the real name in place of the X's; dir is
        // therefore copied only afterwards.
        char pattern[] = "/tmp/qzmodelXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        file = dir + "/f.qz";
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    void TearDown() override {
        // The file goes first, as rmdir takes only an empty folder. A file left read-only can
        // still be removed, since that needs write permission on the folder, not on the file.
        std::remove(file.c_str());
        rmdir(dir.c_str());
    }
    static _eSeq<wchar_t> path(const std::string& p) { return runtimeString(std::wstring(p.begin(), p.end())); }
    // Reads the owner's write bit from the mode instead of trying to write, which root could do
    // regardless. A missing file also answers false.
    static bool ownerWritable(const std::string& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 && (st.st_mode & 0200) != 0;
    }
    std::string dir, file;
};

TEST_F(FilePermissions, ExistsAs) {
    Environment& env = testEnvironment();
    EXPECT_TRUE(pathExistsAs(true, path(file), env));
    EXPECT_FALSE(pathExistsAs(false, path(file), env));
    EXPECT_TRUE(pathExistsAs(false, path(dir), env));
    EXPECT_FALSE(pathExistsAs(true, path(dir), env));
    // A missing path is neither file nor folder, so both questions get false.
    EXPECT_FALSE(pathExistsAs(true, path(dir + "/missing"), env));
    EXPECT_FALSE(pathExistsAs(false, path(dir + "/missing"), env));
}

TEST_F(FilePermissions, ReadOnlyAndBack) {
    Environment& env = testEnvironment();
    // Starts as the opposite of the first expected answer, so the call must really set it.
    bool success = false;
    setFileReadOnly(path(file), true, env, success);
    EXPECT_TRUE(success);
    EXPECT_FALSE(ownerWritable(file));
    setFileReadOnly(path(file), true, env, success);  // already read-only
    EXPECT_TRUE(success);
    setFileReadOnly(path(file), false, env, success);
    EXPECT_TRUE(success);
    EXPECT_TRUE(ownerWritable(file));
    setFileReadOnly(path(dir + "/missing"), false, env, success);
    EXPECT_FALSE(success);
}

TEST_F(FilePermissions, RefusalIsReported) {
    if (geteuid() == 0) GTEST_SKIP() << "running as root: a change of another user's file is never refused";
    // Starts true, so that only the refused call can make it false.
    bool success = true;
    setFileReadOnly(path("/"), true, testEnvironment(), success);
    EXPECT_FALSE(success);
}

}  // namespace
