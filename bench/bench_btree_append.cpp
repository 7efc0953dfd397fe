// Appending to a B-tree beside std::vector<int> (int elements) and
// std::wstring (wchar_t elements) on the same data, and reading the elements
// back by index.  Each benchmark reports the time of the tree and the counter
// "ratio" = tree time / reference time.
//
//   BM_Append<T>/n            n in-place appends to an empty tree, beside
//                             push_back; "tree_ns" and "ref_ns" per element
//   BM_ReadByIndex<T>         reading 1,000,000 elements by index
//   BM_PersistentAppend/n     appending one element to a tree of n elements
//                             that another value still holds (the result is a
//                             new version, the old one stays), beside a copy
//                             of the vector with one element pushed; "tree_ns"
//                             and "ref_ns" per append
// n is 1e3, 1e5 and 1e6 (1e3 and 1e6 for in-place appends in a smoke run,
// 1e3 for persistent appends).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_util.hpp"

using namespace qzrt;

namespace {

constexpr int kCount = 1000000;
using benchutil::Clock;
using benchutil::seconds;

template <class T>
T valueAt(int i) {
    return static_cast<T>(i % 50000 + 32);
}

template <class T>
_eNodeHndl<T> buildTree(int n = kCount) {
    return benchutil::buildTree<T>(0, n, [](long i) { return valueAt<T>(static_cast<int>(i)); });
}

template <class Ref>
Ref buildReference(int n = kCount) {
    Ref r;
    for (int i = 0; i < n; ++i) r.push_back(valueAt<typename Ref::value_type>(i));
    return r;
}

// Counters of a run: "ratio" = tree time / reference time, and the
// reference's mean time per iteration.
void report(benchmark::State& state, double tree, double ref) {
    state.counters["ratio"] = ref > 0 ? tree / ref : 0;
    state.counters["ref_ms"] = 1000 * ref / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCount);
}

template <class T, class Ref>
void BM_Append(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double tree = 0, ref = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        _eNodeHndl<T> root = buildTree<T>(n);
        auto t1 = Clock::now();
        Ref r = buildReference<Ref>(n);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(root.get());
        benchmark::DoNotOptimize(r.data());
        state.SetIterationTime(seconds(t0, t1));
        tree += seconds(t0, t1);
        ref += seconds(t1, t2);
    }
    state.counters["ratio"] = ref > 0 ? tree / ref : 0;
    const double elements = static_cast<double>(state.iterations()) * n;
    state.counters["tree_ns"] = tree * 1e9 / elements;
    state.counters["ref_ns"] = ref * 1e9 / elements;
    state.SetItemsProcessed(state.iterations() * n);
}

// Mean time of one persistent append to the vector: a copy of v with one
// element pushed, repeated until at least 20 ms (and 3 runs) have passed.
double vectorAppendSeconds(const std::vector<int>& v) {
    long runs = 0;
    double spent = 0;
    const auto t0 = Clock::now();
    while (runs < 3 || spent < 0.02) {
        std::vector<int> copy(v);
        copy.push_back(7);
        benchmark::DoNotOptimize(copy.data());
        ++runs;
        spent = seconds(t0, Clock::now());
    }
    return spent / static_cast<double>(runs);
}

void BM_PersistentAppend(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const _eNodeHndl<int> base = buildTree<int>(n);
    const std::vector<int> v = buildReference<std::vector<int>>(n);
    const auto t0 = Clock::now();
    for (auto _ : state) {
        _eNodeHndl<int> next = base;
        _eRootAppend(next, 7);
        benchmark::DoNotOptimize(next.get());
    }
    const double tree = seconds(t0, Clock::now()) / static_cast<double>(state.iterations());
    if (base->count() != n) state.SkipWithError("the held version changed");
    const double ref = vectorAppendSeconds(v);
    state.counters["tree_ns"] = 1e9 * tree;
    state.counters["ref_ns"] = 1e9 * ref;
    state.counters["ratio"] = ref > 0 ? tree / ref : 0;
}

// 1e3, 1e5 and 1e6 elements; 1e3 and 1e6 in a smoke run.
void appendCounts(benchmark::internal::Benchmark* b) {
    benchutil::elementCounts(b);
    if (benchutil::smokeRun()) b->Arg(kCount);
}

template <class T, class Ref>
void BM_ReadByIndex(benchmark::State& state) {
    const _eNodeHndl<T> root = buildTree<T>();
    const Ref r = buildReference<Ref>();
    double tree = 0, ref = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        long sum = 0;
        for (int i = 0; i < kCount; ++i) sum += static_cast<long>(root->at(i));
        auto t1 = Clock::now();
        long refSum = 0;
        for (int i = 0; i < kCount; ++i) refSum += static_cast<long>(r[static_cast<std::size_t>(i)]);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(refSum);
        if (sum != refSum) state.SkipWithError("different sums");
        state.SetIterationTime(seconds(t0, t1));
        tree += seconds(t0, t1);
        ref += seconds(t1, t2);
    }
    report(state, tree, ref);
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Append, int, std::vector<int>)->Apply(appendCounts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Append, wchar_t, std::wstring)->Apply(appendCounts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadByIndex, int, std::vector<int>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadByIndex, wchar_t, std::wstring)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersistentAppend)->Apply(benchutil::elementCounts);

BENCHUTIL_MAIN_KEEPING_FREED_MEMORY();
