// Crash-safe replacement of a file through a temporary file and rename(2).
#include "os/SafeReplace.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <stdlib.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "os/Native.hpp"
#include "os/OsLib.hpp"

namespace qzrt {
namespace {

// ---------------------------------------------------------------------------
// The failure hook.

struct FaultState {
    int writeCountdown = 0;  // 0: no write fault armed
    int writeError = EIO;
    bool stepArmed[ReplaceStep::memberCount] = {};
    int stepError[ReplaceStep::memberCount] = {};
    bool withoutUnnamed = false;  // behave as without O_TMPFILE
    bool locksNeedWriteAccess = false;  // behave as NFS: flock(LOCK_EX) needs a file open for writing
    std::function<void()> beforeLeftoverRemoval;
    int ownerError = 0;  // 0: no owner fault armed
    bool accessArmed = false;
    std::string accessAttribute;  // empty: the attribute list
    int accessError = 0;
    std::function<void(ReplaceStep::_eEnum)> atStep;
    bool withoutAccessLists = false;  // behave as a file system without access control lists
};

FaultState& faults() {
    static FaultState state;
    return state;
}

// True (with errno set) when the armed fault of `step` fires now.
bool stepFaultFires(ReplaceStep::_eEnum step) {
    FaultState& f = faults();
    if (!f.stepArmed[step]) return false;
    f.stepArmed[step] = false;
    errno = f.stepError[step];
    return true;
}

// True (with errno set) when the armed owner fault fires now.
bool ownerFaultFires() {
    FaultState& f = faults();
    if (f.ownerError == 0) return false;
    errno = f.ownerError;
    f.ownerError = 0;
    return true;
}

// True (with errno set) when the armed fault of reading the replaced file's
// attribute list (`attribute` null) or the value of `attribute` fires now.
bool accessFaultFires(const char* attribute) {
    FaultState& f = faults();
    if (!f.accessArmed) return false;
    if (attribute ? f.accessAttribute != attribute : !f.accessAttribute.empty()) return false;
    f.accessArmed = false;
    errno = f.accessError;
    return true;
}

// Runs the test's hook as `step` begins.
void reachStep(ReplaceStep::_eEnum step) {
    if (faults().atStep) {
        const int saved = errno;
        faults().atStep(step);
        errno = saved;
    }
}

// True (with errno set) when this write is the one the armed write fault names.
bool writeFaultFires() {
    FaultState& f = faults();
    if (f.writeCountdown <= 0) return false;
    if (--f.writeCountdown > 0) return false;
    errno = f.writeError;
    return true;
}

// ---------------------------------------------------------------------------
// The temporary file's stream: a stdio stream over our own descriptor, so
// that every write the writer makes is seen (and can be made to fail), and
// the descriptor stays ours for fsync even if the writer misbehaves.  The
// stream never closes the descriptor: it holds the temporary's lock, which
// must outlive the stream until the rename is done.

struct TempStream {
    int fd = -1;
    int writeErrno = 0;         // errno of the first failed write
    bool closeRequested = false;  // set just before our own fclose
    bool closedEarly = false;     // the writer closed the stream
};

ssize_t streamWrite(void* cookie, const char* data, std::size_t size) {
    TempStream& s = *static_cast<TempStream*>(cookie);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n;
        if (writeFaultFires()) {
            n = -1;
        } else {
            n = ::write(s.fd, data + done, size - done);
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            if (s.writeErrno == 0) s.writeErrno = errno;
            // A cookie write reports failure by returning 0: stdio takes a
            // negative count as success and would go on past the buffer.
            return 0;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(size);
}

int streamSeek(void* cookie, off64_t* offset, int whence) {
    TempStream& s = *static_cast<TempStream*>(cookie);
    const off64_t result = ::lseek64(s.fd, *offset, whence);
    if (result < 0) return -1;
    *offset = result;
    return 0;
}

int streamClose(void* cookie) {
    TempStream& s = *static_cast<TempStream*>(cookie);
    // The writer closed the file: the replacement fails, and cleans up
    // through the descriptor it keeps.
    if (!s.closeRequested) s.closedEarly = true;
    return 0;
}

// ---------------------------------------------------------------------------
// Paths in the system's bytes, and the target's folder.

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The target's folder, opened once for a replacement: every name of the
// replacement is looked up, made and renamed relative to it, so that each
// call walks no path and all of them act in the same folder even if it is
// moved meanwhile.
class Folder {
public:
    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() { close(); }

    // False with errno set when the folder cannot be opened.  A folder this
    // user may search but not read is opened as a path only: its files can
    // be made and renamed, but it can be neither listed nor synced.
    bool open(const std::string& folderPath) {
        close();
        fd = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        readable = fd >= 0;
        if (fd < 0 && errno == EACCES) fd = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        path = folderPath;
        return true;
    }

    void close() noexcept {
        if (fd >= 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
        }
        fd = -1;
    }

    int fd = -1;
    bool readable = false;
    std::string path;
};

// The flags of every open of a file that is to be replaced or written in
// place (found to be a regular file): no link followed, and nothing that can
// block or take a terminal, should it have become something else since.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Finds the file that `path` names, following symbolic links at its end (the
// file need not exist), with `folder` opened on its folder and `name` its
// name there.  False with errno set when a link cannot be read, the chain is
// too long or the folder cannot be opened.  A path that ends in no name of
// its own ("a/", "a/.", "a/..") names a folder: `st` describes it and
// `folder` stays closed.
bool locateTarget(std::string path, Folder& folder, std::string& name, struct stat& st, bool& exists) {
    for (int depth = 0; depth < 40; ++depth) {
        name = nameOf(path);
        if (name.empty() || name == "." || name == "..") {
            if (::lstat(path.c_str(), &st) != 0) return false;
            folder.close();
            exists = true;
            return true;
        }
        const std::string directory = directoryOf(path);
        if ((folder.fd < 0 || folder.path != directory) && !folder.open(directory)) return false;
        if (::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return false;
            exists = false;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(folder.fd, name.c_str(), &link[0], link.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) >= link.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        if (link.empty()) {
            errno = ENOENT;
            return false;
        }
        path = link[0] == '/' ? link : directory + "/" + link;
    }
    errno = ELOOP;
    return false;
}

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

constexpr std::size_t kSuffixLength = 12;

// `bits` as kSuffixLength characters from [0-9a-z].
std::string suffixOf(std::uint64_t bits) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    for (std::size_t i = 0; i < kSuffixLength; ++i) {
        out.push_back(digits[bits % 36]);
        bits /= 36;
    }
    return out;
}

bool isSuffixCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

// A suffix different on each call.
std::string uniqueSuffix() {
    static std::uint64_t counter = 0;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return suffixOf(mix(++counter ^ mix(static_cast<std::uint64_t>(now.tv_nsec) ^
                                        (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                                        (static_cast<std::uint64_t>(::getpid()) << 44))));
}

// ---------------------------------------------------------------------------
// Temporary names, and the locks that tell a live writer's temporary from a
// leftover.
//
// A writer names its temporary after the first of a few slots of its target
// that no live writer holds: fixed names that follow from the target's name
// alone.  The leftovers of the target's killed writers, in this process or
// any other, are found by looking these names up, at a cost that does not
// depend on how many files the folder holds.  Only a writer that finds every
// slot held draws a name at random.  Temporaries under other names (drawn at
// random, by such a writer or by an older version of this code, which drew
// every name) are found by reading the folder, once in each process.
//
// A writer holds an exclusive open file description lock on its temporary
// from before the temporary has a name until it has been renamed over the
// target (or removed).  A remover of leftovers holds the file with two locks
// before it removes the name: flock(2), exclusive, which keeps every other
// remover away from the same file, and an open file description lock (shared
// where the file can only be read), which a live writer's lock refuses and
// which makes a writer that has not locked its new file yet give that file
// up.  So a name that a remover has checked cannot name another file before
// it is removed: nobody but the one remover holding the file, or its writer,
// which cannot be alive then, removes it.  On a local file system the
// exclusive flock(2) needs no write access; on NFS and CIFS it is carried out
// as a record lock, which does, so a remover opens the file for writing
// wherever it may.

constexpr std::size_t kMaxStem = NAME_MAX - (kSuffixLength + 6);  // "." + "." + suffix + ".tmp"
constexpr int kSlots = 2;

// At most the first `limit` bytes of `name`, never cut inside a UTF-8
// character: a file system that takes only UTF-8 names refuses half a
// character.  Bytes that are not UTF-8 are cut anywhere.
std::string cutName(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    std::size_t cut = limit;
    std::size_t lead = cut;
    while (lead > 0 && cut - lead < 3 && (static_cast<unsigned char>(name[lead]) & 0xC0) == 0x80) --lead;
    if (lead < cut && (static_cast<unsigned char>(name[lead]) & 0xC0) == 0xC0) cut = lead;
    return name.substr(0, cut);
}

// ".<name>." of the temporaries of the target named `name`, cut so that a
// whole temporary name stays within the name limit.
std::string temporaryStem(const std::string& name) { return "." + cutName(name, kMaxStem) + "."; }

// The stem that earlier versions gave a long name, cut at the byte limit
// alone: their leftovers are found under it too.
std::string bytesCutStem(const std::string& name) {
    return "." + (name.size() > kMaxStem ? name.substr(0, kMaxStem) : name) + ".";
}

// Whether a folder entry is named as a temporary: "<stem>" + suffix + ".tmp",
// the stem ".<name>." of some target, given in `stem`.
bool isTemporaryName(const char* entry, std::string& stem) {
    const std::size_t length = std::strlen(entry);
    const std::size_t tail = kSuffixLength + 4;
    if (length < tail + 3 || entry[0] != '.' || entry[length - tail - 1] != '.') return false;
    if (std::memcmp(entry + length - 4, ".tmp", 4) != 0) return false;
    for (std::size_t i = length - tail; i < length - 4; ++i)
        if (!isSuffixCharacter(entry[i])) return false;
    stem.assign(entry, length - tail);
    return true;
}

// The names of the temporaries a writer of the target named `name` may
// create in its folder.
class TemporaryNames {
public:
    explicit TemporaryNames(const std::string& name) : stem(temporaryStem(name)) {
        // FNV-1a of the whole name, so that targets whose cut names are
        // equal have slots of their own.
        for (const unsigned char c : name) key = (key ^ c) * 0x100000001B3ull;
    }

    std::string slot(int n) const { return stem + suffixOf(mix(key + static_cast<std::uint64_t>(n))) + ".tmp"; }
    std::string drawn() const { return stem + uniqueSuffix() + ".tmp"; }

private:
    std::string stem;
    std::uint64_t key = 0xCBF29CE484222325ull;
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

enum class Lock { taken, heldElsewhere, unsupported };

// An open file description lock (F_OFD_SETLK) on the whole open file, without
// waiting: exclusive when the file is open for writing, else shared.  Like
// flock(2) it belongs to the open file, so that a second open in the same
// process conflicts with it, and it also holds on network file systems,
// where flock(2) is emulated by process-owned record locks.
Lock lockFile(int fd, bool forWriting) {
    struct flock lock {};
    lock.l_type = forWriting ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EACCES ? Lock::heldElsewhere : Lock::unsupported;
    }
    return Lock::taken;
}

// An exclusive flock(2) without waiting.  Where a network file system
// carries it out as a record lock it fails (EBADF) on a file not open for
// writing; the test hook makes every file system behave so.
bool flockExclusive(int fd, bool forWriting) {
    if (faults().locksNeedWriteAccess && !forWriting) {
        errno = EBADF;
        return false;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return false;
    return true;
}

// Takes a possible leftover open as `fd` for its remover alone: no other
// remover holds it and no writer is alive to hold it.
bool holdAsRemover(int fd, bool forWriting) {
    return flockExclusive(fd, forWriting) && lockFile(fd, forWriting) == Lock::taken;
}

enum class Found { absent, removed, kept };

// Removes the temporary named `name` in the folder open as `folder` when its
// writer is gone: when it is a regular file that no process holds locked.
// It is opened for writing where this process may, so that the exclusive
// lock holds on network file systems too, else for reading.  A file that
// cannot be opened, one that can only be read on a file system whose
// exclusive lock needs write access, and a file system without locks keep
// it.
Found removeIfLeftover(int folder, const std::string& name) {
    struct stat named;
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Found::absent : Found::kept;
    if (!S_ISREG(named.st_mode)) return Found::kept;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool forWriting = true;
    int fd = ::openat(folder, name.c_str(), O_RDWR | flags);
    if (fd < 0 && errno == EACCES) fd = ::openat(folder, name.c_str(), O_WRONLY | flags);
    if (fd < 0 && errno != ENOENT) {
        forWriting = false;
        fd = ::openat(folder, name.c_str(), O_RDONLY | flags);
    }
    if (fd < 0) return errno == ENOENT ? Found::absent : Found::kept;
    // Once the locks are ours no writer can take its own any more and no
    // other remover can act on this file; the name must still be the file.
    struct stat held;
    bool removed = ::fstat(fd, &held) == 0 && sameFile(held, named) && holdAsRemover(fd, forWriting) &&
                   ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named);
    if (removed) {
        if (faults().beforeLeftoverRemoval) {
            const std::function<void()> hook = std::move(faults().beforeLeftoverRemoval);
            faults().beforeLeftoverRemoval = nullptr;
            hook();
        }
        removed = ::unlinkat(folder, name.c_str(), 0) == 0;
    }
    ::close(fd);
    return removed ? Found::removed : Found::kept;
}

// The temporaries that the first reading of a folder in this process found
// under names other than their targets' slots and that are not gone yet, by
// stem.  A folder is known by its path and its identity, so that a folder
// made anew at another path, or at the same path, is read again even where
// the file system hands out its inode number again.
struct FolderKey {
    std::string path;
    dev_t device;
    ino_t inode;
    bool operator<(const FolderKey& other) const {
        if (device != other.device) return device < other.device;
        if (inode != other.inode) return inode < other.inode;
        return path < other.path;
    }
};
using FoundTemporaries = std::map<std::string, std::vector<std::string>>;

constexpr std::size_t kMaxFoldersKept = 256;  // beyond, folders are read again

std::mutex& foldersMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::map<FolderKey, FoundTemporaries>& foldersRead() {
    static auto* folders = new std::map<FolderKey, FoundTemporaries>;
    return *folders;
}

FoundTemporaries readTemporaries(const Folder& folder) {
    FoundTemporaries found;
    if (!folder.readable) return found;
    const int fd = ::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return found;
    if (DIR* entries = ::fdopendir(fd)) {
        std::string stem;
        while (const dirent* entry = ::readdir(entries))
            if (isTemporaryName(entry->d_name, stem)) found[stem].push_back(entry->d_name);
        ::closedir(entries);
    } else {
        ::close(fd);
    }
    return found;
}

// Removes the leftovers of earlier writers of the target named `name` that
// are gone: its slots that no process holds locked, and the temporaries of
// the target that the first reading of its folder in this process found.
// The first slot is left to the naming of the new temporary, which tries it
// first and removes a leftover it finds there.  A folder that cannot be
// read, a file that cannot be opened and a file system without locks leave
// everything as it is.  errno is kept.
void removeLeftoverTemporaries(const Folder& folder, const std::string& name) {
    const int saved = errno;
    const TemporaryNames names(name);
    for (int n = 1; n < kSlots; ++n) removeIfLeftover(folder.fd, names.slot(n));

    struct stat st;
    if (::fstat(folder.fd, &st) == 0) {
        const std::lock_guard<std::mutex> guard(foldersMutex());
        std::map<FolderKey, FoundTemporaries>& folders = foldersRead();
        FolderKey key{folder.path, st.st_dev, st.st_ino};
        auto known = folders.find(key);
        if (known == folders.end()) {
            if (folders.size() >= kMaxFoldersKept) folders.clear();
            known = folders.emplace(std::move(key), readTemporaries(folder)).first;
        }
        const std::string stem = temporaryStem(name);
        auto ofTarget = known->second.find(stem);
        if (ofTarget == known->second.end() && name.size() > kMaxStem)
            ofTarget = known->second.find(bytesCutStem(name));
        if (ofTarget != known->second.end()) {
            std::vector<std::string>& found = ofTarget->second;
            const int fd = folder.fd;
            found.erase(std::remove_if(found.begin(), found.end(),
                                       [fd](const std::string& entry) {
                                           return removeIfLeftover(fd, entry) != Found::kept;
                                       }),
                        found.end());
            if (found.empty()) known->second.erase(ofTarget);
        }
    }
    errno = saved;
}

// The names a new temporary of the target named `name` tries in turn: its
// slots, then names drawn at random.
class NameChoice {
public:
    NameChoice(int folder, const std::string& name) : folder(folder), names(name) {}

    std::string name() const { return slot < kSlots ? names.slot(slot) : names.drawn(); }

    // `tried`, the name tried, names a file already: the leftover of a gone
    // writer is removed and the name tried again, else the next one.
    void taken(const std::string& tried) {
        if (slot >= kSlots || removeIfLeftover(folder, tried) == Found::kept) ++slot;
    }

private:
    int folder;
    TemporaryNames names;
    int slot = 0;
};

// Whether unnamed files, once made, can be given a name, where the kernel
// does not let their maker name them by descriptor: through /proc/self/fd.
// Asked once in a process.
bool canNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// An unnamed temporary file in the folder open as `folder`, or -1 when the
// file system (or the test hook) offers none, or it cannot be made.
int createUnnamedTemporary(int folder, unsigned mode) {
    if (faults().withoutUnnamed || !canNameUnnamedFiles()) return -1;
    return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
}

// Creates a named temporary file for the target named `name` in the folder
// open as `folder`, exclusively, and locks it.  Between the creation and the
// lock a remover of leftovers may take the new file for one: it is kept only
// when the lock is ours and its name still names it, else the name is tried
// again (the remover removes that file).  -1 with errno set (and `tempName`
// empty) when none can be made.
int createNamedTemporary(int folder, const std::string& name, unsigned mode, std::string& tempName) {
    NameChoice choice(folder, name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = choice.name();
        const int fd =
            ::openat(folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0) {
            if (errno == EEXIST) {
                choice.taken(tempName);
                continue;
            }
            const int error = errno;
            tempName.clear();
            errno = error;
            return -1;
        }
        struct stat held, named;
        if (lockFile(fd, true) != Lock::heldElsewhere && ::fstat(fd, &held) == 0 &&
            ::fstatat(folder, tempName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named))
            return fd;
        ::close(fd);
    }
    tempName.clear();
    errno = EEXIST;
    return -1;
}

// Whether linkat(2) names an unnamed file through its descriptor alone
// (AT_EMPTY_PATH).  Newer kernels let the process that made the file do so,
// older ones only a process that may read every path, and refuse others with
// ENOENT: then, for the rest of the process, the file is named through
// /proc/self/fd, which costs a walk through /proc each time.
std::atomic<bool> linksByDescriptor{true};

int linkUnnamed(int fd, const char* self, int folder, const char* name) {
    if (linksByDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT && errno != EPERM) return -1;
        linksByDescriptor.store(false, std::memory_order_relaxed);
    }
    return ::linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW);
}

// Gives the unnamed temporary open (and locked) as `fd` a name of its own
// beside the target named `name`.  False with errno set (and `tempName`
// empty) when it cannot.
bool nameUnnamedTemporary(int fd, int folder, const std::string& name, std::string& tempName) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    NameChoice choice(folder, name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = choice.name();
        if (linkUnnamed(fd, self, folder, candidate.c_str()) == 0) {
            tempName = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
        choice.taken(candidate);
    }
    errno = EEXIST;
    return false;
}

// Gives the temporary open as `fd` the owner and group of the file it
// replaces.  `now` gets the temporary's status before any change.  A change
// the system refuses (EPERM: a normal user may not give a file away nor take
// a group of someone else's; root where the file system squashes it; EINVAL:
// an id without a mapping in this process's user namespace) is `refused`:
// the file is then written in place, so that it stays its owner's.
enum class Ownership { kept, changed, refused, failed };

Ownership keepOwnerAndGroup(int fd, const struct stat& replaced, struct stat& now) {
    if (::fstat(fd, &now) != 0) return Ownership::failed;
    if (now.st_uid == replaced.st_uid && now.st_gid == replaced.st_gid) return Ownership::kept;
    if (ownerFaultFires() || ::fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
        return errno == EPERM || errno == EINVAL ? Ownership::refused : Ownership::failed;
    return Ownership::changed;
}

// ---------------------------------------------------------------------------
// Who may do what with the file: its access control list and extended
// attributes go over to the temporary.  The old file's attributes are listed
// once and each value is read once, before the temporary is made; where that
// cannot be done in full, the file is written in place instead.
//
// Which attributes are kept:
//  - the access control list, exactly, and on NFSv4 the server's list
//    (system.nfs4_acl), which carries the access there;
//  - every other attribute that the system's copy rules (/etc/xattr.conf,
//    read by the attribute library) do not mark to skip, user.* above all.
//    These must be kept: where one cannot be, the file is written in place;
//  - a security label (security.* other than the next ones) where this
//    process may set it.  Where it may not, the label is the system's: the
//    policy labels every new file, and a label the process may not give is
//    not the process's to keep;
//  - never the file capabilities and integrity records (security.capability,
//    .ima, .evm): they vouch for the old content, and the kernel drops them
//    as soon as a file's content changes.
// A label the temporary already holds with the same value is left as it is
// (the label a new file gets is mostly the old one), so that a save needs no
// permission to set it.

constexpr const char* kAccessList = "system.posix_acl_access";
constexpr const char* kDefaultList = "system.posix_acl_default";
constexpr const char* kContentAttributes[] = {"security.capability", "security.ima", "security.evm"};

enum class Attribute { accessList, notKept, label, kept };

Attribute classify(const char* name) {
    if (std::strcmp(name, kAccessList) == 0) return Attribute::accessList;
    // A default list belongs to folders alone.
    if (std::strcmp(name, kDefaultList) == 0) return Attribute::notKept;
    if (std::any_of(std::begin(kContentAttributes), std::end(kContentAttributes),
                    [name](const char* listed) { return std::strcmp(name, listed) == 0; }))
        return Attribute::notKept;
    // The library reads its rules once; the first call is made under a
    // static's guard, so that threads never read them half made.
    static const bool rulesRead = (attr_copy_action("user.", nullptr), true);
    (void)rulesRead;
    if (attr_copy_action(name, nullptr) == ATTR_ACTION_SKIP) return Attribute::notKept;
    if (std::strncmp(name, "security.", 9) == 0) return Attribute::label;
    return Attribute::kept;
}

// The attribute list of the open file `fd` ("name\0name\0..."), however long
// the system lets it be; false (errno set) when it cannot be read in full.
// A list beyond the system's limit for one call (64 KiB on Linux) cannot:
// E2BIG.
bool listAttributes(int fd, std::string& names) {
    char small[2048];
    ssize_t got = ::flistxattr(fd, small, sizeof small);
    if (got >= 0) {
        names.assign(small, static_cast<std::size_t>(got));
        return true;
    }
    for (int attempt = 0; attempt < 8 && errno == ERANGE; ++attempt) {  // ERANGE: longer, or it grew meanwhile
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return false;
        names.resize(static_cast<std::size_t>(size) + 1);
        got = ::flistxattr(fd, &names[0], names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return true;
        }
    }
    return false;
}

// Whether the attribute list `names` holds `name`.
bool listHolds(const std::string& names, const char* name) {
    for (std::size_t at = 0; at < names.size();) {
        const char* entry = names.c_str() + at;
        if (std::strcmp(entry, name) == 0) return true;
        at += std::strlen(entry) + 1;
    }
    return false;
}

// The value of attribute `name` of the open file `fd`; false (errno set)
// when it cannot be read.
bool attributeValue(int fd, const char* name, std::string& value) {
    char small[1024];
    ssize_t got = ::fgetxattr(fd, name, small, sizeof small);
    if (got >= 0) {
        value.assign(small, static_cast<std::size_t>(got));
        return true;
    }
    for (int attempt = 0; attempt < 8 && errno == ERANGE; ++attempt) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size) + 1);
        got = ::fgetxattr(fd, name, &value[0], value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
    }
    return false;
}

struct KeptAttribute {
    std::string name;
    std::string value;
    Attribute kind;
};

// The attributes of the replaced file open as `fd` that a new file must get,
// with their values.  False (errno set) when the list or a value cannot be
// read: the file system does not answer (EOPNOTSUPP where it misreports,
// EIO), the list is too long for the system (E2BIG), or this process may not
// read a value (EACCES).
bool readAccess(int fd, std::vector<KeptAttribute>& kept) {
    std::string names;
    if (accessFaultFires(nullptr) || !listAttributes(fd, names)) return false;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::strlen(name) + 1;
        if (*name == '\0') continue;
        const Attribute kind = classify(name);
        if (kind == Attribute::notKept) continue;
        KeptAttribute attribute{name, std::string(), kind};
        if (accessFaultFires(name) || !attributeValue(fd, name, attribute.value)) {
            if (errno == ENODATA) continue;  // removed since it was listed
            return false;
        }
        kept.push_back(std::move(attribute));
    }
    return true;
}

