// The XML lexer: one token per character of the input, each carrying the
// position of its character.
//
// How bytes become characters: the XML declaration at the start of the
// input decides, by the encoding it names (compared without regard to
// case): UTF-8 and US-ASCII are read as UTF-8; ISO-8859-1, ISO_8859-1,
// latin1 and L1 as Latin-1, one byte one character; windows-1252 and cp1252
// as that code page, whose five unassigned bytes stay their Latin-1
// characters.  Without a declaration, or without an encoding in it, input is
// read as UTF-8: a well-formed sequence (no overlong form, no surrogate, at
// most U+10FFFF) is one character, and a byte that does not start one is
// taken alone as its Latin-1 character, so Latin-1 files read as before.
// Input that starts with a UTF-16 byte-order mark, and a declaration naming
// any other encoding, are refused when opened: one encodingNotSupported
// error at line 1, column 1, and nothing is read.  The declaration is looked
// for in the first block of the input (64 KiB).  A UTF-8 byte-order mark at
// the very start is dropped.
//
// Characters with a token code of their own (ASCII letters, digits, the
// grammar's punctuation) give a SimpleTerminal; every other character a
// ComplexTerminal of its class (WhiteSpace, BaseChar, CombiningChar,
// Extender, OtherChar, ControlChar).  A line feed that is the last byte of
// the input is not delivered: EndOfInput stands in its place; otherwise
// EndOfInput follows the last character.
//
// Positions: the first character is at line 1, column 1; a line feed starts
// a new line, a tab moves to the next tab stop, every other character takes
// one column, whatever number of bytes it was read from.
//
// The input is a file (openSource) or a block of memory (openMemory); both
// give the same tokens, positions and errors.  Failures to open, size, read
// or close the file are XMLErrors in the lexer's error set; nothing throws
// for bad input.
//
// takeWhile lets a caller that needs no token objects (the parser's run
// loop, XMLParser::parseInput) move over characters one by one: it gives
// the same positions and the same state as nextToken does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "cpp/TypeInfo.hpp"
#include "os/OsLib.hpp"
#include "xml/Location.hpp"
#include "xml/ParseValues.hpp"
#include "xml/XMLError.hpp"

namespace qzrt {

// The lexer's module: 0 XMLLex.
_eModuleRecord* xmlLexModuleRecord();

class XMLLex : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(XMLLex)

    // How the input's bytes become characters (see the top of this file).
    enum class Decoding : std::uint8_t {
        utf8,    // UTF-8, a byte that starts no sequence as its Latin-1 character
        latin1,  // one byte, one character
        cp1252,  // one byte, one character of windows-1252
    };

    // A lexer without input; a tab width below 1 acts as 1.
    XMLLex(const _eHndl<Environment>& environment, int tabWidth);
    XMLLex(const XMLLex&) = default;

    // Opens the file for reading (a file still open is closed first).
    // `opened` tells whether it is ready; a failure is recorded as a
    // fileOpen, fileTell or encodingNotSupported error.
    void openSource(const _eHndl<FileName>& name, bool& opened);
    // Reads `size` bytes of memory (copied) as the contents of `name`, which
    // may be null for positions without a file.  A file still open is closed
    // first.  Input of 2 GiB or more is refused as a fileTell error, input in
    // an encoding the lexer does not read as an encodingNotSupported error.
    void openMemory(const _eHndl<FileName>& name, const unsigned char* data, std::size_t size, bool& opened);
    // Closes the file (a close failure is a fileClose error); without a file
    // it only drops the input.
    void close();
    // The next token; EndOfInput at the end and after a failure, again on
    // every further call.
    _eHndl<Terminal> nextToken();
    // The line of the current position (0 before the first token).
    int currentLine() const;
    const _eSet<_eHndl<XMLError>>& getErrors() const { return errors; }
    // No byte left and the pending character a line feed.
    bool atEnd() const { return bytesLeft <= 0 && currentChar == 10; }
    // How the input opened last is decoded.
    Decoding decoding() const { return decodingInUse; }

    // Moves on over the characters that follow, as nextToken would, while
    // `accept(character)` (a code point) says yes, and returns how many it
    // took.  The character refused stays next.  It stops, without asking,
    // where nextToken would not give a plain character token: at the end,
    // before a line feed that is the last byte, and where the next character
    // is not yet read from the file.  The position object is changed in
    // place (it is made unique first), so a caller keeps no token of the
    // characters taken; `location` is where the last one stands.
    template <class Accept>
    int takeWhile(Accept accept);

