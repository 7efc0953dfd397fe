#include "cpp/Alloc.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qzrt {
namespace {

constexpr unsigned kLists = allocatorFreeLists;
#if !QZ_ALLOC_PASSTHROUGH
constexpr unsigned kMaxPooled = allocatorMaxPooledSize;
#endif

struct FreeList {
    void* head;           // first free block; each block's first word links the next
    std::uint32_t count;  // blocks on the list
};

struct AllocatorState {
    FreeList lists[kLists];
    std::uint32_t pooledBytes;
    std::uint32_t freeListBytes;
    std::uint32_t largeBytes;
    bool poolingOn;
};

// Constant-initialised, so usable by any static initialiser that runs before
// this file's own.
AllocatorState state = {{}, 0, 0, 0, true};

struct FaultHooks {
    unsigned long allocCountdown;  // _eAllocate calls until the armed fault
    unsigned long systemPass;      // system requests still let through
    unsigned long systemRefuse;    // system requests to refuse after those
};
FaultHooks hooks = {0, 0, 0};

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

void* _eAllocate(unsigned size) {
    if (hooks.allocCountdown != 0 && --hooks.allocCountdown == 0) throw std::bad_alloc();

    void* block;
#if QZ_ALLOC_PASSTHROUGH
    block = systemBlock(size == 0 ? 1 : size);
    state.largeBytes += size;
#else
    if (size == 0 || size > kMaxPooled) {
        // Counted once the block is there, so that a failure leaves the
        // totals as they were.
        block = systemBlock(size);
        state.largeBytes += size;
    } else {
        const unsigned i = (size - 1) / 8;
        const unsigned r = (i + 1) * 8;
        FreeList& list = state.lists[i];
        if (state.poolingOn && list.head) {
            block = list.head;
            list.head = *static_cast<void**>(block);
            --list.count;
            state.freeListBytes -= r;
        } else {
            // Trimming: more than a quarter of the pooled bytes lie idle.
            if (state.pooledBytes / 4 < state.freeListBytes) releaseFreeLists();
            block = systemBlock(r);
            state.pooledBytes += r;
        }
    }
#endif
    std::memset(block, 0, size);
    return block;
}

void _eDeallocate(void* block, unsigned size) noexcept {
#if QZ_ALLOC_PASSTHROUGH
#if defined(__cpp_sized_deallocation)
    // Sized, so that AddressSanitizer reports a release with the wrong size.
    ::operator delete(block, size == 0 ? 1 : size);
#else
    ::operator delete(block);
#endif
    state.largeBytes -= size;
#else
    if (size == 0 || size > kMaxPooled || !state.poolingOn) {
        ::operator delete(block);
        state.largeBytes -= size;
        return;
    }
    const unsigned i = (size - 1) / 8;
    FreeList& list = state.lists[i];
    *static_cast<void**>(block) = list.head;
    list.head = block;
    ++list.count;
    state.freeListBytes += (i + 1) * 8;
#endif
}

void releaseFreeLists() noexcept {
    for (FreeList& list : state.lists) {
        while (list.head) {
            void* block = list.head;
            list.head = *static_cast<void**>(block);
            --list.count;
            ::operator delete(block);
        }
    }
    state.pooledBytes -= state.freeListBytes;
    state.freeListBytes = 0;
}

void switchPoolingOff() noexcept { state.poolingOn = false; }

void restorePooling() noexcept { state.poolingOn = true; }

bool poolingIsOn() noexcept { return state.poolingOn; }

AllocatorStatistics allocatorStatistics() noexcept {
    return AllocatorStatistics{state.pooledBytes, state.largeBytes, state.freeListBytes};
}

std::int32_t memoryInUse() noexcept {
    const std::int64_t inUse = std::int64_t{static_cast<std::int32_t>(state.pooledBytes)} +
                               static_cast<std::int32_t>(state.largeBytes) -
                               static_cast<std::int32_t>(state.freeListBytes);
    if (inUse < 0 || inUse > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(inUse);
}

std::uint32_t freeListLength(unsigned list) noexcept {
    return list < kLists ? state.lists[list].count : 0;
}

void setAllocationFault(unsigned long nth) noexcept { hooks.allocCountdown = nth; }

unsigned long allocationFaultCountdown() noexcept { return hooks.allocCountdown; }

void setSystemHeapFault(unsigned long pass, unsigned long refuse) noexcept {
    hooks.systemPass = refuse == 0 ? 0 : pass;
    hooks.systemRefuse = refuse;
}

}  // namespace qzrt
