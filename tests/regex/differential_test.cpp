// The engine's run against the plain backtracking search on random patterns
// and texts: the same outcome and the same captures at every start index and
// for the search.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "reference_walker.hpp"
#include "regex_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

// Compares the engine with a reference walker that backtracks plainly under a budget. This class
// supplies the random input: pattern() descends through choice, sequence, repeated and atom to a
// limited depth, and text() draws short strings of a and b. Both draw from one generator, so the
// order of calls decides the input, and one extra draw changes everything after it. The first test
// compares the run at each start index and then the search; the others use fixed rows with written
// captures, and machines with many empty transitions.
class PatternMaker {
public:
    explicit PatternMaker(unsigned seed) : rng(seed) {}

    std::wstring pattern() {
        std::wstring p;
        // About one pattern in four is anchored at the start and, independently, one in four at
        // the end. The 3 passed to choice limits how deep groups nest.
        if (pick(4) == 0) p += L"^";
        p += choice(3);
        if (pick(4) == 0) p += L"$";
        return p;
    }
    std::wstring text() {
        std::wstring t;
        // Lengths run from 0 to 6, so empty texts occur as well.
        const int n = pick(7);
        for (int i = 0; i < n; ++i) t += pick(2) ? L'a' : L'b';
        return t;
    }

private:
    // Gives 0 to n - 1; n must be positive. The C++ standard fixes the output of mt19937 but not
    // that of its distributions, so the plain remainder keeps the input the same with every
    // standard library.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    std::wstring atom(int depth) {
        // At depth 0 only cases 0 to 4 can be drawn, and none of them nests, which ends the
        // recursion. Above that, 5 to 7 give a plain group and 8 and 9 a capturing one, each with
        // its content one level deeper.
        switch (pick(depth > 0 ? 10 : 5)) {
            case 0: case 1: return L"a";
            case 2: return L"b";
            case 3: return L".";
            case 4: {
                static const wchar_t* const sets[] = {L"[ab]", L"[^a]", L"[a-b]", L"[b]"};
                return sets[pick(4)];
            }
            case 5: case 6: case 7: return L"(" + choice(depth - 1) + L")";
            default: return L"{" + choice(depth - 1) + L"}";
        }
    }
    std::wstring repeated(int depth) {
        std::wstring a = atom(depth);
        // Adds at most one repetition sign to an atom, because a second one, as in a**, is a fault
        // to compileChecked. Repetitions still nest through groups, as in (a*)*.
        switch (pick(5)) {
            case 0: return a + L"*";
            case 1: return a + L"+";
            case 2: return a + L"?";
            default: return a;
        }
    }
    std::wstring sequence(int depth) {
        std::wstring s;
        // Draws one to three elements and never none, as an empty pattern does not compile.
        for (int n = 1 + pick(3); n > 0; --n) s += repeated(depth);
        return s;
    }
    std::wstring choice(int depth) {
        // Each further alternative follows with a chance of one in three, so there are 1.5 on
        // average and no fixed maximum.
        std::wstring c = sequence(depth);
        while (pick(3) == 0) c += L"|" + sequence(depth);
        return c;
    }

    std::mt19937 rng;
};

