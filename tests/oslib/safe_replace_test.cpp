// Crash-safe file replacement: the new content arrives whole or not at all,
// the old file survives every failed step byte for byte, no temporary file is
// left behind, and the temporaries of killed writers go at the next write of
// their target while a live writer's stay.
#include "os/SafeReplace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cwchar>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_access.hpp"
#include "os/Native.hpp"
#include "os/OsLib.hpp"
#include "os_fixture.hpp"

using namespace qzrt;

namespace {

const std::string kOld = "old content\nsecond line\n";

// A writer that writes `parts` one FileRef::writeString each, carrying on
// after a failure as a careful writer does, and reports the first failure.
ReplaceWriter partsWriter(Environment& env, std::vector<std::wstring> parts) {
    return [&env, parts](const _eHndl<FileRef>& file) {
        FileError::_eEnum first = FileError::success;
        for (const std::wstring& part : parts) {
            FileError::_eEnum err = FileError::success;
            FileRef::writeString(env, *file, runtimeString(part), err);
            if (first == FileError::success) first = err;
        }
        return first;
    };
}

class SafeReplaceTest : public qztest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        FileFaults::clear();
        oldMask = ::umask(022);
    }
    void TearDown() override {
        FileFaults::clear();
        ::umask(oldMask);
        TempDirTest::TearDown();
    }

    // The names in the test folder.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
        return names;
    }

    unsigned modeOf(const std::string& name) const {
        struct stat st;
        return ::stat(path(name).c_str(), &st) == 0 ? (st.st_mode & 07777u) : ~0u;
    }

    Environment env{L"/opt/t/bin/prog"};
    mode_t oldMask = 0;
};

TEST_F(SafeReplaceTest, NewFileGetsContentAndModeFromUmask) {
    const ReplaceResult r = replaceFile(wpath("new.txt"), partsWriter(env, {L"caf\u00e9 ", L"au lait\n"}));
    ASSERT_TRUE(r.ok()) << ReplaceStep::name(r.step) << " " << r.error;
    EXPECT_EQ(qztest::readText(path("new.txt")), "caf\xc3\xa9 au lait\n");
    EXPECT_EQ(modeOf("new.txt"), 0644u);
    EXPECT_EQ(listing(), std::set<std::string>{"new.txt"});

    ::umask(077);
    ASSERT_TRUE(replaceFile(wpath("private.txt"), partsWriter(env, {L"x"})).ok());
    EXPECT_EQ(modeOf("private.txt"), 0600u);
}

TEST_F(SafeReplaceTest, ReplacementKeepsPermissionBitsAndOldReaders) {
    qztest::writeAll(path("f.txt"), kOld);
    ASSERT_EQ(::chmod(path("f.txt").c_str(), 0751), 0);
    // A reader that opened the file earlier goes on reading the old bytes.
    std::FILE* earlier = std::fopen(path("f.txt").c_str(), "rb");
    ASSERT_NE(earlier, nullptr);

    const ReplaceResult r = replaceFile(wpath("f.txt"),
                                        [&](const _eHndl<FileRef>& file) {
                                            FileError::_eEnum err = FileError::success;
                                            FileRef::writeString(env, *file, runtimeString(L"new"), err);
                                            int position = -1;
                                            EXPECT_EQ(FileRef::tell(env, *file, position), FileError::success);
                                            EXPECT_EQ(position, 3);
                                            return err;
                                        });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(qztest::readText(path("f.txt")), "new");
    EXPECT_EQ(modeOf("f.txt"), 0751u);
    char buffer[64] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, earlier), kOld.size());
    EXPECT_EQ(std::string(buffer), kOld);
    std::fclose(earlier);
    EXPECT_EQ(listing(), std::set<std::string>{"f.txt"});
}

TEST_F(SafeReplaceTest, RuntimeStringPathRelativeToWorkingDirectory) {
    qztest::writeAll(path("rel.txt"), kOld);
    ASSERT_TRUE(replaceFile(env, runtimeString(L"rel.txt"), partsWriter(env, {L"fresh"})).ok());
    EXPECT_EQ(qztest::readText(path("rel.txt")), "fresh");
    EXPECT_EQ(listing(), std::set<std::string>{"rel.txt"});
}

// Every failing step, for an existing target and for a new one: the step and
// errno are reported, the target is as it was, and nothing else is left.
TEST_F(SafeReplaceTest, EachFailedStepLeavesTargetUnchanged) {
    struct Case {
        const char* label;
        int failWrite;  // 0: none
        ReplaceStep::_eEnum failStep;
        ReplaceStep::_eEnum expected;
    };
    const Case cases[] = {
        {"first write", 1, ReplaceStep::none, ReplaceStep::write},
        {"second write", 2, ReplaceStep::none, ReplaceStep::write},
        {"last write", 3, ReplaceStep::none, ReplaceStep::write},
        {"temporary", 0, ReplaceStep::open, ReplaceStep::open},
        {"flush", 0, ReplaceStep::flush, ReplaceStep::flush},
        {"sync", 0, ReplaceStep::sync, ReplaceStep::sync},
        {"close", 0, ReplaceStep::close, ReplaceStep::close},
        {"rename", 0, ReplaceStep::rename, ReplaceStep::rename},
    };
    for (const Case& c : cases) {
        for (const bool existing : {true, false})
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (existing ? " (existing target)" : " (new target)") +
                         (named ? " (named temporary)" : ""));
            FileFaults::withoutUnnamedTemporaries(named);
            ::unlink(path("t.txt").c_str());
            if (existing) qztest::writeAll(path("t.txt"), kOld);
            if (c.failWrite) FileFaults::failWrite(c.failWrite, ENOSPC);
            if (c.failStep != ReplaceStep::none) FileFaults::failStep(c.failStep, ENOSPC);

            const ReplaceResult r = replaceFile(wpath("t.txt"), partsWriter(env, {L"one ", L"two ", L"three"}));
            EXPECT_EQ(r.step, c.expected) << ReplaceStep::name(r.step);
            EXPECT_EQ(r.error, ENOSPC);
            EXPECT_FALSE(r.targetReplaced());
            EXPECT_FALSE(FileFaults::armed());
            if (existing) {
                EXPECT_EQ(qztest::readText(path("t.txt")), kOld);
                EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
            } else {
                EXPECT_TRUE(listing().empty());
            }
        }
    }
    // Each fault fired once: the next replacement works.
    ASSERT_TRUE(replaceFile(wpath("t.txt"), partsWriter(env, {L"ok"})).ok());
    EXPECT_EQ(qztest::readText(path("t.txt")), "ok");
}

TEST_F(SafeReplaceTest, FailedFolderSyncReportsReplacedTarget) {
    qztest::writeAll(path("t.txt"), kOld);
    FileFaults::failStep(ReplaceStep::syncFolder, EIO);
    const ReplaceResult r = replaceFile(wpath("t.txt"), partsWriter(env, {L"new"}));
    EXPECT_EQ(r.step, ReplaceStep::syncFolder);
    EXPECT_EQ(r.error, EIO);
    EXPECT_TRUE(r.targetReplaced());
    EXPECT_EQ(qztest::readText(path("t.txt")), "new");
    EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
}

TEST_F(SafeReplaceTest, WriterFailuresWithoutSystemErrorAndMisuse) {
    qztest::writeAll(path("t.txt"), kOld);

    // A character the locale cannot encode: the writer reports it.
    ReplaceResult r = replaceFile(wpath("t.txt"), partsWriter(env, {L"ok ", std::wstring(1, wchar_t(0xD800))}));
    EXPECT_EQ(r.step, ReplaceStep::write);
    EXPECT_EQ(r.error, 0);

    // A writer that throws: the exception passes on.
    EXPECT_THROW(replaceFile(wpath("t.txt"),
                             [&](const _eHndl<FileRef>& file) -> FileError::_eEnum {
                                 FileError::_eEnum err;
                                 FileRef::writeString(env, *file, runtimeString(L"partial"), err);
                                 throw std::runtime_error("writer gave up");
                             }),
                 std::runtime_error);

    // A writer that closes the file itself.
    r = replaceFile(wpath("t.txt"), [&](const _eHndl<FileRef>& file) {
        FileError::_eEnum err;
        FileRef::writeString(env, *file, runtimeString(L"closed early"), err);
        FileRef::close(env, *file, err);
        return err;
    });
    EXPECT_EQ(r.step, ReplaceStep::close);
    EXPECT_EQ(r.error, EBADF);

    EXPECT_EQ(qztest::readText(path("t.txt")), kOld);
    EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
}

TEST_F(SafeReplaceTest, WriteFailureFromTheSystem) {
    // A file-size limit makes write(2) fail with EFBIG part-way through a
    // large content, as a full disk would.
    qztest::writeAll(path("big.txt"), kOld);
    const std::string p = path("big.txt");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        const ReplaceResult r = replaceFile(qztest::widen(p), partsWriter(env, {std::wstring(100000, L'x')}));
        if (r.step != ReplaceStep::write && r.step != ReplaceStep::flush) ::_exit(11);
        ::_exit(r.error == EFBIG ? 0 : 12);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(qztest::readText(p), kOld);
    EXPECT_EQ(listing(), std::set<std::string>{"big.txt"});
}

