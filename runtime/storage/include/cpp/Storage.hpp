// The storage stream: object graphs written to a byte stream behind a 46-byte
// header and read back.
//
// After the header the stream is a sequence of items, each beginning with a
// one-byte CV code.  Types are declared by name before their first use and
// found again by name among the registered stream types; shared objects are
// written once and then referred to by index.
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
#include "cpp/ByteStreams.hpp"
#include "cpp/StreamException.hpp"
#include "cpp/StreamModule.hpp"
#include "cpp/StreamTypeBridge.hpp"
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
    SerialError(SerialErrorType::_eEnum k, const _eSeq<wchar_t>& t) : kind(k), text(t) {}
    _eAnyBase* clone() const override { return new SerialError(*this); }
    const std::type_info& typeId() const override { return typeid(SerialError); }
    bool equals(const _eAnyBase* other) const override;

    SerialErrorType::_eEnum kind;
    _eSeq<wchar_t> text;
};

// The SerialErrorType of a stream-exception kind (unspecifiedError when none).
SerialErrorType::_eEnum serialErrorTypeOfKind(int kind);

// ---------------------------------------------------------------------------
// Type information as the storage stream sees it: a class name with its
// template parameter count and separators, the template arguments of an
// instance, and the from and ref flags of an argument.

class _eStreamType : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(_eStreamType)
    _eStreamType(std::wstring className, int parameterCount, std::vector<int> separatorIds)
        : name(std::move(className)), params(parameterCount), separators(std::move(separatorIds)) {}

    _eAnyBase* clone() const override { return new _eStreamType(*this); }
    const std::type_info& typeId() const override { return typeid(_eStreamType); }
    bool equals(const _eAnyBase* other) const override;
    int compare(const _eAnyBase* other) const override;

    bool isGeneric() const { return params > 0; }
    // The generic class of an instance: the same type without arguments.
    _eHndl<_eStreamType> genericClass() const;
    // "seq<char>", "ProjectData", "map<_,_>" for a generic class.
    std::wstring text() const;
    // 0 less, 1 same, 2 greater: name, parameters, separators, arguments, flags.
    static int order(const _eStreamType& a, const _eStreamType& b);

    // The built-in types by code: 0 int, 1 bool, 2 char, 3 real, 4 byte,
    // 5 rank, 6 seq, 7 set, 8 bag, 9 map, 10 pair, 11 triple, 12-14
    // _eMultiple2-4, 15 $Ref.  Shared, made on first use.
    static const _eHndl<_eStreamType>& builtin(int code);
    // A simple type known by its name alone (enumerations, storable classes).
    static _eHndl<_eStreamType> named(const std::wstring& name);
    // The generic class instantiated over the arguments.
    static _eHndl<_eStreamType> instance(const _eHndl<_eStreamType>& generic,
                                         std::vector<_eHndl<_eStreamType>> arguments);

    std::wstring name;
    int params;
    std::vector<int> separators;
    std::vector<_eHndl<_eStreamType>> args;
    bool from = false;
    bool ref = false;
    // The number of types in the argument tree, this one included (shared
    // arguments counted each time they occur), at most maxWeight + 1.
    int weight = 1;
    static constexpr int maxWeight = 4096;
    // The levels of the argument tree, this one included.
    int depth = 1;
    static constexpr int maxDepth = 32;
    // The runtime's type information (an _eInstblTypeInfo) when the class is
    // found through the module registry; null for classes registered here.
    _eHndl<_eAny> runtime;

    // From and to the bridge's form.
    static _eHndl<_eStreamType> fromBridge(const _eBridgeType& b);
    _eBridgeType toBridge() const;
};

using _eTypeHndl = _eHndl<_eStreamType>;

// Orders type handles for the writer's tables.
struct _eTypeOrder {
    bool operator()(const _eTypeHndl& a, const _eTypeHndl& b) const { return _eStreamType::order(*a, *b) == 0; }
};

// Makes a blank object of a type for the reader to fill, or returns null when
// the program has no such object.  For a generic class the factory receives
// the instance.
using _eStreamFactory = _eAnyBase* (*)(const _eStreamType& type);

// The classes a reader can find by name.  A later registration of a name
// replaces an earlier one.
class _eStreamRegistry {
public:
    // A class (or enumeration) with its template parameter count and
    // separators; `cppType`, when given, names the C++ class whose objects are
    // written as universal-union values of this type.
    static void registerClass(const std::wstring& name, int params, const std::vector<int>& separators,
                              _eStreamFactory factory, const std::type_info* cppType = nullptr);
    // The C++ class whose objects are values of the (instance) type.
    static void registerValueType(const std::type_info& cppType, const _eTypeHndl& type);

    // The type of that name; raises kind 5 naming the type when no class of
    // that name, parameter count and separators is registered.
    static _eTypeHndl fromName(const std::wstring& name, int params, const std::vector<int>& separators);
    // A blank object of the type; raises kind 3 naming the type when the
    // program cannot make one.
    static _eHndl<_eAnyBase> newInstance(const _eStreamType& type);
    // The type of a value for a universal union; raises kind 5 when unknown.
    static _eTypeHndl typeOfValue(const _eAnyBase& value);
};

// ---------------------------------------------------------------------------
// The stream header.

class _eStreamHeader : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(_eStreamHeader)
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
// lists of strings and closed enumerations to their wrappers (once; every
// storage stream does it when made).
void _eBindWrapperStorage();

