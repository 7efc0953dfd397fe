// Node operations that change a tree in place or answer with a new version:
// insertion at an index, range removal, truncation, dropping a prefix,
// normalisation, search in an index range, node equality, writable element
// references, swapping two elements and the copying append.
//
// Failure discipline of the in-place operations.  Everything that can fail
// (taking a block, cloning a shared node or a locked element) is done before
// the first change to the tree; the changes after it are byte moves and
// releases, which cannot fail.  So an operation that lets an exception out
// leaves the tree holding the elements it held on entry, with every branch's
// total equal to the sum of its children's counts; at most some of its nodes
// have been replaced by unique copies of equal content.  In particular:
//   - a full leaf copies the new element and takes the block of the leaf it
//     hands back before it moves its last element out;
//   - a branch whose child may hand a node back makes, before it descends,
//     the room or the new branch that will take that node;
//   - removal, truncation and dropping a prefix unshare every node on the
//     paths they will change before they change any of them.
#pragma once

#include <cassert>
#include <cstring>
#include <utility>

#include "cpp/btree/NodeCore.hpp"
#include "cpp/btree/Nodes.hpp"
#include "cpp/btree/Rebalance.hpp"

namespace qzrt {

// ---- helpers --------------------------------------------------------------

// True when an insertion or append that reaches `node` may hand a node back
// through its split reference: a leaf with 32 elements or a branch with 16
// children.  (A full branch hands a node back only when its own target does;
// the answer errs on the safe side.)
namespace detail {

template <class T>
bool mayOverflow(const _eBaseNode<T>* node) noexcept {
    if (node->level() == 0)
        return static_cast<const _eLeafNode<T>*>(node)->items.count >= _eLeafLimit;
    return static_cast<const _eBranchNode<T>*>(node)->children.count >= _eBranchLimit;
}

// Makes unique every node below `node` that truncating it to i elements, or
// dropping its first i elements, changes: at each level the child that holds
// position i when i falls inside that child (a cut on a child boundary
// changes no child).  Afterwards those operations clone nothing and cannot
// fail.  `node` itself must already be unique.
template <class T>
void unshareCut(_eBaseNode<T>* node, std::int32_t i) {
    while (node->level() > 0) {
        _eBranchNode<T>* b = static_cast<_eBranchNode<T>*>(node);
        const _eLocation l = b->locate(i);
        if (l.offset == 0) return;
        assert(l.child < b->children.count);
        _eMakeUniqueSlot(b->children.items[l.child]);
        node = b->child(l.child);
        i = l.offset;
    }
}

// Puts an element whose references the caller already owns at `index`; the
// elements from `index` on move up by one slot.  The array must have room.
template <class E>
void insertOwned(_eNodeArray<E>& a, std::int32_t index,
                   const typename _eNodeArray<E>::Stored& owned) noexcept {
    using Stored = typename _eNodeArray<E>::Stored;
    assert(a.count < a.capacity && index >= 0 && index <= a.count);
    const std::uint32_t tail = static_cast<std::uint32_t>(a.count - index);
    if (tail) std::memmove(static_cast<void*>(a.items + index + 1), a.items + index, tail * sizeof(Stored));
    std::memcpy(static_cast<void*>(a.items + index), &owned, sizeof(Stored));
    ++a.count;
}

// The same for a branch's children: the child's count goes beside it.
template <class T>
void insertOwned(_eChildArray<T>& a, std::int32_t index, _eBaseNode<T>* owned) noexcept {
    a.insertOwned(index, owned);
}

}  // namespace detail

// Exchanges two stored elements as raw bytes: no reference changes hands.
template <class Stored>
void _eExchangeStored(Stored* a, Stored* b) noexcept {
    if (a == b) return;
    Stored saved;
    std::memcpy(static_cast<void*>(&saved), a, sizeof(Stored));
    std::memcpy(static_cast<void*>(a), b, sizeof(Stored));
    std::memcpy(static_cast<void*>(b), &saved, sizeof(Stored));
}

// ---- equality -------------------------------------------------------------

// No object is of the abstract class itself, so the base class's answer is
// true for the node itself only.
template <class T>
bool _eBaseNode<T>::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other) return false;
    if (other->typeId() != typeid(_eBaseNode)) return false;
    return true;
}