TEST_F(SafeReplaceTest, SymbolicLinksAreReplacedAtTheirTarget) {
    ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
    qztest::writeAll(path("real/data.txt"), kOld);
    ASSERT_EQ(::chmod(path("real/data.txt").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real/data.txt", path("relative").c_str()), 0);
    ASSERT_EQ(::symlink(path("relative").c_str(), path("chain").c_str()), 0);
    ASSERT_EQ(::symlink("real/missing.txt", path("dangling").c_str()), 0);

    ASSERT_TRUE(replaceFile(wpath("chain"), partsWriter(env, {L"through two links"})).ok());
    EXPECT_EQ(qztest::readText(path("real/data.txt")), "through two links");
    EXPECT_EQ(modeOf("real/data.txt"), 0640u);
    struct stat st;
    ASSERT_EQ(::lstat(path("chain").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat(path("relative").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A link to a missing file creates that file.
    ASSERT_TRUE(replaceFile(wpath("dangling"), partsWriter(env, {L"made"})).ok());
    EXPECT_EQ(qztest::readText(path("real/missing.txt")), "made");
    ASSERT_EQ(::lstat(path("dangling").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A loop of links is no file.
    ASSERT_EQ(::symlink("loop2", path("loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", path("loop2").c_str()), 0);
    const ReplaceResult r = replaceFile(wpath("loop1"), partsWriter(env, {L"x"}));
    EXPECT_EQ(r.step, ReplaceStep::open);
    EXPECT_EQ(r.error, ELOOP);

    std::set<std::string> expected{"data.txt", "missing.txt"};
    std::set<std::string> real;
    for (const auto& entry : std::filesystem::directory_iterator(path("real"))) real.insert(entry.path().filename());
    EXPECT_EQ(real, expected);
}

TEST_F(SafeReplaceTest, UnusableTargetsCreateNothing) {
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    struct Case {
        std::wstring target;
        ReplaceStep::_eEnum step;
        int error;
    };
    const Case cases[] = {
        {wpath("folder"), ReplaceStep::refused, EISDIR},
        {wpath("folder/"), ReplaceStep::refused, EISDIR},
        {wpath("folder/."), ReplaceStep::refused, EISDIR},
        {wpath("folder/.."), ReplaceStep::refused, EISDIR},
        {wpath("missing/"), ReplaceStep::open, ENOENT},
        {wpath("missing/x.txt"), ReplaceStep::open, ENOENT},
        {L"", ReplaceStep::open, ENOENT},
        {wpath("a") + std::wstring(1, L'\0') + L"b", ReplaceStep::open, ENOENT},
    };
    for (const Case& c : cases) {
        const ReplaceResult r = replaceFile(c.target, partsWriter(env, {L"x"}));
        EXPECT_EQ(r.step, c.step) << ReplaceStep::name(r.step);
        EXPECT_EQ(r.error, c.error);
    }
    EXPECT_EQ(listing(), std::set<std::string>{"folder"});
}

// Permissions only bind an unprivileged user: these run in a child that gives
// up root first.
TEST_F(SafeReplaceTest, ReadOnlyTargetIsRefusedBeforeAnythingIsCreated) {
    qztest::writeAll(path("ro.txt"), kOld);
    ASSERT_EQ(::chmod(path("ro.txt").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const std::wstring target = wpath("ro.txt");
    EXPECT_UNPRIVILEGED(([&] {
                            const ReplaceResult r = replaceFile(target, partsWriter(env, {L"new"}));
                            return r.step == ReplaceStep::refused && r.error == EACCES ? 0 : 1;
                        }),
                        0);
    EXPECT_EQ(qztest::readText(path("ro.txt")), kOld);
    EXPECT_EQ(listing(), std::set<std::string>{"ro.txt"});
}

TEST_F(SafeReplaceTest, UnwritableFolderGivesNoTemporary) {
    // The file may be written but no temporary can be made beside it.
    qztest::writeAll(path("w.txt"), kOld);
    ASSERT_EQ(::chmod(path("w.txt").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    const std::wstring target = wpath("w.txt");
    EXPECT_UNPRIVILEGED(([&] {
                            const ReplaceResult r = replaceFile(target, partsWriter(env, {L"new"}));
                            return r.step == ReplaceStep::open && r.error == EACCES ? 0 : 1;
                        }),
                        0);
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(qztest::readText(path("w.txt")), kOld);
    EXPECT_EQ(listing(), std::set<std::string>{"w.txt"});
}

// A folder that may be written and searched but not listed: the save works,
// its folder neither read nor synced.
TEST_F(SafeReplaceTest, FolderThatCannotBeListedStillSaves) {
    qztest::writeAll(path("w.txt"), kOld);
    ASSERT_EQ(::chmod(path("w.txt").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0333), 0);
    const std::wstring target = wpath("w.txt");
    for (const bool named : {false, true}) {
        FileFaults::withoutUnnamedTemporaries(named);
        EXPECT_UNPRIVILEGED(([&] { return replaceFile(target, partsWriter(env, {L"new"})).ok() ? 0 : 1; }), 0);
    }
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(qztest::readText(path("w.txt")), "new");
    EXPECT_EQ(listing(), std::set<std::string>{"w.txt"});
}

// A save as root leaves another user's file theirs (nobody:nogroup here),
// set-id bits included, whether the temporary is unnamed or named from the
// start; a normal user whom the system refuses the old owner still saves,
// and the file stays root's.
TEST_F(SafeReplaceTest, ReplacementKeepsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can save a file that belongs to another user";
    constexpr uid_t nobody = 65534;
    constexpr gid_t nogroup = 65534;
    const auto owner = [this](const std::string& name) {
        struct stat st;
        return ::stat(path(name).c_str(), &st) == 0 ? std::pair<uid_t, gid_t>(st.st_uid, st.st_gid)
                                                    : std::pair<uid_t, gid_t>(~0u, ~0u);
    };
    for (const bool named : {false, true}) {
        FileFaults::withoutUnnamedTemporaries(named);
        qztest::writeAll(path("theirs.txt"), kOld);
        ASSERT_EQ(::chown(path("theirs.txt").c_str(), nobody, nogroup), 0);
        ASSERT_EQ(::chmod(path("theirs.txt").c_str(), 06754), 0);
        const ReplaceResult r = replaceFile(wpath("theirs.txt"), partsWriter(env, {L"new"}));
        ASSERT_TRUE(r.ok()) << named << " " << ReplaceStep::name(r.step) << " " << r.error;
        EXPECT_EQ(qztest::readText(path("theirs.txt")), "new") << named;
        EXPECT_EQ(owner("theirs.txt"), std::make_pair(nobody, nogroup)) << named;
        EXPECT_EQ(modeOf("theirs.txt"), 06754u) << named << ": set after the owner, the set-id bits stay";
        EXPECT_EQ(listing(), std::set<std::string>{"theirs.txt"}) << named;
    }
    FileFaults::clear();

    qztest::writeAll(path("shared.txt"), kOld);
    ASSERT_EQ(::chmod(path("shared.txt").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const std::wstring target = wpath("shared.txt");
    EXPECT_UNPRIVILEGED(([&] { return replaceFile(target, partsWriter(env, {L"mine"})).ok() ? 0 : 1; }), 0);
    EXPECT_EQ(qztest::readText(path("shared.txt")), "mine");
    EXPECT_EQ(owner("shared.txt"), std::make_pair(uid_t(0), gid_t(0))) << "a save never gives a file away";
    EXPECT_EQ(modeOf("shared.txt"), 0666u);
    EXPECT_EQ(listing(), (std::set<std::string>{"shared.txt", "theirs.txt"}));
}

// After a save the file allows exactly whom it allowed before: its access
// control list (mask included), mode and attributes are the old ones, with
// the temporary unnamed or named from the start.
TEST_F(SafeReplaceTest, ReplacementKeepsAccessListsAndAttributes) {
    const std::string missing = qztest::accessSupportMissing(dir);
    if (!missing.empty()) GTEST_SKIP() << missing;
    std::vector<qztest::AccessState> states = qztest::accessStates();
    states.push_back({"set-group-id with a list", 02750, "u::rwx,u:1234:r-x,g::r-x,m::r-x,o::---", {}});
    if (::geteuid() == 0) states.push_back({"trusted attribute", 0600, nullptr, {{"trusted.origin", "root"}}});
    for (const bool named : {false, true}) {
        FileFaults::withoutUnnamedTemporaries(named);
        for (const qztest::AccessState& state : states) {
            SCOPED_TRACE(std::string(state.label) + (named ? ", named temporary" : ", unnamed temporary"));
            ::unlink(path("t.txt").c_str());
            qztest::writeAll(path("t.txt"), kOld);
            ASSERT_TRUE(qztest::applyAccessState(path("t.txt"), state)) << std::strerror(errno);
            const qztest::FileAccess before = qztest::accessOf(path("t.txt"));
            const ReplaceResult r = replaceFile(wpath("t.txt"), partsWriter(env, {L"new"}));
            ASSERT_TRUE(r.ok()) << ReplaceStep::name(r.step) << " " << r.error;
            EXPECT_EQ(qztest::readText(path("t.txt")), "new");
            EXPECT_EQ(qztest::accessOf(path("t.txt")), before);
            EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
        }
    }

    // A folder whose default list gives user 1234 every new file: a file
    // there whose own list its owner took back to the mode stays so.
    ASSERT_EQ(::mkdir(path("shared").c_str(), 0755), 0);
    ASSERT_TRUE(qztest::setAccessList(path("shared"), "u::rwx,u:1234:rw-,g::r-x,m::rwx,o::---", ACL_TYPE_DEFAULT));
    qztest::writeAll(path("shared/t.txt"), kOld);
    ASSERT_TRUE(qztest::setAccessList(path("shared/t.txt"), "u::rw-,g::r--,o::---"));
    const qztest::FileAccess before = qztest::accessOf(path("shared/t.txt"));
    for (const bool named : {false, true}) {
        FileFaults::withoutUnnamedTemporaries(named);
        ASSERT_TRUE(replaceFile(wpath("shared/t.txt"), partsWriter(env, {L"new"})).ok());
        EXPECT_EQ(qztest::accessOf(path("shared/t.txt")), before) << named;
    }
}

// An attribute the saving user may not read cannot go over to a new file,
// and a file whose content the user may not read cannot be written in place
// with its old content kept: the save fails, the old file stays as it was,
// and a save without that attribute goes through.  A file that another user
// owns and that the saver may not read can be saved neither way.
TEST_F(SafeReplaceTest, AccessThatCannotBeKeptFailsTheSave) {
    const std::string missing = qztest::accessSupportMissing(dir);
    if (!missing.empty()) GTEST_SKIP() << missing;
    struct Case {
        qztest::AccessState state;
        bool saversOwn;  // the file belongs to the saving user, else to root
        int error;       // 0: the save succeeds
    };
    const Case cases[] = {
        {{"user attribute, file not readable", 0222, nullptr, {{"user.note", "keep"}}}, true, EACCES},
        {{"list, file not readable", 0222, "u::-w-,u:1234:r--,g::r--,m::r--,o::-w-", {}}, true, 0},
        {{"none, file not readable", 0222, nullptr, {}}, true, 0},
        {{"another user's, not readable", 0622, nullptr, {}}, false, EPERM},
    };
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const std::wstring target = wpath("t.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state.label);
        if (!c.saversOwn && ::geteuid() != 0) continue;  // no other user to own it
        ::unlink(path("t.txt").c_str());
        qztest::writeAll(path("t.txt"), kOld);
        if (c.saversOwn && ::geteuid() == 0) {
            ASSERT_EQ(::chown(path("t.txt").c_str(), 65534, 65534), 0);
        }
        ASSERT_TRUE(qztest::applyAccessState(path("t.txt"), c.state)) << std::strerror(errno);
        const qztest::FileAccess before = qztest::accessOf(path("t.txt"));
        EXPECT_UNPRIVILEGED(([&] {
                                const ReplaceResult r = replaceFile(target, partsWriter(env, {L"new"}));
                                if (c.error == 0) return r.ok() ? 0 : 10 + r.step;
                                if (!c.saversOwn && r.detail.find(L"user root (0)") == std::wstring::npos) return 2;
                                return r.step == ReplaceStep::open && r.error == c.error ? 0 : 1;
                            }),
                            0);
        EXPECT_EQ(qztest::readText(path("t.txt")), c.error == 0 ? "new" : kOld);
        EXPECT_EQ(qztest::accessOf(path("t.txt")), before);
        EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
    }
}

// File capabilities vouch for the content they were given to: new content
// does not inherit them (the kernel drops them from a file written in
// place), while the file's other attributes stay.
TEST_F(SafeReplaceTest, CapabilitiesDoNotGoOverToNewContent) {
    qztest::writeAll(path("tool"), kOld);
    ASSERT_EQ(::chmod(path("tool").c_str(), 0755), 0);
    // Revision 2 (little-endian): cap_net_bind_service permitted.
    const std::string capability("\x00\x00\x00\x02\x00\x04\x00\x00\x00\x00\x00\x00"
                                 "\x00\x00\x00\x00\x00\x00\x00\x00",
                                 20);
    if (!qztest::setAttribute(path("tool"), "security.capability", capability))
        GTEST_SKIP() << "cannot give a file capabilities here: " << std::strerror(errno);
    ASSERT_TRUE(qztest::setAttribute(path("tool"), "user.note", "keep"));
    ASSERT_TRUE(replaceFile(wpath("tool"), partsWriter(env, {L"new"})).ok());
    const qztest::FileAccess after = qztest::accessOf(path("tool"));
    EXPECT_EQ(after.attributes.count("security.capability"), 0u) << after;
    EXPECT_EQ(after.attributes.count("user.note"), 1u) << after;
    EXPECT_EQ(after.mode, 0755u);
}

TEST(FileFaultsTest, ArmingAndClearing) {
    FileFaults::clear();
    EXPECT_FALSE(FileFaults::armed());
    FileFaults::failStep(ReplaceStep::write);  // not a step of its own: ignored
    FileFaults::failStep(ReplaceStep::none);
    EXPECT_FALSE(FileFaults::armed());
    FileFaults::failWrite(0);
    EXPECT_FALSE(FileFaults::armed());
    FileFaults::failWrite(3);
    FileFaults::failStep(ReplaceStep::rename);
    EXPECT_TRUE(FileFaults::armed());
    FileFaults::clear();
    EXPECT_FALSE(FileFaults::armed());
}

}  // namespace

TEST_F(SafeReplaceTest, WriterSeesItsOwnFailedWrite) {
    // A write that fails must reach the writer as a failure, and stdio must
    // not take it for a complete write and go on past the caller's text.
    qztest::writeAll(path("w.txt"), kOld);
    FileFaults::failWrite(1, ENOSPC);
    FileError::_eEnum seen = FileError::success;
    const ReplaceResult r = replaceFile(wpath("w.txt"), [&](const _eHndl<FileRef>& file) {
        FileRef::writeString(env, *file, runtimeString(std::wstring(100000, L'y')), seen);
        return seen;
    });
    EXPECT_NE(seen, FileError::success);
    EXPECT_EQ(r.step, ReplaceStep::write);
    EXPECT_EQ(qztest::readText(path("w.txt")), kOld);
    EXPECT_EQ(listing(), std::set<std::string>{"w.txt"});
}

namespace {

bool isTemporary(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0; }

// Whether the test folder's file system makes unnamed files.
bool unnamedFilesHere(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// A child process that runs a body and exits with its result.  The body may
// call `pause` once: the child tells the parent and waits until told to go
// on (a byte on its pipe) or killed.  The constructor returns once the child
// has paused (`paused`) or ended.
class PausingChild {
public:
    using Body = std::function<int(const std::function<void()>& pause)>;

    explicit PausingChild(const Body& body) {
        int toParent[2], toChild[2];
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0) return;
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::close(toParent[0]);
            ::close(toChild[1]);
            ::_exit(body([&] {
                char byte = 0;
                if (::write(toParent[1], "w", 1) != 1 || ::read(toChild[0], &byte, 1) != 1) ::_exit(20);
            }));
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        fromChild = toParent[0];
        goOnPipe = toChild[1];
        char byte = 0;
        paused = pid > 0 && ::read(fromChild, &byte, 1) == 1;
    }
    PausingChild(const PausingChild&) = delete;
    PausingChild& operator=(const PausingChild&) = delete;
    ~PausingChild() {
        if (pid > 0) kill();
        ::close(fromChild);
        ::close(goOnPipe);
    }
    // Exit status of the child when it ended by itself, -1 when killed.
    int goOn() {
        if (::write(goOnPipe, "g", 1) != 1) return -2;
        return wait();
    }
    int kill() {
        ::kill(pid, SIGKILL);
        return wait();
    }

    bool paused = false;

private:
    int wait() {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, 0);
        pid = -1;
        if (done < 0) return -3;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid = -1;
    int fromChild = -1;
    int goOnPipe = -1;
};

// A child process that replaces a file and stops inside its writer until
// told to go on or killed.  With `finish` the writer then writes `content`
// and the replacement completes.
class PausedWriter : public PausingChild {
public:
    PausedWriter(const std::string& target, bool named, std::string content)
        : PausingChild([=](const std::function<void()>& pause) {
              FileFaults::withoutUnnamedTemporaries(named);
              Environment env(L"/opt/t/bin/child");
              const ReplaceResult r = replaceFile(qztest::widen(target), [&](const _eHndl<FileRef>& file) {
                  FileError::_eEnum err = FileError::success;
                  FileRef::writeString(env, *file, runtimeString(L"partial "), err);
                  std::fflush(nullptr);
                  pause();
                  FileRef::writeString(env, *file, runtimeString(qztest::widen(content)), err);
                  return err;
              });
              return r.ok() ? 0 : 10 + r.step;
          }),
          writing(paused) {}

    int finish() { return goOn(); }

    const bool writing;  // the child is inside its writer
};

}  // namespace

TEST_F(SafeReplaceTest, UnnamedWhileWrittenNamedOnlyWithoutUnnamedFiles) {
    qztest::writeAll(path("t.txt"), kOld);
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
        if (!named && !unnamedFilesHere(dir)) continue;
        FileFaults::withoutUnnamedTemporaries(named);
        std::set<std::string> whileWriting;
        const ReplaceResult r = replaceFile(wpath("t.txt"), [&](const _eHndl<FileRef>& file) {
            whileWriting = listing();
            FileError::_eEnum err = FileError::success;
            FileRef::writeString(env, *file, runtimeString(named ? L"named" : L"unnamed"), err);
            return err;
        });
        ASSERT_TRUE(r.ok()) << ReplaceStep::name(r.step) << " " << r.error;
        EXPECT_EQ(qztest::readText(path("t.txt")), named ? "named" : "unnamed");
        EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
        if (!named) {
            EXPECT_EQ(whileWriting, std::set<std::string>{"t.txt"});
        } else {
            ASSERT_EQ(whileWriting.size(), 2u);
            const std::string temporary = *whileWriting.rbegin() == "t.txt" ? *whileWriting.begin() : "";
            EXPECT_EQ(temporary.rfind(".t.txt.", 0), 0u) << temporary;
            EXPECT_EQ(temporary.size(), std::string(".t.txt.").size() + 12 + 4) << temporary;
            EXPECT_TRUE(isTemporary(temporary)) << temporary;
        }
    }
}

// What the next write of t.txt removes: the temporaries of its own writers
// that nobody holds locked, nothing else.
TEST_F(SafeReplaceTest, LeftoversOfGoneWritersGoAtTheNextWriteOfTheirTarget) {
    qztest::writeAll(path("t.txt"), kOld);
    qztest::writeAll(path("elsewhere.txt"), "x");
    const std::string longName(250, 'n');
    qztest::writeAll(path(longName), kOld);
    struct Entry {
        std::string name;
        enum { file, lockedFile, folder, link } kind;
        bool removed;
    };
    const Entry entries[] = {
        {".t.txt.abcdefghijkl.tmp", Entry::file, true},
        {".t.txt.0123456789az.tmp", Entry::file, true},
        {".t.txt.zyxwvutsrq98.tmp", Entry::lockedFile, false},  // a live writer's
        {".t.txt.ABCDEFGHIJKL.tmp", Entry::file, false},
        {".t.txt.abcdefghijk.tmp", Entry::file, false},
        {".t.txt.abcdefghijklm.tmp", Entry::file, false},
        {".t.txt.abcdefghij-l.tmp", Entry::file, false},
        {".t.txt.abcdefghijkl.tmpx", Entry::file, false},
        {"t.txt.abcdefghijkl.tmp", Entry::file, false},
        {".t.txt.bak.abcdefghijkl.tmp", Entry::file, false},  // of t.txt.bak
        {".u.txt.abcdefghijkl.tmp", Entry::file, false},      // of u.txt
        {".t.txt.folder000000.tmp", Entry::folder, false},
        {".t.txt.link00000000.tmp", Entry::link, false},
        // A name too long for a whole temporary name is cut.
        {"." + longName.substr(0, NAME_MAX - 18) + ".abcdefghijkl.tmp", Entry::file, false},
    };
    int lockedFd = -1;
    std::set<std::string> expected{"t.txt", "elsewhere.txt", longName};
    for (const Entry& e : entries) {
        switch (e.kind) {
        case Entry::file:
        case Entry::lockedFile:
            qztest::writeAll(path(e.name), "left over");
            break;
        case Entry::folder:
            ASSERT_EQ(::mkdir(path(e.name).c_str(), 0755), 0);
            break;
        case Entry::link:
            ASSERT_EQ(::symlink("elsewhere.txt", path(e.name).c_str()), 0);
            break;
        }
        if (e.kind == Entry::lockedFile) {
            // Locked as a writer locks its temporary.
            lockedFd = ::open(path(e.name).c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(lockedFd, 0);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            ASSERT_EQ(::fcntl(lockedFd, F_OFD_SETLK, &lock), 0);
        }
        if (!e.removed) expected.insert(e.name);
    }
    ASSERT_TRUE(replaceFile(wpath("t.txt"), partsWriter(env, {L"new"})).ok());
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(qztest::readText(path("elsewhere.txt")), "x");

    // The cut name belongs to the long target; once its holder is gone the
    // locked one goes too.
    ASSERT_TRUE(replaceFile(wpath(longName), partsWriter(env, {L"new"})).ok());
    expected.erase(entries[13].name);
    EXPECT_EQ(listing(), expected);
    ::close(lockedFd);
    ASSERT_TRUE(replaceFile(wpath("t.txt"), partsWriter(env, {L"newer"})).ok());
    expected.erase(entries[2].name);
    EXPECT_EQ(listing(), expected);
}

// A writer killed in the middle leaves at most its named temporary, which the
// next write of the target removes; a second writer that is alive keeps its
// temporary and completes its replacement afterwards.
TEST_F(SafeReplaceTest, KilledWritersLeaveNothingOnceTheTargetIsWrittenAgain) {
    qztest::writeAll(path("t.txt"), kOld);
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries");
        const std::string before = qztest::readText(path("t.txt"));
        {
            PausedWriter killed(path("t.txt"), named, "never");
            ASSERT_TRUE(killed.writing);
            EXPECT_EQ(killed.kill(), -1);
        }
        std::set<std::string> left = listing();
        left.erase("t.txt");
        if (named || !unnamedFilesHere(dir))
            EXPECT_EQ(left.size(), 1u);
        else
            EXPECT_TRUE(left.empty());
        EXPECT_EQ(qztest::readText(path("t.txt")), before);

        PausedWriter live(path("t.txt"), true, "from the live writer");
        ASSERT_TRUE(live.writing);
        ASSERT_TRUE(replaceFile(wpath("t.txt"), partsWriter(env, {L"new"})).ok());
        EXPECT_EQ(qztest::readText(path("t.txt")), "new");
        std::set<std::string> names = listing();
        ASSERT_EQ(names.size(), 2u);  // the target and the live writer's temporary
        EXPECT_EQ(names.count("t.txt"), 1u);
        EXPECT_TRUE(isTemporary(*names.begin()));
        EXPECT_EQ(live.finish(), 0);
        EXPECT_EQ(qztest::readText(path("t.txt")), "partial from the live writer");
        EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
    }
}

// Two processes replacing one file over and over, each removing leftovers as
// it goes: no replacement ever loses its temporary to the other.
TEST_F(SafeReplaceTest, TwoWritersAtOnceKeepTheirTemporaries) {
    qztest::writeAll(path("t.txt"), kOld);
    const int rounds = 100;
    std::vector<pid_t> children;
    std::fflush(nullptr);
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Environment childEnv(L"/opt/t/bin/child");
            int failures = 0;
            for (int i = 0; i < rounds; ++i) {
                FileFaults::withoutUnnamedTemporaries((i + child) % 2 == 0);
                const std::wstring content = L"writer " + std::to_wstring(child) + L" round " + std::to_wstring(i);
                if (!replaceFile(wpath("t.txt"), partsWriter(childEnv, {content})).ok()) ++failures;
            }
            ::_exit(failures > 100 ? 100 : failures);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed replacements";
    }
    EXPECT_EQ(qztest::readText(path("t.txt")).rfind("writer ", 0), 0u);
    EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
}

// A save finds the temporary of a writer killed since the folder was last
// read, however often this process, or another, has written the folder: the
// killed writer took its name while a live writer held the first one, and
// the live writer has finished since.
TEST_F(SafeReplaceTest, LeftoversOfKilledWritersGoAfterManyWritesOfTheFolder) {
    const int files = 200;
    const auto writeMany = [this](Environment& environment, const std::string& prefix) {
        int failures = 0;
        for (int i = 0; i < files; ++i)
            if (!replaceFile(wpath(prefix + std::to_string(i)), partsWriter(environment, {L"x"})).ok()) ++failures;
        return failures;
    };
    ASSERT_EQ(writeMany(env, "mine_"), 0);
    ASSERT_TRUE(replaceFile(wpath("t.txt"), partsWriter(env, {L"first"})).ok());
    // Another process that writes as many files, then t.txt when told.
    PausingChild other([&](const std::function<void()>& pause) {
        Environment childEnv(L"/opt/t/bin/child");
        if (writeMany(childEnv, "other_") != 0) return 30;
        pause();
        const ReplaceResult r = replaceFile(wpath("t.txt"), partsWriter(childEnv, {L"from the other process"}));
        return r.ok() ? 0 : 10 + r.step;
    });
    ASSERT_TRUE(other.paused);
    const std::set<std::string> written = listing();
    ASSERT_EQ(written.size(), 2u * files + 1);

    const auto leaveATemporary = [&] {
        PausedWriter live(path("t.txt"), true, "from the live writer");
        ASSERT_TRUE(live.writing);
        {
            PausedWriter killed(path("t.txt"), true, "never");
            ASSERT_TRUE(killed.writing);
            EXPECT_EQ(killed.kill(), -1);
        }
        EXPECT_EQ(live.finish(), 0);
        EXPECT_EQ(qztest::readText(path("t.txt")), "partial from the live writer");
        EXPECT_EQ(listing().size(), written.size() + 1);  // the killed writer's temporary
    };
    {
        SCOPED_TRACE("saved by the other process");
        leaveATemporary();
        EXPECT_EQ(other.goOn(), 0);
        EXPECT_EQ(qztest::readText(path("t.txt")), "from the other process");
        EXPECT_EQ(listing(), written);
    }
    {
        SCOPED_TRACE("saved by this process");
        leaveATemporary();
        ASSERT_TRUE(replaceFile(wpath("t.txt"), partsWriter(env, {L"last"})).ok());
        EXPECT_EQ(qztest::readText(path("t.txt")), "last");
        EXPECT_EQ(listing(), written);
    }
}

namespace {

// What writer `writer` saves in round `round`: a first line that names both
// and the size, 2 KiB to 6 KiB in all, then lines that follow from them, so
// that a reader can tell a whole content from a partial, empty or mixed one.
std::string roundContent(int writer, int round) {
    const std::size_t size = 2048 + static_cast<std::size_t>((writer * 7919 + round * 104729) % 4096);
    std::string text = "writer " + std::to_string(writer) + " round " + std::to_string(round) + " size " +
                       std::to_string(size) + "\n";
    const char fill = static_cast<char>('a' + (writer + round) % 26);
    while (text.size() < size) text.push_back(text.size() % 64 == 63 ? '\n' : fill);
    return text;
}

bool isWholeContent(const std::string& text) {
    int writer = -1, round = -1;
    std::size_t size = 0;
    if (std::sscanf(text.c_str(), "writer %d round %d size %zu\n", &writer, &round, &size) != 3) return false;
    return writer >= 0 && round >= 0 && text == roundContent(writer, round);
}

// A folder for races: on tmpfs where there is one, so that the saves are
// quick and close together, else the test folder.
class RaceFolder {
public:
    explicit RaceFolder(const std::string& fallback) {
        char pattern[] = "/dev/shm/qzos_race_XXXXXX";
        if (::access("/dev/shm", W_OK | X_OK) == 0 && ::mkdtemp(pattern)) {
            path = pattern;
            own = true;
        } else {
            path = fallback;
        }
    }
    ~RaceFolder() {
        if (own) std::filesystem::remove_all(path);
    }
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) names.insert(entry.path().filename());
        return names;
    }

    std::string path;

private:
    bool own = false;
};

int exitStatus(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -3;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Many processes saving one file over and over while others read it, some
// writers killed on the way: every save that ends succeeds, every read finds
// one writer's whole content, and once a survivor has saved nothing else is
// left.  Two removers of one leftover, or a remover and a writer looking at
// its own name, must never remove a live writer's temporary that took the
// leftover's name meanwhile: its writer would then fail, or rename another
// writer's unfinished file over the target and report success.
TEST_F(SafeReplaceTest, ManyWritersOfOneFileWhileOthersRead) {
    struct Case {
        const char* label;
        bool named;
        int kills;
    };
    const Case cases[] = {
        {"named temporaries", true, 0},
        {"named temporaries, writers killed", true, 25},
        {"unnamed temporaries, writers killed", false, 25},
    };
    constexpr int kWriters = 8;
    constexpr int kReaders = 2;
    constexpr int kRounds = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RaceFolder race(dir);
        const std::string target = race.path + "/shared.txt";
        qztest::writeAll(target, roundContent(99, 0));

        const auto startWriter = [&](int writer, int rounds) {
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                FileFaults::withoutUnnamedTemporaries(c.named);
                Environment childEnv(L"/opt/t/bin/child");
                int failures = 0;
                for (int i = 0; i < rounds; ++i) {
                    const std::wstring content = qztest::widen(roundContent(writer, i));
                    const ReplaceResult r = replaceFile(qztest::widen(target), partsWriter(childEnv, {content}));
                    if (!r.ok() && failures++ == 0)
                        std::fprintf(stderr, "writer %d round %d: %ls: %s\n", writer, i, ReplaceStep::name(r.step),
                                     std::strerror(r.error));
                }
                ::_exit(failures > 100 ? 100 : failures);
            }
            return pid;
        };
        int stop[2];
        ASSERT_EQ(::pipe(stop), 0);
        std::vector<pid_t> readers;
        for (int reader = 0; reader < kReaders; ++reader) {
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(stop[1]);
                int bad = 0;
                for (;;) {
                    struct pollfd done = {stop[0], POLLIN, 0};
                    if (::poll(&done, 1, 0) != 0) break;
                    const std::string text = qztest::readText(target);
                    if (!isWholeContent(text) && bad++ == 0)
                        std::fprintf(stderr, "reader %d: %zu bytes: %.40s\n", reader, text.size(), text.c_str());
                }
                ::_exit(bad > 100 ? 100 : bad);
            }
            readers.push_back(pid);
        }
        ::close(stop[0]);

        std::vector<pid_t> writers;
        for (int writer = 0; writer < kWriters; ++writer) writers.push_back(startWriter(writer, kRounds));
        // Killing: now and then a writer, wherever it is, and a new one in
        // its place.
        unsigned seed = 12345;
        for (int k = 0; k < c.kills; ++k) {
            seed = seed * 1103515245u + 12345u;
            ::usleep(1000 + (seed >> 8) % 4000);
            const std::size_t victim = (seed >> 16) % writers.size();
            ::kill(writers[victim], SIGKILL);
            const int status = exitStatus(writers[victim]);
            EXPECT_TRUE(status == -1 || status == 0) << "writer " << victim << " ended with failed saves";
            writers[victim] = startWriter(kWriters + k, kRounds / 6);
        }
        for (const pid_t pid : writers) EXPECT_EQ(exitStatus(pid), 0) << "failed saves";
        ::close(stop[1]);
        for (const pid_t pid : readers) EXPECT_EQ(exitStatus(pid), 0) << "reads of a partial file";

        EXPECT_TRUE(isWholeContent(qztest::readText(target)));
        ASSERT_TRUE(replaceFile(qztest::widen(target), partsWriter(env, {qztest::widen(roundContent(98, 0))})).ok());
        EXPECT_EQ(qztest::readText(target), roundContent(98, 0));
        EXPECT_EQ(race.listing(), std::set<std::string>{"shared.txt"});
    }
}

// The same moment made certain: a remover of a leftover is held just before
// it removes the name while a writer finds the leftover, starts its own
// temporary, and a third writer starts one too.  The held remover must not
// take the new temporary for the leftover; each writer saves its own content.
TEST_F(SafeReplaceTest, HeldRemoverLeavesANewTemporaryUnderTheLeftoversName) {
    qztest::writeAll(path("t.txt"), kOld);
    {
        // A leftover under the first name a temporary of t.txt takes.
        PausedWriter killed(path("t.txt"), true, "never");
        ASSERT_TRUE(killed.writing);
        EXPECT_EQ(killed.kill(), -1);
    }
    ASSERT_EQ(listing().size(), 2u);
    const std::string target = path("t.txt");
    PausingChild remover([&](const std::function<void()>& pause) {
        FileFaults::beforeLeftoverRemoval(pause);
        Environment childEnv(L"/opt/t/bin/child");
        const ReplaceResult r = replaceFile(qztest::widen(target), partsWriter(childEnv, {L"from the remover"}));
        return r.ok() ? 0 : 10 + r.step;
    });
    ASSERT_TRUE(remover.paused) << "the remover did not reach the leftover";
    PausedWriter first(target, true, "from the first writer");
    ASSERT_TRUE(first.writing);
    EXPECT_EQ(remover.goOn(), 0);
    EXPECT_EQ(qztest::readText(target), "from the remover");
    PausedWriter second(target, true, "from the second writer");
    ASSERT_TRUE(second.writing);

    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(qztest::readText(target), "partial from the first writer");
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(qztest::readText(target), "partial from the second writer");
    EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
}

// A killed writer's temporary has the mode of the file it was to replace,
// read-only or write-only among them: the next save goes on and removes it
// as long as the saving user may open it at all.  Where an exclusive lock
// needs the file open for writing (NFS, CIFS), one the user may write goes
// too, one the user may only read stays.
TEST_F(SafeReplaceTest, LeftoversGoWhateverTheirMode) {
    struct Case {
        unsigned mode;
        bool removed;
        bool removedWhereLocksNeedWriting;
    };
    const Case cases[] = {
        {0600, true, true}, {0444, true, false}, {0400, true, false}, {0200, true, true}, {0000, false, false},
    };
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const std::wstring target = wpath("t.txt");
    for (const bool locksNeedWriting : {false, true}) {
        for (const Case& c : cases) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", c.mode);
            SCOPED_TRACE(std::string("mode ") + mode + (locksNeedWriting ? ", locks need writing" : ""));
            FileFaults::locksNeedWriteAccess(locksNeedWriting);
            for (const std::string& name : listing()) ::unlink(path(name).c_str());
            qztest::writeAll(path("t.txt"), kOld);
            ASSERT_EQ(::chmod(path("t.txt").c_str(), 0666), 0);
            {
                PausedWriter killed(path("t.txt"), true, "never");
                ASSERT_TRUE(killed.writing);
                EXPECT_EQ(killed.kill(), -1);
            }
            std::set<std::string> left = listing();
            left.erase("t.txt");
            ASSERT_EQ(left.size(), 1u);
            const std::string leftover = *left.begin();
            ASSERT_EQ(::chown(path(leftover).c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(path(leftover).c_str(), c.mode), 0);
            EXPECT_UNPRIVILEGED(([&] { return replaceFile(target, partsWriter(env, {L"new"})).ok() ? 0 : 1; }), 0);
            EXPECT_EQ(qztest::readText(path("t.txt")), "new");
            std::set<std::string> expected{"t.txt"};
            if (!(locksNeedWriting ? c.removedWhereLocksNeedWriting : c.removed)) expected.insert(leftover);
            EXPECT_EQ(listing(), expected);
        }
    }
}

// ---------------------------------------------------------------------------
// Saves that a new file cannot take over: the file is written in place and
// keeps its owner, group, mode, access control list and attributes.

namespace {

const std::string kNew = "new content, longer than the old one\nand a second line of it\n";

// What a save in place cut off at a step leaves in the file: its old
// content (with or without the copy beside it), part of the new content with
// the copy, or the new content with the copy.
enum class After { old, oldWithCopy, partWithCopy, newWithCopy };

// The save in place a cut-off child makes: kNew over `file`, written in two
// parts with `pause` called between them where `cutAt` is none (inside the
// writer). The child's exit code: 0 on success, 10 + the failed step.
int saveNewInTwoParts(const std::string& file, ReplaceStep::_eEnum cutAt, const std::function<void()>& pause) {
    Environment childEnv(L"/opt/t/bin/child");
    const ReplaceResult r = replaceFile(qztest::widen(file), [&](const _eHndl<FileRef>& ref) {
        FileError::_eEnum err = FileError::success;
        FileRef::writeString(childEnv, *ref, runtimeString(L"new content, "), err);
        if (cutAt == ReplaceStep::none) {
            std::fflush(nullptr);
            pause();
        }
        FileRef::writeString(childEnv, *ref, runtimeString(qztest::widen(kNew.substr(13))), err);
        return err;
    });
    return r.ok() ? 0 : 10 + r.step;
}

// The content a save cut off with `state` leaves in the file.
void expectContentAfterCut(const std::string& content, After state) {
    switch (state) {
    case After::old:
    case After::oldWithCopy:
        EXPECT_EQ(content, kOld);
        break;
    case After::partWithCopy:
        EXPECT_EQ(kNew.compare(0, content.size(), content), 0) << content;
        break;
    case After::newWithCopy:
        EXPECT_EQ(content, kNew);
        break;
    }
}

// Runs `save` in a child process as user `uid` with group `gid` and no other
// groups; its result, kCannotDropPrivileges when the child could not become
// that user, -1 when it did not end by itself.
int runAs(uid_t uid, gid_t gid, const std::function<int()>& save) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(qztest::kCannotDropPrivileges);
        ::_exit(save());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Who owns a file and which file it is, beside its access.
struct Identity {
    uid_t uid = ~0u;
    gid_t gid = ~0u;
    ino_t inode = 0;
    bool operator==(const Identity& o) const { return uid == o.uid && gid == o.gid && inode == o.inode; }
};

std::ostream& operator<<(std::ostream& out, const Identity& i) {
    return out << i.uid << ":" << i.gid << " inode " << i.inode;
}

Identity identityOf(const std::string& path) {
    Identity identity;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) identity = {st.st_uid, st.st_gid, st.st_ino};
    return identity;
}

bool validUtf8(const std::string& text) {
    std::mbstate_t state{};
    const char* at = text.c_str();
    std::size_t left = text.size();
    while (left > 0) {
        std::size_t n = std::mbrtowc(nullptr, at, left, &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return false;
        if (n == 0) n = 1;
        at += n;
        left -= n;
    }
    return true;
}

// Whether `entry` is the copy of the old content of the file named `name`.
bool isOldCopy(const std::string& entry, const std::string& name) {
    return entry.size() == name.size() + 17 && entry.compare(0, name.size() + 1, name + ".") == 0 &&
           entry.compare(entry.size() - 4, 4, ".old") == 0;
}

}  // namespace

// Alice (1234, group 2345) owns the file; Bob (1235) may write it through its
// access control list.  Bob's save, a save by its owner outside its group,
// and a save as root where the system refuses the owner (a file system that
// squashes root) all leave the file Alice's, in her group, with its mode,
// list and attributes, whether the temporary would have been unnamed or
// named.
TEST_F(SafeReplaceTest, SaveThatCannotKeepTheOwnerWritesInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "saves as other users need the test to run as root";
    const bool lists = qztest::accessSupportMissing(dir).empty();
    constexpr uid_t alice = 1234, bob = 1235;
    constexpr gid_t alicesGroup = 2345;
    struct Case {
        const char* label;
        uid_t owner;
        gid_t group;
        uid_t saver;
        bool ownerRefused;
    };
    const Case cases[] = {
        {"saved by another user", alice, alicesGroup, bob, false},
        {"saved by the owner outside the file's group", bob, alicesGroup, bob, false},
        {"saved by root, the owner refused", alice, alicesGroup, 0, true},
    };
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const std::wstring target = wpath("t.txt");
    for (const bool named : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (named ? ", named temporary" : ", unnamed temporary"));
            ::unlink(path("t.txt").c_str());
            qztest::writeAll(path("t.txt"), kOld);
            ASSERT_EQ(::chown(path("t.txt").c_str(), c.owner, c.group), 0);
            if (lists) {
                ASSERT_TRUE(qztest::applyAccessState(
                    path("t.txt"), {"", 0644, "u::rw-,u:1235:rw-,g::r--,m::rw-,o::r--", {{"user.origin", "tool"}}}));
            } else {
                ASSERT_EQ(::chmod(path("t.txt").c_str(), 0666), 0);
            }
            const qztest::FileAccess before = qztest::accessOf(path("t.txt"));
            const Identity owner = identityOf(path("t.txt"));
            const int saved = runAs(c.saver, c.saver, [&] {
                FileFaults::withoutUnnamedTemporaries(named);
                if (c.ownerRefused) FileFaults::failOwner(EPERM);
                const ReplaceResult r = replaceFile(target, partsWriter(env, {qztest::widen(kNew)}));
                return r.ok() ? 0 : 10 + r.step;
            });
            ASSERT_NE(saved, qztest::kCannotDropPrivileges);
            EXPECT_EQ(saved, 0);
            EXPECT_EQ(qztest::readText(path("t.txt")), kNew);
            EXPECT_EQ(identityOf(path("t.txt")), owner);
            EXPECT_EQ(qztest::accessOf(path("t.txt")), before);
            EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
        }
    }
}

// Where the old file's access control list or attribute list cannot be read
// (a file system that misreports, a failing disk, a list longer than the
// system reads at once), the save writes the file in place: it never grants
// more than before, nor drops anything.
TEST_F(SafeReplaceTest, AccessThatCannotBeReadIsKeptByWritingInPlace) {
    const std::string missing = qztest::accessSupportMissing(dir);
    if (!missing.empty()) GTEST_SKIP() << missing;
    struct Case {
        const char* label;
        const char* attribute;  // "": the list
        int error;
    };
    const Case cases[] = {
        {"list not supported", "", EOPNOTSUPP},
        {"list unreadable", "", EIO},
        {"list too long", "", E2BIG},
        {"access list not supported", "system.posix_acl_access", EOPNOTSUPP},
        {"access list unreadable", "system.posix_acl_access", EIO},
        {"attribute unreadable", "user.origin", EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ::unlink(path("t.txt").c_str());
        qztest::writeAll(path("t.txt"), kOld);
        ASSERT_TRUE(qztest::applyAccessState(path("t.txt"), {"", 0640, "u::rw-,u:1234:rw-,g::r--,m::rw-,o::---",
                                                             {{"user.origin", "tool"}}}));
        const qztest::FileAccess before = qztest::accessOf(path("t.txt"));
        const Identity identity = identityOf(path("t.txt"));
        FileFaults::failAccessRead(c.attribute, c.error);
        const ReplaceResult r = replaceFile(wpath("t.txt"), partsWriter(env, {qztest::widen(kNew)}));
        ASSERT_TRUE(r.ok()) << ReplaceStep::name(r.step) << " " << std::strerror(r.error);
        EXPECT_FALSE(FileFaults::armed());
        EXPECT_EQ(qztest::readText(path("t.txt")), kNew);
        EXPECT_EQ(qztest::accessOf(path("t.txt")), before);
        EXPECT_EQ(identityOf(path("t.txt")), identity) << "written in place";
        EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
    }

    // Through a symbolic link, with an old content of several reads.
    const std::string old(300000, 'o');
    qztest::writeAll(path("t.txt"), old);
    ASSERT_EQ(::symlink("t.txt", path("link").c_str()), 0);
    const Identity identity = identityOf(path("t.txt"));
    FileFaults::failAccessRead("", EIO);
    const ReplaceResult r = replaceFile(wpath("link"), partsWriter(env, {qztest::widen(kNew)}));
    ASSERT_TRUE(r.ok()) << ReplaceStep::name(r.step) << " " << std::strerror(r.error);
    EXPECT_EQ(qztest::readText(path("t.txt")), kNew);
    EXPECT_EQ(identityOf(path("t.txt")), identity);
    struct stat st;
    ASSERT_EQ(::lstat(path("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(listing(), (std::set<std::string>{"link", "t.txt"}));
}

// A real attribute list longer than the system lists at once (4,000 user
// attributes), on tmpfs, which holds that many: the save goes through and
// every attribute stays.
TEST_F(SafeReplaceTest, FileWithAVeryLongAttributeListSaves) {
    char pattern[] = "/dev/shm/qzos_attr_XXXXXX";
    if (::access("/dev/shm", W_OK | X_OK) != 0 || !::mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm";
    const std::string folder = pattern;
    const std::string file = folder + "/many.txt";
    qztest::writeAll(file, kOld);
    const auto attribute = [](int i) { return "user.attribute_number_" + std::to_string(10000 + i); };
    constexpr int kAttributes = 4000;
    int set = 0;
    while (set < kAttributes && qztest::setAttribute(file, attribute(set), std::to_string(set))) ++set;
    const bool tooLong = set == kAttributes && ::listxattr(file.c_str(), nullptr, 0) > 65536;
    if (tooLong) {
        const ReplaceResult r = replaceFile(qztest::widen(file), partsWriter(env, {qztest::widen(kNew)}));
        EXPECT_TRUE(r.ok()) << ReplaceStep::name(r.step) << " " << std::strerror(r.error);
        EXPECT_EQ(qztest::readText(file), kNew);
        for (const int i : {0, kAttributes / 2, kAttributes - 1}) {
            char value[16] = {};
            const ssize_t got = ::getxattr(file.c_str(), attribute(i).c_str(), value, sizeof value);
            EXPECT_EQ(std::string(value, got > 0 ? static_cast<std::size_t>(got) : 0), std::to_string(i));
        }
        std::size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) entries += entry.is_regular_file();
        EXPECT_EQ(entries, 1u);
    }
    std::filesystem::remove_all(folder);
    if (!tooLong) GTEST_SKIP() << "tmpfs here holds " << set << " user attributes on a file";
}

// A save in place that fails on the way writes the old content back and
// leaves nothing beside the file; one that cannot be written in place (other
// hard links would take the new content too) changes nothing and says why.
TEST_F(SafeReplaceTest, FailedSaveInPlaceGivesBackTheOldContent) {
    struct Case {
        const char* label;
        int failWrite;
        ReplaceStep::_eEnum failStep;
        ReplaceStep::_eEnum expected;
    };
    const Case cases[] = {
        {"first write", 1, ReplaceStep::none, ReplaceStep::write},
        {"second write", 2, ReplaceStep::none, ReplaceStep::write},
        {"flush", 0, ReplaceStep::flush, ReplaceStep::flush},
        {"sync", 0, ReplaceStep::sync, ReplaceStep::sync},
        {"close", 0, ReplaceStep::close, ReplaceStep::close},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        qztest::writeAll(path("t.txt"), kOld);
        const Identity identity = identityOf(path("t.txt"));
        FileFaults::failAccessRead("", EOPNOTSUPP);
        if (c.failWrite) FileFaults::failWrite(c.failWrite, ENOSPC);
        if (c.failStep != ReplaceStep::none) FileFaults::failStep(c.failStep, ENOSPC);
        const ReplaceResult r = replaceFile(wpath("t.txt"), partsWriter(env, {L"one ", L"two ", L"three"}));
        EXPECT_EQ(r.step, c.expected) << ReplaceStep::name(r.step);
        EXPECT_EQ(r.error, ENOSPC);
        EXPECT_TRUE(r.keptCopy.empty());
        EXPECT_FALSE(FileFaults::armed());
        EXPECT_EQ(qztest::readText(path("t.txt")), kOld);
        EXPECT_EQ(identityOf(path("t.txt")), identity);
        EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
    }

    // A writer that throws.
    FileFaults::failAccessRead("", EOPNOTSUPP);
    EXPECT_THROW(replaceFile(wpath("t.txt"),
                             [&](const _eHndl<FileRef>& file) -> FileError::_eEnum {
                                 FileError::_eEnum err;
                                 FileRef::writeString(env, *file, runtimeString(L"partial"), err);
                                 throw std::runtime_error("writer gave up");
                             }),
                 std::runtime_error);
    EXPECT_EQ(qztest::readText(path("t.txt")), kOld);
    EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});

    // The old content cannot be written back either (a file-size limit that
    // came up while the writer wrote): the copy stays, and the result names
    // it.
    const std::string big(200000, 'o');
    qztest::writeAll(path("t.txt"), big);
    const std::string target = path("t.txt");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        FileFaults::failAccessRead("", EOPNOTSUPP);
        std::signal(SIGXFSZ, SIG_IGN);
        const ReplaceResult r = replaceFile(qztest::widen(target), [&](const _eHndl<FileRef>& file) {
            struct rlimit limit = {4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
            FileError::_eEnum err = FileError::success;
            FileRef::writeString(env, *file, runtimeString(std::wstring(8000, L'n')), err);
            return err;
        });
        if (r.ok() || r.keptCopy.empty() || r.detail.find(r.keptCopy) == std::wstring::npos) ::_exit(11);
        if (r.error != EFBIG) ::_exit(12);
        std::string kept;
        if (!native::toMultibyte(r.keptCopy, kept) || qztest::readText(kept) != big) ::_exit(13);
        ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::set<std::string> left = listing();
    left.erase("t.txt");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(isOldCopy(*left.begin(), "t.txt")) << *left.begin();
    EXPECT_EQ(qztest::readText(path(*left.begin())), big);
    ::unlink(path(*left.begin()).c_str());
    qztest::writeAll(path("t.txt"), kOld);

    ASSERT_EQ(::link(path("t.txt").c_str(), path("other name").c_str()), 0);
    FileFaults::failAccessRead("", EOPNOTSUPP);
    const ReplaceResult r = replaceFile(wpath("t.txt"), partsWriter(env, {L"new"}));
    EXPECT_EQ(r.step, ReplaceStep::open);
    EXPECT_EQ(r.error, EOPNOTSUPP);
    EXPECT_NE(r.detail.find(L"hard links"), std::wstring::npos);
    EXPECT_EQ(qztest::readText(path("t.txt")), kOld);
    EXPECT_EQ(qztest::readText(path("other name")), kOld);
    EXPECT_EQ(listing(), (std::set<std::string>{"other name", "t.txt"}));
}

// A save in place cut off at each of its steps (the process killed there, as
// by a power cut after what it wrote reached the disk): the file holds its
// old content, its new content, or part of the new content with the whole
// old content in the copy beside it, which later saves leave alone.
TEST_F(SafeReplaceTest, SaveInPlaceCutOffAtEachStep) {
    struct Case {
        const char* label;
        ReplaceStep::_eEnum step;  // none: inside the writer
        After state;
    };
    const Case cases[] = {
        {"before the copy", ReplaceStep::open, After::old},
        {"copy made", ReplaceStep::write, After::oldWithCopy},
        {"inside the writer", ReplaceStep::none, After::partWithCopy},
        {"before the flush", ReplaceStep::flush, After::partWithCopy},
        {"before the sync", ReplaceStep::sync, After::newWithCopy},
        {"before the close", ReplaceStep::close, After::newWithCopy},
        {"before the copy goes", ReplaceStep::syncFolder, After::newWithCopy},
    };
    const std::string file = path("t.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& name : listing()) ::unlink(path(name).c_str());
        qztest::writeAll(file, kOld);
        PausingChild saver([&](const std::function<void()>& pause) {
            FileFaults::failAccessRead("", EOPNOTSUPP);
            if (c.step != ReplaceStep::none)
                FileFaults::atStep([&](ReplaceStep::_eEnum step) {
                    if (step == c.step) pause();
                });
            return saveNewInTwoParts(file, c.step, pause);
        });
        ASSERT_TRUE(saver.paused);
        EXPECT_EQ(saver.kill(), -1);

        const std::string content = qztest::readText(file);
        std::set<std::string> left = listing();
        left.erase("t.txt");
        expectContentAfterCut(content, c.state);
        if (c.state == After::old) {
            EXPECT_TRUE(left.empty());
            continue;
        }
        ASSERT_EQ(left.size(), 1u);
        const std::string copy = *left.begin();
        EXPECT_TRUE(isOldCopy(copy, "t.txt")) << copy;
        EXPECT_EQ(qztest::readText(path(copy)), kOld);
        ASSERT_TRUE(replaceFile(wpath("t.txt"), partsWriter(env, {L"later"})).ok());
        EXPECT_EQ(qztest::readText(file), "later");
        EXPECT_EQ(listing(), (std::set<std::string>{"t.txt", copy}));
    }
}

// Names as long as the system allows, of characters of two and three bytes:
// the temporary's name and the copy's are cut between characters.
TEST_F(SafeReplaceTest, LongMultibyteNamesAreCutBetweenCharacters) {
    std::string twoBytes, threeBytes;
    for (int i = 0; i < 127; ++i) twoBytes += "\xc3\xa9";  // é, 254 bytes
    threeBytes = "a";
    for (int i = 0; i < 84; ++i) threeBytes += "\xe2\x82\xac";  // €, 253 bytes in all
    for (const std::string& name : {twoBytes, threeBytes, "b" + twoBytes.substr(0, 252)}) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(std::to_string(name.size()) + " bytes" + (inPlace ? ", in place" : ""));
            for (const std::string& entry : listing()) ::unlink(path(entry).c_str());
            qztest::writeAll(path(name), kOld);
            FileFaults::withoutUnnamedTemporaries(true);
            if (inPlace) FileFaults::failAccessRead("", EOPNOTSUPP);
            std::set<std::string> whileWriting;
            const ReplaceResult r = replaceFile(native::toWide(path(name)), [&](const _eHndl<FileRef>& file) {
                whileWriting = listing();
                FileError::_eEnum err = FileError::success;
                FileRef::writeString(env, *file, runtimeString(L"new"), err);
                return err;
            });
            ASSERT_TRUE(r.ok()) << ReplaceStep::name(r.step) << " " << std::strerror(r.error);
            whileWriting.erase(name);
            ASSERT_EQ(whileWriting.size(), 1u);
            const std::string& other = *whileWriting.begin();
            EXPECT_LE(other.size(), std::size_t(NAME_MAX));
            EXPECT_GE(other.size(), std::size_t(NAME_MAX) - 2);
            EXPECT_TRUE(validUtf8(other)) << other;
            EXPECT_EQ(qztest::readText(path(name)), "new");
            EXPECT_EQ(listing(), std::set<std::string>{name});
        }
    }
}

namespace {

// The copies of the old content in `folder` (names "<name>.<12>.old").
std::vector<std::string> copiesIn(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (isOldCopy(entry.path().filename(), name)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// Reads the file at `path` as a reader that locks does: under a shared open
// file description lock, which a save in place waits for, of the file that
// the name still names once the lock is held.  `whole` tells whether it held
// one writer's whole content.
std::string readLocked(const std::string& path, bool& whole) {
    whole = false;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::string();
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLKW, &lock) != 0) {
            ::close(fd);
            return std::string();
        }
        struct stat held, named;
        if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino) {
            ::close(fd);
            continue;  // replaced meanwhile: read the new one
        }
        std::string text;
        char buffer[8192];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        whole = isWholeContent(text);
        return text;
    }
    return std::string();
}

}  // namespace

// Users saving one file at once, over and over: the owner through the
// rename, a user of its group and another user (twice) in place, each save
// checking in its last step that the file holds its content, while a reader
// that locks reads it.  Every save succeeds, every locked read and the file
// at the end hold one writer's whole content, and nothing is left beside it.
TEST_F(SafeReplaceTest, SavesOfOneFileByManyUsersAreOneAtATime) {
    if (::geteuid() != 0) GTEST_SKIP() << "saves as other users need the test to run as root";
    constexpr uid_t alice = 1234, bob = 1235, carol = 1236;
    constexpr gid_t alicesGroup = 2345;
    struct Saver {
        uid_t uid;
        gid_t gid;
        bool inPlace;
    };
    const Saver savers[] = {{alice, alicesGroup, false}, {bob, bob, true}, {bob, bob, true}, {carol, alicesGroup, true},
                            {0, 0, false}};
    constexpr int kRounds = 40;
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const std::string file = path("t.txt");
    qztest::writeAll(file, roundContent(99, 0));
    ASSERT_EQ(::chown(file.c_str(), alice, alicesGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    const Identity owner = identityOf(file);

    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    std::fflush(nullptr);
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::close(stop[1]);
        int bad = 0;
        for (;;) {
            struct pollfd done = {stop[0], POLLIN, 0};
            if (::poll(&done, 1, 0) != 0) break;
            bool whole = false;
            const std::string text = readLocked(file, whole);
            if (!whole && bad++ == 0) std::fprintf(stderr, "locked read: %zu bytes: %.40s\n", text.size(), text.c_str());
        }
        ::_exit(bad > 100 ? 100 : bad);
    }
    ::close(stop[0]);

    std::vector<pid_t> children;
    for (std::size_t s = 0; s < std::size(savers); ++s) {
        const Saver saver = savers[s];
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(saver.gid) != 0 || ::setuid(saver.uid) != 0)
                ::_exit(qztest::kCannotDropPrivileges);
            Environment childEnv(L"/opt/t/bin/child");
            int failures = 0;
            for (int round = 0; round < kRounds; ++round) {
                const std::string content = roundContent(static_cast<int>(s), round);
                bool heldWhole = true;
                // A save in place checks its file while it still holds it.
                FileFaults::atStep([&](ReplaceStep::_eEnum step) {
                    if (step == ReplaceStep::syncFolder && saver.inPlace) heldWhole = qztest::readText(file) == content;
                });
                const ReplaceResult r = replaceFile(qztest::widen(file), partsWriter(childEnv, {qztest::widen(content)}));
                const bool good = r.ok() && heldWhole && r.written.known &&
                                  r.written.size == static_cast<std::int64_t>(content.size());
                if (!good && failures++ == 0)
                    std::fprintf(stderr, "saver %zu round %d: %ls %s, %s\n", s, round, ReplaceStep::name(r.step),
                                 std::strerror(r.error), heldWhole ? "whole" : "not whole while held");
            }
            ::_exit(failures > 100 ? 100 : failures);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        const int status = exitStatus(pid);
        ASSERT_NE(status, qztest::kCannotDropPrivileges);
        EXPECT_EQ(status, 0) << "saves that failed or were not whole";
    }
    ::close(stop[1]);
    EXPECT_EQ(exitStatus(reader), 0) << "locked reads of a torn file";
    EXPECT_TRUE(isWholeContent(qztest::readText(file)));
    EXPECT_EQ(identityOf(file).uid, owner.uid);
    EXPECT_EQ(identityOf(file).gid, owner.gid);
    EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
}

// The two moments made certain, for one user (the save in place forced):
// a replacement that comes while a save in place writes renames only once
// that save is done, and a save in place that comes while a replacement
// holds the old file writes the new file the name then names.  Each save's
// content is whole at its end, and the later one's is the file's.
TEST_F(SafeReplaceTest, SaveInPlaceAndReplacementAtOnce) {
    const std::string file = path("t.txt");
    const std::string first = roundContent(1, 1), second = roundContent(2, 2);
    for (const bool inPlaceFirst : {true, false}) {
        SCOPED_TRACE(inPlaceFirst ? "in place first" : "replacement first");
        for (const std::string& name : listing()) ::unlink(path(name).c_str());
        qztest::writeAll(file, kOld);
        const auto save = [&](bool inPlace, const std::string& content, ReplaceStep::_eEnum pauseAt, bool last) {
            return [=](const std::function<void()>& pause) {
                if (inPlace) FileFaults::failAccessRead("", EOPNOTSUPP);
                bool held = true, paused = false;
                int opens = 0;
                FileFaults::atStep([&](ReplaceStep::_eEnum step) {
                    opens += step == ReplaceStep::open;
                    // A save that starts again on the new file writes it in place too.
                    if (step == ReplaceStep::open && inPlace) FileFaults::failAccessRead("", EOPNOTSUPP);
                    if (step == pauseAt && !paused) {
                        paused = true;
                        pause();
                    }
                    if (step == ReplaceStep::syncFolder && inPlace) held = qztest::readText(file) == content;
                });
                Environment childEnv(L"/opt/t/bin/child");
                const ReplaceResult r = replaceFile(qztest::widen(file), partsWriter(childEnv, {qztest::widen(content)}));
                if (!r.ok()) return 10 + r.step;
                if (!held) return 30;
                // The later save names the file now at the name, whichever
                // way it went, after starting again on a replaced file too.
                struct stat st;
                if (last && (::stat(file.c_str(), &st) != 0 || !r.written.known ||
                             static_cast<std::uint64_t>(st.st_ino) != r.written.inode ||
                             st.st_size != r.written.size || st.st_mtim.tv_nsec != r.written.modifiedNanoseconds))
                    return 31;
                // Held at its start by the replacement (which had the old
                // file open already), the save in place started again.
                if (last && inPlace && pauseAt == ReplaceStep::open && opens != 2) return 32;
                return 0;
            };
        };
        // The first holds the file: in place inside its write, a
        // replacement with the old file locked for its rename.
        PausingChild firstSave(
            save(inPlaceFirst, first, inPlaceFirst ? ReplaceStep::flush : ReplaceStep::rename, false));
        ASSERT_TRUE(firstSave.paused);
        // The second gets as far as the file's lock.
        PausingChild secondSave(
            save(!inPlaceFirst, second, inPlaceFirst ? ReplaceStep::flush : ReplaceStep::open, true));
        ASSERT_TRUE(secondSave.paused);
        // The second goes on to wait for the lock; the first ends.
        std::thread secondRuns([&] { EXPECT_EQ(secondSave.goOn(), 0); });
        EXPECT_EQ(firstSave.goOn(), 0);
        secondRuns.join();
        EXPECT_EQ(qztest::readText(file), second);
        EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
    }
}

namespace {

// The owner of the files of a test that needs a folder its saver may not
// write: as root, user 1235 in a folder of root's; else this user, with the
// folder's write bit taken away.
constexpr uid_t kOwner = 1235;

// Becomes the owner in a child process; false when it cannot.
bool becomeOwner() {
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kOwner) == 0 && ::setuid(kOwner) == 0;
}

// Runs `body` in a child process as the owner.
int asOwner(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(becomeOwner() ? body() : qztest::kCannotDropPrivileges);
    return exitStatus(pid);
}

bool sameAsWritten(const struct stat& st, const WrittenFile& w) {
    return w.known && static_cast<std::uint64_t>(st.st_dev) == w.device &&
           static_cast<std::uint64_t>(st.st_ino) == w.inode && st.st_size == w.size &&
           st.st_mtim.tv_sec == w.modifiedSeconds && st.st_mtim.tv_nsec == w.modifiedNanoseconds &&
           st.st_ctim.tv_sec == w.changedSeconds && st.st_ctim.tv_nsec == w.changedNanoseconds;
}

}  // namespace

// A file its saver may write in a folder it may not: the file is written in
// place, with the copy of its old content in the saver's own folder for such
// copies (made 0700), and without a copy anywhere the save fails, says why
// and changes nothing.  Cut at each step, the file holds its old or new
// content, or the new one being written with the whole old content in a copy
// that its owner can read and that findOldCopies names.
TEST_F(SafeReplaceTest, FileInAReadOnlyFolderIsWrittenInPlace) {
    const std::string folder = path("ro"), cache = path("cache");
    const std::string file = folder + "/t.txt";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(cache.c_str(), 0755), 0);
    qztest::writeAll(path("in the way"), "a file");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(cache.c_str(), kOwner, kOwner), 0);
    }
    const auto fresh = [&] {
        ::chmod(folder.c_str(), 0755);
        for (const auto& entry : std::filesystem::directory_iterator(folder)) ::unlink(entry.path().c_str());
        std::filesystem::remove_all(cache + "/qzgui");
        qztest::writeAll(file, kOld);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(file.c_str(), kOwner, kOwner), 0);
        } else {
            ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        }
    };
    const std::string copies = cache + "/qzgui/old-copies/";

    // Saves that end by themselves.
    struct Case {
        const char* label;
        const char* cacheHome;
        int failWrite;
        ReplaceStep::_eEnum step;
        const char* detail;
    };
    const std::string noCache = path("in the way") + "/cache";
    const Case cases[] = {
        {"saved", cache.c_str(), 0, ReplaceStep::none, nullptr},
        {"a write fails", cache.c_str(), 1, ReplaceStep::write, nullptr},
        {"no folder for copies", noCache.c_str(), 0, ReplaceStep::open, "nor in this user's folder for such copies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fresh();
        const int status = asOwner([&] {
            ::setenv("XDG_CACHE_HOME", c.cacheHome, 1);
            if (c.failWrite) FileFaults::failWrite(c.failWrite, EIO);
            const ReplaceResult r = replaceFile(qztest::widen(file), partsWriter(env, {qztest::widen(kNew)}));
            if (r.step != c.step) return 10 + r.step;
            if (c.detail && r.detail.find(qztest::widen(c.detail)) == std::wstring::npos) return 30;
            struct stat st;
            if (r.ok() && (::stat(file.c_str(), &st) != 0 || !sameAsWritten(st, r.written))) return 31;
            return findOldCopies(qztest::widen(file)).empty() ? 0 : 32;
        });
        ASSERT_NE(status, qztest::kCannotDropPrivileges);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(qztest::readText(file), c.step == ReplaceStep::none ? kNew : kOld);
        EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().filename(), "t.txt");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
        if (std::filesystem::exists(copies)) {
            struct stat st;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(cache + "/qzgui")) {
                ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
                EXPECT_TRUE(S_ISDIR(st.st_mode)) << entry.path() << " left";
                EXPECT_EQ(st.st_mode & 0777, 0700u) << entry.path();
            }
        }
    }

    // Cut at each step.
    struct Cut {
        const char* label;
        ReplaceStep::_eEnum step;  // none: inside the writer
        After state;
    };
    const Cut cuts[] = {
        {"before the copy", ReplaceStep::open, After::old},
        {"copy made", ReplaceStep::write, After::oldWithCopy},
        {"inside the writer", ReplaceStep::none, After::partWithCopy},
        {"before the sync", ReplaceStep::sync, After::newWithCopy},
        {"before the copy goes", ReplaceStep::syncFolder, After::newWithCopy},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.label);
        fresh();
        PausingChild saver([&](const std::function<void()>& pause) {
            if (!becomeOwner()) return int(qztest::kCannotDropPrivileges);
            ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            FileFaults::atStep([&](ReplaceStep::_eEnum step) {
                if (step == c.step) pause();
            });
            return saveNewInTwoParts(file, c.step, pause);
        });
        ASSERT_TRUE(saver.paused);
        // While the save goes on its copy is not one left behind.
        EXPECT_EQ(asOwner([&] {
                      ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
                      return findOldCopies(qztest::widen(file)).empty() ? 0 : 1;
                  }),
                  0);
        EXPECT_EQ(saver.kill(), -1);
        const std::string content = qztest::readText(file);
        expectContentAfterCut(content, c.state);
        // The owner finds the copy, reads the whole old content in it and
        // removes it.
        const int found = asOwner([&] {
            ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            const std::vector<std::wstring> left = findOldCopies(qztest::widen(file));
            if (c.state == After::old) return left.empty() ? 0 : 1;
            if (left.size() != 1) return 2;
            std::string copy;
            if (!native::toMultibyte(left[0], copy) || copy.compare(0, copies.size(), copies) != 0) return 3;
            if (!isOldCopy(std::filesystem::path(copy).filename(), "t.txt") || qztest::readText(copy) != kOld) return 4;
            if (!removeOldCopy(left[0]) || ::access(copy.c_str(), F_OK) == 0) return 5;
            return findOldCopies(qztest::widen(file)).empty() ? 0 : 6;
        });
        EXPECT_EQ(found, 0);
    }
}

