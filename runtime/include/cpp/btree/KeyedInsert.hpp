// Insertion of one element at the place a key search found, along the path
// that search took.
//
// Sets and maps find where an element goes by one descent from the root that
// compares keys (Set.hpp); that descent records, level by level, the child it
// took and how many elements lie before it (_eKeyPath).  The insertion then
// follows the recorded path instead of locating the position again: it makes
// the nodes on the path unique, holds each locked while it changes it, and
// on the way back up shares out full nodes, takes the children's counts and
// keys again and puts a new root over a root that split, exactly as the
// positional insertion (_eRootInsert and the nodes' insertInPlace) does at
// that position.  So the tree it leaves has the same shape, counts and kept
// keys as the positional insertion would give, and it fails the same way:
// everything that can fail is done before the first change.
//
// Where the positional insertion would leave the recorded path (a position on
// the boundary between two children that goes to the front of the later one,
// or the end of a subtree, which is an append), it hands over to the nodes'
// own positional operations for the rest of the way down.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>

#include "cpp/Except.hpp"
#include "cpp/btree/NodeCore.hpp"
#include "cpp/btree/NodeEdit.hpp"
#include "cpp/btree/Nodes.hpp"
#include "cpp/btree/Rebalance.hpp"

namespace qzrt {

// The path of one descent from a root to a leaf: for the branch at depth d
// (the root at 0) the branch, the child taken, and the number of elements of
// the whole tree before the subtree of the node at depth d.  A descent
// through more branches than it can record leaves it incomplete.
template <class T>
struct _eKeyPath {
    static constexpr std::int32_t kLevels = 16;
    std::int32_t depth = 0;  // branches passed
    bool complete = true;
    const _eBranchNode<T>* node[kLevels];
    std::int32_t child[kLevels];
    std::int32_t base[kLevels + 1];

    // Called by the descent for the branch b at depth d before it goes down
    // child c.
    void pass(std::int32_t d, const _eBranchNode<T>* b, std::int32_t c) noexcept {
        if (d >= kLevels) {
            complete = false;
            return;
        }
        node[d] = b;
        child[d] = c;
    }
    // Called, when the descent counts positions, with the elements before
    // the subtree of the node at depth d (the leaf at the path's depth).
    void count(std::int32_t d, std::int32_t before) noexcept {
        if (d <= kLevels) base[d] = before;
    }

