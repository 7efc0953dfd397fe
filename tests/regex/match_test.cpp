// Matching and searching: captures of the first accepted path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

using Captures = _eSeq<_eSeq<wchar_t>>;

// A result as text: "none", or "['a','b']" for captures, "<index>:[...]" for a
// search or a line, "<line>:<index>:[...]" for searchLines.
std::string capturesText(const Captures& c) {
    // The comma goes before each entry but the first. No captures give [] and one empty capture
    // gives [''], two results the table has to tell apart.
    std::string out = "[";
    for (int i = 0; i < c.size(); ++i) out += (i ? ",'" : "'") + narrow(wide(c.at(i))) + "'";
    return out + "]";
}

std::string resultText(const _eHndl<_eAny>& r) {
    // A null handle means no match. A match without captures is a box with an empty sequence and
    // prints as [], not as none.
    if (!r) return "none";
    // Each kind of result has its own wrapper type, so the casts also find out which operation
    // produced it. Anything else becomes a question mark, which no row expects.
    if (const auto* c = dynamic_cast<const _eStorableWrapper<Captures>*>(r.get())) return capturesText(c->value);
    if (const auto* p = dynamic_cast<const _eStorableWrapper<_ePair<int, Captures>>*>(r.get()))
        return std::to_string(p->value.first) + ":" + capturesText(p->value.second);
    if (const auto* t = dynamic_cast<const _eStorableWrapper<_eTriple<int, int, Captures>>*>(r.get()))
        return std::to_string(t->value.first) + ":" + std::to_string(t->value.second) + ":" +
               capturesText(t->value.third);
    return "?";
}

Captures lines(const std::vector<std::wstring>& items) {
    // The order is kept, because the results give a line by its index in this sequence.
    Captures out;
    for (const std::wstring& s : items) out.append(rs(s));
    return out;
}

// Match accepts only at index 0, so b over ab gives none, while Search finds it at 1. Run1 starts
// the machine at index 1, where ^ fails even though the a of ba stands there.
enum class Op { Match, Run1, Search, FirstLine, SearchLines };

// The operations on a single text read text[0], so their rows need at least one item, even if it
// is an empty string. Only FirstLine and SearchLines can take an empty list.
struct MatchCase {
    const wchar_t* pattern;
    Op op;
    std::vector<std::wstring> text;  // one text, or the lines
    const char* expected;
};

// The first accepted path wins, not the longest. {a|ab} over ab captures a, but with a $ behind it
// that path fails at index 1 and ab is taken. Repetitions take as much as they can and then give
// back: in {a*}ab over aab, a* first takes both a's, ab fails at index 2, and after giving one
// back the capture is a.
TEST(RegexMatch, Table) {
    // Some rows fix the syntax. x{2} is an x and a captured 2, not a count, so xx fails. The
    // reversed range [z-a] is an empty set, and its negation accepts any character. Inside
    // brackets $ is an ordinary character, so the unclosed quote in the row with a "b c ends the
    // match after a.
    const MatchCase cases[] = {
        {L".", Op::Match, {L"\n"}, "[]"},
        {L"[^a]", Op::Match, {L""}, "none"},
        {L"^a", Op::Run1, {L"ba"}, "none"},
        {L"a", Op::Match, {L"ab"}, "[]"},
        {L"a$", Op::Match, {L"ab"}, "none"},
        {L"a$", Op::Match, {L"a\n"}, "none"},
        {L"{a}*", Op::Match, {L"aaa"}, "['a','a','a']"},
        {L"{x{y}z}", Op::Match, {L"xyz"}, "['xyz','y']"},
        {L"{a}?b", Op::Match, {L"b"}, "[]"},
        {L"{a?}b", Op::Match, {L"b"}, "['']"},
        {L"{a*}ab", Op::Match, {L"aab"}, "['a']"},
        {L"(a?)*b", Op::Match, {L"b"}, "[]"},
        {L"{a?}*", Op::Match, {L""}, "['']"},
        {L"{a|ab}", Op::Match, {L"ab"}, "['a']"},
        {L"{a|ab}$", Op::Match, {L"ab"}, "['ab']"},
        {L"[z-a]", Op::Match, {L"m"}, "none"},
        {L"[^z-a]", Op::Match, {L"m"}, "[]"},
        {L"x{2}", Op::Match, {L"xx"}, "none"},
        {L"b", Op::Match, {L"ab"}, "none"},
        {L"b", Op::Search, {L"ab"}, "1:[]"},
        {L"$", Op::Search, {L"abc"}, "3:[]"},
        {L"$", Op::Search, {L""}, "0:[]"},
        {L"a", Op::Search, {L""}, "none"},
        {L"^a", Op::Search, {L"ba"}, "none"},
        {L"{b+}", Op::Search, {L"abbb"}, "1:['bbb']"},
        {L"{[0-9]+}(,{[0-9]+})?", Op::Match, {L"12"}, "['12']"},
        {L"{[0-9]+}(,{[0-9]+})?", Op::Match, {L"12,5"}, "['12','5']"},
        {L"{[0-9]+}", Op::Match, {L"123x"}, "['123']"},
        {L"(, declared at|Clashing declarations|, see) +{.}", Op::Match, {L", see  x"}, "['x']"},
        {L"a{.}", Op::FirstLine, {L"x", L"ab", L"ac"}, "1:['b']"},
        {L"a{.}", Op::FirstLine, {}, "none"},
        {L"a{b}", Op::SearchLines, {L"xx", L"yab"}, "1:1:['b']"},
        {L"a", Op::SearchLines, {}, "none"},
        {L"( *{([^ \"]|\"[^\"]*[\"$])+})*", Op::Match, {L"a b \"c d\" e"}, "['a','b','\"c d\"','e']"},
        {L"( *{([^ \"]|\"[^\"]*[\"$])+})*", Op::Match, {L"a \"b c"}, "['a']"},
        {L"^WX_DDE#{[^#]+}#[^#]*#[^#]*#{[^,]+},.*$", Op::Match, {L"WX_DDE#open#x#y#file.qz,12"}, "['open','file.qz']"},
        {L"{\\(}{\\\\}", Op::Match, {L"(\\"}, "['(','\\']"},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(narrow(c.pattern) + " over " + (c.text.empty() ? "" : narrow(c.text[0])));
        const _eHndl<RegularExpression> re = compileRegex(rs(c.pattern));
        _eHndl<_eAny> r;
        switch (c.op) {
            case Op::Match: r = re->matchCaptures(rs(c.text[0])); break;
            case Op::Run1: r = re->runMachine(rs(c.text[0]), 1); break;
            case Op::Search: r = re->searchFirst(rs(c.text[0])); break;
            case Op::FirstLine: r = re->matchFirstLine(lines(c.text)); break;
            case Op::SearchLines: r = re->searchLines(lines(c.text)); break;
        }
        EXPECT_EQ(resultText(r), c.expected);
    }
}

