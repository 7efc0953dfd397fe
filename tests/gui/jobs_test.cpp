// Jobs in a real main window: a project in a temporary folder, the stand-in
// tool as compiler/verifier (and, under other names, as preprocessor and
// pre- or post-build tool), message boxes answered and recorded by the
// harness.  Every case waits on the job's own state, never on time.
#include <spawn.h>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/log.h>

#include "GuiHarness.hpp"
#include "cpp/StdText.hpp"
#include "editor/Edit.hpp"
#include "editor/EditSearch.hpp"
#include "frame_fixture.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/FilesControl.hpp"
#include "gui/OutputBox.hpp"
#include "gui/ProcessRunner.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/CompilerDefinitions.hpp"
#include "dialogs/BatchBuildDlg.hpp"
#include "model/GuiServices.hpp"
#include "model/JobFiles.hpp"

using qzrt::OptionId;
using qzrt::OptionType;
using qztest::ExpectDialog;
using qztest::RunUntil;

namespace {

const char* const kBanner = "--------------------Configuration: Default configuration--------------------\n";

std::string readFile(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const wxString& path, const std::string& text)
{
    std::ofstream(path.utf8_string(), std::ios::binary | std::ios::trunc) << text;
}

bool exists(const wxString& path) { return ::access(path.utf8_string().c_str(), F_OK) == 0; }

int lineCount(const wxString& path)
{
    std::string text = readFile(path);
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// Answers the next dialog titled `title` by clicking `buttons` in turn once it
// is shown modally.
void ClickInside(const wxString& title, std::vector<int> buttons)
{
    ExpectDialog(title, [buttons](wxDialog& dialog) {
        dialog.CallAfter([&dialog, buttons] {
            dialog.CallAfter([&dialog, buttons] {
                for (int id : buttons) {
                    wxWindow* button = dialog.FindWindow(id);
                    ASSERT_NE(button, nullptr) << id;
                    wxCommandEvent event(wxEVT_BUTTON, id);
                    event.SetEventObject(button);
                    button->ProcessWindowEvent(event);
                }
            });
        });
        return static_cast<int>(wxID_NONE);
    });
}

// An environment variable of this process, put back as it was.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : m_name(name)
    {
        const char* value = std::getenv(name);
        m_set = value != nullptr;
        if (m_set)
            m_value = value;
    }
    ~SavedVariable()
    {
        if (m_set)
            ::setenv(m_name.c_str(), m_value.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_value;
    bool m_set = false;
};

class JobsTest : public FrameTest, public qzrt::GuiServices {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_project = m_root + "/proj";
        m_bin = m_root + "/bin";
        for (const wxString& dir : {m_project, m_bin, m_root + "/tmp"})
            ASSERT_TRUE(wxMkdir(dir, 0700));
        for (const char* name : {"qzc", "cpp1", "envtool"})
            ASSERT_EQ(::symlink(QZ_STANDIN, (m_bin + "/" + name).utf8_string().c_str()), 0);
        ::setenv("TMPDIR", (m_root + "/tmp").utf8_string().c_str(), 1);
        ::setenv("QZ_STANDIN_SCRIPT", (m_root + "/script").utf8_string().c_str(), 1);
        for (const char* name : {"QZ_PACKAGE_NAME", "QZ_CPP_INCLUDE_PATH", "QZ_CPP_LIB_PATH", "QZ_JAVA_LIB_PATH",
                                 "QZ_JDK_BIN_PATH", "QZ_BUILD_PATH"})
            ::unsetenv(name);
        m_environment = qzrt::_eHndl<qzrt::Environment>(new qzrt::Environment(L"/usr/bin/qzgui"));
        m_frame = makeFrame();
        m_frame->SetEnvironment(m_environment);
        m_previousServices = qzrt::installGuiServices(this);
        WriteConfigString(SettingsKey::Compiler, m_bin + "/qzc");
        WriteConfigString(SettingsKey::BuiltinFilePath, "/opt/builtin");
    }
    void TearDown() override
    {
        if (m_frame->m_jobActive) {
            ADD_FAILURE() << "a job was left running";
            m_frame->m_processRunner->Kill();
            m_frame->m_processRunner->WaitUntilReaped(std::chrono::seconds(10));
        }
        qzrt::installGuiServices(m_previousServices);
        m_frame->Destroy();
        qztest::Flush();
        ::unsetenv("TMPDIR");
        ::unsetenv("QZ_STANDIN_SCRIPT");
        (void)!::chdir("/");
        FrameTest::TearDown();
    }

    // ---- the model's GUI services
    bool yieldToGui() override { return true; }
    qzrt::DialogButtonChoice::_eEnum askStopBuildOrIgnore(const qzrt::_eSeq<wchar_t>&) override
    {
        ++m_stopQuestions;
        return m_stopAnswer;
    }
    qzrt::DialogButtonChoice::_eEnum askYesNoAlert(const qzrt::_eSeq<wchar_t>&) override
    {
        return qzrt::DialogButtonChoice::IdCancel;
    }
    qzrt::DialogButtonChoice::_eEnum showAlert(const qzrt::_eSeq<wchar_t>&) override
    {
        return qzrt::DialogButtonChoice::IdOk;
    }
    qzrt::DialogButtonChoice::_eEnum showDebugMessage(const qzrt::_eSeq<wchar_t>&) override
    {
        return qzrt::DialogButtonChoice::IdOk;
    }
    qzrt::_eSeq<wchar_t> makeTempFileName(const qzrt::_eSeq<wchar_t>& prefix) override
    {
        qzrt::_eSeq<wchar_t> name = qzrt::createPrivateTempFile(prefix, *m_environment.get());
        wxString made(qzrt::stdWide(name));
        m_madeTempFiles.push_back(made);
        m_frame->m_tempFiles.push_back(made);
        return name;
    }

    // ---- the project
    void openProject(bool cProject = false)
    {
        qzrt::PmResult::_eEnum result = qzrt::PmResult::FileGeneralError;
        m_frame->m_projectManager.newProject(text(m_project + "/p.qzp"), cProject, *m_environment.get(), result);
        ASSERT_EQ(result, qzrt::PmResult::Success);
        m_frame->m_projectOpen = true;
        m_frame->UpdateMenusAndToolbars();
    }
    wxString addSource(const wxString& name, const std::string& content = "class X\n")
    {
        wxString path = m_project + "/" + name;
        writeFile(path, content);
        m_frame->m_projectManager.addFileToProject(text(path));
        return path;
    }
    void setOption(OptionId::_eEnum id, const wxString& value, const wxString* file = nullptr)
    {
        bool changed = false;
        qzrt::_eSeq<wchar_t> name = file != nullptr ? text(*file) : qzrt::_eSeq<wchar_t>();
        m_frame->m_projectManager.setOptionStringActive(id, OptionType::All, text(value), true,
                                                       file != nullptr ? &name : nullptr, changed);
    }
    // A C project whose compiler (the first definition) runs `preprocessor`
    // ("" for none).
    void useCompilerDefinition(const wxString& preprocessor, const wxString& extraPath = wxString())
    {
        CompilerDefinition definition;
        definition.DisplayName = "cc";
        definition.ExternalPreprocessor = !preprocessor.empty();
        definition.ExecutableFile = preprocessor;
        definition.CommandLine = "$f $o";
        definition.ExtraPath = extraPath;
        useCompilerDefinition(definition);
    }
    // The same with a definition of the test's own.
    void useCompilerDefinition(CompilerDefinition definition)
    {
        ASSERT_TRUE(AllocCompilerIndex(definition));
        m_compilerIndex = definition.index;
        bool changed = false;
        m_frame->m_projectManager.setOptionInt(OptionId::CCompilerIndex, OptionType::All, definition.index, nullptr,
                                               changed);
    }

    static qzrt::_eSeq<wchar_t> text(const wxString& value) { return qzrt::runtimeString(value.ToStdWstring()); }
    // Begins a batch over "Default configuration" and "Release", as the batch
    // dialog leaves it.
    void beginBatchOfBoth()
    {
        qzrt::ProjectManager& pm = m_frame->m_projectManager;
        pm.beginBatch();
        pm.addBatchConfig(text("Default configuration"));
        pm.addBatchConfig(text("Release"));
        pm.nextBatchConfig();
    }

    // ---- running
    void script(const std::string& text) { writeFile(m_root + "/script", text); }
    wxString results() const { return m_frame->m_results->GetValue(); }
    bool jobOver() const { return !m_frame->m_invocationSet && !m_frame->m_jobActive; }
    // Starts the request and turns the event loop until the job (or batch)
    // has ended.
    void runJob(const std::function<void()>& start, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        start();
        ASSERT_TRUE(RunUntil([&] { return jobOver(); }, timeout));
        EXPECT_FALSE(m_frame->m_jobRunning);
    }
    void build() { runJob([&] { m_frame->StartBuild(); }); }
    void check() { runJob([&] { m_frame->StoreJobRequest(qzrt::InvocationInfo(OptionType::Check, true)); }); }
    void command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        m_frame->GetEventHandler()->ProcessEvent(event);
    }
    void stopWhen(const std::function<bool()>& ready)
    {
        ASSERT_TRUE(RunUntil([&] { return m_frame->m_jobActive && m_frame->m_processRunner->IsRunning() && ready(); },
                             std::chrono::seconds(30)));
        command(IdStop);
    }
    bool resultsHave(const wxString& part) const { return results().find(part) != wxString::npos; }
    std::vector<wxString> boxes() const
    {
        std::vector<wxString> seen;
        for (const qztest::SeenDialog& dialog : qztest::SeenDialogs())
            seen.push_back(dialog.message);
        return seen;
    }
    // No folder of moved generated files is left in the home folder.
    bool homeIsEmpty() const
    {
        wxDir dir(m_home);
        wxString name;
        return dir.IsOpened() && !dir.GetFirst(&name, ".qzgui-moved-*", wxDIR_DIRS | wxDIR_FILES | wxDIR_HIDDEN);
    }
    // The names of the files set aside in `folder` that are still there.
    static std::vector<wxString> keptFiles(const wxString& folder)
    {
        std::vector<wxString> names;
        wxDir dir(folder);
        wxString name;
        for (bool more = dir.IsOpened() && dir.GetFirst(&name, "*.qzgui-kept-*", wxDIR_FILES | wxDIR_HIDDEN); more;
             more = dir.GetNext(&name))
            names.push_back(name);
        return names;
    }
    bool tempFilesGone() const
    {
        for (const wxString& file : m_madeTempFiles)
            if (exists(file))
                return false;
        return true;
    }

    QzGuiFrame* m_frame = nullptr;
    wxString m_project, m_bin;
    qzrt::_eHndl<qzrt::Environment> m_environment;
    qzrt::GuiServices* m_previousServices = nullptr;
    std::vector<wxString> m_madeTempFiles;
    int m_stopQuestions = 0;
    int m_compilerIndex = -1;  // of the last definition the project was given
    qzrt::DialogButtonChoice::_eEnum m_stopAnswer = qzrt::DialogButtonChoice::IdAbort;
};

// ---- one build -----------------------------------------------------------------

TEST_F(JobsTest, BuildRunsTheToolOverItsResponseFileAndCompletes)
{
    openProject();
    wxString source = addSource("Stack.qz");
    script("[qzc]\nsources\ncwd\n");
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    build();
    // The sources line shows the response file existed while the tool ran.
    EXPECT_EQ(results(), wxString(kBanner) + "source: " + source + "\n" + m_project + "\n"
                             + "Tessivar: Job completed with no problems detected.\n\n");
    ASSERT_EQ(m_madeTempFiles.size(), 1u);
    EXPECT_TRUE(m_madeTempFiles[0].AfterLast('/').StartsWith("tvfiles_"));
    EXPECT_TRUE(tempFilesGone());
    EXPECT_TRUE(m_frame->m_tempFiles.empty());
    EXPECT_EQ(m_frame->m_worstExitCode, 0);
    // The next job clears the Results window first.
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    build();
    EXPECT_EQ(results().Freq('-'), wxString(kBanner).Freq('-'));
}

// Exit codes of the runs of one job, one row per case.
TEST_F(JobsTest, ExitCodesOfTheRunsDecideTheEnding)
{
    struct Case {
        const char* name;
        OptionType::_eEnum kind;
        const char* codes;     // exitnth codes, one per run
        int files;             // three files get one task each
        const char* postBuild; // shell command, or null
        const char* expected;  // the Results text after the banner
        const char* box;
    };
    const Case cases[] = {
        {"check warns then clean", OptionType::Check, "1 0", 2, nullptr,
         "Tessivar: Job completed but warnings were detected!\n\n", "Job completed but warnings were detected!"},
        {"build warns then clean", OptionType::Build, "1 0", 2, nullptr,
         "Tessivar: Job completed but warnings were generated!\n\n", "Job completed but warnings were generated!"},
        {"build with post-build", OptionType::Build, "1 0", 2, "echo post",
         "Tessivar: Starting post-build step...\npost\nTessivar: Job completed but warnings were generated!\n\n",
         "Job completed but warnings were generated!"},
        {"error in the first of three", OptionType::Check, "2 0", 3, nullptr,
         "Tessivar: Job completed, but errors were detected!\n\n", "Job completed, but errors were detected!"},
        {"errors skip the post-build", OptionType::Build, "0 2", 2, "echo post",
         "Tessivar: Job completed, but errors were detected!\n\n", "Job completed, but errors were detected!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openProject();
        wxString first;
        for (int i = 0; i < c.files; ++i) {
            wxString file = addSource(wxString::Format("F%d.qz", i));
            if (i == 0)
                first = file;
        }
        // A file with options of its own gives every file a task of its own.
        setOption(OptionId::SetIndentAmount, "4", &first);
        if (c.postBuild != nullptr)
            setOption(OptionId::QZpostbuildFile, c.postBuild);
        wxString counter = m_root + "/runs";
        wxRemoveFile(counter);
        script(std::string("[qzc]\nexitnth ") + counter.utf8_string() + " " + c.codes + "\n");
        ExpectDialog(c.box, wxID_OK);
        runJob([&] { m_frame->StoreJobRequest(qzrt::InvocationInfo(c.kind, true)); });
        EXPECT_EQ(results(), wxString(kBanner) + c.expected);
        EXPECT_EQ(lineCount(counter), c.files);
        EXPECT_EQ(boxes().back(), c.box);
        m_frame->m_projectManager.closeProject();
    }
}

TEST_F(JobsTest, ToolKilledBySignalIsAnErrorRun)
{
    openProject();
    addSource("A.qz");
    script("[qzc]\nline partial\nsignal 11\n");
    ExpectDialog("Job completed, but errors were detected!", wxID_OK);
    check();
    EXPECT_EQ(results(), wxString(kBanner) + "partial\nTessivar: The compiler/verifier was ended by signal 11.\n"
                             + "Tessivar: Job completed, but errors were detected!\n\n");
    EXPECT_EQ(m_frame->m_worstExitCode, 2);
}

TEST_F(JobsTest, ShowCommandLinesWritesTheToolsCommandFirst)
{
    openProject();
    addSource("A.qz");
    script("[qzc]\nline output\n");
    WriteConfigBool(SettingsKey::ShowCommandLines, true);
    ExpectDialog("no problems", wxID_OK);
    check();
    wxString text = results().Mid(wxString(kBanner).length());
    EXPECT_TRUE(text.StartsWith("Tessivar: Running " + m_bin + "/qzc ")) << text;
    wxString running = text.BeforeFirst('\n');
    EXPECT_TRUE(running.Contains(" -@=\"" + m_root + "/tmp/tvfiles_")) << running;
    EXPECT_TRUE(text.AfterFirst('\n').StartsWith("output\n"));

    WriteConfigBool(SettingsKey::ShowCommandLines, false);
    ExpectDialog("no problems", wxID_OK);
    check();
    EXPECT_FALSE(resultsHave("Running"));
}

TEST_F(JobsTest, RepeatModeRunsUntilStopped)
{
    openProject();
    addSource("A.qz");
    addSource("B.qz");
    wxString counter = m_root + "/runs";
    script("[qzc]\nexitnth " + counter.utf8_string() + " 0\n");
    m_frame->m_repeatMode = true;
    ExpectDialog("Job stopped by user.", wxID_OK);
    runJob([&] {
        m_frame->StartReBuildAll();
        stopWhen([&] { return lineCount(counter) >= 5; });
    });
    EXPECT_TRUE(results().EndsWith("\nTessivar: Job stopped by user.\n\n")) << results();
    EXPECT_FALSE(resultsHave("completed"));
}

TEST_F(JobsTest, CVerifierProjectMovesNoFiles)
{
    openProject(true);
    useCompilerDefinition("");
    wxString source = addSource("a.c", "int x;\n");
    writeFile(m_project + "/a.cpp", "old");
    script("[qzc]\nline checked\n");
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    check();
    EXPECT_EQ(results(), wxString(kBanner) + "checked\nTessivar: Job completed with no problems detected.\n\n");
    EXPECT_EQ(readFile(m_project + "/a.cpp"), "old");
    EXPECT_TRUE(homeIsEmpty());
}

// ---- pre-build and post-build commands -------------------------------------------

TEST_F(JobsTest, PreAndPostBuildExitCodes)
{
    struct Case {
        OptionId::_eEnum option;
        const char* command;
        const char* expected;  // after the banner
        const char* box;
    };
    const Case cases[] = {
        {OptionId::QZprebuildFile, "echo pre",
         "Tessivar: Starting pre-build step...\npre\ncompiled\nTessivar: Job completed with no problems detected.\n\n",
         "Job completed with no problems detected."},
        {OptionId::QZprebuildFile, "echo pre; exit 3",
         "Tessivar: Starting pre-build step...\npre\n"
         "Tessivar: Job terminated because pre-build step returned exit code 3!\n\n",
         "Job terminated because pre-build step returned exit code 3!"},
        {OptionId::QZprebuildFile, "kill -9 $$",
         "Tessivar: Starting pre-build step...\n"
         "Tessivar: Job terminated because pre-build step returned exit code -9!\n\n",
         "Job terminated because pre-build step returned exit code -9!"},
        {OptionId::QZpostbuildFile, "echo post",
         "compiled\nTessivar: Starting post-build step...\npost\n"
         "Tessivar: Job completed with no problems detected.\n\n",
         "Job completed with no problems detected."},
        {OptionId::QZpostbuildFile, "exit 3",
         "compiled\nTessivar: Starting post-build step...\n"
         "Tessivar: Job completed, but post-build step returned exit code 3!\n\n",
         "Job completed, but post-build step returned exit code 3!"},
        {OptionId::QZpostbuildFile, "kill -9 $$",
         "compiled\nTessivar: Starting post-build step...\n"
         "Tessivar: Job completed, but post-build step returned exit code -9!\n\n",
         "Job completed, but post-build step returned exit code -9!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        openProject();
        addSource("A.qz");
        setOption(c.option, c.command);
        script("[qzc]\nline compiled\n");
        ExpectDialog(c.box, wxID_OK);
        runJob([&] { m_frame->StartReBuildAll(); });
        EXPECT_EQ(results(), wxString(kBanner) + c.expected);
        m_frame->m_projectManager.closeProject();
    }
}

TEST_F(JobsTest, StopDuringEachStep)
{
    struct Case {
        const char* name;
        OptionId::_eEnum option;
        const char* command;
    };
    const Case cases[] = {
        {"pre-build", OptionId::QZprebuildFile, "echo waiting; exec sleep 60"},
        {"compiler", OptionId::SetIndentAmount, nullptr},
        {"post-build", OptionId::QZpostbuildFile, "echo waiting; exec sleep 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openProject();
        addSource("A.qz");
        if (c.command != nullptr)
            setOption(c.option, c.command);
        script(c.command != nullptr ? "[qzc]\nline compiled\n" : "[qzc]\nline waiting\nready\n");
        ExpectDialog("Job stopped by user.", wxID_OK);
        runJob([&] {
            m_frame->StartReBuildAll();
            stopWhen([&] { return resultsHave("waiting\n"); });
        });
        EXPECT_TRUE(results().EndsWith("\n\nTessivar: Job stopped by user.\n\n")) << results();
        EXPECT_FALSE(resultsHave("completed"));
        EXPECT_FALSE(m_frame->m_stopRequested);
        EXPECT_TRUE(tempFilesGone());
        m_frame->m_projectManager.closeProject();
    }
}

TEST_F(JobsTest, VariablesAsThePreBuildCommandSeesThem)
{
    struct Case {
        const char* jdk;
        const char* cppLib;
        const char* buildPath;  // setting
        const char* inherited;  // QZ_BUILD_PATH before the job, or null
        const char* expected;
    };
    const Case cases[] = {
        {"/opt/jdk/bin", "", "", "/kept/",
         "QZ_PACKAGE_NAME=pkg.x\nQZ_CPP_INCLUDE_PATH=/inc\nQZ_CPP_LIB_PATH=\nQZ_JAVA_LIB_PATH=/java\n"
         "QZ_JDK_BIN_PATH=/opt/jdk/bin/\nQZ_BUILD_PATH=/kept/\n"},
        {"C:\\jdk\\", "/lib", "/msb", nullptr,
         "QZ_PACKAGE_NAME=pkg.x\nQZ_CPP_INCLUDE_PATH=/inc\nQZ_CPP_LIB_PATH=/lib\nQZ_JAVA_LIB_PATH=/java\n"
         "QZ_JDK_BIN_PATH=C:\\jdk\\\nQZ_BUILD_PATH=/msb/\n"},
        {"", "", "", nullptr,
         "QZ_PACKAGE_NAME=pkg.x\nQZ_CPP_INCLUDE_PATH=/inc\nQZ_CPP_LIB_PATH=\nQZ_JAVA_LIB_PATH=/java\n"
         "QZ_JDK_BIN_PATH is not set\nQZ_BUILD_PATH is not set\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jdk);
        ::unsetenv("QZ_JDK_BIN_PATH");
        if (c.inherited != nullptr)
            ::setenv("QZ_BUILD_PATH", c.inherited, 1);
        else
            ::unsetenv("QZ_BUILD_PATH");
        WriteConfigString(SettingsKey::JDKbinPath, c.jdk);
        WriteConfigString(SettingsKey::CppLibPath, c.cppLib);
        WriteConfigString(SettingsKey::MSBuildPath, c.buildPath);
        WriteConfigString(SettingsKey::CppIncludePath, "/inc");
        WriteConfigString(SettingsKey::JavaLibPath, "/java");
        openProject();
        addSource("A.qz");
        setOption(OptionId::SetJavaPkgName, "pkg.x");
        setOption(OptionId::QZprebuildFile, "'" + m_bin + "/envtool'");
        script("[envtool]\nenv QZ_PACKAGE_NAME QZ_CPP_INCLUDE_PATH QZ_CPP_LIB_PATH QZ_JAVA_LIB_PATH "
               "QZ_JDK_BIN_PATH QZ_BUILD_PATH\n[qzc]\n");
        ExpectDialog("no problems", wxID_OK);
        runJob([&] { m_frame->StartReBuildAll(); });
        EXPECT_EQ(results(), wxString(kBanner) + "Tessivar: Starting pre-build step...\n" + c.expected
                                 + "Tessivar: Job completed with no problems detected.\n\n");
        m_frame->m_projectManager.closeProject();
    }
    for (const char* name : {"QZ_PACKAGE_NAME", "QZ_CPP_INCLUDE_PATH", "QZ_CPP_LIB_PATH", "QZ_JAVA_LIB_PATH",
                             "QZ_JDK_BIN_PATH", "QZ_BUILD_PATH"})
        ::unsetenv(name);
}

TEST_F(JobsTest, ShellCommandsAreReadByTheShellAndToolArgumentsNever)
{
    // The tool's own path and the library folder hold what a shell would
    // read: each still reaches the tool as one unchanged argument.
    const wxString odd = "we ird;$(touch gotcha)\"q";
    wxString tool = m_bin + "/" + odd;
    ASSERT_EQ(::symlink(QZ_STANDIN, tool.utf8_string().c_str()), 0);
    WriteConfigString(SettingsKey::Compiler, tool);
    WriteConfigString(SettingsKey::BuiltinFilePath, "/opt/" + odd);
    WriteConfigBool(SettingsKey::ShowCommandLines, true);
    openProject();
    addSource("A.qz");
    setOption(OptionId::QZprebuildFile, "echo \"a  b\"; echo $(echo sub) 'x;y'");
    script("[*]\nargs\n");
    ExpectDialog("no problems", wxID_OK);
    runJob([&] { m_frame->StartReBuildAll(); });
    EXPECT_TRUE(resultsHave("Tessivar: Running echo \"a  b\"; echo $(echo sub) 'x;y'\na  b\nsub x;y\n")) << results();
    EXPECT_TRUE(resultsHave("\narg[0]=" + tool + "\n")) << results();
    EXPECT_TRUE(resultsHave("/opt/" + odd + "/")) << results();
    EXPECT_FALSE(exists(m_project + "/gotcha"));
    EXPECT_FALSE(exists(m_root + "/gotcha"));
}

// ---- preprocessing -------------------------------------------------------------

class PreprocessTest : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        openProject(true);
        useCompilerDefinition(m_bin + "/cpp1", "/opt/cc/bin");
        for (const char* name : {"a.c", "b.c", "d.c"})
            m_sources.push_back(addSource(name, "int x;\n"));
    }
    wxString runningLine(int i) const
    {
        return "Tessivar: Running: " + m_bin + "/cpp1 " + m_sources[i] + " " + output(i) + "\n";
    }
    wxString output(int i) const { return m_sources[i].BeforeLast('.') + ".i"; }
    // The stand-in preprocessor's script part that writes its output.
    static std::string writesOutput() { return "writeto 2 int x;\n"; }
    std::vector<wxString> m_sources;
    SavedVariable m_path{"PATH"};
};

TEST_F(PreprocessTest, EachFileRunsInTurnWithTheExtendedPath)
{
    ::setenv("PATH", "/usr/bin:/bin", 1);
    script("[cpp1]\nenv PATH\n" + writesOutput() + "[qzc]\nline compiled\n");
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    check();
    wxString seen = "PATH=/usr/bin:/bin:/opt/cc/bin\n";
    EXPECT_EQ(results(), wxString(kBanner) + runningLine(0) + seen + runningLine(1) + seen + runningLine(2) + seen
                             + "compiled\nTessivar: Job completed with no problems detected.\n\n");
    EXPECT_STREQ(std::getenv("PATH"), "/usr/bin:/bin");
}

TEST_F(PreprocessTest, WithoutPathTheChildGetsTheExtraFolderOnly)
{
    ::unsetenv("PATH");
    script("[cpp1]\nenv PATH\n" + writesOutput() + "[qzc]\n");
    ExpectDialog("no problems", wxID_OK);
    check();
    EXPECT_TRUE(resultsHave(runningLine(0) + "PATH=/opt/cc/bin\n")) << results();
    EXPECT_EQ(std::getenv("PATH"), nullptr);
}

TEST_F(PreprocessTest, AFailingFileStopsTheRest)
{
    wxString counter = m_root + "/runs";
    script("[cpp1]\nline pp\n" + writesOutput() + "exitnth " + counter.utf8_string() + " 0 5\n[qzc]\nline compiled\n");
    const wxString said = "Job terminated because preprocessing " + m_sources[1] + " returned exit code 5 (preprocessor "
                          + m_bin + "/cpp1 of compiler 'cc')!";
    ExpectDialog(said, wxID_OK);
    check();
    EXPECT_EQ(results(), wxString(kBanner) + runningLine(0) + "pp\n" + runningLine(1) + "pp\n" + "Tessivar: " + said
                             + "\n\n");
    EXPECT_EQ(lineCount(counter), 2);

    // One killed by a signal is named with the signal.
    script("[cpp1]\nsignal 9\n");
    m_frame->ClearResults();
    const wxString killed = "Job terminated because preprocessing " + m_sources[0]
                            + " was ended by signal 9 (preprocessor " + m_bin + "/cpp1 of compiler 'cc')!";
    ExpectDialog(killed, wxID_OK);
    check();
    EXPECT_EQ(results(), wxString(kBanner) + runningLine(0) + "Tessivar: " + killed + "\n\n");
}

TEST_F(PreprocessTest, AFailedPreprocessingCountsAsAnErrorInABatch)
{
    qzrt::ProjectManager& pm = m_frame->m_projectManager;
    pm.copyConfig(pm.getActiveConfigName(), text("Release"));
    beginBatchOfBoth();
    // The first file fails in the first configuration only.
    wxString counter = m_root + "/runs";
    script("[cpp1]\n" + writesOutput() + "exitnth " + counter.utf8_string() + " 5 0\n[qzc]\nline compiled\n");
    ExpectDialog("Batch job completed but errors occurred", wxID_OK);
    runJob([&] { m_frame->StartBatchBuild(1); });
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(resultsHave("Tessivar: Job terminated because preprocessing " + m_sources[0]
                            + " returned exit code 5 (preprocessor " + m_bin + "/cpp1 of compiler 'cc')!\n\n"
                            "--------------------Configuration: Release--------------------\n"))
        << results();
    EXPECT_TRUE(results().EndsWith("compiled\nTessivar: Job completed with no problems detected.\n\n"));
    EXPECT_EQ(lineCount(counter), 4);
    EXPECT_FALSE(pm.isBatchActive());
    EXPECT_EQ(wxString(qzrt::stdWide(pm.getActiveConfigName())), "Default configuration");
}

// A preprocessor that ends with exit code 0 must have written its file in
// this run: one that wrote nothing (with or without the files of an earlier
// run in place) or only some of them stops the job before the compiler, and
// the message names the missing file and the preprocessor.  The files of an
// earlier run are set aside meanwhile, and those not replaced are back under
// their names afterwards.  An old file that cannot be set aside stops the job
// before any preprocessor runs.
TEST_F(PreprocessTest, APreprocessorThatWritesNoOutputStopsTheJob)
{
    struct Case {
        const char* what;
        const char* earlier;  // the content of each file an earlier run left, null none
        std::string script;   // the preprocessor's part
        int runs;             // preprocessor runs shown
        int missing;          // the file whose output is named
        bool directoryInTheWay = false;
        const char* extension = ".i";
    };
    const Case cases[] = {
        {"writes nothing", nullptr, "", 1, 0},
        {"writes nothing over an earlier run's files", "int old;\n", "", 1, 0},
        {"writes the first file only", "int old;\n", "stopifarg /b.c\n" + writesOutput(), 2, 1},
        {"writes all but the last", nullptr, "stopifarg /d.c\n" + writesOutput(), 3, 2},
        {"an old file that is a folder", nullptr, writesOutput(), 0, 2, true},
        // A settings file may hold an extension the dialog refuses: nothing
        // named after the source alone is ever removed.
        {"an extension without its dot", "int old;\n", writesOutput(), 0, 0, false, "x"},
    };
    const wxString plain = m_project + "/ax";  // a file of the name that extension gives
    writeFile(plain, "keep");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompilerDefinition definition;
        definition.DisplayName = "cc";
        definition.ExternalPreprocessor = true;
        definition.ExecutableFile = m_bin + "/cpp1";
        definition.CommandLine = "$f $o";
        definition.PreprocessedExt = c.extension;
        useCompilerDefinition(definition);
        m_frame->ClearResults();
        for (int i = 0; i < 3; ++i) {
            ::rmdir(output(i).utf8_string().c_str());
            ::unlink(output(i).utf8_string().c_str());
            if (c.earlier != nullptr)
                writeFile(output(i), c.earlier);
        }
        if (c.directoryInTheWay) {
            ASSERT_TRUE(wxMkdir(output(c.missing), 0700));
        }
        script("[cpp1]\n" + c.script + "[qzc]\nline compiled\n");
        wxString said = "Job terminated because preprocessing step wrote no " + output(c.missing) + " (preprocessor "
                        + m_bin + "/cpp1 of compiler 'cc')!";
        if (c.directoryInTheWay)
            said = "Job terminated because the old preprocessed file " + output(c.missing)
                   + " could not be set aside: it is a folder!";
        else if (wxString(c.extension) != ".i")
            said = "Job not started!\nThe preprocessor output file extension \"x\" of compiler 'cc' is not valid: "
                   "it must start with \".\" and may not contain \"/\".";
        ExpectDialog(said, wxID_OK);
        check();
        wxString expected = kBanner;
        for (int i = 0; i < c.runs; ++i)
            expected += runningLine(i);
        EXPECT_EQ(results(), expected + "Tessivar: " + said + "\n\n");
        // What this run wrote, else what was there before.
        for (int i = 0; i < 3; ++i) {
            std::string left = i < c.missing && c.runs > 0 ? "int x;" : c.earlier != nullptr ? c.earlier : "";
            EXPECT_EQ(readFile(output(i)), left) << i;
        }
        EXPECT_EQ(readFile(plain), "keep");
        EXPECT_EQ(keptFiles(m_project), std::vector<wxString>());
    }
    ::rmdir(output(2).utf8_string().c_str());
}

// A job stopped or whose project is closed while a preprocessor runs: the
// files an earlier run wrote are back under their names, the very files.  The
// first file's run ended and wrote its file, which stays; the second one's
// wrote its file before it was stopped: both that and the earlier one are
// kept, and the Results window says so.
TEST_F(PreprocessTest, StoppedOrClosedWhilePreprocessingPutsTheEarlierFilesBack)
{
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "project closed" : "stopped");
        if (close) {
            openProject(true);
            bool changed = false;
            m_frame->m_projectManager.setOptionInt(OptionId::CCompilerIndex, OptionType::All, m_compilerIndex,
                                                   nullptr, changed);
            for (const wxString& source : m_sources)
                m_frame->m_projectManager.addFileToProject(text(source));
        }
        std::vector<ino_t> inodes;
        for (int i = 0; i < 3; ++i) {
            writeFile(output(i), "int old;\n");
            struct stat st;
            ASSERT_EQ(::stat(output(i).utf8_string().c_str(), &st), 0);
            inodes.push_back(st.st_ino);
        }
        script("[cpp1]\n" + writesOutput() + "stopifarg /a.c\nline waiting\nready\n[qzc]\nline compiled\n");
        m_frame->ClearResults();
        if (close) {
            m_frame->StoreJobRequest(qzrt::InvocationInfo(OptionType::Check, true));
            ASSERT_TRUE(RunUntil([&] { return resultsHave("waiting\n"); }, std::chrono::seconds(30)));
            ExpectDialog("Project file has not been saved since last change", wxID_NO);
            EXPECT_EQ(m_frame->CloseProject(), 0);
            EXPECT_TRUE(jobOver());
        } else {
            ExpectDialog("Job stopped by user.", wxID_OK);
            runJob([&] {
                m_frame->StoreJobRequest(qzrt::InvocationInfo(OptionType::Check, true));
                stopWhen([&] { return resultsHave("waiting\n"); });
            });
        }
        EXPECT_EQ(readFile(output(0)), "int x;");
        EXPECT_EQ(readFile(output(1)), "int x;");
        EXPECT_EQ(readFile(output(2)), "int old;\n");
        const auto inode = [](const wxString& path) {
            struct stat st;
            return ::stat(path.utf8_string().c_str(), &st) == 0 ? st.st_ino : 0;
        };
        EXPECT_EQ(inode(output(2)), inodes[2]);
        const std::vector<wxString> kept = keptFiles(m_project);
        ASSERT_EQ(kept.size(), 1u);
        const wxString keptPath = m_project + "/" + kept[0];
        EXPECT_TRUE(kept[0].StartsWith("b.i.qzgui-kept-")) << kept[0];
        EXPECT_EQ(readFile(keptPath), "int old;\n");
        EXPECT_EQ(inode(keptPath), inodes[1]);
        if (!close) {
            EXPECT_TRUE(resultsHave("Tessivar: The file that was at " + output(1) + " is kept as " + keptPath + ": "
                                    + output(1) + " was written meanwhile.\n"))
                << results();
        }
        EXPECT_FALSE(resultsHave("compiled")) << results();
        ::unlink(keptPath.utf8_string().c_str());
        qztest::Flush();
    }
}

