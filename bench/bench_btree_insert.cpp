// Editing a B-tree sequence in place beside std::vector on the same data:
// insertion at random positions and removal of runs at random positions, in
// sequences of 1,000 to 100,000 elements.  "ratio" is the tree's time over
// the vector's (below 1: faster).  The tree's cost grows with the logarithm
// of the length, the vector's with the length, so the ratio falls as the
// sequences grow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "bench_util.hpp"

namespace {

using namespace qzrt;
using Root = _eNodeHndl<int>;

constexpr int kInserts = 1000;   // insertions per pass
constexpr int kRun = 100;        // elements per removed run

// A sequence of n elements grown by in-place appends, as collections grow.
Root build(int n) {
    return benchutil::buildTree<int>(0, n, [](long i) { return static_cast<int>(i); });
}

// Positions for one pass, the same for tree and vector.
std::vector<int> insertPositions(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> at;
    for (int k = 0; k < kInserts; ++k) at.push_back(std::uniform_int_distribution<int>(0, n + k)(rng));
    return at;
}

int removals(int n) { return std::max(1, std::min(100, n / (2 * kRun))); }

std::vector<int> removeStarts(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> at;
    for (int k = 0; k < removals(n); ++k)
        at.push_back(std::uniform_int_distribution<int>(0, n - (k + 1) * kRun)(rng));
    return at;
}

using benchutil::Clock;
using benchutil::secondsSince;

void report(benchmark::State& state, double tree, double vec, double ops) {
    state.counters["ratio"] = vec > 0 ? tree / vec : 0;
    state.counters["tree_ns"] = ops > 0 ? tree * 1e9 / ops : 0;
    state.counters["vector_ns"] = ops > 0 ? vec * 1e9 / ops : 0;
}

// One pass per iteration on a fresh tree and vector of state.range(0)
// elements: positions(n, seed) gives the pass's positions, the same for
// both; edit(root, at) and editVector(v, at) are timed, opsPerPass edits
// each.
template <class Positions, class TreeEdit, class VectorEdit>
void timeEdits(benchmark::State& state, int opsPerPass, Positions positions, TreeEdit edit,
               VectorEdit editVector) {
    const int n = static_cast<int>(state.range(0));
    double tree = 0, vec = 0;
    unsigned seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<int> at = positions(n, seed++);
        Root root = build(n);
        std::vector<int> v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) v[i] = i;
        state.ResumeTiming();

        auto t = Clock::now();
        edit(root, at);
        tree += secondsSince(t);
        t = Clock::now();
        editVector(v, at);
        vec += secondsSince(t);
        benchmark::DoNotOptimize(root.get());
        benchmark::DoNotOptimize(v.data());

        state.PauseTiming();
        root = nullptr;
        state.ResumeTiming();
    }
    report(state, tree, vec, static_cast<double>(state.iterations()) * opsPerPass);
}

void BM_InsertRandom(benchmark::State& state) {
    timeEdits(
        state, kInserts, insertPositions,
        [](Root& root, const std::vector<int>& at) {
            for (int k = 0; k < kInserts; ++k) _eRootInsert(root, at[k], -k);
        },
        [](std::vector<int>& v, const std::vector<int>& at) {
            for (int k = 0; k < kInserts; ++k) v.insert(v.begin() + at[k], -k);
        });
}
BENCHMARK(BM_InsertRandom)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RemoveRuns(benchmark::State& state) {
    const int r = removals(static_cast<int>(state.range(0)));
    timeEdits(
        state, r, removeStarts,
        [r](Root& root, const std::vector<int>& at) {
            for (int k = 0; k < r; ++k) _eRootRemove(root, at[k], kRun);
        },
        [r](std::vector<int>& v, const std::vector<int>& at) {
            for (int k = 0; k < r; ++k) v.erase(v.begin() + at[k], v.begin() + at[k] + kRun);
        });
}
BENCHMARK(BM_RemoveRuns)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHUTIL_MAIN_KEEPING_FREED_MEMORY();
