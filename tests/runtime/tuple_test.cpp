// Pairs and triples: copying, release order, equality.
#include <vector>

#include "seq_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

// Records the order in which objects die.
std::vector<int>& deaths() {
    // One list serves the whole program, so a test that reads it must clear it first.
    static std::vector<int> order;
    return order;
}

class Mortal : public _eAny, public LiveObject {
public:
    QZRT_ALLOCATED_CLASS(Mortal)
    explicit Mortal(int t) : tag(t) {}
    // Clones die here too and leave the tag they copied, so an unexpected copy shows up as an
    // extra entry.
    ~Mortal() override { deaths().push_back(tag); }
    _eAnyBase* clone() const override { return new Mortal(*this); }
    const std::type_info& typeId() const override { return typeid(Mortal); }
    // Compares tags, not identity, which lets a search with a newly made Mortal find an element.
    bool equals(const _eAnyBase* other) const override { return tag == static_cast<const Mortal*>(other)->tag; }
    int tag;
};

// Counts calls of equals.
class Counted : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(Counted)
    explicit Counted(int v) : value(v) {}
    _eAnyBase* clone() const override { return new Counted(*this); }
    const std::type_info& typeId() const override { return typeid(Counted); }
    bool equals(const _eAnyBase* other) const override {
        // The counter is static because equals is const and the tests want one total over all
        // objects; a test resets it before counting.
        ++calls;
        return value == static_cast<const Counted*>(other)->value;
    }
    int value;
    static int calls;
};
int Counted::calls = 0;

}  // namespace

TEST(Tuple, MembersReleasedLastFirst) {
    LiveObjectCheck live;
    deaths().clear();
    {
        _ePair<_eHndl<Mortal>, _eHndl<Mortal>> p(_eHndl<Mortal>(new Mortal(1)), _eHndl<Mortal>(new Mortal(2)));
        // A count of 1 shows that the temporary handles kept no reference, so the end of the block
        // really destroys the object.
        EXPECT_EQ(p.first->count(), 1);
    }
    // C++ destroys members in reverse order of declaration, so second goes before first.
    EXPECT_EQ(deaths(), (std::vector<int>{2, 1}));

    deaths().clear();
    {
        _eTriple<_eHndl<Mortal>, _eHndl<Mortal>, _eHndl<Mortal>> t(_eHndl<Mortal>(new Mortal(1)),
                                                                     _eHndl<Mortal>(new Mortal(2)),
                                                                     _eHndl<Mortal>(new Mortal(3)));
    }
    EXPECT_EQ(deaths(), (std::vector<int>{3, 2, 1}));

    // A nested pair releases its own members before the outer first member.
    deaths().clear();
    {
        using Inner = _ePair<_eHndl<Mortal>, _eHndl<Mortal>>;
        // The inner pair is the second member and goes first, releasing 3 and then 2; the outer
        // first member, 1, follows.
        _ePair<_eHndl<Mortal>, Inner> p(_eHndl<Mortal>(new Mortal(1)),
                                        Inner(_eHndl<Mortal>(new Mortal(2)), _eHndl<Mortal>(new Mortal(3))));
    }
    EXPECT_EQ(deaths(), (std::vector<int>{3, 2, 1}));
}

TEST(Tuple, NullMemberReleasesOnlyTheOther) {
    LiveObjectCheck live;
    const Str kept = S(L"kept");
    {
        const _ePair<_eHndl<Mortal>, Str> p(_eHndl<Mortal>(), kept);
        // One reference is held by kept and one by the pair; the null handle beside it must not
        // disturb the release of the string.
        EXPECT_EQ(refs(kept), 2);
    }
    EXPECT_EQ(refs(kept), 1);
}

TEST(Tuple, CopyingTakesReferencesAndClonesLockedMembers) {
    LiveObjectCheck live;
    _eHndl<Mortal> m(new Mortal(7));
    {
        _ePair<int, _eHndl<Mortal>> p(1, m);
        // m and p.second share one object, so locking through m also locks the pair's member.
        EXPECT_EQ(m->count(), 2);
        m->lock();
        const _eHndl<Mortal> second = p.second;  // copying a locked member gives a clone
        // The lock is needed only while second is copied; it comes off before the handles are
        // released.
        m->unlock();
        EXPECT_NE(second.get(), m.get());
        EXPECT_EQ(second->tag, 7);
        // The clone has a count of its own, so the original still has just its two holders, m and
        // p.second.
        EXPECT_EQ(m->count(), 2);
    }
    EXPECT_EQ(m->count(), 1);
}

TEST(Tuple, EqualityStopsAtTheFirstMembers) {
    const _eHndl<Counted> a(new Counted(1));
    const _eHndl<Counted> b(new Counted(2));
    Counted::calls = 0;
    using P = _ePair<Str, _eHndl<Counted>>;
    EXPECT_FALSE(P(S(L"x"), a) == P(S(L"y"), a));
    EXPECT_EQ(Counted::calls, 0);
    // Two distinct objects with value 1: the handles differ, so the result must come from
    // Counted::equals.
    EXPECT_TRUE(P(S(L"x"), a) == P(S(L"x"), _eHndl<Counted>(new Counted(1))));
    EXPECT_FALSE(P(S(L"x"), a) == P(S(L"x"), b));

    // Handles by the handle rule: the same object, else both non-null and equal.
    using U = _ePair<_eHndl<Counted>, Str>;
    EXPECT_TRUE(U(a, S(L"s")) == U(a, S(L"s")));
    EXPECT_FALSE(U(a, S(L"s")) == U(a, S(L"t")));
    EXPECT_FALSE(U(_eHndl<Counted>(), S(L"s")) == U(a, S(L"s")));
    // Two null handles count as the same object, so the strings decide; one null against a
    // non-null handle is unequal.
    EXPECT_TRUE(U(_eHndl<Counted>(), S(L"s")) == U(_eHndl<Counted>(), S(L"s")));

    using T3 = _eTriple<Str, Str, Str>;
    EXPECT_TRUE(T3(S(L"dir"), S(L"name"), S(L"ext")) == T3(S(L"dir"), S(L"name"), S(L"ext")));
    // Only the last member differs, so the comparison has to reach it.
    EXPECT_FALSE(T3(S(L"dir"), S(L"name"), S(L"ext")) == T3(S(L"dir"), S(L"name"), S(L"c")));
}

TEST(Tuple, PairsAsElementsOfSequences) {
    LiveObjectCheck live;
    deaths().clear();
    {
        using P = _ePair<Str, _eHndl<Mortal>>;
        _eSeq<P> s;
        // Each Mortal must survive the growth of the sequence without being cloned or destroyed,
        // or the final count would be off.
        for (int i = 0; i < 40; ++i) s.append(P(S(L"k"), _eHndl<Mortal>(new Mortal(i))));
        EXPECT_EQ(s.at(39).second->tag, 39);
        EXPECT_EQ(W(s.at(5).first), L"k");
        EXPECT_TRUE(valid(s));
        EXPECT_TRUE(s.contains(P(S(L"k"), _eHndl<Mortal>(new Mortal(3)))));
    }
    // The 40 elements plus the temporary Mortal(3) made for the contains call give 41 deaths.
    EXPECT_EQ(deaths().size(), 41u);
}
