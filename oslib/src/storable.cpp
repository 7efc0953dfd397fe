// Storing and loading the library's storable classes.  The stream classes
// and their item operations belong to the storage layer above this library:
// the object goes through the runtime's reference-writer hook and its fields
// through _eValueStorage<C>, both filled by the storage layer's start-up.
#include "cpp/Except.hpp"
#include "cpp/TypeInfo.hpp"
#include "cpp/WrapperBase.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

namespace {

[[noreturn]] void unbound() {
    throw _xCannotHappen(L"oslib/src/storable.cpp", __LINE__, L"the storage layer has not been started");
}

void writeRef(_eStoreStream& stream, const _eStorable& object, const _eTypeInfoHndl& type) {
    const _eStorableRefWriter writer = _eStorableRefWriterHook();
    if (writer == nullptr) unbound();
    writer(stream, object, type);
}

template <class C>
void storeFieldsOf(_eStoreStream& stream, const C& object) {
    const auto fn = _eValueStorage<C>::storeFn();
    if (fn == nullptr) unbound();
    fn(stream, object);
}

template <class C>
void loadFieldsOf(_eFillStream& stream, C& object) {
    const auto fn = _eValueStorage<C>::loadFn();
    if (fn == nullptr) unbound();
    fn(stream, object);
}

}  // namespace

void Time::store(_eStoreStream& stream) const { writeRef(stream, *this, staticTypeInfo()); }
void Time::storeFields(_eStoreStream& stream) const { storeFieldsOf(stream, *this); }
void Time::load(_eFillStream& stream) { loadFieldsOf(stream, *this); }

void OsInfo::store(_eStoreStream& stream) const { writeRef(stream, *this, staticTypeInfo()); }
void OsInfo::storeFields(_eStoreStream& stream) const { storeFieldsOf(stream, *this); }
void OsInfo::load(_eFillStream& stream) { loadFieldsOf(stream, *this); }

}  // namespace qzrt
