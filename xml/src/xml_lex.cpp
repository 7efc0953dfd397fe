// The XML lexer.
#include "xml/XMLLex.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "cpp/Module.hpp"
#include "os/Native.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

namespace {

// Reads XML from a file or from memory, one character at a time, and hands each character out as a
// terminal with its location. openSource and openMemory set up the input and let chooseDecoding
// look at the first bytes; after that each nextToken calls advanceChar, which goes through
// readCharacter and fill to the bytes. The unread bytes held lie between bufferPos and bufferEnd,
// and bytesLeft counts what is unread in the whole input, held or not. Problems are collected in
// errors and not thrown, so a caller looks at the opened flag and at that set.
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

// These are the four characters XML counts as white space; the test does not depend on the C
// locale, as isspace would.
bool isAsciiSpace(unsigned char b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }

bool isAsciiAlpha(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// Folds only the ASCII letters, so the result is the same in every locale: 'U' is 85 and becomes
// 117, which is 'u'.
bool sameNameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i) {
        const int x = a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i];
        const int y = b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i];
        if (x != y) return false;
    }
    // Both names must end together; otherwise "latin" would match "latin1".
    return i == a.size() && b[i] == 0;
}

// What the first bytes of an input say about its encoding.
struct Head {
    std::size_t markLength = 0;           // a UTF-8 byte-order mark to drop
    // UTF-8 stands when the input has neither a mark nor a declared encoding, which is XML's own
    // default.
    XMLLex::Decoding decoding = XMLLex::Decoding::utf8;
    std::string refused;                  // the encoding not read, when not empty
};

// The value of the declaration's encoding, when the bytes start with an XML
// declaration that names one well-formed; empty otherwise (the grammar then
// judges the declaration).
std::string declaredEncoding(const unsigned char* p, std::size_t n) {
    static const char opening[] = "<?xml";
    // Six bytes are needed because the white space after "<?xml" is tested too; it keeps
    // "<?xml-stylesheet" from being taken for a declaration.
    if (n < 6 || std::memcmp(p, opening, 5) != 0 || !isAsciiSpace(p[5])) return std::string();
    std::size_t i = 5;
    // Each round reads one name="value" pair. For <?xml version="1.0" encoding="latin1"?> the
    // first round reads version and goes on, and the second returns "latin1".
    for (;;) {
        while (i < n && isAsciiSpace(p[i])) ++i;
        const std::size_t nameStart = i;
        while (i < n && (isAsciiAlpha(p[i]) || (p[i] >= '0' && p[i] <= '9') || p[i] == '.' || p[i] == '-' ||
                         p[i] == '_' || p[i] == ':'))
            ++i;
        // The closing "?>" ends up here when no encoding was named, as '?' cannot be part of a
        // name; so does the end of the bytes.
        if (i == nameStart) return std::string();
        const std::string name(reinterpret_cast<const char*>(p + nameStart), i - nameStart);
        while (i < n && isAsciiSpace(p[i])) ++i;
        if (i >= n || p[i] != '=') return std::string();
        ++i;
        while (i < n && isAsciiSpace(p[i])) ++i;
        if (i >= n || (p[i] != '"' && p[i] != '\'')) return std::string();
        const unsigned char quote = p[i++];
        const std::size_t valueStart = i;
        while (i < n && p[i] != quote && p[i] != '<') ++i;
        // A value that is cut off, or that runs into a '<', counts as malformed and ends the
        // search.
        if (i >= n || p[i] != quote) return std::string();
        const std::string value(reinterpret_cast<const char*>(p + valueStart), i - valueStart);
        ++i;
        if (name != "encoding") continue;
        // EncName: a letter, then letters, digits, '.', '_' and '-'.
        if (value.empty() || !isAsciiAlpha(static_cast<unsigned char>(value[0]))) return std::string();
        for (const char ch : value) {
            const auto b = static_cast<unsigned char>(ch);
            if (!isAsciiAlpha(b) && !(b >= '0' && b <= '9') && b != '.' && b != '_' && b != '-') return std::string();
        }
        return value;
    }
}

