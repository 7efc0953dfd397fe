// Sequences: _eCollection<T>, the common base of the collection values, and
// _eSeq<T>, the runtime's sequence (with T = wchar_t, the runtime string).
//
// A collection value is one counted reference to the root node of a B-tree;
// it is never null.  Empty collections made by constructors and operations
// hold the shared empty leaf of their element type.  Copying a value shares
// its tree; every change first makes the root unique, and the node operations
// unshare the nodes on their path, so other holders never see a change.
//
// Operations that return a collection never change their arguments.  When the
// result equals an argument (cutting nothing, joining with an empty operand)
// it shares that argument's root.
//
// Positions and counts are signed 32-bit values.  Public operations check the
// positions and counts that callers pass and raise _xNoChoice when one is out
// of range; the node operations below them assert.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "cpp/Any.hpp"
#include "cpp/Except.hpp"
#include "cpp/Order.hpp"
#include "cpp/Tuple.hpp"
#include "cpp/btree/EditRoot.hpp"
#include "cpp/btree/Elements.hpp"
#include "cpp/btree/NodeConcat.hpp"
#include "cpp/btree/NodeCore.hpp"
#include "cpp/btree/NodeEdit.hpp"
#include "cpp/btree/Nodes.hpp"
#include "cpp/btree/Rebalance.hpp"

// Raises _xNoChoice, naming the collection header, when a caller's position,
// count or key is out of range.
#define QZRT_COLLECTION_CHECK(cond)                                   \
    do {                                                              \
        if (!(cond)) throw ::qzrt::_xNoChoice(L"include/cpp/Btree_2", __LINE__); \
    } while (0)

namespace qzrt {

template <class T> class _eSeq;
template <class T> class _eSet;
template <class K, class V> class _eMap;

namespace detail {

// The child of a branch that holds position i: the first of its n children
// (n > 0) whose running count passes i, given their counts; i (less than the
// sum of the counts) becomes the offset inside that child.  Children holding
// nothing are passed over.  `room` is the number of counts that may be read.
//
// With room for 16 counts, the choice is made on all 16 at once (the counts
// from n on may hold anything), with no branch on the counts: a descent then
// runs without mispredictions, and the memory reads of several descents in a
// row overlap.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline std::int32_t childHolding(const std::int32_t* sizes, std::int32_t n, std::int32_t room,
                                 std::int32_t& i) noexcept {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
    if (room >= 16 && n <= 16) {
        // The sums run unsigned: lanes past the children may wrap.
        typedef std::uint32_t Sums __attribute__((vector_size(16)));
        typedef std::int32_t Lanes __attribute__((vector_size(16)));
        typedef short Halves __attribute__((vector_size(16)));
        typedef char Bytes __attribute__((vector_size(16)));
        const Sums zero = {0, 0, 0, 0};
        const auto load = [](const std::int32_t* p) {
            Sums v;
            std::memcpy(&v, p, sizeof v);
            return v;
        };
        // Running counts within four lanes, then carried across the groups.
        const auto scan = [&zero](Sums v) {
            v += __builtin_shufflevector(v, zero, 4, 0, 1, 2);
            v += __builtin_shufflevector(v, zero, 4, 4, 0, 1);
            return v;
        };
        const auto lastOf = [](Sums v) { return __builtin_shufflevector(v, v, 3, 3, 3, 3); };
        Sums running[4];
        running[0] = scan(load(sizes));
        running[1] = scan(load(sizes + 4)) + lastOf(running[0]);
        running[2] = scan(load(sizes + 8)) + lastOf(running[1]);
        running[3] = scan(load(sizes + 12)) + lastOf(running[2]);
        // A child is passed when its running count is at most i (below i + 1,
        // which cannot overflow: i is below a count).  The children passed
        // are the first c, one bit each in order; child n - 1 is never
        // passed, so what the lanes from n on say does not matter.
        const Lanes limit = Lanes{0, 0, 0, 0} + (i + 1);
        const auto below = [&limit](Sums v) { return reinterpret_cast<const Lanes&>(v) < limit; };
        const Halves low = __builtin_ia32_packssdw128(below(running[0]), below(running[1]));
        const Halves high = __builtin_ia32_packssdw128(below(running[2]), below(running[3]));
        const Bytes passed = __builtin_ia32_packsswb128(low, high);
        const unsigned bits = static_cast<unsigned>(__builtin_ia32_pmovmskb128(passed));
        const std::int32_t c = __builtin_ctz(~bits);
        // The running count before child c.
        std::int32_t before[20];
        before[3] = 0;
        std::memcpy(before + 4, running, sizeof running);
        i -= before[c + 3];
        return c;
    }
#else
    (void)room;
#endif
    (void)n;
    std::int32_t c = 0;
    for (std::int32_t k; i >= (k = sizes[c]); ++c) i -= k;
    return c;
}

}  // namespace detail

