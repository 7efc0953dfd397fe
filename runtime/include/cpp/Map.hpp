// Maps: _eMap<K,V>, the runtime's finite map.
//
// A map is held exactly like a set of _ePair<K,V> (key first, value second)
// with unique keys: the pairs lie in ascending key order, so ordering them by
// key alone and by the natural order of the whole pair give the same
// sequence, and the set operations work on a map unchanged.  An empty map
// shares the empty leaf of _ePair<K,V> with every empty sequence or set of
// such pairs.
//
// The key search compares keys directly by the natural order of K (the order
// may rank different handle keys equal; such pairs stand side by side) and
// decides presence by key equality inside the range of keys ranked equal.
#pragma once

#include <utility>

#include "cpp/Set.hpp"
#include "cpp/btree/NodeTypeInfo.hpp"
#include "cpp/btree/RunBuffer.hpp"

namespace qzrt {

template <class K, class V>
class _eMap : public _eCollection<_ePair<K, V>> {
    using Base = _eCollection<_ePair<K, V>>;

public:
    using Pair = _ePair<K, V>;
    using typename Base::Node;
    using typename Base::Root;
    using Range = _ePair<int, int>;

    // The empty map (the shared empty leaf of the pair type).
    _eMap() = default;
    _eMap(const _eMap&) = default;
    _eMap& operator=(const _eMap&) = default;
    // A map over the tree under r, whose pairs must be in key order with
    // unique keys.
    explicit _eMap(Root r) noexcept : Base(std::move(r)) {}

    // The pairs as a sequence, in key order (sharing the tree).
    _eSeq<Pair> asSeq() const { return _eSeq<Pair>(this->root); }

    // The pair at position i in key order.
    Pair pairAt(int i) const { return Base::at(i); }

    // ---- Key search -------------------------------------------------------------

    // Positions lo to hi (exclusive) hold the pairs whose key the order ranks
    // equal to k; lo = hi = the position that keeps the order when none do.
    Range keyRange(const K& k) const { return keyRangeIn(this->rootNode(), k); }

    // (position, end): end is the end of the key range; position that of the
    // pair whose key equals k, or end when k is absent.
    Range findKey(const K& k) const { return findKeyIn(this->rootNode(), k); }

    // The same searches in the tree under node.
    static Range keyRangeIn(const Node* node, const K& k) {
        _eKeyPath<Pair> path;
        const _eKeyHit<Pair> h = keyHitIn(node, k, path);
        if (h.known) return Range(h.lo, h.hi);
        return keyRangeByBounds(node, k);
    }

    static Range findKeyIn(const Node* node, const K& k) {
        const K key(k);
        _eKeyPath<Pair> path;
        const _eKeyHit<Pair> h = keyHitIn(node, key, path);
        if (h.known) return Range(h.at, h.hi);
        const Range r = keyRangeByBounds(node, key);
        for (int i = r.first; i != r.second; ++i)
            if (_eElementsEqual(keyAt(node, i), key)) return Range(i, r.second);
        return Range(r.second, r.second);
    }

    // One descent for the key k in the map under node (see _eKeyHit),
    // recorded in path; positions says whether it counts them.
    template <bool positions = true>
    static _eKeyHit<Pair> keyHitIn(const Node* node, const K& k, _eKeyPath<Pair>& path) {
        using KT = _eElementTraits<K>;
        using Stored = typename _eElementTraits<Pair>::Stored;
        const auto rank = [&](const Stored& e) { return _eNaturalOrder<K>::compare(k, KT::copyOut(e.first)); };
        const typename KT::Stored wanted = KT::view(k);
        const auto equal = [&](const Stored& e) { return KT::equal(wanted, e.first); };
        // Branches may keep the keys of their children's first pairs.
        if constexpr (_eBranchKey<Pair>::kept) {
            const auto keyRank = [&](const typename _eBranchKey<Pair>::Key& key) {
                return _eNaturalOrder<K>::compare(k, KT::copyOut(key));
            };
            return _eKeyHitIn<Pair, positions>(node, rank, keyRank, equal, path);
        } else {
            return _eKeyHitIn<Pair, positions>(node, rank, _eNoKeyTest{}, equal, path);
        }
    }

