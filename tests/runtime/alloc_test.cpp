// The small-object allocator and the test-support hooks built on it.  The
// tests of size classes, reuse, trimming and pooling-off need the pooled
// build; the rest run in both builds.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "cpp/Alloc.hpp"
#include "support.hpp"

using namespace qzrt;

namespace {

AllocatorStatistics stats() { return allocatorStatistics(); }

// Gives a block back on scope exit.
struct Block {
    Block(unsigned n) : size(n), ptr(_eAllocate(n)) {}
    ~Block() { if (ptr) _eDeallocate(ptr, size); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    void free() { _eDeallocate(ptr, size); ptr = nullptr; }
    unsigned char* bytes() const { return static_cast<unsigned char*>(ptr); }
    unsigned size;
    void* ptr;
};

class PooledAllocator : public ::testing::Test {
protected:
    void SetUp() override {
        if (allocatorPassesThrough()) GTEST_SKIP() << "pass-through build";
        releaseFreeLists();
        restorePooling();
    }
    void TearDown() override {
        restorePooling();
        setSystemHeapFault(0, 0);
    }
};

struct SizeClassCase {
    unsigned size;
    unsigned list;
    unsigned classSize;
    unsigned sameClassSize;  // another request that must get the same block back
};

TEST_F(PooledAllocator, SizeClassesAndReuse) {
    const SizeClassCase cases[] = {
        {1, 0, 8, 8},       {8, 0, 8, 1},         {9, 1, 16, 16},       {20, 2, 24, 17},
        {20, 2, 24, 24},    {24, 2, 24, 20},      {25, 3, 32, 32},      {1000, 124, 1000, 993},
        {1023, 127, 1024, 1017}, {1024, 127, 1024, 1017},
    };
    for (const SizeClassCase& c : cases) {
        SCOPED_TRACE(c.size);
        const AllocatorStatistics before = stats();
        void* block = _eAllocate(c.size);
        EXPECT_EQ(stats().pooledBytes - before.pooledBytes, c.classSize);
        EXPECT_EQ(stats().largeBytes, before.largeBytes);

        _eDeallocate(block, c.size);
        EXPECT_EQ(freeListLength(c.list), 1u);
        EXPECT_EQ(stats().freeListBytes - before.freeListBytes, c.classSize);

        void* again = _eAllocate(c.sameClassSize);
        EXPECT_EQ(again, block);
        EXPECT_EQ(freeListLength(c.list), 0u);
        EXPECT_EQ(stats().freeListBytes, before.freeListBytes);
        _eDeallocate(again, c.sameClassSize);
        releaseFreeLists();
    }
}

TEST_F(PooledAllocator, ReusedBlockIsZeroedOnlyUpToTheRequest) {
    Block first(20);
    std::memset(first.ptr, 0xAB, 24);  // the whole 24-byte class
    void* const old = first.ptr;
    first.free();

    Block second(17);
    ASSERT_EQ(second.ptr, old);
    for (unsigned i = 0; i < 17; ++i) EXPECT_EQ(second.bytes()[i], 0) << i;
    for (unsigned i = 17; i < 24; ++i) EXPECT_EQ(second.bytes()[i], 0xAB) << i;
}

// The uncleared entry takes from the same lists as _eAllocate and leaves the
// bytes of a reused block as they were; the blocks it gives go back the
// same way and count in the same totals.
TEST_F(PooledAllocator, UnclearedBlocksShareTheListsAndKeepTheirBytes) {
    void* parked = _eAllocate(40);
    std::memset(parked, 0xAB, 40);
    _eDeallocate(parked, 40);
    ASSERT_EQ(freeListLength(4), 1u);
    const AllocatorStatistics before = stats();

    void* again = _eAllocateUncleared(33);
    EXPECT_EQ(again, parked);
    EXPECT_EQ(freeListLength(4), 0u);
    // (The first word held the list's link.)
    for (unsigned i = 8; i < 40; ++i) EXPECT_EQ(static_cast<unsigned char*>(again)[i], 0xAB) << i;
    EXPECT_EQ(stats().freeListBytes, before.freeListBytes - 40);
    _eDeallocate(again, 33);
    EXPECT_EQ(freeListLength(4), 1u);
    EXPECT_EQ(stats().freeListBytes, before.freeListBytes);

    // Outside the pools: the system heap, counted as a large block.
    void* large = _eAllocateUncleared(5000);
    EXPECT_EQ(stats().largeBytes, before.largeBytes + 5000);
    _eDeallocate(large, 5000);
    EXPECT_EQ(stats().largeBytes, before.largeBytes);
}

TEST_F(PooledAllocator, LargeAndZeroSizedRequestsBypassTheLists) {
    const AllocatorStatistics before = stats();
    {
        Block big(1025), zero1(0), zero2(0);
        EXPECT_NE(zero1.ptr, zero2.ptr);
        EXPECT_EQ(stats().largeBytes - before.largeBytes, 1025u);
        EXPECT_EQ(stats().pooledBytes, before.pooledBytes);
    }
    EXPECT_EQ(stats().largeBytes, before.largeBytes);
    EXPECT_EQ(stats().freeListBytes, before.freeListBytes);
    for (unsigned i = 0; i < allocatorFreeLists; ++i) EXPECT_EQ(freeListLength(i), 0u);
}

// With 4000 pooled bytes, a fresh pooled block empties the lists first when
// more than 4000 / 4 bytes lie on them.
TEST_F(PooledAllocator, TrimmingRule) {
    struct Case {
        unsigned sizes[4];  // pooled blocks making 4000 bytes; the first is freed
        bool trims;
    };
    const Case cases[] = {
        {{1000, 1000, 1000, 1000}, false},  // 1000 free: not above a quarter
        {{1008, 992, 1000, 1000}, true},    // 1008 free
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trims);
        releaseFreeLists();
        ASSERT_EQ(stats().pooledBytes, 0u) << "pooled blocks left in use by an earlier test";
        std::vector<std::unique_ptr<Block>> blocks;
        for (unsigned size : c.sizes) blocks.push_back(std::make_unique<Block>(size));
        ASSERT_EQ(stats().pooledBytes, 4000u);
        blocks[0]->free();
        ASSERT_EQ(stats().freeListBytes, c.sizes[0]);

        Block fresh(16);  // list 1 is empty: a fresh block
        if (c.trims) {
            EXPECT_EQ(stats().freeListBytes, 0u);
            EXPECT_EQ(freeListLength((c.sizes[0] - 1) / 8), 0u);
            EXPECT_EQ(stats().pooledBytes, 4000u - c.sizes[0] + 16u);
        } else {
            EXPECT_EQ(stats().freeListBytes, c.sizes[0]);
            EXPECT_EQ(freeListLength((c.sizes[0] - 1) / 8), 1u);
            EXPECT_EQ(stats().pooledBytes, 4016u);
        }
    }
}

TEST_F(PooledAllocator, PoolingOffSendsBlocksToTheSystem) {
    Block ballast1(1024), ballast2(1024);  // keeps the lists below the trimming threshold
    Block kept(16);
    {
        Block listed(16);
    }
    ASSERT_EQ(freeListLength(1), 1u);
    const AllocatorStatistics before = stats();

    switchPoolingOff();
    EXPECT_FALSE(poolingIsOn());
    kept.free();
    EXPECT_EQ(freeListLength(1), 1u);               // not put on the list
    EXPECT_EQ(stats().freeListBytes, before.freeListBytes);
    EXPECT_EQ(before.largeBytes - stats().largeBytes, 16u);

    Block fresh(16);                                // the list's block is not taken
    EXPECT_EQ(freeListLength(1), 1u);
    EXPECT_EQ(stats().pooledBytes - before.pooledBytes, 16u);
}

// A failed system request empties the lists and is tried once more.
TEST_F(PooledAllocator, SystemFailureEmptiesTheListsAndRetriesOnce) {
    struct Case {
        unsigned size;
        unsigned long refused;
        bool succeeds;
    };
    const Case cases[] = {{16, 1, true}, {16, 2, false}, {4096, 1, true}, {4096, 2, false}};
    Block ballast1(1024), ballast2(1024);  // keeps the lists below the trimming threshold
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " refused " << c.refused);
        releaseFreeLists();
        { Block parked(200); }
        ASSERT_EQ(freeListLength(24), 1u);
        const AllocatorStatistics before = stats();

