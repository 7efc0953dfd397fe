// Allocating and freeing blocks of 8 to 1024 bytes through the runtime
// allocator, beside malloc/free on the same pattern.  The pattern keeps 256
// blocks alive: each step frees the oldest and allocates a new one with the
// next size of a fixed pseudo-random sequence.  "ratio" is the time of the
// runtime allocator over the time of malloc/free (below 1: faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "cpp/Alloc.hpp"

namespace {

constexpr std::size_t kLive = 256;
constexpr std::size_t kSteps = 4096;

const std::vector<unsigned>& sizes() {
    static const std::vector<unsigned> s = [] {
        std::mt19937 rng(2024);
        std::uniform_int_distribution<unsigned> size(8, 1024);
        std::vector<unsigned> v(kSteps);
        for (unsigned& n : v) n = size(rng);
        return v;
    }();
    return s;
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
double pass(std::vector<void*>& live, std::vector<unsigned>& liveSizes) {
    const std::vector<unsigned>& s = sizes();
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
    std::vector<void*> live(kLive, nullptr);
    std::vector<unsigned> liveSizes(kLive, 0);
    for (auto _ : state) pass<Heap>(live, liveSizes);
    drain<Heap>(live, liveSizes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSteps));
}
BENCHMARK_TEMPLATE(BM_AllocFree, Runtime);
BENCHMARK_TEMPLATE(BM_AllocFree, System);
BENCHMARK_TEMPLATE(BM_AllocFree, SystemZeroed);

// The heaps in turn on the same pattern; "ratio" is the runtime allocator's
// time over malloc/free, "ratio_zeroed" over malloc/memset/free.
void BM_AllocFreeRatio(benchmark::State& state) {
    std::vector<void*> rtLive(kLive, nullptr), sysLive(kLive, nullptr), zLive(kLive, nullptr);
    std::vector<unsigned> rtSizes(kLive, 0), sysSizes(kLive, 0), zSizes(kLive, 0);
    double runtime = 0, system = 0, zeroed = 0;
    for (auto _ : state) {
        runtime += pass<Runtime>(rtLive, rtSizes);
        system += pass<System>(sysLive, sysSizes);
        zeroed += pass<SystemZeroed>(zLive, zSizes);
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
BENCHMARK(BM_AllocFreeRatio);

}  // namespace

BENCHMARK_MAIN();