Head readHead(const unsigned char* p, std::size_t n) {
    Head head;
    // The UTF-16 marks are tested first because there is no decoder for either form; the name is
    // kept for the error message.
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        head.refused = "UTF-16LE";
        return head;
    }
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        head.refused = "UTF-16BE";
        return head;
    }
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) head.markLength = 3;
    // The declaration starts behind the mark, so the search has to skip it.
    const std::string name = declaredEncoding(p + head.markLength, n - head.markLength);
    if (name.empty()) return head;
    static const struct {
        const char* name;
        XMLLex::Decoding decoding;
    } known[] = {
        {"UTF-8", XMLLex::Decoding::utf8},         {"US-ASCII", XMLLex::Decoding::utf8},
        {"ISO-8859-1", XMLLex::Decoding::latin1},  {"ISO_8859-1", XMLLex::Decoding::latin1},
        {"latin1", XMLLex::Decoding::latin1},      {"L1", XMLLex::Decoding::latin1},
        {"windows-1252", XMLLex::Decoding::cp1252}, {"cp1252", XMLLex::Decoding::cp1252},
    };
    // US-ASCII shares the UTF-8 decoder, since its bytes mean the same characters in UTF-8.
    for (const auto& k : known) {
        if (sameNameIgnoringCase(name, k.name)) {
            head.decoding = k.decoding;
            return head;
        }
    }
    // A name not in the list is refused as it was written, so the message shows the document's own
    // spelling.
    head.refused = name;
    return head;
}

}  // namespace

// The static registers the module during the first call; later calls just return the record's
// address.
_eModuleRecord* xmlLexModuleRecord() {
    static const _eModuleRegistration registration(xmlLexRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"XMLLex")}), _eInstantiationTable());
    return &xmlLexRecord;
}

// ---- construction and comparison ---------------------------------------------------

XMLLex::XMLLex(const _eHndl<Environment>& env, int width)
    : location(defaultLocation()), environment(env), tabWidth(width < 1 ? 1 : width) {}

// Two lexers are equal when they would go on reading alike: what was already consumed from the
// buffer does not count, and the environments are compared only by whether there is one.
bool XMLLex::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(XMLLex)) return false;
    const XMLLex& that = static_cast<const XMLLex&>(*other);
    const bool sameFile = file.get() == that.file.get() || (file && that.file && file->equals(that.file.get()));
    const bool sameLocation =
        location.get() == that.location.get() || (location && that.location && *location == *that.location);
    const int n = buffered();
    // The test for n == 0 keeps memcmp away from the data pointer of an empty vector, which may be
    // null.
    const bool sameBuffer = n == that.buffered() &&
                            (n == 0 || std::memcmp(buffer.data() + bufferPos, that.buffer.data() + that.bufferPos,
                                                   static_cast<std::size_t>(n)) == 0);
    return sameFile && currentChar == that.currentChar && bytesLeft == that.bytesLeft && sameLocation &&
           errors == that.errors && path == that.path && !environment == !that.environment &&
           tabWidth == that.tabWidth && sameBuffer && decodingInUse == that.decodingInUse;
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

// Leaves file, path, location and errors as they are; callers deal with those. Since it zeroes
// bytesLeft, the new size has to be set after it. The character 10 is the line feed that
// advanceChar also leaves at the end of the input.
void XMLLex::resetInput() {
    buffer.clear();
    buffer.shrink_to_fit();
    bufferPos = 0;
    bufferEnd = 0;
    bytesLeft = 0;
    currentChar = 10;
    decodingInUse = Decoding::utf8;
}

void XMLLex::openSource(const _eHndl<FileName>& name, bool& opened) {
    // close() takes the guard on this same object again, so the lock has to allow nesting within
    // one thread.
    _eLockGuard guard(this);
    if (file) close();
    path = name ? name->fullPath() : _eSeq<wchar_t>();
    // This start serves the error messages at once, but becomes the lexer's location only after
    // the input was accepted; a failed open leaves location unchanged.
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
    // The reset comes before file and bytesLeft are set, and drops any bytes of an earlier input,
    // including one from memory.
    resetInput();
    file = opening;
    bytesLeft = size;
    // chooseDecoding has recorded the error by now, so what remains is to close the file and drop
    // the bytes it read; a failure of that close is not reported.
    if (!chooseDecoding(name)) {
        FileError::_eEnum ignored = FileError::success;
        FileRef::close(environmentForCall(), *opening, ignored);
        file = nullptr;
        resetInput();
        opened = false;
        return;
    }
    location = start;
    opened = true;
}

void XMLLex::openMemory(const _eHndl<FileName>& name, const unsigned char* data, std::size_t size, bool& opened) {
    _eLockGuard guard(this);
    if (file) close();
    path = name ? name->fullPath() : _eSeq<wchar_t>();
    const _eHndl<Location> start(new Location(name));
    // bytesLeft is an int, so a larger size could not be counted.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        addError(XMLErrorType::fileTell, start, oneArgument(path));
        opened = false;
        bytesLeft = 0;
        return;
    }
    resetInput();
    // The bytes are copied, so the caller may free its data after the call. With no file set, fill
    // has nothing to add to them.
    buffer.assign(data, data + size);
    bufferEnd = size;
    bytesLeft = static_cast<int>(size);
    if (!chooseDecoding(name)) {
        resetInput();
        opened = false;
        return;
    }
    location = start;
    opened = true;
}

