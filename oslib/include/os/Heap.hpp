// Object heaps: an intrusive, doubly linked list of heap elements behind a
// head object.  When the heap is destroyed every element first releases its
// links (releaseLinks), then the elements nobody refers to any more
// (references 0) are deleted.  These are plain polymorphic classes, not
// runtime objects.  They live in the operating-system library, whose program
// entry tells them when the main routine has returned; the storage streams
// keep their byte-data cells in one.
#pragma once

#include <cstdint>

namespace qzrt {

class _eHeapElemBase {
public:
    _eHeapElemBase() noexcept = default;
    _eHeapElemBase(const _eHeapElemBase&) = delete;
    _eHeapElemBase& operator=(const _eHeapElemBase&) = delete;
    virtual ~_eHeapElemBase() = default;
    virtual bool isHeap() const { return false; }

    _eHeapElemBase* next = nullptr;  // the next element; null at the end
};

// The head of a list; its destruction releases the list (unless the
// program's main routine has already returned).
class _eHeap : public _eHeapElemBase {
public:
    _eHeap() noexcept = default;
    ~_eHeap() override;
    bool isHeap() const override { return true; }
};

class _eHeapLink : public _eHeapElemBase {
public:
    // Inserts the new link directly after `after` (the heap or a link).
    explicit _eHeapLink(_eHeapElemBase* after) noexcept;
    // Unlinks.
    ~_eHeapLink() override;
    // Drops the references this element holds to other elements.
    virtual void releaseLinks() = 0;

    _eHeapElemBase* prev;
    std::int32_t references;  // 1 when made; 0 lets the heap delete the link
    std::uint8_t marked;
};

// Set as the last action of the runtime's main; heaps destroyed after it
// leave their elements alone.
void _eSetMainReturned(bool returned) noexcept;
bool _eMainReturned() noexcept;

// The process-wide counter: returns its value, then increments it.
std::int32_t _eNextHeapCounter() noexcept;

}  // namespace qzrt
