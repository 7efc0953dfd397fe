/*
 * Lets the user choose between the built-in and an external editor and stores the choice in the
 * settings. createEditorControls builds the window controls under fixed names, and the constructor
 * finds them by name and gives the text fields and check boxes validators that point at dialog
 * members. Loading fills the members from the settings, derives the enabled states and command
 * texts, and then lets wxDialog copy the members to the controls. The two radio boxes have no
 * validator, so their handlers keep the matching members current. Accepting runs the other way:
 * controls to members first, then members to settings.
 */
#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valgen.h>

#include "dialogs/ConfigDialogs.hpp"
#include "dialogs/Validators.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/EditorCommands.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/ProgramLookup.hpp"
#include "gui_base/TextField.hpp"
#include "gui_base/UiSeams.hpp"

#include "dialog_support.hpp"
#include "os/Native.hpp"

using qzgui::dialogs::OkCancelRow;
using qzgui::dialogs::GroupBoxSizer;

namespace {

// Window names, the only link between the controls made in createEditorControls and the code that
// later looks them up. A name must be unique within the dialog, since the lookup returns a single
// match.
constexpr const char* kSelectionBox = "EditorSelection";
constexpr const char* kTypeBox = "EditorType";
constexpr const char* kPathField = "EditorPath";
constexpr const char* kBrowseButton = "BrowseEditor";
constexpr const char* kShellBox = "RunEditorAsShellProgram";
constexpr const char* kSaveBox = "SaveModifiedFilesOnRunTolvan";
constexpr const char* kReloadBox = "ReloadModifiedFilesOnShowApp";
constexpr const char* kFileField = "EditorFileMeta";
constexpr const char* kGotoField = "EditorGotoMeta";

// Only controls named in the event table need an id of their own. Starting above wxID_HIGHEST
// keeps them apart from the stock wxWidgets ids such as wxID_OK.
enum { ID_EDITOR_SELECTION = wxID_HIGHEST + 1, ID_EDITOR_TYPE, ID_BROWSE_EDITOR };

// One preset: the radio box label, the command tail for opening files, and the one for opening a
// file at a line and column. The label is also the text saved in the settings, so changing it
// makes a stored choice unrecognised.
struct EditorType {
    const char* label;
    const char* fileCommand;
    const char* gotoCommand;
};
const EditorType kEditorTypes[ConfigEditorDlgClass::kEditorTypeCount] = {
    {"Crimson", "$F", "/L:$l $F"},
    {"Kate", "$f", "--line $l --column $c $f"},
    {"Multi Edit", "$f", "$f /L$l /C$c"},
    {"Notepad", "$f", "$f"},
    {"Text Pad", "-q $F", "-q $F($l,$c)"},
    {"Vim", "-o $f", "+$l $f"},
    {"XEmacs", "$f", "+$l $f"},
    {"other...              ", nullptr, nullptr},
};

// Searches all descendants, so controls nested in a group's static box are found too. The result
// is null when the name is absent or the control has another type; callers here use it unchecked,
// so name and type must match what createEditorControls made.
template <class Control>
Control* child(wxWindow* parent, const char* name)
{
    return dynamic_cast<Control*>(parent->FindWindow(name));
}

// The bytes the system takes for `path`, a name in the OS library's form
// (as the settings keep it: a byte that is not UTF-8 stays that byte).
std::string systemBytes(const wxString& path)
{
    std::string bytes;
    qzrt::native::toMultibyte(path.ToStdWstring(), bytes);
    return bytes;
}

// True when `name` (no "/") is an executable file in a folder of PATH.
bool isProgramOnPath(const wxString& name)
{
    // The lookup explains a failure through this string, but only success matters here; the
    // refusal shown to the user comes from the file check instead. Empty names and names with a
    // "/" are rejected before PATH is searched.
    std::string reason;
    return !name.empty() && !name.Contains("/") &&
           !qzgui::FindProgramOnPath(systemBytes(name), reason).empty();
}

// The editor program: an existing executable file, or a bare program name
// found on PATH (the way the program is then started).  Other refusals are
// those of the file check.
class EditorProgramValidator : public PathValidator {
public:
    // Takes addresses of the dialog's pointers rather than the pointers themselves, so each
    // validation reads their current values. The addressed variables must outlive the validator.
    EditorProgramValidator(wxString* value, qzrt::ProjectManager** projectManager,
                           qzrt::Environment** environment)
        : PathValidator(value, PATH_EXISTING_FILE, projectManager, environment, wxString(), nullptr),
          m_pm(projectManager),
          m_env(environment)
    {
    }
    EditorProgramValidator(const EditorProgramValidator& other) = default;

