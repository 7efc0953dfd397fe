// Small pieces the GUI code of several layers shares: the file-type image
// list, named popup menus, text helpers for command lines and stored lists,
// the question asked before a file is overwritten, the start folder of
// choosers and the clearing of radio-button groups.  GUI thread only.
#pragma once

#include <vector>

#include <wx/imaglist.h>
#include <wx/string.h>

class wxMenu;
class wxWindow;

namespace qzrt {
class Environment;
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

// True when the caller may write `path`: it is missing, not a file, or a
// writable file the user agreed (Yes) to overwrite.  A read-only file is
// refused with a message.
bool ConfirmFileOverwrite(const wxString& path, qzrt::Environment& environment, wxWindow* parent);

// The path without one trailing "/"; no trailing "/" is left alone.
wxString RemoveTrailingPathSeparator(const wxString& path);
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
