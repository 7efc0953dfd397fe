// The storage stream: object graphs written to a byte stream behind a 46-byte
// header and read back.
//
// After the header the stream is a sequence of items, each beginning with a
// one-byte CV code.  Types are the runtime's type informations: declared by
// name before their first use and found again by name among the classes of
// the registered modules, whose factories make the objects read.  Shared
// objects are written once and then referred to by index.
//
// A stream read from a file is outside input: every failure while reading is
// raised as a stream exception and the load entry turns it into a SerialError;
// no input makes the reader crash, loop without consuming bytes, or recurse
// without bound.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "storage/ByteStreams.hpp"
#include "cpp/StreamException.hpp"
#include "storage/StreamModule.hpp"
#include "cpp/TypeInfo.hpp"
#include "os/OsEnums.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

// ---------------------------------------------------------------------------
// CV codes.

enum _eCvCode : int {
    CV_RSVD = 0,
    CV_SYSSTR = 1,
    CV_REP = 2,
    CV_NULL = 3,
    CV_END = 4,
    CV_HNDL = 5,
    CV_ANOTHERHNDL = 6,
    CV_SMALL = 7,
    CV_REF = 8,
    CV_ANOTHERREF = 9,
    CV_UNION = 10,
    CV_COLLECTION = 11,
    CV_ENUM_1 = 12,
    CV_ENUM_2 = 13,
    CV_ENUM_4 = 14,
    CV_INT_0 = 15,
    CV_INT_1 = 16,
    CV_INT_2 = 17,
    CV_INT_4 = 18,
    CV_INT_8 = 19,
    CV_INT_L = 20,
    CV_CHAR = 21,
    CV_BOOL = 22,
    CV_REAL = 23,
    CV_DOUBLE = 24,
    CV_DCL_HEAP = 25,
    CV_DCL_STYPE = 26,
    CV_DCL_TTYPE = 27,
    CV_DCL_INSTN = 28,
    CV_BYTE = 29,
    CV_LAST = 29
};

// The name of a CV code ("CV_BOOL"), or "CV_?" outside 0 to 29.
const wchar_t* cvCodeName(int code);

// ---------------------------------------------------------------------------
// Stream exceptions.  Kinds (_aExceptionId ordinals):
//   0 write failed, 1 inconsistent structure, 2 read failed,
//   3 missing instantiation, 4 missing heap, 5 missing type,
//   6 unexpected kind or type, 7 CV code out of range, 8 index or length out
//   of range.

enum _aExceptionId : int {
    exWrite = 0,
    exStructure = 1,
    exRead = 2,
    exMissingInstantiation = 3,
    exMissingHeap = 4,
    exMissingType = 5,
    exUnexpectedType = 6,
    exBadCode = 7,
    exOutOfRange = 8
};

// The exception classes and raiseStreamException are the runtime's
// (cpp/StreamException.hpp).
// Used by code that reads handles of a fixed class.
[[noreturn]] void raiseUnexpectedHandleType(const wchar_t* message, int kind);

// ---------------------------------------------------------------------------
// SerialError: the failure result of storing or loading a root object.

class SerialError : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(SerialError)
    // Class 2 of the storage module ("_SerialError").
    QZRT_CLASS_TYPE_INFO(storageModuleRecord(), 2)
    QZRT_ROOT_DESCRIPTOR(SerialError)
    SerialError(SerialErrorType::_eEnum k, const _eSeq<wchar_t>& t) : kind(k), text(t) {}
    _eAnyBase* clone() const override { return new SerialError(*this); }
    const std::type_info& typeId() const override { return typeid(SerialError); }
    bool equals(const _eAnyBase* other) const override;

    SerialErrorType::_eEnum kind;
    _eSeq<wchar_t> text;
};

