/*
 * Runs GUI tests inside an event loop that the tests turn by hand, and answers modal dialogs,
 * popup menus and file choosers from queues filled beforehand. RunGuiTests installs the log
 * writer, the assert handler, the dialog hook and a listener, then runs the tests. A test must
 * queue its answers before it calls the code that asks; dialogs and popups are also recorded in
 * the shared TestState. A question without an answer fails the test, and so does an answer left
 * over. At the end of a test the listener destroys the windows, reports toolkit messages, checks
 * the queues and resets the state.
 */
#include "GuiHarness.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <iterator>
#include <mutex>
#include <utility>

#include <glib.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "gui_base/UiSeams.hpp"

namespace qztest {

namespace {

// The key is looked for as a part of the dialog's message or title. The answer returns the
// dialog's result, or wxID_NONE to have the dialog really shown.
struct ScriptEntry {
    wxString key;
    std::function<int(wxDialog&)> answer;
};

// A chooser's scripted answer, or the pick to make in the toolkit's own.
struct ChooserAnswer {
    // Returned as they are when `real` is false; the fields after `real` are used only when it is
    // true.
    wxArrayString paths;
    bool real = false;
    std::string folder;
    std::vector<std::string> names;
    std::string start;
};

// Everything a test sets up or records; cleared after each test.
struct TestState {
    std::deque<ScriptEntry> script;
    std::vector<SeenDialog> dialogs;
    std::vector<std::pair<wxDialog*, size_t>> shownDialogs;  // really shown, with their entry
    std::vector<LogEntry> log;
    std::deque<std::function<int(const std::vector<PopupEntry>&)>> popupPicks;
    std::vector<std::vector<PopupEntry>> popups;
    std::deque<ChooserAnswer> chooserAnswers;
};

// Resetting assigns a new value to this one object, so its address stays the same for the whole
// run.
TestState& state()
{
    static TestState s;
    return s;
}

// ---- Toolkit messages ------------------------------------------------------

// Messages that come from the test display, not from the program: each is
// matched by its domain and a part of its text, with the reason it is let
// through.  None is needed on the display the harness starts (Xvfb with
// openbox, no accessibility bus, the memory settings backend); an entry goes
// here only with the display's part in the message explained.
struct AllowedMessage {
    const char* domain;
    const char* part;
    const char* reason;
};
const std::vector<AllowedMessage>& allowedMessages()
{
    static const std::vector<AllowedMessage> list = {};
    return list;
}

// Both the exact domain and a part of the text must match, so an entry cannot let a whole domain
// through by its name alone.
bool allowed(const std::string& domain, const std::string& text)
{
    for (const AllowedMessage& entry : allowedMessages())
        if (domain == entry.domain && text.find(entry.part) != std::string::npos)
            return true;
    return false;
}

// Written from any thread that logs; read on the GUI thread.
struct ToolkitLog {
    std::mutex mutex;
    std::vector<ToolkitMessage> messages;
    // Decides where a message goes: into `messages`, to be charged to the running test, or only
    // into the `outsideTests` count.
    bool inTest = false;
    int outsideTests = 0;
};

ToolkitLog& toolkitLog()
{
    static ToolkitLog* log = new ToolkitLog;  // outlives every thread that logs at exit
    return *log;
}

// GLib calls this on the thread that logs, so it only stores the message under the lock; the test
// failure is raised later by reportToolkitMessages. Every message is still passed on to the
// default writer, whatever its level.
GLogWriterOutput recordToolkitMessage(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer)
{
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0) {
        std::string domain = "(none)", text;
        for (gsize i = 0; i < count; ++i) {
            // GLib marks null-terminated text with length -1. A field with a length of zero or
            // more may have no terminator, so it must not be read as a C string.
            if (fields[i].length >= 0)
                continue;  // binary fields
            if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0)
                domain = static_cast<const char*>(fields[i].value);
            else if (std::strcmp(fields[i].key, "MESSAGE") == 0)
                text = static_cast<const char*>(fields[i].value);
        }
        if (!allowed(domain, text)) {
            // The level is a set of bits that can carry flags besides the severity, so the bits
            // are tested one by one instead of comparing the whole value.
            const char* name = (level & G_LOG_LEVEL_WARNING) != 0 ? "WARNING"
                               : (level & G_LOG_LEVEL_CRITICAL) != 0 ? "CRITICAL"
                                                                       : "ERROR";
            ToolkitLog& log = toolkitLog();
            std::lock_guard<std::mutex> lock(log.mutex);
            if (log.inTest)
                log.messages.push_back({domain, name, text});
            else
                ++log.outsideTests;
        }
    }
    return g_log_writer_default(level, fields, count, nullptr);
}