    // SetValidator stores a clone, not the object passed in. Without this override the control
    // would not keep this class's PATH and execute-permission checks.
    wxObject* Clone() const override { return new EditorProgramValidator(*this); }

    bool Validate(wxWindow* parent) override
    {
        // A missing or disabled control gets no program check of its own; the base class decides
        // alone. The field is disabled while the built-in editor is selected.
        auto* control = ControlAs<wxTextCtrl>();
        if (control == nullptr || !control->IsEnabled())
            return PathValidator::Validate(parent);
        // The PATH test comes first because a bare name such as "myedit" need not be a file in any
        // folder the base check would look in. A text like "/opt/bin/myedit" contains a "/" and
        // always goes on to the file check.
        const wxString text = control->GetValue();
        if (isProgramOnPath(text))
            return true;
        // The execute test below needs a file that exists, so the general check has to succeed
        // first.
        if (!PathValidator::Validate(parent))
            return false;
        wxString fullPath;
        qzrt::Environment* environment = m_env != nullptr ? *m_env : nullptr;
        // The typed text may need resolving, so the permission is tested on the full path and with
        // the system's own bytes. This test applies only when an environment is set and the path
        // resolves; otherwise the result of the base check stands.
        if (environment != nullptr
            && ResolveDialogPath(PATH_EXISTING_FILE, text, m_pm != nullptr ? *m_pm : nullptr, *environment,
                                 fullPath)
            && ::access(systemBytes(fullPath).c_str(), X_OK) != 0)
            return Refuse(wxString::Format("File '%s' is not an executable program!", fullPath), parent);
        return true;
    }

private:
    qzrt::ProjectManager** m_pm;
    qzrt::Environment** m_env;
};

// Builds all controls as children of the dialog or of a group's static box and returns the sizer
// for the caller to install. No values are set here; they arrive through TransferDataToWindow.
wxSizer* createEditorControls(wxWindow* parent)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The order is fixed by use: index 0 means built-in and index 1 external, as the load code and
    // the selection handler assume.
    const wxString selections[] = {"Use built-in editor", "Use external editor"};
    column->Add(new wxRadioBox(parent, ID_EDITOR_SELECTION, "Editor selection", wxDefaultPosition, wxDefaultSize,
                               2, selections, 1, wxRA_SPECIFY_ROWS, wxDefaultValidator, kSelectionBox),
                0, wxEXPAND | wxALL, 5);

    auto* modified = new GroupBoxSizer(wxVERTICAL, parent, "&Modified files handling");
    modified->Add(new wxCheckBox(modified->GetStaticBox(), wxID_ANY, "&Save modified files before running TolvanTool",
                                 wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, kSaveBox),
                  0, wxALL, 4);
    modified->Add(new wxCheckBox(modified->GetStaticBox(), wxID_ANY,
                                 "&Reload externally modified files when switching back", wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, kReloadBox),
                  0, wxALL, 4);
    column->Add(modified, 0, wxEXPAND | wxALL, 5);

    auto* program = new GroupBoxSizer(wxVERTICAL, parent, "Editor executable file");
    wxWindow* programBox = program->GetStaticBox();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new qzgui::TextField(programBox, wxID_ANY, wxString(), 25, 0, wxDefaultValidator, kPathField),
             1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    row->Add(new wxButton(programBox, ID_BROWSE_EDITOR, "Browse...", wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, kBrowseButton),
             0, wxALL, 4);
    program->Add(row, 0, wxEXPAND);
    program->Add(new wxCheckBox(programBox, wxID_ANY, "Run editor as shell program", wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, kShellBox),
                 0, wxALL, 4);
    column->Add(program, 0, wxEXPAND | wxALL, 5);

