// The main of the top GUI layer's test programs: starts every layer, lowest
// first, then runs the tests under the GUI harness with the program's own
// application object (tests build frames themselves or call OnInit).
#include "GuiHarness.hpp"
#include "cpp/Startup.hpp"
#include "gui/QzGuiApp.hpp"
#include "dialogs/Startup.hpp"
#include "editor/Startup.hpp"
#include "gui/Startup.hpp"
#include "gui_base/Startup.hpp"
#include "model/Startup.hpp"
#include "os/Startup.hpp"
#include "regex/Startup.hpp"
#include "storage/Startup.hpp"
#include "umlimport/Startup.hpp"
#include "xml/Startup.hpp"

int main(int argc, char** argv) {
    qzrt::startRuntime();
    qzrt::startOsLib();
    qzrt::startStorage();
    qzrt::startRegex();
    qzrt::startModel();
    qzrt::startXml();
    qzuml::startUmlImport();
    qzgui::startGuiBase();
    qzgui::startEditor();
    qzgui::startDialogs();
    qzgui::startGui();
    return qztest::RunGuiTests(argc, argv, static_cast<wxApp*>(CreateQzGuiApp()));
}
