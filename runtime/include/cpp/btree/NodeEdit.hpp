// Node insertion, range removal, truncation, prefix dropping, normalisation,
// search, equality, element references, swapping and the copying append.
#pragma once

#include "cpp/btree/Nodes.hpp"

namespace qzrt {

#define QZRT_BTREE_NOT_AVAILABLE throw _xCannotHappen(QZRT_BTREE_SOURCE, __LINE__, L"not available")

template <class T>
bool _eBaseNode<T>::equals(const _eAnyBase*) const { QZRT_BTREE_NOT_AVAILABLE; }

// ---- leaves ---------------------------------------------------------------

template <class T>
bool _eLeafNode<T>::equals(const _eAnyBase*) const { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
_eNodePair<T> _eLeafNode<T>::appendSplit(const T&) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
typename _eLeafNode<T>::Stored* _eLeafNode<T>::elementRef(std::int32_t) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
void _eLeafNode<T>::removeRange(std::int32_t, std::int32_t) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
void _eLeafNode<T>::insertInPlace(std::int32_t, const T&, Handle&) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
void _eLeafNode<T>::dropFirst(std::int32_t) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
void _eLeafNode<T>::truncate(std::int32_t) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
std::int32_t _eLeafNode<T>::find(std::int32_t, std::int32_t, const T&) const { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
void _eLeafNode<T>::swap(std::int32_t, std::int32_t) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
typename _eLeafNode<T>::Handle _eLeafNode<T>::normalize() { QZRT_BTREE_NOT_AVAILABLE; }

// ---- branches -------------------------------------------------------------

template <class T>
bool _eBranchNode<T>::equals(const _eAnyBase*) const { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
_eNodePair<T> _eBranchNode<T>::appendSplit(const T&) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
typename _eBranchNode<T>::Stored* _eBranchNode<T>::elementRef(std::int32_t) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
void _eBranchNode<T>::removeRange(std::int32_t, std::int32_t) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
void _eBranchNode<T>::insertInPlace(std::int32_t, const T&, Handle&) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
void _eBranchNode<T>::dropFirst(std::int32_t) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
void _eBranchNode<T>::truncate(std::int32_t) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
std::int32_t _eBranchNode<T>::find(std::int32_t, std::int32_t, const T&) const { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
void _eBranchNode<T>::swap(std::int32_t, std::int32_t) { QZRT_BTREE_NOT_AVAILABLE; }

template <class T>
typename _eBranchNode<T>::Handle _eBranchNode<T>::normalize() { QZRT_BTREE_NOT_AVAILABLE; }

#undef QZRT_BTREE_NOT_AVAILABLE

}  // namespace qzrt
