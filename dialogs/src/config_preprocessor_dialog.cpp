/*
 * Edits the external preprocessor settings of a compiler definition, with a sample command line
 * that follows the typing. All editing happens on m_compiler, a copy of the caller's definition,
 * and each text field except the sample is bound to one of its strings by a validator. A text
 * event moves that one field into the copy and rebuilds the sample from it. OK validates,
 * transfers and checks the whole copy, and only then assigns it to the target, so a cancelled or
 * refused dialog leaves the caller's definition unchanged.
 */
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include "dialogs/ConfigDialogs.hpp"
#include "dialogs/Validators.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/PreprocessorCommand.hpp"
#include "gui_base/TextField.hpp"
#include "gui_base/UiSeams.hpp"

#include "dialog_support.hpp"

using qzgui::dialogs::OkCancelRow;
using qzgui::dialogs::GroupBoxSizer;

namespace {

// Window names through which the constructor, the sample refresh and the browse handlers find the
// controls. Each must be unique within the dialog.
constexpr const char* kExecutableField = "ExecutableFile";
constexpr const char* kExtraPathField = "ExtraPath";
constexpr const char* kCommandLineField = "CommandLine";
constexpr const char* kIncludeIntroField = "IncludeIntro";
constexpr const char* kIncludeSepField = "IncludeSep";
constexpr const char* kDefineIntroField = "DefineIntro";
constexpr const char* kDefineSepField = "DefineSep";
constexpr const char* kExtensionField = "PreprocessedExt";
constexpr const char* kSampleField = "Sample";

// The ids connect fields and buttons to the event table. The sample field has none, since nothing
// reacts to it.
enum {
    ID_EXECUTABLE = wxID_HIGHEST + 40,
    ID_EXTRA_PATH,
    ID_COMMAND_LINE,
    ID_INCLUDE_INTRO,
    ID_INCLUDE_SEP,
    ID_DEFINE_INTRO,
    ID_DEFINE_SEP,
    ID_EXTENSION,
    ID_BROWSE_EXECUTABLE,
    ID_BROWSE_EXTRA_PATH,
};

// Looks through nested children as well, which is needed because the fields sit inside static
// boxes. It gives null for an unknown name or a control of another type.
template <class Control>
Control* child(wxWindow* parent, const char* name)
{
    return dynamic_cast<Control*>(parent->FindWindow(name));
}

// Creates the field without a validator; the constructor attaches one after the whole layout
// exists. The parent window owns the field.
wxTextCtrl* textField(wxWindow* parent, wxWindowID id, const char* name, int columns, const wxString& value = wxString())
{
    return new qzgui::TextField(parent, id, value, columns, 0, wxDefaultValidator, name);
}

// Shared by the #include and #define groups, which differ only in title, ids and names. The grid
// fills row by row, so the two captions must precede the two fields.
wxSizer* introGroup(wxWindow* parent, const wxString& title, wxWindowID introId, const char* introName,
                    wxWindowID sepId, const char* sepName)
{
    auto* group = new GroupBoxSizer(wxVERTICAL, parent, title);
    wxWindow* box = group->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2);
    grid->Add(new wxStaticText(box, wxID_ANY, "Introduce with:"), 0, wxALL, 2);
    grid->Add(new wxStaticText(box, wxID_ANY, "Item separator:"), 0, wxALL, 2);
    grid->Add(textField(box, introId, introName, 9), 0, wxALL, 2);
    grid->Add(textField(box, sepId, sepName, 9), 0, wxALL, 2);
    group->Add(grid, 0, wxALL, 2);
    return group;
}

