// Type information and class descriptors of the B-tree node classes.
//
// For every element type T the three node classes _eBaseNode<T>,
// _eLeafNode<T> and _eBranchNode<T> are the B-tree module's generic classes
// "BaseNode", "LeafNode" and "BranchNode" (class indices 0, 1, 2) instantiated
// with T's type information (_eTypeInfoOf<T>).  Their descriptors: the base
// class at level 1 without a parent, leaf and branch at level 2 below the base
// class of the same T.  The getters rebuild on every call; the descriptors
// are built once, on the first call of a node's `typeDescriptor`.
#pragma once

#include <cstdint>

#include "cpp/TypeInfo.hpp"
#include "cpp/btree/Nodes.hpp"

namespace qzrt {

// The B-tree module's class `classIndex` instantiated with `element`.
_eTypeInfoHndl _eNodeInstance(std::int32_t classIndex, const _eTypeInfoHndl& element);

template <class T>
struct _eNodeClasses {
    static _eTypeInfoHndl baseTypeInfo() {
        return _eRebuiltTypeInfo([] { return _eNodeInstance(0, _eTypeInfoOf<T>::get()); });
    }
    static _eTypeInfoHndl leafTypeInfo() {
        return _eRebuiltTypeInfo([] { return _eNodeInstance(1, _eTypeInfoOf<T>::get()); });
    }
    static _eTypeInfoHndl branchTypeInfo() {
        return _eRebuiltTypeInfo([] { return _eNodeInstance(2, _eTypeInfoOf<T>::get()); });
    }

    static const _eClassDescriptor* baseDescriptor() {
        return _eDescriptorOf<_eBaseNode<T>>(&baseTypeInfo, nullptr);
    }
    static const _eClassDescriptor* leafDescriptor() {
        return _eDescriptorOf<_eLeafNode<T>>(&leafTypeInfo, &baseDescriptor);
    }
    static const _eClassDescriptor* branchDescriptor() {
        return _eDescriptorOf<_eBranchNode<T>>(&branchTypeInfo, &baseDescriptor);
    }
};

template <class T>
const _eClassDescriptor* _eBaseNode<T>::typeDescriptor() const {
    return _eNodeClasses<T>::baseDescriptor();
}

template <class T>
const _eClassDescriptor* _eLeafNode<T>::typeDescriptor() const {
    return _eNodeClasses<T>::leafDescriptor();
}

template <class T>
const _eClassDescriptor* _eBranchNode<T>::typeDescriptor() const {
    return _eNodeClasses<T>::branchDescriptor();
}

}  // namespace qzrt
