// The growable array inside every B-tree node: a leaf's elements (E = T) or a
// branch's counted child references (E = _eBaseNode<T>*).
//
// Slots from `count` up to `capacity` always hold zero bytes.  Elements move
// between slots and blocks as raw bytes without touching reference counts;
// only the operations that copy an element in (construction from a run,
// assignment, append, insert, insertRange) take references and only
// removeRange and destruction release them.  The array knows nothing of the
// node limits; the node operations keep them.  This is the only place where
// the growth rule lives.
//
// The array of a leaf may have room of its own: `room` slots right after the
// array, in the leaf's own allocation (the leaf keeps the array as its last
// member).  A block of at most `room` slots is taken there instead of from
// the allocator, and grows there in place; a block that must grow past the
// room moves to a block of its own, and the room stays unused until the array
// is emptied of its block.  Slots of the room past `capacity` hold anything.
// An array that is not a leaf's last member has no room.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "cpp/Alloc.hpp"
#include "cpp/btree/Elements.hpp"

namespace qzrt {

template <class E>
class _eNodeArray {
public:
    using Traits = _eElementTraits<E>;
    using Stored = typename Traits::Stored;
    static_assert(std::is_trivially_copyable_v<Stored>, "node slots move as raw bytes");
    static constexpr bool byteElements = sizeof(Stored) == 1;

    // Capacity for n wanted elements: 4, 8, then multiples of 16; byte
    // elements always take multiples of 16.  Depends on n alone.
    static constexpr std::uint32_t growth(std::uint32_t n) noexcept {
        if (!byteElements) {
            if (n <= 4u) return 4u;
            if (n <= 8u) return 8u;
        }
        if (n == 0u) return 16u;
        return (n + 15u) & ~15u;
    }

    // Room of its own: slots right after the array.
    struct Room {
        std::uint32_t slots;
    };
    static_assert(alignof(Stored) <= 8, "a leaf's room starts 8-aligned");

    // Empty: no block.
    _eNodeArray() noexcept = default;
    // Empty, no block, with room for r.slots right after the array.
    explicit _eNodeArray(Room r) noexcept : room(r.slots) {}
    // Room for k elements, none held.
    explicit _eNodeArray(std::uint32_t k) {
        if (k) provide(k);
    }
    // Copies of n elements; capacity by the growth rule (none when n is 0).
    _eNodeArray(std::uint32_t n, const Stored* run) { fillFrom(n, run, growth(n)); }
    _eNodeArray(const _eNodeArray& other)
        : _eNodeArray(static_cast<std::uint32_t>(other.count), other.items) {}
    // Exact fit: capacity = count = other's count.  The new block is filled
    // before this array is touched, so a failure leaves it as it was.
    _eNodeArray& operator=(const _eNodeArray& other) {
        if (this == &other) return *this;
        const std::uint32_t n = static_cast<std::uint32_t>(other.count);
        Stored* block = nullptr;
        if (n > 0) {
            block = takeBlock(n);
            copyRun(block, n, other.items, n);
        }
        destroy();
        items = block;
        capacity = static_cast<std::int32_t>(n);
        count = static_cast<std::int32_t>(n);
        return *this;
    }
    ~_eNodeArray() { destroy(); }

    // For an array without a block: copies of run[0 .. n-1] in a block of
    // c >= n slots (none when c is 0).  A failure leaves the array without a
    // block.
    void fillFrom(std::uint32_t n, const Stored* run, std::uint32_t c) {
        assert(!items && n <= c);
        if (c == 0) return;
        Stored* block = takeBlock(c);
        copyRun(block, c, run, n);
        std::memset(static_cast<void*>(block + n), 0, bytes(c - n));
        items = block;
        capacity = static_cast<std::int32_t>(c);
        count = static_cast<std::int32_t>(n);
    }

    // For an array without a block: an empty block of c > 0 slots.
    void provide(std::uint32_t c) {
        assert(!items && c > 0);
        Stored* block = takeBlock(c);
        std::memset(static_cast<void*>(block), 0, bytes(c));
        items = block;
        capacity = static_cast<std::int32_t>(c);
    }

