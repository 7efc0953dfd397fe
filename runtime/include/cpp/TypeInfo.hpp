// Run-time type information and class descriptors.
//
// A type information names a class by (module record, class index)
// (_eInstblTypeInfo) or by its own type-table entry (_eUninstblTypeInfo),
// carries the template arguments of a generic class as further type
// informations, and two flags: "from" (the type or any type derived from it)
// and "ref" (a reference to such an object).  Type informations are runtime
// objects: counted, copied on write, compared and printed like any _eAny.
//
// Every runtime class that describes itself has
//   - a static getter `staticTypeInfo()` that builds its type information anew
//     on every call and keeps only the latest in a static handle
//     (QZRT_CLASS_TYPE_INFO), and
//   - a class descriptor (slot 3 `typeDescriptor`): a static record, built once
//     on first use, holding one such type information, the class's level and
//     its parent's descriptor (QZRT_ROOT_DESCRIPTOR / QZRT_CHILD_DESCRIPTOR).
//     A descriptor whose build raises stays unbuilt and is tried again.
//
// The type information of a value type T (basic types, enumerations, handles,
// _eFrom, collections, tuples, records) comes from one trait,
// `_eTypeInfoOf<T>::get()`.

// The sequences come first: their header ends by including the node classes'
// type information, which includes this header in turn.
#include "cpp/Seq.hpp"

#ifndef QZRT_TYPEINFO_HPP
#define QZRT_TYPEINFO_HPP

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "cpp/Any.hpp"
#include "cpp/From.hpp"
#include "cpp/Module.hpp"
#include "cpp/StreamException.hpp"
#include "cpp/TemplateArgs.hpp"
#include "cpp/Tuple.hpp"

namespace qzrt {

class _eTypeInfo;
class _eInstblTypeInfo;
class _eUninstblTypeInfo;

using _eTypeInfoHndl = _eHndl<_eInstblTypeInfo>;
using _eTypeArgs = _eSeq<_eFrom<_eTypeInfo>>;

// ---- class descriptors --------------------------------------------------------

// The static record of one class: its type information, its level (1 at a
// root, the parent's level + 1 below) and its parent's record.  Its address
// identifies the class.
class _eClassDescriptor {
public:
    constexpr _eClassDescriptor() noexcept = default;
    ~_eClassDescriptor();
    _eClassDescriptor(const _eClassDescriptor&) = delete;
    _eClassDescriptor& operator=(const _eClassDescriptor&) = delete;

    _eHndl<_eInstblTypeInfo> typeInfo;
    std::int32_t level = 0;
    const _eClassDescriptor* parent = nullptr;
};

// The class name of a record: the type name of its type information's
// type-table entry, without template arguments; empty for no record.
_eSeq<wchar_t> _eClassName(const _eClassDescriptor* record);

// Fills `record` (unless `built`): the parent's record first, then the
// class's type information from `getter`.  When either raises, the record
// stays as it was and `built` stays false.
void _eBuildClassDescriptor(_eClassDescriptor& record, bool& built, _eTypeInfoHndl (*getter)(),
                            const _eClassDescriptor* (*parent)());

// The one record of class C (one per C, at one address for the whole run).
template <class C>
const _eClassDescriptor* _eDescriptorOf(_eTypeInfoHndl (*getter)(), const _eClassDescriptor* (*parent)()) {
    static _eClassDescriptor record;
    static bool built = false;
    if (!built) _eBuildClassDescriptor(record, built, getter, parent);
    return &record;
}

// In the body of class C: its descriptor, a root (level 1) or below Parent.
#define QZRT_ROOT_DESCRIPTOR(C)                                                                     \
    static const ::qzrt::_eClassDescriptor* classDescriptor() {                                     \
        return ::qzrt::_eDescriptorOf<C>(&C::staticTypeInfo, nullptr);                             \
    }                                                                                               \
    const ::qzrt::_eClassDescriptor* typeDescriptor() const override { return classDescriptor(); }
#define QZRT_CHILD_DESCRIPTOR(C, Parent)                                                            \
    static const ::qzrt::_eClassDescriptor* classDescriptor() {                                     \
        return ::qzrt::_eDescriptorOf<C>(&C::staticTypeInfo, &Parent::classDescriptor);             \
    }                                                                                               \
    const ::qzrt::_eClassDescriptor* typeDescriptor() const override { return classDescriptor(); }

// ---- type informations ----------------------------------------------------------

class _eTypeInfo : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(_eTypeInfo)
    _eTypeInfo() noexcept : from(0), ref(0) {}
    _eTypeInfo(bool isFrom, bool isRef) noexcept : from(isFrom), ref(isRef) {}

