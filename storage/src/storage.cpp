// The stream header, the store and fill streams with their item encoding, and
// the entries that store and load a root object.
#include "storage/Storage.hpp"

#include <cstring>
#include <utility>
#include <vector>

#include "cpp/StdText.hpp"
#include "cpp/ToText.hpp"
#include "cpp/TypeMatch.hpp"

namespace qzrt {

// ---------------------------------------------------------------------------
// Header.

const _eBytes& _eStreamHeader::expectedSignature() {
    // The bytes are built on the first call and then shared: write emits them and isValid compares
    // against them. Changing one character would make isValid reject streams that were written
    // earlier.
    static const _eBytes sig = _eByteSeqOps::make8(_eBytes(), 'T', 'o', 'l', 'v', 'a', 'n', '!', ' ');
    return sig;
}

int _eStreamHeader::signatureFieldSize() {
    static const int size = expectedSignature().size() + 2;
    return size;
}

// New fill streams start from this one blank header. It has to stay blank, which is why readHeader
// swaps in a separate object before it fills anything.
const _eHndl<_eStreamHeader>& _eStreamHeader::sharedDefault() {
    static const _eHndl<_eStreamHeader> header(new _eStreamHeader());
    return header;
}

bool _eStreamHeader::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    // The match is on the exact type, not on a base class. That makes the cast in the next step
    // valid, and an object of a derived type compares unequal.
    if (!other || other->typeId() != typeid(_eStreamHeader)) return false;
    return equal(*static_cast<const _eStreamHeader*>(other));
}

bool _eStreamHeader::equal(const _eStreamHeader& o) const {
    if (&o == this) return true;
    return signature == o.signature && systemVersion == o.systemVersion && userVersion == o.userVersion &&
           reservedWords == o.reservedWords && readComplete == o.readComplete;
}

// The first failing write stops the rest, and its error is what the caller sees. The order here
// (signature length, signature, system version, user version, reserved words) is the order in
// which read takes the fields.
void _eStreamHeader::write(_eOutputStream& out, int userVersion, int& err) {
    err = 0;
    const _eBytes& sig = expectedSignature();
    out.writeInt(sig.size(), headerSignatureLengthWidth, err);
    if (err == 0) out.writeBytes(sig, err);
    if (err == 0) out.writeInt(currentSystemVersion, headerVersionWidth, err);
    if (err == 0) out.writeInt(userVersion, headerVersionWidth, err);
    // The reserved words go out as a single zero as wide as all of them together. As all its bytes
    // are zero, read can take it back word by word.
    if (err == 0) out.writeInt(0, headerReservedWordWidth * headerReservedWordCount, err);
}

// Fills the header field by field and leaves at the first error, so the fields before the failure
// keep what was read. The signature is not compared here; isValid does that. Reserved words are
// appended to those the object already has, so it should be a fresh one.
void _eStreamHeader::read(_eInputStream& in, int& err) {
    _eLockGuard guard(this);
    err = 0;
    int length = 0;
    in.readInt(length, headerSignatureLengthWidth, err);
    if (err != 0) {
        signature = _eBytes();
        return;
    }
    if (length < 0) {
        // No valid header has a negative length: nothing more is read.
        signature = _eBytes();
        err = FileError::readError;
        return;
    }
    in.readBytes(signature, length, err);
    if (err != 0) return;
    in.readInt(systemVersion, headerVersionWidth, err);
    if (err != 0) return;
    in.readInt(userVersion, headerVersionWidth, err);
    if (err != 0) return;
    for (int i = 0; i < headerReservedWordCount; ++i) {
        int word = 0;
        in.readInt(word, headerReservedWordWidth, err);
        // A word whose read failed is not kept.
        if (err != 0) return;
        reservedWords.append(word);
    }
    // Reached when no field failed. isValid needs this flag as well as the signature, because a
    // header cut off after the signature would otherwise pass.
    readComplete = true;
}

bool _eStreamHeader::isValid() const { return readComplete && signature == expectedSignature(); }

// ---------------------------------------------------------------------------
// Storage stream base.

_eStorageStream::_eStorageStream(const _eHndl<Environment>& env) : environment(env) { _eBindWrapperStorage(); }

bool _eStorageStream::equalFields(const _eStorageStream& o) const {
    // Environments are not compared, only whether there is one.
    return !environment == !o.environment && heaps == o.heaps && repeatCode == o.repeatCode &&
           repeatCount == o.repeatCount;
}

// Callers rely on this not returning. The accessor out(), for example, dereferences the output
// directly after its check, and readIntPayload has no width to go on with after its default case.
void _eStorageStream::raise(int kind, const wchar_t* message) {
    _eLockGuard guard(this);
    raiseStreamException(kind, message);
}

// The built-in types from _eCodeInt to _eCodeRank, both included, in code order. Their positions
// are the type indexes that streams start out with, on the writing and the reading side alike, so
// a changed order would shift the meaning of stored indexes.
const _eSeq<_eHndl<_eInstblTypeInfo>>& _eStorageStream::predefinedTypes() {
    static const _eSeq<_eHndl<_eInstblTypeInfo>> types = [] {
        _eSeq<_eHndl<_eInstblTypeInfo>> v;
        for (int code = _eCodeInt; code <= _eCodeRank; ++code) v.append(typeInfoOfBuiltinType(code));
        return v;
    }();
    return types;
}

// ---------------------------------------------------------------------------
// Store stream.

_eStoreStream::_eStoreStream(const _eHndl<Environment>& env, const _eHndl<_eOutputStream>& out)
    : _eStorageStream(env), output(out) {
    // The table is seeded with the built-in types under their positions, so these need no
    // declaration in the stream. Types declared later are numbered from the end of this block.
    const _eSeq<_eHndl<_eInstblTypeInfo>>& predefined = predefinedTypes();
    for (int i = 0; i < predefined.size(); ++i) typeTableInsert(typeIndexes, predefined.at(i), i);
    nextTypeIndex = predefined.size();
}

bool _eStoreStream::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(_eStoreStream)) return false;
    return equalFields(*static_cast<const _eStoreStream*>(other));
}

// The table of enum names is left out of the comparison. Its indexes come from declare, so the
// same types already stand in typeIndexes.
bool _eStoreStream::equalFields(const _eStoreStream& o) const {
    return _eStorageStream::equalFields(o) && output == o.output && typeTablesEqual(typeIndexes, o.typeIndexes) &&
           typeTablesEqual(classIndexes, o.classIndexes) && heapIndexes == o.heapIndexes &&
           objectIndexes == o.objectIndexes && nextTypeIndex == o.nextTypeIndex &&
           nextClassIndex == o.nextClassIndex && nextHeapIndex == o.nextHeapIndex &&
           nextObjectIndex == o.nextObjectIndex;
}

namespace {

void addLine(_eSeq<wchar_t>& text, const _eHndl<_eInstblTypeInfo>& type) {
    text.appendSeq(_eLiteral(L"  "));
    // A null type still gets its line, holding just the indent, so the number of lines matches the
    // number of table entries.
    if (type) text.appendSeq(type->toString());
    text.append(L'\n');
}

// Shared by both streams' toString. The store stream's tables hold pairs of type and index and the
// fill stream's hold plain handles, so the caller supplies typeAt to pull the type out of an
// entry.
template <class Table, class TypeAt>
_eSeq<wchar_t> tablesText(const Table& classes, const Table& types, TypeAt typeAt) {
    _eSeq<wchar_t> text = _eLiteral(L"Template-types: \n");
    for (int i = 0; i < classes.size(); ++i) addLine(text, typeAt(classes, i));
    text.appendSeq(_eLiteral(L"\nComplete-types: \n"));
    for (int i = 0; i < types.size(); ++i) addLine(text, typeAt(types, i));
    return text;
}

// The name under which a type is declared: its class's entry in its module's
// type table.  A class of a module that has not registered has no name.
_eSeq<wchar_t> declaredName(_eStoreStream& s, const _eInstblTypeInfo& type) {
    _eSeq<wchar_t> name = type.typeTableEntry().typeName;
    if (name.size() == 0) s.raise(exMissingType, L"type of no registered module");
    return name;
}

// Argument i of a type, as the stream writes it.
_eHndl<_eInstblTypeInfo> argumentAt(const _eInstblTypeInfo& type, int i) {
    // The exact type is checked before the cast, so a null argument or one of another class raises
    // and does not reach the static_cast.
    const _eFrom<_eTypeInfo> a = type.arguments.at(i);
    if (!a || a->typeId() != typeid(_eInstblTypeInfo))
        raiseStreamException(exMissingType, _eLiteral(L"template argument of no registered module"));
    return _eHndl<_eInstblTypeInfo>(static_cast<_eInstblTypeInfo*>(a.get()));
}

// The byte buffer of a memory stream, for the item paths that work on it in
// place; null for any other kind of stream.  What the stream accessor and the
// stream's own accesses do is done here too: the stream and its buffer are
// made unique (neither is copied when nothing else holds it).
template <class Memory, class Stream, class Unique>
_eByteData* uniqueMemoryBuffer(Stream* stream, Unique unique) {
    // Each null return sends the caller to the stream's ordinary path. A memory stream without a
    // cell also goes there, so its failure is reported in the usual way.
    if (!stream || stream->typeId() != typeid(Memory)) return nullptr;
    if (stream->count() > 1) stream = &unique();
    _eByteCell* cell = static_cast<Memory*>(stream)->cell();
    if (!cell) return nullptr;
    // The bytes are about to be changed or their position moved in place. If another holder shares
    // the value, it is separated first, as that holder would otherwise see the change.
    if (cell->value && cell->value->count() > 1) cell->value.makeUnique();
    return cell->value.get();
}

}  // namespace

