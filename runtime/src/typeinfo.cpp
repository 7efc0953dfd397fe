// Class descriptors, type informations and the type-information module.
#include "cpp/TypeInfo.hpp"

#include "cpp/Except.hpp"
#include "cpp/StreamException.hpp"
#include "cpp/ToText.hpp"
#include "cpp/TypeMatch.hpp"

namespace qzrt {

// ---- class descriptors ------------------------------------------------------------

_eClassDescriptor::~_eClassDescriptor() { typeInfo = nullptr; }

// Fills a descriptor once, with built as the guard. The level is one more than the parent's, so a
// root class has level 1 and its direct subclass level 2.
void _eBuildClassDescriptor(_eClassDescriptor& record, bool& built, _eTypeInfoHndl (*getter)(),
                            const _eClassDescriptor* (*parent)()) {
    if (built) return;
    const _eClassDescriptor* up = parent ? parent() : nullptr;
    // Fetched before any field is written, so an exception from the getter leaves the record
    // unchanged and built still false, and a later call tries again.
    _eTypeInfoHndl fresh = getter();
    record.typeInfo = fresh;
    record.level = up ? up->level + 1 : 1;
    record.parent = up;
    // Set last, since it makes later calls skip the whole function.
    built = true;
}

// ---- the type-information module ------------------------------------------------------

namespace {

_eModuleRecord typeInfoRecord;

void add(_eSeq<wchar_t>& s, const wchar_t* text) { s.appendSeq(_eLiteral(text)); }

}  // namespace

// The function-local static registers the module on the first call only. The order of the type
// table is fixed by the getters below, which ask for TypeInfo as index 0, InstblTypeInfo as 1 and
// UninstblTypeInfo as 2.
_eModuleRecord* typeInfoModuleRecord() {
    static const _eModuleRegistration typeInfoModule(
        typeInfoRecord, _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"TypeInfo"), _eTypeEntry(L"InstblTypeInfo"), _eTypeEntry(L"UninstblTypeInfo")}),
        _eInstantiationTable());
    return &typeInfoRecord;
}

_eTypeInfoHndl classTypeInfo_eTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(typeInfoModuleRecord(), 0); });
}
_eTypeInfoHndl classTypeInfo_eInstblTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(typeInfoModuleRecord(), 1); });
}
_eTypeInfoHndl classTypeInfo_eUninstblTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(typeInfoModuleRecord(), 2); });
}

_eTypeInfoHndl _eTypeInfo::staticTypeInfo() { return classTypeInfo_eTypeInfo(); }
_eTypeInfoHndl _eInstblTypeInfo::staticTypeInfo() { return classTypeInfo_eInstblTypeInfo(); }
_eTypeInfoHndl _eUninstblTypeInfo::staticTypeInfo() { return classTypeInfo_eUninstblTypeInfo(); }

const _eClassDescriptor* _eTypeInfo::classDescriptor() {
    // The null parent getter makes this the root of the small hierarchy; the two descriptors below
    // name this one as their parent.
    return _eDescriptorOf<_eTypeInfo>(&_eTypeInfo::staticTypeInfo, nullptr);
}
const _eClassDescriptor* _eInstblTypeInfo::classDescriptor() {
    return _eDescriptorOf<_eInstblTypeInfo>(&_eInstblTypeInfo::staticTypeInfo, &_eTypeInfo::classDescriptor);
}
const _eClassDescriptor* _eUninstblTypeInfo::classDescriptor() {
    return _eDescriptorOf<_eUninstblTypeInfo>(&_eUninstblTypeInfo::staticTypeInfo, &_eTypeInfo::classDescriptor);
}
const _eClassDescriptor* _eTypeInfo::typeDescriptor() const { return classDescriptor(); }
const _eClassDescriptor* _eInstblTypeInfo::typeDescriptor() const { return classDescriptor(); }
const _eClassDescriptor* _eUninstblTypeInfo::typeDescriptor() const { return classDescriptor(); }

// ---- getter helpers ---------------------------------------------------------------------

_eTypeInfoHndl _eClassTypeInfo(_eModuleRecord* module, std::int32_t index) {
    // The index is not checked here. One outside the module's type table shows up later as a
    // default entry from typeTableEntry.
    return _eTypeInfoHndl(new _eInstblTypeInfo(_eModuleRef(module), index));
}

_eTypeInfoHndl _eFromTypeInfo(_eTypeInfoHndl t) {
    // The handle may share its object with others, so it is made unique first; otherwise the from
    // flag would appear in every holder's type information.
    t.makeUnique();
    t->setFromRef(true, false);
    return t;
}

