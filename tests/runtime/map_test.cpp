// Maps: key search, put, removal, construction, restriction, equality, and
// differential runs against std::map.
#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "seq_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

using IntMap = _eMap<int, Str>;
using StrMap = _eMap<Str, int>;
using Range = _ePair<int, int>;

std::map<int, std::wstring> contents(const IntMap& m) {
    std::map<int, std::wstring> out;
    for (int i = 0; i < m.size(); ++i) {
        const auto p = m.pairAt(i);
        out[p.first] = W(p.second);
    }
    return out;
}

IntMap mapOf(std::initializer_list<std::pair<int, const wchar_t*>> pairs) {
    IntMap m;
    for (const auto& p : pairs) m.put(p.first, S(p.second));
    return m;
}

}  // namespace

TEST(MapSearch, EmptyMap) {
    IntMap m;
    EXPECT_EQ(m.keyRange(1), Range(0, 0));
    EXPECT_EQ(m.findKey(1), Range(0, 0));
    EXPECT_FALSE(m.containsKey(1));
    m.removeKey(1);
    EXPECT_TRUE(m.sameRoot(IntMap()));
    EXPECT_TRUE(IntMap::remove(m, 1).sameRoot(m));
    EXPECT_TRUE(IntMap::domain(m).sameRoot(_eSet<int>()));
    EXPECT_TRUE(IntMap::range(m).sameRoot(_eSet<Str>()));
    EXPECT_THROW(m.at(1), _xNoChoice);
    EXPECT_THROW(m.valueRef(1), _xNoChoice);
}

TEST(MapSearch, StringKeysOrderAndAreFoundByValue) {
    StrMap m;
    const Str b = S(L"b");
    m.put(b, 3);
    m.put(S(L"ab"), 2);
    m.put(S(L"a"), 1);
    EXPECT_EQ(W(m.pairAt(0).first), L"a");
    EXPECT_EQ(W(m.pairAt(1).first), L"ab");
    EXPECT_EQ(W(m.pairAt(2).first), L"b");
    EXPECT_EQ(m.at(b), 3);
    EXPECT_EQ(m.at(S(L"b")), 3);
    EXPECT_EQ(m.findKey(S(L"aa")), Range(1, 1));
    EXPECT_EQ(m.keyRange(S(L"ab")), Range(1, 2));
    EXPECT_TRUE(m.containsKey(S(L"ab")));
    EXPECT_FALSE(m.containsKey(S(L"")));
}

TEST(MapEdit, PutReplacesOnlyTheValueAndLeavesOtherHolders) {
    IntMap m;
    const IntMap empty;
    m.put(5, S(L"five"));
    EXPECT_FALSE(m.sameRoot(empty));
    EXPECT_EQ(m.size(), 1);

    StrMap sm;
    const Str key = S(L"key");
    sm.put(key, 1);
    const StrMap shared = sm;
    sm.put(S(L"key"), 2);  // an equal key object: the stored key stays
    EXPECT_EQ(sm.size(), 1);
    EXPECT_TRUE(sm.pairAt(0).first.sameRoot(key));
    EXPECT_EQ(sm.at(key), 2);
    EXPECT_EQ(shared.at(key), 1);

    *sm.valueRef(key) = 9;
    EXPECT_EQ(sm.at(key), 9);
    EXPECT_EQ(shared.at(key), 1);

    // valueRef of a counted value: the stored slot, written through the traits.
    IntMap strings = mapOf({{1, L"one"}});
    const IntMap before = strings;
    auto* slot = strings.valueRef(1);
    const Str fresh = S(L"uno");
    _eElementTraits<Str>::store(*slot, _eElementTraits<Str>::view(fresh));
    EXPECT_EQ(W(strings.at(1)), L"uno");
    EXPECT_EQ(W(before.at(1)), L"one");

    EXPECT_EQ(contents(IntMap::put1(before, 2, S(L"two"))), (std::map<int, std::wstring>{{1, L"one"}, {2, L"two"}}));
    EXPECT_EQ(contents(IntMap::put1(before, _ePair<int, Str>(1, S(L"x")))), (std::map<int, std::wstring>{{1, L"x"}}));
    EXPECT_EQ(contents(before), (std::map<int, std::wstring>{{1, L"one"}}));
    EXPECT_EQ(W(IntMap::single(4, S(L"four")).at(4)), L"four");
}

