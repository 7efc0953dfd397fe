// The main window: docking panes, menus, tool bars, status bar, command
// handlers and the enabling of commands by state.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "cpp/Any.hpp"
#include "gui/OutputLines.hpp"
#include "gui_base/CompilerDefinitions.hpp"
#include "gui_base/Events.hpp"
#include "gui_base/FrameServices.hpp"
#include "gui_base/PreprocessorCommand.hpp"
#include "model/InvocationInfo.hpp"
#include "model/ProjectManager.hpp"
#include "os/OsLib.hpp"

class EditorNotebook;
class FilesControl;
class wxAuiToolBar;
class wxConfigBase;
class wxTreeEvent;
class FileHistory;
struct FrameOutputState;
namespace qzgui {
class ProcessRunner;
}
namespace qzuml {
class XMLImporter;
}

// Which project kinds and C-verifier commands are offered; read from the
// settings when the main window is built.
extern bool g_supportJqxProjects;
extern bool g_supportQzProjects;

// The message colours: black text on these backgrounds.
extern const wxColour kErrorBackground;    // (244,220,220)
extern const wxColour kWarningBackground;  // (255,255,128)
extern const wxColour kInfoBackground;     // (180,255,180)

// "Line %ld  Col %ld" through the translation catalogue.
wxString FormatLineColumn(long line, long column);

// What the enabling of commands depends on.
struct CommandInputs {
    bool projectOpen = false;     // a project is open in the frame
    bool jobRunning = false;      // a job or modal project action runs
    bool saveable = false;        // the open project has unsaved changes
    bool cProject = false;        // the project is a C-verifier project
    bool treeHasItems = false;    // the project tree holds files
    bool resultsCleared = true;   // the Results window holds nothing to clear
    bool openFile = false;        // an editor tab is selected
    bool currentModified = false; // the current editor needs saving
    bool anyModified = false;     // some editor has unsaved changes
};

class QzGuiFrame : public wxFrame, public FrameServices {
public:
    QzGuiFrame(wxWindow* parent, wxWindowID id, const wxString& title,
               const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxDEFAULT_FRAME_STYLE);
    ~QzGuiFrame() override;

    // The saved window geometry is used only when this holds.
    static bool IsGeometryAcceptable(long width, long height, long x, long y);

    // Showing the window for the first time under a window manager keeps the
    // menu bar out of the toolkit's first, tiny layout (see the source).
    bool Show(bool show = true) override;
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;

    // ---- Start-up
    void ProcessStartupOptions(const wxString& projectFile, bool repeat);
    void SetEnvironment(const qzrt::_eHndl<qzrt::Environment>& environment);
    void SetLastDirectory(const wxString& directory);
    wxString GetDefaultDirectory(const wxString& directory) const;

    // ---- Enabling of commands
    void EnableCommand(int id, bool enable);
    void EnableClearResults(bool enable);
    void EnableStopCommand(bool enable);
    void EnableSettingsCommands(bool enable);
    void SetStatusMessage(const wxString& text) override;
    void UpdateMenusAndToolbars() override;
    // The enabling for the given inputs (UpdateMenusAndToolbars reads them
    // from the frame's parts).
    void ApplyCommandState(const CommandInputs& inputs);
    CommandInputs ReadCommandInputs() const;
    void InitialiseCommands();

    // ---- Jobs
    // Marks the frame busy or idle; leaving the busy state deletes the
    // remembered temporary files.  Re-applies the enabling.
    void SetJobRunning(bool running) override;
    void PostJobStep(int id);
    void BeepIfEnabled();

