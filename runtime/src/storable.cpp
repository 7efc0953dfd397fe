// The storable root class.  Kept apart from the other root classes so that a
// program that uses no storable objects does not link the module registry.
#include "cpp/Any.hpp"

#include "cpp/TypeInfo.hpp"

namespace qzrt {

_eTypeInfoHndl _eStorable::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(storageModuleRecord(), 0); });
}

const _eClassDescriptor* _eStorable::typeDescriptor() const {
    return _eDescriptorOf<_eStorable>(&_eStorable::staticTypeInfo, nullptr);
}

bool _eStorable::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (other == nullptr) return false;
    return other->typeId() == typeid(_eStorable);
}

_eStorableRefWriter& _eStorableRefWriterHook() noexcept {
    static _eStorableRefWriter writer = nullptr;
    return writer;
}

}  // namespace qzrt