        setSystemHeapFault(0, c.refused);
        void* block = nullptr;
        if (c.succeeds) {
            block = _eAllocate(c.size);
            EXPECT_NE(block, nullptr);
        } else {
            EXPECT_THROW(_eAllocate(c.size), std::bad_alloc);
        }
        setSystemHeapFault(0, 0);

        EXPECT_EQ(freeListLength(24), 0u);
        EXPECT_EQ(stats().freeListBytes, 0u);
        // A failed request leaves the totals as they were (less the emptied lists).
        const std::uint32_t taken = c.succeeds ? (c.size <= 1024 ? c.size : 0) : 0;
        const std::uint32_t large = c.succeeds && c.size > 1024 ? c.size : 0;
        EXPECT_EQ(stats().pooledBytes, before.pooledBytes - 200u + taken);
        EXPECT_EQ(stats().largeBytes, before.largeBytes + large);
        if (block) _eDeallocate(block, c.size);
    }
}

// ---------------------------------------------------------------------------
// Both builds.

// An armed fault fires even when the block could come off a list; the lists
// serve again once it has fired, and with pooling off nothing is taken from
// them.
TEST_F(PooledAllocator, ArmedFaultAndPoolingOffBypassTheListPop) {
    void* parked = _eAllocate(48);
    std::memset(parked, 0xAB, 48);
    _eDeallocate(parked, 48);
    ASSERT_EQ(freeListLength(5), 1u);

    setAllocationFault(2);
    {
        Block other(16);  // the first call passes
        EXPECT_THROW(_eAllocate(48), std::bad_alloc);
    }
    EXPECT_EQ(allocationFaultCountdown(), 0u);
    EXPECT_EQ(freeListLength(5), 1u);

    switchPoolingOff();
    void* fresh = _eAllocate(48);
    EXPECT_EQ(freeListLength(5), 1u);  // the parked block stays where it is
    restorePooling();
    _eDeallocate(fresh, 48);
    EXPECT_EQ(freeListLength(5), 2u);

    Block again(41);
    EXPECT_EQ(again.ptr, fresh);  // the last block given back comes first
    EXPECT_EQ(freeListLength(5), 1u);
    for (unsigned k = 0; k < 41; ++k) ASSERT_EQ(again.bytes()[k], 0) << k;
}

