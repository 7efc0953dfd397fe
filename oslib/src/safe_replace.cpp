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
#include <type_traits>
#include <vector>

#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/acl.h>
#include <sys/file.h>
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
constexpr int kSlots = 4;

// ".<name>." of the temporaries of the target named `name`, cut so that a
// whole temporary name stays within the name limit.
std::string temporaryStem(const std::string& name) {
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
        const auto ofTarget = known->second.find(temporaryStem(name));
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
// replaces, as far as this process may set them.  A change the system refuses
// (EPERM: a normal user may not give a file away and may take only a group of
// their own; EINVAL: an id without a mapping in this process's user
// namespace) is no failure: the owner is kept where allowed, else the group,
// else neither.  False with errno set when another call fails.
bool keepOwnerAndGroup(int fd, const struct stat& replaced) {
    struct stat now;
    if (::fstat(fd, &now) != 0) return false;
    if (now.st_uid == replaced.st_uid && now.st_gid == replaced.st_gid) return true;
    const auto refused = [] { return errno == EPERM || errno == EINVAL; };
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) == 0) return true;
    if (!refused()) return false;
    if (now.st_gid == replaced.st_gid || ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0) return true;
    return refused();
}

// ---------------------------------------------------------------------------
// Who may do what with the file: its access control list and extended
// attributes go over to the temporary, copied by the system's libraries.
//
// Which attributes are kept:
//  - the access control list, exactly (perm_copy_fd), and on NFSv4 the
//    server's list (system.nfs4_acl), which carries the access there;
//  - every other attribute that the system's copy rules (/etc/xattr.conf,
//    read by the attribute library) do not mark to skip, user.* above all.
//    These must be kept: where one cannot be, the replacement fails;
//  - a security label (security.* other than the next ones) where this
//    process may set it.  Where it may not, the label is the system's: the
//    policy labels every new file, and a label the process may not give is
//    not the process's to keep;
//  - never the file capabilities and integrity records (security.capability,
//    .ima, .evm): they vouch for the old content, and the kernel drops them
//    as soon as a file's content changes.
// An attribute the temporary already holds with the same value is left as
// it is (the label a new file gets is mostly the old one), so that a save
// needs no permission to set it.

constexpr const char* kAclAttributes[] = {"system.posix_acl_access", "system.posix_acl_default"};
constexpr const char* kContentAttributes[] = {"security.capability", "security.ima", "security.evm"};

bool namedIn(const char* name, const char* const* first, const char* const* last) {
    return std::any_of(first, last, [name](const char* listed) { return std::strcmp(name, listed) == 0; });
}

enum class Attribute { asAcl, notKept, label, kept };

Attribute classify(const char* name) {
    if (namedIn(name, std::begin(kAclAttributes), std::end(kAclAttributes))) return Attribute::asAcl;
    if (namedIn(name, std::begin(kContentAttributes), std::end(kContentAttributes))) return Attribute::notKept;
    // The library reads its rules once; the first call is made under a
    // static's guard, so that threads never read them half made.
    static const bool rulesRead = (attr_copy_action("user.", nullptr), true);
    (void)rulesRead;
    if (attr_copy_action(name, nullptr) == ATTR_ACTION_SKIP) return Attribute::notKept;
    if (std::strncmp(name, "security.", 9) == 0) return Attribute::label;
    return Attribute::kept;
}

// The value of attribute `name` of the open file `fd`; false (errno set)
// when it cannot be read.
bool attributeValue(int fd, const char* name, std::vector<char>& value) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;  // ERANGE: it grew meanwhile
    }
    return false;
}

// The libraries' error report, with the state of one copy: the descriptors
// and which attributes this pass copies.  `base` comes first, so that the
// libraries' pointer to it is a pointer to the whole.
struct AccessCopy {
    error_context base;
    int from;
    int to;
    Attribute pass;
    int error;  // errno of the first failure reported
};
static_assert(std::is_standard_layout_v<AccessCopy>, "the libraries hand back a pointer to `base`");

AccessCopy& copyOf(error_context* context) { return *reinterpret_cast<AccessCopy*>(context); }

