// The main of the UML importer's test programs: starts the layers up to this
// one, lowest first, then runs the tests.
#include <gtest/gtest.h>

#include "umlimport/Startup.hpp"

int main(int argc, char** argv) {
    qzuml::startLayersThroughUmlImport();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