    // ---- Job steps (frame_jobs*.cpp)
    // Offers to save modified editor files; false when the job must not start.
    bool SaveFilesBeforeRun();
    // Store the request and post the job's first step (no saving).
    void StartBuild();
    void StartReBuildAll();
    void StoreJobRequest(const qzrt::InvocationInfo& request);
    // Runs `request` on the files selected in the project tree.
    void DoRightClickCompilerAction(qzrt::InvocationInfo request);
    // After the batch dialog filled the batch list (first configuration
    // active): kind 1 update build, 2 re-build all.
    void StartBatchBuild(int kind);
    // The end of a job whose tool was killed because its project is being
    // closed: moved files dealt with as after a stop, an active batch ended,
    // no message box.  Called before the project goes; nothing when no job
    // is under way.
    void EndJobForProjectClose();
    void OnPreBuildDone(bool ran, int exitCode);
    void OnPreprocessorDone(bool ran, int exitCode);
    void ReportJobCompletion(bool ran, int exitCode);
    void CompilerTerminated(int exitCode);
    void OnJobStopped(bool recover);
    void ShowJobMessage(const wxString& text, long style, bool leadingNewline = false);
    void ReportBatchCompletion();
    void RecoverOutputFiles(bool recover);
    static void SetFolderVariable(const wxString& name, const wxString& value);
    bool prepCompilerJobs();
    // A job step may go on: a job is under way and its project still open
    // (a job whose project went between two steps is ended here).
    bool JobGoesOn();
    // A stop was asked for: the job ends as stopped by the user and true is
    // returned.
    bool StoppedByUser();
    void invokePreOrPostBuildProcess(const wxString& command, const wxString& label);
    void RunPreprocessor();
    // One warning in the Results window for each stored definition of the
    // project and of its compiler that is not one.
    void WarnOfStoredDefinitions();
    // The one ending of every job: moved files recovered or removed, busy
    // state left, the message (if any) shown, the batch continued or summed
    // up.  A failure marks the batch as failed.
    void FinishJob(bool recover, bool failure, const wxString& text = wxString(), long style = 0,
                   bool leadingNewline = false);
    // Starts a child with the GUI's environment (PATH extended by
    // `extraPath` when given); false with the reason.
    bool StartJobChild(const std::vector<wxString>& argv, const wxString& folder, const wxString& extraPath,
                       wxString& reason);

    bool m_invocationSet = false;
    // Between a job's start and its one ending.
    bool m_jobActive = false;
    // The window was activated while a modal dialog was open: its files
    // are looked at when the dialog closes.
    bool m_activationDuringModal = false;
    bool m_stopRequested = false;
    int m_worstExitCode = 0;
    int m_batchCompilerCode = 0;
    int m_batchPreBuildCode = 0;
    int m_batchPostBuildCode = 0;
    // A configuration of the batch ended in a failure that no code records
    // (a failed start, preprocessing, a signal, a stop).
    bool m_batchJobFailed = false;
    bool m_openXrefFile = false;
    // The editors' line-tracking id of the jobs' messages.  Each child a job
    // starts makes a mark of it (the files as the child reads them), and
    // each message and Results row of its output is mapped from that mark;
    // a job from a command forgets what was logged before its first child.
    int m_trackingId = -1;
    int m_runMark = -1;              // the mark of the latest child, -1 none
    bool m_newTrackingSpan = false;  // the next child is the job's first
    // The first Results row of each child's output since the job's first
    // child, with the child's mark.
    std::vector<std::pair<long, int>> m_resultsRuns;
    // Marks the editors' tracked lines for a child about to start.
    void BeginTrackedRun();
    // The mark of the child whose output holds Results row `row`; -1 for a
    // row written before the job's first child, and for row -1.
    int ResultsRowMark(long row) const;
    wxString m_preprocessedExt;
    wxString m_extraPath;
    std::vector<PreprocessorCommand> m_preprocessJobs;
    // The files found at the preprocessed files' names, until the run's own
    // files replace them or the job ends.
    SetAsideFiles m_setAsideOutputs;

