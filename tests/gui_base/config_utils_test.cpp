// The settings store over a per-test home folder and system-wide file.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "GuiHarness.hpp"
#include "TempHome.hpp"
#include "gui_base/CompilerDefinitions.hpp"
#include "gui_base/ProgramLookup.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/TextField.hpp"
#include "os/Native.hpp"
#include "os/SafeReplace.hpp"

namespace {

std::string readFile(const wxString& path)
{
    std::ifstream in(path.utf8_string());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SettingsStore : public TempHomeTest {
protected:
    SettingsStore() : TempHomeTest("qzsettings") {}
    void SetUp() override
    {
        TempHomeTest::SetUp();
        m_global = m_root + "/global.conf";
    }
    void TearDown() override
    {
        delete wxConfigBase::Set(nullptr);
        TempHomeTest::TearDown();
    }
    void writeGlobal(const std::string& text) { std::ofstream(m_global.utf8_string()) << text; }
    void open() { wxConfigBase::Set(CreateSettingsStore(m_global)); }
    // The store closed, the log cleared and the store opened again over the
    // local file `local`.
    void reopenOver(const std::string& local)
    {
        delete wxConfigBase::Set(nullptr);
        qztest::ClearLog();
        writeLocal(local);
        open();
    }

    wxString m_global;
};

TEST_F(SettingsStore, FreshUserReadsDefaultsAndFirstWriteCreatesTheLocalFile)
{
    open();
    EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), 0);
    EXPECT_TRUE(ReadConfigBool(SettingsKey::RestorePerspective, true));
    EXPECT_FALSE(ReadConfigBool(SettingsKey::BeepsOn, false));
    EXPECT_EQ(ReadConfigString(SettingsKey::EditorFileMeta, kDefaultEditorFileMeta), "$f");
    EXPECT_EQ(ReadConfigString(SettingsKey::EditorPath, nullptr), "");
    EXPECT_EQ(GetMostRecentProject(), "");
    wxString local = m_home + "/.tolvan/tessivar6.conf";
    EXPECT_FALSE(wxFileExists(local)) << "reading never writes";
    EXPECT_TRUE(WriteConfigBool(SettingsKey::BeepsOn, true));
    EXPECT_EQ(readFile(local), "[Settings]\nBeepsOn=1\n");
    EXPECT_TRUE(ReadConfigBool(SettingsKey::BeepsOn, false));
}

TEST_F(SettingsStore, FolderIsPrivateAndATrailingSlashInHomeIsNotDoubled)
{
    wxSetEnv("HOME", m_home + "/");
    EXPECT_EQ(GetSettingsFolder(), m_home + "/.tolvan/");
    open();
    struct stat info {};
    ASSERT_EQ(stat((m_home + "/.tolvan").utf8_string().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SettingsStore, GlobalFileGivesDefaultsUntilTheLocalFileHasTheKey)
{
    writeGlobal("[Settings]\nCompiler=/opt/qz/bin/qzc\nSupportJqxProjects=1\n");
    open();
    EXPECT_EQ(ReadConfigString(SettingsKey::Compiler, L""), "/opt/qz/bin/qzc");
    EXPECT_TRUE(ReadConfigBool(SettingsKey::SupportJqxProjects, false));
    WriteConfigString(SettingsKey::Compiler, "/usr/local/bin/qzc");
    EXPECT_EQ(ReadConfigString(SettingsKey::Compiler, L""), "/usr/local/bin/qzc");
    EXPECT_NE(readFile(m_global).find("/opt/qz/bin/qzc"), std::string::npos)
        << "writes go to the local file only";
}

TEST_F(SettingsStore, NumbersAndFlagsAsStored)
{
    writeLocal("[Settings]\nBeepsOn=2\nRestorePerspective=yes\nAutoOpenLastProject=0\n"
               "GuiWidth=640\nGuiHeight=abc\nEditorGotoMeta=\n");
    open();
    struct Case {
        const wchar_t* key;
        bool defaultValue;
        bool expected;
    } flags[] = {
        {SettingsKey::BeepsOn, false, false},             // 2 is not 1
        {SettingsKey::BeepsOn, true, false},
        {SettingsKey::RestorePerspective, true, true},    // does not parse: default
        {SettingsKey::RestorePerspective, false, false},
        {SettingsKey::AutoOpenLastProject, true, false},
    };
    for (const Case& c : flags)
        EXPECT_EQ(ReadConfigBool(c.key, c.defaultValue), c.expected) << wxString(c.key);
    EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), 640);
    EXPECT_EQ(ReadConfigLong(SettingsKey::GuiHeight, 7), 7);
    EXPECT_EQ(ReadConfigString(SettingsKey::EditorGotoMeta, kDefaultEditorGotoMeta), "")
        << "an empty entry is not the default";
}

TEST_F(SettingsStore, EnvironmentReferencesExpandExceptInCommands)
{
    wxSetEnv("QZ_TEST_PLACE", "/evil");
    writeLocal("[Settings]\nJDKbinPath=$QZ_TEST_PLACE/jdk\nCompiler=$QZ_TEST_PLACE/qzc\n"
               "EditorPath=${QZ_TEST_PLACE}/ed\nEditorFileMeta=$QZ_TEST_PLACE $f\n"
               "[Recent File List]\nFile1=$QZ_TEST_PLACE/p.qzp\n"
               "[Compilers/0]\nExecutableFile=$QZ_TEST_PLACE/cpp\n");
    open();
    EXPECT_EQ(ReadConfigString(SettingsKey::JDKbinPath, L""), "/evil/jdk");
    EXPECT_EQ(ReadConfigString(SettingsKey::Compiler, L""), "$QZ_TEST_PLACE/qzc");
    EXPECT_EQ(ReadConfigString(SettingsKey::EditorPath, L""), "${QZ_TEST_PLACE}/ed");
    EXPECT_EQ(ReadConfigString(SettingsKey::EditorFileMeta, L""), "$QZ_TEST_PLACE $f");
    EXPECT_EQ(GetConfig()->Read("/Compilers/0/ExecutableFile", ""), "$QZ_TEST_PLACE/cpp");
    EXPECT_EQ(GetMostRecentProject(), "/evil/p.qzp");
    EXPECT_EQ(ReadConfigString(SettingsKey::LatexGeometry, L"$f"), "$f")
        << "an unknown variable stays as written";
    wxUnsetEnv("QZ_TEST_PLACE");
}

