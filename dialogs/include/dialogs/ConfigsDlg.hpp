// The "Configuration manager": copies, renames and removes the open
// project's build configurations, each change applied to the project at once
// through the project manager, and makes the selected one active on
// "Select".  The caller reads m_changed (a configuration was copied, renamed
// or removed) and m_copied (one was copied) after the modal run.  Names are
// compared exactly: "Debug" and "debug" are two configurations.
#pragma once

#include <wx/dialog.h>

#include "cpp/Any.hpp"

class NameListBox;
class wxSizer;

namespace qzrt {
class Environment;
class ProjectManager;
}  // namespace qzrt

enum {
    ID_CONFIGS_LIST = 10115,
    ID_CONFIGS_COPY = 10116,
    ID_CONFIGS_RENAME = 10117,
    ID_CONFIGS_REMOVE = 10118,
};

class ConfigsDlgClass : public wxDialog {
public:
    ConfigsDlgClass(wxWindow* parent, qzrt::ProjectManager* projectManager,
                    const qzrt::_eHndl<qzrt::Environment>& environment);

    // Lists the configurations and selects the active one.
    bool TransferDataToWindow() override;
    // Makes the selected configuration the active one.
    bool TransferDataFromWindow() override;

    qzrt::ProjectManager* m_projectManager;
    qzrt::_eHndl<qzrt::Environment> m_environment;
    bool m_changed = false;
    bool m_copied = false;

private:
    void OnCopy(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);

    NameListBox* List() const;
    // The list as wide as its names need, the dialog fitted to it.
    void FitList();

    wxDECLARE_EVENT_TABLE();
};

// The list (10115) with its label, and the buttons Copy, Rename, Remove,
// Select (wxID_OK) and Close (wxID_CANCEL) beside it.
wxSizer* CreateConfigsControls(wxWindow* parent, bool callFit = true, bool setSizer = true);