    // ---- Services to the editor and the dialogs (frame_project.cpp)
    wxFrame* GetFrameWindow() override { return this; }
    qzrt::ProjectManager& GetProjectManager() override { return m_projectManager; }
    const qzrt::_eHndl<qzrt::Environment>& GetEnvironment() const override { return m_environment; }
    std::vector<wxString> GetProjectFileNames() const override;
    std::vector<wxString> GetHeaderSearchDirs() const override;
    int GetSourceTabWidth() const override;
    bool SetFileWritable(const wxString& path, bool makeReadOnly) override;
    bool IsJobRunning() const override { return m_jobRunning; }
    wxString GetSourceDirectory() const override { return m_sourceDirectory; }
    void SetSourceDirectory(const wxString& directory) override { m_sourceDirectory = directory; }
    wxString CreateTempFileName(const wxString& prefix) override;
    // The Results window asks it before offering to clear an annotation.
    bool EditorHasAnnotation(const wxString& path, int line) const;

    // ---- Projects (frame_project.cpp)
    // 0 opened, 1 not opened (a message was shown), else the result of
    // closing the project open before (2: cancelled).
    int OpenProjectFile(const wxString& path);
    // Fills the tree, the configuration choice and the recent list from the
    // project just opened.
    void ReadProjectFile();
    // 0 closed (or none open), 1 failed, 2 cancelled by the user.
    int CloseProject();
    bool SaveProjectAs();
    void ReSyncConfigurationListBox();
    void ValidateProjectSettings();
    void ShowProjectSettings();
    // Adds the paths the project does not hold yet to it and to the tree.
    void AddFiles(const wxArrayString& paths);
    wxString GetSourceFileWildcard(bool includeHeaders) const;
    void EditSelectedFiles();
    // Opens the files in the editor; false when the editor failed.
    bool EditFiles(const wxArrayString& files);

    // ---- Editor and documents (frame_commands.cpp)
    // The external editor program when one is to be used.
    bool GetExternalEditorPath(wxString& path) const;
    // Opens the file at the 1-based line and column; false when the external
    // editor failed.
    // `mark` is the messages' tracking mark of the line (-1 none).
    bool OpenFileAtLocation(const wxString& file, int line, int column, int mark = -1);
    // Opens a document in the desktop's viewer for `extension`, or offers
    // the editor; false when it was not opened.
    bool OpenDocumentInViewer(const wxString& file, const wxString& extension, bool offerTextEditor);
    // Opens the manual whose path the setting `settingKey` holds.
    void OpenHelpDocument(const wxString& settingKey);
    // The job a close killed is over: its output is dropped, its temporary
    // files are deleted and the window is idle again.
    void FinishJobStoppedByClose();
    // Kills the running child for a close the user agreed to and ends its
    // job so (FinishJobStoppedByClose); false when it could not be killed.
    bool EndChildForClose();
    // Writes the caret position of the current editor into field 2.
    void ShowCaretPosition();
    // The frame's environment, made unique (one is made when none was set).
    qzrt::Environment& UniqueEnvironment();
    bool IsExistingDirectory(const wxString& path);

    wxAuiManager m_auiManager;
    FilesControl* m_filesControl = nullptr;
    // The Results window.
    wxTextCtrl* m_results = nullptr;
    EditorNotebook* m_editorNotebook = nullptr;
    wxTextAttr m_errorStyle;
    wxTextAttr m_warningStyle;
    wxTextAttr m_infoStyle;
    wxTextAttr m_defaultStyle;
    qzrt::ProjectManager m_projectManager;
    wxConfigBase* m_config = nullptr;
    FileHistory* m_fileHistory = nullptr;
    wxString m_baseTitle;
    qzgui::ProcessRunner* m_processRunner = nullptr;
    wxAuiToolBar* m_tbProject = nullptr;
    wxAuiToolBar* m_tbBuild = nullptr;
    wxAuiToolBar* m_tbEdit = nullptr;
    wxAuiToolBar* m_tbDocs = nullptr;
    qzrt::InvocationInfo m_invocation;
    // The C/C++ compiler the project chose (its include folders are searched
    // for headers).
    CompilerDefinition m_compilerDefinition;

