// The node classes of the runtime's copy-on-write B-trees.
//
// Every sequence, set, map and string is a counted reference to the root of a
// tree of leaves (`_eLeafNode<T>`, at most 32 elements) and branches
// (`_eBranchNode<T>`, at most 16 children).  All leaves lie at the same depth;
// a branch's level is 1 above its children's, and its total is the number of
// elements below it.  The root is reached through `_eBaseNode<T>`'s virtual
// operations.
//
// In-place operations (appendInPlace, insertInPlace, removeRange, dropFirst,
// truncate, swap, elementRef) run only on a node that the caller made unique;
// they unshare every node on their path before changing it, and hold the node
// locked (negative count) while they run, so that a handle copied from it
// meanwhile receives a clone.
//
// Elements are passed to the operations by const reference to their value
// type T; a node makes its own copies.  Inside nodes elements are stored in
// the form `_eElementTraits<T>::Stored` and handled only through the traits.
//
// A node and its block are one allocation where the room is known when the
// node is made: a leaf's first block lies right after the leaf object (room
// for as many elements as the leaf is made for, `_eNodeRoom`), a branch's
// child block right after the branch object (room for 16 children).  A block
// that grows past that room moves to one of its own (NodeArray.hpp,
// ChildArray.hpp).  The allocation starts with a word giving its size, just
// before the object and outside its lifetime, so that the release after the
// (virtual) destructor gives the allocator the right size without reading
// the destroyed node.
//
// This header declares the classes.  Their operations are defined in
// NodeCore.hpp, NodeEdit.hpp and NodeConcat.hpp, their type information in
// NodeTypeInfo.hpp; "cpp/Btree_2" brings all of them.  The node classes of the
// element types used most are compiled once, in the runtime library
// (runtime/src/instances.cpp).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"
#include "cpp/Except.hpp"
#include "cpp/btree/ChildArray.hpp"
#include "cpp/btree/Elements.hpp"
#include "cpp/btree/NodeArray.hpp"

namespace qzrt {

constexpr std::int32_t _eLeafLimit = 32;    // elements of a leaf
constexpr std::int32_t _eBranchLimit = 16;  // children of a branch
// The most elements a collection may hold: its count is a signed 32-bit value.
constexpr std::int32_t maxCollectionSize = 2147483647;

// Source name of the exceptions raised for impossible node states.
#define QZRT_BTREE_SOURCE L"include/cpp/Btree_2"

template <class T> class _eBaseNode;
template <class T> class _eLeafNode;
template <class T> class _eBranchNode;

// A counted reference to a node.
template <class T>
using _eNodeHndl = _eHndl<_eBaseNode<T>>;

// Result of the copying append: the node that now ends with the element and
// the node split off from it (null when nothing split off).  Each member holds
// a reference of its own.
template <class T>
struct _eNodePair {
    _eNodePair(const _eNodeHndl<T>& f, const _eNodeHndl<T>& s) : first(f), second(s) {}
    _eNodeHndl<T> first;
    _eNodeHndl<T> second;
};

// The reference count of a runtime object.  The node classes' own `count` is
// their element count and hides `_eAnyBase::count` inside them; node code
// reads reference counts through this.
inline std::int32_t _eRefCount(const _eAnyBase* object) noexcept { return object->count(); }

// Copy-on-write of one counted slot (a child reference): when the object is
// shared (reference count above 1) the slot takes a clone with count 1 and
// the shared object loses that reference.  Count 1 or locked: left alone.
template <class N>
void _eMakeUniqueSlot(N*& slot) {
    if (slot && _eRefCount(slot) > 1) {
        N* fresh = static_cast<N*>(slot->clone());
        fresh->setCount(1);
        slot->dropRef();
        slot = fresh;
    }
}

// Room for `slots` elements right after a leaf, in the leaf's allocation.
struct _eNodeRoom {
    std::uint32_t slots;
};

namespace detail {

// One allocation for a node of `object` bytes with `extra` bytes after it;
// its first bytes are left as they are (the constructors write what is read).
inline void* allocateNode(std::size_t object, std::size_t extra) {
    const std::uint64_t total = sizeof(std::uint64_t) + object + extra;
    char* block = static_cast<char*>(_eAllocateUncleared(static_cast<unsigned>(total)));
    std::memcpy(block, &total, sizeof total);
    return block + sizeof total;
}

// Gives back the allocation of a node that allocateNode made.
inline void releaseNode(void* object) noexcept {
    char* block = static_cast<char*>(object) - sizeof(std::uint64_t);
    std::uint64_t total;
    std::memcpy(&total, block, sizeof total);
    _eDeallocate(block, static_cast<unsigned>(total));
}

}  // namespace detail

// A position inside a branch: the child that holds it and the offset inside
// that child.
struct _eLocation {
    std::int32_t child;
    std::int32_t offset;
};

template <class T>
class _eBaseNode : public _eAnyBase {
public:
    using Value = T;
    using Traits = _eElementTraits<T>;
    using Stored = typename Traits::Stored;
    using Handle = _eNodeHndl<T>;

