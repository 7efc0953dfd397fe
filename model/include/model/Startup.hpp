// Start-up of the project-model layer (see cpp/Startup.hpp for the convention
// every layer follows): registers its modules, the result codes, the option
// values, the project file set and the project record.  Called once by the
// program's entry and by test mains after the layers below have started;
// calling it again changes nothing.
#pragma once

#include "regex/Startup.hpp"

namespace qzrt {

void startModel();

inline void startLayersThroughModel() {
    startLayersThroughRegex();
    startModel();
}

}  // namespace qzrt
