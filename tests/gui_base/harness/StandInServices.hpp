// The frame services a test of the editor and its searches needs without a
// main window: a project manager of its own, the project's files and header
// folders as the test sets them, and nothing else.
#pragma once

#include <vector>

#include <wx/string.h>

#include "gui_base/FrameServices.hpp"
#include "model/ProjectManager.hpp"

namespace qztest {

class StandInServices : public FrameServices {
public:
    wxFrame* GetFrameWindow() override { return nullptr; }
    qzrt::ProjectManager& GetProjectManager() override { return m_manager; }
    const qzrt::_eHndl<qzrt::Environment>& GetEnvironment() const override { return m_environment; }
    std::vector<wxString> GetProjectFileNames() const override { return files; }
    std::vector<wxString> GetHeaderSearchDirs() const override { return headerDirs; }
    int GetSourceTabWidth() const override { return 4; }
    bool SetFileWritable(const wxString&, bool) override { return false; }
    bool IsJobRunning() const override { return false; }
    void SetJobRunning(bool) override {}
    void SetStatusMessage(const wxString&) override {}
    void UpdateMenusAndToolbars() override {}
    wxString GetSourceDirectory() const override { return wxString(); }
    void SetSourceDirectory(const wxString&) override {}
    wxString CreateTempFileName(const wxString&) override { return wxString(); }

    std::vector<wxString> files;
    std::vector<wxString> headerDirs;

private:
    qzrt::ProjectManager m_manager;
    qzrt::_eHndl<qzrt::Environment> m_environment;
};

}  // namespace qztest
