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

#include <utility>

#include "cpp/Except.hpp"
#include "cpp/btree/NodeConcat.hpp"
#include "cpp/btree/NodeCore.hpp"
#include "cpp/btree/NodeEdit.hpp"
#include "cpp/btree/Nodes.hpp"
#include "cpp/btree/Rebalance.hpp"

namespace qzrt {

namespace detail {

// The common append: when the root and every node down the right edge are
// held by this tree alone and the last leaf has room, x goes into that leaf
// and the totals above it rise by one; no node is copied, split or locked.
// False (nothing changed) otherwise.  The leaf takes its copy of x before any
// total changes, so a failure leaves the tree as it was.
template <class T>
bool appendAtRightEdge(_eBaseNode<T>* root, const T& x) {
    if (_eRefCount(root) != 1) return false;
    _eBaseNode<T>* node = root;
    while (node->level() > 0) {
        const auto* b = static_cast<const _eBranchNode<T>*>(node);
        if (b->children.count == 0) return false;
        node = b->children.items[b->children.count - 1];
        if (_eRefCount(node) != 1) return false;
    }
    auto& items = static_cast<_eLeafNode<T>*>(node)->items;
    // An empty leaf under a branch gets a new first element, whose key the
    // branches above must take: the ordinary path does that.
    if (items.count >= _eLeafLimit || (items.count == 0 && node != root)) return false;
    items.append(_eElementTraits<T>::view(x));
    for (node = root; node->level() > 0;) {
        auto* b = static_cast<_eBranchNode<T>*>(node);
        ++b->total;
        ++b->children.sizes()[b->children.count - 1];
        node = b->children.items[b->children.count - 1];
    }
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
    if (root->count() == maxCollectionSize) throw _xNoChoice(QZRT_BTREE_SOURCE, __LINE__);
    const T copy(x);
    if (detail::appendAtRightEdge(root.get(), copy)) return;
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
