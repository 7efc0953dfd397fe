// Type information of the operating-system library's enumerations: classes
// of the library's module (its record belongs to the runtime).
#include "cpp/TypeInfo.hpp"
#include "os/OsEnums.hpp"

namespace qzrt {

QZRT_ENUM_TYPE_INFO_DEF(FileModeType, osLibraryModuleRecord(), 2)
QZRT_ENUM_TYPE_INFO_DEF(FileError, osLibraryModuleRecord(), 3)
QZRT_ENUM_TYPE_INFO_DEF(FileAttribute, osLibraryModuleRecord(), 4)
QZRT_ENUM_TYPE_INFO_DEF(OsType, osLibraryModuleRecord(), 5)
QZRT_ENUM_TYPE_INFO_DEF(DebugType, osLibraryModuleRecord(), 8)
QZRT_ENUM_TYPE_INFO_DEF(SerialErrorType, osLibraryModuleRecord(), 11)
QZRT_ENUM_TYPE_INFO_DEF(SocketMode, osLibraryModuleRecord(), 13)
QZRT_ENUM_TYPE_INFO_DEF(SocketError, osLibraryModuleRecord(), 14)

}  // namespace qzrt