// Creates the controls and returns the top sizer, which the caller must install. Fields and
// buttons take their group's static box as parent, so they are grandchildren of the dialog.
wxSizer* CreateConfigPreprocessorControls(wxWindow* parent)
{
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* executable = new GroupBoxSizer(wxHORIZONTAL, parent, "Preprocessor executable file");
    // Proportion 1 gives the field the spare width of the row, while the button beside it keeps
    // its size.
    executable->Add(textField(executable->GetStaticBox(), ID_EXECUTABLE, kExecutableField, 50), 1,
                    wxALL | wxALIGN_CENTER_VERTICAL, 3);
    executable->Add(new wxButton(executable->GetStaticBox(), ID_BROWSE_EXECUTABLE, "Browse..."), 0, wxALL, 3);
    column->Add(executable, 0, wxEXPAND | wxALL, 4);

    auto* extra = new GroupBoxSizer(wxHORIZONTAL, parent,
                                       "Additional path for executable files (if needed to run preprocessor)");
    extra->Add(textField(extra->GetStaticBox(), ID_EXTRA_PATH, kExtraPathField, 50), 1,
               wxALL | wxALIGN_CENTER_VERTICAL, 3);
    extra->Add(new wxButton(extra->GetStaticBox(), ID_BROWSE_EXTRA_PATH, "Browse..."), 0, wxALL, 3);
    column->Add(extra, 0, wxEXPAND | wxALL, 4);

    auto* tail = new GroupBoxSizer(wxVERTICAL, parent, "Preprocessor command line tail");
    wxWindow* tailBox = tail->GetStaticBox();
    tail->Add(textField(tailBox, ID_COMMAND_LINE, kCommandLineField, 29), 0, wxEXPAND | wxALL, 3);
    auto* legend = new wxBoxSizer(wxHORIZONTAL);
    legend->Add(new wxStaticText(tailBox, wxID_ANY, "$d = #defines group\n$o = output file path/name"));
    legend->Add(10, 20);
    legend->Add(new wxStaticText(tailBox, wxID_ANY, "$f = source file\n$x = extra options from project"));
    legend->Add(10, 20);
    legend->Add(new wxStaticText(tailBox, wxID_ANY, "$i = #include path group\n$$ = $"));
    tail->Add(legend, 0, wxALL, 3);
    column->Add(tail, 0, wxEXPAND | wxALL, 4);

    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    groups->Add(introGroup(parent, "Preprocessor #include path group", ID_INCLUDE_INTRO, kIncludeIntroField,
                           ID_INCLUDE_SEP, kIncludeSepField),
                0, wxALL, 3);
    groups->Add(introGroup(parent, "Preprocessor #defines group", ID_DEFINE_INTRO, kDefineIntroField, ID_DEFINE_SEP,
                           kDefineSepField),
                0, wxALL, 3);
    auto* extension = new GroupBoxSizer(wxVERTICAL, parent, "Output file extension");
    extension->Add(new wxStaticText(extension->GetStaticBox(), wxID_ANY, "(usually .i or .pre)"), 0, wxALL, 2);
    // The ".i" is only a starting text: TransferDataToWindow replaces it with the extension held
    // in m_compiler.
    extension->Add(textField(extension->GetStaticBox(), ID_EXTENSION, kExtensionField, 6, ".i"), 0, wxALL, 2);
    groups->Add(extension, 0, wxALL, 3);
    column->Add(groups, 0, wxALL, 1);

    auto* sample = new GroupBoxSizer(wxVERTICAL, parent, "Sample preprocessor command line");
    // Read-only and without a validator, so its text never flows back into the definition.
    // RefreshSampleCommandLine is what fills it.
    sample->Add(new qzgui::TextField(sample->GetStaticBox(), wxID_ANY, wxString(), 0,
                                    wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL, wxDefaultValidator, kSampleField, 2),
                0, wxEXPAND | wxALL, 3);
    column->Add(sample, 0, wxEXPAND | wxALL, 4);

    column->Add(OkCancelRow(parent), 0, wxALIGN_CENTER | wxALL, 5);
    return column;
}

}  // namespace

