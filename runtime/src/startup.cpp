/*
 * Registers the runtime's modules, then installs the basic wrapper factory.
 */
#include "cpp/Startup.hpp"

#include "cpp/Module.hpp"

namespace qzrt {

void startRuntime() {
    _eRegisterRuntimeModules();
    _eInstallBasicWrapperFactory();
}

}  // namespace qzrt
