// Stand-in element types of every kind and tree-building helpers for the
// tests of the in-place and copying node operations.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "btree_check.hpp"
#include "cpp/btree/Nodes.hpp"
#include "support.hpp"

namespace edittest {

using qztest::Probe;
using namespace qzrt;

// ---- stand-in element types ----------------------------------------------

// Plain record of two words.
struct Words {
    int a;
    int b;
};

// Record: plain member, then a counted one.
struct Keyed {
    int key;
    _eHndl<Probe> item;
};

// Record: counted, plain, counted (released last member first).
struct Entry {
    _eHndl<Probe> name;
    int arity;
    _eHndl<Probe> list;
};

}  // namespace edittest

namespace qzrt {
template <>
struct _eElementTraits<edittest::Words>
    : _eRecordElementTraits<edittest::Words, &edittest::Words::a, &edittest::Words::b> {};
template <>
struct _eElementTraits<edittest::Keyed>
    : _eRecordElementTraits<edittest::Keyed, &edittest::Keyed::key, &edittest::Keyed::item> {};
template <>
struct _eElementTraits<edittest::Entry>
    : _eRecordElementTraits<edittest::Entry, &edittest::Entry::name, &edittest::Entry::arity,
                            &edittest::Entry::list> {};
}  // namespace qzrt

