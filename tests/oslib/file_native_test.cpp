// Open files: open modes, the direction rule, block, line and number I/O.
#include <cstring>

#include <sys/inotify.h>
#include <sys/stat.h>

#include "fifo_watchdog.hpp"
#include "os/Native.hpp"
#include "os/ReadOpen.hpp"
#include "os_fixture.hpp"

using namespace qzrt;
using namespace qzrt::native;
using qztest::readAll;
using qztest::readText;
using qztest::writeAll;

namespace {

// One bit for each mode, so that tests can write combinations such as R | T; ModeBits{0} stands
// for no mode given.
constexpr ModeBits R = modeBit(FileModeType::read);
constexpr ModeBits C = modeBit(FileModeType::create);
constexpr ModeBits A = modeBit(FileModeType::append);
constexpr ModeBits T = modeBit(FileModeType::text);

using Bytes = std::vector<unsigned char>;

class FileTest : public qztest::TempDirTest {
protected:
    FileHandle open(const std::string& name, ModeBits mode) {
        FileHandle f;
        // A function that returns a value cannot use ASSERT_EQ, so a failed open is recorded and
        // the test goes on with the handle as it is. Tests close their handles themselves, and do
        // so before reading the file by name, because written bytes may still sit in the stream's
        // buffer.
        EXPECT_EQ(openFile(wpath(name).c_str(), mode, f), FileError::success) << name;
        return f;
    }
    // Writes `bytes` to a new file and opens it for reading.
    FileHandle fileWith(const std::string& bytes) {
        // The name is fixed, so a second call in one test would overwrite the first file.
        writeAll(path("data"), bytes);
        return open("data", R);
    }
};

TEST(OpenMode, Table) {
    struct Case {
        ModeBits mode;
        bool exists;
        const char* expected;
    } cases[] = {
        {0, false, "rb"},          {R, true, "rb"},           {T, false, "rt"},        {R | T, true, "rt"},
        {A, true, "rb+"},          {A | R, true, "rb+"},      {A | T, true, "rt+"},    {A, false, "wb"},
        {A | R, false, "wb+"},     {A | T, false, "wt"},      {A | T | R, false, "wt+"},
        {C, false, "wb"},          {C, true, "wb"},           {C | R, true, "wb+"},    {C | T, false, "wt"},
        {C | T | R, true, "wt+"},  {C | A, true, "wb"},       {C | A | R | T, true, "wt+"},
    };
    // Create gives "w" whether or not the file exists, and wins over append. Append alone gives
    // "r+" for an existing file and "w" for a missing one: A | T is "rt+" or "wt". With neither,
    // the file is only read. Under "w", a plus appears only if read was asked for too. The "a"
    // modes never occur; they would force each write to the end, even after a seek.
    for (const Case& c : cases) EXPECT_STREQ(openModeText(c.mode, c.exists), c.expected) << c.mode << c.exists;
}

TEST_F(FileTest, OpenFlagsFollowTheMode) {
    writeAll(path("f"), "x");
    // The modes run on one file in this order, so from C on it is empty; only the flags count
    // here.
    for (ModeBits mode : {ModeBits{0}, R, R | T, C, A, C | R}) {
        FileHandle f = open("f", mode);
        const bool writes = mode & (C | A);
        EXPECT_EQ(f.writable, writes) << mode;
        // A file opened for writing starts out as if a write had just happened, and one opened for
        // reading as if a read had.
        EXPECT_EQ(f.lastOpWasWrite, writes) << mode;
        closeFile(f);
    }
}

TEST_F(FileTest, AppendCreatesMissingFileAndAppendsToExistingOne) {
    FileHandle f = open("log", A);
    EXPECT_EQ(writeChar(f, 'a'), FileError::success);
    EXPECT_EQ(closeFile(f), FileError::success);
    // The file exists now, so this open takes the "rb+" way and has to move to the end itself;
    // without that, 'b' would replace 'a'.
    f = open("log", A);
    EXPECT_EQ(writeChar(f, 'b'), FileError::success);
    closeFile(f);
    EXPECT_EQ(readText(path("log")), "ab");
}

TEST_F(FileTest, CreateTruncatesAndCreateReadReadsBack) {
    writeAll(path("f"), "old contents");
    FileHandle f = open("f", C | R);
    EXPECT_EQ(writeInt(f, 0x41424344, 4), FileError::success);
    EXPECT_EQ(rewindFile(f), FileError::success);
    Bytes bytes;
    // writeInt puts the highest byte first, so the file holds "ABCD". Had the twelve old bytes not
    // been cut off, a read of ten would have succeeded in full.
    EXPECT_EQ(readBytes(f, 10, bytes), FileError::endOfFile);
    EXPECT_EQ(bytes, (Bytes{'A', 'B', 'C', 'D'}));
    closeFile(f);
}

TEST_F(FileTest, ModesWithoutCreateOrAppendOnlyRead) {
    writeAll(path("f"), "abc");
    for (ModeBits mode : {ModeBits{0}, T, R}) {
        FileHandle f = open("f", mode);
        // The refusal comes from the write itself, not later from closing the file.
        EXPECT_EQ(writeChar(f, 'z'), FileError::writeError) << mode;
        closeFile(f);
    }
    EXPECT_EQ(readText(path("f")), "abc");
}

TEST_F(FileTest, OpenFailures) {
    FileHandle f;
    EXPECT_EQ(openFile(wpath("missing").c_str(), R, f), FileError::fileNotFound);
    // Create makes the file but not the folders above it, so a missing folder is reported like a
    // missing file.
    EXPECT_EQ(openFile(wpath("no/such/dir").c_str(), C, f), FileError::fileNotFound);
    EXPECT_EQ(f.file, nullptr);
    ASSERT_EQ(::mkdir(path("ro").c_str(), 0555), 0);
    const std::wstring inReadOnly = wpath("ro/new");
    // Mode 0555 keeps an ordinary user from adding entries but does not hold back root, which is
    // why the open is wrapped in a lambda and handed to EXPECT_UNPRIVILEGED.
    const auto openInReadOnly = [&] {
        FileHandle g;
        return openFile(inReadOnly.c_str(), C, g);
    };
    EXPECT_UNPRIVILEGED(openInReadOnly, FileError::attribError);
}

// Reading takes regular files only, and finds out without waiting: a FIFO
// with no writer, a folder and a device are refused, and named.
TEST_F(FileTest, ReadingTakesRegularFilesOnly) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0700), 0);
    writeAll(path("plain"), "text");
    // The kind that counts is that of the link's target, so the link to the FIFO must be refused
    // for the same reason as the FIFO.
    ASSERT_EQ(::symlink(path("fifo").c_str(), path("to-fifo").c_str()), 0);
    const struct {
        std::string name;
        FileError::_eEnum opened;
        const char* reason;
    } cases[] = {
        {path("fifo"), FileError::otherError, "a FIFO (named pipe), not a regular file"},
        {path("to-fifo"), FileError::otherError, "a FIFO (named pipe), not a regular file"},
        {path("folder"), FileError::otherError, "a folder, not a regular file"},
        {"/dev/null", FileError::otherError, "a character device, not a regular file"},
        {path("plain"), FileError::success, nullptr},
        {path("missing"), FileError::fileNotFound, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These are the modes that open for reading; create or append would lead to a writing
        // mode.
        for (ModeBits mode : {R, R | T, ModeBits{0}}) {
            FileHandle f;
            Err err = FileError::success;
            EXPECT_TRUE(qztest::returnsWithoutBlocking(path("fifo"), [&] {
                err = openFile(std::wstring(c.name.begin(), c.name.end()).c_str(), mode, f);
            }));
            EXPECT_EQ(err, c.opened) << mode;
            if (err == FileError::success) {
                // Blocking again for reading, and read whole.
                EXPECT_EQ(::fcntl(::fileno(f.file), F_GETFL) & O_NONBLOCK, 0);
                Bytes bytes;
                // Asking for ten bytes gives the four that exist along with endOfFile, which
                // proves that the file was read to its end.
                EXPECT_EQ(readBytes(f, 10, bytes), FileError::endOfFile);
                EXPECT_EQ(bytes, (Bytes{'t', 'e', 'x', 't'}));
                closeFile(f);
            }
        }
        // The same cases go through the lower-level call, which tells more: a refused kind sets
        // notRegular and leaves the file's status for the text, while a missing file sets only the
        // error. On success the caller owns the descriptor and closes it.
        ReadOpening opening;
        EXPECT_TRUE(qztest::returnsWithoutBlocking(path("fifo"), [&] { opening = openRegularForReading(c.name.c_str()); }));
        EXPECT_EQ(opening.fd >= 0, c.opened == FileError::success);
        EXPECT_EQ(opening.notRegular, c.reason != nullptr);
        if (c.reason != nullptr) {
            EXPECT_STREQ(notRegularText(opening.status.st_mode), c.reason);
        }
        if (opening.fd >= 0) ::close(opening.fd);
    }
    EXPECT_EQ(openRegularForReading(path("missing").c_str()).error, ENOENT);

    // What is not a regular file is not even opened (a device may act when
    // it is): the system sees no open of the FIFO, as it does of our own.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch sits on the FIFO itself, so an open through the symbolic link would be seen as
    // well.
    ASSERT_GE(::inotify_add_watch(watch, path("fifo").c_str(), IN_OPEN), 0);
    EXPECT_TRUE(qztest::returnsWithoutBlocking(path("fifo"), [&] {
        FileHandle f;
        EXPECT_EQ(openFile(wpath("fifo").c_str(), R, f), FileError::otherError);
        EXPECT_LT(openRegularForReading(path("to-fifo").c_str()).fd, 0);
    }));
    char events[4096];
    // The watch descriptor does not block, so a negative result means that no open was recorded.
    EXPECT_LT(::read(watch, events, sizeof events), 0);
    // This open is the counter-check: it must raise an event, or the empty queue above would prove
    // nothing. O_NONBLOCK lets the reading end open without a writer.
    const int own = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(own, 0);
    ::close(own);
    EXPECT_GT(::read(watch, events, sizeof events), 0);
    ::close(watch);
    // The text depends only on the type bits of the mode, so no real socket or block device is
    // needed.
    EXPECT_STREQ(notRegularText(S_IFSOCK), "a socket, not a regular file");
    EXPECT_STREQ(notRegularText(S_IFBLK), "a block device, not a regular file");
}

