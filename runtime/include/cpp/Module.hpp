// Modules and the module registry.
//
// Every unit of runtime code that declares classes is a module.  At start-up
// each module registers itself: it builds a descriptor listing the classes it
// declares (its type table), the template instantiations it relies on (its
// instantiation table) and the heaps it owns (its heap table), and links its
// static module record into the process-wide chain that `lastModuleRecord`
// starts.  A class is identified at run time by (module record, class index),
// the index being the place of the class's entry in the module's type table.
//
// A module record is a plain static structure; its address is valid for the
// whole run, before its module has registered as well as after.
//
// A module registers from its layer's start-up function (see Startup.hpp),
// through a function-local static so that a second call changes nothing:
//
//     _eModuleRecord myRecord;                      // namespace scope, zero
//     void registerMyModule() {
//         static const _eModuleRegistration registration(
//             myRecord, heapTable, typeTable, instantiationTable, makeObject,
//             makeInstance, heapAt);
//     }
//
// The registration object's destruction at exit releases the descriptor.
// The runtime's own modules register the same way on the first call of their
// record getters (builtinModuleRecord, ...); every walk of the registry makes
// those calls first, so lookups see them too.
// The sequences come first: their header ends by including the node classes'
// type information, which includes this header in turn.
#include "cpp/Seq.hpp"

#ifndef QZRT_MODULE_HPP
#define QZRT_MODULE_HPP

#include <cstdint>

#include "cpp/Any.hpp"
#include "cpp/SeparatorId.hpp"
#include "cpp/TemplateArgs.hpp"

namespace qzrt {

class _eHeap;
class _eClassDescriptor;
class _eInstblTypeInfo;

using _eSeparatorList = _eSeq<_eSeparatorId::_eEnum>;

// A runtime string from a NUL-terminated literal.
_eSeq<wchar_t> _eLiteral(const wchar_t* text);

// ---- table entries ----------------------------------------------------------

// One class of a module's type table.
struct _eTypeTableEntry {
    _eSeq<wchar_t> typeName;          // "" for the union type
    std::int32_t templateArgCount;    // 0 for a plain class
    _eSeparatorList templateArgSeplist;  // templateArgCount - 1 ids for 2 or more

    _eTypeTableEntry() : templateArgCount(0) {}
    _eTypeTableEntry(const _eSeq<wchar_t>& name, std::int32_t count, const _eSeparatorList& seps)
        : typeName(name), templateArgCount(count), templateArgSeplist(seps) {}

    // Names, then counts, then separator lists equal.
    friend bool operator==(const _eTypeTableEntry& a, const _eTypeTableEntry& b);
    friend bool operator!=(const _eTypeTableEntry& a, const _eTypeTableEntry& b) { return !(a == b); }

    // "TypeTableEntry:\n  typeName = ..." (a debugging text).
    _eSeq<wchar_t> toString() const;
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
};

// One template instantiation a module relies on.
struct _eInstantiationTableEntry {
    _eSeq<wchar_t> templateName;
    _eSeparatorList sepList;
    _eSeq<_eFrom<_eTemplateArgActual>> argActuals;

    _eInstantiationTableEntry() = default;
    _eInstantiationTableEntry(const _eSeq<wchar_t>& name, const _eSeparatorList& seps,
                              const _eSeq<_eFrom<_eTemplateArgActual>>& args)
        : templateName(name), sepList(seps), argActuals(args) {}

    friend bool operator==(const _eInstantiationTableEntry& a, const _eInstantiationTableEntry& b);
    friend bool operator!=(const _eInstantiationTableEntry& a, const _eInstantiationTableEntry& b) {
        return !(a == b);
    }
    _eSeq<wchar_t> toString() const;
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
};

// One heap of a module's heap table.  `heapName` refers to the heap's
// information object (the storage stream's _aHeapInfo, which names the heap);
// the table only compares and prints it.
struct _eHeapTableEntry {
    _eHndl<_eAny> heapName;

    _eHeapTableEntry() = default;
    explicit _eHeapTableEntry(const _eHndl<_eAny>& info) : heapName(info) {}