// The SerialErrorType of a stream-exception kind (unspecifiedError when none).
SerialErrorType::_eEnum serialErrorTypeOfKind(int kind);
// The type information of the (exception kind, SerialErrorType) pairs of
// that mapping: pair over the built-in _aExceptionId and SerialErrorType.
_eHndl<_eInstblTypeInfo> typeInfoOfExceptionKindPair();

// ---------------------------------------------------------------------------
// Type tables of the writer: (type information, index) pairs kept sorted by
// the runtime's ordering of type information.  That order may rank unequal
// types the same (it does not look at template arguments), so a lookup gives
// the range of entries that rank the same as the key and the entry of the
// type itself is the one in that range whose type is equal.

using _eTypeInfoIndex = _ePair<_eHndl<_eInstblTypeInfo>, int>;
using _eTypeIndexTable = _eSeq<_eTypeInfoIndex>;

// The half-open range [first, second) of the entries whose type ranks the
// same as `key`; empty at the insertion point when there is none ((0, 0) for
// an empty table).
_ePair<int, int> typeTableLookup(const _eTypeIndexTable& table, const _eHndl<_eInstblTypeInfo>& key);
// The index entered for a type equal to `type`, or -1.
int typeTableIndexOf(const _eTypeIndexTable& table, const _eHndl<_eInstblTypeInfo>& type);
// Enters `type` with `index` at the end of its range (the table stays sorted).
void typeTableInsert(_eTypeIndexTable& table, const _eHndl<_eInstblTypeInfo>& type, int index);
// The same sequence, or the same length and every entry of `a` found in `b`
// with the same index.
bool typeTablesEqual(const _eTypeIndexTable& a, const _eTypeIndexTable& b);

// ---------------------------------------------------------------------------
// The stream header.

class _eStreamHeader : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(_eStreamHeader)
    QZRT_CLASS_TYPE_INFO(streamHeaderModuleRecord(), 0)
    QZRT_ROOT_DESCRIPTOR(_eStreamHeader)
    static constexpr int currentSystemVersion = 2;
    static constexpr int headerSignatureLengthWidth = 2;
    static constexpr int headerVersionWidth = 2;
    static constexpr int headerReservedWordWidth = 8;
    static constexpr int headerReservedWordCount = 4;

    _eAnyBase* clone() const override { return new _eStreamHeader(*this); }
    const std::type_info& typeId() const override { return typeid(_eStreamHeader); }
    bool equals(const _eAnyBase* other) const override;
    bool equal(const _eStreamHeader& other) const;

    // The bytes "Tolvan! ".
    static const _eBytes& expectedSignature();
    static int signatureFieldSize();
    static const _eHndl<_eStreamHeader>& sharedDefault();

    // Writes the 46 bytes with the caller's user version; the first failing
    // write's FileError is left in err.
    static void write(_eOutputStream& out, int userVersion, int& err);
    // Fills this header from the stream.
    void read(_eInputStream& in, int& err);
    bool isValid() const;

    _eBytes signature;
    int systemVersion = 0;
    int userVersion = 0;
    _eSeq<int> reservedWords;
    bool readComplete = false;
};

// ---------------------------------------------------------------------------
// Storage streams.

// Binds the storage entries of the basic values, strings, byte sequences,
// lists of strings and closed enumerations to their wrappers, and those of
// the OS library's storable classes, registers the layer's modules and
// installs the object factories the loader uses (once; the layer's start-up
// and every storage stream do it).
void _eBindWrapperStorage();
// Fills the OS library's storage hooks (Time, OsInfo) with this layer's
// routines.
void _eBindOsStorage() noexcept;

class _eStorageStream : public _eAny {
public:
    explicit _eStorageStream(const _eHndl<Environment>& env);
    QZRT_CLASS_TYPE_INFO(storageStreamModuleRecord(), 0)
    QZRT_ROOT_DESCRIPTOR(_eStorageStream)
    const std::type_info& typeId() const override { return typeid(_eStorageStream); }
    // Both or neither with an environment, equal heap lists, the same run.
    bool equalFields(const _eStorageStream& other) const;

