// The main window's services to the editor and the dialogs: the project's
// files and settings, file permissions and the job's temporary files.
#include <chrono>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/fileconf.h>
#include <wx/stc/stc.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "cpp/StdText.hpp"
#include "editor/UserChoice.hpp"
#include "gui/DialogSeams.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/FileHistory.hpp"
#include "gui/FilesControl.hpp"
#include "gui/ProcessRunner.hpp"
#include "gui/ProjectDiskCheck.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/Events.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/FilePaths.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/OldCopies.hpp"
#include "gui_base/UiSeams.hpp"
#include "model/ProjectUtilities.hpp"
#include "model/SupportCode.hpp"
#include "os/Native.hpp"
#include "os/ReadOpen.hpp"

using qzrt::runtimeString;
using qzrt::stdWide;

// Returns an empty list when no project is open, so a caller can loop over the result without
// testing for one. The names keep the order the project manager gives them.
std::vector<wxString> QzGuiFrame::GetProjectFileNames() const
{
    std::vector<wxString> names;
    if (!m_projectManager.isProjectOpen())
        return names;
    const qzrt::_eSeq<qzrt::_eSeq<wchar_t>> files = m_projectManager.getProjectFileNames();
    names.reserve(files.size());
    for (int i = 0; i < files.size(); ++i)
        names.emplace_back(stdWide(files.at(i)));
    return names;
}

// The project's own include folders come first and the compiler's are appended, so a search that
// takes the first match prefers the project's. With no project open, or one that isJqxProject()
// rejects, the list is empty and even the compiler's folders are left out.
std::vector<wxString> QzGuiFrame::GetHeaderSearchDirs() const
{
    std::vector<wxString> dirs;
    if (!m_projectManager.isProjectOpen() || !m_projectManager.isJqxProject())
        return dirs;
    // Empty pieces are kept: the caller skips them.
    wxArrayString pieces = wxSplit(wxString(stdWide(m_projectManager.getIncludeDirs())), '\n', '\0');
    // The separator is a newline and the escape character passed to wxSplit is NUL, which switches
    // escaping off: a backslash in a folder name stays as it is. For example "inc\nlib" gives the
    // two pieces "inc" and "lib".
    dirs.assign(pieces.begin(), pieces.end());
    dirs.insert(dirs.end(), m_compilerDefinition.IncludeDirs.begin(),
                m_compilerDefinition.IncludeDirs.end());
    return dirs;
}

int QzGuiFrame::GetSourceTabWidth() const
{
    return m_projectManager.getOptionInt(qzrt::OptionId::SetSrcTabWidth);
}

// The flag reads the other way round from the method's name: false makes the file writable, true
// makes it read-only. The result tells whether the change succeeded. Unlike UniqueEnvironment(),
// this method does not create a missing environment but fails without touching the file.
bool QzGuiFrame::SetFileWritable(const wxString& path, bool makeReadOnly)
{
    if (!m_environment)
        return false;
    const qzrt::_eSeq<wchar_t> file = runtimeString(path.ToStdWstring());
    qzrt::FileError::_eEnum err = qzrt::FileError::success;
    // The stats are used for nothing but this test: a path that cannot be looked up fails here,
    // before a change of permissions is tried.
    qzrt::_eHndl<qzrt::FileStats> stats = qzrt::FileStats::ofPath(*m_environment, file, err);
    if (!stats || err != qzrt::FileError::success)
        return false;
    // The set starts empty and gains at most the write attribute, so setPermissions gets either
    // nothing (read-only) or write. No attribute of the file's present state is carried over.
    qzrt::FileAttributes attributes;
    if (!makeReadOnly)
        attributes = qzrt::attributesWith(attributes, qzrt::FileAttribute::write);
    qzrt::FilePath::setPermissions(*m_environment, file, attributes, err);
    return err == qzrt::FileError::success;
}

bool QzGuiFrame::EditorHasAnnotation(const wxString& path, int line) const
{
    return m_editorNotebook != nullptr && m_editorNotebook->HasAnnotationAt(path, line);
}

// wxWidgets creates the file as well as choosing its name, so a successful call leaves a file on
// disk that somebody must delete. An empty result means that none could be created.
wxString QzGuiFrame::CreateTempFileName(const wxString& prefix)
{
    wxString name;
    {
        // Keeps wxWidgets from reporting a failure in a log window; the caller learns of it by the
        // empty name. The block ends the silence straight after the call, so later log messages
        // appear as usual.
        wxLogNull quiet;
        name = wxFileName::CreateTempFileName(prefix);
    }
    // Just names of files that were created are recorded, so m_tempFiles holds no empty entry
    // after a failure.
    if (!name.empty())
        m_tempFiles.push_back(name);
    return name;
}

// ---- Opening, saving and closing projects -----------------------------------

