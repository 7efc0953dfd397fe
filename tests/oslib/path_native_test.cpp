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

// The helpers ask the system directly through stat, so a fault in the library's own path functions
// cannot hide itself in the checks.
class PathTest : public qztest::TempDirTest {
protected:
    // False both for a missing name and for one that is not a directory. Links are followed.
    bool isDir(const std::string& name) {
        struct stat st;
        return ::stat(path(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    unsigned modeOf(const std::string& name) {
        struct stat st;
        // Permission bits end at 07777, so 0xFFFF cannot be mistaken for the mode of an existing
        // file.
        return ::stat(path(name).c_str(), &st) == 0 ? (st.st_mode & 07777u) : 0xFFFFu;
    }
};

// The two texts mean something only while ok is true.
struct Combined {
    bool ok;
    std::wstring directory;
    std::wstring name;
};

std::wstring repeat(const std::wstring& text, std::size_t times) {
    std::wstring out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

Combined combine(const std::wstring& directory, const std::wstring& name) {
    Combined c{};
    c.ok = combinePath(directory, name, c.directory, c.name);
    return c;
}

// Every case ends up absolute, so the working directory plays no part. The folder text is used
// only when the name does not begin with a slash. Steps are resolved on the text alone: in
// "/a/b/../../c" each ".." takes away one part, b and then a, which leaves "/" and "c". A ".." at
// the root has nothing to take away and is dropped. The empty part in "/a//../b" counts as a part,
// so ".." removes that one and a stays.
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
        {L"", L"/a:./b", L"/a:./", L"b"},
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
        // Only a whole part of one or two dots is a step: every other text
        // with dots is a name, which a file may well have.
        {L"", L"/x/..x", L"/x/", L"..x"},
        {L"", L"/x/a..b", L"/x/", L"a..b"},
        {L"", L"/x/...", L"/x/", L"..."},
        {L"", L"/x/.../..", L"/x/", L""},
        {L"", L"/x/a../y", L"/x/a../", L"y"},
        {L"", L"/x/a..", L"/x/", L"a.."},
        {L"", L"/x/.a/./b", L"/x/.a/", L"b"},
        {L"/base/", L"../..y", L"/", L"..y"},
        {L"/base/", L"sub/../..", L"/", L""},
    };
    for (const Case& c : cases) {
        const Combined r = combine(c.directory, c.name);
        if (!c.dirOut) {
            EXPECT_FALSE(r.ok) << c.name;
            continue;
        }
        // Asserted rather than expected, because the texts must not be compared after a failure.
        // It ends the whole table at that case.
        ASSERT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.directory, c.dirOut) << c.name;
        EXPECT_EQ(r.name, c.nameOut) << c.name;
    }
}

// The system's limit on a path is in the bytes it gets (UTF-8 here), after
// the text is normalised.
TEST_F(PathTest, LengthLimitOfAbsoluteTexts) {
    const std::size_t limit = maxPathBytes;
    // The cases below are worked out for this value: 4094 / 2 and 4092 / 4 divide without a
    // remainder, so the repeated characters land exactly on the limit. With another limit they
    // could miss it.
    ASSERT_EQ(limit, 4095u);
    const std::wstring e = L"\u00e9";    // two bytes
    const std::wstring g = L"\U0001F600";  // four bytes
    struct Case {
        const char* what;
        std::wstring path;
        bool ok;
    } cases[] = {
        {"the old limit of 254 characters", L"/" + std::wstring(300, L'a'), true},
        {"at the limit", L"/" + std::wstring(limit - 1, L'a'), true},
        {"a byte over it", L"/" + std::wstring(limit, L'a'), false},
        {"two-byte characters at the limit", L"/" + repeat(e, (limit - 1) / 2), true},
        {"two-byte characters a byte over", L"/" + repeat(e, (limit - 1) / 2) + L"a", false},
        {"four-byte characters at the limit", L"/ab" + repeat(g, (limit - 3) / 4), true},
        {"four-byte characters over it", L"/ab" + repeat(g, (limit - 3) / 4) + L"a", false},
        {"a byte that is not text counts as one", L"/" + std::wstring(limit - 1, wchar_t(0xDCE9)), true},
        {"longer before normalisation", L"/" + std::wstring(limit, L'a') + L"/../b", true},
        {"longer after normalisation", L"/" + std::wstring(limit - 3, L'a') + L"/./b/c", false},
    };
    // Traced for the last two cases: "/", 4095 letters and "/../b" shrink to "/b" and pass. "/",
    // 4092 letters and "/./b/c" lose only the "./", which leaves 1 + 4092 + 4 = 4097 bytes, so
    // that one fails.
    for (const Case& c : cases) {
        const Combined r = combine(L"", c.path);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        // Texts with a dot step are changed by normalising, so only the others can be compared
        // with their input.
        if (r.ok && c.path.find(L"/.") == std::wstring::npos) {
            EXPECT_EQ(r.directory + r.name, c.path) << c.what;
        }
    }
    // The folder text and the name are joined first.
    EXPECT_TRUE(combine(L"/" + std::wstring(2000, L'd') + L"/", std::wstring(2000, L'n')).ok);
    // 1 + 2100 + 1 + 2000 is 4102 bytes, over the limit, though neither text is over it alone. The
    // call before it stays within it at 4002.
    EXPECT_FALSE(combine(L"/" + std::wstring(2100, L'd') + L"/", std::wstring(2000, L'n')).ok);
    EXPECT_FALSE(combine(L"", std::wstring(L"/a/\0b", 5)).ok);
    // Without the limit the text is made absolute all the same.
    std::wstring whole;
    // absolutePath only builds the text and leaves the limit to its callers: the result here has
    // 4098 bytes. A NUL is still refused.
    ASSERT_TRUE(absolutePath(L"/p/", L"./" + std::wstring(limit, L'n'), whole));
    EXPECT_EQ(whole, L"/p/" + std::wstring(limit, L'n'));
    EXPECT_FALSE(absolutePath(L"", std::wstring(L"/a/\0b", 5), whole));
}

TEST_F(PathTest, LimitsOfThePathAndItsParts) {
    const std::wstring e = L"\u00e9";
    // A part of NAME_MAX bytes made of two-byte characters and one more.
    const std::wstring longest = repeat(e, NAME_MAX / 2) + L"a";
    // 127 two-byte characters and one letter make 255 bytes but only 128 characters, so a check
    // that counted characters would let the longer part below pass.
    ASSERT_EQ(systemLength(longest), std::size_t(NAME_MAX));
    struct Case {
        const char* what;
        std::wstring path;
        // The kind says how to read the other two fields. For nameTooLong, part is the offending
        // component and bytes its length; for pathTooLong, part stays empty and bytes is the
        // length of the whole path. For the remaining kinds both are empty.
        PathFit::Kind kind;
        std::wstring part;
        std::size_t bytes;
    } cases[] = {
        {"a short path", L"/tmp/a.qz", PathFit::fits, L"", 0},
        {"a part of NAME_MAX bytes", L"/tmp/" + longest, PathFit::fits, L"", 0},
        {"a part a byte longer", L"/tmp/" + longest + L"b/x", PathFit::nameTooLong, longest + L"b", NAME_MAX + 1u},
        {"a part too long in a folder yet to be made", L"/tmp/new/" + longest + L"b", PathFit::nameTooLong,
         longest + L"b", NAME_MAX + 1u},
        {"many parts, the path at its limit",
         L"/" + repeat(std::wstring(15, L'p') + L"/", 255) + std::wstring(14, L'x'), PathFit::fits, L"", 0},
        {"many parts, the path a byte over", L"/" + repeat(std::wstring(15, L'p') + L"/", 255) + std::wstring(15, L'x'),
         PathFit::pathTooLong, L"", maxPathBytes + 1},
        {"a NUL", std::wstring(L"/a\0b", 4), PathFit::unusable, L"", 0},
    };
    for (const Case& c : cases) {
        // In the cases with many parts each part is 15 letters and a slash, so 1 + 255 * 16 + 14
        // gives 4095 bytes and fits. One letter more gives 4096, which is too long although no
        // single part is.
        const PathFit fit = pathFit(c.path);
        EXPECT_EQ(fit.kind, c.kind) << c.what;
        EXPECT_EQ(fit.part, c.part) << c.what;
        EXPECT_EQ(fit.bytes, c.bytes) << c.what;
        // componentsFit looks at the parts only: a path that is too long as a whole still passes,
        // while one with a NUL does not.
        EXPECT_EQ(componentsFit(c.path), c.kind == PathFit::fits || c.kind == PathFit::pathTooLong) << c.what;
    }
    // limit names the bound that was broken, so a message can show it next to the length found.
    EXPECT_EQ(pathFit(L"/tmp/" + longest + L"b").limit, std::size_t(NAME_MAX));
    // This single part is over NAME_MAX as well, yet the limit of the path is the one reported:
    // the whole length takes precedence.
    EXPECT_EQ(pathFit(L"/" + std::wstring(maxPathBytes, L'x')).limit, maxPathBytes);
    // A character that cannot be written makes the path unusable and
    // counts as one byte; under C the path is UTF-8.
    const std::wstring surrogate(1, wchar_t(0xD800));
    EXPECT_EQ(pathFit(L"/tmp/" + surrogate).kind, PathFit::unusable);
    // One for the surrogate, two for the accented letter and two for "ab".
    EXPECT_EQ(systemLength(surrogate + e + L"ab"), 5u);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(pathFit(L"/tmp/" + e).kind, PathFit::fits);
    EXPECT_EQ(systemLength(e + L"ab"), 4u);
    // The locale belongs to the whole process, so it is put back before the test ends.
    std::setlocale(LC_ALL, "C.UTF-8");
}

TEST_F(PathTest, RelativeTextsUseTheWorkingDirectory) {
    const std::wstring cwd = widen(dir);
    Combined r = combine(L"", L"b.qz");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.directory, cwd + L"/");
    EXPECT_EQ(r.name, L"b.qz");
    // The folder sub was never made. The step back over it works on the text, without asking the
    // file system.
    r = combine(L"sub/", L"../x");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.directory + r.name, cwd + L"/x");
    // Working directory + '/' + text may reach the system's limit.
    const std::size_t room = maxPathBytes - cwd.size() - 1;
    EXPECT_TRUE(combine(L"", std::wstring(room, L'n')).ok);
    EXPECT_FALSE(combine(L"", std::wstring(room + 1, L'n')).ok);
    std::wstring working;
    ASSERT_TRUE(workingDirectory(working));
    // Without a closing slash, unlike the directory that combinePath gives.
    EXPECT_EQ(working, cwd);

    ASSERT_EQ(::chdir("/"), 0);
    r = combine(L"", L"x");
    ASSERT_TRUE(r.ok);
    // At the root no second slash is added. The name may therefore have maxPathBytes - 1
    // characters, and one more is too many, as the last two checks show.
    EXPECT_EQ(r.directory, L"/");
    EXPECT_EQ(r.name, L"x");
    EXPECT_TRUE(combine(L"", std::wstring(maxPathBytes - 1, L'n')).ok);
    EXPECT_FALSE(combine(L"", std::wstring(maxPathBytes, L'n')).ok);
}