    // Character classes, of code points.
    static constexpr bool isChar(int c) { return c == 9 || c == 10 || c == 13 || (c >= 32 && c != 0xFFFE && c != 0xFFFF); }
    static constexpr bool isWhiteSpace(int c) { return c == 9 || c == 10 || c == 13 || c == 32; }
    static constexpr bool isAsciiLetter(int c) { return within(c, 65, 90) || within(c, 97, 122); }
    static constexpr bool isBaseChar(int c) {
        return within(c, 192, 214) || within(c, 216, 246) || within(c, 248, 255) || isWideNameChar(c);
    }
    static constexpr bool isIdeographic(int) { return false; }
    static constexpr bool isDigit(int c) { return within(c, 48, 57); }
    static constexpr bool isCombiningChar(int c) { return within(c, 0x300, 0x36F) || within(c, 0x203F, 0x2040); }
    static constexpr bool isExtender(int c) { return c == 183; }
    // The token code of a character.
    static constexpr int tokenCode(int c) {
        if (isWhiteSpace(c)) return WhiteSpace;
        if (isAsciiLetter(c) || isDigit(c) || isPunctuation(c)) return c;
        if (isExtender(c)) return Extender;
        if (isBaseChar(c)) return BaseChar;
        if (isCombiningChar(c)) return CombiningChar;
        if (isChar(c)) return OtherChar;
        return ControlChar;
    }
    // tokenCode for the characters below 256, from a table.
    static int latinTokenCode(int c);

    _eAnyBase* clone() const override { return new XMLLex(*this); }
    const std::type_info& typeId() const override { return typeid(XMLLex); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlLexModuleRecord(), 0)
    QZRT_ROOT_DESCRIPTOR(XMLLex)

    _eHndl<FileRef> file;
    // The character last read, as a code point; a line feed before the
    // first, at the end and after a failure.
    int currentChar = 10;
    // Bytes of the input not yet taken.
    int bytesLeft = 0;
    // Where currentChar stands.
    _eHndl<Location> location;
    _eSet<_eHndl<XMLError>> errors;
    // Full path of the file named in the last openSource or openMemory.
    _eSeq<wchar_t> path;
    _eHndl<Environment> environment;
    int tabWidth;

private:
    static constexpr bool within(int c, int low, int high) { return c >= low && c <= high; }
    // The punctuation characters that are tokens of their own.
    static constexpr bool isPunctuation(int c) {
        return within(c, 33, 42) || within(c, 44, 47) || within(c, 58, 64) || c == 91 || c == 93 || c == 95 ||
               c == 124;
    }
    // Letters beyond Latin-1 that may start a name.
    static constexpr bool isWideNameChar(int c) {
        return within(c, 0x100, 0x2FF) || within(c, 0x370, 0x37D) || within(c, 0x37F, 0x1FFF) ||
               within(c, 0x200C, 0x200D) || within(c, 0x2070, 0x218F) || within(c, 0x2C00, 0x2FEF) ||
               within(c, 0x3001, 0xD7FF) || within(c, 0xF900, 0xFDCF) || within(c, 0xFDF0, 0xFFFD) ||
               within(c, 0x10000, 0xEFFFF);
    }

    void addError(XMLErrorType::_eEnum kind, const _eHndl<Location>& where, const _eSeq<_eSeq<wchar_t>>& arguments);
    // Drops the input and its buffer (not the file handle).
    void resetInput();
    // Reads the head of a newly opened input: drops a UTF-8 byte-order mark
    // and chooses the decoding; false (with the error recorded at `start`)
    // when the input is in an encoding the lexer does not read.
    bool chooseDecoding(const _eHndl<FileName>& name);
    // Moves the position past currentChar.
    void moveOverCurrent();
    // Moves the position past currentChar and reads the next character.
    void advanceChar();
    // Decodes the next character; false when its first byte cannot be read.
    bool readCharacter(int& c);
    // The character at the read position of the buffer and its length in
    // bytes; `available` bytes may be read there, and no more are left.
    int decodeAt(const unsigned char* p, int available, int& length) const;
    // Makes at least `want` bytes (at most bytesLeft) available in the buffer;
    // false when the file gives fewer.
    bool fill(int want);
    int buffered() const { return static_cast<int>(bufferEnd - bufferPos); }
    Environment& environmentForCall();