TEST_F(FileTest, ReadAfterWriteAndWriteAfterReadReposition) {
    writeAll(path("f"), "0123456789");
    FileHandle f = open("f", A);  // existing: "rb+" at the end
    EXPECT_EQ(writeChar(f, 'E'), FileError::success);
    EXPECT_EQ(rewindFile(f), FileError::success);
    unsigned char c = 0;
    EXPECT_EQ(readChar(f, c), FileError::success);
    EXPECT_EQ(c, '0');
    EXPECT_FALSE(f.lastOpWasWrite);
    // Without the repositioning the write would land after the read buffer.
    EXPECT_EQ(writeChar(f, 'X'), FileError::success);
    EXPECT_TRUE(f.lastOpWasWrite);
    EXPECT_EQ(readChar(f, c), FileError::success);
    EXPECT_EQ(c, '2');
    EXPECT_EQ(writeChar(f, 'Y'), FileError::success);
    closeFile(f);
    // After the first write the file is "0123456789E". Reading '0' leaves position 1, 'X' replaces
    // '1', reading gives '2', and 'Y' replaces '3'. The C library requires a reposition at each
    // change of direction on one stream.
    EXPECT_EQ(readText(path("f")), "0X2Y456789E");
}

TEST_F(FileTest, TextModeAppendReadsAndWrites) {
    writeAll(path("t"), "line\n");
    FileHandle f = open("t", A | T);
    // The count is in characters and includes the newline, which readTextLine also keeps at the
    // end of the line it returns.
    EXPECT_EQ(writeString(f, L"more\n", 5), FileError::success);
    EXPECT_EQ(rewindFile(f), FileError::success);
    std::wstring line;
    EXPECT_EQ(readTextLine(f, line), FileError::success);
    EXPECT_EQ(line, L"line\n");
    closeFile(f);
    EXPECT_EQ(readText(path("t")), "line\nmore\n");
}