TEST_F(PathTest, MakeDirectories) {
    EXPECT_EQ(makeDirectories(L""), FileError::success);
    // A directory that already exists counts as success, so the call can be repeated.
    EXPECT_EQ(makeDirectories(widen(dir)), FileError::success);
    EXPECT_EQ(makeDirectories(L"a/b/c"), FileError::success);
    EXPECT_TRUE(isDir("a/b/c"));
    EXPECT_EQ(makeDirectories(wpath("d/e/")), FileError::success);
    EXPECT_TRUE(isDir("d/e"));
    // "..y" and "z.." are ordinary names and are made as such; only the lone dot between them is
    // dropped.
    EXPECT_EQ(makeDirectories(L"..y/./z.."), FileError::success);
    EXPECT_TRUE(isDir("..y/z.."));
    EXPECT_EQ(makeDirectories(std::wstring(L"a/\0b", 4)), FileError::otherError);
}

TEST_F(PathTest, MakeDirectoriesWithAFileInTheWay) {
    writeAll(path("file"), "x");
    // The chain stops at the first part that cannot be a directory. The file there is neither
    // replaced nor changed.
    EXPECT_EQ(makeDirectories(wpath("file/sub/deeper")), FileError::createError);
    EXPECT_EQ(readText(path("file")), "x");
    EXPECT_FALSE(isDir("file/sub"));
}

