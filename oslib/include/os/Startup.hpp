// Start-up of the operating-system library; called after qzrt::startRuntime()
// (see cpp/Startup.hpp for the convention every layer follows).
#pragma once

#include "cpp/Startup.hpp"

namespace qzrt {

// Registers the library's modules (the library's own, with its object
// factory, and the string utilities).
void startOsLib();

inline void startLayersThroughOsLib() {
    startLayersThroughRuntime();
    startOsLib();
}

}  // namespace qzrt
