// Table entries, module descriptors, the module registry and the runtime's
// own modules.
#include "cpp/Module.hpp"

#include <cwchar>

#include "cpp/StreamException.hpp"
#include "cpp/ToText.hpp"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

// Measures the text with wcslen, so it must be non-null and end in a null character; an embedded
// null would cut it short.
_eSeq<wchar_t> _eLiteral(const wchar_t* text) {
    return _eSeq<wchar_t>::fromLiteral(static_cast<int>(std::wcslen(text)), text);
}

namespace {

// Head of the registry: the newest record, linked to older ones through `previous`. It starts as a
// constant null, so a registration may run during static initialisation.
_eModuleRecord* lastRecord = nullptr;

void add(_eSeq<wchar_t>& s, const wchar_t* text) { s.appendSeq(_eLiteral(text)); }

// Separator names joined with ",".
_eSeq<wchar_t> joinedSeparators(const _eSeparatorList& seps) {
    _eSeq<wchar_t> text;
    for (int i = 0; i < seps.size(); ++i) {
        if (i > 0) add(text, L",");
        // An identifier without a name shows as "?", so the text still has one item per separator.
        const wchar_t* name = _eSeparatorId::name(seps.at(i));
        add(text, name ? name : L"?");
    }
    return text;
}

}  // namespace

// ---- entries --------------------------------------------------------------------

bool operator==(const _eTypeTableEntry& a, const _eTypeTableEntry& b) {
    // Argument count and separators take part too, so two types that share a name but differ in
    // arity are different entries.
    return a.typeName == b.typeName && a.templateArgCount == b.templateArgCount &&
           a.templateArgSeplist == b.templateArgSeplist;
}

_eSeq<wchar_t> _eTypeTableEntry::toString() const {
    _eSeq<wchar_t> text = _eLiteral(L"TypeTableEntry:\n  typeName = ");
    text.appendSeq(typeName);
    add(text, L"\n  templateArgCount = ");
    text.appendSeq(_eIntToString(templateArgCount));
    // Separators stand between arguments, so only a type with two or more arguments has them: map,
    // with 2 arguments, has the single separator RightArrow. For fewer arguments a non-empty list
    // is marked as an error in the text instead of being raised, so the dump still completes.
    if (templateArgCount >= 2) {
        add(text, L"\n  templateArgSeplist = ");
        text.appendSeq(joinedSeparators(templateArgSeplist));
    } else if (templateArgSeplist.size() != 0) {
        add(text, L"\n  !!ERROR - templateArgSeplist should be empty, but is not: ");
        text.appendSeq(joinedSeparators(templateArgSeplist));
        add(text, L" !!");
    }
    add(text, L"\nEnd.");
    return text;
}

bool operator==(const _eInstantiationTableEntry& a, const _eInstantiationTableEntry& b) {
    return a.templateName == b.templateName && a.sepList == b.sepList && a.argActuals == b.argActuals;
}

_eSeq<wchar_t> _eInstantiationTableEntry::toString() const {
    _eSeq<wchar_t> text = _eLiteral(L"InstantiationTableEntry:\n  templateName = ");
    text.appendSeq(templateName);
    if (sepList.size() != 0) {
        add(text, L"\n  sepList = ");
        text.appendSeq(joinedSeparators(sepList));
    }
    add(text, L"\n  argActuals = ");
    for (int i = 0; i < argActuals.size(); ++i) {
        if (i > 0) add(text, L",");
        // An argument handle may be null. It is printed as "null" and skipped, because the two
        // calls below go through the handle.
        const _eFrom<_eTemplateArgActual> arg = argActuals.at(i);
        if (!arg) {
            add(text, L"null");
            continue;
        }
        text.appendSeq(arg->toString());
        add(text, L" (");
        text.appendSeq(arg->kindName());
        add(text, L")");
    }
    add(text, L"\nEnd.");
    return text;
}

_eSeq<wchar_t> _eHeapTableEntry::toString() const {
    _eSeq<wchar_t> text = _eLiteral(L"HeapTableEntry:\n  heapName = ");
    if (heapName) text.appendSeq(heapName->toString());
    return text;
}

