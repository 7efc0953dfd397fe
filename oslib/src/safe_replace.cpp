// Crash-safe replacement of a file through a temporary file and rename(2).
#include "os/SafeReplace.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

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

// Creates the temporary file beside `target`, named ".<name>.<suffix>.tmp"
// (the name cut so the whole stays within the name limit).  -1 with errno
// set when it cannot be made.
int createTemporary(const std::string& target, unsigned mode, std::string& tempPath) {
    const std::string directory = directoryOf(target);
    std::string name = nameOf(target);
    constexpr std::size_t kMaxStem = NAME_MAX - 18;  // "." + "." + 12 + ".tmp"
    if (name.size() > kMaxStem) name.resize(kMaxStem);
    const std::string prefix = (directory == "/" ? std::string("/") : directory + "/") + "." + name + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = prefix + uniqueSuffix() + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

ReplaceResult failure(ReplaceStep::_eEnum step, int error) {
    ReplaceResult result;
    result.step = step;
    result.error = error;
    return result;
}

// The temporary file while it exists: closes and removes it unless it was
// renamed into place.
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
        errno = saved;
    }

    std::string path;
    TempStream stream;
    std::FILE* file = nullptr;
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

    // 2. The temporary file.  A new file gets 0666 less the umask from
    // open(2); a replacement gets exactly the old file's bits.
    Temporary temp;
    if (stepFaultFires(ReplaceStep::open)) return failure(ReplaceStep::open, errno);
    temp.stream.fd = createTemporary(target, exists ? 0600u : 0666u, temp.path);
    if (temp.stream.fd < 0) {
        temp.path.clear();
        return failure(ReplaceStep::open, errno);
    }
    if (exists && ::fchmod(temp.stream.fd, st.st_mode & 07777) != 0) return failure(ReplaceStep::open, errno);
    cookie_io_functions_t functions{};
    functions.write = streamWrite;
    functions.seek = streamSeek;
    functions.close = streamClose;
    temp.file = ::fopencookie(&temp.stream, "w", functions);
    if (!temp.file) return failure(ReplaceStep::open, errno ? errno : ENOMEM);
    if (faults().writeCountdown > 0) std::setvbuf(temp.file, nullptr, _IONBF, 0);

    // 3. The content.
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

    // 4. Onto the disk and into place.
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
    if (stepFaultFires(ReplaceStep::rename) || ::rename(temp.path.c_str(), target.c_str()) != 0)
        return failure(ReplaceStep::rename, errno);
    temp.path.clear();  // now the target

    if (!syncFolder(directoryOf(target))) return failure(ReplaceStep::syncFolder, errno);
    return ReplaceResult();
}

}  // namespace qzrt
