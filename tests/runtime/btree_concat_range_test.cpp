// Range insertion into node arrays: the run of copied elements, where it
// lands, how the block grows, and what each copied member does to counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "btree_concat_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

template <class E>
void fill(_eNodeArray<E>& a, int n, int first) {
    for (int i = 0; i < n; ++i) a.append(_eElementTraits<E>::view(static_cast<E>(first + i)));
}

template <class E>
std::vector<int> valuesOf(const _eNodeArray<E>& a) {
    std::vector<int> out;
    for (std::int32_t i = 0; i < a.count; ++i) out.push_back(static_cast<int>(a.items[i]));
    return out;
}

template <class E>
bool tailIsZero(const _eNodeArray<E>& a) {
    using Stored = typename _eNodeArray<E>::Stored;
    static const unsigned char zero[sizeof(Stored)] = {};
    for (std::int32_t i = a.count; i < a.capacity; ++i)
        if (std::memcmp(&a.items[i], zero, sizeof(Stored)) != 0) return false;
    return true;
}

struct RangeCase {
    int count;     // elements in the destination before
    int at;        // where the run goes
    int from, n;   // the run in the source
    int capacity;  // of the destination afterwards
};

template <class E>
void runCases(const std::vector<RangeCase>& cases) {
    _eNodeArray<E> source;
    fill(source, 40, 0);
    const std::vector<int> src = valuesOf(source);
    for (const RangeCase& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + " at " + std::to_string(c.at) + " from " +
                     std::to_string(c.from) + " n " + std::to_string(c.n));
        _eNodeArray<E> a;
        fill(a, c.count, 100);
        const std::int32_t oldCapacity = a.capacity;
        const void* oldBlock = a.items;
        std::vector<int> want = valuesOf(a);
        want.insert(want.begin() + c.at, src.begin() + c.from, src.begin() + c.from + c.n);

        a.insertRange(static_cast<std::uint32_t>(source.count), source.items, c.at, c.from, c.n);
        EXPECT_EQ(valuesOf(a), want);
        EXPECT_EQ(a.capacity, c.capacity);
        if (c.capacity == oldCapacity) {
            EXPECT_EQ(a.items, oldBlock) << "grew although the run fitted";
        }
        EXPECT_TRUE(tailIsZero(a));
        EXPECT_EQ(valuesOf(source), src);
    }
}

class RangeInsert : public ConcatTest {};

TEST_F(RangeInsert, WordElements) {
    runCases<int>({
        {4, 4, 0, 0, 4},    // nothing inserted into a full block
        {0, 0, 0, 0, 0},    // nor into an array without one
        {0, 0, 0, 3, 4},    // no block: a block by the growth rule
        {3, 3, 0, 1, 4},    // count + n = capacity: in place
        {4, 4, 0, 1, 8},    // one more than fits
        {8, 8, 0, 1, 16},
        {16, 16, 0, 1, 32},
        {10, 10, 0, 7, 32},
        {5, 5, 0, 3, 8},
        {5, 0, 0, 3, 8},    // in front of every element
        {5, 2, 7, 3, 8},    // in the middle, a run from the middle
        {6, 2, 7, 10, 16},  // in the middle, growing
        {20, 20, 10, 12, 32},
    });
}

TEST_F(RangeInsert, ByteElements) {
    runCases<unsigned char>({
        {0, 0, 0, 5, 16},   // bytes grow by 16 at once
        {16, 16, 0, 1, 32},
        {16, 8, 3, 16, 32},
        {12, 12, 0, 4, 16},
        {16, 16, 0, 0, 16},
    });
}

