// Shared test support: live-object counter, allocator balance check and
// allocator fault injection.  Works in the pass-through and the pooled build.
//
//   qztest::AllocBalance balance;          // bytes in use now
//   ... code under test, all handles released ...
//   EXPECT_EQ(balance.delta(), 0);         // nothing leaked through _eAllocate
//
//   {
//       qztest::AllocFault fault(3);       // the 3rd _eAllocate from now throws
//       EXPECT_THROW(op(), std::bad_alloc);
//   }                                      // disarmed again here
//
//   // Runs op with the 1st, 2nd, ... allocation failing, until it completes
//   // without meeting the fault; after each failed run calls check().
//   qztest::forEachAllocationFailure([&] { op(); }, [&] { checkState(); });
//
//   struct Thing : qztest::LiveObject { ... };   // counts its instances
//   EXPECT_EQ(qztest::LiveObject::live(), 0);
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include <gtest/gtest.h>

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"

namespace qztest {

// ---------------------------------------------------------------------------
// Live-object counter: every object of a class that derives from LiveObject
// (constructed by any constructor, destroyed by the destructor) is counted.
class LiveObject {
public:
    LiveObject() noexcept { ++counter(); }
    LiveObject(const LiveObject&) noexcept { ++counter(); }
    LiveObject& operator=(const LiveObject&) noexcept { return *this; }
    ~LiveObject() { --counter(); }

    // Objects alive now.
    static long live() noexcept { return counter(); }

private:
    static long& counter() noexcept;
};

// Checks on destruction that the live count is back where it was.
class LiveObjectCheck {
public:
    LiveObjectCheck() noexcept : start(LiveObject::live()) {}
    ~LiveObjectCheck() { EXPECT_EQ(LiveObject::live(), start) << "runtime objects leaked or freed twice"; }
    long delta() const noexcept { return LiveObject::live() - start; }

private:
    long start;
};

// A small runtime object for tests of handles and collections: an int value,
// allocated from the runtime allocator, counted by the live counter.
class Probe : public qzrt::_eAny, public LiveObject {
public:
    QZRT_ALLOCATED_CLASS(Probe)

    explicit Probe(int v = 0) noexcept : value(v) {}

    qzrt::_eAnyBase* clone() const override { return new Probe(*this); }
    const std::type_info& typeId() const override { return typeid(Probe); }
    bool equals(const qzrt::_eAnyBase* other) const override {
        return value == static_cast<const Probe*>(other)->value;
    }
    int compare(const qzrt::_eAnyBase* other) const override {
        const int o = static_cast<const Probe*>(other)->value;
        return value < o ? qzrt::_eRankLess : value == o ? qzrt::_eRankSame : qzrt::_eRankGreater;
    }

    int value;
};

// ---------------------------------------------------------------------------
// Allocator balance: bytes in use through _eAllocate (pooled + large - free),
// taken at construction and compared later.  Statics made on first use inside
// the measured code count as in use: touch them once before measuring.
std::uint32_t allocatorBytesInUse() noexcept;

class AllocBalance {
public:
    AllocBalance() noexcept : start(allocatorBytesInUse()) {}
    // Bytes in use now minus bytes in use at construction.
    std::int64_t delta() const noexcept {
        return static_cast<std::int32_t>(allocatorBytesInUse() - start);
    }
    void reset() noexcept { start = allocatorBytesInUse(); }

private:
    std::uint32_t start;
};

// Expects on destruction that every byte taken since construction is back.
class AllocBalanceCheck {
public:
    AllocBalanceCheck() noexcept = default;
    ~AllocBalanceCheck() { EXPECT_EQ(balance.delta(), 0) << "allocator blocks leaked or released twice"; }
    std::int64_t delta() const noexcept { return balance.delta(); }

private:
    AllocBalance balance;
};

// ---------------------------------------------------------------------------
// Allocator fault hook.  While an AllocFault is alive, the nth call of
// _eAllocate from its construction throws std::bad_alloc (once).  Works in
// both builds; only _eAllocate is affected, not operator new elsewhere.
class AllocFault {
public:
    explicit AllocFault(unsigned long nth) noexcept { qzrt::setAllocationFault(nth); }
    ~AllocFault() { qzrt::setAllocationFault(0); }
    AllocFault(const AllocFault&) = delete;
    AllocFault& operator=(const AllocFault&) = delete;

    // True once the armed allocation has failed.
    bool fired() const noexcept { return qzrt::allocationFaultCountdown() == 0; }
};

// Runs `op` repeatedly, the nth run with the nth allocation failing (n = 1,
// 2, ...), until a run completes without meeting the fault.  After each run
// that met the fault (whether it let std::bad_alloc out or handled it),
// calls `afterFailure()` (check invariants, the balance, ...).  Returns the
// number of runs that met the fault.  Any other exception passes out.
template <class Op, class Check>
unsigned long forEachAllocationFailure(Op&& op, Check&& afterFailure, unsigned long limit = 100000) {
    for (unsigned long n = 1; n <= limit; ++n) {
        bool fired;
        {
            AllocFault fault(n);
            try {
                op();
            } catch (const std::bad_alloc&) {
            }
            fired = fault.fired();
        }
        if (!fired) return n - 1;
        afterFailure();
    }
    ADD_FAILURE() << "operation still allocating after " << limit << " failures";
    return limit;
}

template <class Op>
unsigned long forEachAllocationFailure(Op&& op) {
    return forEachAllocationFailure(std::forward<Op>(op), [] {});
}

}  // namespace qztest
