// Start-up of the storage streams; called after qzrt::startOsLib() (see
// cpp/Startup.hpp for the convention every layer follows).
#pragma once

#include "os/Startup.hpp"

namespace qzrt {

// Registers the layer's module and binds the storage entries of the wrapped
// values and of the OS library's storable classes (Time, OsInfo).
void startStorage();

inline void startLayersThroughStorage() {
    startLayersThroughOsLib();
    startStorage();
}

}  // namespace qzrt