    // Bytes read ahead of the position (a block of the file, or the whole
    // block of memory).
    std::vector<unsigned char> buffer;
    std::size_t bufferPos = 0;
    std::size_t bufferEnd = 0;
    Decoding decodingInUse = Decoding::utf8;
};

// ---- inline parts ---------------------------------------------------------------------

// The token codes of the characters below 256.
struct XMLLatinCodes {
    std::int16_t code[256];
};

constexpr XMLLatinCodes makeXMLLatinCodes() {
    XMLLatinCodes table{};
    for (int c = 0; c < 256; ++c) table.code[c] = static_cast<std::int16_t>(XMLLex::tokenCode(c));
    return table;
}

inline constexpr XMLLatinCodes xmlLatinCodes = makeXMLLatinCodes();

inline int XMLLex::latinTokenCode(int c) { return xmlLatinCodes.code[c]; }

inline int XMLLex::decodeAt(const unsigned char* p, int available, int& length) const {
    const int b0 = p[0];
    length = 1;
    if (b0 < 0x80 || decodingInUse == Decoding::latin1) return b0;
    if (decodingInUse == Decoding::cp1252) {
        // 0x80 to 0x9F; 0 marks the five unassigned bytes.
        static const std::uint16_t high[32] = {
            0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
        return b0 < 0xA0 && high[b0 - 0x80] != 0 ? high[b0 - 0x80] : b0;
    }
    const int more = b0 < 0xC2 ? 0 : b0 < 0xE0 ? 1 : b0 < 0xF0 ? 2 : b0 < 0xF5 ? 3 : 0;
    // A sequence cut off by the end of the input is not well-formed: its
    // first byte stands alone.
    if (more == 0 || more >= available) return b0;
    // The second byte's range rules out overlong forms, surrogates and codes
    // beyond U+10FFFF.
    const int low = b0 == 0xE0 ? 0xA0 : b0 == 0xF0 ? 0x90 : 0x80;
    const int high = b0 == 0xED ? 0x9F : b0 == 0xF4 ? 0x8F : 0xBF;
    if (p[1] < low || p[1] > high) return b0;
    for (int i = 2; i <= more; ++i)
        if ((p[i] & 0xC0) != 0x80) return b0;
    int code = b0 & (0x3F >> more);
    for (int i = 1; i <= more; ++i) code = (code << 6) | (p[i] & 0x3F);
    length = more + 1;
    return code;
}

inline void XMLLex::moveOverCurrent() {
    location.makeUnique();
    if (!location) location = _eHndl<Location>(new Location());
    if (currentChar == 10)
        location->newLine();
    else if (currentChar == 9)
        location->tab(tabWidth);
    else
        location->nextColumn();
}

template <class Accept>
int XMLLex::takeWhile(Accept accept) {
    if (!location) return 0;
    _eLockGuard guard(this);
    // The position moves in these copies; the location object is changed
    // once, at the end.
    std::int32_t line = location->line;
    std::int32_t column = location->column;
    int current = currentChar;
    const unsigned char* p = buffer.data() + bufferPos;
    const unsigned char* const end = buffer.data() + bufferEnd;
    int left = bytesLeft;
    int taken = 0;
    for (;;) {
        const int inBuffer = static_cast<int>(end - p);
        // The rest of a sequence may still be in the file: nextToken reads it.
        if (inBuffer < 4 && inBuffer < left) break;
        if (inBuffer == 0) break;
        int length = 1;
        const int c = *p < 0x80 ? *p : decodeAt(p, inBuffer, length);
        // A final line feed is the end of the input, not a character.
        if (c == 10 && length == left) break;
        if (!accept(c)) break;
        if (current == 10) {
            line = Location::following(line);
            column = 1;
        } else if (current == 9) {
            column = Location::tabStopAfter(column, tabWidth);
        } else {
            column = Location::following(column);
        }
        current = c;
        p += length;
        left -= length;
        ++taken;
    }
    if (taken > 0) {
        location.makeUnique();
        _eLockGuard moving(location.get());
        location->line = line;
        location->column = column;
        currentChar = current;
        bufferPos = static_cast<std::size_t>(p - buffer.data());
        bytesLeft = left;
    }
    return taken;
}

}  // namespace qzrt
