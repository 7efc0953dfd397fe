// The main of the UML importer's test programs: starts the layers up to this
// one, lowest first, then runs the tests.
#include <gtest/gtest.h>

#include "cpp/Startup.hpp"
#include "os/Startup.hpp"
#include "storage/Startup.hpp"
#include "umlimport/Startup.hpp"
#include "xml/Startup.hpp"

int main(int argc, char** argv) {
    qzrt::startRuntime();
    qzrt::startOsLib();
    qzrt::startStorage();
    qzrt::startXml();
    qzuml::startUmlImport();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
