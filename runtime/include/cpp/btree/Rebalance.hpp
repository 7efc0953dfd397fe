// Keeping the trees low after cuts and joins.
//
// Cutting a tree (keeping a prefix, dropping a prefix, removing a run) and
// joining two trees leave small nodes along the path where the tree was cut
// or joined, and branches with a single child.  Left alone, repeated cuts and
// joins would make a tree of a few elements arbitrarily tall.  The repair runs
// down that path once the elements are in place: a node holding less than half
// of its limit (16 elements in a leaf, 8 children in a branch) is merged with
// its neighbour when both fit in one node, otherwise the two share their
// contents evenly; the collection then drops single-child branches above its
// root.
//
// The repair moves elements and children as raw bytes between nodes that it
// holds alone: a neighbour that is shared is replaced by its clone first, so
// other holders never see a change.  Elements keep their order and every
// branch's total stays the number of elements below it.  Each step takes what
// it needs (a clone, a larger block) before it moves anything, so a step that
// fails leaves the tree whole, holding the same elements.  The in-place edits
// cut and repair a version that shares the collection's nodes and take it only
// when both succeeded, so a failure leaves the collection as it was.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

#include "cpp/btree/NodeCore.hpp"
#include "cpp/btree/Nodes.hpp"

namespace qzrt {
namespace detail {

// A node holding less than half of what it may hold.
template <class T>
bool underfull(const _eBaseNode<T>* node) noexcept {
    if (node->level() == 0) return static_cast<const _eLeafNode<T>*>(node)->items.count < _eLeafLimit / 2;
    return static_cast<const _eBranchNode<T>*>(node)->children.count < _eBranchLimit / 2;
}

// Moves n slots from `from` (starting at fromIndex) into `to` at toIndex, as
// raw bytes: the references change hands, no count changes.  `to` must have
// room; the slots left behind in `from` are closed up and zeroed.
template <class E>
void moveSlots(_eNodeArray<E>& to, std::int32_t toIndex, _eNodeArray<E>& from, std::int32_t fromIndex,
               std::int32_t n) noexcept {
    using Stored = typename _eNodeArray<E>::Stored;
    if (n <= 0) return;
    assert(to.count + n <= to.capacity);
    const std::uint32_t w = sizeof(Stored);
    const std::uint32_t toTail = static_cast<std::uint32_t>(to.count - toIndex);
    if (toTail) std::memmove(static_cast<void*>(to.items + toIndex + n), to.items + toIndex, toTail * w);
    std::memcpy(static_cast<void*>(to.items + toIndex), from.items + fromIndex, static_cast<std::uint32_t>(n) * w);
    to.count += n;
    const std::uint32_t fromTail = static_cast<std::uint32_t>(from.count - fromIndex - n);
    if (fromTail) std::memmove(static_cast<void*>(from.items + fromIndex), from.items + fromIndex + n, fromTail * w);
    from.count -= n;
    std::memset(static_cast<void*>(from.items + from.count), 0, static_cast<std::uint32_t>(n) * w);
}

// The same for the children of a branch, which take their counts along.
template <class T>
void moveSlots(_eChildArray<T>& to, std::int32_t toIndex, _eChildArray<T>& from, std::int32_t fromIndex,
               std::int32_t n) noexcept {
    to.moveFrom(toIndex, from, fromIndex, n);
}

// Makes room for `want` slots in an array (a larger block when needed).
template <class A>
void ensureRoom(A& a, std::int32_t want) {
    if (want > a.capacity) a.reserve(static_cast<std::uint32_t>(want));
}

// Sum of the element counts of children [from, to) of a branch.
template <class T>
std::int32_t childrenTotal(const _eBranchNode<T>* b, std::int32_t from, std::int32_t to) noexcept {
    std::int32_t sum = 0;
    for (std::int32_t k = from; k < to; ++k) sum += b->childSize(k);
    return sum;
}

// Merges children j and j + 1 of the branch p (held by the caller alone) when
// their contents fit in one node, else shares their contents evenly between
// them.  True when they were merged (into child j).
template <class T>
bool mergeOrShare(_eBranchNode<T>* p, std::int32_t j) {
    assert(j >= 0 && j + 1 < p->children.count);
    _eMakeUniqueSlot(p->children.items[j]);
    _eMakeUniqueSlot(p->children.items[j + 1]);
    if (p->height == 1) {
        auto& a = static_cast<_eLeafNode<T>*>(p->child(j))->items;
        auto& b = static_cast<_eLeafNode<T>*>(p->child(j + 1))->items;
        const std::int32_t sum = a.count + b.count;
        if (sum <= _eLeafLimit) {
            ensureRoom(a, sum);
            moveSlots(a, a.count, b, 0, b.count);
            p->children.removeRange(j + 1, 1);
            p->children.resync(j);
            return true;
        }
        const std::int32_t left = (sum + 1) / 2;
        if (a.count < left) {
            ensureRoom(a, left);
            moveSlots(a, a.count, b, 0, left - a.count);
        } else if (a.count > left) {
            ensureRoom(b, sum - left);
            moveSlots(b, 0, a, left, a.count - left);
        }
        p->children.resync(j);
        p->children.resync(j + 1);
        return false;
    }
    auto* bl = static_cast<_eBranchNode<T>*>(p->child(j));
    auto* br = static_cast<_eBranchNode<T>*>(p->child(j + 1));
    auto& a = bl->children;
    auto& b = br->children;
    const std::int32_t sum = a.count + b.count;
    if (sum <= _eBranchLimit) {
        ensureRoom(a, sum);
        bl->total += br->total;
        br->total = 0;
        moveSlots(a, a.count, b, 0, b.count);
        p->children.removeRange(j + 1, 1);
        p->children.resync(j);
        return true;
    }
    const std::int32_t left = (sum + 1) / 2;
    if (a.count < left) {
        ensureRoom(a, left);
        const std::int32_t moved = childrenTotal(br, 0, left - a.count);
        moveSlots(a, a.count, b, 0, left - a.count);
        bl->total += moved;
        br->total -= moved;
    } else if (a.count > left) {
        ensureRoom(b, sum - left);
        const std::int32_t moved = childrenTotal(bl, left, a.count);
        moveSlots(b, 0, a, left, a.count - left);
        bl->total -= moved;
        br->total += moved;
    }
    p->children.resync(j);
    p->children.resync(j + 1);
    return false;
}

// True when a node below `node` on its last (right) or first (left) edge is
// underfull next to a sibling, so that the repair has work there.
template <class T>
bool edgeNeedsRepair(const _eBaseNode<T>* node, bool right) noexcept {
    while (node->level() > 0) {
        const auto* b = static_cast<const _eBranchNode<T>*>(node);
        const std::int32_t n = b->children.count;
        if (n == 0) return false;
        const _eBaseNode<T>* c = b->child(right ? n - 1 : 0);
        if (n >= 2 && underfull(c)) return true;
        node = c;
    }
    return false;
}

// Repairs the last (right) or first (left) edge below `node`, which the
// caller holds alone.
template <class T>
void repairEdge(_eBaseNode<T>* node, bool right) {
    while (node->level() > 0 && edgeNeedsRepair(node, right)) {
        auto* p = static_cast<_eBranchNode<T>*>(node);
        std::int32_t n = p->children.count;
        std::int32_t c = right ? n - 1 : 0;
        while (n >= 2 && underfull(p->child(c))) {
            mergeOrShare(p, right ? n - 2 : 0);
            n = p->children.count;
            c = right ? n - 1 : 0;
            if (!underfull(p->child(c))) break;
        }
        _eMakeUniqueSlot(p->children.items[c]);
        node = p->child(c);
    }
}

// True when the repair of the seam before position pos below `node` has work.
template <class T>
bool seamNeedsRepair(const _eBaseNode<T>* node, std::int32_t pos) noexcept {
    while (node->level() > 0) {
        const auto* p = static_cast<const _eBranchNode<T>*>(node);
        const std::int32_t n = p->children.count;
        if (pos <= 0 || pos >= p->total || n == 0) return false;
        const _eLocation l = p->locate(pos);
        if (l.offset > 0) {
            const _eBaseNode<T>* c = p->child(l.child);
            if (n >= 2 && underfull(c)) return true;
            node = c;
            pos = l.offset;
            continue;
        }
        const _eBaseNode<T>* a = p->child(l.child - 1);
        const _eBaseNode<T>* b = p->child(l.child);
        return underfull(a) || underfull(b) || edgeNeedsRepair(a, true) || edgeNeedsRepair(b, false);
    }
    return false;
}

// True when removing n elements (n >= 1) from position pos changes one leaf
// only, strictly inside it, and leaves every node on the path at least half
// full: no node is merged or cut and the seam needs no repair afterwards.
template <class T>
bool removalStaysInOneLeaf(const _eBaseNode<T>* node, std::int32_t pos, std::int32_t n) {
    while (node->level() > 0) {
        const auto* p = static_cast<const _eBranchNode<T>*>(node);
        const _eLocation l = p->locate(pos);
        if (l.offset == 0 || l.child >= p->children.count) return false;
        if (l.offset + n >= p->childSize(l.child)) return false;
        const _eBaseNode<T>* c = p->child(l.child);
        if (p->children.count >= 2 && underfull(c)) return false;
        node = c;
        pos = l.offset;
    }
    const std::int32_t count = static_cast<const _eLeafNode<T>*>(node)->items.count;
    return pos > 0 && pos + n < count && count - n >= _eLeafLimit / 2;
}

// Repairs the path below `node` (held by the caller alone) to the seam
// between positions pos - 1 and pos, where a cut or a join took place; on a
// boundary between two children the path goes on down both facing edges.
template <class T>
void repairSeam(_eBaseNode<T>* node, std::int32_t pos) {
    while (node->level() > 0 && seamNeedsRepair(node, pos)) {
        auto* p = static_cast<_eBranchNode<T>*>(node);
        const _eLocation l = p->locate(pos);
        if (l.offset > 0) {
            if (p->children.count >= 2 && underfull(p->child(l.child))) {
                mergeOrShare(p, l.child > 0 ? l.child - 1 : l.child);
                continue;
            }
            _eMakeUniqueSlot(p->children.items[l.child]);
            node = p->child(l.child);
            pos = l.offset;
            continue;
        }
        const std::int32_t j = l.child - 1;
        if (underfull(p->child(j)) || underfull(p->child(j + 1))) {
            mergeOrShare(p, j);
            continue;
        }
        _eMakeUniqueSlot(p->children.items[j]);
        _eMakeUniqueSlot(p->children.items[j + 1]);
        repairEdge(p->child(j), true);
        repairEdge(p->child(j + 1), false);
        return;
    }
}

// Runs a repair on a root: the root is made unique when there is work below
// it; afterwards a root left with one child gives way to that child (and a
// branch left without children to the empty leaf).  A failure inside the
// repair passes on and leaves a whole tree holding the same elements.
template <class T, class Repair>
void repairRoot(_eNodeHndl<T>& root, bool needed, Repair repair) {
    if (needed) {
        root.makeUnique();
        repair(root.get());
    }
    if (root->level() > 0 && static_cast<_eBranchNode<T>*>(root.get())->children.count < 2) {
        _eNodeHndl<T> kept = root->normalize();
        root = std::move(kept);
    }
}

}  // namespace detail

// After the end of the tree was cut off: repairs the new last edge and
// collapses the root.
template <class T>
void _eRootRepairEnd(_eNodeHndl<T>& root) {
    detail::repairRoot(root, detail::edgeNeedsRepair<T>(root.get(), true),
                       [](_eBaseNode<T>* n) { detail::repairEdge(n, true); });
}

// After a prefix was dropped: repairs the new first edge.
template <class T>
void _eRootRepairStart(_eNodeHndl<T>& root) {
    detail::repairRoot(root, detail::edgeNeedsRepair<T>(root.get(), false),
                       [](_eBaseNode<T>* n) { detail::repairEdge(n, false); });
}

// After a run was removed before position pos, or two trees were joined with
// pos elements in the first: repairs the path to that seam.
template <class T>
void _eRootRepairSeam(_eNodeHndl<T>& root, std::int32_t pos) {
    const std::int32_t n = root->count();
    if (pos <= 0) {
        _eRootRepairStart(root);
        return;
    }
    if (pos >= n) {
        _eRootRepairEnd(root);
        return;
    }
    detail::repairRoot(root, detail::seamNeedsRepair<T>(root.get(), pos),
                       [pos](_eBaseNode<T>* r) { detail::repairSeam(r, pos); });
}

}  // namespace qzrt
