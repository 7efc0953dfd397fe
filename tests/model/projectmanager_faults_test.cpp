// Saving never damages the project file: every failing step of a save (made
// to fail through the OS library's failure hook, by a refused permission or
// by killing the saving process) leaves the old file byte for byte, and the
// project still marked changed; no temporary file outlives the next save.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_access.hpp"
#include "projectmanager_fixture.hpp"

using namespace qztest;
using qztest::widen;

namespace {

struct Fault {
    const char* name;
    int write;                  // the nth write fails (0: none)
    ReplaceStep::_eEnum step;   // else this step fails
};

const Fault kFaults[] = {
    {"first write", 1, ReplaceStep::none},  {"tenth write", 10, ReplaceStep::none},
    {"flush", 0, ReplaceStep::flush},       {"sync", 0, ReplaceStep::sync},
    {"close", 0, ReplaceStep::close},       {"rename", 0, ReplaceStep::rename},
    {"temporary file", 0, ReplaceStep::open},
};

void arm(const Fault& f) {
    FileFaults::clear();
    if (f.write > 0)
        FileFaults::failWrite(f.write);
    else
        FileFaults::failStep(f.step);
}

PmResult::_eEnum expectedResult(const Fault& f) {
    return f.step == ReplaceStep::open ? PmResult::FileGeneralError : PmResult::FileWriteError;
}

class ManagerFaults : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        create(pm, "p.qzp");
        pm.addFileToProject(R(dir + "/a.qz"));
        PmResult::_eEnum r = PmResult::FileWriteError;
        pm.saveProject(env, r);
        ASSERT_EQ(r, PmResult::Success);
        // A change waiting to be saved.
        pm.addFileToProject(R(dir + "/b.qz"));
        old = qztest::readAll(path("p.qzp"));
    }

    ProjectManager pm;
    std::vector<unsigned char> old;
};

TEST_F(ManagerFaults, EveryFailedStepOfASaveKeepsTheOldFile) {
    for (const Fault& f : kFaults) {
        arm(f);
        PmResult::_eEnum r = PmResult::Success;
        pm.saveProject(env, r);
        EXPECT_FALSE(FileFaults::armed()) << f.name;
        EXPECT_EQ(r, expectedResult(f)) << f.name;
        EXPECT_EQ(qztest::readAll(path("p.qzp")), old) << f.name;
        EXPECT_EQ(listing(), (std::set<std::string>{"p.qzp"})) << f.name;
        EXPECT_TRUE(pm.isProjectChanged()) << f.name;
        EXPECT_FALSE(pm.projectFileChangedOnDisk(env)) << f.name;

        // Save as: the project stays where its file is, nothing new appears.
        arm(f);
        pm.saveProjectAs(R(path("q.qzp")), env, r);
        EXPECT_EQ(r, expectedResult(f)) << f.name;
        EXPECT_EQ(wide(pm.getProjectFilePath()), widen(path("p.qzp"))) << f.name;
        EXPECT_EQ(listing(), (std::set<std::string>{"p.qzp"})) << f.name;
        EXPECT_TRUE(pm.isProjectChanged()) << f.name;
    }
    // The same save without a fault works.
    FileFaults::clear();
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.saveProject(env, r);
    EXPECT_EQ(r, PmResult::Success);
    EXPECT_FALSE(pm.isProjectChanged());
    EXPECT_NE(qztest::readAll(path("p.qzp")), old);
}

TEST_F(ManagerFaults, AFailedFolderSyncIsNoSuccessfulSave) {
    FileFaults::failStep(ReplaceStep::syncFolder);
    PmResult::_eEnum r = PmResult::Success;
    pm.saveProject(env, r);
    EXPECT_EQ(r, PmResult::FileWriteError);
    EXPECT_TRUE(pm.isProjectChanged());
    EXPECT_EQ(listing(), (std::set<std::string>{"p.qzp"}));
}

TEST_F(ManagerFaults, ANewProjectThatCannotBeWrittenIsNotOpened) {
    for (const Fault& f : kFaults) {
        arm(f);
        ProjectManager fresh;
        PmResult::_eEnum r = PmResult::Success;
        fresh.newProject(R(path("n.qzp")), false, env, r);
        EXPECT_EQ(r, expectedResult(f)) << f.name;
        EXPECT_FALSE(fresh.isProjectOpen()) << f.name;
        EXPECT_EQ(listing(), (std::set<std::string>{"p.qzp"})) << f.name;
    }
}

