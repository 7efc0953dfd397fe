/*
 * Shows the configured compilers in one dialog and edits a single definition in another. The list
 * dialog reloads its definitions after each command, so that a row number can serve as an index
 * into m_definitions. The definition dialog works on its own copy, m_working, which the list
 * dialog takes over only after OK. Some controls write into that copy through validators, others
 * pass through int members that are copied over on acceptance, and the preprocessor, language and
 * folder handlers change it at once. Controls are found by window name, so they must be created
 * before validators are attached or states refreshed.
 */
#include <algorithm>
#include <utility>

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include "dialogs/ConfigDialogs.hpp"
#include "dialogs/DisplayFit.hpp"
#include "dialogs/NameListBox.hpp"
#include "dialogs/Validators.hpp"
#include "gui_base/CompilerDefinitions.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/TextField.hpp"
#include "gui_base/UiSeams.hpp"

#include "dialog_support.hpp"

using qzgui::dialogs::AcceptListedFolder;
using qzgui::dialogs::OkCancelRow;
using qzgui::dialogs::GroupBoxSizer;

namespace {

// Searches the nested children of parent by window name. The result is null if no window has the
// name or if it is of another type, and callers use it directly, so a name and its control type
// must stay matched between creation and lookup.
template <class Control>
Control* child(wxWindow* parent, const char* name)
{
    return dynamic_cast<Control*>(parent->FindWindow(name));
}

// ---- Compilers list

constexpr const char* kCompilerList = "CompilerList";
// Counting from above wxID_HIGHEST keeps these ids apart from the standard ones such as wxID_OK.
// They take the offsets 1 to 4; the definition dialog's ids start at 20.
enum { ID_NEW_COPY = wxID_HIGHEST + 1, ID_EDIT, ID_REMOVE, ID_COMPILER_LIST };

// ---- Definition dialog

constexpr const char* kDisplayName = "DisplayName";
constexpr const char* kSuiteRadio = "UseSuitePreprocessor";
constexpr const char* kOwnRadio = "UseCompilerPreprocessor";
constexpr const char* kConfigureButton = "ConfigurePreprocessor";
constexpr const char* kDefinitionsField = "Definitions";
constexpr const char* kLanguageBox = "Language";
constexpr const char* kDivisionBox = "DivisionMode";
constexpr const char* kCharBox = "CharIsUnsigned";
constexpr const char* kWcharBox = "WcharIsUnsigned";
constexpr const char* kFolderList = "IncludeDirs";

enum {
    ID_CONFIGURE = wxID_HIGHEST + 20,
    ID_ADD_FOLDER,
    ID_REMOVE_FOLDER,
    ID_FOLDER_UP,
    ID_FOLDER_DOWN,
    ID_LANGUAGE,
    ID_SUITE_PREPROCESSOR,
    ID_OWN_PREPROCESSOR,
};

// One row per type size. The same row creates the spin control, limits the stored value, attaches
// the validator and writes the result back, so the places that handle sizes cannot drift apart.
struct SizeRow {
    const char* label;
    const char* name;
    // A pointer to member, so one row can reach the same field in different definitions: the
    // defaults while building, m_working otherwise.
    long CompilerDefinition::*field;
    // Both bounds are inclusive and serve the spin control's range as well as clampTo.
    int low, high;
};
// Row i belongs to m_sizes[i], and the order must match the enum below: row 3 is int, and the size
// check reads it as s[INT].
const SizeRow kSizeRows[CompilerDefinitionDlgClass::kSizeCount] = {
    {"char", "CharBits", &CompilerDefinition::CharBits, 8, 64},
    {"wchar_t", "WcharBits", &CompilerDefinition::WcharBits, 8, 64},
    {"short", "ShortBits", &CompilerDefinition::ShortBits, 8, 64},
    {"int", "IntBits", &CompilerDefinition::IntBits, 8, 64},
    {"long", "LongBits", &CompilerDefinition::LongBits, 8, 64},
    {"long long ", "LongLongBits", &CompilerDefinition::LongLongBits, 8, 64},
    {"float", "FloatBits", &CompilerDefinition::FloatBits, 8, 64},
    {"double", "DoubleBits", &CompilerDefinition::DoubleBits, 8, 128},
    {"long double ", "LongDoubleBits", &CompilerDefinition::LongDoubleBits, 8, 128},
    {"pointer", "PointerBits", &CompilerDefinition::PointerBits, 16, 64},
};
// Positions in kSizeRows and m_sizes. A type added or moved in the table has to be added or moved
// here too, or the size check compares the wrong types.
enum { CHAR, WCHAR, SHORT, INT, LONG, LONGLONG, FLOAT, DOUBLE, LONGDOUBLE, POINTER };

// Raises a value below low to low and cuts one above high to high: with the range 8 to 64, 4 gives
// 8, 200 gives 64 and 32 stays. The comparison is done in long, so a large value is limited before
// it is narrowed to int.
int clampTo(long value, int low, int high)
{
    return static_cast<int>(std::min<long>(std::max<long>(value, low), high));
}

}  // namespace

