// The process environment, platform information and the system services.
#include <cstdlib>

#include "cpp/Native.hpp"
#include "cpp/Profile.hpp"
#include "os/OsLib.hpp"
#include "os/TextUtils.hpp"

namespace qzrt {
namespace {

// The length is passed beside the pointer because data() of an empty vector may be null.
_eSeq<int> intSeq(const std::vector<int>& v) { return _eSeq<int>(static_cast<int>(v.size()), v.data()); }

template <class E>
void setEachSwitch(const _eSet<E>& members, bool on) {
    const int n = members.size();
    // Each member's numeric value serves as the switch number. Switches that are not in the set
    // keep their state, and an empty set changes nothing.
    for (int i = 0; i < n; ++i) qzrt::setDebugSwitch(static_cast<unsigned>(members.rootNode()->at(i)), on);
}

}  // namespace

// ---- Environment ---------------------------------------------------------------

Environment::Environment(const wchar_t* programPath) {
    std::wstring dir, name;
    // A null path is treated as an empty one. If combinePath fails, construction still succeeds
    // and programDir holds the text "<error>", so users of programDir cannot assume it is a real
    // directory. The name part is dropped.
    programDir = native::combinePath(L"", programPath ? programPath : L"", dir, name) ? runtimeString(dir)
                                                                                      : runtimeString(L"<error>");
    platformStartHook();
}

bool Environment::equals(const _eAnyBase* other) const {
    // Only the exact type is compared, not the contents: two Environment objects with different
    // directories or streams are equal. A null pointer gives false.
    return other == this || (other && other->typeId() == typeid(Environment));
}

bool Environment::getVariable(const _eSeq<wchar_t>& name, _eSeq<wchar_t>& value) const {
    std::string bytes;
    const std::wstring wide = stdWide(name);
    // A name that fails either check is reported like an unset variable, without a lookup. On each
    // false return value keeps what it held.
    if (!native::usablePath(wide) || !native::toMultibyte(wide, bytes)) return false;
    const char* found = std::getenv(bytes.c_str());
    // A variable that is set but empty is found: getenv then returns a pointer to an empty text,
    // and the result is true.
    if (!found) return false;
    // The text is converted at once because getenv's storage belongs to the environment and may
    // change with it. Bytes that are not text in the locale survive as kept bytes.
    value = runtimeString(native::toWide(found));
    return true;
}

bool Environment::currentDirectory(_eSeq<wchar_t>& directory) const {
    std::wstring text;
    if (!native::workingDirectory(text)) return false;
    // Callers can append a file name directly: "/home/u" becomes "/home/u/", while the root "/"
    // stays as it is. back() needs a non-empty text, so workingDirectory must not report success
    // with an empty one.
    if (text.back() != L'/') text.push_back(L'/');
    directory = runtimeString(text);
    return true;
}

FileError::_eEnum Environment::readConsoleLine(_eSeq<wchar_t>& line) {
    std::wstring text;
    const FileError::_eEnum err = native::readConsoleLine(text);
    // The line is replaced even when reading fails, so the caller must look at the returned error
    // before using it.
    line = runtimeString(text);
    return err;
}

_eSeq<wchar_t> Environment::targetLanguage() { return runtimeString(L"c++"); }

_eHndl<Environment> Environment::withoutStreams() const {
    // The streams are cleared on a copy, so this object keeps its own. Code given the result must
    // expect null stream members.
    Environment* bare = new Environment(*this);
    bare->standardInputStream = nullptr;
    bare->standardOutputStream = nullptr;
    bare->standardErrorStream = nullptr;
    return _eHndl<Environment>(bare);
}

void platformStartHook() {}

// ---- OsInfo --------------------------------------------------------------------

OsInfo::OsInfo(OsType::_eEnum osType_, int majorVersion_, int minorVersion_, int servicePackMajor_,
               int servicePackMinor_)
    : osType(osType_), majorVersion(majorVersion_), minorVersion(minorVersion_),
      servicePackMajor(servicePackMajor_), servicePackMinor(servicePackMinor_) {}

bool OsInfo::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    // The exact type test makes the static_cast below valid and comes after the null test it
    // depends on.
    if (!other || other->typeId() != typeid(OsInfo)) return false;
    return equal(this, static_cast<const OsInfo*>(other));
}