TEST_F(FileTest, ReadBytesCountsAndEndOfFile) {
    std::string data(70000, '\0');
    // Steps of 7 run through all 256 byte values before repeating, so zero bytes and newlines
    // occur in the data and a chunk put at a slightly wrong place would not match.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    FileHandle f = fileWith(data);
    // Starts with content to show that a read replaces the vector instead of adding to it; even a
    // read of 0 bytes empties it.
    Bytes bytes{1, 2, 3};
    EXPECT_EQ(readBytes(f, 0, bytes), FileError::success);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(readBytes(f, 100, bytes), FileError::success);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 100), bytes);
    EXPECT_EQ(readBytes(f, 300, bytes), FileError::success);
    EXPECT_EQ(Bytes(data.begin() + 100, data.begin() + 400), bytes);
    // More than is left, past the size of one chunk.
    EXPECT_EQ(readBytes(f, 100000, bytes), FileError::endOfFile);
    EXPECT_EQ(Bytes(data.begin() + 400, data.end()), bytes);
    EXPECT_EQ(readBytes(f, 5, bytes), FileError::endOfFile);
    EXPECT_TRUE(bytes.empty());
    closeFile(f);
}

TEST_F(FileTest, HugeOrNegativeCountsReadOnlyWhatIsThere) {
    FileHandle f = fileWith("abc");
    Bytes bytes{9};
    // A negative count is refused before anything is read: the vector is emptied and the position
    // stays at 0.
    EXPECT_EQ(readBytes(f, -1, bytes), FileError::readError);
    EXPECT_TRUE(bytes.empty());
    int pos = -1;
    EXPECT_EQ(tell(f, pos), FileError::success);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(readBytes(f, 0x7fffffff, bytes), FileError::endOfFile);
    EXPECT_EQ(bytes, (Bytes{'a', 'b', 'c'}));
    std::wstring text;
    EXPECT_EQ(readWideChars(f, -5, text), FileError::readError);
    closeFile(f);
}

