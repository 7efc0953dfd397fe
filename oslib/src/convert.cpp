// Conversions: wide text to and from the locale's multibyte encoding (UTF-8
// where the locale's is ASCII), and the errno of a failed system call to a
// FileError.
#include "os/Native.hpp"

#include <langinfo.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <cstdint>
#include <cwchar>

namespace qzrt {
namespace native {
namespace {

// Characters that stand for single bytes which are not text in the locale.
constexpr wchar_t kEscapeBase = 0xDC00;
// The two bounds are kEscapeBase plus 0x80 and plus 0xFF. They lie among the surrogates, which
// utf8Sequence refuses to decode, so an escaped byte cannot be mistaken for a character read from
// valid UTF-8.
constexpr wchar_t kEscapeFirst = 0xDC80;
constexpr wchar_t kEscapeLast = 0xDCFF;

// Length of the valid UTF-8 sequence at p (n > 0 bytes there) and its
// character; 0 when no valid sequence starts there (an overlong form, a
// surrogate, beyond U+10FFFF, cut off).
std::size_t utf8Sequence(const unsigned char* p, std::size_t n, wchar_t& code) {
    const unsigned char b = p[0];
    if (b < 0x80) {
        code = static_cast<wchar_t>(b);
        return 1;
    }
    std::size_t length = 0;
    // Bounds for the second byte only; a few lead bytes narrow them below. The later bytes need
    // just the 10xxxxxx pattern.
    unsigned char low = 0x80, high = 0xBF;
    std::uint32_t c = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of characters below
    // 0x80.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0Fu;
        // After 0xE0 a smaller second byte would encode a value under 0x800, an overlong form;
        // after 0xED a larger one would give a surrogate.
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07u;
        // The same idea for four bytes: 0xF0 must reach 0x10000 and 0xF4 must not pass 0x10FFFF.
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length test comes first, so p[1] and the bytes after it are read only when they exist.
    if (n < length || p[1] < low || p[1] > high) return 0;
    // Each further byte adds six bits. For E2 82 AC, c goes from 2 to 0x82 and then to 0x20AC.
    c = (c << 6) | (p[1] & 0x3Fu);
    for (std::size_t i = 2; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3Fu);
    }
    code = static_cast<wchar_t>(c);
    return length;
}

std::wstring utf8ToWide(const char* text, std::size_t length) {
    std::wstring out;
    out.reserve(length);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < length;) {
        wchar_t c = 0;
        const std::size_t used = utf8Sequence(p + i, length - i, c);
        if (used == 0) {
            // Only bytes from 0x80 on start no character.
            out.push_back(static_cast<wchar_t>(kEscapeBase + p[i]));
            // Step over one byte only, so that a character starting right after the bad byte is
            // still found: C3 41 gives 0xDCC3 and then 'A'.
            ++i;
        } else {
            out.push_back(c);
            i += used;
        }
    }
    return out;
}

bool wideToUtf8(const wchar_t* text, std::size_t length, std::string& out) {
    out.clear();
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const wchar_t w = text[i];
        // This test must precede the surrogate test below, since the kept bytes lie inside 0xD800
        // to 0xDFFF and would otherwise be refused.
        if (isKeptByte(w)) {
            out.push_back(static_cast<char>(keptByte(w)));
            continue;
        }
        // The negative test matters where wchar_t is a signed type. A failure empties out, so no
        // half-converted text is left to the caller.
        if (w < 0 || w > 0x10FFFF || (w >= 0xD800 && w <= 0xDFFF)) {
            out.clear();
            return false;
        }
        const auto c = static_cast<std::uint32_t>(w);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Reverse of utf8Sequence: 0x20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

}  // namespace

bool isKeptByte(wchar_t c) { return c >= kEscapeFirst && c <= kEscapeLast; }

// Valid only for characters that pass isKeptByte; the cast would silently cut others down to eight
// bits. 0xDCE9 gives back 0xE9.
unsigned char keptByte(wchar_t c) { return static_cast<unsigned char>(c - kEscapeBase); }

bool asciiLocale() {
    // The answer follows the LC_CTYPE locale in force at the moment of the call, so text converted
    // before useUserLocale may be treated differently from text converted after it.
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0 ||
                                  std::strcmp(codeset, "US-ASCII") == 0);
}

std::wstring toWide(const char* text, std::size_t length) {
    if (asciiLocale()) return utf8ToWide(text, length);
    std::wstring out;
    out.reserve(length);
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < length) {
        wchar_t c = 0;
        const std::size_t used = std::mbrtowc(&c, text + i, length - i, &state);
        // The whole remainder is offered to mbrtowc, so the result -2 (incomplete) can only mean
        // that the text ends inside a character.
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            // Not a character here (or cut off at the end): keep the byte.
            out.push_back(static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(text[i])));
            // After a conversion error the state is unspecified, and after an incomplete character
            // it holds the partial bytes. Either would spoil the reading of the next byte.
            state = std::mbstate_t{};
            ++i;
        } else if (used == 0) {
            // mbrtowc returns 0 for a null character, so the step of one byte is made by hand;
            // adding used would loop forever.
            out.push_back(L'\0');
            ++i;
        } else {
            out.push_back(c);
            i += used;
        }
    }
    return out;
}

// Reads up to the first null byte, so text must not be a null pointer. The std::string overload
// keeps embedded nulls.
std::wstring toWide(const char* text) { return toWide(text, std::strlen(text)); }

std::wstring toWide(const std::string& text) { return toWide(text.data(), text.size()); }

bool toMultibyte(const wchar_t* text, std::size_t length, std::string& out) {
    if (asciiLocale()) return wideToUtf8(text, length, out);
    out.clear();
    out.reserve(length);
    std::mbstate_t state{};
    char buffer[MB_LEN_MAX];
    for (std::size_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (isKeptByte(c)) {
            // A kept byte goes out as it is, without passing through wcrtomb, so what toWide could
            // not read is written back unchanged.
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
    // wcrtomb writes any shift sequence followed by a null byte; n - 1 drops that null. Without
    // shift states n is 1 and nothing is added.
    if (n != static_cast<std::size_t>(-1) && n > 1) out.append(buffer, n - 1);
    return true;
}

bool toMultibyte(const std::wstring& text, std::string& out) {
    return toMultibyte(text.data(), text.size(), out);
}

// Only the character classes and the encoding: numbers keep the "C" form.
Err errorOf(SystemCall call, int error) {
    // The same errno can mean different things per call: EACCES is attribError for open but
    // permError for changeDirectory and makeDirectory. Codes not listed under a call fall to its
    // last, general result.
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
    // Reached only with a value that matches none of the cases above.
    return FileError::otherError;
}

// Must run before texts are converted, as _eRunMain does ahead of reading argv, because both
// mbrtowc and asciiLocale depend on this setting.
void useUserLocale() { std::setlocale(LC_CTYPE, ""); }

bool writeText(std::FILE* file, const wchar_t* text, std::size_t length) {
    std::string bytes;
    // The text is converted in one go first; only if that fails is it redone one character at a
    // time, so a single unconvertible character costs one '?' and not the whole text.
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
    // An empty text counts as success, as 0 bytes are asked for and 0 written. The bytes may still
    // sit in the stream's buffer, so a caller that needs them out must flush.
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool writeText(std::FILE* file, const std::wstring& text) { return writeText(file, text.data(), text.size()); }

}  // namespace native
}  // namespace qzrt
