/*
 * Supplies the small conversions that the project model shares: result codes to and from a stream,
 * sets of strings, names made printable, paths split, converted and shortened, file attributes,
 * and texts boxed as option values. Most functions are pure: they take a runtime string and return
 * a new one, keeping no state between calls. The ones that ask the file system go through the
 * Environment they are given and turn a failed query into false. Option values travel as boxed
 * texts, so boxText and unboxText are the two ends of that path, and a value of another type comes
 * back as an empty text.
 */
#include "model/ProjectUtilities.hpp"

#include <cstdint>
#include <cwchar>

#include "storage/Storage.hpp"
#include "os/Native.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

namespace {

constexpr wchar_t separator = L'/';

_eSeq<wchar_t> lit(const wchar_t* text) { return _eSeq<wchar_t>::fromCString(text); }

}  // namespace

// ---- result codes -------------------------------------------------------------

void writePmResult(_eStoreStream& stream, PmResult::_eEnum value) {
    // Holds the stream's lock until the function returns, as readPmResult does on the reading
    // side. The value travels as its plain ordinal, so reordering the enumerators changes the
    // meaning of data already written.
    _eLockGuard guard(&stream);
    stream.writeEnum(L"PmResult", static_cast<int>(value));
}

PmResult::_eEnum readPmResult(_eFillStream& stream) {
    _eLockGuard guard(&stream);
    const int ordinal = stream.readEnum(L"PmResult");
    // Checked before the cast, because the cast itself accepts any int. Ordinals from 0 to
    // memberCount - 1 pass.
    if (ordinal < 0 || ordinal >= PmResult::memberCount) stream.raise(exOutOfRange, L"PmResult ordinal out of range");
    return static_cast<PmResult::_eEnum>(ordinal);
}

// Relies on the order of the enumerators: FileWarning and everything before it are not errors,
// everything after it is. A new result code must be placed on the right side of FileWarning.
bool isErrorResult(PmResult::_eEnum result) { return static_cast<int>(result) > PmResult::FileWarning; }

// ---- sets of strings ----------------------------------------------------------

bool SetOfString::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    // The type must match exactly; an object of a derived type is not equal.
    if (other == nullptr || other->typeId() != typeid(SetOfString)) return false;
    const auto& that = static_cast<const SetOfString&>(*other);
    const int n = strings.size();
    // With equal sizes and no duplicates within a set, finding each string of this set in the
    // other is enough. The reverse direction need not be tested.
    if (n != that.strings.size()) return false;
    for (int i = 0; i < n; ++i) {
        // find gives a range of positions, and an empty range, where both ends are the same, means
        // the string is absent.
        const auto r = that.strings.find(strings.at(i));
        if (r.first == r.second) return false;
    }
    return true;
}

// The index 1 is the position of SetOfString in the type table that startModel registers for this
// module record, after PmResult at 0. The two must change together.
_eTypeInfoHndl SetOfString::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(projectDataModuleRecord(), 1); });
}

const _eClassDescriptor* SetOfString::classDescriptor() {
    return _eDescriptorOf<SetOfString>(&SetOfString::staticTypeInfo, nullptr);
}

void SetOfString::add(const _eSeq<wchar_t>& text) {
    _eLockGuard guard(this);
    strings.insert(text);
}

// ---- texts ----------------------------------------------------------------------

_eSeq<wchar_t> wrapInQuotes(const _eSeq<wchar_t>& text) {
    _eSeq<wchar_t> result = _eSeq<wchar_t>::single(L'"');
    result.appendSeq(text);
    result.append(L'"');
    return result;
}

// Only a space triggers the quotes: the text a b is wrapped, while ab and an empty text come back
// unchanged.
_eSeq<wchar_t> quoteForCommandLine(const _eSeq<wchar_t>& text) {
    return text.contains(L' ') ? wrapInQuotes(text) : text;
}

