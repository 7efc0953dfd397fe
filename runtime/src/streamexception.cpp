/*
 * Raises stream errors as C++ exceptions: the kind and message go into a new _aStreamException,
 * and a handle to it travels inside the thrown _aVromExceptionWrapper, so handlers catch the
 * wrapper. The remaining code gives both exception classes their type information, and equality by
 * kind and message.
 */
#include "cpp/StreamException.hpp"

#include <cwchar>

#include "cpp/Module.hpp"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

bool _eVromException::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    // Both dynamic types must match, so an _aStreamException never equals a plain _eVromException,
    // even with the same kind and message.
    if (!other || other->typeId() != typeId()) return false;
    const auto* o = static_cast<const _eVromException*>(other);
    return kind == o->kind && message == o->message;
}

_eTypeInfoHndl _eVromException::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(storageStreamModuleRecord(), 5); });
}
const _eClassDescriptor* _eVromException::classDescriptor() {
    return _eDescriptorOf<_eVromException>(&_eVromException::staticTypeInfo, nullptr);
}
const _eClassDescriptor* _eVromException::typeDescriptor() const { return classDescriptor(); }

_eTypeInfoHndl _aStreamException::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(storageStreamModuleRecord(), 6); });
}
const _eClassDescriptor* _aStreamException::classDescriptor() {
    // Names the base class's descriptor function, linking the two classes for type queries.
    return _eDescriptorOf<_aStreamException>(&_aStreamException::staticTypeInfo, &_eVromException::classDescriptor);
}
const _eClassDescriptor* _aStreamException::typeDescriptor() const { return classDescriptor(); }

void _aVromExceptionWrapper::raise(const _eHndl<_eVromException>& e) { throw _aVromExceptionWrapper(e); }

void raiseStreamException(int kind, const _eSeq<wchar_t>& message) {
    _aVromExceptionWrapper::raise(_eHndl<_eVromException>(new _aStreamException(message, kind)));
}

void raiseStreamException(int kind, const wchar_t* message) {
    raiseStreamException(kind, _eSeq<wchar_t>::fromLiteral(static_cast<int>(std::wcslen(message)), message));
}

}  // namespace qzrt