// Handling wxID_OK here replaces wxDialog's default, so the copy to the target happens before the
// dialog closes. The extra path has no text entry: what is typed there reaches m_compiler only
// when the whole dialog is transferred, and the sample is not rebuilt for it.
wxBEGIN_EVENT_TABLE(ConfigPreprocessorDialog, wxDialog)
    EVT_BUTTON(ID_BROWSE_EXECUTABLE, ConfigPreprocessorDialog::OnBrowseExecutable)
    EVT_BUTTON(ID_BROWSE_EXTRA_PATH, ConfigPreprocessorDialog::OnBrowseExtraPath)
    EVT_BUTTON(wxID_OK, ConfigPreprocessorDialog::OnOK)
    EVT_TEXT(ID_EXECUTABLE, ConfigPreprocessorDialog::OnTextChanged)
    EVT_TEXT(ID_COMMAND_LINE, ConfigPreprocessorDialog::OnTextChanged)
    EVT_TEXT(ID_INCLUDE_INTRO, ConfigPreprocessorDialog::OnTextChanged)
    EVT_TEXT(ID_INCLUDE_SEP, ConfigPreprocessorDialog::OnTextChanged)
    EVT_TEXT(ID_DEFINE_INTRO, ConfigPreprocessorDialog::OnTextChanged)
    EVT_TEXT(ID_DEFINE_SEP, ConfigPreprocessorDialog::OnTextChanged)
    EVT_TEXT(ID_EXTENSION, ConfigPreprocessorDialog::OnTextChanged)
wxEND_EVENT_TABLE()