_eSeq<wchar_t> _eStoreStream::toString() const {
    return tablesText(classIndexes, typeIndexes, [](const _eTypeIndexTable& t, int i) { return t.at(i).first; });
}

_eOutputStream& _eStoreStream::out() {
    // The check comes before makeUnique and the dereference, so a stream without output ends in a
    // stream exception. makeUnique then parts the output from other holders before it is written
    // to.
    if (!output) raise(exWrite, L"writing to storage-stream without output");
    output.makeUnique();
    return *output;
}

_eByteData* _eStoreStream::memoryBuffer() {
    return uniqueMemoryBuffer<_eMemOutputStream>(output.get(), [this]() -> _eOutputStream& { return out(); });
}

namespace {

// The n bytes (1 to 8) of an integer as the output stream's writeInt writes
// them, into buf.
void intPayload(int value, int n, unsigned char* buf) {
    // The low eight bits are taken as they are: -5 becomes 0xFB, and an item code keeps its value.
    if (n == 1)
        buf[0] = static_cast<unsigned char>(static_cast<std::uint32_t>(value) & 0xFFu);
    else
        _eByteSeqOps::intBytes(value, n, buf);
}

// The code and payload width of the integer item that holds v.
void intItemForm(int v, int& code, int& width) {
    // Picks the narrowest form, and the ranges are symmetric: 127 takes one payload byte, 128 and
    // -128 take two, 32768 and -32768 take four. The lowest int has no positive counterpart and
    // gets a case of its own with eight bytes. Zero is the code alone.
    if (v == 0) {
        code = CV_INT_0;
        width = 0;
    } else if (v >= -127 && v <= 127) {
        code = CV_INT_1;
        width = 1;
    } else if (v >= -32767 && v <= 32767) {
        code = CV_INT_2;
        width = 2;
    } else if (v == static_cast<int>(0x80000000u)) {
        code = CV_INT_8;
        width = 8;
    } else {
        code = CV_INT_4;
        width = 4;
    }
}

// The integer item that holds v (its code, then its payload) into buf (room
// for 9 bytes); the bytes it takes.
int intItemBytes(int v, unsigned char* buf) {
    // The result counts the code byte: 1 for zero, 2 for 5, 3 for 300 and 9 for the lowest int,
    // which is the case that sets the buffer size callers must provide.
    int code = 0, width = 0;
    intItemForm(v, code, width);
    buf[0] = static_cast<unsigned char>(code);
    if (width > 0) intPayload(v, width, buf + 1);
    return 1 + width;
}

}  // namespace

// Writes bare bytes without an item code. The local buffer has eight places, so n must lie between
// 1 and 8. A memory stream takes the bytes directly and reports no error; other outputs go through
// their own writeInt.
void _eStoreStream::writeIntBytes(int value, int n, int& err) {
    if (_eByteData* data = memoryBuffer()) {
        unsigned char buf[8];
        intPayload(value, n, buf);
        data->writeRaw(buf, n);
        err = 0;
        return;
    }
    out().writeInt(value, n, err);
}

void _eStoreStream::check(int err, const wchar_t* text) {
    if (err != 0) raise(exWrite, text);
}

// Writes the code whatever the state of a run. Items that may stand in a run go through
// writeRunItem instead, which first finds out whether a code is due.
void _eStoreStream::writeItemCode(int code) {
    _eLockGuard guard(this);
    int err = 0;
    writeIntBytes(code, 1, err);
    check(err, L"writing CV code to storage-stream");
}

void _eStoreStream::writeNull() { writeItemCode(CV_NULL); }
void _eStoreStream::writeEnd() { writeItemCode(CV_END); }

// Announces a run, so that the next n items share one code. The caller must then write exactly n
// items of that code: the countdown does not compare codes, and an item of another kind would go
// out without its own and be read as the run's kind.
void _eStoreStream::writeRepeatCount(int code, int n) {
    _eLockGuard guard(this);
    // A run of one would cost more than it saves, so the single item carries its own code. The
    // reader in turn rejects run counts below two.
    if (n <= 1) return;
    // The count field has two bytes. Longer sequences are split by the callers into runs of at
    // most 65535.
    QZRT_COLLECTION_CHECK(n <= 0xFFFF);
    repeatCode = code;
    repeatCount = n;
    // A memory stream takes the run's head in one piece.
    if (_eByteData* data = memoryBuffer()) {
        unsigned char head[4] = {static_cast<unsigned char>(CV_REP), 0, 0, static_cast<unsigned char>(code)};
        intPayload(n, 2, head + 1);
        data->writeRaw(head, 4);
        return;
    }
    writeItemCode(CV_REP);
    int err = 0;
    writeIntBytes(n, 2, err);
    check(err, L"writing repeated-item count to storage-stream");
    writeItemCode(code);
}

namespace {

// True when the item's code is due (outside a run); counts down a run.
bool codeDue(_eStorageStream& s) {
    // Shared by the item writers. With a run of three announced, three calls return false and
    // bring the count to zero, and the fourth returns true, so that item carries its code again.
    if (s.repeatCount != 0) {
        --s.repeatCount;
        return false;
    }
    return true;
}

}  // namespace

// Common frame of the byte, real, char and bool writers: the code if one is due, then the payload
// through the callback, then the error check with the caller's text. The run is counted down
// before the payload is written, so a failed item is used up as well.
template <class Write>
void _eStoreStream::writeRunItem(int code, const wchar_t* text, Write write) {
    _eLockGuard guard(this);
    if (codeDue(*this)) writeItemCode(code);
    int err = 0;
    write(err);
    check(err, text);
}

void _eStoreStream::writeByte(unsigned char byte) {
    writeRunItem(CV_BYTE, L"writing byte to storage-stream", [&](int& err) { out().writeByte(byte, err); });
}

void _eStoreStream::writeReal(double value) {
    writeRunItem(CV_DOUBLE, L"writing real to storage-stream", [&](int& err) { out().writeReal(value, err); });
}

void _eStoreStream::writeChar(wchar_t ch) {
    writeRunItem(CV_CHAR, L"writing char to storage-stream", [&](int& err) { out().writeChar(ch, encoder, err); });
}

// Writes characters in blocks as far as an announced run reaches and one by one beyond it, with
// the same result in the stream as repeated calls of writeChar.
void _eStoreStream::writeChars(const wchar_t* chars, int n) {
    _eLockGuard guard(this);
    int i = 0;
    while (i < n) {
        if (repeatCount == 0) {
            // Not covered by a run: the character carries its code.
            writeChar(chars[i++]);
            continue;
        }
        // The block ends where the run or the input ends, whichever is first. With 5 items left in
        // the run and 8 characters to write, 5 go out together and the other 3 carry their own
        // codes.
        const int covered = repeatCount < n - i ? repeatCount : n - i;
        repeatCount -= covered;
        int err = 0;
        out().writeChars(chars + i, covered, encoder, err);
        check(err, L"writing char to storage-stream");
        i += covered;
    }
}

void _eStoreStream::writeBytes(const unsigned char* bytes, int n) {
    _eLockGuard guard(this);
    int i = 0;
    while (i < n) {
        // Outside a run (the byte carries its code), and on streams other
        // than memory ones, byte by byte.
        if (repeatCount == 0 || !output || output->typeId() != typeid(_eMemOutputStream)) {
            writeByte(bytes[i++]);
            continue;
        }
        _eByteData* data = static_cast<_eMemOutputStream&>(out()).uniqueBuffer();
        if (!data) {
            // A closed stream: the first byte fails as writeByte fails.
            writeByte(bytes[i]);
            continue;
        }
        // Bytes written past the run without codes could not be read back, so the block is cut to
        // what the run still covers.
        const int covered = repeatCount < n - i ? repeatCount : n - i;
        data->writeRaw(bytes + i, covered);
        repeatCount -= covered;
        i += covered;
    }
}