    const _eClassDescriptor* typeDescriptor() const override;
    const std::type_info& typeId() const override { return typeid(_eTypeInfo); }
    // Exactly the same class, equal arguments and flags (and the subclass's fields).
    bool equals(const _eAnyBase* other) const override;
    // "ref ", "from ", the type name or "(Union)", then " of " and the arguments.
    _eSeq<wchar_t> toString() const override;

    // Slot 12: the union type.
    virtual bool isUnion() const = 0;
    // Slot 13: a class with template parameters.
    virtual bool isGeneric() const = 0;
    // Slot 14: the class's type-table entry (a copy).
    virtual _eTypeTableEntry typeTableEntry() const = 0;
    // Slot 15: structural match by name: the same entry, ref flag and
    // argument count, and arguments matching in turn (from flags, modules and
    // class indices are not compared).
    virtual bool matchesByName(const _eTypeInfo* other) const;

    // Sets both flags on this object (which its caller has just built).
    void setFromRef(bool isFrom, bool isRef) noexcept {
        from = isFrom;
        ref = isRef;
    }
    // With ref set: "_eRef" instantiated with this type; otherwise this type.
    _eHndl<_eTypeInfo> refType() const;
    // A counted handle to a new empty object of the described type (only for
    // an _eInstblTypeInfo; raises the stream exception otherwise).
    virtual _eHndl<_eAny> newObject() const;

    static _eTypeInfoHndl staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();

    _eTypeArgs arguments;  // never null: no arguments is the shared empty list
    std::uint8_t from;
    std::uint8_t ref;

protected:
    _eTypeInfo(const _eTypeInfo& source);
    bool equalBase(const _eTypeInfo& other) const;
};

// The type of a class listed in a module's type table.
class _eInstblTypeInfo : public _eTypeInfo {
public:
    _eInstblTypeInfo(_eModuleRef m, std::int32_t index) noexcept : module(m), classIndex(index) {}
    // A class named by its entry: looked up among all registered modules
    // (newest first); raises the stream exception (kind 5) when no module
    // lists it.
    _eInstblTypeInfo(const _eSeq<wchar_t>& typeName, std::int32_t templateArgCount,
                     const _eSeparatorList& templateArgSeplist, bool isFrom, bool isRef);

    static _eTypeInfoHndl forBasicType(std::int32_t code, bool isRef = false);
    static _eTypeInfoHndl fromName(const _eSeq<wchar_t>& typeName, bool isFrom, bool isRef);
    // A type information of generic's class whose arguments are exactly `args`
    // (generic itself is not changed unless nothing else holds it).
    static _eTypeInfoHndl instantiate(const _eTypeInfoHndl& generic, const _eSeq<_eTypeInfoHndl>& args);
    static _eTypeInfoHndl withoutArguments(const _eTypeInfoHndl& typeInfo);

    // Orders by from, ref, class index, module; equal ones by class.
    int compare(const _eAnyBase* other) const override;
    const _eClassDescriptor* typeDescriptor() const override;
    _eAnyBase* clone() const override { return new _eInstblTypeInfo(*this); }
    const std::type_info& typeId() const override { return typeid(_eInstblTypeInfo); }
    bool equals(const _eAnyBase* other) const override;
    bool isUnion() const override { return false; }
    bool isGeneric() const override;
    _eTypeTableEntry typeTableEntry() const override;
    _eHndl<_eAny> newObject() const override;
    // The number of arguments equals the class's parameter count.
    bool isComplete() const;

    static _eTypeInfoHndl staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();