TEST_F(SettingsStore, WithoutAnInstalledObjectReadsGiveDefaultsAndWritesNothing)
{
    EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 5), 5);
    EXPECT_FALSE(WriteConfigLong(SettingsKey::GuiWidth, 1));
    EXPECT_TRUE(qztest::WasLogged("Assertion failed in file config_utils at line"));
}

TEST_F(SettingsStore, AFailedWriteIsKeptAndAppliedAgainAfterAReload)
{
    open();
    std::unique_ptr<wxConfigBase> other(CreateSettingsStore(m_global));
    const wxString local = m_home + "/.tolvan/tessivar6.conf";
    ASSERT_TRUE(WriteConfigLong(SettingsKey::GuiWidth, 700));

    qzrt::FileFaults::failStep(qzrt::ReplaceStep::rename);
    EXPECT_FALSE(WriteConfigLong(SettingsKey::GuiHeight, 500));
    EXPECT_EQ(readFile(local), "[Settings]\nGuiWidth=700\n") << "the file is unchanged";
    EXPECT_EQ(ReadConfigLong(SettingsKey::GuiHeight, 0), 500) << "the change is not dropped";

    // Another instance writes meanwhile; the next write of this one reloads,
    // applies the failed change again and writes both.
    ASSERT_TRUE(other->Write("/Settings/BeepsOn", 1L));
    EXPECT_EQ(ReadConfigLong(SettingsKey::GuiHeight, 0), 500) << "a reload keeps the pending change";
    EXPECT_TRUE(ReadConfigBool(SettingsKey::BeepsOn, false)) << "reads follow the file";
    ASSERT_TRUE(WriteConfigString(SettingsKey::LatexGeometry, "a4"));
    const std::string text = readFile(local);
    for (const char* line : {"GuiWidth=700\n", "GuiHeight=500\n", "BeepsOn=1\n", "LatexGeometry=a4\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    qzrt::FileFaults::clear();
}

TEST_F(SettingsStore, ABatchWritesOnceAndKeepsOtherKeys)
{
    open();
    const wxString local = m_home + "/.tolvan/tessivar6.conf";
    std::unique_ptr<wxConfigBase> other(CreateSettingsStore(m_global));
    {
        SettingsWriteBatch batch;
        ASSERT_TRUE(WriteConfigLong(SettingsKey::BuildPrioLow, 1));
        ASSERT_TRUE(WriteConfigLong(SettingsKey::XrefPrioLow, 0));
        EXPECT_FALSE(wxFileExists(local)) << "nothing is written before the batch ends";
        EXPECT_EQ(ReadConfigLong(SettingsKey::BuildPrioLow, 0), 1) << "the batch reads its own changes";
        EXPECT_TRUE(batch.Commit());
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(readFile(local), "[Settings]\nBuildPrioLow=1\nXrefPrioLow=0\n");
    // A batch of the other instance, made while this one's file was newer.
    {
        SettingsWriteBatch batch(other.get());
        other->Write("/Settings/ValidatePrioLow", 1L);
    }
    EXPECT_EQ(readFile(local), "[Settings]\nBuildPrioLow=1\nXrefPrioLow=0\nValidatePrioLow=1\n");
    // A batch without changes writes nothing.
    struct stat before {}, after {};
    ASSERT_EQ(stat(local.utf8_string().c_str(), &before), 0);
    EXPECT_TRUE(SettingsWriteBatch().Commit());
    ASSERT_EQ(stat(local.utf8_string().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_TRUE(wxFileExists(m_home + "/.tolvan/tessivar6.lock"));
}

// A read unit sees one version of the file: another instance's write shows
// only after it ends; its own writes show at once.  Compiler definitions are
// read that way.
TEST_F(SettingsStore, AReadSnapshotSeesOneVersionOfTheFile)
{
    open();
    std::unique_ptr<wxConfigBase> other(CreateSettingsStore(m_global));
    ASSERT_TRUE(other->Write("/Settings/GuiWidth", 10L));
    {
        SettingsReadSnapshot outer(GetConfig());
        EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), 10) << "checked at the start";
        ASSERT_TRUE(other->Write("/Settings/GuiWidth", 20L));
        {
            SettingsReadSnapshot inner(GetConfig());
            EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), 10);
        }
        EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), 10) << "the inner unit ended, not the outer";
        // A write inside reloads first, as always, and keeps the other's change.
        ASSERT_TRUE(WriteConfigLong(SettingsKey::GuiHeight, 30));
        EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), 20);
        EXPECT_EQ(ReadConfigLong(SettingsKey::GuiHeight, 0), 30);
        ASSERT_TRUE(other->Write("/Settings/GuiWidth", 40L));
        EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), 20);
    }
    EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), 40) << "after the unit reads follow the file";

    // A definition the other instance wrote is seen at the unit's start
    // check, every field of it.
    CompilerDefinition first;
    first.DisplayName = "first";
    first.IntBits = 16;
    wxConfigBase* installed = wxConfigBase::Set(other.get());
    ASSERT_TRUE(AllocCompilerIndex(first));
    wxConfigBase::Set(installed);
    const std::vector<CompilerDefinition> read = LoadCompilerDefinitions();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].DisplayName, "first");
    EXPECT_EQ(read[0].IntBits, 16);
    EXPECT_EQ(GetConfig()->GetPath(), "") << "the path is given back";
    // A missing group reads as not found and leaves the path as it was.
    GetConfig()->SetPath("/Settings");
    CompilerDefinition missing;
    EXPECT_FALSE(ReadCompilerDefinition(first.index + 7, missing, GetConfig()));
    EXPECT_EQ(GetConfig()->GetPath(), "/Settings");
    GetConfig()->SetPath("/");
}

extern "C" char** environ;

