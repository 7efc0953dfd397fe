// State machines built from patterns, and compiling.
#include <gtest/gtest.h>

#include <string>

#include "cpp/Except.hpp"
#include "regex_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

// A machine as text: one line per state, "E>1 s>2 | b" (E an empty
// transition, s any other matcher, b/e/n the control), for comparing tables.
std::string describe(const StateMachine& m) {
    std::string out;
    for (int i = 0; i < m.states.size(); ++i) {
        const _eHndl<State> s = m.states.at(i);
        for (int j = 0; j < s->transitions.size(); ++j) {
            // A transition is a pair: first is the matcher, second the index of the state it leads
            // to.
            const MachineTransition t = s->transitions.at(j);
            std::string name;
            switch (t.first->kind()) {
                case MatchType::Kind::Empty: name = "E"; break;
                case MatchType::Kind::String:
                    // kind() decides the cast. The quotes keep a literal blank visible and set
                    // literals apart from the names of the other matchers.
                    name = "'" + narrow(wide(static_cast<const MatchString*>(t.first.get())->literal)) + "'";
                    break;
                case MatchType::Kind::Set: name = "set"; break;
                case MatchType::Kind::AnyChar: name = "any"; break;
                case MatchType::Kind::Start: name = "^"; break;
                case MatchType::Kind::End: name = "$"; break;
            }
            out += name + ">" + std::to_string(t.second) + " ";
        }
        // The control belongs to the state and not to a transition, so it closes the line once,
        // even for a state with several transitions.
        out += s->control == RecordingControl::beginRecording ? "| b\n"
               : s->control == RecordingControl::endRecording ? "| e\n"
                                                               : "| n\n";
    }
    return out;
}

_eHndl<RegularExpression> compiled(const std::wstring& pattern) { return compileRegex(rs(pattern)); }