void setInTest(bool inTest)
{
    ToolkitLog& log = toolkitLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.inTest = inTest;
}

// TakeToolkitMessages holds the lock only while it empties the list, so a message logged during
// the reporting cannot block on it.
void reportToolkitMessages()
{
    for (const ToolkitMessage& message : TakeToolkitMessages())
        ADD_FAILURE() << "toolkit " << message.level << " (" << message.domain << "): " << message.text;
}

// Returns the title and hands the text out through messageOut. A dialog that is neither a message
// box nor a file chooser gets an empty text, so a script can match it by title only.
wxString describe(wxDialog& dialog, wxString* messageOut)
{
    wxString message;
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(&dialog)) {
        message = box->GetMessage();
        if (!box->GetExtendedMessage().empty())
            message += "\n" + box->GetExtendedMessage();
    } else if (auto* chooser = dynamic_cast<wxFileDialogBase*>(&dialog)) {
        message = chooser->GetMessage();
    }
    *messageOut = message;
    return dialog.GetTitle();
}

// wxWidgets calls Enter before it shows a modal dialog. Returning wxID_NONE lets the dialog
// appear; another value becomes ShowModal's result and nothing is shown.
class ScriptedDialogs : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        // The toolkit's file and folder dialogs pass the hook twice (their
        // own ShowModal, then the dialog's): the second time is let through.
        for (const auto& shown : state().shownDialogs)
            if (shown.first == dialog)
                return wxID_NONE;
        wxString message;
        wxString title = describe(*dialog, &message);
        // The record is added before the answer runs, and its index is kept, because the answer
        // may open further dialogs that add records and move the vector's storage.
        state().dialogs.push_back({title, message});
        auto& script = state().script;
        const size_t entry = state().dialogs.size() - 1;
        int answer = wxID_NONE;
        bool found = false;
        // The first matching entry is taken, not just the front one, so dialogs with different
        // keys may appear in another order than they were queued.
        for (auto it = script.begin(); it != script.end(); ++it) {
            if (message.Contains(it->key) || title.Contains(it->key)) {
                // The function is moved out and its entry erased before the call: an answer may
                // queue more entries or open another dialog, and either could invalidate the
                // iterator.
                auto function = std::move(it->answer);
                script.erase(it);
                answer = function(*dialog);
                found = true;
                break;
            }
        }
        if (!found) {
            ADD_FAILURE() << "unexpected dialog \"" << title.utf8_string() << "\": "
                          << message.utf8_string();
            // An unexpected dialog is still given a result, so the test fails and goes on instead
            // of hanging in a modal loop. wxID_ANY names no particular button, so cancel is used
            // for it.
            answer = dialog->GetEscapeId() == wxID_ANY ? wxID_CANCEL : dialog->GetEscapeId();
        }
        // A dialog that is really shown has no result yet; Exit fills in its return code later.
        if (answer == wxID_NONE)
            state().shownDialogs.emplace_back(dialog, entry);
        else if (entry < state().dialogs.size())
            state().dialogs[entry].returnCode = answer;
        return answer;
    }
    void Exit(wxDialog* dialog) override
    {
        auto& shown = state().shownDialogs;
        // Searched from the newest, since nested dialogs close from the inside out. Dialogs that
        // were answered without being shown are not in this list.
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            if (it->first == dialog) {
                if (it->second < state().dialogs.size())
                    state().dialogs[it->second].returnCode = dialog->GetReturnCode();
                // A reverse iterator's base is one element further on, so the iterator is advanced
                // first: with two entries and `it` at the last, next(it).base() points at the
                // last, while it.base() would be the end.
                shown.erase(std::next(it).base());
                return;
            }
        }
    }
};

