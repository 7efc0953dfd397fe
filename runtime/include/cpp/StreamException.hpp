// The storage stream's exception: a runtime object holding a message and a
// kind, thrown inside an _aVromExceptionWrapper.  The type lookups by name
// raise it when a stream names a class that no registered module can make.
#pragma once

#include <cstdint>

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"
#include "cpp/Seq.hpp"

namespace qzrt {

// A runtime exception object: a message and a 32-bit exception id.
class _eVromException : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(_eVromException)
    _eVromException(const _eSeq<wchar_t>& text, std::int32_t exceptionId) : message(text), id(exceptionId) {}
    _eAnyBase* clone() const override { return new _eVromException(message, id); }
    const std::type_info& typeId() const override { return typeid(_eVromException); }
    bool equals(const _eAnyBase* other) const override;
    _eSeq<wchar_t> toString() const override { return message; }

    _eSeq<wchar_t> message;
    std::int32_t id;
};

// The storage stream's exception; its kind is the exception id.
class _aStreamException : public _eVromException {
public:
    _aStreamException(const _eSeq<wchar_t>& text, std::int32_t kind) : _eVromException(text, kind) {}
    _eAnyBase* clone() const override { return new _aStreamException(message, id); }
    const std::type_info& typeId() const override { return typeid(_aStreamException); }
    std::int32_t kind() const noexcept { return id; }
};

// What is thrown: a counted handle to the exception object.
class _aVromExceptionWrapper {
public:
    explicit _aVromExceptionWrapper(const _eHndl<_eVromException>& e) : held(e) {}
    virtual _eSeq<wchar_t> message() const { return held->message; }
    virtual std::int32_t id() const { return held->id; }
    virtual ~_aVromExceptionWrapper() = default;

    const _eHndl<_eVromException>& exception() const noexcept { return held; }

    [[noreturn]] static void raise(const _eHndl<_eVromException>& e) { throw _aVromExceptionWrapper(e); }

private:
    _eHndl<_eVromException> held;
};

// Raises an _aStreamException with this text and kind.
[[noreturn]] void _eRaiseStreamException(const _eSeq<wchar_t>& text, std::int32_t kind);

}  // namespace qzrt
