// The one object through which the GUI does everything with a project: at
// most one open project, where its file lies and what the file looked like
// when it was last read or written, the task list of the current job, the
// configurations a batch build still has to visit and the import settings.
//
// A plain value owned by the main frame; used from the GUI thread only.  The
// project record, the task list and the import settings are shared objects:
// every change makes the manager's reference unique first (copy-on-write),
// queries read the shared objects.
//
// Project files are never rewritten in place: a save writes a complete new
// file beside the old one and renames it over it (os/SafeReplace.hpp), so a
// failed or interrupted save leaves the old file as it was.
#pragma once

#include <string>

#include "cpp/Any.hpp"
#include "cpp/Seq.hpp"
#include "cpp/Wrappers"
#include "model/CompilerTasksDetails.hpp"
#include "model/ProjectData.hpp"
#include "model/SessionPersistantData.hpp"
#include "model/SettingsTrackers.hpp"
#include "os/FileDigest.hpp"
#include "os/OsLib.hpp"
#include "os/SafeReplace.hpp"

namespace qzrt {

// What became of the open project's file since the manager last read or
// wrote it, judged by its bytes.
struct ProjectFileState {
    enum _eEnum : int {
        unchanged,    // the same bytes (a new time alone is no change)
        changed,      // other bytes, or a file that cannot be read
        changedKept,  // other bytes, which the user chose to keep this
                      // project over (keepProjectOverDisk)
        deleted,      // no file: reported once, then unchanged until a file
                      // is there again
    };
};

class ProjectManager {
public:
    // Closed, no project; the task list and the import settings are the
    // shared default instances until the first change.
    ProjectManager();
    ProjectManager(const ProjectManager&) = default;
    ProjectManager& operator=(const ProjectManager&) = default;
    ~ProjectManager();

    // Equal open state, task lists, batch lists and import settings; while
    // open also equal records, paths, file status and kind; while a batch
    // runs also the configuration it returns to.
    bool operator==(const ProjectManager& other) const;
    bool operator!=(const ProjectManager& other) const { return !(*this == other); }

    // ---- state ----

    bool isProjectOpen() const { return projOpen; }
    // The record's changed flag, or its file found deleted since it was last
    // written; false when there never was a project.
    bool isProjectChanged() const;
    bool isJqxProject() const { return jqxProject; }
    // The project file's folder followed by its name; it survives
    // closeProject.  "" when no project was ever opened or created.
    _eSeq<wchar_t> getProjectFilePath() const;
    // The folder of the open project's file, ending with the separator; ""
    // while closed.
    _eSeq<wchar_t> projectDirectory() const;
    // The import settings, shared (a clone while they are being changed).
    _eHndl<SessionPersistantData> getSessionData() const;
    // The import settings themselves, for the import dialog to make unique
    // and change.
    _eHndl<SessionPersistantData>& sessionDataSlot() { return sessionPersistantData; }
    // The task list of the current job, shared.
    const _eHndl<CompilerTasksDetails>& taskDetails() const { return runTaskDetails; }
    // The record of the open (or last) project, shared; null before the
    // first project.
    const _eHndl<ProjectData>& project() const { return projectData; }

    // Closes without writing anything and discards a running batch; the
    // record, its path and file status stay for reopenProject.
    void closeProject();
    // The program's version: "6.10.01" trimmed, "6.10" otherwise.
    _eSeq<wchar_t> versionText(bool trim, Environment& environment) const;
    // The project file's status differs from the one recorded when it was
    // last read or written (creation or modification time, attributes,
    // size), or it cannot be read.  True when there never was a project.
    bool projectFileChangedOnDisk(Environment& environment) const;
    // The open project's file on disk compared byte for byte with what the
    // manager last read from it or wrote to it (another program may change
    // it keeping its time and size).  A file with the same bytes but a new
    // status is taken as read again.  The first check that finds the file
    // gone answers deleted; from then on the project counts as changed
    // (isProjectChanged), so that the next save writes the file again.
    // unchanged without an open project.
    ProjectFileState::_eEnum checkProjectFile(Environment& environment);
    // The user keeps this project over the file's present content without
    // writing it now: checks answer changedKept instead of changed while the
    // file holds that content.  A save still has to be confirmed.
    void keepProjectOverDisk(Environment& environment);