// As the active log target it collects the program's messages for Logged and WasLogged, where the
// default GUI target would show them in dialogs.
class RecordingLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        state().log.push_back({level, message});
    }
};

// Turns a failed wxWidgets assertion into a test failure at the assertion's own file and line,
// then returns, so the test goes on without an assert dialog.
void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " "
        << message.utf8_string();
}

// Stands in for the popup menu: the entries are recorded first, even for an unexpected popup, and
// the queued function then picks an id from them. With nothing queued the test fails and wxID_NONE
// is returned.
int popupThroughScript(wxWindow&, wxMenu& menu)
{
    auto entries = MenuEntries(menu);
    state().popups.push_back(entries);
    auto& picks = state().popupPicks;
    if (picks.empty()) {
        ADD_FAILURE() << "unexpected popup menu";
        return wxID_NONE;
    }
    // Taken off the queue before it runs, so the function may itself queue a pick for the next
    // popup.
    auto pick = std::move(picks.front());
    picks.pop_front();
    return pick(entries);
}

wxArrayString chooserThroughScript(const qzgui::FileChooserRequest& request)
{
    // The toolkit's chooser asserts on a default file name that carries a
    // folder: the folder goes in defaultDir.
    if (request.defaultFile.find_first_of("/") != wxString::npos)
        ADD_FAILURE() << "the chooser \"" << request.message.utf8_string()
                      << "\" is given a default file name with a folder: " << request.defaultFile.utf8_string();
    auto& answers = state().chooserAnswers;
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected file chooser: " << request.message.utf8_string();
        return {};
    }
    // Copied, because the queue's element is gone after the pop and the function queued below
    // still needs the answer.
    const ChooserAnswer answer = answers.front();
    answers.pop_front();
    if (!answer.real)
        return answer.paths;
    // The toolkit's chooser is the next dialog shown.
    state().script.push_front({"", [answer](wxDialog& dialog) {
                                   // This entry goes to the front of the script so that it comes
                                   // before answers the test has queued for later dialogs. It
                                   // returns wxID_NONE so that the chooser really opens.
                                   DriveToolkitChooser(dialog, answer.folder, answer.names, answer.start);
                                   return static_cast<int>(wxID_NONE);
                               }});
    if ((request.style & qzgui::kDirectoryChooser) == 0)
        return qzgui::ChooseFilesWithToolkit(request);
    // The directory flag only selects this branch, so it is masked out of the style handed to the
    // directory chooser.
    const wxString folder = qzgui::ChooseDirectoryWithToolkit(request.parent, request.message, request.defaultDir,
                                                              request.style & ~qzgui::kDirectoryChooser);
    // The single folder is wrapped to match the file branch's result type; an empty folder becomes
    // an empty array.
    return folder.empty() ? wxArrayString() : wxArrayString(1, &folder);
}

// Called at both the start and the end of each test, so a hook that a test replaced does not stay
// in place for the next one.
void installSeams()
{
    qzgui::SetPopupMenuHook(popupThroughScript);
    qzgui::SetFileChooserHook(chooserThroughScript);
}

// Under a window manager (the shared display has none, a developer's own
// display may), wxWidgets shows the first window of each kind of frame a
// program makes only once the manager has told it the size of its frame,
// and lays the window out two pixels by one first (see QzGuiFrame).  Tests
// build their windows one after another; so that each finds the frame sizes
// known, as the program's later windows do, one window of each kind is
// shown here first.  QZ_COLD_START=1 leaves this out, for the tests of a
// program's first window.
template <class Window>
struct Learner : Window {
    using Window::Window;
    // Whether the show still waits for the window manager's frame sizes.
    bool Waiting() const
    {
#ifdef __WXGTK__
        // A protected member of the GTK top-level window, which is why the windows are made from a
        // derived template.
        return this->m_deferShow;
#else
        return false;
#endif
    }
};

