// Runtime-string conversion, the library's sets, Time, FilePath and FileStats.
#include <sys/stat.h>

#include "os/OsLib.hpp"
#include "os/TextUtils.hpp"

namespace qzrt {
namespace {

// A set of enumeration members from a bit set: the members in ascending
// order make up one leaf, which is already a valid ordered set.
template <class E>
_eSet<E> enumSetOf(unsigned bits, int memberCount) {
    // Both this array and the 32-bit shift below limit memberCount to 32; a larger enumeration
    // would need a wider bit type as well as more room here.
    E members[32];
    int n = 0;
    for (int i = 0; i < memberCount; ++i)
        if (bits & (1u << i)) members[n++] = static_cast<E>(i);
    // Bits at or above memberCount have been dropped by now, so the set can be empty even for
    // non-zero bits. With memberCount 3, bits 1011 binary give members 0 and 1, and bits 1000
    // binary give the empty set.
    if (n == 0) return _eSet<E>();
    const _eSeq<E> run(n, members);
    return _eSet<E>(typename _eSet<E>::Root(run.rootHandle()));
}

// The inverse of enumSetOf: member i becomes bit i, so a set of members 0 and 2 gives 5. The set
// is read by index through its root node, which an empty set never reaches because the loop does
// not run.
template <class E>
unsigned enumSetBits(const _eSet<E>& set, int memberCount) {
    unsigned bits = 0;
    const int n = set.size();
    for (int i = 0; i < n; ++i) {
        const int member = static_cast<int>(set.rootNode()->at(i));
        // The range test keeps the shift defined; a member outside 0..memberCount-1 is left out of
        // the result.
        if (member >= 0 && member < memberCount) bits |= 1u << member;
    }
    return bits;
}

}  // namespace

native::ModeBits fileModeBits(const FileMode& mode) { return enumSetBits(mode, FileModeType::memberCount); }

FileMode fileModeOf(native::ModeBits bits) { return enumSetOf<FileModeType::_eEnum>(bits, FileModeType::memberCount); }

bool fileModeHas(const FileMode& mode, FileModeType::_eEnum member) {
    return (fileModeBits(mode) & native::modeBit(member)) != 0;
}

FileMode fileModeWith(const FileMode& mode, FileModeType::_eEnum a, FileModeType::_eEnum b) {
    const native::ModeBits old = fileModeBits(mode);
    const native::ModeBits bits = old | native::modeBit(a) | native::modeBit(b);
    // When both members are already present the given set is returned and nothing is built.
    // Otherwise the set is rebuilt from its bits, which cannot carry a member outside the
    // enumeration's range.
    return bits == old ? mode : fileModeOf(bits);
}

native::AttributeBits attributeBits(const FileAttributes& attributes) {
    return enumSetBits(attributes, FileAttribute::memberCount);
}

FileAttributes attributesOf(native::AttributeBits bits) {
    return enumSetOf<FileAttribute::_eEnum>(bits, FileAttribute::memberCount);
}

FileAttributes attributesWith(const FileAttributes& attributes, FileAttribute::_eEnum member) {
    const native::AttributeBits old = attributeBits(attributes);
    const native::AttributeBits bits = old | native::attributeBit(member);
    return bits == old ? attributes : attributesOf(bits);
}

// ---- Time --------------------------------------------------------------------

Time::Time(int sec_, int min_, int hour_, int day_, int date_, int month_, int year_)
    : sec(sec_), min(min_), hour(hour_), day(day_), date(date_), month(month_), year(year_) {}

// The fields are taken over as they are, with no range check or normalising.
Time::Time(const native::TimeFields& f)
    : sec(f.sec), min(f.min), hour(f.hour), day(f.day), date(f.date), month(f.month), year(f.year) {}

native::TimeFields Time::fields() const {
    native::TimeFields f;
    f.sec = sec;
    f.min = min;
    f.hour = hour;
    f.day = day;
    f.date = date;
    f.month = month;
    f.year = year;
    return f;
}

// Compares field by field from the year down to the second, and the first difference decides: year
// 2024, month 1 ranks above year 2023, month 12 without the month being looked at. Neither pointer
// may be null unless both are.
int Time::order(const Time* a, const Time* b) {
    if (a == b) return _eRankSame;
    // Both arrays must list the fields in the same order, most significant first, and the loop
    // bound must match their length. Since day takes part, two times that differ only in day are
    // not the same.
    const int left[] = {a->year, a->month, a->date, a->day, a->hour, a->min, a->sec};
    const int right[] = {b->year, b->month, b->date, b->day, b->hour, b->min, b->sec};
    for (int i = 0; i < 7; ++i) {
        if (left[i] < right[i]) return _eRankLess;
        if (left[i] > right[i]) return _eRankGreater;
    }
    return _eRankSame;
}

// Only another object of exactly type Time is ranked by its fields. Null, the object itself and
// other types are left to the base class.
int Time::compare(const _eAnyBase* other) const {
    if (other && other != this && other->typeId() == typeid(Time)) {
        // Equal fields make equal Times.
        return order(this, static_cast<const Time*>(other));
    }
    return _eAny::compare(other);
}

bool Time::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    // The exact type test is what makes the cast below valid.
    if (!other || other->typeId() != typeid(Time)) return false;
    return equal(this, static_cast<const Time*>(other));
}

