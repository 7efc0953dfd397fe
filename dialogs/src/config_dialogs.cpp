/*
 * Provides three settings dialogs, for job priority, build management and miscellaneous behaviour,
 * along with a folder chooser for text fields. They follow one pattern: a free function builds the
 * controls, and the constructor finds them by window name and ties them to members through
 * validators. Showing a dialog reads the settings into the members before the controls are filled;
 * accepting it runs the validators first and then writes the members as one batch. The radio pair
 * in the build dialog has no validator and is moved by hand on both ways.
 */
#include "dialogs/ConfigDialogs.hpp"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include "dialogs/Validators.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/TextField.hpp"
#include "gui_base/UiSeams.hpp"

#include "dialog_support.hpp"

using qzgui::dialogs::OkCancelRow;
using qzgui::dialogs::GroupBoxSizer;

namespace {

// Window names of the controls (tests find them by name).
constexpr const char* kBuildBox = "BuildPrioLow";
constexpr const char* kValidateBox = "ValidatePrioLow";
constexpr const char* kXrefBox = "XrefPrioLow";
constexpr const char* kSourceDateRadio = "SourceDate";
constexpr const char* kCurrentDateRadio = "CurrentDate";
constexpr const char* kKeepDateBox = "KeepUnchangedDeclFileDate";
constexpr const char* kPrePostBox = "AlwaysGivePrePostOption";
constexpr const char* kRestoreBox = "RestorePerspective";
constexpr const char* kReopenBox = "AutoOpenLastProject";
constexpr const char* kClearBox = "ClearOpWindowEachJob";
constexpr const char* kBeepsBox = "BeepsOn";
constexpr const char* kCommandLinesBox = "ShowCommandLines";
constexpr const char* kJavaField = "JDKbinPath";
constexpr const char* kBuildToolsField = "MSBuildPath";
constexpr const char* kLatexField = "LatexGeometry";

// Only the Browse buttons need ids of their own, for the event table; the other named controls are
// found by window name.
enum { ID_BROWSE_JAVA = wxID_HIGHEST + 1, ID_BROWSE_BUILD_TOOLS };

// Returns null if the name is not found or belongs to a control of another type. The constructors
// call SetValidator on the result directly, so the names and types used there must match those
// given at creation.
template <class Control>
Control* child(wxWindow* parent, const char* name)
{
    return dynamic_cast<Control*>(parent->FindWindow(name));
}

// Parent and sizer are passed separately because they can differ: in a group the box is a child of
// the static box, while the sizer may be a grid placed inside it.
wxCheckBox* addCheckBox(wxWindow* parent, wxSizer* sizer, const wxString& label, const char* name)
{
    auto* box = new wxCheckBox(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, name);
    sizer->Add(box, 0, wxALL, 4);
    return box;
}

// SetSizer makes the dialog the owner of the sizer. SetSizeHints then fits the dialog to its
// contents and makes that the smallest size.
void finishLayout(wxDialog* dialog, wxSizer* sizer)
{
    dialog->SetSizer(sizer);
    sizer->SetSizeHints(dialog);
}

// Ends a dialog's batch of writes; a file that could not be written keeps
// the changes pending in the store, which writes them with its next change.
void commitBatch(SettingsWriteBatch& batch)
{
    // A failure is only reported. The callers return true all the same, so the dialog still
    // closes.
    if (!batch.Commit())
        wxLogError("The settings file could not be written; the changes are kept and saved with the next change.");
}

// A folder row: a stretching text field and its "Browse" button.
wxSizer* folderRow(wxWindow* parent, const wxString& group, const char* name, wxWindowID browseId)
{
    // The name lets the owner find the field, and browseId lets its event table catch the button.
    // The returned sizer belongs to no one until the caller adds it to another.
    auto* box = new GroupBoxSizer(wxHORIZONTAL, parent, group);
    box->Add(new qzgui::TextField(box->GetStaticBox(), wxID_ANY, wxString(), 25, 0, wxDefaultValidator, name),
             1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    box->Add(new wxButton(box->GetStaticBox(), browseId, "Browse"), 0, wxALL, 4);
    return box;
}

}  // namespace

// Starts the chooser in the folder now in the field if GetPathKind answers 2 for it, and with an
// empty start otherwise.
void BrowseFolderForField(wxWindow* parent, wxTextCtrl* field, const wxString& message,
                          qzrt::Environment* environment)
{
    wxString start = GetDirPathNoSlash(field->GetValue());
    if (GetPathKind(environment, start) != 2)
        start.clear();
    const wxString chosen = qzgui::ChooseDirectory(parent, message, start, wxDD_DEFAULT_STYLE);
    // The empty result is tested first, so AcceptChosenName is not asked about a choice that was
    // not made. Only the field changes here; the setting is written when the dialog is accepted.
    if (!chosen.empty() && AcceptChosenName(parent, chosen))
        field->SetValue(chosen);
}

// ---------------------------------------------------------------------------
// Job priority

wxBEGIN_EVENT_TABLE(ConfigPriorityDlgClass, wxDialog)
wxEND_EVENT_TABLE()

wxSizer* CreateConfigPriorityControls(wxWindow* parent)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* group = new GroupBoxSizer(wxVERTICAL, parent, "Tasks to run at reduced priority");
    auto* grid = new wxFlexGridSizer(1);
    // The check boxes belong to the static box, yet the name lookup finds them because it goes
    // down through nested children.
    wxWindow* box = group->GetStaticBox();
    addCheckBox(box, grid, "Build", kBuildBox);
    // The label and the stored name differ: "Verification" on screen is ValidatePrioLow in the
    // settings.
    addCheckBox(box, grid, "Verification", kValidateBox);
    addCheckBox(box, grid, "Cross-referencing", kXrefBox);
    group->Add(grid, 0, wxALL, 4);
    column->Add(group, 0, wxEXPAND | wxALL, 5);
    column->Add(OkCancelRow(parent), 0, wxALIGN_CENTER | wxALL, 5);
    return column;
}

