// External editor commands: argument vectors from the templates, and runs of
// a stand-in editor through the shell and directly.
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/config.h>
#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "GuiHarness.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/EditorCommands.hpp"
#include "os/Native.hpp"

namespace {

using Args = std::vector<wxString>;

// Names go in as UTF-8. FromUTF8 gives an empty string for bytes that are not valid UTF-8, so a
// name with such bytes needs another way in, as in the last test of the fixture below.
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
    // A word holding a file marker is repeated for each file: "-n --file=$f" with two files gives
    // one "-n" and two "--file=" words. "$$" and "$!" both give a plain "$", while an unknown
    // marker or a "$" at the end stays as typed. "$l" and "$c" mean nothing when opening, so they
    // stay too. A value put in is not scanned again, so the "$f" inside "/a/cost$f.c" survives. An
    // empty template gives an empty vector, without even the program.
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

    // Blanks split the template, not the values: "$F:$l:$c" stays the single argument "/a/my
    // file.c:12:3" although the name holds a blank.
    struct { const char* templ; Args argv; } go[] = {
        {"+$l $f", {"ed", "+12", "/a/my file.c"}},
        {"$F:$l:$c", {"ed", "/a/my file.c:12:3"}},
        {"$$l $!c", {"ed", "$l", "$c"}},
        {"", {}},
    };
    for (const auto& c : go)
        EXPECT_EQ(MakeEditorGotoCommand(c.templ, "ed", false, "/a/my file.c", "12", "3").argv, c.argv) << c.templ;
}

// The values are positional parameters of the script, each marker a
// reference written for the quoting around it; what the editor receives is
// checked by the runs below.
TEST(EditorCommands, ShellModePassesValuesAsPositionalParameters)
{
    // With "sh -c" the first argument after the script becomes $0, here the editor, and the files
    // follow from ${1} on. "$$HOME" leaves "$HOME" in the script for the shell to expand, whereas
    // direct mode would hand that text to the editor.
    EXPECT_EQ(MakeEditorOpenCommand("-x $f $$HOME", "/bin/ed", true, files({"/a/x.c", "/a/y z.c"})).argv,
              (Args{"/bin/sh", "-c", "\"$0\" -x \"${1}\" \"${2}\" $HOME", "/bin/ed", "/a/x.c", "/a/y z.c"}));
    // The parameter numbers are fixed as file, line, column, whatever the order in the template:
    // "+$l:$c $F" refers to ${2}, ${3} and then ${1}.
    EXPECT_EQ(MakeEditorGotoCommand("+$l:$c $F", "/bin/ed", true, "/a/x.c", "7", "2").argv,
              (Args{"/bin/sh", "-c", "\"$0\" +\"${2}\":\"${3}\" \"${1}\"", "/bin/ed", "/a/x.c", "7", "2"}));
    // Inside double quotes a marker becomes a bare ${1}, since the quotes around it already keep
    // the value whole. Inside single quotes nothing would be expanded, so the quote is closed,
    // "${1}" is written and the quote is opened again: '$f:$l' turns into ''"${1}"':'"${2}"''. A
    // "$(" inside double quotes or outside them starts quoting of its own. A backslash before a
    // marker is dropped, and a marker in a shell comment gives nothing.
    struct { const char* templ; const char* script; } go[] = {
        {"\"$f\"", "\"$0\" \"${1}\""},
        {"'$f:$l'", "\"$0\" ''\"${1}\"':'\"${2}\"''"},
        {"\\$f \"\\$f\"", "\"$0\" \"${1}\" \"${1}\""},
        {"$(dirname '$f') \"${X:-$f}\"", "\"$0\" $(dirname ''\"${1}\"'') \"${X:-${1}}\""},
        {"$f # $l", "\"$0\" \"${1}\" # "},
    };
    // Element 2 is the script, after "/bin/sh" and "-c".
    for (const auto& c : go)
        EXPECT_EQ(MakeEditorGotoCommand(c.templ, "/bin/ed", true, "/a/x.c", "7", "2").argv[2], c.script) << c.templ;
    // A word with a file marker once per file, none without files.
    EXPECT_EQ(MakeEditorOpenCommand("-a '--f=$f' -z", "/bin/ed", true, files({"/x", "/y"})).argv[2],
              "\"$0\" -a '--f='\"${1}\"'' '--f='\"${2}\"'' -z");
    // The dropped word leaves its two neighbouring blanks behind, which the shell reads as one
    // separator.
    EXPECT_EQ(MakeEditorOpenCommand("-a '--f=$f' -z", "/bin/ed", true, wxArrayString()).argv[2], "\"$0\" -a  -z");
}