template <class T>
bool _eLeafNode<T>::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other) return false;
    if (other->typeId() != typeid(_eLeafNode)) return false;
    const _eLeafNode* o = static_cast<const _eLeafNode*>(other);
    const std::int32_t n = items.count;
    if (o->items.count != n) return false;
    for (std::int32_t i = 0; i < n; ++i)
        if (!Traits::equal(o->items.items[i], items.items[i])) return false;
    return true;
}

// Structural: the same level, the same number of children and equal children
// one by one (a child shared by both is equal without a look inside).
template <class T>
bool _eBranchNode<T>::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other) return false;
    if (other->typeId() != typeid(_eBranchNode)) return false;
    const _eBranchNode* o = static_cast<const _eBranchNode*>(other);
    if (o->height != height) return false;
    const std::int32_t n = children.count;
    if (o->children.count != n) return false;
    for (std::int32_t i = 0; i < n; ++i)
        if (!_eSameOrEqual(o->child(i), child(i))) return false;
    return true;
}

// ---- leaves ---------------------------------------------------------------

template <class T>
void _eLeafNode<T>::insertInPlace(std::int32_t index, const T& x, Handle& split) {
    _eLockGuard lock(this);
    const std::int32_t n = items.count;
    if (n < _eLeafLimit) {
        assert(index >= 0 && index <= n);
        // The array copies x before it opens the gap or grows.
        items.insertAt(index, Traits::view(x));
        split = nullptr;
        return;
    }
    if (n == _eLeafLimit && index == _eLeafLimit) {
        // x alone goes to the new leaf; this one stays as it is.
        Handle fresh = make(x, static_cast<std::uint32_t>(_eLeafLimit));
        split = std::move(fresh);
        return;
    }
    if (n != _eLeafLimit || index > _eLeafLimit)
        throw _xNoChoice(QZRT_BTREE_SOURCE, detail::fixedLine::leafInsertState);
    assert(index >= 0);

    // Full, x goes inside: the 33 elements are shared evenly, the first 17
    // staying here and the last 16 going to a new leaf.  The copy of x and
    // the new leaf with its block are made first; what follows moves bytes
    // only and cannot fail.
    Stored fresh{};
    Traits::copyIn(fresh, Traits::view(x));
    Handle moved;
    try {
        // Its block takes 16, with room to grow to 32 in place.
        moved = Handle(withRoom(static_cast<std::uint32_t>(_eLeafLimit / 2), static_cast<std::uint32_t>(_eLeafLimit)));
    } catch (...) {
        Traits::release(fresh);
        throw;
    }
    _eLeafNode* leaf = static_cast<_eLeafNode*>(moved.get());
    constexpr std::int32_t keep = _eLeafLimit / 2 + 1;
    if (index < keep) {
        detail::moveSlots(leaf->items, 0, items, keep - 1, n - (keep - 1));
        detail::insertOwned(items, index, fresh);
    } else {
        detail::moveSlots(leaf->items, 0, items, keep, n - keep);
        detail::insertOwned(leaf->items, index - keep, fresh);
    }
    split = std::move(moved);
}

template <class T>
void _eLeafNode<T>::removeRange(std::int32_t start, std::int32_t n) {
    _eLockGuard lock(this);
    items.removeRange(start, n);
}

template <class T>
void _eLeafNode<T>::truncate(std::int32_t n) {
    _eLockGuard lock(this);
    assert(n >= 0 && n <= items.count);
    items.removeRange(n, items.count - n);
}

template <class T>
void _eLeafNode<T>::dropFirst(std::int32_t n) {
    _eLockGuard lock(this);
    assert(n >= 0 && n <= items.count);
    items.removeRange(0, n);
}

template <class T>
typename _eLeafNode<T>::Stored* _eLeafNode<T>::elementRef(std::int32_t index, bool) {
    assert(index >= 0 && index < items.count);
    return items.items + index;
}

template <class T>
void _eLeafNode<T>::swap(std::int32_t i, std::int32_t j) {
    _eLockGuard lock(this);
    assert(i >= 0 && i < items.count && j >= 0 && j < items.count);
    _eExchangeStored(items.items + i, items.items + j);
}