    _eModuleRef module;
    std::int32_t classIndex;

private:
    _eInstblTypeInfo(const _eInstblTypeInfo&) = default;
};

// The four fields that order type informations: 1 when all are equal,
// otherwise the rank of the first difference.
int compareFields(const _eInstblTypeInfo& a, const _eInstblTypeInfo& b);
inline bool operator<(const _eInstblTypeInfo& a, const _eInstblTypeInfo& b) { return a.compare(&b) == _eRankLess; }
// A (type information, index) pair compares by _ePair's equality: equal
// handles (same object, or equal by value) and equal indices.

// A type named by its own entry: unions, reference wrappers, instantiations
// matched by name.
class _eUninstblTypeInfo : public _eTypeInfo {
public:
    _eUninstblTypeInfo(const _eSeq<wchar_t>& typeName, std::int32_t templateArgCount,
                       const _eSeparatorList& templateArgSeplist, bool isFrom, bool isRef)
        : _eTypeInfo(isFrom, isRef), entry(typeName, templateArgCount, templateArgSeplist) {}
    // The union type.
    explicit _eUninstblTypeInfo(bool isRef) : _eTypeInfo(false, isRef) {}

    static _eHndl<_eUninstblTypeInfo> fromName(const _eSeq<wchar_t>& typeName, bool isFrom, bool isRef);
    static _eHndl<_eUninstblTypeInfo> instantiate(const _eHndl<_eUninstblTypeInfo>& generic,
                                                  const _eSeq<_eHndl<_eUninstblTypeInfo>>& args);

    const _eClassDescriptor* typeDescriptor() const override;
    _eAnyBase* clone() const override { return new _eUninstblTypeInfo(*this); }
    const std::type_info& typeId() const override { return typeid(_eUninstblTypeInfo); }
    bool equals(const _eAnyBase* other) const override;
    bool isUnion() const override { return entry.typeName.size() == 0; }
    bool isGeneric() const override { return entry.templateArgCount > 0; }
    _eTypeTableEntry typeTableEntry() const override { return entry; }

    static _eTypeInfoHndl staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();

    _eTypeTableEntry entry;

private:
    _eUninstblTypeInfo(const _eUninstblTypeInfo&) = default;
};

// The node classes of type argument lists, instantiated once in instances.cpp.
QZRT_NODE_INSTANCES(extern, _eFrom<_eTypeInfo>)
QZRT_NODE_INSTANCES(extern, _eHndl<_eUninstblTypeInfo>)

// The getters' names for the three classes of the type-information module.
_eTypeInfoHndl classTypeInfo_eTypeInfo();
_eTypeInfoHndl classTypeInfo_eInstblTypeInfo();
_eTypeInfoHndl classTypeInfo_eUninstblTypeInfo();

// ---- getter patterns -------------------------------------------------------------

// A new type information of class `index` of a module.
_eTypeInfoHndl _eClassTypeInfo(_eModuleRecord* module, std::int32_t index);
// A private copy of `t` (cloned when shared) with from set and ref clear.
_eTypeInfoHndl _eFromTypeInfo(_eTypeInfoHndl t);
// The built-in generic of a basic type code, built once and shared.
_eTypeInfoHndl _eBuiltinGeneric(std::int32_t code);
// The built-in generic `code` instantiated with the arguments in order.
_eTypeInfoHndl _eGenericInstance(std::int32_t code, std::initializer_list<_eTypeInfoHndl> args);

// Rebuilt on every call: the static keeps only the latest result.  Each
// distinct `build` (a lambda type) has its own static.  When build raises,
// the static keeps what it held.
template <class Build>
_eTypeInfoHndl _eRebuiltTypeInfo(Build build) {
    static _eTypeInfoHndl latest;
    _eTypeInfoHndl fresh = build();
    latest = fresh;
    return latest;
}

// Built once, on first use (a failed build is tried again), then shared.
template <class Build>
_eTypeInfoHndl _eSharedTypeInfo(Build build) {
    static const _eTypeInfoHndl shared = build();
    return shared;
}

