// The main window's commands that create files: a new project, a new source
// file from the templates, Zorvane sources imported from a UML model, and the
// opening of a source's proof or unproven-information output.
#include <memory>
#include <set>
#include <vector>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>

#include "cpp/StdText.hpp"
#include "dialogs/ImportXmlDlg.hpp"
#include "dialogs/MessageDialogs.hpp"
#include "dialogs/NewFileDlg.hpp"
#include "dialogs/NewProjectDlg.hpp"
#include "gui/FileHistory.hpp"
#include "gui/FilesControl.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/UiSeams.hpp"
#include "model/ProjectUtilities.hpp"
#include "umlimport/DocumentOutput.hpp"
#include "umlimport/XMLImporter.hpp"

namespace {

qzrt::_eSeq<wchar_t> seq(const wxString& text)
{
    return qzrt::runtimeString(text.ToStdWstring());
}

wxString text(const qzrt::_eSeq<wchar_t>& value)
{
    return wxString(qzrt::stdWide(value));
}

// The frame is busy from construction to destruction, whichever way the
// command is left.
class BusyScope {
public:
    explicit BusyScope(QzGuiFrame& frame) : m_frame(frame) { m_frame.SetJobRunning(true); }
    ~BusyScope() { m_frame.SetJobRunning(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QzGuiFrame& m_frame;
};

// The folder part of a chosen path, as the chooser's directory.
wxString FolderOf(const wxString& path)
{
    return wxFileName(path).GetPath();
}

}  // namespace

void QzGuiFrame::OnFileNewProject(wxCommandEvent&)
{
    bool jqx = g_supportJqxProjects;
    if (g_supportJqxProjects && g_supportQzProjects) {
        NewProjectDialogClass kindDialog(this);
        kindDialog.Centre(wxBOTH);
        if (kindDialog.ShowModal() != wxID_OK)
            return;
        jqx = kindDialog.m_isJqxProject;
    }
    const wxString wildcard = wxString(GetAppTitle()) + " project files (*.qzp)|*.qzp";

    BusyScope busy(*this);
    SetStatusMessage("Choose project file...");
    if (GetPathKind(m_environment.get(), g_lastProjectDirectory) != 2)
        g_lastProjectDirectory.clear();

    qzgui::FileChooserRequest request;
    request.parent = this;
    request.message = "New Project";
    request.defaultDir = g_lastProjectDirectory;
    request.wildcard = wildcard;
    request.style = wxFD_SAVE;
    // The name is checked before anything is asked about it (the file it
    // would replace, the open project's changes).
    const wxString path = qzgui::ChooseFileToSave(
        request, [this](const wxString& name) { return AcceptProjectPath(this, name, UniqueEnvironment()); },
        ".qzp");
    if (path.empty())
        return;

    if (m_fileHistory != nullptr && m_config != nullptr)
        m_fileHistory->Load(*m_config);

    if (m_projectManager.isProjectOpen()) {
        const int closed = CloseProject();
        if (closed == 1) {
            wxMessageBox("Unable to close current project!", GetAppTitle(), wxICON_EXCLAMATION, this);
            return;
        }
        if (closed != 0)
            return;
    }

    SetStatusMessage("Creating new project file...");
    qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
    qzrt::_eSeq<wchar_t> refusal;
    m_projectManager.newProject(seq(path), jqx, UniqueEnvironment(), result, &refusal);
    if (!qzrt::isErrorResult(result) && m_projectManager.isProjectOpen()) {
        m_projectOpen = true;
        SetTitle(path + " - " + m_baseTitle);
        EnableSettingsCommands(true);
        ReadProjectFile();
        if (m_fileHistory != nullptr && m_config != nullptr)
            m_fileHistory->Save(*m_config);
        SetLastDirectory(FolderOf(path));
    } else {
        const wxString message =
            refusal.size() > 0 ? text(refusal)
                               : WithSystemCause(
                                     wxString::Format("Unable to write project file '%s'!", ShownFileName(path)),
                                     m_projectManager.lastWriteError())
                                     + (m_projectManager.lastWriteDetail().empty()
                                            ? wxString()
                                            : "\n" + wxString(m_projectManager.lastWriteDetail()));
        ShowMessageBox(message, GetAppTitle(), wxICON_EXCLAMATION, this);
    }
}

void QzGuiFrame::CreateAndAddSourceFile(const wxString& startFolder)
{
    BusyScope busy(*this);
    SetStatusMessage("Create new source file...");
    // Without a project there is nothing to add the file to.
    if (!QZ_GUI_CHECK("frame_create", m_projectManager.isProjectOpen()))
        return;

    NewFileDlgClass fileDialog(this);
    if (fileDialog.ShowModal() != wxID_OK)
        return;

    if (startFolder.empty()) {
        if (GetPathKind(m_environment.get(), m_sourceDirectory) != 2)
            m_sourceDirectory.clear();
    } else {
        m_sourceDirectory = startFolder;
    }

    qzgui::FileChooserRequest request;
    request.parent = this;
    request.message = "Save new source file";
    request.defaultDir = m_sourceDirectory;
    request.wildcard = GetSourceFileWildcard(false);
    request.style = wxFD_SAVE;
    // A name already in the project asks for another; any other refusal,
    // made before the question about replacing a file, ends the command.
    for (bool again = true; again;) {
        again = false;
        const wxString path = qzgui::ChooseFileToSave(request, [this, &again](const wxString& name) {
            if (!m_projectManager.isNewProjectFile(seq(name))) {
                ShowMessageBox(wxString::Format("File '%s' is already in the project! Please choose a different "
                                                "filename.",
                                                ShownFileName(name)),
                               GetAppTitle(), wxICON_EXCLAMATION, this);
                again = true;
                return false;
            }
            const qzrt::_eSeq<wchar_t> refusal = qzrt::ProjectManager::fileNameRefusal(seq(name));
            if (refusal.size() == 0)
                return true;
            ShowMessageBox(text(refusal), GetAppTitle(), wxICON_EXCLAMATION, this);
            return false;
        });
        if (path.empty())
            continue;
        bool ok = false;
        qzrt::_eSeq<wchar_t> refusal;
        m_projectManager.createSourceFile(seq(path), seq(fileDialog.m_author),
                                          fileDialog.m_contents != NewFileDlgClass::NoSkeleton,
                                          fileDialog.m_contents == NewFileDlgClass::EntryPoint, UniqueEnvironment(),
                                          ok, &refusal);
        if (ok) {
            SetStatusMessage("New file creation succeeded!");
            if (m_filesControl != nullptr) {
                m_filesControl->ClearSelection();
                m_filesControl->AddFile(path);
            }
            SetLastDirectory(FolderOf(path));
            if (fileDialog.m_openInEditor) {
                wxArrayString files;
                files.Add(path);
                if (!EditFiles(files))
                    wxMessageBox("The file has been created and added to the project, but the editor could not "
                                 "be started",
                                 GetAppTitle(), wxICON_EXCLAMATION, this);
            }
        } else {
            SetStatusMessage("File creation failed!");
            const wxString message = refusal.size() > 0
                                         ? text(refusal)
                                         : wxString::Format("New file '%s' could not be created", ShownFileName(path));
            ShowMessageBox(message, GetAppTitle(), wxICON_EXCLAMATION, this);
        }
    }
}

void QzGuiFrame::OpenRelatedProverOutputFile(bool proof)
{
    if (m_filesControl == nullptr)
        return;
    const wxArrayString selected = m_filesControl->GetSelectedFiles();
    QZ_GUI_CHECK("frame_create", selected.size() == 1);
    if (selected.empty())
        return;
    const qzrt::_eUnion output = m_projectManager.getOutputFileName(seq(selected[0]), proof, UniqueEnvironment());
    if (!QZ_GUI_CHECK("frame_create", static_cast<bool>(output)))
        return;
    const wxString path = text(qzrt::unboxText(output.get()));
    const wxString kind = proof ? "proof" : "unproven";
    SetStatusMessage(wxString::Format("Opening %s file '%s'...", kind, path));
    // The extension of the file's own name: a "." in a folder name is not one.
    const wxString extension = wxFileName(path).GetExt();
    if (OpenDocumentInViewer(path, extension, true))
        SetStatusMessage("Ready");
    else
        SetStatusMessage(wxString::Format("Unable to open %s file '%s' !", kind, path));
}

void QzGuiFrame::OnFilesPopupOpenProof(wxCommandEvent&)
{
    OpenRelatedProverOutputFile(true);
}

void QzGuiFrame::OnFilesPopupOpenUnproven(wxCommandEvent&)
{
    OpenRelatedProverOutputFile(false);
}

namespace {

// A class name as a one-line message shows it between apostrophes: the
// importer's escaped form, naming the member whose name refuses the class.
wxString EscapedClassName(const qzuml::XMLImporter& session, const wxString& name)
{
    return text(session.shownClassName(seq(name)));
}

// "Refused class: 'A\nB'" on a line of its own, naming the chosen classes
// that the importer refuses (for their own names or for a member's); ""
// when there are none.  A long list is cut short.
wxString RefusedClassesLine(const qzuml::XMLImporter& session, const wxArrayString& classes)
{
    constexpr size_t kShown = 5;
    const qzuml::XMLImporter::TextList refusedList = session.refusedClassNames();
    std::set<wxString> refused;
    for (int i = 0; i < refusedList.size(); ++i)
        refused.insert(text(refusedList.at(i)));
    wxString names;
    size_t count = 0;
    for (const wxString& name : classes) {
        if (refused.count(name) == 0)
            continue;
        if (++count > kShown)
            continue;
        if (count > 1)
            names += ", ";
        names += "'" + EscapedClassName(session, name) + "'";
    }
    if (count == 0)
        return wxString();
    wxString line = (count == 1 ? "\nRefused class: " : "\nRefused classes: ") + names;
    if (count > kShown)
        line += wxString::Format(" and %zu more", count - kShown);
    return line;
}

// The warnings of a run (the members it left out, the classes it left out
// of a common file, the types it wrote as "?", the names it wrote other
// than mapped), each once, in the order of their places in the model: line,
// then column (the error set's order).  Files are named without their
// folders.  Its failures have boxes of their own.
std::vector<wxString> RunWarningLines(const qzuml::XMLErrorSet& run)
{
    std::vector<wxString> lines;
    for (int i = 0; i < run.size(); ++i)
        if (run.at(i)->severity() == qzrt::ErrorSeverity::warning)
            lines.push_back(text(run.at(i)->text(true)));
    return lines;
}

// The first of the lines, one a line, and where the others are.
wxString ShownWarningLines(const std::vector<wxString>& lines)
{
    constexpr size_t kShown = 10;
    wxString shown;
    for (size_t i = 0; i < lines.size() && i < kShown; ++i)
        shown += "\n" + lines[i];
    if (lines.size() > kShown)
        shown += wxString::Format("\n... and %zu more: all %zu are listed in the Results window.",
                                  lines.size() - kShown, lines.size());
    return shown;
}

// The notice of an import run: one dialog for the whole run, its text
// following the file being written.  Putting it on screen and drawing a new
// text (letting the GUI handle its events) cost far more than writing a
// small file, so a run of many files shows it only once it has lasted half a
// second, and then redraws it with the newest text at most every tenth of a
// second; a short run shows none.  A run of one long step shows it at once.
class ImportNotice {
public:
    ImportNotice(wxWindow* parent, long delayMs) : m_parent(parent), m_delayMs(delayMs) {}
    ~ImportNotice()
    {
        if (m_notice)
            m_notice->Show(false);
    }
    ImportNotice(const ImportNotice&) = delete;
    ImportNotice& operator=(const ImportNotice&) = delete;

