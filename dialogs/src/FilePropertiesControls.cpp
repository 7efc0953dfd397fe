/*
 * Lays out a read-only view of a file's path, modification time, size and read-only state above an
 * OK button. It creates only empty controls with known ids, which the caller has to fill.
 */
#include "dialogs/FilePropertiesControls.hpp"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dialog_support.hpp"
#include "gui_base/TextField.hpp"

using qzgui::dialogs::FinishControls;
using qzgui::dialogs::GroupBoxSizer;

wxSizer* CreateFilePropertiesControls(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new GroupBoxSizer(wxVERTICAL, parent, wxS("File properties:"));
    top->Add(group, 0, wxEXPAND | wxALL, 5);
    // The fields are children of the static box, while the OK button below belongs to the parent
    // itself.
    wxWindow* box = group->GetStaticBox();

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    group->Add(grid, 1, wxEXPAND | wxALL, 5);

    struct Field {
        int labelId;
        const char* label;
        int fieldId;
    };
    const Field fields[] = {
        {ID_FILEPROP_PATH_LABEL, "Full &path:", ID_FILEPROP_PATH},
        {ID_FILEPROP_MODIFIED_LABEL, "Last &modified:", ID_FILEPROP_MODIFIED},
        {ID_FILEPROP_SIZE_LABEL, "File &size:", ID_FILEPROP_SIZE},
    };
    // Each label is created just before its field, because a label's mnemonic moves the focus to
    // the control that follows it.
    for (const Field& field : fields) {
        grid->Add(new wxStaticText(box, field.labelId, wxString::FromUTF8(field.label)), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        grid->Add(new qzgui::TextField(box, field.fieldId, wxEmptyString, 10, wxTE_READONLY),
                  0, wxEXPAND);
    }
    grid->Add(new wxStaticText(box, ID_FILEPROP_READONLY_LABEL, wxS("&Read only:")), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    // Shows the file's state only; the user cannot change it.
    auto* readOnly = new wxCheckBox(box, ID_FILEPROP_READONLY, wxEmptyString);
    readOnly->Disable();
    grid->Add(readOnly, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    // With an empty label, wxWidgets supplies the stock text for wxID_OK.
    auto* ok = new wxButton(parent, wxID_OK, wxEmptyString);
    ok->SetDefault();
    buttons->AddButton(ok);
    // Realize arranges the buttons added so far, so it has to follow the last AddButton.
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 5);

    return FinishControls(parent, top, callFit, setSizer);
}