TEST_F(PathTest, MakeDirectoriesWithoutPermission) {
    // Mode 0555 takes the write permission even from the owner. It does not stop root, so the
    // permission error can be expected only from an unprivileged caller.
    ASSERT_EQ(::mkdir(path("locked").c_str(), 0555), 0);
    const std::wstring target = wpath("locked/a/b");
    EXPECT_UNPRIVILEGED([&] { return makeDirectories(target); }, FileError::permError);
    EXPECT_FALSE(isDir("locked/a"));
}

TEST_F(PathTest, DirectoryChainStart) {
    EXPECT_EQ(ensureDirectoryChain(L"/", L'/'), FileError::success);
    EXPECT_EQ(ensureDirectoryChain(L"", L'/'), FileError::success);
    // The chain accepts only an absolute start. A relative text is refused before anything is
    // made, as the next check confirms.
    EXPECT_EQ(ensureDirectoryChain(L"rel/dir", L'/'), FileError::otherError);
    EXPECT_FALSE(isDir("rel"));
    // Two separators at the start are refused too and not taken as one.
    EXPECT_EQ(ensureDirectoryChain(L"//server/x", L'/'), FileError::otherError);
    // Without a trailing separator the last component is made a directory too.
    EXPECT_EQ(ensureDirectoryChain(wpath("p/q"), L'/'), FileError::success);
    EXPECT_TRUE(isDir("p/q"));
    EXPECT_EQ(ensureDirectoryChain(wpath("p/r/"), L'/'), FileError::success);
    EXPECT_TRUE(isDir("p/r"));
}