TEST(MapBuild, FromKeysAndValuesKeepsTheLastValue) {
    const _eSeq<int> ks = _eSeq<int>::append3(_eSeq<int>(), 3, 1, 3);
    const _eSeq<Str> vs = _eSeq<Str>::append3(_eSeq<Str>(), S(L"x"), S(L"y"), S(L"z"));
    EXPECT_EQ(contents(IntMap::fromKeysAndValues(ks, vs)), (std::map<int, std::wstring>{{1, L"y"}, {3, L"z"}}));
    EXPECT_THROW(IntMap::fromKeysAndValues(ks, vs.take(2)), _xNoChoice);

    using P = _ePair<int, Str>;
    const _eSeq<P> pairs = _eSeq<P>::append3(_eSeq<P>(), P(2, S(L"b")), P(1, S(L"a")), P(2, S(L"b")));
    const IntMap m = IntMap::fromPairs(pairs);
    EXPECT_EQ(contents(m), (std::map<int, std::wstring>{{1, L"a"}, {2, L"b"}}));
    EXPECT_TRUE(IntMap::add(m, P(1, S(L"a"))).sameRoot(m));
    EXPECT_EQ(IntMap::add(m, P(0, S(L"z"))).size(), 3);
    EXPECT_EQ(m.size(), 2);
    // A present key with another value would give one key two pairs.
    EXPECT_THROW(IntMap::add(m, P(1, S(L"other"))), _xNoChoice);
    EXPECT_THROW(IntMap::fromPairs(_eSeq<P>::append2(_eSeq<P>(), P(1, S(L"a")), P(1, S(L"b")))), _xNoChoice);
    EXPECT_EQ(contents(m), (std::map<int, std::wstring>{{1, L"a"}, {2, L"b"}}));
}

TEST(MapEdit, RemovingTheLastPair) {
    IntMap m = mapOf({{1, L"a"}});
    m.removeKey(1);
    EXPECT_EQ(m.size(), 0);
    EXPECT_FALSE(m.sameRoot(IntMap()));  // a private empty leaf
    EXPECT_EQ(m, IntMap());

    const IntMap n = mapOf({{1, L"a"}, {2, L"b"}});
    EXPECT_EQ(contents(IntMap::remove(n, 1)), (std::map<int, std::wstring>{{2, L"b"}}));
    EXPECT_EQ(n.size(), 2);
    IntMap big;
    for (int i = 0; i < 100; ++i) big.put(i, S(L"v"));
    for (int i = 0; i < 99; ++i) big.removeKey(i);
    EXPECT_TRUE(valid(big));
    EXPECT_EQ(shapeOf(big.rootNode()), "1");  // normalised to a leaf
}

