// Start-up of the XML layer; called after qzrt::startStorage() (see
// cpp/Startup.hpp for the convention every layer follows).
#pragma once

#include "storage/Startup.hpp"

namespace qzrt {

// Registers the layer's modules: the file names and locations, the
// diagnostics and XML errors, the parse values, the lexer and the parser,
// so that a storage stream finds their classes by name.
void startXml();

// The XML layer builds on storage alone; regex and model are not started.
inline void startLayersThroughXml() {
    startLayersThroughStorage();
    startXml();
}

}  // namespace qzrt
