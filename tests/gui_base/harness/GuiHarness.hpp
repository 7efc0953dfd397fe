// What every GUI test program shares: the toolkit started once for the whole
// program, a wx assert handler that fails the current test, a log target that
// records messages instead of showing log boxes, a modal-dialog hook that
// answers dialogs from the current test's script, the popup-menu and
// file-chooser seams, and RunUntil, which turns the event loop until a
// condition holds.  GUI thread only.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

class wxApp;
class wxDialog;
class wxMenu;
class wxWindow;

namespace qztest {

// The main of a GUI test program: parses GoogleTest's arguments, starts the
// toolkit with `app` as the application object (which it then owns), installs
// the harness and runs every test; after each test the top-level windows it
// left are destroyed and its hooks and records cleared.
int RunGuiTests(int argc, char** argv, wxApp* app);

// Turns the event loop until `done` answers true; fails the current test and
// answers false when `timeout` passes first.
bool RunUntil(const std::function<bool()>& done,
              std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Handles everything that is pending now (events, idle handlers), without
// waiting for anything new.
void Flush();

// ---- Modal dialogs --------------------------------------------------------

struct SeenDialog {
    wxString title;
    wxString message;  // message dialogs: the message (and extended message)
};

// The next modal dialog whose message (or title) contains `key` is not shown:
// ShowModal returns `answer` (wxID_YES, wxID_NO, wxID_CANCEL, wxID_OK...).
// Each entry answers one dialog; a dialog no entry matches fails the test, and
// so does an entry left unused at the end of the test.
void ExpectDialog(const wxString& key, int answer);
// The same, with a function that may work the dialog's controls and answers
// the value ShowModal returns.
void ExpectDialog(const wxString& key, std::function<int(wxDialog& dialog)> answer);
// The dialogs met so far in this test, in order.
const std::vector<SeenDialog>& SeenDialogs();

// ---- Log ------------------------------------------------------------------

struct LogEntry {
    unsigned long level;  // wxLOG_Error, wxLOG_Warning, wxLOG_Message, ...
    wxString text;
};
// The messages logged so far in this test.
const std::vector<LogEntry>& Logged();
// True when some message of at most `level` (errors are lowest) contains `part`.
bool WasLogged(const wxString& part, unsigned long level = 5 /* wxLOG_Info */);
void ClearLog();

// ---- Popup menus and file choosers -----------------------------------------

struct PopupEntry {
    int id;
    wxString label;  // without accelerator
    bool enabled;
};
// The entries (separators left out) of a menu, submenus not descended.
std::vector<PopupEntry> MenuEntries(const wxMenu& menu);

// The next popup menu shown through the seam is seen by `pick`, which answers
// the id to choose (wxID_NONE dismisses it).  Without a pick a popup fails the
// test and is dismissed.
void OnNextPopup(std::function<int(const std::vector<PopupEntry>& entries)> pick);
// The entries of the popup menus shown so far in this test, in order.
const std::vector<std::vector<PopupEntry>>& SeenPopups();

// The next file or folder chooser answers `paths` (empty: cancelled).
// Without an answer a chooser fails the test and is cancelled.
void AnswerNextChooser(const wxArrayString& paths);

// ---- Screenshots ---------------------------------------------------------

// Saves what the screen shows of `window` as a PNG file; false on failure.
bool SaveScreenshot(wxWindow& window, const wxString& path);

}  // namespace qztest
