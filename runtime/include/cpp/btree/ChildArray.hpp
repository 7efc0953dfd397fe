// The child array of a B-tree branch: counted child references, each with
// the element count of its subtree beside it.
//
// A positional descent reads the counts here instead of visiting every child
// before the one it wants.  One block holds both: `capacity` child slots, then
// `capacity` counts.  Child slots from `count` up to `capacity` hold null.
//
// The count of a child is taken when the child joins the array (append,
// insert, a copied range) and moves with it (removal, moves between arrays).
// A child that changes in place afterwards (an insertion, a removal or an
// append below it) leaves its count stale until the branch that holds it calls
// `resync` (or `setSize`); every in-place operation of the branches does so
// for the children it changed before it returns.
//
// For the element types of ordered collections with small plain keys
// (_eBranchKey<T>::kept), the block also holds the key of each child's first
// element after the counts, so that a search compares keys without going down
// into the children.  A key is taken and moved exactly where the count is; a
// child's key is read from the child's own kept key when it has one, so it
// costs no walk.  A write through an element reference may change a first
// element behind the branch's back: it marks the branches whose keys it may
// spoil `stale`, a stale branch's keys are not read, and its next resync takes
// all of them again.
//
// Growth, references and failure behaviour are those of _eNodeArray: the
// capacity is 4, 8, then multiples of 16; copies take references (a locked
// child is cloned), and an operation that fails leaves the array as it was.
//
// The array of a branch has room of its own for `roomSlots` (16) children
// right after it, in the branch's own allocation (the branch keeps the array
// as its last member): its block lies there while the capacity is at most 16
// and grows there in place; a 17th child moves the block to one of its own.
// Only the child slots past `count` are kept null; the counts and keys past
// `count` hold anything.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "cpp/Alloc.hpp"
#include "cpp/btree/Elements.hpp"

namespace qzrt {

template <class T> class _eBaseNode;
template <class T> class _eLeafNode;
template <class T> class _eBranchNode;
template <class A, class B> struct _ePair;

// The key a branch keeps of each child's first element.  Kept for numbers and
// enumerations (not for characters and bytes, whose sequences are texts that
// nobody searches by key) and for pairs whose first member is such a value or
// a character (the keys of maps); not for counted or composite keys.  `of`
// reads the key out of a stored element; `wholeElement` says that the key is
// the whole element, so any order on the elements may compare keys.
template <class T, class Enable = void>
struct _eBranchKey {
    static constexpr bool kept = false;
    static constexpr bool wholeElement = false;
    using Key = char;
};

template <class T>
constexpr bool _eIsTextUnit = std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                              std::is_same_v<T, unsigned char> || std::is_same_v<T, wchar_t> ||
                              std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t> ||
                              std::is_same_v<T, bool>;

template <class T>
struct _eBranchKey<T, std::enable_if_t<(std::is_arithmetic_v<T> || std::is_enum_v<T>) && !_eIsTextUnit<T>>> {
    static constexpr bool kept = true;
    static constexpr bool wholeElement = true;
    using Key = T;
    static Key of(const T& e) noexcept { return e; }
};

template <class A, class B>
struct _eBranchKey<_ePair<A, B>, std::enable_if_t<std::is_arithmetic_v<A> || std::is_enum_v<A>>> {
    static constexpr bool kept = true;
    static constexpr bool wholeElement = false;
    using Key = A;
    template <class Stored>
    static Key of(const Stored& e) noexcept {
        return e.first;
    }
};

template <class T>
class _eChildArray {
public:
    using Node = _eBaseNode<T>;
    using Traits = _eElementTraits<Node*>;
    using Stored = Node*;
    using KeyOf = _eBranchKey<T>;
    using Key = typename KeyOf::Key;
    static constexpr bool keysKept = KeyOf::kept;
    static_assert(!keysKept || (std::is_trivially_copyable_v<Key> && alignof(Key) <= 8), "keys move as bytes");