// Two processes write at once, each through its own store: no write is lost
// and no compiler number is handed out twice.
TEST_F(SettingsStore, TwoProcessesWritingAtOnceLoseNothing)
{
    wxMkdir(m_home + "/.tolvan", 0700);
    const int count = 100;
    std::vector<pid_t> children;
    for (const char* prefix : {"A", "B"}) {
        const std::string global = m_global.utf8_string();
        const std::string number = std::to_string(count);
        char* argv[] = {const_cast<char*>(QZ_SETTINGS_WRITER), const_cast<char*>(global.c_str()),
                        const_cast<char*>(prefix), const_cast<char*>(number.c_str()), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, QZ_SETTINGS_WRITER, nullptr, nullptr, argv, environ), 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    wxFileConfig disk("x", "y", m_home + "/.tolvan/tessivar6.conf", m_global, wxCONFIG_USE_LOCAL_FILE);
    int missing = 0;
    for (const char* prefix : {"A", "B"})
        for (int n = 0; n < count; ++n)
            if (disk.Read(wxString::Format("/Settings/%s%d", prefix, n), -1L) != n)
                ++missing;
    EXPECT_EQ(missing, 0);
    open();
    const auto compilers = LoadCompilerDefinitions();
    std::set<int> numbers;
    std::set<wxString> names;
    for (const CompilerDefinition& c : compilers) {
        numbers.insert(c.index);
        names.insert(c.DisplayName);
    }
    EXPECT_EQ(compilers.size(), 2u * count / 25);
    EXPECT_EQ(numbers.size(), compilers.size());
    EXPECT_EQ(names.size(), compilers.size());
    EXPECT_EQ(disk.Read("/Compilers/NextIndex", 0L), static_cast<long>(compilers.size()) + 1);
}

// Every failed write names its cause and keeps the file as it was (after a
// failed folder sync it holds the new tree but the write is no success);
// the change stays pending and goes out with the next write that works.
TEST_F(SettingsStore, AFailedWriteNamesItsCause)
{
    struct Case {
        const char* label;
        std::function<void(const wxString& folder)> cause;
        const char* logged;  // the cause's text in the message
        bool fileReplaced;
    };
    const Case cases[] = {
        {"no lock service", [](const wxString&) { FailSettingsLocks(1, ENOLCK); }, "No locks available", false},
        {"lock fails", [](const wxString&) { FailSettingsLocks(1, EIO); }, "Input/output error", false},
        {"lock file is a folder",
         [](const wxString& folder) { ASSERT_TRUE(wxMkdir(folder + "/tessivar6.lock", 0700)); },
         "Is a directory", false},
        {"disk full",
         [](const wxString&) { qzrt::FileFaults::failStep(qzrt::ReplaceStep::rename, ENOSPC); },
         "No space left on device", false},
        {"folder not synced",
         [](const wxString&) { qzrt::FileFaults::failStep(qzrt::ReplaceStep::syncFolder, EIO); },
         "Input/output error", true},
    };
    const wxString folder = m_home + "/.tolvan";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        delete wxConfigBase::Set(nullptr);
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
        writeLocal("[Settings]\nGuiWidth=700\n");
        open();
        qztest::ClearLog();
        c.cause(folder);
        EXPECT_FALSE(WriteConfigLong(SettingsKey::GuiHeight, 500));
        EXPECT_TRUE(qztest::WasLogged(c.logged, wxLOG_Error)) << c.logged;
        EXPECT_EQ(qztest::Logged().size(), 1u) << "logged once";
        EXPECT_EQ(readFile(localPath()), c.fileReplaced ? "[Settings]\nGuiWidth=700\nGuiHeight=500\n"
                                                        : "[Settings]\nGuiWidth=700\n");
        EXPECT_EQ(ReadConfigLong(SettingsKey::GuiHeight, 0), 500) << "the change is not dropped";
        EXPECT_FALSE(qzrt::FileFaults::armed());
        ::rmdir((folder + "/tessivar6.lock").utf8_string().c_str());
        EXPECT_TRUE(WriteConfigLong(SettingsKey::BeepsOn, 1));
        EXPECT_EQ(readFile(localPath()), "[Settings]\nGuiWidth=700\nGuiHeight=500\nBeepsOn=1\n");
    }
    FailSettingsLocks(0);
    qzrt::FileFaults::clear();
}

// While this instance cannot take the lock, another one writes its keys:
// this one's writes fail and write nothing, so none of the other's keys is
// lost; once the lock works again its own changes go out beside them.
TEST_F(SettingsStore, AWriteWithoutTheLockLosesNoOtherInstancesKey)
{
    wxMkdir(m_home + "/.tolvan", 0700);
    open();
    FailSettingsLocks(1000000, ENOLCK);
    const int count = 100;
    const std::string global = m_global.utf8_string();
    const std::string number = std::to_string(count);
    char* argv[] = {const_cast<char*>(QZ_SETTINGS_WRITER), const_cast<char*>(global.c_str()),
                    const_cast<char*>("B"), const_cast<char*>(number.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, QZ_SETTINGS_WRITER, nullptr, nullptr, argv, environ), 0);
    // Some of this instance's writes while the other one writes.
    int written = 0;
    int n = 0;
    const auto running = [pid] {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    };
    for (; n < 50 && running(); ++n)
        if (WriteConfigLong(wxString::Format("A%d", n), n))
            ++written;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_GT(n, 0);
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(qztest::WasLogged("No locks available", wxLOG_Error));
    FailSettingsLocks(0);
    ASSERT_TRUE(WriteConfigLong("AfterTheLock", 1));

    wxFileConfig disk("x", "y", localPath(), m_global, wxCONFIG_USE_LOCAL_FILE);
    int missing = 0;
    for (int k = 0; k < count; ++k)
        if (disk.Read(wxString::Format("/Settings/B%d", k), -1L) != k)
            ++missing;
    for (int k = 0; k < n; ++k)
        if (disk.Read(wxString::Format("/Settings/A%d", k), -1L) != k)
            ++missing;
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(disk.Read("/Settings/AfterTheLock", 0L), 1L);
}