// Alice's file, saved in place by Bob and cut after the copy was made: Alice
// reads the whole old content in the copy beside her file, finds it and
// removes it; a live save's copy is neither found nor removed.  Where the
// file system takes no access control lists, the copy is the file's group's,
// with the group's bits of the file, and Alice reads it through the group.
TEST_F(SafeReplaceTest, CopyOfAnotherUsersFileIsTheOwnersToReadAndRemove) {
    if (::geteuid() != 0) GTEST_SKIP() << "saves as other users need the test to run as root";
    for (const bool lists : {true, false}) {
        SCOPED_TRACE(lists ? "access control lists" : "the file's group");
        constexpr uid_t alice = 1234, bob = 1235;
        constexpr gid_t alicesGroup = 2345;
        ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
        const std::string file = path("t.txt");
        qztest::writeAll(file, kOld);
        ASSERT_EQ(::chown(file.c_str(), alice, alicesGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), lists ? 0646 : 0664), 0);
        PausingChild saver([&](const std::function<void()>& pause) {
            // Without lists Bob saves as a member of Alice's group.
            const gid_t group = lists ? gid_t(bob) : alicesGroup;
            if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(bob) != 0)
                return int(qztest::kCannotDropPrivileges);
            FileFaults::withoutAccessLists(!lists);
            FileFaults::atStep([&](ReplaceStep::_eEnum step) {
                if (step == ReplaceStep::write) pause();
            });
            const ReplaceResult r = replaceFile(qztest::widen(file), partsWriter(env, {qztest::widen(kNew)}));
            return r.ok() ? 0 : 10 + r.step;
        });
        ASSERT_TRUE(saver.paused);
        const std::vector<std::string> beside = copiesIn(dir, "t.txt");
        ASSERT_EQ(beside.size(), 1u);
        EXPECT_TRUE(findOldCopies(qztest::widen(file)).empty()) << "the copy of a save going on";
        EXPECT_FALSE(removeOldCopy(qztest::widen(beside[0])));
        EXPECT_EQ(errno, EBUSY);
        EXPECT_EQ(saver.kill(), -1);
        struct stat st;
        ASSERT_EQ(::stat(beside[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, bob);
        if (!lists) {
            EXPECT_EQ(st.st_gid, alicesGroup);
            EXPECT_EQ(st.st_mode & 0777, 0660u);
        }

        const int status = runAs(alice, alicesGroup, [&] {
            const std::vector<std::wstring> left = findOldCopies(qztest::widen(file));
            if (left.size() != 1 || left[0] != qztest::widen(beside[0])) return 1;
            const int fd = ::open(beside[0].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return 2;
            ::close(fd);
            if (qztest::readText(beside[0]) != kOld) return 3;
            if (!removeOldCopy(left[0])) return 4;
            return findOldCopies(qztest::widen(file)).empty() ? 0 : 5;
        });
        ASSERT_NE(status, qztest::kCannotDropPrivileges);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
    }
}

// What findOldCopies takes for a copy of t.txt and what it leaves, and what
// removeOldCopy refuses.
TEST_F(SafeReplaceTest, OldCopiesAreFoundByTheirNamesAlone) {
    qztest::writeAll(path("t.txt"), kOld);
    const std::vector<std::pair<std::string, bool>> names = {
        {"t.txt.0123456789az.old", true},
        {"t.txt.abcdefghijkl.old", true},
        {"t.txt.ABCDEFGHIJKL.old", false},
        {"t.txt.abcdefghijk.old", false},
        {"t.txt.abcdefghijklm.old", false},
        {"t.txtx.abcdefghijkl.old", false},
        {"u.txt.abcdefghijkl.old", false},
        {".t.txt.abcdefghijkl.tmp", false},
        {"t.txt.abcdefghijkl.old~", false},
    };
    std::vector<std::wstring> expected;
    for (const auto& [name, copy] : names) {
        qztest::writeAll(path(name), kOld);
        if (copy) expected.push_back(wpath(name));
    }
    ASSERT_EQ(::mkdir(path("t.txt.aaaaaaaaaaaa.old").c_str(), 0755), 0);  // a folder is no copy
    ASSERT_EQ(::symlink("t.txt", path("t.txt.bbbbbbbbbbbb.old").c_str()), 0);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(findOldCopies(wpath("t.txt")), expected);
    ASSERT_EQ(::symlink("t.txt", path("link").c_str()), 0);
    EXPECT_EQ(findOldCopies(wpath("link")), expected) << "through a link, the copies of the file it names";

    qztest::writeAll(path("t.txtxabcdefghijkl.old"), kOld);
    for (const std::string& refused : {std::string("t.txt"), std::string("t.txt.ABCDEFGHIJKL.old"),
                                       std::string("t.txtxabcdefghijkl.old"),
                                       std::string("t.txt.aaaaaaaaaaaa.old"), std::string("t.txt.bbbbbbbbbbbb.old")}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(removeOldCopy(wpath(refused)));
        EXPECT_EQ(errno, EINVAL);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path(refused))));
    }
    for (const std::wstring& copy : expected) EXPECT_TRUE(removeOldCopy(copy));
    EXPECT_TRUE(findOldCopies(wpath("t.txt")).empty());
    EXPECT_EQ(qztest::readText(path("t.txt")), kOld);
}

