// Native services of the runtime that the operating-system library passes
// on: the allocator's statistics, the text-building helper of the runtime
// exceptions and the profiler's start and report.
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

}  // namespace qzrt
