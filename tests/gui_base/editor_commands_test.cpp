// External editor commands: argument vectors from the templates, and runs of
// a stand-in editor through the shell and directly.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "gui_base/ConfigUtils.hpp"
#include "gui_base/EditorCommands.hpp"

namespace {

using Args = std::vector<wxString>;

wxArrayString files(std::initializer_list<const char*> names)
{
    wxArrayString list;
    for (const char* n : names)
        list.Add(wxString::FromUTF8(n));
    return list;
}

TEST(EditorCommands, DirectModeGivesEachFileAsOneArgument)
{
    const wxArrayString two = files({"/a/x.c", "/a/my file.c"});
    struct { const char* templ; wxArrayString files; Args argv; } open[] = {
        {"$f", two, {"ed", "/a/x.c", "/a/my file.c"}},
        {"$F", two, {"ed", "/a/x.c", "/a/my file.c"}},
        {"-n --file=$f", two, {"ed", "-n", "--file=/a/x.c", "--file=/a/my file.c"}},
        {"$f", files({"/a/cost$f.c", "/a/b$$c.c"}), {"ed", "/a/cost$f.c", "/a/b$$c.c"}},
        {"$$f $f", files({"/a/x.c"}), {"ed", "$f", "/a/x.c"}},
        {"a$!b $q x$", files({"/a/x.c"}), {"ed", "a$b", "$q", "x$"}},
        {"+$l:$c $f", files({"/a/x.c"}), {"ed", "+$l:$c", "/a/x.c"}},
        {"'-a b' $f", files({"/a/x.c"}), {"ed", "-a b", "/a/x.c"}},
        {"", two, {}},
    };
    for (const auto& c : open)
        EXPECT_EQ(MakeEditorOpenCommand(c.templ, "ed", false, c.files).argv, c.argv) << c.templ;

    struct { const char* templ; Args argv; } go[] = {
        {"+$l $f", {"ed", "+12", "/a/my file.c"}},
        {"$F:$l:$c", {"ed", "/a/my file.c:12:3"}},
        {"$$l $!c", {"ed", "$l", "$c"}},
        {"", {}},
    };
    for (const auto& c : go)
        EXPECT_EQ(MakeEditorGotoCommand(c.templ, "ed", false, "/a/my file.c", "12", "3").argv, c.argv) << c.templ;
}

TEST(EditorCommands, ShellModePassesValuesAsPositionalParameters)
{
    EXPECT_EQ(MakeEditorOpenCommand("-x $f $$HOME", "/bin/ed", true, files({"/a/x.c", "/a/y z.c"})).argv,
              (Args{"/bin/sh", "-c", "\"$0\" -x \"$@\" $HOME", "/bin/ed", "/a/x.c", "/a/y z.c"}));
    EXPECT_EQ(MakeEditorGotoCommand("+$l:$c $F", "/bin/ed", true, "/a/x.c", "7", "2").argv,
              (Args{"/bin/sh", "-c", "\"$0\" +\"$2\":\"$3\" \"$1\"", "/bin/ed", "/a/x.c", "7", "2"}));
}

class EditorRun : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = wxFileName::CreateTempFileName("qzeditor");
        wxRemoveFile(m_root);
        ASSERT_TRUE(wxMkdir(m_root, 0700));
        m_oldHome = wxGetenv("HOME");
        wxSetEnv("HOME", m_root);
        m_tool = m_root + "/stand-in";
        m_log = m_root + "/args.log";
        // Writes each argument on its own line, then exits with $EXIT_WITH.
        std::ofstream(m_tool.utf8_string())
            << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << m_log.utf8_string()
            << "'\nexit \"${EXIT_WITH:-0}\"\n";
        chmod(m_tool.utf8_str(), 0700);
        wxConfigBase::Set(CreateSettingsStore(m_root + "/none.conf"));
    }
    void TearDown() override
    {
        delete wxConfigBase::Set(nullptr);
        wxUnsetEnv("EXIT_WITH");
        EXPECT_EQ(chdir("/"), 0);
        wxSetEnv("HOME", m_oldHome);
        wxFileName::Rmdir(m_root, wxPATH_RMDIR_RECURSIVE);
    }
    std::string logged() const
    {
        std::ifstream in(m_log.utf8_string());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    wxString m_root, m_oldHome, m_tool, m_log;
};

