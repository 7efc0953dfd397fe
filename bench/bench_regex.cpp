// The regular-expression engine beside PCRE2 on the same data.  Each
// benchmark runs both sides in turn and reports "ratio": the engine's time
// over PCRE2's (below 1: faster), ns per line of each, and PCRE2's
// match-limit errors as "pcre_limit_errors".  PCRE2 gets the dialect
// translated, anchored, with "." taking line ends and "$" the very end.
//
//   ClassifyLines/interp|jit  generated tool output lines (message lines with
//                             each kind of location, progress lines), each
//                             matched with the error-location pattern
//   ClickedLines/interp|jit   the same lines, each matched with all four
//                             message-line patterns
//   HostileLine/<kind>        one 10,000-character hostile line per
//                             message-line pattern (PCRE2 interpreter)
//
// PCRE2 is loaded at run time (libpcre2-32); without it, or without its
// header at build time, only the engine runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_pcre.hpp"
#include "bench_util.hpp"
#include "regex/Regex.hpp"
#include "regex/Startup.hpp"

namespace {

using namespace qzrt;
using benchutil::Clock;

using benchpcre::kLines;
using benchpcre::Line;
using benchpcre::makeLine;
using benchpcre::outputLines;
constexpr int kHostileLength = 10000;

// The layers start lowest first, once.
void startLayers() {
    static const bool started = (startLayersThroughRegex(), true);
    (void)started;
}

#if QZ_BENCH_PCRE2

using benchpcre::Pcre;

// One pattern on both sides; `release` frees the PCRE2 side.
struct Compiled {
    _eHndl<RegularExpression> engine;
    benchpcre::PcrePattern pcre;

    void release() { pcre.release(); }
};

Compiled compileBoth(const std::wstring& pattern, bool jit) {
    Compiled c;
    c.engine = compileRegex(_eSeq<wchar_t>::fromLiteral(static_cast<int>(pattern.size()), pattern.data()));
    c.pcre.compile(pattern, jit);
    return c;
}

// Times the engine and PCRE2 over the lines with the patterns.
void runLines(benchmark::State& state, const std::vector<std::size_t>& kinds) {
    startLayers();
    const bool jit = state.range(0) != 0;
    std::vector<Compiled> patterns;
    for (std::size_t k : kinds) patterns.push_back(compileBoth(qztest::systemPatterns()[k], jit));
    const std::vector<Line>& lines = outputLines();
    const Pcre& p = Pcre::get();
    double engine = 0;
    double reference = 0;
    long limitErrors = 0;
    long engineMatches = 0;
    long pcreMatches = 0;
    resetRegexStepCount();
    for (auto _ : state) {
        auto t = Clock::now();
        for (const Line& line : lines)
            for (const Compiled& c : patterns) engineMatches += c.engine->matchCaptures(line.text) ? 1 : 0;
        engine += benchutil::secondsSince(t);
        if (!p.ok) continue;
        t = Clock::now();
        for (const Line& line : lines) {
            for (const Compiled& c : patterns) {
                if (!c.pcre.ok()) continue;
                const int rc = c.pcre.match(line.flat);
                if (rc > 0) ++pcreMatches;
                if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT) ++limitErrors;
            }
        }
        reference += benchutil::secondsSince(t);
    }
    for (Compiled& c : patterns) c.release();
    const double runs = static_cast<double>(state.iterations()) * static_cast<double>(lines.size());
    state.counters["engine_ns_per_line"] = runs > 0 ? engine * 1e9 / runs : 0;
    state.counters["engine_steps_per_line"] = runs > 0 ? static_cast<double>(regexStepCount()) / runs : 0;
    state.counters["pcre_ns_per_line"] = runs > 0 ? reference * 1e9 / runs : 0;
    state.counters["ratio"] = reference > 0 ? engine / reference : 0;
    state.counters["pcre_limit_errors"] = static_cast<double>(limitErrors);
    state.counters["matches_differ"] = p.ok ? static_cast<double>(engineMatches != pcreMatches) : 0;
}

void BM_ClassifyLines(benchmark::State& state) { runLines(state, {0}); }
BENCHMARK(BM_ClassifyLines)->Arg(0)->Arg(1)->ArgName("jit")->Unit(benchmark::kMillisecond);

void BM_ClickedLines(benchmark::State& state) { runLines(state, {0, 1, 2, 3}); }
BENCHMARK(BM_ClickedLines)->Arg(0)->Arg(1)->ArgName("jit")->Unit(benchmark::kMillisecond);

void BM_HostileLine(benchmark::State& state) {
    startLayers();
    const auto kind = static_cast<std::size_t>(state.range(0));
    Compiled c = compileBoth(qztest::systemPatterns()[kind], false);
    const Line line = makeLine(qztest::hostileLine(static_cast<int>(kind), kHostileLength));
    const Pcre& p = Pcre::get();
    double engine = 0;
    double reference = 0;
    long limitErrors = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        benchmark::DoNotOptimize(c.engine->matchCaptures(line.text));
        engine += benchutil::secondsSince(t);
        if (!p.ok || !c.pcre.ok()) continue;
        t = Clock::now();
        const int rc = c.pcre.match(line.flat);
        reference += benchutil::secondsSince(t);
        if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT) ++limitErrors;
    }
    c.release();
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = n > 0 ? engine * 1e3 / n : 0;
    state.counters["pcre_ms"] = n > 0 ? reference * 1e3 / n : 0;
    state.counters["ratio"] = reference > 0 ? engine / reference : 0;
    state.counters["pcre_limit_errors"] = static_cast<double>(limitErrors);
}
BENCHMARK(BM_HostileLine)->DenseRange(0, 3)->ArgName("kind")->Unit(benchmark::kMillisecond);

#else  // no PCRE2 header: the engine alone

void BM_EngineLines(benchmark::State& state) {
    startLayers();
    const std::wstring& pattern = qztest::systemPatterns()[0];
    const _eHndl<RegularExpression> re =
        compileRegex(_eSeq<wchar_t>::fromLiteral(static_cast<int>(pattern.size()), pattern.data()));
    std::vector<_eSeq<wchar_t>> lines;
    qztest::OutputLineMaker maker(20261217u);
    for (int i = 0; i < kLines; ++i) {
        const std::wstring line = maker.line();
        lines.push_back(_eSeq<wchar_t>::fromLiteral(static_cast<int>(line.size()), line.data()));
    }
    for (auto _ : state)
        for (const _eSeq<wchar_t>& line : lines) benchmark::DoNotOptimize(re->matchCaptures(line));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(lines.size()));
}
BENCHMARK(BM_EngineLines)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

BENCHMARK_MAIN();
