#include "cpp/StreamException.hpp"

namespace qzrt {

bool _eVromException::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeId()) return false;
    const auto* o = static_cast<const _eVromException*>(other);
    return id == o->id && message == o->message;
}

void _eRaiseStreamException(const _eSeq<wchar_t>& text, std::int32_t kind) {
    _aVromExceptionWrapper::raise(_eHndl<_eVromException>(new _aStreamException(text, kind)));
}

}  // namespace qzrt
