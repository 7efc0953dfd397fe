// Allocating and freeing blocks of 8 to 1024 bytes through the runtime
// allocator, beside malloc/free on the same pattern.  The pattern keeps 256
// blocks alive: each step frees the oldest and allocates a new one with the
// next size of a fixed pseudo-random sequence.  "ratio" is the time of the
// runtime allocator over the time of malloc/free (below 1: faster).
//
// Two size patterns: sizes spread evenly over 8 to 1024 bytes (every free
// list in use, so the allocator's trimming rule - all lists emptied when more
// than a quarter of the pooled bytes lie idle - runs often and the blocks it
// gave back are then taken from malloc again), and the few sizes of the
// runtime's own objects (the lists stay stocked: the pooled path alone).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench_util.hpp"
#include "cpp/Alloc.hpp"

namespace {

constexpr std::size_t kLive = 256;
constexpr std::size_t kSteps = 4096;

enum Pattern { kSpread, kFewSizes };

const std::vector<unsigned>& sizes(Pattern pattern) {
    static const std::vector<unsigned> spread = [] {
        std::mt19937 rng(2024);
        std::uniform_int_distribution<unsigned> size(8, 1024);
        std::vector<unsigned> v(kSteps);
        for (unsigned& n : v) n = size(rng);
        return v;
    }();
    // Objects, leaves and item blocks of the collections: a handful of
    // classes, the small ones most often.
    static const std::vector<unsigned> few = [] {
        static const unsigned kinds[] = {16, 24, 32, 40, 48, 64, 72, 136, 264};
        std::mt19937 rng(2024);
        std::geometric_distribution<unsigned> pick(0.3);
        std::vector<unsigned> v(kSteps);
        for (unsigned& n : v) n = kinds[pick(rng) % (sizeof kinds / sizeof kinds[0])];
        return v;
    }();
    return pattern == kSpread ? spread : few;
}

struct Runtime {
    static void* take(unsigned n) { return qzrt::_eAllocate(n); }
    static void give(void* p, unsigned n) { qzrt::_eDeallocate(p, n); }
};

struct System {
    static void* take(unsigned n) { return std::malloc(n); }
    static void give(void* p, unsigned) { std::free(p); }
};

// malloc with the runtime allocator's promise of zeroed bytes.
struct SystemZeroed {
    static void* take(unsigned n) { return std::memset(std::malloc(n), 0, n); }
    static void give(void* p, unsigned) { std::free(p); }
};

// One pass over the size sequence; returns the time it took.
template <class Heap>
double pass(Pattern pattern, std::vector<void*>& live, std::vector<unsigned>& liveSizes) {
    const std::vector<unsigned>& s = sizes(pattern);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kSteps; ++i) {
        const std::size_t slot = i % kLive;
        if (live[slot]) Heap::give(live[slot], liveSizes[slot]);
        live[slot] = Heap::take(s[i]);
        liveSizes[slot] = s[i];
        benchmark::DoNotOptimize(live[slot]);
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

template <class Heap>
void drain(std::vector<void*>& live, std::vector<unsigned>& liveSizes) {
    for (std::size_t slot = 0; slot < kLive; ++slot) {
        if (live[slot]) Heap::give(live[slot], liveSizes[slot]);
        live[slot] = nullptr;
    }
}

template <class Heap>
void BM_AllocFree(benchmark::State& state) {
    const Pattern pattern = static_cast<Pattern>(state.range(0));
    std::vector<void*> live(kLive, nullptr);
    std::vector<unsigned> liveSizes(kLive, 0);
    for (auto _ : state) pass<Heap>(pattern, live, liveSizes);
    drain<Heap>(live, liveSizes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSteps));
}
BENCHMARK_TEMPLATE(BM_AllocFree, Runtime)->Arg(kSpread)->Arg(kFewSizes);
BENCHMARK_TEMPLATE(BM_AllocFree, System)->Arg(kSpread)->Arg(kFewSizes);
BENCHMARK_TEMPLATE(BM_AllocFree, SystemZeroed)->Arg(kSpread)->Arg(kFewSizes);

// The heaps in turn on the same pattern (argument 0: sizes spread over 8 to
// 1024 bytes, 1: the runtime's few sizes); "ratio" is the runtime allocator's
// time over malloc/free, "ratio_zeroed" over malloc/memset/free.
void BM_AllocFreeRatio(benchmark::State& state) {
    const Pattern pattern = static_cast<Pattern>(state.range(0));
    std::vector<void*> rtLive(kLive, nullptr), sysLive(kLive, nullptr), zLive(kLive, nullptr);
    std::vector<unsigned> rtSizes(kLive, 0), sysSizes(kLive, 0), zSizes(kLive, 0);
    double runtime = 0, system = 0, zeroed = 0;
    for (auto _ : state) {
        runtime += pass<Runtime>(pattern, rtLive, rtSizes);
        system += pass<System>(pattern, sysLive, sysSizes);
        zeroed += pass<SystemZeroed>(pattern, zLive, zSizes);
    }
    drain<Runtime>(rtLive, rtSizes);
    drain<System>(sysLive, sysSizes);
    drain<SystemZeroed>(zLive, zSizes);
    state.counters["ratio"] = system > 0 ? runtime / system : 0;
    state.counters["ratio_zeroed"] = zeroed > 0 ? runtime / zeroed : 0;
    const double steps = static_cast<double>(state.iterations()) * kSteps;
    state.counters["eAllocate_ns"] = steps > 0 ? runtime * 1e9 / steps : 0;
    state.counters["malloc_ns"] = steps > 0 ? system * 1e9 / steps : 0;
}
BENCHMARK(BM_AllocFreeRatio)->Arg(kSpread)->Arg(kFewSizes);

}  // namespace

BENCHUTIL_MAIN_KEEPING_FREED_MEMORY();
