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
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxApp;
class wxDialog;
class wxImage;
class wxMenu;
class wxMenuItem;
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

// The text on the clipboard ("" when it holds none), and text put on it.
wxString ClipboardText();
void SetClipboardText(const wxString& text);

// Calls `step` every few milliseconds from the toolkit's own main context,
// which runs however the program turns its event loop (also while it
// handles only some kinds of events, as a wait for a child may), until
// `step` answers true or the watch is destroyed.  For tests that act while
// the code under test waits inside a handler.
// Tells when a top-level window has settled as the toolkit shows it: on
// screen, with the same size and the same toolkit geometry of everything it
// holds for a few turns of the loop in a row, each turn having let the
// toolkit's main context go idle (so its own layout, which may lag the
// program's sizes on a busy machine, is done).  Ask once a turn.
class ToolkitSettle {
public:
    explicit ToolkitSettle(int turns = 3) : m_turns(turns) {}
    ~ToolkitSettle();
    ToolkitSettle(const ToolkitSettle&) = delete;
    ToolkitSettle& operator=(const ToolkitSettle&) = delete;
    // One turn's look at `window`: true once it has settled.
    bool Settled(wxWindow& window);
    // The same for a window the program does not lay out itself (a message
    // box of the toolkit's own), by the geometry the caller measures of it;
    // empty: not on screen.
    bool Settled(std::vector<int> geometry);
    // Counts the turns anew (the program was busy in this one).
    void Restart() { m_steady = 0; }

private:
    static int WentIdle(void* self);
    int m_turns;
    int m_steady = 0;
    std::vector<int> m_geometry;
    unsigned m_idle = 0;
    bool m_wentIdle = false;
};

class ToolkitWatch {
public:
    explicit ToolkitWatch(std::function<bool()> step);
    ~ToolkitWatch();
    ToolkitWatch(const ToolkitWatch&) = delete;
    ToolkitWatch& operator=(const ToolkitWatch&) = delete;
    // `step` has answered true.
    bool Done() const { return m_source == 0; }

private:
    static int Tick(void* self);
    std::function<bool()> m_step;
    unsigned m_source = 0;
};

// Runs the current test again in a child program on a display of its own
// with a window manager, as users have one: for what only a window manager
// shows, or what the other programs on the shared display would disturb
// (which window has the keyboard).  In the parent it answers true once the
// child ended, having failed the test when the child failed (or reported a
// pixman error), and skipped it outside CTest; the child's output goes to
// `output`.  In the child it answers false: the test goes on there.
//     if (qztest::RunOnOwnDisplay()) return;
bool RunOnOwnDisplay(std::string* output = nullptr);
// How the display of RunOnOwnDisplay is made.
struct OwnDisplay {
    // The screen's size.
    wxSize screen = wxSize(1280, 1024);
    // The program's first window is the first the window manager frames:
    // the harness shows none before the test (see QZ_COLD_START).
    bool coldStart = false;
};
bool RunOnOwnDisplay(const OwnDisplay& display, std::string* output = nullptr);
// True in the child of RunOnOwnDisplay, on the display of its own.
bool OnOwnDisplay();

// An external editor for the tests that wait on one, written into `folder`:
// it says it has started (the file `started` appears) and ends once the file
// `release` is there, removing both; it gives up after about thirty seconds
// with status 7, so that a wait that never lets it end fails the test
// instead of hanging it.
struct BlockingEditor {
    wxString program, started, release;
    // Lets the editor end.
    void Release() const;
};
BlockingEditor WriteBlockingEditor(const wxString& folder);

// ---- Modal dialogs --------------------------------------------------------

struct SeenDialog {
    wxString title;
    wxString message;  // message dialogs: the message (and extended message)
    // What the dialog's modal loop ended with: the script's answer, or the
    // dialog's own return code when it was really shown.
    int returnCode = 0;
};

// The next modal dialog whose message (or title) contains `key` is not shown:
// ShowModal returns `answer` (wxID_YES, wxID_NO, wxID_CANCEL, wxID_OK...).
// Each entry answers one dialog; a dialog no entry matches fails the test, and
// so does an entry left unused at the end of the test.
void ExpectDialog(const wxString& key, int answer);
// The same, with a function that may work the dialog's controls and answers
// the value ShowModal returns.
void ExpectDialog(const wxString& key, std::function<int(wxDialog& dialog)> answer);
// The next modal dialog whose message (or title) contains `key` is really
// shown: once it is on screen and its size has settled, `inside` runs in
// its modal loop (it may turn the loop itself, with RunUntil); a dialog
// still open after it is ended with its escape id (Cancel), and one that
// never settles fails the test.
void ExpectDialogShown(const wxString& key, std::function<void(wxDialog& dialog)> inside);
// The dialogs met so far in this test, in order.
const std::vector<SeenDialog>& SeenDialogs();
// Fails the test for each dialog answer, popup pick and chooser answer of
// the script not used so far, and drops them; done after every test, and
// by a test between its cases, so that one case's leftovers fail that case
// and do not answer the next one's.
void ExpectScriptUsed();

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

