// The response file, generated files moved aside and back, and their dates.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "model/GuiServices.hpp"
#include "model/JobFiles.hpp"
#include "model/JobOptions.hpp"
#include "model/ProjectData.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

namespace {

_eSeq<wchar_t> text(const wchar_t* literal) { return _eSeq<wchar_t>::fromCString(literal); }

// With no project the answer is false, so callers then treat no path as belonging to the project.
bool isProjectFile(const ProjectData* project, const _eSeq<wchar_t>& path) {
    return project != nullptr && !project->isNewFile(path);
}

// Loops because write may take fewer bytes than asked: of 10 bytes with 4 taken, the next call
// starts at offset 4 with 6 left. On false, errno holds the cause, which writeFileList passes on.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing sets no errno, so EIO is put there; otherwise the caller
        // would report a stale code.
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The folder of a folder option when it is set (active and not empty).
bool folderOption(const ProjectData& project, OptionId::_eEnum option, const _eSeq<wchar_t>& projectDirectory,
                  Environment& environment, _eSeq<wchar_t>& folder) {
    // On false the folder argument is left untouched, so callers go by the result and not by the
    // text.
    const _eUnion value = optionValueIfActive(project, option);
    if (!value) return false;
    folder = resolveJobFolder(unboxText(value.get()), projectDirectory, environment);
    return true;
}

// A new place in the job's private folder (made on first use), one name per
// move; empty when the folder cannot be made.
_eSeq<wchar_t> privatePlace(MovedFilesRecord& record, const _eSeq<wchar_t>& homeFolder, const _eSeq<wchar_t>& name) {
    // The folder's name is kept in the record, so later moves with the same record share one
    // folder.
    if (record.privateFolder.size() == 0) {
        std::string folder;
        if (!native::toMultibyte(stdWide(withTrailingSeparator(homeFolder)), folder)) return _eSeq<wchar_t>();
        folder += ".qzgui-moved-XXXXXX";
        // mkdtemp fills in the six X's within the string's own buffer and creates the folder for
        // the owner alone, so the text read back below is the real name.
        if (::mkdtemp(&folder[0]) == nullptr) return _eSeq<wchar_t>();
        record.privateFolder = withTrailingSeparator(runtimeString(native::toWide(folder)));
    }
    // The number keeps apart files of the same name from different folders: with a count of 1
    // before the call, a.cpp gets the place 2_a.cpp. It goes up even if the later rename fails, so
    // numbers can have gaps but do not repeat within a record.
    ++record.count;
    _eSeq<wchar_t> place = record.privateFolder.concat(runtimeString(std::to_wstring(record.count)));
    place.append(L'_');
    return place.concat(name);
}

_eSeq<wchar_t> moveQuestion(bool backupFolder, const _eSeq<wchar_t>& generated) {
    _eSeq<wchar_t> question = text(backupFolder ? L"WARNING: Failed to backup file\n'"
                                                : L"WARNING: Failed to record stats for file\n'");
    question.appendSeq(generated);
    question.appendSeq(text(L"'\nDate retention may malfunction!\nWhat action do you wish to take?"));
    return question;
}

// The error code is dropped; a null handle is the only sign that the date could not be read, so
// callers test it before use.
_eHndl<Time> modificationTime(const _eSeq<wchar_t>& path, Environment& environment) {
    FileError::_eEnum err = FileError::success;
    const _eHndl<FileStats> stats = FileStats::ofPath(environment, path, err);
    return stats ? stats->lastModified : _eHndl<Time>();
}

}  // namespace

// ---- response file ------------------------------------------------------------------

_eSeq<wchar_t> createPrivateTempFile(const _eSeq<wchar_t>& prefix, Environment& environment) {
    _eSeq<wchar_t> folder;
    // An unset and an empty TMPDIR are treated alike.
    if (!environment.getVariable(text(L"TMPDIR"), folder) || folder.size() == 0) folder = text(L"/tmp");
    std::string pattern;
    // The separator makes the prefix the start of the file name; without it the prefix could run
    // on from the folder's last part.
    if (!native::toMultibyte(stdWide(withTrailingSeparator(folder).concat(prefix)), pattern)) return _eSeq<wchar_t>();
    pattern += "XXXXXX";
    // mkostemp picks an unused name, writes it into the buffer and creates the file in one step,
    // so no other process can take the name in between. O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile.
    const int fd = ::mkostemp(&pattern[0], O_CLOEXEC);
    if (fd < 0) return _eSeq<wchar_t>();
    ::fchmod(fd, 0600);
    ::close(fd);
    // The file stays on disk, empty and closed; the caller owns it from here and removes it.
    // writeFileList opens it again by this name.
    return runtimeString(native::toWide(pattern));
}