    // The key range by its two bounds, for a range that the one descent
    // could not see whole.
    static Range keyRangeByBounds(const Node* node, const K& k) {
        const auto rank = [&](const typename _eElementTraits<Pair>::Stored& e) {
            return _eNaturalOrder<K>::compare(k, _eElementTraits<K>::copyOut(e.first));
        };
        // Branches may keep the keys of their children's first pairs.
        if constexpr (_eBranchKey<Pair>::kept) {
            const auto keyRank = [&](const typename _eBranchKey<Pair>::Key& key) {
                return _eNaturalOrder<K>::compare(k, _eElementTraits<K>::copyOut(key));
            };
            return _eEqualRangeIn<Pair>(node, rank, keyRank);
        } else {
            return _eEqualRangeIn<Pair>(node, rank);
        }
    }

    bool containsKey(const K& k) const { return storedPairOf(this->rootNode(), k) != nullptr; }

    // The value stored under k (which must be present).
    V at(const K& k) const {
        const auto* p = storedPairOf(this->rootNode(), k);
        QZRT_COLLECTION_CHECK(p != nullptr);
        return _eElementTraits<V>::copyOut(p->second);
    }

    // The address of the stored value under k (which must be present; the
    // value itself for plain values), for a change in place; valid until the
    // map is next changed or copied.  Unshares the root and the path.
    typename _eElementTraits<V>::Stored* valueRef(const K& k) {
        const Range r = findKey(k);
        QZRT_COLLECTION_CHECK(r.first != r.second);
        this->root.makeUnique();
        return &this->root->elementRef(r.first, true)->second;
    }

    // ---- Changing in place -------------------------------------------------------

    // Stores v under k: replaces the value of a present key (the stored key
    // object stays) or inserts the pair in key order.
    void put(const K& k, const V& v) {
        if (this->size() == 0) {
            const Pair p(k, v);
            this->root = _eLeafNode<Pair>::make(p);
            return;
        }
        // One descent finds the key or its place, and the new pair goes in
        // along that descent's path (see KeyedInsert.hpp).
        const K key(k);
        _eKeyPath<Pair> path;
        const _eKeyHit<Pair> h = keyHitIn(this->rootNode(), key, path);
        Range r(h.at, h.hi);
        if (!h.known) {
            r = findKeyIn(this->rootNode(), key);
        } else if (h.at == h.hi && path.complete && this->size() < maxCollectionSize) {
            _eRootInsertOnPath(this->root, path, h.hi, Pair(key, v));
            return;
        }
        if (r.first == r.second) {
            this->insertElement(r.second, Pair(key, v));
            return;
        }
        const V value(v);
        this->root.makeUnique();
        using VT = _eElementTraits<V>;
        VT::store(this->root->elementRef(r.first, true)->second, VT::view(value));
    }
    void put(const Pair& p) { put(p.first, p.second); }

    // Inserts p unless an equal pair is present.  The key of p must not be
    // present with another value: that would give the map two pairs for one
    // key, so it raises _xNoChoice and leaves the map as it was.
    void insert(const Pair& p) {
        const Range r = _eSet<Pair>::findIn(this->rootNode(), p);
        if (r.first != r.second) return;
        const Range k = findKeyIn(this->rootNode(), p.first);
        QZRT_COLLECTION_CHECK(k.first == k.second);
        this->insertElement(r.second, p);
    }

    // Removes the pair of k, in place (nothing happens when k is absent).
    void removeKey(const K& k) {
        const Range r = findKey(k);
        if (r.first == r.second) return;
        this->removeElements(r.first, 1);
    }

    // ---- New maps ------------------------------------------------------------------

    static _eMap single(const Pair& p) { return _eMap(_eLeafNode<Pair>::make(p)); }
    static _eMap single(const K& k, const V& v) { return single(Pair(k, v)); }

