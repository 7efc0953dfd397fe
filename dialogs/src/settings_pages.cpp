// The "Build", "Miscellaneous" and "Error reporting" pages of the project
// settings dialog.
#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

#include "cpp/StdText.hpp"
#include "dialogs/SettingsPages.hpp"
#include "dialogs/Validators.hpp"
#include "gui_base/FilteredTextValidator.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/NameFitting.hpp"
#include "gui_base/TextField.hpp"
#include "gui_base/UiSeams.hpp"
#include "model/ProjectManager.hpp"
#include "model/ProjectUtilities.hpp"

#include "dialog_support.hpp"

using qzgui::dialogs::AcceptListedFolder;
using qzgui::dialogs::GroupBoxSizer;

using qzrt::OptionId;
using qzrt::OptionType;

namespace {

// Stands in for a real event when the code runs a handler itself. One shared object is enough
// because the handlers called with it leave their parameter unnamed and never read it. It cannot
// be const, since handlers take a non-const reference.
wxCommandEvent noEvent;

// Checks `on` and runs its handler, as a click would; GTK cannot uncheck a
// radio button, so the one that must win is checked.
template <class Page>
void selectRadio(Page* page, wxRadioButton* on, void (Page::*handler)(wxCommandEvent&))
{
    // SetValue changes the button without sending wxEVT_RADIOBUTTON, so the handler has to be
    // called by hand. Without that call the fields that depend on the button would keep their
    // earlier enabled state.
    on->SetValue(true);
    (page->*handler)(noEvent);
}

// Looks the button up by id among the page's descendants. The cast is unchecked and callers use
// the result at once, so the id must belong to a radio button that the page's constructor has
// already created.
wxRadioButton* radio(wxWindow* page, int id)
{
    return static_cast<wxRadioButton*>(page->FindWindow(id));
}

// Enables or disables the control with this id. Unlike radio(), it accepts an id that matches no
// window and then does nothing.
void enable(wxWindow* page, int id, bool on)
{
    if (wxWindow* window = page->FindWindow(id))
        window->Enable(on);
}

}  // namespace

// ---- Build -----------------------------------------------------------------

SettingsBuildDlgClass::SettingsBuildDlgClass(wxWindow* notebook) : SettingsNotebookPage(notebook)
{
    // The two steps have the same layout, so a table drives one loop that builds both group boxes.
    // The table holds addresses of page members, which lets the text validators read and write the
    // page's own strings.
    auto* top = new wxBoxSizer(wxVERTICAL);
    struct Group {
        const char* caption;
        const char* on;
        const char* off;
        // Id of the "on" button. The loop numbers the rest from it: +1 is the "off" button, +2 the
        // command field and +3 the Browse button. The ID_PREBUILD_ and ID_POSTBUILD_ constants
        // must stay consecutive in this order, because the Bind calls and EnableStep depend on it.
        int first;
        wxString* member;
    } groups[] = {
        {"Pre-build command", "Do pre-build step", "Don't perform pre-build step", ID_PREBUILD_ON,
         &m_prebuildCommand},
        {"Post-build command", "Do post-build step", "Don't perform post-build step", ID_POSTBUILD_ON,
         &m_postbuildCommand},
    };
    for (const Group& g : groups) {
        auto* box = new GroupBoxSizer(wxVERTICAL, this, g.caption);
        // The controls are created as children of the static box, not of the page. They are still
        // found by FindWindow on the page, which searches nested children too.
        wxStaticBox* parent = box->GetStaticBox();
        auto* radios = new wxBoxSizer(wxHORIZONTAL);
        // wxRB_GROUP starts a new radio group at this button. The "off" button that follows joins
        // it, so the choice for one step does not affect the other step.
        radios->Add(new wxRadioButton(parent, g.first, g.on, wxDefaultPosition, wxDefaultSize, wxRB_GROUP), 0,
                    wxALL, 5);
        radios->Add(new wxRadioButton(parent, g.first + 1, g.off), 0, wxALL, 5);
        radios->Add(20, 20);
        box->Add(radios);
        box->Add(new wxStaticText(parent, wxID_ANY, "You can enter a command or browse to a file"), 0, wxALL, 5);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* field = new qzgui::TextField(parent, g.first + 2, wxEmptyString, 15);
        // Ties the field to the command string: the text is copied from the member when the page
        // loads and back into it when the page's data is collected. wxFILTER_NONE lets any
        // character through, as a command may need it.
        field->SetValidator(wxTextValidator(wxFILTER_NONE, g.member));
        row->Add(field, 1, wxALL, 5);
        row->Add(new wxButton(parent, g.first + 3, "Browse..."), 0, wxALL, 5);
        box->Add(row, 0, wxEXPAND);
        top->Add(box, 0, wxEXPAND | wxALL, 5);
    }
    // No fixed minimum: measured before the page is on screen it would be
    // smaller than the page; the notebook asks the sizer when it lays out.
    SetSizer(top);
    // The handlers are bound on the page although the controls sit deeper, inside the static
    // boxes. This works because command events travel up from a control to its parents.
    Bind(wxEVT_RADIOBUTTON, &SettingsBuildDlgClass::OnPrebuildOn, this, ID_PREBUILD_ON);
    Bind(wxEVT_RADIOBUTTON, &SettingsBuildDlgClass::OnPrebuildOff, this, ID_PREBUILD_OFF);
    Bind(wxEVT_RADIOBUTTON, &SettingsBuildDlgClass::OnPostbuildOn, this, ID_POSTBUILD_ON);
    Bind(wxEVT_RADIOBUTTON, &SettingsBuildDlgClass::OnPostbuildOff, this, ID_POSTBUILD_OFF);
    Bind(wxEVT_BUTTON, &SettingsBuildDlgClass::OnBrowsePrebuild, this, ID_PREBUILD_BROWSE);
    Bind(wxEVT_BUTTON, &SettingsBuildDlgClass::OnBrowsePostbuild, this, ID_POSTBUILD_BROWSE);
}

// Loads both commands and their on/off states from the options. The members are filled first, then
// the validators copy them to the controls, and the radio buttons are set last because they have
// no validator.
bool SettingsBuildDlgClass::TransferDataToWindow()
{
    // Text and active flag are read separately from the same option, so a command whose step is
    // switched off still appears in its disabled field.
    m_prebuildCommand = OptionText(OptionId::QZprebuildFile);
    const bool prebuild = OptionActive(OptionId::QZprebuildFile);
    m_postbuildCommand = OptionText(OptionId::QZpostbuildFile);
    const bool postbuild = OptionActive(OptionId::QZpostbuildFile);
    // Runs the validators, which show what the members hold at this moment. Any member set after
    // this call would not reach its control.
    if (!wxPanel::TransferDataToWindow())
        return false;
    // Selecting the button through selectRadio also sets the enabled state of the command field
    // and Browse button, so the page opens in a consistent state.
    if (prebuild)
        selectRadio(this, radio(this, ID_PREBUILD_ON), &SettingsBuildDlgClass::OnPrebuildOn);
    else
        selectRadio(this, radio(this, ID_PREBUILD_OFF), &SettingsBuildDlgClass::OnPrebuildOff);
    if (postbuild)
        selectRadio(this, radio(this, ID_POSTBUILD_ON), &SettingsBuildDlgClass::OnPostbuildOn);
    else
        selectRadio(this, radio(this, ID_POSTBUILD_OFF), &SettingsBuildDlgClass::OnPostbuildOff);
    return true;
}

// A step that is switched on needs a command; one that is switched off may leave it empty. The
// button is read directly but the command comes from the member, so the validators must have
// copied the field back before this runs.
bool SettingsBuildDlgClass::CheckComplete()
{
    if (radio(this, ID_PREBUILD_ON)->GetValue() && m_prebuildCommand.empty())
        return ReportMissing("Please specify the pre-build command");
    if (radio(this, ID_POSTBUILD_ON)->GetValue() && m_postbuildCommand.empty())
        return ReportMissing("Please specify the post-build command");
    return true;
}