// On false, failure (if given) holds the reason, the index of the offending name, or -1 when the
// trouble is with the file itself, and an errno value, or 0 where none applies.
bool writeFileList(const _eSeq<wchar_t>& path, const _eSeq<_eSeq<wchar_t>>& names, FileListFailure* failure) {
    FileListFailure ignored;
    FileListFailure& why = failure ? *failure : ignored;
    // Cleared first, so that success does not leave the reason of an earlier call behind.
    why = FileListFailure();
    // Returns false so that it serves both as a return value and as the new value of ok.
    const auto fail = [&why](FileListFailure::Reason reason, int name, int error) {
        why.reason = reason;
        why.name = name;
        why.error = error;
        return false;
    };
    // The whole list first: a name that cannot be written leaves no list.
    std::string bytes;
    for (int i = 0; i < names.size(); ++i) {
        const std::wstring line = stdWide(quoteForCommandLine(names.at(i)));
        std::string encoded;
        // Each name takes one line of the list, so a line feed inside a name would turn it into
        // two entries.
        if (line.find(L'\n') != std::wstring::npos) return fail(FileListFailure::lineFeed, i, 0);
        if (line.find(L'\0') != std::wstring::npos) return fail(FileListFailure::nulCharacter, i, 0);
        if (!native::toMultibyte(line, encoded)) return fail(FileListFailure::notEncodable, i, 0);
        bytes += encoded;
        bytes += '\n';
    }
    std::string target;
    if (!native::toMultibyte(stdWide(path), target) || target.empty())
        return fail(FileListFailure::fileError, -1, target.empty() ? ENOENT : EILSEQ);
    // Without O_CREAT the file must already exist, and O_NOFOLLOW refuses a symbolic link as the
    // last part of the path. O_TRUNC is left out because the kind of file is checked before
    // anything is cut off.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(FileListFailure::fileError, -1, errno);
    struct stat st;
    bool ok = true;
    // The checks use the open descriptor and not the path, so the file examined is the very one
    // that is emptied and written.
    if (::fstat(fd, &st) != 0)
        ok = fail(FileListFailure::fileError, -1, errno);
    else if (!S_ISREG(st.st_mode))
        ok = fail(FileListFailure::notRegularFile, -1, 0);
    else if (::ftruncate(fd, 0) != 0)
        ok = fail(FileListFailure::fileError, -1, errno);
    // The failure is noted before the file is emptied again, since that call could change errno.
    if (ok && !writeAll(fd, bytes)) {
        // No part of a list: the file is left empty (its owner removes it).
        ok = fail(FileListFailure::fileError, -1, errno);
        (void)!::ftruncate(fd, 0);
    }
    // Closing can report a write error that was held back. It counts only if nothing failed
    // earlier, so the first reason is kept.
    if (::close(fd) != 0 && ok) ok = fail(FileListFailure::fileError, -1, errno);
    return ok;
}

// ---- generated files --------------------------------------------------------------

_eSeq<_eSeq<wchar_t>> generatedFileSuffixes(const ProjectData& project) {
    const _eSeq<wchar_t> language = project.getGlobalOptionValue(OptionId::SetTargetLanguage);
    _eSeq<_eSeq<wchar_t>> suffixes;
    const auto add = [&suffixes](std::initializer_list<const wchar_t*> list) {
        for (const wchar_t* s : list) suffixes.append(text(s));
    };
    // The order matters: restoreGeneratedFileDates takes the first suffix as the main file and
    // compares the others with their backups. Another language leaves the list empty, and then no
    // file is moved or dated.
    if (language == text(L"C++") || language == text(L"EmbeddedC++"))
        add({L".cpp", L"_0.hpp", L"_1.hpp", L"_2.hpp"});
    else if (language == text(L"Ada95") || language == text(L"SPARK"))
        add({L".adb", L".ads"});
    else if (language == text(L"Java"))
        add({L".java"});
    else if (language == text(L"C#"))
        add({L".cs"});
    return suffixes;
}