namespace {

wxString fromSeq(const qzrt::_eSeq<wchar_t>& text)
{
    return wxString(stdWide(text));
}

qzrt::_eSeq<wchar_t> toSeq(const wxString& text)
{
    return runtimeString(text.ToStdWstring());
}

// The part before the bar is the text shown in the file dialog, the part after it is the filter.
// Both the open and the save dialog use this string.
wxString projectWildcard()
{
    return wxString(GetAppTitle()) + " project files (*.qzp)|*.qzp";
}

// The message for a failed save of the project file: `message`, or, when the
// file was written but could not be looked at afterwards, a message that
// says so; each with the system's reason.
wxString projectWriteFailure(const qzrt::ProjectManager& manager, const wxString& message)
{
    // This case replaces the caller's message altogether: the content did reach the disk, so a
    // text such as "Unable to write" would be wrong. The project still counts as unsaved because
    // the state to compare later checks with is unknown.
    if (manager.lastSaveWrittenUnchecked())
        return WithSystemCause(wxString::Format("The project file '%s' was written, but its state on disk could "
                                                "not be read afterwards; the project still counts as unsaved.",
                                                ShownFileName(fromSeq(manager.getProjectFilePath()))),
                               manager.lastWriteError());
    wxString text = WithSystemCause(message, manager.lastWriteError());
    // The detail goes on a line of its own below the system's reason, and an empty one adds no
    // blank line.
    if (!manager.lastWriteDetail().empty())
        text += "\n" + wxString(manager.lastWriteDetail());
    return text;
}

// The questions about a project file another program changed (the answers
// are those of the editor's questions: 2 do, 8 leave, 16 cancel).
const qzgui::UserChoiceRequest& changedProjectQuestion()
{
    // ChoiceSkip stands for Overwrite here, so both callers take it as leave to write the file,
    // and ChoiceDo as a reload. The static object is built at the first call, and the reference
    // returned stays valid until the program ends.
    static const qzgui::UserChoiceRequest request{
        L"Modified project also changed on disk",
        L"The project file \"$filename\" was changed outside of the program. Reload the project from disk, "
        L"or overwrite the file with this window's project?",
        L"If you reload the project, this window's unsaved changes to it will be lost! If you overwrite the "
        L"file, the changes made to it outside of the program will be lost.",
        {{L"Reload", qzgui::ChoiceDo, 0, 0},
         {L"Overwrite", qzgui::ChoiceSkip, 0, 0},
         {L"Cancel", qzgui::ChoiceCancel, 0, 1},
         {},
         {}}};
    return request;
}

// Asked when the window has no unsaved changes, so neither answer can lose work done here. The
// caller compares with ChoiceDo alone: closing the question in another way counts as "Don't
// reload".
const qzgui::UserChoiceRequest& reloadCleanProjectQuestion()
{
    static const qzgui::UserChoiceRequest request{
        L"Project file changed on disk",
        L"Reload the project \"$filename\" which was modified outside of the program?",
        L"This window has no unsaved changes to the project. You may keep the project as it is shown here or "
        L"reload its new version.",
        {{L"Reload", qzgui::ChoiceDo, 0, 1}, {L"Don't reload", qzgui::ChoiceSkip, 0, 0}, {}, {}, {}}};
    return request;
}

wxFileName projectFileName(const qzrt::ProjectManager& manager)
{
    return wxFileName(fromSeq(manager.getProjectFilePath()));
}

// A check of the project file is asking: an activation meanwhile (by the
// question itself) starts no second one.
bool g_projectCheckRunning = false;

// Sets g_projectCheckRunning for as long as a check lives and clears it on every way out, early
// returns included. Guards may nest: the inner one finds the flag already set, notes that it is
// not the outer one, and leaves the flag alone when it ends.
class ProjectCheckGuard {
public:
    // The initialiser reads the flag before the body sets it. Were the order turned round, every
    // guard would take itself for an inner one and the flag would stay set, ending all checks on
    // activation.
    ProjectCheckGuard() : m_outer(!g_projectCheckRunning) { g_projectCheckRunning = true; }
    ~ProjectCheckGuard()
    {
        if (m_outer)
            g_projectCheckRunning = false;
    }
    // A copy of the outer guard would also hold m_outer as true and would clear the flag at its
    // own end, while the check was still running.
    ProjectCheckGuard(const ProjectCheckGuard&) = delete;
    ProjectCheckGuard& operator=(const ProjectCheckGuard&) = delete;

private:
    bool m_outer;
};

// Looks through all top-level windows of the program, not just the children of the frame. Dialogs
// shown without ShowModal() do not count, since the user can work in the main window beside them.
bool modalDialogOpen()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
            return true;
    return false;
}

// What the project path names when it is there but no regular file (a FIFO,
// a folder, a device), in words; empty otherwise.
wxString notRegularKind(const wxString& path)
{
    std::string bytes;
    struct stat st;
    // The order of the tests matters: stat needs the converted name, and st holds a value only
    // after stat succeeded. A name that cannot be converted or a missing file therefore gives an
    // empty text, just like a regular file. stat follows symbolic links, so a link to a regular
    // file passes as regular.
    if (!qzrt::native::toMultibyte(path.ToStdWstring(), bytes) || ::stat(bytes.c_str(), &st) != 0
        || S_ISREG(st.st_mode))
        return wxString();
    return wxString::FromUTF8(qzrt::native::notRegularText(st.st_mode));
}