// Makes a name printable on one line, for use in messages. The result is for display only: a
// backslash in the name is not escaped, so the original cannot be recovered from it.
_eSeq<wchar_t> shownName(const _eSeq<wchar_t>& name) {
    _eSeq<wchar_t> shown;
    const auto escape = [&shown](const wchar_t* format, unsigned value) {
        // The longest escape is the eight-digit form, ten characters and the terminator, so 16 is
        // enough.
        wchar_t text[16];
        std::swprintf(text, 16, format, value);
        shown.appendSeq(lit(text));
    };
    for (int i = 0; i < name.size(); ++i) {
        const wchar_t c = name.at(i);
        // Converted to unsigned so that a negative wchar_t becomes a large code and ends in the
        // last escape, instead of passing the test for control characters.
        const std::uint32_t code = static_cast<std::uint32_t>(c);
        if (c == L'\n') {
            shown.appendSeq(lit(L"\\n"));
        } else if (c == L'\r') {
            shown.appendSeq(lit(L"\\r"));
        } else if (c == L'\t') {
            shown.appendSeq(lit(L"\\t"));
        } else if (code < 0x20 || code == 0x7f) {
            // Remaining control characters appear as two hex digits, for example code 27 as \x1b.
            escape(L"\\x%02x", code);
        } else if (native::isKeptByte(c)) {
            // Tested before the surrogate range, so that a kept byte is shown as the byte it
            // stands for even if its code lies in that range.
            escape(L"\\x%02x", native::keptByte(c));
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            escape(L"\\u%04x", code);
        } else if (code > 0x10FFFF) {
            // Above the last Unicode code point, so there is no character to show.
            escape(L"\\U%08x", code);
        } else {
            shown.append(c);
        }
    }
    return shown;
}

// Without compact the pieces are returned as split made them. With compact every space is removed,
// also inside a piece, and pieces left empty are dropped: splitting "a b;; c" at the semicolon
// gives "ab" and "c".
_eSeq<_eSeq<wchar_t>> splitList(const _eSeq<wchar_t>& text, wchar_t sep, bool compact) {
    _eSeq<_eSeq<wchar_t>> pieces = text.split(sep);
    if (!compact) return pieces;
    _eSeq<_eSeq<wchar_t>> result;
    const int n = pieces.size();
    for (int i = 0; i < n; ++i) {
        const _eSeq<wchar_t> piece = pieces.at(i);
        _eSeq<wchar_t> kept;
        const int m = piece.size();
        for (int j = 0; j < m; ++j) {
            const wchar_t c = piece.at(j);
            if (c != L' ') kept.append(c);
        }
        if (kept.size() != 0) result.append(kept);
    }
    return result;
}

// Inverse of reportStyleIndex for 0, 1 and 2. Any other number also gives "text", which reads back
// as 2.
_eSeq<wchar_t> reportStyleText(int style) {
    switch (style) {
        case 0: return lit(L"html");
        case 1: return lit(L"tex");
        default: return lit(L"text");
    }
}

int reportStyleIndex(const _eSeq<wchar_t>& text) {
    if (text == lit(L"html")) return 0;
    if (text == lit(L"tex")) return 1;
    return 2;
}

bool isAllDigits(const _eSeq<wchar_t>& text) {
    const int n = text.size();
    // An empty text is refused, since the loop below would otherwise accept it. Signs and spaces
    // are refused too, but the length is not limited, so a text that passes can still be too large
    // for an int.
    if (n == 0) return false;
    for (int i = 0; i < n; ++i) {
        const wchar_t c = text.at(i);
        if (c < L'0' || c > L'9') return false;
    }
    return true;
}

// ---- paths ------------------------------------------------------------------------

