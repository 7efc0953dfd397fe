// Small pieces the GUI code of several layers shares: the file-type image
// list, named popup menus, text helpers for command lines and stored lists,
// the question asked before a file is overwritten, the start folder of
// choosers and the clearing of radio-button groups.  GUI thread only.
#pragma once

#include <vector>

#include <wx/imaglist.h>
#include <wx/string.h>

class wxLog;
class wxMenu;
class wxSizer;
class wxWindow;

namespace qzrt {
class Environment;
class ProjectManager;
}

// The three file-type icons of the project tree and the search results, all
// of one size, at fixed indexes.
class wxSystemImageList : public wxImageList {
public:
    wxSystemImageList();
    static int GetDirIconIndex() { return 0; }
    static int GetFileIconIndex() { return 1; }
    static int GetSearchIconIndex() { return 2; }
};

// The popup menu of that name ("ErrorMessageJumps", "SourceFileOperations",
// "EditorTabOperations", "ProjectDirOperations"), owned by the caller; null
// (and an error logged) for an unknown name.
wxMenu* CreatePopupMenu(const char* name);

// The text in double quotes when it holds a blank and does not begin with a
// double quote; otherwise unchanged.
wxString QuoteIfContainsSpace(const wxString& text);
// The non-empty items joined by the separator, each quoted when asked.
wxString JoinStrings(const std::vector<wxString>& items, const wxString& separator, bool quote);
// Without the first and last character when the text both begins and ends
// with a double quote (a lone quote gives the empty text).
wxString Unquote(const wxString& text);
// Appends the non-empty pieces between separators; answers how many.
int SplitString(std::vector<wxString>& list, wxString text, wxChar separator);

// Appends `extension` (".qzp") to a name chosen without it and answers
// whether it did.  A name that names no file (empty, or ending with "/")
// stays as it is, for the caller to refuse.
bool AddFileExtension(wxString& path, const wxString& extension);
// The same with the project file extension ".qzp".
bool AddProjectExtension(wxString& path);

// True when the caller may write `path`: it is missing, not a file, or a
// writable file the user agreed (Yes) to overwrite.  A read-only file is
// refused with a message.  The program's own question: no file chooser asks
// one (see qzgui::ChooseFileToSave).
bool ConfirmFileOverwrite(const wxString& path, qzrt::Environment& environment, wxWindow* parent);

// ---- Message boxes that stay on the screen ---------------------------------

// The width the text of a notice or message box over `window` may take: the
// work area of the display that shows it (the first display for none), less
// the box's margins.
int MessageTextWidth(const wxWindow* window);
// The lines of `message` one above the other in `parent`.  A line wider
// than `maxWidth` pixels (a long file name) is cut in the middle, the whole
// line in its tooltip, so that the box that shows it stays on the screen.
wxSizer* CreateShortenedText(wxWindow* parent, const wxString& message, int maxWidth);
// The program's message box, to be called where wxMessageBox would be, with
// the same arguments and answers (wxYES, wxNO, wxOK, wxCANCEL).  A message
// holding a word too wide for the screen (a long path: the toolkit's box
// folds a line only between words, and would grow past the screen's edge)
// is shown in a box of the program's own, its long lines cut in the middle
// by CreateShortenedText; any other in the toolkit's.
int ShowMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent);
// The program's log target: errors and warnings logged while the program
// runs are shown as the toolkit's log shows them, but each in a box of
// ShowMessageBox, so that a message naming a long path stays on the screen.
wxLog* CreateProgramLog();

// A file name in the toolkit's file-name form (as the toolkit's file
// functions read it: its conversion keeps a byte that is not text as a
// character of its own) in the form the OS library and the project model
// read: the name's bytes as the OS library reads them, a byte that is not
// text in the locale as one of U+DC80..U+DCFF.  A name that is text stays as
// it is.
wxString SystemFileName(const wxString& name);
// The other way: a name in the OS library's form in the toolkit's file-name
// form, which names the same file for the toolkit's file functions and
// shows a byte that is not text as a character of its own.  A name that is
// text stays as it is.
wxString ToolkitFileName(const wxString& name);

// True when the settings and the project can keep `name` (a file or folder
// a chooser answered) as text and the system can take it; otherwise the
// project's message for such a name (qzrt::ProjectManager::nameRefusal,
// lengthRefusal) is shown over `parent` and the answer is false.
bool AcceptChosenName(wxWindow* parent, const wxString& name);
// True when the project can keep `path` as a project file's name (as given
// and made absolute, up to the system's limits); otherwise its message for
// that name is shown over `parent` and the answer is false.  Called before
// anything is asked about the file, so that no question comes before a
// refusal.
bool AcceptProjectPath(wxWindow* parent, const wxString& path, qzrt::Environment& environment);
// A file name (in the OS library's form) as the program's questions and
// messages show it: control characters and bytes that are not text as
// escapes (qzrt::shownName), the rest as it is.
wxString ShownFileName(const wxString& name);

// The system's text for the error number `error` (errno), such as "No space
// left on device".
wxString SystemErrorText(int error);
// `message` followed by that text on a line of its own; `message` alone when
// `error` is 0 (no system call failed).
wxString WithSystemCause(const wxString& message, int error);

// The path without one trailing "/" when something remains: "a//" gives
// "a/", and the root "/" stays "/" (it names a folder, not the empty text).
wxString RemoveTrailingPathSeparator(const wxString& path);
// The path with "/" appended unless it ends in one ("" gives "/").
wxString AppendPathSeparator(const wxString& path);

// What is at `path`: 0 when its status cannot be read (nothing there, a
// dangling link, no environment), 2 for a folder, 1 for anything else.
int GetPathKind(qzrt::Environment* environment, const wxString& path);

// The kinds of path a dialog field holds.
enum DialogPathKind {
    PATH_EXISTING_FILE = 0,       // a file that exists; relative to the project folder
    PATH_OUTPUT_FILE = 1,         // a file to write, in a folder that exists; relative to the project folder
    PATH_OUTPUT_DIRECTORY = 2,    // a folder, made on request; relative to the project folder
    PATH_EXISTING_DIRECTORY = 3,  // a folder that exists; relative to "/"; empty means none
};

// The absolute, normalised path that a dialog field of `kind` holding `text`
// names: absolute text as it is, relative text from "/" for
// PATH_EXISTING_DIRECTORY, else from the project's folder (the working folder
// when no project is open or `projectManager` is null).  False when no path
// can be formed (beyond the system's limits on a path or on a part of it, or
// unusable).  Both the
// field's check and whoever then writes to the path call this, so the path
// checked is the path used.
bool ResolveDialogPath(int kind, const wxString& text, const qzrt::ProjectManager* projectManager,
                       qzrt::Environment& environment, wxString& fullPath);
// Why ResolveDialogPath refuses the field's path when it goes beyond the
// system's limits (the project's message, qzrt::ProjectManager::
// lengthRefusal), "" when it does not.
wxString DialogPathRefusal(int kind, const wxString& text, const qzrt::ProjectManager* projectManager);
// The folder most recently used for projects (set by the main window when a
// project is opened or created); empty until then.
extern wxString g_lastProjectDirectory;
// The path without one trailing "/", or g_lastProjectDirectory when that
// leaves nothing: the start folder of a chooser.
wxString GetDirPathNoSlash(const wxString& path);

// Sets every direct child radio button that starts a group to unchecked.  On
// GTK this changes nothing (a radio button cannot be unchecked), so callers
// always check one button afterwards.
void ClearRadioButtons(wxWindow* window);
