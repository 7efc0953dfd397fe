// Start-up of the top GUI layer (see cpp/Startup.hpp for the convention every
// layer follows).  Called after the layers below it have started; calling it
// again changes nothing.
#pragma once

#include "dialogs/Startup.hpp"
#include "editor/Startup.hpp"

namespace qzgui {

void startGui();

inline void startLayersThroughGui() {
    startLayersThroughEditor();
    startDialogs();
    startGui();
}

}  // namespace qzgui