TEST(RegexDifferential, RandomPatternsAgreeWithThePlainSearch) {
    PatternMaker maker(20261217u);
    const long budget = 20000;
    int compared = 0;
    int skipped = 0;
    for (int round = 0; round < 300; ++round) {
        const std::wstring pattern = maker.pattern();
        const _eHndl<_eAny> compiledOrFault = compileChecked(rs(pattern));
        // compileChecked returns either the expression or a boxed fault number in the same kind of
        // handle. The type has to be asserted before the cast below, and the handle must outlive
        // re, which only borrows the object.
        ASSERT_TRUE(isExactType(compiledOrFault.get(), typeid(RegularExpression))) << narrow(pattern);
        const auto* re = static_cast<const RegularExpression*>(compiledOrFault.get());
        for (int k = 0; k < 6; ++k) {
            const std::wstring text = maker.text();
            SCOPED_TRACE(narrow(pattern) + " over '" + narrow(text) + "'");
            const _eSeq<wchar_t> t = rs(text);
            // What searchFirst should return is collected on the way: the first start index with a
            // match, -1 until there is one, and its captures. searchKnown drops to false if a
            // start before that match runs over budget, since a match could lie there. With no
            // match at 0, over budget at 1 and a match at 2, the search is not checked.
            int searchIndex = -1;
            std::vector<std::wstring> searchCaptures;
            bool searchKnown = true;
            // The end of the text is a start index too: $ and a* can match there.
            for (int start = 0; start <= static_cast<int>(text.size()); ++start) {
                std::vector<std::wstring> expected;
                const WalkOutcome outcome = referenceRun(re->machine, t, start, budget, expected);
                if (outcome == WalkOutcome::OverBudget) {
                    ++skipped;
                    // Once a match is recorded, a later start over budget no longer matters,
                    // because the search has to answer with the earliest one.
                    if (searchIndex < 0) searchKnown = false;
                    continue;
                }
                const _eHndl<_eAny> actual = re->runMachine(t, start);
                ++compared;
                ASSERT_EQ(static_cast<bool>(actual), outcome == WalkOutcome::Match) << "start " << start;
                if (actual) {
                    EXPECT_EQ(boxedCaptures(actual), expected) << "start " << start;
                    if (searchIndex < 0 && searchKnown) {
                        searchIndex = start;
                        searchCaptures = expected;
                    }
                }
            }
            if (!searchKnown) continue;
            const _eHndl<_eAny> found = re->searchFirst(t);
            if (searchIndex < 0) {
                EXPECT_FALSE(found);
            } else {
                ASSERT_TRUE(found);
                // The search boxes the start index together with the captures, so its result needs
                // a cast to this pair type.
                const auto* box = static_cast<const _eStorableWrapper<_ePair<int, _eSeq<_eSeq<wchar_t>>>>*>(found.get());
                EXPECT_EQ(box->value.first, searchIndex);
                EXPECT_EQ(texts(box->value.second), searchCaptures);
            }
        }
    }
    // Guards the test itself. 300 patterns with 6 texts of about 4 start indexes each give some
    // 7200 runs; if too many were skipped, agreement in the rest would mean little.
    EXPECT_GT(compared, 5000);
    EXPECT_LT(skipped, compared / 10);
}

