// Storing and loading the operating-system library's storable classes.  Their
// fields go through the storage stream's item operations, so the bodies live
// with the stream; the library's target links this one back in.
#include "cpp/Storage.hpp"
#include "cpp/TypeInfo.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

// ---- Time: seven ints, from the second to the year ----------------------------

void Time::store(_eStoreStream& stream) const { stream.writeStorableRef(*this, staticTypeInfo()); }

void Time::storeFields(_eStoreStream& stream) const {
    _eLockGuard guard(&stream);
    for (const int field : {sec, min, hour, day, date, month, year}) storeValue(stream, field);
}

void Time::load(_eFillStream& stream) {
    _eLockGuard guard(&stream);
    for (int* field : {&sec, &min, &hour, &day, &date, &month, &year}) loadValue(stream, *field);
}

// ---- OsInfo: the kind of system, then four ints -------------------------------

void OsInfo::store(_eStoreStream& stream) const { stream.writeStorableRef(*this, staticTypeInfo()); }

void OsInfo::storeFields(_eStoreStream& stream) const {
    _eLockGuard guard(&stream);
    storeEnum<OsType>(stream, osType);
    for (const int field : {majorVersion, minorVersion, servicePackMajor, servicePackMinor})
        storeValue(stream, field);
}

void OsInfo::load(_eFillStream& stream) {
    _eLockGuard guard(&stream);
    loadEnum<OsType>(stream, osType);
    for (int* field : {&majorVersion, &minorVersion, &servicePackMajor, &servicePackMinor})
        loadValue(stream, *field);
}

}  // namespace qzrt
