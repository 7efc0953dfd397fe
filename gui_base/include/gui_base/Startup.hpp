// Start-up of the lowest GUI layer (see cpp/Startup.hpp for the convention
// every layer follows).  Called after the layers below it have started;
// calling it again changes nothing.
#pragma once

#include "model/Startup.hpp"
#include "umlimport/Startup.hpp"

namespace qzgui {

void startGuiBase();

// Starts every layer below the GUI, in layer order, then this one.
inline void startLayersThroughGuiBase() {
    qzrt::startLayersThroughModel();
    qzrt::startXml();
    qzuml::startUmlImport();
    startGuiBase();
}

}  // namespace qzgui