// In the body of class C: `staticTypeInfo()` of class `index` of a module.
#define QZRT_CLASS_TYPE_INFO(moduleRecordExpr, index)                                               \
    static ::qzrt::_eTypeInfoHndl staticTypeInfo() {                                                \
        return ::qzrt::_eRebuiltTypeInfo([] { return ::qzrt::_eClassTypeInfo((moduleRecordExpr), (index)); }); \
    }

// In the body of enumeration class X (holding X::_eEnum): its shared type
// information, built once, and the hook through which _eTypeInfoOf finds it.
#define QZRT_ENUM_TYPE_INFO(moduleRecordExpr, index)                                                \
    static ::qzrt::_eTypeInfoHndl staticTypeInfo() {                                                \
        return ::qzrt::_eSharedTypeInfo([] { return ::qzrt::_eClassTypeInfo((moduleRecordExpr), (index)); }); \
    }                                                                                               \
    friend ::qzrt::_eTypeInfoHndl _eEnumTypeInfo(_eEnum) { return staticTypeInfo(); }

// In a source file: the definitions that QZRT_ENUM_TYPE_INFO_DECL declared in
// enumeration class X (namespace-qualified name), built once.
#define QZRT_ENUM_TYPE_INFO_DEF(X, moduleRecordExpr, index)                                         \
    ::qzrt::_eTypeInfoHndl X::staticTypeInfo() {                                                    \
        return ::qzrt::_eSharedTypeInfo([] { return ::qzrt::_eClassTypeInfo((moduleRecordExpr), (index)); }); \
    }                                                                                               \
    ::qzrt::_eTypeInfoHndl _eEnumTypeInfo(X::_eEnum) { return X::staticTypeInfo(); }

// ---- the type information of value types ------------------------------------------

// The one trait: `_eTypeInfoOf<T>::get()` is a new counted reference to the
// type information of T.  Classes and records (the primary template) answer
// with their own `staticTypeInfo()`; see _eClassTypeInfoOf for those without.
template <class T, class = void>
struct _eHasStaticTypeInfo : std::false_type {};
template <class T>
struct _eHasStaticTypeInfo<T, std::void_t<decltype(T::staticTypeInfo())>> : std::true_type {};

// The type information of class C, from its getter; a class that has none
// (a helper type of a test, say) is described as the runtime's root type
// "_eAnyBase" (basic type code 23).
template <class C>
_eTypeInfoHndl _eClassTypeInfoOf() {
    if constexpr (_eHasStaticTypeInfo<C>::value)
        return C::staticTypeInfo();
    else
        return _eInstblTypeInfo::forBasicType(_eCodeAnyBase, false);
}

template <class T, class Enable = void>
struct _eTypeInfoOf {
    static _eTypeInfoHndl get() { return _eClassTypeInfoOf<T>(); }
};

template <class T> struct _eBasicTypeCodeOf;
template <> struct _eBasicTypeCodeOf<int> { static constexpr std::int32_t code = _eCodeInt; };
template <> struct _eBasicTypeCodeOf<bool> { static constexpr std::int32_t code = _eCodeBool; };
template <> struct _eBasicTypeCodeOf<wchar_t> { static constexpr std::int32_t code = _eCodeChar; };
template <> struct _eBasicTypeCodeOf<double> { static constexpr std::int32_t code = _eCodeReal; };
template <> struct _eBasicTypeCodeOf<unsigned char> { static constexpr std::int32_t code = _eCodeByte; };
template <> struct _eBasicTypeCodeOf<const void*> { static constexpr std::int32_t code = _eCodeAddress; };

// Basic types: a new object of the built-in type on every call.
template <class T>
struct _eTypeInfoOf<T, std::void_t<decltype(_eBasicTypeCodeOf<T>::code)>> {
    static _eTypeInfoHndl get() { return _eInstblTypeInfo::forBasicType(_eBasicTypeCodeOf<T>::code, false); }
};

template <class T, class = void>
struct _eHasEnumTypeInfo : std::false_type {};
template <class T>
struct _eHasEnumTypeInfo<T, std::void_t<decltype(_eEnumTypeInfo(std::declval<T>()))>> : std::true_type {};