TEST(MapCombine, OverrideRestrictRemoveKeysDomainRange) {
    const IntMap a = mapOf({{1, L"a"}, {2, L"b"}});
    const IntMap b = mapOf({{2, L"B"}, {3, L"C"}});
    const IntMap empty;
    EXPECT_TRUE(IntMap::override(a, empty).sameRoot(a));
    EXPECT_TRUE(IntMap::override(empty, b).sameRoot(b));
    EXPECT_EQ(contents(IntMap::override(a, b)),
              (std::map<int, std::wstring>{{1, L"a"}, {2, L"B"}, {3, L"C"}}));

    _eSet<int> keys;
    keys.insert(2);
    keys.insert(7);
    EXPECT_EQ(contents(IntMap::restrictTo(a, keys)), (std::map<int, std::wstring>{{2, L"b"}}));
    EXPECT_EQ(contents(IntMap::removeKeys(a, keys)), (std::map<int, std::wstring>{{1, L"a"}}));
    EXPECT_TRUE(IntMap::restrictTo(a, _eSet<int>()).sameRoot(empty));
    EXPECT_TRUE(IntMap::removeKeys(a, _eSet<int>()).sameRoot(a));

    const IntMap dup = mapOf({{1, L"x"}, {2, L"y"}, {3, L"x"}});
    EXPECT_EQ(V(IntMap::domain(dup)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(IntMap::range(dup).size(), 2);
    const _eSeq<Str> vals = IntMap::values(dup);
    EXPECT_EQ(W(vals.at(0)), L"x");
    EXPECT_EQ(W(vals.at(1)), L"y");
    EXPECT_EQ(W(vals.at(2)), L"x");
}

TEST(MapCompare, Equality) {
    const IntMap a = mapOf({{1, L"a"}, {2, L"b"}});
    EXPECT_EQ(a, a);
    EXPECT_EQ(a, mapOf({{2, L"b"}, {1, L"a"}}));
    EXPECT_NE(a, mapOf({{1, L"a"}}));
    EXPECT_NE(a, mapOf({{1, L"a"}, {2, L"c"}}));
    EXPECT_NE(a, mapOf({{1, L"a"}, {3, L"b"}}));

    // Maps as values of maps compare by map equality; maps order by count,
    // then last key, then first key.
    using Nested = _eMap<Str, IntMap>;
    Nested n1;
    n1.put(S(L"f"), a);
    Nested n2;
    n2.put(S(L"f"), mapOf({{2, L"b"}, {1, L"a"}}));
    EXPECT_EQ(n1, n2);
    using O = _eNaturalOrder<IntMap>;
    EXPECT_EQ(O::compare(mapOf({{1, L"p"}, {5, L"q"}, {9, L"r"}}), mapOf({{1, L"x"}, {6, L"y"}, {9, L"z"}})),
              _eRankSame);
    EXPECT_EQ(O::compare(mapOf({{1, L"p"}, {9, L"q"}}), mapOf({{2, L"p"}, {9, L"q"}})), _eRankLess);
}

TEST(MapDifferential, RandomOperationsMatchStdMap) {
    std::mt19937 rng(2024);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    _eMap<Str, int> m;
    std::map<std::wstring, int> ref;
    auto key = [&] { return L"k" + std::to_wstring(pick(0, 2000)); };
    for (int step = 0; step < 3000; ++step) {
        const _eMap<Str, int> before = m;
        const auto refBefore = ref;
        switch (pick(0, 4)) {
            case 0:
            case 1: {
                const std::wstring k = key();
                const int v = pick(0, 100);
                m.put(S(k), v);
                ref[k] = v;
                break;
            }
            case 2: {
                const std::wstring k = key();
                m.removeKey(S(k));
                ref.erase(k);
                break;
            }
            case 3: {
                const std::wstring k = key();
                const int v = pick(0, 100);
                m = _eMap<Str, int>::put1(m, S(k), v);
                ref[k] = v;
                break;
            }
            case 4: {
                const std::wstring k = key();
                const auto it = ref.find(k);
                ASSERT_EQ(m.containsKey(S(k)), it != ref.end());
                if (it != ref.end()) {
                    ASSERT_EQ(m.at(S(k)), it->second);
                }
                break;
            }
        }
        ASSERT_TRUE(valid(m)) << "step " << step;
        ASSERT_EQ(m.size(), static_cast<int>(ref.size()));
        if (step % 100 == 0) {
            int i = 0;
            for (const auto& kv : ref) {
                const auto p = m.pairAt(i++);
                ASSERT_EQ(W(p.first), kv.first);
                ASSERT_EQ(p.second, kv.second);
            }
            ASSERT_EQ(static_cast<int>(refBefore.size()), before.size());
        }
    }
}

TEST(MapFaults, FailedAllocationsLeaveOperandsAndLeakNothing) {
    const IntMap warm;
    const _eSet<int> warmKeys;
    const _eSet<Str> warmValues;
    IntMap base;
    for (int i = 0; i < 300; i += 2) base.put(i, S(L"v"));
    const IntMap copy = base;
    AllocBalanceCheck balance;
    auto intact = [&] {
        ASSERT_TRUE(valid(base));
        ASSERT_EQ(base.size(), 150);
        ASSERT_TRUE(base.sameRoot(copy));
    };
    forEachAllocationFailure([&] { IntMap::put1(base, 101, S(L"new")); }, intact);
    forEachAllocationFailure([&] { IntMap::put1(base, 100, S(L"new")); }, intact);
    forEachAllocationFailure([&] { IntMap::remove(base, 100); }, intact);
    forEachAllocationFailure([&] { IntMap::domain(base); }, intact);
    forEachAllocationFailure([&] { IntMap::range(base); }, intact);
    forEachAllocationFailure([&] { IntMap::override(base, IntMap::single(1, S(L"x"))); }, intact);
    forEachAllocationFailure([&] {
        IntMap m = base;
        try {
            m.put(51, S(L"x"));
        } catch (...) {
            EXPECT_TRUE(valid(m));
            throw;
        }
    }, intact);
}

namespace {
// Keys that the natural order ranks all equal, told apart by equals.
class FlatKey : public _eAny, public LiveObject {
public:
    QZRT_ALLOCATED_CLASS(FlatKey)
    explicit FlatKey(int v) : value(v) {}
    _eAnyBase* clone() const override { return new FlatKey(*this); }
    const std::type_info& typeId() const override { return typeid(FlatKey); }
    bool equals(const _eAnyBase* other) const override { return value == static_cast<const FlatKey*>(other)->value; }
    int compare(const _eAnyBase*) const override { return _eRankSame; }
    int value;
};
}  // namespace

TEST(MapSearch, HandleKeysRankedEqualStandSideBySide) {
    LiveObjectCheck live;
    {
        using H = _eHndl<FlatKey>;
        _eMap<H, int> m;
        for (int i = 0; i < 40; ++i) m.put(H(new FlatKey(i)), i);
        m.put(H(), -1);
        ASSERT_EQ(m.size(), 41);
        EXPECT_TRUE(m.pairAt(0).first.isNull());  // a null key orders first
        EXPECT_EQ(m.keyRange(H(new FlatKey(99))), Range(1, 41));
        EXPECT_EQ(m.findKey(H(new FlatKey(17))), Range(18, 41));
        EXPECT_EQ(m.findKey(H(new FlatKey(99))), Range(41, 41));
        EXPECT_EQ(m.at(H(new FlatKey(25))), 25);
        m.put(H(new FlatKey(25)), 250);  // replaces in place
        EXPECT_EQ(m.size(), 41);
        EXPECT_EQ(m.pairAt(26).second, 250);
        m.removeKey(H(new FlatKey(0)));
        EXPECT_FALSE(m.containsKey(H(new FlatKey(0))));
        EXPECT_EQ(m.at(H()), -1);
        EXPECT_TRUE(valid(m));
    }
}

namespace {
// Keys ranked by value / 3 and told apart by value.
class CoarseKey : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(CoarseKey)
    explicit CoarseKey(int v) : value(v) {}
    _eAnyBase* clone() const override { return new CoarseKey(*this); }
    const std::type_info& typeId() const override { return typeid(CoarseKey); }
    bool equals(const _eAnyBase* other) const override { return value == static_cast<const CoarseKey*>(other)->value; }
    int compare(const _eAnyBase* other) const override {
        const int a = value / 3;
        const int b = static_cast<const CoarseKey*>(other)->value / 3;
        return a < b ? _eRankLess : (a == b ? _eRankSame : _eRankGreater);
    }
    int value;
};
}  // namespace

// override, restrictTo and removeKeys give what putting, or keeping, one pair
// at a time gives, also where different keys rank equal.
TEST(MapCombine, MergesMatchOnePairAtATime) {
    using H = _eHndl<CoarseKey>;
    using M = _eMap<H, int>;
    std::mt19937 rng(41);
    auto dump = [](const M& m) {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < m.size(); ++i) out.emplace_back(m.pairAt(i).first->value, m.pairAt(i).second);
        return out;
    };
    for (int round = 0; round < 60; ++round) {
        M a;
        M b;
        _eSet<H> keys;
        for (int i = 0, n = static_cast<int>(rng() % 100); i < n; ++i)
            a.put(H(new CoarseKey(static_cast<int>(rng() % 120))), static_cast<int>(rng() % 1000));
        for (int i = 0, n = static_cast<int>(rng() % 100); i < n; ++i)
            b.put(H(new CoarseKey(static_cast<int>(rng() % 120))), static_cast<int>(rng() % 1000));
        for (int i = 0, n = static_cast<int>(rng() % 60); i < n; ++i)
            keys.insert(H(new CoarseKey(static_cast<int>(rng() % 120))));

        M put = a;
        for (int i = 0; i < b.size(); ++i) put.put(b.pairAt(i));
        M kept;
        M dropped;
        for (int i = 0; i < a.size(); ++i) {
            const auto r = keys.find(a.pairAt(i).first);
            (r.first != r.second ? kept : dropped).put(a.pairAt(i));
        }
        const M o = M::override(a, b);
        ASSERT_EQ(dump(o), dump(put)) << "round " << round;
        ASSERT_TRUE(valid(o));
        ASSERT_EQ(dump(M::restrictTo(a, keys)), dump(kept)) << "round " << round;
        ASSERT_EQ(dump(M::removeKeys(a, keys)), dump(dropped)) << "round " << round;
    }
}