bool XMLLex::chooseDecoding(const _eHndl<FileName>& name) {
    // A read that fails here is tried again, and reported, by the first
    // token that needs its bytes.
    if (file) fill(std::min(blockSize, bytesLeft));
    // The limit matters for memory input, whose buffer holds everything: a declaration is looked
    // for in the first 65536 bytes at most, as with a file.
    const Head head = readHead(buffer.data() + bufferPos, std::min<std::size_t>(bufferEnd - bufferPos, blockSize));
    if (!head.refused.empty()) {
        _eSeq<wchar_t> encoding;
        for (const char ch : head.refused) encoding.append(static_cast<wchar_t>(static_cast<unsigned char>(ch)));
        addError(XMLErrorType::encodingNotSupported, _eHndl<Location>(new Location(1, 1, name)),
                 oneArgument(encoding));
        return false;
    }
    // Both counters move together. An input of 100 bytes with a UTF-8 mark goes on at bufferPos 3
    // with bytesLeft 97.
    bufferPos += head.markLength;
    bytesLeft -= static_cast<int>(head.markLength);
    decodingInUse = head.decoding;
    return true;
}

// May be called without an open file and then only drops the input. The file is let go even if
// closing it fails, and location stays, so currentLine still answers afterwards.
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
    // The result says whether `want` bytes are held, not whether a read took place. bytesLeft is
    // not changed here, as bytes count as read only once they are decoded.
    if (buffered() >= want) return true;
    if (!file) return false;
    // Keep what is left of the block and read on behind it.
    const std::size_t rest = bufferEnd - bufferPos;
    // The two ranges can overlap, so this must be memmove and not memcpy.
    if (bufferPos != 0 && rest != 0) std::memmove(buffer.data(), buffer.data() + bufferPos, rest);
    bufferPos = 0;
    bufferEnd = rest;
    // Reads a whole block when it can. With 3 bytes held, 4 wanted and 100000 left, the target is
    // 65536 and 65533 bytes are read behind the 3.
    const int target = std::max(want, std::min(blockSize, bytesLeft));
    const int count = target - static_cast<int>(rest);
    if (count <= 0) return buffered() >= want;
    std::vector<unsigned char> block;
    native::readBytes(file->handle, count, block);
    // The buffer grows but is not cut back after a short read, so bufferEnd and not buffer.size()
    // marks the end of the valid bytes.
    if (buffer.size() < rest + block.size()) buffer.resize(rest + block.size());
    if (!block.empty()) std::memcpy(buffer.data() + rest, block.data(), block.size());
    bufferEnd = rest + block.size();
    return buffered() >= want;
}

bool XMLLex::readCharacter(int& c) {
    // The caller makes sure that bytesLeft is above zero. More is read only when a four-byte
    // sequence might be cut off and the input has bytes not yet held.
    if (buffered() < 4 && buffered() < bytesLeft) {
        if (!fill(1)) return false;
        // A sequence may take four bytes; fewer are read when fewer are left
        // or the file gives no more, and then the first byte stands alone.
        if (buffered() < 4) fill(std::min(4, bytesLeft));
    }
    int length = 1;
    // The decoder sees no more than the bytes held and left, and reports through length how many
    // it used.
    c = decodeAt(buffer.data() + bufferPos, std::min(buffered(), bytesLeft), length);
    bufferPos += static_cast<std::size_t>(length);
    bytesLeft -= length;
    return true;
}

void XMLLex::advanceChar() {
    // The location has to pass the old character before currentChar is overwritten.
    moveOverCurrent();
    if (bytesLeft <= 0) {
        currentChar = 10;
        return;
    }
    int c = 0;
    if (!readCharacter(c)) {
        addError(XMLErrorType::fileRead, location, oneArgument(path));
        // Clearing bytesLeft turns the failure into the end of the input, so the same error is not
        // met again at the next character.
        bytesLeft = 0;
        currentChar = 10;
        return;
    }
    currentChar = c;
}

_eHndl<Terminal> XMLLex::nextToken() {
    _eLockGuard guard(this);
    advanceChar();
    if (atEnd()) return _eHndl<Terminal>(new SimpleTerminal(location, EndOfInput));
    const int code = currentChar < 256 ? latinTokenCode(currentChar) : tokenCode(currentChar);
    // Codes below 256 are characters standing for themselves.
    if (code < EndOfInput) return _eHndl<Terminal>(new SimpleTerminal(location, code));
    // A code of this kind does not tell which character was read, so the terminal carries the
    // character as well.
    return _eHndl<Terminal>(new ComplexTerminal(location, code, currentChar));
}

int XMLLex::currentLine() const { return location ? location->line : 0; }

}  // namespace qzrt
