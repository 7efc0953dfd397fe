// The main of the project-model layer's test programs: starts the layers up
// to this one, lowest first, then runs the tests.
#include <gtest/gtest.h>

#include "cpp/Startup.hpp"
#include "model/Startup.hpp"
#include "os/Startup.hpp"
#include "regex/Startup.hpp"
#include "storage/Startup.hpp"

int main(int argc, char** argv) {
    qzrt::startRuntime();
    qzrt::startOsLib();
    qzrt::startStorage();
    qzrt::startRegex();
    qzrt::startModel();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
