// The operating-system library as the model layer sees it: file paths,
// open files, file status, calendar times, the process environment, platform
// information and the string utilities, all in runtime values.
//
// Every operation takes the Environment first: it is the capability through
// which the model reaches the system.  File-system failures are FileError
// results, never exceptions.
#pragma once

#include <cstdio>
#include <string>

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"
#include "cpp/Module.hpp"
#include "cpp/Seq.hpp"
#include "cpp/Set.hpp"
#include "cpp/StdText.hpp"
#include "cpp/TypeInfo.hpp"
#include "os/Native.hpp"
#include "os/OsEnums.hpp"

namespace qzrt {

class Environment;
class Time;

// ---------------------------------------------------------------------------
// The library's sets.  Runtime strings convert to and from standard wide
// strings through stdWide and runtimeString (cpp/StdText.hpp).

// The open mode of a file: a set of FileModeType members.
using FileMode = _eSet<FileModeType::_eEnum>;
// The attributes of a file: a set of FileAttribute members.
using FileAttributes = _eSet<FileAttribute::_eEnum>;

native::ModeBits fileModeBits(const FileMode& mode);
FileMode fileModeOf(native::ModeBits bits);
bool fileModeHas(const FileMode& mode, FileModeType::_eEnum member);
// A copy of the mode with both members present.
FileMode fileModeWith(const FileMode& mode, FileModeType::_eEnum a, FileModeType::_eEnum b);

native::AttributeBits attributeBits(const FileAttributes& attributes);
FileAttributes attributesOf(native::AttributeBits bits);
// A copy of the set with the member present.
FileAttributes attributesWith(const FileAttributes& attributes, FileAttribute::_eEnum member);

// ---------------------------------------------------------------------------
// Calendar time, always a breakdown in UTC: month 1-12, full year, day =
// weekday with Sunday 0.

class Time : public _eStorable {
public:
    QZRT_ALLOCATED_CLASS(Time)

    // A blank Time, for the storage-stream loader to fill.
    Time() = default;
    Time(int sec, int min, int hour, int day, int date, int month, int year);
    explicit Time(const native::TimeFields& fields);
    Time(const Time&) = default;

    native::TimeFields fields() const;

    // By year, month, date, day, hour, min, sec; equal Times and other
    // classes fall back to the default order.
    int compare(const _eAnyBase* other) const override;
    _eAnyBase* clone() const override { return new Time(*this); }
    const std::type_info& typeId() const override { return typeid(Time); }
    bool equals(const _eAnyBase* other) const override;
    void store(_eStoreStream& stream) const override;
    void load(_eFillStream& stream) override;
    void storeFields(_eStoreStream& stream) const override;
    // Class 1 of the library's module, below the storable base class.
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    const _eClassDescriptor* typeDescriptor() const override;
    // "Year=2026;Month=12;Date=15;Day=2;Hour=6;Min=7;Sec=0"
    _eSeq<wchar_t> toString() const override;

    static bool equal(const Time* a, const Time* b);
    static bool isBefore(const Time* a, const Time* b);
    static bool isNotAfter(const Time* a, const Time* b);
    // 0 less, 1 equal, 2 greater, by the fields.
    static int order(const Time* a, const Time* b);

    // The current moment in UTC, and in local time.
    static _eHndl<Time> now(Environment& environment);
    static Time nowLocal(Environment& environment);

    int sec = 0;
    int min = 0;
    int hour = 0;
    int day = 0;
    int date = 0;
    int month = 0;
    int year = 0;
};

// ---------------------------------------------------------------------------
// Paths: an absolute, normalised path held as its directory (with the
// trailing '/') and its name.

class FilePath : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(FilePath)

    FilePath() = default;
    FilePath(const _eSeq<wchar_t>& directory, const _eSeq<wchar_t>& name);
    FilePath(const FilePath&) = default;

    _eAnyBase* clone() const override { return new FilePath(*this); }
    const std::type_info& typeId() const override { return typeid(FilePath); }
    // Class 0 of the library's module.
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    const _eClassDescriptor* typeDescriptor() const override;
    bool equals(const _eAnyBase* other) const override;
    // The directory followed by the name.
    _eSeq<wchar_t> toString() const override;
    // The last character of the directory ('/' for an empty directory).
    wchar_t directorySeparator() const;