bool hasAccessList(const std::vector<KeptAttribute>& kept) {
    return std::any_of(kept.begin(), kept.end(),
                       [](const KeptAttribute& a) { return a.kind == Attribute::accessList; });
}

// Gives the temporary open as `to` the access and attributes `kept` of the
// file it replaces, whose status is `replaced`; `now` is the temporary's
// status when it was made, `chowned` whether its owner was changed since.
// False with errno set when one that must be kept cannot be.
//
// The access control list goes first, as a whole, then the mode: the mode's
// group bits of a file with such a list are its mask, so the chmod writes
// back the mask just copied and adds the set-id and sticky bits, which the
// list does not carry.  In this order the temporary never allows anyone but
// its owner more than the old file did, even for the moment between two
// calls; the other way round, a named temporary's owning group would have
// the mask's rights until the list arrived.  A list the temporary took from
// its folder's default list, where the old file has none, goes.  Attributes
// come last: an NFSv4 list set before the chmod would be rewritten by it.
bool giveAccess(int to, const struct stat& now, bool chowned, const struct stat& replaced,
                const std::vector<KeptAttribute>& kept) {
    const bool listGiven = hasAccessList(kept);
    const bool labels = std::any_of(kept.begin(), kept.end(),
                                    [](const KeptAttribute& a) { return a.kind == Attribute::label; });
    // What the temporary holds already: a list from the folder's default
    // list, a label of the system's.
    std::string held;
    if ((!listGiven || labels) && !listAttributes(to, held)) {
        if (errno != ENOTSUP && errno != ENOSYS) return false;
        held.clear();
    }
    for (const KeptAttribute& a : kept)
        if (a.kind == Attribute::accessList &&
            ::fsetxattr(to, a.name.c_str(), a.value.data(), a.value.size(), 0) != 0)
            return false;
    if (!listGiven && listHolds(held, kAccessList) && ::fremovexattr(to, kAccessList) != 0) return false;
    const mode_t mode = replaced.st_mode & 07777;
    // A change of owner clears the set-id bits, which only a chmod sets.
    bool modeToSet = chowned || (mode & 07000) != 0;
    if (!modeToSet && listGiven) {
        // The list gave the permission bits, where the file system keeps
        // the two in step.
        struct stat given;
        if (::fstat(to, &given) != 0) return false;
        modeToSet = (given.st_mode & 07777) != mode;
    } else if (!modeToSet) {
        modeToSet = (now.st_mode & 07777) != mode;
    }
    if (modeToSet && ::fchmod(to, mode) != 0) return false;
    for (const KeptAttribute& a : kept)
        if (a.kind == Attribute::kept && ::fsetxattr(to, a.name.c_str(), a.value.data(), a.value.size(), 0) != 0)
            return false;
    std::string value;
    for (const KeptAttribute& a : kept) {
        if (a.kind != Attribute::label) continue;
        if (listHolds(held, a.name.c_str()) && attributeValue(to, a.name.c_str(), value) && value == a.value) continue;
        ::fsetxattr(to, a.name.c_str(), a.value.data(), a.value.size(), 0);  // refused: the system's label
    }
    return true;
}