    void Tell(const wxString& message)
    {
        if (!m_notice) {
            if (m_watch.Time() < m_delayMs)
                return;
            m_notice = std::make_unique<ModelessMessageDlg>(m_parent, message, GetAppTitle(), wxICON_INFORMATION);
            m_notice->Show(true);
            m_watch.Start();
            return;
        }
        if (m_watch.Time() < 100)
            return;
        m_notice->SetMessage(message);
        if (wxTheApp != nullptr)
            wxTheApp->Yield(true);
        m_watch.Start();
    }

private:
    wxWindow* m_parent;
    long m_delayMs;
    std::unique_ptr<ModelessMessageDlg> m_notice;
    // Since the run began, then since the notice was last drawn.
    wxStopWatch m_watch;
};

}  // namespace

void QzGuiFrame::OnProjectImportXML(wxCommandEvent&)
{
    BusyScope busy(*this);
    // The dialog resolves the output folder against the open project.
    if (!QZ_GUI_CHECK("frame_create", m_projectManager.isProjectOpen()))
        return;

    ImportXMLDlgClass importDialog(this, &m_importSession, &m_projectManager, m_environment);
    importDialog.Centre(wxBOTH);
    if (importDialog.ShowModal() != wxID_OK || !m_importSession)
        return;

    SetStatusMessage("Importing from XML input file...");
    qzrt::Environment& environment = UniqueEnvironment();
    const wxString folder = importDialog.GetOutputFolder();
    const qzrt::_eSeq<wchar_t> directory = seq(folder);
    const wxArrayString classes = importDialog.GetClassNames(!importDialog.m_importAll);
    // The session stays alive across the dialog's next hand-over.
    const ImportSession session = m_importSession;
    // This run's own errors, whether or not an earlier run had them.
    qzuml::XMLErrorSet run;
    wxArrayString generated;

    if (!importDialog.m_separateFiles) {
        qzuml::TagSet names;
        for (const wxString& name : classes)
            names.insert(seq(name));
        bool ok = false;
        {
            ImportNotice notice(this, 0);
            notice.Tell(wxString::Format("Generating file '%s' ...", importDialog.m_commonFileName));
            session->generateCombinedFile(directory, seq(importDialog.m_commonFileName), names, ok, &run);
        }
        if (ok)
            generated.Add(text(qzuml::XMLImporter::generatedFilePath(directory, seq(importDialog.m_commonFileName),
                                                                     environment)));
        else
            wxMessageBox(wxString::Format("Failed to generate file '%s' for class definitions of all classes "
                                          "described in XML file!",
                                          importDialog.m_commonFileName)
                             + RefusedClassesLine(*session, classes),
                         GetAppTitle(), wxICON_EXCLAMATION, this);
    } else {
        ImportNotice notice(this, 500);
        for (const wxString& name : classes) {
            const wxString path = text(qzuml::XMLImporter::generatedFilePath(directory, seq(name), environment));
            if (path.empty()) {
                // A class name that cannot name a file in the folder.
                wxMessageBox(wxString::Format("Failed to generate file for XML described class '%s'!",
                                              EscapedClassName(*session, name)),
                             GetAppTitle(), wxICON_EXCLAMATION, this);
                continue;
            }
            if (!ConfirmFileOverwrite(path, environment, this)) {
                wxMessageBox(wxString::Format("Skipped creation of file '%s'", path), "UML importer",
                             wxICON_INFORMATION, this);
                continue;
            }
            notice.Tell(wxString::Format("Generating file '%s' ...", path));
            bool ok = false;
            session->generateClassFile(directory, seq(name), ok, &run);
            if (ok)
                generated.Add(path);
            else
                wxMessageBox(wxString::Format("Failed to generate file for XML described class '%s'!",
                                              EscapedClassName(*session, name)),
                             GetAppTitle(), wxICON_EXCLAMATION, this);
        }
    }

    // What was written differs from the model where a name could not be
    // written as it stands: the user is told what and where, every line of
    // it in the Results window, the first ones in a box.
    const std::vector<wxString> warnings = RunWarningLines(run);
    if (!warnings.empty()) {
        wxString listed = "UML import: the generated files differ from the model:\n";
        for (const wxString& line : warnings)
            listed += line + "\n";
        AppendResultsText(listed, false, false);
        wxMessageBox("The generated files differ from the model:" + ShownWarningLines(warnings), GetAppTitle(),
                     wxICON_WARNING, this);
    }

    AddFiles(generated);
    m_sourceDirectory = RemoveTrailingPathSeparator(wxPathOnly(ReadConfigString("XMLfile", L"")));
}
