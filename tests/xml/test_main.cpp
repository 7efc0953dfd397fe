// The main of the XML layer's test programs: starts the layers up to this
// one, lowest first, then runs the tests.
#include <gtest/gtest.h>

#include "xml/Startup.hpp"

int main(int argc, char** argv) {
    qzrt::startLayersThroughXml();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
