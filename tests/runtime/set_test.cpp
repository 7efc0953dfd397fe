// Sets: search, insertion, sharing, set algebra, and differential runs
// against std::set.
#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "seq_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

using IntSet = _eSet<int>;
using StrSet = _eSet<Str>;

// Inserting one value at a time lets the list be unsorted and hold duplicates: {5, 3, 9, 3, 1}
// ends as 1, 3, 5, 9.
IntSet setOf(std::initializer_list<int> xs) {
    IntSet s;
    for (int x : xs) s.insert(x);
    return s;
}

// A std::set iterates in ascending order, so the result can be compared directly with V of a
// runtime set.
std::vector<int> sorted(const std::set<int>& s) { return std::vector<int>(s.begin(), s.end()); }

// Objects that the natural order ranks all equal, told apart by equals.
class Flat : public _eAny, public LiveObject {
public:
    QZRT_ALLOCATED_CLASS(Flat)
    explicit Flat(int v) : value(v) {}
    _eAnyBase* clone() const override { return new Flat(*this); }
    const std::type_info& typeId() const override { return typeid(Flat); }
    // The cast is unchecked, so the argument has to be another Flat.
    bool equals(const _eAnyBase* other) const override { return value == static_cast<const Flat*>(other)->value; }
    // Ranking ignores the argument, so order alone can never tell two elements apart and a search
    // has to fall back on equals.
    int compare(const _eAnyBase*) const override { return _eRankSame; }
    int value;
};
using FlatSet = _eSet<_eHndl<Flat>>;
_eHndl<Flat> flat(int v) { return _eHndl<Flat>(new Flat(v)); }

}  // namespace

TEST(SetSearch, FindOnEmptyAndAbsentPositions) {
    const IntSet empty;
    // The pair is a half-open index range. Equal bounds mean the element is absent, and they give
    // the position where it would be inserted.
    EXPECT_EQ(empty.find(3), (_ePair<int, int>(0, 0)));
    const IntSet s = setOf({10, 20, 30});
    EXPECT_EQ(s.find(20), (_ePair<int, int>(1, 2)));
    // 25 belongs between 20 at index 1 and 30 at index 2, so both bounds are 2.
    EXPECT_EQ(s.find(25), (_ePair<int, int>(2, 2)));
    EXPECT_EQ(s.find(5), (_ePair<int, int>(0, 0)));
    EXPECT_EQ(s.find(35), (_ePair<int, int>(3, 3)));
    EXPECT_EQ(V(setOf({5, 3, 9, 3, 1})), (std::vector<int>{1, 3, 5, 9}));
}

TEST(SetSearch, ElementsRankedEqualButDifferentStaySideBySide) {
    // Declared outside the inner block so that the set and its handles are destroyed before this
    // object is.
    LiveObjectCheck live;
    {
        FlatSet s;
        s.insert(flat(1));
        s.insert(flat(2));
        s.insert(flat(1));  // present: nothing happens
        ASSERT_EQ(s.size(), 2);
        EXPECT_EQ(s.at(0)->value, 1);
        EXPECT_EQ(s.at(1)->value, 2);
        // equalRange goes by rank alone: 9 ranks with both 1 and 2, so the range covers them
        // although 9 itself is not in the set.
        EXPECT_EQ(s.equalRange(flat(9)), (_ePair<int, int>(0, 2)));
        // find narrows the run of equally ranked elements to the one that equals calls the same.
        EXPECT_EQ(s.find(flat(2)), (_ePair<int, int>(1, 2)));
        // For an absent element the empty range stands at the end of the run, which is where the
        // insertion of 3 below puts its element.
        EXPECT_EQ(s.find(flat(9)), (_ePair<int, int>(2, 2)));
        s.insert(flat(3));  // goes after those already there
        EXPECT_EQ(s.at(2)->value, 3);
        // The static remove returns a new set and leaves s with its three elements, so the null
        // handle below is added as a fourth.
        EXPECT_EQ(FlatSet::remove(s, flat(2)).size(), 2);
        // Null handles order first.
        s.insert(_eHndl<Flat>());
        EXPECT_TRUE(s.at(0).isNull());
    }
}