void learnWindowFrames()
{
    if (wxGetenv("QZ_COLD_START") != nullptr)
        return;
    auto* frame = new Learner<wxFrame>(nullptr, wxID_ANY, "frame");
    auto* dialog = new Learner<wxDialog>(nullptr, wxID_ANY, "dialog");
    auto* caption = new Learner<wxDialog>(nullptr, wxID_ANY, "caption", wxDefaultPosition, wxDefaultSize, wxCAPTION);
    auto* owned = new Learner<wxDialog>(frame, wxID_ANY, "owned");
    auto* resizable = new Learner<wxDialog>(frame, wxID_ANY, "resizable", wxDefaultPosition, wxDefaultSize,
                                            wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    const std::vector<wxTopLevelWindow*> windows = {frame, dialog, caption, owned, resizable};
    for (wxTopLevelWindow* window : windows) {
        window->SetSize(200, 100);
        window->Show();
    }
    // Bounds the wait to five seconds, so a window manager that never answers delays the start but
    // does not stop the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((frame->Waiting() || dialog->Waiting() || caption->Waiting() || owned->Waiting() || resizable->Waiting())
           && std::chrono::steady_clock::now() < deadline) {
        Flush();
        // Waits up to 10 ms for an event so that the loop does not spin. It needs an active event
        // loop, so this function must run after RunGuiTests has activated one.
        static_cast<wxGUIEventLoop*>(wxEventLoopBase::GetActive())->DispatchTimeout(10);
    }
    frame->Destroy();  // with the dialogs it owns
    dialog->Destroy();
    caption->Destroy();
    // Destroy only schedules a top-level window for deletion; the idle processing in Flush carries
    // it out.
    Flush();
}

void destroyTopLevelWindows()
{
    // Destroying windows can make handlers open or close others, so the list is read again in each
    // round, with 100 rounds as the limit. Each round works on a copy, since the list itself
    // changes as windows go.
    for (int round = 0; round < 100 && !wxTopLevelWindows.empty(); ++round) {
        std::vector<wxWindow*> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
        for (wxWindow* window : windows) {
            if (!wxTheApp->IsScheduledForDestruction(window))
                window->Destroy();
        }
        Flush();
    }
}

// Checks the script at the end of each test and clears what the test left.
class HarnessListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        installSeams();
        setInTest(true);
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        // The windows go while messages are still charged to this test, so a warning raised by
        // their destruction is reported here. Only then is the recording switched off and the
        // script checked and cleared.
        destroyTopLevelWindows();
        reportToolkitMessages();
        setInTest(false);
        ExpectScriptUsed();
        state() = TestState();
        installSeams();
    }
};

}  // namespace

// Returns GoogleTest's result, 2 when the toolkit cannot start, or 1 when the tests pass but
// toolkit messages came outside them.
int RunGuiTests(int argc, char** argv, wxApp* app)
{
    // GoogleTest removes its own flags from argv, so the toolkit's start below does not see them.
    testing::InitGoogleTest(&argc, argv);
    // Before the toolkit starts, so that its messages from the start on are seen.
    g_log_set_writer_func(recordToolkitMessage, nullptr, nullptr);
    wxSetAssertHandler(failOnAssert);
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
        return 2;
    }
    // SetActiveTarget returns the previous target, which then belongs to the caller and has to be
    // deleted.
    delete wxLog::SetActiveTarget(new RecordingLog);
    wxLog::DisableTimestamp();
    wxInitAllImageHandlers();
    ScriptedDialogs hook;
    hook.Register();
    // GoogleTest owns the listener. It calls the end events in reverse order of the list, so this
    // one adds its failures before the default printer announces a test's result.
    testing::UnitTest::GetInstance()->listeners().Append(new HarnessListener);
    int result;
    {
        // The loop is made active but never run: Flush and RunUntil find it through GetActive and
        // turn it themselves. The last windows are destroyed inside this scope, while it still
        // exists.
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        learnWindowFrames();
        result = RUN_ALL_TESTS();
        destroyTopLevelWindows();
    }
    hook.Unregister();
    qzgui::SetPopupMenuHook({});
    qzgui::SetFileChooserHook({});
    wxEntryCleanup();
    // These messages belong to no test, so they can only turn a passing result into 1; a failing
    // result is kept.
    const int outside = toolkitLog().outsideTests;
    if (outside > 0) {
        std::fprintf(stderr, "%d toolkit warning(s) or critical(s) outside the tests (see above)\n", outside);
        if (result == 0)
            result = 1;
    }
    return result;
}