class EditorRun : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = wxFileName::CreateTempFileName("qzeditor");
        // CreateTempFileName has created an ordinary file of that name; it must go before a
        // directory can take its place.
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
        // The temporary stream above is closed at the end of its statement, so the script is
        // complete and no longer open for writing when it is made executable and later started.
        chmod(m_tool.utf8_str(), 0700);
        wxConfigBase::Set(CreateSettingsStore(m_root + "/none.conf"));
    }
    void TearDown() override
    {
        // Set returns the store it replaces, which the fixture owns. It is deleted while the
        // directory of its file still exists.
        delete wxConfigBase::Set(nullptr);
        wxUnsetEnv("EXIT_WITH");
        // Tests change into m_root or below it. The process must leave before the directory is
        // removed, or later tests would run in a working directory that is gone.
        EXPECT_EQ(chdir("/"), 0);
        wxSetEnv("HOME", m_oldHome);
        wxFileName::Rmdir(m_root, wxPATH_RMDIR_RECURSIVE);
    }
    // An editor that waits for releaseEditor() (qztest::WriteBlockingEditor).
    void useBlockingEditor()
    {
        // The started file tells a test that the editor is running, and creating the release file
        // lets it end. Shell mode is switched on because that is the mode in which the caller
        // waits. A test must therefore arrange for releaseEditor() to be called from within that
        // wait, as the opening call does not return before it.
        const qztest::BlockingEditor editor = qztest::WriteBlockingEditor(m_root);
        m_started = editor.started;
        m_release = editor.release;
        WriteConfigString(SettingsKey::EditorPath, editor.program);
        WriteConfigBool(SettingsKey::RunEditorAsShellProgram, true);
    }
    void releaseEditor() const { std::ofstream(m_release.utf8_string()) << "go"; }
    std::string logged() const
    {
        std::ifstream in(m_log.utf8_string());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // m_started and m_release stay empty until useBlockingEditor() has been called.
    wxString m_root, m_oldHome, m_tool, m_log, m_started, m_release;
};

TEST_F(EditorRun, ShellModeKeepsHostileNamesWholeAndReportsTheExitStatus)
{
    WriteConfigString(SettingsKey::EditorPath, m_tool);
    WriteConfigBool(SettingsKey::RunEditorAsShellProgram, true);
    // If a command inside the name were run, "touch x" and "touch y" would leave their files in
    // the working directory, which is where the checks below look for them.
    ASSERT_EQ(chdir(m_root.utf8_str()), 0);
    const std::string hostile = "a;b$(touch x)'q`touch y`.c";
    wxString message;
    ASSERT_TRUE(OpenFilesInExternalEditor(files({hostile.c_str(), "/a/my file.c"}), message)) << message;
    // No polling is needed: in shell mode the call returns after the editor has ended, so the log
    // is complete.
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
    useBlockingEditor();
    bool fired = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        fired = true;
        releaseEditor();
    });
    // Only this timer releases the editor. If the wait kept the event loop from turning, the timer
    // could not fire and the editor would not be told to end.
    timer.StartOnce(100);
    wxString message;
    EXPECT_TRUE(OpenFilesInExternalEditor(files({"/a/x.c"}), message)) << message;
    EXPECT_TRUE(fired);
}

