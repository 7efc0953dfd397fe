// Node constructors, cloning, the shared empty leaves, index location,
// reading, and the in-place append.
#pragma once

#include <cassert>
#include <utility>

#include "cpp/btree/Nodes.hpp"
#include "cpp/btree/SharedStatic.hpp"

namespace qzrt {

// ---- leaves ---------------------------------------------------------------

template <class T>
_eLeafNode<T>::_eLeafNode(_eNodeRoom room, const T& x) : items(typename Items::Room{room.slots}) {
    const Stored one = Traits::view(x);
    items.fillFrom(1u, &one, Items::growth(1u));
}

template <class T>
_eLeafNode<T>::_eLeafNode(_eNodeRoom room, std::uint32_t n, const Stored* run)
    : items(typename Items::Room{room.slots}) {
    items.fillFrom(n, run, n);
}

template <class T>
_eLeafNode<T>::_eLeafNode(_eNodeRoom room, const _eLeafNode& source)
    : _eBaseNode<T>(source), items(typename Items::Room{room.slots}) {
    const std::uint32_t n = static_cast<std::uint32_t>(source.items.count);
    items.fillFrom(n, source.items.items, n ? Items::growth(n) : 0u);
}

template <class T>
_eLeafNode<T>::_eLeafNode(_eNodeRoom room, std::uint32_t capacity) : items(typename Items::Room{room.slots}) {
    if (capacity) items.provide(capacity);
}

template <class T>
_eAnyBase* _eLeafNode<T>::clone() const {
    // Room for one element more: a clone is mostly made to be changed.
    const std::uint32_t n = static_cast<std::uint32_t>(items.count);
    const std::uint32_t more = n < static_cast<std::uint32_t>(_eLeafLimit) ? n + 1u : n;
    const _eNodeRoom room{n ? Items::growth(more) : 0u};
    return new (room) _eLeafNode(room, *this);
}

template <class T>
typename _eLeafNode<T>::Handle _eLeafNode<T>::make(const T& x) {
    return make(x, Items::growth(1u));
}

template <class T>
typename _eLeafNode<T>::Handle _eLeafNode<T>::make(const T& x, std::uint32_t room) {
    const _eNodeRoom r{room};
    return Handle(new (r) _eLeafNode(r, x));
}

template <class T>
_eLeafNode<T>* _eLeafNode<T>::withRoom(std::uint32_t capacity, std::uint32_t room) {
    assert(capacity <= room);
    const _eNodeRoom r{room};
    return new (r) _eLeafNode(r, capacity);
}

template <class T>
_eLeafNode<T>* _eLeafNode<T>::ofRun(std::uint32_t n, const Stored* run) {
    const _eNodeRoom r{n};
    return new (r) _eLeafNode(r, n, run);
}

template <class T>
typename _eLeafNode<T>::Handle _eLeafNode<T>::sharedEmpty() {
    // Built on first use and never released: values destroyed while the
    // process ends may still release into it.
    return Handle(_eKeptObject<_eLeafNode>([] { return new _eLeafNode(); }));
}

template <class T>
T _eLeafNode<T>::at(std::int32_t index) const {
    assert(index >= 0 && index < items.count);
    return Traits::copyOut(items.items[index]);
}

template <class T>
void _eLeafNode<T>::appendInPlace(const T& x, Handle& split) {
    _eLockGuard lock(this);
    const std::int32_t n = items.count;
    if (n < _eLeafLimit) {
        // The count rises only once the slot holds its copy.
        items.append(Traits::view(x));
        split = nullptr;
        return;
    }
    if (n == _eLeafLimit) {
        // A full leaf stays as it is and hands x back in a leaf of its own,
        // with room for the appends that follow.
        Handle fresh = make(x, static_cast<std::uint32_t>(_eLeafLimit));
        split = std::move(fresh);
        return;
    }
    throw _xNoChoice(QZRT_BTREE_SOURCE, detail::fixedLine::leafAppendState);
}

// ---- branches -------------------------------------------------------------

template <class T>
_eBranchNode<T>::_eBranchNode(_eBaseNode<T>* child)
    : height(child->level() + 1), total(0), children(typename Children::Room{}, static_cast<std::uint32_t>(_eBranchLimit)) {
    children.append(child);
    total = child->count();
}

template <class T>
_eAnyBase* _eBranchNode<T>::clone() const {
    return new _eBranchNode(*this);
}

template <class T>
_eLocation _eBranchNode<T>::locate(std::int32_t i) const {
    const std::int32_t n = children.count;
    if (i == total) return {n, 0};
    if (i == 0) return {0, 0};
    std::int32_t c = 0;
    std::int32_t r = i;
    if (n == 0) return {0, i};
    for (;;) {
        const std::int32_t k = childSize(c);
        if (k > r) return {c, r};
        ++c;
        r -= k;
        if (r == 0) return {c, 0};
        if (c == n) return {c, r};
    }
}

template <class T>
T _eBranchNode<T>::at(std::int32_t index) const {
    assert(index >= 0 && index < total);
    // locate names the child after a boundary without asking its count; an
    // empty child there (possible only in a tree that removals left
    // unnormalised) is passed over.
    auto settle = [](const _eBranchNode* b, _eLocation l) {
        if (l.offset == 0)
            while (l.child < b->children.count && b->childSize(l.child) == 0) ++l.child;
        assert(l.child < b->children.count);
        return l;
    };
    const _eLocation l = settle(this, locate(index));
    if (height == 1) {
        const _eLeafNode<T>* leaf = static_cast<const _eLeafNode<T>*>(child(l.child));
        return Traits::copyOut(leaf->items.items[l.offset]);
    }
    const _eBranchNode* b = static_cast<const _eBranchNode*>(child(l.child));
    const _eLocation l2 = settle(b, b->locate(l.offset));
    return b->child(l2.child)->at(l2.offset);
}

template <class T>
typename _eBranchNode<T>::Handle _eBranchNode<T>::makeSpine(const T& x, std::int32_t levelWanted) {
    assert(levelWanted >= 0);
    if (levelWanted == 0) return _eLeafNode<T>::make(x);
    Handle below = makeSpine(x, levelWanted - 1);
    return Handle(new _eBranchNode(below.get()));
}

template <class T>
void _eBranchNode<T>::appendInPlace(const T& x, Handle& split) {
    _eLockGuard lock(this);
    const std::int32_t n = children.count;
    // An impossible state is reported before anything changes.
    if (n > _eBranchLimit || height < 1)
        throw _xNoChoice(QZRT_BTREE_SOURCE, detail::fixedLine::branchAppendState);
    if (n == 0) {
        // Emptied by removals: a new chain one level down becomes the only child.
        Handle chain = makeSpine(x, height - 1);
        children.append(chain.get());
        total = 1;
        split = nullptr;
        return;
    }
    _eMakeUniqueSlot(children.items[n - 1]);
    Handle sub;
    child(n - 1)->appendInPlace(x, sub);
    children.resync(n - 1);
    if (!sub) {
        split = nullptr;
        ++total;
        return;
    }
    if (n < _eBranchLimit) {
        children.append(sub.get());
        split = nullptr;
        ++total;
        return;
    }
    // Full: a new branch over the handed-back node goes up; this one stays.
    Handle up(new _eBranchNode(sub.get()));
    split = std::move(up);
}

template <class T>
void _eBranchNode<T>::appendLeaf(_eLeafNode<T>* leaf, Handle& split) {
    _eLockGuard lock(this);
    const std::int32_t n = children.count;
    if (height == 1) {
        if (n > _eBranchLimit) throw _xNoChoice(QZRT_BTREE_SOURCE, detail::fixedLine::branchAppendLeafState);
        if (n < _eBranchLimit) {
            children.append(leaf);
            total += leaf->count();
            split = nullptr;
        } else {
            Handle up(new _eBranchNode(leaf));
            split = std::move(up);
        }
        return;
    }
    if (height < 1 || n == 0) throw _xNoChoice(QZRT_BTREE_SOURCE, detail::fixedLine::branchAppendLeafState);
    _eMakeUniqueSlot(children.items[n - 1]);
    Handle sub;
    static_cast<_eBranchNode*>(child(n - 1))->appendLeaf(leaf, sub);
    children.resync(n - 1);
    if (!sub) {
        total += leaf->count();
        split = nullptr;
    } else if (n < _eBranchLimit) {
        children.append(sub.get());
        total += leaf->count();
        split = nullptr;
    } else {
        Handle up(new _eBranchNode(sub.get()));
        split = std::move(up);
    }
}

}  // namespace qzrt
