#include "cpp/Except.hpp"

#include <new>

#include "cpp/Native.hpp"
#include "cpp/Profile.hpp"

namespace qzrt {
namespace {

// Texts of the latest snapshot, owned here (released when refilled).
// Constant-initialised, so exceptions may be made at any time, even at exit.
wchar_t* snapshot[exceptionSnapshotEntries] = {};

wchar_t* append(wchar_t* cursor, std::size_t& remaining, const wchar_t* text) noexcept {
    copyWideToBuffer(cursor, text, remaining);
    return cursor;
}

}  // namespace

void copyWideToBuffer(wchar_t*& cursor, const wchar_t* text, std::size_t& remaining) noexcept {
    if (remaining == 0) return;
    if (text) {
        while (*text && remaining > 1) {
            *cursor++ = *text++;
            --remaining;
        }
    }
    *cursor = L'\0';
}

_xCeption::_xCeption(const wchar_t*, int) {
    const _eCallFrame* frame = callFrameChain();
    for (wchar_t*& entry : snapshot) {
        delete[] entry;
        entry = nullptr;
        if (!frame) continue;
        // Out of memory here leaves the entry empty rather than replacing
        // the exception being made by std::bad_alloc.
        try {
            entry = frame->section->frameText().release();
        } catch (const std::bad_alloc&) {
        }
        frame = frame->caller;
    }
}

const wchar_t* exceptionSnapshot(unsigned i) noexcept {
    return i < exceptionSnapshotEntries ? snapshot[i] : nullptr;
}

void _xCeption::formatMessage(wchar_t* buffer, std::size_t capacity) const {
    if (capacity == 0) return;
    buffer[0] = L'\0';
    std::size_t remaining = capacity;
    wchar_t* cursor = headline(buffer, remaining);
    cursor = detail(cursor, remaining);
    if (remaining > 1) append(cursor, remaining, L".");
}

wchar_t* _xDebug::detail(wchar_t* cursor, std::size_t&) const { return cursor; }

wchar_t* _xNoChoice::headline(wchar_t* cursor, std::size_t& remaining) const {
    return append(cursor, remaining, L"Choice expression failed to select option\n");
}

wchar_t* _xCannotHappen::headline(wchar_t* cursor, std::size_t& remaining) const {
    return append(cursor, remaining, L"runtime-system error\n");
}

wchar_t* _xCannotHappen::detail(wchar_t* cursor, std::size_t& remaining) const {
    return append(cursor, remaining, text);
}

}  // namespace qzrt
