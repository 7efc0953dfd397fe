// In-place append of 1,000,000 elements to a B-tree and reading them back by
// index, beside std::vector<int> (int elements) and std::wstring (wchar_t
// elements) on the same data.  Each benchmark reports the time of the tree and
// the counter "ratio" = tree time / reference time.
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
_eNodeHndl<T> buildTree() {
    return benchutil::buildTree<T>(0, kCount, [](long i) { return valueAt<T>(static_cast<int>(i)); });
}

template <class Ref>
Ref buildReference() {
    Ref r;
    for (int i = 0; i < kCount; ++i) r.push_back(valueAt<typename Ref::value_type>(i));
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
    double tree = 0, ref = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        _eNodeHndl<T> root = buildTree<T>();
        auto t1 = Clock::now();
        Ref r = buildReference<Ref>();
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(root.get());
        benchmark::DoNotOptimize(r.data());
        state.SetIterationTime(seconds(t0, t1));
        tree += seconds(t0, t1);
        ref += seconds(t1, t2);
    }
    report(state, tree, ref);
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

BENCHMARK_TEMPLATE(BM_Append, int, std::vector<int>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Append, wchar_t, std::wstring)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadByIndex, int, std::vector<int>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadByIndex, wchar_t, std::wstring)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