bool OsInfo::equal(const OsInfo* a, const OsInfo* b) {
    // Identical pointers are settled first, so two nulls are equal; a single null would be
    // dereferenced, and callers must rule it out as equals does.
    return a == b || (a->osType == b->osType && a->majorVersion == b->majorVersion &&
                      a->minorVersion == b->minorVersion && a->servicePackMajor == b->servicePackMajor &&
                      a->servicePackMinor == b->servicePackMinor);
}

_eSeq<wchar_t> OsInfo::toString() const {
    // name may give null, and building a std::wstring from null is undefined, hence the "?".
    // Version 5.1 with service pack 2.0 reads as the type name followed by " 5.1 SP2.0".
    const wchar_t* typeName = OsType::name(osType);
    return runtimeString(std::wstring(typeName ? typeName : L"?") + L" " + native::intText(majorVersion) + L"." +
                         native::intText(minorVersion) + L" SP" + native::intText(servicePackMajor) + L"." +
                         native::intText(servicePackMinor));
}

// Nothing is asked of the system: the type is fixed and the zeros are constants, so the version
// numbers must not be used to tell systems apart.
_eHndl<OsInfo> OsInfo::current(Environment&) { return _eHndl<OsInfo>(new OsInfo(OsType::linux, 0, 0, 0, 0)); }

// Pieces are cut at the dots and read up to their first non-digit, so "10.2b" gives 10 and 2.
_eSeq<int> versionNumbers(const _eSeq<wchar_t>& text) { return intSeq(native::versionNumbers(stdWide(text))); }

// ---- System services -------------------------------------------------------------

void changeDirectory(Environment&, const _eSeq<wchar_t>& path, FileError::_eEnum& err) {
    const std::wstring p = stdWide(path);
    // A path that usablePath refuses never reaches the system and gives otherError. p is a named
    // copy, so the pointer from c_str stays valid during the call.
    err = native::usablePath(p) ? native::changeDirectory(p.c_str()) : FileError::otherError;
}

void writeConsole(Environment&, const _eSeq<wchar_t>& text) {
    const std::wstring t = stdWide(text);
    // The length goes along with the pointer, so the text need not end at its first null
    // character.
    native::writeConsole(t.data(), t.size());
}

void writeConsoleError(Environment&, const _eSeq<wchar_t>& text) {
    const std::wstring t = stdWide(text);
    native::writeConsoleError(t.data(), t.size());
}

void putConsoleChar(Environment&, int code) { native::putConsoleChar(code); }

long readClock(Environment&) { return native::readClock(); }

long clocksPerSecond(Environment&) { return native::clocksPerSecond(); }

bool setProcessPriority(Environment&, int level) { return native::setProcessPriority(level); }

_eSeq<int> getFileVersion(Environment&, const _eSeq<wchar_t>& path) {
    // The temporary from stdWide lives until the whole expression is done, so its c_str pointer is
    // valid throughout the call.
    return intSeq(native::getFileVersion(stdWide(path).c_str()));
}

// The call without arguments picks the overload that takes no Environment, so this is not a
// recursion. The other forwarding functions here rely on the same distinction.
void startProfiling(Environment&) { qzrt::startProfiling(); }

void writeProfileReport(Environment&, FileRef& file, FileError::_eEnum& err) {
    // The report is written straight to the underlying file of the handle, so the handle is
    // prepared for writing first. Any non-zero result then becomes writeError.
    native::prepareWrite(file.handle);
    err = qzrt::writeProfileReport(file.handle.file) == 0 ? FileError::success : FileError::writeError;
}

void setDebugSwitch(Environment&, DebugType::_eEnum member, bool on) {
    // The cast to unsigned selects the overload taking a switch number; the enumerator's value is
    // that number.
    qzrt::setDebugSwitch(static_cast<unsigned>(member), on);
}

void enableDebugSwitch(Environment& environment, DebugType::_eEnum member) {
    setDebugSwitch(environment, member, true);
}