namespace edittest {

using Obj = _eHndl<Probe>;

// Per element type: a value made from a number, and the number back.
template <class T>
struct Gen;

template <>
struct Gen<int> {
    static int make(int i) { return i; }
    static int key(const int& v) { return v; }
};
template <>
struct Gen<unsigned char> {
    static unsigned char make(int i) { return static_cast<unsigned char>(i); }
    static int key(const unsigned char& v) { return v; }
};
template <>
struct Gen<Words> {
    static Words make(int i) { return Words{i, ~i}; }
    static int key(const Words& v) { return v.a; }
};
template <>
struct Gen<Obj> {
    // Every 50th value is a null handle.
    static Obj make(int i) { return i % 50 == 49 ? Obj() : Obj(new Probe(i)); }
    static int key(const Obj& v) { return v ? v->value : -1; }
};
template <>
struct Gen<Keyed> {
    static Keyed make(int i) { return Keyed{i, Obj(new Probe(i))}; }
    static int key(const Keyed& v) { return v.key; }
};
template <>
struct Gen<Entry> {
    static Entry make(int i) { return Entry{Obj(new Probe(i)), i, i % 3 ? Obj(new Probe(-i)) : Obj()}; }
    static int key(const Entry& v) { return v.arity; }
};

template <class T>
using Root = _eNodeHndl<T>;

template <class T>
_eBranchNode<T>* asBranch(_eBaseNode<T>* n) {
    return static_cast<_eBranchNode<T>*>(n);
}
template <class T>
_eLeafNode<T>* asLeaf(_eBaseNode<T>* n) {
    return static_cast<_eLeafNode<T>*>(n);
}

// A leaf holding values first .. first + n - 1.
template <class T>
Root<T> makeLeaf(int n, int first = 0) {
    Root<T> leaf = _eLeafNode<T>::sharedEmpty();
    leaf.makeUnique();
    for (int i = 0; i < n; ++i) {
        Root<T> split;
        leaf->appendInPlace(Gen<T>::make(first + i), split);
    }
    return leaf;
}

// A branch over the given subtrees (all of one level), in order.
template <class T>
Root<T> makeBranch(const std::vector<Root<T>>& kids) {
    Root<T> b(new _eBranchNode<T>(kids.at(0).get()));
    for (std::size_t k = 1; k < kids.size(); ++k) {
        asBranch(b.get())->children.append(kids[k].get());
        asBranch(b.get())->total += kids[k]->count();
    }
    return b;
}

template <class T>
Root<T> makeBranchOver(std::initializer_list<_eBaseNode<T>*> kids) {
    std::vector<Root<T>> held;
    for (_eBaseNode<T>* k : kids) held.emplace_back(k);
    return makeBranch(held);
}

// A level-1 branch over leaves of the given sizes, values 0, 1, 2, ...
template <class T>
Root<T> makeLevel1(const std::vector<int>& sizes, int first = 0) {
    std::vector<Root<T>> kids;
    for (int n : sizes) {
        kids.push_back(makeLeaf<T>(n, first));
        first += n;
    }
    return makeBranch(kids);
}

// A new root over a node handed back from the root.
template <class T>
void growRoot(Root<T>& root, const Root<T>& split) {
    Root<T> top(new _eBranchNode<T>(root.get()));
    asBranch(top.get())->children.append(split.get());
    asBranch(top.get())->total += split->count();
    root = std::move(top);
}

// The collection's in-place insertion at the root.
template <class T>
void insertAtRoot(Root<T>& root, int index, const T& x) {
    _eRootInsert(root, index, x);
}

// The in-place append at the root.
template <class T>
void appendAtRoot(Root<T>& root, const T& x) {
    root.makeUnique();
    Root<T> split;
    root->appendInPlace(x, split);
    if (split) growRoot(root, split);
}

// The copying append at the root: the old root is left as its holders see it.
template <class T>
void appendSplitAtRoot(Root<T>& root, const T& x) {
    _eNodePair<T> p = root->appendSplit(x);
    if (p.second) {
        Root<T> top(new _eBranchNode<T>(p.first.get()));
        asBranch(top.get())->children.append(p.second.get());
        asBranch(top.get())->total += p.second->count();
        root = std::move(top);
    } else {
        root = p.first;
    }
}

// Removals at the root, as the collections do them.
template <class T>
void removeAtRoot(Root<T>& root, int start, int n) {
    _eRootRemove(root, start, n);
}
template <class T>
void truncateAtRoot(Root<T>& root, int n) {
    _eRootTruncate(root, n);
}
template <class T>
void dropAtRoot(Root<T>& root, int n) {
    _eRootDropFirst(root, n);
}

// Pointers to the stored elements of a tree, in order.
template <class T>
void storedOf(const _eBaseNode<T>* node, std::vector<const typename _eElementTraits<T>::Stored*>& out) {
    if (node->level() == 0) {
        const auto& a = static_cast<const _eLeafNode<T>*>(node)->items;
        for (std::int32_t i = 0; i < a.count; ++i) out.push_back(a.items + i);
        return;
    }
    const auto* b = static_cast<const _eBranchNode<T>*>(node);
    for (std::int32_t k = 0; k < b->children.count; ++k) storedOf<T>(b->child(k), out);
}

// The keys of a tree's elements, in order.
template <class T>
std::vector<int> keysOf(const Root<T>& root) {
    std::vector<const typename _eElementTraits<T>::Stored*> stored;
    storedOf<T>(root.get(), stored);
    std::vector<int> keys;
    for (auto* s : stored) {
        T v = _eElementTraits<T>::copyOut(*s);
        keys.push_back(Gen<T>::key(v));
    }
    return keys;
}

// The tree holds exactly `ref`, element by element, by the element equality
// and by identity of the stored references.
template <class T>
::testing::AssertionResult holds(const Root<T>& root, const std::vector<T>& ref) {
    using Tr = _eElementTraits<T>;
    std::vector<const typename Tr::Stored*> stored;
    storedOf<T>(root.get(), stored);
    if (stored.size() != ref.size() || root->count() != static_cast<std::int32_t>(ref.size()))
        return ::testing::AssertionFailure()
               << "tree holds " << stored.size() << " (count " << root->count() << "), expected "
               << ref.size();
    for (std::size_t i = 0; i < ref.size(); ++i) {
        if (!Tr::equal(*stored[i], Tr::view(ref[i])))
            return ::testing::AssertionFailure() << "element " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

// Values first .. first + n - 1.
template <class T>
std::vector<T> values(int n, int first = 0) {
    std::vector<T> v;
    for (int i = 0; i < n; ++i) v.push_back(Gen<T>::make(first + i));
    return v;
}

}  // namespace edittest
