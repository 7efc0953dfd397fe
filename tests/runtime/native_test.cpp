#include <gtest/gtest.h>

#include <cstdlib>

#include "cpp/Native.hpp"
#include "support.hpp"

using namespace qzrt;

namespace {

TEST(DebugSwitches, AllOnAtStartAndSetOneByOne) {
    for (unsigned i = 0; i < debugSwitchCount; ++i) EXPECT_TRUE(debugSwitchIsOn(i)) << i;
    EXPECT_EQ(debugValue(), 1);

    disableDebugSwitch(3);
    setDebugSwitch(10, false);
    setDebugSwitch(11, false);  // no such check: nothing changes
    for (unsigned i = 0; i < debugSwitchCount; ++i) EXPECT_EQ(debugSwitchIsOn(i), i != 3 && i != 10) << i;
    EXPECT_FALSE(debugSwitchIsOn(11));
    enableDebugSwitch(3);
    enableDebugSwitch(10);
    setDebugValue(-4);
    EXPECT_EQ(debugValue(), -4);
    setDebugValue(1);
}

// Statics made on first use are released at exit while pooling is still on;
// pooling goes off after them.
TEST(AllocatorLifecycle, StaticsMadeOnFirstUseAreReleasedBeforePoolingGoesOff) {
    EXPECT_EXIT(
        {
            struct Holder {
                void* block = _eAllocate(48);
                ~Holder() {
                    if (!poolingIsOn()) std::_Exit(3);
                    _eDeallocate(block, 48);
                }
            };
            static Holder holder;
            if (!poolingIsOn()) std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