// The file to be replaced, open so that its access and attributes can be
// read, and so that it can be locked (and written in place) through the same
// descriptor: for reading and writing where this process may, else for
// writing alone (step 1 made sure it may write it), else, for a program that
// is running (ETXTBSY), for reading alone.  -1 with errno set when it cannot
// be opened.
int openReplaced(int folder, const std::string& name, bool& readable, bool& writable) {
    readable = writable = true;
    int fd = ::openat(folder, name.c_str(), O_RDWR | kOpenFlags);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = ::openat(folder, name.c_str(), O_WRONLY | kOpenFlags);
    } else if (fd < 0 && errno == ETXTBSY) {
        writable = false;
        fd = ::openat(folder, name.c_str(), O_RDONLY | kOpenFlags);
    }
    return fd;
}

// An open descriptor, closed at the end of its scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    void close() noexcept {
        if (fd >= 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
        }
        fd = -1;
    }
    int fd;
};

// The status of the written file, from its own descriptor.
WrittenFile writtenFileOf(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? writtenFileStatus(st) : WrittenFile();
}

ReplaceResult failure(ReplaceStep::_eEnum step, int error) {
    ReplaceResult result;
    result.step = step;
    result.error = error;
    return result;
}

// A user or group as people know it: "alice (1234)", or the number alone
// when the system knows no name for it.
std::string userText(uid_t uid) {
    std::vector<char> buffer(16384);
    struct passwd entry, *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return std::string(found->pw_name) + " (" + std::to_string(uid) + ")";
    return std::to_string(uid);
}