// Reads the project again from its file into the window.  A file that cannot
// be read keeps the window's project as it was, with a message.
bool reloadProject(QzGuiFrame& frame)
{
    qzrt::Environment& environment = frame.UniqueEnvironment();
    // The file is read into a second manager, and the frame's own one is replaced only once that
    // has worked. Reopening in place would leave the window without its project when the file
    // turns out to be unreadable.
    qzrt::ProjectManager fresh = frame.m_projectManager;
    qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
    fresh.reopenProject(environment, result);
    const wxString path = fromSeq(frame.m_projectManager.getProjectFilePath());
    if (qzrt::isErrorResult(result) || !fresh.isProjectOpen()) {
        const wxString kind = notRegularKind(path);
        // The cause is chosen from the most definite to the vaguest: a path that is no regular
        // file, then a format that is too new, then general damage. The %s stays in each text
        // until the Format call below puts the file name in.
        wxString message = !kind.empty()
                               ? "Project file '%s' cannot be reloaded: it is " + kind
                                     + "! The project stays as it is in this window."
                           : result == qzrt::PmResult::FileNotDeserializable
                               ? wxString("Project file '%s' was created with a newer, incompatible version of this "
                                          "product, and cannot be reloaded! The project stays as it is in this "
                                          "window.")
                               : wxString("Project file '%s' cannot be reloaded: it is either corrupted or is not a "
                                          "valid project file! The project stays as it is in this window.");
        ShowMessageBox(wxString::Format(message, ShownFileName(path)), GetAppTitle(), wxICON_EXCLAMATION, &frame);
        return false;
    }
    frame.m_projectManager = fresh;
    // ReadProjectFile() only adds nodes. Without this step, files that the reloaded project no
    // longer has would stay in the tree.
    if (frame.m_filesControl != nullptr)
        frame.m_filesControl->Clear();
    frame.ReadProjectFile();
    // The project's sources may be others now (find next in files walks
    // them).
    if (wxTheApp != nullptr) {
        // ProcessEvent runs the handlers before it returns, so whoever walks the project's files
        // has heard of the new list before the settings are validated.
        wxCommandEvent changed(QZ_EVT_PROJECT_FILES_CHANGED, 0);
        wxTheApp->ProcessEvent(changed);
    }
    frame.ValidateProjectSettings();
    // Has to follow ValidateProjectSettings(), which ends by setting the status text to "Ready"
    // and would wipe this message.
    frame.SetStatusMessage("Project reloaded from disk.");
    frame.UpdateMenusAndToolbars();
    return true;
}

// Writes the window's project over a file the user chose to overwrite.
void writeProjectNow(QzGuiFrame& frame)
{
    // Asks nothing about changes on disk; both callers have settled that question before. A second
    // check here would ask the user twice.
    qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
    frame.m_projectManager.saveProject(frame.UniqueEnvironment(), result);
    if (qzrt::isErrorResult(result)) {
        frame.SetStatusMessage("Failed to save project!");
        wxMessageBox(projectWriteFailure(frame.m_projectManager, "Unable to write the project file"),
                     GetAppTitle(), wxICON_EXCLAMATION, &frame);
    } else {
        frame.SetStatusMessage("Project saved OK!");
    }
    // Runs after success and failure alike, since a failed save may also have changed what the
    // manager reports about the project.
    frame.UpdateMenusAndToolbars();
}

}  // namespace

// Decides whether the project file may be written but does not write it: on `write` the caller
// saves. `reloaded` means the user gave up the window's changes, `cancelled` that neither side is
// to be touched. With no project open there is nothing to protect and the answer is `write`. With
// reloadIntoWindow false a reload is merely agreed to, not carried out.
ProjectWriteDecision ConfirmProjectFileWrite(QzGuiFrame& frame, bool reloadIntoWindow)
{
    qzrt::ProjectManager& manager = frame.m_projectManager;
    if (!manager.isProjectOpen())
        return ProjectWriteDecision::write;
    // The flag is set but not tested: a save the user asked for must not be turned away. It keeps
    // CheckProjectFileOnDisk() from asking a second time when the question below takes and returns
    // the focus.
    ProjectCheckGuard guard;
    switch (manager.checkProjectFile(frame.UniqueEnvironment())) {
    case qzrt::ProjectFileState::unchanged:
    // A deleted file holds no foreign changes that a save could destroy, so it needs no question.
    case qzrt::ProjectFileState::deleted:
        return ProjectWriteDecision::write;
    case qzrt::ProjectFileState::changed:
    // A change the user has already chosen to keep the window's project over is asked about again
    // here, because a save would now destroy it. CheckProjectFileOnDisk() stays silent in this
    // state.
    case qzrt::ProjectFileState::changedKept:
        break;
    }
    switch (qzgui::RequestUserChoice(nullptr, &frame, changedProjectQuestion(), projectFileName(manager))) {
    case qzgui::ChoiceSkip:
        return ProjectWriteDecision::write;
    case qzgui::ChoiceDo:
        // With reloadIntoWindow false the first operand settles the test and the file is not read.
        // CloseProject() uses this, as the project is about to leave the window anyway.
        if (!reloadIntoWindow || reloadProject(frame))
            return ProjectWriteDecision::reloaded;
        // The file could not be read: nothing is written over it.
        return ProjectWriteDecision::cancelled;
    // Covers every answer other than the two above, so closing the question in an unforeseen way
    // leads to no write.
    default:
        manager.keepProjectOverDisk(frame.UniqueEnvironment());
        return ProjectWriteDecision::cancelled;
    }
}