TEST_F(FileTest, ReadOnStreamNotOpenForReadingIsAttribError) {
    FileHandle f = open("w", C);
    Bytes bytes;
    // The stream was opened as "wb", so reading it is an error of its own kind and must not pass
    // for the end of the file.
    EXPECT_EQ(readBytes(f, 4, bytes), FileError::attribError);
    std::wstring line;
    EXPECT_EQ(readTextLine(f, line), FileError::attribError);
    int v;
    EXPECT_EQ(readInt(f, v, 4), FileError::attribError);
    closeFile(f);
}

TEST_F(FileTest, ReadWideCharsInMachineOrder) {
    const wchar_t units[] = {L'a', 0x20AC, 0x1F600};
    // The units go to the file as they lie in memory, with no conversion to the locale's encoding.
    std::string data(reinterpret_cast<const char*>(units), sizeof units);
    data += "xy";  // half a unit
    FileHandle f = fileWith(data);
    std::wstring text;
    EXPECT_EQ(readWideChars(f, 2, text), FileError::success);
    EXPECT_EQ(text, std::wstring(units, 2));
    // With four-byte units, six bytes are left after the first two: one whole unit, which is
    // returned, and the half unit, which is dropped.
    EXPECT_EQ(readWideChars(f, 5, text), FileError::endOfFile);
    EXPECT_EQ(text, std::wstring(units + 2, 1));
    closeFile(f);
}