// Copied counted members take a reference each; a null member stays null; a
// locked object arrives as a clone; the destination's former elements keep
// their counts whether they moved in place or into a new block.
TEST_F(RangeInsert, CountedMembers) {
    H a(new Probe(1)), c(new Probe(3)), d(new Probe(4));
    _eNodeArray<H> source;
    source.append(_eElementTraits<H>::view(a));
    source.append(_eElementTraits<H>::view(H()));
    source.append(_eElementTraits<H>::view(c));
    for (int capacityFits : {0, 1}) {
        SCOPED_TRACE(capacityFits);
        _eNodeArray<H> dest;  // capacity 4: the run fits only after reserve
        dest.append(_eElementTraits<H>::view(d));
        dest.append(_eElementTraits<H>::view(d));
        if (capacityFits) dest.reserve(8);
        {
            _eLockGuard lock(c.get());
            dest.insertRange(3, source.items, 0, 0, 3);
        }
        ASSERT_EQ(dest.count, 5);
        EXPECT_EQ(dest.capacity, 8);
        EXPECT_EQ(dest.items[0].ref, a.get());
        EXPECT_EQ(dest.items[1].ref, nullptr);
        EXPECT_NE(dest.items[2].ref, c.get());
        EXPECT_EQ(dest.items[2].ref->count(), 1);
        EXPECT_EQ(static_cast<Probe*>(dest.items[2].ref)->value, 3);
        EXPECT_EQ(dest.items[3].ref, d.get());
        EXPECT_EQ(dest.items[4].ref, d.get());
        EXPECT_EQ(a->count(), 3);  // a, source, dest
        EXPECT_EQ(c->count(), 2);  // c, source
        EXPECT_EQ(d->count(), 3);  // d, dest twice
    }
    EXPECT_EQ(a->count(), 2);
    EXPECT_EQ(d->count(), 1);
}

// Only the counted members of a record take references; plain ones are copied.
TEST_F(RangeInsert, RecordMembers) {
    Builder<Rec> b;
    NodeH<Rec> src = b.leaf(4);
    const auto& s = asLeaf(src.get())->items;
    _eNodeArray<Rec> dest;
    dest.insertRange(4, s.items, 0, 1, 2);
    ASSERT_EQ(dest.count, 2);
    EXPECT_EQ(dest.items[0].second, 1);
    EXPECT_EQ(dest.items[1].second, 2);
    EXPECT_EQ(dest.items[0].first.ref, s.items[1].first.ref);
    EXPECT_EQ(s.items[0].first.ref->count(), 1);
    EXPECT_EQ(s.items[1].first.ref->count(), 2);
    EXPECT_EQ(s.items[3].first.ref->count(), 1);
}

// A clone that fails part-way through the run: the copies made are released
// and the array holds what it held, in order, and can be destroyed.
TEST_F(RangeInsert, FailedCloneLeavesTheArraySound) {
    Builder<H> b;
    NodeH<H> src = b.leaf(6);
    const auto& s = asLeaf(src.get())->items;
    const auto before = snapshot(src.get());
    for (std::int32_t atEnd : {0, 1}) {
        SCOPED_TRACE(atEnd);
        qztest::AllocBalance start;
        const long live = qztest::LiveObject::live();
        std::vector<int> kept;
        bool inInsert = false;
        unsigned long inside = 0;
        qztest::forEachAllocationFailure(
            [&] {
                inInsert = false;
                Builder<H> own;
                NodeH<H> dest = own.leaf(3);
                auto& d = static_cast<_eLeafNode<H>*>(dest.get())->items;
                _eLockGuard l2(s.items[2].ref);
                _eLockGuard l4(s.items[4].ref);
                try {
                    d.insertRange(6, s.items, atEnd ? 3 : 1, 0, 6);
                } catch (...) {
                    inInsert = true;
                    kept.clear();
                    for (std::int32_t i = 0; i < d.count; ++i)
                        kept.push_back(static_cast<Probe*>(d.items[i].ref)->value);
                    EXPECT_TRUE(tailIsZero(d));
                    throw;
                }
                EXPECT_EQ(d.count, 9);
            },
            [&] {
                if (inInsert) {
                    ++inside;
                    EXPECT_EQ(kept, (std::vector<int>{0, 1, 2}));
                }
                EXPECT_EQ(qztest::LiveObject::live(), live);
                EXPECT_EQ(start.delta(), 0);
            });
        // The block, then each of the two clones (and its own allocation).
        EXPECT_GE(inside, 3u);
        EXPECT_TRUE(snapshot(src.get()) == before);
    }
}

}  // namespace