    // The path of `nameText` taken relative to `directoryText` (empty: the
    // working directory), or null when the text is not a usable path.
    static _eHndl<FilePath> combine(Environment& environment, const _eSeq<wchar_t>& directoryText,
                                    const _eSeq<wchar_t>& nameText);
    static bool equal(const FilePath* a, const FilePath* b);
    // Creates the directory and its missing ancestors.
    static FileError::_eEnum makeDirectories(Environment& environment, const _eSeq<wchar_t>& path);
    // Moves a file; with replace an existing destination is replaced in one step.
    static FileError::_eEnum rename(Environment& environment, const _eSeq<wchar_t>& from,
                                    const _eSeq<wchar_t>& to, bool replace);
    // Sets the times that are given (null: that time stays).
    static FileError::_eEnum setTimes(Environment& environment, const _eSeq<wchar_t>& path,
                                      const _eHndl<Time>& modified, const _eHndl<Time>& accessed);
    // The first position at or after start holding c, else the text's length.
    static int indexOfChar(const _eSeq<wchar_t>& text, wchar_t c, int start);

    static bool exists(Environment& environment, const _eSeq<wchar_t>& path);
    static void remove(Environment& environment, const _eSeq<wchar_t>& path, FileError::_eEnum& err);
    // Makes the file writable (write in the set) or read-only.
    static void setPermissions(Environment& environment, const _eSeq<wchar_t>& path,
                               const FileAttributes& attributes, FileError::_eEnum& err);
    static void ensureDirectory(const _eSeq<wchar_t>& path, FileError::_eEnum& err);
    static void ensureDirectoryChain(const _eSeq<wchar_t>& path, wchar_t separator, FileError::_eEnum& err);
    static wchar_t separatorChar(Environment& environment);

    _eSeq<wchar_t> directory;
    _eSeq<wchar_t> name;
};

// ---------------------------------------------------------------------------
// Open files.  Dropping the last reference does not close the stream; clones
// share it.

class FileRef : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(FileRef)

    FileRef(std::FILE* file, bool writable);
    FileRef(const FileRef&) = default;

    _eAnyBase* clone() const override { return new FileRef(*this); }
    const std::type_info& typeId() const override { return typeid(FileRef); }
    // The built-in type of code 21.
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    const _eClassDescriptor* typeDescriptor() const override;
    // Two FileRefs on the same stream are equal.
    bool equals(const _eAnyBase* other) const override;

    static const FileMode& modeRead();
    static const FileMode& modeCreate();
    static const FileMode& modeAppend();
    static const FileMode& modeReadText();
    static const FileMode& modeCreateText();
    static const FileMode& modeAppendText();
    static const FileMode& modeNone();

    // Null with err set when the file cannot be opened.
    static _eHndl<FileRef> open(Environment& environment, const _eSeq<wchar_t>& path, const FileMode& mode,
                                FileError::_eEnum& err);
    static FileError::_eEnum tell(Environment& environment, FileRef& file, int& position);

    static void readBytes(Environment& environment, FileRef& file, _eSeq<unsigned char>& bytes, int count,
                          FileError::_eEnum& err);
    static void readWideChars(Environment& environment, FileRef& file, _eSeq<wchar_t>& text, int count,
                              FileError::_eEnum& err);
    static void readTextLine(Environment& environment, FileRef& file, _eSeq<wchar_t>& line, FileError::_eEnum& err);

    static void close(Environment& environment, FileRef& file, FileError::_eEnum& err);
    static void flush(Environment& environment, FileRef& file, FileError::_eEnum& err);
    static void size(Environment& environment, FileRef& file, int& size, FileError::_eEnum& err);
    static FileError::_eEnum seekToEnd(Environment& environment, FileRef& file, FileError::_eEnum& err);
    static FileError::_eEnum seekTo(Environment& environment, FileRef& file, int offset, FileError::_eEnum& err);
    static FileError::_eEnum rewind(Environment& environment, FileRef& file, FileError::_eEnum& err);

    static void readChar(Environment& environment, FileRef& file, unsigned char& byte, FileError::_eEnum& err);
    static void readByte(Environment& environment, FileRef& file, int& value, FileError::_eEnum& err);
    static void readInt(Environment& environment, FileRef& file, int& value, int n, FileError::_eEnum& err);
    static void readReal(Environment& environment, FileRef& file, double& value, FileError::_eEnum& err);
    static void readRawInt(Environment& environment, FileRef& file, int& value, FileError::_eEnum& err);
    static void writeChar(Environment& environment, FileRef& file, unsigned char byte, FileError::_eEnum& err);
    static void writeCharCode(Environment& environment, FileRef& file, int code, FileError::_eEnum& err);
    static void writeInt(Environment& environment, FileRef& file, int value, int n, FileError::_eEnum& err);
    static void writeReal(Environment& environment, FileRef& file, double value, FileError::_eEnum& err);
    static void writeRawInt(Environment& environment, FileRef& file, int value, FileError::_eEnum& err);
    static void writeBytes(Environment& environment, FileRef& file, const _eSeq<unsigned char>& bytes,
                           FileError::_eEnum& err);
    static void writeString(Environment& environment, FileRef& file, const _eSeq<wchar_t>& text,
                            FileError::_eEnum& err);

    // The stream, its writable flag and the direction flag.
    native::FileHandle handle;
};

