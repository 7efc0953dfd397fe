#include "cpp/Alloc.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qzrt {

using detail::FreeList;
using detail::pool;

namespace {

constexpr unsigned kLists = allocatorFreeLists;
#if !QZ_ALLOC_PASSTHROUGH
constexpr unsigned kMaxPooled = allocatorMaxPooledSize;
#endif

// The totals that only the slow path changes.
struct SlowTotals {
    std::uint32_t pooledBytes;
    std::uint32_t largeBytes;
};
SlowTotals totals = {0, 0};

struct FaultHooks {
    unsigned long allocCountdown;  // _eAllocate calls until the armed fault
    unsigned long systemPass;      // system requests still let through
    unsigned long systemRefuse;    // system requests to refuse after those
};
FaultHooks hooks = {0, 0, 0};

// The inline pop may run only while pooling is on and no fault is armed.
void refreshFastPath() noexcept { pool.fast = pool.poolingOn && hooks.allocCountdown == 0; }

bool systemRefuses() noexcept {
    if (hooks.systemRefuse == 0) return false;
    if (hooks.systemPass > 0) {
        --hooks.systemPass;
        return false;
    }
    --hooks.systemRefuse;
    return true;
}

// A block from the system heap, or null when there is none.
void* systemTry(std::size_t size) noexcept {
    if (systemRefuses()) return nullptr;
    return ::operator new(size, std::nothrow);
}

// A block from the system heap; throws std::bad_alloc when there is none.
void* systemTake(std::size_t size) {
    if (systemRefuses()) throw std::bad_alloc();
    return ::operator new(size);
}

// First try; on failure empty the free lists and try once more.
void* systemBlock(std::size_t size) {
    void* block = systemTry(size);
    if (!block) {
        releaseFreeLists();
        block = systemTake(size);
    }
    return block;
}

// The start-up initialiser: the state above is already set; what is left is
// to switch pooling off at exit, after the releases of statics made on first
// use (exit handlers run in reverse order of registration).
struct PoolingSwitch {
    PoolingSwitch() { std::atexit(switchPoolingOff); }
} poolingSwitch;

}  // namespace

namespace detail {

// Constant-initialised, so usable by any static initialiser that runs before
// this file's own.
PoolState pool = {{}, 0, true, true};

// Everything the inline pop does not cover: an armed fault, pooling off, an
// empty list, a block outside the pools, and the pass-through build.
void* allocateSlowUncleared(unsigned size) {
    if (hooks.allocCountdown != 0 && --hooks.allocCountdown == 0) {
        refreshFastPath();
        throw std::bad_alloc();
    }

    void* block;
#if QZ_ALLOC_PASSTHROUGH
    block = systemBlock(size == 0 ? 1 : size);
    totals.largeBytes += size;
#else
    if (size == 0 || size > kMaxPooled) {
        // Counted once the block is there, so that a failure leaves the
        // totals as they were.
        block = systemBlock(size);
        totals.largeBytes += size;
    } else {
        const unsigned i = (size - 1) / 8;
        const unsigned r = (i + 1) * 8;
        FreeList& list = pool.lists[i];
        if (pool.poolingOn && list.head) {
            block = list.head;
            list.head = *static_cast<void**>(block);
            pool.freeListBytes -= r;
        } else {
            // Trimming: more than a quarter of the pooled bytes lie idle.
            if (totals.pooledBytes / 4 < pool.freeListBytes) releaseFreeLists();
            block = systemBlock(r);
            totals.pooledBytes += r;
        }
    }
#endif
    return block;
}

void* allocateSlow(unsigned size) { return std::memset(allocateSlowUncleared(size), 0, size); }

void* zeroFill(void* block, unsigned size) noexcept { return std::memset(block, 0, size); }

void deallocateSlow(void* block, unsigned size) noexcept {
#if QZ_ALLOC_PASSTHROUGH
#if defined(__cpp_sized_deallocation)
    // Sized, so that AddressSanitizer reports a release with the wrong size.
    ::operator delete(block, size == 0 ? 1 : size);
#else
    ::operator delete(block);
#endif
    totals.largeBytes -= size;
#else
    // Outside the pools, or pooling off.
    ::operator delete(block);
    totals.largeBytes -= size;
#endif
}

}  // namespace detail

void releaseFreeLists() noexcept {
    for (FreeList& list : pool.lists) {
        while (list.head) {
            void* block = list.head;
            list.head = *static_cast<void**>(block);
            __builtin_prefetch(list.head);
            ::operator delete(block);
        }
    }
    totals.pooledBytes -= pool.freeListBytes;
    pool.freeListBytes = 0;
}

void switchPoolingOff() noexcept {
    pool.poolingOn = false;
    refreshFastPath();
}

void restorePooling() noexcept {
    pool.poolingOn = true;
    refreshFastPath();
}

bool poolingIsOn() noexcept { return pool.poolingOn; }

AllocatorStatistics allocatorStatistics() noexcept {
    return AllocatorStatistics{totals.pooledBytes, totals.largeBytes, pool.freeListBytes};
}

std::int32_t memoryInUse() noexcept {
    const std::int64_t inUse = std::int64_t{static_cast<std::int32_t>(totals.pooledBytes)} +
                               static_cast<std::int32_t>(totals.largeBytes) -
                               static_cast<std::int32_t>(pool.freeListBytes);
    if (inUse < 0 || inUse > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(inUse);
}

// Counted when asked: the lists keep no lengths.
std::uint32_t freeListLength(unsigned list) noexcept {
    if (list >= kLists) return 0;
    std::uint32_t n = 0;
    for (void* block = pool.lists[list].head; block; block = *static_cast<void**>(block)) ++n;
    return n;
}

void setAllocationFault(unsigned long nth) noexcept {
    hooks.allocCountdown = nth;
    refreshFastPath();
}

unsigned long allocationFaultCountdown() noexcept { return hooks.allocCountdown; }

void setSystemHeapFault(unsigned long pass, unsigned long refuse) noexcept {
    hooks.systemPass = refuse == 0 ? 0 : pass;
    hooks.systemRefuse = refuse;
}

}  // namespace qzrt