// Patterns with repetitions that can pass without consuming anything.  The
// run refuses to come back to a state at the same position, and which entries
// that refuses decides the path accepted and so its captures: a loop that
// passed once without consuming does not pass again there, a later
// alternative is tried instead.  Each row holds the captures of the match
// from index 0, in which the plain search agrees.
TEST(RegexDifferential, ZeroWidthLoopCaptures) {
    // Trace of ({b?}|a)+ over baab: the first pass captures b and reaches index 1. There {b?}
    // could only pass empty, which leads back to a state already entered at index 1 and is
    // refused, so a is taken, and again at index 2. At index 3 the group captures the second b.
    // The result is b, b, with no empty captures in between.
    const struct {
        const wchar_t* pattern;
        const wchar_t* text;
        std::vector<std::wstring> captures;
    } cases[] = {
        {L"({[^a]?}|a)+", L"bbaab", {L"b", L"b", L"b"}},
        {L"({[^a]?}|a)+b", L"aab", {}},
        {L"({[^a]?}|a)*$", L"a", {}},
        {L"({[^a]?}|{a})+", L"baab", {L"b", L"a", L"a", L"b"}},
        {L"({b?}|a)+", L"baab", {L"b", L"b"}},
        {L"({a?}|b)*", L"abab", {L"a", L"a"}},
        {L"(b*|{a})+", L"bbaab", {L"a", L"a"}},
        {L"({b*}|a)+", L"bbaab", {L"bb", L"b"}},
        {L"({a*}|b)+", L"aab", {L"aa"}},
        {L"(a?|{b})+", L"abab", {L"b", L"b"}},
        {L"{(a?|b)+}", L"abab", {L"abab"}},
        {L"({a?}b?)+", L"bbaab", {L"", L"", L"a", L"a"}},
        {L"({.+}.+|{.?}?)+", L"abaa", {L"aba"}},
        {L"(b*|{.?.+|[^a]}?)+", L"babb", {L"abb"}},
        {L".?(a?|[^a]*{a+|[^a]?}*)+", L"aababb", {L"a", L"b", L"b"}},
        {L"{([^a]+[^a]|[^a]?|a?)*.}+", L"baaaaa", {L"baaaaa"}},
    };
    // Ten times the budget of the random test, because here the reference has to finish: running
    // over budget fails the assertion below instead of skipping the row.
    const long budget = 200000;
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.pattern) + " over '" + narrow(c.text) + "'");
        const _eHndl<RegularExpression> re = compileRegex(rs(c.pattern));
        const _eSeq<wchar_t> t = rs(c.text);
        const _eHndl<_eAny> actual = re->matchCaptures(t);
        ASSERT_TRUE(actual);
        EXPECT_EQ(boxedCaptures(actual), c.captures);
        std::vector<std::wstring> expected;
        ASSERT_EQ(referenceRun(re->machine, t, 0, budget, expected), WalkOutcome::Match);
        // Both sides are held to the written captures, so a change that shifts the engine and the
        // walker alike still shows.
        EXPECT_EQ(expected, c.captures);
    }
}

// Patterns whose states reach many others through empty transitions: a wide
// choice inside a repetition, and a chain of optional elements that can all
// be skipped inside a repetition.  The engine agrees with the plain search
// wherever that ends within its budget.
TEST(RegexDifferential, WideAndDeepEmptyReach) {
    std::wstring wide = L"({";
    for (int i = 0; i < 60; ++i) {
        if (i > 0) wide += L"|";
        // Builds 60 different alternatives of three letters from a to h. For i = 10 the letters
        // are a, a + 2 and a + 1, which gives acb.
        wide += {L'a', static_cast<wchar_t>(L'a' + i % 8), static_cast<wchar_t>(L'a' + i / 8)};
    }
    wide += L"})*{.*}$";
    // The first two patterns end in a capture that takes whatever the loop leaves, so they match
    // any text and the captures are what can differ. The third needs an h and can fail.
    const std::wstring patterns[] = {wide, L"({a?}b?c?(d?e?){f?}g?h?)*{.*}", L"(a?(b?(c?(d?(e?{f?})?)?)?)?)+h"};
    std::mt19937 rng(7u);
    int compared = 0;
    for (const std::wstring& pattern : patterns) {
        const _eHndl<RegularExpression> re = compileRegex(rs(pattern));
        for (int k = 0; k < 200; ++k) {
            std::wstring text;
            // Draws 0 to 9 letters from a to h, the same letters the patterns use.
            for (int n = static_cast<int>(rng() % 10); n > 0; --n) text += static_cast<wchar_t>(L'a' + rng() % 8);
            SCOPED_TRACE(narrow(pattern) + " over '" + narrow(text) + "'");
            std::vector<std::wstring> expected;
            const WalkOutcome outcome = referenceRun(re->machine, rs(text), 0, 200000, expected);
            if (outcome == WalkOutcome::OverBudget) continue;
            ++compared;
            const _eHndl<_eAny> actual = re->matchCaptures(rs(text));
            ASSERT_EQ(static_cast<bool>(actual), outcome == WalkOutcome::Match);
            if (actual) {
                EXPECT_EQ(boxedCaptures(actual), expected);
            }
        }
    }
    // Out of 3 x 200 = 600 texts, fewer than 100 may be lost to the budget.
    EXPECT_GT(compared, 500);
}

}  // namespace