// ---- descriptors, records, registry ---------------------------------------------------

_eAnyBase* _eModuleDescriptorData::clone() const {
    return new _eModuleDescriptorData(heapTable, typeTable, instantiationTable);
}

bool _eModuleDescriptorData::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    // The exact dynamic type is compared, which is what makes the static_cast below valid.
    if (!other || other->typeId() != typeid(_eModuleDescriptorData)) return false;
    return equalFields(*static_cast<const _eModuleDescriptorData*>(other));
}

bool _eModuleDescriptorData::equalFields(const _eModuleDescriptorData& other) const {
    if (&other == this) return true;
    // Tables compare element by element in order, so the same types listed in another order make a
    // different descriptor.
    return heapTable == other.heapTable && typeTable == other.typeTable &&
           instantiationTable == other.instantiationTable;
}

_eHndl<_eModuleDescriptorData> _eModuleRef::descriptor() const {
    return rec ? _eHndl<_eModuleDescriptorData>(rec->descriptor) : _eHndl<_eModuleDescriptorData>();
}

namespace {

// Raises a stream exception of kind 3 with the index at the end of the text. It does not return,
// so the callers below can use the record right after their check.
[[noreturn]] void missingHook(const wchar_t* what, std::int32_t index) {
    _eSeq<wchar_t> text = _eLiteral(what);
    text.appendSeq(_eIntToString(index));
    raiseStreamException(3, text);
}

}  // namespace

_eHndl<_eAny> _eModuleRef::makeObject(std::int32_t classIndex) const {
    // The tests run left to right, so the descriptor is known to be present before its table size
    // is read. A class index is a position in the type table: the built-in module has 25 entries,
    // so 0 to 24 pass and 25 raises.
    if (!rec || !rec->makeObject || !rec->descriptor || classIndex < 0 ||
        classIndex >= rec->descriptor->typeTable.size())
        missingHook(L"no object factory for class index ", classIndex);
    return rec->makeObject(classIndex);
}

_eHndl<_eAny> _eModuleRef::makeInstance(std::int32_t entryIndex) const {
    // Here the index counts entries of the instantiation table, not of the type table.
    if (!rec || !rec->makeInstance || !rec->descriptor || entryIndex < 0 ||
        entryIndex >= rec->descriptor->instantiationTable.size())
        missingHook(L"no instance factory for instantiation entry ", entryIndex);
    return rec->makeInstance(entryIndex);
}

_eHeap* _eModuleRef::heapAt(std::int32_t heapIndex) const {
    if (!rec || !rec->heapAt || !rec->descriptor || heapIndex < 0 ||
        heapIndex >= rec->descriptor->heapTable.size())
        missingHook(L"no heap for heap index ", heapIndex);
    return rec->heapAt(heapIndex);
}

// Registers the runtime's modules before reading the head, so that a walk from the returned
// reference meets them even if nothing has asked for them yet.
_eModuleRef lastModuleRecord() {
    _eRegisterRuntimeModules();
    return _eModuleRef(lastRecord);
}

_eModuleRegistration::_eModuleRegistration(_eModuleRecord& record, const _eHeapTable& heaps,
                                           const _eTypeTable& types, const _eInstantiationTable& insts,
                                           _eMakeObjectFn makeObject, _eMakeObjectFn makeInstance,
                                           _eHeapAtFn heapAt)
    : rec(&record), global(new _eModuleDescriptorData(heaps, types, insts)) {
    // The record holds a raw pointer and takes a counted reference of its own, separate from the
    // one held by `global`. The destructor gives both back.
    record.descriptor = global.get();
    record.descriptor->addRef();
    record.makeObject = makeObject;
    record.makeInstance = makeInstance;
    record.heapAt = heapAt;
    // The old head must be saved before lastRecord is overwritten, or the record would link to
    // itself and the rest of the registry would be lost.
    record.previous = lastRecord;
    record.counter = lastRecord ? ++lastRecord->counter : 0;
    lastRecord = &record;
}