void _eStoreStream::writeBool(bool value) {
    writeRunItem(CV_BOOL, L"writing bool to storage-stream", [&](int& err) {
        const unsigned char b = value ? 1 : 0;
        // The payload is one byte, 0 or 1, on both paths. readBool treats other values as a wrong
        // type.
        if (_eByteData* data = memoryBuffer()) {
            data->writeRaw(&b, 1);
            err = 0;
        } else {
            out().writeByte(b, err);
        }
    });
}

// Integers do not take part in runs: the code is written here without a look at repeatCount, and
// readInt likewise expects each integer to bring its own code.
void _eStoreStream::writeInt(int v) {
    _eLockGuard guard(this);
    // A memory stream takes the item in one piece.
    if (_eByteData* data = memoryBuffer()) {
        unsigned char item[9];
        data->writeRaw(item, intItemBytes(v, item));
        return;
    }
    int code = 0, width = 0;
    intItemForm(v, code, width);
    writeItemCode(code);
    if (width == 0) return;
    int err = 0;
    writeIntBytes(v, width, err);
    check(err, L"writing int to storage-stream");
}

// A count is the collection code followed by an ordinary integer item, which is what
// readCollection expects. Zero therefore takes two bytes in total.
void _eStoreStream::writeCount(int count) {
    _eLockGuard guard(this);
    if (_eByteData* data = memoryBuffer()) {
        // One byte for the collection code and up to nine for the integer item make ten.
        unsigned char item[10] = {static_cast<unsigned char>(CV_COLLECTION)};
        data->writeRaw(item, 1 + intItemBytes(count, item + 1));
        return;
    }
    writeItemCode(CV_COLLECTION);
    writeInt(count);
}

// The code tells a reader that eight bytes follow, while the loop writes as many as it is given.
// The caller must therefore pass exactly eight, or the items after it are read from the wrong
// place.
void _eStoreStream::writeLong(const _eBytes& bytes) {
    _eLockGuard guard(this);
    writeItemCode(CV_INT_8);
    int err = 0;
    const int n = bytes.size();
    for (int i = 0; i < n && err == 0; ++i) out().writeByte(bytes.at(i), err);
    check(err, L"writing long to storage-stream");
}

// Names go out as a two-byte length and one byte per character, with no item code. They can
// therefore stand only where the reader knows to expect one, as inside declarations.
void _eStoreStream::writeSystemString(const std::wstring& text) {
    _eLockGuard guard(this);
    // Names longer than a 16-bit length or holding characters above 255
    // cannot be represented; refusing them keeps the stream readable.
    bool representable = text.size() <= 32767u;
    std::vector<unsigned char> bytes;
    for (wchar_t c : text) {
        if (static_cast<std::uint32_t>(c) > 255u) representable = false;
        bytes.push_back(static_cast<unsigned char>(c));
    }
    // The check precedes the first write, so a refused name leaves no half-written length behind.
    if (!representable) raise(exWrite, L"writing system-string to storage-stream");
    int err1 = 0, err2 = 0;
    out().writeInt(static_cast<int>(bytes.size()), 2, err1);
    out().writeBytes(_eBytes(static_cast<int>(bytes.size()), bytes.data()), err2);
    // Both writes have been attempted by now; if both failed, the first error is the one passed
    // on.
    check(err1 != 0 ? err1 : err2, L"writing system-string to storage-stream");
}

// Writes the width code, the index of the enum's type and then the ordinal as bare bytes. The
// width depends on the ordinal alone: 255 takes one byte, 256 takes two, and 65536 or a negative
// value takes four.
void _eStoreStream::writeEnum(const std::wstring& typeName, int ordinal) {
    _eLockGuard guard(this);
    int code, width;
    if (ordinal <= 255 && ordinal >= 0) {
        code = CV_ENUM_1;
        width = 1;
    } else if (ordinal >= 256 && ordinal <= 65535) {
        code = CV_ENUM_2;
        width = 2;
    } else {
        code = CV_ENUM_4;
        width = 4;
    }
    // The name table spares building the type from its name and searching for it each time. An
    // entry is made once the type has been declared, so a name found here is already known to the
    // reader.
    auto known = enumTypeIndexes.find(typeName);
    if (known != enumTypeIndexes.end()) {
        writeItemCode(code);
        writeInt(known->second);
    } else {
        const _eHndl<_eInstblTypeInfo> type = _eInstblTypeInfo::fromName(runtimeString(typeName), false, false);
        // The declaration has to be complete before the enum's code is written, because it may
        // itself write several items. The code is then followed directly by index and ordinal.
        const int index = declare(type);
        enumTypeIndexes.emplace(typeName, index);
        writeItemCode(code);
        writeInt(index);
    }
    int err = 0;
    out().writeInt(ordinal, width, err);
    check(err, L"writing enum to storage-stream");
}

int _eStoreStream::typeIndexOf(const _eHndl<_eInstblTypeInfo>& type) const {
    const int index = typeTableIndexOf(typeIndexes, type);
    // Writing an index for an undeclared type would point the reader at a wrong or absent entry,
    // so callers must declare the type first.
    QZRT_COLLECTION_CHECK(index >= 0);
    return index;
}

// Tells declare whether the arguments still need work. It descends through nested generic
// arguments, asking at each level for the type in typeIndexes and its class in classIndexes. A
// null type or one without arguments counts as declared.
bool areTemplateArgumentsDeclared(const _eStoreStream& stream, const _eHndl<_eInstblTypeInfo>& type) {
    if (!type) return true;
    const int n = type->arguments.size();
    for (int i = 0; i < n; ++i) {
        const _eFrom<_eTypeInfo> a = type->arguments.at(i);
        // An argument that is missing or of another class counts as undeclared. declare then
        // visits the arguments, and argumentAt raises the proper error.
        if (!a || a->typeId() != typeid(_eInstblTypeInfo)) return false;
        const _eHndl<_eInstblTypeInfo> arg(static_cast<_eInstblTypeInfo*>(a.get()));
        if (typeTableIndexOf(stream.typeIndexes, arg) < 0) return false;
        if (arg->isGeneric()) {
            if (typeTableIndexOf(stream.classIndexes, _eInstblTypeInfo::withoutArguments(arg)) < 0) return false;
            if (!areTemplateArgumentsDeclared(stream, arg)) return false;
        }
    }
    return true;
}

void _eStoreStream::defineType(const _eHndl<_eInstblTypeInfo>& t) {
    _eLockGuard guard(this);
    declare(t);
}

// Returns the type's index, first writing whatever definitions the reader lacks. For a generic
// type the order is its class, then its arguments by recursion, then the instance, because the
// instance definition refers to the other two by index.
int _eStoreStream::declare(const _eHndl<_eInstblTypeInfo>& t) {
    _eLockGuard guard(this);
    QZRT_COLLECTION_CHECK(t);
    // A type met again costs no output. This lookup is also what ends the recursion for arguments
    // that have been declared before.
    int index = typeTableIndexOf(typeIndexes, t);
    if (index >= 0) return index;
    if (t->isGeneric()) {
        const _eHndl<_eInstblTypeInfo> c = _eInstblTypeInfo::withoutArguments(t);
        if (typeTableIndexOf(classIndexes, c) < 0) {
            writeClassDefinition(t);
            // Classes have a numbering of their own, apart from complete types. The number is
            // taken right after the definition is written, just as the reader appends to its class
            // list after reading one.
            typeTableInsert(classIndexes, c, nextClassIndex);
            ++nextClassIndex;
        }
        if (!areTemplateArgumentsDeclared(*this, t))
            for (int i = 0; i < t->arguments.size(); ++i) declare(argumentAt(*t, i));
        writeInstanceDefinition(t);
    } else {
        writeSimpleTypeDefinition(t);
    }
    // The index is taken after the arguments are declared, since they claim numbers too. If the
    // next index is 20 and the type has one new simple argument, the argument gets 20 and the type
    // 21. Taking it earlier would put both ends out of step.
    index = nextTypeIndex;
    typeTableInsert(typeIndexes, t, index);
    ++nextTypeIndex;
    return index;
}

// Writes name, argument count and separators. The reader takes one separator fewer than there are
// arguments, so the separator list must have that length.
void _eStoreStream::writeClassDefinition(const _eHndl<_eInstblTypeInfo>& t) {
    const _eTypeTableEntry entry = t->typeTableEntry();
    const _eSeq<wchar_t> name = declaredName(*this, *t);
    writeItemCode(CV_DCL_TTYPE);
    writeSystemString(stdWide(name));
    writeInt(entry.templateArgCount);
    for (int i = 0; i < entry.templateArgSeplist.size(); ++i) writeInt(static_cast<int>(entry.templateArgSeplist.at(i)));
}

