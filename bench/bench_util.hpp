// Helpers shared by the benchmarks: growing a B-tree the way the sequences
// do, and the clock the benchmarks time both sides with.
#pragma once

#include <chrono>

#include "cpp/btree/Nodes.hpp"

namespace benchutil {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}
inline double secondsSince(Clock::time_point from) { return seconds(from, Clock::now()); }

// The sequence's in-place append: make the root unique, append in place, and
// put a new root over the old one and a node split off from it.
template <class T>
void appendAtRoot(qzrt::_eNodeHndl<T>& root, const T& x) {
    root.makeUnique();
    qzrt::_eNodeHndl<T> split;
    root->appendInPlace(x, split);
    if (split) {
        qzrt::_eNodeHndl<T> top(new qzrt::_eBranchNode<T>(root.get()));
        auto* b = static_cast<qzrt::_eBranchNode<T>*>(top.get());
        b->children.append(split.get());
        b->total += split->count();
        root = std::move(top);
    }
}

// A tree of the n values make(first) .. make(first + n - 1), grown by
// in-place appends as the collections grow.
template <class T, class Make>
qzrt::_eNodeHndl<T> buildTree(long first, long n, Make make) {
    qzrt::_eNodeHndl<T> root = qzrt::_eLeafNode<T>::sharedEmpty();
    for (long i = 0; i < n; ++i) appendAtRoot<T>(root, make(first + i));
    return root;
}

}  // namespace benchutil
