// Open files: fopen modes, the direction rule, block, text-line and number
// reads and writes.
#include "os/Native.hpp"
#include "os/ReadOpen.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "cpp/Alloc.hpp"

namespace qzrt {
namespace native {
namespace {

// A scratch buffer: on the stack up to N bytes, else from the runtime allocator.
template <std::size_t N>
class Scratch {
public:
    explicit Scratch(std::size_t size) : size_(size) {
        // Storage is chosen once by size, and the bytes start out unset, so a user must fill them
        // before reading them back.
        data_ = size <= N ? local_ : static_cast<unsigned char*>(_eAllocate(static_cast<unsigned>(size)));
    }
    ~Scratch() {
        // Comparing against local_ tells which storage was chosen; heap memory is given back with
        // the same size that was asked for.
        if (data_ != local_) _eDeallocate(data_, static_cast<unsigned>(size_));
    }
    // Not copyable: data_ may point into this object's own local_, and a copied heap pointer would
    // be freed twice.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    unsigned char* data() { return data_; }

private:
    unsigned char local_[N];
    unsigned char* data_;
    std::size_t size_;
};

// Largest block read in one go; larger requests grow the result as data comes.
constexpr std::size_t kReadChunk = 64 * 1024;

// A double's bytes, least significant first, whatever the machine's order.
void realToBytes(double value, unsigned char bytes[8]) {
    std::uint64_t bits;
    // memcpy reads the double's bits without breaking the aliasing rules. For 1.0 the bits are
    // 0x3FF0000000000000, so the bytes come out as six zeros, then F0, then 3F.
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// The inverse of realToBytes: it starts from the last byte, the most significant, and shifts the
// others in below it.
double realFromBytes(const unsigned char bytes[8]) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

}  // namespace

// C forbids input straight after output on an update stream without a flush or a positioning call
// between them. A seek by zero meets that rule without moving, and is done just when the direction
// changes.
void prepareRead(FileHandle& f) {
    if (f.lastOpWasWrite) {
        std::fseek(f.file, 0, SEEK_CUR);
        f.lastOpWasWrite = false;
    }
}

// The mirror of prepareRead: before the first write after reads, the zero seek also lines the
// system's file position up with what the program has consumed, not with what stdio has buffered
// ahead.
void prepareWrite(FileHandle& f) {
    if (!f.lastOpWasWrite) {
        std::fseek(f.file, 0, SEEK_CUR);
        f.lastOpWasWrite = true;
    }
}

// Chooses the fopen mode. Neither create nor append means plain reading, so mode bits of 0 also
// give "rb". Appending to an existing file uses "rb+", which keeps the contents and, unlike "ab",
// still lets a later seek choose where writes land. A create, or an append to a file not there
// yet, starts empty with "wb", or with "wb+" when the read bit is set too.
const char* openModeText(ModeBits mode, bool exists) {
    const bool read = mode & modeBit(FileModeType::read);
    const bool create = mode & modeBit(FileModeType::create);
    const bool append = mode & modeBit(FileModeType::append);
    const bool text = mode & modeBit(FileModeType::text);
    if (!create && !append) return text ? "rt" : "rb";
    if (!create && exists) return text ? "rt+" : "rb+";
    if (text) return read ? "wt+" : "wt";
    return read ? "wb+" : "wb";
}

// Fills out on success alone; each error return leaves it untouched. Reading goes through a
// checked descriptor, while creating and appending go through fopen.
Err openFile(const wchar_t* path, ModeBits mode, FileHandle& out) {
    const bool append = mode & modeBit(FileModeType::append);
    const bool writes = append || (mode & modeBit(FileModeType::create));
    if (!writes) {
        // Reading takes regular files only, checked without blocking: a FIFO
        // or a device listed somewhere would hang the program or act.
        std::string bytes;
        if (!toMultibyte(path, std::wcslen(path), bytes)) return errorOf(SystemCall::open, EILSEQ);
        const ReadOpening opening = openRegularForReading(bytes.c_str());
        if (opening.notRegular) return FileError::otherError;
        if (opening.fd < 0) return errorOf(SystemCall::open, opening.error);
        std::FILE* file = ::fdopen(opening.fd, "r");
        if (!file) {
            // errno is saved first because close may change it. The descriptor is still ours to
            // close here; once fdopen succeeds, it belongs to the stream and goes with fclose.
            const int error = errno;
            ::close(opening.fd);
            return errorOf(SystemCall::open, error);
        }
        out.file = file;
        out.writable = false;
        out.lastOpWasWrite = false;
        return FileError::success;
    }
    // Existence matters for append alone: it decides between keeping the old contents and starting
    // a new file.
    const bool exists = append && wideAccess(path, F_OK) == 0;
    std::FILE* file = wideFopen(path, openModeText(mode, exists));
    if (!file) return errorOf(SystemCall::open, errno);
    // "rb+" opens at the start of the file, so the position is moved to the end by hand.
    if (exists && append) std::fseek(file, 0, SEEK_END);
    out.file = file;
    out.writable = writes;
    // Starting a writable stream as if just written makes a first read do the direction seek,
    // while a first write needs none.
    out.lastOpWasWrite = writes;
    return FileError::success;
}

// Sorts out a short read. It must run right after the failed call, since it relies on errno still
// being that call's. End of file is tested first; EBADF, which reading a stream opened for writing
// alone gives, becomes attribError.
Err readFailure(std::FILE* file) {
    if (std::feof(file)) return FileError::endOfFile;
    if (std::ferror(file) && errno == EBADF) return FileError::attribError;
    return FileError::readError;
}

Err tell(FileHandle& f, int& position) {
    const long p = std::ftell(f.file);
    // Positions are handed out as int, so an offset past 2147483647 is reported as an error rather
    // than cut down, and position keeps its old value.
    if (p < 0 || p > INT_MAX) return FileError::seekError;
    position = static_cast<int>(p);
    return FileError::success;
}

// Whatever the result, the stream is gone after fclose, so the handle must not be used for input
// or output again.
Err closeFile(FileHandle& f) { return std::fclose(f.file) == 0 ? FileError::success : FileError::closeError; }

Err flushFile(FileHandle& f) { return std::fflush(f.file) == 0 ? FileError::success : FileError::flushError; }

// Measures by seeking to the end and back, so the caller's position is kept. The direction flag
// stays as it was, which at worst costs one more zero seek later.
Err fileSize(FileHandle& f, int& size) {
    size = 0;
    const long here = std::ftell(f.file);
    if (here < 0 || std::fseek(f.file, 0, SEEK_END) != 0) return FileError::seekError;
    const long end = std::ftell(f.file);
    if (end < 0 || end > INT_MAX) {
        // The position is put back on this path too, so a file too large for an int is still
        // usable afterwards.
        std::fseek(f.file, here, SEEK_SET);
        return FileError::seekError;
    }
    size = static_cast<int>(end);
    return std::fseek(f.file, here, SEEK_SET) == 0 ? FileError::success : FileError::seekError;
}

Err seekToEnd(FileHandle& f) { return std::fseek(f.file, 0, SEEK_END) == 0 ? FileError::success : FileError::seekError; }

Err seekTo(FileHandle& f, int offset) {
    return std::fseek(f.file, offset, SEEK_SET) == 0 ? FileError::success : FileError::seekError;
}

Err rewindFile(FileHandle& f) { return std::fseek(f.file, 0, SEEK_SET) == 0 ? FileError::success : FileError::seekError; }

// On a short read, out holds the bytes that did arrive and the result tells why the rest did not.
// A count of 0 succeeds with nothing read.
Err readBytes(FileHandle& f, int count, std::vector<unsigned char>& out) {
    out.clear();
    if (count < 0) return FileError::readError;
    prepareRead(f);
    const std::size_t wanted = static_cast<std::size_t>(count);
    if (wanted <= 128) {
        unsigned char local[128];
        const std::size_t got = std::fread(local, 1, wanted, f.file);
        out.assign(local, local + got);
        return got == wanted ? FileError::success : readFailure(f.file);
    }
    // A large count (perhaps read from a damaged file) takes memory only as
    // the data arrives.
    while (out.size() < wanted) {
        // A request for 100000 bytes takes two rounds, 65536 and then 34464; a damaged count fails
        // after growing at most one chunk past the real data.
        const std::size_t step = std::min(kReadChunk, wanted - out.size());
        const std::size_t old = out.size();
        out.resize(old + step);
        const std::size_t got = std::fread(out.data() + old, 1, step, f.file);
        // Trimmed back to what arrived, so no zero filler from the resize is left in the result.
        out.resize(old + got);
        if (got < step) return readFailure(f.file);
    }
    return FileError::success;
}

// Reads 32-bit units in the machine's byte order, up to 16384 at a time. The count is in
// characters, not bytes, and a unit cut off by the end of the file is not delivered.
Err readWideChars(FileHandle& f, int count, std::wstring& out) {
    out.clear();
    if (count < 0) return FileError::readError;
    prepareRead(f);
    const std::size_t wanted = static_cast<std::size_t>(count);
    static_assert(sizeof(wchar_t) == 4, "character units in files are 32-bit");
    while (out.size() < wanted) {
        const std::size_t step = std::min(kReadChunk / 4, wanted - out.size());
        const std::size_t old = out.size();
        out.resize(old + step);
        const std::size_t got = std::fread(&out[old], 4, step, f.file);
        out.resize(old + got);
        if (got < step) return readFailure(f.file);
    }
    return FileError::success;
}

Err readTextLine(FileHandle& f, std::wstring& line) {
    // The line is read as bytes and converted as a whole, so the stream stays
    // byte-oriented and a character is never cut between two pieces.
    line.clear();
    prepareRead(f);
    std::string bytes;
    int c;
    // The newline is kept in the line, which lets a caller tell a finished line from a last one
    // without a newline.
    while ((c = std::getc(f.file)) != EOF) {
        bytes.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    // With no byte at all there is no line: this is the normal way a reading loop learns of the
    // end of the file.
    if (bytes.empty()) {
        if (std::feof(f.file)) return FileError::endOfFile;
        if (std::ferror(f.file) && errno == EBADF) return FileError::attribError;
        return FileError::otherError;
    }
    line = toWide(bytes);
    // Reached with some bytes in hand. Stopping at the end of the file is a success, but a failure
    // partway returns readError with the partial line still filled in.
    if (c == EOF && !std::feof(f.file)) return FileError::readError;
    return FileError::success;
}

Err readChar(FileHandle& f, unsigned char& byte) {
    prepareRead(f);
    const int c = std::getc(f.file);
    if (c == EOF) return readFailure(f.file);
    byte = static_cast<unsigned char>(c);
    return FileError::success;
}

Err readByte(FileHandle& f, int& value) {
    prepareRead(f);
    const int c = std::getc(f.file);
    if (c == EOF) return readFailure(f.file);
    value = c;
    return FileError::success;
}

// Most significant byte first, with the first byte carrying the sign: FF FE gives -2, while 00 FF
// gives 255. n must be at least 1. Beyond four bytes, the upper ones shift out and the low 32 bits
// remain.
int decodeIntBytes(const unsigned char* bytes, int n) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(bytes[0])));
    for (int i = 1; i < n; ++i) v = (v << 8) | bytes[i];
    return static_cast<int>(v);
}

Err readInt(FileHandle& f, int& value, int n) {
    if (n < 1) return FileError::readError;
    prepareRead(f);
    // Leading bytes of a wide number are skipped, since an int holds none of them: with n = 10,
    // two are passed over and the last eight are decoded.
    if (n > 8) {
        if (std::fseek(f.file, n - 8, SEEK_CUR) != 0) return readFailure(f.file);
        n = 8;
    }
    unsigned char bytes[8];
    if (std::fread(bytes, static_cast<std::size_t>(n), 1, f.file) != 1) return readFailure(f.file);
    value = decodeIntBytes(bytes, n);
    return FileError::success;
}

// Reals are stored least significant byte first, the opposite of readInt's order, so the two
// formats must not be mixed.
Err readReal(FileHandle& f, double& value) {
    prepareRead(f);
    unsigned char bytes[8];
    if (std::fread(bytes, 8, 1, f.file) != 1) return readFailure(f.file);
    value = realFromBytes(bytes);
    return FileError::success;
}

// Takes the four bytes in the machine's own order, as writeRawInt stores them; value changes only
// when all four arrive.
Err readRawInt(FileHandle& f, int& value) {
    prepareRead(f);
    int v;
    if (std::fread(&v, 4, 1, f.file) != 1) return readFailure(f.file);
    value = v;
    return FileError::success;
}

Err writeChar(FileHandle& f, unsigned char byte) {
    prepareWrite(f);
    return std::putc(byte, f.file) == byte ? FileError::success : FileError::writeError;
}

Err writeCharCode(FileHandle& f, int code) {
    prepareWrite(f);
    return std::putc(code, f.file) == code ? FileError::success : FileError::writeError;
}

// Writes value right-aligned, most significant byte first, as decodeIntBytes expects. For n = 2,
// 258 becomes 01 02. For n = 6, the two extra leading bytes repeat the sign, so -2 becomes five FF
// bytes and FE. With n below 4 the upper bits are dropped.
void encodeIntBytes(int value, int n, unsigned char* buffer) {
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    const int low = n < 4 ? n : 4;
    if (n > 4) std::memset(buffer, value < 0 ? 0xFF : 0x00, static_cast<std::size_t>(n - 4));
    for (int i = 0; i < low; ++i) buffer[n - 1 - i] = static_cast<unsigned char>(v >> (8 * i));
}

Err writeInt(FileHandle& f, int value, int n) {
    if (n < 1) return FileError::writeError;
    prepareWrite(f);
    if (n == 1) {
        // putc returns the byte as an unsigned value, so the number is masked before the
        // comparison: -1 is written as 255 and matches 255.
        const int byte = static_cast<int>(static_cast<std::uint32_t>(value) & 0xFFu);
        return std::putc(byte, f.file) == byte ? FileError::success : FileError::writeError;
    }
    Scratch<8> buffer(static_cast<std::size_t>(n));
    encodeIntBytes(value, n, buffer.data());
    return std::fwrite(buffer.data(), static_cast<std::size_t>(n), 1, f.file) == 1 ? FileError::success
                                                                                   : FileError::writeError;
}

Err writeReal(FileHandle& f, double value) {
    prepareWrite(f);
    unsigned char bytes[8];
    realToBytes(value, bytes);
    return std::fwrite(bytes, 8, 1, f.file) == 1 ? FileError::success : FileError::writeError;
}

Err writeRawInt(FileHandle& f, int value) {
    prepareWrite(f);
    return std::fwrite(&value, 4, 1, f.file) == 1 ? FileError::success : FileError::writeError;
}

Err writeBytes(FileHandle& f, const unsigned char* bytes, std::size_t count) {
    prepareWrite(f);
    // The direction has already been switched, but an empty block may come with a null pointer, so
    // fwrite is not called.
    if (count == 0) return FileError::success;
    return std::fwrite(bytes, 1, count, f.file) == count ? FileError::success : FileError::writeError;
}

Err writeString(FileHandle& f, const wchar_t* text, std::size_t length) {
    prepareWrite(f);
    std::string bytes;
    // The whole text is converted before anything is written, so a character that cannot be
    // converted leaves no half-written string in the file.
    if (!toMultibyte(text, length, bytes)) return FileError::writeError;
    return std::fwrite(bytes.data(), 1, bytes.size(), f.file) == bytes.size() ? FileError::success
                                                                               : FileError::writeError;
}

void writeConsole(const wchar_t* text, std::size_t length) {
    writeText(stdout, text, length);
    // Flushed at once so that a prompt without a newline shows before the program waits for input.
    std::fflush(stdout);
}

void writeConsoleError(const wchar_t* text, std::size_t length) {
    writeText(stderr, text, length);
    std::fflush(stderr);
}

void putConsoleChar(int code) { std::putc(code, stdout); }

Err readConsoleLine(std::wstring& line) {
    // A temporary handle marked as last read, so prepareRead does not try to seek on standard
    // input, which may be a terminal or a pipe.
    FileHandle in{stdin, false, false};
    const Err err = readTextLine(in, line);
    if (err == FileError::readError) {
        // What came before the failure is still a line.
    } else if (err != FileError::success) {
        return err;
    }
    // Drops one line ending, either \n or \r\n: "abc\r\n" becomes "abc". A \r with no \n after it
    // stays. An empty line is a success with empty text, while the end of input was returned above
    // as an error.
    if (!line.empty() && line.back() == L'\n') {
        line.pop_back();
        if (!line.empty() && line.back() == L'\r') line.pop_back();
    }
    return FileError::success;
}

}  // namespace native
}  // namespace qzrt