    ~_eBaseNode() override = default;

    const _eClassDescriptor* typeDescriptor() const override;  // NodeTypeInfo.hpp
    const std::type_info& typeId() const override { return typeid(_eBaseNode); }
    // Node equality: the same class, then the contents.
    bool equals(const _eAnyBase* other) const override;

    // Height above the leaves: 0 for a leaf.
    virtual std::int32_t level() const noexcept = 0;
    // Number of elements in the subtree.
    virtual std::int32_t count() const noexcept = 0;
    // Copying append: this node stays as its holders see it.
    virtual _eNodePair<T> appendSplit(const T& x) = 0;
    // A new tree holding this tree's elements followed by those of `right`;
    // both operands are only read.  The caller owns the result.
    virtual Handle concat(_eBaseNode* right) = 0;
    // The element at index (0 <= index < count), as a copy the caller owns.
    virtual T at(std::int32_t index) const = 0;
    // Address of the stored element at index, for a change in place; unshares
    // the nodes on the path (this node must be unique).  Unless the caller
    // promises to leave the element's key as it is (keyStays: a map writing a
    // value), the branches whose kept keys the write may change are marked
    // stale.
    virtual Stored* elementRef(std::int32_t index, bool keyStays = false) = 0;
    // Removes n elements from start, in place.
    virtual void removeRange(std::int32_t start, std::int32_t n) = 0;
    // Inserts x before index, in place; a node split off comes back in split.
    virtual void insertInPlace(std::int32_t index, const T& x, Handle& split) = 0;
    // Removes the first n elements, in place.
    virtual void dropFirst(std::int32_t n) = 0;
    // Keeps the first n elements, in place.
    virtual void truncate(std::int32_t n) = 0;
    // Appends x, in place; a node split off comes back in split.
    virtual void appendInPlace(const T& x, Handle& split) = 0;
    // Index of the first element equal to x in [from, to), or to.
    virtual std::int32_t find(std::int32_t from, std::int32_t to, const T& x) const = 0;
    // Exchanges the elements at i and j, in place.
    virtual void swap(std::int32_t i, std::int32_t j) = 0;
    // The root to keep after removals (a new reference).
    virtual Handle normalize() = 0;
};

template <class T>
class _eLeafNode : public _eBaseNode<T> {
public:
    using typename _eBaseNode<T>::Traits;
    using typename _eBaseNode<T>::Stored;
    using typename _eBaseNode<T>::Handle;
    using Items = _eNodeArray<T>;

    // The room of a leaf made by a plain `new`: none (its block is taken
    // from the allocator, as the block of a leaf made empty and then
    // reserved); the factories below make leaves with room.
    static constexpr std::uint32_t plainRoom = 0;