bool Time::equal(const Time* a, const Time* b) { return a == b || order(a, b) == _eRankSame; }

bool Time::isBefore(const Time* a, const Time* b) { return a->compare(b) == _eRankLess; }

// Any rank but greater counts, so two times with the same fields give true here and false in
// isBefore.
bool Time::isNotAfter(const Time* a, const Time* b) { return a->compare(b) != _eRankGreater; }

_eSeq<wchar_t> Time::toString() const { return runtimeString(native::timeText(fields())); }

// UTC fields in a new counted object, whereas nowLocal returns local fields by value. A Time does
// not record which of the two it holds, and order compares the bare fields, so the two kinds
// should not be mixed in a comparison.
_eHndl<Time> Time::now(Environment&) { return _eHndl<Time>(new Time(native::nowUtc())); }

Time Time::nowLocal(Environment&) { return Time(native::nowLocal()); }

// ---- FilePath ----------------------------------------------------------------

FilePath::FilePath(const _eSeq<wchar_t>& directory_, const _eSeq<wchar_t>& name_)
    : directory(directory_), name(name_) {}

bool FilePath::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(FilePath)) return false;
    return equal(this, static_cast<const FilePath*>(other));
}

// The parts are compared separately, so the place of the split matters: directory "a/" with name
// "b" differs from an empty directory with name "a/b", although toString gives the same text for
// both.
bool FilePath::equal(const FilePath* a, const FilePath* b) {
    return a == b || (a->directory == b->directory && a->name == b->name);
}

// No separator is inserted, so the directory part has to bring its own trailing one.
_eSeq<wchar_t> FilePath::toString() const { return runtimeString(stdWide(directory) + stdWide(name)); }

// Takes the last character of the directory, whatever it is, so "a/" gives '/'. Only an empty
// directory falls back to the platform's separator.
wchar_t FilePath::directorySeparator() const {
    const int n = directory.size();
    return n > 0 ? directory.rootNode()->at(n - 1) : native::separatorChar;
}

_eHndl<FilePath> FilePath::combine(Environment&, const _eSeq<wchar_t>& directoryText,
                                   const _eSeq<wchar_t>& nameText) {
    std::wstring dir, name;
    // When the two texts cannot be combined the caller gets a null handle, so the result must be
    // tested before use.
    if (!native::combinePath(stdWide(directoryText), stdWide(nameText), dir, name)) return _eHndl<FilePath>();
    return _eHndl<FilePath>(new FilePath(runtimeString(dir), runtimeString(name)));
}

FileError::_eEnum FilePath::makeDirectories(Environment&, const _eSeq<wchar_t>& path) {
    return native::makeDirectories(stdWide(path));
}

FileError::_eEnum FilePath::rename(Environment&, const _eSeq<wchar_t>& from, const _eSeq<wchar_t>& to,
                                   bool replace) {
    return native::renamePath(stdWide(from), stdWide(to), replace);
}

FileError::_eEnum FilePath::setTimes(Environment&, const _eSeq<wchar_t>& path, const _eHndl<Time>& modified,
                                     const _eHndl<Time>& accessed) {
    native::TimeFields m, a;
    if (modified) m = modified->fields();
    if (accessed) a = accessed->fields();
    // An absent time is passed as a null pointer, which keeps it distinct from a time whose fields
    // are merely defaults.
    return native::setTimes(stdWide(path), modified ? &m : nullptr, accessed ? &a : nullptr);
}

// Returns the text's length, not -1, when the character is not found. In "a/b" the search for '/'
// gives 1 from start 0 and 3 from start 2. A negative start counts as 0, and a start past the end
// also gives the length.
int FilePath::indexOfChar(const _eSeq<wchar_t>& text, wchar_t c, int start) {
    const int n = text.size();
    for (int i = start < 0 ? 0 : start; i < n; ++i)
        if (text.rootNode()->at(i) == c) return i;
    return n;
}

bool FilePath::exists(Environment&, const _eSeq<wchar_t>& path) {
    const std::wstring p = stdWide(path);
    // An unusable path counts as not existing and is not handed to the system query.
    return native::usablePath(p) && native::pathExists(p.c_str());
}

