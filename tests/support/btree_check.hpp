// Tree invariant checker for the runtime B-trees (header-only).
//
//   EXPECT_TRUE(qztest::checkTree(root));      // root: _eBaseNode<T>*
//   EXPECT_EQ(qztest::shapeOf(root), "(32 1)");
//
// checkTree verifies, for every node below the root:
//   - a leaf holds at most 32 elements, count <= capacity, a block exactly
//     when capacity > 0, and zero bytes in every slot from count on;
//   - a branch has level >= 1, at most 16 children, count <= capacity, null
//     slots from count on, non-null children whose level is its level - 1,
//     beside each child that child's count, and a total equal to the sum of
//     its children's counts;
//   - a branch that keeps keys of its children's first elements and is not
//     marked stale keeps, beside each child holding elements, the key of the
//     first element found down that child (read from the leaf itself);
//   - no node is locked (negative reference count) and every node below the
//     root is held (reference count >= 1).
// With `allowEmptyChildren` false (the default), a non-root node holding no
// element is reported too (a tree built without removals has none).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "cpp/btree/Nodes.hpp"

namespace qztest {

struct TreeCheckOptions {
    bool allowEmptyChildren = false;
};

namespace detail {

template <class Stored>
bool allZero(const Stored* slots, std::int32_t from, std::int32_t to) {
    static const unsigned char zero[sizeof(Stored)] = {};
    for (std::int32_t k = from; k < to; ++k)
        if (std::memcmp(&slots[k], zero, sizeof(Stored)) != 0) return false;
    return true;
}

// The first stored element under node, found in the leaves (null when the
// subtree holds none).
template <class T>
const typename qzrt::_eElementTraits<T>::Stored* firstInLeaves(const qzrt::_eBaseNode<T>* node) {
    using namespace qzrt;
    if (node->level() == 0) {
        const auto& a = static_cast<const _eLeafNode<T>*>(node)->items;
        return a.count > 0 ? &a.items[0] : nullptr;
    }
    const auto& c = static_cast<const _eBranchNode<T>*>(node)->children;
    for (std::int32_t k = 0; k < c.count; ++k)
        if (const auto* e = firstInLeaves(c.items[k])) return e;
    return nullptr;
}

template <class T>
bool checkNode(const qzrt::_eBaseNode<T>* node, bool isRoot, const TreeCheckOptions& opt,
               const std::string& path, std::ostringstream& why) {
    using namespace qzrt;
    if (!node) {
        why << path << ": null node";
        return false;
    }
    const std::int32_t refs = _eRefCount(node);
    if (refs < 0) {
        why << path << ": node left locked (reference count " << refs << ")";
        return false;
    }
    if (!isRoot && refs < 1) {
        why << path << ": child with reference count " << refs;
        return false;
    }
    if (!isRoot && !opt.allowEmptyChildren && node->count() == 0) {
        why << path << ": empty child";
        return false;
    }
    if (node->level() == 0) {
        const auto* leaf = dynamic_cast<const _eLeafNode<T>*>(node);
        if (!leaf) {
            why << path << ": level 0 but not a leaf";
            return false;
        }
        const auto& a = leaf->items;
        if (a.count < 0 || a.count > a.capacity) {
            why << path << ": leaf count " << a.count << " capacity " << a.capacity;
            return false;
        }
        if (a.count > _eLeafLimit) {
            why << path << ": leaf holds " << a.count << " elements";
            return false;
        }
        if ((a.items == nullptr) != (a.capacity == 0)) {
            why << path << ": leaf block " << (a.items ? "present" : "missing") << " with capacity "
                << a.capacity;
            return false;
        }
        if (a.items && !allZero(a.items, a.count, a.capacity)) {
            why << path << ": leaf slots beyond count are not zero";
            return false;
        }
        return true;
    }
    const auto* branch = dynamic_cast<const _eBranchNode<T>*>(node);
    if (!branch) {
        why << path << ": level " << node->level() << " but not a branch";
        return false;
    }
    const auto& c = branch->children;
    if (branch->height < 1) {
        why << path << ": branch level " << branch->height;
        return false;
    }
    if (c.count < 0 || c.count > c.capacity || c.count > _eBranchLimit) {
        why << path << ": branch with " << c.count << " children, capacity " << c.capacity;
        return false;
    }
    if ((c.items == nullptr) != (c.capacity == 0)) {
        why << path << ": child block does not match capacity " << c.capacity;
        return false;
    }
    if (c.items && !allZero(c.items, c.count, c.capacity)) {
        why << path << ": child slots beyond count are not null";
        return false;
    }
    std::int64_t sum = 0;
    for (std::int32_t k = 0; k < c.count; ++k) {
        const std::string sub = path + "/" + std::to_string(k);
        const _eBaseNode<T>* ch = c.items[k];
        if (!ch) {
            why << sub << ": null child";
            return false;
        }
        if (ch->level() != branch->height - 1) {
            why << sub << ": level " << ch->level() << " under a branch of level " << branch->height;
            return false;
        }
        if (!checkNode(ch, false, opt, sub, why)) return false;
        if (c.sizeAt(k) != ch->count()) {
            why << sub << ": count " << c.sizeAt(k) << " kept beside the child, which holds " << ch->count();
            return false;
        }
        if constexpr (_eChildArray<T>::keysKept) {
            const auto* first = firstInLeaves(ch);
            if (!c.stale && first) {
                const auto want = _eChildArray<T>::KeyOf::of(*first);
                if (std::memcmp(&want, &c.keys()[k], sizeof want) != 0) {
                    why << sub << ": key kept beside the child differs from its first element's";
                    return false;
                }
            }
        }
        sum += ch->count();
    }
    if (sum != branch->total) {
        why << path << ": total " << branch->total << " but children hold " << sum;
        return false;
    }
    return true;
}

template <class T>
void shape(const qzrt::_eBaseNode<T>* node, std::ostringstream& out) {
    using namespace qzrt;
    if (node->level() == 0) {
        out << node->count();
        return;
    }
    const auto* b = static_cast<const _eBranchNode<T>*>(node);
    out << '(';
    for (std::int32_t k = 0; k < b->children.count; ++k) {
        if (k) out << ' ';
        shape(b->children.items[k], out);
    }
    out << ')';
}

}  // namespace detail

template <class T>
::testing::AssertionResult checkTree(const qzrt::_eBaseNode<T>* root, TreeCheckOptions opt = {}) {
    std::ostringstream why;
    if (detail::checkNode(root, true, opt, "root", why)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why.str();
}

template <class T>
::testing::AssertionResult checkTree(const qzrt::_eHndl<qzrt::_eBaseNode<T>>& root,
                                     TreeCheckOptions opt = {}) {
    return checkTree(root.get(), opt);
}

// Nested element counts: a leaf as its count, a branch as "(child child ...)".
template <class T>
std::string shapeOf(const qzrt::_eBaseNode<T>* root) {
    std::ostringstream out;
    detail::shape(root, out);
    return out.str();
}

template <class T>
std::string shapeOf(const qzrt::_eHndl<qzrt::_eBaseNode<T>>& root) {
    return shapeOf(root.get());
}

}  // namespace qztest
