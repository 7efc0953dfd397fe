// The main of the runtime's test programs: starts the layer, then runs the
// tests.
#include <gtest/gtest.h>

#include "cpp/Startup.hpp"

int main(int argc, char** argv) {
    qzrt::startLayersThroughRuntime();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