    // Capacity for n wanted children: 4, 8, then multiples of 16.
    static constexpr std::uint32_t growth(std::uint32_t n) noexcept {
        if (n <= 4u) return 4u;
        if (n <= 8u) return 8u;
        return (n + 15u) & ~15u;
    }

    // Children a branch's own room holds.
    static constexpr std::uint32_t roomSlots = 16;
    struct Room {};
    // Bytes of a block of `slots` children: pointers, counts, then (8-aligned) keys.
    static constexpr std::uint32_t blockBytes(std::uint32_t slots) noexcept {
        if constexpr (keysKept) return keysOffset(slots) + slots * static_cast<std::uint32_t>(sizeof(Key));
        return slots * static_cast<std::uint32_t>(sizeof(Stored) + sizeof(std::int32_t));
    }

    _eChildArray() noexcept = default;
    // Room for k children, none held.
    explicit _eChildArray(std::uint32_t k) {
        if (k) provide(k);
    }
    // The same, in a branch's own room.
    _eChildArray(Room, std::uint32_t k) : hasRoom(true) {
        if (k) provide(k);
    }
    // The same children, each with one reference more, and their counts; room
    // by the growth rule (none when there are no children).
    _eChildArray(const _eChildArray& other) { copyFrom(other); }
    // The same, in a branch's own room.
    _eChildArray(Room, const _eChildArray& other) : hasRoom(true) { copyFrom(other); }
    _eChildArray& operator=(const _eChildArray&) = delete;
    ~_eChildArray() {
        for (std::int32_t k = 0; k < count; ++k) Traits::release(items[k]);
        freeItems();
    }

    Stored& operator[](std::int32_t i) noexcept { return items[i]; }
    Stored const& operator[](std::int32_t i) const noexcept { return items[i]; }

    // The element counts of the children, one per slot.
    std::int32_t* sizes() noexcept { return sizesOf(items, static_cast<std::uint32_t>(capacity)); }
    const std::int32_t* sizes() const noexcept { return sizesOf(items, static_cast<std::uint32_t>(capacity)); }
    std::int32_t sizeAt(std::int32_t c) const noexcept { return sizes()[c]; }
    void setSize(std::int32_t c, std::int32_t n) noexcept { sizes()[c] = n; }
    // Takes child c's count (and key) again from the child itself; a stale
    // branch takes every key again.
    void resync(std::int32_t c) noexcept {
        sizes()[c] = items[c]->count();
        if constexpr (keysKept) {
            if (stale)
                refreshKeys();
            else
                keys()[c] = firstKeyOf(items[c]);
        }
    }

    // The kept keys of the children's first elements, one per slot (only when
    // keysKept; valid unless stale).
    Key* keys() noexcept { return keysOf(items, static_cast<std::uint32_t>(capacity)); }
    const Key* keys() const noexcept { return keysOf(items, static_cast<std::uint32_t>(capacity)); }

    // Takes every child's key again; the branch is no longer stale.
    void refreshKeys() noexcept {
        if constexpr (keysKept) {
            for (std::int32_t k = 0; k < count; ++k) keys()[k] = firstKeyOf(items[k]);
        }
        stale = false;
    }

    // The key of the first element under node (a zero key when it holds
    // none): the key its own branch keeps for its first child when it keeps
    // one, otherwise down the first edge.
    static Key firstKeyOf(const Node* node) noexcept {
        if constexpr (keysKept) {
            for (;;) {
                if (node->count() == 0) return Key{};
                if (node->level() == 0)
                    return KeyOf::of(static_cast<const _eLeafNode<T>*>(node)->items.items[0]);
                const _eChildArray& c = static_cast<const _eBranchNode<T>*>(node)->children;
                std::int32_t k = 0;
                while (k + 1 < c.count && c.sizes()[k] == 0) ++k;
                if (!c.stale) return c.keys()[k];
                node = c.items[k];
            }
        } else {
            (void)node;
            return Key{};
        }
    }

