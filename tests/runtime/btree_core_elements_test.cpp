// Element kinds and node element arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "btree_core_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

// The checks reach an element's stored form through this alias. A Stored made by view takes no
// reference, copyIn gives the slot a reference of its own, and release gives that back. In these
// tests copyIn is used only on null slots; store is the call for an occupied one.
template <class T>
using Tr = _eElementTraits<T>;

// Compares the whole object representation, so padding bytes must be zero as well as the members.
template <class S>
bool isZero(const S& s) {
    static const unsigned char zero[sizeof(S)] = {};
    return std::memcmp(&s, zero, sizeof(S)) == 0;
}

using ElementsTest = NodeTest;
using NodeArrayTest = NodeTest;

}  // namespace

// ---- element kinds ---------------------------------------------------------

TEST_F(ElementsTest, KindsAndWidths) {
    // These are checked at compile time. A raw pointer counts as plain, so it is stored without
    // any reference counting, unlike the handle H.
    static_assert(Tr<int>::kind == _eElementKind::plain);
    static_assert(Tr<unsigned char>::kind == _eElementKind::plain);
    static_assert(Tr<const void*>::kind == _eElementKind::plain);
    static_assert(Tr<PlainRec>::kind == _eElementKind::plain);
    static_assert(Tr<H>::kind == _eElementKind::counted);
    static_assert(Tr<CPair>::kind == _eElementKind::composite);
    static_assert(Tr<Entry3>::kind == _eElementKind::composite);
    static_assert(Tr<Nested>::kind == _eElementKind::composite);
    static_assert(sizeof(Tr<unsigned char>::Stored) == 1);
    static_assert(sizeof(Tr<H>::Stored) == sizeof(void*));
    static_assert(sizeof(Tr<CPair>::Stored) == 2 * sizeof(void*));
    // A trivially copyable type has a trivial destructor, so a Stored that goes out of scope gives
    // nothing back. That is why the tests release their slots by hand.
    static_assert(std::is_trivially_copyable_v<Tr<Nested>::Stored>);
    static_assert(std::is_trivially_copyable_v<Tr<Entry3>::Stored>);
}

TEST_F(ElementsTest, CountedCopyTakesAReferenceAndClonesALockedObject) {
    H a(new Probe(1));
    Tr<H>::Stored slot{};
    Tr<H>::copyIn(slot, Tr<H>::view(a));
    EXPECT_EQ(slot.ref, a.get());
    EXPECT_EQ(a->count(), 2);
    // Release also sets the slot to null, which is what makes a second release harmless.
    Tr<H>::release(slot);
    EXPECT_EQ(slot.ref, nullptr);
    EXPECT_EQ(a->count(), 1);
    Tr<H>::release(slot);  // a second release of a null member changes nothing
    EXPECT_EQ(a->count(), 1);

    // While the object is locked, copyIn must not share it. The slot gets a clone with count 1 and
    // the value 1, and the original's count is still 1 after the unlock.
    a->lock();
    Tr<H>::copyIn(slot, Tr<H>::view(a));
    EXPECT_NE(slot.ref, a.get());
    EXPECT_EQ(slot.ref->count(), 1);
    EXPECT_EQ(static_cast<Probe*>(slot.ref)->value, 1);
    a->unlock();
    EXPECT_EQ(a->count(), 1);
    // The slot holds the clone's only reference, so nothing else would free it.
    Tr<H>::release(slot);

    H none;
    Tr<H>::copyIn(slot, Tr<H>::view(none));
    EXPECT_EQ(slot.ref, nullptr);
}

TEST_F(ElementsTest, StoreOverTheSameObjectKeepsItsCount) {
    H a(new Probe(1));
    H b(new Probe(2));
    Tr<H>::Stored slot{};
    Tr<H>::store(slot, Tr<H>::view(a));  // over a zero slot: nothing released
    EXPECT_EQ(a->count(), 2);
    // The slot already holds a, so the new reference and the released one cancel out and the count
    // stays at 2 (a and the slot).
    Tr<H>::store(slot, Tr<H>::view(a));
    EXPECT_EQ(a->count(), 2);
    // A real replacement: a drops from 2 to 1 while b rises from 1 to 2.
    Tr<H>::store(slot, Tr<H>::view(b));
    EXPECT_EQ(a->count(), 1);
    EXPECT_EQ(b->count(), 2);
    Tr<H>::release(slot);
}