// Refers to the class by its index and then lists, for each argument, the type index and two
// flags. The class and all arguments must have been declared; declare sees to that before it calls
// this.
void _eStoreStream::writeInstanceDefinition(const _eHndl<_eInstblTypeInfo>& t) {
    writeItemCode(CV_DCL_INSTN);
    const int c = typeTableIndexOf(classIndexes, _eInstblTypeInfo::withoutArguments(t));
    QZRT_COLLECTION_CHECK(c >= 0);
    writeInt(c);
    for (int i = 0; i < t->arguments.size(); ++i) {
        const _eHndl<_eInstblTypeInfo> a = argumentAt(*t, i);
        writeInt(typeIndexOf(a));
        // The flags travel with the use of the type and not with its declaration, so the reader
        // can apply them to a copy of the table entry.
        writeBool(a->from != 0);
        writeBool(a->ref != 0);
    }
}

void _eStoreStream::writeSimpleTypeDefinition(const _eHndl<_eInstblTypeInfo>& t) {
    const _eSeq<wchar_t> name = declaredName(*this, *t);
    writeItemCode(CV_DCL_STYPE);
    writeSystemString(stdWide(name));
}

void _eStoreStream::writeHeapInfo(const _aHeapInfo& heap) {
    writeItemCode(CV_DCL_HEAP);
    // The stored number is one less than the number of parts: a name of three parts stores 2, and
    // the reader loops from 0 to 2. An empty name would store -1, which the reader refuses.
    writeInt(heap.name.size() - 1);
    for (int i = 0; i < heap.name.size(); ++i) writeSystemString(stdWide(heap.name.at(i)));
}

void _eStoreStream::registerHeap(const _eSeq<_eSeq<wchar_t>>& parts, int heapId) {
    _eLockGuard guard(this);
    _eHndl<_aHeapInfo> info(new _aHeapInfo(parts));
    // A heap with an equal name has been written before, so no second definition goes out and the
    // numbering does not advance.
    if (contains(heaps, info.get())) return;
    writeHeapInfo(*info);
    heaps.append(info);
    heapIndexes[heapId] = nextHeapIndex;
    ++nextHeapIndex;
}

void _eStoreStream::writeTypeHeader(const _eHndl<_eInstblTypeInfo>& type, int code) {
    _eLockGuard guard(this);
    // declare runs before the code is written, so that definitions stand ahead of the item and do
    // not split its code from its index.
    const int index = declare(type);
    writeItemCode(code);
    writeInt(index);
}

// Writes an object in full the first time and as a back reference after that, recognising it by
// its self() address. Shared objects stay shared after loading, and cycles come to an end.
void _eStoreStream::writeStorableRef(const _eStorable& object, const _eHndl<_eInstblTypeInfo>& type) {
    _eLockGuard guard(this);
    const void* identity = object.self();
    auto it = objectIndexes.find(identity);
    if (it != objectIndexes.end()) {
        writeItemCode(CV_ANOTHERHNDL);
        writeInt(it->second);
        return;
    }
    // The object is entered before its fields are stored. A field that leads back to it then finds
    // the entry and writes a reference; entered afterwards, a cycle would recurse without end. An
    // outer object thus also has a lower number than those inside it, as in the reader's list.
    objectIndexes.emplace(identity, nextObjectIndex);
    ++nextObjectIndex;
    writeTypeHeader(type, CV_HNDL);
    object.storeFields(*this);
    // The reader checks for this code after loading the fields, which is how it notices that a
    // class has read fewer fields than were stored.
    writeItemCode(CV_END);
}

// Writes a value whose type is not fixed by its place: the type index comes first and then the
// value's own form. A null pointer is the null code alone.
void _eStoreStream::writeUnion(const _eAnyBase* value) {
    _eLockGuard guard(this);
    if (!value) {
        writeItemCode(CV_NULL);
        return;
    }
    // The value's own type information: its typeInfo slot, or for an object
    // below _eAny its class record's.
    const _eAny* any = value->asAny();
    const _eClassDescriptor* record = any ? nullptr : value->typeDescriptor();
    const _eHndl<_eInstblTypeInfo> type = any ? any->typeInfo() : record ? record->typeInfo : nullptr;
    // Nothing has been written for the value at this point, so a type that cannot be named leaves
    // the item unstarted. The message carries the name that type_info gives for the class.
    if (!type) {
        // A class without type information cannot be named in a stream.
        const char* n = value->typeId().name();
        _eSeq<wchar_t> text;
        while (*n) text.append(static_cast<wchar_t>(static_cast<unsigned char>(*n++)));
        raiseStreamException(exMissingType, text);
    }
    writeTypeHeader(type, CV_UNION);
    value->store(*this);
}

void _eStoreStream::writeHeader(int userVersion) {
    _eLockGuard guard(this);
    int err = 0;
    _eStreamHeader::write(out(), userVersion, err);
    check(err, L"writing header to storage-stream");
}

// Errors that a buffering output holds back until its flush surface here, so storing is not
// finished before this call has passed.
void _eStoreStream::finish() {
    _eLockGuard guard(this);
    int err = 0;
    out().flush(err);
    check(err, L"flushing storage-stream");
}

// The complete path of one root: header, object graph, hook, flush. The tables live in the stream
// made here, so indexes and back references do not reach beyond one call.
void _eStoreStream::storeObject(const _eAnyBase& root, const _eHndl<Environment>& env,
                                const _eHndl<_eOutputStream>& out, int userVersion) {
    // The environment is held for the whole operation, from before the stream is created until
    // after the flush.
    _eLockGuard envGuard(env.get());
    _eHndl<_eStoreStream> stream(new _eStoreStream(env, out));
    stream.makeUnique();
    stream->writeHeader(userVersion);
    root.store(*stream);
    afterRootStored(*stream);
    stream->finish();
}

// These two do nothing here. They mark the places in the root path after the object is stored but
// before the flush, and before the first item of the root is read.
void afterRootStored(_eStoreStream&) {}
void beforeRootLoaded(_eFillStream&) {}

// ---------------------------------------------------------------------------
// Fill stream.

_eFillStream::_eFillStream(const _eHndl<Environment>& env, const _eHndl<_eInputStream>& in)
    : _eStorageStream(env), input(in), header(_eStreamHeader::sharedDefault()), types(predefinedTypes()),
      typeShapes(static_cast<std::size_t>(predefinedTypes().size()), TypeShape{1, 1}) {}

bool _eFillStream::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(_eFillStream)) return false;
    return equalFields(*static_cast<const _eFillStream*>(other));
}

bool _eFillStream::equalFields(const _eFillStream& o) const {
    if (!_eStorageStream::equalFields(o)) return false;
    if (!(input == o.input) || !(header == o.header) || codePushedBack != o.codePushedBack) return false;
    // A pushed-back code has meaning only while the flag is set. Without it the field may hold an
    // old code and must not make two streams unequal.
    if (codePushedBack && pushedBackCode != o.pushedBackCode) return false;
    if (!(types == o.types) || !(classes == o.classes)) return false;
    // Loaded objects are compared by identity, not by content, which also avoids walking through
    // cyclic structures.
    if (objects.size() != o.objects.size()) return false;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() != o.objects[i].get()) return false;
    return true;
}

_eSeq<wchar_t> _eFillStream::toString() const {
    return tablesText(classes, types, [](const _eSeq<_eHndl<_eInstblTypeInfo>>& t, int i) { return t.at(i); });
}

_eInputStream& _eFillStream::in() {
    if (!input) raise(exRead, L"reading from storage-stream without input");
    // An absent input raises before it is dereferenced. makeUnique then parts the input from other
    // holders, because reading moves its position.
    input.makeUnique();
    return *input;
}

_eByteData* _eFillStream::memoryBuffer() {
    return uniqueMemoryBuffer<_eMemInputStream>(input.get(), [this]() -> _eInputStream& { return in(); });
}

int _eFillStream::readIntBytes(int n, int& err) {
    int v = 0;
    // A memory stream's bytes are read in place; anything else, and the end
    // of the buffer, go through the stream.
    if (_eByteData* data = memoryBuffer()) {
        // The comparison is with the bytes left, so a number that is only partly there is not read
        // in place. The stream's own readInt then meets the end and supplies the error.
        if (!data->atEnd() && n <= data->size() - data->position()) {
            v = _eByteSeqOps::intOf(data->unread(), n);
            data->skip(n);
            err = 0;
            return v;
        }
    }
    in().readInt(v, n, err);
    return v;
}

// Gate for the shortcuts that look straight at the bytes. A pushed-back code logically comes
// before the next byte, so while one is waiting they must stay off, or the items would be taken
// out of order.
_eByteData* _eFillStream::inPlaceBuffer() {
    if (codePushedBack) return nullptr;
    _eByteData* data = memoryBuffer();
    return data && !data->atEnd() ? data : nullptr;
}