// Every kind of file the tree's choosers offer as a source or header is one
// no preprocessed file may take.
TEST_F(JobsTest, TheChoosersKindsAreAllTheProjectsOwn)
{
    for (bool cProject : {false, true}) {
        openProject(cProject);
        const wxArrayString parts = wxSplit(m_frame->GetSourceFileWildcard(true), '|');
        ASSERT_GE(parts.size(), 2u);
        for (const wxString& pattern : wxSplit(parts[1], ';')) {
            ASSERT_TRUE(pattern.StartsWith("*.")) << pattern;
            EXPECT_TRUE(IsProjectFileExtension(pattern.Mid(1))) << pattern;
        }
        m_frame->m_projectManager.closeProject();
    }
    EXPECT_TRUE(IsProjectFileExtension(".qzp"));
}

// The real C preprocessor, reached through a link of the stand-in named
// "cppx" that lists the arguments it was given and then runs /usr/bin/cpp
// with them.
class RealPreprocessorTest : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        ASSERT_EQ(::access("/usr/bin/cpp", X_OK), 0) << "the C preprocessor comes with the build tools";
        ASSERT_EQ(::symlink(QZ_STANDIN, (m_bin + "/cppx").utf8_string().c_str()), 0);
        openProject(true);
        CompilerDefinition definition;
        definition.DisplayName = "gcc";
        definition.ExternalPreprocessor = true;
        definition.ExecutableFile = m_bin + "/cppx";
        definition.CommandLine = "$i $d $f -o $o";
        definition.IncludeIntro = "-I";
        definition.IncludeSep = " -I";
        definition.DefineIntro = "-D";
        definition.DefineSep = " -D";
        useCompilerDefinition(definition);
        script("[cppx]\nargs\nexec /usr/bin/cpp\n[qzc]\nsources\n");
    }
    // The preprocessor's arguments as it listed them in the Results window.
    std::vector<std::string> preprocessorArguments() const
    {
        std::vector<std::string> arguments;
        wxArrayString lines = wxSplit(results(), '\n', 0);
        for (const wxString& line : lines)
            if (line.StartsWith("arg[" + wxString::Format("%zu", arguments.size()) + "]="))
                arguments.push_back(line.AfterFirst('=').utf8_string());
        return arguments;
    }
};