// Each generated file that exists is renamed into the backup folder, or into the private one when
// no backup folder is set, and each success is recorded so that visitRecordedFiles can undo it.
// The result is false only when the user aborts; moves made up to then remain in the record.
bool backupGeneratedFiles(MovedFilesRecord& record, const ProjectFileSet& sources, const ProjectData& project,
                          const _eSeq<wchar_t>& homeFolder, const _eSeq<wchar_t>& projectDirectory,
                          Environment& environment) {
    _eSeq<wchar_t> backupFolder, generatedFolder;
    const bool hasBackup = folderOption(project, OptionId::QZfileBackupDir, projectDirectory, environment, backupFolder);
    const bool hasGenerated =
        folderOption(project, OptionId::SetTargetPath, projectDirectory, environment, generatedFolder);
    const _eSeq<_eSeq<wchar_t>> suffixes = generatedFileSuffixes(project);
    const _eSeq<_eSeq<wchar_t>> names = sources.names();
    bool ignoreAll = false;
    for (int i = 0; i < names.size(); ++i) {
        _eSeq<wchar_t> directory, base, extension;
        splitPath(names.at(i), directory, base, extension);
        // Without a target folder the generated files are looked for beside their source. For C++
        // a base name of a gives a.cpp, a_0.hpp, a_1.hpp and a_2.hpp.
        const _eSeq<wchar_t> folder = hasGenerated ? generatedFolder : withTrailingSeparator(directory);
        for (int k = 0; k < suffixes.size(); ++k) {
            const _eSeq<wchar_t> name = base.concat(suffixes.at(k));
            const _eSeq<wchar_t> generated = folder.concat(name);
            // A file that belongs to the project stays where it is, even if its name is one the
            // tool would generate.
            if (!FilePath::exists(environment, generated) || isProjectFile(&project, generated)) continue;
            const _eSeq<wchar_t> place =
                hasBackup ? backupFolder.concat(name) : privatePlace(record, homeFolder, name);
            bool moved = false;
            // The place is empty when the private folder could not be made, and equals the
            // generated path when backup and target folder are the same. Both count as a failed
            // move and lead to the question below.
            if (place.size() > 0 && !isProjectFile(&project, place) && !(place == generated))
                moved = FilePath::rename(environment, generated, place, true) == FileError::success;
            if (moved) {
                // The original path comes first and the new place second; visitRecordedFiles
                // relies on this order.
                record.moves.append(MovedFile(generated, place));
                continue;
            }
            // Nothing is deleted after a failed move: the place may hold a
            // file of the user's, or be the generated file itself.
            if (ignoreAll) continue;
            // An answer other than abort or ignore-all leaves this file in place and goes on, and
            // the next failure asks again.
            DialogButtonChoice::_eEnum answer = DialogButtonChoice::IdOk;
            AskStopBuildOrIgnore(moveQuestion(hasBackup, generated), answer);
            if (answer == DialogButtonChoice::IdAbort) return false;
            if (answer == DialogButtonChoice::IdIgnoreAll) ignoreAll = true;
        }
    }
    return true;
}

// The reference date is the source's own date or the present time. The main file gets it in every
// case; a further file whose content equals its backup gets the backup's date instead, so that it
// does not look newly changed.
void restoreGeneratedFileDates(bool keepUnchanged, bool useSourceDate, const ProjectFileSet& sources,
                               const ProjectData& project, const _eSeq<wchar_t>& projectDirectory,
                               Environment& environment) {
    const _eSeq<_eSeq<wchar_t>> suffixes = generatedFileSuffixes(project);
    // Past this point the list has at least one suffix, which the use of suffixes.at(0) needs.
    if (suffixes.size() == 0) return;
    _eSeq<wchar_t> backupFolder, generatedFolder;
    const bool hasBackup = folderOption(project, OptionId::QZfileBackupDir, projectDirectory, environment, backupFolder);
    const bool hasGenerated =
        folderOption(project, OptionId::SetTargetPath, projectDirectory, environment, generatedFolder);
    // Read once, so that all files of the run get the same time.
    const _eHndl<Time> now = Time::now(environment);
    const _eSeq<_eSeq<wchar_t>> names = sources.names();
    for (int i = 0; i < names.size(); ++i) {
        _eSeq<wchar_t> directory, base, extension;
        splitPath(names.at(i), directory, base, extension);
        const _eSeq<wchar_t> generatedBase = (hasGenerated ? generatedFolder : withTrailingSeparator(directory)).concat(base);
        const _eHndl<Time> reference = useSourceDate ? modificationTime(names.at(i), environment) : now;
        // A source whose date cannot be read is skipped together with its generated files.
        if (!reference) continue;
        const _eSeq<wchar_t> mainFile = generatedBase.concat(suffixes.at(0));
        if (!isProjectFile(&project, mainFile)) forceFileDate(mainFile, *reference, true, environment);
        // Only copies in the configured backup folder are compared; files moved to the private
        // folder are not looked at, and the further files keep the dates they have.
        if (!hasBackup) continue;
        for (int k = 1; k < suffixes.size(); ++k) {
            const _eSeq<wchar_t> backupFile = backupFolder.concat(base).concat(suffixes.at(k));
            const _eSeq<wchar_t> newFile = generatedBase.concat(suffixes.at(k));
            if (isProjectFile(&project, newFile)) continue;
            const _eHndl<Time> backupTime = modificationTime(backupFile, environment);
            // The null test comes first: without a backup nothing is compared and backupTime is
            // not dereferenced. A header backed up at 10:00 and generated again at 12:00 with the
            // same content goes back to 10:00.
            const bool unchanged = backupTime && filesMatch(backupFile, newFile, environment);
            forceFileDate(newFile, unchanged ? *backupTime : *reference, keepUnchanged, environment);
        }
    }
}

