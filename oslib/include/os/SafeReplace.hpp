// Crash-safe replacement of a file: the new content goes to a temporary file
// in the target's folder, which takes the target's place in one rename once
// it is completely on disk.  Whatever fails, the target keeps its old content
// (or stays absent) and no temporary file is left behind.  A save never
// changes who owns a file, its group or who may use it: where a new file
// could not keep them, the file is written in place (see below).
//
// Steps, each checked:
//   1. A symbolic link is followed to the file it names: that file is
//      replaced, the link stays.  An existing target that is not a regular
//      file, or that this process may not write, is refused before anything
//      is created.
//   2. Temporaries of earlier writers of the same target that are gone (a
//      process killed in the middle of a replacement) are removed; one found
//      under the first name the new temporary tries is removed when it is
//      tried.
//   3. The temporary file is made in the target's folder, with the owner,
//      group, permission bits, access control list and extended attributes
//      of the file it replaces, else 0666 less the umask (or what the
//      folder's default access control list gives a new file).  The old
//      file's attributes are listed once and each value read once.  Security
//      labels that this process may not set are the system's own, and file
//      capabilities and integrity records, which vouch for the old content,
//      are never copied.  A hard link to the target keeps the old file: the
//      target's name takes the new one.
//      Where the file system offers unnamed files (O_TMPFILE) it has no name
//      while it is written; elsewhere it is created exclusively (O_EXCL)
//      under a name of its own.
//      Where the temporary cannot get the old file's owner or group (a saver
//      who is not the owner, or not in the file's group; root on a file
//      system that squashes root), where the old file's access control list
//      and attributes cannot be read in full (the file system does not
//      answer, the list is longer than the system reads at once, a value
//      this process may not read), where the temporary cannot be given
//      them, or where this user may not make a file in the folder (a
//      read-only folder holding a writable file), the file is written in
//      place instead, and so keeps its owner, group, mode, access control
//      list and attributes:
//        - the file is locked (below), and its name must still name the
//          file opened, else the save starts again on the file now there;
//        - its old content goes into a copy, "<name>.<12 characters of
//          [0-9a-z]>.old", synced, and its name synced too: beside the file,
//          else, where this user may not make one there, in this user's own
//          folder for such copies, "$XDG_CACHE_HOME/qzgui/old-copies/<16 hex
//          digits that follow from the folder's path>/" ($HOME/.cache where
//          XDG_CACHE_HOME is not set; each folder made 0700).  The copy is
//          readable and removable by the saver and by the file's owner: it
//          is the owner's where the system lets the saver give it away, else
//          it gets an access control list entry for the owner, else the
//          file's group with the group's bits of the file, where the saver
//          may give them;
//        - the file is cut and the writer fills it; flush, fsync;
//        - the copy is removed, and its folder synced.
//      A cut at any moment leaves the old content, the new content, or the
//      new content being written with the whole old content in the copy
//      (findOldCopies finds it again).  A failure on the way writes the old
//      content back and removes the copy; where even that fails, the copy
//      stays and the result names it.  The kernel clears the set-id bits of
//      a file that another user writes.  Readers that do not lock the file
//      may see a save in place part way.
//      Where the file cannot be written in place either (it has other hard
//      links, which would take the new content too; its content cannot be
//      read to be kept; no copy can be made beside it nor in this user's
//      folder for copies), nothing is changed and the result says why,
//      naming the owner where that is the cause.
//   4. The writer fills it through a FileRef.
//   5. Flush, fsync, close; an unnamed temporary then gets a name of its own
//      (linkat); rename over the target, fsync of the folder.
//
// A named temporary is ".<target name>.<12 characters of [0-9a-z]>.tmp", the
// target's name cut short, between two of its characters, where the whole
// would pass the system's limit of a name (so does the copy's).  Its
// writer holds an exclusive lock on it (an open file description lock,
// fcntl F_OFD_SETLK) from before the name can be used until the rename is
// done; the lock goes with the process, so a temporary that nobody holds
// locked belongs to a writer that is gone, whatever became of its process
// id.  Step 2 removes only such temporaries, so a second instance writing the
// same file keeps its own.  A remover holds the file it removes alone (an
// exclusive flock(2), besides a lock of the first kind), so that two
// processes removing one leftover at once never remove a new temporary that
// took the same name in between.  It opens the file for writing where it
// may: on NFS and CIFS flock(2) is carried out as a record lock, whose
// exclusive form needs write access.  A temporary this process can open
// neither for reading nor for writing, one it can only read on such a file
// system, and every temporary on a file system without locks, is kept.
//
// Saves of one file by this program's processes, whatever way they take,
// are one at a time: a save in place holds an exclusive open file
// description lock (fcntl F_OFD_SETLK, which holds between users, on a
// descriptor open for writing, and between the machines of a network file
// system) on the file for its whole write, and a replacement holds the same
// lock on the old file while it renames over it, once it has made sure that
// the name still names the file it holds (a running program, which cannot
// be opened for writing, gets a shared lock, which keeps writers in place
// away as well).  A replacement where the name names nothing renames only
// while it still does (RENAME_NOREPLACE where the file system has it).  A
// save waits up to two minutes for another save of the file to end.  A save
// in place that finds, at its end, another file at the name (put there by a
// program that takes no lock) reports failure.  File systems without locks
// save without them.
//
// Every name is looked up, made and renamed relative to the target's folder,
// opened once per replacement.
//
// The 12 characters are one of two fixed strings that follow from the
// target's name (its slots): a writer takes the first slot that no live
// writer holds, and step 2 looks the slots up by name, so that a replacement
// costs the same however many files the folder holds.  A writer that finds
// every slot held draws the characters at random.  Temporaries under names
// other than their target's slots (those, and the leftovers of earlier
// versions, which drew every name) are found by reading the folder the first
// time a process replaces a file in it.
//
// A failure hook (FileFaults below), off unless a test arms it, makes one of
// these steps fail on purpose.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cpp/Any.hpp"
#include "cpp/Seq.hpp"
#include "os/OsEnums.hpp"