// Compares the open project with its file and lets the user settle a difference. Without unsaved
// changes the choice is to reload or to keep; with them it is to reload, overwrite or keep.
// reloadUnchangedSilently drops the question in the first case alone: unsaved changes are not
// thrown away without asking.
void CheckProjectFileOnDisk(QzGuiFrame& frame, bool reloadUnchangedSilently)
{
    qzrt::ProjectManager& manager = frame.m_projectManager;
    // A job (or a batch between its configurations) works on the project,
    // and a dialog open over the window may (the settings dialog holds it):
    // the check waits for the job's end or the next activation.
    if (g_projectCheckRunning || !manager.isProjectOpen() || frame.m_jobActive || frame.m_invocationSet
        || manager.isBatchActive() || (frame.m_processRunner != nullptr && frame.m_processRunner->IsRunning())
        || modalDialogOpen())
        return;
    ProjectCheckGuard guard;
    qzrt::Environment& environment = frame.UniqueEnvironment();
    switch (manager.checkProjectFile(environment)) {
    case qzrt::ProjectFileState::unchanged:
    case qzrt::ProjectFileState::changedKept:
        return;
    case qzrt::ProjectFileState::deleted:
        // Comes before the message box, which blocks, so that the menus already match the
        // project's state while the box is open.
        frame.UpdateMenusAndToolbars();
        ShowMessageBox(wxString::Format("The project file '%s' was deleted outside of the program. The project "
                                        "stays open in this window, and its next save writes the file again.",
                                        ShownFileName(fromSeq(manager.getProjectFilePath()))),
                       GetAppTitle(), wxICON_EXCLAMATION, &frame);
        return;
    case qzrt::ProjectFileState::changed:
        break;
    }
    // No work is lost by reloading here, which is why this case may go without a question. If the
    // question is refused, the manager is told that the window's version is kept.
    if (!manager.isProjectChanged()) {
        if (reloadUnchangedSilently
            || qzgui::RequestUserChoice(nullptr, &frame, reloadCleanProjectQuestion(), projectFileName(manager))
                   == qzgui::ChoiceDo) {
            reloadProject(frame);
        } else {
            manager.keepProjectOverDisk(environment);
        }
        return;
    }
    switch (qzgui::RequestUserChoice(nullptr, &frame, changedProjectQuestion(), projectFileName(manager))) {
    case qzgui::ChoiceDo:
        // The result can be ignored: after a failure reloadProject() has shown its message and
        // left the project as it was.
        reloadProject(frame);
        break;
    case qzgui::ChoiceSkip:
        // Writes directly rather than by way of ConfirmProjectFileWrite(), which would find the
        // same change and put the same question again.
        writeProjectNow(frame);
        break;
    default:
        manager.keepProjectOverDisk(environment);
        break;
    }
}

// Makes the environment at first use, so the reference returned is valid even if nothing has set
// m_environment before. Code that passes the handle itself on, such as OnProjectConfigurations(),
// calls this first so that the handle is not empty.
qzrt::Environment& QzGuiFrame::UniqueEnvironment()
{
    if (!m_environment)
        m_environment = qzrt::_eHndl<qzrt::Environment>(new qzrt::Environment(L"qzgui"));
    m_environment.makeUnique();
    return *m_environment;
}

// Used before a file dialog opens, to drop a remembered folder that has gone in the meantime. An
// empty path is answered without asking the file system.
bool QzGuiFrame::IsExistingDirectory(const wxString& path)
{
    if (path.empty())
        return false;
    qzrt::FileError::_eEnum err = qzrt::FileError::success;
    qzrt::_eHndl<qzrt::FileStats> stats = qzrt::FileStats::ofPath(UniqueEnvironment(), toSeq(path), err);
    return qzrt::statResultOf(stats.get()) == qzrt::StatResult::Directory;
}

// Returns 0 when the project is open, 1 when it could not be opened or the current one not be
// closed, and 2 when the user cancelled the closing. The current project is closed before the new
// file is read, so a failure after that leaves the window with no project. OnRecentProject()
// relies on telling 1 from 2.
int QzGuiFrame::OpenProjectFile(const wxString& path)
{
    // A name the project cannot keep is refused before the open project is
    // closed (and asked about).
    if (!AcceptProjectPath(this, path, UniqueEnvironment()))
        return 1;
    if (m_projectManager.isProjectOpen()) {
        int closed = CloseProject();
        if (closed == 1) {
            wxMessageBox("Unable to close current project!", GetAppTitle(), wxICON_EXCLAMATION, this);
            return 1;
        }
        // A 2 from CloseProject() is the user's own Cancel, so it is passed on without a message.
        if (closed != 0)
            return closed;
    }
    // Reads the stored list again first, because ReadProjectFile() adds this project to it and the
    // Save() below writes the list back.
    if (m_fileHistory != nullptr && m_config != nullptr)
        m_fileHistory->Load(*m_config);

    // A save of the project that was cut off may have left its old content.
    qzgui::OfferOldCopies(this, path, [this](const wxString& copy) {
        if (m_editorNotebook != nullptr)
            m_editorNotebook->OpenFile(copy, true);
    });
    // Taken only after the closing and the offer of old copies, both of which may run code that
    // uses the environment.
    qzrt::Environment& environment = UniqueEnvironment();
    qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
    qzrt::_eSeq<wchar_t> refusal;
    m_projectManager.openProject(toSeq(path), environment, result, &refusal);
    // A warning leaves the project open in the manager: it counts as opened.
    if (qzrt::isErrorResult(result) || !m_projectManager.isProjectOpen()) {
        wxString message;
        const wxString kind = notRegularKind(path);
        // Tests go from plain to uncertain: a missing file first, then one that is not regular,
        // then the manager's result. A missing file would otherwise be reported as corrupted.
        if (!qzrt::FilePath::exists(environment, toSeq(path)))
            message = "Project file '%s' not found";
        else if (!kind.empty())
            message = "Project file '%s' cannot be opened: it is " + kind + "!";
        else if (result == qzrt::PmResult::FileNotDeserializable)
            message = "Project file '%s' was created with a newer, incompatible version of this "
                      "product, and cannot be opened!";
        else
            message = "Project file '%s' is either corrupted or is not a valid project file!";
        // A name the project cannot keep: the refusal names the file itself.
        message = refusal.size() > 0 ? wxString(stdWide(refusal)) : wxString::Format(message, ShownFileName(path));
        ShowMessageBox(message, GetAppTitle(), wxICON_EXCLAMATION, this);
        return 1;
    }
    SetTitle(path + " - " + m_baseTitle);
    EnableSettingsCommands(true);
    ReadProjectFile();
    // Must follow ReadProjectFile(), which puts the project into the list; saved earlier, the list
    // would lack it.
    if (m_fileHistory != nullptr && m_config != nullptr)
        m_fileHistory->Save(*m_config);
    // Set only when everything that could refuse the project is past. The output handlers check
    // this flag when text of a tool arrives.
    m_projectOpen = true;
    ValidateProjectSettings();
    return 0;
}

