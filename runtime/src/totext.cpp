/*
 * Converts between the runtime's wide-character sequences and plain C strings, std::wstring, and
 * numbers. An _eCString owns a flat buffer from the runtime allocator, and _eStringToInt parses
 * through one. Numbers take the other direction through one fixed-size formatting buffer.
 */
#include "cpp/ToText.hpp"

#include <cstring>
#include <cwchar>

#include "cpp/Alloc.hpp"
#include "cpp/StdText.hpp"

namespace qzrt {
namespace {

constexpr unsigned kCharSize = static_cast<unsigned>(sizeof(wchar_t));

wchar_t* allocateChars(int n) {
    // Must come before the cast, which would turn a negative count into a huge size.
    QZRT_COLLECTION_CHECK(n >= 0);
    return static_cast<wchar_t*>(_eAllocate(static_cast<unsigned>(n) * kCharSize));
}

// Formats into a fixed buffer of 100 characters and makes a string of it.
template <class Arg>
_eSeq<wchar_t> formatted(const wchar_t* format, Arg value) {
    wchar_t text[100];
    const int n = std::swprintf(text, 100, format, value);
    // After a failed swprintf the buffer contents cannot be relied on, so it is cut to an empty
    // string before wcslen scans it.
    if (n < 0) text[0] = L'\0';
    return _eSeq<wchar_t>::fromLiteral(static_cast<int>(std::wcslen(text)), text);
}

}  // namespace

// length counts the terminator, so an empty sequence still gets a buffer of one character.
_eCString::_eCString(const _eSeq<wchar_t>& s) : buffer(nullptr), length(s.size() + 1) {
    buffer = allocateChars(length);
    wchar_t* out = buffer;
    for (_eElementCursor<wchar_t> c(s.rootNode()); !c.done(); c.next()) *out++ = c.current();
    *out = L'\0';
}

_eCString::_eCString(const wchar_t* p) : buffer(nullptr), length(0) {
    QZRT_COLLECTION_CHECK(p != nullptr);
    length = static_cast<int>(std::wcslen(p)) + 1;
    buffer = allocateChars(length);
    std::memcpy(buffer, p, static_cast<std::size_t>(length) * kCharSize);
}

// Here n is the whole buffer size: no room is added for a terminator and none is written.
_eCString::_eCString(int n) : buffer(allocateChars(n)), length(n) {}

_eCString::_eCString(const _eCString& other) : buffer(allocateChars(other.length)), length(other.length) {
    if (length > 0) std::memcpy(buffer, other.buffer, static_cast<std::size_t>(length) * kCharSize);
}

// The byte count is worked out again from length, so length must keep the value the buffer was
// allocated with.
_eCString::~_eCString() { _eDeallocate(buffer, static_cast<unsigned>(length) * kCharSize); }

// Bounded by length, so a buffer without a terminator is not overrun.
int _eCString::textLength() const {
    int n = 0;
    while (n < length && buffer[n] != L'\0') ++n;
    return n;
}

_eSeq<wchar_t> _eAny::toString() const {
    static const wchar_t text[] = L"No output string defined for this class";
    return _eSeq<wchar_t>::fromLiteral(static_cast<int>(sizeof text / sizeof text[0]) - 1, text);
}

_eSeq<wchar_t> _eCharToString(wchar_t c) { return _eSeq<wchar_t>::single(c); }

_eSeq<wchar_t> _eBoolToString(bool b) {
    return b ? _eSeq<wchar_t>::fromLiteral(4, L"true") : _eSeq<wchar_t>::fromLiteral(5, L"false");
}

_eSeq<wchar_t> _eByteToString(unsigned char b) { return formatted(L"%u", static_cast<unsigned>(b)); }

_eSeq<wchar_t> _eIntToString(int i) { return formatted(L"%d", i); }

// Keeps a real recognisable as a real: 3.0 formats as "3" and becomes "3.0", while 0.5 and 1e+06
// already carry a mark and stay as they are.
_eSeq<wchar_t> _eRealToString(double d) {
    _eSeq<wchar_t> text = formatted(L"%g", d);
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const wchar_t c = text.rootNode()->at(i);
        if (c == L'.' || c == L'e' || c == L'E') return text;
    }
    return text.concat(_eSeq<wchar_t>::fromLiteral(2, L".0"));
}

int _eStringToInt(const _eSeq<wchar_t>& s) {
    const _eCString text(s);
    std::uint32_t value = 0;
    for (const wchar_t* p = text.buffer;; ++p) {
        // Unsigned subtraction wraps for characters below '0', the terminator included, so one
        // comparison ends the loop at any non-digit. "12x" gives 12 and an empty text gives 0.
        const std::uint32_t digit = static_cast<std::uint32_t>(*p) - static_cast<std::uint32_t>(L'0');
        if (digit > 9u) break;
        // Unsigned arithmetic wraps on overflow without undefined behaviour: 4294967297 ends as 1.
        value = value * 10u + digit;
    }
    return static_cast<int>(value);
}

std::wstring stdWide(const _eSeq<wchar_t>& s) {
    std::wstring out;
    out.reserve(static_cast<std::size_t>(s.size()));
    for (_eElementCursor<wchar_t> c(s.rootNode()); !c.done(); c.next()) out.push_back(c.current());
    return out;
}

_eSeq<wchar_t> runtimeString(const std::wstring& s) { return _eSeq<wchar_t>(static_cast<int>(s.size()), s.data()); }

_eSeq<wchar_t> runtimeString(const wchar_t* s) {
    return _eSeq<wchar_t>(static_cast<int>(std::wcslen(s)), s);
}

}  // namespace qzrt
