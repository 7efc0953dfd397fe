#include "gui_base/EditorCommands.hpp"
#include "gui_base/ProgramLookup.hpp"

#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "gui_base/ConfigUtils.hpp"

extern char** environ;

namespace {

// Calls `marker` for each marker of the word (its letter) and `text` for the
// characters between them.  "$$" and "$!" give "$"; letters not in `markers`
// are copied with their "$".
template <class Text, class Marker>
void scanTemplate(const wxString& word, const wxString& markers, Text text, Marker marker)
{
    wxString pending;
    for (size_t i = 0; i < word.length(); ++i) {
        const wxUniChar c = word[i];
        if (c == '$' && i + 1 < word.length()) {
            const wxUniChar next = word[i + 1];
            if (next == '$' || next == '!') {
                pending += '$';
                ++i;
                continue;
            }
            if (markers.find(next) != wxString::npos) {
                text(pending);
                pending.clear();
                marker(next);
                ++i;
                continue;
            }
        }
        pending += c;
    }
    text(pending);
}

bool wordHasFileMarker(const wxString& word)
{
    bool found = false;
    scanTemplate(word, "fF", [](const wxString&) {}, [&](wxUniChar) { found = true; });
    return found;
}

// The word with its markers replaced by the values.
wxString fillWord(const wxString& word, const wxString& markers, const wxString& file, const wxString& line,
                  const wxString& column)
{
    wxString out;
    scanTemplate(word, markers, [&](const wxString& t) { out += t; },
                 [&](wxUniChar m) {
                     if (m == 'f' || m == 'F')
                         out += file;
                     else if (m == 'l')
                         out += line;
                     else if (m == 'c')
                         out += column;
                 });
    return out;
}

// The template as a shell script over positional parameters.
wxString shellScript(const wxString& templ, bool gotoCommand)
{
    wxString script = "\"$0\" ";
    scanTemplate(templ, gotoCommand ? "fFlc" : "fF", [&](const wxString& t) { script += t; },
                 [&](wxUniChar m) {
                     if (!gotoCommand)
                         script += "\"$@\"";
                     else if (m == 'l')
                         script += "\"$2\"";
                     else if (m == 'c')
                         script += "\"$3\"";
                     else
                         script += "\"$1\"";
                 });
    return script;
}

std::vector<wxString> splitTemplate(const wxString& templ)
{
    const wxArrayString words = wxCmdLineParser::ConvertStringToArgs(templ, wxCMD_LINE_SPLIT_UNIX);
    return std::vector<wxString>(words.begin(), words.end());
}


}  // namespace

wxString GetEditorGotoMeta()
{
    const wxString gotoMeta = ReadConfigString(SettingsKey::EditorGotoMeta, kDefaultEditorGotoMeta);
    if (!gotoMeta.empty())
        return gotoMeta;
    const wxString fileMeta = ReadConfigString(SettingsKey::EditorFileMeta, kDefaultEditorFileMeta);
    if (fileMeta.empty())
        return wxString();
    return fileMeta + " " + ReadConfigString(SettingsKey::EditorOptsMeta, nullptr);
}

EditorCommand MakeEditorOpenCommand(const wxString& templ, const wxString& editor, bool shell,
                                    const wxArrayString& files)
{
    EditorCommand command;
    command.shell = shell;
    if (templ.empty())
        return command;
    if (shell) {
        command.argv = {"/bin/sh", "-c", shellScript(templ, false), editor};
        for (const wxString& file : files)
            command.argv.push_back(file);
        return command;
    }
    command.argv.push_back(editor);
    for (const wxString& word : splitTemplate(templ)) {
        if (wordHasFileMarker(word)) {
            for (const wxString& file : files)
                command.argv.push_back(fillWord(word, "fF", file, wxString(), wxString()));
        } else {
            command.argv.push_back(fillWord(word, "fF", wxString(), wxString(), wxString()));
        }
    }
    return command;
}

EditorCommand MakeEditorGotoCommand(const wxString& templ, const wxString& editor, bool shell, const wxString& file,
                                    const wxString& line, const wxString& column)
{
    EditorCommand command;
    command.shell = shell;
    if (templ.empty())
        return command;
    if (shell) {
        command.argv = {"/bin/sh", "-c", shellScript(templ, true), editor, file, line, column};
        return command;
    }
    command.argv.push_back(editor);
    for (const wxString& word : splitTemplate(templ))
        command.argv.push_back(fillWord(word, "fFlc", file, line, column));
    return command;
}

EditorCommand BuildEditorOpenCommand(const wxArrayString& files)
{
    return MakeEditorOpenCommand(ReadConfigString(SettingsKey::EditorFileMeta, kDefaultEditorFileMeta),
                                 ReadConfigString(SettingsKey::EditorPath, nullptr),
                                 ReadConfigBool(SettingsKey::RunEditorAsShellProgram, false), files);
}

EditorCommand BuildEditorGotoCommand(const wxString& file, const wxString& line, const wxString& column)
{
    return MakeEditorGotoCommand(GetEditorGotoMeta(), ReadConfigString(SettingsKey::EditorPath, nullptr),
                                 ReadConfigBool(SettingsKey::RunEditorAsShellProgram, false), file, line, column);
}

bool RunEditorCommand(const EditorCommand& command)
{
    if (command.argv.empty())
        return false;
    // The program the command names must be there before anything starts:
    // the editor (in shell mode the script's "$0"), looked up in PATH when
    // its name holds no "/".
    const std::size_t programIndex = command.shell ? 3 : 0;
    if (command.argv.size() <= programIndex)
        return false;
    std::string reason;
    const std::string program =
        qzgui::FindProgramOnPath(std::string(command.argv[programIndex].fn_str()), reason);
    if (program.empty())
        return false;

    std::vector<std::string> storage;
    for (const wxString& arg : command.argv)
        storage.push_back(std::string(arg.fn_str()));
    storage[programIndex] = program;
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);

    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;

    if (!command.shell) {
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    }

    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            return false;
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        wxMilliSleep(10);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool OpenFilesInExternalEditor(const wxArrayString& files, wxString& message)
{
    message.clear();
    if (files.empty()) {
        message = "No files to edit";
        return false;
    }
    const EditorCommand command = BuildEditorOpenCommand(files);
    if (command.argv.empty()) {
        message = "Editor 'Open file' command not configured";
        return false;
    }
    return RunEditorCommand(command);
}

bool GotoLocationInExternalEditor(const wxString& file, unsigned line, unsigned column, wxString& message)
{
    message.clear();
    const EditorCommand command =
        BuildEditorGotoCommand(file, wxString::Format("%u", line), wxString::Format("%u", column));
    if (command.argv.empty()) {
        message = "Editor 'Open file and place cursor' command not configured";
        return false;
    }
    if (!RunEditorCommand(command)) {
        message = "INFORMATION: Editor launcher reported failure!";
        return false;
    }
    return true;
}
