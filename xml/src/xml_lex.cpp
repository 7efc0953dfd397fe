// The XML lexer.
#include "xml/XMLLex.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

#include "cpp/Module.hpp"
#include "os/Native.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

namespace {

_eModuleRecord xmlLexRecord;

// Bytes read from a file at a time.
constexpr int blockSize = 64 * 1024;

// The position of a lexer that has read nothing: shared by every lexer, and
// never changed (a lexer clones it before moving on).
const _eHndl<Location>& defaultLocation() {
    static const _eHndl<Location> shared(new Location());
    return shared;
}

using Strings = _eSeq<_eSeq<wchar_t>>;

Strings oneArgument(const _eSeq<wchar_t>& a) { return Strings::single(a); }

bool inRange(int c, int low, int high) { return c >= low && c <= high; }

// The punctuation characters that are tokens of their own.
bool isPunctuation(int c) {
    return inRange(c, 33, 42) || inRange(c, 44, 47) || inRange(c, 58, 64) || c == 91 || c == 93 || c == 95 ||
           c == 124;
}

// Letters beyond Latin-1 that may start a name.
bool isWideNameChar(int c) {
    return inRange(c, 0x100, 0x2FF) || inRange(c, 0x370, 0x37D) || inRange(c, 0x37F, 0x1FFF) ||
           inRange(c, 0x200C, 0x200D) || inRange(c, 0x2070, 0x218F) || inRange(c, 0x2C00, 0x2FEF) ||
           inRange(c, 0x3001, 0xD7FF) || inRange(c, 0xF900, 0xFDCF) || inRange(c, 0xFDF0, 0xFFFD) ||
           inRange(c, 0x10000, 0xEFFFF);
}

}  // namespace

_eModuleRecord* xmlLexModuleRecord() {
    static const _eModuleRegistration registration(xmlLexRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"XMLLex")}), _eInstantiationTable());
    return &xmlLexRecord;
}

// ---- character classes --------------------------------------------------------------

bool XMLLex::isChar(int c) { return c == 9 || c == 10 || c == 13 || (c >= 32 && c != 0xFFFE && c != 0xFFFF); }
bool XMLLex::isWhiteSpace(int c) { return c == 9 || c == 10 || c == 13 || c == 32; }
bool XMLLex::isAsciiLetter(int c) { return inRange(c, 65, 90) || inRange(c, 97, 122); }
bool XMLLex::isBaseChar(int c) {
    return inRange(c, 192, 214) || inRange(c, 216, 246) || inRange(c, 248, 255) || isWideNameChar(c);
}
bool XMLLex::isIdeographic(int) { return false; }
bool XMLLex::isDigit(int c) { return inRange(c, 48, 57); }
bool XMLLex::isCombiningChar(int c) { return inRange(c, 0x300, 0x36F) || inRange(c, 0x203F, 0x2040); }
bool XMLLex::isExtender(int c) { return c == 183; }

int XMLLex::tokenCode(int c) {
    if (isWhiteSpace(c)) return WhiteSpace;
    if (isAsciiLetter(c) || isDigit(c) || isPunctuation(c)) return c;
    if (isExtender(c)) return Extender;
    if (isBaseChar(c)) return BaseChar;
    if (isCombiningChar(c)) return CombiningChar;
    if (isChar(c)) return OtherChar;
    return ControlChar;
}

// ---- construction and comparison ---------------------------------------------------

XMLLex::XMLLex(const _eHndl<Environment>& env, int width)
    : location(defaultLocation()), environment(env), tabWidth(width < 1 ? 1 : width) {}

bool XMLLex::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(XMLLex)) return false;
    const XMLLex& that = static_cast<const XMLLex&>(*other);
    const bool sameFile = file.get() == that.file.get() || (file && that.file && file->equals(that.file.get()));
    const bool sameLocation =
        location.get() == that.location.get() || (location && that.location && *location == *that.location);
    const int n = buffered();
    const bool sameBuffer = n == that.buffered() &&
                            (n == 0 || std::memcmp(buffer.data() + bufferPos, that.buffer.data() + that.bufferPos,
                                                   static_cast<std::size_t>(n)) == 0);
    return sameFile && currentChar == that.currentChar && bytesLeft == that.bytesLeft && sameLocation &&
           errors == that.errors && path == that.path && !environment == !that.environment &&
           tabWidth == that.tabWidth && sameBuffer && atStart == that.atStart;
}

// ---- opening and closing -------------------------------------------------------------

Environment& XMLLex::environmentForCall() {
    if (!environment) {
        // The file operations do not read it; a lexer made without one still
        // reads files.
        static Environment fallback(L"");
        return fallback;
    }
    environment.makeUnique();
    return *environment;
}

void XMLLex::addError(XMLErrorType::_eEnum kind, const _eHndl<Location>& where, const Strings& arguments) {
    errors.insert(_eHndl<XMLError>(new XMLError(where, kind, arguments)));
}

void XMLLex::resetInput() {
    buffer.clear();
    buffer.shrink_to_fit();
    bufferPos = 0;
    bufferEnd = 0;
    bytesLeft = 0;
    currentChar = 10;
    atStart = false;
}