void recordCopyFailure(error_context* context, const char*, ...) {
    AccessCopy& copy = copyOf(context);
    if (copy.error == 0) copy.error = errno != 0 ? errno : EIO;
}

// Whether the pass copies attribute `name`: one of its kind that the
// temporary does not hold with the same value yet.
int copiesAttribute(const char* name, error_context* context) {
    const AccessCopy& copy = copyOf(context);
    if (classify(name) != copy.pass) return 0;
    std::vector<char> wanted, held;
    const bool same = attributeValue(copy.from, name, wanted) && attributeValue(copy.to, name, held) && wanted == held;
    return same ? 0 : 1;
}

// Gives the temporary open as `to` the access and attributes of the file it
// replaces, open as `from`, whose status is `replaced`.  False with errno set
// when one that must be kept cannot be.
//
// The access control list goes first, as a whole, then the mode: the mode's
// group bits of a file with such a list are its mask, so the chmod writes
// back the mask just copied and adds the set-id and sticky bits, which the
// list does not carry.  In this order the temporary never allows anyone but
// its owner more than the old file did, even for the moment between two
// calls; the other way round, a named temporary's owning group would have
// the mask's rights until the list arrived.  On a file system without access control lists the
// copy sets the mode alone.  Attributes come last: an NFSv4 list set before
// the chmod would be rewritten by it.
bool keepAccess(int from, int to, const struct stat& replaced, const std::string& path) {
    AccessCopy copy{};
    copy.base.error = recordCopyFailure;
    copy.from = from;
    copy.to = to;
    const auto failed = [&copy] {
        errno = copy.error != 0 ? copy.error : (errno != 0 ? errno : EIO);
        return false;
    };
    const char* const name = path.c_str();
    errno = 0;
    if (perm_copy_fd(name, from, name, to, &copy.base) != 0) return failed();
    if (::fchmod(to, replaced.st_mode & 07777) != 0) return false;
    copy.pass = Attribute::kept;
    if (attr_copy_fd(name, from, name, to, copiesAttribute, &copy.base) != 0) return failed();
    copy.pass = Attribute::label;
    attr_copy_fd(name, from, name, to, copiesAttribute, &copy.base);  // refused: the system's label
    return true;
}

// The file to be replaced, open so that its access and attributes can be
// read: for reading where this process may, else for writing (step 1 made
// sure it may write it).  -1 with errno set when it cannot be opened.
int openReplaced(int folder, const std::string& name) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folder, name.c_str(), O_RDONLY | flags);
    if (fd < 0 && errno == EACCES) fd = ::openat(folder, name.c_str(), O_WRONLY | flags);
    return fd;
}

// An open descriptor, closed at the end of its scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
        }
    }
    const int fd;
};