ConfigPriorityDlgClass::ConfigPriorityDlgClass(wxWindow* parent, wxWindowID id, const wxString& title,
                                               const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    // Creates the controls, so it has to come before the lookups below.
    finishLayout(this, CreateConfigPriorityControls(this));
    // The dialog's copy of each validator points at a member of the same dialog, and the base
    // class transfer methods move the value in either direction.
    child<wxCheckBox>(this, kBuildBox)->SetValidator(wxGenericValidator(&m_buildPrioLow));
    child<wxCheckBox>(this, kValidateBox)->SetValidator(wxGenericValidator(&m_validatePrioLow));
    child<wxCheckBox>(this, kXrefBox)->SetValidator(wxGenericValidator(&m_xrefPrioLow));
}

// The base class call comes last because it copies the members into the boxes; made earlier, it
// would show the values from before the read.
bool ConfigPriorityDlgClass::TransferDataToWindow()
{
    m_buildPrioLow = ReadConfigBool(SettingsKey::BuildPrioLow, false);
    m_validatePrioLow = ReadConfigBool(SettingsKey::ValidatePrioLow, false);
    m_xrefPrioLow = ReadConfigBool(SettingsKey::XrefPrioLow, false);
    return wxDialog::TransferDataToWindow();
}

bool ConfigPriorityDlgClass::TransferDataFromWindow()
{
    // If the transfer fails, the dialog stays open and no setting is written.
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // The batch has to exist before the first write and be committed after the last, so that the
    // three values are saved together.
    SettingsWriteBatch batch;
    WriteConfigBool(SettingsKey::BuildPrioLow, m_buildPrioLow);
    WriteConfigBool(SettingsKey::ValidatePrioLow, m_validatePrioLow);
    WriteConfigBool(SettingsKey::XrefPrioLow, m_xrefPrioLow);
    commitBatch(batch);
    return true;
}

// ---------------------------------------------------------------------------
// Build management

wxBEGIN_EVENT_TABLE(ConfigBuildMngmntDlgClass, wxDialog)
wxEND_EVENT_TABLE()

wxSizer* CreateConfigBuildMngmntControls(wxWindow* parent)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* group = new GroupBoxSizer(wxHORIZONTAL, parent, "Adjust main output file date/time to:");
    wxWindow* box = group->GetStaticBox();
    // wxRB_GROUP opens the pair, and the second button joins it because it lacks the flag.
    group->Add(new wxRadioButton(box, wxID_ANY, "Source file date/time", wxDefaultPosition, wxDefaultSize,
                                 wxRB_GROUP, wxDefaultValidator, kSourceDateRadio),
               0, wxALL, 4);
    group->Add(new wxRadioButton(box, wxID_ANY, "Current date/time", wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, kCurrentDateRadio),
               0, wxALL, 4);
    column->Add(group, 0, wxEXPAND | wxALL, 5);
    // These two boxes stand outside the group, so they are children of the dialog and go straight
    // into its column.
    addCheckBox(parent, column, "Retain dates/times on unchanged declaration files", kKeepDateBox);
    addCheckBox(parent, column, "Always offer to perform post-build step", kPrePostBox);
    column->Add(OkCancelRow(parent), 0, wxALIGN_CENTER | wxALL, 5);
    return column;
}