TEST_F(PathTest, EnsureDirectory) {
    writeAll(path("plain"), "");
    // Something that exists but is not a directory gives createError, while an existing directory
    // is a success.
    EXPECT_EQ(ensureDirectory(wpath("plain").c_str()), FileError::createError);
    EXPECT_EQ(ensureDirectory(widen(dir).c_str()), FileError::success);
    // Only the last part is made. With its parent missing the call fails; ensureDirectoryChain is
    // the one that makes the parents.
    EXPECT_EQ(ensureDirectory(wpath("missing/child").c_str()), FileError::otherError);
    EXPECT_EQ(ensureDirectory(wpath("new").c_str()), FileError::success);
    EXPECT_TRUE(isDir("new"));
}

TEST_F(PathTest, RenameOntoItselfTouchesNothing) {
    writeAll(path("f"), "data");
    EXPECT_EQ(renamePath(L"f", L"f", true), FileError::fileSpecError);
    // Both names are made absolute and normalised before they are compared, so a different
    // spelling of the same file is caught. Without that, a replacing rename could work on its own
    // source.
    EXPECT_EQ(renamePath(L"f", L"./sub/../f", true), FileError::fileSpecError);
    EXPECT_EQ(renamePath(wpath("f"), L"f", false), FileError::fileSpecError);
    EXPECT_EQ(readText(path("f")), "data");
    // A destination too long to be a path gives the same error, and the source is left where it
    // was.
    EXPECT_EQ(renamePath(L"f", std::wstring(maxPathBytes, L'n'), true), FileError::fileSpecError);
    EXPECT_EQ(readText(path("f")), "data");
    EXPECT_EQ(renamePath(L"f", L"a..b", true), FileError::success);
    EXPECT_EQ(readText(path("a..b")), "data");
}

TEST_F(PathTest, RenameRules) {
    writeAll(path("src"), "new");
    writeAll(path("dst"), "old");
    // An existing destination is refused unless replacing is allowed, and both files keep their
    // contents.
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
    // Only files are renamed: a directory is refused even though the new name is free.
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
    // A directory is not removed by this call. It gives deleteError, which a caller can tell from
    // the fileNotFound of a missing name.
    EXPECT_EQ(removeFile(L"d"), FileError::deleteError);
    EXPECT_EQ(removeFile(L"f"), FileError::success);
    EXPECT_FALSE(pathExists(L"f"));
}

TEST_F(PathTest, ChangeDirectory) {
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    EXPECT_EQ(changeDirectory(L"sub"), FileError::success);
    wchar_t buffer[255];
    // The size is given in wide characters and not in bytes, and the temporary path has to fit
    // into it.
    ASSERT_NE(wideGetcwd(buffer, 255), nullptr);
    EXPECT_EQ(std::wstring(buffer), wpath("sub"));
    EXPECT_EQ(changeDirectory(L"missing"), FileError::directoryNotFound);
    // Mode 0700 shuts out other users but not the owner, so the permission error needs a caller
    // who does not own the folder.
    ASSERT_EQ(::mkdir(path("closed").c_str(), 0700), 0);
    // Absolute, because the working directory is now sub and a relative name would be looked up
    // there.
    const std::wstring closed = wpath("closed");
    EXPECT_UNPRIVILEGED([&] { return changeDirectory(closed.c_str()); }, FileError::permError);
}