std::string groupText(gid_t gid) {
    std::vector<char> buffer(16384);
    struct group entry, *found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->gr_name)
        return std::string(found->gr_name) + " (" + std::to_string(gid) + ")";
    return std::to_string(gid);
}

std::wstring wide(const std::string& text) { return native::toWide(text); }

// Why a new file cannot take the replaced file's place.
std::string ownerCause(const struct stat& replaced) {
    return "the file belongs to user " + userText(replaced.st_uid) + " and group " + groupText(replaced.st_gid) +
           ", which a new file made by this user cannot keep";
}

std::string accessCause(int error) {
    return std::string("the file's access control list and attributes cannot be read in full (") +
           std::strerror(error) + ")";
}

// Writes `length` bytes from `data` to `fd` at `offset` on; false (errno
// set) when a write fails.
bool writeAllAt(int fd, const char* data, std::size_t length, off_t offset) {
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, length, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// Copies the whole content of `from` into `to` (both from their start);
// false with errno set when a read or a write fails.
bool copyContent(int from, int to) {
    std::vector<char> buffer(65536);
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (!writeAllAt(to, buffer.data(), static_cast<std::size_t>(n), offset)) return false;
        offset += n;
    }
}

// Makes sure a change of names within `folder` is on disk.  File systems
// that cannot sync a directory, and folders this user may not open for
// reading, count as done.
bool syncFolderNow(const Folder& folder) {
    if (!folder.readable) return true;
    return ::fsync(folder.fd) == 0 || errno == EINVAL || errno == ENOTSUP;
}

