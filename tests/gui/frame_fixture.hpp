// A per-test home folder and system-wide settings file for tests that build
// the main window, and helpers to look at its commands.
#pragma once

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/eventfilter.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "gui/QzGuiFrame.hpp"
#include "gui_base/ConfigUtils.hpp"

#include "TempHome.hpp"

// An event filter installed for the application while it lives, for a test
// that watches (or holds back) the events the windows get.
class InstalledEventFilter : public wxEventFilter {
public:
    InstalledEventFilter() { wxEvtHandler::AddFilter(this); }
    ~InstalledEventFilter() override { wxEvtHandler::RemoveFilter(this); }
    InstalledEventFilter(const InstalledEventFilter&) = delete;
    InstalledEventFilter& operator=(const InstalledEventFilter&) = delete;
};

class FrameTest : public TempHomeTest {
protected:
    FrameTest() : TempHomeTest("qzframe") {}
    void SetUp() override
    {
        TempHomeTest::SetUp();
        if (HasFatalFailure()) return;
        SetSystemSettingsFile(m_root + "/system.conf");
    }
    void TearDown() override
    {
        SetSystemSettingsFile(kDefaultGlobalSettingsFile);
        TempHomeTest::TearDown();
    }
    void writeSystem(const std::string& text)
    {
        std::ofstream((m_root + "/system.conf").utf8_string()) << text;
    }
    QzGuiFrame* makeFrame()
    {
        auto* frame = new QzGuiFrame(nullptr, wxID_ANY, "Tolvan Tessivar");
        frame->Show();
        return frame;
    }
    static wxString status(QzGuiFrame* frame) { return frame->GetStatusBar()->GetStatusText(1); }

};
