// Allocation failures inside the node editing operations.  Each operation
// runs on a private version of a tree whose nodes another holder shares, once
// with every one of its allocations failing in turn.  After a failure the
// version must still hold exactly the elements it held before, with sound
// totals; the shared tree and the elements' objects must be untouched; and
// nothing may leak.
#include <gtest/gtest.h>

#include <functional>

#include "btree_edit_fixture.hpp"

using namespace qztest;

namespace {

template <class T>
std::vector<T> contents(const Root<T>& root) {
    std::vector<T> v;
    for (std::int32_t i = 0; i < root->count(); ++i) v.push_back(root->at(i));
    return v;
}

template <class T>
std::vector<std::int32_t> probeCounts(const std::vector<T>& v) {
    std::vector<std::int32_t> counts;
    for (const T& e : v) {
        T copy = e;  // balanced: taken and released here
        (void)copy;
        if constexpr (std::is_same_v<T, Keyed>) counts.push_back(e.item ? _eRefCount(e.item.get()) : 0);
        if constexpr (std::is_same_v<T, Entry>) {
            counts.push_back(e.name ? _eRefCount(e.name.get()) : 0);
            counts.push_back(e.list ? _eRefCount(e.list.get()) : 0);
        }
    }
    return counts;
}

// Runs `op` on a new version of `base` with the 1st, 2nd, ... allocation
// failing until a run meets no failure; checks every failed run and the
// final result against `apply` done on a vector.
template <class T>
void everyFailure(const Root<T>& base, const std::function<void(Root<T>&)>& op,
                  const std::function<void(std::vector<T>&)>& apply) {
    const std::vector<T> ref = contents(base);
    const std::vector<std::int32_t> counts = probeCounts(ref);
    const std::int32_t baseRefs = _eRefCount(base.get());
    qztest::AllocBalance balance;
    unsigned long failures = 0;
    for (unsigned long n = 1;; ++n) {
        Root<T> root = base;
        bool fired;
        {
            qztest::AllocFault fault(n);
            try {
                op(root);
            } catch (const std::bad_alloc&) {
            }
            fired = fault.fired();
        }
        ASSERT_TRUE(qztest::checkTree(root)) << "allocation " << n;
        ASSERT_TRUE(qztest::checkTree(base)) << "allocation " << n;
        ASSERT_TRUE(holds(base, ref)) << "shared tree changed, allocation " << n;
        if (!fired) {
            std::vector<T> want = ref;
            apply(want);
            ASSERT_TRUE(holds(root, want));
            break;
        }
        ++failures;
        ASSERT_TRUE(holds(root, ref)) << "elements lost or changed, allocation " << n;
        root = nullptr;
        ASSERT_EQ(_eRefCount(base.get()), baseRefs);
        ASSERT_EQ(probeCounts(ref), counts) << "allocation " << n;
        ASSERT_EQ(balance.delta(), 0) << "leak after failing allocation " << n;
        ASSERT_LT(n, 500u);
    }
    EXPECT_GT(failures, 0u);
    EXPECT_EQ(probeCounts(ref), counts);
}

template <class T>
class EditFaults : public ::testing::Test {
protected:
    // 16 level-1 branches of 16 full leaves: every node full, 8192 elements.
    static Root<T> fullLevel2() {
        std::vector<Root<T>> subs;
        for (int s = 0; s < 16; ++s) subs.push_back(makeLevel1<T>(std::vector<int>(16, 32), s * 512));
        return makeBranch(subs);
    }
};

using Kinds = ::testing::Types<int, Keyed, Entry>;
TYPED_TEST_SUITE(EditFaults, Kinds);

TYPED_TEST(EditFaults, InsertionIntoFullSharedTree) {
    using T = TypeParam;
    qztest::LiveObjectCheck live;
    const Root<T> base = TestFixture::fullLevel2();
    const T x = sample<T>(100000);
    // Inside a leaf, on a boundary between subtrees, at the front and at the end.
    for (int at : {100, 512, 0, 8000, 8191, 8192}) {
        SCOPED_TRACE(at);
        everyFailure<T>(
            base, [&](Root<T>& r) { insertAtRoot(r, at, x); },
            [&](std::vector<T>& v) { v.insert(v.begin() + at, x); });
    }
}

TYPED_TEST(EditFaults, InsertionNeedingRoomInAClone) {
    using T = TypeParam;
    qztest::LiveObjectCheck live;
    // A clone of this root has room for exactly its 4 children.
    const Root<T> base = makeLevel1<T>({32, 32, 32, 32});
    const T x = sample<T>(100000);
    for (int at : {40, 64, 128}) {
        SCOPED_TRACE(at);
        everyFailure<T>(
            base, [&](Root<T>& r) { insertAtRoot(r, at, x); },
            [&](std::vector<T>& v) { v.insert(v.begin() + at, x); });
    }
}

TYPED_TEST(EditFaults, RemovalTruncationDropSwapWrite) {
    using T = TypeParam;
    qztest::LiveObjectCheck live;
    const Root<T> base = TestFixture::fullLevel2();
    struct Run {
        int start, n;
    };
    for (Run c : {Run{100, 5000}, Run{5, 3}, Run{500, 30}, Run{0, 8191}, Run{8000, 192}, Run{1, 8190}}) {
        SCOPED_TRACE(c.start);
        everyFailure<T>(
            base, [&](Root<T>& r) { removeAtRoot(r, c.start, c.n); },
            [&](std::vector<T>& v) { v.erase(v.begin() + c.start, v.begin() + c.start + c.n); });
    }
    for (int k : {5000, 1, 8191}) {
        SCOPED_TRACE(k);
        everyFailure<T>(
            base, [&](Root<T>& r) { truncateAtRoot(r, k); }, [&](std::vector<T>& v) { v.resize(k); });
        everyFailure<T>(
            base, [&](Root<T>& r) { dropAtRoot(r, k); },
            [&](std::vector<T>& v) { v.erase(v.begin(), v.begin() + k); });
    }
    everyFailure<T>(
        base,
        [&](Root<T>& r) {
            r.makeUnique();
            r->swap(8000, 10);
        },
        [&](std::vector<T>& v) { std::swap(v[10], v[8000]); });
    const T y = sample<T>(123456);
    everyFailure<T>(
        base,
        [&](Root<T>& r) {
            r.makeUnique();
            _eElementTraits<T>::store(*r->elementRef(4000), _eElementTraits<T>::view(y));
        },
        [&](std::vector<T>& v) { v[4000] = y; });
}

TYPED_TEST(EditFaults, CopyingAppend) {
    using T = TypeParam;
    qztest::LiveObjectCheck live;
    const T x = sample<T>(100000);
    const Root<T> full = TestFixture::fullLevel2();
    const Root<T> room = makeLevel1<T>({32, 32, 32, 5});
    for (const Root<T>* base : {&full, &room}) {
        everyFailure<T>(
            *base, [&](Root<T>& r) { appendSplitAtRoot(r, x); }, [&](std::vector<T>& v) { v.push_back(x); });
    }
}

// An element whose object is locked is stored as a clone of that object:
// the clone is the allocation that fails.  A full leaf must not lose its last
// element to it.
TEST(EditFaultsLocked, FullLeafKeepsItsLastElement) {
    qztest::LiveObjectCheck live;
    const Root<Keyed> base = makeLeaf<Keyed>(32);
    const Root<Keyed> level1 = makeLevel1<Keyed>({32, 32});
    Keyed x = sample<Keyed>(100000);
    x.item->lock();
    for (const Root<Keyed>* b : {&base, &level1}) {
        for (int at : {0, 5, 31, 32}) {
            everyFailure<Keyed>(
                *b, [&](Root<Keyed>& r) { insertAtRoot(r, at, x); },
                [&](std::vector<Keyed>& v) { v.insert(v.begin() + at, x); });
        }
    }
    x.item->unlock();
}

}  // namespace