// Each include folder and each definition reaches the preprocessor as one
// argument, in order and as typed; cpp shows that they took effect.
TEST_F(RealPreprocessorTest, IncludeFoldersAndDefinitionsReachThePreprocessorAsTyped)
{
    for (const char* folder : {"i1", "i2", "i3", "my inc"}) {
        ASSERT_TRUE(wxMkdir(m_root + "/" + folder, 0700));
        wxString header = wxString(folder).AfterLast(' ');
        writeFile(m_root + "/" + folder + "/" + header + ".h", "int from_" + header.utf8_string() + ";\n");
    }
    const wxString source = addSource("main.c");
    const wxString output = m_project + "/main.i";
    struct Case {
        const char* name;
        std::vector<const char*> folders;  // under the test's root
        const char* definitions;           // the option's text
        std::vector<const char*> defineArguments;
        const char* code;   // after an #include of each folder's header
        const char* shows;  // in the preprocessed file
    };
    const Case cases[] = {
        {"neither", {}, "", {}, "int plain;\n", "int plain;"},
        {"one folder, a name", {"i1"}, "A", {"-DA"}, "#if A != 1\n#error A\n#endif\nint a_is = A;\n",
         "int a_is = 1;"},
        {"three folders, a value", {"i1", "i2", "i3"}, "A=1", {"-DA=1"}, "#if A != 1\n#error A\n#endif\n",
         "int from_i3;"},
        {"a folder with a blank, a quoted value", {"my inc"}, "B=\"x y\"", {"-DB=\"x y\""},
         "#ifndef B\n#error B\n#endif\nconst char* b = B;\n", "const char* b = \"x y\";"},
        {"two lines", {}, "A=1\nB=2", {"-DA=1", "-DB=2"}, "#if A != 1 || B != 2\n#error A B\n#endif\nint s = A + B;\n",
         "int s = 1 + 2;"},
        {"an empty line between", {}, "A=1\n\nB=2\n", {"-DA=1", "-DB=2"},
         "#if A != 1 || B != 2\n#error A B\n#endif\nint s = A + B;\n", "int s = 1 + 2;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxString folders;
        std::string code;
        std::vector<std::string> expected{(m_bin + "/cppx").utf8_string()};
        for (const char* folder : c.folders) {
            folders += (folders.empty() ? "" : "\n") + m_root + "/" + folder;
            code += "#include \"" + wxString(folder).AfterLast(' ').utf8_string() + ".h\"\n";
            expected.push_back(("-I" + m_root + "/" + folder).utf8_string());
        }
        expected.push_back("-D__JQX__");
        for (const char* argument : c.defineArguments)
            expected.push_back(argument);
        for (const wxString& tail : {source, wxString("-o"), output})
            expected.push_back(tail.utf8_string());
        writeFile(source, code + c.code);
        ::unlink(output.utf8_string().c_str());
        setOption(OptionId::IncludeDirs, folders);
        setOption(OptionId::PreprocessorDefs, c.definitions);

        ExpectDialog("Job completed with no problems detected.", wxID_OK);
        check();
        EXPECT_EQ(preprocessorArguments(), expected) << results();
        const std::string preprocessed = readFile(output);
        EXPECT_NE(preprocessed.find(c.shows), std::string::npos) << preprocessed;
        for (const char* folder : c.folders)
            EXPECT_NE(preprocessed.find("int from_" + wxString(folder).AfterLast(' ').utf8_string() + ";"),
                      std::string::npos)
                << folder;
        EXPECT_TRUE(resultsHave("source: " + output + "\n")) << results();
    }
}

// Two files of a job that would write one preprocessed file: the job does
// not start, so the tool never sees one of them unreported.
TEST_F(RealPreprocessorTest, FilesSharingAPreprocessedFileStopTheJobBeforeAnythingRuns)
{
    ASSERT_TRUE(wxMkdir(m_project + "/a", 0700));
    ASSERT_TRUE(wxMkdir(m_project + "/b", 0700));
    struct Case {
        const char* name;
        std::vector<const char*> files;
        const char* clash;  // the Results window's lines, $ standing for the project folder; null: it runs
    };
    const Case cases[] = {
        {"a source and its header", {"main.c", "main.h"}, "$/main.c and $/main.h would both be preprocessed into $/main.i."},
        {"C and C++ sources", {"a/x.c", "a/x.cpp"}, "$/a/x.c and $/a/x.cpp would both be preprocessed into $/a/x.i."},
        {"distinct outputs", {"main.c", "util.h"}, nullptr},
        {"one name in two folders", {"a/y.c", "b/y.c"}, nullptr},
    };
    const wxString marker = m_root + "/prebuilt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame->m_projectManager.closeProject();
        openProject(true);
        bool changed = false;
        m_frame->m_projectManager.setOptionInt(OptionId::CCompilerIndex, OptionType::All, m_compilerIndex, nullptr,
                                               changed);
        setOption(OptionId::QZprebuildFile, "touch '" + marker + "'");
        std::vector<wxString> sources, outputs;
        for (const char* file : c.files) {
            sources.push_back(addSource(file, "int v;\n"));
            outputs.push_back(sources.back().BeforeLast('.') + ".i");
            ::unlink(outputs.back().utf8_string().c_str());
        }
        ::unlink(marker.utf8_string().c_str());
        if (c.clash != nullptr) {
            wxString lines = wxString(c.clash);
            lines.Replace("$", m_project);
            ExpectDialog("Job not started!\n" + lines, wxID_OK);
            check();
            EXPECT_EQ(results(), wxString(kBanner) + "Tessivar: Job not started!\n" + lines + "\n\n");
            EXPECT_FALSE(exists(marker));
            for (const wxString& file : outputs)
                EXPECT_FALSE(exists(file)) << file;
        } else {
            ExpectDialog("Job completed with no problems detected.", wxID_OK);
            check();
            EXPECT_TRUE(exists(marker));
            for (std::size_t i = 0; i < sources.size(); ++i) {
                EXPECT_TRUE(resultsHave("Running: " + m_bin + "/cppx -D__JQX__ " + sources[i] + " -o " + outputs[i]
                                        + "\n"))
                    << results();
                EXPECT_NE(readFile(outputs[i]).find("int v;"), std::string::npos) << outputs[i];
                EXPECT_TRUE(resultsHave("source: " + outputs[i] + "\n")) << results();
            }
        }
    }
}

// In a batch the refused configuration counts as failed and the next one
// still runs.
TEST_F(RealPreprocessorTest, FilesSharingAPreprocessedFileFailTheirBatchConfiguration)
{
    addSource("main.c", "int v;\n");
    addSource("main.h", "int w;\n");
    qzrt::ProjectManager& pm = m_frame->m_projectManager;
    pm.copyConfig(pm.getActiveConfigName(), text("Release"));
    beginBatchOfBoth();
    ExpectDialog("Batch job completed but errors occurred", wxID_OK);
    runJob([&] { m_frame->StartBatchBuild(1); });
    EXPECT_EQ(boxes().size(), 1u);
    const wxString refusal = "Tessivar: Job not started!\n" + m_project + "/main.c and " + m_project
                             + "/main.h would both be preprocessed into " + m_project + "/main.i.\n\n";
    EXPECT_EQ(results(), wxString(kBanner) + refusal + "--------------------Configuration: Release--------------------\n"
                             + refusal);
    EXPECT_FALSE(exists(m_project + "/main.i"));
    EXPECT_FALSE(pm.isBatchActive());
}

// ---- files at the preprocessed files' names -------------------------------------

