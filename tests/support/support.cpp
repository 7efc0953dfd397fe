/*
 * Keeps the single live count that all LiveObject instances share, and works out allocator bytes
 * in use.
 */
#include "support.hpp"

namespace qztest {

long& LiveObject::counter() noexcept {
    static long live = 0;
    return live;
}

std::uint32_t allocatorBytesInUse() noexcept {
    const qzrt::AllocatorStatistics s = qzrt::allocatorStatistics();
    return s.pooledBytes + s.largeBytes - s.freeListBytes;
}

}  // namespace qztest