// Fills the window from the project the manager holds; it does not read the file itself. Files are
// added to the tree without emptying it, so the caller must have cleared it: CloseProject() does
// this before an opening, reloadProject() for a reload.
void QzGuiFrame::ReadProjectFile()
{
    SetStatusMessage("Reading project file...");
    QZ_GUI_CHECK("frame_project", m_projectManager.isProjectOpen());
    m_projectManager.normaliseOptions();
    if (m_filesControl != nullptr) {
        // Stops repainting while the nodes go in, which would otherwise flicker and be slow for a
        // large project. Each Freeze() needs its Thaw(), so no return may be put between them.
        m_filesControl->Freeze();
        const qzrt::_eSeq<qzrt::_eSeq<wchar_t>> files = m_projectManager.getProjectFileNames();
        for (int i = 0; i < files.size(); ++i)
            m_filesControl->AddFileNode(fromSeq(files.at(i)), true);
        // Each folder sorted once instead of after every insertion.
        m_filesControl->SortAllFolders();
        m_filesControl->ExpandAllAndSelectProject();
        m_filesControl->Thaw();
        m_filesControl->SetFocus();
    }
    ReSyncConfigurationListBox();
    // Changes the list in memory only. OpenProjectFile() saves it afterwards; a reload does not.
    if (m_fileHistory != nullptr)
        m_fileHistory->AddFileToHistory(fromSeq(m_projectManager.getProjectFilePath()));
}

void QzGuiFrame::FinishJobStoppedByClose()
{
    // The job's own ending (moved files, batch), then the window is idle
    // and the temporary files are gone.
    EndJobForProjectClose();
    SetJobRunning(false);
}

// The caller must have made sure that m_processRunner exists, as it is used here without a test.
// False means the kill failed: the job then goes on, and none of its state has been changed.
bool QzGuiFrame::EndChildForClose()
{
    if (!m_processRunner->Kill())
        return false;
    // Whatever the killed child still delivers is dropped by its serial
    // number; a later child is not affected.
    m_processRunner->WaitUntilReaped(std::chrono::seconds(2));
    // OutputAbandoned() compares this number with that of each event. Output still queued from the
    // killed child is then dropped, and its end marker frees the runner without starting the timer
    // for the next job step. The number is stored before the job is finished, so nothing delivered
    // in between is taken for live output.
    m_stoppedByClose = m_processRunner->GetSerial();
    FinishJobStoppedByClose();
    return true;
}