// ===========================================================================
// Compilers list

wxBEGIN_EVENT_TABLE(ConfigCompilersDlgClass, wxDialog)
    EVT_BUTTON(ID_NEW_COPY, ConfigCompilersDlgClass::OnNewCopy)
    EVT_BUTTON(ID_EDIT, ConfigCompilersDlgClass::OnEdit)
    EVT_LISTBOX_DCLICK(ID_COMPILER_LIST, ConfigCompilersDlgClass::OnEdit)
    EVT_BUTTON(ID_REMOVE, ConfigCompilersDlgClass::OnRemove)
wxEND_EVENT_TABLE()

ConfigCompilersDlgClass::ConfigCompilersDlgClass(wxWindow* parent, wxWindowID id, const wxString& title,
                                                 qzrt::Environment* environment)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog"),
      m_environment(environment)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* group = new GroupBoxSizer(wxHORIZONTAL, this, "Configured C and C++ compilers and platforms");
    wxWindow* box = group->GetStaticBox();
    // The names are the user's and may be long: the list widens to its
    // longest name up to half the display's work area, a longer name
    // shortened in its middle (where names that differ only at their ends
    // stay apart), whole in the tooltip.
    auto* list = new NameListBox(box, ID_COMPILER_LIST, wxSize(242, 100), wxLB_SINGLE, 60, 0.5);
    list->SetName(kCompilerList);
    group->Add(list, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(box, ID_NEW_COPY, "New/Copy"), 0, wxALL, 3);
    buttons->Add(new wxButton(box, ID_EDIT, "Edit"), 0, wxALL, 3);
    buttons->Add(new wxButton(box, ID_REMOVE, "Remove"), 0, wxALL, 3);
    group->Add(buttons, 0, wxALL, 4);
    column->Add(group, 1, wxEXPAND | wxALL, 5);
    column->Add(OkCancelRow(this), 0, wxALIGN_CENTER | wxALL, 5);
    SetSizer(column);
    // Fits the dialog to its contents and makes that its smallest size.
    column->SetSizeHints(this);
    // Has to follow OkCancelRow, which supplies the buttons. With Cancel as the default, Enter
    // dismisses the dialog unless the focused control handles the key itself.
    if (auto* cancel = dynamic_cast<wxButton*>(FindWindow(wxID_CANCEL)))
        cancel->SetDefault();
}

// The list has no validator, so it is filled by hand each time the dialog is shown.
bool ConfigCompilersDlgClass::TransferDataToWindow()
{
    RefreshCompilerList();
    return wxDialog::TransferDataToWindow();
}

// There is nothing left to collect here: New/Copy, Edit and Remove act as soon as they are
// confirmed, and closing this dialog with Cancel does not undo them.
bool ConfigCompilersDlgClass::TransferDataFromWindow()
{
    return wxDialog::TransferDataFromWindow();
}

// Names are added in the order of m_definitions, which keeps row n and m_definitions[n] the same
// definition. An index obtained before this call must not be used after it, as the vector has been
// replaced.
void ConfigCompilersDlgClass::RefreshCompilerList()
{
    m_definitions = LoadCompilerDefinitions();
    wxArrayString names;
    for (const CompilerDefinition& definition : m_definitions)
        names.Add(definition.DisplayName);
    auto* list = child<NameListBox>(this, kCompilerList);
    list->SetNames(names);
    // Rows may have moved, so no row stays selected, and the user has to pick one again before
    // Edit or Remove does anything.
    list->SetSelection(wxNOT_FOUND);
    // The dialog grows with a longer name.
    qzgui::FitDialogToDisplay(*this);
}