    // Moves the path onto the leaf before the one it ends at, given in prev
    // (null when the path ends at the first leaf).  False, with nothing
    // moved, when the path is incomplete or meets a branch without
    // children.  The counts before (base) are not kept.
    bool stepBack(const _eLeafNode<T>*& prev) noexcept {
        if (!complete) return false;
        std::int32_t d = depth - 1;
        while (d >= 0 && child[d] == 0) --d;
        if (d < 0) {
            prev = nullptr;
            return true;
        }
        const _eBaseNode<T>* n = node[d]->child(--child[d]);
        for (++d; d < depth; ++d) {
            const auto* b = static_cast<const _eBranchNode<T>*>(n);
            if (b->children.count == 0) return false;
            node[d] = b;
            child[d] = b->children.count - 1;
            n = b->child(child[d]);
        }
        prev = static_cast<const _eLeafNode<T>*>(n);
        return true;
    }
};

namespace detail {

// Whether a node of the given level is full, as mayOverflow answers, read
// without asking the node for its level.
template <class T>
bool fullAt(const _eBaseNode<T>* node, bool leaf) noexcept {
    if (leaf) return static_cast<const _eLeafNode<T>*>(node)->items.count >= _eLeafLimit;
    return static_cast<const _eBranchNode<T>*>(node)->children.count >= _eBranchLimit;
}

template <class T>
std::int32_t countAt(const _eBaseNode<T>* node, bool leaf) noexcept {
    if (leaf) return static_cast<const _eLeafNode<T>*>(node)->items.count;
    return static_cast<const _eBranchNode<T>*>(node)->total;
}

// Inserts x at position pos of the whole tree into the subtree of branch b,
// the node at depth d of the recorded path; the branch's positional
// insertion step by step, with the child and offset taken from the path.
template <class T>
void insertOnPath(_eBranchNode<T>* b, const _eKeyPath<T>& path, std::int32_t d, std::int32_t pos, const T& x,
                  _eNodeHndl<T>& split) {
    using Handle = _eNodeHndl<T>;
    _eLockGuard lock(b);
    auto& children = b->children;
    const std::int32_t n = children.count;
    if (n > _eBranchLimit) throw _xNoChoice(QZRT_BTREE_SOURCE, detail::fixedLine::branchInsertState);
    const std::int32_t index = pos - path.base[d];
    assert(index >= 0 && index <= b->total);
    if (index == b->total) {
        b->_eBranchNode<T>::appendInPlace(x, split);
        return;
    }
    const bool leaves = b->height == 1;

    // The location as the positional insertion takes it: a position on the
    // boundary between two children belongs to the later one.
    const std::int32_t c = path.child[d];
    const std::int32_t offset = pos - path.base[d + 1];
    assert(c < n && offset >= 0 && offset <= children.sizeAt(c));
    std::int32_t lc = c;
    std::int32_t lo = offset;
    if (offset == children.sizeAt(c) && c + 1 < n) {
        lc = c + 1;
        lo = 0;
    }
    // A boundary position goes to the end of the earlier child, unless that
    // one is full and the later one is not: then to the front of the later.
    const bool atEnd = lo == 0 && lc > 0 && !(fullAt(b->child(lc - 1), leaves) && !fullAt(b->child(lc), leaves));
    const std::int32_t k = atEnd ? lc - 1 : lc;
    _eMakeUniqueSlot(children.items[k]);
    _eBaseNode<T>* target = b->child(k);

    // What a node handed back will need is made before the descent (see
    // the positional insertion).
    Handle up = roomForHandedBack(b, k, fullAt(target, leaves));

    const std::int32_t before = children.sizeAt(k);
    Handle s;
    if (k != c) {
        // Off the recorded path: the child's own positional operations.
        if (atEnd)
            target->appendInPlace(x, s);
        else
            target->insertInPlace(lo, x, s);
    } else if (leaves) {
        static_cast<_eLeafNode<T>*>(target)->_eLeafNode<T>::insertInPlace(offset, x, s);
    } else {
        insertOnPath(static_cast<_eBranchNode<T>*>(target), path, d + 1, pos, x, s);
    }

    // Nothing below can fail.
    b->total += countAt(target, leaves) - before;
    children.resync(k);
    takeHandedBack(b, k, s, up, split);
}

}  // namespace detail

// Inserts x before position pos of the tree under root, where a search that
// recorded `path` (complete) found it and nothing changed since; the tree
// must hold fewer than the most elements a collection may hold.  The root
// step of the positional insertion: a root that may split gets its new
// parent before the descent.
template <class T>
void _eRootInsertOnPath(_eNodeHndl<T>& root, const _eKeyPath<T>& path, std::int32_t pos, const T& x) {
    assert(path.complete && path.depth == root->level());
    assert(pos >= 0 && pos <= root->count() && root->count() < maxCollectionSize);
    root.makeUnique();
    const bool leaf = path.depth == 0;
    _eNodeHndl<T> top;
    if (detail::fullAt(root.get(), leaf)) top = _eNodeHndl<T>(new _eBranchNode<T>(root.get()));
    _eNodeHndl<T> split;
    if (leaf)
        static_cast<_eLeafNode<T>*>(root.get())->_eLeafNode<T>::insertInPlace(pos, x, split);
    else
        detail::insertOnPath(static_cast<_eBranchNode<T>*>(root.get()), path, 0, pos, x, split);
    if (split) {
        // One level more: the old root and the node it handed back.
        auto* b = static_cast<_eBranchNode<T>*>(top.get());
        b->total = root->count() + split->count();
        b->children.resync(0);
        b->children.appendOwned(split.detach());
        root = std::move(top);
    }
}

}  // namespace qzrt
