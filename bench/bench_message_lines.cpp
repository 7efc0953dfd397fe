// The job runner's intake of tool output: for every line a CompilerErrorInfo
// is made and asked for the message's own location, as the Results window
// does while a job runs; beside it PCRE2 matches the same pattern over the
// same lines.  Reports "lines_per_second" (the Results window needs at least
// 50,000), ns per line of each side and "ratio" (ours over PCRE2's).
//
// PCRE2 is loaded at run time (libpcre2-32); without it, or without its
// header at build time, only the product's side runs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#if __has_include(<pcre2.h>)
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>
#define QZ_BENCH_PCRE2 1
#else
#define QZ_BENCH_PCRE2 0
#endif

#include <string>
#include <vector>

#include "../tests/regex/pcre_translate.hpp"
#include "../tests/regex/regex_lines.hpp"
#include "bench_model_main.hpp"
#include "bench_util.hpp"
#include "model/JobMessages.hpp"

namespace {

using namespace qzrt;
using benchutil::Clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kLines = 5000;
#else
constexpr int kLines = 100000;
#endif

struct Line {
    std::wstring flat;
    _eSeq<wchar_t> text;
};

// The regular-expression benchmark's lines (same generator, same seed).
const std::vector<Line>& outputLines() {
    static const std::vector<Line> lines = [] {
        std::vector<Line> out;
        qztest::OutputLineMaker maker(20261217u);
        for (int i = 0; i < kLines; ++i) {
            const std::wstring s = maker.line();
            out.push_back(Line{s, _eSeq<wchar_t>::fromLiteral(static_cast<int>(s.size()), s.data())});
        }
        return out;
    }();
    return lines;
}

#if QZ_BENCH_PCRE2
// The PCRE2 side: the error-location pattern translated, anchored, "." over
// line ends, "$" at the very end.
struct PcreSide {
    decltype(&pcre2_compile_32) compile = nullptr;
    decltype(&pcre2_match_data_create_from_pattern_32) matchData = nullptr;
    decltype(&pcre2_match_32) match = nullptr;
    decltype(&pcre2_match_data_free_32) freeMatchData = nullptr;
    decltype(&pcre2_code_free_32) freeCode = nullptr;
    pcre2_code_32* code = nullptr;
    pcre2_match_data_32* data = nullptr;

    PcreSide() {
        void* lib = dlopen("libpcre2-32.so.0", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) return;
        compile = reinterpret_cast<decltype(compile)>(dlsym(lib, "pcre2_compile_32"));
        matchData = reinterpret_cast<decltype(matchData)>(dlsym(lib, "pcre2_match_data_create_from_pattern_32"));
        match = reinterpret_cast<decltype(match)>(dlsym(lib, "pcre2_match_32"));
        freeMatchData = reinterpret_cast<decltype(freeMatchData)>(dlsym(lib, "pcre2_match_data_free_32"));
        freeCode = reinterpret_cast<decltype(freeCode)>(dlsym(lib, "pcre2_code_free_32"));
        if (!(compile && matchData && match && freeMatchData && freeCode)) return;
        const _eSeq<wchar_t> pattern = compilerMessagePattern(CompilerErrorInfoType::errorLoc);
        std::wstring flat;
        for (int i = 0; i < pattern.size(); ++i) flat.push_back(pattern.at(i));
        const std::wstring translated = qztest::toPcre(flat);
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = compile(reinterpret_cast<PCRE2_SPTR32>(translated.data()), translated.size(),
                       PCRE2_ANCHORED | PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
        if (code != nullptr) data = matchData(code, nullptr);
    }
    ~PcreSide() {
        if (data != nullptr) freeMatchData(data);
        if (code != nullptr) freeCode(code);
    }
    bool ok() const { return data != nullptr; }
    bool matches(const std::wstring& line) const {
        return match(code, reinterpret_cast<PCRE2_SPTR32>(line.data()), line.size(), 0, 0, data, nullptr) > 0;
    }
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
