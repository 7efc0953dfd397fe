/*
 * Answers a request for the configuration manager with a notice in the parent frame's status bar
 * and a cancel result, without showing a window.
 */
#include "gui/DialogSeams.hpp"

#include <wx/frame.h>

#include "os/OsLib.hpp"

namespace {

void SayNotAvailable(wxWindow* parent, const wxString& what)
{
    auto* frame = wxDynamicCast(wxGetTopLevelParent(parent), wxFrame);
    // A top-level parent that is no frame, such as a dialog, gives null above, and the notice is
    // dropped. Fields count from zero, so the bar needs two.
    if (frame != nullptr && frame->GetStatusBar() != nullptr)
        frame->SetStatusText(what + ": not available yet", 1);
}

}  // namespace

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
