#include "gui_base/EditorCommands.hpp"
#include "gui_base/ProgramLookup.hpp"

#include <sys/wait.h>
#include <spawn.h>
#include <csignal>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "gui_base/ConfigUtils.hpp"
#include "os/Native.hpp"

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

// ---------------------------------------------------------------------------
// Shell mode.  The script is "$0" and the template, run as
//     /bin/sh -c SCRIPT EDITOR VALUE...
// so that the values (file names; in the go-to command file, line and column)
// are positional parameters and never part of the script's text.  The
// template is read as the shell reads it, keeping track of the quoting around
// each marker, and the marker becomes a reference to its parameter written
// for that quoting: "${n}" outside quotes, ${n} inside double quotes, and
// '"${n}"' inside single quotes (which closes them for the reference and
// opens them again).  Each expands to exactly the value as one word, never
// split, globbed or run.  In the open command a word of the command line
// that holds a file marker is repeated once per file, as in direct mode.

enum class Quoting { none, doubleQuotes, singleQuotes };

// What the template is read inside.  `brace` (${...}) keeps the quoting
// around it; a command substitution starts afresh.
enum class Frame { top, command, backquote, brace, doubleQuotes, singleQuotes };

// A character of the template, or a marker (its letter).
struct TemplateItem {
    wxUniChar c;
    bool marker;
};

// A part of a word of the script: text, or a reference to a parameter.
struct WordPart {
    wxString text;
    int parameter;  // -1: text; 0: the file of a repeated word
    Quoting quoting;
};

constexpr int kTextPart = -1;
constexpr int kRepeatedFile = 0;

wxString parameterReference(int n, Quoting quoting)
{
    const wxString name = wxString::Format("${%d}", n);
    switch (quoting) {
    case Quoting::doubleQuotes:
        return name;
    case Quoting::singleQuotes:
        return "'\"" + name + "\"'";
    case Quoting::none:
        break;
    }
    return "\"" + name + "\"";
}

Quoting quotingOf(const std::vector<Frame>& frames)
{
    for (auto f = frames.rbegin(); f != frames.rend(); ++f) {
        if (*f == Frame::singleQuotes)
            return Quoting::singleQuotes;
        if (*f == Frame::doubleQuotes)
            return Quoting::doubleQuotes;
        if (*f != Frame::brace)
            return Quoting::none;
    }
    return Quoting::none;
}

class ShellScriptBuilder {
public:
    ShellScriptBuilder(bool gotoCommand, size_t fileCount) : m_goto(gotoCommand), m_files(fileCount) {}

    wxString build(const wxString& templ)
    {
        std::vector<TemplateItem> items;
        scanTemplate(templ, m_goto ? "fFlc" : "fF",
                     [&](const wxString& t) {
                         for (const wxUniChar c : t)
                             items.push_back({c, false});
                     },
                     [&](wxUniChar m) { items.push_back({m, true}); });
        m_script = "\"$0\" ";
        std::vector<Frame> frames{Frame::top};
        std::vector<int> depths{0};  // open parentheses inside each $( )
        const auto push = [&](Frame f) {
            frames.push_back(f);
            depths.push_back(0);
        };
        const auto pop = [&] {
            if (frames.size() > 1) {
                frames.pop_back();
                depths.pop_back();
            }
        };
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].marker) {
                addMarker(items[i].c, quotingOf(frames));
                continue;
            }
            const wxUniChar c = items[i].c;
            const bool nextIsMarker = i + 1 < items.size() && items[i + 1].marker;
            const wxUniChar next = i + 1 < items.size() && !nextIsMarker ? items[i + 1].c : wxUniChar(0);
            const Frame frame = frames.back();
            if (frame == Frame::singleQuotes) {
                if (c == '\'')
                    pop();
                addText(c);
                continue;
            }
            if (c == '\\') {
                // A marker's value is taken as it is: a backslash before it
                // has nothing to escape and would escape the reference.
                if (!nextIsMarker) {
                    addText(c);
                    if (next != 0) {
                        addText(next);
                        ++i;
                    }
                }
                continue;
            }
            if (c == '$' && (next == '(' || next == '{')) {
                addText(c);
                addText(next);
                ++i;
                push(next == '(' ? Frame::command : Frame::brace);
                continue;
            }
            if (frame == Frame::doubleQuotes) {
                if (c == '"')
                    pop();
                else if (c == '`')
                    push(Frame::backquote);
                addText(c);
                continue;
            }
            // Outside quotes: at the top level, or in $( ), ` ` or ${ }.
            if (frame == Frame::top) {
                if (c == '#' && m_word.empty()) {
                    // A comment, to the end of the line; markers in it are dropped.
                    for (; i < items.size() && (items[i].marker || items[i].c != '\n'); ++i)
                        if (!items[i].marker)
                            m_script += items[i].c;
                    --i;
                    continue;
                }
                if (c == ' ' || c == '\t' || c == '\n' || wxString(";&|<>()").find(c) != wxString::npos) {
                    endWord();
                    m_script += c;
                    continue;
                }
            }
            if (c == '\'') {
                push(Frame::singleQuotes);
            } else if (c == '"') {
                push(Frame::doubleQuotes);
            } else if (c == '`') {
                if (frame == Frame::backquote)
                    pop();
                else
                    push(Frame::backquote);
            } else if (frame == Frame::command && c == '(') {
                ++depths.back();
            } else if (frame == Frame::command && c == ')') {
                if (depths.back() == 0)
                    pop();
                else
                    --depths.back();
            } else if (frame == Frame::brace && c == '}') {
                pop();
            }
            addText(c);
        }
        endWord();
        return m_script;
    }

