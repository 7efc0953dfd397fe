// Template arguments and their module.
#include "cpp/TemplateArgs.hpp"

#include "cpp/ToText.hpp"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

// Class indices in the template-argument module: 0 TemplateArgActual,
// 1 UnionArg, 2 NonUnionArg, 3 SimpleTypeArg, 4 TemplateTypeArg.
_eTypeInfoHndl _eTemplateArgActual::staticTypeInfo() {
    // The index must match the entry order in templateArgModuleRecord, and calling that function
    // also registers the module on first use.
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(templateArgModuleRecord(), 0); });
}
_eTypeInfoHndl _eUnionArg::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(templateArgModuleRecord(), 1); });
}
_eTypeInfoHndl _eNonUnionArg::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(templateArgModuleRecord(), 2); });
}
_eTypeInfoHndl _eSimpleTypeArg::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(templateArgModuleRecord(), 3); });
}
_eTypeInfoHndl _eTemplateTypeArg::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(templateArgModuleRecord(), 4); });
}

const _eClassDescriptor* _eTemplateArgActual::classDescriptor() {
    // The null base makes this the root of the descriptor chain; the other four classes lead back
    // to it.
    return _eDescriptorOf<_eTemplateArgActual>(&_eTemplateArgActual::staticTypeInfo, nullptr);
}
const _eClassDescriptor* _eUnionArg::classDescriptor() {
    return _eDescriptorOf<_eUnionArg>(&_eUnionArg::staticTypeInfo, &_eTemplateArgActual::classDescriptor);
}
const _eClassDescriptor* _eNonUnionArg::classDescriptor() {
    return _eDescriptorOf<_eNonUnionArg>(&_eNonUnionArg::staticTypeInfo, &_eTemplateArgActual::classDescriptor);
}
const _eClassDescriptor* _eSimpleTypeArg::classDescriptor() {
    // The base is _eNonUnionArg, so the chain runs from here through that class to
    // _eTemplateArgActual.
    return _eDescriptorOf<_eSimpleTypeArg>(&_eSimpleTypeArg::staticTypeInfo, &_eNonUnionArg::classDescriptor);
}
const _eClassDescriptor* _eTemplateTypeArg::classDescriptor() {
    return _eDescriptorOf<_eTemplateTypeArg>(&_eTemplateTypeArg::staticTypeInfo, &_eNonUnionArg::classDescriptor);
}
// Each class needs its own version: the name classDescriptor is looked up in the class that
// defines the method, so an inherited one would report the base.
const _eClassDescriptor* _eTemplateArgActual::typeDescriptor() const { return classDescriptor(); }
const _eClassDescriptor* _eUnionArg::typeDescriptor() const { return classDescriptor(); }
const _eClassDescriptor* _eNonUnionArg::typeDescriptor() const { return classDescriptor(); }
const _eClassDescriptor* _eSimpleTypeArg::typeDescriptor() const { return classDescriptor(); }
const _eClassDescriptor* _eTemplateTypeArg::typeDescriptor() const { return classDescriptor(); }

bool _eTemplateArgActual::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    // Compares the dynamic types of both objects, so the derived versions that call this first can
    // cast `other` without testing for null or type again.
    if (!other || other->typeId() != typeId()) return false;
    return ref == static_cast<const _eTemplateArgActual*>(other)->ref;
}

bool _eNonUnionArg::equals(const _eAnyBase* other) const {
    if (!_eTemplateArgActual::equals(other)) return false;
    // The base call has settled null and type. The identity test here only saves a comparison,
    // since an object equals itself.
    return other == this || from == static_cast<const _eNonUnionArg*>(other)->from;
}

bool _eSimpleTypeArg::equals(const _eAnyBase* other) const {
    // Each level adds one field: `ref`, then `from`, then `typeName`.
    if (!_eNonUnionArg::equals(other)) return false;
    return other == this || typeName == static_cast<const _eSimpleTypeArg*>(other)->typeName;
}

bool _eTemplateTypeArg::equals(const _eAnyBase* other) const {
    if (!_eNonUnionArg::equals(other)) return false;
    // Compares the entry numbers themselves, not the table entries they refer to.
    return other == this || entryNumber == static_cast<const _eTemplateTypeArg*>(other)->entryNumber;
}

// A union argument has no content to show; an instantiation entry prints it as "no-data
// (UnionArg)".
_eSeq<wchar_t> _eUnionArg::toString() const { return _eLiteral(L"no-data"); }
_eSeq<wchar_t> _eUnionArg::kindName() const { return _eLiteral(L"UnionArg"); }

_eSeq<wchar_t> _eSimpleTypeArg::toString() const {
    // With `from` set, a type named int reads "from int", otherwise just "int".
    return from ? _eLiteral(L"from ").concat(typeName) : typeName;
}
_eSeq<wchar_t> _eSimpleTypeArg::kindName() const { return _eLiteral(L"SimpleTypeArg"); }

_eSeq<wchar_t> _eTemplateTypeArg::toString() const {
    // Refers to the entry by number instead of writing the type out: entry 3 with `from` set gives
    // "from [existing instantiation table entry number 3]".
    _eSeq<wchar_t> text = from ? _eLiteral(L"from ") : _eSeq<wchar_t>();
    text.appendSeq(_eLiteral(L"[existing instantiation table entry number "));
    text.appendSeq(_eIntToString(entryNumber));
    text.appendSeq(_eLiteral(L"]"));
    return text;
}
_eSeq<wchar_t> _eTemplateTypeArg::kindName() const { return _eLiteral(L"TemplateTypeArg"); }

}  // namespace qzrt
