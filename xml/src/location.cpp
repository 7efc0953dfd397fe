// File names and source positions.
#include "xml/Location.hpp"

#include <climits>

#include "cpp/Module.hpp"
#include "storage/Storage.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

namespace {

// Splits paths into directory, name and extension, and gives positions in such files a text, an
// order and equality. The FileName constructor does the splitting after FilePath::combine has
// resolved the path, and the other methods work on the parts it leaves. Those parts are joined
// without adding a separator, so a directory has to end in '/'. A Location pairs a file handle,
// which may be null, with a line and column, and asks the file for its share of a text or
// comparison. The two records here are registered by the first call of their accessors, so reach
// them through those.
_eModuleRecord fileNameRecord;
_eModuleRecord locationRecord;

// The class record of the storable base class, the parent of FileName's.
const _eClassDescriptor* storableRecord() {
    const FileName blank;
    // The qualified call bypasses virtual dispatch. A plain call would ask for FileName's own
    // descriptor, which names this function as the source of its parent.
    return blank._eStorable::typeDescriptor();
}

const _eSeq<wchar_t>& emptyText() {
    static const _eSeq<wchar_t> empty;
    return empty;
}

std::int32_t saturatedAdd(std::int32_t value, std::int64_t step) {
    const std::int64_t sum = static_cast<std::int64_t>(value) + step;
    // The sum is formed in 64 bits, so it can be compared with INT_MAX before it is narrowed. Only
    // the upper end is clamped, so a caller must not pass a sum below the 32-bit range.
    return sum > INT_MAX ? INT_MAX : static_cast<std::int32_t>(sum);
}

}  // namespace

_eModuleRecord* fileNameModuleRecord() {
    // The static registers the module once, on the first call; newForLoading is handed over to
    // make the blank object that load then fills.
    static const _eModuleRegistration registration(fileNameRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"FileName")}),
                                                   _eInstantiationTable(), &FileName::newForLoading);
    return &fileNameRecord;
}

_eModuleRecord* locationModuleRecord() {
    static const _eModuleRegistration registration(locationRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"Location")}),
                                                   _eInstantiationTable());
    return &locationRecord;
}

// ---- FileName -----------------------------------------------------------------

FileName::FileName(const _eSeq<wchar_t>& directoryText, const _eSeq<wchar_t>& path,
                   const _eSeq<wchar_t>& extensionText, Environment& environment) {
    // An empty path, or one that combine cannot resolve, leaves the members at their defaults.
    if (path.size() == 0) return;
    const _eHndl<FilePath> resolved = FilePath::combine(environment, directoryText, path);
    if (!resolved) return;
    directory = resolved->directory;
    const _eSeq<wchar_t>& last = resolved->name;
    // The last dot splits: "a.tar.gz" gives the name "a.tar" and the extension "gz". For
    // ".profile" the name is empty, so valid becomes false below.
    const int dot = last.lastIndexOf(L'.');
    if (dot < 0) {
        name = last;
    } else {
        name = last.take(dot);
        extension = last.drop(dot + 1);
    }
    // A given extension replaces the one found in the path and is passed without its dot, which
    // nameWithExtension adds. An empty one means that the path's own extension stays.
    if (extensionText.size() != 0) extension = extensionText;
    valid = name.size() != 0;
}

_eHndl<FileName> FileName::fromPath(const _eSeq<wchar_t>& path, Environment& environment) {
    return _eHndl<FileName>(new FileName(emptyText(), path, emptyText(), environment));
}

_eHndl<FileName> FileName::fromPathWithExtension(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& extensionText,
                                                 Environment& environment) {
    return _eHndl<FileName>(new FileName(emptyText(), path, extensionText, environment));
}

_eHndl<_eAny> FileName::newForLoading(std::int32_t classIndex) {
    if (classIndex != 0) {
        _eSeq<wchar_t> text = _eLiteral(L"no object of class index ");
        text.appendSeq(_eIntToString(classIndex));
        text.appendSeq(_eLiteral(L" of the FileName module can be made"));
        raiseStreamException(3, text);
    }
    return _eHndl<_eAny>(new FileName());
}

_eSeq<wchar_t> FileName::nameWithExtension() const {
    if (extension.size() == 0) return name;
    _eSeq<wchar_t> text = name;
    text.append(L'.');
    text.appendSeq(extension);
    return text;
}

_eSeq<wchar_t> FileName::fullPath() const { return directory.concat(nameWithExtension()); }

_eSeq<wchar_t> FileName::pathWithoutExtension() const { return directory.concat(name); }

_eHndl<FileName> FileName::withExtension(_eHndl<FileName> file, const _eSeq<wchar_t>& extensionText) {
    // The handle is made unique before the change, so other holders of the same FileName keep
    // their extension. A null handle is returned as null, and here an empty text does clear the
    // extension.
    file.makeUnique();
    if (file) file->extension = extensionText;
    return file;
}