// C projects whose compiler runs the real cpp, one that fails or one that is
// not there, checked with F6 or from the tree's menu for one file: no file of
// the user's is ever removed or cut by a job.
class OutputNamesTest : public JobsTest {
protected:
    enum Preprocessor { RealCpp, Failing, Missing };
    void SetUp() override
    {
        JobsTest::SetUp();
        ASSERT_EQ(::access("/usr/bin/cpp", X_OK), 0) << "the C preprocessor comes with the build tools";
        ASSERT_EQ(::symlink(QZ_STANDIN, (m_bin + "/cppx").utf8_string().c_str()), 0);
        script("[cppx]\nexec /usr/bin/cpp\n[cpp1]\nline failing\nexit 1\n[qzc]\nsources\n");
    }
    wxString executable(Preprocessor preprocessor) const
    {
        return preprocessor == RealCpp ? m_bin + "/cppx" : preprocessor == Failing ? m_bin + "/cpp1" : m_root + "/none/cpp";
    }
    void useCompiler(Preprocessor preprocessor, const wxString& extension)
    {
        CompilerDefinition definition;
        definition.DisplayName = "cc";
        definition.ExternalPreprocessor = true;
        definition.ExecutableFile = executable(preprocessor);
        definition.CommandLine = preprocessor == RealCpp ? "$f -o $o" : "$f $o";
        definition.PreprocessedExt = extension;
        useCompilerDefinition(definition);
    }
    // A new C project in `folder` (made here) holding main.c and util.c
    // (which includes util.h) and the `listed` files, added through the
    // window so that the tree shows them; `others` are written beside them.
    void makeProject(const wxString& folder, const std::vector<std::pair<wxString, std::string>>& files,
                     const std::vector<wxString>& listed, const wxString& projectName = "p.qzp")
    {
        ASSERT_TRUE(wxMkdir(folder, 0700));
        m_folder = folder;
        writeFile(folder + "/main.c", "int main_value;\n");
        writeFile(folder + "/util.c", "#include \"util.h\"\nint util_value = U;\n");
        writeFile(folder + "/util.h", "#define U 1\n");
        for (const auto& file : files)
            writeFile(folder + "/" + file.first, file.second);
        qzrt::PmResult::_eEnum result = qzrt::PmResult::FileGeneralError;
        m_frame->m_projectManager.newProject(text(folder + "/" + projectName), true, *m_environment.get(), result);
        ASSERT_EQ(result, qzrt::PmResult::Success);
        m_frame->m_projectOpen = true;
        m_frame->m_filesControl->Clear();
        wxArrayString paths;
        for (const char* name : {"main.c", "util.c"})
            paths.push_back(folder + "/" + name);
        for (const wxString& name : listed)
            paths.push_back(folder + "/" + name);
        m_frame->AddFiles(paths);
        m_frame->UpdateMenusAndToolbars();
    }
    // Check of the whole project (F6), or of `name` alone from the tree.
    void checkAll() { runJob([&] { command(IdCheck); }); }
    void checkFromTree(const wxString& name)
    {
        FilesControl& tree = *m_frame->m_filesControl;
        wxTreeItemId item;
        std::function<void(const wxTreeItemId&)> search = [&](const wxTreeItemId& parent) {
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk() && !item.IsOk();
                 child = tree.GetNextChild(parent, cookie)) {
                if (tree.GetItemText(child) == name)
                    item = child;
                else
                    search(child);
            }
        };
        search(tree.GetRootItem());
        ASSERT_TRUE(item.IsOk()) << name;
        tree.UnselectAll();
        tree.SelectItem(item, true);
        qztest::OnNextPopup([](const std::vector<qztest::PopupEntry>&) { return int(IdFilesPopupCheck); });
        runJob([&] {
            wxTreeEvent event(wxEVT_TREE_ITEM_MENU, &tree, item);
            tree.GetEventHandler()->ProcessEvent(event);
        });
    }
    // Every file of the folder with its bytes.
    static std::map<wxString, std::string> contents(const wxString& folder)
    {
        std::map<wxString, std::string> files;
        wxDir dir(folder);
        wxString name;
        for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); more;
             more = dir.GetNext(&name))
            files[name] = readFile(folder + "/" + name);
        return files;
    }
    static ino_t inodeOf(const wxString& path)
    {
        struct stat st;
        return ::lstat(path.utf8_string().c_str(), &st) == 0 ? st.st_ino : 0;
    }
    wxString inFolder(const char* text) const
    {
        wxString result = text;
        result.Replace("$", m_folder);
        return result;
    }
    wxString m_folder;
};

TEST_F(OutputNamesTest, UserFilesAtTheOutputNamesAreNeverRemovedOrCut)
{
    struct Row {
        const char* what;
        const char* extension;
        std::vector<std::pair<wxString, std::string>> files;  // the user's, beside the sources
        std::vector<wxString> listed;                          // of them, those in the project
        const char* refusal;  // the reason the job does not start ($ the folder); null: it runs
    };
    const Row rows[] = {
        {"not listed, of a kind the project holds", ".qz", {{"main.qz", "class Main\n"}, {"util.qz", "class Util\n"}}, {},
         "The preprocessor output file extension \".qz\" of compiler 'cc' is that of the project's own files: the "
         "preprocessed files would replace them."},
        {"listed", ".i", {{"main.i", "int hand_written;\n"}}, {"main.i"},
         "The preprocessed file for $/main.c would overwrite $/main.i; change the output file extension of compiler "
         "'cc'."},
        {"the project file", ".QZP", {}, {},
         "The preprocessor output file extension \".QZP\" of compiler 'cc' is that of the project's own files"},
        {"a header a source includes", ".h", {}, {},
         "The preprocessor output file extension \".h\" of compiler 'cc' is that of the project's own files"},
        {"not listed, of another kind", ".txt", {{"main.txt", "notes\n"}, {"util.txt", "more notes\n"}}, {}, nullptr},
    };
    const wxString marker = m_root + "/prebuilt";
    int n = 0;
    for (const Row& row : rows)
        for (Preprocessor preprocessor : {RealCpp, Failing, Missing})
            for (bool fromTree : {false, true}) {
                // Where nothing refuses the job, a good run replaces what is at
                // the output names: only runs that fail are shown here (an
                // earlier run's own files, below).
                if (row.refusal == nullptr && preprocessor == RealCpp)
                    continue;
                SCOPED_TRACE(wxString::Format("%s, preprocessor %d, %s", row.what, int(preprocessor),
                                              fromTree ? "one file from the tree" : "F6")
                                 .utf8_string());
                makeProject(m_root + wxString::Format("/c%d", n++), row.files, row.listed,
                            wxString(row.what) == "the project file" ? "main.qzp" : "p.qzp");
                if (HasFatalFailure())
                    return;
                useCompiler(preprocessor, row.extension);
                setOption(OptionId::QZprebuildFile, "touch '" + marker + "'");
                ::unlink(marker.utf8_string().c_str());
                m_frame->ClearResults();
                const std::map<wxString, std::string> before = contents(m_folder);
                wxString said;
                if (row.refusal != nullptr) {
                    said = "Job not started!\n" + inFolder(row.refusal);
                    ExpectDialog(said, wxID_OK);
                } else if (preprocessor == Failing) {
                    said = inFolder("Job terminated because preprocessing $/main.c returned exit code 1 (preprocessor ")
                           + executable(preprocessor) + " of compiler 'cc')!";
                    ExpectDialog(said, wxID_OK);
                }
                if (fromTree)
                    checkFromTree("main.c");
                else
                    checkAll();
                EXPECT_EQ(contents(m_folder), before);
                if (row.refusal != nullptr) {
                    EXPECT_TRUE(resultsHave(said)) << results();
                    EXPECT_FALSE(resultsHave("Running:")) << results();
                    EXPECT_FALSE(exists(marker)) << "nothing runs, not even the pre-build step";
                } else if (preprocessor == Failing) {
                    EXPECT_TRUE(results().EndsWith("Tessivar: " + said + "\n\n")) << results();
                } else {
                    EXPECT_TRUE(qztest::WasLogged(inFolder("Failed to start the C preprocessor ") + executable(preprocessor)
                                                  + inFolder(" of compiler 'cc' for $/main.c!"),
                                                  wxLOG_Error))
                        << results();
                    qztest::ClearLog();
                }
                EXPECT_FALSE(resultsHave("source: ")) << "the compiler never runs";
                qztest::ExpectScriptUsed();
            }
}

// The files an earlier run wrote: a good run replaces them, a failing one
// leaves them as they were (the same files, put back), and a run that wrote
// its file before failing keeps both and says so.
TEST_F(OutputNamesTest, AnEarlierRunsFilesAreReplacedByAGoodRunAndPutBackByAFailingOne)
{
    makeProject(m_root + "/c", {}, {});
    useCompiler(RealCpp, ".i");
    const wxString mainOut = m_folder + "/main.i", utilOut = m_folder + "/util.i";
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    checkAll();
    EXPECT_NE(readFile(mainOut).find("int main_value;"), std::string::npos);
    EXPECT_NE(readFile(utilOut).find("int util_value = 1;"), std::string::npos);
    EXPECT_TRUE(resultsHave("source: " + mainOut + "\n")) << results();

    // A good run replaces them.
    writeFile(m_folder + "/main.c", "int main_changed;\n");
    m_frame->ClearResults();
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    checkFromTree("main.c");
    EXPECT_NE(readFile(mainOut).find("int main_changed;"), std::string::npos) << readFile(mainOut);
    EXPECT_EQ(keptFiles(m_folder), std::vector<wxString>());

    // A failing one puts them back, the very files.
    const std::map<wxString, std::string> before = contents(m_folder);
    const ino_t mainInode = inodeOf(mainOut), utilInode = inodeOf(utilOut);
    useCompiler(Failing, ".i");
    for (bool fromTree : {false, true}) {
        SCOPED_TRACE(fromTree ? "one file from the tree" : "F6");
        ExpectDialog("Job terminated because preprocessing " + m_folder + "/main.c returned exit code 1", wxID_OK);
        if (fromTree)
            checkFromTree("main.c");
        else
            checkAll();
        EXPECT_EQ(contents(m_folder), before);
        EXPECT_EQ(inodeOf(mainOut), mainInode);
        EXPECT_EQ(inodeOf(utilOut), utilInode);
    }

    // One that wrote its file before it failed: that file is not the
    // earlier one, which stays under the name it was set aside with.
    script("[cpp1]\nwriteto 2 partial\nexit 1\n");
    m_frame->ClearResults();
    ExpectDialog("Job terminated because preprocessing " + m_folder + "/main.c returned exit code 1", wxID_OK);
    checkFromTree("main.c");
    EXPECT_EQ(readFile(mainOut), "partial");
    const std::vector<wxString> kept = keptFiles(m_folder);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].StartsWith("main.i.qzgui-kept-")) << kept[0];
    EXPECT_EQ(readFile(m_folder + "/" + kept[0]), before.at("main.i"));
    EXPECT_EQ(inodeOf(m_folder + "/" + kept[0]), mainInode);
    EXPECT_TRUE(resultsHave("Tessivar: The file that was at " + mainOut + " is kept as " + m_folder + "/" + kept[0] + ": "
                            + mainOut + " was written meanwhile.\n"))
        << results();
    EXPECT_EQ(readFile(utilOut), before.at("util.i"));
}