namespace {

// An enumeration, ordered by its ordinal as a signed value.
enum class Ordinal : int {};

// Keys made from numbers so that every key type orders as the numbers do:
// the enumeration's ordinals run from below zero to above it, the
// characters' codes across 0x80000000, which a character orders as an
// unsigned value.
int keyOf(int n, int) { return n; }
Str keyOf(int n, Str) {
    std::wstring w = std::to_wstring(n);
    return S(std::wstring(6 - w.size(), L'0') + w);
}
Ordinal keyOf(int n, Ordinal) { return static_cast<Ordinal>(n - 10000); }
wchar_t keyOf(int n, wchar_t) { return static_cast<wchar_t>(0x7fffd000u + static_cast<unsigned>(n)); }

// Rounds of puts, removals, value writes, cuts and joins of the pair
// sequence, and merges, each followed by the tree checker (which compares
// what the branches keep of their children's first keys with the leaves) and
// a search for every key present and for absent ones, against std::map.
template <class K>
void keyRounds(unsigned seed) {
    using M = _eMap<K, int>;
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto key = [](int n) { return keyOf(n, K()); };
    M m;
    std::map<int, int> ref;
    for (int round = 0; round < 120; ++round) {
        const int op = pick(0, 6);
        switch (op) {
            case 0:  // puts, often of keys below all others
                for (int i = pick(1, 300); i > 0; --i) {
                    const int k = pick(0, 1) ? pick(0, 20000) : pick(0, 200);
                    m.put(key(k), k + round);
                    ref[k] = k + round;
                }
                break;
            case 1:  // removals, often of the first keys
                for (int i = pick(1, 80); i > 0; --i) {
                    const int k = pick(0, 1) && !ref.empty() ? ref.begin()->first : pick(0, 20000);
                    m.removeKey(key(k));
                    ref.erase(k);
                }
                break;
            case 2:  // value writes in place leave the keys alone
                for (auto& kv : ref) {
                    if (pick(0, 3) != 0) continue;
                    kv.second = -kv.second;
                    *m.valueRef(key(kv.first)) = kv.second;
                }
                break;
            case 3: {  // a slice out of the middle
                const int n = m.size();
                const int a = pick(0, n);
                const int b = pick(a, n);
                if (b - a < 20) break;
                m = M(m.asSeq().drop(a).take(b - a).rootHandle());
                auto it = ref.begin();
                std::advance(it, a);
                ref.erase(ref.begin(), it);
                it = ref.begin();
                std::advance(it, b - a);
                ref.erase(it, ref.end());
                break;
            }
            case 4: {  // cut apart and joined again, with new keys beyond the end
                const int n = m.size();
                const int a = pick(0, n);
                M tail;
                const int top = ref.empty() ? 0 : ref.rbegin()->first + 1;
                const int added = pick(0, 200);
                for (int k = top; k < top + added; ++k) {
                    tail.put(key(k), k);
                    ref[k] = k;
                }
                const auto s = m.asSeq();
                m = M(s.take(a).concat(s.drop(a)).concat(tail.asSeq()).rootHandle());
                break;
            }
            case 5: {  // merged with another map
                M other;
                for (int i = pick(0, 400); i > 0; --i) {
                    const int k = pick(0, 20000);
                    other.put(key(k), 7);
                    ref[k] = 7;
                }
                m = M::override(m, other);
                break;
            }
            case 6: {  // a copy shares the tree while the original is edited
                const M copy = m;
                const auto refCopy = ref;
                for (int i = 0; i < 40; ++i) {
                    const int k = pick(0, 20000);
                    m.put(key(k), 1);
                    ref[k] = 1;
                }
                ASSERT_TRUE(valid(copy)) << "round " << round;
                ASSERT_EQ(copy.size(), static_cast<int>(refCopy.size())) << "round " << round;
                for (const auto& kv : refCopy) ASSERT_EQ(copy.at(key(kv.first)), kv.second) << "round " << round;
                break;
            }
        }
        ASSERT_TRUE(valid(m)) << "round " << round << " op " << op;
        ASSERT_EQ(m.size(), static_cast<int>(ref.size())) << "round " << round;
        int pos = 0;
        for (const auto& kv : ref) {
            ASSERT_EQ(m.findKey(key(kv.first)), Range(pos, pos + 1)) << "round " << round << " key " << kv.first;
            ASSERT_EQ(m.at(key(kv.first)), kv.second) << "round " << round;
            ++pos;
        }
        for (int i = 0; i < 30; ++i) {
            const int k = pick(-5, 20500);
            const auto lb = ref.lower_bound(k);
            const int at = static_cast<int>(std::distance(ref.begin(), lb));
            const bool present = lb != ref.end() && lb->first == k;
            ASSERT_EQ(m.containsKey(key(k)), present) << "round " << round << " key " << k;
            ASSERT_EQ(m.keyRange(key(k)), Range(at, present ? at + 1 : at)) << "round " << round << " key " << k;
        }
    }
}

}  // namespace