// The stored element at position i (0 <= i < count) of the tree under node,
// borrowed: nothing is copied and no count changes.  Each level finds the
// child that holds the position by the counts kept beside the children; only
// the nodes on the path are visited.
namespace detail {

// The same, for a node of the given level.
template <class T>
const typename _eElementTraits<T>::Stored& storedBelow(const _eBaseNode<T>* node, std::int32_t level,
                                                        std::int32_t i) {
    assert(level == node->level() && i >= 0 && i < node->count());
    for (; level > 0; --level) {
        const auto& children = static_cast<const _eBranchNode<T>*>(node)->children;
        const std::int32_t c = detail::childHolding(children.sizes(), children.count, children.capacity, i);
        assert(c < children.count && i < children.sizes()[c]);
        assert(children.sizes()[c] == children.items[c]->count());
        node = children.items[c];
    }
    return static_cast<const _eLeafNode<T>*>(node)->items.items[i];
}

}  // namespace detail

template <class T>
const typename _eElementTraits<T>::Stored& _eStoredAt(const _eBaseNode<T>* node, std::int32_t i) {
    return detail::storedBelow(node, node->level(), i);
}

// The element at position i, as a value of its own.
template <class T>
T _eElementAt(const _eBaseNode<T>* node, std::int32_t i) {
    return _eElementTraits<T>::copyOut(_eStoredAt(node, i));
}

// Walks the stored elements of a tree in position order, leaf by leaf,
// without copying them; the tree must not change while the cursor runs.
template <class T>
class _eElementCursor {
public:
    using Stored = typename _eElementTraits<T>::Stored;

    explicit _eElementCursor(const _eBaseNode<T>* root) {
        // One frame per branch level; a tall tree gets a block of its own.
        const std::int32_t levels = root ? root->level() : 0;
        if (levels > kInlineFrames) {
            heap = new Frame[static_cast<std::size_t>(levels)];
            stack = heap;
        }
        settle(root);
    }
    ~_eElementCursor() { delete[] heap; }
    _eElementCursor(const _eElementCursor&) = delete;
    _eElementCursor& operator=(const _eElementCursor&) = delete;

    bool done() const noexcept { return leaf == nullptr; }
    const Stored& current() const noexcept { return leaf->items.items[pos]; }
    void next() {
        if (++pos < leaf->items.count) return;
        settle(nullptr);
    }
    // The current leaf's elements from the current one on: [here(), leafEnd()).
    const Stored* here() const noexcept { return leaf->items.items + pos; }
    const Stored* leafEnd() const noexcept { return leaf->items.items + leaf->items.count; }
    // Moves to p, a place in [here(), leafEnd()]; the end goes on to the next leaf.
    void moveTo(const Stored* p) {
        pos = static_cast<std::int32_t>(p - leaf->items.items);
        if (pos >= leaf->items.count) settle(nullptr);
    }

private:
    struct Frame {
        const _eBranchNode<T>* branch;
        std::int32_t child;
    };

    // Goes down from `node` (or, for null, on from the last child visited) to
    // the first element of the next leaf that holds one.
    void settle(const _eBaseNode<T>* node) {
        for (;;) {
            if (node) {
                if (node->level() == 0) {
                    const auto* l = static_cast<const _eLeafNode<T>*>(node);
                    if (l->items.count > 0) {
                        leaf = l;
                        pos = 0;
                        return;
                    }
                } else {
                    const auto* b = static_cast<const _eBranchNode<T>*>(node);
                    if (b->childCount() > 0) {
                        stack[depth++] = Frame{b, 0};
                        node = b->child(0);
                        continue;
                    }
                }
                node = nullptr;
            }
            while (depth > 0 && stack[depth - 1].child + 1 >= stack[depth - 1].branch->childCount()) --depth;
            if (depth == 0) {
                leaf = nullptr;
                return;
            }
            Frame& f = stack[depth - 1];
            node = f.branch->child(++f.child);
        }
    }

