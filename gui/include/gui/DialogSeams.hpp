// The project dialogs the main window shows for the Settings and
// Configurations commands.  Until those dialogs are written these classes
// stand in for them with the same interface: validation passes, showing
// either one says in the status bar that it is not available yet and ends as
// cancelled with nothing changed.  The real dialogs replace this file's
// classes (it then only includes their headers).
#pragma once

#include <wx/dialog.h>

#include "cpp/Any.hpp"
#include "dialogs/SettingsDlg.hpp"

namespace qzrt {
class Environment;
class ProjectManager;
}  // namespace qzrt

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
