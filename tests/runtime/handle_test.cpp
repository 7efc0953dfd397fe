// Root runtime classes, reference counts with their lock state, and the
// counted handle's copy-on-write rules.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>
#include <utility>

#include "cpp/Any.hpp"
#include "support.hpp"

using namespace qzrt;
using qztest::Probe;

namespace {

// Same value layout as Probe, different class.
class OtherProbe : public Probe {
public:
    QZRT_ALLOCATED_CLASS(OtherProbe)
    using Probe::Probe;
    // Copies the object as an OtherProbe, so a clone made through a Probe handle keeps its class.
    _eAnyBase* clone() const override { return new OtherProbe(*this); }
    const std::type_info& typeId() const override { return typeid(OtherProbe); }
};

// Leaves equals to its base class, which is what the storable equality test exercises; the
// streaming overrides do nothing.
class Stored : public _eStorable, public qztest::LiveObject {
public:
    QZRT_ALLOCATED_CLASS(Stored)
    _eAnyBase* clone() const override { return new Stored(*this); }
    const std::type_info& typeId() const override { return typeid(Stored); }
    void store(_eStoreStream&) const override {}
    void load(_eFillStream&) override {}
    void storeFields(_eStoreStream&) const override {}
};

class Handles : public ::testing::Test {
protected:
    qztest::LiveObjectCheck live;
    qztest::AllocBalanceCheck balance;
};

TEST_F(Handles, CountsFollowCopiesAndTheLastReleaseDestroys) {
    Probe* p = new Probe(7);
    EXPECT_EQ(p->count(), 0);
    _eHndl<Probe> a(p);
    EXPECT_EQ(p->count(), 1);
    {
        _eHndl<Probe> b = a;
        _eHndl<Probe> c;
        c = b;
        EXPECT_EQ(p->count(), 3);
        EXPECT_EQ(b.get(), p);
    }
    EXPECT_EQ(p->count(), 1);
    _eHndl<Probe> moved = std::move(a);
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(p->count(), 1);
    moved.release();
    EXPECT_TRUE(moved.isNull());
    // The release took the count from 1 to 0 and destroyed the object; p dangles now, so only the
    // live count can be read.
    EXPECT_EQ(live.delta(), 0);
    moved.release();  // a null handle is left alone
}

TEST_F(Handles, ACopiedObjectStartsUncounted) {
    _eHndl<Probe> a(new Probe(1));
    _eHndl<Probe> b(a);
    // The count tells how many handles hold this very object, so copying the value must not copy
    // it: a's object has 2, the copy 0.
    Probe copy(*a);
    EXPECT_EQ(copy.count(), 0);
    copy = *a;  // assignment keeps the target's own count
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(a->count(), 2);
}

TEST_F(Handles, MakeUnique) {
    struct Case {
        int handles;      // handles sharing the object before
        bool locked;
        bool cloned;
    };
    const Case cases[] = {{1, false, false}, {2, false, true}, {3, false, true}, {3, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handles << (c.locked ? " locked" : ""));
        Probe* p = new Probe(5);
        _eHndl<Probe> h(p);
        std::vector<_eHndl<Probe>> others(static_cast<std::size_t>(c.handles - 1), h);
        // Taken only after the vector is filled, since copying a handle to a locked object would
        // clone it. The guard is destroyed before the handles, so the object is unlocked again
        // when they release it. Given a null pointer, it locks nothing.
        _eLockGuard guard(c.locked ? p : nullptr);
        h.makeUnique();
        if (c.cloned) {
            EXPECT_NE(h.get(), p);
            EXPECT_EQ(h->count(), 1);
            EXPECT_EQ(h->value, 5);
            // h gave up its reference: of 3 handles, 2 still hold the old object, which keeps p
            // valid.
            EXPECT_EQ(p->count(), c.handles - 1);
        } else {
            EXPECT_EQ(h.get(), p);
        }
    }
    _eHndl<Probe> null;
    null.makeUnique();
    EXPECT_TRUE(null.isNull());
}

TEST_F(Handles, LockArithmeticIsUnsignedAndReadsNegative) {
    Probe p;
    p.setCount(5);
    EXPECT_TRUE(p.lock());
    EXPECT_TRUE(p.isLocked());
    // Locking adds 0x80000000 to the count: 5 becomes 0x80000005, which reads as -2147483643.
    EXPECT_EQ(p.count(), static_cast<std::int32_t>(5u + 0x80000000u));
    EXPECT_LT(p.count(), 0);
    EXPECT_FALSE(p.lock());  // already locked: no second lock
    p.unlock();
    EXPECT_EQ(p.count(), 5);

    p.setCount(INT32_MAX);  // the largest count still locks without overflow
    EXPECT_TRUE(p.lock());
    // 0x7fffffff + 0x80000000 is 0xffffffff, which reads as -1.
    EXPECT_EQ(p.count(), -1);
    p.unlock();
    EXPECT_EQ(p.count(), INT32_MAX);
    p.setCount(0);
}

TEST_F(Handles, CopiesOfALockedObjectAreClones) {
    Probe* p = new Probe(9);
    _eHndl<Probe> h(p);
    {
        _eLockGuard guard(p);
        {
            _eLockGuard nested(p);  // no second lock
        }
        // The nested guard has ended without unlocking, since the lock belongs to the outer one.
        EXPECT_TRUE(p->isLocked());

        _eHndl<Probe> copy(h);
        EXPECT_NE(copy.get(), p);
        EXPECT_EQ(copy->value, 9);
        EXPECT_EQ(copy->count(), 1);

        _eHndl<Probe> fromPointer(p);
        EXPECT_NE(fromPointer.get(), p);

        _eHndl<Probe> assigned;
        assigned.assign(p);
        EXPECT_NE(assigned.get(), p);

        _eHndl<Probe> raw;
        std::memcpy(static_cast<void*>(&raw), static_cast<const void*>(&h), sizeof raw);  // raw pointer copy
        // The byte copy counted nothing. copyRef makes raw a proper holder, here by cloning the
        // locked object; without it raw's destructor would drop a reference that was never taken.
        raw.copyRef();
        EXPECT_NE(raw.get(), p);
        // These are p itself and the four clones held by copy, fromPointer, assigned and raw.
        EXPECT_EQ(live.delta(), 5);
    }
    EXPECT_FALSE(p->isLocked());
    EXPECT_EQ(p->count(), 1);
}

TEST_F(Handles, ReleasingALockedObjectDoesNotDestroyIt) {
    Probe* p = new Probe(3);
    _eHndl<Probe> h(p);
    ASSERT_TRUE(p->lock());
    h.release();
    // The release took the count from 0x80000001 to 0x80000000, which is not zero, so the object
    // stays alive.
    EXPECT_EQ(live.delta(), 1);
    p->unlock();
    EXPECT_EQ(p->count(), 0);
    _eHndl<Probe> last(p);  // take it over again, so that it is freed
}

TEST_F(Handles, AssignOwnObjectAndCopyRef) {
    _eHndl<Probe> h(new Probe(4));
    Probe* p = h.get();
    // With a count of 1, releasing the old object before taking the new one would destroy the very
    // object being assigned.
    h.assign(p);
    EXPECT_EQ(h.get(), p);
    EXPECT_EQ(p->count(), 1);
    h = h;
    EXPECT_EQ(p->count(), 1);

    _eHndl<Probe> raw;
    std::memcpy(static_cast<void*>(&raw), static_cast<const void*>(&h), sizeof raw);
    raw.copyRef();
    EXPECT_EQ(raw.get(), p);
    EXPECT_EQ(p->count(), 2);
}

TEST_F(Handles, DerivedHandlesConvert) {
    _eHndl<OtherProbe> derived(new OtherProbe(2));
    _eHndl<Probe> base(derived);
    _eHndl<_eAnyBase> root = base;
    EXPECT_EQ(root.get(), derived.get());
    EXPECT_EQ(derived->count(), 3);
}

TEST_F(Handles, Equality) {
    const _eHndl<Probe> null1, null2;
    const _eHndl<Probe> one(new Probe(1)), alsoOne(new Probe(1)), two(new Probe(2));
    const _eHndl<Probe> otherClass(new OtherProbe(1));
    struct Case {
        const _eHndl<Probe>* a;
        const _eHndl<Probe>* b;
        bool equal;
    };
    // one and alsoOne are different objects with equal values; otherClass also holds 1 but differs
    // by class, which is checked from both sides.
    const Case cases[] = {
        {&null1, &null2, true}, {&null1, &one, false},      {&one, &null1, false},
        {&one, &one, true},     {&one, &alsoOne, true},     {&one, &two, false},
        {&one, &otherClass, false}, {&otherClass, &one, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(*c.a == *c.b, c.equal);
        EXPECT_EQ(*c.a != *c.b, !c.equal);
    }
}

TEST_F(Handles, StorableEqualityIsIdentityForDerivedClasses) {
    Stored a, b;
    EXPECT_TRUE(a.equals(&a));
    EXPECT_FALSE(a.equals(&b));
    EXPECT_FALSE(a.equals(nullptr));
}

TEST_F(Handles, AllocationFailuresLeaveHandlesAsTheyWere) {
    _eHndl<Probe> shared(new Probe(8));
    _eHndl<Probe> other(shared);
    Probe* p = shared.get();

    // Splitting an unlocked object off from its other handle needs one allocation, the clone. A
    // failed run must leave both handles on p; the run that succeeds moves shared to the clone and
    // leaves p to other alone.
    const unsigned long failures = qztest::forEachAllocationFailure(
        [&] { shared.makeUnique(); },
        [&] {
            EXPECT_EQ(shared.get(), p);
            EXPECT_EQ(p->count(), 2);
        });
    EXPECT_EQ(failures, 1u);
    EXPECT_NE(shared.get(), p);
    EXPECT_EQ(p->count(), 1);

    _eLockGuard guard(p);
    {
        qztest::AllocFault fault(1);
        // Copying other must clone the locked object, and that allocation fails. The count checked
        // below is still 1 plus the lock's 0x80000000.
        EXPECT_THROW(_eHndl<Probe> copy(other), std::bad_alloc);
    }
    EXPECT_EQ(p->count(), static_cast<std::int32_t>(1u + 0x80000000u));
}

}  // namespace