ConfigBuildMngmntDlgClass::ConfigBuildMngmntDlgClass(wxWindow* parent, wxWindowID id, const wxString& title,
                                                     const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    finishLayout(this, CreateConfigBuildMngmntControls(this));
    // Only the check boxes get validators; the radio pair is set and read in the two transfer
    // methods.
    child<wxCheckBox>(this, kKeepDateBox)->SetValidator(wxGenericValidator(&m_keepUnchangedDeclFileDate));
    child<wxCheckBox>(this, kPrePostBox)->SetValidator(wxGenericValidator(&m_alwaysGivePrePostOption));
}

bool ConfigBuildMngmntDlgClass::TransferDataToWindow()
{
    // Zero means the source file's date, and other numbers select the current date. A stored 5
    // would thus show "Current date/time" and be saved as 1 on OK.
    m_useCurrentDate = ReadConfigLong(SettingsKey::UseCurrentDateForDeclFiles, 0);
    m_keepUnchangedDeclFileDate = ReadConfigBool(SettingsKey::KeepUnchangedDeclFileDate, true);
    m_alwaysGivePrePostOption = ReadConfigBool(SettingsKey::AlwaysGivePrePostOption, true);
    if (!wxDialog::TransferDataToWindow())
        return false;
    // Selecting one button of the pair clears the other.
    child<wxRadioButton>(this, m_useCurrentDate == 0 ? kSourceDateRadio : kCurrentDateRadio)->SetValue(true);
    return true;
}

bool ConfigBuildMngmntDlgClass::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // Reading one button is enough: one of the pair is checked, so if it is not the source date it
    // is the current date.
    m_useCurrentDate = child<wxRadioButton>(this, kSourceDateRadio)->GetValue() ? 0 : 1;
    SettingsWriteBatch batch;
    // The batch starts only after the validators have succeeded and the radio pair has been read,
    // so the members are complete when they are written.
    WriteConfigLong(SettingsKey::UseCurrentDateForDeclFiles, m_useCurrentDate);
    WriteConfigBool(SettingsKey::KeepUnchangedDeclFileDate, m_keepUnchangedDeclFileDate);
    WriteConfigBool(SettingsKey::AlwaysGivePrePostOption, m_alwaysGivePrePostOption);
    commitBatch(batch);
    return true;
}

// ---------------------------------------------------------------------------
// Miscellaneous settings

wxBEGIN_EVENT_TABLE(ConfigMiscDlgClass, wxDialog)
    EVT_BUTTON(ID_BROWSE_JAVA, ConfigMiscDlgClass::OnBrowseJavaTools)
    EVT_BUTTON(ID_BROWSE_BUILD_TOOLS, ConfigMiscDlgClass::OnBrowseBuildTools)
wxEND_EVENT_TABLE()

wxSizer* CreateConfigMiscControls(wxWindow* parent)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The group is both a sizer and, through its static box, the parent of its controls, so the
    // check boxes need no grid in between.
    auto* behaviour = new GroupBoxSizer(wxVERTICAL, parent, "Project Manager behaviour");
    wxWindow* box = behaviour->GetStaticBox();
    addCheckBox(box, behaviour, "Restore last window layout on startup", kRestoreBox);
    addCheckBox(box, behaviour, "Re-open last project on startup", kReopenBox);
    addCheckBox(box, behaviour, "Clear output window before starting job", kClearBox);
    addCheckBox(box, behaviour, "Enable audible alerts", kBeepsBox);
    addCheckBox(box, behaviour, "Show command lines", kCommandLinesBox);
    column->Add(behaviour, 0, wxEXPAND | wxALL, 5);
    // The field's name and the button's id must match the pair used in the browse handler, or the
    // chosen folder ends up in the other field.
    column->Add(folderRow(parent, "Path to Java tools", kJavaField, ID_BROWSE_JAVA), 0, wxEXPAND | wxALL, 5);
    column->Add(folderRow(parent, "Path to MSBuild or other build tools", kBuildToolsField, ID_BROWSE_BUILD_TOOLS),
                0, wxEXPAND | wxALL, 5);
    auto* latex = new GroupBoxSizer(wxVERTICAL, parent, "LaTeX page geometry package arguments");
    latex->Add(new qzgui::TextField(latex->GetStaticBox(), wxID_ANY, wxString(), 10, 0, wxDefaultValidator,
                                   kLatexField),
               0, wxEXPAND | wxALL, 4);
    latex->Add(new wxStaticText(latex->GetStaticBox(), wxID_ANY,
                                "Example:\na4paper,top=3cm,left=2.5cm,right=2.5cm,bottom=3cm"),
               0, wxALL, 4);
    column->Add(latex, 0, wxEXPAND | wxALL, 5);
    column->Add(OkCancelRow(parent), 0, wxALIGN_CENTER | wxALL, 5);
    return column;
}

