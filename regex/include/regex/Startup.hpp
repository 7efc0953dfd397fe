// Start-up of the regular-expression layer: registers its module with the
// runtime.  Called once by the program's entry and by test mains, after the
// layers below have started (see cpp/Startup.hpp); calling it again changes
// nothing.
#pragma once

#include "storage/Startup.hpp"

namespace qzrt {

void startRegex();

inline void startLayersThroughRegex() {
    startLayersThroughStorage();
    startRegex();
}

}  // namespace qzrt