TEST_F(PathTest, GetcwdBufferTooSmall) {
    wchar_t buffer[8];
    // A path that does not fit gives null instead of a shortened text, which could name another
    // folder.
    EXPECT_EQ(wideGetcwd(buffer, 8), nullptr);
}

// Without write, all three write bits are cleared: 0755 becomes 0555. With write, those the umask
// leaves are added: for 0444 and umask 002 that is 0220, giving 0664. The owner's bit is added
// even when the umask blocks it, so 0400 with 0277 becomes 0600. The read and execute attributes
// change nothing.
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
    // The result depends on the umask of the process, so it is fixed here and restored below.
    // Clearing the write bits turns 0754 into 0554; allowing write again under 022 adds only the
    // owner's bit, which gives 0754 back.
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
    // Without the write attribute a successful call would have left 0444, so 0644 shows that the
    // refused one changed nothing.
    EXPECT_EQ(modeOf("f"), 0644u);
}

// Under the C locale a file whose name is UTF-8 outside ASCII is found,
// opened, made and renamed through the OS library, and a folder read gives
// its name back.
TEST_F(PathTest, NamesOutsideAsciiWorkUnderTheCLocale) {
    // The file is made from raw bytes before the locale changes, so the name on disk is UTF-8
    // whatever the library does later.
    writeAll(path("\xc3\xa4rger.qz"), "text");
    std::setlocale(LC_ALL, "C");
    const std::wstring name = L"\u00e4rger.qz";
    EXPECT_TRUE(pathExists(name.c_str()));
    FileHandle f;
    ASSERT_EQ(openFile((widen(dir) + L"/" + name).c_str(), modeBit(FileModeType::read), f), FileError::success);
    std::wstring line;
    // The file has no newline at its end, and its last line is still a success and not endOfFile.
    EXPECT_EQ(readTextLine(f, line), FileError::success);
    EXPECT_EQ(line, L"text");
    closeFile(f);
    StatInfo info;
    ASSERT_EQ(statPath(widen(dir) + L"/" + name, info), FileError::success);
    EXPECT_EQ(info.size, 4);
    EXPECT_EQ(ensureDirectory(L"uml_\u00c4"), FileError::success);
    EXPECT_TRUE(isDir("uml_\xc3\x84"));
    // Both the folder and the file are outside ASCII, so source and destination each have to be
    // converted.
    EXPECT_EQ(renamePath(name, L"uml_\u00c4/\u00e4rger.qz", false), FileError::success);
    EXPECT_EQ(readText(path("uml_\xc3\x84/\xc3\xa4rger.qz")), "text");
    std::wstring cwd;
    // Entered with the system call and raw bytes, so the check below tests only the way back from
    // bytes to wide text.
    ASSERT_EQ(::chdir("uml_\xc3\x84"), 0);
    ASSERT_TRUE(workingDirectory(cwd));
    EXPECT_EQ(cwd, widen(dir) + L"/uml_\u00c4");
}

TEST_F(PathTest, PathsOutsideTheLocaleRoundTrip) {
    // A name that is not UTF-8 comes back from the system as escape
    // characters and reaches the same file through them.
    writeAll(path("caf\xe9"), "latin1");
    const std::wstring name = toWide("caf\xe9");
    // Three letters and one escape character that stands for the single byte e9.
    EXPECT_EQ(name.size(), 4u);
    EXPECT_TRUE(pathExists(name.c_str()));
    FileHandle f;
    ASSERT_EQ(openFile(name.c_str(), modeBit(FileModeType::read), f), FileError::success);
    std::wstring line;
    EXPECT_EQ(readTextLine(f, line), FileError::success);
    EXPECT_EQ(line, L"latin1");
    closeFile(f);
    // A character that cannot be written fails like a bad path; under C the
    // name is UTF-8, which is not the Latin-1 name on disk.
    const wchar_t surrogate[] = {wchar_t(0xD800), 0};
    // Nothing is made under a substitute name when a character cannot be converted.
    EXPECT_EQ(ensureDirectory(surrogate), FileError::otherError);
    std::setlocale(LC_ALL, "C");
    EXPECT_FALSE(pathExists(L"caf\u00e9"));
    // The escape character stands for the byte itself, so it reaches the file under either locale.
    EXPECT_TRUE(pathExists(name.c_str()));
}

}  // namespace

namespace {

// One errno means different things for different calls, so the call is part of the key. EACCES
// gives attribError for open, deleteError for remove, permError for changeDirectory and
// makeDirectory, and otherError for status. A change for one call must therefore leave the others
// alone.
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
