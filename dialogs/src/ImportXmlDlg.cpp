/*
 * Lets the user pick an XMI file, choose classes from it and say where the generated files go.
 * TransferDataToWindow loads the stored settings and either reuses the caller's import session or
 * queues a request for a file; parsing a file creates a new session, whose class names fill the
 * list. OK hands a new session to the caller before the toolkit validates, and
 * TransferDataFromWindow then stores the settings. The session pointer is shared state: it can be
 * dropped while a file is still being parsed, so the code after a parse has to check for that.
 */
#include "dialogs/ImportXmlDlg.hpp"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include "dialog_support.hpp"
#include "dialogs/MessageDialogs.hpp"
#include "dialogs/DisplayFit.hpp"
#include "dialogs/NameListBox.hpp"
#include "dialogs/Validators.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/Events.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/TextField.hpp"
#include "gui_base/UiSeams.hpp"
#include "model/ProjectManager.hpp"
#include "os/OsLib.hpp"
#include "umlimport/DocumentOutput.hpp"
#include "umlimport/XMLImporter.hpp"

using qzgui::dialogs::ToRuntime;
using qzgui::dialogs::ToWx;
using qzgui::dialogs::DefaultCancelRow;
using qzgui::dialogs::FinishControls;
using qzgui::dialogs::GroupBoxSizer;

namespace {

// Configuration key of the last input file; TransferDataToWindow reads it and
// TransferDataFromWindow writes it.
const wxChar* const kXmlFileSetting = wxS("XMLfile");

}  // namespace

// ---- NewProjectFileBase -----------------------------------------------------

NewProjectFileBase::NewProjectFileBase(wxWindow* parent, const wxString& title, long style,
                                       qzrt::ProjectManager* projectManager,
                                       const qzrt::_eHndl<qzrt::Environment>& environment)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style),
      m_projectManager(projectManager), m_environment(environment), m_environmentObject(environment.get())
{
}

// Tests in turn for an empty name, a file already in the project and a file that would be
// overwritten. Each refusal puts the focus back on the name and returns false. The path comes from
// GetNewFilePath, which may work from members, as ImportXMLDlgClass does, so the controls must
// have been transferred before this is called.
bool NewProjectFileBase::CheckNewFile()
{
    wxWindow* nameField = GetFileNameControl();
    // The cast is unchecked: an override of GetFileNameControl must return a text control.
    const wxString name = static_cast<wxTextCtrl*>(nameField)->GetValue();
    if (name.empty()) {
        wxMessageBox(wxS("You must enter a name for the new file!"), GetAppTitle(), wxICON_EXCLAMATION, this);
        nameField->SetFocus();
        return false;
    }
    const wxString path = GetNewFilePath();
    if (!m_projectManager->isNewProjectFile(ToRuntime(path))) {
        wxMessageBox(wxString::Format(wxS("File '%s' already exists in the project, please choose another name!"),
                                      name),
                     GetAppTitle(), wxICON_EXCLAMATION, this);
        nameField->SetFocus();
        return false;
    }
    // Asked last, so the user is not questioned about overwriting a file that the project check
    // refuses anyway.
    if (!ConfirmFileOverwrite(path, *m_environment, this)) {
        nameField->SetFocus();
        return false;
    }
    return true;
}

// ---- Layout -------------------------------------------------------------------