template <class T>
std::int32_t _eLeafNode<T>::find(std::int32_t from, std::int32_t to, const T& x) const {
    assert(0 <= from && from <= to && to <= items.count);
    const Stored wanted = Traits::view(x);
    for (std::int32_t i = from; i != to; ++i)
        if (Traits::equal(items.items[i], wanted)) return i;
    return to;
}

template <class T>
typename _eLeafNode<T>::Handle _eLeafNode<T>::normalize() {
    return Handle(this);
}

// Copying append.  A full leaf stays shared and a new leaf takes x; otherwise
// x goes into a unique version of this leaf (the leaf itself when nobody holds
// it, else a clone).
template <class T>
_eNodePair<T> _eLeafNode<T>::appendSplit(const T& x) {
    if (items.count >= _eLeafLimit) {
        Handle fresh = make(x);
        Handle self(this);
        return _eNodePair<T>(self, fresh);
    }
    Handle h(this);
    h.makeUnique();
    // The array copies x before it grows: a failure leaves the version as it was.
    static_cast<_eLeafNode*>(h.get())->items.append(Traits::view(x));
    return _eNodePair<T>(h, Handle());
}

// ---- branches -------------------------------------------------------------

namespace detail {

// The branch's side of an insertion below its child k, before the descent:
// what a node handed back will need is made while the child has given
// nothing away yet: room in the child array, or (when the branch is full) the
// branch that goes up, built over a child off the path; it takes its proper
// children in takeHandedBack.  Nothing is made when the child cannot hand a
// node back.
template <class T>
_eNodeHndl<T> roomForHandedBack(_eBranchNode<T>* b, std::int32_t k, bool childMayOverflow) {
    _eNodeHndl<T> up;
    if (!childMayOverflow) return up;
    const std::int32_t n = b->children.count;
    if (n == _eBranchLimit)
        up = _eNodeHndl<T>(new _eBranchNode<T>(b->child(k == _eBranchLimit - 1 ? k - 1 : _eBranchLimit - 1)));
    else if (b->children.count == b->children.capacity)
        b->children.reserve(static_cast<std::uint32_t>(n) + 1u);
    return up;
}

// The branch's side after the descent, once the counts of child k are taken
// again: the node s that the child handed back (if any) goes in after it.  A
// full branch shares its 17 children evenly, the first 9 staying and the last
// 8 going to `up` (made by roomForHandedBack), which then comes back in split.
// Cannot fail.
template <class T>
void takeHandedBack(_eBranchNode<T>* b, std::int32_t k, _eNodeHndl<T>& s, _eNodeHndl<T>& up,
                    _eNodeHndl<T>& split) noexcept {
    auto& children = b->children;
    const std::int32_t n = children.count;
    if (!s) {
        split = nullptr;
        return;
    }
    if (n < _eBranchLimit) {
        b->total += s->count();
        insertOwned(children, k + 1, s.detach());
        split = nullptr;
        return;
    }
    assert(up);  // made before the descent
    // The new branch gives back the stand-in child it was made over first
    // (this branch still holds it).
    _eBranchNode<T>* fresh = static_cast<_eBranchNode<T>*>(up.get());
    _eBaseNode<T>* stand = fresh->children.items[0];
    fresh->children.items[0] = nullptr;
    fresh->children.count = 0;
    stand->dropRef();
    const std::int32_t all = b->total + s->count();
    _eBaseNode<T>* handed = s.detach();
    constexpr std::int32_t keep = _eBranchLimit / 2 + 1;
    if (k + 1 < keep) {
        moveSlots(fresh->children, 0, children, keep - 1, n - (keep - 1));
        insertOwned(children, k + 1, handed);
    } else {
        moveSlots(fresh->children, 0, children, keep, n - keep);
        insertOwned(fresh->children, k + 1 - keep, handed);
    }
    fresh->total = childrenTotal(fresh, 0, fresh->children.count);
    b->total = all - fresh->total;
    split = std::move(up);
}

}  // namespace detail

