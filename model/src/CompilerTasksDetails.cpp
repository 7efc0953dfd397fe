/*
 * Steps a build or verification request through its groups of files, one task at a time. setup
 * stores the request and puts the cursor currentTask on task 0, or sets it to null when there are
 * no groups; nextTask moves it on and sets it to null after the last task. The methods that work
 * on one task take their index from currentIndex, so they need a cursor that points at a task. The
 * record of moved files belongs to the whole request: backupGeneratedFiles and visitRecordedFiles
 * pass the same movedFiles on, and setup empties it.
 */
#include "model/CompilerTasksDetails.hpp"

#include "cpp/Except.hpp"
#include "model/ProjectData.hpp"

namespace qzrt {

namespace {

_eModuleRecord compilerTasksRecord;

// Order counts: the same groups in another sequence compare as different.
bool sameTasks(const _eSeq<JobOptionGroup>& a, const _eSeq<JobOptionGroup>& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        const JobOptionGroup x = a.at(i);
        const JobOptionGroup y = b.at(i);
        if (!(x.first == y.first) || !(x.second == y.second)) return false;
    }
    return true;
}

}  // namespace

_eModuleRecord* compilerTasksModuleRecord() noexcept { return &compilerTasksRecord; }

_eTypeInfoHndl CompilerTasksDetails::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(compilerTasksModuleRecord(), 0); });
}

const _eClassDescriptor* CompilerTasksDetails::classDescriptor() {
    return _eDescriptorOf<CompilerTasksDetails>(&CompilerTasksDetails::staticTypeInfo, nullptr);
}

bool CompilerTasksDetails::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (other == nullptr || other->typeId() != typeid(CompilerTasksDetails)) return false;
    const auto& that = static_cast<const CompilerTasksDetails&>(*other);
    if (static_cast<bool>(currentTask) != static_cast<bool>(that.currentTask)) return false;
    if (currentTask && currentTask->value != that.currentTask->value) return false;
    if (!(movedFiles.moves == that.movedFiles.moves)) return false;
    // Without a current task the remaining fields may be left over from an earlier request, since
    // neither setup with no groups nor nextTask clears them, so they do not count.
    if (!currentTask) return true;
    return sameTasks(tasks, that.tasks) && toolPath == that.toolPath && invocation.equals(that.invocation) &&
           homeFolder == that.homeFolder;
}

void CompilerTasksDetails::setup(const InvocationInfo& request, const _eSeq<wchar_t>& tool,
                                 const _eSeq<wchar_t>& home, const JobOptionGroups& groups) {
    // Emptied before the check for groups, so even an empty request drops the earlier record;
    // visitRecordedFiles must run before this if those moves still matter.
    movedFiles.moves = _eSeq<MovedFile>();
    if (groups.groups.size() == 0) {
        currentTask = nullptr;
        return;
    }
    currentTask = _eHndl<_eBasicTypeWrapper<int>>(new _eBasicTypeWrapper<int>(0));
    invocation = request;
    toolPath = tool;
    tasks = groups.groups;
    taskArguments = groups.arguments;
    homeFolder = home;
}

void CompilerTasksDetails::firstTask() {
    if (tasks.size() > 0) currentTask = _eHndl<_eBasicTypeWrapper<int>>(new _eBasicTypeWrapper<int>(0));
}

// With three tasks, index 2 gives next = 3, which is not below the size, so the cursor becomes
// null. A further call throws _xNoChoice from currentIndex.
void CompilerTasksDetails::nextTask() {
    const int next = currentIndex() + 1;
    if (next >= tasks.size())
        currentTask = nullptr;
    else
        currentTask = _eHndl<_eBasicTypeWrapper<int>>(new _eBasicTypeWrapper<int>(next));
}

// True while the cursor is on a task, including the last one; it does not say that another task
// follows.
bool CompilerTasksDetails::hasMoreTasks() const {
    return currentTask && currentTask->value >= 0 && currentTask->value < tasks.size();
}

int CompilerTasksDetails::currentIndex() const {
    if (!hasMoreTasks()) throw _xNoChoice(L"CompilerTasksDetails", __LINE__);
    return currentTask->value;
}

// Covers the whole request, whereas currentSources narrows to the current group. With allFiles the
// caller gets the project's own set back, not a copy.
_eHndl<ProjectFileSet> CompilerTasksDetails::taskFileSet(const _eHndl<ProjectFileSet>& projectFiles) const {
    if (invocation.allFiles) return projectFiles;
    return projectFiles->restrictTo(invocation.selectedFiles);
}

_eHndl<ProjectFileSet> CompilerTasksDetails::currentSources(const ProjectData& project) const {
    return project.projectFiles->restrictTo(tasks.at(currentIndex()).first);
}

JobCommand CompilerTasksDetails::writeResponseFile(const JobOptionArguments& extra) const {
    const int index = currentIndex();
    const JobOptionGroup task = tasks.at(index);
    // The argument list may be shorter than the task list: with two entries, task 2 runs with no
    // arguments of its own.
    const _eSeq<_eSeq<wchar_t>> arguments =
        index < taskArguments.size() ? taskArguments.at(index) : _eSeq<_eSeq<wchar_t>>();
    return responseFileCommand(toolPath, extra, task.second, arguments, task.first.asSeq());
}

bool CompilerTasksDetails::backupGeneratedFiles(const ProjectData& project, const _eSeq<wchar_t>& projectDirectory,
                                                Environment& environment) {
    // Fetched before the kind is tested, so a missing current task throws for every kind of
    // request; restoreGeneratedFileDates just returns in that case.
    const _eHndl<ProjectFileSet> sources = currentSources(project);
    if (invocation.kind != OptionType::Build) return true;
    return qzrt::backupGeneratedFiles(movedFiles, *sources, project, homeFolder, projectDirectory, environment);
}

void CompilerTasksDetails::restoreGeneratedFileDates(bool keepUnchanged, bool useSourceDate,
                                                     const ProjectData& project,
                                                     const _eSeq<wchar_t>& projectDirectory,
                                                     Environment& environment) const {
    if (invocation.kind != OptionType::Build || !hasMoreTasks()) return;
    qzrt::restoreGeneratedFileDates(keepUnchanged, useSourceDate, *currentSources(project), project,
                                    projectDirectory, environment);
}

bool CompilerTasksDetails::visitRecordedFiles(bool recover, const ProjectData* project, Environment& environment) {
    return qzrt::visitRecordedFiles(movedFiles, recover, project, environment);
}

}  // namespace qzrt