    // Moves the children into a new block of growth(n) slots.  Called only to
    // grow; asks for the block before anything changes.
    void reserve(std::uint32_t n) {
        const std::uint32_t c = growth(n);
        const std::uint32_t old = static_cast<std::uint32_t>(capacity);
        const std::uint32_t k = static_cast<std::uint32_t>(count);
        if (c <= old) return;
        if (inRoom() && c <= roomSlots) {
            // In place: the keys and the counts move up to where a block of
            // c slots keeps them, the keys first (they move further).
            if constexpr (keysKept) std::memmove(keysOf(items, c), keysOf(items, old), k * sizeof(Key));
            std::memmove(sizesOf(items, c), sizesOf(items, old), k * sizeof(std::int32_t));
            std::memset(static_cast<void*>(items + old), 0, (c - old) * sizeof(Stored));
            capacity = static_cast<std::int32_t>(c);
            return;
        }
        Stored* block = takeBlock(c);
        if (items) {
            std::memcpy(static_cast<void*>(block), items, k * sizeof(Stored));
            std::memcpy(sizesOf(block, c), sizes(), k * sizeof(std::int32_t));
            if constexpr (keysKept) std::memcpy(keysOf(block, c), keys(), k * sizeof(Key));
            giveBack();
        }
        std::memset(static_cast<void*>(block + k), 0, (c - k) * sizeof(Stored));
        items = block;
        capacity = static_cast<std::int32_t>(c);
    }

    // A new reference to x after the last child.  The reference is taken
    // before the array grows, so a failure of either leaves it as it was.
    void append(Node* x) {
        Stored fresh = nullptr;
        Traits::copyIn(fresh, x);
        if (count == capacity) {
            try {
                reserve(static_cast<std::uint32_t>(count) + 1u);
            } catch (...) {
                Traits::release(fresh);
                throw;
            }
        }
        items[count] = fresh;
        sizes()[count] = fresh->count();
        takeKey(count);
        ++count;
    }

    // Takes over a reference the caller owns, after the last child; the
    // array must have room.
    void appendOwned(Node* owned) noexcept {
        assert(count < capacity);
        items[count] = owned;
        sizes()[count] = owned->count();
        takeKey(count);
        ++count;
    }

    // Takes over a reference the caller owns at index (0 to count); the
    // children from index on move up.  The array must have room.
    void insertOwned(std::int32_t index, Node* owned) noexcept {
        assert(count < capacity && index >= 0 && index <= count);
        shiftUp(index, 1u);
        items[index] = owned;
        sizes()[index] = owned->count();
        takeKey(index);
        ++count;
    }

    // Puts a new reference to x in slot c in place of the child there, which
    // loses its reference; the count is x's.
    void replace(std::int32_t c, Node* x) {
        Traits::store(items[c], x);
        sizes()[c] = items[c]->count();
        takeKey(c);
    }

    // New references to children [from, from + n) of source, with their
    // counts, at index `at`; the children from `at` on move up by n.  When a
    // reference cannot be taken, those taken are given back and the array
    // holds its children of entry.
    void insertRange(const _eChildArray& source, std::int32_t at, std::int32_t from, std::int32_t n) {
        if (n <= 0) return;
        assert(at >= 0 && at <= count && &source != this);
        assert(from >= 0 && from + n <= source.count);
        const std::uint32_t un = static_cast<std::uint32_t>(n);
        const std::uint32_t want = static_cast<std::uint32_t>(count) + un;
        if (want > static_cast<std::uint32_t>(capacity)) reserve(want);
        shiftUp(at, un);
        std::int32_t done = 0;
        try {
            for (; done < n; ++done) Traits::copyIn(items[at + done], source.items[from + done]);
        } catch (...) {
            for (std::int32_t k = 0; k < done; ++k) Traits::release(items[at + k]);
            shiftDown(at, un);
            throw;
        }
        std::memcpy(sizes() + at, source.sizes() + from, un * sizeof(std::int32_t));
        if constexpr (keysKept) std::memcpy(keys() + at, source.keys() + from, un * sizeof(Key));
        stale = stale || source.stale;
        count += n;
    }