ConfigMiscDlgClass::ConfigMiscDlgClass(wxWindow* parent, wxWindowID id, const wxString& title,
                                       qzrt::ProjectManager* projectManager, qzrt::Environment* environment)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog"),
      m_projectManager(projectManager),
      m_environment(environment)
{
    finishLayout(this, CreateConfigMiscControls(this));
    child<wxCheckBox>(this, kRestoreBox)->SetValidator(wxGenericValidator(&m_restorePerspective));
    child<wxCheckBox>(this, kReopenBox)->SetValidator(wxGenericValidator(&m_autoOpenLastProject));
    child<wxCheckBox>(this, kClearBox)->SetValidator(wxGenericValidator(&m_clearOutputWindow));
    child<wxCheckBox>(this, kBeepsBox)->SetValidator(wxGenericValidator(&m_beepsOn));
    child<wxCheckBox>(this, kCommandLinesBox)->SetValidator(wxGenericValidator(&m_showCommandLines));
    // Both path fields use PATH_EXISTING_DIRECTORY, and the validator gets the addresses of the
    // two pointer members, not their values.
    child<wxTextCtrl>(this, kJavaField)
        ->SetValidator(PathValidator(&m_javaToolsPath, PATH_EXISTING_DIRECTORY, &m_projectManager, &m_environment,
                                     wxString(), nullptr));
    child<wxTextCtrl>(this, kBuildToolsField)
        ->SetValidator(PathValidator(&m_buildToolsPath, PATH_EXISTING_DIRECTORY, &m_projectManager,
                                     &m_environment, wxString(), nullptr));
    // The generic validator copies the text as it stands, so the geometry arguments are stored
    // without being checked against the form shown in the example.
    child<wxTextCtrl>(this, kLatexField)->SetValidator(wxGenericValidator(&m_latexGeometry));
}

bool ConfigMiscDlgClass::TransferDataToWindow()
{
    // The second argument is the value used when the setting is absent: restoring the layout and
    // clearing the output window start switched on, the other three switched off.
    m_restorePerspective = ReadConfigBool(SettingsKey::RestorePerspective, true);
    m_autoOpenLastProject = ReadConfigBool(SettingsKey::AutoOpenLastProject, false);
    m_clearOutputWindow = ReadConfigBool(SettingsKey::ClearOpWindowEachJob, true);
    m_beepsOn = ReadConfigBool(SettingsKey::BeepsOn, false);
    m_showCommandLines = ReadConfigBool(SettingsKey::ShowCommandLines, false);
    m_javaToolsPath = ReadConfigString(SettingsKey::JDKbinPath, nullptr);
    m_buildToolsPath = ReadConfigString(SettingsKey::MSBuildPath, nullptr);
    m_latexGeometry = ReadConfigString(SettingsKey::LatexGeometry, nullptr);
    return wxDialog::TransferDataToWindow();
}

bool ConfigMiscDlgClass::TransferDataFromWindow()
{
    // If a validator refuses its field, none of the eight settings is written, including those
    // whose controls were in order.
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // Groups the eight writes below, which commitBatch then saves in one go.
    SettingsWriteBatch batch;
    WriteConfigBool(SettingsKey::RestorePerspective, m_restorePerspective);
    WriteConfigBool(SettingsKey::AutoOpenLastProject, m_autoOpenLastProject);
    WriteConfigBool(SettingsKey::ClearOpWindowEachJob, m_clearOutputWindow);
    WriteConfigBool(SettingsKey::BeepsOn, m_beepsOn);
    WriteConfigBool(SettingsKey::ShowCommandLines, m_showCommandLines);
    WriteConfigString(SettingsKey::JDKbinPath, m_javaToolsPath);
    WriteConfigString(SettingsKey::MSBuildPath, m_buildToolsPath);
    WriteConfigString(SettingsKey::LatexGeometry, m_latexGeometry);
    commitBatch(batch);
    return true;
}

// Passes on only the field, the prompt and the environment. The path member is left alone until
// the dialog is accepted, so Cancel also drops a folder chosen here.
void ConfigMiscDlgClass::OnBrowseJavaTools(wxCommandEvent&)
{
    BrowseFolderForField(this, child<wxTextCtrl>(this, kJavaField),
                         "Select the folder containing your Java development tools", m_environment);
}

void ConfigMiscDlgClass::OnBrowseBuildTools(wxCommandEvent&)
{
    BrowseFolderForField(this, child<wxTextCtrl>(this, kBuildToolsField),
                         "Select the folder containing MSBuild version you would like to use", m_environment);
}
