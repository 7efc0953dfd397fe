// The job runner's intake of tool output: for every line a CompilerErrorInfo
// is made and asked for the message's own location, as the Results window
// does while a job runs; beside it PCRE2 matches the same pattern over the
// same lines.  Reports "lines_per_second" (the Results window needs at least
// 50,000), ns per line of each side and "ratio" (ours over PCRE2's).
//
// PCRE2 is loaded at run time (libpcre2-32); without it, or without its
// header at build time, only the product's side runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_model_main.hpp"
#include "bench_pcre.hpp"
#include "bench_util.hpp"
#include "model/JobMessages.hpp"

namespace {

using namespace qzrt;
using benchutil::Clock;

using benchpcre::Line;
using benchpcre::outputLines;

#if QZ_BENCH_PCRE2
// The PCRE2 side: the error-location pattern.
struct PcreSide {
    benchpcre::PcrePattern pattern;

    PcreSide() {
        const _eSeq<wchar_t> text = compilerMessagePattern(CompilerErrorInfoType::errorLoc);
        std::wstring flat;
        for (int i = 0; i < text.size(); ++i) flat.push_back(text.at(i));
        pattern.compile(flat, false);
    }
    ~PcreSide() { pattern.release(); }
    bool ok() const { return pattern.ok(); }
    bool matches(const std::wstring& line) const { return pattern.match(line) > 0; }
};
#endif

void BM_MessageLineIntake(benchmark::State& state) {
    const std::vector<Line>& lines = outputLines();
#if QZ_BENCH_PCRE2
    const PcreSide pcre;
#endif
    double ours = 0;
    double reference = 0;
    long ourLinks = 0;
    long pcreLinks = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        for (const Line& line : lines) {
            CompilerErrorInfo info(line.text);
            ourLinks += info.parseErrorLine(CompilerErrorInfoType::errorLoc) ? 1 : 0;
        }
        ours += benchutil::secondsSince(t);
#if QZ_BENCH_PCRE2
        if (!pcre.ok()) continue;
        t = Clock::now();
        for (const Line& line : lines) pcreLinks += pcre.matches(line.flat) ? 1 : 0;
        reference += benchutil::secondsSince(t);
#endif
    }
    const double runs = static_cast<double>(state.iterations()) * static_cast<double>(lines.size());
    state.counters["lines_per_second"] = ours > 0 ? runs / ours : 0;
    state.counters["ns_per_line"] = runs > 0 ? ours * 1e9 / runs : 0;
    state.counters["pcre_ns_per_line"] = runs > 0 ? reference * 1e9 / runs : 0;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    state.counters["links_differ"] = reference > 0 ? static_cast<double>(ourLinks != pcreLinks) : 0;
}
BENCHMARK(BM_MessageLineIntake)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runModelBenchmarks(argc, argv); }