// The caller waits inside a handler of its window.  Meanwhile the windows are
// disabled but still drawn, and nothing the program itself queued (a menu
// command, a call posted for later) runs inside the wait: it all runs once
// the editor has ended.
TEST_F(EditorRun, ShellModeDisablesTheWindowsKeepsThemDrawnAndRunsQueuedEventsAfterwards)
{
    useBlockingEditor();
    auto* window = new wxFrame(nullptr, wxID_ANY, "waiting", wxPoint(0, 0), wxSize(300, 200));
    int paints = 0;
    window->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        // A paint handler has to create a wxPaintDC even when it draws nothing, otherwise the area
        // can stay marked as needing paint and the count would no longer stand for single redraws.
        wxPaintDC dc(window);
        ++paints;
    });
    std::vector<std::string> ran;
    window->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ran.push_back("command"); });
    window->Show();
    // The first drawing must be over before the wait starts, so that a later rise of the count
    // means a redraw during the wait.
    ASSERT_TRUE(qztest::RunUntil([&] { return paints > 0; }));

    bool queued = false, enabledWhileWaiting = true;
    int paintsWhenQueued = 0;
    size_t ranWhileWaiting = 0;
    // Called again and again during the wait, this goes through three stages. It returns false
    // until the editor has started, then once queues a command and a call and asks for a redraw,
    // and finally, when the redraw has come, notes how many handlers ran and releases the editor.
    qztest::ToolkitWatch watch([&] {
        if (!wxFileExists(m_started))
            return false;
        if (!queued) {
            queued = true;
            enabledWhileWaiting = window->IsEnabled();
            // wxQueueEvent takes ownership of the event. The handler was bound without an id, so
            // it receives wxID_EXIT as well.
            wxQueueEvent(window, new wxCommandEvent(wxEVT_MENU, wxID_EXIT));
            window->CallAfter([&] { ran.push_back("call"); });
            // The count is taken before Refresh(), so that the redraw asked for here is what moves
            // it on.
            paintsWhenQueued = paints;
            window->Refresh();
            return false;
        }
        // The window is drawn again while the editor still runs.
        if (paints == paintsWhenQueued)
            return false;
        // Must be read before the release, as it is meant to show what ran while the editor was
        // still alive.
        ranWhileWaiting = ran.size();
        releaseEditor();
        return true;
    });
    wxString message;
    EXPECT_TRUE(OpenFilesInExternalEditor(files({"/a/x.c"}), message)) << message;
    EXPECT_TRUE(watch.Done());
    EXPECT_FALSE(enabledWhileWaiting);
    EXPECT_EQ(ranWhileWaiting, 0u);
    EXPECT_TRUE(ran.empty()) << "before the caller's handler returns";
    EXPECT_TRUE(window->IsEnabled());
    // The held events are handled only now, and in the order in which they were queued: first the
    // command, then the call.
    qztest::Flush();
    EXPECT_EQ(ran, (std::vector<std::string>{"command", "call"}));
    window->Destroy();
}

TEST_F(EditorRun, MessagesAndTheGotoFallback)
{
    wxString message;
    EXPECT_FALSE(OpenFilesInExternalEditor(wxArrayString(), message));
    EXPECT_EQ(message, "No files to edit");

    WriteConfigString(SettingsKey::EditorFileMeta, "-q $F");
    WriteConfigString(SettingsKey::EditorGotoMeta, "");
    // With no go-to template of its own, the fallback joins the file template, a blank and the
    // options. Empty options still leave the blank, hence "-q $F " with a blank at its end.
    EXPECT_EQ(GetEditorGotoMeta(), "-q $F ");
    WriteConfigString(SettingsKey::EditorOptsMeta, "-r");
    EXPECT_EQ(GetEditorGotoMeta(), "-q $F -r");

    WriteConfigString(SettingsKey::EditorFileMeta, "");
    EXPECT_FALSE(OpenFilesInExternalEditor(files({"/a/x.c"}), message));
    EXPECT_EQ(message, "Editor 'Open file' command not configured");
    // The options are still "-r" here, but options alone do not make up a go-to command: without a
    // file template the fallback counts as not configured.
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
    // Direct mode returns while the editor may still be running, so the log is polled for up to
    // 500 times 10 ms, or 5 seconds. The loop compares the full text because the log can be seen
    // half written.
    for (int i = 0; i < 500 && logged() != expected; ++i)
        wxMilliSleep(10);
    EXPECT_EQ(logged(), expected);
}