// Serves the six generic built-ins through _eSharedTypeInfo. Each lambda repeats its code as a
// constant because a lambda without captures cannot read the parameter. Any other code gets a new
// object on every call; typeInfoOfBuiltinType adds the sharing for those.
_eTypeInfoHndl _eBuiltinGeneric(std::int32_t code) {
    switch (code) {
    case _eCodeSeq: return _eSharedTypeInfo([] { return _eInstblTypeInfo::forBasicType(_eCodeSeq); });
    case _eCodeSet: return _eSharedTypeInfo([] { return _eInstblTypeInfo::forBasicType(_eCodeSet); });
    case _eCodeMap: return _eSharedTypeInfo([] { return _eInstblTypeInfo::forBasicType(_eCodeMap); });
    case _eCodePair: return _eSharedTypeInfo([] { return _eInstblTypeInfo::forBasicType(_eCodePair); });
    case _eCodeTriple: return _eSharedTypeInfo([] { return _eInstblTypeInfo::forBasicType(_eCodeTriple); });
    case _eCodeMultiple2:
        return _eSharedTypeInfo([] { return _eInstblTypeInfo::forBasicType(_eCodeMultiple2); });
    default: return _eInstblTypeInfo::forBasicType(code);
    }
}

// Collects the arguments in the order given and applies them to the generic. The shared generic
// itself stays without arguments, because instantiate works on a copy.
_eTypeInfoHndl _eGenericInstance(std::int32_t code, std::initializer_list<_eTypeInfoHndl> args) {
    _eSeq<_eTypeInfoHndl> list = _eSeq<_eTypeInfoHndl>::empty();
    for (const auto& a : args) list = _eSeq<_eTypeInfoHndl>::append1(list, a);
    return _eInstblTypeInfo::instantiate(_eBuiltinGeneric(code), list);
}

// Makes a new object on each call, unlike typeInfoOfBuiltinType, which keeps one for each code.
_eTypeInfoHndl _eUnionTypeInfo() { return _eInstblTypeInfo::forBasicType(_eCodeUnion); }

// ---- shared type informations of the built-in types -------------------------------------

namespace {

// One slot for each code from 0 up to and including _eCodeRef.
constexpr std::int32_t builtinGetterCount = _eCodeRef + 1;

}  // namespace

_eTypeInfoHndl typeInfoOfBuiltinType(std::int32_t code) {
    // Guards the array index below, so it has to stay ahead of the slot access.
    if (code < 0 || code >= builtinGetterCount) throw _xNoChoice(L"runtime/src/typeinfo.cpp", __LINE__);
    switch (code) {
    case _eCodeSeq:
    case _eCodeSet:
    case _eCodeMap:
    case _eCodePair:
    case _eCodeTriple:
    case _eCodeMultiple2: return _eBuiltinGeneric(code);  // already shared there
    default: break;
    }
    // Slots start null and are filled on the first request for their code. Callers receive handles
    // to the same object, so they must make a handle unique before changing flags or arguments, as
    // _eFromTypeInfo does. The slots of the six generic codes stay null, since the switch has
    // already returned for them.
    static _eTypeInfoHndl shared[builtinGetterCount];
    _eTypeInfoHndl& slot = shared[code];
    if (!slot) slot = _eInstblTypeInfo::forBasicType(code);
    return slot;
}

_eTypeInfoHndl typeInfoOfBasicType6() { return _eBuiltinGeneric(_eCodeSeq); }
_eTypeInfoHndl typeInfoOfBasicType7() { return _eBuiltinGeneric(_eCodeSet); }
_eTypeInfoHndl typeInfoOfBasicType9() { return _eBuiltinGeneric(_eCodeMap); }
_eTypeInfoHndl typeInfoOfBasicType10() { return _eBuiltinGeneric(_eCodePair); }
_eTypeInfoHndl typeInfoOfBasicType11() { return _eBuiltinGeneric(_eCodeTriple); }

// Describes a pair whose first component is an _eInstblTypeInfo and whose second is an int.
_eTypeInfoHndl typeInfoOfTypeTableEntry() {
    return _eSharedTypeInfo([] {
        _eSeq<_eTypeInfoHndl> args = _eSeq<_eTypeInfoHndl>::empty();
        args = _eSeq<_eTypeInfoHndl>::append2(args, classTypeInfo_eInstblTypeInfo(), typeInfoOfBuiltinType(_eCodeInt));
        return _eInstblTypeInfo::instantiate(typeInfoOfBasicType10(), args);
    });
}

// ---- _eTypeInfo ---------------------------------------------------------------------------

_eTypeInfo::_eTypeInfo(const _eTypeInfo& source) : _eAny(source), arguments(source.arguments), from(source.from), ref(source.ref) {}

bool _eTypeInfo::equalBase(const _eTypeInfo& other) const {
    return arguments == other.arguments && from == other.from && ref == other.ref;
}