TEST_F(EditorRun, ShellModeKeepsHostileNamesWholeAndReportsTheExitStatus)
{
    WriteConfigString(SettingsKey::EditorPath, m_tool);
    WriteConfigBool(SettingsKey::RunEditorAsShellProgram, true);
    ASSERT_EQ(chdir(m_root.utf8_str()), 0);
    const std::string hostile = "a;b$(touch x)'q`touch y`.c";
    wxString message;
    ASSERT_TRUE(OpenFilesInExternalEditor(files({hostile.c_str(), "/a/my file.c"}), message)) << message;
    EXPECT_EQ(logged(), hostile + "\n/a/my file.c\n");
    EXPECT_FALSE(wxFileExists(m_root + "/x"));
    EXPECT_FALSE(wxFileExists(m_root + "/y"));

    WriteConfigString(SettingsKey::EditorGotoMeta, "+$l $f");
    ASSERT_TRUE(GotoLocationInExternalEditor(wxString::FromUTF8(hostile.c_str()), 12, 3, message));
    EXPECT_EQ(logged(), "+12\n" + hostile + "\n");

    wxSetEnv("EXIT_WITH", "3");
    EXPECT_FALSE(GotoLocationInExternalEditor("/a/x.c", 1, 1, message));
    EXPECT_EQ(message, "INFORMATION: Editor launcher reported failure!");
}

// The shell-mode editor is waited for with the event loop turning: here the
// editor only ends once a timer of this program has fired.
TEST_F(EditorRun, ShellModeWaitsWithTheEventLoopTurning)
{
    const wxString release = m_root + "/release";
    const wxString editor = m_root + "/blocking-editor";
    // Gives up after about ten seconds with status 7, so a stuck loop fails
    // the test instead of hanging it.
    std::ofstream(editor.utf8_string()) << "#!/bin/sh\nn=0\nwhile [ ! -e '" << release.utf8_string()
                                        << "' ]; do n=$((n+1)); [ $n -gt 200 ] && exit 7; sleep 0.05; done\nexit 0\n";
    chmod(editor.utf8_str(), 0700);
    WriteConfigString(SettingsKey::EditorPath, editor);
    WriteConfigBool(SettingsKey::RunEditorAsShellProgram, true);
    bool fired = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        fired = true;
        std::ofstream(release.utf8_string()) << "go";
    });
    timer.StartOnce(100);
    wxString message;
    EXPECT_TRUE(OpenFilesInExternalEditor(files({"/a/x.c"}), message)) << message;
    EXPECT_TRUE(fired);
}

TEST_F(EditorRun, MessagesAndTheGotoFallback)
{
    wxString message;
    EXPECT_FALSE(OpenFilesInExternalEditor(wxArrayString(), message));
    EXPECT_EQ(message, "No files to edit");

    WriteConfigString(SettingsKey::EditorFileMeta, "-q $F");
    WriteConfigString(SettingsKey::EditorGotoMeta, "");
    EXPECT_EQ(GetEditorGotoMeta(), "-q $F ");
    WriteConfigString(SettingsKey::EditorOptsMeta, "-r");
    EXPECT_EQ(GetEditorGotoMeta(), "-q $F -r");

    WriteConfigString(SettingsKey::EditorFileMeta, "");
    EXPECT_FALSE(OpenFilesInExternalEditor(files({"/a/x.c"}), message));
    EXPECT_EQ(message, "Editor 'Open file' command not configured");
    EXPECT_FALSE(GotoLocationInExternalEditor("/a/x.c", 1, 1, message));
    EXPECT_EQ(message, "Editor 'Open file and place cursor' command not configured");

    // No editor program, or one that cannot run: nothing starts.
    WriteConfigString(SettingsKey::EditorFileMeta, "$f");
    EXPECT_FALSE(RunEditorCommand(BuildEditorOpenCommand(files({"/a/x.c"}))));
    WriteConfigString(SettingsKey::EditorPath, m_root + "/none");
    EXPECT_FALSE(RunEditorCommand(BuildEditorOpenCommand(files({"/a/x.c"}))));
}

TEST_F(EditorRun, DirectModeStartsTheProgramWithTheVector)
{
    WriteConfigString(SettingsKey::EditorPath, m_tool);
    WriteConfigString(SettingsKey::EditorFileMeta, "-n $f");
    wxString message;
    ASSERT_TRUE(OpenFilesInExternalEditor(files({"/a/my file.c", "/b/$(x).c"}), message));
    const std::string expected = "-n\n/a/my file.c\n/b/$(x).c\n";
    for (int i = 0; i < 500 && logged() != expected; ++i)
        wxMilliSleep(10);
    EXPECT_EQ(logged(), expected);
}

}  // namespace
