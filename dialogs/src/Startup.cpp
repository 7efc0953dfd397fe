/*
 * Starting the dialogs means installing the display fit, nothing more.
 */
#include "dialogs/Startup.hpp"

#include "dialogs/DisplayFit.hpp"

namespace qzgui {

void startDialogs()
{
    qzgui::InstallDisplayFit();
}

}  // namespace qzgui