    // wxRadioBox wants an array of wxString, so the labels are copied out of the table. The
    // control keeps its own copies, and the array can end with this function.
    wxString types[ConfigEditorDlgClass::kEditorTypeCount];
    for (int i = 0; i < ConfigEditorDlgClass::kEditorTypeCount; ++i)
        types[i] = kEditorTypes[i].label;
    column->Add(new wxRadioBox(parent, ID_EDITOR_TYPE, "Editor type", wxDefaultPosition, wxSize(200, -1),
                               ConfigEditorDlgClass::kEditorTypeCount, types, 3, wxRA_SPECIFY_COLS,
                               wxDefaultValidator, kTypeBox),
                0, wxEXPAND | wxALL, 5);

    auto* commands = new GroupBoxSizer(wxVERTICAL, parent, "Editor command line");
    wxWindow* commandBox = commands->GetStaticBox();
    // A two-column grid fills row by row, so both captions must be added before both fields to
    // stand above them. Both columns can grow and so share spare width.
    auto* grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(commandBox, wxID_ANY, "Open specified file(s)"), 0, wxALL, 4);
    grid->Add(new wxStaticText(commandBox, wxID_ANY, "Open file and set cursor at line/column"), 0, wxALL, 4);
    grid->Add(new qzgui::TextField(commandBox, wxID_ANY, wxString(), 0, 0, wxDefaultValidator, kFileField),
              1, wxEXPAND | wxALL, 4);
    grid->Add(new qzgui::TextField(commandBox, wxID_ANY, wxString(), 0, 0, wxDefaultValidator, kGotoField),
              1, wxEXPAND | wxALL, 4);
    commands->Add(grid, 0, wxEXPAND);
    commands->Add(new wxStaticText(commandBox, wxID_ANY, "Variables:"), 0, wxALL, 4);
    commands->Add(new wxStaticText(commandBox, wxID_ANY,
                                   "$f = Filename, quoted only if it contains spaces\n$F = Filename, always quoted\n"
                                   "$l = Line number\n$c = Column number\n$$ = $"),
                  0, wxALL, 4);
    column->Add(commands, 0, wxEXPAND | wxALL, 5);

    column->Add(OkCancelRow(parent), 0, wxALIGN_CENTER | wxALL, 5);
    return column;
}

}  // namespace

// Command events travel up from the child controls, including those inside static boxes, so the
// dialog can handle them here. OK has no entry: wxDialog's own handling validates, calls
// TransferDataFromWindow and closes when both succeed.
wxBEGIN_EVENT_TABLE(ConfigEditorDlgClass, wxDialog)
    EVT_RADIOBOX(ID_EDITOR_SELECTION, ConfigEditorDlgClass::OnEditorSelectionChanged)
    EVT_RADIOBOX(ID_EDITOR_TYPE, ConfigEditorDlgClass::OnEditorTypeChanged)
    EVT_BUTTON(ID_BROWSE_EDITOR, ConfigEditorDlgClass::OnBrowseEditor)
wxEND_EVENT_TABLE()

wxString ConfigEditorDlgClass::EditorTypeLabel(int index)
{
    // An index outside the table gives an empty string instead of reading past its end.
    return index >= 0 && index < kEditorTypeCount ? wxString(kEditorTypes[index].label) : wxString();
}

