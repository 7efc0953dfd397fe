// The task list of the compiler/verifier job under way: the runs of the job
// (each a set of sources and its options), which run is current, the request
// that started the job, the tool, the user's home folder and the generated
// files moved aside before the build runs.  The project manager holds one
// and makes it unique before every change; the job runner reaches it only
// through the manager.
#pragma once

#include "cpp/Any.hpp"
#include "cpp/Module.hpp"
#include "cpp/Seq.hpp"
#include "cpp/TypeInfo.hpp"
#include "cpp/Wrappers"
#include "model/InvocationInfo.hpp"
#include "model/JobCommand.hpp"
#include "model/JobFiles.hpp"
#include "model/JobOptions.hpp"

namespace qzrt {

class Environment;
class ProjectData;
class ProjectFileSet;

class CompilerTasksDetails : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(CompilerTasksDetails)
    // No tasks, no current task, empty texts, nothing moved.
    CompilerTasksDetails() = default;
    // The members are shared with the original.
    CompilerTasksDetails(const CompilerTasksDetails&) = default;
    ~CompilerTasksDetails() override = default;

    _eAnyBase* clone() const override { return new CompilerTasksDetails(*this); }
    const std::type_info& typeId() const override { return typeid(CompilerTasksDetails); }
    // The same object, or one of exactly this class with the same current
    // task (both none, or the same index) and equal moves; with a current
    // task also equal tasks, tool, request and home folder.
    bool equals(const _eAnyBase* other) const override;
    // Class 0 of the task-list module.
    static _eTypeInfoHndl staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();
    const _eClassDescriptor* typeDescriptor() const override { return classDescriptor(); }

    // ---- the task walk ----

    // Starts a job: with no groups there is no current task and the earlier
    // request, tool, home folder and tasks stay; otherwise the first group
    // is current.  The record of moved files is emptied either way.
    void setup(const InvocationInfo& request, const _eSeq<wchar_t>& tool, const _eSeq<wchar_t>& home,
               const JobOptionGroups& groups);
    // The first task becomes current again (when there are tasks).
    void firstTask();
    // Advances; after the last task none is current.  Raises _xNoChoice
    // when no task is current.
    void nextTask();
    bool hasMoreTasks() const;
    _eSeq<wchar_t> progressTextOf() const { return invocation.progressText(); }
    // The project's files the request names: the set itself for the whole
    // project, else the set restricted to the selected names.
    _eHndl<ProjectFileSet> taskFileSet(const _eHndl<ProjectFileSet>& projectFiles) const;

    // ---- one run (each raises _xNoChoice when no task is current) ----

    // The current run's command: the tool, `extra` (the compiler description
    // of a C-verifier project), the run's options and the response file
    // listing its sources.
    JobCommand writeResponseFile(const JobOptionArguments& extra) const;
    // Moves the generated files of the current run's sources aside (build
    // requests only); false when the user chose to stop the build.
    bool backupGeneratedFiles(const ProjectData& project, const _eSeq<wchar_t>& projectDirectory,
                              Environment& environment);
    // Dates the new generated files after a build run (build requests only).
    void restoreGeneratedFileDates(bool keepUnchanged, bool useSourceDate, const ProjectData& project,
                                   const _eSeq<wchar_t>& projectDirectory, Environment& environment) const;
    // Moves the files moved aside back (recover) or removes them, and
    // forgets them; false when any of them failed.
    bool visitRecordedFiles(bool recover, const ProjectData* project, Environment& environment);

    // The index of the task that runs now; none when no task is current.
    _eHndl<_eBasicTypeWrapper<int>> currentTask;
    _eSeq<JobOptionGroup> tasks;
    // The argument vector of each task's options, beside its text.
    _eSeq<_eSeq<_eSeq<wchar_t>>> taskArguments;
    _eSeq<wchar_t> toolPath;
    InvocationInfo invocation;
    _eSeq<wchar_t> homeFolder;
    MovedFilesRecord movedFiles;

private:
    int currentIndex() const;
    // The project's files of the current run.
    _eHndl<ProjectFileSet> currentSources(const ProjectData& project) const;
};

_eModuleRecord* compilerTasksModuleRecord() noexcept;

}  // namespace qzrt
