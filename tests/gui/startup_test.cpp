// Start-up of the program: the command line, the frame that OnInit makes, and
// a runtime exception escaping an event handler.
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <wx/cmdline.h>
#include <wx/dialog.h>

#include "GuiHarness.hpp"
#include "cpp/Except.hpp"
#include "editor/Edit.hpp"
#include "frame_fixture.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/QzGuiApp.hpp"

namespace {

// One finished run of the program: its exit code, or -1 if the shell that ran it did not exit
// normally, and all it wrote to standard error.
struct ChildRun {
    int status;
    std::string errors;
};

// Runs the built program with `arguments`, its standard error captured.
ChildRun runProgram(const std::string& arguments, const wxString& folder)
{
    std::string errors = (folder + "/stderr.txt").utf8_string();
    // The shell splits the arguments, so "one.qzp two.qzp" arrives as two parameters. A run still
    // going after 120 seconds is ended by timeout, whose own status 124 then fails a comparison
    // with 255.
    std::string command = std::string("timeout 120 ") + QZ_PROGRAM + " " + arguments + " >/dev/null 2>" + errors;
    int raw = std::system(command.c_str());
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

TEST_F(FrameTest, UsageCasesPrintTheUsageAndExitWith255)
{
    // Two ways to ask for help, one file too many, and an unknown option; all four must end the
    // same way.
    const char* cases[] = {"-?", "--help", "one.qzp two.qzp", "--bogus"};
    for (const char* arguments : cases) {
        ChildRun run = runProgram(arguments, m_root);
        EXPECT_EQ(run.status, 255) << arguments << "\n" << run.errors;
        EXPECT_NE(run.errors.find("project-file"), std::string::npos) << arguments << "\n" << run.errors;
        EXPECT_NE(run.errors.find("repeat build/check/verify command forever"), std::string::npos)
            << arguments;
        EXPECT_NE(run.errors.find("display help"), std::string::npos) << arguments;
        EXPECT_FALSE(wxDirExists(m_home + "/.tolvan")) << arguments << ": no window was made";
    }
}

// Calls the application's OnInit with the given arguments after the
// program path.
class StartUp : public FrameTest {
protected:
    // The tests share one application object, so what an earlier start left in it is cleared
    // first. The old frame is only forgotten here, not destroyed; that is left to the caller.
    bool init(std::vector<const char*> arguments)
    {
        QzGuiApp& app = wxGetApp();
        app.m_frame = nullptr;
        app.m_projectFile.clear();
        app.m_repeat = false;
        arguments.insert(arguments.begin(), "/usr/bin/qzgui");
        std::vector<char*> argv;
        for (const char* a : arguments)
            argv.push_back(const_cast<char*>(a));
        // The closing null is not counted: for x.qzp -r, argc is 3 while argv holds 4 entries.
        argv.push_back(nullptr);
        app.argc = int(arguments.size());
        app.argv.Init(app.argc, argv.data());
        return app.OnInit();
    }
};

TEST_F(StartUp, CommandLineGivesTheProjectAndTheRepeatFlag)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* project;
        bool repeat;
    } cases[] = {
        {{}, "", false},
        {{"x.qzp", "-r"}, "x.qzp", true},
        {{"x.qzp", "--repeat"}, "x.qzp", true},
        {{"y.qzp"}, "y.qzp", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(init(c.arguments)) << c.project;
        QzGuiApp& app = wxGetApp();
        ASSERT_NE(app.m_frame, nullptr);
        EXPECT_EQ(GetMainFrame(), app.m_frame);
        EXPECT_TRUE(app.m_frame->IsShown());
        EXPECT_NE(app.GetImageList(), nullptr);
        EXPECT_EQ(app.m_projectFile, c.project);
        EXPECT_EQ(app.m_repeat, c.repeat);
        EXPECT_EQ(app.m_frame->m_repeatMode, c.repeat);
        // A marker no case uses as its project, so an event with empty text can be told from no
        // event at all.
        wxString opened = "(none)";
        app.m_frame->Bind(QZ_EVT_COPY_DATA, [&](CopyDataEvent& e) { opened = e.GetText(); },
                          CopyDataStartupProject);
        // With no project there is no event to wait for. This call is queued behind whatever
        // OnInit posted to the frame, so once it has run, a start-up event would already have been
        // seen.
        bool turned = false;
        app.m_frame->CallAfter([&] { turned = true; });
        qztest::RunUntil([&] { return turned; });
        EXPECT_EQ(opened, *c.project ? wxString(c.project) : wxString("(none)")) << c.project;
        // Destroy only schedules a top-level window for deletion, so the events are flushed before
        // the next case makes its own frame.
        app.m_frame->Destroy();
        qztest::Flush();
    }
}

TEST_F(StartUp, LastProjectOpensOnlyWhenAskedFor)
{
    // The settings must be in place before init, since OnInit decides whether to open the last
    // project.
    writeLocal("[Settings]\nAutoOpenLastProject=1\n[Recent File List]\nFile1=/p/last.qzp\n");
    ASSERT_TRUE(init({}));
    wxString opened;
    wxGetApp().m_frame->Bind(QZ_EVT_COPY_DATA, [&](CopyDataEvent& e) { opened = e.GetText(); },
                             CopyDataStartupProject);
    qztest::RunUntil([&] { return !opened.empty(); });
    EXPECT_EQ(opened, "/p/last.qzp");
}

TEST_F(StartUp, RuntimeExceptionFromAHandlerShowsTheFatalBoxAndGives255)
{
    ASSERT_TRUE(init({}));
    QzGuiApp& app = wxGetApp();
    wchar_t expected[512];
    // Built from the same file name and line number as the exception thrown below, so the two
    // texts can be compared whole.
    qzrt::_xNoChoice(L"handler.cpp", 7).formatMessage(expected, 512);
    wxString shown;
    // The expectation is set before OnRun, which does not return until the box has been answered.
    // Only the first ten characters select the dialog; the full message is compared at the end.
    qztest::ExpectDialog(wxString(expected).Left(10), [&](wxDialog& dialog) {
        shown = qztest::SeenDialogs().back().message;
        EXPECT_EQ(dialog.GetTitle(), "Tolvan Tessivar");
        return int(wxID_OK);
    });
    // Queued now, but thrown only when the event loop inside OnRun handles it, so the exception
    // escapes from a real handler.
    app.m_frame->CallAfter([] { throw qzrt::_xNoChoice(L"handler.cpp", 7); });
    EXPECT_EQ(app.OnRun(), 255);
    EXPECT_EQ(shown, wxString(expected));
}

}  // namespace