// Requires the same dynamic class on both sides, which also makes the cast valid. The two
// subclasses override this to compare what identifies their class besides the arguments and flags
// held here.
bool _eTypeInfo::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeId()) return false;
    return equalBase(*static_cast<const _eTypeInfo*>(other));
}

// Builds the text recursively. A type named T with arguments A and B and both flags set gives "ref
// from T of (A, B)"; a single argument is written without parentheses, as "T of A". An empty name
// stands for a union.
_eSeq<wchar_t> _eTypeInfo::toString() const {
    _eSeq<wchar_t> text;
    if (ref) add(text, L"ref ");
    if (from) add(text, L"from ");
    const _eSeq<wchar_t> name = typeTableEntry().typeName;
    if (name.size() == 0)
        add(text, L"(Union)");
    else
        text.appendSeq(name);
    const int n = arguments.size();
    if (n == 1) {
        add(text, L" of ");
        text.appendSeq(arguments.at(0)->toString());
    } else if (n > 1) {
        add(text, L" of (");
        for (int i = 0; i < n; ++i) {
            if (i > 0) add(text, L", ");
            text.appendSeq(arguments.at(i)->toString());
        }
        add(text, L")");
    }
    return text;
}

// Compares types through their table entries, not their dynamic class or module, so an
// _eInstblTypeInfo can match an _eUninstblTypeInfo. The matcher relies on this to compare a wanted
// type with one described from an instantiation table. The ref flags must agree at every level;
// the from flags are not looked at.
bool _eTypeInfo::matchesByName(const _eTypeInfo* other) const {
    if (!other) return false;
    const int n = arguments.size();
    // Checked first because the loop indexes both argument lists with the same i.
    if (n != other->arguments.size()) return false;
    if (!(typeTableEntry() == other->typeTableEntry()) || ref != other->ref) return false;
    for (int i = 0; i < n; ++i) {
        const _eFrom<_eTypeInfo> a = arguments.at(i);
        const _eFrom<_eTypeInfo> b = other->arguments.at(i);
        if (!a || !b) {
            // At least one of the two is null here, so the pointers are equal only when both are,
            // and a null argument matches only another null.
            if (a.get() != b.get()) return false;
            continue;
        }
        if (!a->matchesByName(b.get())) return false;
    }
    return true;
}

_eHndl<_eTypeInfo> _eTypeInfo::refType() const {
    // Without the ref flag the result is a handle to this very object, not a copy. The const_cast
    // is needed because handles hold non-const pointers.
    if (!ref) return _eHndl<_eTypeInfo>(const_cast<_eTypeInfo*>(this));
    _eHndl<_eUninstblTypeInfo> generic(new _eUninstblTypeInfo(_eLiteral(L"_eRef"), 1, _eSeparatorList(), from != 0, false));
    _eHndl<_eTypeInfo> self(const_cast<_eTypeInfo*>(this));
    // This type becomes the only argument of the _eRef type. The outer type takes over the from
    // flag, while its own ref flag is false.
    _eTypeArgs args = _eTypeArgs::append1(_eTypeArgs::empty(), _eFrom<_eTypeInfo>(self));
    generic.makeUnique();
    generic->arguments = args;
    return generic;
}

// The fallback for types that cannot create objects: it raises kind 3, a missing instantiation,
// with the type's text. _eInstblTypeInfo overrides it with real creation.
_eHndl<_eAny> _eTypeInfo::newObject() const {
    raiseStreamException(3, toString());
}

// ---- _eInstblTypeInfo -----------------------------------------------------------------------

_eTypeInfoHndl _eInstblTypeInfo::forBasicType(std::int32_t code, bool isRef) {
    // The code is used directly as the class index, so the built-in module's type table must be in
    // the order of the codes.
    _eTypeInfoHndl t(new _eInstblTypeInfo(_eModuleRef(builtinModuleRecord()), code));
    t->ref = isRef;
    return t;
}

_eTypeInfoHndl _eInstblTypeInfo::fromName(const _eSeq<wchar_t>& typeName, bool isFrom, bool isRef) {
    // Asks for a class with no template parameters, so a generic of the same name is not found.
    // The constructor raises kind 5 when the lookup fails.
    return _eTypeInfoHndl(new _eInstblTypeInfo(typeName, 0, _eSeparatorList(), isFrom, isRef));
}

namespace {

template <class H, class Args>
H instantiateAny(const H& generic, const Args& args) {
    H copy(generic);
    _eTypeArgs list = _eTypeArgs::empty();
    for (int i = 0; i < args.size(); ++i) {
        const auto a = args.at(i);
        list = _eTypeArgs::append1(list, _eFrom<_eTypeInfo>(_eHndl<_eTypeInfo>(a.get())));
    }
    // Separates the copy from the generic before the arguments are set. Without it the new
    // arguments would be written into the object that the caller's handle, and perhaps a shared
    // slot, still refers to.
    copy.makeUnique();
    copy->arguments = list;
    return copy;
}

}  // namespace