_eModuleRegistration::~_eModuleRegistration() {
    _eModuleDescriptorData* d = rec->descriptor;
    // The record stays linked in the registry. With its descriptor cleared, makeObject,
    // makeInstance and heapAt raise instead of reaching a released table.
    rec->descriptor = nullptr;
    // Gives up the record's own reference and deletes the descriptor only if that was the last
    // one. `global` still holds its reference here and lets go on the next line.
    if (d && d->dropRef()) delete d;
    global = nullptr;
}

_eSeparatorList _eSeparators(std::initializer_list<_eSeparatorId::_eEnum> ids) {
    _eSeparatorList list;
    for (auto id : ids) list.append(id);
    return list;
}

_eSeparatorList make2(const _eSeparatorList& seps, _eSeparatorId::_eEnum first, _eSeparatorId::_eEnum second) {
    return _eSeparatorList::append2(seps, first, second);
}

_eTypeTableEntry _eTypeEntry(const wchar_t* name, std::int32_t argCount,
                             std::initializer_list<_eSeparatorId::_eEnum> seps) {
    // For example, the arguments (L"triple", 3, {S::Comma, S::Comma}) describe a type with three
    // arguments and the two separators between them.
    return _eTypeTableEntry(_eLiteral(name), argCount, _eSeparators(seps));
}

_eTypeTable _eTypeTableOf(std::initializer_list<_eTypeTableEntry> entries) {
    _eTypeTable table;
    // List order is kept because an entry's position is its class index, the number given to
    // _eClassTypeInfo and to the object factories.
    for (const auto& e : entries) table.append(e);
    return table;
}

// ---- the runtime's own modules --------------------------------------------------------

namespace {

using S = _eSeparatorId;

// Null until _eSetBuiltinObjectFactory is called; objects of the built-in types cannot be made
// before that.
_eMakeObjectFn builtinFactory = nullptr;

// The module registers this forwarding function rather than the factory itself, so the factory may
// be set or replaced after registration.
_eHndl<_eAny> builtinMakeObject(std::int32_t index) {
    if (!builtinFactory) missingHook(L"no object factory for basic type ", index);
    return builtinFactory(index);
}

// The registry keeps raw pointers to these records, so they have static storage instead of
// belonging to a registration.
_eModuleRecord builtinRecord;
_eModuleRecord btreeRecord;
_eModuleRecord comparatorRecord;
_eModuleRecord templateArgRecord;
_eModuleRecord osLibraryRecord;
_eModuleRecord storageRecord;
_eModuleRecord storageStreamRecord;

}  // namespace

// The runtime's own modules register on first use of their records (and
// before any walk of the registry), so that a program that never asks for
// type information allocates nothing for them.
_eModuleRecord* builtinModuleRecord() {
    // A function-local static registers the module once, on the first call; later calls only
    // return the record. The order of the entries fixes the class indices passed to the built-in
    // factory (int is 0, seq is 6, the empty name is 16), so a new type belongs at the end.
    static const _eModuleRegistration builtinModule(
        builtinRecord, _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"int"), _eTypeEntry(L"bool"), _eTypeEntry(L"char"), _eTypeEntry(L"real"),
                       _eTypeEntry(L"byte"), _eTypeEntry(L"rank"), _eTypeEntry(L"seq", 1), _eTypeEntry(L"set", 1),
                       _eTypeEntry(L"bag", 1), _eTypeEntry(L"map", 2, {S::RightArrow}),
                       _eTypeEntry(L"pair", 2, {S::Comma}), _eTypeEntry(L"triple", 3, {S::Comma, S::Comma}),
                       _eTypeEntry(L"_eMultiple2", 2, {S::Comma}),
                       _eTypeEntry(L"_eMultiple3", 3, {S::Comma, S::Comma}),
                       _eTypeEntry(L"_eMultiple4", 4, {S::Comma, S::Comma, S::Comma}), _eTypeEntry(L"$Ref", 1),
                       _eTypeEntry(L""), _eTypeEntry(L"_aExceptionId"), _eTypeEntry(L"_eComplexValue"),
                       _eTypeEntry(L"Environment"), _eTypeEntry(L"_eSocket"), _eTypeEntry(L"FileRef"),
                       _eTypeEntry(L"_lLowLevelSupport"), _eTypeEntry(L"_eAnyBase"), _eTypeEntry(L"_eAddress")}),
        _eInstantiationTable(), &builtinMakeObject);
    return &builtinRecord;
}

