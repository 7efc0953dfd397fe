// Path texts, directory creation, renaming, removal and permissions.
#include <cerrno>

#include "os/Native.hpp"
#include "os_fixture.hpp"

using namespace qzrt;
using namespace qzrt::native;
using qztest::readText;
using qztest::widen;
using qztest::writeAll;

namespace {

class PathTest : public qztest::TempDirTest {
protected:
    bool isDir(const std::string& name) {
        struct stat st;
        return ::stat(path(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    unsigned modeOf(const std::string& name) {
        struct stat st;
        return ::stat(path(name).c_str(), &st) == 0 ? (st.st_mode & 07777u) : 0xFFFFu;
    }
};

struct Combined {
    bool ok;
    std::wstring directory;
    std::wstring name;
};

Combined combine(const std::wstring& directory, const std::wstring& name) {
    Combined c{};
    c.ok = combinePath(directory, name, c.directory, c.name);
    return c;
}

TEST(CombinePath, AbsoluteTexts) {
    struct Case {
        const wchar_t* directory;
        const wchar_t* name;
        const wchar_t* dirOut;  // null: no path
        const wchar_t* nameOut;
    } cases[] = {
        {L"/home/u/proj/", L"src/a.qz", L"/home/u/proj/src/", L"a.qz"},
        {L"", L"/tmp/../etc/x", L"/etc/", L"x"},
        {L"/ignored/", L"/abs/file", L"/abs/", L"file"},
        {L"", L"/a/./b", L"/a/", L"b"},
        {L"", L"/./a", L"/", L"a"},
        {L"", L"/a:./b", L"/", L"a:b"},
        {L"", L"/a/b/..", L"/a/", L""},
        {L"", L"/..", L"/", L""},
        {L"", L"/../../x", L"/", L"x"},
        {L"", L"/a/../b", L"/", L"b"},
        {L"", L"/a/b/../../c", L"/", L"c"},
        {L"", L"/a/b/", L"/a/b/", L""},
        {L"", L"/a//b", L"/a//", L"b"},
        {L"", L"/a//../b", L"/a/", L"b"},
        {L"", L"/home/.profile", L"/home/", L".profile"},
        {L"", L"/x/a.b.c", L"/x/", L"a.b.c"},
        {L"", L"/x/.", L"/x/", L"."},
        {L"", L"/x/name./y", L"/x/name./", L"y"},
        {L"", L"/x/..x", nullptr, nullptr},
        {L"", L"/x/a..b", nullptr, nullptr},
        {L"", L"/x/...", nullptr, nullptr},
        {L"", L"/x/a../y", nullptr, nullptr},
        {L"", L"/x/a..", nullptr, nullptr},
        {L"/base/", L"../..y", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const Combined r = combine(c.directory, c.name);
        if (!c.dirOut) {
            EXPECT_FALSE(r.ok) << c.name;
            continue;
        }
        ASSERT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.directory, c.dirOut) << c.name;
        EXPECT_EQ(r.name, c.nameOut) << c.name;
    }
}

TEST(CombinePath, LengthLimitOfAbsoluteTexts) {
    const std::wstring at254 = L"/" + std::wstring(253, L'a');
    const Combined ok = combine(L"", at254);
    ASSERT_TRUE(ok.ok);
    EXPECT_EQ(ok.directory + ok.name, at254);
    EXPECT_FALSE(combine(L"", at254 + L"a").ok);
    // The limit applies to the joined text, before normalisation.
    EXPECT_FALSE(combine(L"/" + std::wstring(200, L'd') + L"/", std::wstring(60, L'n')).ok);
    EXPECT_FALSE(combine(L"", std::wstring(L"/a/\0b", 5)).ok);
}

TEST_F(PathTest, RelativeTextsUseTheWorkingDirectory) {
    const std::wstring cwd = widen(dir);
    Combined r = combine(L"", L"b.qz");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.directory, cwd + L"/");
    EXPECT_EQ(r.name, L"b.qz");
    r = combine(L"sub/", L"../x");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.directory + r.name, cwd + L"/x");
    // Working directory + '/' + text may reach 254 characters, not 255.
    const std::size_t room = 254 - cwd.size() - 1;
    EXPECT_TRUE(combine(L"", std::wstring(room, L'n')).ok);
    EXPECT_FALSE(combine(L"", std::wstring(room + 1, L'n')).ok);

    ASSERT_EQ(::chdir("/"), 0);
    r = combine(L"", L"x");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.directory, L"/");
    EXPECT_EQ(r.name, L"x");
    EXPECT_TRUE(combine(L"", std::wstring(253, L'n')).ok);
    EXPECT_FALSE(combine(L"", std::wstring(254, L'n')).ok);
}

TEST_F(PathTest, MakeDirectories) {
    EXPECT_EQ(makeDirectories(L""), FileError::success);
    EXPECT_EQ(makeDirectories(widen(dir)), FileError::success);
    EXPECT_EQ(makeDirectories(L"a/b/c"), FileError::success);
    EXPECT_TRUE(isDir("a/b/c"));
    EXPECT_EQ(makeDirectories(wpath("d/e/")), FileError::success);
    EXPECT_TRUE(isDir("d/e"));
    EXPECT_EQ(makeDirectories(L"/x/..y"), FileError::otherError);
}

TEST_F(PathTest, MakeDirectoriesWithAFileInTheWay) {
    writeAll(path("file"), "x");
    EXPECT_EQ(makeDirectories(wpath("file/sub/deeper")), FileError::createError);
    EXPECT_EQ(readText(path("file")), "x");
    EXPECT_FALSE(isDir("file/sub"));
}

TEST_F(PathTest, MakeDirectoriesWithoutPermission) {
    ASSERT_EQ(::mkdir(path("locked").c_str(), 0555), 0);
    const std::wstring target = wpath("locked/a/b");
    EXPECT_UNPRIVILEGED([&] { return makeDirectories(target); }, FileError::permError);
    EXPECT_FALSE(isDir("locked/a"));
}

TEST_F(PathTest, DirectoryChainStart) {
    EXPECT_EQ(ensureDirectoryChain(L"/", L'/'), FileError::success);
    EXPECT_EQ(ensureDirectoryChain(L"", L'/'), FileError::success);
    EXPECT_EQ(ensureDirectoryChain(L"rel/dir", L'/'), FileError::otherError);
    EXPECT_FALSE(isDir("rel"));
    EXPECT_EQ(ensureDirectoryChain(L"//server/x", L'/'), FileError::otherError);
    // Without a trailing separator the last component is made a directory too.
    EXPECT_EQ(ensureDirectoryChain(wpath("p/q"), L'/'), FileError::success);
    EXPECT_TRUE(isDir("p/q"));
    EXPECT_EQ(ensureDirectoryChain(wpath("p/r/"), L'/'), FileError::success);
    EXPECT_TRUE(isDir("p/r"));
}

TEST_F(PathTest, EnsureDirectory) {
    writeAll(path("plain"), "");
    EXPECT_EQ(ensureDirectory(wpath("plain").c_str()), FileError::createError);
    EXPECT_EQ(ensureDirectory(widen(dir).c_str()), FileError::success);
    EXPECT_EQ(ensureDirectory(wpath("missing/child").c_str()), FileError::otherError);
    EXPECT_EQ(ensureDirectory(wpath("new").c_str()), FileError::success);
    EXPECT_TRUE(isDir("new"));
}

TEST_F(PathTest, RenameOntoItselfTouchesNothing) {
    writeAll(path("f"), "data");
    EXPECT_EQ(renamePath(L"f", L"f", true), FileError::fileSpecError);
    EXPECT_EQ(renamePath(L"f", L"./sub/../f", true), FileError::fileSpecError);
    EXPECT_EQ(renamePath(wpath("f"), L"f", false), FileError::fileSpecError);
    EXPECT_EQ(readText(path("f")), "data");
    EXPECT_EQ(renamePath(L"f", L"a..b", true), FileError::fileSpecError);
}

TEST_F(PathTest, RenameRules) {
    writeAll(path("src"), "new");
    writeAll(path("dst"), "old");
    EXPECT_EQ(renamePath(L"src", L"dst", false), FileError::attribError);
    EXPECT_EQ(readText(path("src")), "new");
    EXPECT_EQ(readText(path("dst")), "old");

    EXPECT_EQ(renamePath(L"src", L"dst", true), FileError::success);
    EXPECT_EQ(readText(path("dst")), "new");
    EXPECT_FALSE(pathExists(wpath("src").c_str()));

    EXPECT_EQ(renamePath(L"dst", L"moved", false), FileError::success);
    EXPECT_EQ(readText(path("moved")), "new");

    EXPECT_EQ(renamePath(L"missing", L"other", false), FileError::fileNotFound);
    ASSERT_EQ(::mkdir(path("dir").c_str(), 0755), 0);
    EXPECT_EQ(renamePath(L"dir", L"dir2", false), FileError::otherError);
    EXPECT_TRUE(isDir("dir"));
}

TEST_F(PathTest, ReplacingRenameKeepsTheDestinationWhenTheMoveFails) {
    writeAll(path("dst"), "keep");
    // The source is missing: the destination must not have been removed first.
    EXPECT_EQ(renamePath(L"gone", L"dst", true), FileError::fileNotFound);
    EXPECT_EQ(readText(path("dst")), "keep");
}

TEST_F(PathTest, ExistsAndRemove) {
    writeAll(path("f"), "");
    ASSERT_EQ(::mkdir(path("d").c_str(), 0755), 0);
    EXPECT_TRUE(pathExists(wpath("f").c_str()));
    EXPECT_TRUE(pathExists(L"d"));
    EXPECT_FALSE(pathExists(L"nothing"));
    EXPECT_EQ(removeFile(L"nothing"), FileError::fileNotFound);
    EXPECT_EQ(removeFile(L"d"), FileError::deleteError);
    EXPECT_EQ(removeFile(L"f"), FileError::success);
    EXPECT_FALSE(pathExists(L"f"));
}

TEST_F(PathTest, ChangeDirectory) {
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    EXPECT_EQ(changeDirectory(L"sub"), FileError::success);
    wchar_t buffer[255];
    ASSERT_NE(wideGetcwd(buffer, 255), nullptr);
    EXPECT_EQ(std::wstring(buffer), wpath("sub"));
    EXPECT_EQ(changeDirectory(L"missing"), FileError::directoryNotFound);
    ASSERT_EQ(::mkdir(path("closed").c_str(), 0700), 0);
    const std::wstring closed = wpath("closed");
    EXPECT_UNPRIVILEGED([&] { return changeDirectory(closed.c_str()); }, FileError::permError);
}

TEST_F(PathTest, GetcwdBufferTooSmall) {
    wchar_t buffer[8];
    EXPECT_EQ(wideGetcwd(buffer, 8), nullptr);
}

TEST(Permissions, ModeTable) {
    const AttributeBits r = attributeBit(FileAttribute::read);
    const AttributeBits w = attributeBit(FileAttribute::write);
    const AttributeBits x = attributeBit(FileAttribute::execute);
    const AttributeBits h = attributeBit(FileAttribute::hidden);
    struct Case {
        unsigned current;
        AttributeBits attributes;
        unsigned umask;
        unsigned expected;
    } cases[] = {
        {0644, r, 022, 0444},       // read-only: every write bit goes
        {0444, r | w, 022, 0644},   // writable: the owner, and whom the umask allows
        {0444, w, 002, 0664},
        {0444, r | w | x, 0, 0666}, // never more than the write bits
        {0755, h, 022, 0555},       // no write: read and execute bits stay
        {04711, r | w, 077, 04711}, // special bits stay
        {0400, w, 0277, 0600},      // the owner can always be given write
    };
    for (const Case& c : cases)
        EXPECT_EQ(permissionMode(c.current, c.attributes, c.umask), c.expected) << std::oct << c.current;
}

TEST_F(PathTest, SetPermissions) {
    writeAll(path("f"), "");
    ASSERT_EQ(::chmod(path("f").c_str(), 0754), 0);
    const mode_t old = ::umask(022);
    EXPECT_EQ(setPermissions(L"f", attributeBit(FileAttribute::read)), FileError::success);
    EXPECT_EQ(modeOf("f"), 0554u);
    EXPECT_EQ(setPermissions(L"f", attributeBit(FileAttribute::write)), FileError::success);
    EXPECT_EQ(modeOf("f"), 0754u);
    ::umask(old);
    EXPECT_EQ(setPermissions(L"missing", 0), FileError::fileNotFound);
    ASSERT_EQ(::chmod(path("f").c_str(), 0644), 0);
    const std::wstring f = wpath("f");
    EXPECT_UNPRIVILEGED([&] { return setPermissions(f.c_str(), 0); }, FileError::permError);
    EXPECT_EQ(modeOf("f"), 0644u);
}

TEST_F(PathTest, PathsOutsideTheLocaleRoundTrip) {
    // A name that is not UTF-8 comes back from the system as escape
    // characters and reaches the same file through them.
    writeAll(path("caf\xe9"), "latin1");
    const std::wstring name = toWide("caf\xe9");
    EXPECT_EQ(name.size(), 4u);
    EXPECT_TRUE(pathExists(name.c_str()));
    FileHandle f;
    ASSERT_EQ(openFile(name.c_str(), modeBit(FileModeType::read), f), FileError::success);
    std::wstring line;
    EXPECT_EQ(readTextLine(f, line), FileError::success);
    EXPECT_EQ(line, L"latin1");
    closeFile(f);
    // A character the locale cannot write fails like a bad path.
    std::setlocale(LC_ALL, "C");
    EXPECT_FALSE(pathExists(L"caf\u00e9"));
    EXPECT_EQ(ensureDirectory(L"\u20ac"), FileError::otherError);
}

}  // namespace

