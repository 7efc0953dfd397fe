// Loading a storage stream from memory: whatever the bytes, the load returns a
// root object or a SerialError, without crashing, hanging or leaking.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "cpp/Startup.hpp"
#include "cpp/TypeInfo.hpp"
#include "os/Startup.hpp"
#include "storage/Startup.hpp"
#include "storage/Storage.hpp"

using namespace qzrt;

namespace {

// The module of the classes below: 0 TestNode, 1 TestAll.
_eModuleRecord fuzzModuleRecord;

// Every kind of item a stored object can hold.  Nodes track themselves so that
// the cycles a stream may legally build can be broken after each load.
class FuzzNode : public _eStorable {
public:
    FuzzNode() { live().insert(this); }
    FuzzNode(const FuzzNode& o) : _eStorable(o), name(o.name), value(o.value), a(o.a), b(o.b) { live().insert(this); }
    ~FuzzNode() override { live().erase(this); }
    static std::set<FuzzNode*>& live() {
        static std::set<FuzzNode*> nodes;
        return nodes;
    }

    _eAnyBase* clone() const override { return new FuzzNode(*this); }
    const std::type_info& typeId() const override { return typeid(FuzzNode); }
    bool equals(const _eAnyBase* o) const override { return o == this; }
    void store(_eStoreStream& s) const override {
        s.writeStorableRef(*this, _eClassTypeInfo(&fuzzModuleRecord, 0));
    }
    void storeFields(_eStoreStream&) const override {}
    void load(_eFillStream& s) override {
        loadValue(s, name);
        loadValue(s, value);
        a = s.readHandle();
        b = s.readHandle();
    }
    void clear() {
        a = nullptr;
        b = nullptr;
        extra = nullptr;
    }

    _eSeq<wchar_t> name;
    int value = 0;
    _eHndl<_eAnyBase> a, b, extra;
};

// Reads one of everything.
class FuzzAll : public FuzzNode {
public:
    _eAnyBase* clone() const override { return new FuzzAll(*this); }
    const std::type_info& typeId() const override { return typeid(FuzzAll); }
    void load(_eFillStream& s) override {
        bool flag;
        unsigned char byte;
        double real;
        wchar_t ch;
        loadValue(s, flag);
        loadValue(s, byte);
        loadValue(s, real);
        loadValue(s, ch);
        s.readLong();
        s.readEnum(L"OptionId");
        FileError::_eEnum e;
        loadValue(s, e);
        _eBytes bytes;
        loadValue(s, bytes);
        _eSeq<_eSeq<wchar_t>> list;
        loadValue(s, list);
        loadValue(s, extra);
        _eHndl<FuzzNode> typed;
        readHandleOf(s, typed, true);
        a = typed;
        s.checkUnionMember(flag);
    }
};

_eHndl<_eAny> makeFuzzObject(std::int32_t index) {
    switch (index) {
        case 0: return _eHndl<_eAny>(new FuzzNode);
        case 1: return _eHndl<_eAny>(new FuzzAll);
        default: return _eHndl<_eAny>();
    }
}

}  // namespace

// Starts the layers, then registers the classes above.  Strings and the other
// plain values a union may hold come from the runtime's and the storage
// layer's own modules.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    startRuntime();
    startOsLib();
    startStorage();
    static const _eModuleRegistration fuzzModule(
        fuzzModuleRecord, _eHeapTable(), _eTypeTableOf({_eTypeEntry(L"TestNode"), _eTypeEntry(L"TestAll")}),
        _eInstantiationTable(), &makeFuzzObject);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    _eByteCell* cell = _eByteCell::make(_eBytes(static_cast<int>(size), data));
    {
        _eHndl<_eInputStream> in(new _eMemInputStream({cell, 0}));
        _eHndl<_eAnyBase> result = loadStorableFromFile(nullptr, in, 0, 0);
        if (!result) __builtin_trap();  // a load always yields a root or an error
        // Break the cycles hostile bytes may build: hold every node, clear
        // their handles, then let them all go.
        std::vector<_eHndl<FuzzNode>> held;
        for (FuzzNode* n : FuzzNode::live()) held.emplace_back(n);
        for (auto& n : held) n->clear();
    }
    _eByteCell::release(cell);
    return 0;
}