// Returns 0 when the project is closed or none was open, 1 when something failed, and 2 when the
// user cancelled. Everything that can stop the closing comes first: editors, running child,
// unsaved project. The window is emptied only after that, so a return of 1 or 2 leaves the project
// open, though editors may be closed and a job ended by then.
int QzGuiFrame::CloseProject()
{
    if (m_projectManager.isProjectOpen()) {
        if (m_editorNotebook != nullptr && !m_editorNotebook->CloseAll())
            return 2;
        SetStatusMessage("Checking exit conditions...");
        // EndChildForClose() is reached only if a child runs. When OnClose() or OnRecentProject()
        // has ended it already, this test passes it by; a kill that failed there is tried once
        // more.
        if (m_processRunner != nullptr && m_processRunner->IsRunning() && !EndChildForClose()) {
            SetStatusMessage("The tool is currently running and could not be terminated - "
                             "please wait until it terminates by itself");
            return 1;
        }
        if (m_projectManager.isProjectChanged()) {
            int answer = wxMessageBox(
                "Project file has not been saved since last change. Do you wish to save it "
                "before closing the project?",
                GetAppTitle(), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
            if (answer == wxYES) {
                // Reload gives up this window's changes: there is nothing
                // left to save before closing.
                const ProjectWriteDecision decision = ConfirmProjectFileWrite(*this, false);
                if (decision == ProjectWriteDecision::cancelled) {
                    SetJobRunning(false);
                    return 2;
                }
                // Stays Success when the decision was `reloaded`. For example, answering Yes here
                // and then Reload writes nothing, passes the error test below and goes on to
                // close, leaving the other program's version on disk.
                qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
                if (decision == ProjectWriteDecision::write)
                    m_projectManager.saveProject(UniqueEnvironment(), result);
                if (qzrt::isErrorResult(result)) {
                    // Readable while the message box is open; the text set after the box is the
                    // one that remains.
                    SetStatusMessage("Failed to save project!");
                    wxMessageBox(projectWriteFailure(m_projectManager, "Unable to write the project!"),
                                 GetAppTitle(), wxICON_EXCLAMATION, this);
                    SetStatusMessage("Failed to close project!");
                    return 1;
                }
            } else if (answer != wxNO) {
                // Cancel, Escape or the close box keep the project.
                SetJobRunning(false);
                return 2;
            }
        }
        SetStatusMessage("Closing project...");
        m_projectManager.closeProject();
        if (m_filesControl != nullptr)
            m_filesControl->Clear();
        if (auto* choice = wxDynamicCast(FindWindow(IdConfigurationChoice), wxChoice))
            choice->Clear();
        // Skipped when the window is already empty, since ClearResults() also removes the editor's
        // annotations and empties the text in pieces.
        if (!m_resultsCleared)
            ClearResults();
        EnableSettingsCommands(false);
        SetTitle(m_baseTitle);
        SetStatusMessage("Closed project OK!");
    }
    // Stands outside the test above, so the flag is also cleared when the manager had no project
    // open.
    m_projectOpen = false;
    return 0;
}

// Marks the window as busy for the length of the save and its questions. All three decisions meet
// at the end, so the mark is taken back whatever the user answers.
void QzGuiFrame::OnFileSaveProject(wxCommandEvent&)
{
    SetJobRunning(true);
    SetStatusMessage("Saving project file...");
    switch (ConfirmProjectFileWrite(*this)) {
    case ProjectWriteDecision::write:
        writeProjectNow(*this);
        break;
    // reloadProject() has already set the status text and the menus, so nothing is left to do or
    // to write.
    case ProjectWriteDecision::reloaded:
        break;
    case ProjectWriteDecision::cancelled:
        SetStatusMessage("Project not saved.");
        break;
    }
    SetJobRunning(false);
}

// Returns true only if the file was written. Cancelling the file dialog and a failed save both
// give false, and both pass the reset of the running state at the end.
bool QzGuiFrame::SaveProjectAs()
{
    wxString name, extension;
    // Takes the file's own name without its folder: "/work/demo.qzp" proposes "demo.qzp". The next
    // line joins the dot only to a real extension, or "demo" would be proposed as "demo.".
    wxFileName::SplitPath(fromSeq(m_projectManager.getProjectFilePath()), nullptr, &name, &extension);
    wxString defaultName = extension.empty() ? name : name + "." + extension;

    SetJobRunning(true);
    SetStatusMessage("Choose name to save project file as...");
    // With an empty value the dialog picks its own starting folder instead of being sent to one
    // that no longer exists.
    if (!IsExistingDirectory(g_lastProjectDirectory))
        g_lastProjectDirectory.clear();
    qzgui::FileChooserRequest request;
    request.parent = this;
    request.message = "Save project as";
    request.defaultDir = g_lastProjectDirectory;
    request.defaultFile = defaultName;
    request.wildcard = projectWildcard();
    request.style = wxFD_SAVE;
    // The name is checked before anything is asked about it.
    // A name that is the project's own file, or a file open in an editor,
    // is checked as a save checks it: another program's change there is
    // asked about before the question about overwriting a file.
    const wxString path = qzgui::ChooseFileToSave(
        request,
        [this](const wxString& name) {
            // False from this function refuses the name. A path the project cannot keep is refused
            // before any question about its content is put.
            if (!AcceptProjectPath(this, name, UniqueEnvironment()))
                return false;
            const wxString own = fromSeq(m_projectManager.getProjectFilePath());
            // FindSameFile() gives an index into the list, and the list has one entry, so 0 means
            // the project's own file and a negative value another one. If the user then chooses
            // Reload, the window takes the version on disk and the name is refused, as there is
            // nothing left to save over it.
            if (qzgui::FindSameFile(name, {own}) >= 0)
                return ConfirmProjectFileWrite(*this, true) == ProjectWriteDecision::write;
            return m_editorNotebook == nullptr || m_editorNotebook->ConfirmSaveOver(nullptr, name);
        },
        ".qzp");

    bool saved = false;
    if (!path.empty()) {
        if (m_fileHistory != nullptr && m_config != nullptr)
            m_fileHistory->Load(*m_config);
        SetStatusMessage("Saving project file under new name...");
        qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
        qzrt::_eSeq<wchar_t> refusal;
        m_projectManager.saveProjectAs(toSeq(path), UniqueEnvironment(), result, &refusal);
        if (qzrt::isErrorResult(result)) {
            SetStatusMessage("Failed to save project!");
            // A refusal names the reason the path was turned down before writing, so it goes ahead
            // of the general text about a failed write.
            ShowMessageBox(refusal.size() > 0
                               ? wxString(stdWide(refusal))
                               : projectWriteFailure(
                                     m_projectManager,
                                     wxString::Format("Unable to write the project file as '%s'!",
                                                      ShownFileName(path))),
                           GetAppTitle(), wxICON_EXCLAMATION, this);
        } else {
            SetStatusMessage("Project saved OK!");
            SetTitle(path + " - " + m_baseTitle);
            if (m_fileHistory != nullptr && m_config != nullptr) {
                // The new path is asked from the manager, which holds it after the save. The list
                // was loaded again before saving, so this entry is added to its stored state.
                m_fileHistory->AddFileToHistory(fromSeq(m_projectManager.getProjectFilePath()));
                m_fileHistory->Save(*m_config);
            }
            saved = true;
        }
    }
    SetJobRunning(false);
    return saved;
}

void QzGuiFrame::OnFileSaveProjectAs(wxCommandEvent&)
{
    SaveProjectAs();
}

void QzGuiFrame::OnFileOpenProject(wxCommandEvent&)
{
    SetJobRunning(true);
    SetStatusMessage("Choose project file...");
    if (!IsExistingDirectory(g_lastProjectDirectory))
        g_lastProjectDirectory.clear();
    qzgui::FileChooserRequest request;
    request.parent = this;
    request.message = "Open project";
    request.defaultDir = g_lastProjectDirectory;
    request.wildcard = projectWildcard();
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    wxArrayString chosen = qzgui::ChooseFiles(request);
    // The folder is remembered only after the project has opened, so a failed or cancelled attempt
    // does not move the next dialog elsewhere.
    if (!chosen.empty() && OpenProjectFile(chosen[0]) == 0)
        SetLastDirectory(wxFileName(chosen[0]).GetPath());
    SetJobRunning(false);
}

// Opens an entry of the list of recent projects. A running job is stopped first if the user
// agrees; an entry that cannot be opened is removed from the list, after a question if its file
// still exists.
void QzGuiFrame::OnRecentProject(wxCommandEvent& event)
{
    if (m_fileHistory == nullptr)
        return;
    // The menu identifiers follow one another from wxID_FILE1, so wxID_FILE1 + 2 gives entry 2. An
    // identifier below the first turns into a huge unsigned number, which the test against the
    // count rejects as well.
    size_t index = size_t(event.GetId() - wxID_FILE1);
    if (index >= m_fileHistory->GetCount())
        return;
    // The path is kept as a string because opening loads the list again, after which the same
    // index may name another project.
    wxString path = m_fileHistory->GetHistoryFile(index);
    if (m_jobRunning) {
        int answer = wxMessageBox(wxString("Cannot open another project while ") + GetAppTitle()
                                      + " is processing a job. Do you wish to stop the job and open "
                                        "the selected project now?",
                                  GetAppTitle(), wxYES_NO | wxICON_QUESTION, this);
        if (answer != wxYES)
            return;
        // The job ends as stopped before the questions of closing (see
        // OnClose).
        if (m_processRunner != nullptr && m_processRunner->IsRunning())
            EndChildForClose();
        // Closing here rather than in OpenProjectFile() gives this situation its own messages;
        // OpenProjectFile() then finds no open project and skips that step.
        int closed = CloseProject();
        if (closed == 1) {
            SetStatusMessage("Failed to properly close current project.");
            return;
        }
        if (closed != 0)
            return;
        SetStatusMessage("Current project closed OK. Opening selected project...");
    }
    SetJobRunning(true);
    int opened = OpenProjectFile(path);
    if (opened == 0) {
        SetLastDirectory(fromSeq(m_projectManager.projectDirectory()));
    } else if (opened == 1) {
        // A file that is gone is removed from the list without asking. One that exists may be
        // unreadable just for now, so the user decides.
        bool remove = true;
        if (qzrt::FilePath::exists(UniqueEnvironment(), toSeq(path)))
            remove = wxMessageBox("Do you wish to remove this file from the list of recently-used "
                                  "projects?",
                                  GetAppTitle(), wxYES_NO | wxICON_QUESTION, this)
                     == wxYES;
        if (remove) {
            // The list was loaded again while opening: find the entry anew.
            for (size_t i = 0; i < m_fileHistory->GetCount(); ++i) {
                if (m_fileHistory->GetHistoryFile(i) == path) {
                    m_fileHistory->RemoveFileFromHistory(i);
                    break;
                }
            }
            if (m_config != nullptr)
                m_fileHistory->Save(*m_config);
        }
    }
    SetJobRunning(false);
}

void QzGuiFrame::OnStartupProject(CopyDataEvent& event)
{
    // Paints the window at once. Opening a project can take time and show message boxes, which
    // would otherwise stand before an unpainted window.
    Update();
    SetJobRunning(true);
    if (OpenProjectFile(event.GetText()) == 0)
        SetLastDirectory(fromSeq(m_projectManager.projectDirectory()));
    SetJobRunning(false);
}

// ---- Configurations ---------------------------------------------------------

void QzGuiFrame::OnConfigurationChoice(wxCommandEvent& event)
{
    m_projectManager.setActiveConfig(toSeq(event.GetString()));
    UpdateMenusAndToolbars();
}

// Rebuilds the list from the project and selects the active configuration. Clearing first makes it
// safe to call repeatedly, after a reload as well as after the configurations dialog, without
// doubling entries.
void QzGuiFrame::ReSyncConfigurationListBox()
{
    auto* choice = wxDynamicCast(FindWindow(IdConfigurationChoice), wxChoice);
    if (choice == nullptr)
        return;
    choice->Clear();
    const qzrt::_eSeq<qzrt::_eSeq<wchar_t>> names = m_projectManager.getRegisteredConfigs();
    for (int i = 0; i < names.size(); ++i)
        choice->Append(fromSeq(names.at(i)));
    QZ_GUI_CHECK("frame_project", names.size() > 0);
    // By its exact name: names may differ in letter case alone.
    choice->SetSelection(choice->FindString(fromSeq(m_projectManager.getActiveConfigName()), true));
}

// Checks every configuration by making it the active one for a moment and running it through a
// settings dialog that is not shown. An invalid one brings a warning and the loop goes on: three
// configurations of which two are invalid give two boxes. Nothing is corrected, and opening the
// project does not fail because of it.
void QzGuiFrame::ValidateProjectSettings()
{
    SetStatusMessage("Validating project settings...");
    // Remembered before the loop changes the active configuration, and set again after it. A
    // return from within the loop would leave the project on the wrong one.
    const qzrt::_eSeq<wchar_t> active = m_projectManager.getActiveConfigName();
    const qzrt::_eSeq<qzrt::_eSeq<wchar_t>> names = m_projectManager.getRegisteredConfigs();
    for (int i = 0; i < names.size(); ++i) {
        const qzrt::_eSeq<wchar_t> name = names.at(i);
        m_projectManager.setActiveConfig(name);
        // A fresh dialog for each configuration, so no values of the previous one are left in its
        // controls. Destroy() at the end of the pass frees it.
        auto* dialog = new SettingsDlgClass(this, -1, "Project settings", wxString());
        if (!dialog->ValidateProject(m_projectManager, &UniqueEnvironment()))
            wxMessageBox(wxString::Format("WARNING: The project settings for configuration '%s' "
                                          "contain\ninvalid data, please correct them to avoid "
                                          "possible build problems",
                                          fromSeq(name)),
                         GetAppTitle(), wxICON_EXCLAMATION, this);
        dialog->Destroy();
    }
    m_projectManager.setActiveConfig(active);
    SetStatusMessage("Ready");
}

void QzGuiFrame::OnProjectConfigurations(wxCommandEvent&)
{
    // Called for its effect alone: the dialog gets the handle m_environment, which must not be
    // empty by then.
    UniqueEnvironment();
    auto* dialog = new ConfigsDlgClass(this, &m_projectManager, m_environment);
    dialog->CentreOnParent(wxBOTH);
    int answer = dialog->ShowModal();
    // Tested apart from the answer, since configurations may have been changed before the dialog
    // was left by Cancel.
    if (dialog->m_changed)
        ReSyncConfigurationListBox();
    if (answer == wxID_OK) {
        if (auto* choice = wxDynamicCast(FindWindow(IdConfigurationChoice), wxChoice))
            choice->SetSelection(choice->FindString(fromSeq(m_projectManager.getActiveConfigName()), true));
        // After a copy the settings follow directly, for the configuration that is now active. The
        // dialog's fields are read here, so Destroy() has to come last.
        if (dialog->m_copied)
            ShowProjectSettings();
    }
    UpdateMenusAndToolbars();
    dialog->Destroy();
}

void QzGuiFrame::OnProjectSettings(wxCommandEvent&)
{
    ShowProjectSettings();
}

void QzGuiFrame::ShowProjectSettings()
{
    auto* dialog = new SettingsDlgClass(this, -1, "Project settings",
                                        fromSeq(m_projectManager.getActiveConfigName()));
    dialog->CentreOnParent(wxBOTH);
    int answer = dialog->ShowModalWithProject(m_projectManager, &UniqueEnvironment());
    bool rebuild = false;
    // OK without a change does not touch the project's time of change, so looking at the settings
    // does not make files appear out of date.
    if (answer == wxID_OK && dialog->m_settingsChanged) {
        m_projectManager.setLastChangeTime(UniqueEnvironment());
        // A rebuild is offered only if there is something to build: critical settings changed, the
        // project is not of the kind isJqxProject() names, and the tree holds files.
        if (dialog->m_criticalChanged && !m_projectManager.isJqxProject() && m_filesControl != nullptr
            && m_filesControl->HasFiles())
            rebuild = wxMessageBox("Critical settings have changed that may affect all files. Would "
                                   "you like to re-build the entire project?",
                                   GetAppTitle(), wxYES_NO | wxICON_QUESTION, this)
                      == wxYES;
    }
    UpdateMenusAndToolbars();
    dialog->Destroy();
    // The answer is kept until here so that the build starts when the dialog has been disposed of
    // and the menus are up to date.
    if (rebuild)
        StartReBuildAll();
}

// ---- Shut-down and window events ---------------------------------------------

wxString FormatLineColumn(long line, long column)
{
    // Both numbers are long to match %ld, and a translation of this text has to keep the two
    // placeholders in the same order.
    return wxString::Format(wxGetTranslation("Line %ld  Col %ld"), line, column);
}

void QzGuiFrame::ShowCaretPosition()
{
    if (GetStatusBar() == nullptr)
        return;
    // The current page of the notebook is the current editor.
    wxStyledTextCtrl* edit = nullptr;
    // The cast gives null for a page that is no styled text control. The text then stays empty,
    // which clears a position left from another page.
    if (m_editorNotebook != nullptr && m_editorNotebook->GetPageCount() > 0)
        edit = dynamic_cast<wxStyledTextCtrl*>(m_editorNotebook->GetCurrentPage());
    wxString text;
    if (edit != nullptr) {
        int position = edit->GetCurrentPos();
        text = FormatLineColumn(long(edit->LineFromPosition(position)) + 1,
                                long(edit->GetColumn(position)) + 1);
    }
    // The field is set only if the text differs, which spares the status bar needless redrawing
    // while this is called again and again.
    if (GetStatusBar()->GetStatusText(2) != text)
        SetStatusText(text, 2);
}

// Asks about a running tool, ends it, closes the project and stores the window's geometry, in that
// order. A close that cannot be vetoed puts no question about the tool and goes through even if
// the project could not be closed.
void QzGuiFrame::OnClose(wxCloseEvent& event)
{
    if (m_processRunner != nullptr && m_processRunner->IsRunning() && event.CanVeto()) {
        int answer = wxMessageBox(wxString("The ") + GetAppTitle()
                                      + " compiler/verifier is currently running and will be "
                                        "terminated if you close the project. Are you sure you wish "
                                        "to do this?",
                                  GetAppTitle(), wxYES_NO | wxICON_QUESTION, this);
        if (answer != wxYES) {
            event.Veto();
            return;
        }
    }
    // The user agreed that the tool be ended: its job ends here as one the
    // user stopped, before the questions about files and the project, so
    // that the killed run reports no failure and opens no files for its
    // messages while they are asked.  A kill that fails is seen again when
    // the project is closed.
    if (m_processRunner != nullptr && m_processRunner->IsRunning())
        EndChildForClose();
    int closed = CloseProject();
    // Both a failure and a Cancel keep the window open, as long as the event allows it.
    if (closed != 0 && event.CanVeto()) {
        event.Veto();
        return;
    }
    if (closed == 0) {
        wxSize size = GetSize();
        wxPoint position = GetPosition();
        // Size and position go to the settings only if they pass this test, so an unusable
        // geometry does not replace the stored one. The pane layout is stored under the same
        // condition.
        if (IsGeometryAcceptable(size.x, size.y, position.x, position.y)) {
            WriteConfigLong(SettingsKey::GuiWidth, size.x);
            WriteConfigLong(SettingsKey::GuiHeight, size.y);
            WriteConfigLong(SettingsKey::GuiXpos, position.x);
            WriteConfigLong(SettingsKey::GuiYpos, position.y);
            WriteConfigString(SettingsKey::GuiPerspective, m_auiManager.SavePerspective());
        }
    }
    // Hands the event on to the default handler of wxWidgets, which destroys the window. The
    // vetoed paths return before this.
    event.Skip();
}

void QzGuiFrame::OnExit(wxCommandEvent&)
{
    // A close that the questions may cancel: Cancel keeps the program and
    // the project open.
    Close(false);
}
