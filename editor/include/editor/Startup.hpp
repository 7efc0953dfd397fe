// Start-up of the editor layer (see cpp/Startup.hpp for the convention every
// layer follows).  Called after the layers below it have started; calling it
// again changes nothing.
#pragma once

namespace qzgui {

void startEditor();

}  // namespace qzgui