// Empties the list as it returns it, so a test that expects a warning can take it here and keep it
// from being reported at its end.
std::vector<ToolkitMessage> TakeToolkitMessages()
{
    ToolkitLog& log = toolkitLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    std::vector<ToolkitMessage> taken;
    taken.swap(log.messages);
    return taken;
}

void Flush()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // Handling events can cause idle work and idle work can post events, so the steps repeat until
    // nothing is left. Ten rounds are the limit, because an idle handler that keeps asking for
    // more would otherwise never let this end.
    for (int round = 0; round < 10; ++round) {
        if (wxTheApp->HasPendingEvents())
            wxTheApp->ProcessPendingEvents();
        if (loop != nullptr)
            while (loop->Pending())
                loop->Dispatch();
        // ProcessIdle returns true when a handler wants more idle time, which calls for another
        // round even with no event waiting.
        if (!wxTheApp->ProcessIdle() && !wxTheApp->HasPendingEvents()
            && (loop == nullptr || !loop->Pending()))
            break;
    }
}

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "condition not reached within " << timeout.count() << " ms";
            return false;
        }
        Flush();
        // Tested again right after the flush, to leave out the 10 ms wait when the events just
        // handled were enough.
        if (done())
            break;
        // Waits for the next event (from the window system or another
        // thread) for a short while rather than spinning.
        if (loop != nullptr)
            static_cast<wxGUIEventLoop*>(loop)->DispatchTimeout(10);
    }
    return true;
}

// The timer calls Tick about every 5 ms with a plain pointer to this object, so the object has to
// stay at its address until the source is removed.
ToolkitWatch::ToolkitWatch(std::function<bool()> step) : m_step(std::move(step))
{
    m_source = g_timeout_add(5, &ToolkitWatch::Tick, this);
}

ToolkitWatch::~ToolkitWatch()
{
    if (m_source != 0)
        g_source_remove(m_source);
}

int ToolkitWatch::Tick(void* self)
{
    auto* watch = static_cast<ToolkitWatch*>(self);
    if (!watch->m_step())
        return G_SOURCE_CONTINUE;
    // Cleared because GLib drops the source on this return, and the destructor must not remove it
    // a second time. The watch is written to after the step has run, so a step must not destroy
    // its own watch.
    watch->m_source = 0;
    return G_SOURCE_REMOVE;
}

namespace {

// The toolkit's geometry of `window` and of every shown window below it.
void addGeometry(wxWindow& window, std::vector<int>& geometry)
{
    const wxRect rect = ToolkitScreenRect(window);
    // Each window adds four numbers, followed by those of its shown children, so a child that
    // moves, appears or disappears changes the list as a whole.
    geometry.insert(geometry.end(), {rect.x, rect.y, rect.width, rect.height});
    for (wxWindow* child : window.GetChildren())
        if (!child->IsTopLevel() && child->IsShown())
            addGeometry(*child, geometry);
}

}  // namespace

// A pending idle callback holds a pointer to this object, so it must not outlive it.
ToolkitSettle::~ToolkitSettle()
{
    if (m_idle != 0)
        g_source_remove(m_idle);
}