// Another name of a file the job must keep, at a preprocessed file's name:
// refused before anything runs, whatever the name.  A link to a file of no
// concern is set aside as a link, and its target never written.
TEST_F(OutputNamesTest, AnotherNameOfAProjectFileIsRefusedBeforeAnythingRuns)
{
    ASSERT_TRUE(wxMkdir(m_root + "/outside", 0700));
    writeFile(m_root + "/outside/other.c", "int other;\n");
    struct Case {
        const char* what;
        const char* extension;
        const char* projectName;
        std::function<void(const wxString& folder)> make;
        const char* refusal;  // $ the folder, % the preprocessor; null: the job runs
    };
    const wxString root = m_root;
    const Case cases[] = {
        {"a hard link of the source", ".i", "p.qzp",
         [](const wxString& f) { ASSERT_EQ(::link((f + "/main.c").utf8_string().c_str(), (f + "/main.i").utf8_string().c_str()), 0); },
         "The preprocessed file for $/main.c, $/main.i, is that file itself under another name; change the output "
         "file extension of compiler 'cc'."},
        {"a symbolic link to another source", ".i", "p.qzp",
         [](const wxString& f) { ASSERT_EQ(::symlink("util.c", (f + "/main.i").utf8_string().c_str()), 0); },
         "The preprocessed file for $/main.c, $/main.i, is the same file as $/util.c; change the output file "
         "extension of compiler 'cc'."},
        {"another spelling of the source's name", ".i", "p.qzp",
         [](const wxString& f) { ASSERT_EQ(::symlink((f + "/./main.c").utf8_string().c_str(), (f + "/main.i").utf8_string().c_str()), 0); },
         "The preprocessed file for $/main.c, $/main.i, is that file itself under another name"},
        {"the project file by its name", ".prj", "main.prj", [](const wxString&) {},
         "The preprocessed file for $/main.c would overwrite the project file $/main.prj; change the output file "
         "extension of compiler 'cc'."},
        {"a link to the project file", ".i", "p.qzp",
         [](const wxString& f) { ASSERT_EQ(::symlink("p.qzp", (f + "/util.i").utf8_string().c_str()), 0); },
         "The preprocessed file for $/util.c, $/util.i, is the same file as the project file $/p.qzp"},
        {"a link to the preprocessor", ".i", "p.qzp",
         [root](const wxString& f) { ASSERT_EQ(::symlink((root + "/bin/cppx").utf8_string().c_str(), (f + "/main.i").utf8_string().c_str()), 0); },
         "The preprocessed file for $/main.c, $/main.i, is the same file as %, the preprocessor of compiler 'cc'"},
        {"a link to a file of no concern", ".i", "p.qzp",
         [root](const wxString& f) { ASSERT_EQ(::symlink((root + "/outside/other.c").utf8_string().c_str(), (f + "/main.i").utf8_string().c_str()), 0); },
         nullptr},
    };
    int n = 0;
    for (const Case& c : cases)
        for (bool fromTree : {false, true}) {
            SCOPED_TRACE(wxString(c.what) + (fromTree ? ", one file from the tree" : ", F6"));
            makeProject(m_root + wxString::Format("/n%d", n++), {}, {}, c.projectName);
            if (HasFatalFailure())
                return;
            c.make(m_folder);
            if (HasFatalFailure())
                return;
            useCompiler(RealCpp, c.extension);
            m_frame->ClearResults();
            const std::map<wxString, std::string> before = contents(m_folder);
            const std::string outside = readFile(m_root + "/outside/other.c");
            // The link to the project file is util.c's output: a check of
            // main.c alone does not write it.
            if (fromTree && wxString(c.what) == "a link to the project file") {
                ExpectDialog("Job completed with no problems detected.", wxID_OK);
                checkFromTree("main.c");
                EXPECT_EQ(readFile(m_folder + "/util.i"), before.at("util.i"));
                EXPECT_EQ(readFile(m_folder + "/p.qzp"), before.at("p.qzp"));
                continue;
            }
            if (c.refusal != nullptr) {
                wxString said = inFolder(c.refusal);
                said.Replace("%", executable(RealCpp));
                ExpectDialog("Job not started!\n" + said, wxID_OK);
                if (fromTree)
                    checkFromTree("main.c");
                else
                    checkAll();
                EXPECT_EQ(contents(m_folder), before);
                EXPECT_FALSE(resultsHave("Running:")) << results();
            } else {
                ExpectDialog("Job completed with no problems detected.", wxID_OK);
                if (fromTree)
                    checkFromTree("main.c");
                else
                    checkAll();
                struct stat st;
                ASSERT_EQ(::lstat((m_folder + "/main.i").utf8_string().c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself was set aside and is gone";
                EXPECT_NE(readFile(m_folder + "/main.i").find("int main_value;"), std::string::npos);
                EXPECT_EQ(keptFiles(m_folder), std::vector<wxString>());
            }
            EXPECT_EQ(readFile(m_root + "/outside/other.c"), outside);
        }
}

// A case-folding folder gives main.C and main.c one file.
TEST_F(OutputNamesTest, OnACaseFoldingFileSystemTheSourceIsNotItsOwnOutput)
{
    if (::access("/sys/fs/ext4/features/casefold", F_OK) != 0)
        GTEST_SKIP() << "this kernel has no case-folding file system (ext4 without casefold support); the test of "
                        "another name of a source covers the identity check";
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a case-folding file system needs root";
    const std::string image = (m_root + "/casefold.img").utf8_string();
    const std::string mount = (m_root + "/cf").utf8_string();
    ASSERT_TRUE(wxMkdir(m_root + "/cf", 0700));
    const auto run = [](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); };
    if (run("truncate -s 8M '" + image + "' && mkfs.ext4 -q -O casefold '" + image + "' && mount -o loop '" + image
            + "' '" + mount + "' && mkdir '" + mount + "/p' && chattr +F '" + mount + "/p'")
        != 0) {
        run("umount '" + mount + "'");
        GTEST_SKIP() << "no case-folding folder could be made (mkfs.ext4 -O casefold, a loop mount, chattr +F)";
    }
    makeProject(wxString::FromUTF8(mount) + "/p/c", {}, {});
    useCompiler(Failing, ".C");
    const std::map<wxString, std::string> before = contents(m_folder);
    ExpectDialog("Job not started!\n" + inFolder("The preprocessed file for $/main.c, $/main.C, is that file itself"),
                 wxID_OK);
    checkAll();
    EXPECT_EQ(contents(m_folder), before);
    m_frame->m_projectManager.closeProject();
    run("umount '" + mount + "'");
}

// Definitions stored before the dialogs checked them: each is named in the
// Results window at every job, and the job goes on as before.
TEST_F(OutputNamesTest, StoredLinesThatAreNoDefinitionsAreNamedAtEachJob)
{
    makeProject(m_root + "/c", {}, {});
    CompilerDefinition definition;
    definition.DisplayName = "gcc";
    definition.ExternalPreprocessor = true;
    definition.ExecutableFile = m_bin + "/cppx";
    definition.CommandLine = "$d $f -o $o";
    definition.DefineIntro = "-D";
    definition.DefineSep = " -D";
    definition.Definitions = "OK=1\nBAD Y=2";
    useCompilerDefinition(definition);
    setOption(OptionId::PreprocessorDefs, "BAD X=1\n\nGOOD \r");
    const wxString project = m_folder + "/p.qzp";
    const wxString warnings =
        "Tessivar: Warning: line 1 of the definitions of project " + project + " is not a definition: \"BAD X=1\"\n"
        "Tessivar: Warning: line 3 of the definitions of project " + project + " is not a definition: \"GOOD \\r\"\n"
        "Tessivar: Warning: line 2 of the definitions of compiler 'gcc' is not a definition: \"BAD Y=2\"\n";
    for (int job = 0; job < 2; ++job) {
        SCOPED_TRACE(job);
        m_frame->ClearResults();
        ExpectDialog("Job completed with no problems detected.", wxID_OK);
        checkAll();
        EXPECT_TRUE(results().StartsWith(wxString(kBanner) + warnings)) << results();
        // Passed on as they stand: cpp takes "BAD Y=2" as BAD defined as "Y 2".
        EXPECT_NE(readFile(m_folder + "/main.i").find("int main_value;"), std::string::npos);
        EXPECT_TRUE(resultsHave("source: " + m_folder + "/main.i\n")) << results();
    }
    // Without the external preprocessor the compiler gets them: still named.
    definition.ExternalPreprocessor = false;
    useCompilerDefinition(definition);
    m_frame->ClearResults();
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    checkAll();
    EXPECT_TRUE(results().StartsWith(wxString(kBanner) + warnings)) << results();
}

// ---- nothing to do -------------------------------------------------------------

TEST_F(JobsTest, NothingToDoAsksAboutThePostBuildStep)
{
    struct Case {
        const char* name;
        bool askSetting;
        int answer;  // to the question; 0: no question
        const char* expected;
        const char* box;  // or null
    };
    const Case cases[] = {
        {"yes", true, wxID_YES,
         "Tessivar: Nothing to do!\nTessivar: Starting post-build step...\npost\n"
         "Tessivar: Job completed with no problems detected.\n\n",
         "Job completed with no problems detected."},
        {"no", true, wxID_NO, "Tessivar: Nothing to do!\n\n", nullptr},
        {"escape", true, wxID_CANCEL, "Tessivar: Nothing to do!\n\n", nullptr},
        {"never asked", false, 0, "Tessivar: Nothing to do!\n\n", "Nothing to do!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteConfigBool(SettingsKey::AlwaysGivePrePostOption, c.askSetting);
        openProject();
        setOption(OptionId::QZpostbuildFile, "echo post");
        if (c.answer != 0)
            ExpectDialog("Nothing to do. Run post-build step anyway?", c.answer);
        if (c.box != nullptr)
            ExpectDialog(c.box, wxID_OK);
        size_t before = boxes().size();
        runJob([&] { m_frame->StoreJobRequest(qzrt::InvocationInfo(OptionType::Prover)); });
        EXPECT_EQ(results(), wxString(kBanner) + c.expected);
        EXPECT_EQ(boxes().size(), before + (c.answer != 0) + (c.box != nullptr));
        m_frame->m_projectManager.closeProject();
    }
}

TEST_F(JobsTest, NothingToDoInABatch)
{
    for (bool postAlways : {true, false}) {
        SCOPED_TRACE(postAlways);
        openProject();
        setOption(OptionId::QZpostbuildFile, "echo post");
        qzrt::ProjectManager& pm = m_frame->m_projectManager;
        pm.beginBatch();
        pm.addBatchConfig(pm.getActiveConfigName());
        pm.nextBatchConfig();
        m_frame->m_batchPostBuildAlways = postAlways;
        ExpectDialog("Nothing to do in batch job!", wxID_OK);
        size_t before = boxes().size();
        runJob([&] { m_frame->StartBatchBuild(1); });
        EXPECT_EQ(results(), wxString(kBanner)
                                 + (postAlways ? "Tessivar: Nothing to do!\nTessivar: Starting post-build step...\n"
                                                 "post\nTessivar: Job completed with no problems detected.\n\n"
                                               : "Tessivar: Nothing to do!\n\n"));
        EXPECT_EQ(boxes().size(), before + 1);
        EXPECT_FALSE(pm.isBatchActive());
        pm.closeProject();
    }
}

// ---- generated files moved aside -------------------------------------------

class MovedFilesTest : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        openProject();
        addSource("Stack.qz");
        writeFile(m_project + "/Stack.cpp", "old");
        writeFile(m_project + "/Stack_0.hpp", "old");
    }
    // The tool writes new generated files, then ends with `code`.
    void toolWrites(const std::string& then)
    {
        script("[qzc]\ngentext new\ngenerate - .cpp _0.hpp\n" + then + "\n");
    }
    std::string cpp() const { return readFile(m_project + "/Stack.cpp"); }
};

TEST_F(MovedFilesTest, ErrorsGiveTheOldFilesBackOrDeleteThem)
{
    for (bool recover : {true, false}) {
        SCOPED_TRACE(recover);
        writeFile(m_project + "/Stack.cpp", "old");
        WriteConfigBool(SettingsKey::RecoverMovedFilesOnError, recover);
        toolWrites("exit 2");
        ExpectDialog("Job completed, but errors were detected!", wxID_OK);
        runJob([&] { m_frame->StartReBuildAll(); });
        EXPECT_EQ(cpp(), recover ? "old" : "new");
        EXPECT_EQ(readFile(m_project + "/Stack_0.hpp"), recover ? "old" : "new");
        EXPECT_TRUE(homeIsEmpty());
    }
}

TEST_F(MovedFilesTest, StopRecoversWhenTheSettingSaysSo)
{
    WriteConfigBool(SettingsKey::RecoverMovedFilesOnAbort, true);
    toolWrites("line waiting\nready");
    ExpectDialog("Job stopped by user.", wxID_OK);
    runJob([&] {
        m_frame->StartReBuildAll();
        stopWhen([&] { return resultsHave("waiting\n") && !homeIsEmpty(); });
    });
    EXPECT_EQ(cpp(), "old");
    EXPECT_TRUE(homeIsEmpty());
}

TEST_F(MovedFilesTest, StopBuildAnsweredDuringTheBackup)
{
    // The home folder is a file: nothing can be moved there.
    wxString home = m_root + "/homefile";
    writeFile(home, "");
    SavedVariable saved("HOME");
    ::setenv("HOME", home.utf8_string().c_str(), 1);
    toolWrites("exit 0");
    runJob([&] { m_frame->StartReBuildAll(); });
    EXPECT_EQ(m_stopQuestions, 1);
    EXPECT_EQ(results(), wxString(kBanner) + "Tessivar: Build stopped at users request!\n");
    EXPECT_EQ(cpp(), "old");
    EXPECT_TRUE(tempFilesGone());
}

TEST_F(MovedFilesTest, AFailedStartAfterTheBackupDealsWithTheMovedFiles)
{
    wxString tool = m_root + "/not-executable";
    writeFile(tool, "#!/bin/sh\n");
    WriteConfigString(SettingsKey::Compiler, tool);
    WriteConfigBool(SettingsKey::RecoverMovedFilesOnError, true);
    runJob([&] { m_frame->StartReBuildAll(); });
    EXPECT_TRUE(qztest::WasLogged("Failed to start the compiler/verifier!")) << results();
    EXPECT_TRUE(qztest::WasLogged("is not executable"));
    qztest::ClearLog();
    EXPECT_EQ(cpp(), "old");
    EXPECT_TRUE(homeIsEmpty());
    EXPECT_TRUE(tempFilesGone());
}

TEST_F(MovedFilesTest, ClosingTheProjectDuringTheRunEndsTheJob)
{
    toolWrites("line waiting\nready");
    m_frame->StartReBuildAll();
    ASSERT_TRUE(RunUntil([&] { return resultsHave("waiting\n"); }, std::chrono::seconds(30)));
    ExpectDialog("Project file has not been saved since last change", wxID_NO);
    EXPECT_EQ(m_frame->CloseProject(), 0);
    EXPECT_TRUE(jobOver());
    EXPECT_FALSE(m_frame->m_jobRunning);
    EXPECT_TRUE(homeIsEmpty());
    EXPECT_TRUE(tempFilesGone());
    EXPECT_EQ(cpp(), "new");
    qztest::Flush();

    // The next job gets its output and completes.
    openProject();
    addSource("Stack.qz");
    script("[qzc]\nline again\n");
    ExpectDialog("no problems", wxID_OK);
    runJob([&] { m_frame->StartReBuildAll(); });
    EXPECT_EQ(results(), wxString(kBanner) + "again\nTessivar: Job completed with no problems detected.\n\n");
}

TEST_F(MovedFilesTest, ClosingTheProjectBetweenTwoStepsEndsTheJob)
{
    // Two tasks; the project closes while the second one's step waits.
    addSource("Queue.qz");
    writeFile(m_project + "/Queue.cpp", "old");
    wxString stack = m_project + "/Stack.qz";
    setOption(OptionId::SetIndentAmount, "4", &stack);
    toolWrites("exit 0");
    int compilerSteps = 0;
    m_frame->Bind(QZ_EVT_JOB_STEP, [&](wxCommandEvent& event) {
        if (event.GetId() == JobStepStartCompiler && ++compilerSteps == 2) {
            ExpectDialog("Project file has not been saved since last change", wxID_NO);
            EXPECT_EQ(m_frame->CloseProject(), 0);
        }
        event.Skip();
    });
    runJob([&] { m_frame->StartReBuildAll(); });
    EXPECT_EQ(compilerSteps, 2);
    EXPECT_FALSE(m_frame->m_projectOpen);
    EXPECT_TRUE(homeIsEmpty());
    EXPECT_TRUE(tempFilesGone());
    // The first run (Queue) replaced its files, whose old ones were moved
    // aside and are now deleted; the second run never started.
    EXPECT_EQ(readFile(m_project + "/Queue.cpp"), "new");
    EXPECT_EQ(cpp(), "old");
    EXPECT_EQ(qztest::SeenDialogs().size(), 1u);
}

// ---- batch builds --------------------------------------------------------------

class BatchTest : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        openProject();
        addSource("A.qz");
        qzrt::ProjectManager& pm = m_frame->m_projectManager;
        pm.copyConfig(pm.getActiveConfigName(), text("Release"));
    }
    // What the batch dialog does for both configurations.
    void runBatch()
    {
        qzrt::ProjectManager& pm = m_frame->m_projectManager;
        beginBatchOfBoth();
        runJob([&] { m_frame->StartBatchBuild(2); });
        EXPECT_FALSE(pm.isBatchActive());
        EXPECT_EQ(wxString(qzrt::stdWide(pm.getActiveConfigName())), "Default configuration");
    }
};

TEST_F(BatchTest, WarningsThenCleanGiveTheWarningsSummaryOnly)
{
    wxString counter = m_root + "/runs";
    script("[qzc]\nexitnth " + counter.utf8_string() + " 1 0\n");
    ExpectDialog("Batch job completed but warnings were detected", wxID_OK);
    runBatch();
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(results(), wxString(kBanner) + "Tessivar: Job completed but warnings were generated!\n\n"
                             + "--------------------Configuration: Release--------------------\n"
                             + "Tessivar: Job completed with no problems detected.\n\n");
}

