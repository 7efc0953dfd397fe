// Native services of the runtime that the operating-system library passes
// on: the allocator's statistics, the switches of the run-time checks, the
// text-building helper of the runtime exceptions and the profiler's start and
// report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpp/Alloc.hpp"
#include "cpp/Profile.hpp"

namespace qzrt {

// Appends `text` (null reads as "") at `cursor` and NUL-terminates it.
// `remaining` counts the places left in the buffer, the terminating NUL's
// place included: at most remaining - 1 characters are copied.  Afterwards
// the cursor stands on the NUL and `remaining` counts the places from there
// (at least 1, unless it was 0, when nothing at all is written).
void copyWideToBuffer(wchar_t*& cursor, const wchar_t* text, std::size_t& remaining) noexcept;

// Switches of the run-time checks of generated code, one per check kind
// (ordinals 0 to 10), all on at start; an ordinal above 10 changes nothing
// and reads as off.  Beside them one integer setting, 1 at start.
constexpr unsigned debugSwitchCount = 11;
void setDebugSwitch(unsigned ordinal, bool on) noexcept;
inline void enableDebugSwitch(unsigned ordinal) noexcept { setDebugSwitch(ordinal, true); }
inline void disableDebugSwitch(unsigned ordinal) noexcept { setDebugSwitch(ordinal, false); }
bool debugSwitchIsOn(unsigned ordinal) noexcept;
void setDebugValue(int value) noexcept;
int debugValue() noexcept;

}  // namespace qzrt