int ToolkitSettle::WentIdle(void* self)
{
    auto* settle = static_cast<ToolkitSettle*>(self);
    settle->m_wentIdle = true;
    settle->m_idle = 0;
    return G_SOURCE_REMOVE;
}

bool ToolkitSettle::Settled(wxWindow& window)
{
    std::vector<int> geometry;
    // A window that is not on screen leaves the list empty, which never counts as settled.
    // Otherwise the size known to wxWidgets comes first and the toolkit's rectangles follow, so
    // both have to stand still.
    if (window.IsShownOnScreen()) {
        const wxSize size = window.GetSize();
        geometry = {size.x, size.y};
        addGeometry(window, geometry);
    }
    return Settled(std::move(geometry));
}

bool ToolkitSettle::Settled(std::vector<int> geometry)
{
    // A call counts only if the geometry is unchanged and the idle callback has run since it was
    // queued; otherwise the count restarts at 0. With m_turns at 2, a geometry first seen in one
    // call must be found again in the next two, with idle time before each.
    const bool same = !geometry.empty() && geometry == m_geometry && m_wentIdle;
    m_steady = same ? m_steady + 1 : 0;
    m_geometry = std::move(geometry);
    // Idle work of the lowest priority runs only once the toolkit's layout
    // and drawing are done.
    if (m_idle == 0) {
        m_wentIdle = false;
        m_idle = g_idle_add_full(G_PRIORITY_LOW, &ToolkitSettle::WentIdle, this, nullptr);
    }
    return m_steady >= m_turns;
}

// The variable is set by RunOnOwnDisplay for the process it starts, so this is true inside that
// process.
bool OnOwnDisplay()
{
    return wxGetenv("QZ_OWN_DISPLAY") != nullptr;
}

bool RunOnOwnDisplay(std::string* output)
{
    return RunOnOwnDisplay(OwnDisplay(), output);
}