TEST(RegexMachine, WorkedTables) {
    // A target equal to the number of states lies past the table and means acceptance: abc has
    // only state 0 and goes to 1. The order of transitions is the order of preference. In a?,
    // state 0 tries E>1, which leads to the a, before E>2, which skips it. In .*, state 2 repeats
    // the choice of state 0 after each character, either going round through state 1 or leaving to
    // 3.
    const struct {
        const wchar_t* pattern;
        const char* table;
    } cases[] = {
        {L".*", "E>1 E>3 | n\nany>2 | n\nE>1 E>3 | n\n"},
        {L"{[0-9]+}", "E>1 | b\nset>2 | n\nE>1 E>3 | n\nE>4 | e\n"},
        {L"(,{[0-9]+})?", "E>1 E>6 | n\n','>2 | n\nE>3 | b\nset>4 | n\nE>3 E>5 | n\nE>6 | e\n"},
        {L"(, declared at|Clashing declarations|, see) +",
         "E>1 E>2 E>3 | n\n', declared at'>4 | n\n'Clashing declarations'>4 | n\n', see'>4 | n\n' '>5 | n\n"
         "E>4 E>6 | n\n"},
        {L"abc", "'abc'>1 | n\n"},
        {L"^", "^>1 | n\n"},
        {L"(a)", "'a'>1 | n\n"},
        {L"{a}", "E>1 | b\n'a'>2 | n\nE>3 | e\n"},
        {L"a?", "E>1 E>2 | n\n'a'>2 | n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.pattern));
        EXPECT_EQ(describe(*compiled(c.pattern)->machine), c.table);
    }
}

TEST(RegexMachine, StateCounts) {
    // One state per plain element, "?", "+" and choice; two per "*" and
    // capturing group; none for parentheses.
    const struct {
        // Worked sum for {a|bc}+d: two for the capture, one for the choice, one each for a, bc and
        // d, and one for the plus make 7. A choice that is the last alternative of another adds no
        // state of its own, so (a|(b|c))? has three letters, one choice and one question mark,
        // which is 5.
        const wchar_t* pattern;
        int states;
    } cases[] = {{L"a", 1},       {L"a*", 3},      {L"a+", 2},        {L"a?", 2},          {L"a|b", 3},
                 {L"a|b|c", 4},   {L"{a}", 3},     {L"((a))", 1},     {L"{a}*b", 6},       {L"(a*)*", 5},
                 {L"^a.$", 4},    {L"[ab]x", 2},   {L"{a|bc}+d", 7},  {L"(a|(b|c))?", 5}};
    for (const auto& c : cases) EXPECT_EQ(compiled(c.pattern)->machine->states.size(), c.states) << narrow(c.pattern);
}

TEST(RegexMachine, Builders) {
    const _eFrom<MatchType> empty(MatchEmpty::shared());
    // The builders return new states and leave s as it is; the last check of this test relies on
    // that.
    const _eHndl<State> s = makeState(empty, 3);
    EXPECT_EQ(describe(StateMachine(_eSeq<_eHndl<State>>::single(prependTransition(s, empty, 1)))), "E>1 E>3 | n\n");
    EXPECT_EQ(describe(StateMachine(_eSeq<_eHndl<State>>::single(appendEmptyTransition(s, 1)))), "E>3 E>1 | n\n");
    // Relocating adds 10 to a target, except that target 3 is replaced by 7. So E>1 becomes E>11,
    // while E>3 becomes E>7 and not E>13. Parts built with their own numbering from 0 can be
    // joined this way, their exit being redirected separately.
    const _eHndl<State> moved = relocateState(prependEmptyTransition(s, 1), 10, 3, 7);
    EXPECT_EQ(describe(StateMachine(_eSeq<_eHndl<State>>::single(moved))), "E>11 E>7 | n\n");
    EXPECT_EQ(describe(StateMachine(_eSeq<_eHndl<State>>::single(s))), "E>3 | n\n");  // unchanged
}

TEST(RegexCompile, GroupCountsAndEquality) {
    // The count is the least number of captures a match gives, not the number of braces. The group
    // in (,{[0-9]+})? can be skipped, so it counts as 0.
    const struct {
        const wchar_t* pattern;
        int groups;
    } cases[] = {{L"{[0-9]+}", 1}, {L"(,{[0-9]+})?", 0}, {L"{a}{b}", 2}, {L"^WX_DDE#{[^#]+}#[^#]*#[^#]*#{[^,]+},.*$", 2}};
    for (const auto& c : cases) EXPECT_EQ(compiled(c.pattern)->groupCount, c.groups) << narrow(c.pattern);

    const _eHndl<RegularExpression> a = compiled(L"{[0-9]+}");
    const _eHndl<RegularExpression> b = compiled(L"{[0-9]+}");
    // Neither the expression nor the machine is shared between the two, so the equality below has
    // to come from comparing contents.
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(a->machine.get(), b->machine.get());
    EXPECT_TRUE(a->equals(b.get()));
    // Parentheses add no state, so both patterns give equal machines although their texts differ.
    EXPECT_TRUE(compiled(L"a*")->equals(compiled(L"(a)*").get()));
    EXPECT_FALSE(compiled(L"a")->equals(compiled(L"b").get()));
    // Both accept the same texts, but only the first captures, so they must stay different.
    EXPECT_FALSE(compiled(L"{a}")->equals(compiled(L"a").get()));
}

TEST(RegexCompile, CheckedAndUnchecked) {
    const struct {
        const wchar_t* pattern;
        int fault;  // -1: compiles
    } cases[] = {{L"", 0}, {L"ab\\", 3}, {L"a**", 2}, {L"\\(a)", 3}, {L"ab\\\\", -1}, {L"[a-]", 3}, {L"a", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.pattern));
        const _eHndl<_eAny> r = compileChecked(rs(c.pattern));
        if (c.fault < 0) {
            EXPECT_TRUE(isExactType(r.get(), typeid(RegularExpression)));
        } else {
            const auto* w = dynamic_cast<const _eBasicTypeWrapper<int>*>(r.get());
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->value, c.fault);
        }
    }
    // 'ab\\' accepts a, b and a backslash, and equals the unchecked compile of 'ab\'.
    const _eHndl<_eAny> checked = compileChecked(rs(L"ab\\\\"));
    const auto* expression = static_cast<const RegularExpression*>(checked.get());
    EXPECT_TRUE(expression->matchCaptures(rs(L"ab\\")));
    EXPECT_FALSE(expression->matchCaptures(rs(L"ab")));
    EXPECT_TRUE(expression->equals(compiled(L"ab\\").get()));

    for (const wchar_t* bad : {L"", L"a**"}) {
        try {
            compileRegex(rs(bad));
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "no exception for " << narrow(bad);
        } catch (const _xCannotHappen& e) {
            EXPECT_EQ(std::wstring(e.text), L"Absurd method called");
        }
    }
}

}  // namespace