    // ---- names ----

    // A project keeps its file names as text (UTF-8 in the project file), so
    // a name with a character that is not text cannot be part of it: such as
    // the characters by which the OS library keeps the bytes of a name that
    // are not text in the locale.  The message for the user that names such
    // a file (those bytes shown as \xNN) and says why; "" for a name a
    // project can keep.  Open, new, save as, adding and creating a source
    // refuse such a name with this message, and a save of a record that
    // holds one anyway fails (FileWriteError) instead of writing another
    // name.
    static _eSeq<wchar_t> nameRefusal(const _eSeq<wchar_t>& name);
    // A name the system cannot take, made absolute from the working folder:
    // a path of more than native::maxPathBytes bytes in the locale's
    // encoding, or a part longer than the file system allows for a name in
    // its folder.  The message that names the file and says which limit it
    // goes beyond; "" for any other name.
    static _eSeq<wchar_t> lengthRefusal(const _eSeq<wchar_t>& name);
    // The same ways in take a name only when it names a file: the empty
    // name, and a name whose last part is empty, "." or ".." (a folder, such
    // as "dir/"), are refused with a message that says so, before
    // nameRefusal's check; then lengthRefusal's.  "" for a name they take.
    static _eSeq<wchar_t> fileNameRefusal(const _eSeq<wchar_t>& name);
    // The first of those checks alone: the message for a name that names no
    // file, "" for any other.
    static _eSeq<wchar_t> noFileRefusal(const _eSeq<wchar_t>& name);
    // Its message for a name that names a folder (also one that exists,
    // whatever the text).
    static _eSeq<wchar_t> folderRefusal(const _eSeq<wchar_t>& name);

    // ---- project files ----
    // Results 0 to 2 are not errors (isErrorResult).  Open and new close the
    // manager first; on an error it stays closed and keeps the previous
    // project's fields.  A path that names no file, or that, made absolute,
    // cannot be part of a project (fileNameRefusal) gives FileGeneralError,
    // with the message in `*refusal` when it is given (emptied otherwise).

    // Writes a new project of the kind (true: a C-verifier project) to the
    // path and opens it.
    void newProject(const _eSeq<wchar_t>& path, bool jqx, Environment& environment, PmResult::_eEnum& result,
                    _eSeq<wchar_t>* refusal = nullptr);
    void openProject(const _eSeq<wchar_t>& path, Environment& environment, PmResult::_eEnum& result,
                     _eSeq<wchar_t>* refusal = nullptr);
    // Closes and opens the same file again.
    void reopenProject(Environment& environment, PmResult::_eEnum& result);
    // Replaces the project file by the open project.
    void saveProject(Environment& environment, PmResult::_eEnum& result);
    // The system's error number of the failed call when the last project
    // file write of new, save or save as failed in one (ENOSPC for a full
    // disk, say), so that the user can be told why; 0 after a write that
    // succeeded or failed otherwise.  Also the error of reading the file's
    // status after a save that wrote it (lastSaveWrittenUnchecked).
    int lastWriteError() const { return writeError; }
    // What the file replacement said beside that error (the owner or group
    // it could not keep, where the old content is kept), empty where it
    // said nothing more.
    const std::wstring& lastWriteDetail() const { return writeDetail; }
    // The last save or save as replaced the file, but its status could not
    // be read afterwards: the save failed (FileGeneralError) and the project
    // still counts as changed, although the file holds it.
    bool lastSaveWrittenUnchecked() const { return writtenUnchecked; }
    // Saves the open project at the path, which becomes its location; a
    // failed write keeps the old location.
    void saveProjectAs(const _eSeq<wchar_t>& path, Environment& environment, PmResult::_eEnum& result,
                       _eSeq<wchar_t>* refusal = nullptr);
    // Brings an older project's options up to date; the GUI calls it after
    // a successful open.
    void normaliseOptions();

