// Calendar times, file status and file times, and the other system services.
#include "os/Native.hpp"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwchar>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace qzrt {
namespace native {
namespace {

TimeFields fromTm(const std::tm& tm) {
    TimeFields t;
    t.sec = tm.tm_sec;
    t.min = tm.tm_min;
    t.hour = tm.tm_hour;
    t.day = tm.tm_wday;
    t.date = tm.tm_mday;
    t.month = tm.tm_mon + 1;
    // tm_year counts from 1900; adding in unsigned avoids signed overflow for years near the top
    // of the int range.
    t.year = static_cast<int>(static_cast<std::uint32_t>(tm.tm_year) + 1900u);
    return t;
}

}  // namespace

// Fails when the year does not fit tm_year, and then leaves out untouched.
bool breakDownUtc(std::time_t t, TimeFields& out) {
    std::tm tm;
    if (!::gmtime_r(&t, &tm)) return false;
    out = fromTm(tm);
    return true;
}

// The weekday in f is ignored. timegm carries fields that are out of range into the next unit, so
// 31 April becomes 1 May instead of being refused.
bool toEpochUtc(const TimeFields& f, std::time_t& out) {
    // Stored Times are read without range checks: keep the arithmetic in range.
    const long long year = static_cast<long long>(f.year) - 1900;
    const long long month = static_cast<long long>(f.month) - 1;
    if (year < INT_MIN || year > INT_MAX) return false;
    std::tm tm{};
    tm.tm_sec = f.sec;
    tm.tm_min = f.min;
    tm.tm_hour = f.hour;
    tm.tm_mday = f.date;
    tm.tm_mon = static_cast<int>(month);
    tm.tm_year = static_cast<int>(year);
    // A result of -1 is also a real time, one second before the start of 1970, so errno has to be
    // cleared here for EOVERFLOW to tell failure apart.
    errno = 0;
    const std::time_t t = ::timegm(&tm);
    if (t == static_cast<std::time_t>(-1) && errno == EOVERFLOW) return false;
    out = t;
    return true;
}

TimeFields nowUtc() {
    TimeFields t;
    breakDownUtc(std::time(nullptr), t);
    return t;
}

TimeFields nowLocal() {
    const std::time_t now = std::time(nullptr);
    std::tm tm;
    // Falls back to UTC when the local conversion fails, so a caller cannot tell the two apart
    // from the result.
    if (!::localtime_r(&now, &tm)) return nowUtc();
    return fromTm(tm);
}

// A null pointer means that time stays as it is. Both times are converted before the file is
// touched, so a bad one changes nothing.
Err setTimes(const std::wstring& path, const TimeFields* modified, const TimeFields* accessed) {
    struct stat st;
    if (!usablePath(path) || wideStat(path.c_str(), &st) != 0) return FileError::fileNotFound;
    struct timespec times[2];
    // Slot 0 is the access time and slot 1 the modification time, as utimensat orders them.
    // UTIME_OMIT leaves a slot's time alone unless it is replaced below.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = times[0];
    std::time_t t;
    if (accessed) {
        if (!toEpochUtc(*accessed, t)) return FileError::otherError;
        times[0].tv_sec = t;
        times[0].tv_nsec = 0;
    }
    if (modified) {
        if (!toEpochUtc(*modified, t)) return FileError::otherError;
        times[1].tv_sec = t;
        times[1].tv_nsec = 0;
    }
    if (wideUtimens(path.c_str(), times) == 0) return FileError::success;
    return errorOf(SystemCall::setTimes, errno);
}

// A trailing slash demands a directory: "a/" is looked up as "a" and gives directoryNotFound if
// that is a regular file. out is written only on success.
Err statPath(const std::wstring& path, StatInfo& out) {
    std::wstring text = path;
    bool endsInSeparator = false;
    if (!text.empty() && text.back() == L'/') {
        endsInSeparator = true;
        // The root keeps its separator and gives its own status.
        if (text.size() > 1) text.pop_back();
    }
    if (!usablePath(text)) return FileError::otherError;
    struct stat st;
    if (wideStat(text.c_str(), &st) != 0) return errorOf(SystemCall::status, errno);
    StatInfo info;
    if (!breakDownUtc(st.st_ctime, info.created) || !breakDownUtc(st.st_mtime, info.lastModified) ||
        !breakDownUtc(st.st_atime, info.lastAccessed))
        return FileError::otherError;
    const bool isDirectory = S_ISDIR(st.st_mode);
    if (endsInSeparator && !isDirectory) return FileError::directoryNotFound;
    if (isDirectory) info.attributes |= attributeBit(FileAttribute::directory);
    // These test the owner's permission bits, not whether the current process may really write or
    // read.
    if (st.st_mode & 0200) info.attributes |= attributeBit(FileAttribute::write);
    if (st.st_mode & 0400) info.attributes |= attributeBit(FileAttribute::read);
    // Sizes beyond int are capped, so a 3 GB file reports 2147483647. Directories report 0.
    info.size = isDirectory ? 0 : (st.st_size > INT_MAX ? INT_MAX : static_cast<int>(st.st_size));
    out = info;
    return FileError::success;
}

// std::clock measures processor time used by the process, not elapsed time, in units of
// CLOCKS_PER_SEC.
long readClock() { return static_cast<long>(std::clock()); }

bool setProcessPriority(int) { return ::setpriority(PRIO_PROCESS, 0, 0) == 0; }

std::vector<int> getFileVersion(const wchar_t*) { return {0, 0, 0, 0}; }

}  // namespace native
}  // namespace qzrt