// Writes each command together with its active flag. The text is passed on even when the step is
// off, so switching a step off does not by itself discard the command.
void SettingsBuildDlgClass::WriteOptions()
{
    WriteStringActive(OptionId::QZprebuildFile, OptionType::None, m_prebuildCommand,
                      radio(this, ID_PREBUILD_ON)->GetValue());
    WriteStringActive(OptionId::QZpostbuildFile, OptionType::None, m_postbuildCommand,
                      radio(this, ID_POSTBUILD_ON)->GetValue());
}

// Switches the command field and the Browse button of one step together. The offsets +2 and +3 are
// those used by the constructor: for the pre-build step they reach ID_PREBUILD_TEXT and
// ID_PREBUILD_BROWSE.
void SettingsBuildDlgClass::EnableStep(bool prebuild, bool on)
{
    const int first = prebuild ? ID_PREBUILD_ON : ID_POSTBUILD_ON;
    enable(this, first + 2, on);
    enable(this, first + 3, on);
}

void SettingsBuildDlgClass::OnPrebuildOn(wxCommandEvent&)
{
    EnableStep(true, true);
}

void SettingsBuildDlgClass::OnPrebuildOff(wxCommandEvent&)
{
    EnableStep(true, false);
}

void SettingsBuildDlgClass::OnPostbuildOn(wxCommandEvent&)
{
    EnableStep(false, true);
}

void SettingsBuildDlgClass::OnPostbuildOff(wxCommandEvent&)
{
    EnableStep(false, false);
}

// Turns a chosen path into one shell word. A path made up wholly of harmless characters is
// returned unchanged; anything else is put in single quotes. For example, /opt/tool stays as it
// is, while /opt/my tool becomes '/opt/my tool'.
wxString SettingsBuildDlgClass::QuoteForShell(const wxString& path)
{
    // An empty path does not count as plain, so it becomes a pair of quotes, which the shell reads
    // as one empty word, instead of vanishing from the command.
    bool plain = !path.empty();
    for (wxUniChar c : path) {
        const wxUint32 code = c.GetValue();
        // ASCII letters, digits, the listed punctuation and every code from 0x80 up need no
        // quoting. A space, quote, dollar sign or backslash is not in this set, and a single such
        // character makes the whole path quoted.
        const bool literal = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')
                             || (code >= '0' && code <= '9') || code >= 0x80 || wxString("/._-+,:@%").Find(c) != wxNOT_FOUND;
        plain = plain && literal;
    }
    if (plain)
        return path;
    wxString quoted = path;
    // Nothing can be escaped inside single quotes, so an embedded quote closes the string, adds an
    // escaped quote and opens the string again. The name it's therefore ends up as 'it'\''s'. This
    // must happen before the outer quotes are added, or they would be replaced as well.
    quoted.Replace("'", "'\\''");
    return "'" + quoted + "'";
}

// Derives the folder in which the file chooser opens from the command now in the field. The result
// is empty when the command has no slash, is longer than 1024 characters, or names a folder whose
// path kind is not 2.
wxString SettingsBuildDlgClass::BrowseStartFolder(const wxString& command) const
{
    wxString folder;
    if (command.length() <= 1024) {
        // Cuts the text at its last slash or backslash: /usr/bin/make gives /usr/bin. With the
        // slash at position 0, as in /make, one character is kept so that the root folder remains
        // instead of an empty string.
        const size_t slash = command.find_last_of("/\\");
        if (slash != wxString::npos)
            folder = command.Left(slash == 0 ? 1 : slash);
    }
    folder = GetDirPathNoSlash(folder);
    return GetPathKind(m_environment, folder) == 2 ? folder : wxString();
}

// Lets the user pick an existing file and puts its quoted path in the field, replacing the whole
// command. The field stays untouched when nothing is chosen or AcceptChosenName refuses the name.
void SettingsBuildDlgClass::Browse(wxTextCtrl* field, const wxString& title)
{
    qzgui::FileChooserRequest request;
    request.parent = this;
    request.message = title;
    request.defaultDir = BrowseStartFolder(field->GetValue());
    request.wildcard = "*.*";
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    const wxArrayString chosen = qzgui::ChooseFiles(request);
    // The emptiness test must come first, because chosen[0] does not exist when the user cancels.
    if (chosen.IsEmpty() || !AcceptChosenName(this, chosen[0]))
        return;
    // The name is checked as chosen and quoted only afterwards, so AcceptChosenName sees the real
    // path and not its shell form. The member behind the field is not touched here; it follows
    // when the validators next run.
    field->SetValue(QuoteForShell(chosen[0]));
}

void SettingsBuildDlgClass::OnBrowsePrebuild(wxCommandEvent&)
{
    Browse(static_cast<wxTextCtrl*>(FindWindow(ID_PREBUILD_TEXT)), "Specify pre-build command file...");
}

void SettingsBuildDlgClass::OnBrowsePostbuild(wxCommandEvent&)
{
    Browse(static_cast<wxTextCtrl*>(FindWindow(ID_POSTBUILD_TEXT)), "Specify post-build command file...");
}

// ---- Miscellaneous ---------------------------------------------------------