ReplaceResult failure(ReplaceStep::_eEnum step, int error) {
    ReplaceResult result;
    result.step = step;
    result.error = error;
    return result;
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

// Makes sure a rename within `folder` is on disk.  File systems that cannot
// sync a directory, and folders this user may not open for reading, count as
// done.
bool syncFolder(const Folder& folder) {
    if (stepFaultFires(ReplaceStep::syncFolder)) return false;
    if (!folder.readable) return true;
    return ::fsync(folder.fd) == 0 || errno == EINVAL || errno == ENOTSUP;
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

void FileFaults::beforeLeftoverRemoval(std::function<void()> hook) {
    faults().beforeLeftoverRemoval = std::move(hook);
}

bool FileFaults::armed() {
    const FaultState& f = faults();
    if (f.writeCountdown > 0) return true;
    for (bool a : f.stepArmed)
        if (a) return true;
    return false;
}

ReplaceResult replaceFile(Environment&, const _eSeq<wchar_t>& path, const ReplaceWriter& writer) {
    return replaceFile(stdWide(path), writer);
}

ReplaceResult replaceFile(const std::wstring& widePath, const ReplaceWriter& writer) {
    std::string target;
    if (widePath.empty() || !native::usablePath(widePath)) return failure(ReplaceStep::open, ENOENT);
    if (!native::toMultibyte(widePath, target)) return failure(ReplaceStep::open, EILSEQ);

    // 1. The file to replace, its folder, and whether this process may
    // replace it.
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

    // The old file itself, whose access the new one takes over.
    const Descriptor replaced(exists ? openReplaced(folder.fd, name) : -1);
    if (exists) {
        if (replaced.fd < 0 || ::fstat(replaced.fd, &st) != 0) return failure(ReplaceStep::open, errno);
        if (!S_ISREG(st.st_mode)) return failure(ReplaceStep::refused, EINVAL);
    }

    // 2. Leftovers of writers of this target that are gone.
    removeLeftoverTemporaries(folder, name);

    // 3. The temporary file, locked before it can have a name.  A new file
    // gets 0666 less the umask from open(2) (or the folder's default access
    // control list); a replacement gets exactly the old file's access and
    // attributes, and its owner and group where this process may set them
    // (so that a save as root leaves a user's file theirs).
    Temporary temp(folder.fd);
    if (stepFaultFires(ReplaceStep::open)) return failure(ReplaceStep::open, errno);
    const unsigned mode = exists ? 0600u : 0666u;
    temp.stream.fd = createUnnamedTemporary(folder.fd, mode);
    if (temp.stream.fd >= 0) {
        temp.unnamed = true;
        lockFile(temp.stream.fd, true);
    } else {
        temp.stream.fd = createNamedTemporary(folder.fd, name, mode, temp.name);
        if (temp.stream.fd < 0) return failure(ReplaceStep::open, errno);
    }
    // Owner and group first: a change of either may clear the set-id bits.
    if (exists && !keepOwnerAndGroup(temp.stream.fd, st)) return failure(ReplaceStep::open, errno);
    if (exists && !keepAccess(replaced.fd, temp.stream.fd, st, target)) return failure(ReplaceStep::open, errno);
    cookie_io_functions_t functions{};
    functions.write = streamWrite;
    functions.seek = streamSeek;
    functions.close = streamClose;
    temp.file = ::fopencookie(&temp.stream, "w", functions);
    if (!temp.file) return failure(ReplaceStep::open, errno ? errno : ENOMEM);
    if (faults().writeCountdown > 0) std::setvbuf(temp.file, nullptr, _IONBF, 0);

    // 4. The content.
    FileError::_eEnum written;
    {
        _eHndl<FileRef> ref(new FileRef(temp.file, true));
        written = writer(ref);
    }
    if (temp.stream.closedEarly) {
        temp.file = nullptr;  // freed by the writer's close
        return failure(ReplaceStep::close, EBADF);
    }
    if (temp.stream.writeErrno != 0) return failure(ReplaceStep::write, temp.stream.writeErrno);
    if (written != FileError::success) return failure(ReplaceStep::write, 0);

    // 5. Onto the disk and into place.  The stream goes before the rename;
    // its descriptor, and with it the lock, only once the rename is done.
    if (stepFaultFires(ReplaceStep::flush) || std::fflush(temp.file) != 0)
        return failure(ReplaceStep::flush, temp.stream.writeErrno ? temp.stream.writeErrno : errno);
    if (std::ferror(temp.file)) return failure(ReplaceStep::write, EIO);
    if (stepFaultFires(ReplaceStep::sync) || ::fsync(temp.stream.fd) != 0) return failure(ReplaceStep::sync, errno);
    {
        temp.stream.closeRequested = true;
        const bool faulted = stepFaultFires(ReplaceStep::close);
        const int faultErrno = errno;
        const int closed = std::fclose(temp.file);
        temp.file = nullptr;
        if (faulted) return failure(ReplaceStep::close, faultErrno);
        if (closed != 0) return failure(ReplaceStep::close, errno);
    }
    if (temp.unnamed && !nameUnnamedTemporary(temp.stream.fd, folder.fd, name, temp.name))
        return failure(ReplaceStep::rename, errno);
    if (stepFaultFires(ReplaceStep::rename) ||
        ::renameat(folder.fd, temp.name.c_str(), folder.fd, name.c_str()) != 0)
        return failure(ReplaceStep::rename, errno);
    temp.name.clear();  // now the target
    temp.release();

    if (!syncFolder(folder)) return failure(ReplaceStep::syncFolder, errno);
    return ReplaceResult();
}

}  // namespace qzrt
