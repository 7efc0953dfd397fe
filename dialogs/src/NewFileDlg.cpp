/*
 * Asks for the author, the skeleton code and the opening of a new source file, and keeps the
 * answers in the configuration. The controls are built by a free function and found again by their
 * IDs, where validators tie them to the dialog's members. Data runs from the configuration through
 * the members to the controls, and back the same way when the dialog is accepted.
 */
#include "dialogs/NewFileDlg.hpp"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include "gui_base/ConfigUtils.hpp"
#include "gui_base/TextField.hpp"

#include "dialog_support.hpp"

using qzgui::dialogs::DefaultCancelRow;
using qzgui::dialogs::FinishControls;
using qzgui::dialogs::GroupBoxSizer;

NewFileDlgClass::NewFileDlgClass(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxS("Create new source file"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    CreateNewFileControls(this, true, true);
    // The controls must exist before this, as FindWindow gives null for an unknown ID. The
    // validators keep pointers to the members, which live as long as the dialog.
    FindWindow(ID_NEWFILE_AUTHOR)->SetValidator(wxGenericValidator(&m_author));
    FindWindow(ID_NEWFILE_CONTENTS)->SetValidator(wxGenericValidator(&m_contents));
    FindWindow(ID_NEWFILE_OPEN)->SetValidator(wxGenericValidator(&m_openInEditor));
}

bool NewFileDlgClass::TransferDataToWindow()
{
    m_author = ReadConfigString(wxS("FileCreateCurAuthor"), kDefaultFileCreateCurAuthor);
    // The configuration holds just a yes or no here, so "Program entry point" is saved as true and
    // comes back as NormalSource.
    m_contents = ReadConfigBool(wxS("FileCreateGenSkeleton"), true) ? NormalSource : NoSkeleton;
    m_openInEditor = ReadConfigBool(wxS("FileCreateAutoOpen"), true);
    // The radio box holds three choices; the toolkit asserts on any other.
    m_contents = std::clamp(m_contents, 0, 2);
    // The members must be filled before this call, since the validators copy them into the
    // controls.
    return wxDialog::TransferDataToWindow();
}

bool NewFileDlgClass::TransferDataFromWindow()
{
    // The validators fill the members here; if that fails, nothing is written to the
    // configuration.
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // An author left empty is replaced in the member too, so a caller reading it gets the same
    // default that is saved.
    if (m_author.empty())
        m_author = kDefaultFileCreateCurAuthor;
    WriteConfigString(wxS("FileCreateCurAuthor"), m_author);
    WriteConfigBool(wxS("FileCreateGenSkeleton"), m_contents != NoSkeleton);
    WriteConfigBool(wxS("FileCreateAutoOpen"), m_openInEditor);
    return true;
}

wxSizer* CreateNewFileControls(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* group = new GroupBoxSizer(wxVERTICAL, parent, wxS("File contents"));
    top->Add(group, 0, wxEXPAND | wxALL, 5);
    wxWindow* box = group->GetStaticBox();
    group->Add(new wxStaticText(box, wxID_STATIC, wxS("Author (for header comment):")), 0,
               wxLEFT | wxRIGHT | wxTOP, 5);
    group->Add(new qzgui::TextField(box, ID_NEWFILE_AUTHOR, wxEmptyString, 30), 0,
               wxEXPAND | wxALL, 5);
    // The position in this array is the number that the validator stores in m_contents, so the
    // order must match the dialog's constants.
    const wxString contents[] = {wxS("Normal source file"), wxS("Program entry point"), wxS("None")};
    group->Add(new wxRadioBox(box, ID_NEWFILE_CONTENTS, wxS("Skeleton code"), wxDefaultPosition, wxDefaultSize,
                              3, contents, 1, wxRA_SPECIFY_ROWS),
               0, wxALIGN_CENTER | wxALL, 5);

    auto* open = new wxCheckBox(parent, ID_NEWFILE_OPEN, wxS("Open file in editor after creating it"));
    open->SetValue(true);
    top->Add(open, 0, wxALL, 5);

    top->Add(DefaultCancelRow(parent, wxS("Next")), 0, wxALIGN_CENTER | wxALL, 5);

    return FinishControls(parent, top, callFit, setSizer);
}