TEST_F(BatchTest, AFailureInTheFirstConfigurationStillRunsTheSecond)
{
    struct Case {
        const char* name;
        const char* preBuild;  // in the first configuration only
    };
    const Case cases[] = {
        {"pre-build killed", "kill -9 $$"},
        {"pre-build fails", "exit 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setOption(OptionId::QZprebuildFile, c.preBuild);
        script("[qzc]\nline compiled\n");
        ExpectDialog("Batch job completed but errors occurred", wxID_OK);
        size_t before = boxes().size();
        runBatch();
        EXPECT_TRUE(results().EndsWith("--------------------Configuration: Release--------------------\n"
                                       "compiled\nTessivar: Job completed with no problems detected.\n\n"))
            << results();
        EXPECT_EQ(boxes().size(), before + 1);
        // The next ordinary job shows its own box.
        ExpectDialog("Job terminated because pre-build step", wxID_OK);
        build();
        bool changed = false;
        m_frame->m_projectManager.setOptionActive(OptionId::QZprebuildFile, OptionType::All, false, nullptr, changed);
        qztest::ClearLog();
    }
}

TEST_F(BatchTest, AFailedStartCountsAsAnError)
{
    // The tool cannot start in either configuration.
    WriteConfigString(SettingsKey::Compiler, m_root + "/missing-tool");
    ExpectDialog("Batch job completed but errors occurred", wxID_OK);
    runBatch();
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(resultsHave("Configuration: Release"));
    EXPECT_TRUE(qztest::WasLogged("Failed to start the compiler/verifier!"));
    qztest::ClearLog();
    EXPECT_TRUE(tempFilesGone());
}

TEST_F(BatchTest, TheBatchCommandRunsWhatTheDialogChose)
{
    script("[qzc]\nline compiled\n");
    ClickInside("Batch build manager", {ID_BATCH_ADD_ALL, wxID_OK});
    ExpectDialog("Batch job completed with no problems detected.", wxID_OK);
    runJob([&] { command(IdBatchBuild); });
    EXPECT_EQ(results(), wxString(kBanner) + "compiled\nTessivar: Job completed with no problems detected.\n\n"
                             + "--------------------Configuration: Release--------------------\n"
                             + "compiled\nTessivar: Job completed with no problems detected.\n\n");
    EXPECT_FALSE(m_frame->m_projectManager.isBatchActive());
    EXPECT_EQ(wxString(qzrt::stdWide(m_frame->m_projectManager.getActiveConfigName())), "Default configuration");

    // Cancel starts nothing.
    ClickInside("Batch build manager", {wxID_CANCEL});
    command(IdBatchBuild);
    qztest::Flush();
    EXPECT_TRUE(jobOver());
    EXPECT_FALSE(m_frame->m_projectManager.isBatchActive());
}

TEST_F(JobsTest, CrossReferenceRunsAfterItsDialog)
{
    openProject();
    addSource("A.qz");
    script("[qzc]\nline listed\n");
    ClickInside("Cross reference", {wxID_OK});
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    runJob([&] { command(IdCrossReference); });
    EXPECT_EQ(m_frame->m_invocation.kind, OptionType::Xref);
    EXPECT_EQ(results(), wxString(kBanner) + "listed\nTessivar: Job completed with no problems detected.\n\n");
    EXPECT_FALSE(m_frame->m_openXrefFile);
}

TEST_F(JobsTest, CrossReferenceOutputOpensWhenTheSettingSaysSo)
{
    openProject();
    addSource("A.qz");
    const wxString xref = m_project + "/xref.txt";
    writeFile(xref, "A 1\n");
    WriteConfigBool("AutoOpenXrefFile", true);
    script("[qzc]\nline listed\n");
    ClickInside("Cross reference", {wxID_OK});
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    runJob([&] { command(IdCrossReference); });
    EXPECT_EQ(m_frame->m_editorNotebook->FindPageByFileName(xref), 0);
    EXPECT_FALSE(m_frame->m_openXrefFile);
}

TEST_F(JobsTest, TreePopupRunsOnTheSelectedFilesOnly)
{
    openProject();
    addSource("A.qz");
    const wxString b = m_project + "/B.qz";
    writeFile(b, "class B\n");
    m_frame->AddFiles(wxArrayString(1, &b));
    ASSERT_EQ(m_frame->m_filesControl->GetSelectedFiles(), wxArrayString(1, &b));
    script("[qzc]\nsources\n");
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    runJob([&] { command(IdFilesPopupCheck); });
    EXPECT_TRUE(resultsHave("source: " + b)) << results();
    EXPECT_FALSE(resultsHave("A.qz")) << results();

    // Nothing selected: said in the log, nothing runs.
    m_frame->m_filesControl->UnselectAll();
    command(IdFilesPopupVerify);
    qztest::Flush();
    EXPECT_TRUE(qztest::WasLogged("Internal error: No items selected for right-click action!", wxLOG_Error));
    EXPECT_FALSE(m_frame->m_invocationSet);
    qztest::ClearLog();
}

// ---- start failures ------------------------------------------------------------

TEST_F(JobsTest, StartFailures)
{
    openProject();
    addSource("A.qz");
    WriteConfigString(SettingsKey::Compiler, "");
    ExpectDialog("Installation problem - compiler info missing! Please re-install Tolvan Tessivar.", wxID_OK);
    check();
    WriteConfigString(SettingsKey::Compiler, m_bin + "/qzc");
    WriteConfigString(SettingsKey::BuiltinFilePath, "");
    ExpectDialog("Installation problem - builtin file data missing! Please re-install Tolvan Tessivar.", wxID_OK);
    check();
    EXPECT_EQ(results(), "");
    m_frame->m_projectManager.closeProject();

    // A C project without a compiler definition never starts.
    WriteConfigString(SettingsKey::BuiltinFilePath, "/opt/builtin");
    openProject(true);
    ExpectDialog("No C/C++ compiler configured so cannot start job!", wxID_OK);
    check();
    ASSERT_FALSE(qztest::SeenDialogs().empty());
    EXPECT_EQ(qztest::SeenDialogs().back().title, "No compiler configured");
    EXPECT_EQ(results(), "");
}

// ---- a second job while the messages go in ----------------------------------------

// F7 while a long message list is still going into an open editor, with the
// program's own event loop running (the harness's loop would handle queued
// events itself): the new job's start step runs while the annotations are
// still pending, not after them.
TEST_F(JobsTest, ASecondBuildStartsWhileTheMessagesStillGoIn)
{
    openProject();
    std::string source;
    for (int line = 1; line <= 80; ++line)
        source += "    value := value + " + std::to_string(line) + ";\n";
    const wxString file = addSource("Many.qz", source);
    ASSERT_TRUE(m_frame->m_editorNotebook->OpenFile(file, true));
    // Forty messages on each of the first 75 lines: boxes of forty lines.
    std::string text = "[qzc]\n";
    for (int i = 0; i < 3000; ++i)
        text += "line " + file.utf8_string() + " (" + std::to_string(i % 75 + 1) + ",5): Error! Type mismatch "
                + std::to_string(i) + ", see [Queue.qz (20,9)]\n";
    script(text);
    EditorNotebook& notebook = *m_frame->m_editorNotebook;
    // A message per turn until the job has ended, so that most are still
    // to come when F7 is pressed; slices of the usual length from then on.
    notebook.m_annotationSlice = std::chrono::milliseconds::zero();
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    build();
    ASSERT_TRUE(notebook.AnnotationsPending());
    notebook.m_annotationSlice = std::chrono::milliseconds(15);

    struct Seen {
        bool started = false;
        bool pendingAtStart = false;
    };
    auto seen = std::make_shared<Seen>();
    wxGUIEventLoop loop;
    m_frame->Bind(QZ_EVT_JOB_STEP, [seen, &notebook, &loop](wxCommandEvent& event) {
        if (event.GetId() == JobStepStartJob && !seen->started) {
            seen->started = true;
            seen->pendingAtStart = notebook.AnnotationsPending();
            loop.Exit();
        }
        event.Skip();
    });
    // The key press arrives as the window system's events do, ahead of idle
    // work; a limit ends the loop if the job never starts.
    wxTimer press, limit;
    press.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { command(IdBuild); });
    limit.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    press.StartOnce(1);
    limit.StartOnce(120000);
    loop.Run();
    limit.Stop();
    const bool started = seen->started;
    seen->started = true;  // the hook is done with the loop
    ASSERT_TRUE(started);
    EXPECT_TRUE(seen->pendingAtStart);
    ASSERT_TRUE(RunUntil([&] { return jobOver(); }, std::chrono::seconds(60)));
    // The second job ran its tool: its output and messages replaced the
    // first job's.
    EXPECT_TRUE(results().StartsWith(kBanner));
    EXPECT_EQ(results().find(kBanner, 1), wxString::npos);
    EXPECT_EQ(m_frame->m_messages.size(), 3000u);
}

// ---- messages on the lines they name -------------------------------------------

// Jobs whose tool prints message lines while the test edits the file they
// name through the editor control, as a user's typing changes it.  The
// file's lines read "line 1", "line 2", ...: where a line that the tool
// named is now can be read off the text.
class TrackedMessagesTest : public JobsTest {
protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        if (HasFatalFailure())
            return;
        openProject();
        std::string text;
        for (int i = 1; i <= 30; ++i)
            text += "line " + std::to_string(i) + "\n";
        m_file = addSource("Mod0.qz", text);
        ASSERT_TRUE(m_frame->m_editorNotebook->OpenFile(m_file, true));
        m_edit = m_frame->m_editorNotebook->GetCurrentEdit();
        ASSERT_NE(m_edit, nullptr);
        m_go = m_root + "/go";
    }

    // A message line of the tool naming line `line` of the file.
    std::string message(int line, const std::string& text) const
    {
        return "line " + m_file.utf8_string() + " (" + std::to_string(line) + ",3): " + text + "\n";
    }
    std::string waitForGo() const { return "waitfile " + m_go.utf8_string() + "\n"; }
    // Starts a check and turns the event loop until the Results window shows
    // `shown`: the tool is then waiting for the go file.
    void startCheckUntilShown(const wxString& shown)
    {
        m_frame->StoreJobRequest(qzrt::InvocationInfo(OptionType::Check, true));
        ASSERT_TRUE(RunUntil([&] { return resultsHave(shown); }, std::chrono::seconds(60)));
    }
    void letTheToolFinish()
    {
        writeFile(m_go, "");
        ASSERT_TRUE(RunUntil([&] { return jobOver(); }, std::chrono::seconds(60)));
    }

    // A file another program changes while the tool runs: the shell command
    // run on it (null: none) and whether the Results window is to name it.
    struct ChangeDuringRun {
        const char* what;
        const char* change;
        bool named;
    };
    // The lines "<word> 1" to "<word> <count>".
    static std::string numberedLines(const std::string& word, int count)
    {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += word + " " + std::to_string(i) + "\n";
        return text;
    }
    // Starts a check whose tool reports the error `text` at line `line` of
    // `file` and then waits for the go file; returns once `text` shows.
    void startCheckReporting(const wxString& file, int line, const std::string& text)
    {
        wxRemoveFile(m_go);
        m_frame->ClearResults();
        script("[qzc]\nline " + file.utf8_string() + " (" + std::to_string(line) + ",1): Error! " + text + "\n"
               + waitForGo());
        ExpectDialog("Job completed with no problems detected.", wxID_OK);
        startCheckUntilShown(text);
    }
    // Whether the Results window names `file` as changed by another program.
    void expectNamedAsChanged(const wxString& file, bool named) const
    {
        EXPECT_EQ(resultsHave("\"" + file + "\" was changed by another program: its messages may no longer "
                              "match its lines.\n"),
                  named)
            << results();
        EXPECT_EQ(resultsHave("another program"), named) << results();
    }

    // The editor's 0-based line that reads `text`, -1 none.
    int lineOf(const wxString& text) const
    {
        for (int line = 0; line < m_edit->GetLineCount(); ++line)
            if (m_edit->GetLine(line).BeforeFirst('\n') == text)
                return line;
        return -1;
    }
    void insertBefore(const wxString& line, const wxString& text)
    {
        ASSERT_GE(lineOf(line), 0) << line;
        m_edit->InsertText(m_edit->PositionFromLine(lineOf(line)), text);
    }
    void deleteLines(const wxString& first, int count)
    {
        const int line = lineOf(first);
        ASSERT_GE(line, 0) << first;
        const int start = m_edit->PositionFromLine(line);
        m_edit->DeleteRange(start, m_edit->PositionFromLine(line + count) - start);
    }
    int annotatedLines() const
    {
        int count = 0;
        for (int line = 0; line < m_edit->GetLineCount(); ++line)
            count += !m_edit->AnnotationGetText(line).empty();
        return count;
    }

    // The Results row that holds `part`, -1 none.
    long rowOf(const wxString& part) const
    {
        for (long row = 0; row < m_frame->m_results->GetNumberOfLines(); ++row)
            if (m_frame->m_results->GetLineText(row).Contains(part))
                return row;
        return -1;
    }
    void clickRow(wxEventType type, long row)
    {
        OutputBoxTextCtrl& results = *static_cast<OutputBoxTextCtrl*>(m_frame->m_results);
        wxMouseEvent event(type);
        event.SetPosition(results.PositionToCoords(results.XYToPosition(1, row)) + wxPoint(1, 2));
        event.SetEventObject(&results);
        results.GetEventHandler()->ProcessEvent(event);
        qztest::Flush();
    }
    // Double-clicks the Results row that holds `part`; the text of the line
    // the caret went to.
    wxString follow(const wxString& part)
    {
        const long row = rowOf(part);
        if (row < 0)
            return "no row holds " + part;
        m_edit->GotoPos(0);
        clickRow(wxEVT_LEFT_DCLICK, row);
        if (m_frame->m_editorNotebook->GetCurrentEdit() != m_edit)
            return "another file";
        return m_edit->GetLine(m_edit->GetCurrentLine()).BeforeFirst('\n');
    }

    // Each message (the line the tool named, the text) is shown on the
    // line that reads as the named line did in the text the tool read, and
    // its Results row leads there.
    struct Placed {
        int named;
        const char* text;
        const char* line;  // where its text now is
    };
    void expectPlaced(const std::vector<Placed>& placed)
    {
        for (const Placed& p : placed) {
            SCOPED_TRACE(p.text);
            ASSERT_GE(lineOf(p.line), 0) << p.line;
            EXPECT_EQ(m_edit->AnnotationGetText(lineOf(p.line)), p.text);
            EXPECT_EQ(follow(wxString::Format(" (%d,3): %s", p.named, p.text)), p.line);
        }
        EXPECT_EQ(annotatedLines(), int(placed.size()));
    }

    // Keys pressed in the editor (GDK key values) with the caret at
    // `column` of the line that reads `line`.
    void keysAt(const wxString& line, int column, std::initializer_list<unsigned> keys)
    {
        const int at = lineOf(line);
        ASSERT_GE(at, 0) << line;
        m_edit->GotoPos(m_edit->PositionFromLine(at) + column);
        for (unsigned key : keys)
            qztest::PressKey(*m_edit, key);
    }
    // Whether the Results row's popup offers "Clear annotation".
    bool clearOffered(long row)
    {
        bool offered = false;
        qztest::OnNextPopup([&offered](const std::vector<qztest::PopupEntry>& entries) {
            for (const qztest::PopupEntry& entry : entries)
                if (entry.id == IdClearAnnotation)
                    offered = entry.enabled;
            return static_cast<int>(wxID_NONE);
        });
        clickRow(wxEVT_RIGHT_DOWN, row);
        return offered;
    }

    // How the edited file is left while the tool waits.
    enum class Left { open, reopenedByTheUser, reopenedForTheMessages };
    // A run names lines next to which the user edits in every way while the
    // tool waits, at the start, inside and at the end of named lines, behind
    // text typed at their start, above and below them, across a named line's
    // end, and by Replace All; then
    // the file stays open or is saved, closed and opened again.  Each box
    // and link is on the text the tool named, then and after more edits.
    void editAroundTheNamedLines(Left left)
    {
        const int named[] = {3, 6, 10, 13, 15, 19, 21, 24, 25};
        std::string tool = "[qzc]\n";
        for (int line : named)
            tool += message(line, "Error! at " + std::to_string(line));
        script(tool + waitForGo() + message(28, "Error! at 28"));
        ExpectDialog("Job completed with no problems detected.", wxID_OK);
        startCheckUntilShown("at 25");

        keysAt("line 3", 0, {kReturn});                       // at the start of a named line
        keysAt("line 6", 3, {kReturn});                       // inside it
        keysAt("line 10", 0, {kEnd, kReturn, 'n', 'e', 'w'});  // at its end
        keysAt("line 12", 0, {kEnd, kReturn, kReturn});       // above one
        keysAt("line 16", 0, {kEnd, kReturn});                // below one
        keysAt("line 17", 0, {kReturn});
        // Text typed at a named line's start, then a line end after it: the
        // named text goes down; typed inside it, the line stays.
        keysAt("line 13", 4, {kHome, 'f', 'o', 'o', kReturn});
        keysAt("line 15", 2, {'x', 'y', kReturn});
        // The start of a named line deleted, then a line end typed there:
        // the rest of its text goes down.
        keysAt("line 28", 0, {kDelete, kReturn});
        // From inside a named line to inside the next, taking that one's
        // start: it goes where it stood.
        const int from = m_edit->PositionFromLine(lineOf("line 19")) + 5;
        m_edit->SetSelection(from, m_edit->PositionFromLine(lineOf("line 20")) + 2);
        qztest::PressKey(*m_edit, kDelete);
        ASSERT_EQ(lineOf("line ne 20"), lineOf("line 18") + 1);
        EXPECT_EQ(qzgui::ReplaceAll(*m_edit, "\\(line 24\\)$", "\\1\\nAFTER24", wxSTC_FIND_REGEXP), 1);
        ASSERT_EQ(lineOf("AFTER24"), lineOf("line 24") + 1);

        if (left != Left::open) {
            EditorNotebook& notebook = *m_frame->m_editorNotebook;
            ExpectDialog("Closing file", [](wxDialog& dialog) {
                for (wxWindow* child : dialog.GetChildren())
                    if (auto* button = dynamic_cast<wxButton*>(child))
                        if (button->GetLabel() == "Save")
                            return button->GetId();
                ADD_FAILURE() << "no Save button";
                return int(wxID_NONE);
            });
            ASSERT_EQ(notebook.ClosePage(notebook.FindPageByFileName(m_file), nullptr), 0);
            ASSERT_LT(notebook.FindPageByFileName(m_file), 0);
            m_edit = nullptr;
            if (left == Left::reopenedByTheUser) {
                ASSERT_TRUE(notebook.OpenFile(m_file, true));
            }
        }
        letTheToolFinish();
        m_edit = m_frame->m_editorNotebook->GetEdit(m_frame->m_editorNotebook->FindPageByFileName(m_file));
        ASSERT_NE(m_edit, nullptr);
        const std::vector<Placed> placed = {
            {3, "Error! at 3", "line 3"},     {6, "Error! at 6", "lin"},        {10, "Error! at 10", "line 10"},
            {13, "Error! at 13", "line 13"},  {15, "Error! at 15", "lixy"},     {19, "Error! at 19", "line ne 20"},
            {21, "Error! at 21", "line 21"},  {24, "Error! at 24", "line 24"},  {25, "Error! at 25", "line 25"},
            {28, "Error! at 28", "ine 28"},
        };
        expectPlaced(placed);

        // After the run the same edits again, undone, and done again.
        const wxString before = m_edit->GetText();
        keysAt("line 3", 0, {kReturn});
        keysAt("lin", 2, {kReturn});
        keysAt("line 10", 0, {kEnd, kReturn});
        keysAt("line 12", 0, {kEnd, kReturn});
        keysAt("line 16", 0, {kEnd, kReturn});
        keysAt("line 13", 0, {'b', 'a', 'r', kReturn});
        const int at21 = m_edit->PositionFromLine(lineOf("line 21")) + 5;
        m_edit->SetSelection(at21, m_edit->PositionFromLine(lineOf("line 22")) + 2);
        qztest::PressKey(*m_edit, kDelete);
        EXPECT_EQ(qzgui::ReplaceAll(*m_edit, "\\(line 25\\)$", "\\1\\nAFTER25", wxSTC_FIND_REGEXP), 1);
        std::vector<Placed> after = placed;
        after[1].line = "li";
        after[6].line = "line ne 22";
        expectPlaced(after);
        while (m_edit->GetText() != before && m_edit->CanUndo())
            m_edit->Undo();
        ASSERT_EQ(m_edit->GetText(), before);
        expectPlaced(placed);
        while (m_edit->CanRedo())
            m_edit->Redo();
        expectPlaced(after);
        EXPECT_TRUE(clearOffered(rowOf(" (10,3): ")));
        EXPECT_TRUE(clearOffered(rowOf(" (25,3): ")));
    }

    // The next question titled `title` is answered with its button `label`;
    // `asked` counts the questions so answered.
    void answer(const wxString& title, const wxString& label, int* asked = nullptr)
    {
        ExpectDialog(title, [label, asked](wxDialog& dialog) {
            if (asked != nullptr)
                ++*asked;
            for (wxWindow* child : dialog.GetChildren())
                if (auto* button = dynamic_cast<wxButton*>(child))
                    if (button->GetLabel() == label)
                        return button->GetId();
            ADD_FAILURE() << "no button " << label.utf8_string();
            return int(wxID_NONE);
        });
    }
    // Ctrl+S as the toolkit hands it to the main window while the editor
    // has the keyboard.
    void pressControlS()
    {
        m_frame->UpdateMenusAndToolbars();
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = 'S';
        key.m_uniChar = 'S';
        key.m_rawCode = 's';
        key.SetControlDown(true);
        key.SetEventObject(m_edit);
        m_frame->GetEventHandler()->ProcessEvent(key);
        qztest::Flush();
    }

    static constexpr unsigned kReturn = 0xff0d, kHome = 0xff50, kEnd = 0xff57, kDelete = 0xffff,
                              kBackspace = 0xff08;

    wxString m_file, m_go;
    qzgui::Edit* m_edit = nullptr;
};