    // m with the pair put.
    static _eMap put1(const _eMap& m, const Pair& p) {
        if (m.size() == 0) return single(p);
        _eMap result(m);
        result.put(p);
        return result;
    }
    static _eMap put1(const _eMap& m, const K& k, const V& v) { return put1(m, Pair(k, v)); }

    // m with p inserted (see insert).
    static _eMap add(const _eMap& m, const Pair& p) {
        _eMap result(m);
        result.insert(p);
        return result;
    }

    // The pairs (ks[i], vs[i]) put in index order: a repeated key keeps the
    // value of its last occurrence.  vs must be at least as long as ks.
    static _eMap fromKeysAndValues(const _eSeq<K>& ks, const _eSeq<V>& vs) {
        QZRT_COLLECTION_CHECK(vs.size() >= ks.size());
        _eMap result;
        for (int i = 0; i != ks.size(); ++i) result.put(ks.rootNode()->at(i), vs.rootNode()->at(i));
        return result;
    }

    // The pairs of c added in index order; keys must be distinct unless their
    // pairs are equal.
    static _eMap fromPairs(const _eCollection<Pair>& c) {
        _eMap result;
        for (int i = 0; i != c.size(); ++i) result.insert(c.rootNode()->at(i));
        return result;
    }

    // m without the pair of k (m itself when k is absent).
    static _eMap remove(const _eMap& m, const K& k) {
        const Range r = m.findKey(k);
        if (r.first == r.second) return m;
        _eMap result(m);
        result.removeElements(r.first, 1);
        return result;
    }

    // a with every pair of b put: for a key in both, b's value under a's key.
    // A new key goes after the keys the order ranks equal to it.  Built in
    // one merge of the two maps.
    static _eMap override(const _eMap& a, const _eMap& b) {
        if (b.size() == 0) return a;
        if (a.size() == 0) return b;
        using PT = _eElementTraits<Pair>;
        using KT = _eElementTraits<K>;
        using Stored = typename PT::Stored;
        auto rank = [](const Stored& x, const Stored& e) {
            return _eNaturalOrder<K>::compare(KT::copyOut(x.first), KT::copyOut(e.first));
        };
        detail::TreeBuilder<Pair> out;
        _eElementCursor<Pair> l(a.rootNode());
        _eElementCursor<Pair> r(b.rootNode());
        detail::RunBuffer<Stored> group;  // a's pairs of one rank, b's values put
        while (!r.done()) {
            if (l.done()) {
                out.push(r.current());
                r.next();
                continue;
            }
            const int c = rank(r.current(), l.current());
            if (c == _eRankGreater) {
                out.push(l.current());
                l.next();
            } else if (c == _eRankLess) {
                out.push(r.current());
                r.next();
            } else {
                // a's pairs of this rank (each with b's value where b has its
                // key), then b's pairs of this rank whose key a lacks.
                group.clear();
                const Stored& head = r.current();
                for (; !l.done() && rank(head, l.current()) == _eRankSame; l.next()) group.push_back(l.current());
                detail::RunBuffer<const Stored*> extra;
                for (; !r.done() && rank(r.current(), group.front()) == _eRankSame; r.next()) {
                    bool present = false;
                    for (Stored& e : group) {
                        if (KT::equal(r.current().first, e.first)) {
                            e.second = r.current().second;
                            present = true;
                            break;
                        }
                    }
                    if (!present) extra.push_back(&r.current());
                }
                for (const Stored& e : group) out.push(e);
                for (const Stored* e : extra) out.push(*e);
            }
        }
        for (; !l.done(); l.next()) out.push(l.current());
        return _eMap(out.finish());
    }

    // The pairs of m whose key s contains (one walk through each).
    static _eMap restrictTo(const _eMap& m, const _eSet<K>& s) {
        if (s.size() == 0 || m.size() == 0) return _eMap();
        Root r = keysFiltered(m, s, true);
        return r ? _eMap(std::move(r)) : _eMap();
    }