// Starts the second instance with the arguments; its pid, or -1.  With
// `input` and `output` its standard input and output are those pipe ends.
pid_t startWriter(std::vector<std::string> arguments, int input = -1, int output = -1)
{
    std::vector<char*> argv{const_cast<char*>(QZ_SETTINGS_WRITER)};
    for (std::string& a : arguments)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, QZ_SETTINGS_WRITER, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

// Writers killed at random moments: the settings file always reads as one of
// the states written, and the temporary files the kills leave go with the
// next write, all but that of a second instance still in the middle of its
// own write.  Every other writer names its temporaries from the start (as on
// a file system without unnamed files), so that kills leave some.
TEST_F(SettingsStore, KilledWritersLeaveNoTemporaryOnceTheFileIsWrittenAgain)
{
    const wxString folder = m_home + "/.tolvan";
    wxMkdir(folder, 0700);
    const auto temporaries = [&] {
        int count = 0;
        wxArrayString names;
        wxDir::GetAllFiles(folder, &names, ".tessivar6.conf.*.tmp", wxDIR_FILES | wxDIR_HIDDEN);
        count = static_cast<int>(names.size());
        return count;
    };
    std::mt19937 random(5012026);
    std::uniform_int_distribution<int> delayMicros(0, 30000);
    const std::string global = m_global.utf8_string();
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const std::string prefix = "R" + std::to_string(round) + "_";
        std::vector<std::string> arguments{global, prefix, "100000"};
        if (round % 2 == 1)
            arguments.push_back("named");
        const pid_t pid = startWriter(arguments);
        ASSERT_GT(pid, 0);
        // The kill comes a random time after the writer's first write.
        for (int wait = 0; wait < 1000 && readFile(localPath()).find(prefix + "0=") == std::string::npos; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

        // Keys 0 .. n-1 of the round, without a gap.
        wxFileConfig disk("x", "y", localPath(), m_global, wxCONFIG_USE_LOCAL_FILE);
        long n = 0;
        while (disk.Read(wxString::Format("/Settings/%s%ld", prefix, n), -1L) == n)
            ++n;
        EXPECT_GT(n, 0);
        EXPECT_EQ(disk.Read(wxString::Format("/Settings/%s%ld", prefix, n + 1), -1L), -1L);
    }
    RecordProperty("leftTemporaries", temporaries());

    // A second instance in the middle of a write.
    int toWriter[2], fromWriter[2];
    ASSERT_EQ(pipe(toWriter), 0);
    ASSERT_EQ(pipe(fromWriter), 0);
    const pid_t holder = startWriter({"hold", localPath().utf8_string()}, toWriter[0], fromWriter[1]);
    ASSERT_GT(holder, 0);
    close(toWriter[0]);
    close(fromWriter[1]);
    char ready[6] = {};
    struct pollfd wait = {fromWriter[0], POLLIN, 0};
    ASSERT_EQ(poll(&wait, 1, 30000), 1);
    ASSERT_EQ(read(fromWriter[0], ready, 6), 6);
    EXPECT_EQ(std::string(ready, 6), "ready\n");

    open();
    EXPECT_TRUE(WriteConfigLong("AfterTheKills", 1));
    EXPECT_EQ(temporaries(), 1) << "the live writer's temporary, nothing else";

    ASSERT_EQ(write(toWriter[1], "go\n", 3), 3);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(toWriter[1]);
    close(fromWriter[0]);
    EXPECT_EQ(temporaries(), 0);
    EXPECT_EQ(ReadConfigLong("AfterTheKills", 0), 1);
}

// How many messages logged so far in this test contain `part`.
int loggedCount(const wxString& part)
{
    int count = 0;
    for (const qztest::LogEntry& entry : qztest::Logged())
        if (entry.text.Contains(part))
            ++count;
    return count;
}

// Moves the local file's modification time, so that the store reads it again.
void touch(const wxString& path, long seconds)
{
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.utf8_string().c_str(), times, 0), 0);
}

