// A fixture for tests that touch settings: each test runs with HOME set to a
// fresh private folder m_home inside a temporary folder m_root, both removed
// again after the test, when HOME is set back.
#pragma once

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

class TempHomeTest : public testing::Test {
protected:
    // prefix names the temporary folder, so that a left-over one tells which
    // tests made it.
    explicit TempHomeTest(const char* prefix) : m_prefix(prefix) {}

    void SetUp() override
    {
        m_root = wxFileName::CreateTempFileName(m_prefix);
        wxRemoveFile(m_root);
        ASSERT_TRUE(wxMkdir(m_root, 0700));
        m_home = m_root + "/home";
        ASSERT_TRUE(wxMkdir(m_home, 0700));
        m_oldHome = wxGetenv("HOME");
        wxSetEnv("HOME", m_home);
    }
    void TearDown() override
    {
        // A settings store the code under test installed keeps its files in
        // the temporary home: it goes with it, so that no later test writes
        // through it into a folder that is gone.
        delete wxConfigBase::Set(nullptr);
        wxSetEnv("HOME", m_oldHome);
        wxFileName::Rmdir(m_root, wxPATH_RMDIR_RECURSIVE);
    }

    // The per-user settings file under the temporary home.
    wxString localPath() const { return m_home + "/.tolvan/tessivar6.conf"; }
    // Writes the per-user settings file before the code under test reads it.
    void writeLocal(const std::string& text)
    {
        if (!wxDirExists(m_home + "/.tolvan"))
            wxMkdir(m_home + "/.tolvan", 0700);
        std::ofstream(localPath().utf8_string()) << text;
    }

    wxString m_root, m_home, m_oldHome;

private:
    const char* m_prefix;
};