    // Releases children start .. start + n - 1 in increasing order and moves
    // the rest down; the freed slots at the end become null.
    void removeRange(std::int32_t start, std::int32_t n) noexcept {
        if (n <= 0) return;
        assert(start >= 0 && start + n <= count);
        for (std::int32_t k = start; k < start + n; ++k) Traits::release(items[k]);
        const std::uint32_t tail = static_cast<std::uint32_t>(count - start - n);
        if (tail) {
            std::memmove(static_cast<void*>(items + start), items + start + n, tail * sizeof(Stored));
            std::memmove(sizes() + start, sizes() + start + n, tail * sizeof(std::int32_t));
            if constexpr (keysKept) std::memmove(keys() + start, keys() + start + n, tail * sizeof(Key));
        }
        count -= n;
        std::memset(static_cast<void*>(items + count), 0, static_cast<std::uint32_t>(n) * sizeof(Stored));
    }

    // Moves n children with their counts from `from` (starting at fromIndex)
    // into this array at toIndex; the references change hands.  This array
    // must have room; the slots left behind in `from` are closed up.
    void moveFrom(std::int32_t toIndex, _eChildArray& from, std::int32_t fromIndex, std::int32_t n) noexcept {
        if (n <= 0) return;
        assert(count + n <= capacity && &from != this);
        const std::uint32_t un = static_cast<std::uint32_t>(n);
        shiftUp(toIndex, un);
        std::memcpy(static_cast<void*>(items + toIndex), from.items + fromIndex, un * sizeof(Stored));
        std::memcpy(sizes() + toIndex, from.sizes() + fromIndex, un * sizeof(std::int32_t));
        if constexpr (keysKept) std::memcpy(keys() + toIndex, from.keys() + fromIndex, un * sizeof(Key));
        stale = stale || from.stale;
        count += n;
        const std::uint32_t fromTail = static_cast<std::uint32_t>(from.count - fromIndex - n);
        if (fromTail) {
            std::memmove(static_cast<void*>(from.items + fromIndex), from.items + fromIndex + n,
                         fromTail * sizeof(Stored));
            std::memmove(from.sizes() + fromIndex, from.sizes() + fromIndex + n, fromTail * sizeof(std::int32_t));
            if constexpr (keysKept)
                std::memmove(from.keys() + fromIndex, from.keys() + fromIndex + n, fromTail * sizeof(Key));
        }
        from.count -= n;
        std::memset(static_cast<void*>(from.items + from.count), 0, un * sizeof(Stored));
    }

    // Gives the block back without touching the children; the array is left
    // empty and without a block.
    void freeItems() noexcept {
        giveBack();
        items = nullptr;
        capacity = 0;
        count = 0;
        stale = false;
    }

    std::int32_t capacity = 0;
    std::int32_t count = 0;
    Stored* items = nullptr;
    // The kept keys may differ from the children's first elements.
    bool stale = false;
    // Room for roomSlots children right after the array.
    bool hasRoom = false;