// Releasing the old reference first would take the count from 1 to 0 and destroy the object before
// it could be stored again.
TEST_F(ElementsTest, StoreOfTheOnlyReferenceOverItselfKeepsTheObject) {
    Tr<H>::Stored slot{};
    {
        H a(new Probe(5));
        Tr<H>::copyIn(slot, Tr<H>::view(a));
    }
    EXPECT_EQ(slot.ref->count(), 1);
    // A bitwise copy that takes no reference: two Stored values now name the object, but only one
    // reference exists. Hence only slot is released at the end.
    const Tr<H>::Stored same = slot;
    Tr<H>::store(slot, same);
    ASSERT_EQ(slot.ref, same.ref);
    EXPECT_EQ(slot.ref->count(), 1);
    Tr<H>::release(slot);
}

TEST_F(ElementsTest, CompositeCopyFailureReleasesTheMembersCopied) {
    H a(new Probe(1));
    H b(new Probe(2));
    // The pair takes its own references, so a and b stand at 2 each before the copy is tried.
    CPair p{a, b};
    b->lock();
    const long countA = a->count();
    Tr<CPair>::Stored slot{};
    {
        qztest::AllocFault fault(1);  // the clone of the locked second member
        EXPECT_THROW(Tr<CPair>::copyIn(slot, Tr<CPair>::view(p)), std::bad_alloc);
    }
    // The first member had been copied when the clone failed. Its reference must be given back and
    // the slot left all zero, so that a later release of the slot would find nothing to drop.
    EXPECT_TRUE(isZero(slot));
    EXPECT_EQ(a->count(), countA);
    // The count of a locked object carries the lock bit. With the bit taken off, 2 remain: b and
    // the pair's member.
    EXPECT_EQ(b->_eAnyBase::count() - static_cast<std::int32_t>(_eLockBit), 2);

    // Reading out a copy: the same rule, through the value type.
    {
        qztest::AllocFault fault(1);
        // A view owns no references, so stored needs no release whether or not copyOut throws.
        Tr<CPair>::Stored stored = Tr<CPair>::view(p);
        EXPECT_THROW(Tr<CPair>::copyOut(stored), std::bad_alloc);
    }
    EXPECT_EQ(a->count(), countA);
    b->unlock();
}

TEST_F(ElementsTest, CompositeCopyKeepsPlainMembersAndNullReferences) {
    H a(new Probe(1));
    Entry3 e{a, 42, H()};
    Tr<Entry3>::Stored slot{};
    Tr<Entry3>::copyIn(slot, Tr<Entry3>::view(e));
    EXPECT_EQ(a->count(), 3);  // a, e.name, the slot
    Entry3 back = Tr<Entry3>::copyOut(slot);
    EXPECT_EQ(back.name.get(), a.get());
    EXPECT_EQ(back.n, 42);
    EXPECT_TRUE(back.list.isNull());
    EXPECT_TRUE(Tr<Entry3>::equal(slot, Tr<Entry3>::view(e)));
    // Reading out back had raised the count to 4. The first release brings it to 3, and the second
    // must not take a reference that belongs to e or back.
    Tr<Entry3>::release(slot);
    Tr<Entry3>::release(slot);
    EXPECT_EQ(a->count(), 3);  // a, e.name, back.name
}

TEST_F(ElementsTest, ReleaseGoesFromTheLastMemberToTheFirst) {
    // A pair of two counted members, and a record with a nested pair.
    Tr<TPair>::Stored slot{};
    {
        // The pair lives only in this block. After it the slot holds the sole reference to each
        // object, so the release below destroys both and the log shows in which order.
        TPair p{TH(new Tracked(1)), TH(new Tracked(2))};
        Tr<TPair>::copyIn(slot, Tr<TPair>::view(p));
    }
    Tracked::log().clear();
    Tr<TPair>::release(slot);
    EXPECT_EQ(Tracked::log(), (std::vector<int>{2, 1}));
}

