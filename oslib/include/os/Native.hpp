// Native layer of the operating-system library: C stdio streams and POSIX
// calls behind plain C++ types.  The runtime-valued classes (FileRef,
// FilePath, FileStats, Time, Environment) are thin shells over these.
//
// No function here throws for a system failure: results are FileError
// ordinals, 0 (success) when the call worked.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "os/OsEnums.hpp"

struct stat;

namespace qzrt {
namespace native {

using Err = FileError::_eEnum;

// ---------------------------------------------------------------------------
// Text conversion between wide text and the locale's multibyte encoding.
//
// Bytes that do not form a character of the locale are read as the characters
// U+DC80..U+DCFF (one per byte), and those characters are written back as the
// bytes they stand for; so a name that came from the system goes back to it
// unchanged whatever the locale.
//
// Where the locale's codeset is ASCII (the C and POSIX locales, as in a
// container or an ssh session without LANG), texts are taken as UTF-8, as
// the toolkit takes file names there: ASCII texts are the same either way,
// and a name outside ASCII works instead of failing.  Any other locale's own
// encoding is used.

// Multibyte text to wide text; never fails.
std::wstring toWide(const char* text, std::size_t length);
std::wstring toWide(const char* text);
std::wstring toWide(const std::string& text);

// Wide text to multibyte text.  False, with `out` cleared, when a character
// has no form in the locale.
bool toMultibyte(const wchar_t* text, std::size_t length, std::string& out);
bool toMultibyte(const std::wstring& text, std::string& out);

// Whether the locale's codeset (nl_langinfo(CODESET) of the C library's
// current locale) is ASCII, so that texts are taken as UTF-8.
bool asciiLocale();

// Whether the character is one of U+DC80..U+DCFF, which stand for a byte
// that is not text in the locale, and the byte it stands for.
bool isKeptByte(wchar_t c);
unsigned char keptByte(wchar_t c);

// Sets the C library's character locale from the environment (LANG, LC_ALL,
// LC_CTYPE); the process entry calls it before it converts the arguments.
// Number formatting stays in the "C" locale.
void useUserLocale();

// Writes wide text to a byte stream in the locale's encoding (characters
// without a form there become '?'); false when the write fails.
bool writeText(std::FILE* file, const wchar_t* text, std::size_t length);
bool writeText(std::FILE* file, const std::wstring& text);

// ---------------------------------------------------------------------------
// The FileError of a failed system call, from its errno.

enum class SystemCall { open, remove, changeDirectory, setPermissions, makeDirectory, rename, setTimes, status };
Err errorOf(SystemCall call, int error);

// ---------------------------------------------------------------------------
// Open files.

// The stream of a FileRef with its direction flag.  Before a read that
// follows a write, and before a write that follows a read, the stream is
// repositioned where it stands (fseek(file, 0, SEEK_CUR)), as the C library
// requires between output and input on one stream.
struct FileHandle {
    std::FILE* file = nullptr;
    bool writable = false;        // opened with create or append
    bool lastOpWasWrite = false;  // starts equal to writable
};

void prepareRead(FileHandle& f);
void prepareWrite(FileHandle& f);

// A FileMode as bits: 1 << FileModeType member.
using ModeBits = unsigned;
constexpr ModeBits modeBit(FileModeType::_eEnum member) { return 1u << member; }

// The fopen mode for a FileMode and whether the file exists (which is only
// asked when the mode has append).
const char* openModeText(ModeBits mode, bool exists);

// Opens `path` (used as it is, not made absolute).  With append on an existing
// file the stream is positioned at its end.
Err openFile(const wchar_t* path, ModeBits mode, FileHandle& out);

// Read failure after a short read: endOfFile, attribError (EBADF: not open
// for reading) or readError.
Err readFailure(std::FILE* file);

Err tell(FileHandle& f, int& position);
Err closeFile(FileHandle& f);
Err flushFile(FileHandle& f);
Err fileSize(FileHandle& f, int& size);
Err seekToEnd(FileHandle& f);
Err seekTo(FileHandle& f, int offset);
Err rewindFile(FileHandle& f);

// Up to `count` bytes; `out` always receives what was read.  A negative count
// reads nothing and gives readError.
Err readBytes(FileHandle& f, int count, std::vector<unsigned char>& out);
// Up to `count` 32-bit character units in the machine's byte order.
Err readWideChars(FileHandle& f, int count, std::wstring& out);
// One line with its '\n' (the last line of a file may lack it), of any length.
Err readTextLine(FileHandle& f, std::wstring& line);

Err readChar(FileHandle& f, unsigned char& byte);
Err readByte(FileHandle& f, int& value);
// An n-byte big-endian integer (n >= 1); for n above 8 only the last 8 bytes
// are read.  The first byte read carries the sign.
Err readInt(FileHandle& f, int& value, int n);
// A double stored least significant byte first.
Err readReal(FileHandle& f, double& value);
Err readRawInt(FileHandle& f, int& value);

Err writeChar(FileHandle& f, unsigned char byte);
Err writeCharCode(FileHandle& f, int code);
// n bytes, big-endian; above 4 bytes the leading ones are sign fill.
Err writeInt(FileHandle& f, int value, int n);
Err writeReal(FileHandle& f, double value);
Err writeRawInt(FileHandle& f, int value);
Err writeBytes(FileHandle& f, const unsigned char* bytes, std::size_t count);
// The text in the locale's encoding; writeError when a character has no form there.
Err writeString(FileHandle& f, const wchar_t* text, std::size_t length);

// The n-byte layout of writeInt (n >= 1) into buffer[0..n).
void encodeIntBytes(int value, int n, unsigned char* buffer);
// The value readInt gives for these n bytes.
int decodeIntBytes(const unsigned char* bytes, int n);

// Console output.
void writeConsole(const wchar_t* text, std::size_t length);
void writeConsoleError(const wchar_t* text, std::size_t length);
void putConsoleChar(int code);
// One line from standard input without its "\n" or "\r\n".
Err readConsoleLine(std::wstring& line);

// ---------------------------------------------------------------------------
// Path calls.

// False for a text that holds a NUL character (it would name another file).
bool usablePath(const std::wstring& path);

// Each of these converts the wide path to the locale's encoding and calls
// the POSIX function; a path that cannot be converted fails with EILSEQ.
int wideMkdir(const wchar_t* path, unsigned mode);
int wideChmod(const wchar_t* path, unsigned mode);
int wideChdir(const wchar_t* path);
int wideUtimens(const wchar_t* path, const struct timespec times[2]);
int wideStat(const wchar_t* path, struct stat* record);
int wideAccess(const wchar_t* path, int mode);
int wideUnlink(const wchar_t* path);
int wideRename(const wchar_t* from, const wchar_t* to);
std::FILE* wideFopen(const wchar_t* path, const char* mode);
// The working directory in a buffer of `size` wide characters, or null when
// it cannot be read or does not fit.
wchar_t* wideGetcwd(wchar_t* buffer, std::size_t size);

bool pathExists(const wchar_t* path);
Err removeFile(const wchar_t* path);
Err changeDirectory(const wchar_t* path);

// FileAttribute members as bits: 1 << member.
using AttributeBits = unsigned;
constexpr AttributeBits attributeBit(FileAttribute::_eEnum member) { return 1u << member; }

// Makes a file writable or read-only: with `write` in the set the write bits
// that the umask allows are set, without it every write bit is cleared; all
// other mode bits stay as they are.
Err setPermissions(const wchar_t* path, AttributeBits attributes);
// The mode setPermissions gives a file whose mode is `current`.
unsigned permissionMode(unsigned current, AttributeBits attributes, unsigned umaskBits);

// Makes sure `path` is a directory, creating it (0777 less the umask) when missing.
Err ensureDirectory(const wchar_t* path);
// Makes sure every directory along an absolute path exists, outermost first.
Err ensureDirectoryChain(const std::wstring& path, wchar_t separator);

// ---------------------------------------------------------------------------
// Paths as texts.
//
// The limits are the system's, counted in the bytes the system gets (the
// locale's encoding): a path of at most maxPathBytes bytes, each of its
// parts at most as long as the file system allows for a name.  A project
// file or a storage stream holds longer texts than these without trouble,
// so no tighter limit is set on names.

constexpr wchar_t separatorChar = L'/';
// Longest path text the system takes: PATH_MAX less its terminating NUL.
constexpr std::size_t maxPathBytes = PATH_MAX - 1;

// The number of bytes the text has in the locale's encoding; a character
// without a form there counts as one.
std::size_t systemLength(const std::wstring& text);

// The working directory, false when it cannot be read.
bool workingDirectory(std::wstring& out);

// The absolute, normalised text of `name` taken relative to `directory`
// (which, when not empty, ends with '/'; a relative one is taken from the
// working directory), with no limit on its length.  False when the text
// holds a NUL character or the working directory is needed and cannot be
// read.
bool absolutePath(const std::wstring& directory, const std::wstring& name, std::wstring& out);
// absolutePath split after its last '/', for a path the system can take:
// false too when the absolute text is longer than maxPathBytes bytes.
bool combinePath(const std::wstring& directory, const std::wstring& name, std::wstring& dirOut,
                 std::wstring& nameOut);

// How a path fits the system's limits.
struct PathFit {
    enum Kind { fits, pathTooLong, nameTooLong, unusable };
    Kind kind = fits;
    std::wstring part;      // nameTooLong: the first part that is too long
    std::size_t bytes = 0;  // the length found too long, in bytes
    std::size_t limit = 0;  // the limit it goes beyond, in bytes
};
// The whole path against maxPathBytes, then each part against the limit of
// the folder it lies in (NAME_MAX where that folder cannot be asked: a
// folder that does not exist yet has the limit of the one it would be made
// in).  Unusable: the text holds a NUL or cannot be encoded.
PathFit pathFit(const std::wstring& path);
// Whether every part of the path fits the file system (the parts of
// pathFit; the whole path's length is not looked at).  False too when the
// path cannot be encoded.
bool componentsFit(const std::wstring& path);
// Normalises an absolute path text (no length check): "./" at the start or
// after a separator is dropped, and ".." before a separator or at the end
// removes the part before it (nothing at the root).  Only a whole part is
// a step: "a..b", "..x" and "..." are names like any other, as are "x." and
// "a:.".  A final "." and doubled separators stay.  Every text normalises:
// the answer is always true.
bool normalisePath(const std::wstring& absolute, std::wstring& out);

Err makeDirectories(const std::wstring& path);
// Moves a file; with replace an existing destination is replaced atomically.
Err renamePath(const std::wstring& from, const std::wstring& to, bool replace);

// ---------------------------------------------------------------------------
// Time and file status.

// A calendar time broken down in UTC: month 1-12, full year, day = weekday
// with Sunday 0.
struct TimeFields {
    int sec = 0;
    int min = 0;
    int hour = 0;
    int day = 0;
    int date = 0;
    int month = 0;
    int year = 0;
};

bool breakDownUtc(std::time_t t, TimeFields& out);
// Seconds since the epoch of the UTC calendar time (weekday ignored); false
// when the fields do not make a representable time.
bool toEpochUtc(const TimeFields& fields, std::time_t& out);
TimeFields nowUtc();
TimeFields nowLocal();

// Sets the times that are given (null leaves that one as it is).
Err setTimes(const std::wstring& path, const TimeFields* modified, const TimeFields* accessed);

struct StatInfo {
    TimeFields created;       // status change
    TimeFields lastModified;
    TimeFields lastAccessed;
    AttributeBits attributes = 0;  // directory, read, write (owner bits)
    int size = 0;                  // 0 for a directory; capped at the largest int
};

Err statPath(const std::wstring& path, StatInfo& out);

// ---------------------------------------------------------------------------
// System services.

long readClock();
constexpr long clocksPerSecond() { return 1000000; }
bool setProcessPriority(int level);
std::vector<int> getFileVersion(const wchar_t* path);

}  // namespace native
}  // namespace qzrt