// ---------------------------------------------------------------------------
// File status.

class FileStats : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(FileStats)

    FileStats(const _eHndl<Time>& created, const _eHndl<Time>& lastModified, const _eHndl<Time>& lastAccessed,
              const FileAttributes& attributes, int size);
    FileStats(const FileStats&) = default;

    _eAnyBase* clone() const override { return new FileStats(*this); }
    const std::type_info& typeId() const override { return typeid(FileStats); }
    // Class 9 of the library's module.
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    const _eClassDescriptor* typeDescriptor() const override;
    bool equals(const _eAnyBase* other) const override;
    _eSeq<wchar_t> toString() const override;

    // Null with err set when the status cannot be read.
    static _eHndl<FileStats> ofPath(Environment& environment, const _eSeq<wchar_t>& path, FileError::_eEnum& err);
    static bool equal(const FileStats* a, const FileStats* b);

    _eHndl<Time> created;       // status change
    _eHndl<Time> lastModified;
    _eHndl<Time> lastAccessed;
    FileAttributes attributes;
    int size = 0;
};

// ---------------------------------------------------------------------------
// The process environment.

class Environment : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(Environment)

    // Resolves the program's directory from its path (made absolute against
    // the working directory); "<error>" when that fails.
    explicit Environment(const wchar_t* programPath);
    Environment(const Environment&) = default;

    _eAnyBase* clone() const override { return new Environment(*this); }
    const std::type_info& typeId() const override { return typeid(Environment); }
    // The built-in type of code 19.
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    const _eClassDescriptor* typeDescriptor() const override;
    // Every Environment equals every other.
    bool equals(const _eAnyBase* other) const override;

    // False when the variable is not set.
    bool getVariable(const _eSeq<wchar_t>& name, _eSeq<wchar_t>& value) const;
    // The working directory ending in '/'; false when it cannot be read.
    bool currentDirectory(_eSeq<wchar_t>& directory) const;
    // The program's directory with its trailing '/', or "<error>".
    _eSeq<wchar_t> programDirectory() const { return programDir; }
    // One line of standard input without its line end.
    FileError::_eEnum readConsoleLine(_eSeq<wchar_t>& line);
    // The code-generation target this library serves: "c++".
    static _eSeq<wchar_t> targetLanguage();

    // A new Environment with this one's program directory and no streams:
    // the environment the standard streams hold.  A stream holding the
    // Environment that holds it would keep both alive for ever.  The streams
    // themselves belong to the storage layer (standardInput and its siblings
    // in storage/ByteStreams.hpp).
    _eHndl<Environment> withoutStreams() const;

    // The standard streams, empty until requested.  Held as their root class:
    // the stream classes belong to the storage layer above this library, whose
    // standardInput/standardOutput/standardError fill them.
    _eHndl<_eAny> standardInputStream;
    _eHndl<_eAny> standardOutputStream;
    _eHndl<_eAny> standardErrorStream;

private:
    _eSeq<wchar_t> programDir;
};

// Further set-up of the environment on this platform (nothing here).
void platformStartHook();

// Registers the library's module (its type table, in the record that
// osLibraryModuleRecord names) with its object factory: the storage stream's
// loader asks it for blank Times, OsInfos and enumeration wrappers by class
// index.  Runs at the library's start-up (os/Startup.hpp) and when a storage
// stream is made; calling it again changes nothing.
void _eRegisterOsLibraryModule();

// ---------------------------------------------------------------------------
// Platform information.

class OsInfo : public _eStorable {
public:
    QZRT_ALLOCATED_CLASS(OsInfo)

    // A blank OsInfo, for the storage-stream loader to fill.
    OsInfo() = default;
    OsInfo(OsType::_eEnum osType, int majorVersion, int minorVersion, int servicePackMajor = 0,
           int servicePackMinor = 0);
    OsInfo(const OsInfo&) = default;