    // Whether the block lies in the array's own room.
    bool inRoom() const noexcept { return room != 0 && items == region(); }

    Stored& operator[](std::int32_t i) noexcept { return items[i]; }
    const Stored& operator[](std::int32_t i) const noexcept { return items[i]; }

    // Moves the elements into a new block of growth(n) slots.  Called only to
    // grow; asks for the block before anything changes.
    void reserve(std::uint32_t n) {
        const std::uint32_t c = growth(n);
        if (growInRoom(c)) return;
        Stored* block = takeBlock(c);
        const std::uint32_t k = static_cast<std::uint32_t>(count);
        if (items) {
            std::memcpy(static_cast<void*>(block), items, bytes(k));
            giveBack();
        }
        std::memset(static_cast<void*>(block + k), 0, bytes(c - k));
        items = block;
        capacity = static_cast<std::int32_t>(c);
    }

    // A copy of x after the last element.  The copy is made before the array
    // grows, so a failure of either leaves the array as it was.
    void append(const Stored& x) {
        Stored fresh{};
        Traits::copyIn(fresh, x);
        if (count == capacity) {
            try {
                reserve(static_cast<std::uint32_t>(count) + 1u);
            } catch (...) {
                Traits::release(fresh);
                throw;
            }
        }
        std::memcpy(static_cast<void*>(items + count), &fresh, sizeof(Stored));
        ++count;
    }

    // Takes over an element whose references the caller already owns (a
    // counted reference, a value copied in by the caller); no count changes.
    // The array must have room.
    void appendOwned(const Stored& owned) noexcept {
        assert(count < capacity);
        std::memcpy(static_cast<void*>(items + count), &owned, sizeof(Stored));
        ++count;
    }

    // A copy of x at index (0 to count); the elements from index on move up.
    // As with append, nothing changes when the copy or the growth fails.
    void insert(std::int32_t index, const Stored& x) {
        assert(index >= 0 && index <= count);
        Stored fresh{};
        Traits::copyIn(fresh, x);
        try {
            openGap(index, 1u);
        } catch (...) {
            Traits::release(fresh);
            throw;
        }
        std::memcpy(static_cast<void*>(items + index), &fresh, sizeof(Stored));
        ++count;
    }
    void insertAt(std::int32_t index, const Stored& x) { insert(index, x); }

    // Copies of source[from .. from + n - 1] at index `at`; the elements from
    // `at` on move up by n.  The source block, holding sourceCount elements,
    // must not be this array's own.
    // When a copy fails, the copies already made are released and the array
    // is closed again: its elements are those of entry (its block may be the
    // larger one).
    void insertRange(std::uint32_t sourceCount, const Stored* source, std::int32_t at,
                     std::int32_t from, std::int32_t n) {
        if (n <= 0) return;
        assert(at >= 0 && at <= count);
        assert(from >= 0 && static_cast<std::uint32_t>(from) + static_cast<std::uint32_t>(n) <= sourceCount);
        (void)sourceCount;
        assert(source != items);
        openGap(at, static_cast<std::uint32_t>(n));
        std::int32_t done = 0;
        try {
            for (; done < n; ++done) Traits::copyIn(items[at + done], source[from + done]);
        } catch (...) {
            for (std::int32_t k = 0; k < done; ++k) Traits::release(items[at + k]);
            closeGap(at, static_cast<std::uint32_t>(n));
            throw;
        }
        count += n;
    }

    // Releases elements start .. start + n - 1 in increasing order, moves the
    // rest down and zeroes the freed slots at the end.  Capacity and block stay.
    void removeRange(std::int32_t start, std::int32_t n) noexcept {
        if (n <= 0) return;
        assert(start >= 0 && start + n <= count);
        if (Traits::hasCounted)
            for (std::int32_t k = start; k < start + n; ++k) Traits::release(items[k]);
        const std::uint32_t tail = static_cast<std::uint32_t>(count - start - n);
        if (tail) std::memmove(static_cast<void*>(items + start), items + start + n, bytes(tail));
        count -= n;
        std::memset(static_cast<void*>(items + count), 0, bytes(static_cast<std::uint32_t>(n)));
    }