// The program ignores SIGXFSZ; an editor it starts must not inherit that.
TEST_F(EditorRun, TheEditorStartsWithTheUsualFileSizeSignal)
{
    const wxString script = m_root + "/signals";
    // The line is written to a temporary name and then moved into place, so a poll finds either no
    // log or the complete line. "$$" is the process id of the script itself, whose ignored signals
    // were inherited when it was started.
    std::ofstream(script.utf8_string()) << "#!/bin/sh\ngrep '^SigIgn' /proc/$$/status > '" << m_log.utf8_string()
                                        << ".tmp' && mv '" << m_log.utf8_string() << ".tmp' '"
                                        << m_log.utf8_string() << "'\n";
    chmod(script.utf8_str(), 0700);
    WriteConfigString(SettingsKey::EditorPath, script);
    WriteConfigString(SettingsKey::EditorFileMeta, "$f");
    // Ignoring the signal here makes the check independent of what the test program has set up.
    // The old handling is put back right after the start, before an assertion can leave the test.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    wxString message;
    const bool started = OpenFilesInExternalEditor(files({"/a/b.c"}), message);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(started) << message;
    for (int i = 0; i < 500 && logged().empty(); ++i)
        wxMilliSleep(10);
    const std::string line = logged();
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    // The mask is a hexadecimal number after the seven characters of "SigIgn:"; stoull skips the
    // blank space between them.
    const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
    // Signal n is bit n - 1 of the mask. Where SIGXFSZ is 25, as on x86 Linux, that is bit 24, or
    // 0x1000000.
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << line;
}

