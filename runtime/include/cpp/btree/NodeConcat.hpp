// Concatenation of node trees and the branch over two subtrees.
//
// `concat` joins the tree rooted at the receiver with a second tree into a new
// tree holding the receiver's elements followed by the second tree's.  Both
// operands are borrowed and never change: every node that must change is a
// private copy made by the call, and every subtree that need not change is
// shared with the result.  A failure (out of memory, a clone of a locked
// element that fails, a damaged tree) releases every copy the call made and
// leaves both operands as they were.
//
//   leaf + leaf          one leaf when the elements fit in 32, else a branch
//                        over a full leaf and a leaf with the rest;
//   branch + lower tree  the lower tree goes into the last child, down the
//                        right edge; a child that grew a level is joined with
//                        the rest of its parent at equal height;
//   lower + higher tree  the lower tree goes in front of the first child, down
//                        the left edge (prependLower), mirrored;
//   equal levels         the two child lists become one branch when they hold
//                        at most 15 children together, else a new level is put
//                        over both (joinSameLevel).
//
// The result is never taller than one level above the taller operand.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>

#include "cpp/btree/Nodes.hpp"

namespace qzrt {

// Helpers of the concatenation, one set per element type.
template <class T>
struct _eConcatOps {
    using Base = _eBaseNode<T>;
    using Leaf = _eLeafNode<T>;
    using Branch = _eBranchNode<T>;
    using Handle = _eNodeHndl<T>;
    using BranchHndl = _eHndl<Branch>;

    // Element counts are added and subtracted without signed overflow.
    static std::int32_t plus(std::int32_t a, std::int32_t b) noexcept {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }
    static std::int32_t minus(std::int32_t a, std::int32_t b) noexcept {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
    }

    template <class N>
    static Handle toNode(_eHndl<N>& h) noexcept {
        return Handle::adopt(h.detach());
    }

    // A private copy of a branch: the same level, total and children (each
    // one reference more), held by the returned handle alone.  Also made for
    // a branch that nobody holds, so an operand is never changed.
    static BranchHndl copyOf(const Branch* b) { return BranchHndl(static_cast<Branch*>(b->clone())); }

    // A new leaf holding copies of a[0 .. na-1] followed by copies of
    // b[from .. from+nb-1], in a block sized once for all of them.
    static _eHndl<Leaf> leafOf(const Leaf* a, std::int32_t na, const Leaf* b, std::int32_t from,
                               std::int32_t nb) {
        const std::int32_t n = na + nb;
        const std::uint32_t c = n > 0 ? _eNodeArray<T>::growth(static_cast<std::uint32_t>(n)) : 0u;
        _eHndl<Leaf> fresh(Leaf::withRoom(c, c));
        if (na > 0) fresh->items.insertRange(static_cast<std::uint32_t>(a->items.count), a->items.items, 0, 0, na);
        if (nb > 0)
            fresh->items.insertRange(static_cast<std::uint32_t>(b->items.count), b->items.items, na, from, nb);
        return fresh;
    }

    // A new branch one level above `left` and `right`, over both.
    static Handle over(Base* left, Base* right) { return Handle(new Branch(left, right)); }

    // Joins two branches of the same level, `left` being a branch that the
    // calling operation holds alone (it is copied first if anyone shares it).
    static Handle joinOwned(BranchHndl& left, Branch* right) {
        const std::int32_t a = left->childCount();
        const std::int32_t b = right->childCount();
        if (a + b >= _eBranchLimit) return over(left.get(), right);
        left.makeUnique();
        appendChildren(left.get(), right);
        return toNode(left);
    }

