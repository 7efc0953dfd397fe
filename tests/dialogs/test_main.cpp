// The main of the dialogs layer's test programs: starts the layers up to
// this one, lowest first, then runs the tests under the GUI harness with a
// plain application object.
#include <wx/app.h>

#include "GuiHarness.hpp"
#include "dialogs/Startup.hpp"

int main(int argc, char** argv) {
    qzgui::startLayersThroughDialogs();
    return qztest::RunGuiTests(argc, argv, new wxApp);
}