// Whatever a settings file holds, a write by the program changes only the
// line of the key written (or adds one): every other byte, line end and
// byte-order mark stays.  A problem on reading is reported once, with its
// line, also when the file is read again.
TEST_F(SettingsStore, AWriteKeepsEveryOtherByteOfTheFile)
{
    using namespace std::string_literals;
    struct Case {
        const char* label;
        std::string before;
        const char* key;        // read before the writes ...
        wxString value;         // ... giving this
        const char* logged;     // a problem reported on reading, or null
        std::string after;      // after GuiWidth=701 and GuiHeight=500
        std::string global = "";
    };
    const Case cases[] = {
        {"a byte that is not UTF-8 beside UTF-8 text",
         "[Settings]\nUserGuidePath=/opt/doc/gu\xC3\xAF" "de.html\nLangRefPath=/opt/r\xEF.html\nGuiWidth=700\n",
         "UserGuidePath", wxString::FromUTF8("/opt/doc/gu\xC3\xAF" "de.html"), nullptr,
         "[Settings]\nUserGuidePath=/opt/doc/gu\xC3\xAF" "de.html\nLangRefPath=/opt/r\xEF.html\nGuiWidth=701\n"
         "GuiHeight=500\n"},
        {"a NUL in a value", "[Settings]\nNul=ab\0cd\nAfterNul=here\nGuiWidth=700\n"s, "AfterNul", "here", nullptr,
         "[Settings]\nNul=ab\0cd\nAfterNul=here\nGuiWidth=701\nGuiHeight=500\n"s},
        {"a NUL and a stray byte ending the file", "[Settings]\nGuiWidth=700\nLast=x\0\xC3"s, "GuiWidth", "700",
         nullptr, "[Settings]\nGuiWidth=701\nLast=x\0\xC3\nGuiHeight=500\n"s},
        {"a cut group header", "[Settings]\nGuiWidth=700\n[Recent File List\nFile1=/p.qzp\n", "File1", "/p.qzp",
         "line 3: the group header has no closing \"]\"",
         "[Settings]\nGuiWidth=701\n[Recent File List\nFile1=/p.qzp\nGuiHeight=500\n"},
        {"a key given twice", "[Settings]\nBeepsOn=0\nGuiWidth=700\nBeepsOn=1\n", "BeepsOn", "1",
         "line 4: the key \"BeepsOn\" was first found at line 2",
         "[Settings]\nBeepsOn=0\nGuiWidth=701\nBeepsOn=1\nGuiHeight=500\n"},
        {"an empty key name", "[Settings]\n =orphan\nGuiWidth=700\n", "GuiWidth", "700",
         "line 2: the key name is empty", "[Settings]\n =orphan\nGuiWidth=701\nGuiHeight=500\n"},
        {"a quote inside a quoted value", "[Settings]\nQ=\"a\"b\"\nGuiWidth=700\n", "Q", "ab",
         "line 2: the quote at position 2 of the value is ignored",
         "[Settings]\nQ=\"a\"b\"\nGuiWidth=701\nGuiHeight=500\n"},
        {"names that are not UTF-8, a line without =",
         "[Caf\xE9]\nK\xE9y=v\xFF\nno equals\n[Settings]\nGuiWidth=700\n", "GuiWidth", "700",
         "line 3: \"=\" is missing",
         "[Caf\xE9]\nK\xE9y=v\xFF\nno equals\n[Settings]\nGuiWidth=701\nGuiHeight=500\n"},
        {"bytes of encoded surrogates, private-use characters",
         "[Settings]\nS=\xED\xA0\x80\xED\xB0\x80\xED\xBF\xBF\nP=\xF4\x80\x80\x80\xF4\x80\x83\xBF\xF4\x8F\xBF\xBD\n"
         "GuiWidth=700\n",
         "GuiWidth", "700", nullptr,
         "[Settings]\nS=\xED\xA0\x80\xED\xB0\x80\xED\xBF\xBF\nP=\xF4\x80\x80\x80\xF4\x80\x83\xBF\xF4\x8F\xBF\xBD\n"
         "GuiWidth=701\nGuiHeight=500\n"},
        {"UTF-16 with its byte-order mark (written as UTF-8)",
         "\xFF\xFE[\0S\0e\0t\0t\0i\0n\0g\0s\0]\0\n\0G\0u\0i\0W\0i\0d\0t\0h\0=\0\x37\0\x30\0\x30\0\n\0"s,
         "GuiWidth", "700", nullptr, "[Settings]\nGuiWidth=701\nGuiHeight=500\n"},
        {"CRLF line ends, none after the last line", "[Settings]\r\nGuiWidth=700\r\nBeepsOn=1", "BeepsOn", "1",
         nullptr, "[Settings]\r\nGuiWidth=701\r\nBeepsOn=1\r\nGuiHeight=500\r\n"},
        {"a byte-order mark, a lone CR, mixed line ends",
         "\xEF\xBB\xBF[Settings]\nGuiWidth=700\r\nA=1\rB=2\n; note\r\n", "A", "1", nullptr,
         "\xEF\xBB\xBF[Settings]\nGuiWidth=701\nA=1\rB=2\nGuiHeight=500\n; note\r\n"},
        {"a key that the system-wide file fixes", "[Settings]\nCompiler=/mine\nGuiWidth=700\n", "Compiler",
         "/system", "line 2: the key \"Compiler\" is fixed by the system-wide settings file",
         "[Settings]\nCompiler=/mine\nGuiWidth=701\nGuiHeight=500\n",
         "\xEF\xBB\xBF[Settings]\r\n!Compiler=/system\r\n"},
    };
    const wxString local = localPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        delete wxConfigBase::Set(nullptr);
        qztest::ClearLog();
        writeLocal(c.before);
        writeGlobal(c.global);
        open();
        EXPECT_EQ(GetConfig()->Read(wxString("/Settings/") + c.key, "?"), c.value);
        EXPECT_TRUE(WriteConfigLong(SettingsKey::GuiWidth, 701));
        touch(local, 1000000);  // read again
        EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), 701);
        EXPECT_TRUE(WriteConfigLong(SettingsKey::GuiHeight, 500));
        EXPECT_EQ(readFile(local), c.after);
        if (c.logged != nullptr) {
            EXPECT_EQ(loggedCount(c.logged), 1) << c.logged;
            EXPECT_TRUE(qztest::WasLogged(local, wxLOG_Warning)) << "names the file";
        }
        EXPECT_EQ(c.logged == nullptr ? 0u : 1u, qztest::Logged().size());
    }
}