    // Puts every child of `from` after the children of `into` (shared, one
    // reference more each) and adds its total.
    static void appendChildren(Branch* into, const Branch* from) {
        into->children.insertRange(from->children, into->children.count, 0, from->children.count);
        into->total = plus(into->total, from->total);
    }
};

// ---- the branch over two subtrees -----------------------------------------

// Level one above `left`; `right` must have the same level (not checked).
// The child array has room for 4.  Each subtree gains one reference (a locked
// one is cloned and the clone held instead); when taking the second fails,
// the child array's destructor gives the first back.
template <class T>
_eBranchNode<T>::_eBranchNode(_eBaseNode<T>* left, _eBaseNode<T>* right)
    : height(left->level() + 1), total(0), children(typename Children::Room{}, Children::growth(2u)) {
    children.append(left);
    children.append(right);
    total = _eConcatOps<T>::plus(left->count(), right->count());
}

// ---- equal levels -----------------------------------------------------------

template <class T>
typename _eBranchNode<T>::Handle _eBranchNode<T>::joinSameLevel(_eBranchNode* left, _eBranchNode* right) {
    using Ops = _eConcatOps<T>;
    // Merged only when the children number at most 15 together.
    if (left->childCount() + right->childCount() >= _eBranchLimit) return Ops::over(left, right);
    typename Ops::BranchHndl copy = Ops::copyOf(left);
    Ops::appendChildren(copy.get(), right);
    return Ops::toNode(copy);
}

// ---- a lower tree in front of a higher branch -----------------------------

template <class T>
typename _eBranchNode<T>::Handle _eBranchNode<T>::prependLower(_eBranchNode* higher, _eBaseNode<T>* lower) {
    using Ops = _eConcatOps<T>;
    const std::int32_t h = higher->height;
    const std::int32_t lowerLevel = lower->level();
    // Outside the contract: a tree that is not lower, or a branch without
    // children (no elements), is still joined soundly.
    assert(h >= 1);
    if (lowerLevel >= h) return lower->concat(higher);
    if (higher->childCount() == 0) return Handle(lower);

    _eBaseNode<T>* first = higher->child(0);
    // Down the left edge to the level just above `lower`, then join there.
    Handle joined = lowerLevel == h - 1 ? lower->concat(first)
                                        : prependLower(static_cast<_eBranchNode*>(first), lower);
    const std::int32_t joinedLevel = joined->level();
    if (joinedLevel == h - 1) {
        // The join kept the first child's height: it takes that child's place.
        typename Ops::BranchHndl copy = Ops::copyOf(higher);
        copy->children.replace(0, joined.get());
        copy->total = Ops::plus(copy->total, lower->count());
        return Ops::toNode(copy);
    }
    if (joinedLevel == h) {
        // The join grew to this level: it goes as a whole in front of the
        // other children.
        typename Ops::BranchHndl rest = Ops::copyOf(higher);
        rest->total = Ops::minus(rest->total, first->count());
        rest->children.removeRange(0, 1);
        typename Ops::BranchHndl grown = Ops::BranchHndl::adopt(static_cast<_eBranchNode*>(joined.detach()));
        return Ops::joinOwned(grown, rest.get());
    }
    throw _xNoChoice(QZRT_BTREE_SOURCE, detail::fixedLine::branchJoinLowerState);
}

// ---- leaf concatenation ---------------------------------------------------

template <class T>
typename _eLeafNode<T>::Handle _eLeafNode<T>::concat(_eBaseNode<T>* right) {
    using Ops = _eConcatOps<T>;
    const std::int32_t rightLevel = right->level();
    if (rightLevel == 0) {
        const _eLeafNode* r = static_cast<const _eLeafNode*>(right);
        const std::int32_t n = items.count;
        const std::int32_t m = r->items.count;
        assert(n <= _eLeafLimit && m <= _eLeafLimit);
        if (n + m <= _eLeafLimit) {
            _eHndl<_eLeafNode> joined = Ops::leafOf(this, n, r, 0, m);
            return Ops::toNode(joined);
        }
        // The first leaf is filled to 32; the second keeps the rest.
        const std::int32_t moved = n < _eLeafLimit ? _eLeafLimit - n : 0;
        _eHndl<_eLeafNode> full = Ops::leafOf(this, n, r, 0, moved);
        _eHndl<_eLeafNode> rest = Ops::leafOf(r, 0, r, moved, m - moved);
        return Ops::over(full.get(), rest.get());
    }
    if (rightLevel > 0) return _eBranchNode<T>::prependLower(static_cast<_eBranchNode<T>*>(right), this);
    throw _xNoChoice(QZRT_BTREE_SOURCE, detail::fixedLine::leafJoinState);
}

// ---- branch concatenation -------------------------------------------------

template <class T>
typename _eBranchNode<T>::Handle _eBranchNode<T>::concat(_eBaseNode<T>* right) {
    using Ops = _eConcatOps<T>;
    const std::int32_t rightLevel = right->level();
    if (rightLevel == height) return joinSameLevel(this, static_cast<_eBranchNode*>(right));
    if (rightLevel > height) return prependLower(static_cast<_eBranchNode*>(right), this);

    // A lower tree: it goes into the last child, down the right edge.
    // Outside the contract: a branch without children holds no elements.
    const std::int32_t k = childCount();
    if (k == 0) return Handle(right);
    _eBaseNode<T>* last = child(k - 1);
    Handle joined = last->concat(right);
    const std::int32_t joinedLevel = joined->level();
    if (joinedLevel == height - 1) {
        // The last child kept its height: the join takes its place.
        typename Ops::BranchHndl copy = Ops::copyOf(this);
        copy->children.replace(k - 1, joined.get());
        copy->total = Ops::plus(copy->total, right->count());
        return Ops::toNode(copy);
    }
    if (joinedLevel == height) {
        // The last child grew to this level: the other children are joined
        // with it at equal height.
        typename Ops::BranchHndl rest = Ops::copyOf(this);
        rest->total = Ops::minus(rest->total, last->count());
        rest->children.removeRange(k - 1, 1);
        return Ops::joinOwned(rest, static_cast<_eBranchNode*>(joined.get()));
    }
    throw _xNoChoice(QZRT_BTREE_SOURCE, detail::fixedLine::branchJoinHigherState);
}

}  // namespace qzrt