TEST(MapDifferential, KeySearchHoldsThroughEditsCutsJoinsAndMerges) {
    keyRounds<int>(11);
    keyRounds<Str>(12);
    keyRounds<Ordinal>(13);
    keyRounds<wchar_t>(14);
}

namespace {

// Keys ranked by value / 40 and told apart by value: runs of keys ranked
// equal that reach across leaves.
class GroupKey : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(GroupKey)
    explicit GroupKey(int v) : value(v) {}
    _eAnyBase* clone() const override { return new GroupKey(*this); }
    const std::type_info& typeId() const override { return typeid(GroupKey); }
    bool equals(const _eAnyBase* other) const override { return value == static_cast<const GroupKey*>(other)->value; }
    int compare(const _eAnyBase* other) const override {
        const int a = value / 40;
        const int b = static_cast<const GroupKey*>(other)->value / 40;
        return a < b ? _eRankLess : (a == b ? _eRankSame : _eRankGreater);
    }
    int value;
};

int numberOf(int k) { return k; }
int numberOf(const Str& k) { return std::stoi(W(k)); }
int numberOf(const _eHndl<GroupKey>& k) { return k->value; }
_eHndl<GroupKey> keyOf(int n, _eHndl<GroupKey>) { return _eHndl<GroupKey>(new GroupKey(n)); }
// The rank of a key number as the key type orders it.
int rankOf(int n, int) { return n; }
int rankOf(int n, Str) { return n; }
int rankOf(int n, _eHndl<GroupKey>) { return n / 40; }

