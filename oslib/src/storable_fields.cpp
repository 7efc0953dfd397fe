// Storage of the library's storable classes.  Their fields go through the
// storage stream's item operations, which live in the stream layer; until
// that layer is linked in, storing or loading one of them is refused loudly
// rather than writing or reading nothing.
#include "cpp/Except.hpp"
#include "os/OsLib.hpp"

namespace qzrt {
namespace {

[[noreturn]] void noStorageStream() {
    throw _xCannotHappen(L"oslib/src/storable_fields.cpp", __LINE__, L"storage stream not available");
}

}  // namespace

void Time::store(_eStoreStream&) const { noStorageStream(); }
void Time::load(_eFillStream&) { noStorageStream(); }
void Time::storeFields(_eStoreStream&) const { noStorageStream(); }

void OsInfo::store(_eStoreStream&) const { noStorageStream(); }
void OsInfo::load(_eFillStream&) { noStorageStream(); }
void OsInfo::storeFields(_eStoreStream&) const { noStorageStream(); }

}  // namespace qzrt