class _eStorageStream : public _eAny {
public:
    explicit _eStorageStream(const _eHndl<Environment>& env) : environment(env) { _eBindWrapperStorage(); }
    const std::type_info& typeId() const override { return typeid(_eStorageStream); }

    // Throws a stream exception of that kind.
    [[noreturn]] virtual void raise(int kind, const wchar_t* message);

    // The predefined types of type indexes 0 to 5.
    static const std::vector<_eTypeHndl>& predefinedTypes();

    _eHndl<Environment> environment;
    std::vector<_eHndl<_aHeapInfo>> heaps;
    int repeatCode = 0;
    int repeatCount = 0;
};

class _eStoreStream : public _eStorageStream {
public:
    QZRT_ALLOCATED_CLASS(_eStoreStream)
    _eStoreStream(const _eHndl<Environment>& env, const _eHndl<_eOutputStream>& out);
    _eAnyBase* clone() const override { return new _eStoreStream(*this); }
    const std::type_info& typeId() const override { return typeid(_eStoreStream); }
    bool equals(const _eAnyBase* other) const override;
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
    void writeBool(bool value);
    void writeInt(int value);
    void writeCount(int count);
    void writeLong(const _eBytes& bytes);
    void writeSystemString(const std::wstring& text);
    void writeEnum(const std::wstring& typeName, int ordinal);
    void writeRank(int rank) { writeEnum(L"_eRank", rank); }

    // Objects and types.
    void writeStorableRef(const _eStorable& object, const _eTypeHndl& type);
    // The same with the class's runtime type information (staticTypeInfo).
    void writeStorableRef(const _eStorable& object, const _eHndl<_eInstblTypeInfo>& type);
    void writeUnion(const _eAnyBase* value);
    void writeTypeHeader(const _eTypeHndl& type, int code);
    void defineType(const _eTypeHndl& type);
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
    std::map<_eTypeHndl, int, _eTypeOrder> typeIndexes;
    std::map<_eTypeHndl, int, _eTypeOrder> classIndexes;
    std::map<int, int> heapIndexes;
    std::unordered_map<const void*, int> objectIndexes;
    int nextTypeIndex = 6;
    int nextClassIndex = 0;
    int nextHeapIndex = 0;
    int nextObjectIndex = 0;
    _eUtf8Encoder encoder;

private:
    _eOutputStream& out();
    void check(int err, const wchar_t* text);
    void writeClassDefinition(const _eTypeHndl& type);
    void writeInstanceDefinition(const _eTypeHndl& type);
    void writeSimpleTypeDefinition(const _eTypeHndl& type);
    void writeHeapInfo(const _aHeapInfo& heap);
    int typeIndexOf(const _eTypeHndl& type);
};

class _eFillStream : public _eStorageStream {
public:
    QZRT_ALLOCATED_CLASS(_eFillStream)
    // Objects, unions and declarations nest no deeper than this; a declared
    // type's argument tree holds at most _eStreamType::maxWeight types.
    static constexpr int maxNesting = 200;

    _eFillStream(const _eHndl<Environment>& env, const _eHndl<_eInputStream>& in);
    _eAnyBase* clone() const override { return new _eFillStream(*this); }
    const std::type_info& typeId() const override { return typeid(_eFillStream); }
    bool equals(const _eAnyBase* other) const override;
    _eSeq<wchar_t> toString() const override;

    void readHeader(bool& ok);

    int readCvCode();
    void pushBackCode(int code);
    unsigned char readByte();
    double readReal();
    wchar_t readChar();
    bool readBool();
    int readInt();
    _eBytes readLong();
    // The count of a collection item (never negative).
    int readCollection();
    int readEnum(const std::wstring& typeName);
    int readRank() { return readEnum(L"_eRank"); }
    std::wstring readSystemString();
    _eHndl<_eAnyBase> readNonNullHandle();
    _eHndl<_eAnyBase> readHandle();
    _eHndl<_eAnyBase> readComplexItem(int code);
    _eHndl<_eAnyBase> readUnion(bool voidable);
    void readHandleInto(_eHndl<_eAnyBase>& target) { target = readUnion(true); }
    const _eTypeHndl& typeByIndex(int index);
    void checkUnionMember(bool ok);

    // Public entries under the names other code uses.
    int readCollectionHeader() { return readCollection(); }

    // Reads the root object; the result is the root or a SerialError.
    void loadObject(_eHndl<_eAnyBase>& result);

    _eHndl<_eInputStream> input;
    _eHndl<_eStreamHeader> header;
    std::vector<_eTypeHndl> types;
    std::vector<_eTypeHndl> classes;
    // The objects read so far, held until the load ends, so a back-reference
    // always finds a live object.
    std::vector<_eHndl<_eAnyBase>> objects;
    bool codePushedBack = false;
    int pushedBackCode = 0;
    _eUtf8Decoder decoder;
    int depth = 0;

private:
    friend class _eNestingGuard;
    _eInputStream& in();
    int readIntPayload(int code, const wchar_t* text);
    void readSimpleTypeDefinition();
    void readClassDefinition();
    void readInstanceDefinition();
    void readHeapInfo();
};

// Counts one level of nesting for the life of the guard; too deep a stream is
// a corrupt stream.
class _eNestingGuard {
public:
    explicit _eNestingGuard(_eFillStream& s);
    ~_eNestingGuard() { --stream.depth; }
    _eNestingGuard(const _eNestingGuard&) = delete;
    _eNestingGuard& operator=(const _eNestingGuard&) = delete;

private:
    _eFillStream& stream;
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