    // The absolute, normalised path of the text; FileWarning with the text
    // as the name when it cannot be made absolute (open, new and save as
    // then refuse it with FileGeneralError).
    static _eHndl<FilePath> resolveProjectPath(const _eSeq<wchar_t>& path, Environment& environment,
                                               PmResult::_eEnum& result);
    // The file's status, or null with FileGeneralError.
    static _eHndl<FileStats> statProjectFile(const _eSeq<wchar_t>& path, Environment& environment,
                                             PmResult::_eEnum& result);
    // Loads a project from an open file: the record, or null with
    // FileNotDeserializable (a newer stream format), FileReadError (any other
    // stream failure, a record failing its checks) or FileInvalidError
    // (another root object).  The file stays open.
    static void readProjectFile(const _eHndl<FileRef>& file, Environment& environment, _eHndl<ProjectData>& data,
                                PmResult::_eEnum& result);
    // Replaces the file at the path by the record with its paths made
    // project-relative (on a copy): FileGeneralError when no new file can be
    // made (or the existing one may not be written), FileWriteError when a
    // write, flush, sync, close or rename fails.  On failure the old file is
    // untouched.  `*systemError` (when given) is set to the failed call's
    // error number, 0 when none failed, and `*detail` (when given) to what
    // the replacement said beside it.
    // `*written` (when given) is set to the written file as the replacement
    // saw it (known only after success).
    static void writeProjectFile(const FilePath& path, Environment& environment, const _eHndl<ProjectData>& data,
                                 PmResult::_eEnum& result, int* systemError = nullptr,
                                 std::wstring* detail = nullptr, WrittenFile* written = nullptr);

    // ---- configurations ----

    _eSeq<_eSeq<wchar_t>> getRegisteredConfigs() const;
    _eSeq<wchar_t> getActiveConfigName() const;
    bool hasConfigNamed(const _eSeq<wchar_t>& name) const;
    // Not marked changed.
    void setActiveConfig(const _eSeq<wchar_t>& name);
    void copyConfig(const _eSeq<wchar_t>& source, const _eSeq<wchar_t>& newName);
    // Keeps the configuration's place, options and activity.
    void renameConfig(const _eSeq<wchar_t>& oldName, const _eSeq<wchar_t>& newName);
    void removeConfig(const _eSeq<wchar_t>& name);

    // ---- batch builds ----
    // Selecting configurations for a batch never marks the project changed.
    // Calls out of order (add or next before begin, next with nothing left,
    // end without a batch) change nothing.

    void beginBatch();
    void addBatchConfig(const _eSeq<wchar_t>& name);
    // Makes the first remaining configuration active and drops it.
    void nextBatchConfig();
    // Makes the configuration of the batch's start active again.
    void endBatch();
    bool isBatchActive() const { return static_cast<bool>(batchConfigs); }
    bool hasMoreBatchConfigs() const;

    // ---- options of the active configuration ----
    // A null file addresses the global options, a file name that file's own.

    _eSeq<wchar_t> getOptionValue(OptionId::_eEnum id, const _eSeq<wchar_t>* file = nullptr) const;
    _eSeq<wchar_t> getIncludeDirs() const;
    bool hasOption(OptionId::_eEnum id) const;
    bool isOptionActive(OptionId::_eEnum id, const _eSeq<wchar_t>* file = nullptr) const;
    bool isOptionValueOne(OptionId::_eEnum id, const _eSeq<wchar_t>* file = nullptr) const;
    int getOptionInt(OptionId::_eEnum id, const _eSeq<wchar_t>* file = nullptr) const;
    ProverOutputSpec getProverOutputSpec(bool isProof, const _eSeq<wchar_t>* file = nullptr) const;
    RuntimeChecksTracker getRuntimeCheckValues(const _eSeq<wchar_t>* file = nullptr) const;

