// What the project dialogs' tests share: a temporary folder holding an open
// project (also the working folder and the home of a fresh settings store),
// a main window as parent, and the real modal loop of a dialog driven by a
// script that runs inside it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/timer.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.hpp"
#include "cpp/StdText.hpp"
#include "dialogs/TextEntryDlg.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/UiSeams.hpp"
#include "model/ProjectManager.hpp"
#include "os/OsLib.hpp"

namespace qztest {

inline qzrt::_eSeq<wchar_t> R(const wxString& text) { return qzrt::runtimeString(text.ToStdWstring()); }
inline wxString W(const qzrt::_eSeq<wchar_t>& text) { return wxString(qzrt::stdWide(text)); }

class ProjectDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qzdlg_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        ASSERT_EQ(::chdir(dir.c_str()), 0);
        std::filesystem::create_directory(dir + "/home");
        const char* home = ::getenv("HOME");
        oldHome = home != nullptr ? home : "";
        ::setenv("HOME", (dir + "/home").c_str(), 1);
        delete wxConfigBase::Set(CreateSettingsStore(wxString(dir + "/none.conf")));

        env = qzrt::_eHndl<qzrt::Environment>(new qzrt::Environment(L"/usr/bin/qzgui-test"));
        qzrt::PmResult::_eEnum result = qzrt::PmResult::FileWriteError;
        pm.newProject(R(path("p.qzp")), false, *env, result);
        ASSERT_EQ(result, qzrt::PmResult::Success);

        frame = new wxFrame(nullptr, wxID_ANY, "main");
        frame->Show();
    }

    void TearDown() override
    {
        delete wxConfigBase::Set(nullptr);
        ::setenv("HOME", oldHome.c_str(), 1);
        if (::chdir(oldCwd.c_str()) != 0)
            std::perror("chdir");
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir, ec);
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }
    wxString wpath(const std::string& name) const { return wxString::FromUTF8(path(name)); }

    // Registers configurations beside "Default configuration" and makes
    // `active` the active one.
    void addConfigs(const std::vector<wxString>& names, const wxString& active)
    {
        for (const wxString& name : names)
            pm.copyConfig(R("Default configuration"), R(name));
        pm.setActiveConfig(R(active));
    }

    std::vector<wxString> configs() const
    {
        std::vector<wxString> names;
        const auto registered = pm.getRegisteredConfigs();
        for (int i = 0; i < registered.size(); ++i)
            names.push_back(W(registered.at(i)));
        return names;
    }

    std::string dir;
    std::string oldCwd;
    std::string oldHome;
    qzrt::_eHndl<qzrt::Environment> env;
    qzrt::ProjectManager pm;
    wxFrame* frame = nullptr;
};

// Runs `step` inside the real modal loop of the next dialog titled `title`,
// once the dialog is on screen and its own queued events have run.
inline void RunInside(const wxString& title, std::function<void(wxDialog&)> step)
{
    qztest::ExpectDialog(title, [step](wxDialog& dialog) {
        dialog.CallAfter([&dialog, step] {
            dialog.CallAfter([&dialog, step] { step(dialog); });
        });
        return static_cast<int>(wxID_NONE);
    });
}

// Runs `step` inside the real modal loop of the next dialog titled `title`
// once `ready` holds, checked from a timer of the loop: work that turns the
// event loop itself (a notice that yields) cannot run `step` half-way.  After
// ten seconds the test fails and the dialog is cancelled.
inline void RunInsideWhen(const wxString& title, std::function<bool(wxDialog&)> ready,
                          std::function<void(wxDialog&)> step)
{
    qztest::ExpectDialog(title, [ready, step](wxDialog& dialog) {
        auto* timer = new wxTimer();
        auto done = std::make_shared<bool>(false);
        const wxLongLong deadline = wxGetLocalTimeMillis() + 10000;
        timer->Bind(wxEVT_TIMER, [timer, done, deadline, &dialog, ready, step](wxTimerEvent&) {
            if (*done)
                return;
            const bool late = wxGetLocalTimeMillis() > deadline;
            if (!late && !ready(dialog))
                return;
            *done = true;
            timer->Stop();
            wxTheApp->CallAfter([timer] { delete timer; });
            if (late) {
                ADD_FAILURE() << "the dialog never became ready";
                dialog.EndModal(wxID_CANCEL);
            } else {
                step(dialog);
            }
        });
        timer->Start(20);
        return static_cast<int>(wxID_NONE);
    });
}

inline void Click(wxWindow& window, int id)
{
    wxWindow* button = window.FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

inline void PressEscape(wxWindow& window)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(&window);
    window.ProcessWindowEvent(key);
}

// The next text-entry dialog titled `caption` gets `text` and answers `answer`.
inline void AnswerTextEntry(const wxString& caption, const wxString& text, int answer = wxID_OK)
{
    qztest::ExpectDialog(caption, [text, answer](wxDialog& dialog) {
        if (auto* entry = dynamic_cast<TextEntryDlg*>(&dialog))
            entry->SetValue(text);
        else
            ADD_FAILURE() << "not a text entry dialog";
        return answer;
    });
}

inline std::vector<wxString> Entries(wxWindow& window, int id)
{
    auto* list = dynamic_cast<wxListBox*>(window.FindWindow(id));
    std::vector<wxString> entries;
    if (list == nullptr) {
        ADD_FAILURE() << "no list " << id;
        return entries;
    }
    for (unsigned i = 0; i < list->GetCount(); ++i)
        entries.push_back(list->GetString(i));
    return entries;
}

// The selected entry (the first one of a list with several selections).
inline wxString Selected(wxWindow& window, int id)
{
    auto* list = static_cast<wxListBox*>(window.FindWindow(id));
    wxArrayInt positions;
    if (list->GetSelections(positions) == 0)
        return wxString();
    return list->GetString(positions[0]);
}

inline bool Enabled(wxWindow& window, int id) { return window.FindWindow(id)->IsEnabled(); }

// Stands in for the file and folder choosers: records each request and
// answers the queued paths in turn (an empty text: cancelled).  Installed
// for the life of the object.
class Choosers {
public:
    Choosers()
    {
        qzgui::SetFileChooserHook([this](const qzgui::FileChooserRequest& request) {
            requests.push_back(request);
            if (onRequest)
                onRequest(request);
            wxArrayString paths;
            if (answers.empty())
                ADD_FAILURE() << "unexpected chooser: " << request.message;
            else if (!answers.front().empty())
                paths.push_back(answers.front());
            if (!answers.empty())
                answers.erase(answers.begin());
            return paths;
        });
    }
    ~Choosers()
    {
        qzgui::SetFileChooserHook(nullptr);
        EXPECT_TRUE(answers.empty()) << "chooser answers left unused";
    }
    Choosers(const Choosers&) = delete;
    Choosers& operator=(const Choosers&) = delete;

    std::vector<wxString> answers;
    std::vector<qzgui::FileChooserRequest> requests;
    std::function<void(const qzgui::FileChooserRequest&)> onRequest;
};

}  // namespace qztest