    _eAnyBase* clone() const override { return new OsInfo(*this); }
    const std::type_info& typeId() const override { return typeid(OsInfo); }
    bool equals(const _eAnyBase* other) const override;
    void store(_eStoreStream& stream) const override;
    void load(_eFillStream& stream) override;
    void storeFields(_eStoreStream& stream) const override;
    // Class 6 of the library's module, below the storable base class.
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    const _eClassDescriptor* typeDescriptor() const override;
    // "linux 0.0 SP0.0"
    _eSeq<wchar_t> toString() const override;

    static bool equal(const OsInfo* a, const OsInfo* b);
    // The running system: linux 0.0, service pack 0.0.
    static _eHndl<OsInfo> current(Environment& environment);

    OsType::_eEnum osType = OsType::unknown;
    int majorVersion = 0;
    int minorVersion = 0;
    int servicePackMajor = 0;
    int servicePackMinor = 0;
};

// The pieces of a text between its dots, each the value of its leading digits.
_eSeq<int> versionNumbers(const _eSeq<wchar_t>& text);

// ---------------------------------------------------------------------------
// System services.

void changeDirectory(Environment& environment, const _eSeq<wchar_t>& path, FileError::_eEnum& err);
void writeConsole(Environment& environment, const _eSeq<wchar_t>& text);
void writeConsoleError(Environment& environment, const _eSeq<wchar_t>& text);
void putConsoleChar(Environment& environment, int code);

long readClock(Environment& environment);
long clocksPerSecond(Environment& environment);
// Back to the normal priority; false when the system refuses.
bool setProcessPriority(Environment& environment, int level);
// Version numbers of a file: always 0, 0, 0, 0 on this platform.
_eSeq<int> getFileVersion(Environment& environment, const _eSeq<wchar_t>& path);

void startProfiling(Environment& environment);
void writeProfileReport(Environment& environment, FileRef& file, FileError::_eEnum& err);

void setDebugSwitch(Environment& environment, DebugType::_eEnum member, bool on);
void enableDebugSwitch(Environment& environment, DebugType::_eEnum member);
void disableDebugSwitch(Environment& environment, DebugType::_eEnum member);
void setDebugSwitches(Environment& environment, const _eSet<DebugType::_eEnum>& members, bool on);
void enableDebugSwitches(Environment& environment, const _eSet<DebugType::_eEnum>& members);
void disableDebugSwitches(Environment& environment, const _eSet<DebugType::_eEnum>& members);
void setDebugValue(Environment& environment, int value);
int memoryInUse(Environment& environment);
// The type information of the native support type (built-in code 22); built
// anew on every call, the newest kept.
_eHndl<_eInstblTypeInfo> typeInfoOfLowLevelSupport();

// The decimal text of value at the cursor, as copyWideToBuffer appends text.
void appendIntToBuffer(wchar_t*& cursor, int value, std::size_t& remaining);

// ---------------------------------------------------------------------------
// String utilities.

// The module "StringUtils" (class 0 StringUtils; the class has no instances),
// registered at the library's start-up.
_eModuleRecord* stringUtilsModuleRecord() noexcept;
void _eRegisterStringUtilsModule();

class StringUtils {
public:
    StringUtils() = delete;

    // Class 0 of the module, built once.
    static _eTypeInfoHndl staticTypeInfo();

    static bool charsEqualIgnoreCase(wchar_t a, wchar_t b);
    // False when b is shorter than a.
    static bool prefixEqualsIgnoreCase(const _eSeq<wchar_t>& a, const _eSeq<wchar_t>& b);
    static bool equalsIgnoreCase(const _eSeq<wchar_t>& a, const _eSeq<wchar_t>& b);
    static _eSeq<wchar_t> toUpperCase(const _eSeq<wchar_t>& text);
    static _eSeq<wchar_t> toLowerCase(const _eSeq<wchar_t>& text);
    static _eSeq<wchar_t> removeChar(const _eSeq<wchar_t>& text, wchar_t c);
    static _eSeq<wchar_t> padRight(const _eSeq<wchar_t>& text, int width);
    static _eSeq<wchar_t> padIntRight(int value, int width);
    static _eSeq<wchar_t> padBoolRight(bool value, int width);
    static _eSeq<wchar_t> padNumber(int value, int width);
    static _eSeq<wchar_t> ordinalSuffix(int n);
    static _eSeq<wchar_t> toHex(int n);
    static _eSeq<wchar_t> versionText(Environment& environment);
    static _eSeq<wchar_t> formatDateTime(const Time& time);
    static _eSeq<wchar_t> formatDateTimeShort(const Time& time);
};

}  // namespace qzrt
