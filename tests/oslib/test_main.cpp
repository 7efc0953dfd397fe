// The main of the OS library's test programs: starts the layers up to this
// one, lowest first, then runs the tests.
#include <gtest/gtest.h>

#include "os/Startup.hpp"

int main(int argc, char** argv) {
    qzrt::startLayersThroughOsLib();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