    // The pairs of m whose key s does not contain.
    static _eMap removeKeys(const _eMap& m, const _eSet<K>& s) {
        if (m.size() == 0 || s.size() == 0) return m;
        Root r = keysFiltered(m, s, false);
        return r ? _eMap(std::move(r)) : _eMap();
    }

    // The keys in ascending order.
    static _eSet<K> domain(const _eMap& m) {
        _eSeq<K> keys;
        const int n = m.size();
        for (int i = 0; i < n; ++i) keys.append(m.rootNode()->at(i).first);
        return _eSet<K>(keys.rootHandle());
    }

    // The values, each once, in the natural order of V.
    static _eSet<V> range(const _eMap& m) {
        _eSet<V> values;
        const int n = m.size();
        for (int i = 0; i < n; ++i) values.insert(m.rootNode()->at(i).second);
        return values;
    }

    // The values in key order.
    static _eSeq<V> values(const _eMap& m) {
        _eSeq<V> result;
        const int n = m.size();
        for (int i = 0; i < n; ++i) result.append(m.rootNode()->at(i).second);
        return result;
    }

    // The same keys with equal values.
    friend bool operator==(const _eMap& a, const _eMap& b) { return equalTrees(a.rootNode(), b.rootNode()); }

    // Map equality of two trees: every key of a is found in b with an equal
    // value (the counts being equal, b has no other keys).
    static bool equalTrees(const Node* a, const Node* b) {
        if (a == b) return true;
        if (!a || !b) return false;
        const int n = a->count();
        if (n != b->count()) return false;
        for (int i = 0; i < n; ++i) {
            const Pair p = a->at(i);
            const Range r = findKeyIn(b, p.first);
            if (r.first == r.second) return false;
            const V w = b->at(r.first).second;
            if (!_eElementsEqual(p.second, w)) return false;
        }
        return true;
    }
    friend bool operator!=(const _eMap& a, const _eMap& b) { return !(a == b); }

private:
    // The stored pair whose key equals k, borrowed; null when there is none.
    // One descent (see _eKeyHit); only a key range that reaches back past the
    // start of the leaf where it ended is searched again.
    static const typename _eElementTraits<Pair>::Stored* storedPairOf(const Node* node, const K& k) {
        const K key(k);
        _eKeyPath<Pair> path;
        const _eKeyHit<Pair> h = keyHitIn<false>(node, key, path);
        if (h.known) return h.atLeaf == nullptr ? nullptr : &h.atLeaf->items.items[h.atIndex];
        const Range r = findKeyIn(node, key);
        return r.first == r.second ? nullptr : &_eStoredAt(node, r.first);
    }

    // The pairs of m whose key s contains (wanted) or lacks (not wanted), in
    // key order; null when there are none.
    static Root keysFiltered(const _eMap& m, const _eSet<K>& s, bool wanted) {
        detail::TreeBuilder<Pair> out;
        detail::OrderedProbe<K> probe(s.rootNode());
        for (_eElementCursor<Pair> p(m.rootNode()); !p.done(); p.next())
            if (probe.contains(_eElementTraits<K>::copyOut(p.current().first)) == wanted) out.push(p.current());
        return out.finish();
    }

    // The key of the pair at position i, as a value of its own.
    static K keyAt(const Node* node, int i) { return _eElementTraits<K>::copyOut(_eStoredAt(node, i).first); }
};

template <class K, class V>
struct _eElementTraits<_eMap<K, V>>
    : _eCountedElementTraits<_eMap<K, V>, _eCollectionElementHooks<_eMap<K, V>, _ePair<K, V>>> {};

// Maps order by their counts, then by the keys of their last pairs, then by
// the keys of their first pairs; values are never compared.
template <class K, class V>
struct _eNaturalOrder<_eMap<K, V>> {
    static int compare(const _eMap<K, V>& a, const _eMap<K, V>& b) {
        return _eRankByCountAndEnds(a.size(), b.size(), [&](int i) {
            return _eNaturalOrder<K>::compare(a.rootNode()->at(i).first, b.rootNode()->at(i).first);
        });
    }
};

}  // namespace qzrt
