// The project dialogs the main window shows for the Settings and
// Configurations commands.  The configuration manager is the real one; until
// the settings dialog is written the class here stands in for it with the
// same interface: validation passes, showing it says in the status bar that
// it is not available yet and ends as cancelled with nothing changed.  The
// real dialog replaces this file's class (it then only includes headers).
#pragma once

#include <wx/dialog.h>

#include "cpp/Any.hpp"
#include "dialogs/ConfigsDlg.hpp"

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