    // The trees stay low (a level of 8 holds far more than 2^31 elements), so
    // the frames fit inline but for trees built outside the collections.
    static constexpr int kInlineFrames = 12;
    Frame inlineFrames[kInlineFrames];
    Frame* heap = nullptr;
    Frame* stack = inlineFrames;
    int depth = 0;
    const _eLeafNode<T>* leaf = nullptr;
    std::int32_t pos = 0;
};

namespace detail {

// Calls f(items, n) for the stored elements of every leaf under node that
// holds any, in position order.
template <class T, class F>
void forEachLeaf(const _eBaseNode<T>* node, F&& f) {
    if (node->level() == 0) {
        const auto& items = static_cast<const _eLeafNode<T>*>(node)->items;
        if (items.count > 0) f(static_cast<const typename _eElementTraits<T>::Stored*>(items.items), items.count);
        return;
    }
    const auto* b = static_cast<const _eBranchNode<T>*>(node);
    for (std::int32_t c = 0; c < b->childCount(); ++c) forEachLeaf(b->child(c), f);
}

// Builds a new tree from stored elements given one by one in position order:
// full leaves of 32 from the left, the last leaf holding the rest, added at
// the right edge under branches of up to 16 (the shape of a tree grown by
// appends).  Each element is copied in as it comes.
template <class T>
class TreeBuilder {
public:
    using Stored = typename _eElementTraits<T>::Stored;
    using Root = _eNodeHndl<T>;

    void push(const Stored& x) {
        if (!leaf) {
            leaf = _eHndl<_eLeafNode<T>>(_eLeafNode<T>::withRoom(kFull, kFull));
        }
        leaf->items.append(x);
        if (leaf->items.count == _eLeafLimit) flush();
    }

    // Pushes n plain elements (elements without references) at once.
    void pushRun(const Stored* run, std::int32_t n) {
        static_assert(!_eElementTraits<T>::hasCounted, "a run of plain elements");
        while (n > 0) {
            if (!leaf) {
                leaf = _eHndl<_eLeafNode<T>>(_eLeafNode<T>::withRoom(kFull, kFull));
            }
            auto& items = leaf->items;
            const std::int32_t k = n < _eLeafLimit - items.count ? n : _eLeafLimit - items.count;
            std::memcpy(static_cast<void*>(items.items + items.count), run, static_cast<std::size_t>(k) * sizeof(Stored));
            items.count += k;
            run += k;
            n -= k;
            if (items.count == _eLeafLimit) flush();
        }
    }

    // Pushes copies of n elements.
    void pushEach(const Stored* run, std::int32_t n) {
        if constexpr (_eElementTraits<T>::hasCounted) {
            for (std::int32_t k = 0; k < n; ++k) push(run[k]);
        } else {
            pushRun(run, n);
        }
    }

    // The tree built so far (null when nothing was pushed).
    Root finish() {
        if (leaf) flush();
        return std::move(root);
    }

private:
    void flush() {
        if (!root) {
            root = Root(leaf.get());
        } else if (edgeLevels > 0 && edge[0]->children.count < _eBranchLimit) {
            // The common case: the leaf joins the lowest branch of the right
            // edge, and the counts above rise by its elements.  The tree is
            // this builder's alone.
            const std::int32_t n = leaf->items.count;
            auto& children = edge[0]->children;
            if (children.count == children.capacity)
                children.reserve(static_cast<std::uint32_t>(children.count) + 1u);
            children.appendOwned(leaf.detach());
            edge[0]->total += n;
            for (std::int32_t k = 1; k < edgeLevels; ++k) {
                edge[k]->total += n;
                edge[k]->children.sizes()[edge[k]->children.count - 1] += n;
            }
        } else {
            if (root->level() == 0) root = Root(new _eBranchNode<T>(root.get()));
            Root split;
            static_cast<_eBranchNode<T>*>(root.get())->appendLeaf(leaf.get(), split);
            if (split) _eRootGrow(root, split);
            rememberEdge();
        }
        leaf = nullptr;
    }