// The next file or folder chooser is the toolkit's own, really shown, and
// worked through the toolkit's own calls as a user works it: it goes to
// `folder` and there selects the existing files `names` (a chooser that
// opens files), types the name `names[0]` (one that saves: a typed name is
// text, and replacing a file of that name is agreed to), or picks `folder`
// itself (a folder chooser); once the chooser holds that, it is accepted as
// its OK button accepts it.  With `start`, the chooser must first show the
// folder `start`, where the program asked it to open.  Folders and names
// are the system's bytes.  In turn with AnswerNextChooser.
void PickInNextChooser(const std::string& folder, const std::vector<std::string>& names = {},
                       const std::string& start = {});
// Works the toolkit's chooser `dialog` so, from an ExpectDialog answer that
// lets it be shown (wxID_NONE).
void DriveToolkitChooser(wxDialog& dialog, const std::string& folder, const std::vector<std::string>& names,
                         const std::string& start = {});

// ---- Toolkit messages -----------------------------------------------------

// Every warning and critical message that GTK, GLib (and the libraries that
// log through GLib) or pixman gives while a test runs fails that test, except
// the few that the test display itself causes (the allow-list in
// GuiHarness.cpp, each entry with its reason).  Messages outside any test
// fail the program.
struct ToolkitMessage {
    std::string domain;  // "Gtk", "GLib-GObject", ..., "pixman"
    std::string level;   // "CRITICAL", "WARNING"
    std::string text;
};
// The messages of this test so far, which are then no longer held against
// it: for tests that provoke one on purpose.
std::vector<ToolkitMessage> TakeToolkitMessages();

// ---- The toolkit's own view -------------------------------------------------

// True when GTK itself has `button` as the default of its window (the
// button Enter activates when the focus is in a text field), not only
// wxWidgets' record of it.
bool IsToolkitDefault(wxWindow& button);

// The smallest size GTK lets the widget of `window` have (its minimum
// request): below it GTK cuts the widget and complains.
wxSize ToolkitMinimumSize(wxWindow& window);

// Where GTK has put the widget of `window` and the size it has given it, in
// screen coordinates.  wxWidgets' own rectangles of the controls inside a
// group box leave out the box's frame and label, which GTK puts them below.
wxRect ToolkitScreenRect(wxWindow& window);

// Where the window manager has put the top-level window `window` with its
// frame (title bar and borders), in screen coordinates; empty before the
// window has a toolkit window.
wxRect ToolkitFrameRect(wxWindow& window);

// The inside of the group box `box` where GTK puts the windows it holds:
// below its label and within its frame's border, in screen coordinates;
// empty while the box holds no window.
wxRect ToolkitGroupInterior(wxWindow& box);

// The caption of a group box (a wxStaticBox or wxRadioBox, a GTK frame) as
// GTK draws it: where its label is on screen with the width GTK has given
// it, and the size the label's whole text needs.  Empty for a box without
// a caption.
struct ToolkitCaption {
    wxRect rect;
    wxSize needed;
};
ToolkitCaption ToolkitGroupCaption(wxWindow& box);

// Where GTK has put the top-level window `window` on the screen, with its
// size (also of a dialog the toolkit lays out itself, such as a message box,
// of which wxWidgets knows neither); empty while it is not on screen.
wxRect ToolkitWindowRect(wxWindow& window);
// Ends the toolkit's own dialog `dialog` (a message box) as its Cancel would.
void ToolkitCancel(wxDialog& dialog);

// The size GTK would give the menu item `item` where its menu has room (its
// natural size: label, accelerator and margins), whether or not the menu is
// open.
wxSize ToolkitMenuItemSize(wxMenuItem& item);

// How much of what a scrolled window holds (the rows of a list, the lines
// of a multi-line text field) GTK shows: the part in view and the whole,
// in pixels along each axis, from the ranges of its scroll bars (also
// those it hides).  Empty for a window that does not scroll.
struct ToolkitScrollExtent {
    wxSize shown;
    wxSize whole;
};
ToolkitScrollExtent ToolkitScrolledContent(wxWindow& window);

// Gives `target` the focus and sends a press and a release of the key
// `keyval` (a GDK key value) into its top-level window the way the window
// system delivers keys, then handles what follows.
void PressKey(wxWindow& target, unsigned keyval);
// Sends a press and a release of `keyval` to the window that has the
// keyboard (the active top-level window, whose focused widget takes it), as
// a user's next key goes: the focus is left where the program put it.  The
// display says which window is active, and other programs on the shared
// display change it: a test that relies on it runs on RunOnOwnDisplay.
void PressKeyWhereFocused(unsigned keyval);
constexpr unsigned kKeyReturn = 0xff0d;
constexpr unsigned kKeyPadEnter = 0xff8d;
constexpr unsigned kKeyEscape = 0xff1b;

// Asks the top-level window of `window` to close as the window manager does
// when its close button is pressed: a delete event from the window system,
// put in the toolkit's queue (handled by the next turn of the loop, however
// the program turns it).
void PutWindowManagerClose(wxWindow& window);

// Draws `window` (with its children) into `image` by the toolkit's own
// drawing, whatever other windows of the shared display cover it.
bool DrawWindow(wxWindow& window, wxImage& image);

// ---- Screenshots ---------------------------------------------------------

// Saves `window` as DrawWindow draws it as a PNG file; false on failure.
bool SaveScreenshot(wxWindow& window, const wxString& path);
// The same into the artifacts folder of the run (QZ_ARTIFACTS, or the
// system's temporary folder when unset) under `name`; the path written, or
// empty on failure.
wxString SaveArtifactScreenshot(wxWindow& window, const wxString& name);

}  // namespace qztest
