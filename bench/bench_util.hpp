// Helpers shared by the benchmarks: growing a B-tree through the sequences'
// own append, the clock the benchmarks time both sides with, the element
// counts of the benchmarks that run at several sizes, and a main that keeps
// freed memory in the process.
#pragma once

#include <malloc.h>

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

// Keeps freed memory in the process: every block comes from the heap (none
// from a mapping of its own) and the heap's top is never handed back.  By
// default glibc maps large blocks and returns them and the heap's top on
// release, so a side that grows a large buffer (a vector, iconv's output)
// touches fresh pages in every iteration and pays a page fault per 4 KB,
// which on a virtual machine can cost more than the work measured, while the
// runtime's allocator keeps its blocks.  With this both sides reuse memory.
inline void keepFreedMemory() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

}  // namespace benchutil

// BENCHMARK_MAIN() with freed memory kept in the process (see keepFreedMemory).
#define BENCHUTIL_MAIN_KEEPING_FREED_MEMORY()                                   \
    int main(int argc, char** argv) {                                         \
        benchutil::keepFreedMemory();                                         \
        ::benchmark::Initialize(&argc, argv);                                 \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;   \
        ::benchmark::RunSpecifiedBenchmarks();                                \
        ::benchmark::Shutdown();                                              \
        return 0;                                                             \
    }                                                                         \
    static_assert(true, "")