TEST(RegexMatch, SingleStepsOfTheRun) {
    // The matchers on the runtime string.
    const _eSeq<wchar_t> text = rs(L"ab");
    const _eHndl<MatchString> ab(new MatchString(rs(L"ab")));
    EXPECT_TRUE(ab->matchesAt(text, 0));
    // Only one character is left at index 1, so a literal of two cannot fit.
    EXPECT_FALSE(ab->matchesAt(text, 1));
    EXPECT_FALSE(MatchStart::shared()->matchesAt(text, 1));
    // Index 2 is the end of the text: a valid position for the end matcher, but with nothing left
    // for a matcher that consumes a character.
    EXPECT_TRUE(MatchEnd::shared()->matchesAt(text, 2));
    EXPECT_FALSE(MatchAnyChar::shared()->matchesAt(text, 2));
    EXPECT_EQ(ab->matchLength(), 2);

    // Entering states opens and closes captures on a copy of the entry.
    const _eHndl<MachineState> start(new MachineState(0, true));
    // The second argument, true, gives the entry an open recorder from the outset, so the next one
    // gets index 1.
    ASSERT_EQ(start->recorders.size(), 1);
    // The last two arguments add up to the new position. Here 0 + 1 = 1, where the second capture
    // opens; in the next call 1 + 1 = 2, where it closes with length 2 - 1 = 1.
    const _eHndl<MachineState> inner =
        MachineState::successor(start, 1, RecordingControl::beginRecording, 0, 1);
    const _eHndl<MachineState> closed = MachineState::successor(inner, 2, RecordingControl::endRecording, 1, 1);
    EXPECT_EQ(inner->recorders.size(), 2);
    // Ending a recording closes the innermost capture only, so the one opened by start is still
    // open.
    EXPECT_EQ(closed->openRecorders.size(), 1);
    EXPECT_EQ(closed->recorders.at(1)->length, 1);
    EXPECT_TRUE(inner->recorders.at(1)->recording);  // the entry below is unchanged
    EXPECT_EQ(closed->position, 2);
    // Backtracking into an entry goes on behind the transition tried last, here at 3 + 1.
    closed->markTried(3);
    EXPECT_EQ(closed->nextTransition, 4);

    // Zero-width re-entry of a state held at the same position is refused.
    const _eHndl<RegularExpression> re = compileRegex(rs(L"(a?)*"));
    const _eHndl<ExecutingMachine> run(new ExecutingMachine(re->machine, rs(L"b"), 0));
    const _eFrom<MatchType> empty(MatchEmpty::shared());
    // A new run already holds state 0 at index 0, so an empty transition back to it could loop
    // forever. State 1 has not been entered yet and may be.
    EXPECT_FALSE(run->mayTake(MachineTransition(empty, 0), 0));
    EXPECT_TRUE(run->mayTake(MachineTransition(empty, 1), 0));
    _eHndl<_eAny> result;
    // The b cannot be consumed by the loop, so the run accepts at index 0 having taken nothing.
    // That is still a match, and the result comes back through the argument.
    run->runBacktracking(result);
    EXPECT_EQ(resultText(result), "[]");  // no capture
}

}  // namespace
