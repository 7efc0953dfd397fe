// Shared set-up of the B-tree node tests: the leak-checking test base, node
// casts, building roots and branches by hand, and walking a tree's elements.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "cpp/Btree_2"
#include "support.hpp"

namespace qztest {

// Every test ends with no runtime object and no allocator byte left over.
// A derived fixture that makes process-wide objects (the shared empty
// leaves) makes them before calling SetUp here.
class LeakCheckedTest : public ::testing::Test {
protected:
    void SetUp() override {
        balance.reset();
        liveStart = LiveObject::live();
    }
    void TearDown() override {
        EXPECT_EQ(LiveObject::live(), liveStart) << "runtime objects leaked";
        EXPECT_EQ(balance.delta(), 0) << "allocator blocks leaked";
    }

    AllocBalance balance;
    long liveStart = 0;
};

template <class T>
qzrt::_eBranchNode<T>* asBranch(qzrt::_eBaseNode<T>* n) {
    return static_cast<qzrt::_eBranchNode<T>*>(n);
}
template <class T>
const qzrt::_eBranchNode<T>* asBranch(const qzrt::_eBaseNode<T>* n) {
    return static_cast<const qzrt::_eBranchNode<T>*>(n);
}
template <class T>
qzrt::_eLeafNode<T>* asLeaf(qzrt::_eBaseNode<T>* n) {
    return static_cast<qzrt::_eLeafNode<T>*>(n);
}
template <class T>
const qzrt::_eLeafNode<T>* asLeaf(const qzrt::_eBaseNode<T>* n) {
    return static_cast<const qzrt::_eLeafNode<T>*>(n);
}

template <class T>
qzrt::_eBranchNode<T>* asBranch(const qzrt::_eNodeHndl<T>& h) {
    return asBranch(h.get());
}
template <class T>
qzrt::_eLeafNode<T>* asLeaf(const qzrt::_eNodeHndl<T>& h) {
    return asLeaf(h.get());
}

// A branch over the given subtrees (all of one level), in order.
template <class T>
qzrt::_eNodeHndl<T> branchOver(const std::vector<qzrt::_eNodeHndl<T>>& kids) {
    qzrt::_eNodeHndl<T> h(new qzrt::_eBranchNode<T>(kids.at(0).get()));
    auto* b = asBranch(h.get());
    for (std::size_t k = 1; k < kids.size(); ++k) {
        b->children.append(kids[k].get());
        b->total += kids[k]->count();
    }
    return h;
}

// A new root over the old one (first) and a node handed back from it.
template <class T>
void growRoot(qzrt::_eNodeHndl<T>& root, const qzrt::_eNodeHndl<T>& split) {
    qzrt::_eRootGrow(root, split);
}

// The sequence's in-place append at the root.
template <class T>
void appendAtRoot(qzrt::_eNodeHndl<T>& root, const T& x) {
    qzrt::_eRootAppend(root, x);
}

// Calls f with each stored element of the tree under `node`, in order.
template <class T, class F>
void forEachStored(const qzrt::_eBaseNode<T>* node, F&& f) {
    if (node->level() == 0) {
        const auto& a = asLeaf(node)->items;
        for (std::int32_t i = 0; i < a.count; ++i) f(a.items[i]);
        return;
    }
    const auto* b = asBranch(node);
    for (std::int32_t k = 0; k < b->children.count; ++k) forEachStored<T>(b->child(k), f);
}

}  // namespace qztest
