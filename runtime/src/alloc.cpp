#include "cpp/Alloc.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

namespace qzrt {
namespace {

constexpr unsigned kLists = 128;
constexpr unsigned kMaxPooled = 1024;

struct FreeList {
    void* head;
    std::uint32_t count;
};

struct AllocatorState {
    FreeList lists[kLists];
    std::uint32_t pooledBytes;
    std::uint32_t freeBytes;
    std::uint32_t largeBytes;
    bool poolingOn;
};

// Constant-initialised: usable before any dynamic initialiser runs.
AllocatorState state = {{}, 0, 0, 0, true};

void* systemBlock(unsigned size) {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        releaseFreeLists();
        return ::operator new(size);
    }
}

struct PoolingSwitch {
    PoolingSwitch() { std::atexit(switchPoolingOff); }
} poolingSwitch;

}  // namespace

void* _eAllocate(unsigned size) {
    void* block;
#if QZ_ALLOC_PASSTHROUGH
    block = ::operator new(size == 0 ? 1 : size);
    state.largeBytes += size;
#else
    if (size == 0 || size > kMaxPooled) {
        state.largeBytes += size;
        block = systemBlock(size);
    } else {
        const unsigned i = (size - 1) / 8;
        const unsigned r = (i + 1) * 8;
        FreeList& list = state.lists[i];
        if (state.poolingOn && list.head) {
            block = list.head;
            list.head = *static_cast<void**>(block);
            --list.count;
            state.freeBytes -= r;
        } else {
            if (state.pooledBytes / 4 < state.freeBytes) releaseFreeLists();
            state.pooledBytes += r;
            block = ::operator new(r, std::nothrow);
            if (!block) {
                releaseFreeLists();
                block = ::operator new(r);
            }
        }
    }
#endif
    std::memset(block, 0, size);
    return block;
}

void _eDeallocate(void* block, unsigned size) noexcept {
#if QZ_ALLOC_PASSTHROUGH
    state.largeBytes -= size;
    ::operator delete(block);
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
    state.freeBytes += (i + 1) * 8;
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
    state.pooledBytes -= state.freeBytes;
    state.freeBytes = 0;
}

void switchPoolingOff() noexcept { state.poolingOn = false; }

}  // namespace qzrt
