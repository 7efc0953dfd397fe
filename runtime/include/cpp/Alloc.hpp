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
#include <new>

namespace qzrt {

// A block of at least `size` bytes whose first `size` bytes are zero.
// Never returns null; throws std::bad_alloc when the system is out of memory.
void* _eAllocate(unsigned size);

// Gives back a block that _eAllocate(size) returned, with the same size.
void _eDeallocate(void* block, unsigned size) noexcept;

// Hands every block on every free list back to the system.
void releaseFreeLists() noexcept;

// Clears the pooling switch: from then on freed blocks go to the system.
void switchPoolingOff() noexcept;

// Allocation and release operators for a runtime class whose objects come from
// the allocator with the exact class size.  Put it in the class body.
#define QZRT_ALLOCATED_CLASS(Class)                                                   \
    static void* operator new(std::size_t size) {                                     \
        return ::qzrt::_eAllocate(static_cast<unsigned>(size));                       \
    }                                                                                 \
    static void operator delete(void* block, std::size_t size) noexcept {             \
        ::qzrt::_eDeallocate(block, static_cast<unsigned>(size));                     \
    }

}  // namespace qzrt
