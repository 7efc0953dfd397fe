// Helpers shared by the benchmarks: growing a B-tree through the sequences'
// own append, and the clock the benchmarks time both sides with.
#pragma once

#include <chrono>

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

}  // namespace benchutil