template <class T>
void _eBranchNode<T>::insertInPlace(std::int32_t index, const T& x, Handle& split) {
    _eLockGuard lock(this);
    const std::int32_t n = children.count;
    if (n > _eBranchLimit) throw _xNoChoice(QZRT_BTREE_SOURCE, detail::fixedLine::branchInsertState);
    assert(index >= 0 && index <= total);
    if (index == total) {
        _eBranchNode::appendInPlace(x, split);
        return;
    }

    // A position on the boundary between two children goes to the end of the
    // earlier one, unless that one is full and the later one is not: then to
    // the front of the later one.  Position 0 goes to the front of the first
    // child.
    const _eLocation l = locate(index);
    const bool atEnd = l.offset == 0 && l.child > 0 &&
                       !(detail::mayOverflow(child(l.child - 1)) && !detail::mayOverflow(child(l.child)));
    const std::int32_t k = atEnd ? l.child - 1 : l.child;
    assert(k < n);
    _eMakeUniqueSlot(children.items[k]);
    _eBaseNode<T>* target = child(k);

    // What a node handed back will need is made now, before the child has
    // given anything away.
    Handle up = detail::roomForHandedBack(this, k, detail::mayOverflow(target));

    const std::int32_t before = target->count();
    Handle s;
    if (atEnd)
        target->appendInPlace(x, s);
    else
        target->insertInPlace(l.offset, x, s);

    // Nothing below can fail.
    total += target->count() - before;
    children.resync(k);
    detail::takeHandedBack(this, k, s, up, split);
}

template <class T>
void _eBranchNode<T>::removeRange(std::int32_t start, std::int32_t n) {
    _eLockGuard lock(this);
    if (n == 0) return;
    assert(start >= 0 && n > 0 && start + n <= total);
    const _eLocation a = locate(start);
    const _eLocation b = locate(start + n);
    if (a.child == b.child) {
        // Inside one child, which keeps at least one element.
        _eMakeUniqueSlot(children.items[a.child]);
        child(a.child)->removeRange(a.offset, n);
        children.resync(a.child);
        total -= n;
        return;
    }
    // Both ends are made unique all the way down before anything changes.
    if (a.offset > 0) detail::unshareCut<T>(this, start);
    if (b.offset > 0) detail::unshareCut<T>(this, start + n);
    std::int32_t last;  // where the child holding the end of the range stands now
    if (a.offset > 0) {
        child(a.child)->truncate(a.offset);
        children.resync(a.child);
        children.removeRange(a.child + 1, b.child - a.child - 1);
        last = a.child + 1;
    } else {
        children.removeRange(a.child, b.child - a.child);
        last = a.child;
    }
    if (b.offset > 0) {
        child(last)->dropFirst(b.offset);
        children.resync(last);
    }
    total -= n;
}

template <class T>
void _eBranchNode<T>::truncate(std::int32_t n) {
    _eLockGuard lock(this);
    assert(n >= 0 && n <= total);
    const _eLocation l = locate(n);
    if (l.offset > 0) {
        // The child at the cut is made unique and cut first; a failure there
        // leaves this branch as it was.
        _eMakeUniqueSlot(children.items[l.child]);
        child(l.child)->truncate(l.offset);
        children.resync(l.child);
        children.removeRange(l.child + 1, children.count - l.child - 1);
    } else {
        children.removeRange(l.child, children.count - l.child);
    }
    total = n;
}

template <class T>
void _eBranchNode<T>::dropFirst(std::int32_t n) {
    _eLockGuard lock(this);
    assert(n >= 0 && n <= total);
    if (n == 0) return;
    const _eLocation l = locate(n);
    // The path to the cut is made unique before the first child is released.
    if (l.offset > 0) detail::unshareCut<T>(this, n);
    children.removeRange(0, l.child);
    if (l.offset > 0) {
        child(0)->dropFirst(l.offset);
        children.resync(0);
    }
    total -= n;
}