    // Gives the block back without touching the elements; the array is left
    // empty and without a block.
    void freeItems() noexcept {
        giveBack();
        items = nullptr;
        capacity = 0;
        count = 0;
    }

    static std::uint32_t bytes(std::uint32_t n) noexcept {
        return n * static_cast<std::uint32_t>(sizeof(Stored));
    }

    std::int32_t capacity = 0;
    std::int32_t count = 0;
    Stored* items = nullptr;
    // Slots of room right after the array (0: none).
    std::uint32_t room = 0;

private:
    // The first byte after the array, by address: the room is no part of
    // the array object but of the node's allocation around it.
    Stored* region() const noexcept {
        return reinterpret_cast<Stored*>(reinterpret_cast<std::uintptr_t>(this) + sizeof(*this));
    }
    // A block of c > 0 slots whose bytes are left as they are: the room when
    // it is free and large enough, else one from the allocator.
    Stored* takeBlock(std::uint32_t c) {
        if (c <= room && items != region()) return region();
        return static_cast<Stored*>(_eAllocateUncleared(bytes(c)));
    }
    // Gives the block back to the allocator unless it lies in the room.
    void giveBack() noexcept {
        if (items && !inRoom()) _eDeallocate(items, bytes(static_cast<std::uint32_t>(capacity)));
    }
    // Grows a block lying in the room to c slots in place, when they fit.
    bool growInRoom(std::uint32_t c) noexcept {
        if (c > room || !inRoom()) return false;
        const std::uint32_t old = static_cast<std::uint32_t>(capacity);
        if (c <= old) return true;
        std::memset(static_cast<void*>(items + old), 0, bytes(c - old));
        capacity = static_cast<std::int32_t>(c);
        return true;
    }
    void giveBackBlock(Stored* block, std::uint32_t slots) const noexcept {
        if (!(room != 0 && block == region())) _eDeallocate(block, bytes(slots));
    }

    // Copies a run into a fresh block; on failure the copies made are
    // released and the block given back.
    void copyRun(Stored* block, std::uint32_t slots, const Stored* run, std::uint32_t n) {
        std::uint32_t done = 0;
        try {
            for (; done < n; ++done) Traits::copyIn(block[done], run[done]);
        } catch (...) {
            for (std::uint32_t k = 0; k < done; ++k) Traits::release(block[k]);
            giveBackBlock(block, slots);
            throw;
        }
    }

    // Makes n zero slots at index, growing when count + n exceeds the capacity.
    // count is not changed.  A failing growth leaves the array as it was.
    void openGap(std::int32_t index, std::uint32_t n) {
        const std::uint32_t want = static_cast<std::uint32_t>(count) + n;
        const std::uint32_t tail = static_cast<std::uint32_t>(count - index);
        if (want > static_cast<std::uint32_t>(capacity) && !growInRoom(growth(want))) {
            const std::uint32_t c = growth(want);
            Stored* block = takeBlock(c);
            if (items) {
                std::memcpy(static_cast<void*>(block), items, bytes(static_cast<std::uint32_t>(index)));
                std::memcpy(static_cast<void*>(block + index + n), items + index, bytes(tail));
                giveBack();
            }
            std::memset(static_cast<void*>(block + index), 0, bytes(n));
            std::memset(static_cast<void*>(block + want), 0, bytes(c - want));
            items = block;
            capacity = static_cast<std::int32_t>(c);
        } else {
            if (tail) std::memmove(static_cast<void*>(items + index + n), items + index, bytes(tail));
            std::memset(static_cast<void*>(items + index), 0, bytes(n));
        }
    }

    // Undoes openGap (count not yet raised): moves the tail back down and
    // zeroes the slots freed at the end.
    void closeGap(std::int32_t index, std::uint32_t n) noexcept {
        const std::uint32_t tail = static_cast<std::uint32_t>(count - index);
        if (tail) std::memmove(static_cast<void*>(items + index), items + index + n, bytes(tail));
        std::memset(static_cast<void*>(items + count), 0, bytes(n));
    }

    void destroy() noexcept {
        if (Traits::hasCounted)
            for (std::int32_t k = 0; k < count; ++k) Traits::release(items[k]);
        freeItems();
    }
};

}  // namespace qzrt
