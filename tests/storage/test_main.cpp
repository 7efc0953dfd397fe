// The main of the storage layer's test programs: starts the layers up to this
// one, lowest first, then runs the tests.
#include <gtest/gtest.h>

#include "storage/Startup.hpp"

int main(int argc, char** argv) {
    qzrt::startLayersThroughStorage();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