ConfigPreprocessorDialog::ConfigPreprocessorDialog(wxWindow* parent, CompilerDefinition* target,
                                                   qzrt::Environment* environment)
    : wxDialog(parent, wxID_ANY, "External preprocessor configuration", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      m_environment(environment),
      m_target(target),
      m_compiler(*target)
{
    // The initializers have already copied *target, so the pointer must not be null, and it must
    // stay valid until the changes are accepted. The controls are built next because the
    // validators below need them.
    wxSizer* sizer = CreateConfigPreprocessorControls(this);
    SetSizer(sizer);
    sizer->SetSizeHints(this);
    // Pairs each field with the string it edits. The validators keep these addresses, so they
    // refer to the dialog's working copy and not to the caller's definition. A new setting needs a
    // line here as well as a control.
    const struct {
        const char* name;
        wxString* field;
    } bindings[] = {
        {kExecutableField, &m_compiler.ExecutableFile}, {kExtraPathField, &m_compiler.ExtraPath},
        {kCommandLineField, &m_compiler.CommandLine},   {kIncludeIntroField, &m_compiler.IncludeIntro},
        {kIncludeSepField, &m_compiler.IncludeSep},     {kDefineIntroField, &m_compiler.DefineIntro},
        {kDefineSepField, &m_compiler.DefineSep},       {kExtensionField, &m_compiler.PreprocessedExt},
    };
    for (const auto& b : bindings)
        child<wxTextCtrl>(this, b.name)->SetValidator(wxGenericValidator(b.field));
    // Made-up input for the sample. Definitions and include paths have two items each, so that the
    // item separators have something to separate.
    m_sampleDefinitions = {"SAMPLE_DEFINITION_1", "SAMPLE_DEFINITION_2"};
    m_sampleSources = {"SourceFile1.c", "SourceFile2.c"};
    m_sampleIncludePaths = {"ProjectIncludePath1", "ProjectIncludePath2"};
}

void ConfigPreprocessorDialog::RefreshSampleCommandLine()
{
    std::vector<PreprocessorCommand> commands;
    wxString error;
    wxString text;
    // Shows the first command when the expansion succeeds and yields at least one. Otherwise the
    // error text takes its place, so a mistake in the command line tail appears while it is being
    // typed.
    if (ExpandPreprocessorCommand(m_compiler, m_sampleIncludePaths, m_sampleDefinitions, m_sampleSources,
                                  "sampleExtraOption", commands, error)
        && !commands.empty())
        text = commands.front().displayText;
    else
        text = error;
    // ChangeValue sends no text event, so refreshing the sample cannot set off another round of
    // handling.
    if (auto* sample = child<wxTextCtrl>(this, kSampleField))
        sample->ChangeValue(text);
}

void ConfigPreprocessorDialog::OnTextChanged(wxCommandEvent& event)
{
    // Text events can arrive before the constructor has attached the validators, for instance for
    // a field created with a starting text; such events are ignored.
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (window == nullptr || window->GetValidator() == nullptr)
        return;
    // Moves just the changed field, without validating it, so half-typed values also reach the
    // sample. Typing "-D" into the define intro, for example, sets m_compiler.DefineIntro to "-D"
    // before the sample is rebuilt.
    window->GetValidator()->TransferFromWindow();
    RefreshSampleCommandLine();
}

bool ConfigPreprocessorDialog::TransferDataToWindow()
{
    // The sample is computed from m_compiler and not from the fields, so it can be filled before
    // the base class copies the values to the controls.
    RefreshSampleCommandLine();
    return wxDialog::TransferDataToWindow();
}

bool ConfigPreprocessorDialog::TransferDataFromWindow()
{
    // The checks below read m_compiler, so the fields have to be copied there first. When a check
    // fails, the working copy keeps the refused values, but the target has not been touched.
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // Strip returns a trimmed copy that is used only for this test, so a text of blanks counts as
    // missing while an accepted value keeps its outer blanks.
    if (m_compiler.ExecutableFile.Strip(wxString::both).empty()) {
        ShowValueRequiredMessage("Preprocessor executable file", this);
        return false;
    }
    if (m_compiler.CommandLine.Strip(wxString::both).empty()) {
        ShowValueRequiredMessage("Preprocessor command line tail", this);
        return false;
    }
    const wxString& extension = m_compiler.PreprocessedExt;
    // Demands a dot and at least one more character: ".i" passes, while "", "." and "pre" are
    // refused.
    if (extension.length() < 2 || extension[0] != '.') {
        wxMessageBox("Preprocessor output file extension must start with \".\"", "Invalid file extension",
                     wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    // The output must lie beside its source.
    if (extension.Contains("/")) {
        wxMessageBox("Preprocessor output file extension may not contain \"/\"", "Invalid file extension",
                     wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    // The preprocessed files would replace the project's own.
    if (IsProjectFileExtension(extension)) {
        // Joins the reserved extensions for the message. The list is still empty only for the
        // first one, so the comma goes between entries and not in front.
        wxString kinds;
        for (const wxString& kind : ProjectFileExtensions())
            kinds += (kinds.empty() ? "" : ", ") + kind;
        wxMessageBox("Preprocessor output file extension \"" + extension
                         + "\" is that of the project's own files; it may be none of " + kinds
                         + " in any letter case",
                     "Invalid file extension", wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    return true;
}

// The single point where edits reach the caller's definition. Validation runs first, then the
// transfer with its checks, and a failure in either leaves the target as it was. The assignment
// replaces the whole definition at once, so no partly updated state is visible.
bool ConfigPreprocessorDialog::AcceptChanges()
{
    if (!Validate() || !TransferDataFromWindow())
        return false;
    *m_target = m_compiler;
    return true;
}

void ConfigPreprocessorDialog::OnOK(wxCommandEvent&)
{
    // EndModal requires that the dialog was started with ShowModal. After a refusal the dialog
    // stays open for correction.
    if (AcceptChanges())
        EndModal(wxID_OK);
}

void ConfigPreprocessorDialog::OnBrowseExecutable(wxCommandEvent&)
{
    auto* field = child<wxTextCtrl>(this, kExecutableField);
    // The folder of the current text becomes the start folder only if GetPathKind returns 2 for
    // it; otherwise the request carries an empty one.
    wxString start = GetDirPathNoSlash(field->GetValue());
    if (GetPathKind(m_environment, start) != 2)
        start.clear();
    qzgui::FileChooserRequest request;
    request.parent = this;
    request.message = "Select compiler executable";
    request.defaultDir = start;
    request.wildcard = "*";
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    const wxArrayString chosen = qzgui::ChooseFiles(request);
    // SetValue sends a text event, unlike ChangeValue, so OnTextChanged stores the chosen file in
    // m_compiler and rebuilds the sample. With no choice or a refused name, nothing changes.
    if (!chosen.empty() && AcceptChosenName(this, chosen[0]))
        field->SetValue(chosen[0]);
}

void ConfigPreprocessorDialog::OnBrowseExtraPath(wxCommandEvent&)
{
    // The helper receives the field itself, so a chosen folder does not pass through this handler.
    BrowseFolderForField(this, child<wxTextCtrl>(this, kExtraPathField),
                         "Select the folder to be added to the PATH when executing your compiler's preprocessor",
                         m_environment);
}
