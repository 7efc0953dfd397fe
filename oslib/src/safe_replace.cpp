// Crash-safe replacement of a file through a temporary file and rename(2).
#include "os/SafeReplace.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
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
// the descriptor stays ours for fsync even if the writer misbehaves.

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
    if (!s.closeRequested) {
        // The writer closed the file: keep the descriptor, so that the
        // replacement can still clean up, and fail it.
        s.closedEarly = true;
        return 0;
    }
    const int fd = s.fd;
    s.fd = -1;
    return ::close(fd);
}

// ---------------------------------------------------------------------------
// Paths in the system's bytes.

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

// Follows symbolic links at the end of `path` to the file they name (which
// need not exist).  False with errno set when a link cannot be read or the
// chain is too long.
bool followLinks(std::string& path, struct stat& st, bool& exists) {
    for (int depth = 0; depth < 40; ++depth) {
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return false;
            exists = false;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), &link[0], link.size());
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
        path = link[0] == '/' ? link : directoryOf(path) + "/" + link;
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

// Twelve characters from [0-9a-z], different on each call.
std::string uniqueSuffix() {
    static std::uint64_t counter = 0;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t bits = mix(++counter ^ mix(static_cast<std::uint64_t>(now.tv_nsec) ^
                                             (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                                             (static_cast<std::uint64_t>(::getpid()) << 44)));
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    for (int i = 0; i < 12; ++i) {
        out.push_back(digits[bits % 36]);
        bits /= 36;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Temporary names, and the lock that tells a live writer's temporary from a
// leftover.

constexpr std::size_t kSuffixLength = 12;
constexpr std::size_t kMaxStem = NAME_MAX - (kSuffixLength + 6);  // "." + "." + suffix + ".tmp"

// "<folder>/" ("/" for the root).
std::string folderPrefix(const std::string& target) {
    const std::string directory = directoryOf(target);
    return directory == "/" ? directory : directory + "/";
}

// ".<name>." of the target's temporaries, the name cut so that a whole
// temporary name stays within the name limit.
std::string temporaryStem(const std::string& target) {
    std::string name = nameOf(target);
    if (name.size() > kMaxStem) name.resize(kMaxStem);
    return "." + name + ".";
}

// Whether a folder entry is named as a temporary of the target with `stem`.
bool isTemporaryName(const char* entry, const std::string& stem) {
    const std::size_t length = std::strlen(entry);
    if (length != stem.size() + kSuffixLength + 4 || entry[0] != '.') return false;
    if (std::memcmp(entry, stem.data(), stem.size()) != 0) return false;
    for (std::size_t i = stem.size(); i < stem.size() + kSuffixLength; ++i) {
        const char c = entry[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    }
    return std::memcmp(entry + stem.size() + kSuffixLength, ".tmp", 4) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

enum class Lock { taken, heldElsewhere, unsupported };

// A lock on the whole open file, without waiting: exclusive when the file is
// open for writing, else shared.  It is an open file description lock
// (F_OFD_SETLK): like flock(2) it belongs to the open file, so that a second
// descriptor of the same file closing does not release it and a second open
// in the same process conflicts with it, and it also holds on network file
// systems, where flock(2) is emulated by process-owned record locks.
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

// Removes the temporaries of the target's earlier writers that are gone:
// regular files named as its temporaries that no process holds locked.  A
// folder that cannot be read, a file that cannot be opened and a file system
// without locks leave everything as it is.  errno is kept.
void removeLeftoverTemporaries(const std::string& target) {
    const int saved = errno;
    const std::string stem = temporaryStem(target);
    if (DIR* folder = ::opendir(directoryOf(target).c_str())) {
        const int folderFd = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            if (!isTemporaryName(entry->d_name, stem)) continue;
            struct stat named;
            if (::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
                continue;
            const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
            bool forWriting = false;
            int fd = ::openat(folderFd, entry->d_name, O_RDONLY | flags);
            if (fd < 0 && errno == EACCES) {
                forWriting = true;
                fd = ::openat(folderFd, entry->d_name, O_WRONLY | flags);
            }
            if (fd < 0) continue;
            // Once a lock is ours no writer can take its own any more; the
            // name must still be the file locked.
            struct stat held;
            if (::fstat(fd, &held) == 0 && sameFile(held, named) && lockFile(fd, forWriting) == Lock::taken &&
                ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named))
                ::unlinkat(folderFd, entry->d_name, 0);
            ::close(fd);
        }
        ::closedir(folder);
    }
    errno = saved;
}

// An unnamed temporary file in the target's folder, or -1 when the file
// system (or the test hook) offers none, or it cannot be made.  Naming it
// later goes through /proc/self/fd, so without that there is none either.
int createUnnamedTemporary(const std::string& target, unsigned mode) {
    if (faults().withoutUnnamed) return -1;
    if (::access("/proc/self/fd", X_OK) != 0) return -1;
    return ::open(directoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
}

// Creates a named temporary file beside `target`, exclusively, and locks it.
// Between the creation and the lock a remover of leftovers may take the new
// file for one: it is kept only when the lock is ours and its name still
// names it, else another name is tried.  -1 with errno set (and `tempPath`
// empty) when none can be made.
int createNamedTemporary(const std::string& target, unsigned mode, std::string& tempPath) {
    const std::string prefix = folderPrefix(target) + temporaryStem(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = prefix + uniqueSuffix() + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0) {
            if (errno == EEXIST) continue;
            const int error = errno;
            tempPath.clear();
            errno = error;
            return -1;
        }
        struct stat held, named;
        if (lockFile(fd, true) != Lock::heldElsewhere && ::fstat(fd, &held) == 0 &&
            ::lstat(tempPath.c_str(), &named) == 0 && sameFile(held, named))
            return fd;
        ::close(fd);
    }
    tempPath.clear();
    errno = EEXIST;
    return -1;
}

// Gives the unnamed temporary open as `fd` a name of its own beside the
// target.  False with errno set (and `tempPath` empty) when it cannot.
bool nameUnnamedTemporary(int fd, const std::string& target, std::string& tempPath) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const std::string prefix = folderPrefix(target) + temporaryStem(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = prefix + uniqueSuffix() + ".tmp";
        if (::linkat(AT_FDCWD, self, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            tempPath = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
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

ReplaceResult failure(ReplaceStep::_eEnum step, int error) {
    ReplaceResult result;
    result.step = step;
    result.error = error;
    return result;
}

// The temporary file while it exists: closes and removes it unless it was
// renamed into place.  `lockFd` shares the open file (and so its lock) with
// the stream's descriptor and outlives it until the rename is done.
class Temporary {
public:
    Temporary() = default;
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
        if (stream.fd >= 0) {
            ::close(stream.fd);
            stream.fd = -1;
        }
        if (!path.empty()) {
            ::unlink(path.c_str());
            path.clear();
        }
        release();
        errno = saved;
    }

    // Gives up the lock: the temporary has taken the target's place.
    void release() noexcept {
        if (lockFd >= 0) {
            ::close(lockFd);
            lockFd = -1;
        }
    }

    std::string path;  // empty while the temporary has no name
    TempStream stream;
    std::FILE* file = nullptr;
    int lockFd = -1;
    bool unnamed = false;
};

// Makes sure a rename within `directory` is on disk.  File systems that
// cannot sync a directory, and folders this user may not open for reading,
// count as done.
bool syncFolder(const std::string& directory) {
    if (stepFaultFires(ReplaceStep::syncFolder)) return false;
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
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

    // 1. The file to replace, and whether this process may replace it.
    struct stat st;
    bool exists = false;
    if (!followLinks(target, st, exists)) return failure(ReplaceStep::open, errno);
    if (exists) {
        if (S_ISDIR(st.st_mode)) return failure(ReplaceStep::refused, EISDIR);
        if (!S_ISREG(st.st_mode)) return failure(ReplaceStep::refused, EINVAL);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return failure(ReplaceStep::refused, errno);
    }

    // 2. Leftovers of writers of this target that are gone.
    removeLeftoverTemporaries(target);

    // 3. The temporary file, locked before it can have a name.  A new file
    // gets 0666 less the umask from open(2); a replacement gets exactly the
    // old file's bits, and its owner and group where this process may set
    // them (so that a save as root leaves a user's file theirs).
    Temporary temp;
    if (stepFaultFires(ReplaceStep::open)) return failure(ReplaceStep::open, errno);
    const unsigned mode = exists ? 0600u : 0666u;
    temp.stream.fd = createUnnamedTemporary(target, mode);
    if (temp.stream.fd >= 0) {
        temp.unnamed = true;
        lockFile(temp.stream.fd, true);
    } else {
        temp.stream.fd = createNamedTemporary(target, mode, temp.path);
        if (temp.stream.fd < 0) return failure(ReplaceStep::open, errno);
    }
    temp.lockFd = ::fcntl(temp.stream.fd, F_DUPFD_CLOEXEC, 0);
    if (temp.lockFd < 0) return failure(ReplaceStep::open, errno);
    // Owner and group first: a change of either may clear the set-id bits.
    if (exists && !keepOwnerAndGroup(temp.stream.fd, st)) return failure(ReplaceStep::open, errno);
    if (exists && ::fchmod(temp.stream.fd, st.st_mode & 07777) != 0) return failure(ReplaceStep::open, errno);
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

    // 5. Onto the disk and into place.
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
    if (temp.unnamed && !nameUnnamedTemporary(temp.lockFd, target, temp.path))
        return failure(ReplaceStep::rename, errno);
    if (stepFaultFires(ReplaceStep::rename) || ::rename(temp.path.c_str(), target.c_str()) != 0)
        return failure(ReplaceStep::rename, errno);
    temp.path.clear();  // now the target
    temp.release();

    if (!syncFolder(directoryOf(target))) return failure(ReplaceStep::syncFolder, errno);
    return ReplaceResult();
}

}  // namespace qzrt
