// Source file names and positions.
//
// A FileName names a file by its directory (absolute, ending with "/"), its
// base name and its extension, resolved once when it is made.  A Location is
// a line and column in such a file, or a position with no file; every token,
// parse value and diagnostic of the XML reader carries one.
#pragma once

#include <cstdint>

#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

class Environment;
class _eStoreStream;
class _eFillStream;

// The modules of the two classes (each class is the one type of its module).
_eModuleRecord* fileNameModuleRecord();
_eModuleRecord* locationModuleRecord();

class FileName : public _eStorable {
public:
    QZRT_ALLOCATED_CLASS(FileName)

    // Empty texts and not valid: what the loader fills.
    FileName() = default;
    // Resolves `path` (against `directory` when relative, then against the
    // working directory) and splits its last component at its last ".".  A
    // non-empty `extension` replaces the component's own.  An empty or
    // unresolvable path gives empty texts and an invalid name.
    FileName(const _eSeq<wchar_t>& directory, const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& extension,
             Environment& environment);
    FileName(const FileName&) = default;

    static _eHndl<FileName> fromPath(const _eSeq<wchar_t>& path, Environment& environment);
    static _eHndl<FileName> fromPathWithExtension(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& extension,
                                                  Environment& environment);
    // The module's object factory: a blank FileName for the loader.
    static _eHndl<_eAny> newForLoading(std::int32_t classIndex);

    const _eSeq<wchar_t>& getDirectory() const { return directory; }
    const _eSeq<wchar_t>& getName() const { return name; }
    const _eSeq<wchar_t>& getExtension() const { return extension; }
    bool isValid() const { return valid; }

    // name, then "." and the extension when there is one.
    _eSeq<wchar_t> nameWithExtension() const;
    // directory followed by nameWithExtension.
    _eSeq<wchar_t> fullPath() const;
    // directory followed by name.
    _eSeq<wchar_t> pathWithoutExtension() const;
    // The file with another extension (the handle is made unique first);
    // validity is unchanged.
    static _eHndl<FileName> withExtension(_eHndl<FileName> file, const _eSeq<wchar_t>& extension);
    // The path from base's directory to target's directory: "../" per folder
    // of base below their common part, then the rest of target's directory.
    static _eSeq<wchar_t> relativeDirectory(const FileName& target, const FileName& base);

    // The three texts and validity equal.
    bool operator==(const FileName& other) const;
    bool operator!=(const FileName& other) const { return !(*this == other); }

    // By directory, name and extension; then the runtime's class order.
    int compare(const _eAnyBase* other) const override;
    _eAnyBase* clone() const override { return new FileName(*this); }
    const std::type_info& typeId() const override { return typeid(FileName); }
    bool equals(const _eAnyBase* other) const override;
    void store(_eStoreStream& stream) const override;
    void load(_eFillStream& stream) override;
    void storeFields(_eStoreStream& stream) const override;

    QZRT_CLASS_TYPE_INFO(fileNameModuleRecord(), 0)
    // Level 2, below the storable base class.
    const _eClassDescriptor* typeDescriptor() const override;

    _eSeq<wchar_t> directory;
    _eSeq<wchar_t> name;
    _eSeq<wchar_t> extension;
    bool valid = false;
};

// FileName::compare as a plain function: 0 less, 1 equal, 2 greater.
int compareFileNames(const FileName& a, const FileName& b);

class Location : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(Location)

    // Line 0, column 0, no file.
    Location() = default;
    // Line 0, column 0 in `file` (shared).
    explicit Location(const _eHndl<FileName>& file) : file(file) {}
    Location(std::int32_t line, std::int32_t column, const _eHndl<FileName>& file)
        : line(line), column(column), file(file) {}
    Location(const Location&) = default;

    // "<no file>", or the file's name (shortName) or full path, a blank and
    // the position text.
    _eSeq<wchar_t> text(bool shortName) const;
    // "(line,column)".
    _eSeq<wchar_t> positionText() const;

    // Moving on in place; line and column stop at the largest int.
    void nextColumn() {
        _eLockGuard guard(this);
        column = following(column);
    }
    // The next line, column 1.
    void newLine() {
        _eLockGuard guard(this);
        line = following(line);
        column = 1;
    }
    // The next tab stop (columns 1, 1 + width, ...); a width below 1 acts as 1.
    void tab(int width) {
        _eLockGuard guard(this);
        column = tabStopAfter(column, width);
    }

    // The line or column after n, the largest int staying.
    static constexpr std::int32_t following(std::int32_t n) { return n == INT32_MAX ? n : n + 1; }
    // The first tab stop after column c.
    static std::int32_t tabStopAfter(std::int32_t c, int width) {
        const int w = width < 1 ? 1 : width;
        if (c < 1 || c > INT32_MAX - w) return farTabStopAfter(c, w);
        const std::int32_t past = (w & (w - 1)) == 0 ? ((c - 1) & (w - 1)) : (c - 1) % w;
        return c + w - past;
    }
    // tabStopAfter for columns below 1 and near the largest int.
    static std::int32_t farTabStopAfter(std::int32_t c, int width);

    bool operator==(const Location& other) const;
    bool operator!=(const Location& other) const { return !(*this == other); }

    // No file first, then by file, line and column; then the class order.
    int compare(const _eAnyBase* other) const override;
    _eAnyBase* clone() const override { return new Location(*this); }
    const std::type_info& typeId() const override { return typeid(Location); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(locationModuleRecord(), 0)
    QZRT_ROOT_DESCRIPTOR(Location)

    std::int32_t line = 0;
    std::int32_t column = 0;
    _eHndl<FileName> file;
};

// Location::compare as a plain function, without the class step.
int compareLocations(const Location& a, const Location& b);

}  // namespace qzrt
