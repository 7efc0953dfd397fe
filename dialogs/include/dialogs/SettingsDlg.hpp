// The project settings dialog: a notebook of pages over the options of the
// active configuration.  GUI thread only.
#pragma once

#include <wx/notebook.h>
#include <wx/string.h>

namespace qzrt {
class Environment;
class ProjectManager;
}  // namespace qzrt

// The notebook of the settings dialog (window id 10099).  The input
// validators of the pages read its project manager and its interactive flag.
class SettingsNotebook : public wxNotebook {
public:
    enum { ID = 10099 };

    SettingsNotebook(wxWindow* parent, wxWindowID id = ID, const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0);

    // Binds the notebook to the project; `interactive` is 1 while the dialog
    // is shown to the user, 0 while the settings are only checked.
    void SetProject(qzrt::ProjectManager* projectManager, qzrt::Environment* environment, int interactive);

    qzrt::ProjectManager* m_projectManager = nullptr;  // not owned
    int m_interactive = 0;
};

// The name of the active configuration of the notebook's project, or the
// empty text when it has no project (or there is no notebook).
wxString GetSettingsConfigName(const SettingsNotebook* notebook);
