// Small-object allocator of the runtime.
//
// Blocks of 8, 16, ... 1024 bytes are kept on free lists after use and handed
// out again; blocks carry no header, so the caller gives the size back on
// release.  Larger (and zero-sized) requests go straight to the ordinary heap.
// With QZ_ALLOC_PASSTHROUGH every request goes to the ordinary heap so that
// AddressSanitizer sees each block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace qzrt {

// A block of at least `size` bytes whose first `size` bytes are zero.
// Never returns null; throws std::bad_alloc when the system is out of memory
// (after emptying the free lists and trying once more).
inline void* _eAllocate(unsigned size);

// The same block as _eAllocate(size) gives, from the same lists, totals and
// fault hooks, but with its bytes left as they are: for callers that write
// every byte they will read.
inline void* _eAllocateUncleared(unsigned size);

// Gives back a block that _eAllocate(size) or _eAllocateUncleared(size)
// returned, with the same size.
inline void _eDeallocate(void* block, unsigned size) noexcept;

// Hands every block on every free list back to the system.
void releaseFreeLists() noexcept;

// Clears the pooling switch: from then on freed blocks go to the system and
// every allocation takes a fresh block.  Registered as an exit handler at
// start-up, so that it runs after the releases of statics made on first use.
void switchPoolingOff() noexcept;

// True when this build sends every request straight to the system heap.
constexpr bool allocatorPassesThrough() {
#if QZ_ALLOC_PASSTHROUGH
    return true;
#else
    return false;
#endif
}

// Number of free lists and the largest pooled block size.
constexpr unsigned allocatorFreeLists = 128;
constexpr unsigned allocatorMaxPooledSize = 1024;

// The allocator's three totals, in bytes (all 0 at start).
struct AllocatorStatistics {
    std::uint32_t pooledBytes;  // pooled-size blocks taken from the system, by class size
    std::uint32_t largeBytes;   // blocks outside the pools now in use, by requested size
    std::uint32_t freeListBytes;    // pooled blocks now waiting on the free lists, by class size
};
AllocatorStatistics allocatorStatistics() noexcept;

// Bytes in use: pooledBytes + largeBytes - freeListBytes, or the largest 32-bit
// signed value when that difference is negative (counters out of step).
std::int32_t memoryInUse() noexcept;

// Blocks now on free list `list` (0 to 127, for blocks of (list + 1) * 8 bytes).
std::uint32_t freeListLength(unsigned list) noexcept;

// Whether freed pooled-size blocks go onto the free lists.
bool poolingIsOn() noexcept;

// ---------------------------------------------------------------------------
// Fault injection, for tests.  Both hooks are off at start and cost one test
// of a counter per allocation.

// The `nth` call of _eAllocate from now (1 = the next one) fails with
// std::bad_alloc as if the system were out of memory; 0 disarms.  The hook
// fires once and then disarms itself.
void setAllocationFault(unsigned long nth) noexcept;
// Calls of _eAllocate still to come before the armed fault fires (0 = none armed).
unsigned long allocationFaultCountdown() noexcept;

// The system heap lets the next `pass` requests of the allocator through and
// refuses the `refuse` requests after them (0, 0 disarms).  This reaches the
// allocator's own recovery: emptying the free lists and retrying once.
void setSystemHeapFault(unsigned long pass, unsigned long refuse) noexcept;

// Switches pooling back on after switchPoolingOff (tests of the exit state).
void restorePooling() noexcept;

// Allocation and release operators for a runtime class whose objects come from
// the allocator with the exact class size.  Put it in the class body.  The
// release operator also cleans up when a constructor throws.
#define QZRT_ALLOCATED_CLASS(Class)                                                   \
    static void* operator new(std::size_t size) {                                     \
        return ::qzrt::_eAllocate(static_cast<unsigned>(size));                       \
    }                                                                                 \
    static void operator delete(void* block, std::size_t size) noexcept {             \
        ::qzrt::_eDeallocate(block, static_cast<unsigned>(size));                     \
    }

// ---------------------------------------------------------------------------
// The pooled path, inline: taking a block is a free-list pop, giving one back
// a push.  Everything else (the system heap, the fault hooks, the totals
// other than the free-list bytes) lives in alloc.cpp.

namespace detail {

struct FreeList {
    void* head;  // first free block; each block's first word links the next
};

struct PoolState {
    FreeList lists[allocatorFreeLists];
    std::uint32_t freeListBytes;  // pooled blocks waiting on the lists, by class size
    bool poolingOn;               // freed pooled-size blocks go onto the lists
    bool fast;                    // pooling on and no allocation fault armed
};
extern PoolState pool;

void* allocateSlow(unsigned size);
// allocateSlow without the clearing.
void* allocateSlowUncleared(unsigned size);

// Clears the first `size` bytes of a block whose size is known only at run
// time.  Out of line on purpose: inlined, the compiler clears a block of at
// most 1024 bytes with `rep stos`, several times slower on such blocks than
// the C library's memset that this calls.
void* zeroFill(void* block, unsigned size) noexcept;

// Clears a popped block: sizes known at compile time inline, others through
// zeroFill.
inline void* zeroPopped(void* block, unsigned size) noexcept {
    if (__builtin_constant_p(size)) return std::memset(block, 0, size);
    return zeroFill(block, size);
}
void deallocateSlow(void* block, unsigned size) noexcept;

}  // namespace detail

namespace detail {

// The pooled path shared by both entries: a free-list pop for a pooled size
// while pooling is on and no fault is armed; null sends the caller the slow
// way.
inline void* popPooled(unsigned size) noexcept {
#if !QZ_ALLOC_PASSTHROUGH
    // size - 1 wraps for 0, which goes the slow way with the large blocks.
    if (size - 1u < allocatorMaxPooledSize && pool.fast) {
        const unsigned i = (size - 1u) / 8u;
        FreeList& list = pool.lists[i];
        if (void* block = list.head) {
            void* next = *static_cast<void**>(block);
            list.head = next;
            // The next pop of this list reads that block's first word and
            // then clears the block: fetch it now, so that the pop does not
            // wait on memory (blocks freed long ago are cold).
            __builtin_prefetch(next, 1, 3);
            pool.freeListBytes -= (i + 1u) * 8u;
            return block;
        }
    }
#else
    (void)size;
#endif
    return nullptr;
}

}  // namespace detail

inline void* _eAllocate(unsigned size) {
    if (void* block = detail::popPooled(size)) return detail::zeroPopped(block, size);
    return detail::allocateSlow(size);
}

inline void* _eAllocateUncleared(unsigned size) {
    if (void* block = detail::popPooled(size)) return block;
    return detail::allocateSlowUncleared(size);
}

inline void _eDeallocate(void* block, unsigned size) noexcept {
#if !QZ_ALLOC_PASSTHROUGH
    if (size - 1u < allocatorMaxPooledSize && detail::pool.poolingOn) {
        const unsigned i = (size - 1u) / 8u;
        detail::FreeList& list = detail::pool.lists[i];
        *static_cast<void**>(block) = list.head;
        list.head = block;
        detail::pool.freeListBytes += (i + 1u) * 8u;
        return;
    }
#endif
    detail::deallocateSlow(block, size);
}

}  // namespace qzrt
