// The project dialogs the main window shows for the Settings and
// Configurations commands.  Until those dialogs are written these classes
// stand in for them with the same interface: validation passes, showing
// either one says in the status bar that it is not available yet and ends as
// cancelled with nothing changed.  The real dialogs replace this file's
// classes (it then only includes their headers).
#pragma once

#include <wx/dialog.h>

#include "cpp/Any.hpp"

namespace qzrt {
class Environment;
class ProjectManager;
}  // namespace qzrt

// The project settings of the active configuration.
class SettingsDlgClass : public wxDialog {
public:
    SettingsDlgClass(wxWindow* parent, wxWindowID id, const wxString& title,
                     const wxString& configName, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);

    // Loads the active configuration's options and runs the validators
    // without showing anything; false when some page holds invalid data.
    bool ValidateProject(qzrt::ProjectManager& projectManager, qzrt::Environment* environment);
    // Loads the options and shows the dialog; wxID_OK when the values were
    // accepted and stored.
    int ShowModalWithProject(qzrt::ProjectManager& projectManager, qzrt::Environment* environment);

    // Set when accepted: some option changed; some change affects every file.
    bool m_settingsChanged = false;
    bool m_criticalChanged = false;
};

// The configuration manager: copy, rename, remove and select configurations.
class ConfigsDlgClass : public wxDialog {
public:
    ConfigsDlgClass(wxWindow* parent, qzrt::ProjectManager* projectManager,
                    const qzrt::_eHndl<qzrt::Environment>& environment);

    int ShowModal() override;

    qzrt::ProjectManager* m_projectManager;
    qzrt::_eHndl<qzrt::Environment> m_environment;
    // A rename, copy or removal changed the list; a copy made a configuration.
    bool m_changed = false;
    bool m_copied = false;
};
