// Project files on disk: new, open, reopen, save and save as, and the steps
// they share.  A project file is one storage stream (user version 0) whose
// root object is the ProjectData; its paths are project-relative, those in
// memory absolute.
#include <cerrno>
#include <cstdint>
#include <string>
#include <typeinfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/ProjectManager.hpp"
#include "model/ProjectManagerFaults.hpp"
#include "model/ProjectUtilities.hpp"
#include "os/Native.hpp"
#include "os/SafeReplace.hpp"
#include "storage/ByteStreams.hpp"
#include "storage/Storage.hpp"

namespace qzrt {

namespace {

PmResult::_eEnum worse(PmResult::_eEnum a, PmResult::_eEnum b) { return a > b ? a : b; }

// The streams hold their environment by a counted handle; the caller's may
// live anywhere, so they get a copy of their own.
_eHndl<Environment> counted(Environment& environment) { return _eHndl<Environment>(new Environment(environment)); }

int g_statFailure = 0;

// The status of the file at `path`: 0, or the error number of reading it.
int statFile(const _eSeq<wchar_t>& path, struct stat& st) {
    std::string name;
    if (!native::toMultibyte(stdWide(path), name)) return EILSEQ;
    return ::stat(name.c_str(), &st) == 0 ? 0 : errno;
}

enum class DiskRead { read, missing, unreadable };

// The digest of the whole content of the regular file at `path`, read in
// pieces (no copy of it is kept), and the status of the file read.  Opened
// so that a FIFO or a device put in its place cannot block, and not read
// unless it is a regular file.
DiskRead readDiskDigest(const _eSeq<wchar_t>& path, FileDigest& digest, struct stat* seen = nullptr) {
    std::string name;
    if (!native::toMultibyte(stdWide(path), name)) return DiskRead::unreadable;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? DiskRead::missing : DiskRead::unreadable;
    DiskRead result = DiskRead::unreadable;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (seen) *seen = st;
        DigestStream stream;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                stream.add(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                digest = stream.finish();
                result = DiskRead::read;
                break;
            } else if (errno != EINTR) {
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

WrittenFile statusOf(const struct stat& st) { return writtenFileStatus(st); }

// Whether the file of status `st` is the one `status` records, in the same
// state.
bool sameStatus(const struct stat& st, const WrittenFile& status) {
    return S_ISREG(st.st_mode) && sameWrittenFile(writtenFileStatus(st), status);
}

bool settled(const WrittenFile& status) {
    return status.known && fileStatusSettled(status.modifiedSeconds, status.changedSeconds);
}

// The record as its file holds it: a copy with project-relative paths (the
// record in memory keeps its absolute ones).
_eHndl<ProjectData> fileForm(const ProjectData& data, const FilePath& path, Environment& environment) {
    _eHndl<ProjectData> copy(static_cast<ProjectData*>(data.clone()));
    copy->convertPaths(path.directory, false, environment);
    return copy;
}

// The bytes of the stream that stores `root`; false when it cannot be
// stored.  The same record always stores the same bytes.
bool storedBytes(const _eAnyBase& root, Environment& environment, std::string& bytes) {
    struct Cell {
        _eByteCell* cell = _eByteCell::make();
        ~Cell() { _eByteCell::release(cell); }
    } memory;
    _eHndl<SerialError> error;
    storeStorableToFile(root, counted(environment), _eHndl<_eOutputStream>(new _eMemOutputStream({memory.cell, 0})),
                        0, error);
    if (error) return false;
    const _eBytes data = memory.cell->value->data();
    bytes.resize(static_cast<std::size_t>(data.size()));
    for (int i = 0; i < data.size(); ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(data.at(i));
    return true;
}

// The digest of the content of the file at `path` when it is still the
// file in the state `expected` (read just now).
bool readBack(const _eSeq<wchar_t>& path, const struct stat& expected, FileDigest& digest) {
    struct stat seen;
    return readDiskDigest(path, digest, &seen) == DiskRead::read && sameStatus(seen, statusOf(expected));
}

}  // namespace

void projectFaults::failStatAfterSave(int error) { g_statFailure = error; }

_eSeq<wchar_t> ProjectManager::nameRefusal(const _eSeq<wchar_t>& name) {
    for (int i = 0; i < name.size(); ++i) {
        if (_eUtf8Encoder::encodable(static_cast<std::uint32_t>(name.at(i)))) continue;
        _eSeq<wchar_t> message = _eSeq<wchar_t>::fromCString(L"Cannot use '");
        message.appendSeq(shownName(name));
        message.appendSeq(_eSeq<wchar_t>::fromCString(
            L"' in a project: its name holds bytes that are not text in the system's character encoding "
            L"(shown as \\xNN), and a project keeps its file names as text."));
        return message;
    }
    return _eSeq<wchar_t>();
}

_eSeq<wchar_t> ProjectManager::noFileRefusal(const _eSeq<wchar_t>& name) {
    if (name.size() == 0) return _eSeq<wchar_t>::fromCString(L"No file name was given.");
    // The last part of the name: empty, "." or ".." name a folder.
    int start = name.size();
    while (start > 0 && name.at(start - 1) != L'/') --start;
    bool folder = name.size() - start <= 2;
    for (int i = start; folder && i < name.size(); ++i) folder = name.at(i) == L'.';
    return folder ? folderRefusal(name) : _eSeq<wchar_t>();
}

_eSeq<wchar_t> ProjectManager::folderRefusal(const _eSeq<wchar_t>& name) {
    _eSeq<wchar_t> message = _eSeq<wchar_t>::fromCString(L"Cannot use '");
    message.appendSeq(shownName(name));
    message.appendSeq(_eSeq<wchar_t>::fromCString(L"' as a file name: it names a folder, not a file."));
    return message;
}

_eSeq<wchar_t> ProjectManager::lengthRefusal(const _eSeq<wchar_t>& name) {
    std::wstring absolute;
    if (!native::absolutePath(std::wstring(), stdWide(name), absolute)) return _eSeq<wchar_t>();
    const native::PathFit fit = native::pathFit(absolute);
    std::wstring why;
    switch (fit.kind) {
    case native::PathFit::pathTooLong:
        why = L"': its path is " + std::to_wstring(fit.bytes) +
              L" bytes long, and the system takes paths of at most " + std::to_wstring(fit.limit) + L" bytes.";
        break;
    case native::PathFit::nameTooLong:
        why = L"': its part '" + stdWide(shownName(runtimeString(fit.part))) + L"' is " +
              std::to_wstring(fit.bytes) + L" bytes long, and the file system takes names of at most " +
              std::to_wstring(fit.limit) + L" bytes.";
        break;
    default:
        return _eSeq<wchar_t>();
    }
    _eSeq<wchar_t> message = _eSeq<wchar_t>::fromCString(L"Cannot use '");
    message.appendSeq(shownName(runtimeString(absolute)));
    message.appendSeq(runtimeString(why));
    return message;
}

_eSeq<wchar_t> ProjectManager::fileNameRefusal(const _eSeq<wchar_t>& name) {
    _eSeq<wchar_t> message = noFileRefusal(name);
    if (message.size() == 0) message = nameRefusal(name);
    return message.size() > 0 ? message : lengthRefusal(name);
}

bool ProjectManager::acceptedName(const _eSeq<wchar_t>& name, _eSeq<wchar_t>* refusal) {
    const _eSeq<wchar_t> message = fileNameRefusal(name);
    if (refusal) *refusal = message;
    return message.size() == 0;
}

bool ProjectManager::acceptedPath(const _eSeq<wchar_t>& path, const FilePath& location, _eSeq<wchar_t>* refusal) {
    // A text that names no file is refused as given; any other as made
    // absolute (the working folder's name is part of what a project keeps).
    _eSeq<wchar_t> message = noFileRefusal(path);
    if (message.size() == 0) message = fileNameRefusal(location.toString());
    if (refusal) *refusal = message;
    return message.size() == 0;
}

_eHndl<FilePath> ProjectManager::resolveProjectPath(const _eSeq<wchar_t>& path, Environment& environment,
                                                    PmResult::_eEnum& result) {
    _eHndl<FilePath> resolved = FilePath::combine(environment, _eSeq<wchar_t>(), path);
    if (resolved) {
        result = PmResult::Success;
        return resolved;
    }
    result = PmResult::FileWarning;
    return _eHndl<FilePath>(new FilePath(_eSeq<wchar_t>(), path));
}

_eHndl<FileStats> ProjectManager::statProjectFile(const _eSeq<wchar_t>& path, Environment& environment,
                                                  PmResult::_eEnum& result) {
    FileError::_eEnum err = FileError::success;
    _eHndl<FileStats> stats = FileStats::ofPath(environment, path, err);
    result = stats ? PmResult::Success : PmResult::FileGeneralError;
    return stats;
}

void ProjectManager::readProjectFile(const _eHndl<FileRef>& file, Environment& environment,
                                     _eHndl<ProjectData>& data, PmResult::_eEnum& result) {
    const _eHndl<Environment> env = counted(environment);
    const _eHndl<_eAnyBase> root =
        loadStorableFromFile(env, _eHndl<_eInputStream>(new _eFileInputStream(file, env)), 0, 0);
    data = nullptr;
    if (root && root->typeId() == typeid(SerialError)) {
        const auto& error = static_cast<const SerialError&>(*root);
        result = error.kind == SerialErrorType::systemVersionError ? PmResult::FileNotDeserializable
                                                                   : PmResult::FileReadError;
    } else if (root && root->typeId() == typeid(ProjectData)) {
        result = PmResult::Success;
        data = _eHndl<ProjectData>(static_cast<ProjectData*>(root.get()));
    } else {
        result = PmResult::FileInvalidError;
    }
}

void ProjectManager::writeProjectFile(const FilePath& path, Environment& environment,
                                      const _eHndl<ProjectData>& data, PmResult::_eEnum& result, int* systemError,
                                      std::wstring* detail, WrittenFile* written) {
    if (systemError) *systemError = 0;
    if (detail) detail->clear();
    if (written) *written = WrittenFile();
    if (!data || path.directory.size() == 0 || path.name.size() == 0) {
        result = PmResult::FileGeneralError;
        return;
    }
    const _eHndl<ProjectData> copy = fileForm(*data, path, environment);
    const _eHndl<Environment> env = counted(environment);
    const ReplaceResult replaced =
        replaceFile(environment, path.toString(), [&](const _eHndl<FileRef>& file) {
            _eHndl<SerialError> error;
            storeStorableToFile(*copy, env, _eHndl<_eOutputStream>(new _eFileOutputStream(file, env)), 0, error);
            return error ? FileError::writeError : FileError::success;
        });
    if (systemError) *systemError = replaced.error;
    if (detail) *detail = replaced.detail;
    if (written && replaced.ok()) *written = replaced.written;
    switch (replaced.step) {
    case ReplaceStep::none:
        result = PmResult::Success;
        break;
    case ReplaceStep::refused:
    case ReplaceStep::open:
        result = PmResult::FileGeneralError;
        break;
    default:
        // A failed folder sync leaves the new file in place, but the rename
        // may not survive a crash: the save is not reported as done.
        result = PmResult::FileWriteError;
        break;
    }
}

void ProjectManager::openProject(const _eSeq<wchar_t>& path, Environment& environment, PmResult::_eEnum& result,
                                 _eSeq<wchar_t>* refusal) {
    PmResult::_eEnum resolved = PmResult::Success;
    PmResult::_eEnum statted = PmResult::Success;
    const _eHndl<FilePath> location = resolveProjectPath(path, environment, resolved);
    const _eSeq<wchar_t> fullPath = location->toString();
    projOpen = false;
    // A path that cannot be made absolute is not read: a file that happens
    // to exist under the text as given is not the one asked for.
    if (!acceptedPath(path, *location, refusal) || resolved != PmResult::Success) {
        result = PmResult::FileGeneralError;
        return;
    }
    const _eHndl<FileStats> stats = statProjectFile(fullPath, environment, statted);
    result = worse(resolved, statted);
    if (isErrorResult(result)) return;
    struct stat before;
    const bool haveBefore = statFile(fullPath, before) == 0;

    // The file whose status was read, which saves will replace.
    _eHndl<ProjectData> loaded;
    FileDigest digest{};
    bool digestKnown = false;
    FileError::_eEnum err = FileError::success;
    const _eHndl<FileRef> file = FileRef::open(environment, fullPath, FileRef::modeRead(), err);
    if (!file) {
        result = worse(result, PmResult::FileGeneralError);
    } else {
        PmResult::_eEnum read = PmResult::Success;
        readProjectFile(file, environment, loaded, read);
        result = worse(result, read);
        // The bytes of the file just read: a file changed or renamed over it
        // meanwhile is not taken for the one read.
        if (!isErrorResult(result) && haveBefore) digestKnown = readBack(fullPath, before, digest);
        FileError::_eEnum closed = FileError::success;
        FileRef::close(environment, *file, closed);
        if (closed != FileError::success) result = worse(result, PmResult::FileWarning);
    }
    if (isErrorResult(result) || !loaded) {
        if (!isErrorResult(result)) result = PmResult::FileReadError;
        return;
    }

    projOpen = true;
    projectData = loaded;
    jqxProject = loaded->isOptionActive(OptionId::IsJqxProject);
    projectFile = location;
    sessionPersistantData.makeUnique();
    sessionPersistantData->resetForProject(location->directory);
    projFileStats = stats;
    recordFile(digestKnown ? &digest : nullptr, digestKnown ? statusOf(before) : WrittenFile());
    projectData.makeUnique();
    projectData->clearProjectChanged();
    projectData->convertPaths(location->directory, true, environment);
}

void ProjectManager::newProject(const _eSeq<wchar_t>& path, bool jqx, Environment& environment,
                                PmResult::_eEnum& result, _eSeq<wchar_t>* refusal) {
    PmResult::_eEnum resolved = PmResult::Success;
    const _eHndl<FilePath> location = resolveProjectPath(path, environment, resolved);
    const _eHndl<ProjectData> data(new ProjectData(jqx));
    projOpen = false;
    writeError = 0;
    writeDetail.clear();
    // A path that cannot be made absolute is not written: a file that
    // happens to exist under the text as given is no place for the project.
    if (!acceptedPath(path, *location, refusal) || resolved != PmResult::Success) {
        result = PmResult::FileGeneralError;
        return;
    }
    WrittenFile written;
    writeProjectFile(*location, environment, data, result, &writeError, &writeDetail, &written);
    if (isErrorResult(result)) return;
    // The file written is this project's, whatever is at the path by now.
    std::string bytes;
    const bool bytesKnown = storedBytes(*fileForm(*data, *location, environment), environment, bytes);
    const FileDigest digest = digestBytes(bytes.data(), bytes.size());
    PmResult::_eEnum statted = PmResult::Success;
    const _eHndl<FileStats> stats = statProjectFile(location->toString(), environment, statted);
    result = worse(result, statted);
    if (isErrorResult(result)) return;

    projOpen = true;
    projectFile = location;
    projectData = data;
    projFileStats = stats;
    recordFile(bytesKnown ? &digest : nullptr, written);
    jqxProject = jqx;
    sessionPersistantData.makeUnique();
    sessionPersistantData->resetForProject(location->directory);
}

void ProjectManager::saveProject(Environment& environment, PmResult::_eEnum& result) {
    bool written = false;
    saveToProjectFile(environment, result, written);
}

void ProjectManager::saveToProjectFile(Environment& environment, PmResult::_eEnum& result, bool& written) {
    written = false;
    writeError = 0;
    writeDetail.clear();
    writtenUnchecked = false;
    if (!projOpen || !projectData || !projectFile) {
        result = PmResult::FileGeneralError;
        return;
    }
    WrittenFile writtenFile;
    writeProjectFile(*projectFile, environment, projectData, result, &writeError, &writeDetail, &writtenFile);
    if (result != PmResult::Success) return;
    written = true;
    // What was written is the manager's own: the file the replacement saw,
    // holding the bytes this record stores.  Whatever is at the path by now
    // may already be another program's (one that answers each save), which
    // the next check finds as any other change.
    const _eSeq<wchar_t> path = getProjectFilePath();
    std::string bytes;
    const bool bytesKnown = storedBytes(*fileForm(*projectData, *projectFile, environment), environment, bytes);
    const FileDigest digest = digestBytes(bytes.data(), bytes.size());
    std::string().swap(bytes);
    recordFile(bytesKnown ? &digest : nullptr, writtenFile);
    int statFailure = g_statFailure;
    g_statFailure = 0;
    struct stat after;
    if (statFailure == 0) statFailure = statFile(path, after);
    PmResult::_eEnum statted = PmResult::Success;
    const _eHndl<FileStats> stats =
        statFailure == 0 ? statProjectFile(path, environment, statted) : _eHndl<FileStats>();
    if (!stats) {
        // Written, but not confirmed: the caller says why.
        result = PmResult::FileGeneralError;
        writtenUnchecked = true;
        writeError = statFailure != 0 ? statFailure : EIO;
        return;
    }
    result = statted;
    projFileStats = stats;
    projectData.makeUnique();
    projectData->clearProjectChanged();
}

void ProjectManager::saveProjectAs(const _eSeq<wchar_t>& path, Environment& environment, PmResult::_eEnum& result,
                                   _eSeq<wchar_t>* refusal) {
    if (refusal) *refusal = _eSeq<wchar_t>();
    writeError = 0;
    writeDetail.clear();
    if (!projOpen || !projectData || !projectFile) {
        result = PmResult::FileGeneralError;
        return;
    }
    PmResult::_eEnum resolved = PmResult::Success;
    const _eHndl<FilePath> location = resolveProjectPath(path, environment, resolved);
    if (!acceptedPath(path, *location, refusal) || resolved != PmResult::Success) {
        result = PmResult::FileGeneralError;
        return;
    }
    const _eHndl<FilePath> previous = projectFile;
    projectFile = location;
    bool written = false;
    saveToProjectFile(environment, result, written);
    // Nothing was written at the new place: the project stays where its
    // file is.
    if (!written) projectFile = previous;
}

void ProjectManager::reopenProject(Environment& environment, PmResult::_eEnum& result) {
    if (!projectFile) {
        closeProject();
        result = PmResult::FileGeneralError;
        return;
    }
    const _eSeq<wchar_t> path = getProjectFilePath();
    closeProject();
    openProject(path, environment, result);
}

void ProjectManager::recordFile(const FileDigest* digest, const WrittenFile& status) {
    projFileDigestKnown = digest != nullptr;
    projFileDigest = digest ? *digest : FileDigest{};
    projFileStatus = digest ? status : WrittenFile();
    projFileStatusSettled = settled(projFileStatus);
    keptDiskDigestKnown = false;
    keptDiskStatus = WrittenFile();
    keptDiskStatusSettled = false;
    projFileGone = false;
}

ProjectFileState::_eEnum ProjectManager::checkProjectFile(Environment& environment) {
    if (!projOpen || !projectFile) return ProjectFileState::unchanged;
    const _eSeq<wchar_t> path = getProjectFilePath();
    auto gone = [this] {
        if (projFileGone) return ProjectFileState::unchanged;
        projFileGone = true;
        return ProjectFileState::deleted;
    };
    // The file's status first: where it is the one recorded, settled, the
    // bytes are not read.
    struct stat st;
    const int statError = statFile(path, st);
    if (statError == ENOENT || statError == ENOTDIR) return gone();
    if (statError == 0 && !projFileGone) {
        if (projFileStatusSettled && sameStatus(st, projFileStatus)) return ProjectFileState::unchanged;
        if (keptDiskDigestKnown && keptDiskStatusSettled && sameStatus(st, keptDiskStatus))
            return ProjectFileState::changedKept;
    }
    FileDigest digest{};
    struct stat seen;
    switch (readDiskDigest(path, digest, &seen)) {
    case DiskRead::missing:
        return gone();
    case DiskRead::unreadable:
        return ProjectFileState::changed;
    case DiskRead::read:
        break;
    }
    // Bytes not known (the file changed while it was read): its status
    // decides.
    const bool same =
        projFileDigestKnown ? digest == projFileDigest : !projFileGone && !projectFileChangedOnDisk(environment);
    if (same) {
        // Touched, or back as it was: taken as read again.
        PmResult::_eEnum statted = PmResult::Success;
        const _eHndl<FileStats> stats = statProjectFile(path, environment, statted);
        if (stats) projFileStats = stats;
        recordFile(&digest, statusOf(seen));
        return ProjectFileState::unchanged;
    }
    if (keptDiskDigestKnown && digest == keptDiskDigest) {
        keptDiskStatus = statusOf(seen);
        keptDiskStatusSettled = settled(keptDiskStatus);
        return ProjectFileState::changedKept;
    }
    return ProjectFileState::changed;
}

void ProjectManager::keepProjectOverDisk(Environment&) {
    FileDigest digest{};
    struct stat seen;
    if (!projOpen || !projectFile || readDiskDigest(getProjectFilePath(), digest, &seen) != DiskRead::read) return;
    keptDiskDigest = digest;
    keptDiskDigestKnown = true;
    keptDiskStatus = statusOf(seen);
    keptDiskStatusSettled = settled(keptDiskStatus);
}

void ProjectManager::normaliseOptions() {
    if (ProjectData* data = editableProject()) data->normalise();
}

}  // namespace qzrt
