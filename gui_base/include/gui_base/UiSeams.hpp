// The two kinds of modal interaction that the toolkit runs in a nested loop of
// its own and that a dialog hook cannot answer: popup menus and the native file
// and folder choosers.  All GUI code shows them through these functions, so
// that tests can see the menu or the request and give the answer.  GUI thread
// only.
#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxMenu;
class wxWindow;

namespace qzgui {

// Shows `menu` in `window` and answers the chosen command id, or wxID_NONE
// when the menu was dismissed.  Nothing is sent.
int GetPopupMenuSelection(wxWindow& window, wxMenu& menu,
                          const wxPoint& position = wxDefaultPosition);
// Shows `menu` and sends the chosen command as a menu event, first to the
// menu's own handler, then to the window, as the toolkit's PopupMenu does.
// True when a command was chosen.
bool ShowPopupMenu(wxWindow& window, wxMenu& menu, const wxPoint& position = wxDefaultPosition);

// A test's stand-in for the popup: given the window and the menu, answers the
// chosen id or wxID_NONE.  An empty function restores the toolkit's popup.
using PopupMenuHook = std::function<int(wxWindow& window, wxMenu& menu)>;
void SetPopupMenuHook(PopupMenuHook hook);

// Names go to and come from the choosers in the form the OS library and the
// project model read a name (qzrt::native::toWide of the system's bytes): a
// byte that is not text in the locale is one of U+DC80..U+DCFF, so a name
// the user picks is the name the program uses, and the project's refusal of
// such a name (ProjectManager::nameRefusal) sees it.  A chooser never
// answers an empty name.
struct FileChooserRequest {
    wxWindow* parent = nullptr;
    wxString message;
    wxString defaultDir;
    wxString defaultFile;
    wxString wildcard;
    long style = 0;  // wxFD_OPEN, wxFD_SAVE, wxFD_MULTIPLE, ...
    int filterIndex = 0;  // the wildcard's filter shown first
};

// The chosen paths (one unless wxFD_MULTIPLE), empty when cancelled.
wxArrayString ChooseFiles(const FileChooserRequest& request);

// The road of every chooser that names a file to write (a wxFD_SAVE
// request).  The chooser asks nothing about replacing a file: the toolkit
// would ask before the program has looked at the name, about the name as
// typed rather than the one written, and showing a name that is not text as
// "(invalid encoding)"; wxFD_OVERWRITE_PROMPT never reaches it.  The name
// chosen then, in this order, gets `extension` when it is given and the name
// lacks it (AddFileExtension); is refused when it has no name of its own
// (empty, a folder such as "d/" or one that exists, or the extension alone:
// "d/.qzp", ".qzp", with the message for an empty name); is refused when the system cannot take
// it (ProjectManager::lengthRefusal); is refused by `accept` (when given),
// which shows its own message; and when a file of that name exists the
// program asks its own
// question, the name shown escaped (ConfirmFileOverwrite).  The name, or
// empty when the chooser was cancelled, the name refused or the file is not
// to be replaced.
wxString ChooseFileToSave(const FileChooserRequest& request, const std::function<bool(const wxString&)>& accept,
                          const wxString& extension = wxString());
// The chosen folder, empty when cancelled.  `style` are wxDD_ flags.
wxString ChooseDirectory(wxWindow* parent, const wxString& message, const wxString& defaultPath,
                         long style = 0);

using FileChooserHook = std::function<wxArrayString(const FileChooserRequest& request)>;
// The folder chooser's request reaches the same hook with the folder in
// `defaultDir`, the style ORed with kDirectoryChooser; the first answer is
// the folder.
constexpr long kDirectoryChooser = 0x40000000L;
void SetFileChooserHook(FileChooserHook hook);
// The toolkit's own choosers, which the two above show when no hook is set:
// for a hook that lets a request through to them.  They never ask about
// replacing a file (see ChooseFileToSave).
wxArrayString ChooseFilesWithToolkit(const FileChooserRequest& request);
wxString ChooseDirectoryWithToolkit(wxWindow* parent, const wxString& message, const wxString& defaultPath,
                                    long style = 0);

}  // namespace qzgui