wxSizer* CreateImportXMLControls(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* input = new GroupBoxSizer(wxVERTICAL, parent, wxS("Input settings"));
    top->Add(input, 0, wxEXPAND | wxALL, 5);
    // Controls within a group are children of its static box, so the box and not the dialog is
    // their parent here and in the groups below.
    wxWindow* inputBox = input->GetStaticBox();
    input->Add(new wxStaticText(inputBox, wxID_STATIC, wxS("XML input file - please browse to it...")), 0,
               wxALL, 5);
    auto* inputRow = new wxFlexGridSizer(2, 0, 0);
    inputRow->AddGrowableCol(0);
    inputRow->AddGrowableRow(0);
    input->Add(inputRow, 0, wxEXPAND | wxALL, 5);
    // Read-only, so the user changes the input file only through the chooser, which parses the
    // chosen file at once. The path shown and the class list thus change together.
    inputRow->Add(new qzgui::TextField(inputBox, ID_IMPORT_INPUT_FILE, wxEmptyString, 0, wxTE_READONLY),
                  0, wxEXPAND | wxRIGHT, 5);
    inputRow->Add(new wxButton(inputBox, ID_IMPORT_BROWSE_INPUT, wxS("Browse...")), 0, wxALIGN_CENTER, 0);

    auto* selection = new GroupBoxSizer(wxHORIZONTAL, parent, wxS("Import selection"));
    top->Add(selection, 0, wxEXPAND | wxALL, 5);
    wxWindow* selectionBox = selection->GetStaticBox();
    // The class names are the model's: a long one is shortened in its middle,
    // where names that differ only at their ends stay apart, whole in the
    // tooltip.
    selection->Add(new NameListBox(selectionBox, ID_IMPORT_CLASS_LIST, wxSize(170, 100), wxLB_EXTENDED, 40), 1,
                   wxEXPAND | wxALL, 5);
    auto* choice = new wxBoxSizer(wxVERTICAL);
    selection->Add(choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // wxRB_GROUP starts the group; the next radio button joins it, which makes the two exclude
    // each other.
    choice->Add(new wxRadioButton(selectionBox, ID_IMPORT_SELECTED, wxS("Import selected classes only"),
                                  wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
                0, wxALL, 5);
    choice->Add(new wxRadioButton(selectionBox, ID_IMPORT_ALL, wxS("Import ALL classes")), 0, wxALL, 5);
    choice->Add(20, 40, 0, wxALL, 5);

    auto* output = new GroupBoxSizer(wxVERTICAL, parent, wxS("Output settings"));
    top->Add(output, 0, wxEXPAND | wxALL, 5);
    wxWindow* outputBox = output->GetStaticBox();
    output->Add(new wxStaticText(outputBox, wxID_STATIC,
                                 wxS("Zorvane output directory - enter the path or browse to it...")),
                0, wxALL, 5);
    auto* outputRow = new wxFlexGridSizer(2, 0, 0);
    outputRow->AddGrowableCol(0);
    outputRow->AddGrowableRow(0);
    output->Add(outputRow, 0, wxEXPAND | wxALL, 5);
    outputRow->Add(new qzgui::TextField(outputBox, ID_IMPORT_OUTPUT_DIR), 0,
                   wxEXPAND | wxRIGHT, 5);
    outputRow->Add(new wxButton(outputBox, ID_IMPORT_BROWSE_OUTPUT, wxS("Browse...")), 0, wxALIGN_CENTER, 0);
    auto* file = new wxFlexGridSizer(1, 0, 0);
    file->AddGrowableCol(0);
    output->Add(file, 0, wxEXPAND | wxALL, 5);
    file->Add(new wxStaticText(outputBox, wxID_STATIC, wxS("Common filename:")), 0, wxALL, 5);
    // 90 wide; the toolkit's own height (24 pixels cut the text).
    file->Add(new qzgui::TextField(outputBox, ID_IMPORT_COMMON_NAME, wxEmptyString, 11),
              0, wxEXPAND | wxALL, 5);
    file->Add(new wxCheckBox(outputBox, ID_IMPORT_SEPARATE_FILES,
                             wxS("Create separate file for each class description")),
              0, wxALL, 5);

    top->Add(DefaultCancelRow(parent, wxS("OK")), 0, wxALIGN_CENTER | wxALL, 5);

    return FinishControls(parent, top, callFit, setSizer);
}

// ---- ImportXMLDlgClass --------------------------------------------------------

wxBEGIN_EVENT_TABLE(ImportXMLDlgClass, NewProjectFileBase)
    EVT_BUTTON(ID_IMPORT_BROWSE_INPUT, ImportXMLDlgClass::OnBrowseInputFile)
    EVT_RADIOBUTTON(ID_IMPORT_SELECTED, ImportXMLDlgClass::OnImportSelected)
    EVT_RADIOBUTTON(ID_IMPORT_ALL, ImportXMLDlgClass::OnImportAll)
    EVT_BUTTON(ID_IMPORT_BROWSE_OUTPUT, ImportXMLDlgClass::OnBrowseOutputDir)
    EVT_CHECKBOX(ID_IMPORT_SEPARATE_FILES, ImportXMLDlgClass::OnSeparateFiles)
    EVT_JOB_STEP(JobStepUmlImportDialog, ImportXMLDlgClass::OnSelectInputFile)
    EVT_BUTTON(wxID_OK, ImportXMLDlgClass::OnOK)
    EVT_CLOSE(ImportXMLDlgClass::OnClose)
wxEND_EVENT_TABLE()

ImportXMLDlgClass::ImportXMLDlgClass(wxWindow* parent, ImportSession* callerSession,
                                     qzrt::ProjectManager* projectManager,
                                     const qzrt::_eHndl<qzrt::Environment>& environment)
    : NewProjectFileBase(parent, wxS("Import UML ..."), wxDEFAULT_DIALOG_STYLE, projectManager, environment),
      m_callerSession(callerSession), m_session(callerSession != nullptr ? *callerSession : ImportSession())
{
    // The controls must exist before the validators are attached, since the FindWindow results
    // below are used without a test.
    CreateImportXMLControls(this, true, true);
    // Only the "ALL" button is bound to m_importAll. The other one is its opposite and is switched
    // on by hand in TransferDataToWindow.
    FindWindow(ID_IMPORT_ALL)->SetValidator(wxGenericValidator(&m_importAll));
    FindWindow(ID_IMPORT_OUTPUT_DIR)
        ->SetValidator(PathValidator(&m_outputDir, PATH_OUTPUT_DIRECTORY, &m_projectManager, &m_environmentObject,
                                     wxString(), nullptr));
    FindWindow(ID_IMPORT_COMMON_NAME)->SetValidator(wxGenericValidator(&m_commonFileName));
    FindWindow(ID_IMPORT_SEPARATE_FILES)->SetValidator(wxGenericValidator(&m_separateFiles));
    // For a list box this validator transfers the selected positions, not the texts; GetClassNames
    // turns them back into names.
    FindWindow(ID_IMPORT_CLASS_LIST)->SetValidator(wxGenericValidator(&m_selections));
    FindWindow(ID_IMPORT_INPUT_FILE)
        ->SetValidator(PathValidator(&m_xmlFile, PATH_EXISTING_FILE, &m_projectManager, &m_environmentObject,
                                     wxString(), nullptr));
    FindWindow(ID_IMPORT_INPUT_FILE)->SetFocus();
}

ImportXMLDlgClass::~ImportXMLDlgClass()
{
    DiscardOwnSession();
}

void ImportXMLDlgClass::EnableWindow(int id, bool enable)
{
    FindWindow(id)->Enable(enable);
}

// Lets go of a session created by this dialog but keeps one that is the caller's. The pointer is
// shared, so the importer is destroyed only when nobody else holds it. Calling this repeatedly
// does no harm.
void ImportXMLDlgClass::DiscardOwnSession()
{
    if (m_callerSession == nullptr || m_session != *m_callerSession)
        m_session.reset();
}

// Fills the members first, because the base class copies them into the controls through the
// validators. The enabled states follow from the flags, and only then is the session looked at: a
// missing one leads to a file request, a valid one is shown as it is, and for an outdated one the
// user decides.
bool ImportXMLDlgClass::TransferDataToWindow()
{
    m_xmlFile = ReadConfigString(kXmlFileSetting, L"");
    const auto settings = m_projectManager->getSessionData();
    m_importAll = settings->importAllClasses;
    // The output directory is kept in the setting called xmlInputPath; TransferDataFromWindow
    // writes it to the same place, so both must be changed together. The input file itself is kept
    // under kXmlFileSetting.
    m_outputDir = ToWx(settings->xmlInputPath);
    m_commonFileName = ToWx(settings->outputFileName);
    m_separateFiles = settings->oneFilePerClass;
    if (!NewProjectFileBase::TransferDataToWindow())
        return false;

    // A radio button cannot be switched off on every platform: only the one
    // that is to be on is set.
    static_cast<wxRadioButton*>(FindWindow(m_importAll ? ID_IMPORT_ALL : ID_IMPORT_SELECTED))->SetValue(true);
    EnableWindow(ID_IMPORT_COMMON_NAME, !m_separateFiles);
    EnableWindow(ID_IMPORT_CLASS_LIST, !m_importAll);

    // The chooser is not opened from here, as the dialog is still being initialised; the request
    // is queued instead.
    if (!m_session) {
        RequestInputFile();
        return true;
    }
    if (m_session->checkValidity(ToRuntime(m_xmlFile)) == qzrt::ValidityStatus::Valid) {
        ReadClassNamesFromParser();
        return true;
    }
    // Any answer but Yes keeps the session already there and lists its classes, even though the
    // file no longer matches it.
    if (wxMessageBox(wxS("The current XML file could not be validated against the current XML data (this maybe "
                         "because\nthe XML file has been changed). Do you wish to re-parse the XML input file?"),
                     GetAppTitle(), wxYES_NO | wxICON_QUESTION, this)
        != wxYES) {
        ReadClassNamesFromParser();
        return true;
    }
    if (ParseXMIFile(m_xmlFile)) {
        ReadClassNamesFromParser();
        return true;
    }
    wxMessageBox(wxS("Failed to re-parse the current input file. Please\nchoose a different file..."), GetAppTitle(),
                 wxICON_EXCLAMATION, this);
    RequestInputFile();
    return true;
}

// Switches off whatever makes no sense without a parsed file, then queues the step that opens the
// chooser. SelectAndParseInputFile switches the controls on again after a successful parse.
void ImportXMLDlgClass::RequestInputFile()
{
    EnableWindow(wxID_OK, false);
    EnableWindow(ID_IMPORT_CLASS_LIST, false);
    EnableWindow(ID_IMPORT_SELECTED, false);
    EnableWindow(ID_IMPORT_ALL, false);
    PostJobStep(this, JobStepUmlImportDialog);
}

void ImportXMLDlgClass::OnSelectInputFile(wxCommandEvent&)
{
    // Queued while the dialog was shown; it may have ended since.
    if (!IsModal())
        return;
    // The stored path gives the chooser its default name and filter.
    m_xmlFile = ReadConfigString(kXmlFileSetting, L"");
    SelectAndParseInputFile();
    // Takes over what the field now shows: the new file, or the former text if none was chosen.
    m_xmlFile = static_cast<wxTextCtrl*>(FindWindow(ID_IMPORT_INPUT_FILE))->GetValue();
}

// Repeats until a file has been parsed, the chooser is cancelled or the dialog has ended. A
// refused name or a failed parse leads back to the chooser.
void ImportXMLDlgClass::SelectAndParseInputFile()
{
    auto* inputField = static_cast<wxTextCtrl*>(FindWindow(ID_IMPORT_INPUT_FILE));
    for (;;) {
        wxString folder = GetDirPathNoSlash(wxPathOnly(inputField->GetValue()));
        if (GetPathKind(m_environmentObject, folder) != 2)
            folder.clear();

        // The chooser opens on the filter of the last file's extension.
        wxString extension = wxS("xmi");
        if (!m_xmlFile.empty()) {
            const wxString last = m_xmlFile.AfterLast('.');
            extension = m_xmlFile.Find('.') != wxNOT_FOUND && (last.IsSameAs(wxS("xmi"), false)
                                                                || last.IsSameAs(wxS("xml"), false))
                            ? last
                            : wxString(wxS("*"));
        }
        // The order must match the entries of request.wildcard below, since the position found
        // here is passed on as the filter index.
        const wxString patterns[] = {wxS("*.xmi"), wxS("*.xml"), wxS("*.*")};
        int filterIndex = 0;
        // The first pattern that contains the extension is taken. For model.xml the extension is
        // xml: "*.xmi" does not contain it, "*.xml" does, so the index is 1. Without a last file
        // the extension is xmi and the index 0.
        for (int i = 0; i < 3; ++i)
            if (patterns[i].Contains(extension)) {
                filterIndex = i;
                break;
            }

        qzgui::FileChooserRequest request;
        request.parent = this;
        request.message = wxS("Select XML input file");
        request.defaultDir = folder;
        // The toolkit takes the folder and the name apart: a name with a
        // folder in it is refused with an assertion.
        request.defaultFile = wxFileName(m_xmlFile).GetFullName();
        request.wildcard = wxS("XMI files (*.xmi)|*.xmi|XML files(*.xml)|*.xml|All files|*.*");
        request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
        request.filterIndex = filterIndex;
        const wxArrayString chosen = qzgui::ChooseFiles(request);
        // No choice means giving up: the whole dialog is cancelled, also when the chooser was
        // opened by the Browse button.
        if (chosen.empty()) {
            DiscardSessionAndCancel();
            return;
        }
        // The file's name is kept in the settings and the project, as text:
        // one whose name is not text is refused, and the chooser asked again.
        if (!AcceptChosenName(this, chosen[0]))
            continue;

        // Set before the parse, so that after a failure the next chooser starts in the folder of
        // this file.
        inputField->SetValue(chosen[0]);
        if (ParseXMIFile(chosen[0])) {
            ReadClassNamesFromParser();
            // ParseXMIFile has switched OK off, so it must be switched on again here, after the
            // class list is filled.
            EnableWindow(wxID_OK, true);
            EnableWindow(ID_IMPORT_ALL, true);
            EnableWindow(ID_IMPORT_SELECTED, true);
            // The list is of use only while "selected classes only" is chosen, which may have been
            // restored from the settings.
            EnableWindow(ID_IMPORT_CLASS_LIST,
                         static_cast<wxRadioButton*>(FindWindow(ID_IMPORT_SELECTED))->GetValue());
            return;
        }
        // Ended while the file was read: nothing more to say.
        if (!IsModal())
            return;
        // A failed parse leaves its session in m_session, which is where the error text comes
        // from; the next parse replaces it. Without recorded errors a Yes shows nothing further,
        // and the chooser opens again.
        if (wxMessageBox(wxS("Failed to extract XMI data from the specified file. Do you wish to see the actual "
                             "parser error message?"),
                         GetAppTitle(), wxYES_NO | wxICON_QUESTION, this)
                == wxYES
            && m_session && m_session->getErrors().size() != 0)
            wxMessageBox(ToWx(m_session->worstErrorText()), wxS("XML Parser Error Information"),
                         wxOK | wxICON_INFORMATION, this);
    }
}

// Replaces the dialog's session by a new one filled from the file. True means that the import
// succeeded and that the dialog still holds this very session; a failed session stays in m_session
// for its errors. OK is left disabled, whatever the result.
bool ImportXMLDlgClass::ParseXMIFile(const wxString& path)
{
    DiscardOwnSession();
    // The notice lets events run while the file is read: OK must not end the
    // dialog meanwhile, and whatever ends it must not free the session being
    // filled.
    EnableWindow(wxID_OK, false);
    // This local pointer keeps the importer alive until the function returns, even if EndModal or
    // OnClose resets m_session during the import.
    const std::shared_ptr<qzuml::XMLImporter> session = std::make_shared<qzuml::XMLImporter>(m_environment);
    // Stored before the import starts, so that ending the dialog meanwhile clears it; the
    // comparison at the end notices this.
    m_session = session;

    const wxChar* title = GetAppTitle();
    auto* notice = new ModelessMessageDlg(this, wxS("Parsing XMI input file ..."), title != nullptr ? title : L"",
                                          wxICON_INFORMATION);
    notice->Show();
    bool ok = false;
    session->importFile(ToRuntime(path), qzrt::_eSeq<wchar_t>(), ok);
    notice->Show(false);
    delete notice;
    // The dialog ended (and let its session go) while the file was read.
    return ok && m_session == session;
}

// Empties the list and the names before anything else, so a session without an import leaves no
// classes of an earlier file behind.
void ImportXMLDlgClass::ReadClassNamesFromParser()
{
    if (!QZ_GUI_CHECK("import_xml_dialog", m_session != nullptr))
        return;
    auto* list = static_cast<NameListBox*>(FindWindow(ID_IMPORT_CLASS_LIST));
    list->SetNames(wxArrayString());
    m_classNames.clear();
    // Only a session whose import succeeded has a class list.
    if (!m_session->importedFile)
        return;
    const auto names = m_session->getClassNames();
    // A name holding a control character is listed in the importer's
    // escaped form, on one line; the list keeps the names themselves.
    wxArrayString entries;
    entries.reserve(names.size());
    m_classNames.reserve(names.size());
    // Both arrays get one entry per name in the same order, so a position in the list is also the
    // index of the unescaped name in m_classNames.
    for (int i = 0; i < names.size(); ++i) {
        m_classNames.push_back(ToWx(names.at(i)));
        entries.push_back(ToWx(qzuml::escapedName(names.at(i))));
    }
    list->SetNames(entries);
    // An empty list has no first entry to select.
    if (!list->IsEmpty())
        list->SetSelection(0);
    // The list is as wide as the names now in it need.
    qzgui::FitDialogToDisplay(*this);
}

// Works from the selection of the last transfer, not from the list on screen. With names A, B, C
// and selected positions 0 and 2 the result is A, C; positions outside the current names are
// skipped. Without selectedOnly all names are returned, whatever is selected.
wxArrayString ImportXMLDlgClass::GetClassNames(bool selectedOnly) const
{
    if (!selectedOnly)
        return m_classNames;
    wxArrayString names;
    for (int index : m_selections)
        if (index >= 0 && static_cast<size_t>(index) < m_classNames.size())
            names.push_back(m_classNames[index]);
    return names;
}

// Turns the entered directory into a resolved path ending in a separator. An empty result means
// that it could not be resolved, and GetNewFilePath passes that on as an empty path.
wxString ImportXMLDlgClass::GetOutputFolder() const
{
    wxString folder;
    if (!ResolveDialogPath(PATH_OUTPUT_DIRECTORY, m_outputDir, m_projectManager, *m_environment, folder))
        return wxString();
    return AppendPathSeparator(folder);
}

wxString ImportXMLDlgClass::GetNewFilePath()
{
    const wxString folder = GetOutputFolder();
    if (folder.empty())
        return wxString();
    // The importer forms the path from folder and common name, so that its naming is not repeated
    // here.
    return ToWx(qzuml::XMLImporter::generatedFilePath(ToRuntime(folder), ToRuntime(m_commonFileName),
                                                      *m_environment));
}

// CheckNewFile reads the name from this control and returns the focus to it after a refusal.
wxWindow* ImportXMLDlgClass::GetFileNameControl()
{
    return FindWindow(ID_IMPORT_COMMON_NAME);
}

// The base class validates and fills the members, on which CheckNewFile depends through
// GetNewFilePath. The project's settings are written only once all checks have passed; returning
// false leaves them unchanged and keeps the dialog open.
bool ImportXMLDlgClass::TransferDataFromWindow()
{
    if (!NewProjectFileBase::TransferDataFromWindow())
        return false;
    // Stored ahead of the name check, so the input file is remembered even if the common name is
    // then refused.
    WriteConfigString(kXmlFileSetting, m_xmlFile);
    // The common name matters only when all classes go into one file; with separate files the
    // check is left out.
    if (!m_separateFiles && !CheckNewFile())
        return false;
    // Taken by reference so that the assignments reach the project manager's own slot; makeUnique
    // has to come before the first of them.
    auto& settings = m_projectManager->sessionDataSlot();
    settings.makeUnique();
    settings->importAllClasses = m_importAll;
    settings->xmlInputPath = ToRuntime(m_outputDir);
    settings->outputFileName = ToRuntime(m_commonFileName);
    settings->oneFilePerClass = m_separateFiles;
    return true;
}

void ImportXMLDlgClass::OnBrowseInputFile(wxCommandEvent&)
{
    SelectAndParseInputFile();
}

void ImportXMLDlgClass::OnImportSelected(wxCommandEvent&)
{
    EnableWindow(ID_IMPORT_CLASS_LIST, true);
}

void ImportXMLDlgClass::OnImportAll(wxCommandEvent&)
{
    EnableWindow(ID_IMPORT_CLASS_LIST, false);
}

// With separate files the common name is not used, so its field is disabled; TransferDataToWindow
// sets the same state from the stored flag.
void ImportXMLDlgClass::OnSeparateFiles(wxCommandEvent& event)
{
    EnableWindow(ID_IMPORT_COMMON_NAME, !event.IsChecked());
}

void ImportXMLDlgClass::OnBrowseOutputDir(wxCommandEvent&)
{
    auto* field = static_cast<wxTextCtrl*>(FindWindow(ID_IMPORT_OUTPUT_DIR));
    // The chooser starts where the typed text points: relative text is read
    // from the project folder, as the validator and the generation read it.
    wxString folder;
    // Uses the text in the field, because m_outputDir may still hold the value of the last
    // transfer. Text that cannot be resolved leaves the chooser without a starting folder.
    if (!ResolveDialogPath(PATH_OUTPUT_DIRECTORY, field->GetValue(), m_projectManager, *m_environment, folder))
        folder.clear();
    folder = GetDirPathNoSlash(folder);
    if (GetPathKind(m_environmentObject, folder) != 2)
        folder.clear();
    const wxString chosen =
        qzgui::ChooseDirectory(this, wxS("Select the directory where the new file(s) will be created."), folder,
                               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER);
    // The files generated there join the project, which keeps its names as
    // text: a folder whose name is not text is refused here, before anything
    // is generated into it.
    if (chosen.empty() || !AcceptChosenName(this, chosen))
        return;
    // Only the field changes here; m_outputDir follows when the dialog is transferred.
    field->SetValue(chosen);
}

void ImportXMLDlgClass::OnOK(wxCommandEvent& event)
{
    // Gives a newly parsed session to the caller; one that is already the caller's needs no
    // copying.
    if (m_session && m_callerSession != nullptr && m_session != *m_callerSession) {
        *m_callerSession = m_session;
        // From here on the caller's pointer keeps the session. If validation then refuses the
        // input, a second OK finds m_session empty and skips this block, so the caller keeps what
        // it was given.
        m_session.reset();
    }
    // The dialog's own OK handling validates, transfers and ends it.
    event.Skip();
}

// Skipping the event lets wxDialog carry out the closing itself.
void ImportXMLDlgClass::OnClose(wxCloseEvent& event)
{
    DiscardOwnSession();
    event.Skip();
}

// Needs the dialog to be running modally, as EndModal does; OnSelectInputFile checks this before
// it gets here.
void ImportXMLDlgClass::DiscardSessionAndCancel()
{
    DiscardOwnSession();
    EndModal(wxID_CANCEL);
}

// Any result but OK gives up a session of the dialog's own before the modal loop ends. During a
// parse this is what makes ParseXMIFile return false, while its local pointer keeps the importer
// alive until the import is over.
void ImportXMLDlgClass::EndModal(int retCode)
{
    if (retCode != wxID_OK)
        DiscardOwnSession();
    NewProjectFileBase::EndModal(retCode);
}
