// Sets: _eSet<T>, the runtime's ordered set.
//
// A set is held exactly like a sequence: its elements lie in ascending natural
// order (_eNaturalOrder<T>) and no two are equal by element equality.  The
// order may rank different elements equal; such elements stand next to each
// other, a newly inserted one after those already there, and a search scans
// the range of elements ranked equal for the one that is equal.
//
// A search goes down from the root once, telling the children apart by their
// first elements: by the keys a branch keeps of them where the element type
// has such keys (_eBranchKey), else by going down to each probed child's
// first element.  A search by kept keys, which are numbers, reads each run of
// keys or elements from its front; the others halve the runs (_eFirstFalse).
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "cpp/Seq.hpp"
#include "cpp/btree/KeyedInsert.hpp"
#include "cpp/btree/NodeTypeInfo.hpp"
#include "cpp/btree/RunBuffer.hpp"

namespace qzrt {

// The first element of the tree under node, borrowed: down the first edge.
template <class T>
const typename _eElementTraits<T>::Stored& _eFirstStored(const _eBaseNode<T>* node) {
    while (node->level() > 0) node = static_cast<const _eBranchNode<T>*>(node)->child(0);
    assert(node->count() > 0);
    return static_cast<const _eLeafNode<T>*>(node)->items.items[0];
}

// The first position p in [lo, hi) for which right(at(p)) is false, where
// right holds for a prefix of the positions (hi when it holds for all).
//
// With scan, the positions are asked about from lo on, four to a step, and
// the first false answer ends the search.  For a run whose answers are
// compares of two numbers (the keys a branch keeps, the elements of a leaf
// searched by such keys) this is the faster way: the reads go through the
// run in the order it lies in memory, and none waits for the answer before
// it, so the processor reads ahead through the run, and on into the node
// chosen, before the compares are settled.  Halving makes every read wait
// for the compare before it; it is kept for the other runs, where one
// compare may walk through two texts or down to a child's first element.
template <bool scan, class At, class Right>
std::int32_t _eFirstFalse(std::int32_t lo, std::int32_t hi, At at, Right& right) {
    if constexpr (scan) {
        for (; hi - lo >= 4; lo += 4) {
            if (!right(at(lo))) return lo;
            if (!right(at(lo + 1))) return lo + 1;
            if (!right(at(lo + 2))) return lo + 2;
            if (!right(at(lo + 3))) return lo + 3;
        }
        while (lo < hi && right(at(lo))) ++lo;
        return lo;
    } else {
        while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            if (right(at(mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
}

namespace detail {

// Asks for every cache line of the `bytes` bytes from p on, at once: the
// lines from the one p lies in, as many as the bytes take from wherever in
// that line they start.
template <std::size_t bytes>
void prefetchSpan(const void* p) noexcept {
    const char* first = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{63});
#pragma GCC unroll 16
    for (std::size_t line = 0; line < (bytes + 126) / 64; ++line) __builtin_prefetch(first + 64 * line);
}

}  // namespace detail

// Stands for the key predicate of a search that has none: the children's
// first elements are read from the children.
struct _eNoKeyTest {};

// One descent from the root of an ordered tree, for a search that reads the
// element found: the leaf where the descent ended and the index in it of the
// first element e for which right(e) is false (the leaf's count when there is
// none in it), where right holds for a prefix of the elements.  At each
// branch the children are told apart by their first elements: keyRight, when
// given, is right's answer for an element from its key alone, and is asked
// about the keys the branch keeps (unless they are stale).  When before is
// given, the elements of the children passed over on the way down are added
// to it; when path is given, the descent is recorded there (with the counts
// before each level when before is given too).
//
// A search by kept keys compares numbers only (the kept keys are numbers, and
// right decides an element by its key), so it scans the keys and the leaf
// (see _eFirstFalse); every other search halves.
template <class T, class Right, class KeyRight = _eNoKeyTest>
const _eLeafNode<T>* _eBoundLeafIn(const _eBaseNode<T>* node, Right right, std::int32_t& index,
                                   int* before = nullptr, KeyRight keyRight = {}, _eKeyPath<T>* path = nullptr) {
    constexpr bool byKeys = !std::is_same_v<KeyRight, _eNoKeyTest> && _eBranchKey<T>::kept;
    using Stored = typename _eElementTraits<T>::Stored;
    // The bytes of a leaf with a full block in its room, or of a branch with
    // its block, whichever is more.
    constexpr std::size_t nodeBytes =
        std::max(sizeof(_eLeafNode<T>) + _eLeafLimit * sizeof(Stored),
                 sizeof(_eBranchNode<T>) + _eChildArray<T>::blockBytes(_eChildArray<T>::roomSlots));
    std::int32_t depth = 0;
    const std::int32_t height = node->level();
    // Whether the branches are asked for ahead too (see below): only in a
    // tree of three levels of branches or more.  The few branches of a lower
    // tree stay in the cache while it is used, and asking there for their
    // lines costs more than it saves.
    const bool branchesAhead = height >= 3;
    for (std::int32_t level = height; level > 0; --level, ++depth) {
        const auto* b = static_cast<const _eBranchNode<T>*>(node);
        std::int32_t c;
        if constexpr (byKeys) {
            if (!b->children.stale) {
                const auto* keys = b->children.keys();
                const auto key = [keys](std::int32_t i) -> decltype(auto) { return (keys[i]); };
                c = _eFirstFalse<true>(1, b->children.count, key, keyRight) - 1;
            } else {
                const auto first = [b](std::int32_t i) -> decltype(auto) { return _eFirstStored(b->child(i)); };
                c = _eFirstFalse<false>(1, b->children.count, first, right) - 1;
            }
        } else {
            (void)keyRight;
            const auto first = [b](std::int32_t i) -> decltype(auto) { return _eFirstStored(b->child(i)); };
            c = _eFirstFalse<false>(1, b->children.count, first, right) - 1;
        }
        if (path != nullptr) path->pass(depth, b, c);
        if (before != nullptr) {
            if (path != nullptr) path->count(depth, *before);
            const std::int32_t* sizes = b->children.sizes();
            for (std::int32_t k = 0; k < c; ++k) *before += sizes[k];
        }
        node = b->child(c);
        if constexpr (byKeys) {
            // A node's head (its count, where its block lies) must be read
            // before its keys or elements, which lie in its room right after
            // it: all of its lines are asked for at once, as soon as the node
            // is known.  The leaf always: it is the node least likely to be in
            // the cache, and an insertion goes on to move its elements.
            if (level == 1 || branchesAhead) detail::prefetchSpan<nodeBytes>(node);
        }
    }
    if (path != nullptr) {
        path->depth = depth;
        if (before != nullptr) path->count(depth, *before);
    }
    const auto* leaf = static_cast<const _eLeafNode<T>*>(node);
    if constexpr (byKeys) {
        // A block of its own lies elsewhere: its lines are asked for too.
        if (!leaf->items.inRoom()) {
            const char* block = reinterpret_cast<const char*>(leaf->items.items);
            const std::size_t bytes = static_cast<std::size_t>(leaf->items.count) * sizeof(Stored);
            for (std::size_t off = 0; off < bytes; off += 64) __builtin_prefetch(block + off);
        }
    }
    const auto item = [leaf](std::int32_t i) -> decltype(auto) { return (leaf->items.items[i]); };
    index = _eFirstFalse<byKeys>(0, leaf->items.count, item, right);
    return leaf;
}

// The position of the first element e for which right(e) is false (n when it
// holds for all), in one descent as _eBoundLeafIn: the elements before the
// chosen child are counted by the children's totals.
template <class T, class Right, class KeyRight = _eNoKeyTest>
int _eBoundIn(const _eBaseNode<T>* node, Right right, KeyRight keyRight = {}) {
    int base = 0;
    std::int32_t index = 0;
    _eBoundLeafIn<T>(node, right, index, &base, keyRight);
    return base + index;
}

// A key predicate made from a key rank (none from none).
template <class KeyRank, class Test>
auto _eKeyTestOf(KeyRank& keyRank, Test test) {
    if constexpr (std::is_same_v<KeyRank, _eNoKeyTest>) {
        (void)keyRank;
        (void)test;
        return _eNoKeyTest{};
    } else {
        return [&keyRank, test](const auto& key) { return test(keyRank(key)); };
    }
}

// The equal range of a key in an ordered tree: rank(e) is the order of the
// key against the stored element e, keyRank(k) (when given) its order against
// a kept key k.  One descent finds the start; the range is scanned from there
// while it stays in the leaf where the descent ended (an absent key ends it
// at once), and only a range running on past that leaf's end takes a second
// descent for its end.
template <class T, class Rank, class KeyRank = _eNoKeyTest>
_ePair<int, int> _eEqualRangeIn(const _eBaseNode<T>* node, Rank rank, KeyRank keyRank = {}) {
    using Stored = typename _eElementTraits<T>::Stored;
    const auto isGreater = [](int r) { return r == _eRankGreater; };
    const auto notLess = [](int r) { return r != _eRankLess; };
    int lo = 0;
    std::int32_t index = 0;
    const _eLeafNode<T>* leaf = _eBoundLeafIn<T>(
        node, [&](const Stored& e) { return rank(e) == _eRankGreater; }, index, &lo,
        _eKeyTestOf(keyRank, isGreater));
    lo += index;
    if (lo == node->count()) return _ePair<int, int>(lo, lo);
    const auto& items = leaf->items;
    for (std::int32_t i = index; i < items.count; ++i)
        if (rank(items.items[i]) == _eRankLess) return _ePair<int, int>(lo, lo + (i - index));
    const int hi =
        _eBoundIn<T>(node, [&](const Stored& e) { return rank(e) != _eRankLess; }, _eKeyTestOf(keyRank, notLess));
    return _ePair<int, int>(lo, hi);
}

// What one descent from the root tells of a key in an ordered tree: hi, the
// end of the key's equal range (the first element ranked after the key); lo,
// its start; at, the first element in it that equals the key (hi when none
// does).  The descent goes to the leaf of hi and the range is read back from
// there, on into the leaves before when it reaches back past a leaf's start.
// Only a tree too high for the recorded path leaves lo and at unknown
// (known = false).  A search without positions leaves lo, at and hi out and
// gives only the equal element (in atLeaf, when there is one).
template <class T>
struct _eKeyHit {
    int lo = 0;
    int at = 0;
    int hi = 0;
    bool known = true;
    const _eLeafNode<T>* atLeaf = nullptr;  // the leaf of the equal element
    std::int32_t atIndex = 0;               // its index there
};

// rank(e) is the order of the key against the stored element e, keyRank(k)
// (when given) against a kept key k, equal(e) whether e equals the key.  The
// descent is recorded in path (with its counts when positions are wanted).
template <class T, bool positions, class Rank, class KeyRank, class Equal>
_eKeyHit<T> _eKeyHitIn(const _eBaseNode<T>* node, Rank rank, KeyRank keyRank, Equal equal, _eKeyPath<T>& path) {
    using Stored = typename _eElementTraits<T>::Stored;
    const auto notLess = [](int r) { return r != _eRankLess; };
    int base = 0;
    std::int32_t i = 0;
    const _eLeafNode<T>* leaf =
        _eBoundLeafIn<T>(node, [&](const Stored& e) { return rank(e) != _eRankLess; }, i,
                         positions ? &base : nullptr, _eKeyTestOf(keyRank, notLess), &path);
    _eKeyHit<T> h;
    h.hi = base + i;
    int atBase = 0;  // the elements before atLeaf
    std::int32_t j = i;
    while (j > 0 && rank(leaf->items.items[j - 1]) == _eRankSame) {
        if (equal(leaf->items.items[--j])) {
            h.atLeaf = leaf;
            h.atIndex = j;
            atBase = base;
        }
    }
    if (j == 0 && path.depth > 0) {
        // The range may begin in a leaf before: back through them on a copy
        // of the path, which the caller may still need.
        _eKeyPath<T> back = path;
        for (;;) {
            const _eLeafNode<T>* prev = nullptr;
            if (!back.stepBack(prev)) {
                h.known = false;
                return h;
            }
            if (prev == nullptr) break;  // the first leaf
            leaf = prev;
            j = leaf->items.count;
            base -= j;
            while (j > 0 && rank(leaf->items.items[j - 1]) == _eRankSame) {
                if (equal(leaf->items.items[--j])) {
                    h.atLeaf = leaf;
                    h.atIndex = j;
                    atBase = base;
                }
            }
            if (j > 0) break;
        }
    }
    h.lo = base + j;
    h.at = h.atLeaf != nullptr ? atBase + h.atIndex : h.hi;
    return h;
}

// The order of sets and maps: by their counts (n, m), then by their last
// elements, then by their first ones; rank(i) is the order of the two
// elements at position i.
template <class Rank>
int _eRankByCountAndEnds(int n, int m, Rank rank) {
    if (n != m) return n > m ? _eRankGreater : _eRankLess;
    if (n == 0) return _eRankSame;
    const int r = rank(n - 1);
    if (r != _eRankSame) return r;
    return rank(0);
}

namespace detail {

// Answers, for values given in ascending order, whether an ordered tree holds
// an element equal to each: one walk through the tree for the whole run.  The
// elements the order ranks equal to the last value asked about are kept, as a
// run of such values may ask about them again.
template <class T>
class OrderedProbe {
public:
    using Traits = _eElementTraits<T>;
    using Stored = typename Traits::Stored;

    explicit OrderedProbe(const _eBaseNode<T>* root) : cursor(root) {}

    bool contains(const T& x) {
        if (group.empty() || rank(x, *group.front()) != _eRankSame) {
            group.clear();
            while (!cursor.done() && rank(x, cursor.current()) == _eRankGreater) cursor.next();
            while (!cursor.done() && rank(x, cursor.current()) == _eRankSame) {
                group.push_back(&cursor.current());
                cursor.next();
            }
        }
        const Stored wanted = Traits::view(x);
        for (const Stored* e : group)
            if (Traits::equal(*e, wanted)) return true;
        return false;
    }

private:
    static int rank(const T& x, const Stored& e) { return _eNaturalOrder<T>::compare(x, Traits::copyOut(e)); }

    _eElementCursor<T> cursor;
    detail::RunBuffer<const Stored*> group;
};

// The elements of the ordered tree under a for which the tree under b holds
// an equal element (wanted = true) or none (wanted = false), in a's order;
// null when there are none.
template <class T>
_eNodeHndl<T> filterByMembership(const _eBaseNode<T>* a, const _eBaseNode<T>* b, bool wanted) {
    using Traits = _eElementTraits<T>;
    TreeBuilder<T> out;
    OrderedProbe<T> probe(b);
    for (_eElementCursor<T> x(a); !x.done(); x.next())
        if (probe.contains(Traits::copyOut(x.current())) == wanted) out.push(x.current());
    return out.finish();
}

}  // namespace detail

template <class T>
class _eSet : public _eCollection<T> {
    using Base = _eCollection<T>;

public:
    using typename Base::Node;
    using typename Base::Root;
    // (position, end) of a search: the element is absent exactly when the two
    // are equal, and end is then the position that keeps the order.
    using Range = _ePair<int, int>;

    // The empty set (the shared empty leaf).
    _eSet() = default;
    _eSet(const _eSet&) = default;
    _eSet& operator=(const _eSet&) = default;
    // A set over the tree under r, whose elements must be ordered and unique.
    explicit _eSet(Root r) noexcept : Base(std::move(r)) {}

    // The set viewed as a sequence in ascending order (sharing the tree).
    _eSeq<T> asSeq() const { return _eSeq<T>(this->root); }

    // ---- Search --------------------------------------------------------------

    // Positions lo to hi (exclusive) hold exactly the elements that the order
    // ranks equal to x; lo = hi = the insertion position when there are none.
    Range equalRange(const T& x) const { return equalRangeIn(this->rootNode(), x); }

    // (position, end): end is the end of the equal range; position is that of
    // the element equal to x, or end when x is absent.
    Range find(const T& x) const { return findIn(this->rootNode(), x); }

    // The same searches in the ordered tree under node.
    static Range equalRangeIn(const Node* node, const T& x) {
        _eKeyPath<T> path;
        const _eKeyHit<T> h = hitIn(node, x, path);
        if (h.known) return Range(h.lo, h.hi);
        return equalRangeByBounds(node, x);
    }

    static Range findIn(const Node* node, const T& x) {
        const T key(x);
        _eKeyPath<T> path;
        const _eKeyHit<T> h = hitIn(node, key, path);
        if (h.known) return Range(h.at, h.hi);
        const Range r = equalRangeByBounds(node, key);
        if (r.first == r.second) return r;
        return Range(node->find(r.first, r.second, key), r.second);
    }

    // One descent for x in the set under node (see _eKeyHit), recorded in
    // path.
    static _eKeyHit<T> hitIn(const Node* node, const T& x, _eKeyPath<T>& path) {
        using Traits = _eElementTraits<T>;
        using Stored = typename Traits::Stored;
        const auto rank = [&](const Stored& e) { return _eNaturalOrder<T>::compare(x, Traits::copyOut(e)); };
        const auto equal = [&](const Stored& e) { return Traits::equal(e, Traits::view(x)); };
        // Where the kept key is the whole element, the keys rank as elements.
        if constexpr (_eBranchKey<T>::wholeElement)
            return _eKeyHitIn<T, true>(node, rank, rank, equal, path);
        else
            return _eKeyHitIn<T, true>(node, rank, _eNoKeyTest{}, equal, path);
    }

    // The equal range by its two bounds, for a range that the one descent
    // could not see whole.
    static Range equalRangeByBounds(const Node* node, const T& x) {
        using Traits = _eElementTraits<T>;
        const auto rank = [&](const typename Traits::Stored& e) {
            return _eNaturalOrder<T>::compare(x, Traits::copyOut(e));
        };
        // Where the kept key is the whole element, the keys rank as elements.
        if constexpr (_eBranchKey<T>::wholeElement)
            return _eEqualRangeIn<T>(node, rank, rank);
        else
            return _eEqualRangeIn<T>(node, rank);
    }

    // ---- Changing in place ----------------------------------------------------

    // Inserts x unless an equal element is present (then nothing changes).
    // The insertion follows the search's own path down (see KeyedInsert.hpp).
    void insert(const T& x) {
        const T key(x);  // x may live inside this tree
        _eKeyPath<T> path;
        const _eKeyHit<T> h = hitIn(this->rootNode(), key, path);
        if (h.known) {
            if (h.at != h.hi) return;
            if (path.complete && this->size() < maxCollectionSize) {
                _eRootInsertOnPath(this->root, path, h.hi, key);
                return;
            }
        }
        const Range r = find(key);
        if (r.first != r.second) return;
        this->insertElement(r.second, key);
    }

    // Inserts every element of the tree under r, in position order.
    void insertAll(const Node* r) {
        const int n = r->count();
        for (int i = 0; i < n; ++i) insert(r->at(i));
    }

    // This set becomes the union of itself and b (see unite).
    void uniteInPlace(const _eSet& b) {
        _eSet result = unite(*this, b);
        this->root = std::move(result.root);
    }

    // ---- New sets ---------------------------------------------------------------

    static _eSet add(const _eSet& s, const T& x) { return addEach(s, {&x}); }
    static _eSet add2(const _eSet& s, const T& x1, const T& x2) { return addEach(s, {&x1, &x2}); }
    static _eSet add3(const _eSet& s, const T& x1, const T& x2, const T& x3) {
        return addEach(s, {&x1, &x2, &x3});
    }
    static _eSet add4(const _eSet& s, const T& x1, const T& x2, const T& x3, const T& x4) {
        return addEach(s, {&x1, &x2, &x3, &x4});
    }
    static _eSet add8(const _eSet& s, const T& x1, const T& x2, const T& x3, const T& x4, const T& x5,
                      const T& x6, const T& x7, const T& x8) {
        return addEach(s, {&x1, &x2, &x3, &x4, &x5, &x6, &x7, &x8});
    }
    static _eSet add16(const _eSet& s, const T& x1, const T& x2, const T& x3, const T& x4, const T& x5,
                       const T& x6, const T& x7, const T& x8, const T& x9, const T& x10, const T& x11,
                       const T& x12, const T& x13, const T& x14, const T& x15, const T& x16) {
        return addEach(s, {&x1, &x2, &x3, &x4, &x5, &x6, &x7, &x8, &x9, &x10, &x11, &x12, &x13, &x14, &x15,
                           &x16});
    }

    // s without the element equal to x (s itself when there is none).
    static _eSet remove(const _eSet& s, const T& x) {
        const Range r = s.find(x);
        if (r.first == r.second) return s;
        _eSet result(s);
        result.removeElements(r.first, 1);
        return result;
    }

    // The union: the smaller operand's elements inserted into (a copy of) the
    // larger one; with equal sizes into the second.  An element goes after
    // the elements the order ranks equal to it, and is left out when one of
    // them is equal to it.  Built in one merge of the two operands; when
    // nothing is added the result shares the larger operand's tree.
    static _eSet unite(const _eSet& a, const _eSet& b) {
        if (b.size() == 0) return a;
        if (a.size() == 0) return b;
        const _eSet& large = b.size() < a.size() ? a : b;
        const _eSet& small = b.size() < a.size() ? b : a;
        using Traits = _eElementTraits<T>;
        using Stored = typename Traits::Stored;
        auto rank = [](const Stored& x, const Stored& e) {
            return _eNaturalOrder<T>::compare(Traits::copyOut(x), Traits::copyOut(e));
        };
        detail::TreeBuilder<T> out;
        // Plain elements gather in a leaf's worth of slots and go to the
        // builder in runs; counted ones go one by one.
        constexpr bool plain = !Traits::hasCounted;
        Stored staged[plain ? _eLeafLimit : 1];
        std::int32_t nStaged = 0;
        const auto unstage = [&] {
            if constexpr (plain) {
                out.pushRun(staged, nStaged);
                nStaged = 0;
            }
        };
        const auto emit = [&](const Stored& x) {
            if constexpr (plain) {
                staged[nStaged++] = x;
                if (nStaged == _eLeafLimit) unstage();
            } else {
                out.push(x);
            }
        };
        const auto emitRest = [&](_eElementCursor<T>& c) {
            unstage();
            for (; !c.done(); c.moveTo(c.leafEnd())) out.pushEach(c.here(), static_cast<std::int32_t>(c.leafEnd() - c.here()));
        };
        bool added = false;
        _eElementCursor<T> l(large.rootNode());
        _eElementCursor<T> s(small.rootNode());
        detail::RunBuffer<const Stored*> group;
        while (!s.done() && !l.done()) {
            // Through the two current leaves while no two elements rank the same.
            const Stored* lp = l.here();
            const Stored* const le = l.leafEnd();
            const Stored* sp = s.here();
            const Stored* const se = s.leafEnd();
            bool same = false;
            for (;;) {
                const int r = rank(*sp, *lp);
                if (r == _eRankGreater) {
                    emit(*lp);
                    if (++lp == le) break;
                } else if (r == _eRankLess) {
                    emit(*sp);
                    added = true;
                    if (++sp == se) break;
                } else {
                    same = true;
                    break;
                }
            }
            l.moveTo(lp);
            s.moveTo(sp);
            if (!same) continue;
            // The larger operand's elements of this rank first, then the
            // smaller one's that none of them equals.
            group.clear();
            const Stored& head = s.current();
            while (!l.done() && rank(head, l.current()) == _eRankSame) {
                group.push_back(&l.current());
                emit(l.current());
                l.next();
            }
            while (!s.done() && rank(s.current(), *group.front()) == _eRankSame) {
                bool present = false;
                for (const Stored* e : group)
                    if (Traits::equal(*e, s.current())) present = true;
                if (!present) {
                    emit(s.current());
                    added = true;
                }
                s.next();
            }
        }
        if (!s.done()) {
            added = true;
            emitRest(s);
        }
        if (!added) return large;
        emitRest(l);
        return _eSet(out.finish());
    }

    // The union of every set in a collection of sets.
    static _eSet uniteAll(const _eCollection<_eSet>& c) {
        _eSet acc;
        for (int i = 0; i != c.size(); ++i) acc.uniteInPlace(c.rootNode()->at(i));
        return acc;
    }

    // The elements of a that b contains, in a's order (one walk through
    // each).
    static _eSet intersect(const _eSet& a, const _eSet& b) {
        if (a.size() == 0 || b.size() == 0) return _eSet();
        Root r = detail::filterByMembership<T>(a.rootNode(), b.rootNode(), true);
        return r ? _eSet(std::move(r)) : _eSet();
    }

    // The elements of a that b does not contain, in a's order.
    static _eSet difference(const _eSet& a, const _eSet& b) {
        if (a.size() == 0 || b.size() == 0) return a;
        Root r = detail::filterByMembership<T>(a.rootNode(), b.rootNode(), false);
        return r ? _eSet(std::move(r)) : _eSet();
    }

    // The same elements: every element of a is found in b (sizes equal).
    friend bool operator==(const _eSet& a, const _eSet& b) { return equalTrees(a.rootNode(), b.rootNode()); }

    // Set equality of two ordered trees.
    static bool equalTrees(const Node* a, const Node* b) {
        if (a == b) return true;
        if (!a || !b) return false;
        const int n = a->count();
        if (n != b->count()) return false;
        for (int i = 0; i < n; ++i) {
            const Range r = findIn(b, a->at(i));
            if (r.first == r.second) return false;
        }
        return true;
    }
    friend bool operator!=(const _eSet& a, const _eSet& b) { return !(a == b); }

private:
    static _eSet addEach(const _eSet& s, std::initializer_list<const T*> xs) {
        _eSet result(s);
        for (const T* x : xs) result.insert(*x);
        return result;
    }
};

template <class T>
_eSet<T> _eSeq<T>::toSet() const {
    _eSet<T> result;
    for (int i = 0; i != this->size(); ++i) result.insert(this->rootNode()->at(i));
    return result;
}

template <class T>
struct _eElementTraits<_eSet<T>> : _eCountedElementTraits<_eSet<T>, _eCollectionElementHooks<_eSet<T>, T>> {};

// Sets order by their counts, then by their greatest elements, then by their
// least ones; the elements between are never looked at.
template <class T>
struct _eNaturalOrder<_eSet<T>> {
    static int compare(const _eSet<T>& a, const _eSet<T>& b) {
        return _eRankByCountAndEnds(a.size(), b.size(), [&](int i) {
            return _eNaturalOrder<T>::compare(a.rootNode()->at(i), b.rootNode()->at(i));
        });
    }
};

}  // namespace qzrt
