// Checked in-place edits through a collection's root: insertion at a
// position, removal of a run, keeping a prefix, dropping a prefix, swapping
// two elements and the search in a range.  Positions and counts outside the
// collection raise _xNoChoice here, before any node is touched (the node
// operations only assert them).  Each edit makes the root unique first and
// leaves a proper root behind: the path of a cut is repaired (Rebalance.hpp),
// a root left with one child gives way to that child, an emptied collection
// becomes the shared empty leaf.
//
// When an edit fails (memory exhausted), the collection keeps the elements
// it had, and the values that shared nodes with it are untouched.
#pragma once

#include <cstdint>
#include <utility>

#include "cpp/Except.hpp"
#include "cpp/btree/NodeConcat.hpp"
#include "cpp/btree/NodeCore.hpp"
#include "cpp/btree/NodeEdit.hpp"
#include "cpp/btree/Nodes.hpp"
#include "cpp/btree/Rebalance.hpp"

namespace qzrt {

namespace detail {

// The common append, in place at the right edge of a tree held by one owner.
//
// Successive appends to one tree walk the same path, and walking it from the
// root is a chain of dependent loads per level.  So each thread remembers the
// right edge of the trees it appended to last (a few slots, chosen by the
// root's address).  The remembered path is only a guess: before use it is
// checked from the root down, each node being read only once it is known to
// be the last child of a node already checked, so a path that is out of date
// (nodes freed, shared, moved or cut since) is never trusted and never read
// through; it is walked again instead.
inline constexpr std::int32_t kRememberedLevels = 12;

template <class T>
struct RightEdge {
    const _eBaseNode<T>* root;
    std::int32_t height;
    _eBaseNode<T>* path[kRememberedLevels + 1];  // path[0] is the root, path[height] the last leaf
};

template <class T>
RightEdge<T>& rememberedEdge(const _eBaseNode<T>* root) noexcept {
    static thread_local RightEdge<T> slots[4];
    const auto a = reinterpret_cast<std::uintptr_t>(root);
    return slots[((a >> 4) ^ (a >> 10)) & 3u];
}

// Lowers by one the totals of path[0 .. levels - 1] and the counts of their
// last children: undoes raiseAlong.
template <class T>
void lowerAlong(_eBaseNode<T>* const* path, std::int32_t levels) noexcept {
    for (std::int32_t k = 0; k < levels; ++k) {
        auto* b = static_cast<_eBranchNode<T>*>(path[k]);
        --b->total;
        --b->children.sizes()[b->children.count - 1];
    }
}

// Checks that path[0 .. height] is still the right edge of path[0], every
// node below the root held by this tree alone, and raises the total of each
// branch on it and the count of its last child by one as it goes down.  A
// level is changed only once it passed, and a node is read only once it is
// known to be the last child of a branch that passed.  False (nothing
// changed) when a level does not pass.
template <class T>
bool raiseAlong(_eBaseNode<T>* const* path, std::int32_t height) noexcept {
    for (std::int32_t k = 0; k < height; ++k) {
        auto* b = static_cast<_eBranchNode<T>*>(path[k]);
        auto& children = b->children;
        const std::int32_t n = children.count;
        if (n == 0 || children.items[n - 1] != path[k + 1] || _eRefCount(path[k + 1]) != 1) {
            lowerAlong(path, k);
            return false;
        }
        ++b->total;
        ++children.sizes()[n - 1];
    }
    return true;
}

// Walks the right edge of root into path; false when a node on it is shared
// or a branch on it is empty.
template <class T>
bool walkEdge(_eBaseNode<T>* root, std::int32_t height, _eBaseNode<T>** path) noexcept {
    path[0] = root;
    for (std::int32_t k = 0; k < height; ++k) {
        const auto* b = static_cast<const _eBranchNode<T>*>(path[k]);
        const std::int32_t n = b->children.count;
        if (n == 0) return false;
        _eBaseNode<T>* c = b->children.items[n - 1];
        if (_eRefCount(c) != 1) return false;
        path[k + 1] = c;
    }
    return true;
}

// The common append: when the root and every node down the right edge are
// held by this tree alone, x goes into the last leaf when it has room, or
// else into a new leaf beside it when that leaf's parent has room; the totals
// above rise by one and nothing is copied or locked.  A leaf started here
// takes room for a full leaf at once, as appends tend to fill it.  False
// (nothing changed) otherwise, and for a tree already holding the most
// elements a collection may hold.  What can fail (the copy of x, a block) is
// done before any node changes or undone, so a failure leaves the tree as it
// was; x may live inside the tree.
//
// The check of the remembered path and the raising of the counts on it are
// one walk down; when the element then fits into the last leaf as it stands
// (all but one append in 32), that is all.
template <class T>
bool appendAtRightEdge(_eBaseNode<T>* root, const T& x) {
    using Traits = _eElementTraits<T>;
    if (_eRefCount(root) != 1) return false;
    const std::int32_t height = root->level();
    if (height > kRememberedLevels) return false;
    const std::int32_t total =
        height ? static_cast<const _eBranchNode<T>*>(root)->total : static_cast<const _eLeafNode<T>*>(root)->items.count;
    if (total == maxCollectionSize) return false;
    RightEdge<T>& edge = rememberedEdge(root);
    _eBaseNode<T>** path = edge.path;
    if (edge.root != root || edge.height != height || !raiseAlong(path, height)) {
        edge.root = nullptr;
        if (!walkEdge(root, height, path) || !raiseAlong(path, height)) return false;
        edge.root = root;
        edge.height = height;
    }
    // The counts above the last leaf are raised; they stay when the element
    // goes in, and are lowered again otherwise.
    auto& items = static_cast<_eLeafNode<T>*>(path[height])->items;
    if (items.count < items.capacity && items.count < _eLeafLimit && (items.count > 0 || height == 0)) {
        typename Traits::Stored fresh{};
        if constexpr (Traits::hasCounted) {
            try {
                Traits::copyIn(fresh, Traits::view(x));
            } catch (...) {
                lowerAlong(path, height);
                throw;
            }
        } else {
            Traits::copyIn(fresh, Traits::view(x));
        }
        items.appendOwned(fresh);
        return true;
    }
    lowerAlong(path, height);
    std::int32_t counted = height;  // branches whose last child's count rises
    if (items.count < _eLeafLimit) {
        // An emptied leaf below a branch is left to the general path.
        if (items.count == 0 && height > 0) return false;
        items.append(Traits::view(x));
    } else {
        if (height == 0) return false;
        auto& siblings = static_cast<_eBranchNode<T>*>(path[height - 1])->children;
        if (siblings.count >= _eBranchLimit) return false;
        constexpr std::uint32_t full = static_cast<std::uint32_t>(_eLeafLimit);
        _eNodeHndl<T> fresh(_eLeafNode<T>::withRoom(full, full));
        static_cast<_eLeafNode<T>*>(fresh.get())->items.append(Traits::view(x));
        if (siblings.count == siblings.capacity) siblings.reserve(static_cast<std::uint32_t>(siblings.count) + 1u);
        // Nothing below can fail.
        path[height] = fresh.get();
        siblings.appendOwned(fresh.detach());
        counted = height - 1;
    }
    for (std::int32_t k = 0; k < counted; ++k) {
        auto* b = static_cast<_eBranchNode<T>*>(path[k]);
        ++b->total;
        ++b->children.sizes()[b->children.count - 1];
    }
    if (counted < height) ++static_cast<_eBranchNode<T>*>(path[counted])->total;
    return true;
}

}  // namespace detail

// Puts a new branch over the root and the node it handed back (one level
// more: the old root first, then the node split off).
template <class T>
void _eRootGrow(_eNodeHndl<T>& root, const _eNodeHndl<T>& split) {
    _eNodeHndl<T> top(new _eBranchNode<T>(root.get(), split.get()));
    root = std::move(top);
}

// Appends x after the last element, in place (raises _xNoChoice when the
// tree already holds the most elements a collection may hold).  The copy of x is taken first,
// as x may live inside this tree.
template <class T>
void _eRootAppend(_eNodeHndl<T>& root, const T& x) {
    if (detail::appendAtRightEdge(root.get(), x)) return;
    if (root->count() == maxCollectionSize) throw _xNoChoice(QZRT_BTREE_SOURCE, __LINE__);
    const T copy(x);
    root.makeUnique();
    _eNodeHndl<T> split;
    root->appendInPlace(copy, split);
    if (split) _eRootGrow(root, split);
}

// Inserts x before position i (0 <= i <= size); a full collection raises
// _xNoChoice as for appending.  A root that may hand a node
// back gets its new parent made before it is entered, so that nothing can
// fail once the root has given part of its contents away.
template <class T>
void _eRootInsert(_eNodeHndl<T>& root, std::int32_t i, const T& x) {
    if (i < 0 || i > root->count()) throw _xNoChoice(QZRT_BTREE_SOURCE, __LINE__);
    if (root->count() == maxCollectionSize) throw _xNoChoice(QZRT_BTREE_SOURCE, __LINE__);
    root.makeUnique();
    _eNodeHndl<T> top;
    if (detail::mayOverflow(root.get())) top = _eNodeHndl<T>(new _eBranchNode<T>(root.get()));
    _eNodeHndl<T> split;
    root->insertInPlace(i, x, split);
    if (split) {
        // One level more: the old root and the node it handed back.
        _eBranchNode<T>* b = static_cast<_eBranchNode<T>*>(top.get());
        b->total = root->count() + split->count();
        b->children.resync(0);  // the old root, which grew
        b->children.appendOwned(split.detach());
        root = std::move(top);
    }
}

// Removes the n elements from position start (0 <= start, 0 <= n,
// start + n <= size).
template <class T>
void _eRootRemove(_eNodeHndl<T>& root, std::int32_t start, std::int32_t n) {
    const std::int32_t size = root->count();
    if (start < 0 || n < 0 || start > size || n > size - start) throw _xNoChoice(QZRT_BTREE_SOURCE, __LINE__);
    if (n == 0) return;
    if (n == size) {
        root = _eLeafNode<T>::sharedEmpty();
        return;
    }
    if (_eRefCount(root.get()) == 1 &&
        (root->level() == 0 || detail::removalStaysInOneLeaf<T>(root.get(), start, n))) {
        // Nothing to repair: the removal runs on the tree itself.  It unshares
        // the path before it changes anything, so a failure leaves the
        // elements as they were.
        root->removeRange(start, n);
        return;
    }
    // Otherwise cut and repair run on a version sharing the collection's
    // nodes, taken only when both succeeded.
    _eNodeHndl<T> r = root;
    r.makeUnique();
    r->removeRange(start, n);
    _eRootRepairSeam(r, start);
    root = std::move(r);
}

// Keeps the first n elements (0 <= n <= size).
template <class T>
void _eRootTruncate(_eNodeHndl<T>& root, std::int32_t n) {
    const std::int32_t size = root->count();
    if (n < 0 || n > size) throw _xNoChoice(QZRT_BTREE_SOURCE, __LINE__);
    if (n == size) return;
    if (n == 0) {
        root = _eLeafNode<T>::sharedEmpty();
        return;
    }
    _eNodeHndl<T> r = root;
    r.makeUnique();
    r->truncate(n);
    _eRootRepairEnd(r);
    root = std::move(r);
}

// Removes the first n elements (0 <= n <= size).
template <class T>
void _eRootDropFirst(_eNodeHndl<T>& root, std::int32_t n) {
    const std::int32_t size = root->count();
    if (n < 0 || n > size) throw _xNoChoice(QZRT_BTREE_SOURCE, __LINE__);
    if (n == 0) return;
    if (n == size) {
        root = _eLeafNode<T>::sharedEmpty();
        return;
    }
    _eNodeHndl<T> r = root;
    r.makeUnique();
    r->dropFirst(n);
    _eRootRepairStart(r);
    root = std::move(r);
}

// Exchanges the elements at i and j (both 0 <= . < size).
template <class T>
void _eRootSwap(_eNodeHndl<T>& root, std::int32_t i, std::int32_t j) {
    const std::int32_t size = root->count();
    if (i < 0 || i >= size || j < 0 || j >= size) throw _xNoChoice(QZRT_BTREE_SOURCE, __LINE__);
    root.makeUnique();
    root->swap(i, j);
}

// Position of the first element equal to x in [from, to), or to
// (0 <= from <= to <= size).
template <class T>
std::int32_t _eRootFind(const _eNodeHndl<T>& root, std::int32_t from, std::int32_t to, const T& x) {
    if (from < 0 || from > to || to > root->count()) throw _xNoChoice(QZRT_BTREE_SOURCE, __LINE__);
    return root->find(from, to, x);
}

}  // namespace qzrt
