#include "gui_base/Startup.hpp"

namespace qzgui {

void startGuiBase()
{
    // The layer registers nothing with the runtime yet; its event types are
    // allocated with the program's static data (see Events.cpp).
}

}  // namespace qzgui
