#include "dialogs/NewProjectDlg.hpp"

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

NewProjectDialogClass::NewProjectDialogClass(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxS("Select project type"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    CreateNewProjectControls(this, true, true);
}

bool NewProjectDialogClass::TransferDataFromWindow()
{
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
    top->Add(new wxRadioBox(parent, ID_NEWPROJECT_KIND, wxS("What sort of files will this project contain?"),
                            wxDefaultPosition, wxDefaultSize, 2, choices, 1, wxRA_SPECIFY_COLS),
             0, wxALIGN_CENTER | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 5);
    auto* next = new wxButton(parent, wxID_OK, wxS("Next"));
    next->SetDefault();
    buttons->Add(next, 0, wxALIGN_CENTER | wxALL, 5);
    buttons->Add(new wxButton(parent, wxID_CANCEL, wxS("Cancel")), 0, wxALIGN_CENTER | wxALL, 5);

    if (setSizer) {
        parent->SetSizer(top);
        if (callFit)
            top->SetSizeHints(parent);
    }
    return top;
}