// The stream the writer fills, over our own descriptor `stream.fd`.
std::FILE* openStream(TempStream& stream) {
    cookie_io_functions_t functions{};
    functions.write = streamWrite;
    functions.seek = streamSeek;
    functions.close = streamClose;
    std::FILE* file = ::fopencookie(&stream, "w", functions);
    if (file && faults().writeCountdown > 0) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

// Runs the writer over `file`, then flushes and syncs `stream.fd` and closes
// the stream: the steps both ways of saving share.  On return `file` is null
// whenever the stream is closed.
// A save in place cuts the file (`cut`) as the writing begins.
ReplaceResult writeAndSync(TempStream& stream, std::FILE*& file, const ReplaceWriter& writer, bool cut = false) {
    reachStep(ReplaceStep::write);
    if (cut && ::ftruncate(stream.fd, 0) != 0) return failure(ReplaceStep::write, errno);
    FileError::_eEnum written;
    {
        _eHndl<FileRef> ref(new FileRef(file, true));
        written = writer(ref);
    }
    if (stream.closedEarly) {
        file = nullptr;  // freed by the writer's close
        return failure(ReplaceStep::close, EBADF);
    }
    if (stream.writeErrno != 0) return failure(ReplaceStep::write, stream.writeErrno);
    if (written != FileError::success) return failure(ReplaceStep::write, 0);

    reachStep(ReplaceStep::flush);
    if (stepFaultFires(ReplaceStep::flush) || std::fflush(file) != 0)
        return failure(ReplaceStep::flush, stream.writeErrno ? stream.writeErrno : errno);
    if (std::ferror(file)) return failure(ReplaceStep::write, EIO);
    reachStep(ReplaceStep::sync);
    if (stepFaultFires(ReplaceStep::sync) || ::fsync(stream.fd) != 0) return failure(ReplaceStep::sync, errno);
    reachStep(ReplaceStep::close);
    stream.closeRequested = true;
    const bool faulted = stepFaultFires(ReplaceStep::close);
    const int faultErrno = errno;
    const int closed = std::fclose(file);
    file = nullptr;
    if (faulted) return failure(ReplaceStep::close, faultErrno);
    if (closed != 0) return failure(ReplaceStep::close, errno);
    return ReplaceResult();
}

// ---------------------------------------------------------------------------
// The lock that keeps saves of one file apart.  A save in place holds an
// exclusive open file description lock (fcntl F_OFD_SETLK) on the file for
// its whole write; a replacement holds one on the old file while it renames
// over it, and only once it has made sure that the name still names the file
// it holds.  The lock is taken on a descriptor open for writing, which every
// saver may open (it may write the file), and, unlike flock(2), it holds
// between the machines of a network file system.  A file system without
// locks saves without it.

// How long a save waits for another save of the same file to end.
constexpr int kLockWaitSeconds = 120;

// Waits until this open file description holds the lock of the whole file
// open as `fd`: exclusive where it is open for writing, else shared.  True,
// with `locked` false, on a file system without locks.  False with errno set
// when the lock fails, EAGAIN when another save held it all the time.
bool waitForLock(int fd, bool exclusive, bool& locked) {
    locked = false;
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    struct timespec start {}, now {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    long pause = 100000;  // ns, doubled up to 20 ms
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
            locked = true;
            return true;
        }
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS) return true;
        if (errno != EAGAIN && errno != EACCES) return false;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= kLockWaitSeconds) {
            errno = EAGAIN;
            return false;
        }
        const struct timespec wait = {0, pause};
        ::nanosleep(&wait, nullptr);
        pause = std::min(pause * 2, 20000000L);
    }
}

// Whether the name `name` in `folder` names the file open as `fd`.
bool nameStillNames(int folder, const std::string& name, int fd) {
    struct stat named, held;
    return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(named, held);
}

std::string lockCause(int error) {
    return error == EAGAIN ? "another save of the file has held it for " + std::to_string(kLockWaitSeconds) +
                                 " seconds"
                           : std::string("the file cannot be locked for the save (") + std::strerror(error) + ")";
}

// ---------------------------------------------------------------------------
// Writing in place, where a new file could not keep the old one's owner,
// group or access, or none can be made in the file's folder: the file itself
// takes the new content, so that it keeps them all.  With the file locked
// and its name found to name it still, the old content goes first into a
// copy, "<name>.<12 characters>.old", made exclusively, synced, and its name
// synced too: beside the file, else (a folder this user may not write) in
// the user's own folder for such copies (oldCopiesFolder below).  Only then
// is the file cut and written, flushed and synced, and the copy removed.  A
// cut at any moment leaves the old content, the new content, or the new
// content being written with the whole old content in the copy.  A save
// that fails on the way writes the old content back from the copy and
// removes it; where that fails too, the copy stays and the result names it.

constexpr std::size_t kMaxCopyStem = NAME_MAX - (kSuffixLength + 5);  // "." + suffix + ".old"

// The name of the copies of the file named `name`, without their suffix.
std::string copyStem(const std::string& name) { return cutName(name, kMaxCopyStem) + "."; }

bool isCopyName(const char* entry, const std::string& stem) {
    const std::size_t length = std::strlen(entry);
    if (length != stem.size() + kSuffixLength + 4 || std::memcmp(entry, stem.data(), stem.size()) != 0) return false;
    if (std::memcmp(entry + length - 4, ".old", 4) != 0) return false;
    for (std::size_t i = stem.size(); i < length - 4; ++i)
        if (!isSuffixCharacter(entry[i])) return false;
    return true;
}

// The absolute path of the folder open as `folder`, its links resolved.
bool realFolderPath(const Folder& folder, std::string& real) {
    char* resolved = ::realpath(folder.path.c_str(), nullptr);
    if (!resolved) return false;
    real = resolved;
    ::free(resolved);
    return true;
}

// "$XDG_CACHE_HOME/qzgui/old-copies" (else "$HOME/.cache/..."): the folder
// of this user's copies of files whose own folder takes none.  Each folder
// in it is this user's alone (0700); one for each folder of the copied
// files, named after the folder's path.
bool oldCopiesBase(std::string& base) {
    const char* cache = ::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') {
        base = cache;
    } else {
        const char* home = ::getenv("HOME");
        if (!home || home[0] != '/') {
            errno = ENOENT;
            return false;
        }
        base = std::string(home) + "/.cache";
    }
    base += "/qzgui/old-copies";
    return true;
}

std::string folderKey(const std::string& realFolder) {
    std::uint64_t key = 0xCBF29CE484222325ull;
    for (const unsigned char c : realFolder) key = (key ^ c) * 0x100000001B3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
    return text;
}

// Opens (making it where it is missing) this user's folder of copies of
// files in the folder at `realFolder`.  A folder on the way that is not this
// user's own folder is refused (EPERM).
bool openOldCopiesFolder(const std::string& realFolder, bool create, Folder& copies) {
    std::string base;
    if (!oldCopiesBase(base)) return false;
    const std::string full = base + "/" + folderKey(realFolder);
    if (create) {
        // The cache folder itself, then ours beneath it.
        for (std::size_t at = base.size() - std::strlen("/qzgui/old-copies"); at != std::string::npos;
             at = full.find('/', at + 1)) {
            if (at == 0) continue;
            if (::mkdir(full.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
        if (::mkdir(full.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (!copies.open(full)) return false;
    struct stat st;
    if (::fstat(copies.fd, &st) != 0) return false;
    // The user whose files this process makes: its file-system user id,
    // which setfsuid(2) may have set apart from the effective one.
    const uid_t user = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
    if (!S_ISDIR(st.st_mode) || st.st_uid != user || (st.st_mode & 077) != 0 || !copies.readable) {
        copies.close();
        errno = EPERM;
        return false;
    }
    return true;
}

// Lets the file's owner read and remove the copy open as `fd` of the file
// whose status is `replaced`, where the saver is someone else: the copy
// becomes the owner's where the system lets the saver give it away (root),
// else gets an access control list entry for the owner, else the file's
// group with the group's bits of the file, where the saver may give them.
// Nothing is looked up by name.
void letOwnerReach(int fd, const struct stat& replaced) {
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) == 0) return;
    if (replaced.st_uid == static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)))) return;
    acl_t acl = ::acl_init(5);
    bool made = acl != nullptr;
    const auto add = [&](acl_tag_t tag, const uid_t* who, bool rw) {
        acl_entry_t entry;
        acl_permset_t permissions;
        if (!made || ::acl_create_entry(&acl, &entry) != 0 || ::acl_set_tag_type(entry, tag) != 0 ||
            (who && ::acl_set_qualifier(entry, who) != 0) || ::acl_get_permset(entry, &permissions) != 0 ||
            ::acl_clear_perms(permissions) != 0 ||
            (rw && (::acl_add_perm(permissions, ACL_READ) != 0 || ::acl_add_perm(permissions, ACL_WRITE) != 0)))
            made = false;
    };
    add(ACL_USER_OBJ, nullptr, true);
    add(ACL_USER, &replaced.st_uid, true);
    add(ACL_GROUP_OBJ, nullptr, false);
    add(ACL_MASK, nullptr, true);
    add(ACL_OTHER, nullptr, false);
    const bool given = made && !faults().withoutAccessLists && ::acl_set_fd(fd, acl) == 0;
    if (acl) ::acl_free(acl);
    if (given) return;
    if (::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0)
        ::fchmod(fd, 0600 | (replaced.st_mode & 0060));
}

// The copy of the old content while it exists: removed at the end of its
// scope unless kept.  Its maker holds it locked until it is removed or kept,
// so that finders of copies leave it alone while its save goes on.
struct OldCopy {
    explicit OldCopy(const Folder& beside) : where(&beside) {}
    OldCopy(const OldCopy&) = delete;
    OldCopy& operator=(const OldCopy&) = delete;
    ~OldCopy() {
        if (!name.empty() && !kept) remove();
    }
    // 0 when the copy is gone, else the errno of its removal; the copy
    // then keeps its name.  errno is kept.
    int remove() noexcept {
        const int saved = errno;
        const int error = ::unlinkat(where->fd, name.c_str(), 0) == 0 ? 0 : errno;
        if (error == 0) name.clear();
        fd.close();
        errno = saved;
        return error;
    }
    std::wstring path() const { return wide(where->path + "/" + name); }

    const Folder* where;
    Folder cache;  // this user's folder of copies, where the copy is there
    std::string name;
    Descriptor fd;
    bool kept = false;
};

// Creates the copy in the folder open as `folder`; false with errno set.
bool createCopyIn(OldCopy& copy, const Folder& folder, const std::string& stem) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        copy.name = stem + uniqueSuffix() + ".old";
        copy.fd.fd = ::openat(folder.fd, copy.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (copy.fd.fd >= 0) {
            copy.where = &folder;
            bool locked;
            waitForLock(copy.fd.fd, true, locked);
            return true;
        }
        if (errno != EEXIST) break;
    }
    const int error = errno;
    copy.name.clear();
    errno = error == EEXIST || error == 0 ? EEXIST : error;
    return false;
}

