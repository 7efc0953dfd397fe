// Helpers shared by the benchmarks: growing a B-tree through the sequences'
// own append, the clock the benchmarks time both sides with, and the element
// counts of the benchmarks that run at several sizes.
#pragma once

#include <chrono>
#include <cstdlib>

#include "cpp/Btree_2"

namespace benchutil {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}
inline double secondsSince(Clock::time_point from) { return seconds(from, Clock::now()); }

// A tree of the n values make(first) .. make(first + n - 1), grown by
// in-place appends as the collections grow.
template <class T, class Make>
qzrt::_eNodeHndl<T> buildTree(long first, long n, Make make) {
    qzrt::_eNodeHndl<T> root = qzrt::_eLeafNode<T>::sharedEmpty();
    for (long i = 0; i < n; ++i) qzrt::_eRootAppend<T>(root, make(first + i));
    return root;
}

// Whether this is the short smoke run of the test suite (QZ_BENCH_SMOKE set).
inline bool smokeRun() { return std::getenv("QZ_BENCH_SMOKE") != nullptr; }

// The element counts of a benchmark run at several sizes: 1e3, 1e5 and 1e6,
// or only 1e3 in a smoke run.  For Benchmark::Apply.
template <class Benchmark>
void elementCounts(Benchmark* b) {
    b->Arg(1000);
    if (smokeRun()) return;
    b->Arg(100000)->Arg(1000000);
}

}  // namespace benchutil
