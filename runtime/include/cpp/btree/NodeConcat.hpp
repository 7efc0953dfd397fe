// Concatenation of node trees and the branch over two subtrees.
#pragma once

#include "cpp/btree/Nodes.hpp"

namespace qzrt {

#define QZRT_BTREE_NOT_AVAILABLE throw _xCannotHappen(QZRT_BTREE_SOURCE, __LINE__, L"not available")

template <class T>
_eBranchNode<T>::_eBranchNode(_eBaseNode<T>*, _eBaseNode<T>*) : height(0), total(0) {
    QZRT_BTREE_NOT_AVAILABLE;
}

template <class T>
typename _eLeafNode<T>::Handle _eLeafNode<T>::concat(_eBaseNode<T>*) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
typename _eBranchNode<T>::Handle _eBranchNode<T>::concat(_eBaseNode<T>*) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
typename _eBranchNode<T>::Handle _eBranchNode<T>::joinSameLevel(_eBranchNode*, _eBranchNode*) {
    QZRT_BTREE_NOT_AVAILABLE;
}

template <class T>
typename _eBranchNode<T>::Handle _eBranchNode<T>::prependLower(_eBranchNode*, _eBaseNode<T>*) {
    QZRT_BTREE_NOT_AVAILABLE;
}

#undef QZRT_BTREE_NOT_AVAILABLE

}  // namespace qzrt
