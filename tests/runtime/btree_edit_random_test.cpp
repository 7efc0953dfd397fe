// Differential tests of the node editing operations against std::vector:
// random insertions, removals, truncations, prefix drops, swaps, element
// writes, searches and copying appends with fixed seeds, for every element
// kind, with the tree checked and references counted after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "btree_edit_fixture.hpp"

using namespace qztest;

namespace {

template <class T>
class RandomEdits : public ::testing::Test {};

using Kinds = ::testing::Types<int, unsigned char, Words, Obj, Keyed, Entry>;
TYPED_TEST_SUITE(RandomEdits, Kinds);

// The Probe objects an element refers to.
inline void probesOf(const int&, std::vector<const Probe*>&) {}
inline void probesOf(const unsigned char&, std::vector<const Probe*>&) {}
inline void probesOf(const Words&, std::vector<const Probe*>&) {}
inline void probesOf(const Obj& v, std::vector<const Probe*>& out) {
    if (v) out.push_back(v.get());
}
inline void probesOf(const Keyed& v, std::vector<const Probe*>& out) { probesOf(v.item, out); }
inline void probesOf(const Entry& v, std::vector<const Probe*>& out) {
    probesOf(v.name, out);
    probesOf(v.list, out);
}

// With no other tree sharing nodes, every object an element refers to is
// held once by the reference vector and once by the tree, and by nothing else.
template <class T>
::testing::AssertionResult countsBalance(const std::vector<T>& ref) {
    std::map<const Probe*, int> uses;
    std::vector<const Probe*> ps;
    for (const T& v : ref) probesOf(v, ps);
    for (const Probe* p : ps) ++uses[p];
    for (const auto& [p, n] : uses)
        if (_eRefCount(p) != 2 * n)
            return ::testing::AssertionFailure()
                   << "object " << p->value << " has " << _eRefCount(p) << " references, expected " << 2 * n;
    return ::testing::AssertionSuccess();
}

}  // namespace

TYPED_TEST(RandomEdits, AgreeWithVector) {
    using T = TypeParam;
    qztest::LiveObjectCheck live;
    std::mt19937 rng(20261216u);
    auto pick = [&](int lo, int hi) {  // inclusive
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };

    Root<T> root = _eLeafNode<T>::sharedEmpty();
    std::vector<T> ref;
    // Earlier versions that share nodes with the tree, with what they held.
    std::vector<std::pair<Root<T>, std::vector<T>>> kept;
    int next = 0;
    int maxLevel = 0;

    for (int step = 0; step < 10000; ++step) {
        const int size = static_cast<int>(ref.size());
        // Runs of up to `cut` elements go at once; long runs only from a large tree.
        const int cut = size > 800 ? 300 : 3;
        // Grow while small, shrink when large.
        int op = pick(0, 99);
        if (size > 2500 && op < 50) op += 50;
        if (op < 40) {  // insertion at a random place
            const int at = pick(0, size);
            const T x = sample<T>(next++);
            insertAtRoot(root, at, x);
            ref.insert(ref.begin() + at, x);
        } else if (op < 48) {  // append, in place or by copy
            const T x = sample<T>(next++);
            if (op < 44 || root->count() == 0 || root->level() == 0)
                appendAtRoot(root, x);
            else
                appendSplitAtRoot(root, x);
            ref.push_back(x);
        } else if (op < 60 && size > 0) {  // removal of a run, mostly short
            const int n = std::min(size, op < 56 ? pick(1, 3) : pick(1, cut));
            const int start = pick(0, size - n);
            removeAtRoot(root, start, n);
            ref.erase(ref.begin() + start, ref.begin() + start + n);
        } else if (op < 64 && size > 0) {
            const int n = pick(std::max(0, size - cut), size);
            truncateAtRoot(root, n);
            ref.resize(n);
        } else if (op < 68 && size > 0) {
            const int n = pick(0, std::min(size, cut));
            dropAtRoot(root, n);
            ref.erase(ref.begin(), ref.begin() + n);
        } else if (op < 76 && size > 0) {
            const int i = pick(0, size - 1);
            const int j = pick(0, size - 1);
            _eRootSwap(root, i, j);
            std::swap(ref[i], ref[j]);
        } else if (op < 82 && size > 0) {  // write through an element reference
            const int i = pick(0, size - 1);
            const T x = sample<T>(next++);
            root.makeUnique();
            _eElementTraits<T>::store(*root->elementRef(i), _eElementTraits<T>::view(x));
            ref[i] = x;
        } else if (op < 94 && size > 0) {  // search for a present value in a random range
            const int from = pick(0, size);
            const int to = pick(from, size);
            const T& x = ref[pick(0, size - 1)];
            const auto eq = [&](const T& e) {
                return _eElementTraits<T>::equal(_eElementTraits<T>::view(e), _eElementTraits<T>::view(x));
            };
            const int want = static_cast<int>(std::find_if(ref.begin() + from, ref.begin() + to, eq) - ref.begin());
            ASSERT_EQ(_eRootFind(root, from, to, x), want) << "step " << step;
        } else if (op < 97) {  // keep a version that shares nodes with the tree
            kept.emplace_back(root, ref);
        } else {  // check the kept versions and let them go
            for (auto& [r, v] : kept) {
                ASSERT_TRUE(qztest::checkTree(r)) << "step " << step;
                ASSERT_TRUE(holds(r, v)) << "kept version changed, step " << step;
            }
            kept.clear();
        }
        ASSERT_TRUE(qztest::checkTree(root)) << "step " << step << " op " << op;
        if (step % 10 == 0 || size < 100) {
            ASSERT_TRUE(holds(root, ref)) << "step " << step << " op " << op;
        }
        if (kept.empty() && step % 25 == 0) {
            ASSERT_TRUE(countsBalance(ref)) << "step " << step;
        }
        maxLevel = std::max(maxLevel, static_cast<int>(root->level()));
    }
    EXPECT_TRUE(holds(root, ref));
    EXPECT_GE(maxLevel, 2);
}

// A copy of a tree built by the same insertions is equal as a node; one
// built differently holds the same elements but compares unequal whenever
// its shape differs.
TYPED_TEST(RandomEdits, EqualityFollowsShape) {
    using T = TypeParam;
    qztest::LiveObjectCheck live;
    std::mt19937 rng(7u);
    Root<T> a = _eLeafNode<T>::sharedEmpty();
    Root<T> b = _eLeafNode<T>::sharedEmpty();
    Root<T> c = _eLeafNode<T>::sharedEmpty();
    std::vector<T> vals = values<T>(700);
    for (int i = 0; i < 700; ++i) {
        const int at = std::uniform_int_distribution<int>(0, i)(rng);
        insertAtRoot(a, at, vals[i]);
        insertAtRoot(b, at, vals[i]);
    }
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_TRUE(b->equals(a.get()));
    // c: the same elements appended in order.
    for (int i = 0; i < 700; ++i) appendAtRoot(c, a->at(i));
    EXPECT_EQ(keysOf(c), keysOf(a));
    EXPECT_EQ(c->equals(a.get()), qztest::shapeOf(c) == qztest::shapeOf(a));
    // One changed element makes them unequal; writing it back, equal again.
    b.makeUnique();
    const T saved = b->at(350);
    _eElementTraits<T>::store(*b->elementRef(350), _eElementTraits<T>::view(sample<T>(Sample<T>::key(saved) + 1)));
    EXPECT_FALSE(a->equals(b.get()));
    _eElementTraits<T>::store(*b->elementRef(350), _eElementTraits<T>::view(saved));
    EXPECT_TRUE(a->equals(b.get()));
}