// The arguments the editor stand-in received: each ended by a NUL byte in
// its dump file.
std::vector<std::string> dumpedArguments(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    // An empty argument is kept: the bytes "-n", NUL, NUL give "-n" and "". A missing file gives
    // an empty list.
    while (std::getline(in, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

// One expected argument: "{f}" stands for the file (a word holding it is
// repeated once per file), "{l}" and "{c}" for line and column.
std::vector<std::string> expand(const std::vector<std::string>& pattern, const std::vector<std::string>& names,
                                const std::string& line, const std::string& column)
{
    const auto replaced = [](std::string text, const std::string& marker, const std::string& value) {
        // The search goes on behind the inserted value, so a value that holds the marker itself is
        // neither replaced again nor able to cause an endless loop.
        for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
            text.replace(at, marker.size(), value);
        return text;
    };
    std::vector<std::string> out;
    for (const std::string& word : pattern) {
        // Line and column are filled in before the name, so nothing within a name can be taken for
        // one of their markers.
        const std::string filled = replaced(replaced(word, "{l}", line), "{c}", column);
        if (filled.find("{f}") == std::string::npos) {
            out.push_back(filled);
            continue;
        }
        for (const std::string& name : names)
            out.push_back(replaced(filled, "{f}", name));
    }
    return out;
}

// Hostile file names through each template form, in shell mode and in direct
// mode: the editor receives exactly the expected arguments, each name whole,
// and nothing a name holds is run or globbed.
TEST_F(EditorRun, EveryNameReachesTheEditorWholeWhateverTheQuotingAround)
{
    const char* oldLocale = setlocale(LC_CTYPE, nullptr);
    // setlocale returns a pointer into storage that the next call may overwrite, so the name is
    // copied before the locale is changed.
    const std::string previousLocale = oldLocale ? oldLocale : "C";
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const std::string work = m_root.utf8_string() + "/work";
    const std::string dump = m_root.utf8_string() + "/arguments";
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    // What an unquoted a*.c or a?.c would be globbed into.
    for (const char* bait : {"a1.c", "ab.c"})
        std::ofstream(work + "/" + bait) << "bait";
    // The bait only works from here: an unquoted relative pattern is matched against the working
    // directory, and a stray "touch" would create its file in it.
    ASSERT_EQ(chdir(work.c_str()), 0);
    wxSetEnv("QZ_ARGDUMP_FILE", wxString::FromUTF8(dump.c_str()));

    // Each name would be damaged by a different slip: split at blanks or a line feed, globbed, run
    // as a command, ended early by a quote, or taken for a marker ("$f") or a parameter ("${1}").
    // One holds bytes that are not UTF-8, and these must come back unchanged too.
    const std::vector<std::string> names = {
        "/w/with blank.c", "/w/tab\there.c", "/w/line\nfeed.c", "a*.c", "a?.c", "$(touch made1)",
        "`touch made2`", "/w/it's.c", "/w/say \"hi\".c", "-n", "--file=x", "/w/bad\xff\xfe\x80.c",
        "/w/caf\xc3\xa9.c", "$f", "${1}", "~root", "#hash.c", "semi;colon&amp.c", "/w/back\\slash\\.c",
        "/w/two  blanks .c", "'", "\"", "\\",
    };
    wxArrayString fileList;
    for (const std::string& name : names) {
        // FromUTF8 would turn the name with the broken bytes into an empty string, so toWide does
        // the conversion here.
        std::wstring wide = qzrt::native::toWide(name);
        fileList.Add(wxString(wide));
    }

    const auto run = [&](const EditorCommand& command) {
        // The old dump must go first. Its presence is the sign that the new run has written one,
        // and a leftover would be read as the result of this run.
        unlink(dump.c_str());
        if (!RunEditorCommand(command))
            return std::vector<std::string>{"<not run>"};
        // Direct mode does not wait for the editor.
        for (int i = 0; i < 1000 && access(dump.c_str(), F_OK) != 0; ++i)
            wxMilliSleep(5);
        return dumpedArguments(dump);
    };

    struct Form {
        const char* templ;
        std::vector<std::string> pattern;
    };
    const Form openForms[] = {
        {"$f", {"{f}"}},
        {"\"$f\"", {"{f}"}},
        {"'$f'", {"{f}"}},
        {"-n \"$f\" -x", {"-n", "{f}", "-x"}},
        {"--file=$F", {"--file={f}"}},
        {"\"<$f>\" 'at $F'", {"<{f}>", "at {f}"}},
        {"'a'$f\"b\"", {"a{f}b"}},
    };
    // All names go into one command, so a word with "{f}" is expected 23 times: "-n "$f" -x" gives
    // 25 arguments.
    for (const Form& form : openForms) {
        const std::vector<std::string> expected = expand(form.pattern, names, "", "");
        for (const bool shell : {true, false}) {
            SCOPED_TRACE(std::string("open ") + form.templ + (shell ? " (shell)" : " (direct)"));
            EXPECT_EQ(run(MakeEditorOpenCommand(form.templ, QZ_ARGDUMP, shell, fileList)), expected);
        }
    }

    const Form gotoForms[] = {
        {"$f", {"{f}"}},
        {"\"$f\"", {"{f}"}},
        {"'$f'", {"{f}"}},
        {"-n \"$f\" -x", {"-n", "{f}", "-x"}},
        {"+$l \"$f\"", {"+{l}", "{f}"}},
        {"+$l $f", {"+{l}", "{f}"}},
        {"$f:$l:$c", {"{f}:{l}:{c}"}},
        {"\"$F:$l:$c\"", {"{f}:{l}:{c}"}},
        {"'$f:$l:$c'", {"{f}:{l}:{c}"}},
        {"--line $l --column=$c -- $F", {"--line", "{l}", "--column={c}", "--", "{f}"}},
    };
    // A go-to command takes a single file, so each name is run alone: 10 forms, 23 names and 2
    // modes make 460 runs. For the name "'" the form "$f:$l:$c" must give "':12:3".
    for (const Form& form : gotoForms) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::vector<std::string> expected = expand(form.pattern, {names[i]}, "12", "3");
            for (const bool shell : {true, false}) {
                SCOPED_TRACE(std::string("go-to ") + form.templ + " with name #" + std::to_string(i) +
                             (shell ? " (shell)" : " (direct)"));
                EXPECT_EQ(run(MakeEditorGotoCommand(form.templ, QZ_ARGDUMP, shell, fileList[i], "12", "3")),
                          expected);
            }
        }
    }

    // Nothing was made by the names.
    wxArrayString found;
    wxDir::GetAllFiles(m_root, &found, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    for (const wxString& f : found)
        EXPECT_FALSE(f.EndsWith("/made1") || f.EndsWith("/made2")) << f;
    found.clear();
    wxDir::GetAllFiles(wxString::FromUTF8(work.c_str()), &found, wxEmptyString,
                       wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    // Just the two bait files may be left in the working directory. Hidden files count as well.
    EXPECT_EQ(found.size(), 2u);
    wxUnsetEnv("QZ_ARGDUMP_FILE");
    setlocale(LC_CTYPE, previousLocale.c_str());
}

}  // namespace
