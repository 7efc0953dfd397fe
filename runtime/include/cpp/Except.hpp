// The runtime's exception family.  These are plain classes (no reference
// count), thrown and caught by value and reference.
#pragma once

#include <cstddef>

namespace qzrt {

class _eFormat {
public:
    virtual void noOperation() const {}
    virtual ~_eFormat() = default;
};

// Entries of the call-frame snapshot that every _xCeption takes.
constexpr unsigned exceptionSnapshotEntries = 50;

class _xCeption : public _eFormat {
public:
    // The source file and line name the thrower; they are not kept.  Takes
    // the snapshot of the call-frame chain (see exceptionSnapshot).
    _xCeption(const wchar_t* sourceFile, int line);

    // Appends the headline at `cursor` as copyWideToBuffer does (`remaining`
    // counts the places left, the terminating NUL's included); returns the
    // new cursor position, which stands on the NUL.
    virtual wchar_t* headline(wchar_t* cursor, std::size_t& remaining) const = 0;
    // Appends the detail text the same way.
    virtual wchar_t* detail(wchar_t* cursor, std::size_t& remaining) const = 0;

    // Headline, detail, then "." when there is room for it; always
    // NUL-terminated inside the buffer.  `capacity` counts the terminating NUL.
    void formatMessage(wchar_t* buffer, std::size_t capacity) const;
};

// Entry i (0 to 49) of the snapshot taken by the latest _xCeption
// construction: "section (file, line N)" of the ith frame from the innermost
// outwards, or null when the chain had fewer frames.
const wchar_t* exceptionSnapshot(unsigned i) noexcept;

class _xDebug : public _xCeption {
public:
    using _xCeption::_xCeption;
    wchar_t* detail(wchar_t* cursor, std::size_t& remaining) const override;
};

// A case of a choice that cannot be chosen (an impossible node state, ...).
class _xNoChoice : public _xDebug {
public:
    using _xDebug::_xDebug;
    wchar_t* headline(wchar_t* cursor, std::size_t& remaining) const override;
};

// An operation that must never be called; `text` says which.
class _xCannotHappen : public _xCeption {
public:
    _xCannotHappen(const wchar_t* sourceFile, int line, const wchar_t* message = L"")
        : _xCeption(sourceFile, line), text(message) {}
    wchar_t* headline(wchar_t* cursor, std::size_t& remaining) const override;
    wchar_t* detail(wchar_t* cursor, std::size_t& remaining) const override;

    const wchar_t* text;
};

}  // namespace qzrt