namespace {

// An integer item at p (its code, then its payload) within `left` bytes, as
// readInt reads it: the bytes it takes, or 0 when it is not an integer item or
// not all there.
int intItemAt(const unsigned char* p, int left, int& value) {
    // Nothing is consumed here; the caller skips by the result. A return of 0 also covers
    // declarations and runs that stand before the integer, which the caller leaves to readCvCode.
    // With a two-byte payload the item needs three bytes and gives 3.
    if (left < 1) return 0;
    int width = 0;
    switch (p[0]) {
        case CV_INT_0: value = 0; return 1;
        case CV_INT_1: width = 1; break;
        case CV_INT_2: width = 2; break;
        case CV_INT_4: width = 4; break;
        case CV_INT_8: width = 8; break;
        default: return 0;
    }
    if (left < 1 + width) return 0;
    value = _eByteSeqOps::intOf(p + 1, width);
    return 1 + width;
}

}  // namespace

// Opens a run if its complete four-byte head lies next in a memory buffer: run code, two count
// bytes, item code. On a mismatch nothing is consumed and the ordinary path decides, including on
// counts below two.
bool _eFillStream::enterRunInPlace(int code) {
    // Inside a run the items carry no codes.
    if (repeatCount != 0) return false;
    _eByteData* data = inPlaceBuffer();
    if (!data || data->size() - data->position() < 4) return false;
    const unsigned char* p = data->unread();
    if (p[0] != CV_REP || p[3] != code) return false;
    const int count = _eByteSeqOps::intOf(p + 1, 2) & 0xFFFF;
    if (count < 2) return false;
    data->skip(4);
    // The full count is kept because no item has been handed out yet. readCvCode sets one less,
    // since the code it returns already belongs to the run's first item.
    repeatCount = count;
    repeatCode = code;
    return true;
}

void _eFillStream::readHeader(bool& ok) {
    _eLockGuard guard(this);
    // Called for its check: without an input it raises before the header is touched, and the input
    // is unique when it is read below.
    in();
    header.makeUnique();
    // The header is about to be filled in place. Should it still be the shared default after
    // makeUnique, a new one is put in its place, so that other streams do not see this stream's
    // versions.
    if (header.get() == _eStreamHeader::sharedDefault().get()) header = _eHndl<_eStreamHeader>(new _eStreamHeader());
    int err = 0;
    header->read(*input, err);
    ok = err == 0;
}