    bool m_projectOpen = false;
    bool m_jobRunning = false;
    bool m_resultsCleared = true;
    bool m_toolStatusShown = false;
    bool m_repeatMode = false;
    // Serial number of the child whose output is dropped because closing its
    // project killed it (0: none).
    unsigned long m_stoppedByClose = 0;
    // True when the saved geometry was used (and so the saved layout).
    bool m_geometryRestored = false;
    qzrt::_eHndl<qzrt::Environment> m_environment;
    wxString m_sourceDirectory;
    // Temporary files of the running job, deleted when it ends.
    std::vector<wxString> m_tempFiles;

    // ---- Tool output (frame_output.cpp)
    // Appends a progress text ("Tessivar: " in front with `prefix`, a line
    // break in front with `leadingNewline`) and shows the Results window.
    void AppendResultsText(const wxString& text, bool prefix, bool leadingNewline);
    void EnsureOutputIsVisible();
    // Empties the Results window and the editors' annotations.
    void ClearResults();
    // Kills the running tool again while a stop is under way.
    void KillIfStopRequested();
    // One output line (with its "\n", or a piece without one).
    void copyOutputLine(const wxString& line);
    // 0 pre-build, 1 preprocessing, 2 compiler/verifier, 3 post-build.
    int m_jobPhase = 0;
    bool m_progressShown = false;
    // Standard error is shown in the Results window like standard output.
    bool m_stderrToResults = false;
    // Any further output of the current child kills it again.
    bool m_killOnOutput = false;
    // The message records of the current job, in output order.
    std::vector<qzgui::JobMessage> m_messages;
    // Index into m_messages of the record continuation lines extend, -1 none.
    long m_lastMessage = -1;