TEST_F(ElementsTest, NestedPairLiesInPlace) {
    H a(new Probe(3));
    Nested n{7, Inner{a, 9}};
    Tr<Nested>::Stored slot{};
    Tr<Nested>::copyIn(slot, Tr<Nested>::view(n));
    // The stored form is a pair within a pair, with no separate block for the inner one: 7 in
    // first, then the handle and 9 inside second.
    EXPECT_EQ(slot.first, 7);
    EXPECT_EQ(slot.second.first.ref, a.get());
    EXPECT_EQ(slot.second.second, 9);
    // The three holders are a, n and the slot; back adds the fourth below.
    EXPECT_EQ(a->count(), 3);
    Nested back = Tr<Nested>::copyOut(slot);
    EXPECT_EQ(back.inner.tag, 9);
    EXPECT_EQ(a->count(), 4);
    Tr<Nested>::release(slot);
    EXPECT_TRUE(isZero(slot.second.first));
}

TEST_F(ElementsTest, EqualityByKind) {
    H a(new Probe(1));
    H a2(new Probe(1));
    H b(new Probe(2));
    // Counted elements are compared by value once the pointers differ. A null equals only another
    // null.
    EXPECT_TRUE(Tr<H>::equal(Tr<H>::view(a), Tr<H>::view(a2)));  // same class, equal values
    EXPECT_FALSE(Tr<H>::equal(Tr<H>::view(a), Tr<H>::view(b)));
    EXPECT_FALSE(Tr<H>::equal(Tr<H>::view(a), Tr<H>::view(H())));
    EXPECT_TRUE(Tr<H>::equal(Tr<H>::view(H()), Tr<H>::view(H())));
    TH t(new Tracked(1));
    // Both objects were built from 1, but a different class is enough to make them unequal.
    EXPECT_FALSE(_eSameOrEqual(a.get(), t.get()));  // another class
    EXPECT_TRUE(Tr<PlainRec>::equal({1, 2, 3}, {1, 2, 3}));
    EXPECT_FALSE(Tr<PlainRec>::equal({1, 2, 3}, {1, 2, 4}));
    // Composites are compared member by member: a matches a2 by value and b matches itself. The
    // temporary pairs live until the end of the full expression, so the uncounted views into them
    // stay valid.
    EXPECT_TRUE(Tr<CPair>::equal(Tr<CPair>::view(CPair{a, b}), Tr<CPair>::view(CPair{a2, b})));
    EXPECT_FALSE(Tr<CPair>::equal(Tr<CPair>::view(CPair{a, b}), Tr<CPair>::view(CPair{a, a})));
}

// ---- node element arrays ------------------------------------------------

TEST_F(NodeArrayTest, GrowthRule) {
    struct Case {
        unsigned n, wide, bytes;
    };
    // For int the capacity is 4, 8 or 16 up to sixteen elements, then the next multiple of 16: 33
    // gives 48, not 64. Single bytes start at 16 and follow the same multiples.
    const Case cases[] = {{1, 4, 16},  {2, 4, 16},  {3, 4, 16},  {4, 4, 16},  {5, 8, 16},
                          {8, 8, 16},  {9, 16, 16}, {16, 16, 16}, {17, 32, 32}, {32, 32, 32},
                          {33, 48, 48}, {48, 48, 48}, {49, 64, 64}};
    for (const Case& c : cases) {
        EXPECT_EQ(_eNodeArray<int>::growth(c.n), c.wide) << c.n;
        EXPECT_EQ(_eNodeArray<unsigned char>::growth(c.n), c.bytes) << c.n;
    }
}