// Makes the synced copy of the content of `from` (the file, whose status is
// `replaced`) beside it, else in this user's folder of copies.  False with
// `why` set when none can be made.
bool makeOldCopy(OldCopy& copy, int from, const std::string& name, const struct stat& replaced, std::string& why) {
    const std::string stem = copyStem(name);
    const Folder& beside = *copy.where;
    if (!createCopyIn(copy, beside, stem)) {
        const int error = errno;
        std::string real;
        if (error != EACCES && error != EPERM && error != EROFS) {
            why = std::string("no copy of its old content can be made beside it (") + std::strerror(error) + ")";
            errno = error;
            return false;
        }
        if (!realFolderPath(beside, real) || !openOldCopiesFolder(real, true, copy.cache) ||
            !createCopyIn(copy, copy.cache, stem)) {
            const int cacheError = errno;
            why = std::string("no copy of its old content can be made beside it (") + std::strerror(error) +
                  ") nor in this user's folder for such copies (" + std::strerror(cacheError) + ")";
            errno = error;
            return false;
        }
    }
    letOwnerReach(copy.fd.fd, replaced);
    if (!copyContent(from, copy.fd.fd) || ::fsync(copy.fd.fd) != 0 || !syncFolderNow(*copy.where)) {
        const int error = errno;
        why = std::string("the copy of its old content cannot be written (") + std::strerror(error) + ")";
        errno = error;
        return false;
    }
    return true;
}

// Writes the old content back from `copy` into the file open as `fd`;
// false when it cannot.
bool restoreOldContent(int fd, const OldCopy& copy) {
    return ::ftruncate(fd, 0) == 0 && copyContent(copy.fd.fd, fd) && ::fsync(fd) == 0;
}

// The failure of a save that could not be done at all, `why` said in words.
ReplaceResult refusal(int error, const std::string& why) {
    ReplaceResult result = failure(ReplaceStep::open, error);
    result.detail = wide(why);
    return result;
}

// Why a file is written in place, put in words only for a message.
using Cause = std::function<std::string()>;

// Writes the new content into the file named `name` in `folder`, whose
// status is `replaced`, open as `from` (`readable` when for reading,
// `writable` when for writing, else it is opened again to be written), since
// a new file could not keep `cause` (errno `causeError`).  Sets `again`
// (and does nothing) when, once the file is locked, the name names another
// file: the save starts again on that one.
ReplaceResult writeInPlace(const Folder& folder, const std::string& name, int from, bool readable,
                           bool writable, const struct stat& replaced, const Cause& cause, int causeError,
                           const ReplaceWriter& writer, bool& again) {
    // Other names of the file would take the new content too, where a
    // replacement leaves them the old file.
    if (replaced.st_nlink > 1)
        return refusal(causeError,
                       cause() + "; the file has other hard links, which writing it in place would change");
    if (!readable)
        return refusal(causeError,
                       cause() + "; it cannot be written in place either, since its content cannot be read to be kept");

    reachStep(ReplaceStep::open);
    if (stepFaultFires(ReplaceStep::open)) return failure(ReplaceStep::open, errno);
    Descriptor opened(writable ? -1 : ::openat(folder.fd, name.c_str(), O_WRONLY | kOpenFlags));
    const int target = writable ? from : opened.fd;
    if (target < 0) {
        const int error = errno;
        return refusal(error,
                       cause() + "; it cannot be opened to be written in place (" + std::strerror(error) + ")");
    }
    // One save at a time; the name must still name the file opened, and
    // that the one read.
    bool locked = false;
    if (!waitForLock(target, true, locked)) {
        const int error = errno;
        return refusal(error, lockCause(error));
    }
    struct stat now;
    if (::fstat(target, &now) != 0) return failure(ReplaceStep::open, errno);
    if (!sameFile(now, replaced) || !nameStillNames(folder.fd, name, target)) {
        again = true;
        return failure(ReplaceStep::open, EAGAIN);
    }
    OldCopy copy(folder);
    std::string why;
    if (!makeOldCopy(copy, from, name, replaced, why)) {
        const int error = errno;
        return refusal(error, cause() + "; " + why);
    }

    TempStream stream;
    stream.fd = target;
    std::FILE* file = nullptr;
    // After a failure from here on, the old content goes back.
    const auto restore = [&](ReplaceResult result) {
        if (file) {
            stream.closeRequested = true;
            std::fclose(file);
            file = nullptr;
        }
        if (restoreOldContent(target, copy)) {
            copy.remove();
            syncFolderNow(*copy.where);
        } else {
            copy.kept = true;
            result.keptCopy = copy.path();
            result.detail = L"its old content cannot be written back into it either, and is kept in \"" +
                            result.keptCopy + L"\"";
        }
        return result;
    };
    file = openStream(stream);
    if (!file) return restore(failure(ReplaceStep::open, errno ? errno : ENOMEM));
    ReplaceResult result;
    try {
        result = writeAndSync(stream, file, writer, true);
    } catch (...) {
        restore(ReplaceResult());
        throw;
    }
    if (!result.ok()) return restore(result);

    // The new content is on disk.  A program that takes no lock may have put
    // another file at the name meanwhile: then the new content is not there,
    // and the save has not been done.
    reachStep(ReplaceStep::syncFolder);
    if (!nameStillNames(folder.fd, name, target)) {
        result = failure(ReplaceStep::rename, ESTALE);
        result.detail = L"another program put a file of its own at the file's name while it was written";
        return result;
    }
    const WrittenFile written = writtenFileOf(target);
    // The copy goes.
    if (const int error = copy.remove()) {
        copy.kept = true;
        result = failure(ReplaceStep::syncFolder, error);
        result.keptCopy = copy.path();
        result.detail = L"the file holds the new content, but the copy of its old content \"" + result.keptCopy +
                        L"\" cannot be removed (" + wide(std::strerror(error)) + L")";
        result.written = written;
        return result;
    }
    if (stepFaultFires(ReplaceStep::syncFolder) || !syncFolderNow(*copy.where)) {
        result = failure(ReplaceStep::syncFolder, errno);
        result.written = written;
        return result;
    }
    result = ReplaceResult();
    result.written = written;
    return result;
}