TEST(Allocator, BlocksDoNotOverlapAndComeZeroed) {
    qztest::AllocBalanceCheck balance;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<unsigned> sizeOf(0, 1100);
    struct Live {
        unsigned char* p;
        unsigned size;
        unsigned char fill;
    };
    std::vector<Live> live;
    unsigned char tag = 1;
    for (int round = 0; round < 4000; ++round) {
        if (live.empty() || rng() % 3 != 0) {
            const unsigned size = sizeOf(rng);
            auto* p = static_cast<unsigned char*>(_eAllocate(size));
            for (unsigned i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << "size " << size << " byte " << i;
            std::memset(p, tag, size);
            live.push_back({p, size, tag});
            tag = static_cast<unsigned char>(tag % 250 + 1);
        } else {
            const std::size_t k = rng() % live.size();
            const Live l = live[k];
            for (unsigned i = 0; i < l.size; ++i) ASSERT_EQ(l.p[i], l.fill) << "block overwritten";
            _eDeallocate(l.p, l.size);
            live[k] = live.back();
            live.pop_back();
        }
    }
    for (const Live& l : live) {
        for (unsigned i = 0; i < l.size; ++i) ASSERT_EQ(l.p[i], l.fill);
        _eDeallocate(l.p, l.size);
    }
}

TEST(Allocator, SystemRefusingTwiceGivesBadAllocAndKeepsTheTotals) {
    for (unsigned size : {0u, 8u, 1024u, 1025u}) {
        SCOPED_TRACE(size);
        const std::uint32_t before = qztest::allocatorBytesInUse();
        setSystemHeapFault(0, 2);
        EXPECT_THROW(_eAllocate(size), std::bad_alloc);
        setSystemHeapFault(0, 0);
        EXPECT_EQ(qztest::allocatorBytesInUse(), before);
    }
}

// The uncleared entry meets the armed fault and the refusing system heap as
// _eAllocate does, in both builds.
TEST(Allocator, UnclearedBlocksMeetTheFaultHooks) {
    const std::int32_t start = memoryInUse();
    setAllocationFault(2);
    void* first = _eAllocateUncleared(24);
    EXPECT_THROW(_eAllocateUncleared(24), std::bad_alloc);
    EXPECT_EQ(allocationFaultCountdown(), 0u);
    _eDeallocate(first, 24);
    setSystemHeapFault(0, 2);
    EXPECT_THROW(_eAllocateUncleared(4000), std::bad_alloc);
    setSystemHeapFault(0, 0);
    EXPECT_EQ(memoryInUse(), start);
}

TEST(Allocator, MemoryInUseFollowsTheBlocks) {
    releaseFreeLists();
    const std::int32_t start = memoryInUse();
    {
        Block a(100), b(3000);
        const std::int32_t expected = allocatorPassesThrough() ? 3100 : 104 + 3000;
        EXPECT_EQ(memoryInUse() - start, expected);
    }
    EXPECT_EQ(memoryInUse(), start);
}

#if defined(__SANITIZE_ADDRESS__) && QZ_ALLOC_PASSTHROUGH && defined(__cpp_sized_deallocation)
// In the pass-through build a block given back with another size than it was
// taken with is reported by AddressSanitizer.
TEST(AllocatorDeathTest, ReleaseWithTheWrongSizeIsReported) {
    EXPECT_DEATH(
        {
            void* p = _eAllocate(24);
            _eDeallocate(p, 32);
        },
        "new-delete-type-mismatch");
}
#endif

// ---------------------------------------------------------------------------
// Test-support hooks, in both builds.

TEST(AllocSupport, FaultFailsExactlyTheNthAllocation) {
    qztest::AllocBalanceCheck balance;
    qztest::AllocFault fault(3);
    Block a(8), b(2000);
    EXPECT_FALSE(fault.fired());
    EXPECT_THROW(Block c(8), std::bad_alloc);
    EXPECT_TRUE(fault.fired());
    Block d(8);  // fires once only
    EXPECT_NE(d.ptr, nullptr);
}

TEST(AllocSupport, FaultIsDisarmedWhenItsScopeEnds) {
    { qztest::AllocFault fault(2); }
    Block a(8), b(8), c(8);
    EXPECT_EQ(allocationFaultCountdown(), 0u);
}

TEST(AllocSupport, SweepFailsEveryAllocationInTurn) {
    qztest::AllocBalanceCheck balance;
    int checks = 0;
    const unsigned long failures = qztest::forEachAllocationFailure(
        [] {
            std::vector<std::unique_ptr<Block>> blocks;
            for (unsigned size : {8u, 16u, 5000u, 0u, 64u}) blocks.push_back(std::make_unique<Block>(size));
        },
        [&] {
            ++checks;
            EXPECT_EQ(balance.delta(), 0);
        });
    EXPECT_EQ(failures, 5u);
    EXPECT_EQ(checks, 5);
}

TEST(AllocSupport, BalanceSeesALeakAndItsRepair) {
    qztest::AllocBalance balance;
    void* p = _eAllocate(40);
    EXPECT_GT(balance.delta(), 0);
    _eDeallocate(p, 40);
    EXPECT_EQ(balance.delta(), 0);
}

void* leaked = nullptr;

TEST(AllocSupport, ChecksReportLeaks) {
    EXPECT_NONFATAL_FAILURE(
        {
            qztest::AllocBalanceCheck check;
            leaked = _eAllocate(8);
        },
        "allocator blocks leaked");
    _eDeallocate(leaked, 8);

    qztest::Probe* probe = nullptr;
    EXPECT_NONFATAL_FAILURE(
        {
            qztest::LiveObjectCheck check;
            probe = new qztest::Probe(1);
        },
        "runtime objects leaked");
    delete probe;
}

struct Throwing {
    QZRT_ALLOCATED_CLASS(Throwing)
    explicit Throwing(bool fail) {
        if (fail) throw std::runtime_error("constructor");
    }
    char payload[40];
};

TEST(AllocSupport, ClassOperatorsReturnTheBlockWhenTheConstructorThrows) {
    qztest::AllocBalanceCheck balance;
    EXPECT_THROW(new Throwing(true), std::runtime_error);
    std::unique_ptr<Throwing> ok(new Throwing(false));
    EXPECT_GT(balance.delta(), 0);
    ok.reset();
}

TEST(AllocSupport, LiveObjectCounterCountsCopiesAndProbes) {
    qztest::LiveObjectCheck check;
    {
        qztest::Probe a(1);
        qztest::Probe b(a);
        EXPECT_EQ(check.delta(), 2);
        std::unique_ptr<_eAnyBase> c(a.clone());
        EXPECT_EQ(check.delta(), 3);
    }
    EXPECT_EQ(check.delta(), 0);
}

}  // namespace