TEST_F(NodeArrayTest, AppendGrowsAtTheFirstFifthNinthAndSeventeenth) {
    _eNodeArray<int> a;
    _eNodeArray<unsigned char> b;
    std::vector<int> caps, byteCaps;
    for (int i = 0; i < 32; ++i) {
        a.append(i);
        b.append(static_cast<unsigned char>(i));
        // Capacity is noted after each append, so index 4 shows the state with five elements, the
        // first that no longer fit into 4.
        caps.push_back(a.capacity);
        byteCaps.push_back(b.capacity);
    }
    for (int i = 0; i < 32; ++i) {
        const int want = i < 4 ? 4 : i < 8 ? 8 : i < 16 ? 16 : 32;
        EXPECT_EQ(caps[i], want) << i;
        EXPECT_EQ(byteCaps[i], i < 16 ? 16 : 32) << i;
        EXPECT_EQ(a[i], i);
        EXPECT_EQ(b[i], i);
    }
}

TEST_F(NodeArrayTest, InsertPlacesTheElementAndKeepsTheOrder) {
    struct Case {
        int start;  // elements 0 .. start-1 present
        int index;
    };
    // The starts 4 and 8 are full blocks, so the insertion has to grow as well as shift. With 3 or
    // 31 elements there is one free slot, and 0 has no block yet.
    for (const Case c : {Case{0, 0}, Case{3, 0}, Case{3, 3}, Case{3, 1}, Case{4, 0}, Case{4, 2},
                         Case{4, 4}, Case{8, 5}, Case{31, 31}}) {
        _eNodeArray<int> a;
        std::vector<int> ref;
        for (int i = 0; i < c.start; ++i) {
            a.append(i);
            ref.push_back(i);
        }
        a.insert(c.index, 100);
        ref.insert(ref.begin() + c.index, 100);
        ASSERT_EQ(a.count, static_cast<int>(ref.size()));
        EXPECT_EQ(a.capacity, static_cast<int>(_eNodeArray<int>::growth(ref.size())));
        for (int i = 0; i < a.count; ++i) EXPECT_EQ(a[i], ref[i]) << c.start << "/" << c.index;
        // Slots past count must be zero after the shift or the move to a larger block.
        for (int i = a.count; i < a.capacity; ++i) EXPECT_EQ(a[i], 0);
        // insertAt, the form the leaf insertion calls, places it the same way.
        a.insertAt(0, -1);
        // The start decides whether this second insertion grows: from 3 the array is now full at 4
        // and goes to 8, while from 4 it holds 5 of 8 and only shifts.
        ref.insert(ref.begin(), -1);
        ASSERT_EQ(a.count, static_cast<int>(ref.size()));
        for (int i = 0; i < a.count; ++i) EXPECT_EQ(a[i], ref[i]) << c.start << "/" << c.index;
    }
}

TEST_F(NodeArrayTest, FreeItemsGivesTheBlockBackAndEmptiesTheArray) {
    const long before = balance.delta();
    _eNodeArray<int> a;
    // Nine appends pass through blocks of 4, 8 and 16. The balance returns to its starting value
    // only if the two outgrown blocks were freed too.
    for (int i = 0; i < 9; ++i) a.append(i);
    EXPECT_GT(balance.delta(), before);
    a.freeItems();
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(balance.delta(), before);
    a.append(5);  // usable again
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a[0], 5);
}

TEST_F(NodeArrayTest, AppendAndInsertCloneALockedObject) {
    H a(new Probe(1));
    _eNodeArray<H> arr;
    arr.append(Tr<H>::view(a));
    a->lock();
    arr.append(Tr<H>::view(a));
    // Shifting is not copying: the element at 0 moves to 1 and still names the locked a itself.
    // The order is then the clone from this insert, a, and the clone from the append.
    arr.insert(0, Tr<H>::view(a));
    a->unlock();
    EXPECT_EQ(a->count(), 2);  // a and arr[1]
    EXPECT_NE(arr[0].ref, a.get());
    EXPECT_EQ(arr[1].ref, a.get());
    EXPECT_NE(arr[2].ref, a.get());
    EXPECT_EQ(arr[0].ref->count(), 1);
}