    // The branches down the right edge, lowest first.
    void rememberEdge() noexcept {
        edgeLevels = 0;
        const std::int32_t h = root->level();
        if (h > kEdgeLevels) return;
        _eBaseNode<T>* node = root.get();
        for (std::int32_t k = h - 1; k >= 0; --k) {
            auto* b = static_cast<_eBranchNode<T>*>(node);
            edge[k] = b;
            node = b->children.items[b->children.count - 1];
        }
        edgeLevels = h;
    }

    static constexpr std::int32_t kEdgeLevels = 12;
    // A leaf is made with room for a full one, in its own allocation.
    static constexpr std::uint32_t kFull = static_cast<std::uint32_t>(_eLeafLimit);
    Root root;
    _eHndl<_eLeafNode<T>> leaf;
    _eBranchNode<T>* edge[kEdgeLevels];
    std::int32_t edgeLevels = 0;
};

}  // namespace detail

// Equality of two elements as the collections apply it: the element type's
// equality, the right-hand element's applied to the left-hand one.
template <class T>
inline bool _eElementsEqual(const T& left, const T& right) {
    using Traits = _eElementTraits<T>;
    return Traits::equal(Traits::view(right), Traits::view(left));
}

template <class T>
class _eCollection {
public:
    using Element = T;
    using Node = _eBaseNode<T>;
    using Root = _eHndl<Node>;

    _eCollection(const _eCollection&) = default;
    _eCollection& operator=(const _eCollection&) = default;
    ~_eCollection() = default;

    // The number of elements.
    int size() const { return root->count(); }

    // The element at position i (0 <= i < size()), as a value of its own.
    T at(int i) const { return _eElementTraits<T>::copyOut(storedAt(i, false)); }
    T first() const { return _eElementTraits<T>::copyOut(storedAt(0, false)); }
    T last() const { return _eElementTraits<T>::copyOut(storedAt(0, true)); }

    // The root node; the value keeps its reference.
    Node* rootNode() const noexcept { return root.get(); }
    const Root& rootHandle() const noexcept { return root; }

    // Two values hold the same tree.
    bool sameRoot(const _eCollection& other) const noexcept { return root.get() == other.root.get(); }

protected:
    _eCollection() : root(emptyRoot()) {}
    // Takes over r, which must not be null.
    explicit _eCollection(Root r) noexcept : root(std::move(r)) {}

    // A new counted reference to the shared empty leaf of T.
    static Root emptyRoot() { return _eLeafNode<T>::sharedEmpty(); }

    // The stored element at position i, or (fromEnd) at size() - 1 - i;
    // raises _xNoChoice when there is none.  The root's level is asked once,
    // and its count read from it.
    const typename _eElementTraits<T>::Stored& storedAt(int i, bool fromEnd) const {
        const Node* node = root.get();
        const std::int32_t level = node->level();
        const std::int32_t n = level > 0 ? static_cast<const _eBranchNode<T>*>(node)->total
                                         : static_cast<const _eLeafNode<T>*>(node)->items.count;
        if (fromEnd) i = n - 1 - i;
        QZRT_COLLECTION_CHECK(i >= 0 && i < n);
        return detail::storedBelow(node, level, i);
    }

    // A counted reference to a copy of the root that nothing else holds: the
    // argument keeps its root, so the copy is a clone sharing the children.
    Root privateRoot() const {
        Root r(root);
        r.makeUnique();
        return r;
    }

    // Raises _xNoChoice unless `more` elements can join this collection
    // without its count passing the largest 32-bit signed value.
    void checkRoomFor(std::int64_t more) const {
        QZRT_COLLECTION_CHECK(more <= static_cast<std::int64_t>(maxCollectionSize) - size());
    }

    // In-place append of one element at the end.
    void appendElement(const T& x) { _eRootAppend(root, x); }

