// Start-up of the operating-system library; called after qzrt::startRuntime()
// (see cpp/Startup.hpp for the convention every layer follows).
#pragma once

#include "cpp/Startup.hpp"

namespace qzrt {

// Installs the library's object factory in its module record.
void startOsLib();

inline void startLayersThroughOsLib() {
    startLayersThroughRuntime();
    startOsLib();
}

}  // namespace qzrt
