// The main of the editor layer's test programs: starts the layers up to this
// one, lowest first, then runs the tests under the GUI harness with a plain
// application object.
#include <wx/app.h>

#include "GuiHarness.hpp"
#include "editor/Startup.hpp"

int main(int argc, char** argv) {
    qzgui::startLayersThroughEditor();
    return qztest::RunGuiTests(argc, argv, new wxApp);
}