    // In-place insertion of one element before position index (0..size()).
    // A root that may split gets its new parent before the descent, so that a
    // failing allocation loses no element.
    void insertElement(int index, const T& x) {
        QZRT_COLLECTION_CHECK(index >= 0 && index <= size());
        const T copy(x);  // x may live inside this tree
        _eRootInsert(root, index, copy);
    }

    // In-place removal of n elements from position start; the root is
    // normalised afterwards.
    void removeElements(int start, int n) {
        QZRT_COLLECTION_CHECK(start >= 0 && n >= 0 && n <= size() - start);
        if (n == 0) return;
        if (n == size()) {
            // Everything goes: a leaf root stays as a private empty leaf.
            root.makeUnique();
            root->removeRange(0, n);
            Root kept = root->normalize();
            root = std::move(kept);
            return;
        }
        _eRootRemove(root, start, n);
    }

    Root root;
};

template <class T>
class _eSeq : public _eCollection<T> {
    using Base = _eCollection<T>;

public:
    using typename Base::Node;
    using typename Base::Root;

    // The empty sequence (the shared empty leaf).
    _eSeq() = default;
    _eSeq(const _eSeq&) = default;
    _eSeq& operator=(const _eSeq&) = default;
    // A sequence over the tree under `r` (a counted reference, not null).
    explicit _eSeq(Root r) noexcept : Base(std::move(r)) {}
    // The n elements of a run (n >= 0), in order: up to 32 in one leaf of
    // their own (also for n = 0), more in full leaves under branches.
    _eSeq(int n, const T* items) : Base(buildFromRun(n, items)) {}

    // ---- Construction -------------------------------------------------------

    static _eSeq empty() { return _eSeq(); }

    // The sequence of one element: a leaf with room for a few.
    static _eSeq single(const T& x) {
        const T copy(x);
        return _eSeq(_eLeafNode<T>::make(copy));
    }
    static _eSeq singleOf(const T& x) { return single(x); }

    // The characters (elements) of a literal, no terminator needed.
    static _eSeq fromLiteral(int length, const T* chars) { return _eSeq(length, chars); }

    // The elements before the first zero element of a terminated run.
    static _eSeq fromCString(const T* p) {
        QZRT_COLLECTION_CHECK(p != nullptr);
        int n = 0;
        while (p[n] != T()) ++n;
        return fromLiteral(n, p);
    }
    static _eSeq fromCStringRef(const T* const* pp) {
        QZRT_COLLECTION_CHECK(pp != nullptr);
        return fromCString(*pp);
    }

    // ---- Appending in place --------------------------------------------------

    void append(const T& x) { this->appendElement(x); }
    void appendOf(const T& x) { this->appendElement(x); }
    // Inserts x before position index (0..size(); size() appends).
    void insert(int index, const T& x) { this->insertElement(index, x); }

    // ---- Copying appends -----------------------------------------------------

    static _eSeq append1(const _eSeq& s, const T& x1) { return appendEach(s, {&x1}); }
    static _eSeq append2(const _eSeq& s, const T& x1, const T& x2) { return appendEach(s, {&x1, &x2}); }
    static _eSeq append3(const _eSeq& s, const T& x1, const T& x2, const T& x3) {
        return appendEach(s, {&x1, &x2, &x3});
    }
    static _eSeq append4(const _eSeq& s, const T& x1, const T& x2, const T& x3, const T& x4) {
        return appendEach(s, {&x1, &x2, &x3, &x4});
    }
    static _eSeq append8(const _eSeq& s, const T& x1, const T& x2, const T& x3, const T& x4, const T& x5,
                         const T& x6, const T& x7, const T& x8) {
        return appendEach(s, {&x1, &x2, &x3, &x4, &x5, &x6, &x7, &x8});
    }
    static _eSeq append16(const _eSeq& s, const T& x1, const T& x2, const T& x3, const T& x4, const T& x5,
                          const T& x6, const T& x7, const T& x8, const T& x9, const T& x10, const T& x11,
                          const T& x12, const T& x13, const T& x14, const T& x15, const T& x16) {
        return appendEach(s, {&x1, &x2, &x3, &x4, &x5, &x6, &x7, &x8, &x9, &x10, &x11, &x12, &x13, &x14,
                              &x15, &x16});
    }
    // x followed by the elements of s.
    static _eSeq prepend1(const _eSeq& s, const T& x) {
        _eSeq result(s);
        result.insert(0, x);
        return result;
    }

