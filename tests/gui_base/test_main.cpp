// The main of the lowest GUI layer's test programs: starts the layers up to
// this one, lowest first, then runs the tests under the GUI harness with a
// plain application object.
#include <wx/app.h>

#include "GuiHarness.hpp"
#include "gui_base/Startup.hpp"

int main(int argc, char** argv) {
    qzgui::startLayersThroughGuiBase();
    return qztest::RunGuiTests(argc, argv, new wxApp);
}