    // A plain `new` gives the leaf room for plainRoom elements; `new
    // (_eNodeRoom{n})` for n, and the constructor must then be given the
    // same room.
    static void* operator new(std::size_t size) { return detail::allocateNode(size, Items::bytes(plainRoom)); }
    static void* operator new(std::size_t size, _eNodeRoom room) {
        return detail::allocateNode(size, Items::bytes(room.slots));
    }
    static void operator delete(void* object) noexcept { detail::releaseNode(object); }
    static void operator delete(void* object, _eNodeRoom) noexcept { detail::releaseNode(object); }

    // An empty leaf: no block.
    _eLeafNode() noexcept : items(typename Items::Room{plainRoom}) {}
    // A leaf holding x alone, with a block of 4 elements (16 for bytes).
    explicit _eLeafNode(const T& x) : _eLeafNode(_eNodeRoom{plainRoom}, x) {}
    // A leaf holding copies of run[0 .. n-1], with a block of exactly n.
    _eLeafNode(std::uint32_t n, const Stored* run) : _eLeafNode(_eNodeRoom{plainRoom}, n, run) {}
    // The clone: copies of the elements, a block by the growth rule.
    _eLeafNode(const _eLeafNode& source) : _eLeafNode(_eNodeRoom{plainRoom}, source) {}
    // The same, for a leaf made by `new (room)`.
    _eLeafNode(_eNodeRoom room, const T& x);
    _eLeafNode(_eNodeRoom room, std::uint32_t n, const Stored* run);
    _eLeafNode(_eNodeRoom room, const _eLeafNode& source);
    // An empty leaf with an empty block of `capacity` (0: none).
    _eLeafNode(_eNodeRoom room, std::uint32_t capacity);
    ~_eLeafNode() override = default;  // the element array releases the elements
    _eLeafNode& operator=(const _eLeafNode&) = delete;

    _eAnyBase* clone() const override;
    const _eClassDescriptor* typeDescriptor() const override;  // NodeTypeInfo.hpp
    const std::type_info& typeId() const override { return typeid(_eLeafNode); }
    bool equals(const _eAnyBase* other) const override;

    std::int32_t level() const noexcept override { return 0; }
    std::int32_t count() const noexcept override { return items.count; }
    _eNodePair<T> appendSplit(const T& x) override;
    Handle concat(_eBaseNode<T>* right) override;
    T at(std::int32_t index) const override;
    Stored* elementRef(std::int32_t index, bool keyStays = false) override;
    void removeRange(std::int32_t start, std::int32_t n) override;
    void insertInPlace(std::int32_t index, const T& x, Handle& split) override;
    void dropFirst(std::int32_t n) override;
    void truncate(std::int32_t n) override;
    void appendInPlace(const T& x, Handle& split) override;
    std::int32_t find(std::int32_t from, std::int32_t to, const T& x) const override;
    void swap(std::int32_t i, std::int32_t j) override;
    Handle normalize() override;

    // A new counted reference to the shared empty leaf of T.  The leaf is made
    // on first use and kept for the whole life of the process.
    static Handle sharedEmpty();
    // A new one-element leaf, held by the returned handle; its block (4
    // elements, 16 bytes) lies in its own allocation.
    static Handle make(const T& x);
    // The same with room for `room` elements in the leaf's own allocation
    // (the block still takes 4, 16 for bytes, and grows there).
    static Handle make(const T& x, std::uint32_t room);
    // A new empty leaf whose block of `capacity` elements lies in its own
    // allocation, with room there for `room` >= capacity.
    static _eLeafNode* withRoom(std::uint32_t capacity, std::uint32_t room);
    // A new leaf holding copies of run[0 .. n-1] in a block of exactly n in
    // its own allocation (owned by the caller).
    static _eLeafNode* ofRun(std::uint32_t n, const Stored* run);