void disableDebugSwitch(Environment& environment, DebugType::_eEnum member) {
    setDebugSwitch(environment, member, false);
}

void setDebugSwitches(Environment&, const _eSet<DebugType::_eEnum>& members, bool on) { setEachSwitch(members, on); }

void enableDebugSwitches(Environment&, const _eSet<DebugType::_eEnum>& members) { setEachSwitch(members, true); }

void disableDebugSwitches(Environment&, const _eSet<DebugType::_eEnum>& members) { setEachSwitch(members, false); }

void setDebugValue(Environment&, int value) { qzrt::setDebugValue(value); }

int memoryInUse(Environment&) { return qzrt::memoryInUse(); }

void appendIntToBuffer(wchar_t*& cursor, int value, std::size_t& remaining) {
    // The temporary text outlives the call. cursor and remaining are the caller's own variables,
    // handed on so that successive appends can share one buffer.
    copyWideToBuffer(cursor, native::intText(value).c_str(), remaining);
}

// ---- String utilities --------------------------------------------------------------

bool StringUtils::charsEqualIgnoreCase(wchar_t a, wchar_t b) { return native::charsEqualIgnoreCase(a, b); }

bool StringUtils::prefixEqualsIgnoreCase(const _eSeq<wchar_t>& a, const _eSeq<wchar_t>& b) {
    // The order of arguments matters: a is the prefix. "ab" and "ABc" give true, the reverse
    // false.
    return native::prefixEqualsIgnoreCase(stdWide(a), stdWide(b));
}

bool StringUtils::equalsIgnoreCase(const _eSeq<wchar_t>& a, const _eSeq<wchar_t>& b) {
    // Comparing the sizes first spares two conversions when the lengths differ.
    return a.size() == b.size() && native::equalsIgnoreCase(stdWide(a), stdWide(b));
}

_eSeq<wchar_t> StringUtils::toUpperCase(const _eSeq<wchar_t>& text) {
    return runtimeString(native::toUpperCase(stdWide(text)));
}

_eSeq<wchar_t> StringUtils::toLowerCase(const _eSeq<wchar_t>& text) {
    return runtimeString(native::toLowerCase(stdWide(text)));
}

_eSeq<wchar_t> StringUtils::removeChar(const _eSeq<wchar_t>& text, wchar_t c) {
    return runtimeString(native::removeChar(stdWide(text), c));
}

_eSeq<wchar_t> StringUtils::padRight(const _eSeq<wchar_t>& text, int width) {
    return runtimeString(native::padRight(stdWide(text), width));
}

_eSeq<wchar_t> StringUtils::padIntRight(int value, int width) { return runtimeString(native::padIntRight(value, width)); }

_eSeq<wchar_t> StringUtils::padBoolRight(bool value, int width) {
    return runtimeString(native::padBoolRight(value, width));
}

// Zeros also go in front of a sign: -5 at width 4 gives "00-5".
_eSeq<wchar_t> StringUtils::padNumber(int value, int width) { return runtimeString(native::padNumber(value, width)); }

_eSeq<wchar_t> StringUtils::ordinalSuffix(int n) { return runtimeString(native::ordinalSuffix(n)); }

_eSeq<wchar_t> StringUtils::toHex(int n) { return runtimeString(native::toHex(n)); }

_eSeq<wchar_t> StringUtils::versionText(Environment& environment) {
    const _eSeq<int> numbers = getFileVersion(environment, _eSeq<wchar_t>());
    std::vector<int> v;
    // The numbers are copied into a vector because native::versionText takes one. 6, 1, 0, 0 would
    // give "6.01", as zeros at the end are dropped.
    for (int i = 0; i < numbers.size(); ++i) v.push_back(numbers.rootNode()->at(i));
    return runtimeString(native::versionText(v));
}

_eSeq<wchar_t> StringUtils::formatDateTime(const Time& time) {
    return runtimeString(native::formatDateTime(time.fields()));
}

_eSeq<wchar_t> StringUtils::formatDateTimeShort(const Time& time) {
    return runtimeString(native::formatDateTimeShort(time.fields()));
}

}  // namespace qzrt
