/*
 * Measures the ticks spent in named sections and writes them as a percentage report. Each section
 * links itself into a global list, and call frames form a chain from callee to caller. Leaving a
 * frame books its elapsed time to its section and to the caller's callee time, so self time
 * excludes callees. Starting resets the frames already on the chain and stopping books them, so
 * only time inside the profiled span counts. The state is one global without locking.
 */
#include "cpp/Profile.hpp"

#include <cwchar>
#include <string>
#include <vector>

#include "cpp/Except.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#else
#include <chrono>
#endif

namespace qzrt {
namespace {

// `startTicks` has meaning only while `on` is set; `profiled` adds up over successive start and
// stop pairs until resetProfiler.
struct ProfilerState {
    _eCallFrame* chain;
    _eProfileSection* sections;
    bool on;
    std::uint64_t startTicks;
    std::int64_t profiled;
};

// Constant-initialised: sections register from static initialisers in any order.
ProfilerState profiler = {nullptr, nullptr, false, 0, 0};

const wchar_t* orEmpty(const wchar_t* text) { return text ? text : L""; }

// Books a frame's time up to counter value t: steps 1 to 4 of leaving it.
void book(_eCallFrame& frame, std::uint64_t t) noexcept {
    // Wrap-around arithmetic: the counter difference is taken as signed.
    const std::uint64_t elapsed = t - frame.startTicks;
    _eProfileSection& s = *frame.section;
    // The total is set from the value saved on entry, not added to, so recursion is not counted
    // twice. If a section runs from 0 to 100 and calls itself from 10 to 30, the inner frame sets
    // 20 and the outer then overwrites it with 100.
    s.totalTicks = static_cast<std::int64_t>(static_cast<std::uint64_t>(frame.savedTotal) + elapsed);
    if (frame.caller)
        frame.caller->calleeTicks =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(frame.caller->calleeTicks) + elapsed);
    // Self time can simply accumulate, since callee time is taken out: the same example adds 20
    // for the inner frame and 80 for the outer.
    s.selfTicks = static_cast<std::int64_t>(static_cast<std::uint64_t>(s.selfTicks) + elapsed -
                                            static_cast<std::uint64_t>(frame.calleeTicks));
}

// Writes a wide text in the stream's orientation: wide streams take it as is,
// others (byte-oriented or not yet used) in the current locale's multibyte
// form.  Returns the characters written, or -1 on failure.
int writeText(std::FILE* out, const std::wstring& text) {
    // A mode of 0 only asks for the orientation and does not set it.
    if (std::fwide(out, 0) > 0) return std::fputws(text.c_str(), out) < 0 ? -1 : static_cast<int>(text.size());
    std::mbstate_t state{};
    const wchar_t* src = text.c_str();
    // The first pass only counts the bytes, without the terminator, and finds characters the
    // locale cannot express before anything is written.
    const std::size_t bytes = std::wcsrtombs(nullptr, &src, 0, &state);
    if (bytes == static_cast<std::size_t>(-1)) return -1;
    std::string converted(bytes, '\0');
    src = text.c_str();
    state = std::mbstate_t{};
    std::wcsrtombs(&converted[0], &src, bytes, &state);
    if (std::fwrite(converted.data(), 1, bytes, out) != bytes) return -1;
    return static_cast<int>(text.size());
}

// swprintf into a buffer of `room` characters (enough by construction).
template <class... Args>
std::wstring format(std::size_t room, const wchar_t* pattern, Args... args) {
    std::vector<wchar_t> buffer(room);
    const int n = std::swprintf(buffer.data(), room, pattern, args...);
    // A failed conversion becomes an empty string, which writeReportLine takes as an error.
    return n < 0 ? std::wstring() : std::wstring(buffer.data(), static_cast<std::size_t>(n));
}

struct BuiltInSection {
    _eProfileSection section{L"bld", nullptr, 0};
};

// Registered by this file's static initialiser.
BuiltInSection builtIn;

}  // namespace

_eProfileSection::_eProfileSection(const wchar_t* name, const wchar_t* fileName, std::int32_t line) noexcept
    : next(profiler.sections), name(name), fileName(fileName), line(line) {
    // The list keeps a raw pointer to the section; `next` has already taken the old head, so walks
    // go from newest to oldest.
    profiler.sections = this;
}

std::unique_ptr<wchar_t[]> _eProfileSection::frameText() const {
    const wchar_t* n = orEmpty(name);
    const wchar_t* f = orEmpty(fileName);
    // The 34 extra characters cover the fixed text, up to ten digits of line number and the
    // terminator.
    const std::size_t room = std::wcslen(n) + std::wcslen(f) + 34;
    std::unique_ptr<wchar_t[]> text(new wchar_t[room]);
    std::swprintf(text.get(), room, L"%ls (%ls, line %u)", n, f, static_cast<unsigned>(line));
    return text;
}

