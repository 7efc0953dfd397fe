// Start-up of the dialogs layer (see cpp/Startup.hpp for the convention every
// layer follows).  Called after the layers below it have started; calling it
// again changes nothing.
#pragma once

#include "gui_base/Startup.hpp"

namespace qzgui {

void startDialogs();

// The dialogs build on the GUI base, not on the editor, which is not started.
inline void startLayersThroughDialogs() {
    startLayersThroughGuiBase();
    startDialogs();
}

}  // namespace qzgui
