// Start-up of the UML importer: registers its modules with the runtime.
// Called once by the program's entry and by test mains, after the layers
// below (runtime, OS library, storage, XML) have started; calling it again
// changes nothing.
#pragma once

#include "xml/Startup.hpp"

namespace qzuml {

void startUmlImport();

inline void startLayersThroughUmlImport() {
    qzrt::startLayersThroughXml();
    startUmlImport();
}

}  // namespace qzuml
