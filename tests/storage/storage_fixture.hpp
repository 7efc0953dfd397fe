// Small storable classes and helpers shared by the storage-stream tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/Storage.hpp"
#include "cpp/StdText.hpp"
#include "cpp/TypeInfo.hpp"
#include "cpp/Wrappers"
#include "memory_streams.hpp"

namespace qztest {

using namespace qzrt;

inline std::vector<int> bytesOf(const _eBytes& b) {
    std::vector<int> v;
    for (int i = 0; i < b.size(); ++i) v.push_back(b.at(i));
    return v;
}

inline _eBytes bytesFrom(const std::vector<int>& v) {
    _eBytes b;
    for (int x : v) b.append(static_cast<unsigned char>(x));
    return b;
}

inline std::vector<int> ascii(const char* s) {
    std::vector<int> v;
    while (*s) v.push_back(static_cast<unsigned char>(*s++));
    return v;
}

inline std::vector<int> cat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline _eSeq<wchar_t> str(const wchar_t* s) { return _eSeq<wchar_t>::fromCString(s); }
inline std::wstring text(const _eSeq<wchar_t>& s) { return stdWide(s); }

// The test classes' module: 0 TestNode, 1 TestShort, and two generic
// classes "gen" (one parameter; three parameters separated by a comma and an
// arrow) for declarations.
inline _eModuleRecord testModuleRecord;

// A storable node: a name, a number and two handles to any objects.
class Node : public _eStorable {
public:
    QZRT_CLASS_TYPE_INFO(&testModuleRecord, 0)
    QZRT_ROOT_DESCRIPTOR(Node)
    _eSeq<wchar_t> name;
    int value = 0;
    _eHndl<_eAnyBase> a, b;

    _eAnyBase* clone() const override { return new Node(*this); }
    const std::type_info& typeId() const override { return typeid(Node); }
    bool equals(const _eAnyBase* o) const override { return o == this; }
    void store(_eStoreStream& s) const override { s.writeStorableRef(*this, staticTypeInfo()); }
    void storeFields(_eStoreStream& s) const override {
        storeValue(s, name);
        storeValue(s, value);
        storeHandle(s, a.get());
        storeHandle(s, b.get());
    }
    void load(_eFillStream& s) override {
        loadValue(s, name);
        loadValue(s, value);
        a = s.readHandle();
        b = s.readHandle();
    }
};

// A storable whose load reads less than its storeFields wrote.
class Short : public _eStorable {
public:
    QZRT_CLASS_TYPE_INFO(&testModuleRecord, 1)
    QZRT_ROOT_DESCRIPTOR(Short)
    _eAnyBase* clone() const override { return new Short(*this); }
    const std::type_info& typeId() const override { return typeid(Short); }
    bool equals(const _eAnyBase* o) const override { return o == this; }
    void store(_eStoreStream& s) const override { s.writeStorableRef(*this, staticTypeInfo()); }
    void storeFields(_eStoreStream& s) const override {
        s.writeInt(1);
        s.writeInt(2);
    }
    void load(_eFillStream& s) override { s.readInt(); }
};

inline _eHndl<_eAny> makeTestObject(std::int32_t index) {
    switch (index) {
        case 0: return _eHndl<_eAny>(new Node);
        case 1: return _eHndl<_eAny>(new Short);
        default: return _eHndl<_eAny>();
    }
}

inline const _eModuleRegistration testModule(
    testModuleRecord, _eHeapTable(),
    _eTypeTableOf({_eTypeEntry(L"TestNode"), _eTypeEntry(L"TestShort"), _eTypeEntry(L"gen", 1),
                   _eTypeEntry(L"gen", 3, {_eSeparatorId::Comma, _eSeparatorId::RightArrow})}),
    _eInstantiationTable(), &makeTestObject);

// The string value a universal union holds.
using StrBox = _eStorableWrapper<_eSeq<wchar_t>>;

inline _eTypeInfoHndl seqOfChar() { return _eTypeInfoOf<_eSeq<wchar_t>>::get(); }

// A store stream writing items (no header) to memory.
struct Writer {
    Memory mem;
    _eHndl<_eStoreStream> s{new _eStoreStream(nullptr, mem.output())};
    std::vector<int> bytes() const { return bytesOf(mem.bytes()); }
};

// A fill stream over given bytes (no header), reading as system version `sv`.
inline _eHndl<_eFillStream> reader(Memory& mem, int sv = 2) {
    _eHndl<_eFillStream> s(new _eFillStream(nullptr, mem.input()));
    _eHndl<_eStreamHeader> h(new _eStreamHeader());
    h->systemVersion = sv;
    s->header = h;
    return s;
}

inline std::vector<int> headerBytes(int userVersion = 0) {
    std::vector<int> v = cat({0x00, 0x08}, ascii("Tolvan! "));
    v = cat(v, {0x00, 0x02, (userVersion >> 8) & 0xFF, userVersion & 0xFF});
    return cat(v, std::vector<int>(32, 0));
}

// Loads the bytes as a whole stream with the window 0 to 0.
inline _eHndl<_eAnyBase> loadBytes(const std::vector<int>& bytes) {
    Memory mem(bytesFrom(bytes));
    return loadStorableFromFile(nullptr, mem.input(), 0, 0);
}

inline const SerialError* asError(const _eHndl<_eAnyBase>& h) {
    return h && h->typeId() == typeid(SerialError) ? static_cast<const SerialError*>(h.get()) : nullptr;
}

}  // namespace qztest
