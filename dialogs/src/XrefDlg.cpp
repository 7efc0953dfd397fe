/*
 * Lets the user choose the output file and options for cross-referencing and remembers them. A
 * free function builds the controls, and the constructor finds them again by window id to tie them
 * to members through validators. When the dialog is shown, values go from the project manager and
 * the settings into the members and from there into the controls; on acceptance they travel back
 * the same way, and nothing is stored if a validator refuses. Browsing only fills in the text
 * field, so a chosen name is stored together with the other values.
 */
#include "dialogs/XrefDlg.hpp"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include "dialog_support.hpp"
#include "dialogs/Validators.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/TextField.hpp"
#include "gui_base/UiSeams.hpp"
#include "model/ProjectManager.hpp"
#include "os/OsLib.hpp"

using qzgui::dialogs::ToRuntime;
using qzgui::dialogs::ToWx;
using qzgui::dialogs::DefaultCancelRow;
using qzgui::dialogs::FinishControls;
using qzgui::dialogs::GroupBoxSizer;

wxBEGIN_EVENT_TABLE(XrefDlgClass, wxDialog)
    EVT_BUTTON(ID_XREF_BROWSE, XrefDlgClass::OnBrowse)
wxEND_EVENT_TABLE()

wxSizer* CreateXrefControls(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* target = new GroupBoxSizer(wxVERTICAL, parent, wxS("Target file"));
    top->Add(target, 0, wxEXPAND | wxALL, 5);
    wxWindow* targetBox = target->GetStaticBox();
    auto* targetGrid = new wxGridSizer(1, 0, 0);
    // The box's sizer leaves no room for the frame GTK draws around the
    // box's inside: the field and button keep clear of it by this border.
    target->Add(targetGrid, 0, wxEXPAND | wxALL, 5);
    targetGrid->Add(new wxStaticText(targetBox, wxID_STATIC, wxS("You can enter a filename or use the Browse button")),
                    0, wxALIGN_CENTER_VERTICAL);
    auto* row = new wxFlexGridSizer(3, 0, 0);
    row->AddGrowableCol(0);
    row->AddGrowableRow(0);
    targetGrid->Add(row, 0, wxEXPAND, 5);
    row->Add(new qzgui::TextField(targetBox, ID_XREF_TARGET), 0, wxEXPAND);
    row->Add(new wxStaticText(targetBox, wxID_STATIC, wxS("  ")), 0, wxALIGN_CENTER, 5);
    row->Add(new wxButton(targetBox, ID_XREF_BROWSE, wxS("Browse...")), 0, wxALIGN_CENTER);

    auto* items = new GroupBoxSizer(wxVERTICAL, parent, wxS("Items to cross reference"));
    top->Add(items, 0, wxEXPAND | wxALL, 5);
    wxWindow* itemsBox = items->GetStaticBox();
    auto* fixed = new wxGridSizer(2, 0, 0);
    items->Add(fixed, 0, wxEXPAND | wxALL, 0);
    const struct {
        int id;
        const wchar_t* label;
    } kinds[] = {
        {ID_XREF_CONSTRUCTORS, L"Constructor declarations"}, {ID_XREF_MEMBERS, L"Member declarations"},
        {ID_XREF_GLOBALS, L"Global declarations"},           {ID_XREF_CLASSES, L"Class declarations"},
        {ID_XREF_LOCALS, L"Local declarations"},
    };
    // These five boxes are shown checked and greyed out, so the user cannot change them, and
    // TransferDataFromWindow stores none of them.
    for (const auto& kind : kinds) {
        auto* box = new wxCheckBox(itemsBox, kind.id, kind.label);
        box->SetValue(true);
        box->Disable();
        fixed->Add(box, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }
    // Five boxes in a grid of two columns leave the sixth cell empty; this spacer fills it.
    fixed->Add(20, 20, 0, wxALIGN_CENTER);
    items->Add(new wxCheckBox(itemsBox, ID_XREF_UNREFERENCED, wxS("Unreferenced declarations only")), 0,
               wxALL, 5);

    auto* bottom = new wxBoxSizer(wxVERTICAL);
    top->Add(bottom, 0, wxEXPAND | wxALL, 0);
    auto* bottomGrid = new wxGridSizer(1, 0, 0);
    bottom->Add(bottomGrid, 0, wxEXPAND | wxALL, 0);
    bottomGrid->Add(new wxCheckBox(parent, ID_XREF_OPEN, wxS("Open target file when complete")), 0,
                    wxALIGN_CENTER_VERTICAL | wxALL, 5);
    bottomGrid->Add(DefaultCancelRow(parent, wxS("Go")), 0, wxALIGN_CENTER, 5);

    return FinishControls(parent, top, callFit, setSizer);
}

XrefDlgClass::XrefDlgClass(wxWindow* parent, qzrt::ProjectManager* projectManager,
                           qzrt::Environment* environment)
    : wxDialog(parent, wxID_ANY, wxS("Cross reference"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxS("dialog")),
      m_projectManager(projectManager), m_environment(environment)
{
    // The controls have to exist before the lookups below, which use the result of FindWindow
    // directly.
    CreateXrefControls(this, true, true);
    // SetValidator keeps a copy of the validator, so a temporary will do; the copy still points at
    // the members, which is how values move between them and the controls.
    FindWindow(ID_XREF_TARGET)
        ->SetValidator(PathValidator(&m_targetFile, PATH_OUTPUT_FILE, &m_projectManager, &m_environment, wxString(),
                                     nullptr));
    FindWindow(ID_XREF_CONSTRUCTORS)->SetValidator(wxGenericValidator(&m_xrefConstructors));
    FindWindow(ID_XREF_MEMBERS)->SetValidator(wxGenericValidator(&m_xrefMembers));
    FindWindow(ID_XREF_GLOBALS)->SetValidator(wxGenericValidator(&m_xrefGlobals));
    FindWindow(ID_XREF_CLASSES)->SetValidator(wxGenericValidator(&m_xrefClasses));
    FindWindow(ID_XREF_LOCALS)->SetValidator(wxGenericValidator(&m_xrefLocals));
    FindWindow(ID_XREF_UNREFERENCED)->SetValidator(wxGenericValidator(&m_unreferencedOnly));
    FindWindow(ID_XREF_OPEN)->SetValidator(wxGenericValidator(&m_openWhenComplete));
}

// The members are filled first because the base class call at the end runs the validators that
// copy them into the controls.
bool XrefDlgClass::TransferDataToWindow()
{
    m_targetFile = ToWx(m_projectManager->getOptionValue(qzrt::OptionId::SetXrefFile));
    // The validators overwrite the state set when the boxes were created, so these must be true
    // for the greyed boxes to stay checked.
    m_xrefConstructors = m_xrefMembers = m_xrefGlobals = m_xrefClasses = m_xrefLocals = true;
    m_unreferencedOnly = m_projectManager->isOptionValueOne(qzrt::OptionId::SetXrefUnref);
    m_openWhenComplete = ReadConfigBool(wxS("AutoOpenXrefFile"), false);
    return wxDialog::TransferDataToWindow();
}

bool XrefDlgClass::TransferDataFromWindow()
{
    // Runs the validators, which fill the members from the controls. A false result keeps the
    // dialog open and leaves the stored options untouched.
    if (!wxDialog::TransferDataFromWindow())
        return false;
    bool changed = false;
    m_projectManager->setOptionString(qzrt::OptionId::SetXrefFile, qzrt::OptionType::Xref,
                                      ToRuntime(m_targetFile), nullptr, changed);
    m_projectManager->setOptionBool(qzrt::OptionId::SetXrefUnref, qzrt::OptionType::Xref, m_unreferencedOnly,
                                    nullptr, changed);
    WriteConfigBool(wxS("AutoOpenXrefFile"), m_openWhenComplete);
    return true;
}

void XrefDlgClass::OnBrowse(wxCommandEvent&)
{
    // The cast is not checked at run time, so the control created under this id must remain a
    // wxTextCtrl or a class derived from it.
    auto* field = static_cast<wxTextCtrl*>(FindWindow(ID_XREF_TARGET));
    wxString folder = GetDirPathNoSlash(wxPathOnly(field->GetValue()));
    // The chooser starts in the folder of the name now in the field, but only if GetPathKind
    // answers 2 for it; otherwise it gets an empty starting folder.
    if (GetPathKind(m_environment, folder) != 2)
        folder.clear();

    qzgui::FileChooserRequest request;
    request.parent = this;
    request.message = wxS("Select cross-reference output file");
    request.defaultDir = folder;
    request.wildcard = wxS("*.*");
    request.style = wxFD_SAVE;
    const wxString chosen =
        qzgui::ChooseFileToSave(request, [this](const wxString& name) { return AcceptChosenName(this, name); });
    // An empty result leaves the field as it was. Otherwise only the control changes, and
    // m_targetFile follows when the dialog is accepted.
    if (!chosen.empty())
        field->SetValue(chosen);
}
