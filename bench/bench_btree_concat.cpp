// Concatenation of two sequences of n elements each (n = 1e3 ... 1e6), of
// n elements with 20 and of n elements with one, beside std::vector: a copy
// of the first vector with the second inserted at its end.
//
//   BM_TreeConcat<T>/n/m    time of the tree's concat (and the release of
//                           its result); counters "ref_ns" (the vector's mean
//                           time for the same operation, measured after the
//                           loop) and "ratio" = tree time / vector time
//   BM_VectorConcat<T>/n/m  the vector series on its own
//
// The tree copies only the nodes along the two edges it joins, so its time
// grows with the height of the trees (logarithmically in n), while the
// vector's grows linearly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench_util.hpp"

using namespace qzrt;

namespace {

using benchutil::Clock;
using benchutil::seconds;

template <class T>
T valueAt(long i) {
    return static_cast<T>(i % 50000 + 32);
}

template <class T>
_eNodeHndl<T> buildTree(long first, long n) {
    return benchutil::buildTree<T>(first, n, valueAt<T>);
}

template <class T>
std::vector<T> buildVector(long first, long n) {
    std::vector<T> v;
    v.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) v.push_back(valueAt<T>(first + i));
    return v;
}

// The vector's concatenation: a copy of a with b inserted at its end.
template <class T>
std::size_t vectorConcat(const std::vector<T>& a, const std::vector<T>& b) {
    std::vector<T> c(a);
    c.insert(c.end(), b.begin(), b.end());
    benchmark::DoNotOptimize(c.data());
    return c.size();
}

// Mean time of the vector's concatenation: repeated until at least 20 ms
// (and 3 runs) have passed.
template <class T>
double vectorSeconds(const std::vector<T>& a, const std::vector<T>& b) {
    long runs = 0;
    const auto t0 = Clock::now();
    double spent = 0;
    while (runs < 3 || spent < 0.02) {
        benchmark::DoNotOptimize(vectorConcat(a, b));
        ++runs;
        spent = seconds(t0, Clock::now());
    }
    return spent / static_cast<double>(runs);
}

template <class T>
void BM_TreeConcat(benchmark::State& state) {
    const long n = state.range(0), m = state.range(1);
    const _eNodeHndl<T> left = buildTree<T>(0, n), right = buildTree<T>(n, m);
    const std::vector<T> a = buildVector<T>(0, n), b = buildVector<T>(n, m);
    if (static_cast<std::size_t>(left->concat(right.get())->count()) != vectorConcat(a, b)) {
        state.SkipWithError("different sizes");
        return;
    }
    const auto t0 = Clock::now();
    for (auto _ : state) {
        _eNodeHndl<T> r = left->concat(right.get());
        benchmark::DoNotOptimize(r.get());
    }
    const double tree = seconds(t0, Clock::now()) / static_cast<double>(state.iterations());
    const double ref = vectorSeconds(a, b);
    state.counters["ref_ns"] = 1e9 * ref;
    state.counters["ratio"] = ref > 0 ? tree / ref : 0;
    state.counters["height"] = left->level();
}

template <class T>
void BM_VectorConcat(benchmark::State& state) {
    const long n = state.range(0), m = state.range(1);
    const std::vector<T> a = buildVector<T>(0, n), b = buildVector<T>(n, m);
    for (auto _ : state) benchmark::DoNotOptimize(vectorConcat(a, b));
}

}  // namespace

// n + n elements, n + 20 (a short piece joined to a long one, which
// descends the whole right edge of the left tree), and n + 1 at 1e3, 1e5 and
// 1e6 (1e3 only in a smoke run).
void sizes(benchmark::internal::Benchmark* b) {
    for (long n = 1000; n <= 1000000; n *= 10) b->Args({n, n});
    for (long n = 1000; n <= 1000000; n *= 10) b->Args({n, 20});
    b->Args({1000, 1});
    if (!benchutil::smokeRun()) b->Args({100000, 1})->Args({1000000, 1});
}

BENCHMARK_TEMPLATE(BM_TreeConcat, int)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_VectorConcat, int)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_TreeConcat, wchar_t)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_VectorConcat, wchar_t)->Apply(sizes);

BENCHUTIL_MAIN_KEEPING_FREED_MEMORY();
