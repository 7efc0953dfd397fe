// Stand-in element types of every kind and tree-building helpers for the
// tests of the in-place and copying node operations.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "btree_check.hpp"
#include "btree_fixture.hpp"
#include "cpp/Btree_2"
#include "samples.hpp"
#include "support.hpp"

namespace qztest {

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

}  // namespace qztest

namespace qzrt {
template <>
struct _eElementTraits<qztest::Words>
    : _eRecordElementTraits<qztest::Words, &qztest::Words::a, &qztest::Words::b> {};
template <>
struct _eElementTraits<qztest::Keyed>
    : _eRecordElementTraits<qztest::Keyed, &qztest::Keyed::key, &qztest::Keyed::item> {};
template <>
struct _eElementTraits<qztest::Entry>
    : _eRecordElementTraits<qztest::Entry, &qztest::Entry::name, &qztest::Entry::arity,
                            &qztest::Entry::list> {};
}  // namespace qzrt

namespace qztest {

using Obj = _eHndl<Probe>;

// The sample values of the stand-in records.
template <>
struct Sample<Words> {
    static Words make(int i) { return Words{i, ~i}; }
    static int key(const Words& v) { return v.a; }
};
template <>
struct Sample<Keyed> {
    static Keyed make(int i) { return Keyed{i, Obj(new Probe(i))}; }
    static int key(const Keyed& v) { return v.key; }
};
template <>
struct Sample<Entry> {
    static Entry make(int i) { return Entry{Obj(new Probe(i)), i, i % 3 ? Obj(new Probe(-i)) : Obj()}; }
    static int key(const Entry& v) { return v.arity; }
};

// The value of these tests made from a number: handles leave every 50th
// slot null, so the node operations also meet null counted slots.
template <class T>
T sample(int i) {
    if constexpr (std::is_same_v<T, Obj>)
        return Sample<Obj>::makeOrNull(i);
    else
        return Sample<T>::make(i);
}

template <class T>
using Root = _eNodeHndl<T>;

// A leaf holding values first .. first + n - 1.
template <class T>
Root<T> makeLeaf(int n, int first = 0) {
    Root<T> leaf = _eLeafNode<T>::sharedEmpty();
    leaf.makeUnique();
    for (int i = 0; i < n; ++i) {
        Root<T> split;
        leaf->appendInPlace(sample<T>(first + i), split);
    }
    return leaf;
}

// A branch over the given subtrees (all of one level), in order.
template <class T>
Root<T> makeBranch(const std::vector<Root<T>>& kids) {
    return qztest::branchOver(kids);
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

// The collection's in-place insertion at the root.
template <class T>
void insertAtRoot(Root<T>& root, int index, const T& x) {
    _eRootInsert(root, index, x);
}

// The copying append at the root: the old root is left as its holders see it.
template <class T>
void appendSplitAtRoot(Root<T>& root, const T& x) {
    _eNodePair<T> p = root->appendSplit(x);
    root = p.first;
    if (p.second) growRoot(root, p.second);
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
    qztest::forEachStored(node, [&](const typename _eElementTraits<T>::Stored& s) { out.push_back(&s); });
}

// The keys of a tree's elements, in order.
template <class T>
std::vector<int> keysOf(const Root<T>& root) {
    std::vector<const typename _eElementTraits<T>::Stored*> stored;
    storedOf<T>(root.get(), stored);
    std::vector<int> keys;
    for (auto* s : stored) {
        T v = _eElementTraits<T>::copyOut(*s);
        keys.push_back(Sample<T>::key(v));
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
    for (int i = 0; i < n; ++i) v.push_back(sample<T>(first + i));
    return v;
}

}  // namespace qztest
