// Positional access through a collection's root: the size, the element at a
// position, the first and the last element, and write access to an element.
// These are the checked entry points of the collections: a position outside
// 0 <= i < size raises _xNoChoice here, before any node is reached (the node
// operations themselves only assert their preconditions).
#pragma once

#include "cpp/Except.hpp"
#include "cpp/btree/NodeCore.hpp"
#include "cpp/btree/Nodes.hpp"

namespace qzrt {

template <class T>
std::int32_t _eRootSize(const _eNodeHndl<T>& root) noexcept {
    return root->count();
}

// Raises _xNoChoice unless 0 <= i < size.
template <class T>
void _eRootCheckIndex(const _eNodeHndl<T>& root, std::int32_t i) {
    if (i < 0 || i >= root->count()) throw _xNoChoice(QZRT_BTREE_SOURCE, __LINE__);
}

// The element at i, as a copy the caller owns.
template <class T>
T _eRootAt(const _eNodeHndl<T>& root, std::int32_t i) {
    _eRootCheckIndex(root, i);
    return root->at(i);
}

template <class T>
T _eRootFirst(const _eNodeHndl<T>& root) {
    return _eRootAt(root, 0);
}

template <class T>
T _eRootLast(const _eNodeHndl<T>& root) {
    return _eRootAt(root, root->count() - 1);
}

// Address of the stored element at i for a change in place: the root is made
// unique first (a shared root is replaced by its clone), then the nodes on the
// path to the element.  Valid until the collection is next changed or copied.
template <class T>
typename _eElementTraits<T>::Stored* _eRootElementRef(_eNodeHndl<T>& root, std::int32_t i) {
    _eRootCheckIndex(root, i);
    root.makeUnique();
    return root->elementRef(i);
}

}  // namespace qzrt
