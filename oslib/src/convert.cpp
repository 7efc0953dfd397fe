// Conversions: wide text to and from the locale's multibyte encoding, and the
// errno of a failed system call to a FileError.
#include "os/Native.hpp"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>

namespace qzrt {
namespace native {
namespace {

// Characters that stand for single bytes which are not text in the locale.
constexpr wchar_t kEscapeBase = 0xDC00;
constexpr wchar_t kEscapeFirst = 0xDC80;
constexpr wchar_t kEscapeLast = 0xDCFF;

}  // namespace

bool isKeptByte(wchar_t c) { return c >= kEscapeFirst && c <= kEscapeLast; }

unsigned char keptByte(wchar_t c) { return static_cast<unsigned char>(c - kEscapeBase); }

std::wstring toWide(const char* text, std::size_t length) {
    std::wstring out;
    out.reserve(length);
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < length) {
        wchar_t c = 0;
        const std::size_t used = std::mbrtowc(&c, text + i, length - i, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            // Not a character here (or cut off at the end): keep the byte.
            out.push_back(static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(text[i])));
            state = std::mbstate_t{};
            ++i;
        } else if (used == 0) {
            out.push_back(L'\0');
            ++i;
        } else {
            out.push_back(c);
            i += used;
        }
    }
    return out;
}

std::wstring toWide(const char* text) { return toWide(text, std::strlen(text)); }

std::wstring toWide(const std::string& text) { return toWide(text.data(), text.size()); }

bool toMultibyte(const wchar_t* text, std::size_t length, std::string& out) {
    out.clear();
    out.reserve(length);
    std::mbstate_t state{};
    char buffer[MB_LEN_MAX];
    for (std::size_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (isKeptByte(c)) {
            out.push_back(static_cast<char>(keptByte(c)));
            continue;
        }
        const std::size_t n = std::wcrtomb(buffer, c, &state);
        if (n == static_cast<std::size_t>(-1)) {
            out.clear();
            return false;
        }
        out.append(buffer, n);
    }
    // Return a stateful encoding to its initial shift state.
    const std::size_t n = std::wcrtomb(buffer, L'\0', &state);
    if (n != static_cast<std::size_t>(-1) && n > 1) out.append(buffer, n - 1);
    return true;
}

bool toMultibyte(const std::wstring& text, std::string& out) {
    return toMultibyte(text.data(), text.size(), out);
}

// Only the character classes and the encoding: numbers keep the "C" form.
Err errorOf(SystemCall call, int error) {
    switch (call) {
    case SystemCall::open:
        if (error == ENOENT) return FileError::fileNotFound;
        if (error == EACCES || error == EROFS) return FileError::attribError;
        return FileError::otherError;
    case SystemCall::remove:
        return error == ENOENT ? FileError::fileNotFound : FileError::deleteError;
    case SystemCall::changeDirectory:
        if (error == ENOENT) return FileError::directoryNotFound;
        if (error == EACCES) return FileError::permError;
        return FileError::otherError;
    case SystemCall::setPermissions:
        if (error == ENOENT) return FileError::fileNotFound;
        if (error == EPERM) return FileError::permError;
        return FileError::otherError;
    case SystemCall::makeDirectory:
        if (error == EACCES || error == EROFS) return FileError::permError;
        if (error == ENOSPC) return FileError::diskFull;
        return FileError::otherError;
    case SystemCall::rename:
        if (error == ENOENT) return FileError::fileNotFound;
        if (error == EINVAL) return FileError::fileSpecError;
        return FileError::otherError;
    case SystemCall::setTimes:
    case SystemCall::status:
        return error == ENOENT ? FileError::fileNotFound : FileError::otherError;
    }
    return FileError::otherError;
}

void useUserLocale() { std::setlocale(LC_CTYPE, ""); }

bool writeText(std::FILE* file, const wchar_t* text, std::size_t length) {
    std::string bytes;
    if (!toMultibyte(text, length, bytes)) {
        // Characters the locale cannot show are written as '?'.
        std::wstring shown(text, length);
        std::string one;
        bytes.clear();
        for (wchar_t c : shown) {
            if (toMultibyte(&c, 1, one)) bytes += one;
            else bytes.push_back('?');
        }
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool writeText(std::FILE* file, const std::wstring& text) { return writeText(file, text.data(), text.size()); }

}  // namespace native
}  // namespace qzrt