    // ---- Element access for a change in place --------------------------------

    // The address of the stored element at position i (the element itself for
    // plain elements), valid until the sequence is next changed or copied.
    // Unshares the root and the path to the element.
    typename _eElementTraits<T>::Stored* elementRef(int i) {
        QZRT_COLLECTION_CHECK(i >= 0 && i < this->size());
        this->root.makeUnique();
        return this->root->elementRef(i);
    }

    // ---- Cutting ---------------------------------------------------------------

    // The first n elements (0 <= n <= size()).
    _eSeq take(int n) const {
        const int count = this->size();
        QZRT_COLLECTION_CHECK(n >= 0 && n <= count);
        if (n == count) return *this;
        if (n == 0) return _eSeq();
        Root r = this->privateRoot();
        r->truncate(n);
        _eRootRepairEnd(r);
        return _eSeq(std::move(r));
    }

    // All but the first n elements (0 <= n <= size()).
    _eSeq drop(int n) const {
        const int count = this->size();
        QZRT_COLLECTION_CHECK(n >= 0 && n <= count);
        if (n == 0) return *this;
        if (n == count) return _eSeq();
        Root r = this->privateRoot();
        r->dropFirst(n);
        _eRootRepairStart(r);
        return _eSeq(std::move(r));
    }

    // The n elements from position start.
    _eSeq slice(int start, int n) const { return drop(start).take(n); }

    // Keeps the first n elements, in place.
    void takeInPlace(int n) {
        const int count = this->size();
        QZRT_COLLECTION_CHECK(n >= 0 && n <= count);
        if (n == count) return;
        if (n == 0) {
            this->root = Base::emptyRoot();
            return;
        }
        _eRootTruncate(this->root, n);
    }

    void removeLast() {
        const int count = this->size();
        QZRT_COLLECTION_CHECK(count > 0);
        if (count == 1) {
            this->root = Base::emptyRoot();
            return;
        }
        _eRootTruncate(this->root, count - 1);
    }

    void removeAt(int i) {
        QZRT_COLLECTION_CHECK(i >= 0 && i < this->size());
        this->removeElements(i, 1);
    }

    // ---- Joining ----------------------------------------------------------------

    // The elements of this sequence followed by those of other.
    _eSeq concat(const _eSeq& other) const {
        if (other.size() == 0) return *this;
        if (this->size() == 0) return other;
        return _eSeq(joined(other));
    }

    // Appends the elements of other, in place.
    void appendSeq(const _eSeq& other) {
        if (other.size() == 0) return;
        if (this->size() == 0) {
            this->root = other.root;
            return;
        }
        Root r = joined(other);
        this->root = std::move(r);
    }

    // This sequence with x inserted before position at (0..size()).
    _eSeq insertSeq(int at, const _eSeq& x) const {
        QZRT_COLLECTION_CHECK(at >= 0 && at <= this->size());
        const _eSeq tail = drop(at);
        const _eSeq inserted(x);
        const _eSeq head = take(at);
        return head.concat(inserted).concat(tail);
    }

    // For a sequence of sequences: the element sequences with separator
    // between neighbours.
    T join(const T& separator) const {
        const int n = this->size();
        if (n == 0) return T();
        T acc = this->root->at(0);
        for (int i = 1; i < n; ++i) {
            T withSeparator = acc.concat(separator);
            acc = withSeparator.concat(this->root->at(i));
        }
        return acc;
    }

    // For a sequence of sequences: the element sequences one after another.
    T flatten() const {
        T acc;
        for (int i = 0; i != this->size(); ++i) acc.appendSeq(this->root->at(i));
        return acc;
    }

    // The sequence n times over (n >= 0).
    _eSeq repeat(int n) const {
        QZRT_COLLECTION_CHECK(n >= 0);
        if (n == 0) return _eSeq();
        QZRT_COLLECTION_CHECK(static_cast<std::int64_t>(this->size()) * n <= maxCollectionSize);
        _eSeq result(*this);
        for (int i = 1; i < n; ++i) result.appendSeq(*this);
        return result;
    }