// Unshares the child and, below a level-2 or higher branch, the grandchild on
// the path in one call; the leaf's slot is addressed directly.
template <class T>
typename _eBranchNode<T>::Stored* _eBranchNode<T>::elementRef(std::int32_t index, bool keyStays) {
    assert(index >= 0 && index < total);
    const _eLocation l = locate(index);
    assert(l.child < children.count);
    // The first element of a child is the one whose key this branch keeps.
    const bool keysAtRisk = Children::keysKept && !keyStays;
    if (keysAtRisk && l.offset == 0) children.stale = true;
    if (height == 1) {
        _eMakeUniqueSlot(children.items[l.child]);
        return static_cast<_eLeafNode<T>*>(child(l.child))->items.items + l.offset;
    }
    // A clone of a branch has the same children, so the location inside the
    // child holds for its clone too.
    const _eLocation l2 = static_cast<_eBranchNode*>(child(l.child))->locate(l.offset);
    _eMakeUniqueSlot(children.items[l.child]);
    _eBranchNode* c = static_cast<_eBranchNode*>(child(l.child));
    assert(l2.child < c->children.count);
    if (keysAtRisk && l2.offset == 0) c->children.stale = true;
    _eMakeUniqueSlot(c->children.items[l2.child]);
    return c->child(l2.child)->elementRef(l2.offset, keyStays);
}

template <class T>
void _eBranchNode<T>::refreshKeysTo(std::int32_t index) noexcept {
    if constexpr (Children::keysKept) {
        const _eLocation l = locate(index);
        assert(l.child < children.count);
        if (height > 1) static_cast<_eBranchNode*>(child(l.child))->refreshKeysTo(l.offset);
        children.resync(l.child);
    }
}

// Both paths are made unique before the exchange; the second descent finds
// the first path unique and leaves it (and the first address) alone.  The
// keys on both paths are taken again afterwards.
template <class T>
void _eBranchNode<T>::swap(std::int32_t i, std::int32_t j) {
    _eLockGuard lock(this);
    Stored* rj = _eBranchNode::elementRef(j, true);
    Stored* ri = _eBranchNode::elementRef(i, true);
    _eExchangeStored(ri, rj);
    refreshKeysTo(i);
    refreshKeysTo(j);
}

template <class T>
std::int32_t _eBranchNode<T>::find(std::int32_t from, std::int32_t to, const T& x) const {
    assert(0 <= from && from <= to && to <= total);
    const _eLocation l = locate(from);
    std::int32_t k = l.child;
    std::int32_t d = l.offset;
    std::int32_t base = from - d;
    std::int32_t result = to;
    while (result == to && base < to) {
        assert(k < children.count);
        const _eBaseNode<T>* c = child(k);
        const std::int32_t n = c->count();
        const std::int32_t g = n < to - base ? n : to - base;
        const std::int32_t r = c->find(d, g, x);
        if (r == g) {
            base += n;
            ++k;
            d = 0;
        } else {
            result = base + r;
        }
    }
    return result;
}

template <class T>
typename _eBranchNode<T>::Handle _eBranchNode<T>::normalize() {
    const std::int32_t n = children.count;
    if (n >= 2) return Handle(this);
    if (n == 1) return child(0)->normalize();
    return _eLeafNode<T>::sharedEmpty();
}

// Copying append.  Only nodes that nobody else holds are written: a clone of
// this branch, or this branch itself when its reference count is 0.
template <class T>
_eNodePair<T> _eBranchNode<T>::appendSplit(const T& x) {
    const std::int32_t n = children.count;
    // Collections normalise after removals; a branch without children never
    // gets here.
    if (n <= 0 || n > _eBranchLimit)
        throw _xNoChoice(QZRT_BTREE_SOURCE, detail::fixedLine::branchAppendState);
    _eNodePair<T> p = child(n - 1)->appendSplit(x);
    if (!p.second) {
        Handle h(this);
        h.makeUnique();
        _eBranchNode* b = static_cast<_eBranchNode*>(h.get());
        b->children.replace(n - 1, p.first.get());
        ++b->total;
        return _eNodePair<T>(h, Handle());
    }
    if (n > _eBranchLimit - 1) {
        Handle fresh(new _eBranchNode(p.second.get()));
        Handle self(this);
        return _eNodePair<T>(self, fresh);
    }
    Handle h(this);
    h.makeUnique();
    _eBranchNode* b = static_cast<_eBranchNode*>(h.get());
    b->children.append(p.second.get());
    ++b->total;
    return _eNodePair<T>(h, Handle());
}

}  // namespace qzrt