// Enumerations X::_eEnum: X's shared type information (QZRT_ENUM_TYPE_INFO
// or QZRT_ENUM_TYPE_INFO_DECL); an enumeration without one is described as
// "_eAnyBase", like a class without a getter.
template <class T>
struct _eTypeInfoOf<T, std::enable_if_t<std::is_enum_v<T>>> {
    static _eTypeInfoHndl get() {
        if constexpr (_eHasEnumTypeInfo<T>::value)
            return _eEnumTypeInfo(T{});
        else
            return _eInstblTypeInfo::forBasicType(_eCodeAnyBase, false);
    }
};

// _eSeparatorId is an enumeration of the runtime itself.
inline _eTypeInfoHndl _eEnumTypeInfo(_eSeparatorId::_eEnum) { return _eSeparatorId::staticTypeInfo(); }

// A handle has the type information of its class.
template <class C>
struct _eTypeInfoOf<_eHndl<C>> {
    static _eTypeInfoHndl get() { return _eClassTypeInfoOf<C>(); }
};

// _eFrom<C>: a private copy of C's type information with "from" set.
template <class C>
struct _eTypeInfoOf<_eFrom<C>> {
    static _eTypeInfoHndl get() { return _eFromTypeInfo(_eClassTypeInfoOf<C>()); }
};

// Collections and tuples: the built-in generic instantiated with the
// arguments' type informations in declaration order; rebuilt on every call.
template <class X>
struct _eTypeInfoOf<_eSeq<X>> {
    static _eTypeInfoHndl get() {
        return _eRebuiltTypeInfo([] { return _eGenericInstance(_eCodeSeq, {_eTypeInfoOf<X>::get()}); });
    }
};
template <class X>
struct _eTypeInfoOf<_eSet<X>> {
    static _eTypeInfoHndl get() {
        return _eRebuiltTypeInfo([] { return _eGenericInstance(_eCodeSet, {_eTypeInfoOf<X>::get()}); });
    }
};
template <class K, class V>
struct _eTypeInfoOf<_eMap<K, V>> {
    static _eTypeInfoHndl get() {
        return _eRebuiltTypeInfo(
            [] { return _eGenericInstance(_eCodeMap, {_eTypeInfoOf<K>::get(), _eTypeInfoOf<V>::get()}); });
    }
};
template <class A, class B>
struct _eTypeInfoOf<_ePair<A, B>> {
    static _eTypeInfoHndl get() {
        return _eRebuiltTypeInfo(
            [] { return _eGenericInstance(_eCodePair, {_eTypeInfoOf<A>::get(), _eTypeInfoOf<B>::get()}); });
    }
};
template <class A, class B, class C>
struct _eTypeInfoOf<_eTriple<A, B, C>> {
    static _eTypeInfoHndl get() {
        return _eRebuiltTypeInfo([] {
            return _eGenericInstance(_eCodeTriple,
                                     {_eTypeInfoOf<A>::get(), _eTypeInfoOf<B>::get(), _eTypeInfoOf<C>::get()});
        });
    }
};

// The union type (code 16), new on every call.
_eTypeInfoHndl _eUnionTypeInfo();

// ---- shared type informations of the built-in types ---------------------------------

// The type information of built-in type `code` (0 int ... 5 rank, 6 seq,
// 7 set, 8 bag, 9 map, 10 pair, 11 triple, 12-14 _eMultiple2-4, 15 $Ref), both
// flags clear and no arguments: one handle per code, made on first use and
// kept until exit.  A code outside 0 to 15 raises _xNoChoice.
_eTypeInfoHndl typeInfoOfBuiltinType(std::int32_t code);
// The generic classes other code instantiates: seq, set, map, pair, triple.
_eTypeInfoHndl typeInfoOfBasicType6();
_eTypeInfoHndl typeInfoOfBasicType7();
_eTypeInfoHndl typeInfoOfBasicType9();
_eTypeInfoHndl typeInfoOfBasicType10();
_eTypeInfoHndl typeInfoOfBasicType11();
// pair of (InstblTypeInfo, int): the element type of a store stream's type
// tables; made once.
_eTypeInfoHndl typeInfoOfTypeTableEntry();

}  // namespace qzrt

#endif  // QZRT_TYPEINFO_HPP
