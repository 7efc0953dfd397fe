// The pattern parser: trees, sets, fault positions and the system's patterns.
#include <gtest/gtest.h>

#include <string>

#include "regex_fixture.hpp"

using namespace qzrt;
using namespace qzrt::regex;
using namespace qztest;

namespace {

// Checks the pattern parser, mostly by tables. In the first table a pattern goes through
// parseText, which gives the printed tree or "@" and a position, so one string comparison covers
// good and faulty patterns alike. The printer shows a set as the bare word "set", so a second
// table takes set patterns apart by casts. The other tests look at the tokens beneath the tree,
// the limit on nesting and the patterns of systemPatterns().
struct ParseCase {
    const wchar_t* pattern;
    const wchar_t* expected;  // the tree, or "@position" for a fault
};

// Neighbouring literals merge, even across plain parentheses, so (ab)(cd) is one literal. An
// alternative nested on the right is flattened, while (a|b)|c keeps its inner alt. Braces capture
// and don't count: x{2} captures the text 2. Fault positions index the pattern text with its
// backslashes, so the stray parenthesis in \(a) is at 3. In [[:digit:]] the set ends at the
// bracket at 9, which leaves the one at 10 stray.
TEST(RegexParser, TreesAndFaultPositions) {
    const ParseCase cases[] = {
        // Trees.
        {L"abc", L"lit\"abc\""},
        {L"ab*", L"seq(lit\"a\",star(lit\"b\"))"},
        {L"a\\*b", L"lit\"a*b\""},
        {L"a|b|c", L"alt(lit\"a\",lit\"b\",lit\"c\")"},
        {L"a|(b|c)", L"alt(lit\"a\",lit\"b\",lit\"c\")"},
        {L"(a|b|c)", L"alt(lit\"a\",lit\"b\",lit\"c\")"},
        {L"(a|b)|c", L"alt(alt(lit\"a\",lit\"b\"),lit\"c\")"},
        {L"{a}{b}", L"seq(cap(lit\"a\"),cap(lit\"b\"))"},
        {L"{{a}}", L"cap(cap(lit\"a\"))"},
        {L"{(a*b)}", L"cap(star(lit\"a\"),lit\"b\")"},
        {L"(a*)*", L"star(star(lit\"a\"))"},
        {L"^$", L"seq(start,end)"},
        {L"^*", L"star(start)"},
        {L"(ab)(cd)", L"lit\"abcd\""},
        {L"ab\\", L"lit\"ab\\\""},
        {L"ab\\\\", L"lit\"ab\\\""},
        {L"a\\^b", L"lit\"a^b\""},
        {L"a\\$b", L"lit\"a$b\""},
        {L"x{2}", L"seq(lit\"x\",cap(lit\"2\"))"},
        {L"\\d", L"lit\"d\""},
        {L"a.b+c?", L"seq(lit\"a\",any,plus(lit\"b\"),opt(lit\"c\"))"},
        {L"a(b|c)d", L"seq(lit\"a\",alt(lit\"b\",lit\"c\"),lit\"d\")"},
        {L"ab|cd*", L"alt(lit\"ab\",seq(lit\"c\",star(lit\"d\")))"},
        {L"[ab]c", L"seq(set,lit\"c\")"},
        // Faults.
        {L"", L"@0"},
        {L"a**", L"@2"},
        {L"a+?", L"@2"},
        {L"*a", L"@0"},
        {L"[]", L"@1"},
        {L"[^]", L"@2"},
        {L"[a-]", L"@3"},
        {L"[-a]", L"@3"},
        {L"[a--b]", L"@5"},
        {L"[a-b-c]", L"@6"},
        {L"[abc", L"@4"},
        {L"a|", L"@2"},
        {L"|a", L"@0"},
        {L"a||b", L"@2"},
        {L"()", L"@1"},
        {L"{}", L"@1"},
        {L"(a", L"@2"},
        {L"(a}", L"@2"},
        {L"x(", L"@2"},
        {L"a)", L"@1"},
        {L"a]b", L"@1"},
        {L"\\(a)", L"@3"},
        {L"a^", L"@1"},
        {L"$a", L"@0"},
        {L"a|^b", L"@2"},
        {L"(^a)", L"@1"},
        {L"(a$)", L"@2"},
        {L"[[:digit:]]", L"@10"},
        {L"\\\\\\\\)", L"@4"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(narrow(c.pattern));
        EXPECT_EQ(narrow(parseText(c.pattern)), narrow(c.expected));
    }
}

// Ranges are listed in pattern order with their ends as written, so [z-a] expects the pair (z, a),
// not a swapped one. A character used as the end of a range isn't listed in chars: [ab-cd] has the
// members a and d and the range b to c.
struct SetCase {
    const wchar_t* pattern;
    bool negated;
    const wchar_t* chars;  // sorted members
    std::vector<std::pair<wchar_t, wchar_t>> ranges;
};

TEST(RegexParser, Sets) {
    const SetCase cases[] = {
        {L"[^a-z_]", true, L"_", {{L'a', L'z'}}},
        {L"[\\]]", false, L"]", {}},
        {L"[\\-a]", false, L"-a", {}},
        {L"[a\\-z]", false, L"-az", {}},
        {L"[.]", false, L".", {}},
        {L"[$]", false, L"$", {}},
        {L"[a^(]", false, L"(^a", {}},
        {L"[z-a]", false, L"", {{L'z', L'a'}}},
        {L"[ab-cd]", false, L"ad", {{L'b', L'c'}}},
        {L"[a-bc-d]", false, L"", {{L'a', L'b'}, {L'c', L'd'}}},
        {L"[baab]", false, L"ab", {}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(narrow(c.pattern));
        // The pointers plain and set point into this tree, so it has to stay in scope while they
        // are used.
        const _eFrom<RegExElement> tree = parseTree(c.pattern);
        const auto* plain = dynamic_cast<const PlainElement*>(tree.get());
        ASSERT_NE(plain, nullptr);
        const auto* set = dynamic_cast<const MatchSet*>(plain->match.get());
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->negated, c.negated);
        EXPECT_EQ(wide(set->chars.asSeq()), c.chars);
        // The loop below indexes the expected ranges by the parsed count, so a difference in size
        // must end the test here.
        ASSERT_EQ(set->ranges.size(), static_cast<int>(c.ranges.size()));
        for (int i = 0; i < set->ranges.size(); ++i) {
            EXPECT_EQ(set->ranges.at(i).first, c.ranges[static_cast<std::size_t>(i)].first);
            EXPECT_EQ(set->ranges.at(i).second, c.ranges[static_cast<std::size_t>(i)].second);
        }
    }
    // A set built from "ba" with a duplicate equals one built from "ab".
    _eSet<wchar_t> unordered;
    for (wchar_t c : std::wstring(L"baa")) unordered.insert(c);
    _eSet<wchar_t> ordered;
    for (wchar_t c : std::wstring(L"ab")) ordered.insert(c);
    const _eHndl<MatchSet> a(new MatchSet(unordered, {}, false));
    const _eHndl<MatchSet> b(new MatchSet(ordered, {}, false));
    // It has the same members as b, so only the flag can make the two unequal.
    const _eHndl<MatchSet> negated(new MatchSet(ordered, {}, true));
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_FALSE(a->equals(negated.get()));
}

TEST(RegexParser, Tokens) {
    const _eHndl<RegularExpressionParser> p(new RegularExpressionParser(rs(L"a\\*\\\\b\\")));
    // a, escaped *, escaped backslash, b, a trailing backslash standing for itself
    ASSERT_EQ(p->tokens.size(), 5);
    const std::pair<wchar_t, bool> expected[] = {{L'a', false}, {L'*', true}, {L'\\', true}, {L'b', false},
                                                 {L'\\', false}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p->tokens.at(i)->character, expected[i].first) << i;
        EXPECT_EQ(p->tokens.at(i)->escaped, expected[i].second) << i;
    }
    // An escaped pair is one token placed at its backslash, so the token after the pair at 1
    // starts at 3. Index 5 is one past the last token and gives the text length, 7.
    const int positions[] = {0, 1, 3, 5, 6, 7};
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(p->textPosition(i), positions[i]) << i;
    EXPECT_TRUE(p->tokens.at(1)->isUnescapedOneOf(rs(L"x")) == false);
    EXPECT_TRUE(p->tokens.at(0)->isUnescapedOneOf(rs(L"xa")));

    // Only the first count characters are looked at: a\b has an open escape after 2 characters but
    // not after 3. Backslashes pair from the left, so the third of three in a row is open.
    const struct {
        const wchar_t* text;
        int count;
        bool open;
    } escapes[] = {{L"", 0, false}, {L"\\", 1, true}, {L"\\\\", 2, false}, {L"a\\\\\\", 4, true},
                   {L"a\\b", 3, false}, {L"a\\b", 2, true}};
    for (const auto& e : escapes) EXPECT_EQ(hasOpenEscape(rs(e.text), e.count), e.open) << narrow(e.text);
}

// A hundred levels are accepted and the next opening is refused at its own index, 100. Parentheses
// and braces have the same limit.
TEST(RegexParser, NestingIsBounded) {
    const std::wstring hundred = std::wstring(100, L'(') + L"a" + std::wstring(100, L')');
    EXPECT_EQ(narrow(parseText(hundred)), "lit\"a\"");
    const std::wstring tooDeep = std::wstring(101, L'(') + L"a" + std::wstring(101, L')');
    EXPECT_EQ(narrow(parseText(tooDeep)), "@100");
    const std::wstring braces = std::wstring(101, L'{') + L"a" + std::wstring(101, L'}');
    EXPECT_EQ(narrow(parseText(braces)), "@100");
    // Very long hostile patterns get an answer.
    EXPECT_EQ(narrow(parseText(std::wstring(100000, L'('))), "@100");
    EXPECT_EQ(narrow(parseText(std::wstring(100000, L'\\'))), "lit\"" + std::string(50000, '\\') + "\"");
    // The 100000 backslashes before the last one form 50000 escaped pairs, and the last stands for
    // itself, which makes 50001.
    EXPECT_EQ(narrow(parseText(std::wstring(100001, L'\\'))), "lit\"" + std::string(50001, '\\') + "\"");
}

TEST(RegexParser, SystemPatternsParse) {
    for (const std::wstring& p : systemPatterns()) {
        SCOPED_TRACE(narrow(p));
        // For a faulty pattern parseTree gives null, and the message then shows the fault
        // position.
        EXPECT_TRUE(parseTree(p)) << narrow(parseText(p));
    }
    // In the word pattern "$" inside a set is a member.
    EXPECT_EQ(systemPatterns()[5].size(), 26u);
    EXPECT_EQ(narrow(parseText(systemPatterns()[5])),
              "star(seq(star(lit\" \"),cap(plus(alt(set,seq(lit\"\"\",star(set),set))))))");
}

}  // namespace
