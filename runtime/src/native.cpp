/*
 * Holds process-wide debug switches and one integer value, without locking. An ordinal beyond the
 * last switch is ignored when set and reads as off.
 */
#include "cpp/Native.hpp"

namespace qzrt {
namespace {

struct DebugSettings {
    bool switches[debugSwitchCount];
    int value;
};

DebugSettings debug = {{true, true, true, true, true, true, true, true, true, true, true}, 1};

}  // namespace

void setDebugSwitch(unsigned ordinal, bool on) noexcept {
    if (ordinal < debugSwitchCount) debug.switches[ordinal] = on;
}

bool debugSwitchIsOn(unsigned ordinal) noexcept {
    return ordinal < debugSwitchCount && debug.switches[ordinal];
}

void setDebugValue(int value) noexcept { debug.value = value; }

int debugValue() noexcept { return debug.value; }

}  // namespace qzrt
