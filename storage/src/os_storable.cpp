// The storage entries of the operating-system library's storable classes.
// The library sits below the stream classes; its Time and OsInfo store and
// load through hooks that _eBindOsStorage fills with the routines here.
#include "storage/Storage.hpp"
#include "cpp/TypeInfo.hpp"
#include "cpp/WrapperBase.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

namespace {

// ---- Time: seven ints, from the second to the year ----------------------------

void storeTimeFields(_eStoreStream& stream, const Time& time) {
    _eLockGuard guard(&stream);
    for (const int field : {time.sec, time.min, time.hour, time.day, time.date, time.month, time.year})
        storeValue(stream, field);
}

void loadTime(_eFillStream& stream, Time& time) {
    _eLockGuard guard(&stream);
    for (int* field : {&time.sec, &time.min, &time.hour, &time.day, &time.date, &time.month, &time.year})
        loadValue(stream, *field);
}

// ---- OsInfo: the kind of system, then four ints -------------------------------

void storeOsInfoFields(_eStoreStream& stream, const OsInfo& info) {
    _eLockGuard guard(&stream);
    storeEnum<OsType>(stream, info.osType);
    for (const int field : {info.majorVersion, info.minorVersion, info.servicePackMajor, info.servicePackMinor})
        storeValue(stream, field);
}

void loadOsInfo(_eFillStream& stream, OsInfo& info) {
    _eLockGuard guard(&stream);
    loadEnum<OsType>(stream, info.osType);
    for (int* field : {&info.majorVersion, &info.minorVersion, &info.servicePackMajor, &info.servicePackMinor})
        loadValue(stream, *field);
}

void writeStorableRef(_eStoreStream& stream, const _eStorable& object, const _eTypeInfoHndl& type) {
    stream.writeStorableRef(object, type);
}

}  // namespace

void _eBindOsStorage() noexcept {
    _eStorableRefWriterHook() = &writeStorableRef;
    _eValueStorage<Time>::storeFn() = &storeTimeFields;
    _eValueStorage<Time>::loadFn() = &loadTime;
    _eValueStorage<OsInfo>::storeFn() = &storeOsInfoFields;
    _eValueStorage<OsInfo>::loadFn() = &loadOsInfo;
}

}  // namespace qzrt
