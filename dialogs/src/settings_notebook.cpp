/*
 * Keeps the project manager and interactive value passed to SetProject, and reads the active
 * configuration's name back through that manager.
 */
#include "dialogs/SettingsDlg.hpp"

#include "cpp/StdText.hpp"
#include "model/ProjectManager.hpp"

SettingsNotebook::SettingsNotebook(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                   long style)
    : wxNotebook(parent, id, position, size, style)
{
}

void SettingsNotebook::SetProject(qzrt::ProjectManager* projectManager, qzrt::Environment*, int interactive)
{
    m_projectManager = projectManager;
    m_interactive = interactive;
}

wxString GetSettingsConfigName(const SettingsNotebook* notebook)
{
    // A missing notebook or a null manager yields an empty name instead of a crash.
    if (notebook == nullptr || notebook->m_projectManager == nullptr)
        return wxString();
    return wxString(qzrt::stdWide(notebook->m_projectManager->getActiveConfigName()));
}