void splitPath(const _eSeq<wchar_t>& path, _eSeq<wchar_t>& directory, _eSeq<wchar_t>& baseName,
               _eSeq<wchar_t>& extension) {
    // The directory keeps its trailing separator and the extension loses its dot: "/src/a.b.cpp"
    // gives "/src/", "a.b" and "cpp".
    const int cut = path.lastIndexOf(separator);
    _eSeq<wchar_t> rest;
    if (cut < 0) {
        directory = _eSeq<wchar_t>();
        rest = path;
    } else {
        directory = path.take(cut + 1);
        rest = path.drop(cut + 1);
    }
    // Searched only behind the last separator, so a dot in a folder name does not count:
    // "/v1.2/make" has the base name "make" and no extension.
    const int dot = rest.lastIndexOf(L'.');
    if (dot < 0) {
        baseName = rest;
        extension = _eSeq<wchar_t>();
    } else {
        baseName = rest.take(dot);
        extension = rest.drop(dot + 1);
    }
}

_eSeq<wchar_t> fileExtension(const _eSeq<wchar_t>& path) {
    _eSeq<wchar_t> directory, baseName, extension;
    splitPath(path, directory, baseName, extension);
    return extension;
}

// An empty union means that the path has no separator at all; otherwise the boxed text ends with
// one.
_eUnion directoryPart(const _eSeq<wchar_t>& path) {
    const int cut = path.lastIndexOf(separator);
    if (cut < 0) return _eUnion();
    return boxText(path.take(cut + 1));
}

namespace {

_eSeq<wchar_t> normaliseSeparators(const _eSeq<wchar_t>& path) {
    if (!path.contains(L'\\')) return path;
    _eSeq<wchar_t> result;
    const int n = path.size();
    for (int i = 0; i < n; ++i) {
        const wchar_t c = path.at(i);
        result.append(c == L'\\' ? separator : c);
    }
    return result;
}

}  // namespace

// Converts in both directions, after turning backslashes into the separator. An empty path stays
// empty when made absolute, instead of becoming the project directory.
_eSeq<wchar_t> convertProjectPath(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& projectDirectory,
                                  bool toAbsolute, Environment&) {
    const _eSeq<wchar_t> normal = normaliseSeparators(path);
    if (toAbsolute) {
        if (normal.size() == 0) return normal;
        // Made absolute whatever its length: a name too long for the system
        // (a project moved into a deeper folder) fails where it is used,
        // saying so, and is never taken from the working folder instead.
        std::wstring absolute;
        if (!native::absolutePath(stdWide(projectDirectory), stdWide(normal), absolute)) return normal;
        return runtimeString(absolute);
    }
    // The project directory is expected to end with a separator. With "/p/", the path "/p/src/a.c"
    // becomes "./src/a.c" and "/p" becomes "."; without that final separator "/pq/a" would match
    // "/p" as well. Paths outside the project are returned with only their separators changed.
    const int d = projectDirectory.size();
    if (d == 0) return normal;
    if (normal.startsWith(projectDirectory)) {
        _eSeq<wchar_t> result = _eSeq<wchar_t>::single(L'.');
        result.append(separator);
        result.appendSeq(normal.drop(d));
        return result;
    }
    if (normal == projectDirectory.take(d - 1)) return _eSeq<wchar_t>::single(L'.');
    return normal;
}

