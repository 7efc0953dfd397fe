// Sets: _eSet<T>, the runtime's ordered set.
//
// A set is held exactly like a sequence: its elements lie in ascending natural
// order (_eNaturalOrder<T>) and no two are equal by element equality.  The
// order may rank different elements equal; such elements stand next to each
// other, a newly inserted one after those already there, and a search scans
// the range of elements ranked equal for the one that is equal.
//
// Branch nodes hold counts, not keys: a search probes elements by position,
// one root-to-leaf descent per probe.
#pragma once

#include "cpp/Seq.hpp"
#include "cpp/btree/NodeTypeInfo.hpp"

namespace qzrt {

// The binary search shared by the sets and the maps, over n ordered elements:
// rank(i) is the order of the sought key against element i.  Gives (lo, hi),
// the positions (hi exclusive) of the elements ranked equal to the key; when
// there are none, lo = hi = the position that keeps the order.
template <class Rank>
_ePair<int, int> _eEqualRange(int n, Rank rank) {
    int lo = 0;
    int hi = n;
    while (lo != hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = rank(mid);
        if (c == _eRankGreater) {
            lo = mid + 1;
        } else if (c == _eRankLess) {
            hi = mid;
        } else {
            int m = mid;
            while (lo != m) {
                const int k = lo + (m - lo) / 2;
                if (rank(k) == _eRankGreater)
                    lo = k + 1;
                else
                    m = k;
            }
            m = mid;
            while (m != hi) {
                const int k = m + (hi - m) / 2;
                if (rank(k) == _eRankLess)
                    hi = k;
                else
                    m = k + 1;
            }
            return _ePair<int, int>(lo, hi);
        }
    }
    return _ePair<int, int>(hi, hi);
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
        return _eEqualRange(node->count(),
                            [&](int i) { return _eNaturalOrder<T>::compare(x, _eElementAt(node, i)); });
    }

    static Range findIn(const Node* node, const T& x) {
        const T key(x);
        const Range r = equalRangeIn(node, key);
        if (r.first == r.second) return r;
        return Range(node->find(r.first, r.second, key), r.second);
    }

    // ---- Changing in place ----------------------------------------------------

    // Inserts x unless an equal element is present (then nothing is copied).
    void insert(const T& x) {
        const Range r = find(x);
        if (r.first != r.second) return;
        this->insertElement(r.second, x);
    }

    // Inserts every element of the tree under r, in position order.
    void insertAll(const Node* r) {
        const int n = r->count();
        for (int i = 0; i < n; ++i) insert(r->at(i));
    }

    // This set becomes the union of itself and b.
    void uniteInPlace(const _eSet& b) {
        if (b.size() == 0) return;
        if (this->size() == 0) {
            this->root = b.root;
            return;
        }
        if (b.size() < this->size()) {
            insertAll(b.rootNode());
            return;
        }
        const Root old = this->root;
        this->root = b.root;
        insertAll(old.get());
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
    // larger one; with equal sizes into the second.
    static _eSet unite(const _eSet& a, const _eSet& b) {
        if (b.size() == 0) return a;
        if (a.size() == 0) return b;
        const bool aLarger = b.size() < a.size();
        _eSet result(aLarger ? a : b);
        result.insertAll(aLarger ? b.rootNode() : a.rootNode());
        return result;
    }

    // The union of every set in a collection of sets.
    static _eSet uniteAll(const _eCollection<_eSet>& c) {
        _eSet acc;
        for (int i = 0; i != c.size(); ++i) acc.uniteInPlace(c.rootNode()->at(i));
        return acc;
    }

    // The elements of a that b contains.
    static _eSet intersect(const _eSet& a, const _eSet& b) {
        _eSet result;
        if (a.size() == 0 || b.size() == 0) return result;
        const int n = a.size();
        for (int i = 0; i < n; ++i) {
            const T e = a.rootNode()->at(i);
            const Range r = b.find(e);
            if (r.first != r.second) result.insert(e);
        }
        return result;
    }

    // The elements of a that b does not contain.
    static _eSet difference(const _eSet& a, const _eSet& b) {
        if (a.size() == 0 || b.size() == 0) return a;
        _eSet result;
        const int n = a.size();
        for (int i = 0; i < n; ++i) {
            const T e = a.rootNode()->at(i);
            const Range r = b.find(e);
            if (r.first == r.second) result.insert(e);
        }
        return result;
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