TEST_F(NodeArrayTest, RemoveRange) {
    H shared(new Probe(0));
    auto fill = [&](_eNodeArray<TPair>& arr) {
        for (int i = 0; i < 6; ++i) {
            // The temporary pair dies on each pass and leaves the array as sole holder, so every
            // removal destroys the objects and appears in the log. Element i has the ids 10i+1 and
            // 10i+2.
            TPair p{TH(new Tracked(10 * i + 1)), TH(new Tracked(10 * i + 2))};
            arr.append(Tr<TPair>::view(p));
        }
    };
    {
        _eNodeArray<TPair> arr;
        fill(arr);
        Tracked::log().clear();
        arr.removeRange(9, 0);  // n = 0: nothing, even beyond count
        EXPECT_EQ(arr.count, 6);
        arr.removeRange(1, 2);
        // Elements go in ascending order, but the members of each go last to first: 12, 11 for
        // element 1, then 22, 21 for element 2. Former element 3, with id 31, closes the gap.
        EXPECT_EQ(Tracked::log(), (std::vector<int>{12, 11, 22, 21}));
        ASSERT_EQ(arr.count, 4);
        EXPECT_EQ(static_cast<Tracked*>(arr[1].first.ref)->id, 31);
        // After the shift the tail would still hold bitwise copies of moved elements. Left there,
        // they would name references that are counted only once.
        for (int i = arr.count; i < arr.capacity; ++i) EXPECT_TRUE(isZero(arr[i]));
        arr.removeRange(2, 2);  // the last ones: nothing moves
        EXPECT_EQ(arr.count, 2);
        for (int i = arr.count; i < arr.capacity; ++i) EXPECT_TRUE(isZero(arr[i]));
        Tr<TPair>::Stored* block = arr.items;
        arr.removeRange(0, 2);
        EXPECT_EQ(arr.count, 0);
        EXPECT_EQ(arr.items, block);  // the block stays, all zero
        for (int i = 0; i < arr.capacity; ++i) EXPECT_TRUE(isZero(arr[i]));
    }
    {
        // An object also held elsewhere survives with one reference less.
        _eNodeArray<H> arr;
        arr.append(Tr<H>::view(shared));
        arr.append(Tr<H>::view(shared));
        EXPECT_EQ(shared->count(), 3);
        arr.removeRange(0, 1);
        EXPECT_EQ(shared->count(), 2);
    }
    // The array's destructor gave back the last slot's reference.
    EXPECT_EQ(shared->count(), 1);
}