    // ---- Handlers (public so that tests can see which one an id reaches)
    // Window events.
    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnActivateApp(wxActivateEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnFileTreeItemActivated(wxTreeEvent& event);
    void OnConfigurationChoice(wxCommandEvent& event);
    void OnRecentProject(wxCommandEvent& event);
    void OnUpdateViewReport(wxUpdateUIEvent& event);
    // Every key pressed in the main window, before the focused window has
    // it: runs the menus' accelerators (frame_commands.cpp).
    void OnMenuKey(wxKeyEvent& event);
    // Job steps and text events.
    void OnStartJob(wxCommandEvent& event);
    void OnStartPreprocessor(wxCommandEvent& event);
    void OnStartCompiler(wxCommandEvent& event);
    void OnStartPostBuild(wxCommandEvent& event);
    void OnChildProcTerminated(wxCommandEvent& event);
    void OnRefreshCommands(wxCommandEvent& event);
    void OnCatchStdOut(CopyDataEvent& event);
    void OnCatchStdErr(CopyDataEvent& event);
    void OnOpenFileAtLocation(CopyDataEvent& event);
    void OnShowHtmlDocument(CopyDataEvent& event);
    void OnClearAnnotationAt(CopyDataEvent& event);
    void OnStartupProject(CopyDataEvent& event);
    // "File"
    void OnFileNewProject(wxCommandEvent& event);
    void OnFileOpenProject(wxCommandEvent& event);
    void OnFileSaveProject(wxCommandEvent& event);
    void OnFileSaveProjectAs(wxCommandEvent& event);
    void OnFileOpen(wxCommandEvent& event);
    void OnFileSave(wxCommandEvent& event);
    void OnFileSaveAs(wxCommandEvent& event);
    void OnFileSaveCopyAs(wxCommandEvent& event);
    void OnFileClose(wxCommandEvent& event);
    void OnFileSaveAll(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    // "Edit"
    void OnEditUndo(wxCommandEvent& event);
    void OnEditRedo(wxCommandEvent& event);
    void OnEditCut(wxCommandEvent& event);
    void OnEditCopy(wxCommandEvent& event);
    void OnEditPaste(wxCommandEvent& event);
    void OnEditDelete(wxCommandEvent& event);
    void OnEditSelectAll(wxCommandEvent& event);
    void OnEditFind(wxCommandEvent& event);
    void OnEditReplace(wxCommandEvent& event);
    void OnEditFindInFiles(wxCommandEvent& event);
    void OnEditReplaceInFiles(wxCommandEvent& event);
    void OnEditFindAgain(wxCommandEvent& event);
    void OnEditGoToLine(wxCommandEvent& event);
    void OnToggleBookmark(wxCommandEvent& event);
    void OnNextBookmark(wxCommandEvent& event);
    void OnPreviousBookmark(wxCommandEvent& event);
    void OnClearBookmarks(wxCommandEvent& event);
    // "Project"
    void OnAddFile(wxCommandEvent& event);
    void OnCreateFile(wxCommandEvent& event);
    void OnProjectRemoveFiles(wxCommandEvent& event);
    void OnProjectImportXML(wxCommandEvent& event);
    void OnProjectExportXML(wxCommandEvent& event);
    void OnProjectConfigurations(wxCommandEvent& event);
    void OnProjectSettings(wxCommandEvent& event);
    // "Build"
    void OnBuild(wxCommandEvent& event);
    void OnReBuildAll(wxCommandEvent& event);
    void OnProjectBatchBuild(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnVerify(wxCommandEvent& event);
    void OnCrossReference(wxCommandEvent& event);
    void OnStopJob(wxCommandEvent& event);
    // "Options"
    void OnOptionsEditor(wxCommandEvent& event);
    void OnOptionsJobPriority(wxCommandEvent& event);
    void OnOptionsBuildManagement(wxCommandEvent& event);
    void OnOptionsCompilers(wxCommandEvent& event);
    void OnOptionsMiscellaneous(wxCommandEvent& event);
    // "View" and "Help"
    void OnViewReport(wxCommandEvent& event);
    void OnClearResults(wxCommandEvent& event);
    void OnClearAnnotations(wxCommandEvent& event);
    void OnLargerFont(wxCommandEvent& event);
    void OnSmallerFont(wxCommandEvent& event);
    void OnHelpUserGuide(wxCommandEvent& event);
    void OnHelpLanguageReference(wxCommandEvent& event);
    void OnHelpJqxReference(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    // Project-tree popup "SourceFileOperations"
    void OnFilesPopupEdit(wxCommandEvent& event);
    void OnFilesPopupBuild(wxCommandEvent& event);
    void OnFilesPopupCheck(wxCommandEvent& event);
    void OnFilesPopupVerify(wxCommandEvent& event);
    void OnFilesPopupOpenProof(wxCommandEvent& event);
    void OnFilesPopupOpenUnproven(wxCommandEvent& event);
    void OnFilesPopupCopyPath(wxCommandEvent& event);
    void OnFilesPopupProperties(wxCommandEvent& event);

    // The project commands that ask the user for a file when the name is empty.
    void AddFileToProject(const wxString& fileName);
    void CreateAndAddSourceFile(const wxString& fileName);
    // Opens the proof (or unproven-information) output of the one selected
    // source in the desktop's viewer.
    void OpenRelatedProverOutputFile(bool proof);
    // The UML import session, kept from one import to the next.
    std::shared_ptr<qzuml::XMLImporter> m_importSession;

    // Puts the tool bars docked at the top on as many rows as the window's
    // width needs (once a row is wider than the window), and ends a bar
    // wider than the window in its overflow button: every tool stays
    // reachable.  True when a pane changed (the layout then needs an
    // update).
    bool ArrangeToolBars();

private:
    void CreateToolbars();
    // The first show under a window manager (see Show): the minimum size to
    // restore once the window has its size.
    void OnFirstPaintAfterDeferredShow(wxPaintEvent& event);
    wxSize m_minSizeAfterShow;
    // Tool output (frame_output.cpp).
    void CreateOutputHandling();
    void DestroyOutputHandling();
    void OnOutputIdle();
    void NoteOutputHandled(const CopyDataEvent& event);
    void ReleaseHandledOutput();
    bool OutputAbandoned(const CopyDataEvent& event);
    void HandleOutputText(CopyDataEvent& event, qzgui::LineAssembler& lines);
    void WriteOutputLines(const std::vector<std::wstring>& lines);
    wxString CurrentProgressText() const;
    FrameOutputState* m_outputState = nullptr;

    wxDECLARE_EVENT_TABLE();
};