    // Throws a stream exception of that kind.
    [[noreturn]] virtual void raise(int kind, const wchar_t* message);

    // The predefined types of type indexes 0 to 5: int, bool, char, real,
    // byte, rank.
    static const _eSeq<_eHndl<_eInstblTypeInfo>>& predefinedTypes();

    _eHndl<Environment> environment;
    _eSeq<_eHndl<_aHeapInfo>> heaps;
    int repeatCode = 0;
    int repeatCount = 0;
};

class _eStoreStream : public _eStorageStream {
public:
    QZRT_ALLOCATED_CLASS(_eStoreStream)
    _eStoreStream(const _eHndl<Environment>& env, const _eHndl<_eOutputStream>& out);
    QZRT_CLASS_TYPE_INFO(storageStreamModuleRecord(), 1)
    QZRT_CHILD_DESCRIPTOR(_eStoreStream, _eStorageStream)
    _eAnyBase* clone() const override { return new _eStoreStream(*this); }
    const std::type_info& typeId() const override { return typeid(_eStoreStream); }
    // The same object, or exactly a store stream with equalFields.
    bool equals(const _eAnyBase* other) const override;
    // The base fields, the output, the type tables (typeTablesEqual), the
    // heap and object indexes and the counters.
    bool equalFields(const _eStoreStream& other) const;
    _eSeq<wchar_t> toString() const override;

    // Items.
    void writeItemCode(int code);
    void writeNull();
    void writeEnd();
    // Starts a run of n items of the code (nothing when n <= 1); n at most 65535.
    void writeRepeatCount(int code, int n);
    void writeByte(unsigned char byte);
    void writeReal(double value);
    void writeChar(wchar_t ch);
    // n characters, as n calls of writeChar write them.
    void writeChars(const wchar_t* chars, int n);
    // n bytes, as n calls of writeByte write them.
    void writeBytes(const unsigned char* bytes, int n);
    void writeBool(bool value);
    void writeInt(int value);
    void writeCount(int count);
    void writeLong(const _eBytes& bytes);
    void writeSystemString(const std::wstring& text);
    // The enumeration type is the class of that name among the registered
    // modules (kind 5 when none lists it).
    void writeEnum(const std::wstring& typeName, int ordinal);
    void writeRank(int rank) { writeEnum(L"_eRank", rank); }

    // Objects and types.  A type is written by the name of its class's entry
    // in its module's type table; a type whose module has not registered has
    // none and raises kind 5.
    void writeStorableRef(const _eStorable& object, const _eHndl<_eInstblTypeInfo>& type);
    // A union's type is the value's own (its class record's type information).
    void writeUnion(const _eAnyBase* value);
    void writeTypeHeader(const _eHndl<_eInstblTypeInfo>& type, int code);
    void defineType(const _eHndl<_eInstblTypeInfo>& type);
    void registerHeap(const _eSeq<_eSeq<wchar_t>>& parts, int heapId);
    void writeHeader(int userVersion);
    // Flushes the output; a failure is a write error.
    void finish();

    // Public entries under the names other code uses.
    void writeCollectionCount(int count) { writeCount(count); }
    void writeRepeatCountLocked(int code, int n) { writeRepeatCount(code, n); }
    void writeBoolLocked(bool value) { writeBool(value); }
    void writeIntLocked(int value) { writeInt(value); }

    // Stores `root` with a header of the user version (raises on failure).
    static void storeObject(const _eAnyBase& root, const _eHndl<Environment>& env,
                            const _eHndl<_eOutputStream>& out, int userVersion);