_eTypeInfoHndl _eInstblTypeInfo::instantiate(const _eTypeInfoHndl& generic, const _eSeq<_eTypeInfoHndl>& args) {
    return instantiateAny(generic, args);
}

_eHndl<_eUninstblTypeInfo> _eUninstblTypeInfo::instantiate(const _eHndl<_eUninstblTypeInfo>& generic,
                                                           const _eSeq<_eHndl<_eUninstblTypeInfo>>& args) {
    return instantiateAny(generic, args);
}

_eTypeInfoHndl _eInstblTypeInfo::withoutArguments(const _eTypeInfoHndl& typeInfo) {
    // Only the arguments are dropped; the from and ref flags of the type are carried over.
    return instantiateAny(typeInfo, _eSeq<_eTypeInfoHndl>::empty());
}

// Ranks by from flag, ref flag, class index and then module. Arguments are left out, so two
// instances of one generic with equal flags come out the same here.
int compareFields(const _eInstblTypeInfo& a, const _eInstblTypeInfo& b) {
    if (a.from != b.from) return a.from < b.from ? _eRankLess : _eRankGreater;
    if (a.ref != b.ref) return a.ref < b.ref ? _eRankLess : _eRankGreater;
    if (a.classIndex != b.classIndex) return a.classIndex < b.classIndex ? _eRankLess : _eRankGreater;
    // Modules are ordered by the address of their record, so this order holds within one run and
    // must not be stored or expected to repeat in another.
    const auto ma = reinterpret_cast<std::uintptr_t>(a.module.record());
    const auto mb = reinterpret_cast<std::uintptr_t>(b.module.record());
    if (ma != mb) return ma < mb ? _eRankLess : _eRankGreater;
    return _eRankSame;
}

int _eInstblTypeInfo::compare(const _eAnyBase* other) const {
    if (!other || other == this || other->typeId() != typeid(_eInstblTypeInfo)) return _eAnyBase::compare(other);
    const int r = compareFields(*this, *static_cast<const _eInstblTypeInfo*>(other));
    // On a tie, such as two instances of one generic with different arguments, the base comparison
    // decides.
    return r != _eRankSame ? r : _eAnyBase::compare(other);
}

bool _eInstblTypeInfo::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(_eInstblTypeInfo)) return false;
    const auto* o = static_cast<const _eInstblTypeInfo*>(other);
    // The class is identified by module and index, not by name, so equally named classes of two
    // modules are different here although matchesByName can accept them.
    return equalBase(*o) && module == o->module && classIndex == o->classIndex;
}

_eTypeTableEntry _eInstblTypeInfo::typeTableEntry() const {
    _eHndl<_eModuleDescriptorData> d = module.descriptor();
    // A module without a descriptor or an index outside the table yields a default entry instead
    // of an error, so callers must be ready for one that describes no class.
    if (!d || classIndex < 0 || classIndex >= d->typeTable.size()) return _eTypeTableEntry();
    return d->typeTable.at(classIndex);
}

bool _eInstblTypeInfo::isGeneric() const { return typeTableEntry().templateArgCount > 0; }

// A class without parameters is complete with no arguments (0 equals 0), while a generic with two
// parameters is incomplete until it holds two.
bool _eInstblTypeInfo::isComplete() const { return arguments.size() == typeTableEntry().templateArgCount; }

// ---- _eUninstblTypeInfo ------------------------------------------------------------------------

_eHndl<_eUninstblTypeInfo> _eUninstblTypeInfo::fromName(const _eSeq<wchar_t>& typeName, bool isFrom, bool isRef) {
    return _eHndl<_eUninstblTypeInfo>(new _eUninstblTypeInfo(typeName, 0, _eSeparatorList(), isFrom, isRef));
}

bool _eUninstblTypeInfo::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(_eUninstblTypeInfo)) return false;
    const auto* o = static_cast<const _eUninstblTypeInfo*>(other);
    // There is no module or index to compare, so the stored table entry identifies the class.
    return equalBase(*o) && entry == o->entry;
}

}  // namespace qzrt

namespace qzrt {

// Makes the type information of a class in the btree module with element as its only argument;
// classIndex is its position in that module's type table.
_eTypeInfoHndl _eNodeInstance(std::int32_t classIndex, const _eTypeInfoHndl& element) {
    const _eSeq<_eTypeInfoHndl> args = _eSeq<_eTypeInfoHndl>::append1(_eSeq<_eTypeInfoHndl>::empty(), element);
    const _eTypeInfoHndl generic = _eClassTypeInfo(btreeModuleRecord(), classIndex);
    return _eInstblTypeInfo::instantiate(generic, args);
}

}  // namespace qzrt
