#include "dialogs/Startup.hpp"

namespace qzgui {

void startDialogs()
{
    // The layer registers nothing with the runtime yet.
}

}  // namespace qzgui