// With recover the moved files are renamed back, otherwise the moved copies are deleted. One
// failure turns the result false but does not stop the remaining files.
bool visitRecordedFiles(MovedFilesRecord& record, bool recover, const ProjectData* project, Environment& environment) {
    bool ok = true;
    for (int i = 0; i < record.moves.size(); ++i) {
        const MovedFile move = record.moves.at(i);
        if (recover) {
            // A project file now at the original path is not overwritten; the entry counts as
            // failed.
            if (isProjectFile(project, move.first) ||
                FilePath::rename(environment, move.second, move.first, true) != FileError::success)
                ok = false;
        } else {
            FileError::_eEnum err = FileError::success;
            if (isProjectFile(project, move.second))
                err = FileError::deleteError;
            else
                FilePath::remove(environment, move.second, err);
            if (err != FileError::success) ok = false;
        }
    }
    // The list is dropped even after a failure, so a second call does not try these files again.
    record.moves = _eSeq<MovedFile>();
    // rmdir removes only an empty folder. If something is left in it, the folder and its name in
    // the record stay, and privatePlace goes on using them.
    if (record.privateFolder.size() > 0) {
        std::string folder;
        if (native::toMultibyte(stdWide(record.privateFolder), folder) && ::rmdir(folder.c_str()) == 0)
            record.privateFolder = _eSeq<wchar_t>();
    }
    return ok;
}

// Compares line by line and lets two lines differ if both start with //, such as a line with the
// date of generation. The lines are paired by position, so an extra comment line in one file
// shifts the rest and usually ends in a mismatch.
bool filesMatch(const _eSeq<wchar_t>& a, const _eSeq<wchar_t>& b, Environment& environment) {
    FileError::_eEnum err = FileError::success;
    const _eHndl<FileRef> fa = FileRef::open(environment, a, FileRef::modeReadText(), err);
    if (!fa) return false;
    const _eHndl<FileRef> fb = FileRef::open(environment, b, FileRef::modeReadText(), err);
    if (!fb) {
        FileRef::close(environment, *fa, err);
        return false;
    }
    bool match = false;
    for (;;) {
        _eSeq<wchar_t> la, lb;
        FileError::_eEnum ea = FileError::success, eb = FileError::success;
        FileRef::readTextLine(environment, *fa, la, ea);
        FileRef::readTextLine(environment, *fb, lb, eb);
        // The files match only if both end on the same turn; a shorter file or a read error gives
        // false.
        if (ea != FileError::success || eb != FileError::success) {
            match = ea == FileError::endOfFile && eb == FileError::endOfFile;
            break;
        }
        if (la == lb) continue;
        const auto comment = [](const _eSeq<wchar_t>& l) { return l.size() >= 2 && l.at(0) == L'/' && l.at(1) == L'/'; };
        if (!(comment(la) && comment(lb))) break;
    }
    FileRef::close(environment, *fa, err);
    FileRef::close(environment, *fb, err);
    return match;
}

// A failed attempt is repeated once after the GUI has had a turn, and only then is the user asked;
// just the Retry answer starts over.
void forceFileDate(const _eSeq<wchar_t>& path, const Time& date, bool enabled, Environment& environment) {
    if (!enabled) return;
    const _eHndl<Time> when(new Time(date));
    for (;;) {
        // Tested on each turn, because the file may vanish while the question is open.
        if (!FilePath::exists(environment, path)) return;
        if (FilePath::setTimes(environment, path, when, when) == FileError::success) return;
        bool yielded = true;
        YieldToGui(yielded);
        if (FilePath::setTimes(environment, path, when, when) == FileError::success) return;
        _eSeq<wchar_t> question = text(L"WARNING: Couldn't force date on generated file '");
        question.appendSeq(path);
        question.appendSeq(text(L"'. Retry?"));
        DialogButtonChoice::_eEnum answer = DialogButtonChoice::IdOk;
        AskYesNoAlert(question, answer);
        if (answer != DialogButtonChoice::IdRetry) return;
    }
}

}  // namespace qzrt