// Under a file-size limit below the new content, with SIGXFSZ ignored as the
// program does: the save fails with EFBIG, the file keeps its old content,
// nothing is left beside it, and the process lives on.
TEST_F(SafeReplaceTest, FileSizeLimitFailsTheSaveAndKeepsTheFile) {
    const std::string file = path("t.txt");
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "replaced");
        qztest::writeAll(file, kOld);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(9);
            if (inPlace) FileFaults::failAccessRead("", EOPNOTSUPP);
            const ReplaceResult r = replaceFile(qztest::widen(file), partsWriter(env, {std::wstring(8000, L'n')}));
            if (r.ok()) ::_exit(10);
            if (r.error != EFBIG) ::_exit(11);
            if (!r.keptCopy.empty()) ::_exit(12);
            ::_exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(qztest::readText(file), kOld);
        EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
    }
}

// The result names the file the save wrote: its identity, size and times are
// those a stat finds right after, and not those of a file another program
// renames over the name a moment later.
TEST_F(SafeReplaceTest, ResultNamesTheWrittenFile) {
    const std::string file = path("t.txt");
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "replaced");
        qztest::writeAll(file, kOld);
        if (inPlace) FileFaults::failAccessRead("", EOPNOTSUPP);
        const ReplaceResult r = replaceFile(qztest::widen(file), partsWriter(env, {qztest::widen(kNew)}));
        ASSERT_TRUE(r.ok());
        struct stat st;
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_TRUE(sameAsWritten(st, r.written));
        EXPECT_EQ(r.written.size, static_cast<std::int64_t>(kNew.size()));
        qztest::writeAll(path("other"), kNew);
        ASSERT_EQ(::rename(path("other").c_str(), file.c_str()), 0);
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_FALSE(sameAsWritten(st, r.written));
        EXPECT_NE(static_cast<std::uint64_t>(st.st_ino), r.written.inode);
    }
}