    _eHndl<_eOutputStream> output;
    _eTypeIndexTable typeIndexes;
    _eTypeIndexTable classIndexes;
    std::map<int, int> heapIndexes;
    // Object identity to object index; a hash map, as every handle written
    // looks here.
    std::unordered_map<const void*, int> objectIndexes;
    int nextTypeIndex = 6;
    int nextClassIndex = 0;
    int nextHeapIndex = 0;
    int nextObjectIndex = 0;
    _eUtf8Encoder encoder;

private:
    _eOutputStream& out();
    // The buffer of a memory output stream, for writing it in place; null
    // for other streams.
    _eByteData* memoryBuffer();
    // value in n bytes (1 to 8) as writeInt of the output stream puts them.
    void writeIntBytes(int value, int n, int& err);
    void check(int err, const wchar_t* text);
    // One plain item that can stand in a run: its code unless a run covers
    // it, then what `write(err)` puts on the output; a failure raises `text`.
    template <class Write>
    void writeRunItem(int code, const wchar_t* text, Write write);
    // Declares what the type still needs and gives its type index.
    int declare(const _eHndl<_eInstblTypeInfo>& type);
    void writeClassDefinition(const _eHndl<_eInstblTypeInfo>& type);
    void writeInstanceDefinition(const _eHndl<_eInstblTypeInfo>& type);
    void writeSimpleTypeDefinition(const _eHndl<_eInstblTypeInfo>& type);
    void writeHeapInfo(const _aHeapInfo& heap);
    int typeIndexOf(const _eHndl<_eInstblTypeInfo>& type) const;

    // Type indexes of the enumeration names written so far, so that an
    // enumeration item looks its type up by name only once per stream.
    std::map<std::wstring, int> enumTypeIndexes;
};

// Whether every template argument of `type`, at every level, already stands
// in the writer's tables: a generic argument with its class in classIndexes
// and itself in typeIndexes, any other argument in typeIndexes.  True for a
// type without arguments.
bool areTemplateArgumentsDeclared(const _eStoreStream& stream, const _eHndl<_eInstblTypeInfo>& type);

// Called with the store stream once the root object is written, and with the
// fill stream before the root object is read; they do nothing.
void afterRootStored(_eStoreStream& stream);
void beforeRootLoaded(_eFillStream& stream);

class _eFillStream : public _eStorageStream {
public:
    QZRT_ALLOCATED_CLASS(_eFillStream)
    // Objects, unions and declarations nest no deeper than this.
    static constexpr int maxNesting = 200;
    // A declared type's argument tree holds at most maxTypeWeight types
    // (shared arguments counted each time they occur) in at most
    // maxTypeDepth levels.
    static constexpr int maxTypeWeight = 4096;
    static constexpr int maxTypeDepth = 32;

    _eFillStream(const _eHndl<Environment>& env, const _eHndl<_eInputStream>& in);
    QZRT_CLASS_TYPE_INFO(storageStreamModuleRecord(), 2)
    QZRT_CHILD_DESCRIPTOR(_eFillStream, _eStorageStream)
    _eAnyBase* clone() const override { return new _eFillStream(*this); }
    const std::type_info& typeId() const override { return typeid(_eFillStream); }
    // The same object, or exactly a fill stream with equalFields.
    bool equals(const _eAnyBase* other) const override;
    // The base fields, the input, the header, the type and class lists, the
    // objects read (by identity) and the pushed-back code when there is one.
    bool equalFields(const _eFillStream& other) const;
    _eSeq<wchar_t> toString() const override;

    void readHeader(bool& ok);

    int readCvCode();
    void pushBackCode(int code);
    unsigned char readByte();
    double readReal();
    wchar_t readChar();
    // n characters into chars, as n calls of readChar read them; `done`
    // counts those read, also when a failure raises.
    void readChars(wchar_t* chars, int n, int& done);
    // n bytes into bytes, as n calls of readByte read them; `done` counts
    // those read, also when a failure raises.
    void readBytes(unsigned char* bytes, int n, int& done);
    bool readBool();
    int readInt();
    _eBytes readLong();
    // The count of a collection item (never negative).
    int readCollection();
    // Any enumeration type is accepted: the name is not compared.
    int readEnum(const std::wstring& typeName);
    int readRank() { return readEnum(L"_eRank"); }
    std::wstring readSystemString();
    _eHndl<_eAnyBase> readNonNullHandle();
    _eHndl<_eAnyBase> readHandle();
    _eHndl<_eAnyBase> readComplexItem(int code);
    _eHndl<_eAnyBase> readUnion(bool voidable);
    void readHandleInto(_eHndl<_eAnyBase>& target) { target = readUnion(true); }
    _eHndl<_eInstblTypeInfo> typeByIndex(int index);
    void checkUnionMember(bool ok);