    // The last member: the leaf's room follows it.
    Items items;
};

template <class T>
class _eBranchNode : public _eBaseNode<T> {
public:
    using typename _eBaseNode<T>::Traits;
    using typename _eBaseNode<T>::Stored;
    using typename _eBaseNode<T>::Handle;
    using Children = _eChildArray<T>;

    // Every branch has room for 16 children right after it.
    static void* operator new(std::size_t size) {
        return detail::allocateNode(size, Children::blockBytes(Children::roomSlots));
    }
    static void operator delete(void* object) noexcept { detail::releaseNode(object); }

    // A branch over one child: level = child's level + 1, room for 16.
    explicit _eBranchNode(_eBaseNode<T>* child);
    // A branch over two subtrees of the same level, left then right.
    _eBranchNode(_eBaseNode<T>* left, _eBaseNode<T>* right);
    ~_eBranchNode() override = default;  // the child array releases the children

    _eAnyBase* clone() const override;
    const _eClassDescriptor* typeDescriptor() const override;  // NodeTypeInfo.hpp
    const std::type_info& typeId() const override { return typeid(_eBranchNode); }
    bool equals(const _eAnyBase* other) const override;

    std::int32_t level() const noexcept override { return height; }
    std::int32_t count() const noexcept override { return total; }
    _eNodePair<T> appendSplit(const T& x) override;
    Handle concat(_eBaseNode<T>* right) override;
    T at(std::int32_t index) const override;
    Stored* elementRef(std::int32_t index, bool keyStays = false) override;
    void removeRange(std::int32_t start, std::int32_t n) override;
    void insertInPlace(std::int32_t index, const T& x, Handle& split) override;
    void dropFirst(std::int32_t n) override;
    void truncate(std::int32_t n) override;
    void appendInPlace(const T& x, Handle& split) override;
    std::int32_t find(std::int32_t from, std::int32_t to, const T& x) const override;
    void swap(std::int32_t i, std::int32_t j) override;
    Handle normalize() override;

    // (child, offset) of position i (0 <= i <= total).  i = total gives
    // (number of children, 0); a position on the boundary between two
    // children belongs to the later one.
    _eLocation locate(std::int32_t i) const;
    // Adds a whole leaf after the last element of this level >= 1 branch, in
    // place; a branch of this level holding only the leaf may come back in
    // split.
    void appendLeaf(_eLeafNode<T>* leaf, Handle& split);
    // Takes again the kept keys on the path to position index (the path
    // elementRef took), lowest first, after the element there changed.
    void refreshKeysTo(std::int32_t index) noexcept;
    // A new chain holding x alone whose top node has level `levelWanted`.
    static Handle makeSpine(const T& x, std::int32_t levelWanted);
    // Joins two branches of the same level.
    static Handle joinSameLevel(_eBranchNode* left, _eBranchNode* right);
    // Joins a lower tree in front of a higher branch.
    static Handle prependLower(_eBranchNode* higher, _eBaseNode<T>* lower);

    _eBaseNode<T>* child(std::int32_t c) const noexcept { return children.items[c]; }
    std::int32_t childCount() const noexcept { return children.count; }
    // count() of child c, kept beside the child (the child is not visited).
    std::int32_t childSize(std::int32_t c) const noexcept {
        assert(children.items[c]->level() == height - 1);
        assert(children.sizeAt(c) == children.items[c]->count());
        return children.sizeAt(c);
    }

    std::int32_t height;    // 1 when the children are leaves
    std::int32_t total;     // elements in the subtree
    Children children;      // counted references, each with its count; the
                            // last member: the branch's room follows it

    // The clone: same level and total, the same children each with one more
    // reference (a locked child is cloned), capacity by the growth rule.
    _eBranchNode(const _eBranchNode& source)
        : _eBaseNode<T>(source), height(source.height), total(source.total),
          children(typename Children::Room{}, source.children) {}
    _eBranchNode& operator=(const _eBranchNode&) = delete;
};

}  // namespace qzrt