TEST_F(NodeArrayTest, ReserveMovesTheElementsAndKeepsTheCounts) {
    _eNodeArray<H> empty;
    empty.reserve(3);
    EXPECT_EQ(empty.capacity, 4);
    EXPECT_EQ(empty.count, 0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(isZero(empty[i]));

    H a(new Probe(1));
    _eNodeArray<H> arr;
    for (int i = 0; i < 3; ++i) arr.append(Tr<H>::view(a));
    arr.reserve(9);
    EXPECT_EQ(arr.capacity, 16);
    EXPECT_EQ(arr.count, 3);
    // Moving to the larger block takes no new references: a itself and the three slots make 4.
    EXPECT_EQ(a->count(), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(arr[i].ref, a.get());
    for (int i = 3; i < 16; ++i) EXPECT_TRUE(isZero(arr[i]));
}

TEST_F(NodeArrayTest, AssignmentIsAnExactFit) {
    H a(new Probe(1));
    _eNodeArray<H> src;
    for (int i = 0; i < 5; ++i) src.append(Tr<H>::view(a));
    _eNodeArray<H> dst;
    dst.append(Tr<H>::view(a));
    dst = src;
    EXPECT_EQ(dst.capacity, 5);
    EXPECT_EQ(dst.count, 5);
    // One for a, five for src and five for dst. The reference dst held before the assignment is
    // gone.
    EXPECT_EQ(a->count(), 11);
    dst.append(Tr<H>::view(a));
    // The exact fit leaves no spare slot, so this sixth element grows the block from 5 to 8.
    EXPECT_EQ(dst.capacity, 8);

    const auto* block = dst.items;
    dst = *&dst;  // self-assignment changes nothing
    EXPECT_EQ(dst.items, block);
    EXPECT_EQ(dst.count, 6);

    _eNodeArray<H> none;
    dst = none;
    EXPECT_EQ(dst.capacity, 0);
    EXPECT_EQ(dst.count, 0);
    EXPECT_EQ(dst.items, nullptr);
    // Assigning the empty array released all six of dst's references, leaving a and the five in
    // src.
    EXPECT_EQ(a->count(), 6);

    _eNodeArray<H> copy(src);  // the run form: capacity by the growth rule
    EXPECT_EQ(copy.capacity, 8);
    EXPECT_EQ(copy.count, 5);
}

TEST_F(NodeArrayTest, InsertRange) {
    _eNodeArray<int> src;
    for (int i = 0; i < 10; ++i) src.append(100 + i);
    struct Case {
        int start, at, from, n;
    };
    for (const Case c : {Case{3, 1, 2, 4}, Case{4, 4, 0, 0}, Case{0, 0, 0, 10}, Case{8, 0, 9, 1},
                         Case{5, 5, 0, 10}, Case{2, 1, 3, 2}}) {
        _eNodeArray<int> dst;
        std::vector<int> ref;
        for (int i = 0; i < c.start; ++i) {
            dst.append(i);
            ref.push_back(i);
        }
        const int capBefore = dst.capacity;
        // The arguments are the source's count and items, the position in dst, the first source
        // index and the number to copy. Case{3, 1, 2, 4} puts 102 to 105 after the 0, giving 0,
        // 102, 103, 104, 105, 1, 2.
        dst.insertRange(static_cast<unsigned>(src.count), src.items, c.at, c.from, c.n);
        ref.insert(ref.begin() + c.at, src.items + c.from, src.items + c.from + c.n);
        ASSERT_EQ(dst.count, static_cast<int>(ref.size()));
        for (int i = 0; i < dst.count; ++i) EXPECT_EQ(dst[i], ref[i]);
        // The block grows only when the run does not fit. Case{2, 1, 3, 2} ends with exactly 4
        // elements and stays at 4, while Case{8, 0, 9, 1} needs 9 and goes to 16.
        const int wantCapacity =
            c.start + c.n > capBefore ? static_cast<int>(_eNodeArray<int>::growth(ref.size())) : capBefore;
        EXPECT_EQ(dst.capacity, wantCapacity);
    }
}

TEST_F(NodeArrayTest, InsertRangeCopiesCountedMembersAndUndoesAFailure) {
    std::vector<H> objs;
    _eNodeArray<H> src;
    for (int i = 0; i < 4; ++i) {
        objs.emplace_back(new Probe(i));
        src.append(Tr<H>::view(objs.back()));
    }
    _eNodeArray<H> dst;
    H own(new Probe(9));
    dst.append(Tr<H>::view(own));
    dst.append(Tr<H>::view(own));
    // Locked only after src took its reference, so src holds the original and the clone is due
    // when the run is copied into dst.
    objs[2]->lock();
    {
        qztest::AllocFault fault(2);  // the larger block, then the clone of the locked third
        EXPECT_THROW(dst.insertRange(4, src.items, 1, 0, 4), std::bad_alloc);
        EXPECT_TRUE(fault.fired());
    }
    ASSERT_EQ(dst.count, 2);
    EXPECT_EQ(dst[0].ref, own.get());
    EXPECT_EQ(dst[1].ref, own.get());
    // The loop runs to whatever capacity dst has now, so the check holds whether or not the larger
    // block was kept.
    for (int i = 2; i < dst.capacity; ++i) EXPECT_TRUE(isZero(dst[i]));
    // The mask removes the lock bit of the third object. Each count is back to 2, its handle and
    // src, although the first two had already been copied when the clone failed.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(objs[i]->_eAnyBase::count() & 0x7fffffff, 2) << i;

    dst.insertRange(4, src.items, 1, 0, 4);
    objs[2]->unlock();
    ASSERT_EQ(dst.count, 6);
    EXPECT_EQ(dst[1].ref, objs[0].get());
    EXPECT_NE(dst[3].ref, objs[2].get());  // the locked one was cloned
    EXPECT_EQ(static_cast<Probe*>(dst[3].ref)->value, 2);
    EXPECT_EQ(objs[2]->count(), 2);
    EXPECT_EQ(objs[3]->count(), 3);
}

TEST_F(NodeArrayTest, FailuresLeaveTheArrayAsItWas) {
    H a(new Probe(1));
    // At 0, 4 and 8 elements there is no free slot, so the next append or insert must allocate and
    // the first allocation is the one that fails.
    for (int start : {0, 4, 8}) {
        _eNodeArray<H> arr;
        for (int i = 0; i < start; ++i) arr.append(Tr<H>::view(a));
        const auto* block = arr.items;
        const int capacity = arr.capacity;
        const int refs = a->count();
        auto unchanged = [&] {
            EXPECT_EQ(arr.items, block);
            EXPECT_EQ(arr.capacity, capacity);
            EXPECT_EQ(arr.count, start);
            EXPECT_EQ(a->count(), refs);
        };
        {
            qztest::AllocFault fault(1);
            EXPECT_THROW(arr.append(Tr<H>::view(a)), std::bad_alloc);
        }
        unchanged();
        {
            qztest::AllocFault fault(1);
            EXPECT_THROW(arr.insert(0, Tr<H>::view(a)), std::bad_alloc);
        }
        unchanged();
        // Filling other adds three references to a, so the count kept in refs no longer applies,
        // and the checks after the assignment look at the block and count instead.
        _eNodeArray<H> other;
        for (int i = 0; i < 3; ++i) other.append(Tr<H>::view(a));
        {
            qztest::AllocFault fault(1);
            // Assignment takes a fresh block even where three elements would fit into the old one,
            // so it fails for every start. The old elements must still be in place then.
            EXPECT_THROW(arr = other, std::bad_alloc);
        }
        EXPECT_EQ(arr.items, block);
        EXPECT_EQ(arr.count, start);
    }
}

// Random appends, insertions and removals against std::vector, with the
// reference counts of the objects held checked after every step.
TEST_F(NodeArrayTest, MatchesVectorUnderRandomChanges) {
    // A fixed seed repeats the same sequence of steps on every run.
    std::mt19937 rng(20261216);
    std::vector<H> pool;
    for (int i = 0; i < 8; ++i) pool.emplace_back(new Probe(i));
    _eNodeArray<H> arr;
    std::vector<int> ref;  // indexes into pool
    for (int step = 0; step < 3000; ++step) {
        // 0 appends, 1 inserts anywhere, 2 and 3 remove. At 40 elements an append or insert turns
        // into a removal, which keeps the array bounded.
        const int op = static_cast<int>(rng() % 4);
        if (op <= 1 && ref.size() < 40) {
            const int v = static_cast<int>(rng() % pool.size());
            const int at = op == 0 ? static_cast<int>(ref.size()) : static_cast<int>(rng() % (ref.size() + 1));
            arr.insert(at, Tr<H>::view(pool[v]));
            ref.insert(ref.begin() + at, v);
        } else if (!ref.empty()) {
            const int start = static_cast<int>(rng() % ref.size());
            // n may be 0, which must change nothing, or reach to the end, where no element is left
            // to shift.
            const int n = static_cast<int>(rng() % (ref.size() - start + 1));
            arr.removeRange(start, n);
            ref.erase(ref.begin() + start, ref.begin() + start + n);
        }
        ASSERT_EQ(arr.count, static_cast<int>(ref.size()));
        ASSERT_LE(arr.count, arr.capacity);
        for (std::size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(arr[static_cast<int>(i)].ref, pool[ref[i]].get());
        for (int i = arr.count; i < arr.capacity; ++i) ASSERT_TRUE(isZero(arr[i]));
        if (step % 100 == 0) {
            // Each object starts at 1 for the handle in pool, plus one for each slot that names
            // it. The counts are compared on every hundredth step.
            std::vector<int> held(pool.size(), 1);
            for (int v : ref) ++held[v];
            for (std::size_t k = 0; k < pool.size(); ++k) ASSERT_EQ(pool[k]->count(), held[k]);
        }
    }
}
