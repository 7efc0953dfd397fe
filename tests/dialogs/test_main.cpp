// The main of the dialogs layer's test programs: starts the layers up to
// this one, lowest first, then runs the tests under the GUI harness with a
// plain application object.
#include <wx/app.h>

#include "GuiHarness.hpp"
#include "cpp/Startup.hpp"
#include "dialogs/Startup.hpp"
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
    qzgui::startDialogs();
    return qztest::RunGuiTests(argc, argv, new wxApp);
}
