// In-place append of 1,000,000 elements to a B-tree and reading them back by
// index, beside std::vector<int> (int elements) and std::wstring (wchar_t
// elements) on the same data.  Each benchmark reports the time of the tree and
// the counter "ratio" = tree time / reference time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "cpp/btree/Nodes.hpp"

using namespace qzrt;

namespace {

constexpr int kCount = 1000000;
using Clock = std::chrono::steady_clock;

template <class T>
T valueAt(int i) {
    return static_cast<T>(i % 50000 + 32);
}

// The sequence append: make the root unique, append in place, and put a new
// root over the old one and a split-off node.
template <class T>
void append(_eNodeHndl<T>& root, T x) {
    root.makeUnique();
    _eNodeHndl<T> split;
    root->appendInPlace(x, split);
    if (split) {
        _eNodeHndl<T> top(new _eBranchNode<T>(root.get()));
        auto* b = static_cast<_eBranchNode<T>*>(top.get());
        b->children.append(split.get());
        b->total += split->count();
        root = std::move(top);
    }
}

template <class T>
_eNodeHndl<T> buildTree() {
    _eNodeHndl<T> root = _eLeafNode<T>::sharedEmpty();
    for (int i = 0; i < kCount; ++i) append(root, valueAt<T>(i));
    return root;
}

template <class Ref>
Ref buildReference() {
    Ref r;
    for (int i = 0; i < kCount; ++i) r.push_back(valueAt<typename Ref::value_type>(i));
    return r;
}

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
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
    state.counters["ratio"] = ref > 0 ? tree / ref : 0;
    state.counters["ref_ms"] = 1000 * ref / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCount);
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
    state.counters["ratio"] = ref > 0 ? tree / ref : 0;
    state.counters["ref_ms"] = 1000 * ref / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCount);
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Append, int, std::vector<int>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Append, wchar_t, std::wstring)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadByIndex, int, std::vector<int>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadByIndex, wchar_t, std::wstring)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
