#include "cpp/Except.hpp"

#include <cwchar>

namespace qzrt {
namespace {

// Appends text, keeping one place for the terminating NUL.
wchar_t* append(wchar_t* cursor, std::size_t& remaining, const wchar_t* text) {
    while (*text && remaining > 1) {
        *cursor++ = *text++;
        --remaining;
    }
    if (remaining > 0) *cursor = L'\0';
    return cursor;
}

}  // namespace

_xCeption::_xCeption(const wchar_t*, int) {}

void _xCeption::formatMessage(wchar_t* buffer, std::size_t capacity) const {
    if (capacity == 0) return;
    buffer[0] = L'\0';
    std::size_t remaining = capacity;
    wchar_t* cursor = headline(buffer, remaining);
    cursor = detail(cursor, remaining);
    append(cursor, remaining, L".");
}

wchar_t* _xDebug::detail(wchar_t* cursor, std::size_t&) const { return cursor; }

wchar_t* _xNoChoice::headline(wchar_t* cursor, std::size_t& remaining) const {
    return append(cursor, remaining, L"Choice expression failed to select option\n");
}

wchar_t* _xCannotHappen::headline(wchar_t* cursor, std::size_t& remaining) const {
    return append(cursor, remaining, L"runtime-system error\n");
}

wchar_t* _xCannotHappen::detail(wchar_t* cursor, std::size_t& remaining) const {
    return append(cursor, remaining, text ? text : L"");
}

}  // namespace qzrt
