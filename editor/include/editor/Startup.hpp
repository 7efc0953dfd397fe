// Start-up of the editor layer (see cpp/Startup.hpp for the convention every
// layer follows).  Called after the layers below it have started; calling it
// again changes nothing.
#pragma once

#include "gui_base/Startup.hpp"

namespace qzgui {

void startEditor();

inline void startLayersThroughEditor() {
    startLayersThroughGuiBase();
    startEditor();
}

}  // namespace qzgui
