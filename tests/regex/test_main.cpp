// The main of the regular-expression layer's test programs: starts the layers
// up to this one, lowest first, then runs the tests.
#include <gtest/gtest.h>

#include "regex/Startup.hpp"

int main(int argc, char** argv) {
    qzrt::startLayersThroughRegex();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