    // The pieces between the elements equal to c: one more piece than there
    // are such elements ("a,b," split at ',' gives "a", "b" and "").
    _eSeq<_eSeq> split(const T& c) const {
        _eSeq<_eSeq> pieces;
        using Traits = _eElementTraits<T>;
        const T separator(c);
        int begin = 0;
        int i = 1;
        for (_eElementCursor<T> e(this->rootNode()); !e.done(); e.next(), ++i) {
            if (Traits::equal(Traits::view(separator), e.current())) {
                pieces.append(drop(begin).take(i - begin - 1));
                begin = i;
            }
        }
        pieces.append(drop(begin));
        return pieces;
    }

    // ---- Comparison and search ---------------------------------------------------

    friend bool operator==(const _eSeq& a, const _eSeq& b) { return equalTrees(a.rootNode(), b.rootNode()); }

    // Sequence equality of two trees: the same node, else the same count and
    // equal elements position by position (the scan stops at the first
    // difference).
    static bool equalTrees(const Node* a, const Node* b) {
        if (a == b) return true;
        if (!a || !b) return false;
        const int n = a->count();
        if (n != b->count()) return false;
        using Traits = _eElementTraits<T>;
        for (_eElementCursor<T> x(a), y(b); !x.done(); x.next(), y.next())
            if (!Traits::equal(y.current(), x.current())) return false;
        return true;
    }
    friend bool operator!=(const _eSeq& a, const _eSeq& b) { return !(a == b); }

    // Lexicographic order by the natural order of the elements; a proper
    // prefix orders first.  0: a before b, 1: equal, 2: a after b.
    static int compare(const _eSeq& a, const _eSeq& b) {
        const int n = a.size();
        const int m = b.size();
        if (!a.sameRoot(b)) {
            using Traits = _eElementTraits<T>;
            for (_eElementCursor<T> x(a.rootNode()), y(b.rootNode()); !x.done() && !y.done(); x.next(), y.next()) {
                const int r = _eNaturalOrder<T>::compare(Traits::copyOut(x.current()), Traits::copyOut(y.current()));
                if (r != _eRankSame) return r;
            }
        }
        return n > m ? _eRankGreater : (n == m ? _eRankSame : _eRankLess);
    }

    bool startsWith(const _eSeq& prefix) const {
        const int n = prefix.size();
        if (n > this->size()) return false;
        using Traits = _eElementTraits<T>;
        for (_eElementCursor<T> x(this->rootNode()), p(prefix.rootNode()); !p.done(); x.next(), p.next())
            if (!Traits::equal(p.current(), x.current())) return false;
        return true;
    }

    // The position of the last element equal to x, or -1.
    int lastIndexOf(const T& x) const {
        for (int i = this->size() - 1; i >= 0; --i)
            if (_eElementsEqual(this->root->at(i), x)) return i;
        return -1;
    }

    bool contains(const T& x) const {
        using Traits = _eElementTraits<T>;
        const T key(x);
        for (_eElementCursor<T> c(this->rootNode()); !c.done(); c.next())
            if (Traits::equal(Traits::view(key), c.current())) return true;
        return false;
    }

    // The set of the elements; of elements equal to each other the first is
    // kept.  (Defined with the sets.)
    _eSet<T> toSet() const;

private:
    template <class U> friend class _eSeq;

    // The tree of this sequence's elements followed by other's (both not
    // empty), its seam repaired.
    Root joined(const _eSeq& other) const {
        this->checkRoomFor(other.size());
        Root r = this->root->concat(other.rootNode());
        _eRootRepairSeam(r, this->size());
        return r;
    }

    static _eSeq appendEach(const _eSeq& s, std::initializer_list<const T*> xs) {
        _eSeq result(s);
        for (const T* x : xs) result.append(*x);
        return result;
    }