    // Public entries under the names other code uses.
    int readCollectionHeader() { return readCollection(); }

    // Reads the root object; the result is the root or a SerialError.
    void loadObject(_eHndl<_eAnyBase>& result);

    _eHndl<_eInputStream> input;
    _eHndl<_eStreamHeader> header;
    _eSeq<_eHndl<_eInstblTypeInfo>> types;
    _eSeq<_eHndl<_eInstblTypeInfo>> classes;
    // The objects read so far, held until the load ends, so a back-reference
    // always finds a live object.
    std::vector<_eHndl<_eAnyBase>> objects;
    bool codePushedBack = false;
    int pushedBackCode = 0;
    _eUtf8Decoder decoder;
    int depth = 0;

private:
    // The weight and depth of each entry of `types`, by type index.
    struct TypeShape {
        int weight;
        int depth;
    };
    std::vector<TypeShape> typeShapes;
    // Where the blank objects of a generic type come from, by position in
    // `types`: searched for once, and again only when a module registers.
    struct InstanceSource {
        _eModuleRecord* newest = nullptr;  // the registry's newest at the search; null before
        _eHndl<_eInstblTypeInfo> type;     // the type the search was for
        bool generic = false;              // else the type makes its objects itself
        _eModuleRef module;
        std::int32_t entry = 0;
    };
    std::vector<InstanceSource> instanceSources;

    // A blank object of the type at that position of `types`, for the load.
    _eHndl<_eAnyBase> blankObjectAt(int position);

    _eInputStream& in();
    // The buffer of a memory input stream, for reading it in place; null for
    // other streams.
    _eByteData* memoryBuffer();
    // A memory stream's buffer when the next item may be read in place:
    // no code pushed back and the buffer not run out; else null.
    _eByteData* inPlaceBuffer();
    // Steps over the head of a run of `code` items (the repeat code, its
    // count and `code`) when a memory stream holds it whole and in its plain
    // form; the run's items are then all still to read.  False, with nothing
    // read, otherwise (the item-by-item reads then take the stream as it is).
    bool enterRunInPlace(int code);
    // The next n bytes (1 to 8) as readInt of the input stream gives them.
    int readIntBytes(int n, int& err);
    int readIntPayload(int code, const wchar_t* text);
    // One plain item: its code must be `code` (else `expected` is raised),
    // then `read(err)` takes its payload; a failure raises `text`.
    template <class Read>
    void readPlainItem(int code, const wchar_t* expected, const wchar_t* text, Read read);
    // Index into `types` of a type index read from the stream (checked).
    int typePosition(int index);
    void readSimpleTypeDefinition();
    void readClassDefinition();
    void readInstanceDefinition();
    void readHeapInfo();
};

// ---------------------------------------------------------------------------
// Storing and loading a root object.

// Stores `root`; `error` becomes null on success, a SerialError on a stream
// failure.  Other exceptions pass through.
void storeStorableToFile(const _eAnyBase& root, const _eHndl<Environment>& env, const _eHndl<_eOutputStream>& out,
                         int userVersion, _eHndl<SerialError>& error);

// The root object read, or a SerialError.
_eHndl<_eAnyBase> loadStorableFromFile(const _eHndl<Environment>& env, const _eHndl<_eInputStream>& in,
                                       int lowestUserVersion, int highestUserVersion);

// ---------------------------------------------------------------------------
// Storage entries of values: one overloaded pair per value type.