TEST_F(FileTest, TextLinesOfAnyLengthAndALastLineWithoutNewline) {
    std::wstring longLine;
    // Characters of two, three and one bytes take turns, which makes 10001 bytes for 5000
    // characters, so some are likely to straddle the edge of a read buffer.
    for (int i = 0; i < 5000; ++i) longLine += (i % 3 == 0 ? L'\u00e9' : i % 3 == 1 ? L'\u20ac' : L'x');
    std::string encoded;
    ASSERT_TRUE(toMultibyte(longLine, encoded));
    FileHandle f = fileWith(encoded + "\n\nlast");
    std::wstring line;
    EXPECT_EQ(readTextLine(f, line), FileError::success);
    EXPECT_EQ(line, longLine + L"\n");
    EXPECT_EQ(readTextLine(f, line), FileError::success);
    EXPECT_EQ(line, L"\n");
    // A last line without a newline is still a success; endOfFile comes only with the next call,
    // together with an empty line.
    EXPECT_EQ(readTextLine(f, line), FileError::success);
    EXPECT_EQ(line, L"last");
    EXPECT_EQ(readTextLine(f, line), FileError::endOfFile);
    EXPECT_EQ(line, L"");
    closeFile(f);
}

TEST_F(FileTest, TextLineWithBytesOutsideTheLocaleComesBackUnchanged) {
    FileHandle f = fileWith("caf\xe9 \xff\n");
    std::wstring line;
    EXPECT_EQ(readTextLine(f, line), FileError::success);
    // Seven bytes become seven characters: \xe9 and \xff cannot be decoded here, and each is
    // carried by one character that writeString turns back into the same byte.
    EXPECT_EQ(line.size(), 7u);
    closeFile(f);
    FileHandle g = open("copy", C);
    EXPECT_EQ(writeString(g, line.data(), line.size()), FileError::success);
    closeFile(g);
    EXPECT_EQ(readText(path("copy")), "caf\xe9 \xff\n");
}