// A copy that cannot be removed after the new content is on disk: the
// result names the copy itself and why.
TEST_F(SafeReplaceTest, KeptCopyMessageNamesTheCopyAndTheCause) {
    qztest::writeAll(path("t.txt"), kOld);
    std::string moved;
    FileFaults::atStep([&](ReplaceStep::_eEnum step) {
        if (step != ReplaceStep::syncFolder) return;
        const std::vector<std::string> copies = copiesIn(dir, "t.txt");
        if (copies.size() != 1) return;
        moved = copies[0];
        std::rename(moved.c_str(), path("moved away").c_str());
    });
    FileFaults::failAccessRead("", EOPNOTSUPP);
    const ReplaceResult r = replaceFile(wpath("t.txt"), partsWriter(env, {qztest::widen(kNew)}));
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(r.step, ReplaceStep::syncFolder);
    EXPECT_EQ(r.error, ENOENT);
    EXPECT_TRUE(r.targetReplaced());
    EXPECT_EQ(r.keptCopy, qztest::widen(moved));
    EXPECT_NE(r.detail.find(L"\"" + qztest::widen(moved) + L"\""), std::wstring::npos) << r.detail;
    EXPECT_NE(r.detail.find(qztest::widen(std::strerror(ENOENT))), std::wstring::npos) << r.detail;
    EXPECT_EQ(qztest::readText(path("t.txt")), kNew);
}

