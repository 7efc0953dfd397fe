// Template arguments: the actual arguments listed by an entry of a module's
// instantiation table.  An argument is a union type (_eUnionArg), a named
// class or basic type (_eSimpleTypeArg), or another entry of the same
// instantiation table (_eTemplateTypeArg).  Each carries the "ref" flag of the
// argument type; the non-union kinds also carry its "from" flag.
//
//   _eTemplateArgActual > _eUnionArg
//   _eTemplateArgActual > _eNonUnionArg > _eSimpleTypeArg, _eTemplateTypeArg
// The sequences come first: their header ends by including the node classes'
// type information, which includes this header in turn.
#include "cpp/Seq.hpp"

#ifndef QZRT_TEMPLATEARGS_HPP
#define QZRT_TEMPLATEARGS_HPP

#include <cstdint>

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"
#include "cpp/From.hpp"

namespace qzrt {

class _eClassDescriptor;
class _eInstblTypeInfo;

class _eTemplateArgActual : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(_eTemplateArgActual)
    explicit _eTemplateArgActual(bool isRef) noexcept : ref(isRef) {}

    const _eClassDescriptor* typeDescriptor() const override;
    const std::type_info& typeId() const override { return typeid(_eTemplateArgActual); }
    // Exactly the same class, then the fields.
    bool equals(const _eAnyBase* other) const override;
    // Slot 12: the kind of argument ("UnionArg", "SimpleTypeArg", "TemplateTypeArg").
    virtual _eSeq<wchar_t> kindName() const = 0;

    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();

    std::uint8_t ref;
};

class _eUnionArg : public _eTemplateArgActual {
public:
    explicit _eUnionArg(bool isRef) noexcept : _eTemplateArgActual(isRef) {}
    const _eClassDescriptor* typeDescriptor() const override;
    _eAnyBase* clone() const override { return new _eUnionArg(ref != 0); }
    const std::type_info& typeId() const override { return typeid(_eUnionArg); }
    // "no-data"
    _eSeq<wchar_t> toString() const override;
    _eSeq<wchar_t> kindName() const override;

    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();
};

class _eNonUnionArg : public _eTemplateArgActual {
public:
    _eNonUnionArg(bool isFrom, bool isRef) noexcept : _eTemplateArgActual(isRef), from(isFrom) {}
    const _eClassDescriptor* typeDescriptor() const override;
    const std::type_info& typeId() const override { return typeid(_eNonUnionArg); }
    bool equals(const _eAnyBase* other) const override;

    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();

    std::uint8_t from;
};

class _eSimpleTypeArg : public _eNonUnionArg {
public:
    _eSimpleTypeArg(const _eSeq<wchar_t>& name, bool isRef, bool isFrom)
        : _eNonUnionArg(isFrom, isRef), typeName(name) {}
    const _eClassDescriptor* typeDescriptor() const override;
    _eAnyBase* clone() const override { return new _eSimpleTypeArg(typeName, ref != 0, from != 0); }
    const std::type_info& typeId() const override { return typeid(_eSimpleTypeArg); }
    bool equals(const _eAnyBase* other) const override;
    // "from " when from is set, then the name.
    _eSeq<wchar_t> toString() const override;
    _eSeq<wchar_t> kindName() const override;

    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();

    _eSeq<wchar_t> typeName;
};

class _eTemplateTypeArg : public _eNonUnionArg {
public:
    _eTemplateTypeArg(std::int32_t entry, bool isRef, bool isFrom) noexcept
        : _eNonUnionArg(isFrom, isRef), entryNumber(entry) {}
    const _eClassDescriptor* typeDescriptor() const override;
    _eAnyBase* clone() const override { return new _eTemplateTypeArg(entryNumber, ref != 0, from != 0); }
    const std::type_info& typeId() const override { return typeid(_eTemplateTypeArg); }
    bool equals(const _eAnyBase* other) const override;
    // "[existing instantiation table entry number N]", "from " before it when set.
    _eSeq<wchar_t> toString() const override;
    _eSeq<wchar_t> kindName() const override;

    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();

    std::int32_t entryNumber;
};

}  // namespace qzrt

#endif  // QZRT_TEMPLATEARGS_HPP
