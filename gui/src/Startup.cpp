#include "gui/Startup.hpp"

#include <wx/app.h>

#include "gui/QzGuiApp.hpp"

namespace qzgui {

void startGui()
{
    // The toolkit's entry creates the application object through this
    // factory; it is installed here rather than by a static initialiser.
    wxApp::SetInitializerFunction(CreateQzGuiApp);
}

}  // namespace qzgui