// Returns false in the process started on the new display, where the caller goes on with the test
// body, and true in the first process, where the test has been dealt with and the caller should
// return.
bool RunOnOwnDisplay(const OwnDisplay& display, std::string* output)
{
    if (OnOwnDisplay())
        return false;
    const wxString harness = wxGetenv("QZ_HARNESS_DIR");
    if (harness.empty()) {
        // GTEST_SKIP contains a plain return, which does not compile in a function returning bool,
        // so it sits in a lambda without a result.
        [] { GTEST_SKIP() << "QZ_HARNESS_DIR is not set (run through CTest)"; }();
        return true;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // mkdtemp writes the unique name over the X characters, so this has to be a writable array.
    char folder[] = "/tmp/qzdisplay.XXXXXX";
    if (test == nullptr || mkdtemp(folder) == nullptr) {
        ADD_FAILURE() << "no test running, or no folder for the display";
        return true;
    }
    const std::string state = folder;
    const std::string scripts = harness.utf8_string();
    std::string text;
    // Width and height joined by an x: a screen of 1280 by 800 gives "1280x800".
    const std::string screen = std::to_string(display.screen.x) + "x" + std::to_string(display.screen.y);
    if (std::system(("'" + scripts + "/xvfb_start.sh' '" + state + "' wm " + screen + " >/dev/null").c_str()) != 0) {
        ADD_FAILURE() << "no display with a window manager";
    } else {
        std::ifstream displayFile(state + "/display");
        std::string number;
        std::getline(displayFile, number);
        const std::string log = state + "/output.txt";
        // Runs this same program again with a filter for the current test alone. The process id is
        // written out because /proc/self, used in the shell's command, would lead to the shell's
        // own program.
        const std::string command = "DISPLAY=" + number + " QZ_OWN_DISPLAY=1 "
                                    + (display.coldStart ? "QZ_COLD_START=1 " : "") + "/proc/"
                                    + std::to_string(getpid()) + "/exe --gtest_filter=" + test->test_suite_name()
                                    + "." + test->name() + " >" + log + " 2>&1";
        const int status = std::system(command.c_str());
        // Stopped before the results are checked, so a failing test does not leave the display
        // running.
        EXPECT_EQ(std::system(("'" + scripts + "/xvfb_stop.sh' '" + state + "'").c_str()), 0);
        std::ifstream in(log);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        EXPECT_EQ(status, 0) << text;
        // A filter that matches no test also exits with 0, so the status alone does not show that
        // the test ran; its OK line is looked for as well.
        const std::string passed = std::string("[       OK ] ") + test->test_suite_name() + "." + test->name();
        EXPECT_NE(text.find(passed), std::string::npos) << "the test did not run there:\n" << text;
        // pixman reports on standard error only.
        EXPECT_EQ(text.find("In pixman_"), std::string::npos) << text;
    }
    // The log lies in this folder, so it is removed only after the text has been read. When the
    // display did not start, the output stays empty.
    wxFileName::Rmdir(state, wxPATH_RMDIR_RECURSIVE);
    if (output != nullptr)
        *output = text;
    return true;
}

// Writes a shell script that reports its start by creating one file and then waits for another. It
// looks every 0.05 seconds and gives up with exit code 7 after 600 looks, about 30 seconds. Once
// released it deletes both files, so it can be run again.
BlockingEditor WriteBlockingEditor(const wxString& folder)
{
    BlockingEditor editor{folder + "/blocking-editor", folder + "/started", folder + "/release"};
    std::ofstream(editor.program.utf8_string())
        << "#!/bin/sh\n: > '" << editor.started.utf8_string() << "'\nn=0\nwhile [ ! -e '"
        << editor.release.utf8_string() << "' ]; do n=$((n+1)); [ $n -gt 600 ] && exit 7; sleep 0.05; done\nrm -f '"
        << editor.started.utf8_string() << "' '" << editor.release.utf8_string() << "'\nexit 0\n";
    EXPECT_EQ(::chmod(editor.program.utf8_str(), 0700), 0);
    return editor;
}

void BlockingEditor::Release() const
{
    // The script only tests that the file exists; its content is not read.
    std::ofstream(release.utf8_string()) << "go";
}

// The dialog is not shown: the fixed answer becomes its result at once, unless it is wxID_NONE.
void ExpectDialog(const wxString& key, int answer)
{
    state().script.push_back({key, [answer](wxDialog&) { return answer; }});
}

void ExpectDialog(const wxString& key, std::function<int(wxDialog&)> answer)
{
    state().script.push_back({key, std::move(answer)});
}

// Lets the dialog open, waits until its geometry has settled, runs `inside` and then closes the
// dialog with its escape button's id or cancel.
void ExpectDialogShown(const wxString& key, std::function<void(wxDialog&)> inside)
{
    ExpectDialog(key, [key, inside](wxDialog& dialog) {
        // Watched from the toolkit's main context, which turns however the
        // dialog's modal loop runs: the dialog is on screen and has settled
        // as the toolkit shows it.
        struct Watch {
            ToolkitSettle settle;
            std::chrono::steady_clock::time_point deadline =
                std::chrono::steady_clock::now() + std::chrono::seconds(10);
        };
        auto watch = std::make_shared<Watch>();
        wxDialog* shown = &dialog;
        // The watch's function holds this pointer, which in turn owns the watch. The circle keeps
        // both alive after this function returns, until the reset below breaks it.
        auto step = std::make_shared<std::unique_ptr<ToolkitWatch>>();
        *step = std::make_unique<ToolkitWatch>([watch, shown, key, inside, step] {
            // After ten seconds the step goes on even if the dialog has not settled, so that it is
            // closed and ShowModal returns; `inside` is then left out.
            const bool late = std::chrono::steady_clock::now() > watch->deadline;
            if (!late && !watch->settle.Settled(*shown))
                return false;
            if (late) {
                ADD_FAILURE() << key.utf8_string() << ": the dialog never settled";
            } else {
                inside(*shown);
            }
            // Left out when `inside` has already closed the dialog.
            if (shown->IsModal())
                shown->EndModal(shown->GetEscapeId() == wxID_ANY ? wxID_CANCEL : shown->GetEscapeId());
            // Once this step is over (`inside` may have turned the loop) the
            // watch goes, with what it holds.
            wxTheApp->CallAfter([step] { step->reset(); });
            return true;
        });
        return static_cast<int>(wxID_NONE);
    });
}

const std::vector<SeenDialog>& SeenDialogs()
{
    return state().dialogs;
}

const std::vector<LogEntry>& Logged()
{
    return state().log;
}

bool WasLogged(const wxString& part, unsigned long level)
{
    // In wxWidgets a smaller level number is more severe, so this finds messages of the given
    // level and of the more severe ones.
    for (const auto& entry : state().log)
        if (entry.level <= level && entry.text.Contains(part))
            return true;
    return false;
}

void ClearLog()
{
    state().log.clear();
}

// Leaves separators out and does not descend: a submenu counts as one entry. The labels come
// without mnemonic marks and accelerators.
std::vector<PopupEntry> MenuEntries(const wxMenu& menu)
{
    std::vector<PopupEntry> entries;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        entries.push_back({item->GetId(), item->GetItemLabelText(), item->IsEnabled()});
    }
    return entries;
}

