// Section profiling.
//
// A section is a static record with a name, a source file and a line and two
// time accumulators; a call frame is kept by running code while it executes a
// section and is linked into the call-frame chain (innermost first).  Time is
// read from the processor's time-stamp counter.  While profiling is on,
// leaving a frame adds its elapsed time to its section's inclusive total and
// the part not spent in called frames to the section's own total.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace qzrt {

class _eCallFrame;

class _eProfileSection {
public:
    // Registers the section at the head of the section list.  Sections have
    // static storage and are never removed.
    _eProfileSection(const wchar_t* name, const wchar_t* fileName, std::int32_t line) noexcept;
    _eProfileSection(const _eProfileSection&) = delete;
    _eProfileSection& operator=(const _eProfileSection&) = delete;

    // "name (fileName, line N)", for the exception snapshot.  A null name or
    // file name reads as "".
    std::unique_ptr<wchar_t[]> frameText() const;

    // Writes the section's report line: with a = totalTicks / unit and
    // b = selfTicks / unit (hundredths of a percent when unit is the profiled
    // time / 10000), "%-32.32ls %3d.%02d %3d.%02d  %ls(%d)\n".  When a is 0
    // nothing is written and the result is 1; otherwise the result of the
    // write (characters written, or negative on failure).  unit must be > 0.
    int writeReportLine(std::FILE* out, std::int64_t unit) const;

    std::int64_t totalTicks = 0;  // inclusive: callees included
    std::int64_t selfTicks = 0;   // own time: callees excluded
    _eProfileSection* next;       // section registered before this one
    const wchar_t* name;
    const wchar_t* fileName;      // may be null
    std::int32_t line;
};

class _eCallFrame {
public:
    _eCallFrame(_eProfileSection* section, _eCallFrame* caller) noexcept
        : section(section), caller(caller) {}

    // Starts timing at counter value `ticks` (or now).
    void enterAt(std::uint64_t ticks) noexcept;
    void enter() noexcept;
    // Stops timing at counter value `ticks` (or now), books the time and
    // returns the caller.  Neither links nor unlinks the frame.
    _eCallFrame* exitAt(std::uint64_t ticks) noexcept;
    _eCallFrame* exit() noexcept;

    std::uint64_t startTicks = 0;
    std::int64_t savedTotal = 0;
    std::int64_t calleeTicks = 0;
    _eProfileSection* section;
    _eCallFrame* caller;
};

// The innermost open frame, null when none is open.
_eCallFrame*& callFrameChain() noexcept;
// The newest registered section; the list goes on through `next`.
_eProfileSection* profileSections() noexcept;
// The runtime's built-in section "bld".
_eProfileSection& builtInProfileSection() noexcept;

// The time-stamp counter, read after a serialising instruction.
std::uint64_t readTicks() noexcept;

// Switches profiling on; restarts every open frame at the same counter value.
// Does nothing when profiling is already on.
void startProfiling() noexcept;
void startProfilingAt(std::uint64_t ticks) noexcept;
// Switches profiling off, booking the time of every open frame up to now and
// adding the elapsed time to the profiled total.  Nothing when it is off.
void stopProfiling() noexcept;
void stopProfilingAt(std::uint64_t ticks) noexcept;

bool profilingIsOn() noexcept;
// Total ticks of all profiled periods.
std::int64_t profiledTicks() noexcept;

// Stops profiling and writes the report: one line per section with a share
// of at least 0.01 %, or a single "Unable to profile" line when 9999 ticks or
// fewer were profiled.  Returns 0, or 7 when a write failed.
int writeProfileReport(std::FILE* out);

// Switches profiling off without booking and sets the profiled total and
// every section's accumulators to 0 (tests).
void resetProfiler() noexcept;

}  // namespace qzrt