int _eProfileSection::writeReportLine(std::FILE* out, std::int64_t unit) const {
    // The unit is a divisor below, so zero must not get through.
    if (unit <= 0) throw _xNoChoice(L"profile.cpp", __LINE__);
    // The unit is a ten-thousandth of the profiled time, so the quotients are hundredths of a
    // percent: 1234 prints as 12.34.
    const std::uint32_t a = static_cast<std::uint32_t>(totalTicks / unit);
    const std::uint32_t b = static_cast<std::uint32_t>(selfTicks / unit);
    // A section below 0.01 percent is left out; the positive result keeps the caller from taking
    // this as a write error.
    if (a == 0) return 1;
    const wchar_t* f = orEmpty(fileName);
    const std::wstring line_ =
        format(std::wcslen(f) + 128, L"%-32.32ls %3d.%02d %3d.%02d  %ls(%d)\n", orEmpty(name),
               static_cast<int>(a / 100), static_cast<int>(a % 100), static_cast<int>(b / 100),
               static_cast<int>(b % 100), f, static_cast<int>(line));
    if (line_.empty()) return -1;
    return writeText(out, line_);
}

void _eCallFrame::enterAt(std::uint64_t ticks) noexcept {
    startTicks = ticks;
    savedTotal = section->totalTicks;
    calleeTicks = 0;
}

void _eCallFrame::enter() noexcept { enterAt(readTicks()); }

// Returns the caller but leaves the chain itself unchanged.
_eCallFrame* _eCallFrame::exitAt(std::uint64_t ticks) noexcept {
    book(*this, ticks);
    return caller;
}

_eCallFrame* _eCallFrame::exit() noexcept { return exitAt(readTicks()); }

_eCallFrame*& callFrameChain() noexcept { return profiler.chain; }

_eProfileSection* profileSections() noexcept { return profiler.sections; }

_eProfileSection& builtInProfileSection() noexcept { return builtIn.section; }

std::uint64_t readTicks() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    __cpuid(0, a, b, c, d);  // serialising: earlier instructions complete first
    return __rdtsc();
#else
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

void startProfilingAt(std::uint64_t ticks) noexcept {
    if (profiler.on) return;
    // Frames entered before profiling began restart at this tick, so their earlier time is not
    // counted.
    for (_eCallFrame* f = profiler.chain; f; f = f->caller) f->enterAt(ticks);
    profiler.on = true;
    profiler.startTicks = ticks;
}

void startProfiling() noexcept {
    if (profiler.on) return;
    startProfilingAt(readTicks());
}

void stopProfilingAt(std::uint64_t ticks) noexcept {
    if (!profiler.on) return;
    // The walk goes from the innermost frame outwards, so each frame's callee time is complete
    // before its own self time is worked out.
    for (_eCallFrame* f = profiler.chain; f; f = f->caller) book(*f, ticks);
    profiler.profiled = static_cast<std::int64_t>(static_cast<std::uint64_t>(profiler.profiled) +
                                                  (ticks - profiler.startTicks));
    profiler.on = false;
}

void stopProfiling() noexcept {
    if (!profiler.on) return;
    stopProfilingAt(readTicks());
}

bool profilingIsOn() noexcept { return profiler.on; }

std::int64_t profiledTicks() noexcept { return profiler.profiled; }

int writeProfileReport(std::FILE* out) {
    constexpr int writeError = 7;
    stopProfiling();
    const std::int64_t total = profiler.profiled;
    // Below 10000 ticks the scale would come out as 0, which writeReportLine refuses.
    if (total <= 9999) {
        const std::wstring text = format(128, L"Unable to profile (total profiling time of %d is too low)\n",
                                         static_cast<int>(static_cast<std::uint32_t>(total)));
        return writeText(out, text) > 0 ? 0 : writeError;
    }
    const std::int64_t scale = total / 10000;
    for (const _eProfileSection* s = profiler.sections; s; s = s->next)
        if (s->writeReportLine(out, scale) <= 0) return writeError;
    return 0;
}

// Drops a running measurement without booking it; sections stay registered and the frame chain is
// untouched.
void resetProfiler() noexcept {
    profiler.on = false;
    profiler.profiled = 0;
    profiler.startTicks = 0;
    for (_eProfileSection* s = profiler.sections; s; s = s->next) s->totalTicks = s->selfTicks = 0;
}

}  // namespace qzrt