void OnNextPopup(std::function<int(const std::vector<PopupEntry>&)> pick)
{
    state().popupPicks.push_back(std::move(pick));
}

const std::vector<std::vector<PopupEntry>>& SeenPopups()
{
    return state().popups;
}

// Clears the queues after reporting, so a test may call this midway and the check at its end does
// not report the same entries again.
void ExpectScriptUsed()
{
    TestState& s = state();
    for (const auto& entry : s.script)
        ADD_FAILURE() << "expected dialog never shown: " << entry.key.utf8_string();
    if (!s.popupPicks.empty())
        ADD_FAILURE() << s.popupPicks.size() << " expected popup menu(s) never shown";
    if (!s.chooserAnswers.empty())
        ADD_FAILURE() << s.chooserAnswers.size() << " expected chooser(s) never shown";
    s.script.clear();
    s.popupPicks.clear();
    s.chooserAnswers.clear();
}

// The next chooser is not opened; these paths are returned as its result.
void AnswerNextChooser(const wxArrayString& paths)
{
    ChooserAnswer answer;
    answer.paths = paths;
    state().chooserAnswers.push_back(answer);
}

// The next chooser is the toolkit's own, really opened and worked with these values.
void PickInNextChooser(const std::string& folder, const std::vector<std::string>& names, const std::string& start)
{
    ChooserAnswer answer;
    answer.real = true;
    answer.folder = folder;
    answer.names = names;
    answer.start = start;
    state().chooserAnswers.push_back(answer);
}

// False when either the drawing or the saving fails. Saving needs the PNG handler, which
// RunGuiTests registers with the other image handlers.
bool SaveScreenshot(wxWindow& window, const wxString& path)
{
    wxImage image;
    return DrawWindow(window, image) && image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

wxString SaveArtifactScreenshot(wxWindow& window, const wxString& name)
{
    // An unset variable gives empty text, and the temporary folder is used instead. Missing parent
    // folders are created too, and a folder that already exists is no error.
    wxString folder = wxGetenv("QZ_ARTIFACTS");
    if (folder.empty())
        folder = wxFileName::GetTempDir();
    if (!wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL))
        return wxString();
    const wxString path = folder + "/" + name;
    // Returns the path only if the picture was written, so an empty result means failure.
    return SaveScreenshot(window, path) ? path : wxString();
}

wxString ClipboardText()
{
    wxString text;
    // Empty text is returned alike when the clipboard cannot be opened and when it holds no text.
    // Each successful Open needs its Close.
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
            text = data.GetText();
        wxTheClipboard->Close();
    }
    return text;
}

void SetClipboardText(const wxString& text)
{
    if (wxTheClipboard->Open()) {
        // The clipboard takes ownership of the data object, so it is not deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
}

}  // namespace qztest
