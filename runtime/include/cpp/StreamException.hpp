// The storage stream's exception: a runtime object holding a message and a
// kind, thrown inside an _aVromExceptionWrapper.  The runtime core raises it
// when a type named by a stream cannot be found or made (kinds 3 and 5), so
// it lives here, below the storage stream.
// The sequences come first: their header ends by including the node classes'
// type information, which includes this header in turn.
#include "cpp/Seq.hpp"

#ifndef QZRT_STREAMEXCEPTION_HPP
#define QZRT_STREAMEXCEPTION_HPP

#include <typeinfo>

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"

namespace qzrt {

class _eClassDescriptor;
class _eInstblTypeInfo;

// A runtime exception object: a message and a kind (the exception id).
class _eVromException : public _eAny {
public:
    _eVromException(const _eSeq<wchar_t>& text, int kindOrdinal) : message(text), kind(kindOrdinal) {}
    const std::type_info& typeId() const override { return typeid(_eVromException); }
    // The same class, kind and message.
    bool equals(const _eAnyBase* other) const override;
    // Class 5 of the storage-stream module, a root class.
    const _eClassDescriptor* typeDescriptor() const override;
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();

    _eSeq<wchar_t> message;
    int kind;
};

class _aStreamException : public _eVromException {
public:
    QZRT_ALLOCATED_CLASS(_aStreamException)
    using _eVromException::_eVromException;
    _eAnyBase* clone() const override { return new _aStreamException(*this); }
    const std::type_info& typeId() const override { return typeid(_aStreamException); }
    // Class 6 of the storage-stream module, below _eVromException.
    const _eClassDescriptor* typeDescriptor() const override;
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();
};

// The carrier that is thrown; holds a counted reference to the exception.
class _aVromExceptionWrapper {
public:
    explicit _aVromExceptionWrapper(const _eHndl<_eVromException>& e) : exception(e) {}
    int kind() const { return exception->kind; }
    const _eSeq<wchar_t>& message() const { return exception->message; }

    // Throws the carrier of `e`.
    [[noreturn]] static void raise(const _eHndl<_eVromException>& e);

    _eHndl<_eVromException> exception;
};

// Creates and throws a stream exception.
[[noreturn]] void raiseStreamException(int kind, const _eSeq<wchar_t>& message);
[[noreturn]] void raiseStreamException(int kind, const wchar_t* message);

}  // namespace qzrt

#endif  // QZRT_STREAMEXCEPTION_HPP