TEST_F(ManagerFaults, EveryFailedStepOfANewSourceFileKeepsTheOldOne) {
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    qztest::writeAll(path("c.qz"), "the user's own text\n");
    const auto before = qztest::readAll(path("c.qz"));
    const auto file = R(path("c.qz"));
    for (const Fault& f : kFaults) {
        if (f.write > 1) continue;  // the text goes out in one write
        arm(f);
        bool ok = true;
        pm.createSourceFile(file, S(L"Ann"), true, false, env, ok);
        EXPECT_FALSE(FileFaults::armed()) << f.name;
        EXPECT_FALSE(ok) << f.name;
        EXPECT_EQ(qztest::readAll(path("c.qz")), before) << f.name;
        EXPECT_EQ(listing(), (std::set<std::string>{"p.qzp", "c.qz"})) << f.name;
        EXPECT_TRUE(pm.isNewProjectFile(file)) << f.name;
        EXPECT_FALSE(pm.isProjectChanged()) << f.name;
    }
    // A new file that fails leaves no file at all.
    FileFaults::failWrite(1);
    bool ok = true;
    pm.createSourceFile(R(path("d.qz")), S(L"Ann"), true, false, env, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(listing(), (std::set<std::string>{"p.qzp", "c.qz"}));
}

TEST_F(ManagerFaults, AFileTheUserMayNotWriteIsRefusedBeforeWriting) {
    // The folder is open to everyone, the file read-only: only the file's
    // own permission stands in the way.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path("p.qzp").c_str(), 0444), 0);
    qztest::writeAll(path("c.qz"), "keep me\n");
    ASSERT_EQ(::chmod(path("c.qz").c_str(), 0444), 0);
    const auto source = qztest::readAll(path("c.qz"));
    EXPECT_UNPRIVILEGED(
        [&]() -> int {
            PmResult::_eEnum r = PmResult::Success;
            pm.saveProject(env, r);
            if (r != PmResult::FileGeneralError) return 10 + static_cast<int>(r);
            if (!pm.isProjectChanged()) return 2;
            bool ok = true;
            pm.createSourceFile(R(path("c.qz")), S(L"Ann"), true, false, env, ok);
            if (ok || !pm.isNewProjectFile(R(path("c.qz")))) return 3;
            return 0;
        },
        0);
    EXPECT_EQ(qztest::readAll(path("p.qzp")), old);
    EXPECT_EQ(qztest::readAll(path("c.qz")), source);
    EXPECT_EQ(listing(), (std::set<std::string>{"p.qzp", "c.qz"}));
}

TEST_F(ManagerFaults, PermissionsOfTheReplacedFileStay) {
    ASSERT_EQ(::chmod(path("p.qzp").c_str(), 0640), 0);
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    struct stat st;
    ASSERT_EQ(::stat(path("p.qzp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ManagerFaults, ASymbolicLinkIsSavedAtItsTarget) {
    ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
    ASSERT_EQ(::rename(path("p.qzp").c_str(), path("real/p.qzp").c_str()), 0);
    ASSERT_EQ(::symlink(path("real/p.qzp").c_str(), path("p.qzp").c_str()), 0);
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    struct stat st;
    ASSERT_EQ(::lstat(path("p.qzp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(qztest::readAll(path("real/p.qzp")), old);
    ProjectManager other;
    other.openProject(R(path("p.qzp")), env, r);
    EXPECT_EQ(r, PmResult::Success);
    EXPECT_EQ(other.getProjectFileNames().size(), 2);
}

// Alice (1234, group 2345) owns the project file and a source, which Bob
// (1235) may write through their access control lists.  Bob's saves of both
// leave them Alice's, in her group, with their mode, lists and attributes,
// and Alice saves the project after him.
TEST_F(ManagerFaults, SavesByAnotherUserLeaveTheFilesTheirOwners) {
    if (::geteuid() != 0) GTEST_SKIP() << "saves as other users need the test to run as root";
    const std::string missing = qztest::accessSupportMissing(dir);
    if (!missing.empty()) GTEST_SKIP() << missing;
    qztest::writeAll(path("new.qz"), "Alice's text\n");
    const std::vector<std::string> files = {"p.qzp", "new.qz"};
    for (const std::string& name : files) {
        ASSERT_EQ(::chown(path(name).c_str(), 1234, 2345), 0);
        ASSERT_TRUE(qztest::applyAccessState(
            path(name), {"", 0644, "u::rw-,u:1235:rw-,g::r--,m::rw-,o::r--", {{"user.origin", "alice"}}}));
    }
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const auto ownerOf = [this](const std::string& name) {
        struct stat st;
        return ::stat(path(name).c_str(), &st) == 0 ? std::make_pair(st.st_uid, st.st_gid)
                                                    : std::make_pair(uid_t(~0u), gid_t(~0u));
    };
    std::vector<qztest::FileAccess> before;
    for (const std::string& name : files) before.push_back(qztest::accessOf(path(name)));
    const auto saveAs = [&](uid_t uid, gid_t gid, bool source) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
            PmResult::_eEnum r = PmResult::FileWriteError;
            pm.saveProject(env, r);
            if (r != PmResult::Success) ::_exit(10 + static_cast<int>(r));
            bool ok = !source;
            if (source) pm.createSourceFile(R(path("new.qz")), S(L"Bob"), true, false, env, ok);
            ::_exit(ok ? 0 : 3);
        }
        int status = 0;
        return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(saveAs(1235, 1235, true), 0);
    EXPECT_NE(qztest::readAll(path("p.qzp")), old);
    EXPECT_NE(qztest::readText(path("new.qz")), "Alice's text\n");
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(ownerOf(files[i]), std::make_pair(uid_t(1234), gid_t(2345))) << files[i];
        EXPECT_EQ(qztest::accessOf(path(files[i])), before[i]) << files[i];
    }
    EXPECT_EQ(listing(), (std::set<std::string>{"p.qzp", "new.qz"}));
    EXPECT_EQ(saveAs(1234, 2345, false), 0) << "the owner saves after the other user";
}

// A child saves a changing project over and over and is killed at a random
// moment; whatever moment it was, the file opens and holds one of the saved
// states.  State k (k >= 1): SetMaxErrors is k and the files are 1 to k;
// state 0 is the new project.  Every other child writes its temporaries
// under a name from the start (as on a file system without unnamed files),
// so that kills leave some behind; the next ordinary save removes them all,
// except the one of a second writer that is still alive.
TEST_F(ManagerTest, KilledWhileSavingTheFileStaysWholeAndNextSaveLeavesNoTemporary) {
    {
        ProjectManager pm;
        create(pm, "k.qzp");
    }
    const auto temporaries = [this] {
        int count = 0;
        for (const auto& name : listing())
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) ++count;
        return count;
    };
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> delayMicros(0, 60000);
    int lastState = 0;
    for (int round = 0; round < 50; ++round) {
        // The child reports each finished save through the pipe; the kill
        // comes a random time after its first one, so every round moves on.
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            FileFaults::withoutUnnamedTemporaries(round % 2 == 1);
            ProjectManager pm;
            PmResult::_eEnum r = PmResult::Success;
            pm.openProject(R(path("k.qzp")), env, r);
            if (r != PmResult::Success) ::_exit(2);
            const int saved = pm.getProjectFileNames().size();
            for (int k = saved + 1;; ++k) {
                bool changed = false;
                pm.setOptionInt(OptionId::SetMaxErrors, OptionType::All, k, nullptr, changed);
                pm.addFileToProject(R("/f/" + std::to_string(k) + ".qz"));
                pm.saveProject(env, r);
                if (r != PmResult::Success) ::_exit(3);
                if (::write(report[1], "s", 1) != 1) ::_exit(4);
            }
        }
        ::close(report[1]);
        struct pollfd wait = {report[0], POLLIN, 0};
        const bool savedOnce = ::poll(&wait, 1, 30000) == 1;
        char byte = 0;
        const bool reported = savedOnce && ::read(report[0], &byte, 1) == 1;
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(report[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
        ASSERT_TRUE(reported) << "round " << round << ": no save finished";

        ProjectManager pm;
        PmResult::_eEnum r = PmResult::FileWriteError;
        pm.openProject(R(path("k.qzp")), env, r);
        ASSERT_EQ(r, PmResult::Success) << "round " << round;
        const int value = pm.getOptionInt(OptionId::SetMaxErrors);
        const int state = value == 100 && pm.getProjectFileNames().size() == 0 ? 0 : value;
        ASSERT_GT(state, lastState) << "round " << round;
        const auto names = pm.getProjectFileNames();
        ASSERT_EQ(names.size(), state) << "round " << round;
        for (int k = 1; k <= state; ++k)
            EXPECT_FALSE(pm.isNewProjectFile(R("/f/" + std::to_string(k) + ".qz"))) << "round " << round;
        lastState = state;
    }
    // The project file itself is the only .qzp; what the kills left behind
    // goes with the next save.
    std::set<std::string> projects;
    for (const auto& name : listing())
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qzp") == 0) projects.insert(name);
    EXPECT_EQ(projects, (std::set<std::string>{"k.qzp"}));
    RecordProperty("temporariesLeftByTheKills", temporaries());
    RecordProperty("savedStates", lastState);

    // A second writer of the file, alive and in the middle of its write
    // (held inside its writer until the byte on `release` comes).
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::fflush(nullptr);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        FileFaults::withoutUnnamedTemporaries(true);
        const ReplaceResult result = replaceFile(widen(path("k.qzp")), [&](const _eHndl<FileRef>&) {
            char byte = 0;
            if (::write(ready[1], "r", 1) != 1 || ::read(release[0], &byte, 1) != 1) ::_exit(2);
            return FileError::otherError;  // gives up: the file stays as it is
        });
        ::_exit(result.step == ReplaceStep::write ? 0 : 3);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    ProjectManager pm;
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.openProject(R(path("k.qzp")), env, r);
    ASSERT_EQ(r, PmResult::Success);
    bool changed = false;
    pm.setOptionInt(OptionId::SetMaxErrors, OptionType::All, lastState + 1, nullptr, changed);
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    EXPECT_EQ(temporaries(), 1) << "the live writer's temporary, nothing else";

    ASSERT_EQ(::write(release[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
    EXPECT_EQ(temporaries(), 0);
    ProjectManager reopened;
    reopened.openProject(R(path("k.qzp")), env, r);
    ASSERT_EQ(r, PmResult::Success);
    EXPECT_EQ(reopened.getOptionInt(OptionId::SetMaxErrors), lastState + 1);
}

}  // namespace