    // Whether the block lies in the array's own room.
    bool inRoom() const noexcept { return hasRoom && items == region(); }

private:
    static constexpr std::uint32_t keysOffset(std::uint32_t slots) noexcept {
        return (slots * static_cast<std::uint32_t>(sizeof(Stored) + sizeof(std::int32_t)) + 7u) & ~7u;
    }
    // The first byte after the array, by address: the room is no part of
    // the array object but of the node's allocation around it.
    Stored* region() const noexcept {
        return reinterpret_cast<Stored*>(reinterpret_cast<std::uintptr_t>(this) + sizeof(*this));
    }
    // A block of c > 0 slots whose bytes are left as they are: the room when
    // it is free and large enough, else one from the allocator.
    Stored* takeBlock(std::uint32_t c) {
        if (hasRoom && c <= roomSlots && items != region()) return region();
        return static_cast<Stored*>(_eAllocateUncleared(blockBytes(c)));
    }
    void giveBackBlock(Stored* block, std::uint32_t c) const noexcept {
        if (!(hasRoom && block == region())) _eDeallocate(block, blockBytes(c));
    }
    // Gives the block back to the allocator unless it lies in the room.
    void giveBack() noexcept {
        if (items) giveBackBlock(items, static_cast<std::uint32_t>(capacity));
    }
    // For an array without a block: c > 0 null child slots.
    void provide(std::uint32_t c) {
        Stored* block = takeBlock(c);
        std::memset(static_cast<void*>(block), 0, c * sizeof(Stored));
        items = block;
        capacity = static_cast<std::int32_t>(c);
    }
    // For an array without a block: other's children, counts and keys.
    void copyFrom(const _eChildArray& other) {
        const std::uint32_t n = static_cast<std::uint32_t>(other.count);
        if (n == 0) return;
        const std::uint32_t c = growth(n);
        Stored* block = takeBlock(c);
        std::uint32_t done = 0;
        try {
            for (; done < n; ++done) Traits::copyIn(block[done], other.items[done]);
        } catch (...) {
            for (std::uint32_t k = 0; k < done; ++k) Traits::release(block[k]);
            giveBackBlock(block, c);
            throw;
        }
        std::memset(static_cast<void*>(block + n), 0, (c - n) * sizeof(Stored));
        std::memcpy(sizesOf(block, c), other.sizes(), n * sizeof(std::int32_t));
        if constexpr (keysKept) std::memcpy(keysOf(block, c), other.keys(), n * sizeof(Key));
        stale = other.stale;
        items = block;
        capacity = static_cast<std::int32_t>(c);
        count = static_cast<std::int32_t>(n);
    }
    static std::int32_t* sizesOf(Stored* block, std::uint32_t slots) noexcept {
        return reinterpret_cast<std::int32_t*>(block + slots);
    }
    static Key* keysOf(Stored* block, std::uint32_t slots) noexcept {
        return reinterpret_cast<Key*>(reinterpret_cast<char*>(block) + keysOffset(slots));
    }
    // Takes child c's key from the child (its count is already in place).
    void takeKey(std::int32_t c) noexcept {
        if constexpr (keysKept) keys()[c] = firstKeyOf(items[c]);
    }

    // Opens n slots at index (count unchanged; room must be there); the
    // opened child slots are null.
    void shiftUp(std::int32_t index, std::uint32_t n) noexcept {
        const std::uint32_t tail = static_cast<std::uint32_t>(count - index);
        if (tail) {
            std::memmove(static_cast<void*>(items + index + n), items + index, tail * sizeof(Stored));
            std::memmove(sizes() + index + n, sizes() + index, tail * sizeof(std::int32_t));
            if constexpr (keysKept) std::memmove(keys() + index + n, keys() + index, tail * sizeof(Key));
        }
        std::memset(static_cast<void*>(items + index), 0, n * sizeof(Stored));
    }
    // Undoes shiftUp (count not yet raised).
    void shiftDown(std::int32_t index, std::uint32_t n) noexcept {
        const std::uint32_t tail = static_cast<std::uint32_t>(count - index);
        if (tail) {
            std::memmove(static_cast<void*>(items + index), items + index + n, tail * sizeof(Stored));
            std::memmove(sizes() + index, sizes() + index + n, tail * sizeof(std::int32_t));
            if constexpr (keysKept) std::memmove(keys() + index, keys() + index + n, tail * sizeof(Key));
        }
        std::memset(static_cast<void*>(items + count), 0, n * sizeof(Stored));
    }
};

}  // namespace qzrt
