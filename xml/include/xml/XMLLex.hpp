// The XML lexer: one token per character of the input, each carrying the
// position of its character.
//
// Input is decoded as UTF-8: a well-formed sequence (no overlong form, no
// surrogate, at most U+10FFFF) is one character; a byte that does not start
// one is taken alone as its Latin-1 character, so Latin-1 files read as
// before.  A byte-order mark at the very start is dropped.  Characters with
// a token code of their own (ASCII letters, digits, the grammar's
// punctuation) give a SimpleTerminal; every other character a
// ComplexTerminal of its class (WhiteSpace, BaseChar, CombiningChar,
// Extender, OtherChar, ControlChar).  A line feed that is the last byte of
// the input is not delivered: EndOfInput stands in its place; otherwise
// EndOfInput follows the last character.
//
// Positions: the first character is at line 1, column 1; a line feed starts
// a new line, a tab moves to the next tab stop, every other character takes
// one column.
//
// The input is a file (openSource) or a block of memory (openMemory); both
// give the same tokens, positions and errors.  Failures to open, size, read
// or close the file are XMLErrors in the lexer's error set; nothing throws
// for bad input.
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

    // A lexer without input; a tab width below 1 acts as 1.
    XMLLex(const _eHndl<Environment>& environment, int tabWidth);
    XMLLex(const XMLLex&) = default;

    // Opens the file for reading (a file still open is closed first).
    // `opened` tells whether it is ready; a failure is recorded as a
    // fileOpen or fileTell error.
    void openSource(const _eHndl<FileName>& name, bool& opened);
    // Reads `size` bytes of memory (copied) as the contents of `name`, which
    // may be null for positions without a file.  A file still open is closed
    // first.  Input of 2 GiB or more is refused as a fileTell error.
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

    // Character classes, of code points.
    static bool isChar(int c);
    static bool isWhiteSpace(int c);
    static bool isAsciiLetter(int c);
    static bool isBaseChar(int c);
    static bool isIdeographic(int c);
    static bool isDigit(int c);
    static bool isCombiningChar(int c);
    static bool isExtender(int c);
    // The token code of a character.
    static int tokenCode(int c);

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
    void addError(XMLErrorType::_eEnum kind, const _eHndl<Location>& where, const _eSeq<_eSeq<wchar_t>>& arguments);
    // Drops the input and its buffer (not the file handle).
    void resetInput();
    // Moves the position past currentChar and reads the next character.
    void advanceChar();
    // Decodes the next character; false when its first byte cannot be read.
    bool readCharacter(int& c);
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
    // Nothing has been read since the input was opened: a byte-order mark
    // may follow.
    bool atStart = false;
};

}  // namespace qzrt