// The controls must exist before validators can be attached, so the sizer is built first. The
// validators hold addresses of members, which are filled later by TransferDataToWindow.
ConfigEditorDlgClass::ConfigEditorDlgClass(wxWindow* parent, wxWindowID id, const wxString& title,
                                           qzrt::ProjectManager* projectManager, qzrt::Environment* environment)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog"),
      m_projectManager(projectManager),
      m_environment(environment)
{
    wxSizer* sizer = createEditorControls(this);
    SetSizer(sizer);
    sizer->SetSizeHints(this);
    child<wxTextCtrl>(this, kPathField)
        ->SetValidator(EditorProgramValidator(&m_editorPath, &m_projectManager, &m_environment));
    child<wxTextCtrl>(this, kFileField)->SetValidator(wxGenericValidator(&m_fileCommand));
    child<wxTextCtrl>(this, kGotoField)->SetValidator(wxGenericValidator(&m_gotoCommand));
    child<wxCheckBox>(this, kShellBox)->SetValidator(wxGenericValidator(&m_runEditorAsShell));
    child<wxCheckBox>(this, kSaveBox)->SetValidator(wxGenericValidator(&m_saveModifiedFiles));
    child<wxCheckBox>(this, kReloadBox)->SetValidator(wxGenericValidator(&m_reloadModifiedFiles));
}

// Loads the members, sets what no validator covers, and calls the base class last, because that is
// the step that copies the finished members to the controls.
bool ConfigEditorDlgClass::TransferDataToWindow()
{
    m_useExternalEditor = ReadConfigBool(SettingsKey::UseExternalEditor, false);
    child<wxRadioBox>(this, kSelectionBox)->SetSelection(m_useExternalEditor ? 1 : 0);
    m_editorPath = ReadConfigString(SettingsKey::EditorPath, nullptr);
    m_runEditorAsShell = ReadConfigBool(SettingsKey::RunEditorAsShellProgram, false);
    m_saveModifiedFiles = ReadConfigBool(SettingsKey::SaveModifiedFilesOnRunTolvan, false);
    m_reloadModifiedFiles = ReadConfigBool(SettingsKey::ReloadModifiedFilesOnShowApp, false);
    m_fileCommand = ReadConfigString(SettingsKey::EditorFileMeta, kDefaultEditorFileMeta);
    m_gotoCommand = GetEditorGotoMeta();
    // The commands just read serve as defaults for the custom pair, so they must be read before
    // these two lines.
    m_customFileCommand = ReadConfigStringDefault(SettingsKey::EditorCustomFileMeta, m_fileCommand);
    m_customGotoCommand = ReadConfigStringDefault(SettingsKey::EditorCustomGotoMeta, m_gotoCommand);
    const wxString type = ReadConfigString(SettingsKey::EditorType, nullptr);
    // Begins with the user-defined entry, so an empty or unknown stored type ends up there. The
    // comparison ignores case, so a stored label in different letter case still selects its
    // preset.
    m_editorTypeIndex = kEditorTypeCount - 1;
    for (int i = 0; i < kEditorTypeCount; ++i) {
        if (type.CmpNoCase(kEditorTypes[i].label) == 0) {
            m_editorTypeIndex = i;
            break;
        }
    }
    // SetSelection sends no event, so the handlers do not run and the dependent controls have to
    // be refreshed explicitly. That refresh also replaces the commands read above with those of
    // the preset or the custom pair.
    child<wxRadioBox>(this, kTypeBox)->SetSelection(m_editorTypeIndex);
    RefreshControls();
    return wxDialog::TransferDataToWindow();
}

// If the base class fails to copy the controls to the members, nothing is written and the dialog
// stays open.
bool ConfigEditorDlgClass::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // Opened before the first write and committed once after the last, so a failure is reported
    // once for the whole set.
    SettingsWriteBatch batch;
    WriteConfigBool(SettingsKey::UseExternalEditor, m_useExternalEditor);
    WriteConfigString(SettingsKey::EditorPath, m_editorPath);
    WriteConfigBool(SettingsKey::RunEditorAsShellProgram, m_runEditorAsShell);
    WriteConfigBool(SettingsKey::SaveModifiedFilesOnRunTolvan, m_saveModifiedFiles);
    WriteConfigBool(SettingsKey::ReloadModifiedFilesOnShowApp, m_reloadModifiedFiles);
    WriteConfigString(SettingsKey::EditorType, EditorTypeLabel(m_editorTypeIndex));
    WriteConfigString(SettingsKey::EditorFileMeta, m_fileCommand);
    WriteConfigString(SettingsKey::EditorGotoMeta, m_gotoCommand);
    // The custom pair is stored only when the last entry is selected. Choosing a preset therefore
    // leaves earlier custom commands in the settings, ready for a later return to that entry.
    if (m_editorTypeIndex == kEditorTypeCount - 1) {
        WriteConfigString(SettingsKey::EditorCustomFileMeta, m_fileCommand);
        WriteConfigString(SettingsKey::EditorCustomGotoMeta, m_gotoCommand);
    }
    // A failed commit is reported but does not keep the dialog open, as the function still returns
    // true.
    if (!batch.Commit())
        wxLogError("The settings file could not be written; the changes are kept and saved with the next change.");
    return true;
}

