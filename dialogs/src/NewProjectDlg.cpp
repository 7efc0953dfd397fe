/*
 * Asks which of two kinds of project to create and keeps the answer as a single flag. A free
 * function builds the radio box and the button row; the dialog finds the box again by its ID when
 * its data is collected.
 */
#include "dialogs/NewProjectDlg.hpp"

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

#include "dialog_support.hpp"

using qzgui::dialogs::DefaultCancelRow;
using qzgui::dialogs::FinishControls;

NewProjectDialogClass::NewProjectDialogClass(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxS("Select project type"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    CreateNewProjectControls(this, true, true);
}

bool NewProjectDialogClass::TransferDataFromWindow()
{
    // The first choice has index 0 and gives false, the second has index 1 and gives true;
    // reordering the choices would turn the meaning round.
    m_isJqxProject = static_cast<wxRadioBox*>(FindWindow(ID_NEWPROJECT_KIND))->GetSelection() != 0;
    return true;
}

wxSizer* CreateNewProjectControls(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    const wxString choices[] = {
        wxS("'Zorvane' files - create a new Zorvane project"),
        wxS("C or C++ files - create a new jQx project"),
    };
    // One column puts the two long labels below each other.
    top->Add(new wxRadioBox(parent, ID_NEWPROJECT_KIND, wxS("What sort of files will this project contain?"),
                            wxDefaultPosition, wxDefaultSize, 2, choices, 1, wxRA_SPECIFY_COLS),
             0, wxALIGN_CENTER | wxALL, 5);

    top->Add(DefaultCancelRow(parent, wxS("Next")), 0, wxALIGN_CENTER | wxALL, 5);

    return FinishControls(parent, top, callFit, setSizer);
}
