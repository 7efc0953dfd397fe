// The main window's jobs.  A build command records its request and posts the
// first step; from then on every step either starts one child process and
// returns, or posts the next step, or ends the job.  The end of a child
// arrives as its own step after all its output, and leads to the next step by
// the job's phase: the pre-build command, the C preprocessor over each source
// (C projects whose compiler has one), one compiler/verifier run per task,
// the post-build command, then the one ending that shows the outcome and
// continues or sums up a batch build.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "cpp/StdText.hpp"
#include "dialogs/BatchBuildDlg.hpp"
#include "dialogs/XrefDlg.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/FilesControl.hpp"
#include "gui/ProcessRunner.hpp"
#include "gui/ProjectDiskCheck.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "os/Native.hpp"

using qzrt::OptionId;
using qzrt::OptionType;

namespace {

wxString wxText(const qzrt::_eSeq<wchar_t>& text) { return wxString(qzrt::stdWide(text)); }

qzrt::_eSeq<wchar_t> modelText(const wxString& text) { return qzrt::runtimeString(text.ToStdWstring()); }

// The text in the locale's encoding, as the system takes names and
// arguments (characters that came from undecodable bytes go back to them).
bool toBytes(const wxString& text, std::string& bytes)
{
    return qzrt::native::toMultibyte(text.ToStdWstring(), bytes);
}

// The items of an option that holds one item per line (include folders,
// definitions), in order and each exactly as typed; empty lines are dropped.
// An item is one value, never split into words.
std::vector<wxString> optionLines(const wxString& value)
{
    std::vector<wxString> items;
    SplitString(items, value, '\n');
    return items;
}

// The source files of the current task, in order.
std::vector<wxString> taskFiles(const qzrt::ProjectManager& manager)
{
    std::vector<wxString> files;
    qzrt::_eSeq<qzrt::_eSeq<wchar_t>> names = manager.taskFileNames();
    for (int i = 0; i < names.size(); ++i)
        files.push_back(wxText(names.at(i)));
    return files;
}

// Where a child of the job finds a program named without a folder: this
// process's PATH with the extra folder after it (as StartJobChild gives it).
wxString childSearchPath(const wxString& extraPath)
{
    const char* old = std::getenv("PATH");
    wxString path = old != nullptr ? wxString(qzrt::native::toWide(old)) : wxString();
    if (extraPath.empty())
        return path;
    if (path.empty())
        return extraPath;
    return path + (path.Last() == ':' ? "" : ":") + extraPath;
}

// Every file of the open project (whatever the job runs over), the project
// file and the preprocessor: no preprocessed file may be one of them.
ProjectFilesToKeep projectFilesToKeep(const qzrt::ProjectManager& manager, const CompilerDefinition& definition)
{
    ProjectFilesToKeep keep;
    const qzrt::_eSeq<qzrt::_eSeq<wchar_t>> names = manager.getProjectFileNames();
    for (int i = 0; i < names.size(); ++i)
        keep.files.push_back(wxText(names.at(i)));
    keep.projectFile = wxText(manager.getProjectFilePath());
    keep.searchPath = childSearchPath(definition.ExtraPath);
    return keep;
}

// What a preprocessor's end says: its exit code, or the signal it died by.
wxString exitStatusText(int exitCode)
{
    if (exitCode < 0)
        return wxString::Format("was ended by signal %d", -exitCode);
    return wxString::Format("returned exit code %d", exitCode);
}

bool isRegularFile(const wxString& path)
{
    std::string bytes;
    struct stat st;
    return toBytes(path, bytes) && ::stat(bytes.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool recoverOnError() { return ReadConfigBool(SettingsKey::RecoverMovedFilesOnError, false); }
bool recoverOnAbort() { return ReadConfigBool(SettingsKey::RecoverMovedFilesOnAbort, false); }

const char* const kLanguageTexts[] = {"C", "C99", "C++", "C++11"};

}  // namespace

// ---- Commands ----------------------------------------------------------------

bool QzGuiFrame::SaveFilesBeforeRun()
{
    if (m_editorNotebook == nullptr)
        return false;
    int result = m_editorNotebook->SaveBeforeRunningTool(ReadConfigBool(SettingsKey::SaveModifiedFilesOnRunTolvan, false));
    if (result == 0) {
        UpdateMenusAndToolbars();
        return true;
    }
    return result != 1 && result != 3;
}

void QzGuiFrame::StoreJobRequest(const qzrt::InvocationInfo& request)
{
    m_invocation = request;
    m_invocationSet = true;
    // From now on the editors log the edits made to the text the job's tools
    // read (an editor whose text is not saved starts its log at the text as
    // last saved, which is what they read).
    if (m_editorNotebook != nullptr && m_trackingId == -1)
        m_trackingId = m_editorNotebook->StartLineTracking();
    m_newTrackingSpan = true;
    PostJobStep(JobStepStartJob);
}

void QzGuiFrame::StartBuild() { StoreJobRequest(qzrt::InvocationInfo(OptionType::Build, false)); }

void QzGuiFrame::StartReBuildAll() { StoreJobRequest(qzrt::InvocationInfo(OptionType::Build, true)); }

void QzGuiFrame::StartBatchBuild(int kind)
{
    m_batchCompilerCode = -1;
    m_batchPreBuildCode = -1;
    m_batchPostBuildCode = -1;
    m_batchJobFailed = false;
    QZ_GUI_CHECK("frame_jobs", kind != 0);
    if (!m_resultsCleared && ReadConfigBool(SettingsKey::ClearOpWindowEachJob, true))
        ClearResults();
    if (kind == 1)
        StartBuild();
    else
        StartReBuildAll();
}

namespace {

// A command of the Build menu may start a job: a project is open and no job
// or project action is under way (the enabling says the same; a command can
// still arrive from a stale tool bar click).
bool canStartJob(const QzGuiFrame& frame) { return frame.m_projectOpen && !frame.m_jobRunning && !frame.m_invocationSet; }

}  // namespace

void QzGuiFrame::OnBuild(wxCommandEvent&)
{
    if (canStartJob(*this) && SaveFilesBeforeRun())
        StartBuild();
}

void QzGuiFrame::OnReBuildAll(wxCommandEvent&)
{
    if (!canStartJob(*this))
        return;
    if (wxMessageBox("Are you sure you wish to re-build the entire project?", GetAppTitle(),
                     wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    if (SaveFilesBeforeRun())
        StartReBuildAll();
}

void QzGuiFrame::OnCheck(wxCommandEvent&)
{
    if (canStartJob(*this) && SaveFilesBeforeRun())
        StoreJobRequest(qzrt::InvocationInfo(OptionType::Check, true));
}

void QzGuiFrame::OnVerify(wxCommandEvent&)
{
    if (canStartJob(*this) && SaveFilesBeforeRun())
        StoreJobRequest(qzrt::InvocationInfo(OptionType::Prover));
}

void QzGuiFrame::DoRightClickCompilerAction(qzrt::InvocationInfo request)
{
    if (!canStartJob(*this) || !SaveFilesBeforeRun())
        return;
    const wxArrayString selected =
        m_filesControl != nullptr ? m_filesControl->GetSelectedFiles() : wxArrayString();
    if (selected.empty()) {
        wxLogError("Internal error: No items selected for right-click action!");
        return;
    }
    for (const wxString& file : selected)
        request.addFile(modelText(file));
    StoreJobRequest(request);
}

void QzGuiFrame::OnFilesPopupBuild(wxCommandEvent&)
{
    DoRightClickCompilerAction(qzrt::InvocationInfo(OptionType::Build, true));
}

void QzGuiFrame::OnFilesPopupCheck(wxCommandEvent&)
{
    DoRightClickCompilerAction(qzrt::InvocationInfo(OptionType::Check, true));
}

void QzGuiFrame::OnFilesPopupVerify(wxCommandEvent&)
{
    DoRightClickCompilerAction(qzrt::InvocationInfo(OptionType::Prover));
}

void QzGuiFrame::OnCrossReference(wxCommandEvent&)
{
    if (!canStartJob(*this) || !SaveFilesBeforeRun())
        return;
    if (!QZ_GUI_CHECK("frame_jobs", m_environment.get() != nullptr))
        return;
    m_environment.makeUnique();
    XrefDlgClass dialog(this, &m_projectManager, m_environment.get());
    dialog.CentreOnParent();
    if (dialog.ShowModal() == wxID_OK) {
        m_openXrefFile = true;
        StoreJobRequest(qzrt::InvocationInfo(OptionType::Xref));
    }
}

void QzGuiFrame::OnProjectBatchBuild(wxCommandEvent&)
{
    if (!canStartJob(*this) || !SaveFilesBeforeRun())
        return;
    // The dialog fills the batch list and makes its first configuration
    // active when confirmed.
    BatchBuildDlgClass dialog(this, &m_projectManager);
    dialog.CentreOnParent();
    if (dialog.ShowModal() == wxID_OK)
        StartBatchBuild(dialog.m_buildMode);
}

void QzGuiFrame::OnStopJob(wxCommandEvent&)
{
    if (!m_jobActive)
        return;
    m_stopRequested = true;
    EnableStopCommand(false);
    SetStatusMessage("Stopping job, please wait...");
    if (m_processRunner != nullptr && m_processRunner->IsRunning())
        m_processRunner->Kill();
    m_killOnOutput = true;
}

// ---- Step 1: the start -------------------------------------------------------

void QzGuiFrame::OnStartJob(wxCommandEvent&)
{
    if (!m_invocationSet || m_jobActive)
        return;
    if (!m_projectOpen || !m_projectManager.isProjectOpen()) {
        m_invocationSet = false;
        if (m_projectManager.isBatchActive())
            m_projectManager.endBatch();
        return;
    }
    if (m_projectManager.isJqxProject()) {
        int wanted = m_projectManager.getOptionInt(OptionId::CCompilerIndex);
        bool found = false;
        for (const CompilerDefinition& definition : LoadCompilerDefinitions()) {
            if (definition.index == wanted) {
                m_compilerDefinition = definition;
                found = true;
                break;
            }
        }
        if (!found) {
            wxMessageBox("No C/C++ compiler configured so cannot start job!", "No compiler configured", wxICON_ERROR,
                         this);
            // No job started, so none ends: a batch cannot go on either.
            m_invocationSet = false;
            if (m_projectManager.isBatchActive())
                m_projectManager.endBatch();
            return;
        }
        m_preprocessedExt = m_compilerDefinition.PreprocessedExt;
        m_extraPath = m_compilerDefinition.ExtraPath;
    } else {
        m_compilerDefinition = CompilerDefinition();
        m_preprocessedExt.clear();
        m_extraPath.clear();
    }

    SetJobRunning(true);
    m_jobActive = true;
    m_stopRequested = false;
    m_worstExitCode = -1;
    m_preprocessJobs.clear();
    if (!prepCompilerJobs()) {
        FinishJob(recoverOnError(), true);
        return;
    }
    EnableStopCommand(true);
    m_messages.clear();
    m_lastMessage = -1;
    if (!m_resultsCleared && ReadConfigBool(SettingsKey::ClearOpWindowEachJob, true)
        && !m_projectManager.isBatchActive())
        ClearResults();
    AppendResultsText("--------------------Configuration: " + wxText(m_projectManager.getActiveConfigName())
                          + "--------------------\n",
                      false, false);
    if (m_projectManager.isJqxProject())
        WarnOfStoredDefinitions();
    // Every file to preprocess needs a preprocessed file of its own (main.c
    // and main.h would both write main.i, and the tool would never see one
    // of them) that is none of the project's files, whichever files the job
    // runs over: otherwise nothing runs, not even the pre-build step.
    wxString problem;
    if (m_projectManager.isJqxProject() && m_compilerDefinition.ExternalPreprocessor
        && !CheckPreprocessedOutputs(m_compilerDefinition, taskFiles(m_projectManager),
                                     projectFilesToKeep(m_projectManager, m_compilerDefinition), problem)) {
        BeepIfEnabled();
        FinishJob(recoverOnError(), true, "Job not started!\n" + problem, wxICON_ERROR);
        return;
    }
    if (m_projectManager.hasOption(OptionId::QZprebuildFile)
        && m_projectManager.isOptionActive(OptionId::QZprebuildFile)) {
        m_jobPhase = 0;
        AppendResultsText("Starting pre-build step...\n", true, false);
        invokePreOrPostBuildProcess(wxText(m_projectManager.getOptionValue(OptionId::QZprebuildFile)),
                                    "pre-build step");
    } else {
        OnPreBuildDone(false, 0);
    }
}

bool QzGuiFrame::prepCompilerJobs()
{
    QZ_GUI_CHECK("frame_jobs", m_projectManager.isProjectOpen() && m_invocationSet);
    wxString builtin = ReadConfigString(SettingsKey::BuiltinFilePath, L"");
    if (builtin.empty()) {
        wxMessageBox(wxString("Installation problem - builtin file data missing! Please re-install ") + GetAppTitle()
                         + ".",
                     GetAppTitle(), wxICON_ERROR, this);
        return false;
    }
    wxString tool = ReadConfigString(SettingsKey::Compiler, L"");
    if (tool.empty()) {
        wxMessageBox(wxString("Installation problem - compiler info missing! Please re-install ") + GetAppTitle()
                         + ".",
                     GetAppTitle(), wxICON_ERROR, this);
        return false;
    }
    if (!QZ_GUI_CHECK("frame_jobs", m_environment.get() != nullptr))
        return false;
    m_environment.makeUnique();
    qzrt::Environment& environment = *m_environment.get();
    // Decoded as every other name from the system, so that a home folder
    // outside ASCII names the folder that exists.
    qzrt::_eSeq<wchar_t> home;
    if (!environment.getVariable(qzrt::runtimeString(L"HOME"), home))
        home = qzrt::runtimeString(L"/");
    const wchar_t* priorityKey = SettingsKey::BuildPrioLow;
    if (m_invocation.kind == OptionType::Prover)
        priorityKey = SettingsKey::ValidatePrioLow;
    else if (m_invocation.kind == OptionType::Xref)
        priorityKey = SettingsKey::XrefPrioLow;
    bool lowPriority = ReadConfigLong(priorityKey, 0) == 1;
    SetStatusMessage("Thinking...");
    bool exactDates = ReadConfigLong(SettingsKey::UseCurrentDateForDeclFiles, 0) == 0;
    wxString geometry = ReadConfigString(SettingsKey::LatexGeometry, L"");
    wxString extension = m_compilerDefinition.ExternalPreprocessor ? m_preprocessedExt : wxString();
    m_projectManager.prepareJobTasks(modelText(tool), m_invocation, exactDates, lowPriority, home,
                                     modelText(builtin), modelText(extension), modelText(geometry), environment);
    return true;
}

bool QzGuiFrame::StoppedByUser()
{
    if (!m_stopRequested)
        return false;
    OnJobStopped(recoverOnAbort());
    return true;
}

bool QzGuiFrame::JobGoesOn()
{
    if (!m_jobActive)
        return false;
    if (m_projectOpen && m_projectManager.isProjectOpen())
        return true;
    // The project was closed between two steps of its job.
    EndJobForProjectClose();
    return false;
}

// ---- Children ----------------------------------------------------------------

bool QzGuiFrame::StartJobChild(const std::vector<wxString>& argv, const wxString& folder, const wxString& extraPath,
                               wxString& reason)
{
    if (!QZ_GUI_CHECK("frame_jobs", m_processRunner != nullptr && !argv.empty()))
        return false;
    std::vector<std::string> arguments;
    for (const wxString& argument : argv) {
        std::string bytes;
        if (!toBytes(argument, bytes)) {
            reason = "'" + argument + "' cannot be written in the locale's encoding";
            return false;
        }
        arguments.push_back(bytes);
    }
    std::string directory;
    if (!toBytes(folder, directory)) {
        reason = "'" + folder + "' cannot be written in the locale's encoding";
        return false;
    }
    // The child's own environment; the GUI's is never changed for it.
    std::vector<std::string> environment = qzgui::ProcessRunner::CurrentEnvironment();
    if (!extraPath.empty()) {
        std::string extra;
        if (!toBytes(extraPath, extra)) {
            reason = "'" + extraPath + "' cannot be written in the locale's encoding";
            return false;
        }
        // An unset or empty PATH becomes the extra folder alone (an empty
        // entry in front would search the working folder).
        const char* old = std::getenv("PATH");
        std::string path = old != nullptr ? old : "";
        if (path.empty())
            path = extra;
        else
            path += (path.back() == ':' ? "" : ":") + extra;
        qzgui::ProcessRunner::SetVariable(environment, "PATH", path);
    }
    BeginTrackedRun();
    if (!m_processRunner->Start(arguments, directory, environment)) {
        reason = wxString(qzrt::native::toWide(m_processRunner->GetFailureReason()));
        return false;
    }
    return true;
}

void QzGuiFrame::BeginTrackedRun()
{
    if (m_editorNotebook == nullptr)
        return;
    if (m_trackingId == -1)
        m_trackingId = m_editorNotebook->StartLineTracking();
    // The child reads the files as they were last saved, whatever was typed
    // since: the lines its output names are lines of that text.
    m_runMark = m_editorNotebook->MarkTrackedLines(m_trackingId);
    const bool newSpan = m_newTrackingSpan;
    if (newSpan) {
        m_newTrackingSpan = false;
        m_editorNotebook->ForgetTrackedLines(m_trackingId, m_runMark);
        m_resultsRuns.clear();
        // Files whose lines cannot be mapped from what the job reads.
        m_editorNotebook->NameFilesUnlikeDisk();
    }
    // The files the compiler/verifier reads, as they are when it first
    // starts: one that another program changes before its messages open it
    // is named.
    std::function<std::vector<wxString>()> files;
    if (m_jobPhase == 2)
        files = [this] { return taskFiles(m_projectManager); };
    m_editorNotebook->NoteFilesReadByTool(files, newSpan);
    if (m_results == nullptr)
        return;
    // A child that wrote nothing leaves no rows of its own.
    const long row = m_results->GetNumberOfLines() - 1;
    if (!m_resultsRuns.empty() && m_resultsRuns.back().first == row)
        m_resultsRuns.back().second = m_runMark;
    else
        m_resultsRuns.emplace_back(row, m_runMark);
}

int QzGuiFrame::ResultsRowMark(long row) const
{
    const auto after = std::upper_bound(m_resultsRuns.begin(), m_resultsRuns.end(), row,
                                        [](long r, const std::pair<long, int>& run) { return r < run.first; });
    return row < 0 || after == m_resultsRuns.begin() ? -1 : std::prev(after)->second;
}

void QzGuiFrame::OnChildProcTerminated(wxCommandEvent&)
{
    m_killOnOutput = false;
    if (m_processRunner == nullptr)
        return;
    QZ_GUI_CHECK("frame_jobs", !m_processRunner->IsRunning());
    if (!JobGoesOn())
        return;
    int code = m_processRunner->GetExitCode();
    switch (m_jobPhase) {
    case 0: OnPreBuildDone(true, code); break;
    case 1: OnPreprocessorDone(true, code); break;
    case 2: CompilerTerminated(code); break;
    case 3: ReportJobCompletion(true, code); break;
    default: break;
    }
}

// ---- Endings -----------------------------------------------------------------

void QzGuiFrame::FinishJob(bool recover, bool failure, const wxString& text, long style, bool leadingNewline)
{
    if (!QZ_GUI_CHECK("frame_jobs", m_jobActive))
        return;
    m_jobActive = false;
    m_stopRequested = false;
    m_openXrefFile = false;
    m_preprocessJobs.clear();
    RecoverOutputFiles(recover);
    SetJobRunning(false);
    if (failure && m_projectManager.isBatchActive())
        m_batchJobFailed = true;
    if (!text.empty())
        ShowJobMessage(text, style, leadingNewline);
    ReportBatchCompletion();
    // A job may have changed the project file (a build step, a checkout).
    CheckProjectFileOnDisk(*this, false);
}

void QzGuiFrame::EndJobForProjectClose()
{
    if (!m_jobActive)
        return;
    m_jobActive = false;
    m_stopRequested = false;
    m_killOnOutput = false;
    m_openXrefFile = false;
    m_preprocessJobs.clear();
    RecoverOutputFiles(recoverOnAbort());
    if (m_projectManager.isBatchActive())
        m_projectManager.endBatch();
    m_invocationSet = false;
    SetJobRunning(false);
}

void QzGuiFrame::OnJobStopped(bool recover)
{
    SetStatusMessage("Stopped!");
    if (!m_projectManager.isBatchActive()) {
        FinishJob(recover, true, "Job stopped by user.", wxICON_ERROR, true);
        return;
    }
    if (!m_projectManager.hasMoreBatchConfigs()) {
        m_projectManager.endBatch();
        FinishJob(recover, true, "Job stopped by user.", wxICON_ERROR, true);
        return;
    }
    if (!QZ_GUI_CHECK("frame_jobs", m_jobActive))
        return;
    m_jobActive = false;
    m_stopRequested = false;
    m_openXrefFile = false;
    m_preprocessJobs.clear();
    RecoverOutputFiles(recover);
    SetJobRunning(false);
    m_batchJobFailed = true;
    AppendResultsText("Job stopped by user.\n\n", true, true);
    if (wxMessageBox("Current job stopped, but other jobs are still pending in the batch build. Do you wish to "
                     "continue with pending jobs?",
                     GetAppTitle(), wxYES_NO | wxICON_QUESTION, this)
        == wxYES) {
        ReportBatchCompletion();
    } else {
        m_projectManager.endBatch();
        m_invocationSet = false;
    }
}

void QzGuiFrame::ShowJobMessage(const wxString& text, long style, bool leadingNewline)
{
    AppendResultsText(text + "\n\n", true, leadingNewline);
    if (!m_projectManager.isBatchActive())
        wxMessageBox(text, GetAppTitle(), style, this);
}

void QzGuiFrame::ReportBatchCompletion()
{
    if (m_projectManager.isBatchActive()) {
        if (m_worstExitCode > m_batchCompilerCode)
            m_batchCompilerCode = m_worstExitCode;
        if (m_projectManager.hasMoreBatchConfigs()) {
            // The next configuration runs the stored request again.
            m_projectManager.nextBatchConfig();
            PostJobStep(JobStepStartJob);
            return;
        }
        m_projectManager.endBatch();
        bool ok = m_batchPreBuildCode <= 0 && m_batchPostBuildCode <= 0 && !m_batchJobFailed;
        wxString text = "Batch job completed but errors occurred whilst building at least one of the configurations!";
        long style = wxICON_ERROR;
        if (ok && m_batchCompilerCode == -1) {
            text = "Nothing to do in batch job!";
            style = wxICON_INFORMATION;
        } else if (ok && m_batchCompilerCode == 0) {
            text = "Batch job completed with no problems detected.";
            style = wxICON_INFORMATION;
        } else if (ok && m_batchCompilerCode == 1) {
            text = "Batch job completed but warnings were detected in at least one of the configurations built!";
            style = wxICON_INFORMATION;
        }
        wxMessageBox(text, GetAppTitle(), style, this);
    }
    m_invocationSet = false;
}

void QzGuiFrame::RecoverOutputFiles(bool recover)
{
    // Whatever the ending, the files set aside for preprocessed files not
    // written go back under their names.
    for (const wxString& note : m_setAsideOutputs.PutBackAll())
        AppendResultsText(note + "\n", true, false);
    // The record stays after its project was closed, so files moved aside
    // for a job that a close ended are still dealt with.
    if (m_invocation.kind != OptionType::Build || !m_projectManager.project())
        return;
    if (m_projectManager.isOptionActive(OptionId::QZfileBackupDir)
        && m_projectManager.getOptionValue(OptionId::QZfileBackupDir).size() != 0)
        return;
    if (!QZ_GUI_CHECK("frame_jobs", m_environment.get() != nullptr))
        return;
    SetStatusMessage(recover ? "Recovering old output files..." : "Cleaning-up temporary files...");
    m_environment.makeUnique();
    bool ok = true;
    m_projectManager.recoverOutputFiles(*m_environment.get(), recover, ok);
    if (!ok)
        ShowJobMessage("INFORMATION: Failed to recover/remove old output files!", wxICON_INFORMATION);
}

// ---- Pre-build step ----------------------------------------------------------

void QzGuiFrame::OnPreBuildDone(bool ran, int exitCode)
{
    if (StoppedByUser())
        return;
    if (!ran || exitCode == 0) {
        m_worstExitCode = -1;
        if (m_projectManager.isJqxProject() && m_compilerDefinition.ExternalPreprocessor)
            PostJobStep(JobStepStartPreprocessor);
        else
            OnPreprocessorDone(false, 0);
        return;
    }
    // A code above 0, or a death by signal.
    if (exitCode > m_batchPreBuildCode)
        m_batchPreBuildCode = exitCode;
    m_openXrefFile = false;
    BeepIfEnabled();
    FinishJob(recoverOnError(), true,
              wxString::Format("Job terminated because pre-build step returned exit code %d!", exitCode),
              wxICON_ERROR);
}

// ---- Pre-build and post-build commands ------------------------------------

void QzGuiFrame::SetFolderVariable(const wxString& name, const wxString& value)
{
    if (value.empty())
        return;
    wxString folder = value;
    if (folder.Last() != '/' && folder.Last() != '\\')
        folder += '/';
    wxSetEnv(name, folder);
}

void QzGuiFrame::invokePreOrPostBuildProcess(const wxString& command, const wxString& label)
{
    // Set in this process and kept: later children see them too.
    wxSetEnv("QZ_PACKAGE_NAME", wxText(m_projectManager.getOptionValue(OptionId::SetJavaPkgName)));
    wxSetEnv("QZ_CPP_INCLUDE_PATH", ReadConfigString(SettingsKey::CppIncludePath, L""));
    wxSetEnv("QZ_CPP_LIB_PATH", ReadConfigString(SettingsKey::CppLibPath, L""));
    wxSetEnv("QZ_JAVA_LIB_PATH", ReadConfigString(SettingsKey::JavaLibPath, L""));
    SetFolderVariable("QZ_JDK_BIN_PATH", ReadConfigString(SettingsKey::JDKbinPath, L""));
    SetFolderVariable("QZ_BUILD_PATH", ReadConfigString(SettingsKey::MSBuildPath, L""));
    SetStatusMessage("Starting " + label + " (please wait)...");
    if (ReadConfigBool(SettingsKey::ShowCommandLines, false))
        AppendResultsText("Running " + command + "\n", true, false);
    m_stderrToResults = true;
    // The user typed a shell command: the shell reads it, nothing else.
    wxString reason;
    if (!StartJobChild({"/bin/sh", "-c", command}, wxText(m_projectManager.projectDirectory()), wxString(),
                       reason)) {
        BeepIfEnabled();
        wxLogError("%s", "Failed to start pre- or post-build command!\n" + reason);
        FinishJob(recoverOnError(), true);
    }
}

void QzGuiFrame::OnStartPostBuild(wxCommandEvent&)
{
    if (!JobGoesOn())
        return;
    if (StoppedByUser())
        return;
    if (m_projectManager.hasOption(OptionId::QZpostbuildFile)
        && m_projectManager.isOptionActive(OptionId::QZpostbuildFile)) {
        m_jobPhase = 3;
        AppendResultsText("Starting post-build step...\n", true, false);
        invokePreOrPostBuildProcess(wxText(m_projectManager.getOptionValue(OptionId::QZpostbuildFile)),
                                    "post-build step");
    } else {
        ReportJobCompletion(false, 0);
    }
}

void QzGuiFrame::ReportJobCompletion(bool ran, int exitCode)
{
    if (m_stopRequested) {
        OnJobStopped(false);
        return;
    }
    BeepIfEnabled();
    if (!ran || exitCode == 0) {
        FinishJob(false, false,
                  m_worstExitCode < 1 ? "Job completed with no problems detected."
                                      : "Job completed but warnings were generated!",
                  wxICON_INFORMATION);
        return;
    }
    if (exitCode > m_batchPostBuildCode)
        m_batchPostBuildCode = exitCode;
    FinishJob(false, true,
              wxString::Format("Job completed, but post-build step returned exit code %d!", exitCode),
              wxICON_ERROR);
}

// ---- Preprocessing and the decision to compile ------------------------------

void QzGuiFrame::WarnOfStoredDefinitions()
{
    // The dialogs refuse such lines where they are typed; a project or a
    // settings file written before that still holds them, and the job passes
    // them on as they stand.
    const struct {
        wxString text;
        wxString owner;
    } lists[] = {
        {wxText(m_projectManager.getOptionValue(OptionId::PreprocessorDefs)),
         "project " + wxText(m_projectManager.getProjectFilePath())},
        {m_compilerDefinition.Definitions, "compiler '" + m_compilerDefinition.DisplayName + "'"},
    };
    for (const auto& list : lists)
        for (const DefinitionProblem& problem : FindBadDefinitions(list.text))
            AppendResultsText(wxString::Format("Warning: line %zu of the definitions of %s is not a definition: %s\n",
                                               problem.line, list.owner, QuotedLine(problem.text)),
                              true, false);
}

void QzGuiFrame::OnStartPreprocessor(wxCommandEvent&)
{
    if (!JobGoesOn())
        return;
    if (StoppedByUser())
        return;
    m_jobPhase = 1;
    std::vector<wxString> includes = optionLines(wxText(m_projectManager.getOptionValue(OptionId::IncludeDirs)));
    std::vector<wxString> definitions =
        optionLines(wxText(m_projectManager.getOptionValue(OptionId::PreprocessorDefs)));
    wxString extra = wxText(m_projectManager.getOptionValue(OptionId::ExtraOptions));
    extra.Replace("\n", " ");
    const std::vector<wxString> files = taskFiles(m_projectManager);
    SetStatusMessage("Starting C preprocessor...");
    wxString error;
    m_preprocessJobs.clear();
    if (!ExpandPreprocessorCommand(m_compilerDefinition, includes, definitions, files, extra, m_preprocessJobs,
                                   error)) {
        BeepIfEnabled();
        wxLogError("%s", error);
        FinishJob(recoverOnError(), true);
        return;
    }
    // The compiler must only ever read what this run's preprocessor writes:
    // the files at the preprocessed files' names (an earlier run's, or
    // anything else) are set aside first, each under a name of its own in
    // its folder.  Nothing is removed: a file set aside goes only once its
    // run wrote the new one, and what is left goes back when the job ends.
    for (const wxString& file : files) {
        const wxString output = PreprocessedFileName(m_compilerDefinition, file);
        wxString reason;
        if (!m_setAsideOutputs.SetAside(output, reason)) {
            BeepIfEnabled();
            FinishJob(recoverOnError(), true,
                      wxString::Format("Job terminated because the old preprocessed file %s could not be set aside: "
                                       "%s!",
                                       output, reason),
                      wxICON_ERROR);
            return;
        }
    }
    if (m_preprocessJobs.empty())
        OnPreprocessorDone(false, 0);
    else
        RunPreprocessor();
}

void QzGuiFrame::RunPreprocessor()
{
    PreprocessorCommand command = m_preprocessJobs.front();
    m_preprocessJobs.erase(m_preprocessJobs.begin());
    AppendResultsText("Running: " + command.displayText + "\n", true, false);
    m_stderrToResults = true;
    wxString reason;
    if (!StartJobChild(command.argv, command.folder, m_extraPath, reason)) {
        wxLogError("%s", wxString::Format("Failed to start the C preprocessor %s of compiler '%s' for %s!\n",
                                          m_compilerDefinition.ExecutableFile, m_compilerDefinition.DisplayName,
                                          command.source)
                             + reason);
        BeepIfEnabled();
        FinishJob(recoverOnError(), true);
    }
}

void QzGuiFrame::OnPreprocessorDone(bool ran, int exitCode)
{
    if (StoppedByUser())
        return;
    if (ran) {
        // The run of the file before those still waiting.
        const std::vector<wxString> files = taskFiles(m_projectManager);
        const std::size_t waiting = m_preprocessJobs.size();
        if (!QZ_GUI_CHECK("frame_jobs", files.size() > waiting)) {
            FinishJob(recoverOnError(), true);
            return;
        }
        const wxString source = Unquote(files[files.size() - 1 - waiting]);
        const wxString output = PreprocessedFileName(m_compilerDefinition, source);
        if (exitCode != 0) {
            FinishJob(recoverOnError(), true,
                      wxString::Format("Job terminated because preprocessing %s %s (preprocessor %s of compiler "
                                       "'%s')!",
                                       source, exitStatusText(exitCode), m_compilerDefinition.ExecutableFile,
                                       m_compilerDefinition.DisplayName),
                      wxICON_ERROR);
            return;
        }
        // A preprocessor that ends well without writing its output (a
        // wrapper failing quietly, a command line that sends it elsewhere)
        // stops the job.
        if (!isRegularFile(output)) {
            FinishJob(recoverOnError(), true,
                      wxString::Format("Job terminated because preprocessing step wrote no %s (preprocessor %s of "
                                       "compiler '%s')!",
                                       output, m_compilerDefinition.ExecutableFile, m_compilerDefinition.DisplayName),
                      wxICON_ERROR);
            return;
        }
        // The new file is in place: the one it replaces goes.
        const wxString note = m_setAsideOutputs.Discard(output);
        if (!note.empty())
            AppendResultsText(note + "\n", true, false);
    }
    if (!m_preprocessJobs.empty()) {
        RunPreprocessor();
        return;
    }
    if (m_projectManager.hasPendingTask()) {
        m_progressShown = false;
        PostJobStep(JobStepStartCompiler);
        return;
    }
    // Nothing to compile.
    bool batch = m_projectManager.isBatchActive();
    bool postAnyway = batch && m_batchPostBuildAlways;
    bool postActive = m_projectManager.hasOption(OptionId::QZpostbuildFile)
                      && m_projectManager.isOptionActive(OptionId::QZpostbuildFile);
    if (ReadConfigBool(SettingsKey::AlwaysGivePrePostOption, true) && postActive) {
        if (!postAnyway) {
            bool yes = !batch
                       && wxMessageBox("Nothing to do. Run post-build step anyway?", GetAppTitle(),
                                       wxYES_NO | wxICON_QUESTION, this)
                              == wxYES;
            if (!yes) {
                AppendResultsText("Nothing to do!\n\n", true, false);
                FinishJob(false, false);
                return;
            }
        }
    } else if (!postAnyway) {
        FinishJob(false, false, "Nothing to do!", wxICON_INFORMATION);
        return;
    }
    AppendResultsText("Nothing to do!\n", true, false);
    PostJobStep(JobStepStartPostBuild);
}

// ---- Compiler/verifier -------------------------------------------------------

void QzGuiFrame::OnStartCompiler(wxCommandEvent&)
{
    if (!JobGoesOn())
        return;
    if (StoppedByUser())
        return;
    m_jobPhase = 2;
    if (!QZ_GUI_CHECK("frame_jobs", m_environment.get() != nullptr && m_projectManager.hasPendingTask())) {
        FinishJob(recoverOnError(), true);
        return;
    }
    const CompilerDefinition& definition = m_compilerDefinition;
    qzrt::TargetCompiler compiler;
    compiler.charBits = int(definition.CharBits);
    compiler.wcharBits = int(definition.WcharBits);
    compiler.shortBits = int(definition.ShortBits);
    compiler.intBits = int(definition.IntBits);
    compiler.longBits = int(definition.LongBits);
    compiler.longLongBits = int(definition.LongLongBits);
    compiler.floatBits = int(definition.FloatBits);
    compiler.doubleBits = int(definition.DoubleBits);
    compiler.longDoubleBits = int(definition.LongDoubleBits);
    compiler.pointerBits = int(definition.PointerBits);
    compiler.language = qzrt::runtimeString(wxString(kLanguageTexts[definition.GetLanguage() & 3]).ToStdWstring());
    compiler.divisionMode = int(definition.GetDivisionMode());
    compiler.charUnsigned = definition.IsCharUnsigned();
    compiler.wcharUnsigned = definition.IsWcharUnsigned();
    wxString includes;
    for (std::size_t i = 0; i < definition.IncludeDirs.size(); ++i)
        includes += (i == 0 ? "" : ";") + definition.IncludeDirs[i];
    compiler.includeDirs = modelText(includes);
    compiler.definitions = modelText(definition.Definitions);
    compiler.passDefinitions = !definition.ExternalPreprocessor;

    m_environment.makeUnique();
    qzrt::_eSeq<wchar_t> commandLine;
    qzrt::_eSeq<qzrt::_eSeq<wchar_t>> arguments;
    bool ok = false;
    m_projectManager.buildCompilerCommandLine(compiler, *m_environment.get(), commandLine, arguments, ok);
    if (!ok) {
        wxLogError("%s", wxText(commandLine));
        BeepIfEnabled();
        FinishJob(recoverOnError(), true);
        return;
    }
    if (!m_projectManager.isJqxProject()) {
        SetStatusMessage("Removing old target files...");
        m_environment.makeUnique();
        bool go = true;
        m_projectManager.backupGeneratedFiles(*m_environment.get(), go);
        if (!go) {
            BeepIfEnabled();
            AppendResultsText("Build stopped at users request!\n", true, false);
            FinishJob(recoverOnAbort(), true);
            return;
        }
    }
    SetStatusMessage("Starting compiler/verifier...");
    if (ReadConfigBool(SettingsKey::ShowCommandLines, false))
        AppendResultsText("Running " + wxText(commandLine) + "\n", true, false);
    m_stderrToResults = false;
    std::vector<wxString> argv;
    for (int i = 0; i < arguments.size(); ++i)
        argv.push_back(wxText(arguments.at(i)));
    wxString reason;
    if (!StartJobChild(argv, wxText(m_projectManager.projectDirectory()), wxString(), reason)) {
        wxLogError("%s", "Failed to start the compiler/verifier!\n" + reason);
        BeepIfEnabled();
        FinishJob(recoverOnError(), true);
    }
}

void QzGuiFrame::CompilerTerminated(int exitCode)
{
    bool keepUnchanged = ReadConfigBool(SettingsKey::KeepUnchangedDeclFileDate, true);
    bool exactDates = ReadConfigLong(SettingsKey::UseCurrentDateForDeclFiles, 0) == 0;
    SetStatusMessage("Post processing...");
    m_environment.makeUnique();
    m_projectManager.restoreGeneratedFileDates(keepUnchanged, exactDates, *m_environment.get());
    if (!StoppedByUser()) {
        int code = exitCode;
        if (code < 0) {
            // A tool killed by a signal finished nothing: an error run.
            AppendResultsText(wxString::Format("The compiler/verifier was ended by signal %d.\n", -code), true,
                              false);
            code = 2;
        }
        if (code > m_worstExitCode)
            m_worstExitCode = code;
        // Each message goes where the line its run named now is.
        if (m_editorNotebook != nullptr) {
            m_editorNotebook->ClearAnnotations();
            if (!m_messages.empty())
                m_editorNotebook->SetAnnotations(m_messages, m_trackingId);
        }
        m_projectManager.nextTask();
        if (m_projectManager.hasPendingTask()) {
            PostJobStep(JobStepStartCompiler);
        } else if (m_repeatMode) {
            m_projectManager.firstTask();
            PostJobStep(JobStepStartCompiler);
        } else if (m_worstExitCode <= 1) {
            QZ_GUI_CHECK("frame_jobs", m_invocationSet);
            if (m_invocation.kind == OptionType::Build) {
                PostJobStep(JobStepStartPostBuild);
            } else {
                if (m_openXrefFile && ReadConfigBool(SettingsKey::AutoOpenXrefFile, false)) {
                    const wxString xrefFile = wxText(m_projectManager.getOptionValue(OptionId::SetXrefFile));
                    if (!EditFiles(wxArrayString(1, &xrefFile)))
                        wxMessageBox("INFORMATION: The cross-reference succeeded but the editor could not be started!",
                                     GetAppTitle(), wxOK | wxICON_INFORMATION, this);
                }
                m_openXrefFile = false;
                EnableStopCommand(false);
                BeepIfEnabled();
                FinishJob(false, false,
                          m_worstExitCode == 0 ? "Job completed with no problems detected."
                                               : "Job completed but warnings were detected!",
                          wxICON_INFORMATION);
            }
        } else {
            m_openXrefFile = false;
            BeepIfEnabled();
            FinishJob(recoverOnError(), false, "Job completed, but errors were detected!", wxICON_ERROR);
        }
    }
    if (m_editorNotebook != nullptr)
        m_editorNotebook->CheckFilesChangedOnDisk(false);
}