void XMLLex::openSource(const _eHndl<FileName>& name, bool& opened) {
    _eLockGuard guard(this);
    if (file) close();
    path = name ? name->fullPath() : _eSeq<wchar_t>();
    const _eHndl<Location> start(new Location(name));
    FileError::_eEnum err = FileError::success;
    _eHndl<FileRef> opening = FileRef::open(environmentForCall(), path, FileRef::modeRead(), err);
    if (!opening) {
        addError(XMLErrorType::fileOpen, start, Strings::append2(Strings(), path, _eLiteral(L"read")));
        opened = false;
        bytesLeft = 0;
        return;
    }
    int size = 0;
    FileRef::size(environmentForCall(), *opening, size, err);
    if (err != FileError::success) {
        addError(XMLErrorType::fileTell, start, oneArgument(path));
        // The file is not kept, so it is closed here.
        FileError::_eEnum ignored = FileError::success;
        FileRef::close(environmentForCall(), *opening, ignored);
        opened = false;
        bytesLeft = 0;
        return;
    }
    resetInput();
    file = opening;
    location = start;
    bytesLeft = size;
    atStart = true;
    opened = true;
}

void XMLLex::openMemory(const _eHndl<FileName>& name, const unsigned char* data, std::size_t size, bool& opened) {
    _eLockGuard guard(this);
    if (file) close();
    path = name ? name->fullPath() : _eSeq<wchar_t>();
    const _eHndl<Location> start(new Location(name));
    if (size > static_cast<std::size_t>(INT_MAX)) {
        addError(XMLErrorType::fileTell, start, oneArgument(path));
        opened = false;
        bytesLeft = 0;
        return;
    }
    resetInput();
    buffer.assign(data, data + size);
    bufferEnd = size;
    location = start;
    bytesLeft = static_cast<int>(size);
    atStart = true;
    opened = true;
}

void XMLLex::close() {
    _eLockGuard guard(this);
    if (file) {
        FileError::_eEnum err = FileError::success;
        FileRef::close(environmentForCall(), *file, err);
        if (err != FileError::success) addError(XMLErrorType::fileClose, location, oneArgument(path));
    }
    file = nullptr;
    resetInput();
}

// ---- reading ---------------------------------------------------------------------------

bool XMLLex::fill(int want) {
    if (buffered() >= want) return true;
    if (!file) return false;
    // Keep what is left of the block and read on behind it.
    const std::size_t rest = bufferEnd - bufferPos;
    if (bufferPos != 0 && rest != 0) std::memmove(buffer.data(), buffer.data() + bufferPos, rest);
    bufferPos = 0;
    bufferEnd = rest;
    const int target = std::max(want, std::min(blockSize, bytesLeft));
    const int count = target - static_cast<int>(rest);
    if (count <= 0) return buffered() >= want;
    std::vector<unsigned char> block;
    native::readBytes(file->handle, count, block);
    if (buffer.size() < rest + block.size()) buffer.resize(rest + block.size());
    if (!block.empty()) std::memcpy(buffer.data() + rest, block.data(), block.size());
    bufferEnd = rest + block.size();
    return buffered() >= want;
}

bool XMLLex::readCharacter(int& c) {
    if (!fill(1)) return false;
    const unsigned char* p = buffer.data() + bufferPos;
    const int b0 = p[0];
    int length = 1;
    int code = b0;
    int more = b0 < 0xC2 ? 0 : b0 < 0xE0 ? 1 : b0 < 0xF0 ? 2 : b0 < 0xF5 ? 3 : 0;
    // A sequence cut off by the end of the input (or of a shrunken file) is
    // not well-formed: its first byte stands alone.
    if (more > 0 && (more + 1 > bytesLeft || !fill(more + 1))) more = 0;
    if (more > 0) {
        p = buffer.data() + bufferPos;
        // The second byte's range rules out overlong forms, surrogates and
        // codes beyond U+10FFFF.
        const int low = b0 == 0xE0 ? 0xA0 : b0 == 0xF0 ? 0x90 : 0x80;
        const int high = b0 == 0xED ? 0x9F : b0 == 0xF4 ? 0x8F : 0xBF;
        bool ok = p[1] >= low && p[1] <= high;
        for (int i = 2; ok && i <= more; ++i) ok = (p[i] & 0xC0) == 0x80;
        if (ok) {
            code = b0 & (0x3F >> more);
            for (int i = 1; i <= more; ++i) code = (code << 6) | (p[i] & 0x3F);
            length = more + 1;
        }
    }
    bufferPos += static_cast<std::size_t>(length);
    bytesLeft -= length;
    c = code;
    return true;
}

void XMLLex::advanceChar() {
    location.makeUnique();
    if (!location) location = _eHndl<Location>(new Location());
    if (currentChar == 10)
        location->newLine();
    else if (currentChar == 9)
        location->tab(tabWidth);
    else
        location->nextColumn();
    for (;;) {
        if (bytesLeft <= 0) {
            currentChar = 10;
            return;
        }
        int c = 0;
        if (!readCharacter(c)) {
            addError(XMLErrorType::fileRead, location, oneArgument(path));
            bytesLeft = 0;
            currentChar = 10;
            return;
        }
        const bool dropMark = atStart && c == 0xFEFF;
        atStart = false;
        if (!dropMark) {
            currentChar = c;
            return;
        }
    }
}

_eHndl<Terminal> XMLLex::nextToken() {
    _eLockGuard guard(this);
    advanceChar();
    if (atEnd()) return _eHndl<Terminal>(new SimpleTerminal(location, EndOfInput));
    const int code = tokenCode(currentChar);
    // Codes below 256 are characters standing for themselves.
    if (code < EndOfInput) return _eHndl<Terminal>(new SimpleTerminal(location, code));
    return _eHndl<Terminal>(new ComplexTerminal(location, code, currentChar));
}

int XMLLex::currentLine() const { return location ? location->line : 0; }

}  // namespace qzrt