    // Each sets `changed` to whether the project now counts as changed.
    // "1" or "0".
    void setOptionBool(OptionId::_eEnum id, OptionType::_eEnum type, bool value, const _eSeq<wchar_t>* file,
                       bool& changed);
    void setOptionString(OptionId::_eEnum id, OptionType::_eEnum type, const _eSeq<wchar_t>& value,
                         const _eSeq<wchar_t>* file, bool& changed);
    // The decimal text.
    void setOptionInt(OptionId::_eEnum id, OptionType::_eEnum type, int value, const _eSeq<wchar_t>* file,
                      bool& changed);
    // The text when it is all digits, else "0".
    void setOptionNumeric(OptionId::_eEnum id, OptionType::_eEnum type, const _eSeq<wchar_t>& text,
                          const _eSeq<wchar_t>* file, bool& changed);
    // An entry without a value and with the flag.
    void setOptionActive(OptionId::_eEnum id, OptionType::_eEnum type, bool active, const _eSeq<wchar_t>* file,
                         bool& changed);
    void setOptionStringActive(OptionId::_eEnum id, OptionType::_eEnum type, const _eSeq<wchar_t>& value,
                               bool active, const _eSeq<wchar_t>* file, bool& changed);
    void setProverOutputOptions(const ProverOutputSpec& spec, const _eSeq<wchar_t>* file, bool& changed);
    void setRuntimeCheckOptions(const RuntimeChecksTracker& values, const _eSeq<wchar_t>* file, bool& changed);
    // The settings were changed now.
    void setLastChangeTime(Environment& environment);

    // ---- source files ----

    // Ascending name order.
    _eSeq<_eSeq<wchar_t>> getProjectFileNames() const;
    // Not one of the project's names (case-sensitive).
    bool isNewProjectFile(const _eSeq<wchar_t>& name) const;
    // Adds the name to an open project; false without one, or for a name it
    // cannot keep (fileNameRefusal), with the message in `*refusal` when it is
    // given (emptied otherwise).
    bool addFileToProject(const _eSeq<wchar_t>& name, _eSeq<wchar_t>* refusal = nullptr);
    void removeFileFromProject(const _eSeq<wchar_t>& name);
    // Writes a new source file from the templates of the project's kind and
    // adds it; `ok` false leaves no file behind (an existing one unchanged)
    // and the project unchanged.  A name the project cannot keep is refused
    // before anything is written, as addFileToProject refuses it.
    void createSourceFile(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& author, bool withSkeleton,
                          bool isEntryPoint, Environment& environment, bool& ok, _eSeq<wchar_t>* refusal = nullptr);
    // The position among getProjectFileNames(), or their number when absent.
    int indexOfProjectFile(const _eSeq<wchar_t>& name) const;

    // ---- jobs ----
    // The task list of the current job and what the job runner asks of it.
    // A project is open; the operations on the current task are called only
    // while hasPendingTask() (otherwise they raise _xNoChoice).