// Puts the keys one by one and, beside them, inserts the same pairs by
// position into a sequence (a new key goes after the keys ranked equal to
// it): after every put the map's tree has the sequence's shape, the checker
// passes, and the pairs agree.  Copies of both taken on the way share their
// subtrees with the trees edited afterwards and must not change.
template <class K>
void putsFollowPositionalShapes(const std::vector<int>& keys) {
    using M = _eMap<K, int>;
    using P = _ePair<K, int>;
    M m;
    _eSeq<P> seq;
    std::vector<std::pair<int, int>> ref;  // (key number, value) in map order
    std::vector<std::pair<M, std::vector<std::pair<int, int>>>> copies;
    auto dump = [](const _eCollection<P>& c) {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < c.size(); ++i) {
            const P p = c.rootNode()->at(i);
            out.emplace_back(numberOf(p.first), p.second);
        }
        return out;
    };
    for (std::size_t step = 0; step < keys.size(); ++step) {
        const int n = keys[step];
        const int v = static_cast<int>(step);
        const auto same = std::find_if(ref.begin(), ref.end(), [&](const auto& e) { return e.first == n; });
        m.put(keyOf(n, K()), v);
        if (same != ref.end()) {
            same->second = v;
            seq.elementRef(static_cast<int>(same - ref.begin()))->second = v;
        } else {
            const auto at = std::find_if(ref.begin(), ref.end(),
                                         [&](const auto& e) { return rankOf(e.first, K()) > rankOf(n, K()); });
            seq.insert(static_cast<int>(at - ref.begin()), P(keyOf(n, K()), v));
            ref.insert(at, {n, v});
        }
        ASSERT_EQ(shapeOf(m.rootNode()), shapeOf(seq.rootNode())) << "step " << step;
        if (step % 11 == 0) {
            ASSERT_TRUE(valid(m)) << "step " << step;
        }
        if (step % 97 == 0 || step + 1 == keys.size()) {
            ASSERT_EQ(dump(m), ref) << "step " << step;
            copies.emplace_back(m, ref);
        }
    }
    for (const auto& c : copies) {
        ASSERT_TRUE(valid(c.first));
        ASSERT_EQ(dump(c.first), c.second);
    }
}

