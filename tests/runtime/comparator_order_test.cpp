// Comparators: the natural order of every kind of key, equality and cloning
// of comparator objects, the shared comparator of a key type.
#include <gtest/gtest.h>

#include "cpp/Wrappers"

using namespace qzrt;

namespace {

_eSeq<wchar_t> str(const wchar_t* s) { return _eSeq<wchar_t>::fromCString(s); }

// Insertion puts the items in the set's own order, so the order of the list does not matter; an
// empty list gives an empty set.
_eSet<_eSeq<wchar_t>> setOf(std::initializer_list<const wchar_t*> items) {
    _eSet<_eSeq<wchar_t>> s;
    for (const wchar_t* x : items) s.insert(str(x));
    return s;
}

using OptionMap = _eMap<OptionId::_eEnum, _eHndl<_eBasicTypeWrapper<int>>>;

// The keys are plain integers cast to the enumeration and need not match a named enumerator. Each
// key gets a wrapper object of its own, even when the values are equal.
OptionMap mapOf(std::initializer_list<int> keys, int value) {
    OptionMap m;
    for (int k : keys)
        m.put(static_cast<OptionId::_eEnum>(k), _eHndl<_eBasicTypeWrapper<int>>(new _eBasicTypeWrapper<int>(value)));
    return m;
}

// Returns 0 if a orders first, 1 if the two rank equal and 2 if a orders after b. T is deduced
// from both arguments, so they must have the same type.
template <class T>
int rank(const T& a, const T& b) {
    return _n1_SimpleComparator<T>::shared()->compare(a, b);
}

}  // namespace

TEST(ComparatorTest, IntegersCharactersAndEnumerations) {
    EXPECT_EQ(rank(-1, 1), 0);
    EXPECT_EQ(rank(5, 5), 1);
    EXPECT_EQ(rank(7, -7), 2);
    EXPECT_EQ(rank(L'A', L'a'), 0);
    EXPECT_EQ(rank(static_cast<wchar_t>(0x80000000u), L'A'), 2);  // unsigned, unlike an int of the same bits
    // The same bits as in the line above, now signed: -2147483648 is below 65, so the rank turns
    // from 2 to 0.
    EXPECT_EQ(rank(static_cast<int>(0x80000000u), 0x41), 0);
    EXPECT_EQ(rank(OptionId::SetErrOpDest, OptionId::DoUnsuppressErrors), 2);
    EXPECT_EQ(rank(OptionType::Build, OptionType::Build), 1);
}

TEST(ComparatorTest, Strings) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    };
    // The first differing character decides, so b orders after abc although it is shorter. Length
    // counts only when one string is a prefix of the other.
    const Case cases[] = {
        {L"abc", L"abd", 0}, {L"ab", L"abc", 0}, {L"abc", L"ab", 2}, {L"b", L"abc", 2},
        {L"", L"", 1},       {L"", L"a", 0},     {L"abc", L"abc", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(rank(str(c.a), str(c.b)), c.expected) << c.a << " / " << c.b;
}

TEST(ComparatorTest, ReferencesAndPairs) {
    using Ref = _eHndl<_eBasicTypeWrapper<int>>;
    const Ref none;
    const Ref one(new _eBasicTypeWrapper<int>(1));
    const Ref two(new _eBasicTypeWrapper<int>(2));
    EXPECT_EQ(rank(none, none), 1);
    EXPECT_EQ(rank(none, one), 0);
    EXPECT_EQ(rank(one, none), 2);
    EXPECT_EQ(rank(one, two), 0);  // the objects' own order

    using P = _ePair<int, Ref>;
    // The first components settle it, 1 before 2, although the second ones alone would give 2.
    EXPECT_EQ(rank(P(1, two), P(2, none)), 0);
    EXPECT_EQ(rank(P(3, none), P(3, one)), 0);
    EXPECT_EQ(rank(P(3, two), P(3, one)), 2);
    using C = _ePair<wchar_t, wchar_t>;
    EXPECT_EQ(rank(C(L'a', L'z'), C(L'a', L'b')), 2);
}

// Elements between the first and the last are not compared: {a, m, z} and {a, q, z} rank 1, so
// that rank does not mean equal contents.
TEST(ComparatorTest, SetsByCountThenLastThenFirst) {
    EXPECT_EQ(rank(setOf({L"x", L"y"}), setOf({L"a", L"b", L"c"})), 0);
    EXPECT_EQ(rank(setOf({L"a", L"m", L"z"}), setOf({L"a", L"q", L"z"})), 1);
    EXPECT_EQ(rank(setOf({L"a", L"z"}), setOf({L"b", L"z"})), 0);
    EXPECT_EQ(rank(setOf({L"a", L"y"}), setOf({L"b", L"z"})), 0);
    EXPECT_EQ(rank(setOf({L"c", L"z"}), setOf({L"b", L"z"})), 2);
    EXPECT_EQ(rank(setOf({}), setOf({})), 1);
}

TEST(ComparatorTest, MapsByKeysOnly) {
    EXPECT_EQ(rank(mapOf({1, 5, 9}, 1), mapOf({1, 5, 9}, 2)), 1);
    EXPECT_EQ(rank(mapOf({1, 5, 9}, 1), mapOf({1, 6, 9}, 1)), 1);
    EXPECT_EQ(rank(mapOf({1, 9}, 1), mapOf({2, 9}, 1)), 0);
    // Three entries against two gives 2 before any key is looked at; by first key, 1 against 2,
    // the result would be 0.
    EXPECT_EQ(rank(mapOf({1, 9, 10}, 1), mapOf({2, 9}, 1)), 2);
    EXPECT_EQ(rank(mapOf({}, 1), mapOf({}, 1)), 1);
}

TEST(ComparatorTest, EqualityAndClone) {
    const _eHndl<_n1_SimpleComparator<int>> shared = _n1_SimpleComparator<int>::shared();
    EXPECT_TRUE(shared->equals(shared.get()));
    EXPECT_FALSE(shared->equals(nullptr));
    _eHndl<_n1_SimpleComparator<int>> other(new _n1_SimpleComparator<int>());
    // Two separate objects are equal because they compare the same key type.
    EXPECT_TRUE(shared->equals(other.get()));
    EXPECT_FALSE(shared->equals(_n1_SimpleComparator<wchar_t>::shared().get()));

    // The clone starts with a count of 0 and no handle ever takes it, so the test owns it and must
    // delete it.
    _eAnyBase* fresh = shared->clone();
    EXPECT_EQ(fresh->count(), 0);
    EXPECT_NE(fresh, shared.get());
    EXPECT_TRUE(shared->equals(fresh));
    delete fresh;
}

TEST(ComparatorTest, OneSharedComparatorPerKeyType) {
    _n1_SimpleComparator<_eSeq<wchar_t>>* first = nullptr;
    {
        const auto a = _n1_SimpleComparator<_eSeq<wchar_t>>::shared();
        const auto b = _n1_SimpleComparator<_eSeq<wchar_t>>::shared();
        EXPECT_EQ(a.get(), b.get());
        // Two handles here plus the one kept by shared() make 3. The exact number requires that
        // nothing else holds this comparator now.
        EXPECT_EQ(a->count(), 3);
        first = a.get();
    }
    // Reading through the raw pointer is valid because the remaining reference keeps the object
    // alive after a and b are gone.
    EXPECT_EQ(first->count(), 1);
    EXPECT_EQ(_n1_SimpleComparator<_eSeq<wchar_t>>::shared().get(), first);
}