// Every kind of change keeps the bytes and line ends of the lines it does
// not touch, around groups and entries that go, come or are renamed.
TEST_F(SettingsStore, EveryKindOfChangeKeepsTheLinesItDoesNotTouch)
{
    using namespace std::string_literals;
    const std::string before = "[Settings]\r\nGuiWidth=700\r\nOdd=\xFF\0x\r\n[Compilers/1]\r\nA=1\r\nB=2\r\nC=3\r\n"
                               "D=4\r\nE=5\r\nF=6\r\n[Compilers/2]\rX=\xE9\r\n[Recent File List]\nFile1=/a\xE9.qzp"s;
    struct Case {
        const char* label;
        std::function<bool(wxConfigBase&)> change;
        std::string after;
    };
    const Case cases[] = {
        {"an entry deleted", [](wxConfigBase& c) { return c.DeleteEntry("/Compilers/1/C", false) && c.Flush(); },
         "[Settings]\r\nGuiWidth=700\r\nOdd=\xFF\0x\r\n[Compilers/1]\r\nA=1\r\nB=2\r\nD=4\r\nE=5\r\nF=6\r\n"
         "[Compilers/2]\rX=\xE9\r\n[Recent File List]\nFile1=/a\xE9.qzp"s},
        {"a group deleted", [](wxConfigBase& c) { return c.DeleteGroup("/Compilers/1") && c.Flush(); },
         "[Settings]\r\nGuiWidth=700\r\nOdd=\xFF\0x\r\n[Compilers/2]\rX=\xE9\r\n[Recent File List]\nFile1=/a\xE9.qzp"s},
        {"an entry renamed",
         [](wxConfigBase& c) {
             c.SetPath("/Compilers/2");
             const bool ok = c.RenameEntry("X", "Y") && c.Flush();
             c.SetPath("/");
             return ok;
         },
         "[Settings]\r\nGuiWidth=700\r\nOdd=\xFF\0x\r\n[Compilers/1]\r\nA=1\r\nB=2\r\nC=3\r\n"
         "D=4\r\nE=5\r\nF=6\r\n[Compilers/2]\rY=\xE9\r\n[Recent File List]\nFile1=/a\xE9.qzp"s},
        {"a batch over several groups",
         [](wxConfigBase& c) {
             SettingsWriteBatch batch(&c);
             c.Write("/Recent File List/File2", c.Read("/Recent File List/File1", ""));
             c.Write("/Recent File List/File1", "/new.qzp");
             c.Write("/Compilers/3/A", 1L);
             c.Write("/Settings/GuiWidth", 640L);
             return batch.Commit();
         },
         "[Settings]\r\nGuiWidth=640\r\nOdd=\xFF\0x\r\n[Compilers/1]\r\nA=1\r\nB=2\r\nC=3\r\n"
         "D=4\r\nE=5\r\nF=6\r\n[Compilers/2]\rX=\xE9\r\n[Compilers/3]\r\nA=1\r\n[Recent File List]\n"
         "File1=/new.qzp\r\nFile2=/a\xE9.qzp\r\n"s},
        {"everything deleted", [](wxConfigBase& c) { return c.DeleteAll() && c.Flush(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        reopenOver(before);
        EXPECT_TRUE(c.change(*GetConfig()));
        EXPECT_EQ(readFile(localPath()), c.after);
        EXPECT_TRUE(qztest::Logged().empty());
    }
}

// Files of random lines made of the bytes that matter (NUL, line ends,
// UTF-8 lead and follow bytes, the surrogate and private-use leads, the
// syntax characters): a key written in a group of its own adds two lines,
// and every other byte stays.
TEST_F(SettingsStore, RandomFilesKeepEveryByteThroughAWrite)
{
    static const char* const fragments[] = {"\0", "\r", "\n", "\r\n", "\xC3\xA9", "\xC3", "\xA9", "\xED\xA0\x80",
                                         "\xED\xB0\x80", "\xF4\x80\x80\x80", "\xF4\x80\x83\xBF", "\xEF\xBB\xBF",
                                         "\xFF", "[", "]", "=", "\\", " ", "\t", ";", "#", "a", "b", "/", "\"",
                                         "\xE2\x82\xAC"};
    std::mt19937 random(20261219);
    const wxString local = localPath();
    for (int round = 0; round < 150; ++round) {
        std::string before;
        const int length = static_cast<int>(random() % 120);
        for (int i = 0; i < length; ++i) {
            const size_t pick = random() % (sizeof fragments / sizeof fragments[0]);
            before += pick == 0 ? std::string(1, '\0') : std::string(fragments[pick]);
        }
        SCOPED_TRACE(testing::PrintToString(before));
        delete wxConfigBase::Set(nullptr);
        writeLocal(before);
        open();
        ASSERT_TRUE(GetConfig()->Write("/Zq9/Key", 1L) && GetConfig()->Flush());
        EXPECT_EQ(GetConfig()->Read("/Zq9/Key", 0L), 1);
        // Without the new group's two lines (where the toolkit put them),
        // the file is as it was; a last line without a line end gets one
        // when they follow it.
        std::string rest = readFile(local);
        const size_t at = rest.find("[Zq9]");
        ASSERT_NE(at, std::string::npos);
        const std::string end = rest.compare(at + 5, 2, "\r\n") == 0 ? "\r\n" : "\n";
        const std::string added = "[Zq9]" + end + "Key=1" + end;
        ASSERT_EQ(rest.compare(at, added.size(), added), 0);
        const bool atTheEnd = at + added.size() == rest.size();
        rest.erase(at, added.size());
        if (atTheEnd && !before.empty() && before.back() != '\n' && before.back() != '\r' && rest.size() > before.size())
            rest.erase(before.size());
        EXPECT_EQ(rest, before);
    }
}

// A value read from the file is written back byte for byte wherever the
// program puts it; a text that the file cannot hold fails, names its line
// and keeps the file, and later writes work.
TEST_F(SettingsStore, TextsGoBackByteForByteAndWhatTheFileCannotHoldFails)
{
    using namespace std::string_literals;
    writeLocal("[Settings]\nLangRefPath=/opt/r\xEF" "f\0.html\nGuiWidth=700\n"s);
    open();
    // Through a text field, as a settings dialog shows and saves it.
    wxFrame frame(nullptr, wxID_ANY, "settings");
    auto* field = new qzgui::TextField(&frame, wxID_ANY);
    field->ChangeValue(GetConfig()->Read("/Settings/LangRefPath", ""));
    const wxString value = field->GetValue();
    EXPECT_FALSE(value.utf8_string().empty());
    EXPECT_TRUE(GetConfig()->Write("/Settings/JqxRefPath", value) && GetConfig()->Flush());
    EXPECT_TRUE(GetConfig()->Write("/Recent File List/File1", value) && GetConfig()->Flush());
    const std::string kept = "[Settings]\nLangRefPath=/opt/r\xEF" "f\0.html\nGuiWidth=700\nJqxRefPath=/opt/r\xEF"
                             "f\0.html\n[Recent\\ File\\ List]\nFile1=/opt/r\xEF" "f\0.html\n"s;
    EXPECT_EQ(readFile(localPath()), kept);

    struct Case {
        const char* label;
        wxString text;
    };
    const wchar_t highSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    const Case cases[] = {
        {"a NUL", wxString(L"a\0b", 3)},
        {"a lone surrogate", wxString(highSurrogate)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        qztest::ClearLog();
        EXPECT_FALSE(WriteConfigString(SettingsKey::UserGuidePath, c.text));
        EXPECT_EQ(loggedCount("The setting \"/Settings/UserGuidePath\" is not saved: its value holds a character"), 1);
        EXPECT_EQ(qztest::Logged().size(), 1u);
        EXPECT_EQ(readFile(localPath()), kept);
        EXPECT_EQ(ReadConfigString(SettingsKey::UserGuidePath, L"none"), "none") << "the change is dropped";
    }
    EXPECT_TRUE(WriteConfigLong(SettingsKey::GuiHeight, 500));
    EXPECT_EQ(readFile(localPath()), "[Settings]\nLangRefPath=/opt/r\xEF" "f\0.html\nGuiWidth=700\nJqxRefPath=/opt/r\xEF"
                                     "f\0.html\nGuiHeight=500\n[Recent\\ File\\ List]\nFile1=/opt/r\xEF" "f\0.html\n"s);
    EXPECT_EQ(ReadConfigLong(SettingsKey::GuiHeight, 0), 500);
}

// Only regular files are read: a FIFO, a folder or a device in the place
// of either file is never opened (a FIFO would block the open), is named
// once, and the local one is not written over.
TEST_F(SettingsStore, ASettingsFileThatIsNoRegularFileIsNamedAndNotOpened)
{
    struct Case {
        const char* label;
        std::function<void(const wxString& path)> make;
        const char* kind;
    };
    const Case cases[] = {
        {"a FIFO", [](const wxString& path) { ASSERT_EQ(mkfifo(path.utf8_string().c_str(), 0600), 0); }, "a FIFO"},
        {"a folder", [](const wxString& path) { ASSERT_TRUE(wxMkdir(path, 0700)); }, "a folder"},
        {"a device", [](const wxString& path) { ASSERT_EQ(symlink("/dev/null", path.utf8_string().c_str()), 0); },
         "a character device"},
    };
    const wxString local = localPath();
    for (const Case& c : cases) {
        for (const bool isLocal : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (isLocal ? " as the local file" : " as the global file"));
            delete wxConfigBase::Set(nullptr);
            wxFileName::Rmdir(m_home + "/.tolvan", wxPATH_RMDIR_RECURSIVE);
            wxRemoveFile(m_global);
            ::rmdir(m_global.utf8_string().c_str());
            qztest::ClearLog();
            if (isLocal) {
                wxMkdir(m_home + "/.tolvan", 0700);
                c.make(local);
                writeGlobal("[Settings]\nGuiWidth=640\n");
            } else {
                writeLocal("[Settings]\nGuiWidth=700\n");
                c.make(m_global);
            }
            alarm(30);  // a blocked open ends the test
            open();
            EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), isLocal ? 640 : 700);
            EXPECT_EQ(WriteConfigLong(SettingsKey::GuiHeight, 500), !isLocal);
            EXPECT_EQ(WriteConfigLong(SettingsKey::BeepsOn, 1), !isLocal);
            alarm(0);
            const wxString named = wxString::Format("\"%s\" is %s, not a regular file", isLocal ? local : m_global,
                                                    c.kind);
            EXPECT_EQ(loggedCount(named), 1) << named;
            EXPECT_EQ(qztest::Logged().size(), 1u);
            if (isLocal) {
                struct stat info {};
                ASSERT_EQ(lstat(local.utf8_string().c_str(), &info), 0);
                EXPECT_FALSE(S_ISREG(info.st_mode)) << "not written over";
            } else {
                EXPECT_EQ(readFile(local), "[Settings]\nGuiWidth=700\nGuiHeight=500\nBeepsOn=1\n");
            }
        }
    }
    wxRemoveFile(m_global);
    ::rmdir(m_global.utf8_string().c_str());
}

// A path in the settings that holds bytes which are not UTF-8 reaches the
// system as those bytes: read from the file, through a text field and
// written back, it names the file that the OS library names (a Latin-1
// folder name, and the bytes of a private-use character that the toolkit
// would take for one byte).
TEST_F(SettingsStore, APathWithBytesThatAreNotUtf8NamesThatFile)
{
    const std::string root = m_root.utf8_string();
    const std::string folder = root + "/opt/\xC4l1";
    ASSERT_EQ(mkdir((root + "/opt").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string tool = folder + "/tool.sh";
    std::ofstream(tool) << "#!/bin/sh\n";
    ASSERT_EQ(chmod(tool.c_str(), 0700), 0);
    const std::string guide = root + "/opt/\xF4\x80\x83\x84.html";
    std::ofstream(guide) << "guide";
    const std::string before = "[Settings]\nCompiler=" + tool + "\nUserGuidePath=" + guide + "\n";
    writeLocal(before);
    open();
    struct Case {
        const wchar_t* key;
        std::string bytes;
    };
    const Case cases[] = {{SettingsKey::Compiler, tool}, {SettingsKey::UserGuidePath, guide}};
    wxFrame frame(nullptr, wxID_ANY, "settings");
    auto* field = new qzgui::TextField(&frame, wxID_ANY);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const wxString value = ReadConfigString(c.key, L"");
        std::string bytes;
        ASSERT_TRUE(qzrt::native::toMultibyte(value.ToStdWstring(), bytes));
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_TRUE(qzrt::native::pathExists(value.wc_str()));
        field->ChangeValue(value);
        EXPECT_EQ(field->GetValue(), value) << "a text field gives the path back";
    }
    std::string reason;
    std::string found;
    ASSERT_TRUE(qzrt::native::toMultibyte(ReadConfigString(SettingsKey::Compiler, L"").ToStdWstring(), found));
    EXPECT_EQ(qzgui::FindProgram(found, "", reason), tool) << reason;
    EXPECT_TRUE(qztest::TakeToolkitMessages().empty()) << "the toolkit is given valid text";

    field->ChangeValue(ReadConfigString(SettingsKey::Compiler, L""));
    EXPECT_TRUE(WriteConfigString(SettingsKey::EditorPath, field->GetValue()));
    EXPECT_EQ(readFile(localPath()), before + "EditorPath=" + tool + "\n");
}

// A text that would not read back as itself from the file is refused, with
// its key named, and nothing of it is reported written: characters that
// stand for no byte, the private-use characters that the toolkit's file-name
// conversion turns into bytes, and kept bytes that together form UTF-8.
// Kept bytes that stay bytes are written as those bytes.
TEST_F(SettingsStore, ATextThatWouldNotReadBackAsItselfIsRefusedNamingItsKey)
{
    using namespace std::string_literals;
    const std::string before = "[Settings]\nGuiWidth=700\n";
    auto text = [](std::initializer_list<unsigned> codes) {
        wxString out;
        for (unsigned code : codes)
            out += wxUniChar(code);
        return out;
    };
    struct Case {
        const char* label;
        wxString value;
        bool stored;
        std::string bytes;  // the value's bytes in the file
    };
    const Case cases[] = {
        {"a kept byte", text({'/', 0xDCC4, 'x'}), true, "/\xC4x"},
        {"a kept NUL", text({'a', 0xDC00, 'b'}), true, "a\0b"s},
        {"kept bytes apart", text({0xDCC3, 'x', 0xDCA4}), true, "\xC3x\xA4"},
        {"the kept bytes of a private-use character", text({0xDCF4, 0xDC80, 0xDC81, 0xDC81}), true,
         "\xF4\x80\x81\x81"},
        {"a private-use character of the toolkit's bytes", text({'/', 0x100041}), false, ""},
        {"another one", text({'/', 0x1000C4}), false, ""},
        {"a low surrogate below the kept bytes", text({'/', 0xDC41}), false, ""},
        {"a high surrogate", text({'/', 0xD800}), false, ""},
        {"a NUL", text({'/', 0}), false, ""},
        {"kept bytes that form a character", text({'/', 0xDCC3, 0xDCA4}), false, ""},
        {"kept bytes that form a private-use character", text({0xDCF3, 0xDCB0, 0xDC80, 0xDC80}), false, ""},
    };
    const wxString local = localPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        reopenOver(before);
        EXPECT_EQ(WriteConfigString(SettingsKey::UserGuidePath, c.value), c.stored);
        if (c.stored) {
            EXPECT_EQ(readFile(local), before + "UserGuidePath=" + c.bytes + "\n");
            EXPECT_TRUE(qztest::Logged().empty());
            delete wxConfigBase::Set(nullptr);
            open();
            EXPECT_EQ(ReadConfigString(SettingsKey::UserGuidePath, L""), c.value) << "reads back as written";
            continue;
        }
        EXPECT_EQ(loggedCount("The setting \"/Settings/UserGuidePath\" is not saved: its value holds a character"),
                  1);
        EXPECT_EQ(qztest::Logged().size(), 1u);
        EXPECT_EQ(readFile(local), before);
        EXPECT_EQ(ReadConfigString(SettingsKey::UserGuidePath, L"none"), "none");
    }

    // Typed into a text field that the program filled without kept bytes,
    // private-use characters stay as typed, and are refused.
    {
        reopenOver(before);
        wxFrame frame(nullptr, wxID_ANY, "settings");
        auto* field = new qzgui::TextField(&frame, wxID_ANY);
        field->ChangeValue("/opt/");
        field->AppendText(text({0x100041, 0x1000C4}));
        EXPECT_EQ(field->GetValue(), "/opt/" + text({0x100041, 0x1000C4}));
        EXPECT_FALSE(WriteConfigString(SettingsKey::UserGuidePath, field->GetValue()));
        EXPECT_EQ(loggedCount("(U+100041 at position 6)"), 1);
        EXPECT_EQ(readFile(local), before);
    }

    // A key name, and a batch: the refused change fails the commit, the
    // others are written.
    reopenOver(before);
    EXPECT_FALSE(WriteConfigLong(text({'K', 0x100041}), 1));
    EXPECT_EQ(loggedCount("its name holds a character"), 1);
    {
        SettingsWriteBatch batch;
        EXPECT_TRUE(GetConfig()->Write("/Settings/GuiHeight", 500L));
        EXPECT_FALSE(GetConfig()->Write("/Settings/UserGuidePath", text({0xDC41})));
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(readFile(local), before + "GuiHeight=500\n");
    EXPECT_EQ(qztest::Logged().size(), 2u);
}

// A settings file larger than the bound, or with more lines, is not read:
// it is named once, the defaults hold, and no write goes over it; one at the
// bounds is read.
TEST_F(SettingsStore, ASettingsFileOverTheBoundsIsNamedAndKept)
{
    const std::string head = "[Settings]\nGuiWidth=700\n";
    auto sized = [&](long long size) {
        std::string bytes = head;
        const std::string line = "#" + std::string(1 << 20, 'x') + "\n";
        while (static_cast<long long>(bytes.size() + line.size()) <= size)
            bytes += line;
        bytes += "#" + std::string(static_cast<size_t>(size - static_cast<long long>(bytes.size()) - 2), 'y') + "\n";
        return bytes;
    };
    // Comment lines ending in each form; a CR LF ends one line.
    auto lined = [&](long count) {
        std::string bytes = head;
        for (long n = 2; n < count; ++n)
            bytes += n % 3 == 0 ? "#\r\n" : n % 3 == 1 ? ";\r" : "#\n";
        return bytes;
    };
    struct Case {
        const char* label;
        std::string bytes;
        const char* named;
    };
    const Case cases[] = {
        {"one byte too large", sized(kMaxSettingsFileBytes + 1), "is larger than 16 MiB; it is not read"},
        {"one line too many", lined(kMaxSettingsFileLines + 1), "has more than 50000 lines; it is not read"},
    };
    const wxString local = localPath();
    for (const Case& c : cases) {
        for (const bool isLocal : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (isLocal ? " as the local file" : " as the system-wide file"));
            delete wxConfigBase::Set(nullptr);
            qztest::ClearLog();
            if (isLocal) {
                writeLocal(c.bytes);
                writeGlobal("[Settings]\nGuiWidth=640\n");
            } else {
                writeLocal("[Settings]\nBeepsOn=1\n");
                writeGlobal(c.bytes);
            }
            open();
            EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), isLocal ? 640 : 0);
            EXPECT_EQ(WriteConfigLong(SettingsKey::GuiHeight, 500), !isLocal);
            {
                SettingsWriteBatch batch;
                GetConfig()->Write("/Settings/BeepsOn", 0L);
                EXPECT_EQ(batch.Commit(), !isLocal);
            }
            const wxString named = wxString::Format("\"%s\" %s", isLocal ? local : m_global, c.named);
            EXPECT_EQ(loggedCount(named), 1) << named;
            EXPECT_EQ(qztest::Logged().size(), 1u);
            if (isLocal)
                EXPECT_TRUE(readFile(local) == c.bytes) << "kept byte for byte";
            else
                EXPECT_EQ(readFile(local), "[Settings]\nBeepsOn=0\nGuiHeight=500\n");
        }
    }

    const std::string atTheBounds[] = {sized(kMaxSettingsFileBytes), lined(kMaxSettingsFileLines)};
    for (const std::string& bytes : atTheBounds) {
        delete wxConfigBase::Set(nullptr);
        qztest::ClearLog();
        writeLocal(bytes);
        writeGlobal("");
        open();
        EXPECT_EQ(ReadConfigLong(SettingsKey::GuiWidth, 0), 700);
        EXPECT_TRUE(qztest::Logged().empty());
    }
}

}  // namespace