TEST(SetEdit, PresentElementsCopyNothingAndArgumentsStay) {
    const IntSet s = setOf({1, 2, 3});
    const IntSet same = s;
    // The copy shares its root with s, so an insertion that unshared before looking for the
    // element would fail the sameRoot check below.
    IntSet grow = s;
    grow.insert(2);
    EXPECT_TRUE(grow.sameRoot(s));  // a shared root was not unshared
    EXPECT_TRUE(IntSet::add(s, 3).sameRoot(s));
    EXPECT_TRUE(IntSet::remove(s, 7).sameRoot(s));

    // 9 is given twice and 2 is already present, so only 0 and 9 are added and three elements
    // become five.
    const IntSet added = IntSet::add4(s, 9, 0, 9, 2);
    EXPECT_EQ(V(added), (std::vector<int>{0, 1, 2, 3, 9}));
    EXPECT_EQ(V(IntSet::remove(s, 2)), (std::vector<int>{1, 3}));
    // The static edits above all started from s, so any write into a shared node would show up
    // here.
    EXPECT_EQ(V(s), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(V(IntSet::add2(s, 4, 5)), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(IntSet::add3(s, 4, 5, 6).size(), 6);
    // The arguments come in descending order, so a first element of 1 shows that they were sorted
    // in rather than appended.
    EXPECT_EQ(IntSet::add8(IntSet(), 8, 7, 6, 5, 4, 3, 2, 1).first(), 1);
    EXPECT_EQ(IntSet::add16(IntSet(), 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1).last(), 16);
    EXPECT_EQ(same, s);
}

TEST(SetAlgebra, SharingRules) {
    const IntSet a = setOf({1, 2, 3});
    const IntSet b = setOf({3, 4, 5});
    const IntSet empty;
    // sameRoot tests identity, not equality: it passes only if the result holds the very root of
    // the operand, not a rebuilt tree with the same elements.
    EXPECT_TRUE(IntSet::unite(a, empty).sameRoot(a));
    EXPECT_TRUE(IntSet::unite(empty, b).sameRoot(b));
    EXPECT_TRUE(IntSet::intersect(a, empty).sameRoot(empty));
    EXPECT_TRUE(IntSet::intersect(empty, a).sameRoot(empty));
    // Disjoint operands that both have elements must still give the root a default-constructed set
    // has, not a private empty tree.
    EXPECT_TRUE(IntSet::intersect(a, setOf({7})).sameRoot(empty));
    EXPECT_TRUE(IntSet::difference(a, empty).sameRoot(a));
    // Every element of the smaller operand present: the larger one's root.
    EXPECT_TRUE(IntSet::unite(setOf({2}), a).sameRoot(a));

    EXPECT_EQ(V(IntSet::unite(a, b)), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(V(IntSet::intersect(a, b)), std::vector<int>{3});
    EXPECT_EQ(V(IntSet::difference(a, b)), (std::vector<int>{1, 2}));

    IntSet c;
    // Uniting into an empty set takes over the root of a. The second union then starts from shared
    // nodes, so it has to copy before it writes, and the last check on a would catch it if it did
    // not.
    c.uniteInPlace(a);
    EXPECT_TRUE(c.sameRoot(a));
    c.uniteInPlace(b);
    EXPECT_EQ(V(c), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(V(a), (std::vector<int>{1, 2, 3}));

    // The three sets hold seven elements in all, with 3 in two of them, so the union has six.
    _eSeq<IntSet> sets = _eSeq<IntSet>::append3(_eSeq<IntSet>(), a, b, setOf({0}));
    EXPECT_EQ(V(IntSet::uniteAll(sets)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(IntSet::uniteAll(_eSeq<IntSet>()).sameRoot(empty));
}

TEST(SetCompare, EqualityAndToSet) {
    const IntSet a = setOf({1, 2, 3});
    EXPECT_EQ(a, a);
    EXPECT_EQ(a, setOf({3, 2, 1}));
    EXPECT_NE(a, setOf({1, 2}));
    // Same count and same first elements, so only comparing the last element can tell the two
    // apart.
    EXPECT_NE(a, setOf({1, 2, 4}));
    IntSet privateEmpty = setOf({1});
    // A set emptied by removal has to equal a default-constructed one, whether or not the two
    // share a root.
    privateEmpty = IntSet::remove(privateEmpty, 1);
    EXPECT_EQ(privateEmpty, IntSet());

    // The repeated 5 is dropped and the rest sorted, so four elements become three.
    _eSeq<int> q = _eSeq<int>::append4(_eSeq<int>(), 5, 1, 5, 3);
    EXPECT_EQ(V(q.toSet()), (std::vector<int>{1, 3, 5}));
    EXPECT_TRUE(_eSeq<int>().toSet().sameRoot(IntSet()));

    // The set of the characters of a string, and ranges of characters.
    EXPECT_EQ(S(L"banana").toSet().size(), 3);
    using Range = _ePair<wchar_t, wchar_t>;
    _eSet<Range> r1;
    r1.insert(Range(L'a', L'z'));
    // Pairs order by their first member and '0' comes before 'a', so this range, though inserted
    // second, becomes the first element.
    r1.insert(Range(L'0', L'9'));
    EXPECT_EQ(r1.first().first, L'0');
    EXPECT_EQ(r1, _eSeq<Range>::append2(_eSeq<Range>(), Range(L'a', L'z'), Range(L'0', L'9')).toSet());
}

TEST(SetOrder, SetsRankByCountThenLastThenFirst) {
    auto strs = [](std::initializer_list<const wchar_t*> xs) {
        StrSet s;
        for (const wchar_t* x : xs) s.insert(S(x));
        return s;
    };
    using O = _eNaturalOrder<StrSet>;
    // The count decides before any element is looked at: two elements rank below three even though
    // "x" and "y" come after "a", "b" and "c".
    EXPECT_EQ(O::compare(strs({L"x", L"y"}), strs({L"a", L"b", L"c"})), _eRankLess);
    // Count, last and first element agree. The middle ones, "m" and "q", are not consulted, so two
    // different sets rank the same.
    EXPECT_EQ(O::compare(strs({L"a", L"m", L"z"}), strs({L"a", L"q", L"z"})), _eRankSame);
    // Counts and last elements tie, so the first elements decide and "a" ranks below "b".
    EXPECT_EQ(O::compare(strs({L"a", L"z"}), strs({L"b", L"z"})), _eRankLess);
    EXPECT_EQ(O::compare(strs({}), strs({})), _eRankSame);

    // Sets of sets of strings keep both sets that rank equal.
    _eSet<StrSet> nested;
    nested.insert(strs({L"a", L"m", L"z"}));
    nested.insert(strs({L"a", L"q", L"z"}));
    // Equal to the first set inserted, so it must be recognised inside the run of equally ranked
    // sets and dropped.
    nested.insert(strs({L"a", L"m", L"z"}));
    EXPECT_EQ(nested.size(), 2);
}

TEST(SetDifferential, RandomOperationsMatchStdSet) {
    // The fixed seed repeats the same operations on each run, so a reported step number can be
    // reached again.
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Feeds the same draws to both sets. Draws from 0 to range, both included, may repeat, so the
    // sets can end up with fewer than n elements.
    auto randomSet = [&](int n, int range, IntSet& s, std::set<int>& ref) {
        for (int i = 0; i < n; ++i) {
            const int x = pick(0, range);
            s.insert(x);
            ref.insert(x);
        }
    };
    IntSet s;
    std::set<int> ref;
    for (int step = 0; step < 1500; ++step) {
        // This copy shares nodes with s, so each operation below has to copy what it changes. The
        // comparison at the end of the step fails if a write reaches the copy.
        const IntSet before = s;
        const std::set<int> refBefore = ref;
        switch (pick(0, 6)) {
            case 0:
            case 1: {
                const int x = pick(0, 3000);
                s.insert(x);
                ref.insert(x);
                break;
            }
            case 2: {
                // The condition groups as (ref.empty() || pick(0, 1)), so begin() is read only
                // when there is an element. About half the removals take a random number that may
                // be absent, the others the smallest element, which is present.
                const int x = ref.empty() || pick(0, 1) ? pick(0, 3000) : *ref.begin();
                s = IntSet::remove(s, x);
                ref.erase(x);
                break;
            }
            case 3: {
                IntSet o;
                std::set<int> r;
                randomSet(pick(0, 100), 3000, o, r);
                s = IntSet::unite(s, o);
                ref.insert(r.begin(), r.end());
                break;
            }
            case 4: {
                IntSet o;
                std::set<int> r;
                randomSet(pick(0, 2000), 3000, o, r);
                std::set<int> out;
                // The standard algorithm needs sorted input, which std::set iteration provides,
                // and must not write into its operands, hence the separate out.
                std::set_intersection(ref.begin(), ref.end(), r.begin(), r.end(), std::inserter(out, out.end()));
                // When 50 or fewer elements would remain, the step changes neither set. This keeps
                // one intersection from emptying the set and leaving later steps little to work
                // on.
                if (out.size() > 50) {
                    s = IntSet::intersect(s, o);
                    ref = out;
                }
                break;
            }
            case 5: {
                IntSet o;
                std::set<int> r;
                randomSet(pick(0, 60), 3000, o, r);
                std::set<int> out;
                std::set_difference(ref.begin(), ref.end(), r.begin(), r.end(), std::inserter(out, out.end()));
                s = IntSet::difference(s, o);
                ref = out;
                break;
            }
            case 6: {
                IntSet o;
                std::set<int> r;
                randomSet(pick(0, 100), 3000, o, r);
                s.uniteInPlace(o);
                ref.insert(r.begin(), r.end());
                break;
            }
        }
        ASSERT_TRUE(valid(s)) << "step " << step;
        ASSERT_EQ(s.size(), static_cast<int>(ref.size())) << "step " << step;
        // The full comparison runs on every 25th step only, but the copy taken at the start of the
        // next step is compared in full too, so the contents after a step are still checked one
        // step later, except after the last.
        if (step % 25 == 0) {
            ASSERT_EQ(V(s), sorted(ref)) << "step " << step;
        }
        ASSERT_EQ(V(before), sorted(refBefore)) << "a copy changed at step " << step;
    }
    const int x = *ref.begin();
    EXPECT_NE(s.find(x).first, s.find(x).second);
}

TEST(SetDifferential, StringSetsMatchStdSet) {
    std::mt19937 rng(99);
    StrSet s;
    std::set<std::wstring, std::less<>> ref;
    for (int i = 0; i < 3000; ++i) {
        std::wstring w;
        // Words of 0 to 4 characters over four letters allow 1 + 4 + 16 + 64 + 256 = 341 different
        // strings, so most of the 3000 insertions meet an element already present. The empty
        // string is among them.
        const int len = std::uniform_int_distribution<int>(0, 4)(rng);
        for (int k = 0; k < len; ++k) w.push_back(static_cast<wchar_t>(L'a' + rng() % 4));
        s.insert(S(w));
        ref.insert(w);
    }
    ASSERT_EQ(s.size(), static_cast<int>(ref.size()));
    int i = 0;
    // Walking both by position also checks the order: the runtime set must sort strings as
    // std::wstring does.
    for (const auto& w : ref) ASSERT_EQ(W(s.at(i++)), w);
    EXPECT_TRUE(valid(s));
    EXPECT_EQ(s, StrSet::unite(s, StrSet()));
}

TEST(SetFaults, FailedAllocationsLeaveOperandsAndLeakNothing) {
    // Constructed before the balance check, so that anything a default set allocates once and
    // keeps is not counted as a leak.
    const IntSet warm;
    IntSet a;
    IntSet b;
    // Multiples of 3 up to 357 and of 5 up to 595 share the multiples of 15, so union,
    // intersection and difference each have elements to take and elements to leave.
    for (int i = 0; i < 120; ++i) {
        a.insert(i * 3);
        b.insert(i * 5);
    }
    // These copies hold on to the original roots, so sameRoot can show after each failure that the
    // operand still has the tree it started with.
    const IntSet a0 = a;
    const IntSet b0 = b;
    AllocBalanceCheck balance;
    auto intact = [&] {
        ASSERT_TRUE(a.sameRoot(a0));
        ASSERT_TRUE(b.sameRoot(b0));
        ASSERT_TRUE(valid(a));
        ASSERT_EQ(a.size(), 120);
    };
    // The result is discarded inside the lambda, so a run that succeeds frees its set before the
    // balance is taken.
    forEachAllocationFailure([&] { IntSet::unite(a, b); }, intact);
    forEachAllocationFailure([&] { IntSet::intersect(a, b); }, intact);
    forEachAllocationFailure([&] { IntSet::difference(a, b); }, intact);
    // Neither 1 nor 2 is a multiple of 3, so both really are inserted. The removal below likewise
    // picks 3, which is present.
    forEachAllocationFailure([&] { IntSet::add2(a, 1, 2); }, intact);
    forEachAllocationFailure([&] { IntSet::remove(a, 3); }, intact);
}

namespace {
// Objects ranked by value / 4 and told apart by value: runs of different
// elements that the order ranks equal.
class Coarse : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(Coarse)
    explicit Coarse(int v) : value(v) {}
    _eAnyBase* clone() const override { return new Coarse(*this); }
    const std::type_info& typeId() const override { return typeid(Coarse); }
    bool equals(const _eAnyBase* other) const override { return value == static_cast<const Coarse*>(other)->value; }
    int compare(const _eAnyBase* other) const override {
        // Integer division makes groups of four: 4 to 7 all give 1 and rank the same, while 3
        // gives 0 and ranks below them.
        const int a = value / 4;
        const int b = static_cast<const Coarse*>(other)->value / 4;
        return a < b ? _eRankLess : (a == b ? _eRankSame : _eRankGreater);
    }
    int value;
};
using CoarseSet = _eSet<_eHndl<Coarse>>;

// Unwraps the handles into plain numbers, so a comparison shows the order inside runs of equally
// ranked elements.
std::vector<int> values(const CoarseSet& s) {
    std::vector<int> out;
    for (int i = 0; i < s.size(); ++i) out.push_back(s.at(i)->value);
    return out;
}
}  // namespace

// The merges give exactly the order of inserting one element at a time: of
// elements ranked equal, those of the larger operand first, then the others
// in the order they come.
TEST(SetAlgebra, RankedEqualRunsKeepTheOrderOfOneByOneInsertion) {
    std::mt19937 rng(23);
    for (int round = 0; round < 60; ++round) {
        auto randomCoarse = [&](int n) {
            CoarseSet s;
            // The 160 possible values fall into 40 ranks, so with up to 119 insertions many ranks
            // hold several different elements.
            for (int i = 0; i < n; ++i) s.insert(_eHndl<Coarse>(new Coarse(static_cast<int>(rng() % 160))));
            return s;
        };
        const CoarseSet a = randomCoarse(static_cast<int>(rng() % 120));
        const CoarseSet b = randomCoarse(static_cast<int>(rng() % 120));

        // With equal sizes b counts as the larger operand. The merge has to break the tie the same
        // way, or the order inside the runs would differ.
        const bool aLarger = b.size() < a.size();
        // Starting from the larger operand puts its elements first in each run. Those of the
        // smaller one are then inserted in index order and land behind them.
        CoarseSet united = aLarger ? a : b;
        const CoarseSet& small = aLarger ? b : a;
        for (int i = 0; i < small.size(); ++i) united.insert(small.at(i));
        CoarseSet common;
        CoarseSet only;
        for (int i = 0; i < a.size(); ++i) {
            // Splits a by whether b holds the element. If a holds 5 then 4, which rank the same,
            // and b holds only 4, common gets 4 and only gets 5.
            const auto r = b.find(a.at(i));
            (r.first != r.second ? common : only).insert(a.at(i));
        }

        const CoarseSet u = CoarseSet::unite(a, b);
        ASSERT_EQ(values(u), values(united)) << "round " << round;
        ASSERT_TRUE(valid(u));
        CoarseSet inPlace = a;
        // The result goes into the copy of a, yet when b is the larger operand the elements of b
        // must still come first in each run, exactly as in unite.
        inPlace.uniteInPlace(b);
        ASSERT_EQ(values(inPlace), values(united)) << "round " << round;
        ASSERT_EQ(values(CoarseSet::intersect(a, b)), values(common)) << "round " << round;
        ASSERT_EQ(values(CoarseSet::difference(a, b)), values(only)) << "round " << round;
        ASSERT_TRUE(valid(CoarseSet::difference(a, b)));
    }
}

TEST(SetAlgebra, LargeMergesMatchStdAlgorithms) {
    std::mt19937 rng(31);
    std::vector<int> x;
    std::vector<int> y;
    IntSet a;
    IntSet b;
    // Drawing 20000 times from 60000 values repeats some, so each set ends up with roughly 17000
    // elements.
    for (int i = 0; i < 20000; ++i) {
        const int v = static_cast<int>(rng() % 60000);
        a.insert(v);
        b.insert(static_cast<int>(rng() % 60000));
    }
    // The reference vectors are read from the sets themselves, so what is tested here is the
    // merging, not the insertion. They must be sorted and free of duplicates for the standard
    // algorithms below.
    x = V(a);
    y = V(b);
    std::vector<int> u;
    std::vector<int> n;
    std::vector<int> d;
    std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(u));
    std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(n));
    std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(d));
    const IntSet su = IntSet::unite(a, b);
    const IntSet sn = IntSet::intersect(a, b);
    const IntSet sd = IntSet::difference(a, b);
    EXPECT_EQ(V(su), u);
    EXPECT_EQ(V(sn), n);
    EXPECT_EQ(V(sd), d);
    EXPECT_TRUE(valid(su));
    EXPECT_TRUE(valid(sn));
    EXPECT_TRUE(valid(sd));
    // Found again by search after the merge built them.
    for (int v : n) ASSERT_NE(su.find(v).first, su.find(v).second);
}

namespace {

// An enumeration, ordered by its ordinal as a signed value.
enum class Ordinal : int {};

// Elements made from numbers so that every element type orders as the
// numbers do; the enumeration's ordinals run from below zero to above it.
int elementOf(int n, int) { return n; }
// Zeros pad the number to six digits, 42 becoming "000042", so that text order equals numeric
// order; unpadded, "10" would sort before "9". This needs n from 0 to 999999, as a longer number
// would make the unsigned subtraction wrap. The unnamed parameter only selects the overload.
Str elementOf(int n, Str) {
    std::wstring w = std::to_wstring(n);
    return S(std::wstring(6 - w.size(), L'0') + w);
}
// 0 becomes -10000 and 20000 becomes 10000, so comparing ordinals as unsigned values would put the
// lower half after the upper one.
Ordinal elementOf(int n, Ordinal) { return static_cast<Ordinal>(n - 10000); }

// Rounds of inserts, removals, cuts and joins, merges, writes through
// element references and exchanges on the set's sequence view, each followed
// by the tree checker (which compares what the branches keep of their
// children's first elements with the leaves) and a search for every element
// and for absent ones, against std::set.
template <class T>
void elementRounds(unsigned seed) {
    using Set = _eSet<T>;
    using Traits = _eElementTraits<T>;
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto elem = [](int n) { return elementOf(n, T()); };
    auto randomSet = [&](int n, std::set<int>& r) {
        Set o;
        for (int i = 0; i < n; ++i) {
            // Half the draws come from 0 to 300 and half from the wide range, which mixes a
            // crowded region with many repeats and a sparse one.
            const int x = pick(0, 1) ? pick(0, 20000) : pick(0, 300);
            o.insert(elem(x));
            r.insert(x);
        }
        return o;
    };
    Set s;
    std::set<int> ref;
    for (int round = 0; round < 120; ++round) {
        const int op = pick(0, 7);
        switch (op) {
            case 0:
                for (int i = pick(1, 300); i > 0; --i) {
                    const int x = pick(0, 1) ? pick(0, 20000) : pick(0, 300);
                    s.insert(elem(x));
                    ref.insert(x);
                }
                break;
            case 1:
                for (int i = pick(1, 80); i > 0; --i) {
                    // About half the removals take the smallest element, so the front of the tree
                    // keeps changing. The others take a random number that may be absent.
                    const int x = pick(0, 1) && !ref.empty() ? *ref.begin() : pick(0, 20000);
                    s = Set::remove(s, elem(x));
                    ref.erase(x);
                }
                break;
            case 2: {  // a slice, then cut apart and joined again
                const int n = s.size();
                // The cuts remove at most a quarter at each end: with n = 100, a is at most 25 and
                // b at least 75, so 50 or more elements stay.
                const int a = pick(0, n / 4);
                const int b = pick(n - n / 4, n);
                const auto q = s.asSeq().drop(a).take(b - a);
                const int c = pick(0, q.size());
                // Cutting at c and joining again keeps the elements but may change the tree. The
                // set is built on that root as it stands, which holds only because a slice of a
                // set is still sorted and free of duplicates.
                s = Set(q.take(c).concat(q.drop(c)).rootHandle());
                // The reference is trimmed the same way: first the a elements in front, then
                // everything past the b - a that remain. Counting restarts from the new begin().
                auto it = ref.begin();
                std::advance(it, a);
                ref.erase(ref.begin(), it);
                it = ref.begin();
                std::advance(it, b - a);
                ref.erase(it, ref.end());
                break;
            }
            case 3: {
                std::set<int> r;
                const Set o = randomSet(pick(0, 400), r);
                s = Set::unite(s, o);
                ref.insert(r.begin(), r.end());
                break;
            }
            case 4: {
                std::set<int> r;
                const Set o = randomSet(pick(0, 300), r);
                std::set<int> out;
                std::set_difference(ref.begin(), ref.end(), r.begin(), r.end(), std::inserter(out, out.end()));
                s = Set::difference(s, o);
                ref = out;
                break;
            }
            case 5:
            case 6: {  // elements rewritten in place, keeping the order
                auto q = s.asSeq();
                // The vector mirrors the sequence by position: v[at] is the number behind the
                // element at index at.
                std::vector<int> v(ref.begin(), ref.end());
                for (int i = 0; i < 60 && !v.empty(); ++i) {
                    // Mostly the first elements of leaves, whose keys the
                    // branches keep.
                    const int n = static_cast<int>(v.size());
                    // About two draws in three pick a multiple of 32, the size of a full leaf. The
                    // min matters when the multiple runs past the end: with n = 64, 32 * 2 becomes
                    // 63.
                    const int at = pick(0, 2) ? std::min(n - 1, 32 * pick(0, n / 32)) : pick(0, n - 1);
                    // The new value stays strictly between its neighbours, so no order is broken
                    // and no duplicate appears: between 10 and 14 it may be 11 to 13. The first
                    // element may sink by up to 50, but not below zero, which elementOf for
                    // strings could not order.
                    const int lo = at > 0 ? v[at - 1] + 1 : std::max(0, v[at] - 50);
                    const int hi = at + 1 < n ? v[at + 1] - 1 : v[at] + 50;
                    if (lo > hi) continue;
                    v[at] = pick(lo, hi);
                    // Written through the reference, past insertion, so a branch may still hold
                    // the old first element of a leaf. The searches after the switch would go
                    // astray if such a stale key were relied on.
                    Traits::store(*q.elementRef(at), Traits::view(elem(v[at])));
                }
                // Two elements exchanged and exchanged back.
                if (v.size() > 1 && op == 6) {
                    // An exchange breaks the sorted order, so it is done on a root handle and only
                    // the tree is checked in between. Exchanging back restores the order before a
                    // set is built on the root again.
                    typename Set::Root r = q.rootHandle();
                    for (int i = 0; i < 20; ++i) {
                        const int a = pick(0, static_cast<int>(v.size()) - 1);
                        const int b = pick(0, static_cast<int>(v.size()) - 1);
                        _eRootSwap(r, a, b);
                        ASSERT_TRUE(checkTree(r)) << "round " << round;
                        _eRootSwap(r, a, b);
                    }
                    q = _eSeq<T>(r);
                }
                s = Set(q.rootHandle());
                ref = std::set<int>(v.begin(), v.end());
                break;
            }
            case 7: {  // inserts after rewrites reach branches left stale
                for (int i = 0; i < 50; ++i) {
                    const int x = pick(0, 20000);
                    s.insert(elem(x));
                    ref.insert(x);
                }
                break;
            }
        }
        ASSERT_TRUE(valid(s)) << "round " << round << " op " << op;
        ASSERT_EQ(s.size(), static_cast<int>(ref.size())) << "round " << round;
        int pos = 0;
        for (int x : ref) {
            // Each element must be found at exactly its rank among the reference numbers, in a
            // range one wide.
            ASSERT_EQ(s.find(elem(x)), typename Set::Range(pos, pos + 1)) << "round " << round << " element " << x;
            ++pos;
        }
        for (int i = 0; i < 30; ++i) {
            const int x = pick(0, 20500);
            const auto lb = ref.lower_bound(x);
            // The number of smaller reference elements is the position where x stands or would be
            // inserted. Draws go up to 20500, so some searches run past the last element.
            const int at = static_cast<int>(std::distance(ref.begin(), lb));
            const bool present = lb != ref.end() && *lb == x;
            ASSERT_EQ(s.equalRange(elem(x)), typename Set::Range(at, present ? at + 1 : at)) << "round " << round;
        }
    }
}

}  // namespace

TEST(SetDifferential, SearchHoldsThroughEditsCutsJoinsAndWritesInPlace) {
    elementRounds<int>(21);
    elementRounds<Str>(22);
    elementRounds<Ordinal>(23);
}

namespace {

int numberOf(int x) { return x; }
// Undoes elementOf: stoi reads "000042" as 42, so the padding needs no special care.
int numberOf(const Str& x) { return std::stoi(W(x)); }

// Inserts the numbers one by one into a set and, beside it, by position into
// a sorted sequence: after every insertion the set's tree has the sequence's
// shape and the checker passes; inserting a present element changes nothing
// and keeps the tree shared.  Copies taken on the way must not change.
template <class T>
void insertsFollowPositionalShapes(const std::vector<int>& xs) {
    _eSet<T> s;
    _eSeq<T> seq;
    std::vector<int> ref;
    std::vector<std::pair<_eSet<T>, std::vector<int>>> copies;
    auto numbers = [](const _eCollection<T>& c) {
        std::vector<int> out;
        for (int i = 0; i < c.size(); ++i) out.push_back(numberOf(c.rootNode()->at(i)));
        return out;
    };
    for (std::size_t step = 0; step < xs.size(); ++step) {
        const int x = xs[step];
        // Gives both answers at once: whether x is present, and if not, the position at which the
        // sequence has to receive it.
        const auto at = std::lower_bound(ref.begin(), ref.end(), x);
        if (at != ref.end() && *at == x) {
            // The copy keeps the old root alive, so the check proves that inserting a present
            // element neither replaced nor unshared it. The sequence is skipped, since it would
            // accept the duplicate.
            const _eSet<T> before = s;
            s.insert(elementOf(x, T()));
            ASSERT_TRUE(s.sameRoot(before)) << "step " << step;
            continue;
        }
        s.insert(elementOf(x, T()));
        // This has to come before ref.insert, which may move the vector's storage and make the
        // iterator at invalid.
        seq.insert(static_cast<int>(at - ref.begin()), elementOf(x, T()));
        ref.insert(at, x);
        ASSERT_EQ(shapeOf(s.rootNode()), shapeOf(seq.rootNode())) << "step " << step;
        if (step % 11 == 0) {
            ASSERT_TRUE(valid(s)) << "step " << step;
        }
        // Taken after all three containers have the new element, so the stored numbers match the
        // stored set. Later insertions have to leave the shared nodes alone.
        if (step % 97 == 0) copies.emplace_back(s, ref);
    }
    ASSERT_TRUE(valid(s));
    ASSERT_EQ(numbers(s), ref);
    for (const auto& c : copies) {
        ASSERT_TRUE(valid(c.first));
        ASSERT_EQ(numbers(c.first), c.second);
    }
}

}  // namespace

TEST(SetEdit, InsertsGiveTheShapesOfPositionalInsertion) {
    std::mt19937 rng(6);
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        std::vector<int> xs;
        for (int i = 0; i < 5000; ++i) {
            switch (kind) {
                case 0: xs.push_back(static_cast<int>(rng() % 100000)); break;
                // Descending from 5000 to 1, so each insertion goes to the very front.
                case 1: xs.push_back(5000 - i); break;
                // Only 700 values for 5000 draws, so most insertions meet a present element.
                case 2: xs.push_back(static_cast<int>(rng() % 700)); break;
                // Spreads outward from the middle: 50000, 50001, 49998, 50003, so insertions
                // alternate between the two ends.
                default: xs.push_back(i % 2 ? 50000 + i : 50000 - i); break;
            }
        }
        insertsFollowPositionalShapes<int>(xs);
        insertsFollowPositionalShapes<Str>(std::vector<int>(xs.begin(), xs.begin() + 1200));
    }
}

// An insertion into a tree whose path is full at every level, once with each
// of its allocations failing: the set keeps its elements and its shape, a
// copy sharing its nodes is untouched, nothing leaks.
TEST(SetFaults, FailedInsertionsAlongFullPathsLeaveTheSetAsItWas) {
    const StrSet warm;
    const Str warmText;
    AllocBalanceCheck balance;
    for (const bool shared : {false, true}) {
        // Only even numbers up to 19998 are inserted, so both are absent: 10001 goes into the
        // middle and 19999 after the last element.
        for (const int x : {10001, 19999}) {
            SCOPED_TRACE(std::to_string(x) + (shared ? " shared" : " alone"));
            StrSet s;
            for (int i = 0; i < 20000; i += 2) s.insert(elementOf(i, Str()));
            // When shared, the copy holds the same root, so the insertion has to copy the whole
            // path down to the leaf; otherwise it is an unrelated empty set.
            const StrSet copy = shared ? s : StrSet();
            const std::string shape = shapeOf(s.rootNode());
            const std::vector<Str> before = V(s);
            Str element = elementOf(x, Str());
            element.rootNode()->lock();  // its copy is a clone, which may fail too
            // The second lambda must find the set unchanged after a failed attempt. The last
            // attempt succeeds, which is why the size checked below is one larger.
            const unsigned long failures = forEachAllocationFailure([&] { s.insert(element); }, [&] {
                ASSERT_TRUE(valid(s));
                ASSERT_EQ(shapeOf(s.rootNode()), shape);
                ASSERT_EQ(V(s), before);
            });
            element.rootNode()->unlock();
            // At least one failure shows that the insertion did allocate and that the check on the
            // unchanged set really ran.
            EXPECT_GE(failures, 1u);
            EXPECT_EQ(s.size(), static_cast<int>(before.size()) + 1);
            EXPECT_TRUE(valid(s));
            if (shared) {
                EXPECT_TRUE(valid(copy));
                EXPECT_EQ(V(copy), before);
            }
        }
    }
}
