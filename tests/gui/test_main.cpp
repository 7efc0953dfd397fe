// The main of the top GUI layer's test programs: starts every layer, lowest
// first, then runs the tests under the GUI harness with the program's own
// application object (tests build frames themselves or call OnInit).
#include "GuiHarness.hpp"
#include "gui/QzGuiApp.hpp"
#include "gui/Startup.hpp"

int main(int argc, char** argv) {
    qzgui::startLayersThroughGui();
    return qztest::RunGuiTests(argc, argv, static_cast<wxApp*>(CreateQzGuiApp()));
}