namespace {

// Counts one level of nesting for the life of the guard; too deep a stream is
// a corrupt stream.
class NestingGuard {
public:
    explicit NestingGuard(_eFillStream& s) : stream(s) {
        // Raises before the count goes up. The destructor does not run for an object whose
        // constructor threw, so the depth stays balanced.
        if (stream.depth >= _eFillStream::maxNesting)
            stream.raise(exOutOfRange, L"storage stream nested too deeply");
        ++stream.depth;
    }
    ~NestingGuard() { --stream.depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    _eFillStream& stream;
};

}  // namespace

// Room for one code. readUnion uses it to hand back a code it had to look at, and the next
// readCvCode returns it before reading further.
void _eFillStream::pushBackCode(int code) {
    pushedBackCode = code;
    codePushedBack = true;
}

// Returns the code of the next item. Declarations met on the way are carried out and skipped, so
// callers see only codes of values; the head of a run is turned into the run's item code.
int _eFillStream::readCvCode() {
    _eLockGuard guard(this);
    // A code that stands for itself, straight from a memory stream's buffer;
    // runs and declarations take the way below.
    if (_eByteData* data = inPlaceBuffer()) {
        if (data->position() < data->size()) {
            const int code = *data->unread();
            // Excluded codes and values beyond the last code are left unread, so that the loop
            // below can handle them or raise the error.
            if (code <= CV_LAST && code != CV_REP && (code < CV_DCL_HEAP || code > CV_DCL_INSTN)) {
                data->skip(1);
                return code;
            }
        }
    }
    for (;;) {
        // The flag is cleared before returning, so the code is delivered once.
        if (codePushedBack) {
            codePushedBack = false;
            return pushedBackCode;
        }
        int err = 0;
        const int code = readIntBytes(1, err);
        if (err != 0) raise(exRead, L"reading CV code from storage-stream");
        if (code < 0 || code > CV_LAST) raise(exBadCode, L"reading CV code from storage-stream");
        switch (code) {
            case CV_REP: {
                int count = 0;
                in().readInt(count, 2, err);
                if (err != 0) raise(exRead, L"reading CV repeat-count from storage-stream");
                // Removes a sign that a two-byte read may have extended: a run of 65535 has both
                // bytes at 0xFF and could come back as -1, which the mask turns into 65535 again.
                count &= 0xFFFF;
                // A run covers at least two items; anything shorter is not
                // what a writer makes.
                if (count < 2) raise(exOutOfRange, L"invalid repeated-item count");
                int runCode = 0;
                in().readInt(runCode, 1, err);
                if (err != 0) raise(exRead, L"reading CV repeat-code from storage-stream");
                if (runCode < 0 || runCode > CV_LAST) raise(exBadCode, L"reading CV code from storage-stream");
                // The returned code stands for the first item, leaving count - 1 for itemCode to
                // hand out. A run of two thus sets 1.
                repeatCount = count - 1;
                repeatCode = runCode;
                return runCode;
            }
            case CV_DCL_HEAP: {
                // Reading a declaration calls readInt, which can come back here and meet another
                // declaration. The guard bounds that recursion, so a stream of nested declarations
                // ends in an exception and not in an exhausted stack.
                NestingGuard nest(*this);
                readHeapInfo();
                continue;
            }
            case CV_DCL_STYPE: {
                NestingGuard nest(*this);
                readSimpleTypeDefinition();
                continue;
            }
            case CV_DCL_TTYPE: {
                NestingGuard nest(*this);
                readClassDefinition();
                continue;
            }
            case CV_DCL_INSTN: {
                NestingGuard nest(*this);
                readInstanceDefinition();
                continue;
            }
            default:
                return code;
        }
    }
}

namespace {

// The code of the next run item, or the next code of the stream.
int itemCode(_eFillStream& s) {
    // Counterpart of codeDue in the store stream. In a run no code is read from the input, and the
    // count drops before the caller reads the payload.
    if (s.repeatCount != 0) {
        --s.repeatCount;
        return s.repeatCode;
    }
    return s.readCvCode();
}

}  // namespace

// Common frame of the byte, real and char readers. The code is checked before the payload is
// touched, so a wrong type is reported as such and not as a read error.
template <class Read>
void _eFillStream::readPlainItem(int code, const wchar_t* expected, const wchar_t* text, Read read) {
    _eLockGuard guard(this);
    if (itemCode(*this) != code) raise(exUnexpectedType, expected);
    int err = 0;
    read(err);
    if (err != 0) raise(exRead, text);
}

unsigned char _eFillStream::readByte() {
    unsigned char b = 0;
    readPlainItem(CV_BYTE, L"expected byte", L"reading byte from storage-stream",
                  [&](int& err) { in().readByte(b, err); });
    return b;
}

double _eFillStream::readReal() {
    double v = 0;
    readPlainItem(CV_DOUBLE, L"expected real", L"reading real from storage-stream",
                  [&](int& err) { in().readReal(v, err); });
    return v;
}

wchar_t _eFillStream::readChar() {
    wchar_t ch = 0;
    readPlainItem(CV_CHAR, L"expected char", L"reading char from storage-stream", [&](int& err) {
        if (header->systemVersion < 2) {
            // Streams before version 2 hold one byte per character.
            unsigned char b = 0;
            in().readByte(b, err);
            ch = static_cast<wchar_t>(b);
        } else {
            in().readChar(ch, decoder, err);
        }
    });
    return ch;
}

// Fills chars with n characters and keeps done at the number delivered so far. As done is up to
// date when an exception leaves, the caller can keep the characters before the failure.
void _eFillStream::readChars(wchar_t* chars, int n, int& done) {
    _eLockGuard guard(this);
    done = 0;
    // If the run head is not readable in place, the first readChar opens the run through
    // readCvCode, and the loop goes on in blocks from the second character.
    if (n > 0 && header->systemVersion >= 2) enterRunInPlace(CV_CHAR);
    while (done < n) {
        // Outside a run of characters (or in a stream of one byte per
        // character) item by item.
        if (repeatCount == 0 || repeatCode != CV_CHAR || header->systemVersion < 2) {
            chars[done] = readChar();
            ++done;
            continue;
        }
        // The block stays within both the run and the request. With 65535 items in the run and
        // 1024 asked for, 1024 are read and 64511 remain for the next call.
        const int covered = repeatCount < n - done ? repeatCount : n - done;
        int err = 0;
        const int got = in().readChars(chars + done, covered, decoder, err);
        done += got;
        if (err != 0) {
            // The character that failed counts as used, as it would in itemCode, which counts down
            // before the payload is read. If 4 of 10 arrived, the run drops by 5.
            repeatCount -= got + 1;
            raise(exRead, L"reading char from storage-stream");
        }
        repeatCount -= got;
    }
}

// Delivers n bytes with done kept current, as readChars does for characters. Bytes inside a run
// are copied from a memory buffer in blocks; the other cases go through readByte, which also
// raises the errors.
void _eFillStream::readBytes(unsigned char* bytes, int n, int& done) {
    _eLockGuard guard(this);
    done = 0;
    if (n > 0) enterRunInPlace(CV_BYTE);
    while (done < n) {
        _eByteData* data = nullptr;
        if (repeatCount != 0 && repeatCode == CV_BYTE && input && input->typeId() == typeid(_eMemInputStream))
            data = static_cast<_eMemInputStream&>(in()).uniqueBuffer();
        // Outside a run of bytes, on streams other than memory ones and
        // after a read past the end, byte by byte; so too the byte that finds
        // the buffer ended inside a run.
        if (!data || data->atEnd() || data->position() == data->size()) {
            bytes[done] = readByte();
            ++done;
            continue;
        }
        const int left = data->size() - data->position();
        int covered = repeatCount < n - done ? repeatCount : n - done;
        // A stream that ends inside its run must not be read past its buffer. The bytes present
        // are copied first, and the next pass then fails through readByte with done telling how
        // many are good.
        if (covered > left) covered = left;
        std::memcpy(bytes + done, data->unread(), static_cast<std::size_t>(covered));
        data->skip(covered);
        repeatCount -= covered;
        done += covered;
    }
}

bool _eFillStream::readBool() {
    _eLockGuard guard(this);
    const int code = itemCode(*this);
    int err = 0;
    int b = 0;
    // The payload is read before code and value are judged, so an ended stream gives a read error
    // even where the code was wrong. After that, a value other than 0 or 1 counts as a wrong type.
    in().readInt(b, 1, err);
    if (err != 0) raise(exRead, L"reading bool from storage-stream");
    if (code != CV_BOOL || (b != 0 && b != 1)) raise(exUnexpectedType, L"expected bool");
    return b == 1;
}

// Reads what follows an integer code that has already been taken. Zero has no payload, so that
// case returns without touching the input.
int _eFillStream::readIntPayload(int code, const wchar_t* text) {
    int width = 0;
    switch (code) {
        case CV_INT_0: return 0;
        case CV_INT_1: width = 1; break;
        case CV_INT_2: width = 2; break;
        case CV_INT_4: width = 4; break;
        case CV_INT_8: width = 8; break;
        default: raise(exUnexpectedType, L"expected int");
    }
    int err = 0;
    const int v = readIntBytes(width, err);
    if (err != 0) raise(exRead, text);
    return v;
}

// Tries the item in place first. When the next bytes are not a whole integer item, nothing has
// been consumed, and readCvCode deals with declarations, a pushed-back code or the error.
int _eFillStream::readInt() {
    _eLockGuard guard(this);
    if (_eByteData* data = inPlaceBuffer()) {
        int v = 0;
        if (const int used = intItemAt(data->unread(), data->size() - data->position(), v)) {
            data->skip(used);
            return v;
        }
    }
    return readIntPayload(readCvCode(), L"reading int from storage-stream");
}

// Returns the payload bytes as they stand, in whichever integer form the stream holds. The length
// therefore varies, and zero arrives as an empty sequence.
_eBytes _eFillStream::readLong() {
    _eLockGuard guard(this);
    int width = 0;
    switch (readCvCode()) {
        case CV_INT_0: return _eBytes();
        case CV_INT_1: width = 1; break;
        case CV_INT_2: width = 2; break;
        case CV_INT_4: width = 4; break;
        case CV_INT_8: width = 8; break;
        default: raise(exUnexpectedType, L"expected int");
    }
    int err = 0;
    _eBytes bytes;
    in().readBytes(bytes, width, err);
    if (err != 0) raise(exRead, L"reading int from storage-stream");
    return bytes;
}

int _eFillStream::readCollection() {
    _eLockGuard guard(this);
    // The plain form - the collection code and an integer item - straight
    // from a memory stream's buffer.
    if (_eByteData* data = inPlaceBuffer()) {
        const unsigned char* p = data->unread();
        const int left = data->size() - data->position();
        int n = 0;
        if (left >= 2 && p[0] == CV_COLLECTION) {
            const int used = intItemAt(p + 1, left - 1, n);
            // A negative count is not accepted in place. Since nothing has been skipped yet, the
            // ordinary path reads the same item again and raises the range error.
            if (used > 0 && n >= 0) {
                data->skip(1 + used);
                return n;
            }
        }
    }
    if (readCvCode() != CV_COLLECTION) raise(exUnexpectedType, L"expected a collection");
    const int n = readInt();
    if (n < 0) raise(exOutOfRange, L"invalid collection count");
    return n;
}

// Mirrors writeEnum: width code, type index, ordinal. The type name passed in is not compared with
// the type in the stream.
int _eFillStream::readEnum(const std::wstring&) {
    _eLockGuard guard(this);
    const int code = readCvCode();
    int width = 0;
    switch (code) {
        case CV_ENUM_1: width = 1; break;
        case CV_ENUM_2: width = 2; break;
        case CV_ENUM_4: width = 4; break;
        default: raise(exUnexpectedType, L"expected enum");
    }
    // The type itself is not used; the call raises if the index lies outside the table.
    typeByIndex(readInt());
    // The ordinal is unsigned: the bytes are taken as they are.
    int err = 0;
    _eBytes bytes;
    in().readBytes(bytes, width, err);
    if (err != 0 || bytes.size() != width) raise(exRead, L"reading enum from storage-stream");
    std::uint32_t v = 0;
    // The bytes are put together with the highest first: 0x01 and 0x2C give 1 * 256 + 44 = 300. A
    // single byte 0xFF gives 255 and not -1, in line with the range that writeEnum gives to one
    // byte.
    for (int i = 0; i < width; ++i) v = (v << 8) | bytes.at(i);
    return static_cast<int>(v);
}

std::wstring _eFillStream::readSystemString() {
    _eLockGuard guard(this);
    int err = 0;
    int length = 0;
    in().readInt(length, 2, err);
    if (err != 0) raise(exRead, L"reading system-string from storage-stream");
    // The writer's limit of 32767 keeps the two-byte length from looking negative, so a negative
    // one cannot come from writeSystemString.
    if (length < 0) raise(exOutOfRange, L"invalid string length");
    _eBytes bytes;
    in().readBytes(bytes, length, err);
    if (err != 0 || bytes.size() != length) raise(exRead, L"reading system-string from storage-stream");
    std::wstring s;
    for (int i = 0; i < length; ++i) s += static_cast<wchar_t>(bytes.at(i));
    return s;
}

// Turns a stored type index into a position in types. In streams of system version 0, indexes
// above 2 move up by three: 2 stays 2, but 3 becomes 6. The sum is unsigned, so a very large index
// cannot wrap round to a negative one, and it then fails the range check.
int _eFillStream::typePosition(int index) {
    std::uint32_t i = static_cast<std::uint32_t>(index);
    if (header->systemVersion == 0 && index > 2) i += 3u;
    if (index < 0 || i >= static_cast<std::uint32_t>(types.size()))
        raiseStreamException(exOutOfRange, L"complete-type index out of range");
    return static_cast<int>(i);
}

_eHndl<_eInstblTypeInfo> _eFillStream::typeByIndex(int index) { return types.at(typePosition(index)); }

void _eFillStream::checkUnionMember(bool ok) {
    if (!ok) raiseStreamException(exUnexpectedType, L"expected a type that features in the union");
}

// Adds the type at the end of the list, which gives it the number the writer assigned. types and
// typeShapes must grow together, because both are read at the same position.
void _eFillStream::readSimpleTypeDefinition() {
    const std::wstring name = readSystemString();
    types.append(_eInstblTypeInfo::fromName(runtimeString(name), false, false));
    typeShapes.push_back(TypeShape{1, 1});
}

void _eFillStream::readClassDefinition() {
    const std::wstring name = readSystemString();
    const int p = readInt();
    _eSeparatorList seps;
    // Starts at 1 because separators stand between arguments: three arguments have two separators,
    // and a class with one has none to read.
    for (int i = 1; i < p; ++i) seps.append(static_cast<_eSeparatorId::_eEnum>(readInt()));
    classes.append(_eHndl<_eInstblTypeInfo>(new _eInstblTypeInfo(runtimeString(name), p, seps, false, false)));
}

// Builds a generic type from its class and arguments. These are taken from the tables, so they
// must have been declared earlier in the stream, which is the order in which declare writes them.
void _eFillStream::readInstanceDefinition() {
    const int c = readInt();
    if (c < 0 || c >= classes.size()) raise(exOutOfRange, L"invalid template type index");
    const _eHndl<_eInstblTypeInfo> generic = classes.at(c);
    const int p = generic->typeTableEntry().templateArgCount;
    _eSeq<_eHndl<_eInstblTypeInfo>> args;
    // Each declaration may build on the ones before it, so a few bytes can
    // describe a type tree of any depth or size; no real type comes near the
    // limits.
    TypeShape shape{1, 1};
    for (int k = 0; k < p; ++k) {
        const int position = typePosition(readInt());
        // Weight counts the type and all its arguments, depth the levels. Two simple arguments
        // give weight 3 and depth 2; a type with two of those has weight 7 and depth 3. The weight
        // can thus double with each short declaration.
        const TypeShape& argShape = typeShapes[static_cast<std::size_t>(position)];
        shape.weight += argShape.weight;
        // Held at one above the limit. The sum cannot overflow over many arguments, yet the check
        // after the loop still sees that it was exceeded.
        if (shape.weight > maxTypeWeight) shape.weight = maxTypeWeight + 1;
        if (argShape.depth >= shape.depth) shape.depth = argShape.depth + 1;
        // A copy is taken because the flags set below belong to this use alone. Setting them on
        // the table's own entry would change the type for the other places that refer to it.
        _eHndl<_eInstblTypeInfo> arg(static_cast<_eInstblTypeInfo*>(types.at(position)->clone()));
        const bool from = readBool();
        const bool ref = readBool();
        arg->setFromRef(from, ref);
        args.append(arg);
    }
    // Checked before the type is instantiated, so one that is too large is not built and does not
    // enter the tables.
    if (shape.weight > maxTypeWeight || shape.depth > maxTypeDepth) raise(exOutOfRange, L"type nested too deeply");
    types.append(_eInstblTypeInfo::instantiate(generic, args));
    typeShapes.push_back(shape);
}

void _eFillStream::readHeapInfo() {
    const int n = readInt();
    // The stored number is the index of the last part, so 0 stands for one part and 255, the
    // highest accepted, for 256.
    if (n < 0 || n > 255) raise(exOutOfRange, L"invalid heap name");
    _eSeq<_eSeq<wchar_t>> parts;
    for (int i = 0; i <= n; ++i) parts.append(runtimeString(readSystemString()));
    heaps.append(_eHndl<_aHeapInfo>(new _aHeapInfo(parts)));
}

namespace {

// A new blank object of the type for the reader to fill (kind 3 when the
// program cannot make one).
_eHndl<_eAnyBase> blankObject(const _eInstblTypeInfo& type) {
    const _eHndl<_eAny> made = type.newObject();
    if (!made) raiseStreamException(exMissingInstantiation, type.toString());
    return _eHndl<_eAnyBase>(made.get());
}

}  // namespace

// Makes the empty object for the type at a position in types. For generic types it remembers where
// the instantiation was found, so many objects of one type need a single search.
_eHndl<_eAnyBase> _eFillStream::blankObjectAt(int position) {
    const _eHndl<_eInstblTypeInfo> type = types.at(position);
    // Whether the type is generic, and where a generic type's objects come
    // from (the search for its instantiation is the costly part of making
    // them), hold until a module registers.
    if (instanceSources.size() <= static_cast<std::size_t>(position)) instanceSources.resize(types.size());
    InstanceSource& source = instanceSources[static_cast<std::size_t>(position)];
    _eModuleRecord* const newest = lastModuleRecord().record();
    // The entry is searched anew if it is unused, if a module has registered since, or if the
    // position now holds another type object. A newly registered module may change what the search
    // finds.
    if (source.newest == nullptr || source.newest != newest || source.type.get() != type.get()) {
        InstanceSource found;
        found.generic = type->typeTableEntry().templateArgCount > 0;
        if (found.generic) {
            _eHndl<_eTemplateTypeMatcher> matcher = templateTypeMatcher();
            matcher.makeUnique();
            matcher->findInstantiation(*type);
            // Raised before the entry is stored, so a failed search is not remembered and a later
            // call tries again.
            if (!matcher->found) raiseStreamException(exMissingInstantiation, type->toString());
            found.module = foundModuleRecord(*matcher);
            found.entry = matcher->instantiationIndex;
        }
        found.newest = newest;
        found.type = type;
        // Assigned in one step after the search has succeeded, so an exception on the way leaves
        // the old entry whole.
        source = found;
    }
    if (!source.generic) return blankObject(*type);
    const _eHndl<_eAny> made = source.module.makeInstance(source.entry);
    if (!made) raiseStreamException(exMissingInstantiation, type->toString());
    return _eHndl<_eAnyBase>(made.get());
}

// Reads a handle whose code the caller has already taken: null, a new object, or a reference to an
// earlier one. Another code raises with its name in the text.
_eHndl<_eAnyBase> _eFillStream::readComplexItem(int code) {
    _eLockGuard guard(this);
    switch (code) {
        case CV_NULL:
            return nullptr;
        case CV_HNDL: {
            NestingGuard nest(*this);
            _eHndl<_eAnyBase> h = blankObjectAt(typePosition(readInt()));
            // The object enters the list before its fields are loaded, as writeStorableRef numbers
            // it before storing them. A field that refers back to it can then be resolved; entered
            // later, the numbers of this object and those inside it would be swapped.
            objects.push_back(h);
            h->load(*this);
            // The fields must end exactly here. A class that reads fewer fields than were stored
            // is caught at this point, before the next item is misread.
            if (readCvCode() != CV_END) raise(exStructure, L"Extra data found in storage stream!");
            return h;
        }
        case CV_ANOTHERHNDL: {
            const int index = readInt();
            // The index counts new objects in the order in which they began. The object returned
            // may still be loading if the reference lies inside it, so its fields need not be set
            // yet.
            if (index < 0 || static_cast<std::size_t>(index) >= objects.size())
                raise(exOutOfRange, L"handle-type index out of range");
            return objects[static_cast<std::size_t>(index)];
        }
        default: {
            std::wstring text = L"Unexpected CV code (";
            text += cvCodeName(code);
            text += L") found while reading complex-item!";
            raiseStreamException(exStructure, runtimeString(text));
        }
    }
}

_eHndl<_eAnyBase> _eFillStream::readHandle() {
    _eLockGuard guard(this);
    return readComplexItem(readCvCode());
}

_eHndl<_eAnyBase> _eFillStream::readNonNullHandle() {
    _eLockGuard guard(this);
    const int code = readCvCode();
    // Null is caught here since readComplexItem would accept it and return an empty handle.
    if (code == CV_NULL) raise(exStructure, L"Unexpected NULL handle found in storage stream!");
    return readComplexItem(code);
}

// Reads what writeUnion wrote: the type index, then the value in its own form. With voidable
// false, a null code is an error and not an empty result.
_eHndl<_eAnyBase> _eFillStream::readUnion(bool voidable) {
    _eLockGuard guard(this);
    NestingGuard nest(*this);
    const int code = readCvCode();
    if (code == CV_NULL) {
        if (!voidable) raise(exStructure, L"Unexpected NULL handle found in storage stream (reading non-voidable union)!");
        return nullptr;
    }
    if (code != CV_UNION) raise(exUnexpectedType, L"expected universal-union");
    // The blank object is made even where the value turns out to be a handle; in that case it is
    // dropped and the object read by readComplexItem is returned.
    _eHndl<_eAnyBase> value = blankObjectAt(typePosition(readInt()));
    const int next = readCvCode();
    if (next == CV_HNDL || next == CV_ANOTHERHNDL || next == CV_SMALL) return readComplexItem(next);
    // The code belongs to the value, whose load expects to read it itself, so it goes back.
    // In-place reading pauses until it has been taken.
    pushBackCode(next);
    value.makeUnique();
    value->load(*this);
    return value;
}

// Delivers either the root or, after a stream exception, a SerialError in the same handle, so the
// caller must look at the object's type. Exceptions of other classes pass through. A null root
// counts as an error.
void _eFillStream::loadObject(_eHndl<_eAnyBase>& result) {
    try {
        beforeRootLoaded(*this);
        result = readNonNullHandle();
    } catch (const _aVromExceptionWrapper& e) {
        result = _eHndl<_eAnyBase>(new SerialError(serialErrorTypeOfKind(e.kind()), e.message()));
    }
}

// ---------------------------------------------------------------------------
// Root entries.

void storeStorableToFile(const _eAnyBase& root, const _eHndl<Environment>& env, const _eHndl<_eOutputStream>& out,
                         int userVersion, _eHndl<SerialError>& error) {
    // Turns stream exceptions into an error object and clears error on success. What was written
    // before a failure stays in the output.
    try {
        _eStoreStream::storeObject(root, env, out, userVersion);
        error = nullptr;
    } catch (const _aVromExceptionWrapper& e) {
        error = _eHndl<SerialError>(new SerialError(serialErrorTypeOfKind(e.kind()), e.message()));
    }
}

// Checks the header before the first item is read, and returns a SerialError for a failed check.
// Both ends of the user version range are allowed: with 2 and 4, versions 2, 3 and 4 pass.
_eHndl<_eAnyBase> loadStorableFromFile(const _eHndl<Environment>& env, const _eHndl<_eInputStream>& in,
                                       int lowestUserVersion, int highestUserVersion) {
    auto fail = [](SerialErrorType::_eEnum kind, const wchar_t* text) {
        return _eHndl<_eAnyBase>(new SerialError(kind, _eSeq<wchar_t>::fromCString(text)));
    };
    _eHndl<_eFillStream> stream(new _eFillStream(env, in));
    stream.makeUnique();
    bool ok = false;
    stream->readHeader(ok);
    if (!ok) return fail(SerialErrorType::streamError, L"Failed to read stream header!");
    const _eStreamHeader& h = *stream->header;
    // Must come before the version checks, as the version fields mean nothing unless the signature
    // fits and the header was read to its end.
    if (!h.isValid()) return fail(SerialErrorType::streamError, L"Stream header invalid!");
    if (h.userVersion < lowestUserVersion || h.userVersion > highestUserVersion)
        return fail(SerialErrorType::userVersionError, L"User stream version out of range!");
    // Older system versions are accepted, since the stream adapts to them when it reads characters
    // and type indexes. A newer one may hold forms that this reader does not know.
    if (h.systemVersion > _eStreamHeader::currentSystemVersion)
        return fail(SerialErrorType::systemVersionError,
                    L"System version of stream newer than current system version!");
    _eHndl<_eAnyBase> result;
    stream->loadObject(result);
    return result;
}

// ---------------------------------------------------------------------------
// Storage entries of values.

void storeValue(_eStoreStream& s, int value) { s.writeInt(value); }
void storeValue(_eStoreStream& s, bool value) { s.writeBool(value); }
void storeValue(_eStoreStream& s, wchar_t value) { s.writeChar(value); }
void storeValue(_eStoreStream& s, double value) { s.writeReal(value); }
void storeValue(_eStoreStream& s, unsigned char value) { s.writeByte(value); }
void loadValue(_eFillStream& s, int& value) { value = s.readInt(); }
void loadValue(_eFillStream& s, bool& value) { value = s.readBool(); }
void loadValue(_eFillStream& s, wchar_t& value) { value = s.readChar(); }
void loadValue(_eFillStream& s, double& value) { value = s.readReal(); }
void loadValue(_eFillStream& s, unsigned char& value) { value = s.readByte(); }

namespace {

// The count, then the items in runs of at most 65535 (a run's count has 16
// bits; the reader takes consecutive runs as they come).
template <class T>
void storeRun(_eStoreStream& s, const _eSeq<T>& items, int code) {
    _eLockGuard guard(&s);
    const _eSeq<T> copy(items);
    const int n = copy.size();
    s.writeCount(n);
    int i = 0;
    while (i < n) {
        const int chunk = n - i < 0xFFFF ? n - i : 0xFFFF;
        s.writeRepeatCount(code, chunk);
        for (int k = 0; k < chunk; ++k) storeValue(s, copy.at(i + k));
        i += chunk;
    }
}

template <class T>
void loadRun(_eFillStream& s, _eSeq<T>& items) {
    _eLockGuard guard(&s);
    const int n = s.readCollection();
    for (int i = 0; i < n; ++i) {
        T x{};
        loadValue(s, x);
        items.append(x);
    }
}

// Characters go through the streams a block at a time.
constexpr int charBlock = 1024;

// Writes the count and then the characters in runs, each passed on in blocks. The cursor walks the
// sequence once from its root, which avoids looking up each position from the start.
void storeChars(_eStoreStream& s, const _eSeq<wchar_t>& text) {
    _eLockGuard guard(&s);
    const _eSeq<wchar_t> copy(text);
    const int n = copy.size();
    s.writeCount(n);
    wchar_t block[charBlock];
    _eElementCursor<wchar_t> c(copy.rootNode());
    int i = 0;
    while (i < n) {
        // 70000 characters make one run of 65535 and one of 4465. With 65536 the last one stands
        // alone, and writeRepeatCount then writes no run head for it.
        const int chunk = n - i < 0xFFFF ? n - i : 0xFFFF;
        s.writeRepeatCount(CV_CHAR, chunk);
        for (int k = 0; k < chunk;) {
            int m = 0;
            // The block ends at its own size or at the end of the run, so one call of writeChars
            // does not reach into the next run, whose head has yet to be written.
            for (; m < charBlock && k + m < chunk; ++m, c.next()) block[m] = c.current();
            s.writeChars(block, m);
            k += m;
        }
        i += chunk;
    }
}

// Appends to text and does not clear it, so the caller passes an empty sequence to get just the
// stored one.
void loadChars(_eFillStream& s, _eSeq<wchar_t>& text) {
    _eLockGuard guard(&s);
    const int n = s.readCollection();
    wchar_t block[charBlock];
    for (int i = 0; i < n;) {
        // Blocks need not line up with runs, because the stream keeps the rest of a run between
        // calls. 3000 characters are read as 1024, 1024 and 952.
        const int m = n - i < charBlock ? n - i : charBlock;
        int done = 0;
        try {
            s.readChars(block, m, done);
        } catch (...) {
            // What was read before the failure stays appended.
            if (done > 0) text.appendSeq(_eSeq<wchar_t>(done, block));
            throw;
        }
        text.appendSeq(_eSeq<wchar_t>(m, block));
        i += m;
    }
}

// Bytes as storeRun writes them and loadRun reads them, a run at a time.
void storeBytes(_eStoreStream& s, const _eBytes& bytes) {
    _eLockGuard guard(&s);
    const _eBytes copy(bytes);
    const int n = copy.size();
    s.writeCount(n);
    // An empty sequence is its count alone. No run head may follow, as there would be no items for
    // it to cover.
    if (n == 0) return;
    std::vector<unsigned char> flat(static_cast<std::size_t>(n));
    _eByteSeqOps::copyOut(copy, flat.data());
    for (int i = 0; i < n;) {
        const int chunk = n - i < 0xFFFF ? n - i : 0xFFFF;
        s.writeRepeatCount(CV_BYTE, chunk);
        // The chunk is the same one that was just announced, so the run is used up when the next
        // one begins.
        s.writeBytes(flat.data() + i, chunk);
        i += chunk;
    }
}

constexpr int byteBlock = 4096;

// Works like loadChars with larger blocks and also appends. The count comes from the stream, but
// storage grows by one block at a time as bytes arrive, so a count larger than the data fails at
// its end without a large allocation beforehand.
void loadBytes(_eFillStream& s, _eBytes& bytes) {
    _eLockGuard guard(&s);
    const int n = s.readCollection();
    unsigned char block[byteBlock];
    for (int i = 0; i < n;) {
        const int m = n - i < byteBlock ? n - i : byteBlock;
        int done = 0;
        try {
            s.readBytes(block, m, done);
        } catch (...) {
            // What was read before the failure stays appended.
            if (done > 0) bytes.appendSeq(_eBytes(done, block));
            throw;
        }
        bytes.appendSeq(_eBytes(m, block));
        i += m;
    }
}

}  // namespace

void storeValue(_eStoreStream& s, const _eSeq<wchar_t>& text) { storeChars(s, text); }
void loadValue(_eFillStream& s, _eSeq<wchar_t>& text) { loadChars(s, text); }
void storeValue(_eStoreStream& s, const _eBytes& bytes) { storeBytes(s, bytes); }
void loadValue(_eFillStream& s, _eBytes& bytes) { loadBytes(s, bytes); }

void storeValue(_eStoreStream& s, const _eSeq<_eSeq<wchar_t>>& list) {
    _eLockGuard guard(&s);
    const _eSeq<_eSeq<wchar_t>> copy(list);
    const int n = copy.size();
    s.writeCount(n);
    // Each text is stored as a collection with a count of its own, so empty texts keep their place
    // in the list.
    for (int i = 0; i < n; ++i) storeValue(s, copy.at(i));
}

// Each text starts out empty because loading appends. It joins the list once complete, so a text
// that fails midway is not added, while the earlier ones remain.
void loadValue(_eFillStream& s, _eSeq<_eSeq<wchar_t>>& list) {
    _eLockGuard guard(&s);
    const int n = s.readCollection();
    for (int i = 0; i < n; ++i) {
        _eSeq<wchar_t> text;
        loadValue(s, text);
        list.append(text);
    }
}

void storeValue(_eStoreStream& s, const _eHndl<_eAnyBase>& value) {
    _eLockGuard guard(&s);
    // The extra handle keeps the object alive while it is being stored, even if the caller's
    // handle is changed in the meantime.
    const _eHndl<_eAnyBase> copy(value);
    s.writeUnion(copy.get());
}

void loadValue(_eFillStream& s, _eHndl<_eAnyBase>& value) {
    _eLockGuard guard(&s);
    // Read into a local first: if the stream raises, the caller's handle keeps its old value.
    _eHndl<_eAnyBase> read = s.readUnion(true);
    value = read;
}

}  // namespace qzrt