namespace {

TEST(ErrnoMapping, Table) {
    using C = SystemCall;
    struct Case {
        C call;
        int error;
        FileError::_eEnum expected;
    } cases[] = {
        {C::open, ENOENT, FileError::fileNotFound},         {C::open, EACCES, FileError::attribError},
        {C::open, EROFS, FileError::attribError},           {C::open, EISDIR, FileError::otherError},
        {C::open, EILSEQ, FileError::otherError},           {C::remove, ENOENT, FileError::fileNotFound},
        {C::remove, EISDIR, FileError::deleteError},        {C::remove, EACCES, FileError::deleteError},
        {C::changeDirectory, ENOENT, FileError::directoryNotFound},
        {C::changeDirectory, EACCES, FileError::permError}, {C::changeDirectory, ENOTDIR, FileError::otherError},
        {C::setPermissions, ENOENT, FileError::fileNotFound},
        {C::setPermissions, EPERM, FileError::permError},   {C::setPermissions, EROFS, FileError::otherError},
        {C::makeDirectory, EACCES, FileError::permError},   {C::makeDirectory, EROFS, FileError::permError},
        {C::makeDirectory, ENOSPC, FileError::diskFull},    {C::makeDirectory, ENOENT, FileError::otherError},
        {C::rename, ENOENT, FileError::fileNotFound},       {C::rename, EINVAL, FileError::fileSpecError},
        {C::rename, EXDEV, FileError::otherError},          {C::setTimes, ENOENT, FileError::fileNotFound},
        {C::setTimes, EPERM, FileError::otherError},        {C::status, ENOENT, FileError::fileNotFound},
        {C::status, ENOTDIR, FileError::otherError},        {C::status, EACCES, FileError::otherError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.call, c.error), c.expected) << static_cast<int>(c.call) << " errno " << c.error;
}

}  // namespace