_eSeq<wchar_t> FileName::relativeDirectory(const FileName& target, const FileName& base) {
    const _eSeq<wchar_t>& a = target.directory;
    const _eSeq<wchar_t>& b = base.directory;
    // The longest common prefix that ends at a folder boundary of a.
    const int limit = a.size() < b.size() ? a.size() : b.size();
    int common = 0;
    for (int i = 0; i < limit; ++i) {
        const wchar_t c = a.at(i);
        if (c != b.at(i)) break;
        // Moves only past a '/', so folders that merely begin alike, such as "/ab/" and "/ac/",
        // share just the leading "/".
        if (c == L'/') common = i + 1;
    }
    _eSeq<wchar_t> result;
    const _eSeq<wchar_t> up = _eLiteral(L"../");
    // One step up for each folder of the base below the common part. From base "/x/q/r/" to target
    // "/x/y/z/" the common part is "/x/", and the result is "../../y/z/".
    for (int i = common; i < b.size(); ++i)
        if (b.at(i) == L'/') result.appendSeq(up);
    result.appendSeq(a.drop(common));
    return result;
}

bool FileName::operator==(const FileName& other) const {
    return this == &other || (valid == other.valid && directory == other.directory && name == other.name &&
                              extension == other.extension);
}

int compareFileNames(const FileName& a, const FileName& b) {
    if (&a == &b) return _eRankSame;
    // Directory first, then name, then extension, so files of one folder sort together.
    int r = _eSeq<wchar_t>::compare(a.directory, b.directory);
    if (r != _eRankSame) return r;
    r = _eSeq<wchar_t>::compare(a.name, b.name);
    if (r != _eRankSame) return r;
    return _eSeq<wchar_t>::compare(a.extension, b.extension);
}

int FileName::compare(const _eAnyBase* other) const {
    const FileName* that = dynamic_cast<const FileName*>(other);
    if (that && that != this) {
        const int r = compareFileNames(*this, *that);
        if (r != _eRankSame) return r;
    }
    return _eAnyBase::compare(other);
}

bool FileName::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(FileName)) return false;
    return *this == static_cast<const FileName&>(*other);
}

const _eClassDescriptor* FileName::typeDescriptor() const {
    return _eDescriptorOf<FileName>(&FileName::staticTypeInfo, &storableRecord);
}

void FileName::store(_eStoreStream& stream) const { stream.writeStorableRef(*this, staticTypeInfo()); }

void FileName::storeFields(_eStoreStream& stream) const {
    _eLockGuard guard(&stream);
    // load reads the fields in this same order; change both together.
    storeValue(stream, directory);
    storeValue(stream, name);
    storeValue(stream, extension);
    storeValue(stream, valid);
}

void FileName::load(_eFillStream& stream) {
    _eLockGuard guard(&stream);
    // Everything is read into locals first, so a read that throws leaves the object as it was.
    _eSeq<wchar_t> dir, base, ext;
    bool isValid = false;
    loadValue(stream, dir);
    loadValue(stream, base);
    loadValue(stream, ext);
    loadValue(stream, isValid);
    directory = dir;
    name = base;
    extension = ext;
    valid = isValid;
}

// ---- Location -----------------------------------------------------------------

_eSeq<wchar_t> Location::positionText() const {
    _eSeq<wchar_t> text = _eLiteral(L"(");
    text.appendSeq(_eIntToString(line));
    text.append(L',');
    text.appendSeq(_eIntToString(column));
    text.append(L')');
    return text;
}

_eSeq<wchar_t> Location::text(bool shortName) const {
    // Without a file the line and column are left out as well.
    if (!file) return _eLiteral(L"<no file>");
    _eSeq<wchar_t> result = shortName ? file->nameWithExtension() : file->fullPath();
    result.append(L' ');
    result.appendSeq(positionText());
    return result;
}

std::int32_t Location::farTabStopAfter(std::int32_t column, int width) {
    const std::int64_t w = width < 1 ? 1 : width;
    const std::int64_t c = column;
    // Tab stops lie at 1, 1 + w, 1 + 2w and so on, and this is the distance from the last stop at
    // or before the column. With width 8, column 5 gives 12 % 8 = 4 and so 5 + 8 - 4 = 9; column
    // 9, itself a stop, gives 0 and so 17.
    std::int64_t remainder = (c + w - 1) % w;
    // In C++ the remainder of a negative number is not positive, so it is brought back into 0 to w
    // - 1.
    if (remainder < 0) remainder += w;
    return saturatedAdd(0, c + w - remainder);
}

bool Location::operator==(const Location& other) const {
    if (this == &other) return true;
    if (line != other.line || column != other.column) return false;
    // Two locations without a file are equal once line and column agree; one with and one without
    // never are.
    if (!file || !other.file) return !file && !other.file;
    return file->equals(other.file.get());
}

int compareLocations(const Location& a, const Location& b) {
    if (&a == &b) return _eRankSame;
    // A location without a file ranks before one with a file; if both lack it, line and column
    // decide.
    if (!a.file || !b.file) {
        if (a.file) return _eRankGreater;
        if (b.file) return _eRankLess;
    } else {
        const int r = a.file->compare(b.file.get());
        if (r != _eRankSame) return r;
    }
    if (a.line != b.line) return a.line < b.line ? _eRankLess : _eRankGreater;
    if (a.column != b.column) return a.column < b.column ? _eRankLess : _eRankGreater;
    return _eRankSame;
}

int Location::compare(const _eAnyBase* other) const {
    const Location* that = dynamic_cast<const Location*>(other);
    if (that && that != this) {
        const int r = compareLocations(*this, *that);
        if (r != _eRankSame) return r;
    }
    return _eAnyBase::compare(other);
}

bool Location::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(Location)) return false;
    return *this == static_cast<const Location&>(*other);
}

}  // namespace qzrt
