// The project manager's job operations: the task list of the current job.
#include "model/ProjectManager.hpp"

#include "cpp/Except.hpp"

namespace qzrt {

namespace {

// The project of a job; preparing or running one without a project is a
// caller's mistake.
const ProjectData& jobProject(const _eHndl<ProjectData>& project) {
    // The test comes before the dereference, so callers get a reference to an existing project or
    // an exception, and need no check of their own.
    if (!project) throw _xNoChoice(L"ProjectManager", __LINE__);
    return *project;
}

}  // namespace

// Works in two steps: the project turns the request into option groups, then the task details are
// set up from those groups. The groups are built first, so the exception for a missing project
// leaves the earlier task list as it was.
void ProjectManager::prepareJobTasks(const _eSeq<wchar_t>& toolPath, const InvocationInfo& request, bool exactDates,
                                     bool lowPriority, const _eSeq<wchar_t>& homeDir,
                                     const _eSeq<wchar_t>& libraryDir, const _eSeq<wchar_t>& substituteExtension,
                                     const _eSeq<wchar_t>& latexGeometry, Environment& environment) {
    const JobOptionGroups groups =
        jobProject(projectData).buildJobOptionGroups(request, exactDates, lowPriority, libraryDir, substituteExtension,
                                                     latexGeometry, projectDirectory(), environment);
    // Comes ahead of a call that changes the task details, as in firstTask and nextTask, so that
    // the change stays with this manager's own details.
    runTaskDetails.makeUnique();
    runTaskDetails->setup(request, toolPath, homeDir, groups);
}

// Tells a caller when to stop: after prepareJobTasks it calls firstTask, then nextTask for as long
// as this holds.
bool ProjectManager::hasPendingTask() const { return runTaskDetails->hasMoreTasks(); }

void ProjectManager::firstTask() {
    runTaskDetails.makeUnique();
    runTaskDetails->firstTask();
}

void ProjectManager::nextTask() {
    runTaskDetails.makeUnique();
    runTaskDetails->nextTask();
}

_eSeq<wchar_t> ProjectManager::taskProgressText() const { return runTaskDetails->progressTextOf(); }

_eSeq<_eSeq<wchar_t>> ProjectManager::taskFileNames() const {
    // With no pending task or no project the answer is an empty sequence, not the exception that
    // jobProject throws.
    if (!runTaskDetails->hasMoreTasks() || !projectData) return _eSeq<_eSeq<wchar_t>>();
    return runTaskDetails->taskFileSet(projectData->projectFiles)->names();
}

void ProjectManager::buildCompilerCommandLine(const TargetCompiler& compiler, Environment&,
                                              _eSeq<wchar_t>& commandLine, _eSeq<_eSeq<wchar_t>>& arguments,
                                              bool& ok) {
    // The project is asked for only when jqxProject is set; otherwise the extra arguments are
    // empty and a missing project does no harm.
    const JobOptionArguments extra =
        jqxProject ? targetCompilerArguments(compiler, jobProject(projectData)) : JobOptionArguments();
    const JobCommand command = runTaskDetails->writeResponseFile(extra);
    // All three results come from the one JobCommand, and the text and arguments are assigned even
    // when ok is false, so ok has to be tested first.
    commandLine = command.text;
    arguments = command.arguments;
    ok = command.ok;
}

void ProjectManager::backupGeneratedFiles(Environment& environment, bool& ok) {
    // Fetched before anything is changed: without a project the exception leaves both the task
    // details and ok untouched.
    const ProjectData& project = jobProject(projectData);
    runTaskDetails.makeUnique();
    ok = runTaskDetails->backupGeneratedFiles(project, projectDirectory(), environment);
}

void ProjectManager::restoreGeneratedFileDates(bool keepUnchangedDates, bool exactDates, Environment& environment) {
    runTaskDetails->restoreGeneratedFileDates(keepUnchangedDates, exactDates, jobProject(projectData),
                                              projectDirectory(), environment);
}

void ProjectManager::recoverOutputFiles(Environment& environment, bool recover, bool& ok) {
    runTaskDetails.makeUnique();
    // The project goes in as a plain pointer, not through jobProject, so a missing project is not
    // refused here.
    ok = runTaskDetails->visitRecordedFiles(recover, projectData.get(), environment);
}

_eUnion ProjectManager::getOutputFileName(const _eSeq<wchar_t>& source, bool isProof,
                                          Environment& environment) const {
    if (!projectData) return _eUnion();
    return projectData->getOutputFileName(source, isProof, projectDirectory(), environment);
}

bool ProjectManager::outputFileExists(const _eSeq<wchar_t>& source, bool isProof, Environment& environment) const {
    // A missing project reads as "no output file", since the && stops before the project is used.
    return projectData && projectData->outputFileExists(source, isProof, projectDirectory(), environment);
}

_eSeq<wchar_t> ProjectManager::verificationReportPath(Environment& environment) const {
    if (!projectData) return _eSeq<wchar_t>();
    return convertProjectPath(projectData->getGlobalOptionValue(OptionId::VerificationReportFile), projectDirectory(),
                              true, environment);
}

}  // namespace qzrt