    // The job's runs from the request and the active configuration's
    // options, handed to the task list (the first run current).
    void prepareJobTasks(const _eSeq<wchar_t>& toolPath, const InvocationInfo& request, bool exactDates,
                         bool lowPriority, const _eSeq<wchar_t>& homeDir, const _eSeq<wchar_t>& libraryDir,
                         const _eSeq<wchar_t>& substituteExtension, const _eSeq<wchar_t>& latexGeometry,
                         Environment& environment);
    bool hasPendingTask() const;
    void firstTask();
    void nextTask();
    // "Performing update build of entire project..." and the like.
    _eSeq<wchar_t> taskProgressText() const;
    // The sources the request names (their own names, also where a run
    // holds preprocessed names); empty when no task is current.
    _eSeq<_eSeq<wchar_t>> taskFileNames() const;
    // The current run's argument vector and its display text; with ok false
    // the text is the message for the user and the vector is empty.
    void buildCompilerCommandLine(const TargetCompiler& compiler, Environment& environment,
                                  _eSeq<wchar_t>& commandLine, _eSeq<_eSeq<wchar_t>>& arguments, bool& ok);
    // Moves the current run's generated files aside before a build run; ok
    // false when the user chose to stop the build.
    void backupGeneratedFiles(Environment& environment, bool& ok);
    void restoreGeneratedFileDates(bool keepUnchangedDates, bool exactDates, Environment& environment);
    // Moves the files moved aside back (recover) or removes them; ok false
    // when any of them failed.
    void recoverOutputFiles(Environment& environment, bool recover, bool& ok);
    // The verification output of a source: its path as a text in a union,
    // null when the settings give none.
    _eUnion getOutputFileName(const _eSeq<wchar_t>& source, bool isProof, Environment& environment) const;
    bool outputFileExists(const _eSeq<wchar_t>& source, bool isProof, Environment& environment) const;
    // VerificationReportFile made absolute against the project folder.
    _eSeq<wchar_t> verificationReportPath(Environment& environment) const;

    // ---- debug texts ----

    // The record's debug text ("" before the first project).
    _eSeq<wchar_t> dumpText() const;
    // "(project not open)", or the record's text followed by the manager's
    // other fields.
    _eSeq<wchar_t> dumpProjectManager() const;

    // Class 0 of the project manager's module.
    static _eTypeInfoHndl staticTypeInfo();

private:
    // Whether a project can keep the name as a file's; sets `*refusal`
    // (when given) to fileNameRefusal's message.
    static bool acceptedName(const _eSeq<wchar_t>& name, _eSeq<wchar_t>* refusal);
    // The same as acceptedName for a project file's path as given and as
    // made absolute.
    static bool acceptedPath(const _eSeq<wchar_t>& path, const FilePath& location, _eSeq<wchar_t>* refusal);
    // The record, made unique, before a change; null without a project.
    ProjectData* editableProject();
    // Writes the open project to its file; `written` tells whether the file
    // was replaced.
    void saveToProjectFile(Environment& environment, PmResult::_eEnum& result, bool& written);

    bool projOpen = false;
    _eHndl<ProjectData> projectData;
    _eHndl<FilePath> projectFile;
    _eHndl<FileStats> projFileStats;
    bool jqxProject = false;
    _eHndl<CompilerTasksDetails> runTaskDetails;
    _eHndl<_eStorableWrapper<_eSeq<_eSeq<wchar_t>>>> batchConfigs;
    _eSeq<wchar_t> configBeforeBatch;
    _eHndl<SessionPersistantData> sessionPersistantData;
    int writeError = 0;
    std::wstring writeDetail;
    bool writtenUnchecked = false;
    // The digest of the project file's bytes as last read or written, when
    // known, and the status of that file (the one read, or the one the
    // replacement wrote), with whether that status alone tells a later
    // change (fileStatusSettled).
    FileDigest projFileDigest{};
    bool projFileDigestKnown = false;
    WrittenFile projFileStatus;
    bool projFileStatusSettled = false;
    // The content on disk the user kept this project over, and its status.
    FileDigest keptDiskDigest{};
    bool keptDiskDigestKnown = false;
    WrittenFile keptDiskStatus;
    bool keptDiskStatusSettled = false;
    // The file was found deleted (and reported) since it was last written.
    bool projFileGone = false;
    // Records the file's content (by its digest, null when not known) and
    // status, as read or written just now.
    void recordFile(const FileDigest* digest, const WrittenFile& status);
};

}  // namespace qzrt
