/*
 * Registers the OS library module first, then the string utilities module.
 */
#include "os/Startup.hpp"

#include "os/OsLib.hpp"

namespace qzrt {

void startOsLib() {
    _eRegisterOsLibraryModule();
    _eRegisterStringUtilsModule();
}

}  // namespace qzrt