// Takes the lock of the file the name `name` in `folder` names, for a rename
// over it: `held` gets the locked file (or stays closed where the name names
// nothing or something that is not a regular file, or the file system has
// no locks), whose name was found to name it once the lock was held;
// `vacant` tells whether the name named nothing.  False with errno set when
// it cannot be locked.
bool lockForRename(const Folder& folder, const std::string& name, Descriptor& held, bool& vacant) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        held.close();
        vacant = false;
        struct stat named;
        if (::fstatat(folder.fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
            vacant = errno == ENOENT;
            return vacant;
        }
        if (!S_ISREG(named.st_mode)) return true;
        bool exclusive = true;
        held.fd = ::openat(folder.fd, name.c_str(), O_WRONLY | kOpenFlags);
        if (held.fd < 0 && errno != ENOENT) {
            // A running program (ETXTBSY), or a file this process may not
            // write: a shared lock keeps writers in place away too.
            exclusive = false;
            held.fd = ::openat(folder.fd, name.c_str(), O_RDONLY | kOpenFlags);
        }
        if (held.fd < 0) {
            if (errno == ENOENT) continue;
            return false;
        }
        bool locked = false;
        if (!waitForLock(held.fd, exclusive, locked)) return false;
        if (!locked) {
            held.close();
            return true;
        }
        if (nameStillNames(folder.fd, name, held.fd)) return true;
    }
    errno = EAGAIN;
    return false;
}

// The temporary file while it exists: removes it unless it was renamed into
// place, and closes it.  The descriptor holds the temporary's lock: it is
// closed only once the temporary's name is gone (removed, or renamed over
// the target), so that no remover can take the name for a leftover's while
// it still names this file.
class Temporary {
public:
    explicit Temporary(int folder) : folder(folder) {}
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() { discard(); }

    void discard() noexcept {
        const int saved = errno;
        if (file) {
            stream.closeRequested = true;
            std::fclose(file);
            file = nullptr;
        }
        if (!name.empty()) {
            ::unlinkat(folder, name.c_str(), 0);
            name.clear();
        }
        release();
        errno = saved;
    }

    // Closes the file, giving up its lock: its name is gone.
    void release() noexcept {
        if (stream.fd >= 0) {
            ::close(stream.fd);
            stream.fd = -1;
        }
    }

    int folder;
    std::string name;  // empty while the temporary has no name
    TempStream stream;
    std::FILE* file = nullptr;
    bool unnamed = false;
};

// Makes sure a rename within `folder` is on disk.
bool syncFolder(const Folder& folder) {
    reachStep(ReplaceStep::syncFolder);
    if (stepFaultFires(ReplaceStep::syncFolder)) return false;
    return syncFolderNow(folder);
}

}  // namespace

void FileFaults::failWrite(int n, int error) {
    faults().writeCountdown = n > 0 ? n : 0;
    faults().writeError = error;
}

void FileFaults::failStep(ReplaceStep::_eEnum step, int error) {
    switch (step) {
    case ReplaceStep::open:
    case ReplaceStep::flush:
    case ReplaceStep::sync:
    case ReplaceStep::close:
    case ReplaceStep::rename:
    case ReplaceStep::syncFolder:
        faults().stepArmed[step] = true;
        faults().stepError[step] = error;
        break;
    default:
        break;
    }
}

void FileFaults::clear() { faults() = FaultState(); }

void FileFaults::withoutUnnamedTemporaries(bool on) { faults().withoutUnnamed = on; }

void FileFaults::locksNeedWriteAccess(bool on) { faults().locksNeedWriteAccess = on; }

void FileFaults::withoutAccessLists(bool on) { faults().withoutAccessLists = on; }

void FileFaults::beforeLeftoverRemoval(std::function<void()> hook) {
    faults().beforeLeftoverRemoval = std::move(hook);
}

void FileFaults::failOwner(int error) { faults().ownerError = error != 0 ? error : EPERM; }

void FileFaults::failAccessRead(const std::string& attribute, int error) {
    FaultState& f = faults();
    f.accessArmed = true;
    f.accessAttribute = attribute;
    f.accessError = error != 0 ? error : EIO;
}

void FileFaults::atStep(std::function<void(ReplaceStep::_eEnum)> hook) { faults().atStep = std::move(hook); }

bool FileFaults::armed() {
    const FaultState& f = faults();
    if (f.writeCountdown > 0 || f.ownerError != 0 || f.accessArmed) return true;
    for (bool a : f.stepArmed)
        if (a) return true;
    return false;
}

WrittenFile writtenFileStatus(const struct stat& st) {
    WrittenFile written;
    written.known = true;
    written.device = static_cast<std::uint64_t>(st.st_dev);
    written.inode = static_cast<std::uint64_t>(st.st_ino);
    written.size = static_cast<std::int64_t>(st.st_size);
    written.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    written.modifiedNanoseconds = st.st_mtim.tv_nsec;
    written.changedSeconds = static_cast<std::int64_t>(st.st_ctim.tv_sec);
    written.changedNanoseconds = st.st_ctim.tv_nsec;
    return written;
}

bool sameWrittenFile(const WrittenFile& a, const WrittenFile& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds &&
           a.changedSeconds == b.changedSeconds && a.changedNanoseconds == b.changedNanoseconds;
}

ReplaceResult replaceFile(Environment&, const _eSeq<wchar_t>& path, const ReplaceWriter& writer) {
    return replaceFile(stdWide(path), writer);
}

