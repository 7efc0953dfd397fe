#include "GuiHarness.hpp"

#include <cstdio>
#include <deque>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include "gui_base/UiSeams.hpp"

namespace qztest {

namespace {

struct ScriptEntry {
    wxString key;
    std::function<int(wxDialog&)> answer;
};

// Everything a test sets up or records; cleared after each test.
struct TestState {
    std::deque<ScriptEntry> script;
    std::vector<SeenDialog> dialogs;
    std::vector<LogEntry> log;
    std::deque<std::function<int(const std::vector<PopupEntry>&)>> popupPicks;
    std::vector<std::vector<PopupEntry>> popups;
    std::deque<wxArrayString> chooserAnswers;
};

TestState& state()
{
    static TestState s;
    return s;
}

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

class ScriptedDialogs : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        wxString message;
        wxString title = describe(*dialog, &message);
        state().dialogs.push_back({title, message});
        auto& script = state().script;
        for (auto it = script.begin(); it != script.end(); ++it) {
            if (message.Contains(it->key) || title.Contains(it->key)) {
                auto answer = std::move(it->answer);
                script.erase(it);
                return answer(*dialog);
            }
        }
        ADD_FAILURE() << "unexpected dialog \"" << title.utf8_string() << "\": "
                      << message.utf8_string();
        return dialog->GetEscapeId() == wxID_ANY ? wxID_CANCEL : dialog->GetEscapeId();
    }
    void Exit(wxDialog*) override {}
};

class RecordingLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        state().log.push_back({level, message});
    }
};

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " "
        << message.utf8_string();
}

int popupThroughScript(wxWindow&, wxMenu& menu)
{
    auto entries = MenuEntries(menu);
    state().popups.push_back(entries);
    auto& picks = state().popupPicks;
    if (picks.empty()) {
        ADD_FAILURE() << "unexpected popup menu";
        return wxID_NONE;
    }
    auto pick = std::move(picks.front());
    picks.pop_front();
    return pick(entries);
}

wxArrayString chooserThroughScript(const qzgui::FileChooserRequest& request)
{
    auto& answers = state().chooserAnswers;
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected file chooser: " << request.message.utf8_string();
        return {};
    }
    wxArrayString answer = answers.front();
    answers.pop_front();
    return answer;
}

void installSeams()
{
    qzgui::SetPopupMenuHook(popupThroughScript);
    qzgui::SetFileChooserHook(chooserThroughScript);
}

void destroyTopLevelWindows()
{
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
    void OnTestStart(const testing::TestInfo&) override { installSeams(); }
    void OnTestEnd(const testing::TestInfo&) override
    {
        destroyTopLevelWindows();
        TestState& s = state();
        for (const auto& entry : s.script)
            ADD_FAILURE() << "expected dialog never shown: " << entry.key.utf8_string();
        if (!s.popupPicks.empty())
            ADD_FAILURE() << s.popupPicks.size() << " expected popup menu(s) never shown";
        if (!s.chooserAnswers.empty())
            ADD_FAILURE() << s.chooserAnswers.size() << " expected chooser(s) never shown";
        s = TestState();
        installSeams();
    }
};

}  // namespace

int RunGuiTests(int argc, char** argv, wxApp* app)
{
    testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(failOnAssert);
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
        return 2;
    }
    delete wxLog::SetActiveTarget(new RecordingLog);
    wxLog::DisableTimestamp();
    wxInitAllImageHandlers();
    ScriptedDialogs hook;
    hook.Register();
    testing::UnitTest::GetInstance()->listeners().Append(new HarnessListener);
    int result;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
        destroyTopLevelWindows();
    }
    hook.Unregister();
    qzgui::SetPopupMenuHook({});
    qzgui::SetFileChooserHook({});
    wxEntryCleanup();
    return result;
}

void Flush()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    for (int round = 0; round < 10; ++round) {
        if (wxTheApp->HasPendingEvents())
            wxTheApp->ProcessPendingEvents();
        if (loop != nullptr)
            while (loop->Pending())
                loop->Dispatch();
        if (!wxTheApp->ProcessIdle() && !wxTheApp->HasPendingEvents()
            && (loop == nullptr || !loop->Pending()))
            break;
    }
}

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "condition not reached within " << timeout.count() << " ms";
            return false;
        }
        Flush();
        if (done())
            break;
        // Waits for the next event (from the window system or another
        // thread) for a short while rather than spinning.
        if (loop != nullptr)
            static_cast<wxGUIEventLoop*>(loop)->DispatchTimeout(10);
    }
    return true;
}

void ExpectDialog(const wxString& key, int answer)
{
    state().script.push_back({key, [answer](wxDialog&) { return answer; }});
}

void ExpectDialog(const wxString& key, std::function<int(wxDialog&)> answer)
{
    state().script.push_back({key, std::move(answer)});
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
    for (const auto& entry : state().log)
        if (entry.level <= level && entry.text.Contains(part))
            return true;
    return false;
}

void ClearLog()
{
    state().log.clear();
}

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

void AnswerNextChooser(const wxArrayString& paths)
{
    state().chooserAnswers.push_back(paths);
}

bool SaveScreenshot(wxWindow& window, const wxString& path)
{
    Flush();
    wxRect rect = window.GetScreenRect();
    if (rect.IsEmpty())
        return false;
    wxBitmap bitmap(rect.width, rect.height);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        if (!memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y))
            return false;
    }
    return bitmap.SaveFile(path, wxBITMAP_TYPE_PNG);
}

}  // namespace qztest
