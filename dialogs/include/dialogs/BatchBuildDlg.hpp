// The "Batch build manager": which of the project's configurations a batch
// build runs and in which order, whether each job re-builds everything and
// whether each runs its post-build step even when there was nothing to do.
// It opens with the choices the main window remembers (through the frame
// services) and, on "Build", queues the targets in the project manager, makes
// the first one active, remembers the choices and sets m_buildMode (1 an
// ordinary build, 2 re-build all).  Cancel changes nothing.  Configuration
// names are compared exactly: "Debug" and "debug" are two configurations.
#pragma once

#include <wx/dialog.h>

class NameListBox;
class wxSizer;

namespace qzrt {
class ProjectManager;
}

enum {
    ID_BATCH_AVAILABLE = 10119,
    ID_BATCH_ADD = 10120,
    ID_BATCH_ADD_ALL = 10121,
    ID_BATCH_REMOVE = 10122,
    ID_BATCH_TARGETS = 10123,
    ID_BATCH_REBUILD_ALL = 10124,
    ID_BATCH_POST_BUILD = 10125,
};

class BatchBuildDlgClass : public wxDialog {
public:
    BatchBuildDlgClass(wxWindow* parent, qzrt::ProjectManager* projectManager);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    qzrt::ProjectManager* m_projectManager;
    // 0 until "Build" succeeds; then 1 ordinary build, 2 re-build all.
    int m_buildMode = 0;

private:
    void OnAdd(wxCommandEvent& event);
    void OnAddAll(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnBuild(wxCommandEvent& event);

    NameListBox* Available() const;
    NameListBox* Targets() const;
    bool IsChecked(int id) const;
    // Appends the configuration to the targets unless it is one already.
    void AddTarget(const wxString& name);

    wxDECLARE_EVENT_TABLE();
};

// The available list (10119), the buttons "Add -->" (10120), "Add ALL -->"
// (10121) and "<-- Remove" (10122), the target list (10123), the two check
// boxes (10124, 10125) and the buttons "Build" (wxID_OK) and "Cancel".
wxSizer* CreateBatchBuildControls(wxWindow* parent, bool callFit = true, bool setSizer = true);