// Lines typed and deleted above and between the lines a running tool names:
// each box and each link lands on the line the tool named, and edits after
// the run move them on.
TEST_F(TrackedMessagesTest, EditsDuringTheRunMoveItsMessages)
{
    script("[qzc]\n" + message(1, "Error! at 1") + message(5, "Error! at 5") + message(12, "Warning! at 12")
           + message(20, "Error! at 20") + waitForGo() + message(2, "Error! at 2") + message(9, "Warning! at 9")
           + message(25, "Error! at 25") + message(29, "Information! at 29"));
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    startCheckUntilShown("at 20");
    insertBefore("line 1", "new a\nnew b\nnew c\n");
    deleteLines("line 14", 3);
    insertBefore("line 23", "inserted\n");
    letTheToolFinish();
    const std::vector<Placed> placed = {
        {1, "Error! at 1", "line 1"},     {5, "Error! at 5", "line 5"},
        {12, "Warning! at 12", "line 12"}, {20, "Error! at 20", "line 20"},
        {2, "Error! at 2", "line 2"},     {9, "Warning! at 9", "line 9"},
        {25, "Error! at 25", "line 25"},  {29, "Information! at 29", "line 29"},
    };
    expectPlaced(placed);

    // After the run.
    insertBefore("line 1", "later\n");
    deleteLines("line 6", 2);
    insertBefore("line 25", "x\ny\n");
    expectPlaced(placed);

    // The Results window's "Clear annotation" clears the box where the
    // message's line now is, and is offered only while it is there.
    auto pickClear = [](bool& offered) {
        qztest::OnNextPopup([&offered](const std::vector<qztest::PopupEntry>& entries) {
            for (const qztest::PopupEntry& entry : entries)
                if (entry.id == IdClearAnnotation)
                    offered = entry.enabled;
            return offered ? static_cast<int>(IdClearAnnotation) : static_cast<int>(wxID_NONE);
        });
    };
    bool offered = false;
    pickClear(offered);
    clickRow(wxEVT_RIGHT_DOWN, rowOf(" (25,3): "));
    EXPECT_TRUE(offered);
    EXPECT_EQ(m_edit->AnnotationGetText(lineOf("line 25")), "");
    EXPECT_EQ(annotatedLines(), 7);
    pickClear(offered);
    clickRow(wxEVT_RIGHT_DOWN, rowOf(" (25,3): "));
    EXPECT_FALSE(offered);
    EXPECT_EQ(annotatedLines(), 7);
}

// A job of two runs while the file is edited and saved: each run's messages
// name lines of the file as that run read it from disk, which holds what was
// saved before its start and not what was typed after the save.
TEST_F(TrackedMessagesTest, EachRunsMessagesFollowTheTextThatRunRead)
{
    // A file with options of its own gives each file a task: two runs.
    const wxString other = addSource("Other.qz");
    setOption(OptionId::SetIndentAmount, "4", &other);
    script("[qzc]\n" + message(4, "Error! first 4") + message(10, "Error! first 10") + waitForGo());
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    startCheckUntilShown("first 10");
    insertBefore("line 1", "new a\nnew b\nnew c\n");
    ASSERT_TRUE(m_edit->Save());
    insertBefore("new a", "unsaved\n");
    // The second run reads the file as saved: its line 4 reads "line 1".
    script("[qzc]\n" + message(4, "Warning! second 4") + message(10, "Warning! second 10"));
    letTheToolFinish();
    ASSERT_EQ(lineCount(m_file), 33);
    const std::vector<Placed> placed = {
        {4, "Error! first 4", "line 4"},
        {10, "Error! first 10", "line 10"},
        {4, "Warning! second 4", "line 1"},
        {10, "Warning! second 10", "line 7"},
    };
    expectPlaced(placed);
    insertBefore("line 3", "later\n");
    expectPlaced(placed);
}

// Lines typed and saved while the tool runs, then the file touched by
// another program (the same bytes, a new time) or written with a line
// appended, while its editor is open (the window's check finds it; the
// changed file is reloaded) or after it was closed (the messages open it
// again).  The same bytes keep the messages on their text without a word; a
// change keeps them where the edits put them and the Results window says
// that the file's messages may no longer match its lines.
TEST_F(TrackedMessagesTest, AFileTouchedOrChangedByAnotherProgramDuringTheRun)
{
    struct Case {
        const char* what;
        bool append;
        bool closed;
    };
    const Case cases[] = {
        {"touched while open", false, false},
        {"touched while closed", false, true},
        {"appended to while open", true, false},
        {"appended to while closed", true, true},
    };
    const wxString original = wxString::FromUTF8(readFile(m_file));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorNotebook& notebook = *m_frame->m_editorNotebook;
        if (notebook.FindPageByFileName(m_file) < 0) {
            ASSERT_TRUE(notebook.OpenFile(m_file, true));
        }
        m_edit = notebook.GetEdit(notebook.FindPageByFileName(m_file));
        m_edit->SetText(original);
        ASSERT_TRUE(m_edit->Save());
        wxRemoveFile(m_go);
        m_frame->ClearResults();
        script("[qzc]\n" + message(5, "Error! at 5") + message(20, "Warning! at 20") + waitForGo());
        ExpectDialog("Job completed with no problems detected.", wxID_OK);
        startCheckUntilShown("at 20");
        insertBefore("line 1", "new a\nnew b\nnew c\n");
        ASSERT_TRUE(m_edit->Save());
        if (c.closed) {
            ASSERT_EQ(notebook.ClosePage(notebook.FindPageByFileName(m_file), nullptr), 0);
            m_edit = nullptr;
        }
        const std::string bytes = readFile(m_file);
        struct stat st;
        ASSERT_EQ(::stat(m_file.utf8_string().c_str(), &st), 0);
        if (c.append)
            writeFile(m_file, bytes + "appended\n");
        // A time of its own, whatever the clock's grain.
        const struct timespec times[2] = {{0, UTIME_NOW}, {st.st_mtim.tv_sec + 7, st.st_mtim.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, m_file.utf8_string().c_str(), times, 0), 0);
        const std::size_t dialogs = qztest::SeenDialogs().size();
        if (!c.closed) {
            if (c.append)
                ExpectDialog("File changed on disk", [](wxDialog& dialog) {
                    for (wxWindow* child : dialog.GetChildren())
                        if (auto* button = dynamic_cast<wxButton*>(child))
                            if (button->GetLabel() == "Reload")
                                return button->GetId();
                    ADD_FAILURE() << "no Reload button";
                    return int(wxID_NONE);
                });
            notebook.CheckFilesChangedOnDisk(false);
            EXPECT_EQ(qztest::SeenDialogs().size(), dialogs + (c.append ? 1 : 0));
        }
        letTheToolFinish();
        m_edit = notebook.GetEdit(notebook.FindPageByFileName(m_file));
        ASSERT_NE(m_edit, nullptr);
        expectPlaced({{5, "Error! at 5", "line 5"}, {20, "Warning! at 20", "line 20"}});
        const wxString said = "\"" + m_file + (c.closed || !c.append ? "\" was changed by another program"
                                                                    : "\" was reloaded after another program changed it");
        EXPECT_EQ(resultsHave(said + ": its messages may no longer match its lines.\n"), c.append) << results();
        EXPECT_FALSE(resultsHave("another program") && !c.append) << results();
    }
}

// Edits the user chose not to save before the job: the tool reads the file
// as last saved, and its messages go where that text now is in the editor,
// on the window's first job (whose log starts then) and on a later one.  A
// file whose editor kept its own text over another program's change cannot
// be mapped: the Results window names it.
TEST_F(TrackedMessagesTest, EditsNotSavedBeforeTheJobKeepItsMessagesOnTheirText)
{
    const std::string messages = message(1, "Error! at 1") + message(5, "Error! at 5") + message(30, "Warning! at 30");
    script("[qzc]\n" + messages);
    keysAt("line 1", 0, {kReturn});
    int asked = 0;
    answer("Running external program", "Don't save", &asked);
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    command(IdBuild);
    ASSERT_TRUE(RunUntil([&] { return jobOver(); }, std::chrono::seconds(60)));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(lineCount(m_file), 30);
    const std::vector<Placed> placed = {
        {1, "Error! at 1", "line 1"}, {5, "Error! at 5", "line 5"}, {30, "Warning! at 30", "line 30"}};
    expectPlaced(placed);

    keysAt("line 3", 0, {kReturn, kReturn});
    deleteLines("line 20", 2);
    answer("Running external program", "Don't save", &asked);
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    command(IdCheck);
    ASSERT_TRUE(RunUntil([&] { return jobOver(); }, std::chrono::seconds(60)));
    EXPECT_EQ(asked, 2);
    expectPlaced(placed);
    EXPECT_FALSE(resultsHave("another program")) << results();

    // Another program writes the file; the editor keeps its own text.
    writeFile(m_file, "NEWTOP\n" + readFile(m_file));
    answer("Modified file also changed on disk", "Keep current");
    m_frame->m_editorNotebook->CheckFilesChangedOnDisk(false);
    answer("Running external program", "Don't save", &asked);
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    command(IdCheck);
    ASSERT_TRUE(RunUntil([&] { return jobOver(); }, std::chrono::seconds(60)));
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(resultsHave("\"" + m_file + "\" was changed by another program: its messages may no longer match "
                            "its lines.\n"))
        << results();
}

// A project file open in no editor that another program changes while the
// tool runs: its messages open it afterwards, and the Results window names
// it unless its bytes are the same.
TEST_F(TrackedMessagesTest, AFileOpenInNoEditorChangedDuringTheRunIsNamed)
{
    const ChangeDuringRun cases[] = {
        {"left alone", nullptr, false},
        {"a line put in at its top", "sed -i '1i NEWTOP' ", true},
        {"touched", "touch -d '+7 seconds' ", false},
        {"written again with the same bytes", "cp -p FILE FILE.new && mv FILE.new ", false},
    };
    const std::string text = numberedLines("c", 10);
    int row = 0;
    for (const ChangeDuringRun& c : cases) {
        SCOPED_TRACE(c.what);
        EditorNotebook& notebook = *m_frame->m_editorNotebook;
        // A file of its own, never opened before.
        const wxString other = addSource(wxString::Format("C%d.qz", row++), text);
        startCheckReporting(other, 4, "at c 4");
        // The files are noted before the tool starts, their bytes read
        // beside it; the other program acts once that is done.
        notebook.FinishNotingFilesReadByTool();
        if (c.change != nullptr) {
            wxString command = c.change;
            command.Replace("FILE", other);
            ASSERT_EQ(std::system((command + "'" + other + "'").utf8_string().c_str()), 0);
        }
        letTheToolFinish();
        qzgui::Edit* edit = notebook.GetEdit(notebook.FindPageByFileName(other));
        ASSERT_NE(edit, nullptr);
        expectNamedAsChanged(other, c.named);
        EXPECT_FALSE(edit->AnnotationGetText(3).empty());
    }
}