// Program, shell and type controls belong to the external editor, while the two modified-file
// options belong to the built-in one, so the groups are enabled in opposition. m_useExternalEditor
// must be current before the call. The command fields come last because they depend on the editor
// type as well.
void ConfigEditorDlgClass::RefreshControls()
{
    const bool external = m_useExternalEditor;
    child<wxWindow>(this, kBrowseButton)->Enable(external);
    child<wxWindow>(this, kPathField)->Enable(external);
    child<wxWindow>(this, kShellBox)->Enable(external);
    child<wxWindow>(this, kTypeBox)->Enable(external);
    child<wxWindow>(this, kSaveBox)->Enable(!external);
    child<wxWindow>(this, kReloadBox)->Enable(!external);
    RefreshCommandFields();
}

void ConfigEditorDlgClass::RefreshCommandFields()
{
    // Counts the last index and anything out of range as custom. This keeps the table lookup below
    // within the presets, whose commands are not null.
    const bool custom = m_editorTypeIndex >= kEditorTypeCount - 1 || m_editorTypeIndex < 0;
    if (custom) {
        m_fileCommand = m_customFileCommand;
        m_gotoCommand = m_customGotoCommand;
    } else {
        m_fileCommand = kEditorTypes[m_editorTypeIndex].fileCommand;
        m_gotoCommand = kEditorTypes[m_editorTypeIndex].gotoCommand;
    }
    auto* fileField = child<wxTextCtrl>(this, kFileField);
    auto* gotoField = child<wxTextCtrl>(this, kGotoField);
    // ChangeValue updates the text without a text event. Writing the fields as well as the members
    // matters, because accepting copies the fields back over the members.
    fileField->ChangeValue(m_fileCommand);
    gotoField->ChangeValue(m_gotoCommand);
    // Editing needs both conditions. With an external editor and a preset, the commands are
    // visible but locked.
    fileField->Enable(custom && m_useExternalEditor);
    gotoField->Enable(custom && m_useExternalEditor);
}

void ConfigEditorDlgClass::OnEditorSelectionChanged(wxCommandEvent&)
{
    // The member is updated before the refresh, which reads the member and not the radio box.
    m_useExternalEditor = child<wxRadioBox>(this, kSelectionBox)->GetSelection() != 0;
    RefreshControls();
}

void ConfigEditorDlgClass::OnEditorTypeChanged(wxCommandEvent&)
{
    // Only the command fields depend on the type, so the full refresh is not needed.
    m_editorTypeIndex = child<wxRadioBox>(this, kTypeBox)->GetSelection();
    RefreshCommandFields();
}

void ConfigEditorDlgClass::OnBrowseEditor(wxCommandEvent&)
{
    auto* field = child<wxTextCtrl>(this, kPathField);
    // The chooser starts from the folder of the current text, but only if GetPathKind gives 2 for
    // it; otherwise the start folder is left empty.
    wxString start = GetDirPathNoSlash(field->GetValue());
    if (GetPathKind(m_environment, start) != 2)
        start.clear();
    qzgui::FileChooserRequest request;
    request.parent = this;
    request.message = "Select editor executable";
    request.defaultDir = start;
    request.wildcard = "*";
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    const wxArrayString chosen = qzgui::ChooseFiles(request);
    // An empty result or a refused name leaves the field as it was. An accepted name goes only to
    // the field; m_editorPath follows when the dialog is accepted.
    if (!chosen.empty() && AcceptChosenName(this, chosen[0]))
        field->SetValue(chosen[0]);
}
