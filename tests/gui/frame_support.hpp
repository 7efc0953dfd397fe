// A per-test home folder and system-wide settings file for tests that build
// the main window, and helpers to look at its commands.
#pragma once

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "gui/QzGuiFrame.hpp"
#include "gui_base/ConfigUtils.hpp"

class FrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = wxFileName::CreateTempFileName("qzframe");
        wxRemoveFile(m_root);
        ASSERT_TRUE(wxMkdir(m_root, 0700));
        m_home = m_root + "/home";
        ASSERT_TRUE(wxMkdir(m_home, 0700));
        m_oldHome = wxGetenv("HOME");
        wxSetEnv("HOME", m_home);
        SetSystemSettingsFile(m_root + "/system.conf");
    }
    void TearDown() override
    {
        SetSystemSettingsFile(kDefaultGlobalSettingsFile);
        wxSetEnv("HOME", m_oldHome);
        wxFileName::Rmdir(m_root, wxPATH_RMDIR_RECURSIVE);
    }
    // The per-user settings file before the frame reads it.
    void writeLocal(const std::string& text)
    {
        wxMkdir(m_home + "/.tolvan", 0700);
        std::ofstream((m_home + "/.tolvan/tessivar6.conf").utf8_string()) << text;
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

    wxString m_root, m_home, m_oldHome;
};