    // The same heap information, or both non-null, of one class and equal.
    friend bool operator==(const _eHeapTableEntry& a, const _eHeapTableEntry& b) {
        return _eSameOrEqual(a.heapName.get(), b.heapName.get());
    }
    friend bool operator!=(const _eHeapTableEntry& a, const _eHeapTableEntry& b) { return !(a == b); }
    _eSeq<wchar_t> toString() const;
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
};

template <>
struct _eElementTraits<_eTypeTableEntry>
    : _eRecordElementTraits<_eTypeTableEntry, &_eTypeTableEntry::typeName, &_eTypeTableEntry::templateArgCount,
                            &_eTypeTableEntry::templateArgSeplist> {};
template <>
struct _eElementTraits<_eInstantiationTableEntry>
    : _eRecordElementTraits<_eInstantiationTableEntry, &_eInstantiationTableEntry::templateName,
                            &_eInstantiationTableEntry::sepList, &_eInstantiationTableEntry::argActuals> {};
template <>
struct _eElementTraits<_eHeapTableEntry> : _eRecordElementTraits<_eHeapTableEntry, &_eHeapTableEntry::heapName> {
};

using _eHeapTable = _eSeq<_eHeapTableEntry>;
using _eTypeTable = _eSeq<_eTypeTableEntry>;
using _eInstantiationTable = _eSeq<_eInstantiationTableEntry>;

// The node classes of the tables, instantiated once in instances.cpp.
QZRT_NODE_INSTANCES(extern, _eSeparatorId::_eEnum)
QZRT_NODE_INSTANCES(extern, _eFrom<_eTemplateArgActual>)
QZRT_NODE_INSTANCES(extern, _eTypeTableEntry)
QZRT_NODE_INSTANCES(extern, _eInstantiationTableEntry)
QZRT_NODE_INSTANCES(extern, _eHeapTableEntry)

// ---- module descriptors and records -------------------------------------------

// What a module declares: its heaps, classes and instantiations.
class _eModuleDescriptorData : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(_eModuleDescriptorData)
    _eModuleDescriptorData(const _eHeapTable& heaps, const _eTypeTable& types, const _eInstantiationTable& insts)
        : heapTable(heaps), typeTable(types), instantiationTable(insts) {}
    _eAnyBase* clone() const override;
    const std::type_info& typeId() const override { return typeid(_eModuleDescriptorData); }
    // The same object, or exactly a module descriptor with equalFields.
    bool equals(const _eAnyBase* other) const override;
    // The same object, or the heap, type and instantiation tables pairwise
    // equal (each the same sequence, or of one length with equal entries).
    bool equalFields(const _eModuleDescriptorData& other) const;
    const _eClassDescriptor* typeDescriptor() const override;
    // Class 1 of the storage module.
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();

    _eHeapTable heapTable;
    _eTypeTable typeTable;
    _eInstantiationTable instantiationTable;
};

// Factory hooks of a module: a default-valued object of class `index`, of the
// instantiation `index`, and the heap of heap-table entry `index`.
using _eMakeObjectFn = _eHndl<_eAny> (*)(std::int32_t index);
using _eHeapAtFn = _eHeap* (*)(std::int32_t index);

// The static record of one module.  All members are zero until the module
// registers.
struct _eModuleRecord {
    _eModuleRecord* previous;            // registered just before; null for the first
    _eModuleDescriptorData* descriptor;  // owns one reference; null before/after
    std::int32_t counter;                // registration number, 0 for the first
    _eMakeObjectFn makeObject;
    _eMakeObjectFn makeInstance;
    _eHeapAtFn heapAt;
};

// A plain (uncounted) reference to a module record; null for no module.
class _eModuleRef {
public:
    constexpr _eModuleRef() noexcept = default;
    constexpr explicit _eModuleRef(_eModuleRecord* record) noexcept : rec(record) {}

    bool isValid() const noexcept { return rec != nullptr; }
    _eModuleRef previous() const noexcept { return _eModuleRef(rec ? rec->previous : nullptr); }
    // A new counted reference to the module's descriptor (null before the
    // module registered).
    _eHndl<_eModuleDescriptorData> descriptor() const;
    _eModuleRecord* record() const noexcept { return rec; }

    // The module's hooks.  A missing hook or an index outside the module's
    // table raises the storage-stream exception (a damaged file can name such
    // a class).
    _eHndl<_eAny> makeObject(std::int32_t classIndex) const;
    _eHndl<_eAny> makeInstance(std::int32_t entryIndex) const;
    _eHeap* heapAt(std::int32_t heapIndex) const;

    friend bool operator==(_eModuleRef a, _eModuleRef b) noexcept { return a.rec == b.rec; }
    friend bool operator!=(_eModuleRef a, _eModuleRef b) noexcept { return a.rec != b.rec; }

private:
    _eModuleRecord* rec = nullptr;
};

// The record registered last (not valid before the first registration).
// The runtime's own modules are registered first if they are not yet.
_eModuleRef lastModuleRecord();

