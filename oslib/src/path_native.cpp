// Path calls, directory creation, path texts and renaming.
#include "os/Native.hpp"
#include "os/ReadOpen.hpp"

#include <cerrno>
#include <climits>
#include <string>
#include <cwchar>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qzrt {
namespace native {
namespace {

// The multibyte form of a path, or false with errno EILSEQ.
bool pathBytes(const wchar_t* path, std::string& out) {
    if (!toMultibyte(path, std::wcslen(path), out)) {
        errno = EILSEQ;
        return false;
    }
    return true;
}

mode_t currentUmask() {
    // The system has no call that just reads the umask, so it is set to 0 and put back at once.
    // The setting is shared by the whole process.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

// System calls stop at the first zero, so a text with one inside would name a different, shorter
// path.
bool usablePath(const std::wstring& path) { return path.find(L'\0') == std::wstring::npos; }

// Follows the system call's own convention, as the wrappers below do: -1 with the reason in errno,
// and EILSEQ when the path has no multibyte form. Callers can pass errno straight to errorOf.
int wideMkdir(const wchar_t* path, unsigned mode) {
    std::string p;
    return pathBytes(path, p) ? ::mkdir(p.c_str(), static_cast<mode_t>(mode)) : -1;
}

int wideChmod(const wchar_t* path, unsigned mode) {
    std::string p;
    return pathBytes(path, p) ? ::chmod(p.c_str(), static_cast<mode_t>(mode)) : -1;
}

int wideChdir(const wchar_t* path) {
    std::string p;
    return pathBytes(path, p) ? ::chdir(p.c_str()) : -1;
}

// With flags 0 a symbolic link is followed, and AT_FDCWD makes a relative path start at the
// working directory.
int wideUtimens(const wchar_t* path, const struct timespec times[2]) {
    std::string p;
    return pathBytes(path, p) ? ::utimensat(AT_FDCWD, p.c_str(), times, 0) : -1;
}

int wideStat(const wchar_t* path, struct stat* record) {
    std::string p;
    return pathBytes(path, p) ? ::stat(p.c_str(), record) : -1;
}

int wideAccess(const wchar_t* path, int mode) {
    std::string p;
    return pathBytes(path, p) ? ::access(p.c_str(), mode) : -1;
}

int wideUnlink(const wchar_t* path) {
    std::string p;
    return pathBytes(path, p) ? ::unlink(p.c_str()) : -1;
}

int wideRename(const wchar_t* from, const wchar_t* to) {
    std::string a, b;
    if (!pathBytes(from, a) || !pathBytes(to, b)) return -1;
    return std::rename(a.c_str(), b.c_str());
}

std::FILE* wideFopen(const wchar_t* path, const char* mode) {
    std::string p;
    return pathBytes(path, p) ? std::fopen(p.c_str(), mode) : nullptr;
}

// size counts the wide characters buffer can hold, the ending zero included: "/home/user" needs
// 11. The same number limits the byte form, so a path with multibyte characters may need more room
// than its wide length suggests. On failure buffer is not touched.
wchar_t* wideGetcwd(wchar_t* buffer, std::size_t size) {
    if (size == 0) return nullptr;
    std::string bytes(size, '\0');
    if (!::getcwd(&bytes[0], size)) return nullptr;
    const std::wstring wide = toWide(bytes.c_str());
    if (wide.empty() || wide.size() >= size) return nullptr;
    std::wmemcpy(buffer, wide.c_str(), wide.size() + 1);
    return buffer;
}

bool pathExists(const wchar_t* path) { return wideAccess(path, F_OK) == 0; }

Err removeFile(const wchar_t* path) {
    if (wideUnlink(path) == 0) return FileError::success;
    return errorOf(SystemCall::remove, errno);
}

Err changeDirectory(const wchar_t* path) {
    if (wideChdir(path) == 0) return FileError::success;
    return errorOf(SystemCall::changeDirectory, errno);
}

// Keeps the permission and special bits and drops the file type. With umask 022, a writable 0444
// becomes 0644; with umask 002 it becomes 0664. Without the write attribute each write bit goes,
// so 0664 becomes 0444.
unsigned permissionMode(unsigned current, AttributeBits attributes, unsigned umaskBits) {
    unsigned mode = current & 07777u;
    if (attributes & attributeBit(FileAttribute::write)) {
        // The owner may always write; group and others as the umask allows.
        mode |= 0200u | (0222u & ~umaskBits);
    } else {
        mode &= ~0222u;
    }
    return mode;
}

Err setPermissions(const wchar_t* path, AttributeBits attributes) {
    struct stat st;
    // The steps run in order and stop at the first failure, so the errno reported belongs to the
    // step that failed.
    if (wideStat(path, &st) == 0 &&
        wideChmod(path, permissionMode(st.st_mode, attributes, currentUmask())) == 0)
        return FileError::success;
    return errorOf(SystemCall::setPermissions, errno);
}

Err ensureDirectory(const wchar_t* path) {
    struct stat st;
    // Something already there counts as success when it is a folder; a plain file of that name is
    // a createError.
    if (wideStat(path, &st) == 0) return S_ISDIR(st.st_mode) ? FileError::success : FileError::createError;
    if (wideMkdir(path, 0777) == 0) return FileError::success;
    if (errno == EEXIST) {
        // Made by someone else meanwhile: fine when it is a directory.
        if (wideStat(path, &st) == 0 && !S_ISDIR(st.st_mode)) return FileError::createError;
        return FileError::success;
    }
    return errorOf(SystemCall::makeDirectory, errno);
}

Err ensureDirectoryChain(const std::wstring& path, wchar_t separator) {
    const std::size_t length = path.size();
    std::size_t start = 0;
    if (length > 1 && path[0] == separator && path[1] == separator) {
        const std::size_t slash = path.find(L'\\', 2);
        if (slash != std::wstring::npos && slash + 1 < length) start = slash + 1;
    } else if ((length > 0 && path[0] == separator) || (length > 2 && path[1] == L':' && path[2] == L'\\')) {
        start = 1;
    }
    // Nothing follows the root, or the path is empty: there is nothing to make. A start of 0 with
    // text present means the path is not absolute, and that is refused.
    if (start == length) return FileError::success;
    if (start == 0) return FileError::otherError;
    if (!usablePath(path)) return FileError::otherError;
    for (std::size_t p = start; p < length;) {
        std::size_t end = path.find(separator, p);
        if (end == std::wstring::npos) end = length;
        // Each round takes the path from its beginning up to the next separator, so parents come
        // before children: "/a/b/" makes "/a" and then "/a/b". A doubled separator just checks the
        // same folder again. Folders made before a failure are left in place.
        const Err err = ensureDirectory(path.substr(0, end).c_str());
        if (err != FileError::success) return err;
        p = end + 1;
    }
    return FileError::success;
}

// Resolves dots in the text alone, without asking the file system, so symbolic links are not
// considered. "/a/./b/../c" becomes "/a/c". Doubled slashes are kept.
bool normalisePath(const std::wstring& s, std::wstring& out) {
    out.clear();
    out.reserve(s.size());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        // A dot matters only at the start of a part; inside a name, as in "a.txt", it is copied
        // like other characters.
        if (s[i] == L'.' && (out.empty() || out.back() == L'/')) {
            // A part of one or two dots is a step; any other is a name.
            std::size_t end = s.find(L'/', i);
            if (end == std::wstring::npos) end = n;
            if (end - i == 2 && s[i + 1] == L'.') {
                // Steps back one folder: the closing slash goes first so that rfind finds the one
                // before it, turning "/a/b/" into "/a/". At the root there is nothing to remove,
                // so "/.." stays "/".
                if (out.size() > 1) {
                    out.pop_back();
                    out.erase(out.rfind(L'/') + 1);
                }
                i = end + 1;
                continue;
            }
            if (end - i == 1 && end < n) {
                i = end + 1;
                continue;
            }
        }
        out.push_back(s[i]);
        ++i;
    }
    return true;
}

// Counts the bytes the text takes in the system's encoding, which is what path limits are measured
// in. Plain ASCII and kept bytes count one each without a conversion.
std::size_t systemLength(const std::wstring& text) {
    std::size_t bytes = 0;
    std::mbstate_t state{};
    char buffer[MB_LEN_MAX];
    for (const wchar_t c : text) {
        if ((c >= 0 && c < 0x80) || isKeptByte(c)) {
            ++bytes;
            continue;
        }
        std::size_t n = static_cast<std::size_t>(-1);
        if (asciiLocale()) {
            std::string one;
            if (toMultibyte(&c, 1, one)) n = one.size();
        } else {
            n = std::wcrtomb(buffer, c, &state);
        }
        if (n == static_cast<std::size_t>(-1)) {
            // After a failed conversion the shift state is unspecified, so it is reset before the
            // next character; the bad one counts as one byte.
            state = std::mbstate_t{};
            ++bytes;
        } else {
            bytes += n;
        }
    }
    return bytes;
}

bool workingDirectory(std::wstring& out) {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return false;
    out = toWide(buffer);
    return !out.empty();
}

namespace {

// The first part of the path (as the system's bytes) longer than the file
// system allows for a name in its folder: its start and end, and that
// limit; false when every part fits.
bool longPart(const std::string& bytes, std::size_t& start, std::size_t& end, long& limit) {
    // pathconf gives no positive answer for a folder that does not exist or has no fixed limit;
    // the limit of the folder above then carries on.
    const auto limitIn = [](const std::string& folder, long outer) {
        const long found = ::pathconf(folder.c_str(), _PC_NAME_MAX);
        return found > 0 ? found : outer;
    };
    limit = limitIn(!bytes.empty() && bytes[0] == '/' ? "/" : ".", NAME_MAX);
    for (start = 0; start < bytes.size();) {
        end = bytes.find('/', start);
        if (end == std::string::npos) end = bytes.size();
        if (end - start > static_cast<std::size_t>(limit)) return true;
        // The limit for a name comes from the folder that holds it, since another file system may
        // be mounted there: in "/usr/lib", "lib" is measured by the limit of "/usr". The last part
        // is not asked about, as nothing follows it.
        if (end > start && end < bytes.size()) limit = limitIn(bytes.substr(0, end), limit);
        start = end + 1;
    }
    return false;
}

}  // namespace

// Tests in order: convertible at all, total length, then each part. Sizes are bytes, not
// characters: in UTF-8, 200 two-byte letters make 400 bytes, too long where names may have 255.
PathFit pathFit(const std::wstring& path) {
    PathFit fit;
    std::string bytes;
    if (!usablePath(path) || !toMultibyte(path, bytes)) {
        fit.kind = PathFit::unusable;
        return fit;
    }
    if (bytes.size() > maxPathBytes) {
        fit.kind = PathFit::pathTooLong;
        fit.bytes = bytes.size();
        fit.limit = maxPathBytes;
        return fit;
    }
    std::size_t start = 0, end = 0;
    long limit = 0;
    if (longPart(bytes, start, end, limit)) {
        fit.kind = PathFit::nameTooLong;
        fit.part = toWide(bytes.substr(start, end - start));
        fit.bytes = end - start;
        fit.limit = static_cast<std::size_t>(limit);
    }
    return fit;
}

// Checks the parts alone; the total length is not tested here, unlike in pathFit.
bool componentsFit(const std::wstring& path) {
    std::string bytes;
    if (!usablePath(path) || !toMultibyte(path, bytes)) return false;
    std::size_t start = 0, end = 0;
    long limit = 0;
    return !longPart(bytes, start, end, limit);
}

bool absolutePath(const std::wstring& directory, const std::wstring& name, std::wstring& out) {
    // The two texts are joined as they stand, so a directory that is not empty must end with a
    // slash. A name starting with a slash replaces the directory altogether.
    const std::wstring candidate = !name.empty() && name[0] == L'/' ? name : directory + name;
    if (!usablePath(candidate)) return false;
    if (!candidate.empty() && candidate[0] == L'/') return normalisePath(candidate, out);
    std::wstring cwd;
    if (!workingDirectory(cwd)) return false;
    // At the root the working directory is itself a slash; clearing it avoids a result starting
    // with two. From "/home/u", the directory "src/" and the name "../a.txt" give "/home/u/a.txt".
    if (cwd == L"/") cwd.clear();
    return normalisePath(cwd + L"/" + candidate, out);
}

bool combinePath(const std::wstring& directory, const std::wstring& name, std::wstring& dirOut,
                 std::wstring& nameOut) {
    std::wstring normal;
    if (!absolutePath(directory, name, normal) || systemLength(normal) > maxPathBytes) return false;
    // The normalised path starts with a slash, so rfind finds one. "/a/b.txt" splits into "/a/"
    // and "b.txt"; a path ending in a slash gives an empty name.
    const std::size_t cut = normal.rfind(L'/') + 1;
    dirOut = normal.substr(0, cut);
    nameOut = normal.substr(cut);
    return true;
}

Err makeDirectories(const std::wstring& path) {
    if (path.empty()) return FileError::success;
    std::wstring text = path;
    // The closing slash puts the whole text into the directory half of combinePath; without it the
    // last folder would be taken for a file name and not be made.
    if (text.back() != L'/') text.push_back(L'/');
    std::wstring directory, name;
    if (!combinePath(text, L"", directory, name)) return FileError::otherError;
    return ensureDirectoryChain(directory, separatorChar);
}

Err renamePath(const std::wstring& from, const std::wstring& to, bool replace) {
    std::wstring fromDir, fromName, toDir, toName;
    // Both sides are compared in absolute form, so "a.txt" and "./a.txt" count as the same file
    // and are refused.
    if (!combinePath(L"", from, fromDir, fromName) || !combinePath(L"", to, toDir, toName) ||
        (fromDir == toDir && fromName == toName))
        return FileError::fileSpecError;
    const std::wstring source = fromDir + fromName;
    const std::wstring target = toDir + toName;
    struct stat st;
    // Folders are not renamed here. If the status cannot be read, the rename below fails with its
    // own errno and reports the reason.
    if (wideStat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return FileError::otherError;
    // rename(2) replaces an existing destination in one step, so the old file
    // stays whole until the new one takes its place.
    if (!replace && pathExists(target.c_str())) return FileError::attribError;
    if (wideRename(source.c_str(), target.c_str()) == 0) return FileError::success;
    return errorOf(SystemCall::rename, errno);
}

// On success the caller owns the descriptor in fd. Otherwise either notRegular is set or error
// holds the errno; status is filled in as soon as a status call succeeds.
ReadOpening openRegularForReading(const char* path) {
    ReadOpening result;
    // The path's status first: a device or a FIFO is refused unopened.
    if (::stat(path, &result.status) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(result.status.st_mode)) {
        result.notRegular = true;
        return result;
    }
    int fd;
    do {
        // Without O_NONBLOCK, opening a FIFO would wait for a writer. O_NOCTTY keeps a terminal
        // from becoming the controlling one, and O_CLOEXEC keeps the descriptor from programs
        // started later. A call interrupted by a signal is repeated.
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    // What was opened may have been put there since the status was read.
    if (::fstat(fd, &result.status) != 0) {
        // Saved before close, which may overwrite errno.
        result.error = errno;
        ::close(fd);
        return result;
    }
    if (!S_ISREG(result.status.st_mode)) {
        result.notRegular = true;
        ::close(fd);
        return result;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode was wanted for the open alone; it is cleared while the other status flags
    // are kept, so later reads behave normally.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        result.error = errno;
        ::close(fd);
        return result;
    }
    result.fd = fd;
    return result;
}

const char* notRegularText(unsigned mode) {
    // The file type is a number within these bits, not a set of flags: a block device, 060000,
    // contains the bit of a folder, 040000. So it is masked and compared whole.
    const mode_t kind = static_cast<mode_t>(mode) & S_IFMT;
    if (kind == S_IFDIR) return "a folder, not a regular file";
    if (kind == S_IFIFO) return "a FIFO (named pipe), not a regular file";
    if (kind == S_IFCHR) return "a character device, not a regular file";
    if (kind == S_IFBLK) return "a block device, not a regular file";
    if (kind == S_IFSOCK) return "a socket, not a regular file";
    return "not a regular file";
}

}  // namespace native
}  // namespace qzrt
