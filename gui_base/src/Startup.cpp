#include "gui_base/Startup.hpp"

#include "gui_base/RadioKeys.hpp"

namespace qzgui {

void startGuiBase()
{
    // The layer registers nothing with the runtime yet; its event types are
    // allocated with the program's static data (see Events.cpp).
    InstallRadioArrowKeys();
}

}  // namespace qzgui
