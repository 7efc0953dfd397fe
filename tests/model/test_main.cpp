// The main of the project-model layer's test programs: starts the layers up
// to this one, lowest first, then runs the tests.
#include <gtest/gtest.h>

#include "model/Startup.hpp"

int main(int argc, char** argv) {
    qzrt::startLayersThroughModel();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