TEST(IntBytes, Layouts) {
    struct Case {
        int value;
        int n;
        Bytes bytes;
    } cases[] = {
        {1, 8, {0, 0, 0, 0, 0, 0, 0, 1}},
        {-1, 3, {0xFF, 0xFF, 0xFF}},
        {256, 1, {0x00}},
        {0x12345678, 4, {0x12, 0x34, 0x56, 0x78}},
        {0x12345678, 2, {0x56, 0x78}},
        {-2, 6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {static_cast<int>(0x80000000u), 5, {0xFF, 0x80, 0x00, 0x00, 0x00}},
        {7, 10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {-7, 10, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF9}},
    };
    for (const Case& c : cases) {
        // The highest byte comes first. A wider field is filled with the sign: -2 in 6 bytes is
        // five times FF, then FE. A narrower one keeps only the low bytes: 0x12345678 in 2 bytes
        // is 56 78, and 256 in 1 byte is 0.
        Bytes buffer(static_cast<std::size_t>(c.n));
        encodeIntBytes(c.value, c.n, buffer.data());
        EXPECT_EQ(buffer, c.bytes) << c.value << "/" << c.n;
    }
}

TEST(IntBytes, DecodingSignExtendsTheFirstByte) {
    const unsigned char minus2[] = {0xFF, 0xFE};
    EXPECT_EQ(decodeIntBytes(minus2, 2), -2);
    const unsigned char high[] = {0x80};
    EXPECT_EQ(decodeIntBytes(high, 1), -128);
    const unsigned char positive[] = {0x00, 0x80};
    EXPECT_EQ(decodeIntBytes(positive, 2), 128);
    // Of eight bytes only the low four fit an int, so the leading 01 to 04 are lost without an
    // error.
    const unsigned char eight[] = {0x01, 0x02, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(decodeIntBytes(eight, 8), 0x12345678);
}

TEST_F(FileTest, WriteIntAndReadIntRoundTrip) {
    FileHandle f = open("n", C | R);
    const int values[] = {0, 1, -1, 127, -128, 255, 65535, -65536, 0x7fffffff, static_cast<int>(0x80000000u)};
    for (int n = 1; n <= 10; ++n)
        for (int v : values) ASSERT_EQ(writeInt(f, v, n), FileError::success);
    EXPECT_EQ(rewindFile(f), FileError::success);
    for (int n = 1; n <= 10; ++n) {
        for (int v : values) {
            int got = 12345;
            ASSERT_EQ(readInt(f, got, n), FileError::success);
            // Fewer than four bytes keep only the low bytes, sign taken from the first.
            unsigned char b[4];
            if (n < 4) encodeIntBytes(v, n, b);
            // For n below 4 the expected value comes from encoding and decoding again: 255 in one
            // byte reads back as -1, and -65536 in two bytes as 0. The array stays unset for
            // larger n and is not used then.
            const int expected = n >= 4 ? v : decodeIntBytes(b, n);
            EXPECT_EQ(got, expected) << v << "/" << n;
        }
    }
    int got = 99;
    EXPECT_EQ(readInt(f, got, 4), FileError::endOfFile);
    // A read that meets the end leaves the caller's variable alone.
    EXPECT_EQ(got, 99);
    closeFile(f);
    // Ten values in each width from 1 to 10 make 10 times 55, or 550 bytes, so nothing but the
    // numbers is written.
    EXPECT_EQ(readAll(path("n")).size(), 10u * (1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10));
}

TEST_F(FileTest, ReadIntSkipsLeadingBytesBeyondEight) {
    // Of the twelve bytes the first four are passed over and the last eight decoded, which gives
    // 0x12345678. The byte AB behind them shows that the position moved by the full twelve; read
    // alone it is negative, as its top bit is set.
    FileHandle f = fileWith(std::string(8, '\0') + "\x12\x34\x56\x78" + "\xAB");
    int v = 0;
    EXPECT_EQ(readInt(f, v, 12), FileError::success);
    EXPECT_EQ(v, 0x12345678);
    EXPECT_EQ(readInt(f, v, 1), FileError::success);
    EXPECT_EQ(v, static_cast<int>(0xFFFFFFABu));
    EXPECT_EQ(readInt(f, v, 0), FileError::readError);
    closeFile(f);
}

TEST_F(FileTest, RealsAreLeastSignificantByteFirst) {
    FileHandle f = open("r", C | R);
    EXPECT_EQ(writeReal(f, 1.0), FileError::success);
    EXPECT_EQ(writeReal(f, -2.5e-300), FileError::success);
    EXPECT_EQ(rewindFile(f), FileError::success);
    double d = 0;
    EXPECT_EQ(readReal(f, d), FileError::success);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(readReal(f, d), FileError::success);
    EXPECT_EQ(d, -2.5e-300);
    EXPECT_EQ(readReal(f, d), FileError::endOfFile);
    closeFile(f);
    const Bytes bytes = readAll(path("r"));
    // 1.0 is 0x3FF0000000000000 as an IEEE double, so its two non-zero bytes come last here, the
    // reverse of the order writeInt uses.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST_F(FileTest, SingleBytesRawIntsAndEndOfFile) {
    FileHandle f = open("b", C | R);
    EXPECT_EQ(writeChar(f, 0xFE), FileError::success);
    EXPECT_EQ(writeCharCode(f, 'Q'), FileError::success);
    // The error does not undo the output: the low byte 0x41 still lands at offset 2, and the raw
    // int therefore starts at offset 3, where the seek below goes.
    EXPECT_EQ(writeCharCode(f, 0x141), FileError::writeError);  // not a byte
    EXPECT_EQ(writeRawInt(f, 0x01020304), FileError::success);
    const unsigned char block[200] = {7};
    EXPECT_EQ(writeBytes(f, block, sizeof block), FileError::success);
    EXPECT_EQ(rewindFile(f), FileError::success);
    int value = 0;
    EXPECT_EQ(readByte(f, value), FileError::success);
    // The byte comes back unsigned, as 254 and not as -2.
    EXPECT_EQ(value, 0xFE);
    unsigned char c = 0;
    EXPECT_EQ(readChar(f, c), FileError::success);
    EXPECT_EQ(c, 'Q');
    EXPECT_EQ(readChar(f, c), FileError::success);
    EXPECT_EQ(c, 0x41);  // the low byte that putc wrote
    EXPECT_EQ(seekTo(f, 3), FileError::success);
    EXPECT_EQ(readRawInt(f, value), FileError::success);
    EXPECT_EQ(value, 0x01020304);
    EXPECT_EQ(seekToEnd(f), FileError::success);
    // Both variables get a known value first, to show that a read at the end of the file does not
    // touch them.
    c = 'k';
    EXPECT_EQ(readChar(f, c), FileError::endOfFile);
    EXPECT_EQ(c, 'k');
    value = 5;
    EXPECT_EQ(readByte(f, value), FileError::endOfFile);
    EXPECT_EQ(value, 5);
    closeFile(f);
}

TEST_F(FileTest, SizeKeepsThePosition) {
    FileHandle f = fileWith("0123456789");
    // Starts in the middle, because a size taken by seeking to the end and back to the start would
    // pass at position 0.
    ASSERT_EQ(seekTo(f, 3), FileError::success);
    int size = -1;
    EXPECT_EQ(fileSize(f, size), FileError::success);
    EXPECT_EQ(size, 10);
    int pos = -1;
    EXPECT_EQ(tell(f, pos), FileError::success);
    EXPECT_EQ(pos, 3);
    closeFile(f);
}

TEST_F(FileTest, WriteStringInTheLocaleEncoding) {
    FileHandle f = open("s", C);
    EXPECT_EQ(writeString(f, L"h\u00e9llo", 5), FileError::success);
    closeFile(f);
    EXPECT_EQ(readText(path("s")), "h\xc3\xa9llo");

    std::setlocale(LC_ALL, "C");
    FileHandle g = open("s", C);
    // 0xD800 is a surrogate code, which has no encoding as a character of its own.
    const wchar_t unwritable[] = {L'h', wchar_t(0xD800)};
    EXPECT_EQ(writeString(g, unwritable, 2), FileError::writeError);
    EXPECT_EQ(writeString(g, L"plain", 5), FileError::success);
    closeFile(g);
    // The failed call wrote nothing, not even the 'h' that could be encoded, and the stream stayed
    // usable for the next string.
    EXPECT_EQ(readText(path("s")), "plain");
}

}  // namespace

namespace {

// Runs readConsoleLine in a child whose standard input is `input`; the child
// reports the lines it read (joined with '|') and the last result.
std::string consoleLines(const std::string& input, int reads) {
    // Two pipes, one for each direction: the child's standard input and its report.
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return "pipe failed";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    // The child must also close its own copy of the input's write end, or it would never see the
    // end of its input.
    if (pid == 0) {
        ::dup2(toChild[0], 0);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        std::setlocale(LC_ALL, "C.UTF-8");
        std::string report;
        for (int i = 0; i < reads; ++i) {
            // A value set beforehand, so that a call which leaves the line alone would show up in
            // the report.
            std::wstring line = L"unchanged";
            const Err err = readConsoleLine(line);
            std::string bytes;
            toMultibyte(line, bytes);
            report += bytes + "=" + std::to_string(err) + "|";
        }
        if (::write(fromChild[1], report.data(), report.size()) < 0) ::_exit(1);
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The child reports only after its last read, so the parent can write the whole input first.
    // Closing the pipe afterwards is what ends the input for the child.
    if (::write(toChild[1], input.data(), input.size()) < 0) return "write failed";
    ::close(toChild[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fromChild[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fromChild[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

TEST(Console, ReadLineDropsTheLineEnd) {
    // Both "\r\n" and "\n" are dropped, unlike in readTextLine, which keeps the newline.
    EXPECT_EQ(consoleLines("abc\r\ndef\n\xc3\xa9\n", 3), "abc=0|def=0|\xc3\xa9=0|");
    // Text without a line end still counts as a line with result 0; the next read clears the line
    // and gives 1, as empty input does at once.
    EXPECT_EQ(consoleLines("last", 2), "last=0|=1|");
    EXPECT_EQ(consoleLines("", 1), "=1|");
    EXPECT_EQ(consoleLines(std::string(3000, 'x') + "\n", 1), std::string(3000, 'x') + "=0|");
}

}  // namespace