// Gives -1 both when no row is selected and when the row has no loaded definition, so callers need
// only test for a negative value. The const_cast is there because child takes a plain pointer; the
// list is only read.
int ConfigCompilersDlgClass::Selection() const
{
    const int s = child<wxListBox>(const_cast<ConfigCompilersDlgClass*>(this), kCompilerList)->GetSelection();
    return s >= 0 && static_cast<size_t>(s) < m_definitions.size() ? s : -1;
}

// With a row selected the new definition starts as a copy of it, so "Board A" is offered as "Copy
// of Board A". With none selected it starts from a default definition.
void ConfigCompilersDlgClass::OnNewCopy(wxCommandEvent&)
{
    CompilerDefinition start;
    const int s = Selection();
    if (s >= 0) {
        start = m_definitions[s];
        start.DisplayName = "Copy of " + m_definitions[s].DisplayName;
    }
    {
        CompilerDefinitionDlgClass dialog(this, start, m_environment);
        if (dialog.ShowModal() == wxID_OK) {
            CompilerDefinition added = dialog.GetDefinition();
            // A copied definition still carries the index of its source. Clearing it before
            // AllocCompilerIndex keeps the new entry from passing for the old one.
            added.index = -1;
            AllocCompilerIndex(added);
        }
    }
    RefreshCompilerList();
}

// Serves the Edit button and a double click on the list. The definition dialog copies what it is
// given, so cancelling it leaves the entry as it was.
void ConfigCompilersDlgClass::OnEdit(wxCommandEvent&)
{
    const int s = Selection();
    if (s >= 0) {
        CompilerDefinitionDlgClass dialog(this, m_definitions[s], m_environment);
        if (dialog.ShowModal() == wxID_OK) {
            // The whole definition is replaced by the next line, so its index is put aside and
            // restored before writing, whatever index the dialog hands back.
            const int index = m_definitions[s].index;
            m_definitions[s] = dialog.GetDefinition();
            m_definitions[s].index = index;
            m_definitions[s].WriteCompilerDefinition();
        }
    }
    RefreshCompilerList();
}

void ConfigCompilersDlgClass::OnRemove(wxCommandEvent&)
{
    // The question is asked only if a row is selected, because && stops at the first false
    // operand. wxMessageBox answers with wxOK, not with the wxID_OK that ShowModal returns.
    const int s = Selection();
    if (s >= 0
        && wxMessageBox("Are you sure you want to remove this compiler configuration?", "Confirm removal",
                        wxOK | wxCANCEL, this)
               == wxOK)
        m_definitions[s].DeleteCompilerDefinition();
    RefreshCompilerList();
}

// ===========================================================================
// Compiler definition

wxBEGIN_EVENT_TABLE(CompilerDefinitionDlgClass, wxDialog)
    EVT_BUTTON(ID_CONFIGURE, CompilerDefinitionDlgClass::OnConfigurePreprocessor)
    EVT_BUTTON(ID_ADD_FOLDER, CompilerDefinitionDlgClass::OnAddFolder)
    EVT_BUTTON(ID_REMOVE_FOLDER, CompilerDefinitionDlgClass::OnRemoveFolder)
    EVT_BUTTON(ID_FOLDER_UP, CompilerDefinitionDlgClass::OnMoveFolderUp)
    EVT_BUTTON(ID_FOLDER_DOWN, CompilerDefinitionDlgClass::OnMoveFolderDown)
    EVT_RADIOBOX(ID_LANGUAGE, CompilerDefinitionDlgClass::OnLanguageChanged)
    EVT_RADIOBUTTON(ID_SUITE_PREPROCESSOR, CompilerDefinitionDlgClass::OnUseSuitePreprocessor)
    EVT_RADIOBUTTON(ID_OWN_PREPROCESSOR, CompilerDefinitionDlgClass::OnUseCompilerPreprocessor)
wxEND_EVENT_TABLE()

