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

// The line numbers that some exception texts carry.  The texts name the
// runtime's umbrella headers (include/cpp/Btree_2, include/cpp/Wrappers) and
// a fixed line for each check, whatever line of this code makes the check;
// messages and logs compare equal across builds.
namespace detail::fixedLine {
// Node operations (reported as include/cpp/Btree_2).
constexpr int leafAppendState = 220;          // a leaf append past a full leaf
constexpr int leafInsertState = 270;          // a leaf insert past the end of a full leaf
constexpr int leafJoinState = 193;            // joining a leaf to a node of no known height
constexpr int branchAppendLeafState = 516;    // a leaf appended to an overfull or empty branch
constexpr int branchJoinLowerState = 440;     // joining a lower node below a branch
constexpr int branchJoinHigherState = 582;    // joining a branch to a higher node
constexpr int branchAppendState = 687;        // an append to an overfull, empty or flat branch
constexpr int branchInsertState = 758;        // an insert into an overfull branch
// Wrappers (reported as include/cpp/Wrappers).
constexpr int wrapperStoreFields = 55;        // a wrapper written field by field
}  // namespace detail::fixedLine

}  // namespace qzrt