// A file the tool reads that is no file of the project (an included file, a
// header, a built-in file), open in no editor and changed by another
// program while the tool runs: the Results window names it when its
// messages open it; left alone, it is not named.
TEST_F(TrackedMessagesTest, AnIncludedFileChangedDuringTheRunIsNamed)
{
    const ChangeDuringRun cases[] = {
        {"left alone", nullptr, false},
        {"a line put in at its top", "sed -i '1i NEWTOP' ", true},
        {"appended to", "echo appended >> ", true},
    };
    const std::string text = numberedLines("d", 10);
    int row = 0;
    for (const ChangeDuringRun& c : cases) {
        SCOPED_TRACE(c.what);
        EditorNotebook& notebook = *m_frame->m_editorNotebook;
        // Not in the project: the tool finds it by itself.
        ASSERT_TRUE(wxFileName::Mkdir(m_project + "/inc", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        const wxString included = m_project + wxString::Format("/inc/D%d.qz", row++);
        writeFile(included, text);
        // Older than the run: the tool starts later than the file's last change.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, included.utf8_string().c_str(), times, 0), 0);
        startCheckReporting(included, 10, "at d 10");
        if (c.change != nullptr) {
            ASSERT_EQ(std::system((wxString(c.change) + "'" + included + "'").utf8_string().c_str()), 0);
        }
        letTheToolFinish();
        qzgui::Edit* edit = notebook.GetEdit(notebook.FindPageByFileName(included));
        ASSERT_NE(edit, nullptr);
        expectNamedAsChanged(included, c.named);
    }
}

// A source changed on disk between two keystrokes, then written by each
// road that saves an editor: the "Modified file also changed on disk"
// question comes first; "Discard changes" loads the other program's text and
// writes nothing, "Keep current" writes the editor's, Escape writes nothing
// and keeps the editor's text for the next save, which asks again.
TEST_F(TrackedMessagesTest, ASaveOverAChangeOnDiskAsksFirst)
{
    enum Road { controlS, saveAll, closing, beforeTheTool };
    struct Case {
        const char* what;
        Road road;
        const char* label;
    };
    const Case cases[] = {
        {"Ctrl+S, discard", controlS, "Discard changes"},       {"Ctrl+S, keep", controlS, "Keep current"},
        {"Save all, discard", saveAll, "Discard changes"},      {"Save all, keep", saveAll, "Keep current"},
        {"closing, discard", closing, "Discard changes"},       {"closing, keep", closing, "Keep current"},
        {"before a job, discard", beforeTheTool, "Discard changes"}, {"before a job, keep", beforeTheTool, "Keep current"},
        {"Ctrl+S, Escape", controlS, nullptr},                  {"Save all, Escape", saveAll, nullptr},
        {"closing, Escape", closing, nullptr},                  {"before a job, Escape", beforeTheTool, nullptr},
    };
    const std::string original = readFile(m_file);
    const std::string theirs = "theirs\n" + original;
    script("[qzc]\n");
    EditorNotebook& notebook = *m_frame->m_editorNotebook;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (notebook.FindPageByFileName(m_file) < 0) {
            ASSERT_TRUE(notebook.OpenFile(m_file, true));
        }
        m_edit = notebook.GetEdit(notebook.FindPageByFileName(m_file));
        m_edit->SetText(wxString::FromUTF8(original));
        ASSERT_TRUE(m_edit->Save());
        keysAt("line 1", 0, {'a'});
        writeFile(m_file, theirs);
        keysAt("aline 1", 1, {'b'});
        int asked = 0;
        if (c.label != nullptr) {
            answer("Modified file also changed on disk", c.label, &asked);
        } else {
            ExpectDialog("Modified file also changed on disk", [&asked](wxDialog& dialog) {
                ++asked;
                return dialog.GetEscapeId();
            });
        }
        switch (c.road) {
        case controlS:
            pressControlS();
            break;
        case saveAll:
            command(IdSaveAll);
            break;
        case closing:
            answer("Closing file", "Save");
            command(IdCloseFile);
            break;
        case beforeTheTool:
            answer("Running external program", "Save");
            if (c.label != nullptr)
                ExpectDialog("Job completed with no problems detected.", wxID_OK);
            command(IdCheck);
            ASSERT_TRUE(RunUntil([&] { return jobOver(); }, std::chrono::seconds(60)));
            break;
        }
        qztest::ExpectScriptUsed();
        EXPECT_EQ(asked, 1);
        if (c.label == nullptr) {
            // Nothing written, nothing closed, no job started; the next save
            // asks again.
            EXPECT_EQ(readFile(m_file), theirs);
            ASSERT_EQ(notebook.GetEdit(notebook.FindPageByFileName(m_file)), m_edit);
            EXPECT_EQ(m_edit->GetText().utf8_string(), "ab" + original);
            EXPECT_TRUE(m_edit->NeedsSave());
            EXPECT_FALSE(m_frame->m_jobActive || m_frame->m_invocationSet);
            answer("Modified file also changed on disk", "Keep current", &asked);
            pressControlS();
            EXPECT_EQ(asked, 2);
            EXPECT_EQ(readFile(m_file), "ab" + original);
            continue;
        }
        const bool kept = wxString(c.label) == "Keep current";
        EXPECT_EQ(readFile(m_file), kept ? "ab" + original : theirs);
        if (c.road != closing) {
            ASSERT_EQ(notebook.GetEdit(notebook.FindPageByFileName(m_file)), m_edit);
            EXPECT_EQ(m_edit->GetText().utf8_string(), kept ? "ab" + original : theirs);
            EXPECT_FALSE(m_edit->NeedsSave());
        } else {
            EXPECT_LT(notebook.FindPageByFileName(m_file), 0);
        }
        // The next save of an unchanged file asks nothing.
        if (c.road != closing) {
            keysAt(kept ? "abline 1" : "theirs", 0, {'z'});
            pressControlS();
            EXPECT_EQ(readFile(m_file).front(), 'z');
        }
    }
}

TEST_F(TrackedMessagesTest, EditsAtAnyColumnKeepEachMessageOnItsText)
{
    editAroundTheNamedLines(Left::open);
}

// A named line's own text starts after its leading blanks, and a replacement
// that puts line ends in front of the named text takes the message down with
// it.  One edit per named line while the tool waits, through the editor's
// keys, pastes and Replace All, on tab- and space-indented and unindented
// lines; then every edit undone and redone.
TEST_F(TrackedMessagesTest, EditsOfIndentedLinesAndReplacementsKeepEachMessageOnItsText)
{
    struct Case {
        const char* line;    // the named line, holding its marker
        const char* marker;  // the named text, found on one line only
        std::function<void(int)> edit;  // given the line's 0-based number
    };
    auto caretAt = [this](int line, int column) { m_edit->GotoPos(m_edit->PositionFromLine(line) + column); };
    auto keys = [this](std::initializer_list<unsigned> keys) {
        for (unsigned key : keys)
            qztest::PressKey(*m_edit, key);
    };
    auto paste = [this](const wxString& text) {
        ASSERT_TRUE(wxTheClipboard->Open());
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
        m_edit->Paste();
    };
    auto selectLine = [this](int line) {
        m_edit->SetSelection(m_edit->PositionFromLine(line), m_edit->PositionFromLine(line + 1));
    };
    const Case cases[] = {
        {"\tA01 one", "A01", [&](int l) {
             caretAt(l, 5);
             keys({kHome, 'n', 'e', 'w', kReturn});
         }},
        {"    A02 two", "A02", [&](int l) {
             caretAt(l, 8);
             keys({kHome, 'n', kReturn});
         }},
        {"\t\tA03", "A03", [&](int l) {
             caretAt(l, 0);
             keys({kReturn});
         }},
        {"\t\tA04", "A04", [&](int l) {
             caretAt(l, 1);
             keys({kReturn});
         }},
        {"\t\tA05", "A05", [&](int l) {
             caretAt(l, 5);
             keys({kHome, kReturn});
         }},
        {"    A06", "A06", [&](int l) {
             caretAt(l, 2);
             keys({kReturn});
         }},
        {"\tA07 mid", "A07", [&](int l) {
             caretAt(l, 4);
             keys({kReturn});
         }},
        {"\tA08", "A08", [&](int l) {
             caretAt(l, 0);
             keys({kEnd, kReturn});
         }},
        {"\tA09", "A09", [&](int l) {
             caretAt(l, 3);
             keys({kHome, kHome, 'z', kReturn});
         }},
        {"A10 x", "A10",
         [&](int) { EXPECT_EQ(qzgui::ReplaceAll(*m_edit, "^\\(A10\\)", "BEFORE10\\n\\1", wxSTC_FIND_REGEXP), 1); }},
        {"\tA11", "A11",
         [&](int l) {
             m_edit->SetSelection(m_edit->PositionFromLine(l) + 1, m_edit->GetLineEndPosition(l));
             paste("X\nY\nA11");
         }},
        {"P12", nullptr, nullptr},
        {"\tA12", "A12", [&](int l) {
             selectLine(l - 1);
             paste("R1\nR2\n");
         }},
        {"P13", nullptr, nullptr},
        {"    A13", "A13", [&](int l) {
             selectLine(l - 1);
             keys({'n', kReturn});
         }},
        {"\tA14", "A14",
         [&](int l) {
             m_edit->SetSelection(m_edit->PositionFromLine(l), m_edit->GetLineEndPosition(l));
             paste("X\n\tA14");
         }},
        {"\tA15 mid", "A15",
         [&](int l) {
             m_edit->SetSelection(m_edit->PositionFromLine(l) + 5, m_edit->GetLineEndPosition(l));
             paste("X\nY");
         }},
        {"P16", nullptr, nullptr},
        {"\tA16", "A16", [&](int l) {
             caretAt(l, 0);
             keys({kBackspace});
         }},
        {"\t\tA17", "A17", [&](int l) {
             caretAt(l, 5);
             keys({kHome, kBackspace, kReturn});
         }},
        {"\tA18", "A18",
         [&](int) {
             EXPECT_EQ(qzgui::ReplaceAll(*m_edit, "^\\(\t\\)\\(A18\\)", "\\1BEFORE18\\n\\1\\2", wxSTC_FIND_REGEXP), 1);
         }},
    };
    std::string text;
    for (const Case& c : cases)
        text += std::string(c.line) + "\n";
    text += "end\n";
    m_file = addSource("Indented.qz", text);
    ASSERT_TRUE(m_frame->m_editorNotebook->OpenFile(m_file, true));
    m_edit = m_frame->m_editorNotebook->GetCurrentEdit();
    ASSERT_NE(m_edit, nullptr);
    std::string tool = "[qzc]\n";
    int named = 0;
    for (const Case& c : cases) {
        ++named;
        if (c.marker != nullptr)
            tool += message(named, std::string("Error! at ") + c.marker);
    }
    script(tool + waitForGo());
    ExpectDialog("Job completed with no problems detected.", wxID_OK);
    startCheckUntilShown("at A18");

    // The line that holds a marker, -1 for none or more than one.
    auto holding = [this](const wxString& marker) {
        int found = -1;
        for (int line = 0; line < m_edit->GetLineCount(); ++line) {
            if (!m_edit->GetLine(line).Contains(marker))
                continue;
            if (found >= 0)
                return -1;
            found = line;
        }
        return found;
    };
    // Each message's box is on the line holding its marker, and its Results
    // row leads there.
    auto expectOnTheirText = [&](const char* when) {
        SCOPED_TRACE(when);
        int count = 0, named = 0;
        for (const Case& c : cases) {
            ++named;
            if (c.marker == nullptr)
                continue;
            SCOPED_TRACE(c.marker);
            ++count;
            const wxString text = wxString("Error! at ") + c.marker;
            const int line = holding(c.marker);
            ASSERT_GE(line, 0);
            EXPECT_EQ(m_edit->AnnotationGetText(line), text);
            EXPECT_EQ(follow(wxString::Format(" (%d,3): %s", named, text)),
                      m_edit->GetLine(line).BeforeFirst('\n'));
        }
        EXPECT_EQ(annotatedLines(), count);
    };

    // The edits go from the last line up, so that each case's line is
    // where the file put it.
    for (int i = int(std::size(cases)) - 1; i >= 0; --i) {
        if (cases[i].edit == nullptr)
            continue;
        SCOPED_TRACE(cases[i].marker);
        const int line = holding(cases[i].marker);
        ASSERT_EQ(line, i);
        cases[i].edit(line);
        ASSERT_GE(holding(cases[i].marker), 0);
    }
    const wxString edited = m_edit->GetText();
    letTheToolFinish();
    expectOnTheirText("after the run");

    while (m_edit->CanUndo())
        m_edit->Undo();
    ASSERT_EQ(m_edit->GetText(), wxString::FromUTF8(text));
    expectOnTheirText("undone");
    while (m_edit->CanRedo())
        m_edit->Redo();
    ASSERT_EQ(m_edit->GetText(), edited);
    expectOnTheirText("redone");
}

// A file saved and closed while the tool runs keeps what was logged for it:
// opened again, by the user or to show the messages, it maps them through
// the edits made before it closed.
TEST_F(TrackedMessagesTest, AFileClosedDuringTheRunAndOpenedAgainKeepsItsEdits)
{
    editAroundTheNamedLines(Left::reopenedByTheUser);
}

TEST_F(TrackedMessagesTest, AFileClosedDuringTheRunKeepsItsEditsForTheMessages)
{
    editAroundTheNamedLines(Left::reopenedForTheMessages);
}

// ---- benchmark -----------------------------------------------------------------

// A job of many tasks whose tool prints nothing and exits 0, beside spawning
// and reaping the same tool as often directly (the floor).  QZ_JOBS_BENCH_TASKS
// sets the number (default a short smoke run; the full run uses 500).  Timing
// never fails the test.
TEST_F(JobsTest, BenchmarkManyTasksBesideSpawningTheToolDirectly)
{
    using Clock = std::chrono::steady_clock;
    const char* wanted = std::getenv("QZ_JOBS_BENCH_TASKS");
    int tasks = wanted != nullptr && std::atoi(wanted) > 0 ? std::atoi(wanted) : 5;
    openProject();
    std::vector<wxString> files;
    for (int i = 0; i < tasks; ++i)
        files.push_back(addSource(wxString::Format("T%04d.qz", i)));
    setOption(OptionId::SetIndentAmount, "4", &files[0]);
    script("[qzc]\n");
    ExpectDialog("no problems", wxID_OK);
    Clock::time_point start = Clock::now();
    runJob([&] { m_frame->StoreJobRequest(qzrt::InvocationInfo(OptionType::Check, true)); },
           std::chrono::seconds(30 + tasks));
    double job = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(results(), wxString(kBanner) + "Tessivar: Job completed with no problems detected.\n\n");
    EXPECT_EQ(m_madeTempFiles.size(), static_cast<size_t>(tasks));

    // The floor: the same tool, a response file naming one source.
    std::string tool = (m_bin + "/qzc").utf8_string();
    std::string response = (m_root + "/response").utf8_string();
    writeFile(m_root + "/response", "\"" + files[0].utf8_string() + "\"\n");
    std::string option = "-@=" + response;
    std::vector<char*> argv{tool.data(), option.data(), nullptr};
    std::vector<std::string> environment = qzgui::ProcessRunner::CurrentEnvironment();
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    start = Clock::now();
    for (int i = 0; i < tasks; ++i) {
        pid_t pid = -1;
        ASSERT_EQ(::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    double floor = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("jobs: %d tasks; %.3f ms per task in a job, %.3f ms per direct spawn; ratio %.2f\n", tasks,
                job * 1000 / tasks, floor * 1000 / tasks, floor > 0 ? job / floor : 0.0);
}

}  // namespace