std::vector<int> keySequence(int kind, int n, std::mt19937& rng) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
        switch (kind) {
            case 0: out.push_back(static_cast<int>(rng() % 100000)); break;  // random
            case 1: out.push_back(n - i); break;                               // descending
            case 2: out.push_back(i); break;                                   // ascending
            case 3: out.push_back(static_cast<int>(rng() % 600)); break;       // many present keys
            default: out.push_back(i % 2 ? 50000 + i : 50000 - i); break;     // outward from the middle
        }
    }
    return out;
}

}  // namespace

TEST(MapEdit, PutsGiveTheShapesOfPositionalInsertion) {
    std::mt19937 rng(5);
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(kind);
        putsFollowPositionalShapes<int>(keySequence(kind, 5000, rng));
        putsFollowPositionalShapes<Str>(keySequence(kind, 1200, rng));
        putsFollowPositionalShapes<_eHndl<GroupKey>>(keySequence(kind, 1000, rng));
    }
}

// A put of a new key into a tree whose path is full at every level (grown by
// appends), once with each of its allocations failing: the map keeps its
// pairs and its shape, a copy sharing its nodes is untouched, nothing leaks.
// The value's object is held locked, so that its copy is a clone, which may
// fail too.
TEST(MapFaults, FailedPutsAlongFullPathsLeaveTheMapAsItWas) {
    const IntMap warm;
    const Str warmText = S(L"w");
    AllocBalanceCheck balance;
    for (const bool shared : {false, true}) {
        for (const int key : {10001, 1, 19999, 20001, -1}) {
            SCOPED_TRACE(std::to_string(key) + (shared ? " shared" : " alone"));
            IntMap m;
            for (int i = 0; i < 20000; i += 2) m.put(i, S(L"v"));
            const IntMap copy = shared ? m : IntMap();
            const std::string shape = shapeOf(m.rootNode());
            const std::map<int, std::wstring> before = contents(m);
            Str value = S(L"new");
            value.rootNode()->lock();
            const unsigned long failures = forEachAllocationFailure([&] { m.put(key, value); }, [&] {
                ASSERT_TRUE(valid(m));
                ASSERT_EQ(shapeOf(m.rootNode()), shape);
                ASSERT_EQ(contents(m), before);
            });
            value.rootNode()->unlock();
            EXPECT_GE(failures, 1u);
            std::map<int, std::wstring> after = before;
            after[key] = L"new";
            EXPECT_EQ(contents(m), after);
            EXPECT_TRUE(valid(m));
            if (shared) {
                EXPECT_TRUE(valid(copy));
                EXPECT_EQ(contents(copy), before);
            }
        }
    }
}