// Keeps the file name, and as many leading folders as fit, with the ellipsis in place of the rest.
// With "..." and a maximum of 20, "/home/user/project/main.cpp" becomes "/home/.../main.cpp", 18
// characters.
_eSeq<wchar_t> abbreviatePath(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& ellipsis, int maximum) {
    const int length = path.size();
    if (length <= maximum) return path;
    const _eSeq<_eSeq<wchar_t>> parts = path.split(separator);
    const int count = parts.size();
    const _eSeq<wchar_t> name = parts.at(count - 1);
    const int nameLength = name.size();
    const int ellipsisLength = ellipsis.size();
    if (nameLength > maximum || nameLength + 1 + ellipsisLength > maximum) {
        // The ellipsis and as much of the end of the name as fits; an
        // ellipsis that leaves no room gives the end of the name alone.
        if (ellipsisLength >= maximum) {
            if (maximum <= 0) return _eSeq<wchar_t>();
            const int keep = maximum < nameLength ? maximum : nameLength;
            return name.drop(nameLength - keep);
        }
        // With "..." and a maximum of 10, keep is 7 and "longfilename.cpp" becomes "...ame.cpp".
        // The limit below matters when the whole name fits behind the ellipsis but leaves no room
        // for the separator.
        const int keep = maximum - ellipsisLength;
        _eSeq<wchar_t> result = ellipsis;
        result.appendSeq(name.drop(nameLength - (keep < nameLength ? keep : nameLength)));
        return result;
    }
    const int extra = count >= 3 ? ellipsisLength + 1 : 0;
    _eSeq<wchar_t> result;
    // Passing this test means that the first part and its separator fit the budget, which is why
    // the loop takes part 0 unchecked. In the example the budget is 20 - 1 - 8 - 3 = 8: the empty
    // first part and "home" use 6, and "user" would need 11.
    if (parts.at(0).size() + nameLength + extra < maximum) {
        const int budget = maximum - 1 - nameLength - ellipsisLength;
        int used = 0;
        for (int i = 0; i < count - 1; ++i) {
            const _eSeq<wchar_t> part = parts.at(i);
            if (i > 0 && used + part.size() + 1 > budget) break;
            used += part.size() + 1;
            result.appendSeq(part);
            result.append(separator);
        }
    }
    result.appendSeq(ellipsis);
    result.append(separator);
    result.appendSeq(name);
    return result;
}

// Whatever exists and is not a directory counts as a file. A path whose attributes cannot be read
// gives false for both kinds.
bool pathExistsAs(bool file, const _eSeq<wchar_t>& path, Environment& environment) {
    FileError::_eEnum err = FileError::success;
    const _eHndl<FileStats> stats = FileStats::ofPath(environment, path, err);
    if (!stats) return false;
    const auto r = stats->attributes.find(FileAttribute::directory);
    const bool isDirectory = r.first != r.second;
    return file ? !isDirectory : isDirectory;
}

void setFileReadOnly(const _eSeq<wchar_t>& path, bool readOnly, Environment& environment, bool& success) {
    // Set first so that the early return below reports failure.
    success = false;
    FileError::_eEnum err = FileError::success;
    const _eHndl<FileStats> stats = FileStats::ofPath(environment, path, err);
    if (!stats) return;
    // Starts from the attributes the file has now, so that only the write attribute changes and
    // the others are set again as they were.
    FileAttributes attributes = stats->attributes;
    const auto r = attributes.find(FileAttribute::write);
    const bool writable = r.first != r.second;
    if (readOnly && writable) attributes = FileAttributes::remove(attributes, FileAttribute::write);
    if (!readOnly && !writable) attributes.insert(FileAttribute::write);
    // Cleared so that success reflects setting the permissions alone, not what the query left
    // behind.
    err = FileError::success;
    FilePath::setPermissions(environment, path, attributes, err);
    success = err == FileError::success;
}

// ---- helpers of the option values ---------------------------------------------------

_eUnion boxText(const _eSeq<wchar_t>& text) { return _eUnion(new _eStringBox(text)); }

// Every wrapper of a runtime string reports the string type as its own.
bool holdsText(const _eAnyBase* value) { return value != nullptr && value->typeId() == typeid(_eSeq<wchar_t>); }

// The type test must come first: the cast is unchecked. It goes to the common wrapper base because
// holdsText accepts every wrapper of a runtime string, not just the box that boxText makes.
_eSeq<wchar_t> unboxText(const _eAnyBase* value) {
    if (!holdsText(value)) return _eSeq<wchar_t>();
    return static_cast<const _eWrapperBase<_eSeq<wchar_t>>*>(value)->value;
}

}  // namespace qzrt