// Registers a module (see the head of this file).
class _eModuleRegistration {
public:
    _eModuleRegistration(_eModuleRecord& record, const _eHeapTable& heaps, const _eTypeTable& types,
                         const _eInstantiationTable& insts, _eMakeObjectFn makeObject = nullptr,
                         _eMakeObjectFn makeInstance = nullptr, _eHeapAtFn heapAt = nullptr);
    // Releases the record's descriptor, then the module's own handle.
    ~_eModuleRegistration();
    _eModuleRegistration(const _eModuleRegistration&) = delete;
    _eModuleRegistration& operator=(const _eModuleRegistration&) = delete;

    const _eHndl<_eModuleDescriptorData>& descriptor() const noexcept { return global; }

private:
    _eModuleRecord* rec;
    _eHndl<_eModuleDescriptorData> global;
};

// Building type tables: an entry per class, appended in class-index order.
_eSeparatorList _eSeparators(std::initializer_list<_eSeparatorId::_eEnum> ids);
// A copy of `seps` with `first` and `second` appended (the separator lists of
// three-parameter classes).
_eSeparatorList make2(const _eSeparatorList& seps, _eSeparatorId::_eEnum first, _eSeparatorId::_eEnum second);
_eTypeTableEntry _eTypeEntry(const wchar_t* name, std::int32_t argCount = 0,
                             std::initializer_list<_eSeparatorId::_eEnum> seps = {});
_eTypeTable _eTypeTableOf(std::initializer_list<_eTypeTableEntry> entries);

// The records of the runtime's own modules.  Each registers its module on
// the first call (an allocation failure raises and the next call tries
// again), so that a program that never uses type information allocates
// nothing for them.
_eModuleRecord* builtinModuleRecord();          // basic types; class index = type code
_eModuleRecord* btreeModuleRecord();            // BaseNode, LeafNode, BranchNode
_eModuleRecord* comparatorModuleRecord();       // _Comparator, _SimpleComparator, _ReverseComparator
_eModuleRecord* templateArgModuleRecord();      // template arguments and table entries
_eModuleRecord* typeInfoModuleRecord();         // TypeInfo, InstblTypeInfo, UninstblTypeInfo
_eModuleRecord* templateMatcherModuleRecord();  // TemplateTypeMatcher, CandidateMDAnode

// The records of modules that the layers above register at their start-up
// (until then they hold no descriptor).  They live here because classes of
// the runtime take their type information from them:
//   storage module (0 _Storable, 1 _ModuleDescriptorData, 2 _SerialError),
//     registered by the storage layer;
//   storage-stream module (0 StorageStream ... 5 _VromException,
//     6 StreamException), registered by the storage layer;
//   operating-system library's module (0 FilePath ... 10 _SeparatorId,
//     11 SerialErrorType ... 14 SocketError), registered by the OS library.
_eModuleRecord* storageModuleRecord() noexcept;
_eModuleRecord* storageStreamModuleRecord() noexcept;
_eModuleRecord* osLibraryModuleRecord() noexcept;

// Basic type codes: the class indices of the built-in module.
enum _eBasicTypeCode : std::int32_t {
    _eCodeInt = 0, _eCodeBool = 1, _eCodeChar = 2, _eCodeReal = 3, _eCodeByte = 4, _eCodeRank = 5,
    _eCodeSeq = 6, _eCodeSet = 7, _eCodeBag = 8, _eCodeMap = 9, _eCodePair = 10, _eCodeTriple = 11,
    _eCodeMultiple2 = 12, _eCodeMultiple3 = 13, _eCodeMultiple4 = 14, _eCodeRef = 15, _eCodeUnion = 16,
    _eCodeExceptionId = 17, _eCodeAnyBase = 23, _eCodeAddress = 24
};

// The built-in module's object factory makes the basic-type wrappers, which
// live with the wrapper classes: they install the factory here.  Until then
// (or for a null factory) the built-in module raises the stream exception.
void _eSetBuiltinObjectFactory(_eMakeObjectFn factory) noexcept;
// Installs the factory of the basic-type wrappers (done by the runtime's
// start-up and by every storage stream).
void _eInstallBasicWrapperFactory() noexcept;

// Registers the runtime's own modules now if they are not yet (every walk of
// the registry does this first).
void _eRegisterRuntimeModules();

// The modules of the option enumerations and of the enumerations' storage
// names, and the coders' module: registered first by _eRegisterRuntimeModules.
void _eRegisterEnumModules();
void _eRegisterEncodingModule();

}  // namespace qzrt

#endif  // QZRT_MODULE_HPP
