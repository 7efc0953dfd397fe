#include "cpp/Any.hpp"

namespace qzrt {

// Provisional order: identity only.  Objects of different classes are ordered
// by their class descriptors once those exist.
int _eAnyBase::compare(const _eAnyBase* other) const {
    if (other == this) return _eRankSame;
    return other == nullptr || this < other ? _eRankGreater : _eRankLess;
}

void _eAnyBase::store(_eStoreStream&) const {}
void _eAnyBase::load(_eFillStream&) {}

bool _eStorable::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (other == nullptr) return false;
    return other->typeId() == typeid(_eStorable);
}

}  // namespace qzrt