namespace {

// One try of a replacement of the file at `target` (in the system's bytes).
// Sets `again` where, before the writer ran, another file took the target's
// name: the replacement then starts again.
ReplaceResult replaceOnce(const std::string& target, const ReplaceWriter& writer, bool& again) {
    // 1. The file to replace, its folder, and whether this process may
    // replace it.  The old file itself is kept open: the new one takes over
    // its access.
    Folder folder;
    std::string name;
    struct stat st;
    bool exists = false;
    if (!locateTarget(target, folder, name, st, exists)) return failure(ReplaceStep::open, errno);
    if (exists) {
        if (S_ISDIR(st.st_mode)) return failure(ReplaceStep::refused, EISDIR);
        if (!S_ISREG(st.st_mode)) return failure(ReplaceStep::refused, EINVAL);
        if (folder.fd < 0) return failure(ReplaceStep::refused, EISDIR);  // a path ending in "/", "." or ".."
        if (::faccessat(folder.fd, name.c_str(), W_OK, AT_EACCESS) != 0) return failure(ReplaceStep::refused, errno);
    }
    bool readable = false, writable = false;
    Descriptor replaced(exists ? openReplaced(folder.fd, name, readable, writable) : -1);
    if (exists) {
        if (replaced.fd < 0 || ::fstat(replaced.fd, &st) != 0) return failure(ReplaceStep::open, errno);
        if (!S_ISREG(st.st_mode)) return failure(ReplaceStep::refused, EINVAL);
    }

    // 2. Leftovers of writers of this target that are gone.
    removeLeftoverTemporaries(folder, name);

    // The access the new file must get, read in full, else the file is
    // written in place.
    std::vector<KeptAttribute> access;
    if (exists && !readAccess(replaced.fd, access)) {
        const int error = errno != 0 ? errno : EIO;
        return writeInPlace(folder, name, replaced.fd, readable, writable, st, [error] { return accessCause(error); }, error,
                            writer, again);
    }

    // 3. The temporary file, locked before it can have a name.  A new file
    // gets 0666 less the umask from open(2) (or the folder's default access
    // control list); a replacement gets exactly the old file's owner, group,
    // access and attributes, else the file is written in place.  An unnamed
    // temporary is made with the old permission bits, which mostly spares
    // the chmod: nobody else can open it before it has them all.  A named
    // one allows its owner alone until it has them.  Where this user may
    // not make a file in the folder, an existing file is written in place.
    // A saver who is not root cannot give a new file away (a change of owner
    // needs CAP_CHOWN): another user's file is written in place at once.
    if (exists && ::geteuid() != 0 && st.st_uid != static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))))
        return writeInPlace(folder, name, replaced.fd, readable, writable, st, [&st] { return ownerCause(st); }, EPERM,
                            writer, again);
    Temporary temp(folder.fd);
    reachStep(ReplaceStep::open);
    if (stepFaultFires(ReplaceStep::open)) {
        if (!exists || (errno != EACCES && errno != EPERM)) return failure(ReplaceStep::open, errno);
    } else {
        const unsigned named = exists ? 0600u : 0666u;
        const unsigned unnamed = exists ? (st.st_mode & 0777u) : 0666u;
        temp.stream.fd = createUnnamedTemporary(folder.fd, unnamed);
        if (temp.stream.fd >= 0) {
            temp.unnamed = true;
            lockFile(temp.stream.fd, true);
        } else {
            temp.stream.fd = createNamedTemporary(folder.fd, name, named, temp.name);
            if (temp.stream.fd < 0 && (!exists || (errno != EACCES && errno != EPERM)))
                return failure(ReplaceStep::open, errno);
        }
    }
    if (temp.stream.fd < 0) {
        const int error = errno;
        return writeInPlace(folder, name, replaced.fd, readable, writable, st,
                            [error] {
                                return std::string("no new file can be made in its folder (") + std::strerror(error) +
                                       ")";
                            },
                            error, writer, again);
    }
    if (exists) {
        // Owner and group first: a change of either may clear the set-id bits.
        struct stat made;
        const Ownership owner = keepOwnerAndGroup(temp.stream.fd, st, made);
        if (owner == Ownership::failed) return failure(ReplaceStep::open, errno);
        if (owner == Ownership::refused) {
            const int error = errno;
            temp.discard();
            return writeInPlace(folder, name, replaced.fd, readable, writable, st, [&st] { return ownerCause(st); }, error,
                                writer, again);
        }
        if (!giveAccess(temp.stream.fd, made, owner == Ownership::changed, st, access)) {
            const int error = errno != 0 ? errno : EIO;
            temp.discard();
            return writeInPlace(folder, name, replaced.fd, readable, writable, st,
                                [error] {
                                    return std::string("the file's access control list and attributes cannot be "
                                                       "given to a new file (") +
                                           std::strerror(error) + ")";
                                },
                                error, writer, again);
        }
    }
    temp.file = openStream(temp.stream);
    if (!temp.file) return failure(ReplaceStep::open, errno ? errno : ENOMEM);

    // 4. The content, and 5. onto the disk.  The stream goes before the
    // rename; its descriptor, and with it the lock, only once the rename is
    // done.
    {
        const ReplaceResult written = writeAndSync(temp.stream, temp.file, writer);
        if (!written.ok()) return written;
    }
    // 6. Into place, with the file the name names locked, so that no save
    // in place is writing it.  Where the name names nothing, it is taken
    // only while it still does.
    Descriptor old;
    bool vacant = false, lockless = false;
    const auto lockFailure = [](int error) {
        ReplaceResult result = failure(ReplaceStep::rename, error);
        result.detail = wide(lockCause(error));
        return result;
    };
    if (replaced.fd >= 0 && writable) {
        // Mostly the file it replaces is still there: locked through the
        // descriptor it was read through.
        bool locked = false;
        if (!waitForLock(replaced.fd, true, locked)) return lockFailure(errno);
        if (!locked)
            lockless = true;
        else if (nameStillNames(folder.fd, name, replaced.fd))
            std::swap(old.fd, replaced.fd);
    }
    replaced.close();
    if (old.fd < 0 && !lockless && !lockForRename(folder, name, old, vacant)) return lockFailure(errno);
    reachStep(ReplaceStep::rename);
    if (temp.unnamed && !nameUnnamedTemporary(temp.stream.fd, folder.fd, name, temp.name))
        return failure(ReplaceStep::rename, errno);
    if (stepFaultFires(ReplaceStep::rename)) return failure(ReplaceStep::rename, errno);
    for (int attempt = 0;; ++attempt) {
        vacant = vacant && attempt < 100;
        if (vacant && ::renameat2(folder.fd, temp.name.c_str(), folder.fd, name.c_str(), RENAME_NOREPLACE) == 0)
            break;
        if (vacant && errno == EEXIST) {
            // Made meanwhile: its lock first.
            if (!lockForRename(folder, name, old, vacant)) return lockFailure(errno);
            continue;
        }
        if (vacant && errno != EINVAL && errno != ENOSYS) return failure(ReplaceStep::rename, errno);
        if (::renameat(folder.fd, temp.name.c_str(), folder.fd, name.c_str()) != 0)
            return failure(ReplaceStep::rename, errno);
        break;
    }
    temp.name.clear();  // now the target
    // Taken after the rename, which changes the file's status time, and
    // before the descriptor goes: what the name held at that moment.
    const WrittenFile written = writtenFileOf(temp.stream.fd);
    temp.release();
    old.close();

    ReplaceResult result;
    if (!syncFolder(folder)) result = failure(ReplaceStep::syncFolder, errno);
    result.written = written;
    return result;
}

}  // namespace

ReplaceResult replaceFile(const std::wstring& widePath, const ReplaceWriter& writer) {
    std::string target;
    if (widePath.empty() || !native::usablePath(widePath)) return failure(ReplaceStep::open, ENOENT);
    // ASCII is itself in every locale's encoding.
    if (std::all_of(widePath.begin(), widePath.end(), [](wchar_t c) { return c > 0 && c < 0x80; }))
        target.assign(widePath.begin(), widePath.end());
    else if (!native::toMultibyte(widePath, target))
        return failure(ReplaceStep::open, EILSEQ);

    // A file that another took the name of before this save could lock it
    // is saved again from the start, a few times.
    constexpr int kTries = 16;
    for (int attempt = 1;; ++attempt) {
        bool again = false;
        ReplaceResult result = replaceOnce(target, writer, again);
        if (!again) return result;
        if (attempt == kTries) {
            result.detail = L"other programs put new files at the file's name again and again while it was to be "
                            L"written";
            return result;
        }
    }
}

namespace {

// Whether a save holds the copy open as `fd` locked: it is still going on.
bool heldBySave(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Whether the entry `entry` of `folder` is a copy left by a save that is
// over: a regular file that no save holds.  One this user cannot open counts
// (its name is still worth telling).
bool isLeftCopy(const Folder& folder, const char* entry) {
    struct stat st;
    if (::fstatat(folder.fd, entry, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
    const Descriptor fd(::openat(folder.fd, entry, O_RDONLY | kOpenFlags));
    return fd.fd < 0 || !heldBySave(fd.fd);
}

void collectCopies(const Folder& folder, const std::string& stem, std::vector<std::wstring>& found) {
    if (folder.fd < 0 || !folder.readable) return;
    const int fd = ::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* entries = ::fdopendir(fd);
    if (!entries) {
        ::close(fd);
        return;
    }
    std::vector<std::wstring> here;
    while (const dirent* entry = ::readdir(entries))
        if (isCopyName(entry->d_name, stem) && isLeftCopy(folder, entry->d_name))
            here.push_back(wide(folder.path + "/" + entry->d_name));
    ::closedir(entries);
    std::sort(here.begin(), here.end());
    found.insert(found.end(), here.begin(), here.end());
}

bool systemPath(const std::wstring& widePath, std::string& path) {
    if (widePath.empty() || !native::usablePath(widePath)) {
        errno = ENOENT;
        return false;
    }
    if (!native::toMultibyte(widePath, path)) {
        errno = EILSEQ;
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::wstring> findOldCopies(const std::wstring& widePath) {
    std::vector<std::wstring> found;
    std::string path, name;
    if (!systemPath(widePath, path)) return found;
    Folder folder;
    struct stat st;
    bool exists = false;
    if (!locateTarget(path, folder, name, st, exists) || folder.fd < 0) return found;
    const std::string stem = copyStem(name);
    collectCopies(folder, stem, found);
    std::string real;
    Folder copies;
    if (realFolderPath(folder, real) && openOldCopiesFolder(real, false, copies)) collectCopies(copies, stem, found);
    return found;
}

bool removeOldCopy(const std::wstring& widePath) {
    std::string path;
    if (!systemPath(widePath, path)) return false;
    const std::string name = nameOf(path);
    // Only a name of a copy, of some file.
    if (name.size() < kSuffixLength + 6 || name[name.size() - kSuffixLength - 5] != '.' ||
        !isCopyName(name.c_str(), name.substr(0, name.size() - kSuffixLength - 4))) {
        errno = EINVAL;
        return false;
    }
    Folder folder;
    if (!folder.open(directoryOf(path))) return false;
    struct stat st;
    if (::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    {
        const Descriptor fd(::openat(folder.fd, name.c_str(), O_RDONLY | kOpenFlags));
        if (fd.fd >= 0 && heldBySave(fd.fd)) {
            errno = EBUSY;
            return false;
        }
    }
    if (::unlinkat(folder.fd, name.c_str(), 0) != 0) return false;
    syncFolderNow(folder);
    return true;
}

}  // namespace qzrt
