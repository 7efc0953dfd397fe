/*
 * Keeps elements in a linked list behind a heap head. A link joins right after a given element and
 * leaves the list when destroyed. When the heap goes, it releases the links among its elements and
 * then deletes the unreferenced ones, unless main has been marked as returned.
 */
#include "os/Heap.hpp"

namespace qzrt {
namespace {

bool mainReturnedFlag = false;
std::uint32_t heapCounter = 0;

}  // namespace

void _eSetMainReturned(bool returned) noexcept { mainReturnedFlag = returned; }
bool _eMainReturned() noexcept { return mainReturnedFlag; }

// Counts in unsigned arithmetic, so passing 2147483647 wraps to negative values instead of
// overflowing.
std::int32_t _eNextHeapCounter() noexcept { return static_cast<std::int32_t>(heapCounter++); }

_eHeapLink::_eHeapLink(_eHeapElemBase* after) noexcept : prev(after), references(1), marked(0) {
    next = after->next;
    after->next = this;
    if (next && !next->isHeap()) static_cast<_eHeapLink*>(next)->prev = this;
}

_eHeapLink::~_eHeapLink() {
    if (prev) prev->next = next;
    if (next && !next->isHeap()) static_cast<_eHeapLink*>(next)->prev = prev;
}

_eHeap::~_eHeap() {
    if (mainReturnedFlag) return;
    // Links are released in a pass of their own, so counts held up by references between elements
    // can drop before the second pass tests them.
    for (_eHeapElemBase* e = next; e; e = e->next)
        if (!e->isHeap()) static_cast<_eHeapLink*>(e)->releaseLinks();
    for (_eHeapElemBase* e = next; e;) {
        _eHeapElemBase* following = e->next;
        if (!e->isHeap() && static_cast<_eHeapLink*>(e)->references == 0) delete e;
        e = following;
    }
}

}  // namespace qzrt