CompilerDefinitionDlgClass::CompilerDefinitionDlgClass(wxWindow* parent, const CompilerDefinition& definition,
                                                       qzrt::Environment* environment)
    : wxDialog(parent, wxID_ANY, "Compiler Definition", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_environment(environment),
      m_working(definition)
{
    // Stored values outside a control's range are shown as jobs read them.
    m_language = static_cast<int>(m_working.GetLanguage());
    m_divisionMode = static_cast<int>(m_working.GetDivisionMode());
    // The radio boxes work with row numbers, where 0 is "Signed" and 1 is "Unsigned".
    m_charUnsigned = m_working.IsCharUnsigned() ? 1 : 0;
    m_wcharUnsigned = m_working.IsWcharUnsigned() ? 1 : 0;
    // A stored size outside its range is brought to the nearest bound, and that value is what OK
    // writes back: a pointer size stored as 8 is shown as 16 and saved as 16 unless the user
    // changes it.
    for (int i = 0; i < kSizeCount; ++i)
        m_sizes[i] = clampTo(m_working.*kSizeRows[i].field, kSizeRows[i].low, kSizeRows[i].high);

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* nameGroup = new GroupBoxSizer(wxVERTICAL, this, "Display name");
    nameGroup->Add(new qzgui::TextField(nameGroup->GetStaticBox(), wxID_ANY, wxString(), 30, 0, wxDefaultValidator,
                                       kDisplayName),
                   0, wxEXPAND | wxALL, 4);
    left->Add(nameGroup, 0, wxEXPAND | wxALL, 3);
    auto* preGroup = new GroupBoxSizer(wxVERTICAL, this, "Preprocessor selection");
    wxWindow* preBox = preGroup->GetStaticBox();
    auto* preGrid = new wxFlexGridSizer(2);
    // wxRB_GROUP starts a new pair; the second button has no such flag and so joins it.
    preGrid->Add(new wxRadioButton(preBox, ID_SUITE_PREPROCESSOR, "Use Tessivar preprocessor", wxDefaultPosition,
                                   wxDefaultSize, wxRB_GROUP, wxDefaultValidator, kSuiteRadio),
                 0, wxALL, 3);
    // Fills the right-hand cell of the first row, so that "Configure..." lands beside the
    // compiler's own preprocessor in the second.
    preGrid->Add(20, 20);
    preGrid->Add(new wxRadioButton(preBox, ID_OWN_PREPROCESSOR, "Use compiler's own preprocessor",
                                   wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, kOwnRadio),
                 0, wxALL, 3);
    auto* configure = new wxButton(preBox, ID_CONFIGURE, "Configure...", wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, kConfigureButton);
    configure->Disable();
    preGrid->Add(configure, 0, wxALL, 3);
    preGroup->Add(preGrid, 0, wxALL, 2);
    left->Add(preGroup, 0, wxEXPAND | wxALL, 3);
    auto* defineGroup = new GroupBoxSizer(wxVERTICAL, this, "Additional #defines");
    defineGroup->Add(new qzgui::TextField(defineGroup->GetStaticBox(), wxID_ANY, wxString(), 12, wxTE_MULTILINE,
                                         wxDefaultValidator, kDefinitionsField, 9),
                     1, wxEXPAND | wxALL, 4);
    left->Add(defineGroup, 1, wxEXPAND | wxALL, 3);
    top->Add(left, 0, wxEXPAND | wxALL, 3);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    // The row number is stored as the language, so this order is part of the stored data.
    // RefreshDivisionModeState relies on it as well, testing for rows 1 and 3.
    const wxString languages[] = {"C '90", "C '99", "C++ '98", "C++ '11"};
    middle->Add(new wxRadioBox(this, ID_LANGUAGE, "Language", wxDefaultPosition, wxSize(90, -1), 4, languages, 1,
                               wxRA_SPECIFY_COLS, wxDefaultValidator, kLanguageBox),
                0, wxEXPAND | wxALL, 3);
    const wxString divisions[] = {"Rounds towards 0", "Rounds down"};
    middle->Add(new wxRadioBox(this, wxID_ANY, "Integer division", wxDefaultPosition, wxDefaultSize, 2, divisions,
                               1, wxRA_SPECIFY_COLS, wxDefaultValidator, kDivisionBox),
                0, wxEXPAND | wxALL, 3);
    const wxString signs[] = {"Signed", "Unsigned"};
    middle->Add(new wxRadioBox(this, wxID_ANY, "char type", wxDefaultPosition, wxDefaultSize, 2, signs, 1,
                               wxRA_SPECIFY_COLS, wxDefaultValidator, kCharBox),
                0, wxEXPAND | wxALL, 3);
    middle->Add(new wxRadioBox(this, wxID_ANY, "wchar_t type", wxDefaultPosition, wxDefaultSize, 2, signs, 1,
                               wxRA_SPECIFY_COLS, wxDefaultValidator, kWcharBox),
                0, wxEXPAND | wxALL, 3);
    top->Add(middle, 0, wxEXPAND | wxALL, 3);

    auto* sizeGroup = new GroupBoxSizer(wxVERTICAL, this, "Type sizes (bits)");
    wxWindow* sizeBox = sizeGroup->GetStaticBox();
    auto* sizeGrid = new wxFlexGridSizer(2);
    // Gives the spin controls their first values only; the validators replace them with m_sizes
    // when the dialog is shown.
    const CompilerDefinition defaults;
    for (const SizeRow& row : kSizeRows) {
        sizeGrid->Add(new wxStaticText(sizeBox, wxID_ANY, row.label), 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
        auto* spin = new wxSpinCtrl(sizeBox, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, row.low, row.high, static_cast<int>(defaults.*row.field),
                                    row.name);
        // Room for three digits beside the toolkit's own +/- buttons: given
        // less, GTK drops the buttons and complains.
        spin->SetInitialSize(spin->GetSizeFromText("000"));
        sizeGrid->Add(spin, 0, wxALL, 2);
    }
    sizeGroup->Add(sizeGrid, 0, wxALL, 2);
    top->Add(sizeGroup, 0, wxEXPAND | wxALL, 3);
    column->Add(top, 0, wxEXPAND);

    auto* folderGroup = new GroupBoxSizer(wxHORIZONTAL, this, "Standard include folders");
    wxWindow* folderBox = folderGroup->GetStaticBox();
    folderGroup->Add(new wxListBox(folderBox, wxID_ANY, wxDefaultPosition, wxSize(500, 100), 0, nullptr,
                                   wxLB_SINGLE | wxLB_HSCROLL, wxDefaultValidator, kFolderList),
                     1, wxEXPAND | wxALL, 4);
    auto* folderButtons = new wxBoxSizer(wxVERTICAL);
    folderButtons->Add(new wxButton(folderBox, ID_ADD_FOLDER, "Add"), 0, wxEXPAND | wxALL, 2);
    folderButtons->Add(new wxButton(folderBox, ID_REMOVE_FOLDER, "Remove"), 0,
                       wxEXPAND | wxALL, 2);
    folderButtons->Add(new wxButton(folderBox, ID_FOLDER_UP, "Move up"), 0,
                       wxEXPAND | wxALL, 2);
    folderButtons->Add(new wxButton(folderBox, ID_FOLDER_DOWN, "Move down"), 0,
                       wxEXPAND | wxALL, 2);
    folderGroup->Add(folderButtons, 0, wxALL, 2);
    column->Add(folderGroup, 0, wxEXPAND | wxALL, 5);
    column->Add(OkCancelRow(this), 0, wxALIGN_CENTER | wxALL, 5);
    SetSizer(column);
    column->SetSizeHints(this);

    // The name, the defines and the folders are tied straight to m_working. The radio boxes and
    // sizes below go through int members, the type the generic validator uses for these controls,
    // and TransferDataFromWindow copies them into m_working.
    child<wxTextCtrl>(this, kDisplayName)
        ->SetValidator(NonEmptyTextValidator("Display name", wxFILTER_NONE, &m_working.DisplayName));
    child<wxTextCtrl>(this, kDefinitionsField)
        ->SetValidator(DefinitionsValidator(&m_working.Definitions, "Additional #defines", nullptr));
    child<wxRadioBox>(this, kLanguageBox)->SetValidator(wxGenericValidator(&m_language));
    child<wxRadioBox>(this, kDivisionBox)->SetValidator(wxGenericValidator(&m_divisionMode));
    child<wxRadioBox>(this, kCharBox)->SetValidator(wxGenericValidator(&m_charUnsigned));
    child<wxRadioBox>(this, kWcharBox)->SetValidator(wxGenericValidator(&m_wcharUnsigned));
    for (int i = 0; i < kSizeCount; ++i)
        child<wxSpinCtrl>(this, kSizeRows[i].name)->SetValidator(wxGenericValidator(&m_sizes[i]));
    child<wxListBox>(this, kFolderList)->SetValidator(StringVectorValidator(&m_working.IncludeDirs));

    // Both calls look up controls and read m_working, so they come after everything has been
    // built. The first may also reset a stored division mode that the language does not allow.
    RefreshDivisionModeState();
    RefreshConfigureButton();
}

// The radio pair has no validator, so the button matching m_working is checked here. SetValue
// sends no event, so the two click handlers do not run.
bool CompilerDefinitionDlgClass::TransferDataToWindow()
{
    // GTK cannot clear a radio pair: one of the two is always checked.
    child<wxRadioButton>(this, m_working.ExternalPreprocessor ? kOwnRadio : kSuiteRadio)->SetValue(true);
    return wxDialog::TransferDataToWindow();
}

bool CompilerDefinitionDlgClass::TransferDataFromWindow()
{
    // The validators must run first, since they fill the int members copied below. The
    // preprocessor choice needs no copying: its handlers have already written it to m_working.
    if (!wxDialog::TransferDataFromWindow())
        return false;
    m_working.Language = m_language;
    m_working.DivisionMode = m_divisionMode;
    m_working.CharIsUnsigned = m_charUnsigned;
    m_working.WcharIsUnsigned = m_wcharUnsigned;
    for (int i = 0; i < kSizeCount; ++i)
        m_working.*kSizeRows[i].field = m_sizes[i];
    // Equal sizes pass: 8, 16, 32, 32 and 64 for char, short, int, long and long long are in
    // order, while a long of 64 with a long long of 32 is refused. The wchar_t and pointer sizes
    // are compared with char only, and the floating types only with each other.
    const int* s = m_sizes;
    const bool ordered = s[CHAR] <= s[SHORT] && s[CHAR] <= s[WCHAR] && s[CHAR] <= s[POINTER] && s[SHORT] <= s[INT]
                         && s[INT] <= s[LONG] && s[LONG] <= s[LONGLONG] && s[FLOAT] <= s[DOUBLE]
                         && s[DOUBLE] <= s[LONGDOUBLE];
    if (!ordered) {
        wxMessageBox("Each integral or floating type must be at least as big as the preceding one",
                     "Invalid type sizes", wxOK | wxICON_EXCLAMATION, this);
        // False keeps the dialog open with the entered values. m_working has already been changed
        // by now, but the caller takes it only after OK succeeds.
        return false;
    }
    if (m_working.Definitions.Contains(";")) {
        wxMessageBox("Additional #defines listed here may not contain the ';' character", "Invalid #define",
                     wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    return true;
}

// C '99 and C++ '11 define integer division as rounding towards 0, so for rows 1 and 3 the choice
// is fixed and the box disabled. The language is read from m_working, which must therefore be up
// to date before this is called.
void CompilerDefinitionDlgClass::RefreshDivisionModeState()
{
    auto* division = child<wxRadioBox>(this, kDivisionBox);
    const long language = m_working.GetLanguage();
    if (language == 1 || language == 3) {
        // Definition, member and control are all set together; if one kept the old value, a later
        // transfer would bring it back.
        m_working.DivisionMode = 0;
        m_divisionMode = 0;
        division->SetSelection(0);
        division->Disable();
    } else {
        // The earlier choice is not restored: going from C '90 with "Rounds down" to C '99 and
        // back leaves "Rounds towards 0" selected.
        division->Enable();
    }
}

void CompilerDefinitionDlgClass::RefreshConfigureButton()
{
    child<wxWindow>(this, kConfigureButton)->Enable(m_working.ExternalPreprocessor);
}

void CompilerDefinitionDlgClass::OnLanguageChanged(wxCommandEvent&)
{
    // Without this the new language would reach m_working only on OK, and the refresh below would
    // still judge by the old one.
    m_language = child<wxRadioBox>(this, kLanguageBox)->GetSelection();
    m_working.Language = m_language;
    RefreshDivisionModeState();
}

void CompilerDefinitionDlgClass::OnUseSuitePreprocessor(wxCommandEvent&)
{
    m_working.ExternalPreprocessor = false;
    RefreshConfigureButton();
}

void CompilerDefinitionDlgClass::OnUseCompilerPreprocessor(wxCommandEvent&)
{
    m_working.ExternalPreprocessor = true;
    RefreshConfigureButton();
}

void CompilerDefinitionDlgClass::OnConfigurePreprocessor(wxCommandEvent&)
{
    // Repeats the condition under which the button is enabled.
    if (!m_working.ExternalPreprocessor)
        return;
    // The dialog is given m_working itself, so changes it makes there are dropped with the rest if
    // this dialog is cancelled.
    ConfigPreprocessorDialog dialog(this, &m_working, m_environment);
    dialog.ShowModal();
}

int CompilerDefinitionDlgClass::Selection() const
{
    const int s = child<wxListBox>(const_cast<CompilerDefinitionDlgClass*>(this), kFolderList)->GetSelection();
    return s >= 0 && static_cast<size_t>(s) < m_working.IncludeDirs.size() ? s : -1;
}

// Refills the folder list alone through its own validator. A full TransferDataToWindow would also
// overwrite entries in other controls that have not been collected yet. A negative select leaves
// no row selected.
void CompilerDefinitionDlgClass::RefreshFolders(int select)
{
    auto* list = child<wxListBox>(this, kFolderList);
    list->GetValidator()->TransferToWindow();
    list->SetSelection(select >= 0 ? select : wxNOT_FOUND);
}

// The new folder goes right after the selected one, or to the end if none is selected. With three
// folders and row 1 selected, position is 2; with no selection d becomes 2 and position 3, which
// appends.
void CompilerDefinitionDlgClass::OnAddFolder(wxCommandEvent&)
{
    std::vector<wxString>& folders = m_working.IncludeDirs;
    wxString start;
    size_t position = 0;
    if (!folders.empty()) {
        int d = Selection();
        if (d < 0)
            d = static_cast<int>(folders.size()) - 1;
        start = GetDirPathNoSlash(folders[d]);
        // A folder for which GetPathKind does not answer 2 is not used as the chooser's starting
        // point.
        if (GetPathKind(m_environment, start) != 2)
            start.clear();
        position = static_cast<size_t>(d) + 1;
    }
    const wxString chosen = qzgui::ChooseDirectory(this, "Select folder to add", start, wxDD_DEFAULT_STYLE);
    if (chosen.empty() || !AcceptChosenName(this, chosen))
        return;
    // The settings file joins the folders with ";".
    if (!AcceptListedFolder(this, chosen))
        return;
    // The position is never greater than the number of folders, so the iterator is at most end(),
    // where insert still works.
    folders.insert(folders.begin() + static_cast<std::ptrdiff_t>(position), chosen);
    // The selection is cleared, so a further folder added straight away goes to the end of the
    // list.
    RefreshFolders(-1);
}

void CompilerDefinitionDlgClass::OnRemoveFolder(wxCommandEvent&)
{
    const int s = Selection();
    if (s < 0)
        return;
    if (wxMessageBox("Are you sure you want to remove this include folder?", "Confirm removal", wxOK | wxCANCEL,
                     this)
        != wxOK)
        return;
    // Changes the working copy only; the removal takes effect when the dialog is accepted.
    m_working.IncludeDirs.erase(m_working.IncludeDirs.begin() + s);
    RefreshFolders(-1);
}

void CompilerDefinitionDlgClass::OnMoveFolderUp(wxCommandEvent&)
{
    const int s = Selection();
    // Covers both no selection (-1) and the first row, which cannot go higher.
    if (s <= 0)
        return;
    std::swap(m_working.IncludeDirs[s], m_working.IncludeDirs[s - 1]);
    // The selection follows the moved folder, so repeated clicks carry it further up.
    RefreshFolders(s - 1);
}

void CompilerDefinitionDlgClass::OnMoveFolderDown(wxCommandEvent&)
{
    const int s = Selection();
    // The negative test must come first: -1 turned into size_t and increased by 1 wraps to 0 and
    // would pass the second test. With three folders, row 2 gives 3 >= 3 and stays where it is.
    if (s < 0 || static_cast<size_t>(s) + 1 >= m_working.IncludeDirs.size())
        return;
    std::swap(m_working.IncludeDirs[s], m_working.IncludeDirs[s + 1]);
    RefreshFolders(s + 1);
}