private:
    void addText(wxUniChar c)
    {
        if (m_word.empty() || m_word.back().parameter != kTextPart)
            m_word.push_back({wxString(), kTextPart, Quoting::none});
        m_word.back().text += c;
    }

    void addMarker(wxUniChar m, Quoting quoting)
    {
        int parameter = m_goto ? 1 : kRepeatedFile;
        if (m == 'l')
            parameter = 2;
        else if (m == 'c')
            parameter = 3;
        else if (!m_goto)
            m_repeated = true;
        m_word.push_back({wxString(), parameter, quoting});
    }

    wxString wordFor(size_t file) const
    {
        wxString out;
        for (const WordPart& part : m_word)
            out += part.parameter == kTextPart
                       ? part.text
                       : parameterReference(part.parameter == kRepeatedFile ? static_cast<int>(file)
                                                                            : part.parameter,
                                            part.quoting);
        return out;
    }

    void endWord()
    {
        if (!m_repeated) {
            m_script += wordFor(0);
        } else {
            for (size_t file = 1; file <= m_files; ++file) {
                if (file > 1)
                    m_script += ' ';
                m_script += wordFor(file);
            }
        }
        m_word.clear();
        m_repeated = false;
    }

    const bool m_goto;
    const size_t m_files;
    wxString m_script;
    std::vector<WordPart> m_word;
    bool m_repeated = false;  // the word holds a file marker of the open command
};

wxString shellScript(const wxString& templ, bool gotoCommand, size_t fileCount)
{
    return ShellScriptBuilder(gotoCommand, fileCount).build(templ);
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
        command.argv = {"/bin/sh", "-c", shellScript(templ, false, files.size()), editor};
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
        command.argv = {"/bin/sh", "-c", shellScript(templ, true, 1), editor, file, line, column};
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
    // Each argument in the bytes the file system knows it by (a name that is
    // no valid text keeps its bytes); one that has none starts nothing.
    std::vector<std::string> storage;
    for (const wxString& arg : command.argv) {
        storage.emplace_back();
        if (!qzrt::native::toMultibyte(arg.ToStdWstring(), storage.back()) ||
            storage.back().find('\0') != std::string::npos)
            return false;
    }
    std::string reason;
    const std::string program = qzgui::FindProgramOnPath(storage[programIndex], reason);
    if (program.empty())
        return false;
    storage[programIndex] = program;
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);

    // The program ignores SIGXFSZ (a file-size limit fails its writes with
    // EFBIG instead of ending it); the editor gets the usual disposition.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return false;

    if (!command.shell) {
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    }

    // The caller is a handler of the window (a menu, the project tree, a
    // message line), and waits here until the editor ends.  Meanwhile the
    // top-level windows are disabled, as in the toolkit's own synchronous
    // run, and only what the window system sends is handled: drawing,
    // layout, input (which the disabled windows drop, the window manager's
    // close included) and other programs' requests for our selections.
    // Timers still fire, but none of the program's own queued events, idle
    // work or thread events runs: no command (Exit included) runs inside the
    // caller and no window is closed or destroyed under it.  What was queued
    // is handled once the editor has ended.
    wxWindowDisabler disabler;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            return false;
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_NATIVE_EVENTS | wxEVT_CATEGORY_CLIPBOARD);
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