// A save that makes the file, and another program's file put at the name
// meanwhile, which a save in place is writing: the new file's rename waits
// for that save, whose content is whole at its end, and then takes the name.
TEST_F(SafeReplaceTest, SaveOfANewFileWaitsForASaveInPlaceOfAFileMadeMeanwhile) {
    const std::string file = path("t.txt");
    const std::string made = roundContent(1, 1), inPlace = roundContent(2, 2);
    PausingChild maker([&](const std::function<void()>& pause) {
        FileFaults::atStep([&](ReplaceStep::_eEnum step) {
            if (step == ReplaceStep::flush) pause();
        });
        const ReplaceResult r = replaceFile(qztest::widen(file), partsWriter(env, {qztest::widen(made)}));
        return r.ok() ? 0 : 10 + r.step;
    });
    ASSERT_TRUE(maker.paused);
    qztest::writeAll(file, kOld);
    PausingChild writer([&](const std::function<void()>& pause) {
        FileFaults::failAccessRead("", EOPNOTSUPP);
        bool held = true;
        FileFaults::atStep([&](ReplaceStep::_eEnum step) {
            if (step == ReplaceStep::flush) pause();
            if (step == ReplaceStep::syncFolder) held = qztest::readText(file) == inPlace;
        });
        const ReplaceResult r = replaceFile(qztest::widen(file), partsWriter(env, {qztest::widen(inPlace)}));
        return !r.ok() ? 10 + r.step : held ? 0 : 30;
    });
    ASSERT_TRUE(writer.paused);
    std::thread makerRuns([&] { EXPECT_EQ(maker.goOn(), 0); });
    EXPECT_EQ(writer.goOn(), 0);
    makerRuns.join();
    EXPECT_EQ(qztest::readText(file), made);
    EXPECT_EQ(listing(), std::set<std::string>{"t.txt"});
}