void FilePath::remove(Environment&, const _eSeq<wchar_t>& path, FileError::_eEnum& err) {
    const std::wstring p = stdWide(path);
    // An unusable path is reported as deleteError here, while setPermissions and ensureDirectory
    // report otherError.
    err = native::usablePath(p) ? native::removeFile(p.c_str()) : FileError::deleteError;
}

void FilePath::setPermissions(Environment&, const _eSeq<wchar_t>& path, const FileAttributes& attributes,
                              FileError::_eEnum& err) {
    const std::wstring p = stdWide(path);
    err = native::usablePath(p) ? native::setPermissions(p.c_str(), attributeBits(attributes)) : FileError::otherError;
}

void FilePath::ensureDirectory(const _eSeq<wchar_t>& path, FileError::_eEnum& err) {
    const std::wstring p = stdWide(path);
    err = native::usablePath(p) ? native::ensureDirectory(p.c_str()) : FileError::otherError;
}

void FilePath::ensureDirectoryChain(const _eSeq<wchar_t>& path, wchar_t separator, FileError::_eEnum& err) {
    err = native::ensureDirectoryChain(stdWide(path), separator);
}

wchar_t FilePath::separatorChar(Environment&) { return native::separatorChar; }

// ---- FileStats -----------------------------------------------------------------

FileStats::FileStats(const _eHndl<Time>& created_, const _eHndl<Time>& lastModified_,
                     const _eHndl<Time>& lastAccessed_, const FileAttributes& attributes_, int size_)
    : created(created_), lastModified(lastModified_), lastAccessed(lastAccessed_), attributes(attributes_),
      size(size_) {}

bool FileStats::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(FileStats)) return false;
    return equal(this, static_cast<const FileStats*>(other));
}

namespace {

bool sameTime(const _eHndl<Time>& a, const _eHndl<Time>& b) {
    // Two absent times are the same; an absent one differs from any present one. The test also
    // keeps null away from Time::equal.
    if (!a || !b) return !a && !b;
    return Time::equal(a.get(), b.get());
}

}  // namespace

bool FileStats::equal(const FileStats* a, const FileStats* b) {
    if (a == b) return true;
    // Set sizes are compared as well as bits because attributeBits leaves out members outside the
    // enumeration; two sets could have equal bits and still differ in size.
    return sameTime(a->created, b->created) && sameTime(a->lastModified, b->lastModified) &&
           sameTime(a->lastAccessed, b->lastAccessed) && a->attributes.size() == b->attributes.size() &&
           attributeBits(a->attributes) == attributeBits(b->attributes) && a->size == b->size;
}

_eSeq<wchar_t> FileStats::toString() const {
    const native::AttributeBits bits = attributeBits(attributes);
    std::wstring text = L"FileStats object represents a ";
    // A directory is described without its size, and this attribute is not repeated in the list at
    // the end.
    if (bits & native::attributeBit(FileAttribute::directory)) {
        text += L"directory";
    } else {
        text += L"file of size " + native::intText(size) + L" bytes";
    }
    // An absent time leaves its label followed by empty text.
    const auto timeText = [](const _eHndl<Time>& t) { return t ? native::timeText(t->fields()) : std::wstring(); };
    text += L", Created: " + timeText(created);
    text += L", Last-modified: " + timeText(lastModified);
    text += L", Last-accessed: " + timeText(lastAccessed);
    text += L", With attributes: ";
    bool first = true;
    // This list fixes the order of the names in the text, independent of the enumeration's own
    // order. An attribute added to the enumeration appears only if it is added here too.
    for (FileAttribute::_eEnum member : {FileAttribute::read, FileAttribute::write, FileAttribute::archive,
                                         FileAttribute::system, FileAttribute::hidden}) {
        if (!(bits & native::attributeBit(member))) continue;
        // The separator goes before each name but the first, so two attributes give one semicolon
        // and none trails.
        if (!first) text += L';';
        text += FileAttribute::name(member);
        first = false;
    }
    return runtimeString(text);
}

_eHndl<FileStats> FileStats::ofPath(Environment&, const _eSeq<wchar_t>& path, FileError::_eEnum& err) {
    native::StatInfo info;
    err = native::statPath(stdWide(path), info);
    // The info is used only after success; on failure the caller gets a null handle and the reason
    // in err.
    if (err != FileError::success) return _eHndl<FileStats>();
    return _eHndl<FileStats>(new FileStats(_eHndl<Time>(new Time(info.created)),
                                           _eHndl<Time>(new Time(info.lastModified)),
                                           _eHndl<Time>(new Time(info.lastAccessed)),
                                           attributesOf(info.attributes), info.size));
}

}  // namespace qzrt
