// Stand-in elements, tree builders and snapshots for the concatenation tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "btree_check.hpp"
#include "btree_fixture.hpp"
#include "cpp/Btree_2"
#include "samples.hpp"
#include "support.hpp"

namespace qztest {

using H = qzrt::_eHndl<Probe>;

// A composite element: a counted member, then a plain one (the same number).
struct Rec {
    H ref;
    int tag;
};

}  // namespace qztest

namespace qzrt {
template <>
struct _eElementTraits<qztest::Rec>
    : _eRecordElementTraits<qztest::Rec, &qztest::Rec::ref, &qztest::Rec::tag> {};
}  // namespace qzrt

namespace qztest {

// The sample values of the record: the counted member and the plain one
// carry the same number.
template <>
struct Sample<Rec> {
    using Stored = qzrt::_eElementTraits<Rec>::Stored;
    static Rec make(int v) { return Rec{H(new Probe(v)), v}; }
    static int key(const Rec& v) { return v.ref && v.ref->value == v.tag ? v.tag : -1; }
    static int slotKey(const Stored& s) {
        const int probe = static_cast<const Probe*>(s.first.ref)->value;
        EXPECT_EQ(probe, s.second) << "record members out of step";
        return s.second;
    }
    static void slotRefs(const Stored& s, std::vector<std::int32_t>& out) {
        out.push_back(s.first.ref ? s.first.ref->count() : 0);
    }
};

template <class T>
using Node = qzrt::_eBaseNode<T>;
template <class T>
using NodeH = qzrt::_eNodeHndl<T>;

// Builds trees whose elements are numbered in the order they are made, so a
// tree built after another continues its numbering.
template <class T>
struct Builder {
    int next = 0;

    NodeH<T> leaf(int n) {
        NodeH<T> h(new qzrt::_eLeafNode<T>());
        auto* l = static_cast<qzrt::_eLeafNode<T>*>(h.get());
        for (int i = 0; i < n; ++i) l->items.append(qzrt::_eElementTraits<T>::view(Sample<T>::make(next++)));
        return h;
    }
    // A branch over the given subtrees (all of one level), in order.
    NodeH<T> branch(const std::vector<NodeH<T>>& kids) { return qztest::branchOver(kids); }
    // A level-1 branch over leaves of the given sizes.
    NodeH<T> leaves(std::initializer_list<int> sizes) {
        std::vector<NodeH<T>> kids;
        for (int n : sizes) kids.push_back(leaf(n));
        return branch(kids);
    }
    NodeH<T> leavesOf(int k, int n) {
        std::vector<NodeH<T>> kids;
        for (int i = 0; i < k; ++i) kids.push_back(leaf(n));
        return branch(kids);
    }
};

template <class T>
void flattenInto(const Node<T>* n, std::vector<int>& out) {
    qztest::forEachStored(n, [&](const auto& s) { out.push_back(Sample<T>::slotKey(s)); });
}

template <class T>
std::vector<int> flatten(const Node<T>* n) {
    std::vector<int> out;
    flattenInto(n, out);
    return out;
}
template <class T>
std::vector<int> flatten(const NodeH<T>& n) {
    return flatten(n.get());
}

inline std::vector<int> joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

template <class T>
void nodesInto(const Node<T>* n, std::set<const void*>& out) {
    out.insert(n);
    if (n->level() == 0) return;
    const auto* b = asBranch(n);
    for (std::int32_t k = 0; k < b->childCount(); ++k) nodesInto(b->child(k), out);
}

template <class T>
std::set<const void*> nodesOf(const Node<T>* n) {
    std::set<const void*> out;
    nodesInto(n, out);
    return out;
}

// Everything a holder of a tree can see of it: each node's identity, level,
// count, children or elements, and (when asked) every reference count of the
// nodes and of the elements' objects.
struct NodeSnap {
    const void* node;
    std::int32_t refs;
    std::int32_t level;
    std::int32_t count;
    std::vector<const void*> kids;
    std::vector<int> values;
    std::vector<std::int32_t> elemRefs;
    bool operator==(const NodeSnap& o) const {
        return node == o.node && refs == o.refs && level == o.level && count == o.count && kids == o.kids &&
               values == o.values && elemRefs == o.elemRefs;
    }
};

template <class T>
void snapInto(const Node<T>* n, bool withRefs, std::vector<NodeSnap>& out) {
    NodeSnap s{n, withRefs ? qzrt::_eRefCount(n) : 0, n->level(), n->count(), {}, {}, {}};
    if (n->level() == 0) {
        const auto& a = asLeaf(n)->items;
        for (std::int32_t i = 0; i < a.count; ++i) {
            s.values.push_back(Sample<T>::slotKey(a.items[i]));
            if (withRefs) Sample<T>::slotRefs(a.items[i], s.elemRefs);
        }
        out.push_back(s);
        return;
    }
    const auto* b = asBranch(n);
    for (std::int32_t k = 0; k < b->childCount(); ++k) s.kids.push_back(b->child(k));
    out.push_back(s);
    for (std::int32_t k = 0; k < b->childCount(); ++k) snapInto(b->child(k), withRefs, out);
}

template <class T>
std::vector<NodeSnap> snapshot(const Node<T>* n, bool withRefs = true) {
    std::vector<NodeSnap> out;
    snapInto(n, withRefs, out);
    return out;
}

// The subtrees of `operand` that the concatenation had no reason to rebuild
// must be in the result as the very same nodes: every child of a node on the
// operand's right edge (left operand) or left edge (right operand), other
// than the edge child itself.
template <class T>
::testing::AssertionResult sharesOffEdge(const Node<T>* operand, const Node<T>* result, bool rightEdge) {
    const std::set<const void*> inResult = nodesOf(result);
    for (const Node<T>* n = operand; n->level() > 0;) {
        const auto* b = asBranch(n);
        if (b->childCount() == 0) break;
        const std::int32_t edge = rightEdge ? b->childCount() - 1 : 0;
        for (std::int32_t k = 0; k < b->childCount(); ++k)
            if (k != edge && !inResult.count(b->child(k)))
                return ::testing::AssertionFailure()
                       << "child " << k << " of a level-" << b->level() << " edge node is not shared";
        n = b->child(edge);
    }
    return ::testing::AssertionSuccess();
}

// Every test ends with no runtime object and no allocator byte left over.
class ConcatTest : public qztest::LeakCheckedTest {};

}  // namespace qztest