void storeValue(_eStoreStream& s, int value);
void storeValue(_eStoreStream& s, bool value);
void storeValue(_eStoreStream& s, wchar_t value);
void storeValue(_eStoreStream& s, double value);
void storeValue(_eStoreStream& s, unsigned char value);
void loadValue(_eFillStream& s, int& value);
void loadValue(_eFillStream& s, bool& value);
void loadValue(_eFillStream& s, wchar_t& value);
void loadValue(_eFillStream& s, double& value);
void loadValue(_eFillStream& s, unsigned char& value);

// Strings and byte sequences: the count, a run over the items, the items.
// Loading appends to what the target holds.
void storeValue(_eStoreStream& s, const _eSeq<wchar_t>& text);
void loadValue(_eFillStream& s, _eSeq<wchar_t>& text);
void storeValue(_eStoreStream& s, const _eBytes& bytes);
void loadValue(_eFillStream& s, _eBytes& bytes);
// Lists of strings: the count, then every string.
void storeValue(_eStoreStream& s, const _eSeq<_eSeq<wchar_t>>& list);
void loadValue(_eFillStream& s, _eSeq<_eSeq<wchar_t>>& list);
// Universal unions: a handle to any value, possibly null.
void storeValue(_eStoreStream& s, const _eHndl<_eAnyBase>& value);
void loadValue(_eFillStream& s, _eHndl<_eAnyBase>& value);

// Pairs and triples: their components in order, with no code of their own.
template <class A, class B>
void storeValue(_eStoreStream& s, const _ePair<A, B>& p) {
    _eLockGuard guard(&s);
    storeValue(s, p.first);
    storeValue(s, p.second);
}
template <class A, class B>
void loadValue(_eFillStream& s, _ePair<A, B>& p) {
    _eLockGuard guard(&s);
    loadValue(s, p.first);
    loadValue(s, p.second);
}
template <class A, class B, class C>
void storeValue(_eStoreStream& s, const _eTriple<A, B, C>& t) {
    _eLockGuard guard(&s);
    storeValue(s, t.first);
    storeValue(s, t.second);
    storeValue(s, t.third);
}
template <class A, class B, class C>
void loadValue(_eFillStream& s, _eTriple<A, B, C>& t) {
    _eLockGuard guard(&s);
    loadValue(s, t.first);
    loadValue(s, t.second);
    loadValue(s, t.third);
}

// Enumerations (X has _eEnum and storageName): written under the storage name;
// the variable changes only when the read succeeded.
template <class X>
void storeEnum(_eStoreStream& s, typename X::_eEnum value) {
    _eLockGuard guard(&s);
    s.writeEnum(X::storageName, static_cast<int>(value));
}
template <class X>
void loadEnum(_eFillStream& s, typename X::_eEnum& value) {
    _eLockGuard guard(&s);
    const int ordinal = s.readEnum(X::storageName);
    value = static_cast<typename X::_eEnum>(ordinal);
}

inline void storeValue(_eStoreStream& s, FileError::_eEnum v) { storeEnum<FileError>(s, v); }
inline void loadValue(_eFillStream& s, FileError::_eEnum& v) { loadEnum<FileError>(s, v); }

// A handle of class T (null when voidable and the stream holds a null);
// another class is an unexpected type.
template <class T>
void readHandleOf(_eFillStream& s, _eHndl<T>& target, bool voidable) {
    _eHndl<_eAnyBase> h = voidable ? s.readHandle() : s.readNonNullHandle();
    if (!h) {
        target = nullptr;
        return;
    }
    T* typed = dynamic_cast<T*>(h.get());
    if (!typed) raiseUnexpectedHandleType(L"Unexpected handle-type found in storage stream (from-type)", exUnexpectedType);
    target = _eHndl<T>(typed);
}

// Writes a handle member: the object's own store, or the null item.
inline void storeHandle(_eStoreStream& s, const _eAnyBase* object) {
    if (object)
        object->store(s);
    else
        s.writeNull();
}

}  // namespace qzrt