struct stat;

namespace qzrt {

class Environment;
class FileRef;

// The step at which a replacement stopped.
struct ReplaceStep {
    enum _eEnum : int {
        none,        // no failure: the target holds the new content, synced
        refused,     // the existing target is not a regular file or may not be written
        open,        // the path is unusable, or neither a temporary file with the target's
                     // owner, access and attributes nor the copy of a save in place
                     // could be made
        write,       // a write failed, or the writer reported a failure
        flush,
        sync,        // fsync of the temporary file
        close,
        rename,      // naming an unnamed temporary, or the rename over the target
        syncFolder,  // fsync of the folder after the rename
    };
    static constexpr int memberCount = 9;
    static constexpr const wchar_t* memberNames[memberCount] = {L"none",  L"refused", L"open",
                                                                L"write", L"flush",   L"sync",
                                                                L"close", L"rename",  L"syncFolder"};
    static constexpr const wchar_t* name(int ordinal) {
        return ordinal >= 0 && ordinal < memberCount ? memberNames[ordinal] : nullptr;
    }
};

// What a save wrote, from the status of its own descriptor: the file now
// at the target's name when nothing else has moved since.  A caller that
// remembers "the file as last written" keeps this, never a later stat of the
// path, which may already see another program's file.
struct WrittenFile {
    bool known = false;  // false until a save has written the file
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    long changedNanoseconds = 0;
};

// The status `st` (of a descriptor, or a stat of a name) as a save reports
// the file it wrote.
WrittenFile writtenFileStatus(const struct stat& st);
// Whether `a` and `b`, both known, are one file in one state: identity,
// size and both times.
bool sameWrittenFile(const WrittenFile& a, const WrittenFile& b);

struct ReplaceResult {
    ReplaceStep::_eEnum step = ReplaceStep::none;
    // The errno of the failed call; 0 when the writer reported a failure
    // without a failed system call (a character the locale cannot encode).
    int error = 0;
    // What a message should say beside `error`, empty where it says
    // nothing more: why the file could be neither replaced nor written in
    // place (its owner and group, the access that cannot be read), or where
    // its old content is kept.
    std::wstring detail;
    // The path of the copy of the old content that a save written in place
    // left beside the file, when that content could not be written back
    // after a failure (the file then holds neither content whole), or the
    // copy could not be removed after success; empty otherwise.
    std::wstring keptCopy;
    // After success (and after a failed folder sync, where the target holds
    // the new content), the written file as its own descriptor saw it once
    // it held its name: after the rename, or at the end of a write in place.
    WrittenFile written;