_eModuleRecord* btreeModuleRecord() {
    static const _eModuleRegistration btreeModule(
        btreeRecord, _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"BaseNode", 1), _eTypeEntry(L"LeafNode", 1), _eTypeEntry(L"BranchNode", 1)}),
        _eInstantiationTable());
    return &btreeRecord;
}

_eModuleRecord* comparatorModuleRecord() {
    static const _eModuleRegistration comparatorModule(
        comparatorRecord, _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"_Comparator", 1), _eTypeEntry(L"_SimpleComparator", 1),
                       _eTypeEntry(L"_ReverseComparator", 1)}),
        _eInstantiationTable());
    return &comparatorRecord;
}

_eModuleRecord* templateArgModuleRecord() {
    // The staticTypeInfo functions refer to these entries by number: 0 to 4 are the template
    // argument classes, 5 to 7 the table entries. Inserting a name earlier in the list would shift
    // them.
    static const _eModuleRegistration templateArgModule(
        templateArgRecord, _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"TemplateArgActual"), _eTypeEntry(L"UnionArg"), _eTypeEntry(L"NonUnionArg"),
                       _eTypeEntry(L"SimpleTypeArg"), _eTypeEntry(L"TemplateTypeArg"),
                       _eTypeEntry(L"HeapTableEntry"), _eTypeEntry(L"TypeTableEntry"),
                       _eTypeEntry(L"InstantiationTableEntry")}),
        _eInstantiationTable());
    return &templateArgRecord;
}

// Records that the layers above fill at their start-up: classes of the
// runtime take their type information from them.
_eModuleRecord* storageModuleRecord() noexcept { return &storageRecord; }
_eModuleRecord* storageStreamModuleRecord() noexcept { return &storageStreamRecord; }
_eModuleRecord* osLibraryModuleRecord() noexcept { return &osLibraryRecord; }

// On a first call the order here is also the order of registration, so later modules come nearer
// the head of the registry. A module already registered through its record function keeps its
// earlier place.
void _eRegisterRuntimeModules() {
    _eRegisterEnumModules();
    _eRegisterEncodingModule();
    builtinModuleRecord();
    btreeModuleRecord();
    comparatorModuleRecord();
    templateArgModuleRecord();
    typeInfoModuleRecord();
    templateMatcherModuleRecord();
}

// Takes effect from the next object made; passing null makes builtinMakeObject raise again.
void _eSetBuiltinObjectFactory(_eMakeObjectFn factory) noexcept { builtinFactory = factory; }

_eTypeInfoHndl _eSeparatorId::staticTypeInfo() {
    // Index 10 counts in the type table of the operating-system library, whose record is not
    // filled in this file. _eEnumSharedTypeInfo sends SeparatorId here instead of using its own
    // cache.
    return _eSharedTypeInfo([] { return _eClassTypeInfo(osLibraryModuleRecord(), 10); });
}

_eTypeInfoHndl _eTypeTableEntry::staticTypeInfo() {
    // Entry 6 of the table in templateArgModuleRecord is "TypeTableEntry".
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(templateArgModuleRecord(), 6); });
}
_eTypeInfoHndl _eInstantiationTableEntry::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(templateArgModuleRecord(), 7); });
}
_eTypeInfoHndl _eHeapTableEntry::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(templateArgModuleRecord(), 5); });
}

}  // namespace qzrt

namespace qzrt {

_eTypeInfoHndl _eModuleDescriptorData::staticTypeInfo() {
    // Shares the storage module with _eStorable, which takes class index 0.
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(storageModuleRecord(), 1); });
}
const _eClassDescriptor* _eModuleDescriptorData::classDescriptor() {
    // The null second argument means that no base class descriptor is linked.
    return _eDescriptorOf<_eModuleDescriptorData>(&_eModuleDescriptorData::staticTypeInfo, nullptr);
}
const _eClassDescriptor* _eModuleDescriptorData::typeDescriptor() const { return classDescriptor(); }

}  // namespace qzrt