// A tree of pairs whose key repeats (as an upgrade may read one from an old
// file before it merges the repeats): the search reads the whole run of the
// key back from where its descent ended, across leaves and branches, and a
// put writes the first pair of the run.
TEST(MapSearch, RepeatedKeysAreFoundFromTheFirstOfTheirRun) {
    using M = _eMap<int, int>;
    using P = _ePair<int, int>;
    for (const int offset : {0, 5, 31, 32, 100, 500}) {
        for (const int run : {1, 31, 33, 70, 600}) {
            SCOPED_TRACE(std::to_string(offset) + " " + std::to_string(run));
            _eSeq<P> seq;
            for (int i = 0; i < offset; ++i) seq.append(P(i, -1));
            for (int i = 0; i < run; ++i) seq.append(P(1000, i));
            for (int i = 0; i < 50; ++i) seq.append(P(1001 + i, -1));
            M m(seq.rootHandle());
            EXPECT_EQ(m.keyRange(1000), Range(offset, offset + run));
            EXPECT_EQ(m.findKey(1000), Range(offset, offset + run));
            EXPECT_EQ(m.keyRange(999), Range(offset, offset));
            EXPECT_EQ(m.keyRange(offset - 1), offset > 0 ? Range(offset - 1, offset) : Range(0, 0));
            EXPECT_EQ(m.at(1000), 0);
            EXPECT_TRUE(m.containsKey(1000));
            m.put(1000, 77);
            EXPECT_EQ(m.pairAt(offset).second, 77);
            EXPECT_EQ(m.pairAt(offset + run - 1).second, run == 1 ? 77 : run - 1);
            EXPECT_EQ(m.size(), offset + run + 50);
            _eSet<int> keys(_eSeq<int>().rootHandle());
            for (int i = 0; i < m.size(); ++i) keys = _eSet<int>(_eSeq<int>::append1(keys.asSeq(), m.pairAt(i).first).rootHandle());
            EXPECT_EQ(keys.equalRange(1000), Range(offset, offset + run));
            EXPECT_EQ(keys.find(1000), Range(offset, offset + run));
        }
    }
}