SettingsMiscDlgClass::SettingsMiscDlgClass(wxWindow* notebook) : SettingsNotebookPage(notebook)
{
    // Builds three parts from top to bottom: the general settings, the backup directory and the
    // additional options. Controls with validators exchange data with the members by themselves,
    // while the verbosity choice and the backup radio buttons are handled in code.
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* general = new GroupBoxSizer(wxVERTICAL, this, "General");
    wxStaticBox* generalBox = general->GetStaticBox();
    // Three columns, filled row by row: label, gap, label in the first row and choice, gap, text
    // field in the second. The order of the Add calls therefore decides which label stands above
    // which control.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    grid->AddGrowableCol(2);
    grid->Add(new wxStaticText(generalBox, wxID_ANY, "Verbosity:"), 0, wxALL, 5);
    grid->Add(20, 20);
    grid->Add(new wxStaticText(generalBox, wxID_ANY, "Source file tab width:"), 0, wxALL, 5);
    const wxString levels[] = {"Noisy", "Medium", "Silent"};
    // The order of the entries is the stored meaning: the selected position 0, 1 or 2 is written
    // to the option as it is. Reordering the names would change what existing projects mean.
    m_verbosity = new wxChoice(generalBox, ID_MISC_VERBOSITY, wxDefaultPosition, wxSize(100, -1), 3, levels);
    qzgui::dialogs::KeepItemsWhole(m_verbosity);
    grid->Add(m_verbosity, 0, wxALL, 5);
    grid->Add(20, 20);
    auto* tabWidth = new qzgui::TextField(generalBox, ID_MISC_TAB_WIDTH, wxEmptyString, 10);
    tabWidth->SetValidator(wxGenericValidator(&m_tabWidth));
    grid->Add(tabWidth, 0, wxALL, 5);
    general->Add(grid, 0, wxEXPAND);
    general->Add(20, 20);
    auto* preParsed = new wxCheckBox(generalBox, ID_MISC_PREPARSED, "Enable pre-parsed imports");
    preParsed->SetValidator(wxGenericValidator(&m_preParsedImports));
    // The box shows the stored setting but the user cannot change it. Its member still takes part
    // in loading and writing, so the value goes back as it was read.
    preParsed->Disable();
    general->Add(preParsed, 0, wxALL, 5);
    top->Add(general, 0, wxEXPAND | wxALL, 5);

    auto* backup = new GroupBoxSizer(wxVERTICAL, this, "Backup directory");
    wxStaticBox* backupBox = backup->GetStaticBox();
    backup->Add(new wxStaticText(backupBox, wxID_ANY, "You can enter a path or use the Browse button"), 0, wxALL,
                5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* folder = new qzgui::TextField(backupBox, ID_MISC_BACKUP_TEXT, wxEmptyString, 10);
    // The validator gets the addresses of m_projectManager and m_environment, not their present
    // values, so it can use whatever the page holds when validation takes place. The page must
    // therefore live as long as the validator.
    folder->SetValidator(PathValidator(&m_backupFolder, PATH_OUTPUT_DIRECTORY, &m_projectManager, &m_environment,
                                       "'Miscellaneous' settings tab", Notebook()));
    row->Add(folder, 1, wxALL, 5);
    row->Add(new wxButton(backupBox, ID_MISC_BACKUP_BROWSE, "Browse..."), 0, wxALL, 5);
    backup->Add(row, 0, wxEXPAND);
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    // Starts the radio group for the backup choice. The text field above belongs to this button
    // and is disabled when the other one is selected.
    radios->Add(new wxRadioButton(backupBox, ID_MISC_BACKUP_ON, "Specified directory", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP),
                0, wxALL, 5);
    radios->Add(new wxRadioButton(backupBox, ID_MISC_BACKUP_OFF, "Don't keep backups"), 0, wxALL, 5);
    radios->Add(20, 20);
    backup->Add(radios);
    top->Add(backup, 0, wxEXPAND | wxALL, 5);

    top->Add(20, 20);
    top->Add(new wxStaticText(this, wxID_ANY, "Additional options:"), 0, wxALL, 5);
    auto* extra = new qzgui::TextField(this, ID_MISC_EXTRA_OPTIONS, wxEmptyString, 10);
    extra->SetValidator(wxGenericValidator(&m_extraOptions));
    top->Add(extra, 0, wxEXPAND | wxALL, 5);
    // No fixed minimum: measured before the page is on screen it would be
    // smaller than the page; the notebook asks the sizer when it lays out.
    SetSizer(top);

    Bind(wxEVT_RADIOBUTTON, &SettingsMiscDlgClass::OnBackupFolderOn, this, ID_MISC_BACKUP_ON);
    Bind(wxEVT_RADIOBUTTON, &SettingsMiscDlgClass::OnBackupFolderOff, this, ID_MISC_BACKUP_OFF);
    Bind(wxEVT_BUTTON, &SettingsMiscDlgClass::OnBrowseBackupFolder, this, ID_MISC_BACKUP_BROWSE);
}

// Reads the options into the members and shows them. The verbosity and backup state are kept in
// locals because no validator carries them; they are applied after the validators have run.
bool SettingsMiscDlgClass::TransferDataToWindow()
{
    // Position in the three-entry choice, or wxNOT_FOUND for a stored value outside it. The value
    // is not forced into range, since WriteOptions relies on an empty selection to leave such a
    // value alone.
    const int verbosity = OptionIndex(OptionId::DoRunQuietly, 0, 3);
    m_tabWidth = OptionText(OptionId::SetSrcTabWidth);
    m_preParsedImports = OptionActive(OptionId::DoPrecompImports);
    m_backupFolder = OptionText(OptionId::QZfileBackupDir);
    const bool backups = OptionActive(OptionId::QZfileBackupDir);
    m_extraOptions = OptionText(OptionId::QZuserXtraOpts);
    if (!wxPanel::TransferDataToWindow())
        return false;
    m_verbosity->SetSelection(verbosity);
    // Runs the matching handler as well, so the folder field and its Browse button are disabled
    // from the start when backups are off.
    if (backups)
        selectRadio(this, radio(this, ID_MISC_BACKUP_ON), &SettingsMiscDlgClass::OnBackupFolderOn);
    else
        selectRadio(this, radio(this, ID_MISC_BACKUP_OFF), &SettingsMiscDlgClass::OnBackupFolderOff);
    return true;
}

// An empty folder is a mistake only while "Specified directory" is selected. The member is tested,
// so the field's validator must have run beforehand.
bool SettingsMiscDlgClass::CheckComplete()
{
    if (radio(this, ID_MISC_BACKUP_ON)->GetValue() && m_backupFolder.empty())
        return ReportMissing("Please specify the directory for backup files");
    return true;
}

// Stores the page. The text members must have been brought up to date by the validators, whereas
// the verbosity and the backup button are read straight from their controls.
void SettingsMiscDlgClass::WriteOptions()
{
    // A stored verbosity the choice cannot show stays as it is unless the
    // user picks one.
    if (m_verbosity->GetSelection() != wxNOT_FOUND)
        WriteInt(OptionId::DoRunQuietly, OptionType::All, m_verbosity->GetSelection());
    WriteString(OptionId::SetSrcTabWidth, OptionType::All, m_tabWidth);
    WriteActive(OptionId::DoPrecompImports, OptionType::All, m_preParsedImports);
    // Folder and on/off state belong to one option. The folder is passed even when backups are
    // off, so it can be shown again the next time the page loads.
    WriteStringActive(OptionId::QZfileBackupDir, OptionType::None, m_backupFolder,
                      radio(this, ID_MISC_BACKUP_ON)->GetValue());
    WriteString(OptionId::QZuserXtraOpts, OptionType::All, m_extraOptions);
}

void SettingsMiscDlgClass::OnBackupFolderOn(wxCommandEvent&)
{
    enable(this, ID_MISC_BACKUP_TEXT, true);
    enable(this, ID_MISC_BACKUP_BROWSE, true);
}

void SettingsMiscDlgClass::OnBackupFolderOff(wxCommandEvent&)
{
    enable(this, ID_MISC_BACKUP_TEXT, false);
    enable(this, ID_MISC_BACKUP_BROWSE, false);
}

// Opens the directory chooser at the folder in the field, if that is a usable start, and takes
// over the result after the name check. Here the path goes in unquoted, unlike in the build
// commands, because the field holds a plain path and not a shell command.
void SettingsMiscDlgClass::OnBrowseBackupFolder(wxCommandEvent&)
{
    auto* field = static_cast<wxTextCtrl*>(FindWindow(ID_MISC_BACKUP_TEXT));
    wxString start = GetDirPathNoSlash(field->GetValue());
    // Any path kind other than 2 clears the start folder, so the chooser is not pointed at an
    // unusable location.
    if (GetPathKind(m_environment, start) != 2)
        start.clear();
    const wxString chosen = qzgui::ChooseDirectory(
        this, "Select the directory where backups of old output files will be stored.", start,
        wxDD_DEFAULT_STYLE);
    // An empty result means that the dialog was cancelled; the field then keeps its text.
    if (!chosen.empty() && AcceptChosenName(this, chosen))
        field->SetValue(chosen);
}

// ---- Error reporting -------------------------------------------------------

SettingsErrorReportingDlgClass::SettingsErrorReportingDlgClass(wxWindow* notebook)
    : SettingsNotebookPage(notebook)
{
    SetName("panel");
    // Builds one box for the messages shown and one for the report file. The level choice and the
    // two radio boxes have no validators, so TransferDataToWindow and WriteOptions deal with their
    // selections themselves.
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* shown = new GroupBoxSizer(wxVERTICAL, this, "Displayed messages");
    wxStaticBox* shownBox = shown->GetStaticBox();
    auto* secondary = new wxCheckBox(shownBox, ID_ERR_SECONDARY, "Show secondary errors");
    secondary->SetValidator(wxGenericValidator(&m_showSecondaryErrors));
    shown->Add(secondary, 0, wxALL, 5);
    auto* shortNames = new wxCheckBox(shownBox, ID_ERR_SHORT_NAMES, "Omit path in reported filenames");
    shortNames->SetValidator(wxGenericValidator(&m_shortFilenames));
    shown->Add(shortNames, 0, wxALL, 5);
    auto* levelRow = new wxBoxSizer(wxHORIZONTAL);
    levelRow->Add(new wxStaticText(shownBox, wxID_ANY, "Reporting level:"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The positions run from 0 but the stored levels from 1: "Errors only" is stored as 1 and the
    // last entry as 3. Loading subtracts one and writing adds it again.
    const wxString levels[] = {"Errors only", "Errors and warnings", "Errors, warnings and information"};
    m_level = new wxChoice(shownBox, ID_ERR_LEVEL, wxDefaultPosition, wxDefaultSize, 3, levels);
    levelRow->Add(m_level, 0, wxALL, 5);
    shown->Add(levelRow);
    auto* maxRow = new wxBoxSizer(wxHORIZONTAL);
    maxRow->Add(new wxStaticText(shownBox, wxID_ANY, "Maximum errors before termination:"), 0,
                wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* maxErrors = new qzgui::TextField(shownBox, ID_ERR_MAX_ERRORS, wxEmptyString, 10);
    // Restricts typing to numeric characters and ties the text to m_maxErrors. The limit stays a
    // string throughout this page and is never converted to a number here.
    maxErrors->SetValidator(qzgui::FilteredTextValidator(wxFILTER_NUMERIC, &m_maxErrors));
    maxRow->Add(maxErrors, 0, wxALL, 5);
    shown->Add(maxRow);
    top->Add(shown, 0, wxEXPAND | wxALL, 5);

    auto* report = new GroupBoxSizer(wxVERTICAL, this, "Verification report");
    wxStaticBox* reportBox = report->GetStaticBox();
    auto* generate = new wxCheckBox(reportBox, ID_ERR_GENERATE_REPORT, "Generate verification report");
    generate->SetValidator(wxGenericValidator(&m_generateReport));
    report->Add(generate, 0, wxALL, 5);
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    // The order matters in two other places: reportStyleText receives the position when the
    // options are written, and OnBrowseReportFile picks its file filter by it.
    const wxString styles[] = {"HTML", "Tex", "Plain text"};
    m_style = new wxRadioBox(reportBox, ID_ERR_REPORT_STYLE, "File format", wxDefaultPosition, wxDefaultSize, 3,
                             styles, 1, wxRA_SPECIFY_ROWS);
    boxes->Add(m_style, 0, wxALL, 5);
    const wxString details[] = {"Low", "Medium", "High"};
    m_detail = new wxRadioBox(reportBox, ID_ERR_REPORT_DETAIL, "Detail", wxDefaultPosition, wxDefaultSize, 3,
                              details, 1, wxRA_SPECIFY_ROWS);
    boxes->Add(m_detail, 0, wxALL, 5);
    report->Add(boxes);
    // This box is nested in the report box, so its parent is reportBox and not the page.
    auto* where = new GroupBoxSizer(wxVERTICAL, reportBox, "File name and location");
    wxStaticBox* whereBox = where->GetStaticBox();
    auto* grid = new wxFlexGridSizer(1, 2, 0, 0);
    grid->AddGrowableCol(0);
    auto* file = new qzgui::TextField(whereBox, ID_ERR_REPORT_FILE, wxEmptyString, 38);
    file->SetValidator(PathValidator(&m_reportFile, PATH_OUTPUT_FILE, &m_projectManager, &m_environment,
                                     "'Error reporting' tab", Notebook()));
    grid->Add(file, 1, wxEXPAND | wxALL, 5);
    grid->Add(new wxButton(whereBox, ID_ERR_REPORT_BROWSE, "Browse..."), 0, wxALL, 5);
    where->Add(grid, 0, wxEXPAND);
    report->Add(where, 0, wxEXPAND | wxALL, 5);
    top->Add(report, 0, wxEXPAND | wxALL, 5);
    // No fixed minimum: measured before the page is on screen it would be
    // smaller than the page; the notebook asks the sizer when it lays out.
    SetSizer(top);

    Bind(wxEVT_CHECKBOX, &SettingsErrorReportingDlgClass::OnGenerateReportClicked, this, ID_ERR_GENERATE_REPORT);
    Bind(wxEVT_BUTTON, &SettingsErrorReportingDlgClass::OnBrowseReportFile, this, ID_ERR_REPORT_BROWSE);
}

// Loads the options, lets the validators fill their controls, then sets the selections by hand.
// The report controls are enabled or disabled last, since that step reads the check box the
// validators have just set.
bool SettingsErrorReportingDlgClass::TransferDataToWindow()
{
    // The -1 shifts stored levels 1 to 3 to positions 0 to 2. It is the counterpart of the +1 in
    // WriteOptions, and the two must be changed together.
    const int level = OptionIndex(OptionId::SetReportingLevel, -1, 3);
    m_maxErrors = OptionText(OptionId::SetMaxErrors);
    m_shortFilenames = OptionActive(OptionId::DoSetShortFilenames);
    m_showSecondaryErrors = OptionActive(OptionId::DoUnsuppressErrors);
    m_generateReport = OptionActive(OptionId::VerificationReportFile);
    // The style is stored as text, so it is turned into a position first. The result may lie
    // outside the radio box and is brought into range below, when the selection is set.
    const int style = qzrt::reportStyleIndex(qzrt::runtimeString(
        OptionText(OptionId::VerificationReportStyle).ToStdWstring()));
    // Keeps the detail within the three buttons: a stored 5 becomes 2 (High) and a negative number
    // becomes 0 (Low).
    const int detail = std::min(std::max(OptionInt(OptionId::VerificationReportDetail), 0), 2);
    // The name is kept while the report is off, so that switching the
    // report off and on again does not lose it.
    m_reportFile = OptionText(OptionId::VerificationReportFile);
    if (!wxPanel::TransferDataToWindow())
        return false;
    m_level->SetSelection(level);
    m_style->SetSelection(std::min(std::max(style, 0), 2));
    m_detail->SetSelection(detail);
    // Setting a check box from code sends no click event, so the handler is called directly to
    // bring the dependent controls into line.
    OnGenerateReportClicked(noEvent);
    return true;
}

// A file name is required only while the report is switched on; a switched-off report may have an
// empty one.
bool SettingsErrorReportingDlgClass::CheckComplete()
{
    if (m_generateReport && m_reportFile.empty())
        return ReportMissing("Please specify the filename for the verification report");
    return true;
}

void SettingsErrorReportingDlgClass::WriteOptions()
{
    // No selection means the stored level matched no entry. It is then left as it is instead of
    // being overwritten with 0, which is what wxNOT_FOUND plus one would give.
    if (m_level->GetSelection() != wxNOT_FOUND)
        WriteInt(OptionId::SetReportingLevel, OptionType::All, m_level->GetSelection() + 1);
    WriteString(OptionId::SetMaxErrors, OptionType::All, m_maxErrors);
    WriteActive(OptionId::DoSetShortFilenames, OptionType::All, m_shortFilenames);
    WriteActive(OptionId::DoUnsuppressErrors, OptionType::All, m_showSecondaryErrors);
    WriteString(OptionId::VerificationReportStyle, OptionType::Prover,
                wxString(qzrt::stdWide(qzrt::reportStyleText(m_style->GetSelection()))));
    WriteInt(OptionId::VerificationReportDetail, OptionType::Prover, m_detail->GetSelection());
    // The check box has no option of its own: it is the active flag of the report file option. The
    // name is written along with it in both states.
    WriteStringActive(OptionId::VerificationReportFile, OptionType::Prover, m_reportFile, m_generateReport);
}

// Takes the state from the check box and makes the name field, Browse button and both radio boxes
// follow it. It disables them without clearing them, so switching the report on again brings back
// the earlier entries. The event is not read, which allows the call from TransferDataToWindow.
void SettingsErrorReportingDlgClass::OnGenerateReportClicked(wxCommandEvent&)
{
    m_generateReport = static_cast<wxCheckBox*>(FindWindow(ID_ERR_GENERATE_REPORT))->GetValue();
    enable(this, ID_ERR_REPORT_FILE, m_generateReport);
    enable(this, ID_ERR_REPORT_BROWSE, m_generateReport);
    m_style->Enable(m_generateReport);
    m_detail->Enable(m_generateReport);
}

// Asks for the report file, starting in the folder of the present name and offering the file types
// of the selected format.
void SettingsErrorReportingDlgClass::OnBrowseReportFile(wxCommandEvent&)
{
    auto* field = static_cast<wxTextCtrl*>(FindWindow(ID_ERR_REPORT_FILE));
    // GetPath drops the file name, so /home/reports/run.html starts the chooser in /home/reports.
    // A name without a folder gives an empty path.
    wxString start = GetDirPathNoSlash(wxFileName(field->GetValue()).GetPath());
    if (GetPathKind(m_environment, start) != 2)
        start.clear();
    wxString wildcard;
    // The cases follow the order of the format buttons: 0 is HTML, 1 is Tex, and the default
    // covers plain text. "All files" is added to each filter below, so another extension can still
    // be chosen.
    switch (m_style->GetSelection()) {
    case 0:
        wildcard = "HTML files (*.html,*.htm)|*.html;*.htm";
        break;
    case 1:
        wildcard = "TeX and LaTeX files (*.tex,*.ltx)|*.tex;*.ltx";
        break;
    default:
        wildcard = "Text files (*.txt)|*.txt";
        break;
    }
    qzgui::FileChooserRequest request;
    request.parent = this;
    request.message = "Specify verification report file";
    request.defaultDir = start;
    request.wildcard = wildcard + "|All files (*.*)|*.*";
    request.style = wxFD_SAVE;
    // The name check is handed to the chooser as a callback, not run on the result as in the other
    // browse methods. The result is empty when no name was settled on, and the field then stays as
    // it was.
    const wxString chosen =
        qzgui::ChooseFileToSave(request, [this](const wxString& name) { return AcceptChosenName(this, name); });
    if (!chosen.empty())
        field->SetValue(chosen);
}

// ---- Verification ----------------------------------------------------------

namespace {

// A limit as the combo box shows it: "None" for no limit (0, empty or not a
// number), else the stored text.
wxString limitText(int value, const wxString& text)
{
    // Depends on the option reading as 0 when it holds no number. A stored 30 is shown as its own
    // text, while an empty option is shown as "None".
    return value == 0 ? wxString("None") : text;
}

// Moves a stored number to the nearest valid position: with a count of 3, -1 becomes 0 and 7
// becomes 2. The count must be at least 1, because 0 would give -1.
int clampIndex(int value, int count)
{
    return std::min(std::max(value, 0), count - 1);
}

}  // namespace

SettingsValidationDlgClass::SettingsValidationDlgClass(wxWindow* notebook) : SettingsNotebookPage(notebook)
{
    SetName("panel");
    // Builds the limits first and then two alike groups, one for proofs and one for failures. The
    // check boxes, radio buttons and radio boxes have no validators; the handlers keep the
    // matching members up to date while the user clicks.
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* limits = new GroupBoxSizer(wxVERTICAL, this, "Prover resource limits");
    wxStaticBox* limitsBox = limits->GetStaticBox();
    // Two rows of four. All four labels are added before the controls, so the controls must follow
    // in the same order: the three combo boxes, then the memory field.
    auto* grid = new wxFlexGridSizer(2, 4, 0, 0);
    for (int column = 0; column < 4; ++column)
        grid->AddGrowableCol(column);
    for (const char* label :
         {"Time limit #1 (Secs):", "Time limit #2 (Secs):", "Boredom limit (Secs):", "Memory limit (MB):"})
        grid->Add(new wxStaticText(limitsBox, wxID_ANY, label), 0, wxALL, 5);
    // The combo boxes are editable, so the user can type a number or pick "None". The text may
    // thus be a word, which is why NumStringValidator is used here and a plain numeric filter for
    // the memory field.
    const wxString choices[] = {"(Enter limit)", "None"};
    struct Limit {
        int id;
        wxString* member;
        const char* field;
    } comboLimits[] = {
        {ID_VAL_TIME_LIMIT1, &m_timeLimit1, "field 'Time limit#1' of the 'Validation' tab"},
        {ID_VAL_TIME_LIMIT2, &m_timeLimit2, "field 'Time limit#2' of the 'Validation' tab"},
        {ID_VAL_BOREDOM_LIMIT, &m_boredomLimit, "field 'Boredom limit' of the 'Validation' tab"},
    };
    for (const Limit& l : comboLimits) {
        auto* combo = new wxComboBox(limitsBox, l.id, wxEmptyString, wxDefaultPosition, wxSize(100, -1), 2, choices);
        qzgui::dialogs::KeepItemsWhole(combo);
        combo->SetValidator(NumStringValidator(l.member, &m_environment, l.field, Notebook()));
        grid->Add(combo, 0, wxALL, 5);
    }
    auto* memory = new qzgui::TextField(limitsBox, ID_VAL_MEMORY_LIMIT, wxEmptyString, 10);
    memory->SetValidator(qzgui::FilteredTextValidator(wxFILTER_NUMERIC, &m_memoryLimit));
    grid->Add(memory, 0, wxALL, 5);
    limits->Add(grid, 0, wxEXPAND);
    top->Add(limits, 0, wxEXPAND | wxALL, 5);

    const wxString formats[] = {"HTML", "Tex", "Plain text"};
    const wxString details[] = {"Low", "Medium", "High", "Full"};
    struct Group {
        const char* caption;
        const char* save;
        // Id of the group's check box, from which the loop counts on: +1 format, +2 detail, +3
        // source directory, +4 specified directory, +5 directory field, +6 Browse. The ID_VAL_
        // constants used by the handlers must keep this order and spacing.
        int first;
        wxString* directory;
        // Address of the page's pointer, not the pointer itself. The radio boxes do not exist
        // until the loop runs, so it stores each new one through this address for later use by the
        // page.
        wxRadioBox** format;
        wxRadioBox** detail;
    } groups[] = {
        {"Verification proofs", "Save verification proofs to file", ID_VAL_SAVE_PROOFS, &m_proofDir, &m_proofFormat,
         &m_proofDetail},
        {"Verification failures", "Save suggestions and other proof failure information to file",
         ID_VAL_SAVE_UNPROVEN, &m_unprovenDir, &m_unprovenFormat, &m_unprovenDetail},
    };
    for (const Group& g : groups) {
        auto* group = new GroupBoxSizer(wxVERTICAL, this, g.caption);
        wxStaticBox* box = group->GetStaticBox();
        group->Add(new wxCheckBox(box, g.first, g.save), 0, wxALL, 5);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        *g.format = new wxRadioBox(box, g.first + 1, "File format", wxDefaultPosition, wxDefaultSize, 3, formats, 1,
                                   wxRA_SPECIFY_ROWS);
        *g.detail = new wxRadioBox(box, g.first + 2, "Detail", wxDefaultPosition, wxDefaultSize, 4, details, 1,
                                   wxRA_SPECIFY_ROWS);
        row->Add(*g.format, 0, wxALL, 5);
        row->Add(*g.detail, 0, wxALL, 5);
        group->Add(row);
        auto* location = new GroupBoxSizer(wxVERTICAL, box, "File location");
        wxStaticBox* locationBox = location->GetStaticBox();
        auto* radios = new wxBoxSizer(wxHORIZONTAL);
        radios->Add(new wxRadioButton(locationBox, g.first + 3, "Source file directory", wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP),
                    0, wxALL, 5);
        radios->Add(new wxRadioButton(locationBox, g.first + 4, "Specified directory"), 0, wxALL, 5);
        location->Add(radios);
        auto* dirRow = new wxBoxSizer(wxHORIZONTAL);
        auto* dir = new qzgui::TextField(locationBox, g.first + 5, wxEmptyString, 10);
        dir->SetValidator(PathValidator(g.directory, PATH_OUTPUT_DIRECTORY, &m_projectManager, &m_environment, "",
                                        nullptr));
        dirRow->Add(dir, 1, wxALL, 5);
        dirRow->Add(new wxButton(locationBox, g.first + 6, "Browse..."), 0, wxALL, 5);
        location->Add(dirRow, 0, wxEXPAND);
        group->Add(location, 0, wxEXPAND | wxALL, 5);
        top->Add(group, 0, wxEXPAND | wxALL, 5);
    }
    // No fixed minimum: measured before the page is on screen it would be
    // smaller than the page; the notebook asks the sizer when it lays out.
    SetSizer(top);

    // Both check boxes share one handler, as do the four location buttons below. This works
    // because the handlers re-read the controls of both groups instead of asking which one sent
    // the event.
    Bind(wxEVT_CHECKBOX, &SettingsValidationDlgClass::OnSaveOutputCheck, this, ID_VAL_SAVE_PROOFS);
    Bind(wxEVT_CHECKBOX, &SettingsValidationDlgClass::OnSaveOutputCheck, this, ID_VAL_SAVE_UNPROVEN);
    for (int id : {ID_VAL_PROOF_SOURCE_DIR, ID_VAL_PROOF_SPECIFIED_DIR, ID_VAL_UNPROVEN_SOURCE_DIR,
                   ID_VAL_UNPROVEN_SPECIFIED_DIR})
        Bind(wxEVT_RADIOBUTTON, &SettingsValidationDlgClass::OnLocationRadio, this, id);
    Bind(wxEVT_BUTTON, &SettingsValidationDlgClass::OnBrowseProofDir, this, ID_VAL_PROOF_BROWSE);
    Bind(wxEVT_BUTTON, &SettingsValidationDlgClass::OnBrowseUnprovenDir, this, ID_VAL_UNPROVEN_BROWSE);
}

// Collects the limits from the options and the output settings from the project manager, runs the
// validators, then sets the controls that have none. The save and location flags must be in place
// before the final call to OnSaveOutputCheck, which works out the enabled states.
bool SettingsValidationDlgClass::TransferDataToWindow()
{
    m_timeLimit1 = limitText(OptionInt(OptionId::SetRewriterTimeLimit), OptionText(OptionId::SetRewriterTimeLimit));
    m_timeLimit2 =
        limitText(OptionInt(OptionId::SetProofOblignTimeLimit), OptionText(OptionId::SetProofOblignTimeLimit));
    m_boredomLimit =
        limitText(OptionInt(OptionId::SetProverBoredomLimit), OptionText(OptionId::SetProverBoredomLimit));
    m_memoryLimit = OptionText(OptionId::SetMathsMemoryLimit);
    // One number holds both save flags: bit value 2 for proofs and 1 for failures. A stored 3
    // therefore checks both boxes, and 2 checks the proofs box alone. WriteOptions builds the same
    // sum.
    const int saved = OptionInt(OptionId::SetValidationOpDetail);
    m_saveProofs = (saved & 2) != 0;
    m_saveUnproven = (saved & 1) != 0;
    qzrt::ProverOutputSpec proofs;
    qzrt::ProverOutputSpec unproven;
    // Without a project manager the two default-constructed specs are used, so the page can still
    // be filled. The argument true asks for the proof settings and false for those of the
    // failures.
    if (m_projectManager != nullptr) {
        proofs = m_projectManager->getProverOutputSpec(true);
        unproven = m_projectManager->getProverOutputSpec(false);
    }
    m_proofDir = wxString(qzrt::stdWide(proofs.outputDir));
    m_proofDirSpecified = proofs.bOutputDirActive;
    m_unprovenDir = wxString(qzrt::stdWide(unproven.outputDir));
    m_unprovenDirSpecified = unproven.bOutputDirActive;
    if (!wxPanel::TransferDataToWindow())
        return false;
    // Stored numbers beyond the radio boxes go to the nearest button, since an invalid position
    // must not reach SetSelection. The formats have three buttons and the details four.
    m_proofFormat->SetSelection(clampIndex(proofs.reportStyle, 3));
    m_proofDetail->SetSelection(clampIndex(proofs.detailLevel, 4));
    m_unprovenFormat->SetSelection(clampIndex(unproven.reportStyle, 3));
    m_unprovenDetail->SetSelection(clampIndex(unproven.detailLevel, 4));
    static_cast<wxCheckBox*>(FindWindow(ID_VAL_SAVE_PROOFS))->SetValue(m_saveProofs);
    static_cast<wxCheckBox*>(FindWindow(ID_VAL_SAVE_UNPROVEN))->SetValue(m_saveUnproven);
    // SetValue sends no event, so OnLocationRadio does not run here. The flags it would set were
    // already taken from the specs above.
    radio(this, m_proofDirSpecified ? ID_VAL_PROOF_SPECIFIED_DIR : ID_VAL_PROOF_SOURCE_DIR)->SetValue(true);
    radio(this, m_unprovenDirSpecified ? ID_VAL_UNPROVEN_SPECIFIED_DIR : ID_VAL_UNPROVEN_SOURCE_DIR)->SetValue(true);
    OnSaveOutputCheck(noEvent);
    return true;
}

// Brings the save flags up to date from the check boxes and derives every enabled state in both
// groups from them. It serves as the common refresh after loading, after a check box click and
// after a change of location.
void SettingsValidationDlgClass::OnSaveOutputCheck(wxCommandEvent&)
{
    m_saveProofs = static_cast<wxCheckBox*>(FindWindow(ID_VAL_SAVE_PROOFS))->GetValue();
    m_saveUnproven = static_cast<wxCheckBox*>(FindWindow(ID_VAL_SAVE_UNPROVEN))->GetValue();
    // The whole box is switched first and single buttons afterwards. In the opposite order,
    // enabling the box could make the two buttons available again.
    m_proofDetail->Enable(m_saveProofs);
    // Proofs are written at low or medium detail only.
    m_proofDetail->Enable(2, false);
    m_proofDetail->Enable(3, false);
    m_proofFormat->Enable(m_saveProofs);
    enable(this, ID_VAL_PROOF_SOURCE_DIR, m_saveProofs);
    enable(this, ID_VAL_PROOF_SPECIFIED_DIR, m_saveProofs);
    // The directory field needs both conditions: saving is on and a specified directory is
    // selected. With "Source file directory" selected it stays disabled even while proofs are
    // saved.
    enable(this, ID_VAL_PROOF_DIR, m_saveProofs && m_proofDirSpecified);
    enable(this, ID_VAL_PROOF_BROWSE, m_saveProofs && m_proofDirSpecified);
    m_unprovenDetail->Enable(m_saveUnproven);
    m_unprovenFormat->Enable(m_saveUnproven);
    enable(this, ID_VAL_UNPROVEN_SOURCE_DIR, m_saveUnproven);
    enable(this, ID_VAL_UNPROVEN_SPECIFIED_DIR, m_saveUnproven);
    enable(this, ID_VAL_UNPROVEN_DIR, m_saveUnproven && m_unprovenDirSpecified);
    enable(this, ID_VAL_UNPROVEN_BROWSE, m_saveUnproven && m_unprovenDirSpecified);
}

// Reads the "Specified directory" button of both groups; the other button need not be read, as one
// of the two is selected. The flags must be set before the refresh, which uses them to enable the
// directory fields.
void SettingsValidationDlgClass::OnLocationRadio(wxCommandEvent&)
{
    m_proofDirSpecified = radio(this, ID_VAL_PROOF_SPECIFIED_DIR)->GetValue();
    m_unprovenDirSpecified = radio(this, ID_VAL_UNPROVEN_SPECIFIED_DIR)->GetValue();
    OnSaveOutputCheck(noEvent);
}

// Shared by both Browse buttons; the field id says which directory is meant. The chooser starts in
// the field's folder if its path kind is 2, and the field changes only after a choice that passes
// the name check.
void SettingsValidationDlgClass::BrowseDir(int fieldId, const wxString& message)
{
    auto* field = static_cast<wxTextCtrl*>(FindWindow(fieldId));
    wxString start = GetDirPathNoSlash(field->GetValue());
    if (GetPathKind(m_environment, start) != 2)
        start.clear();
    const wxString chosen = qzgui::ChooseDirectory(this, message, start, wxDD_DEFAULT_STYLE);
    if (!chosen.empty() && AcceptChosenName(this, chosen))
        field->SetValue(chosen);
}

void SettingsValidationDlgClass::OnBrowseProofDir(wxCommandEvent&)
{
    BrowseDir(ID_VAL_PROOF_DIR, "Select the directory where the proof files will be stored.");
}

void SettingsValidationDlgClass::OnBrowseUnprovenDir(wxCommandEvent&)
{
    BrowseDir(ID_VAL_UNPROVEN_DIR, "Select the directory where the unproven output files will be stored.");
}

// A directory is demanded only if its group is being saved and uses a specified directory. In all
// other cases an empty field is accepted. The directories come from the members, so the validators
// must have copied the fields back first.
bool SettingsValidationDlgClass::CheckComplete()
{
    if (m_saveProofs && m_proofDirSpecified && m_proofDir.empty())
        return ReportMissing("Please specify the directory for verification proof files");
    if (m_saveUnproven && m_unprovenDirSpecified && m_unprovenDir.empty())
        return ReportMissing("Please specify the directory for unproven information files");
    return true;
}

// Stores the limits and save flags as options, and passes the directories, formats and details to
// the project manager. The manager must be set when this is called. The flags are current without
// a transfer because the click handlers maintain them.
void SettingsValidationDlgClass::WriteOptions()
{
    WriteNumeric(OptionId::SetRewriterTimeLimit, OptionType::Prover, m_timeLimit1);
    WriteNumeric(OptionId::SetProofOblignTimeLimit, OptionType::Prover, m_timeLimit2);
    WriteNumeric(OptionId::SetProverBoredomLimit, OptionType::Prover, m_boredomLimit);
    WriteString(OptionId::SetMathsMemoryLimit, OptionType::Prover, m_memoryLimit);
    // Packs the flags as TransferDataToWindow unpacks them: proofs and failures together give 3,
    // failures alone 1, neither 0.
    WriteInt(OptionId::SetValidationOpDetail, OptionType::Prover, (m_saveProofs ? 2 : 0) + (m_saveUnproven ? 1 : 0));
    const auto text = [](const wxString& s) { return qzrt::runtimeString(s.ToStdWstring()); };
    bool changed = false;
    // These settings bypass the page's Write helpers, so the manager reports through changed
    // whether anything differed, and NoteChange has to be told explicitly. The first argument of
    // the spec, true here and false below, selects proofs or failures.
    m_projectManager->setProverOutputOptions(
        qzrt::ProverOutputSpec(true, text(m_proofDir), m_proofDirSpecified, m_proofFormat->GetSelection(),
                               m_proofDetail->GetSelection()),
        nullptr, changed);
    NoteChange(changed, false);
    m_projectManager->setProverOutputOptions(
        qzrt::ProverOutputSpec(false, text(m_unprovenDir), m_unprovenDirSpecified, m_unprovenFormat->GetSelection(),
                               m_unprovenDetail->GetSelection()),
        nullptr, changed);
    NoteChange(changed, false);
}

// ---- C/C++ compiler --------------------------------------------------------

SettingsPreprocessorDlgClass::SettingsPreprocessorDlgClass(wxWindow* notebook) : SettingsNotebookPage(notebook)
{
    SetName("panel");
    // Builds the compiler and MISRA choices, the include folder list with its buttons, and two
    // multi-line text fields. The list shows m_includeDirs through a validator; the buttons change
    // that vector and then redraw the list from it.
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* first = new wxBoxSizer(wxHORIZONTAL);
    auto* compilerGroup = new GroupBoxSizer(wxVERTICAL, this, "Compiler");
    // Fills the choice until TransferDataToWindow clears it and adds the configured compilers.
    const wxString placeholder[] = {"ChoiceItem"};
    m_compiler = new wxChoice(compilerGroup->GetStaticBox(), ID_PP_COMPILER, wxDefaultPosition, wxSize(220, -1), 1,
                              placeholder);
    // The chosen compiler's whole name is its tooltip, on lines that fit
    // the screen.
    qzgui::WrapLongToolTips(*m_compiler);
    compilerGroup->Add(m_compiler, 0, wxALL, 5);
    first->Add(compilerGroup, 0, wxALL, 5);
    const wxString misra[] = {"&No MISRA checks", "MISRA-C 200&4", "MISRA-C 201&2"};
    m_misra = new wxRadioBox(this, ID_PP_MISRA, "MISRA rule compliance checking", wxDefaultPosition, wxDefaultSize,
                             3, misra, 1, wxRA_SPECIFY_ROWS);
    first->Add(m_misra, 0, wxALL, 5);
    top->Add(first);

    auto* includes = new GroupBoxSizer(wxHORIZONTAL, this, "Additional include paths");
    wxStaticBox* includesBox = includes->GetStaticBox();
    m_list = new wxListBox(includesBox, ID_PP_INCLUDE_LIST, wxDefaultPosition, wxSize(530, 100), 0, nullptr,
                           wxLB_SINGLE | wxLB_HSCROLL);
    // The vector is the master copy and the list only displays it, row for row. The button
    // handlers rely on this when they use a selected row as an index into m_includeDirs.
    m_list->SetValidator(StringVectorValidator(&m_includeDirs));
    includes->Add(m_list, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(includesBox, ID_PP_ADD, "Add"), 0, wxALL, 5);
    buttons->Add(new wxButton(includesBox, ID_PP_REMOVE, "Remove"), 0, wxALL, 5);
    buttons->Add(new wxButton(includesBox, ID_PP_UP, "Move up"), 0, wxALL, 5);
    buttons->Add(new wxButton(includesBox, ID_PP_DOWN, "Move down"), 0, wxALL, 5);
    includes->Add(buttons);
    top->Add(includes, 0, wxEXPAND | wxALL, 5);

    auto* grid = new wxFlexGridSizer(2, 0, 0);
    struct Text {
        const char* caption;
        int id;
        wxString* member;
    } texts[] = {{"Preprocessor symbol definitions", ID_PP_DEFINITIONS, &m_definitions},
                 {"Additional preprocessor options", ID_PP_EXTRA_OPTIONS, &m_extraOptions}};
    for (const Text& t : texts) {
        auto* group = new GroupBoxSizer(wxVERTICAL, this, t.caption);
        auto* field = new qzgui::TextField(group->GetStaticBox(), t.id, wxEmptyString, 30, wxTE_MULTILINE,
                                          wxDefaultValidator, wxTextCtrlNameStr, 4);
        // The two fields differ just in their validator: definitions are checked by
        // DefinitionsValidator, while the extra options are copied as typed.
        if (t.id == ID_PP_DEFINITIONS)
            field->SetValidator(DefinitionsValidator(t.member, t.caption, Notebook()));
        else
            field->SetValidator(wxGenericValidator(t.member));
        group->Add(field, 1, wxEXPAND | wxALL, 5);
        grid->Add(group, 1, wxEXPAND | wxALL, 5);
    }
    top->Add(grid, 0, wxEXPAND);
    // No fixed minimum: measured before the page is on screen it would be
    // smaller than the page; the notebook asks the sizer when it lays out.
    SetSizer(top);

    // Updates the tooltip when the user picks another compiler. Skip lets the event continue to
    // other handlers instead of ending here.
    m_compiler->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        ShowChosenCompiler();
        event.Skip();
    });
    Bind(wxEVT_BUTTON, &SettingsPreprocessorDlgClass::OnAddIncludeDir, this, ID_PP_ADD);
    Bind(wxEVT_BUTTON, &SettingsPreprocessorDlgClass::OnRemoveIncludeDir, this, ID_PP_REMOVE);
    Bind(wxEVT_BUTTON, &SettingsPreprocessorDlgClass::OnMoveIncludeDirUp, this, ID_PP_UP);
    Bind(wxEVT_BUTTON, &SettingsPreprocessorDlgClass::OnMoveIncludeDirDown, this, ID_PP_DOWN);
}

// Loads the text options, rebuilds the compiler choice from the present definitions and selects
// the stored one. It can run repeatedly, because the folder vector and the choice are emptied
// before they are refilled.
bool SettingsPreprocessorDlgClass::TransferDataToWindow()
{
    const int compilerIndex = OptionInt(OptionId::CCompilerIndex);
    // Tells a usable compiler number from text that merely reads as 0. An empty option counts as 0
    // and may select the definition with that index; "gcc" also reads as 0 but is neither a number
    // nor empty, so it selects nothing.
    const bool compilerStored = OptionIndex(OptionId::CCompilerIndex, 0, 1 << 30) != wxNOT_FOUND
                                || OptionText(OptionId::CCompilerIndex).empty();
    const int misra = clampIndex(OptionInt(OptionId::MisraCheckType), 3);
    m_includeDirs.clear();
    SplitString(m_includeDirs, OptionText(OptionId::IncludeDirs), '\n');
    m_definitions = OptionText(OptionId::PreprocessorDefs);
    m_extraOptions = OptionText(OptionId::ExtraOptions);
    // Entries are added in the order of m_compilers, so entry n of the choice belongs to element
    // n. ShowChosenCompiler and WriteOptions look compilers up by that position, because the
    // displayed names may be shortened. Sorting the choice would break the link.
    m_compilers = LoadCompilerDefinitions();
    m_compiler->Clear();
    // The names are the user's: the choice widens to the longest, a name
    // too long for the screen shortened in its middle, the chosen one shown
    // whole as the choice's tooltip.
    for (const CompilerDefinition& definition : m_compilers) {
        const int entry = m_compiler->Append(qzgui::dialogs::FitName(m_compiler, definition.DisplayName, 40));
        // A stored text that is no number ("gcc") names no definition.
        if (compilerStored && definition.index == compilerIndex)
            m_compiler->SetSelection(entry);
    }
    qzgui::dialogs::KeepItemsWhole(m_compiler);
    // Selecting an entry from code sends no choice event, so the tooltip is set by hand.
    ShowChosenCompiler();
    if (!wxPanel::TransferDataToWindow())
        return false;
    m_misra->SetSelection(misra);
    return true;
}

// Shows the full name of the selected compiler as tooltip, or removes the tooltip when nothing is
// selected. The size test keeps a position without a matching definition, such as the placeholder
// entry, from reading past the vector.
void SettingsPreprocessorDlgClass::ShowChosenCompiler()
{
    const int entry = m_compiler->GetSelection();
    if (entry != wxNOT_FOUND && static_cast<size_t>(entry) < m_compilers.size())
        m_compiler->SetToolTip(m_compilers[static_cast<size_t>(entry)].DisplayName);
    else
        m_compiler->UnsetToolTip();
}

// Stores the include folders as one text with a line break between them, the form that
// TransferDataToWindow splits again. The text members must have been filled by the validators
// before.
void SettingsPreprocessorDlgClass::WriteOptions()
{
    wxString folders;
    for (const wxString& folder : m_includeDirs) {
        // Empty entries are dropped, and the separator is added only when some text is already
        // there. The entries a, empty, b thus become a and b with one line break between them,
        // with none at either end.
        if (folder.empty())
            continue;
        if (!folders.empty())
            folders += "\n";
        folders += folder;
    }
    WriteString(OptionId::IncludeDirs, OptionType::All, folders);
    WriteString(OptionId::PreprocessorDefs, OptionType::All, m_definitions);
    WriteString(OptionId::ExtraOptions, OptionType::All, m_extraOptions);
    WriteInt(OptionId::MisraCheckType, OptionType::All, m_misra->GetSelection());
    // Without a chosen compiler the stored number stays as it is, even when
    // no configured compiler carries it any more.
    const int entry = m_compiler->GetSelection();
    // Writes the definition's own index, not its position in the choice. The two can differ: the
    // first entry may carry index 4, and then 4 is stored.
    if (entry != wxNOT_FOUND && static_cast<size_t>(entry) < m_compilers.size())
        WriteInt(OptionId::CCompilerIndex, OptionType::All, m_compilers[static_cast<size_t>(entry)].index);
}

// Redraws the list from m_includeDirs after a change. It runs this one validator and not the whole
// page's transfer, which would overwrite unsaved text in the other fields. Passing wxNOT_FOUND
// sets no new selection.
void SettingsPreprocessorDlgClass::Refill(int selection)
{
    m_list->GetValidator()->TransferToWindow();
    if (selection != wxNOT_FOUND)
        m_list->SetSelection(selection);
}

// Inserts a chosen folder directly after the selected one, or at the end if none is selected. The
// neighbour also supplies the chooser's start folder. Cancelling or a refused name leaves the
// vector unchanged.
void SettingsPreprocessorDlgClass::OnAddIncludeDir(wxCommandEvent&)
{
    const int count = static_cast<int>(m_includeDirs.size());
    int position = 0;
    wxString start;
    if (count > 0) {
        // With three folders and row 0 selected, the new folder goes to position 1. With no
        // selection the last row, 2, is the reference and the position is 3, which is the end. An
        // empty list skips this block and inserts at 0.
        int reference = m_list->GetSelection();
        if (reference == wxNOT_FOUND || reference >= count)
            reference = count - 1;
        position = reference + 1;
        start = GetDirPathNoSlash(m_includeDirs[static_cast<size_t>(reference)]);
        if (GetPathKind(m_environment, start) != 2)
            start.clear();
    }
    const wxString chosen = qzgui::ChooseDirectory(this, "Select folder to add", start, wxDD_DEFAULT_STYLE);
    if (chosen.empty() || !AcceptChosenName(this, chosen))
        return;
    // The tool receives the include folders joined by ";".
    if (!AcceptListedFolder(this, chosen))
        return;
    m_includeDirs.insert(m_includeDirs.begin() + position, chosen);
    Refill(wxNOT_FOUND);
}

// Removes the selected folder from the list after a confirmation. It does nothing without a valid
// selection, so the question is not asked in vain.
void SettingsPreprocessorDlgClass::OnRemoveIncludeDir(wxCommandEvent&)
{
    const int selected = m_list->GetSelection();
    if (selected == wxNOT_FOUND || selected >= static_cast<int>(m_includeDirs.size()))
        return;
    // Anything but OK, including closing the box, keeps the folder.
    if (wxMessageBox("Are you sure you want to remove this include folder?", "Confirm removal", wxOK | wxCANCEL,
                     this)
        != wxOK)
        return;
    m_includeDirs.erase(m_includeDirs.begin() + selected);
    Refill(wxNOT_FOUND);
}

// Swaps the selected folder with the one above and moves the selection along, so repeated clicks
// carry the same folder upwards. With row 2 selected, rows 2 and 1 change places and row 1 becomes
// selected.
void SettingsPreprocessorDlgClass::OnMoveIncludeDirUp(wxCommandEvent&)
{
    const int selected = m_list->GetSelection();
    // One test covers two cases: the first row, which has nothing above it, and wxNOT_FOUND, which
    // is -1.
    if (selected <= 0 || selected >= static_cast<int>(m_includeDirs.size()))
        return;
    std::swap(m_includeDirs[static_cast<size_t>(selected)], m_includeDirs[static_cast<size_t>(selected - 1)]);
    Refill(selected - 1);
}

// Counterpart of OnMoveIncludeDirUp: swaps with the row below and selects the folder's new row.
// The last row stays where it is.
void SettingsPreprocessorDlgClass::OnMoveIncludeDirDown(wxCommandEvent&)
{
    const int selected = m_list->GetSelection();
    // wxNOT_FOUND needs its own test here. Being -1, it would give 0 after adding one, pass the
    // size check of a non-empty list and then be used as an index.
    if (selected == wxNOT_FOUND || selected + 1 >= static_cast<int>(m_includeDirs.size()))
        return;
    std::swap(m_includeDirs[static_cast<size_t>(selected)], m_includeDirs[static_cast<size_t>(selected + 1)]);
    Refill(selected + 1);
}