    // The only success, for every caller: a failed folder sync is a failed
    // replacement too, since the rename may not survive a crash.
    bool ok() const { return step == ReplaceStep::none; }
    // The target holds the new content: always after success, and after a
    // failed folder sync (the rename is done, but may not survive a crash).
    // After any other failure the target holds its old content, unless
    // keptCopy names where that content is.
    bool targetReplaced() const { return step == ReplaceStep::none || step == ReplaceStep::syncFolder; }
};

// Writes the new content to `file`, an open, writable FileRef over the
// temporary file (FileRef::writeString and the other FileRef writes work on
// it; text goes out in the locale's encoding).  Returns FileError::success
// when everything was written, any other value otherwise; a failed write of
// the file is caught even when the writer does not report it.  The writer
// must neither close the file nor keep it beyond the call; an exception it
// throws removes the temporary file and passes on.
using ReplaceWriter = std::function<FileError::_eEnum(const _eHndl<FileRef>& file)>;

// Replaces the file at `path` (relative paths are taken from the working
// directory) by what `writer` writes.
ReplaceResult replaceFile(Environment& environment, const _eSeq<wchar_t>& path, const ReplaceWriter& writer);
ReplaceResult replaceFile(const std::wstring& path, const ReplaceWriter& writer);

// The copies of old content that saves in place left for the file at `path`
// (a cut in the middle of such a save, a copy that could not be removed):
// "<name>.<12 characters of [0-9a-z]>.old" beside the file, then in this
// user's folder for copies of files in its folder, each list in name order.
// A copy that a save still going on holds is left out.  Nothing is changed.
std::vector<std::wstring> findOldCopies(const std::wstring& path);

// Removes such a copy, named as findOldCopies names it.  False with errno
// set when it cannot be removed: EINVAL for a path not named as a copy or
// not a regular file, EBUSY while a save holds it.
bool removeOldCopy(const std::wstring& copyPath);

// Failure hook of the replacement's file layer, for tests.  Off by default;
// each armed fault fires once, in the next replacement that reaches it, then
// disarms.  A fired fault makes the call fail with `error` as its errno and
// does not perform it; the replacement then cleans up as after a real
// failure.  Not thread-safe: arm and replace on one thread.
class FileFaults {
public:
    FileFaults() = delete;

    // The nth write (1 for the first) that replacements make to their
    // temporary files after this call fails.  While it is armed the
    // temporary's stream is unbuffered, so each write operation of the
    // writer (one FileRef::writeString, one writeBytes ...) is one write.
    static void failWrite(int n, int error = EIO);
    // The next call of this step fails: open (the temporary file is not
    // created; with EACCES or EPERM an existing file is then written in
    // place, as in a folder this user may not write), flush, sync, close
    // (the file is closed nevertheless), rename or syncFolder.  Other steps
    // are ignored.
    static void failStep(ReplaceStep::_eEnum step, int error = EIO);
    // Disarms every fault, drops the hooks and turns withoutUnnamedTemporaries,
    // locksNeedWriteAccess and withoutAccessLists off.
    static void clear();
    // Whether some fault is still armed (has not fired yet).
    static bool armed();
    // While on, replacements behave as on a file system without unnamed
    // files: the temporary file is named from the start.  Stays until turned
    // off or cleared; not counted by armed().
    static void withoutUnnamedTemporaries(bool on);
    // While on, removers of leftovers behave as on NFS and CIFS: their
    // exclusive flock(2) fails (EBADF) on a file not open for writing.
    // Stays until turned off or cleared; not counted by armed().
    static void locksNeedWriteAccess(bool on);
    // While on, the copy of the old content of a save in place is given
    // the file's owner as on a file system without access control lists:
    // through the file's group and its group bits.  Stays until turned off
    // or cleared; not counted by armed().
    static void withoutAccessLists(bool on);
    // The next change of a temporary's owner and group to the replaced
    // file's fails with `error` (as where the system refuses it).
    static void failOwner(int error = EPERM);
    // The next reading of the replaced file's attribute list (`attribute`
    // empty) or of the value of `attribute` fails with `error`.
    static void failAccessRead(const std::string& attribute, int error);
    // Runs `hook` as each step of a save begins (open: the temporary, or
    // the opening and locking of the file for a save in place; write: the
    // writer, after the copy of a save in place is made; flush; sync; close;
    // rename: once the old file is locked; syncFolder: the folder sync, or
    // the removal of the copy, with the file still locked), until cleared:
    // a test can stop a save there.
    // Not counted by armed().
    static void atStep(std::function<void(ReplaceStep::_eEnum)> hook);
    // Runs `hook` once, in the next removal of a gone writer's temporary,
    // when the remover holds the file and has made sure it is a leftover,
    // just before its name is removed: a test can let other processes act in
    // that moment.  Cleared by clear(); not counted by armed().
    static void beforeLeftoverRemoval(std::function<void()> hook);
};

}  // namespace qzrt
