#include "gui/DialogSeams.hpp"

#include <wx/frame.h>

#include "os/OsLib.hpp"

namespace {

void SayNotAvailable(wxWindow* parent, const wxString& what)
{
    auto* frame = wxDynamicCast(wxGetTopLevelParent(parent), wxFrame);
    if (frame != nullptr && frame->GetStatusBar() != nullptr)
        frame->SetStatusText(what + ": not available yet", 1);
}

}  // namespace

SettingsDlgClass::SettingsDlgClass(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxString& configName, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxDialog(parent, id, configName.empty() ? title : title + " (" + configName + ")", pos, size,
               style)
{
}

bool SettingsDlgClass::ValidateProject(qzrt::ProjectManager&, qzrt::Environment*)
{
    return true;
}

int SettingsDlgClass::ShowModalWithProject(qzrt::ProjectManager&, qzrt::Environment*)
{
    SayNotAvailable(GetParent(), "Project settings");
    return wxID_CANCEL;
}

ConfigsDlgClass::ConfigsDlgClass(wxWindow* parent, qzrt::ProjectManager* projectManager,
                                 const qzrt::_eHndl<qzrt::Environment>& environment)
    : wxDialog(parent, wxID_ANY, "Configuration manager"),
      m_projectManager(projectManager),
      m_environment(environment)
{
}

int ConfigsDlgClass::ShowModal()
{
    SayNotAvailable(GetParent(), "Configuration manager");
    return wxID_CANCEL;
}