namespace {

// Lowers the soft file-size limit for the life of the object. The hard limit stays as it was,
// which lets the destructor raise the soft one again without privileges.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit limit = old;
        limit.rlim_cur = bytes;
        set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old); }
    struct rlimit old {};
    bool set = false;
};

}  // namespace

// The program ignores SIGXFSZ from its start: an editor save past a
// file-size limit (ulimit -f) fails with the system's message for EFBIG,
// the file keeps its content, and the program goes on.
TEST_F(StartUp, AFileSizeLimitFailsTheSaveAndTheProgramGoesOn)
{
    // Back to the default first, so that SIG_IGN below can only come from this start and not from
    // an earlier test.
    std::signal(SIGXFSZ, SIG_DFL);
    ASSERT_TRUE(init({}));
    struct sigaction action {};
    // A null new action only queries the current one.
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_IGN);

    QzGuiFrame* frame = wxGetApp().m_frame;
    const wxString path = m_root + "/big.qz";
    const std::string old = "x := 1;\n";
    std::ofstream(path.utf8_string(), std::ios::binary) << old;
    ASSERT_TRUE(frame->EditFiles(wxArrayString(1, &path)));
    qzgui::Edit* edit = frame->m_editorNotebook->GetCurrentEdit();
    ASSERT_NE(edit, nullptr);
    // 20000 one-byte characters, well past the 4096 bytes allowed below.
    edit->SetText(wxString('y', 20000));
    qztest::ExpectDialog(wxString::FromUTF8(std::strerror(EFBIG)), wxID_OK);
    bool saved = true;
    {
        // The limit holds for the whole process, so the scope covers just the save and ends before
        // anything else needs to write.
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.set);
        saved = edit->Save();
    }
    EXPECT_FALSE(saved);
    std::ifstream in(path.utf8_string(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), old);
    EXPECT_TRUE(edit->NeedsSave());
    frame->Destroy();
    qztest::Flush();
}