    // Builds the tree of a run: full leaves of 32 from the left, the last leaf
    // holding the rest, added at the right edge under branches of up to 16.
    static Root buildFromRun(int n, const T* items) {
        QZRT_COLLECTION_CHECK(n >= 0 && (n == 0 || items != nullptr));
        const unsigned total = static_cast<unsigned>(n);
        if (total <= static_cast<unsigned>(_eLeafLimit)) return Root(_eLeafNode<T>::ofRun(total, items));
        Root r;
        {
            Root firstLeaf(_eLeafNode<T>::ofRun(static_cast<unsigned>(_eLeafLimit), items));
            r = Root(new _eBranchNode<T>(firstLeaf.get()));
        }
        for (unsigned pos = _eLeafLimit; pos < total;) {
            const unsigned k = total - pos < static_cast<unsigned>(_eLeafLimit) ? total - pos : _eLeafLimit;
            _eHndl<_eLeafNode<T>> leaf(_eLeafNode<T>::ofRun(k, items + pos));
            r.makeUnique();
            Root split;
            static_cast<_eBranchNode<T>*>(r.get())->appendLeaf(leaf.get(), split);
            if (split) _eRootGrow(r, split);
            pos += k;
        }
        return r;
    }
};

// A collection value is one counted reference to its root: as an element of
// another collection it is copied, stored and released like a handle.
template <class C, class T>
struct _eCollectionElementHooks {
    static _eAnyBase* refOf(const C& c) noexcept { return c.rootNode(); }
    static C adopt(_eAnyBase* counted) noexcept {
        return C(_eHndl<_eBaseNode<T>>::adopt(static_cast<_eBaseNode<T>*>(counted)));
    }
    static bool equalRefs(const _eAnyBase* a, const _eAnyBase* b) {
        return C::equalTrees(static_cast<const _eBaseNode<T>*>(a), static_cast<const _eBaseNode<T>*>(b));
    }
};

template <class T>
struct _eElementTraits<_eSeq<T>> : _eCountedElementTraits<_eSeq<T>, _eCollectionElementHooks<_eSeq<T>, T>> {};

// Sequences order lexicographically (strings: character by character, a
// proper prefix first).
template <class T>
struct _eNaturalOrder<_eSeq<T>> {
    static int compare(const _eSeq<T>& a, const _eSeq<T>& b) { return _eSeq<T>::compare(a, b); }
};

// The node classes of the element types that the runtime and the layers above
// it use most, with the classes that every collection of such a type uses (the
// element and child arrays, the node handle, the concatenation steps, the
// cursor and the common base), are instantiated once: the runtime's in its library
// (instances.cpp), a layer's own element types in that layer's library.  The
// header that completes an element type declares them `extern` with
// QZRT_NODE_INSTANCES(extern, T); one source of the layer instantiates them
// with QZRT_NODE_INSTANCES(, T).
class _eInstblTypeInfo;
#define QZRT_NODE_INSTANCES(prefix, T) \
    prefix template class _eBaseNode<T>; \
    prefix template class _eLeafNode<T>; \
    prefix template class _eBranchNode<T>; \
    prefix template class _eNodeArray<T>; \
    prefix template class _eChildArray<T>; \
    prefix template class _eHndl<_eBaseNode<T>>; \
    prefix template struct _eConcatOps<T>; \
    prefix template class _eElementCursor<T>; \
    prefix template class _eCollection<T>;
#define QZRT_COMMA ,
#define QZRT_EACH_NODE_INSTANCE(prefix) \
    QZRT_NODE_INSTANCES(prefix, wchar_t) \
    QZRT_NODE_INSTANCES(prefix, int) \
    QZRT_NODE_INSTANCES(prefix, unsigned char) \
    QZRT_NODE_INSTANCES(prefix, _eSeq<wchar_t>) \
    QZRT_NODE_INSTANCES(prefix, _eHndl<_eInstblTypeInfo>) \
    QZRT_NODE_INSTANCES(prefix, _ePair<int QZRT_COMMA int>) \
    QZRT_NODE_INSTANCES(prefix, _ePair<wchar_t QZRT_COMMA wchar_t>) \
    QZRT_NODE_INSTANCES(prefix, _ePair<int QZRT_COMMA _eSeq<wchar_t>>) \
    QZRT_NODE_INSTANCES(prefix, _ePair<_eSeq<wchar_t> QZRT_COMMA _eSeq<wchar_t>>)
QZRT_EACH_NODE_INSTANCE(extern)

}  // namespace qzrt
