// The run's work on hostile lines stays within transitions x (length + 1).
#include <gtest/gtest.h>

#include "regex_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

// Measures regex runs by counted steps instead of time, so the limits do not depend on the speed
// of the computer. The step counter is shared state: it has to be reset before each run and read
// before the next one. This function supplies the factor that depends on the pattern, the
// transitions summed over all states. The last test leaves the counter alone and checks which
// generated lines are accepted.
int transitionCount(const StateMachine& m) {
    int n = 0;
    for (int i = 0; i < m.states.size(); ++i) n += m.states.at(i)->transitions.size();
    return n;
}

TEST(RegexBoundedWork, HostileMessageLines) {
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        const _eHndl<RegularExpression> re = compileRegex(rs(systemPatterns()[static_cast<std::size_t>(kind)]));
        const std::wstring line = hostileLine(kind, 10000);
        // A line of n characters has n + 1 positions, as its end counts too. With 10 transitions
        // and 10000 characters the limit is 2 x 10 x 10001 = 200020; the leading 2ull keeps the
        // product in 64 bits.
        const std::uint64_t bound =
            2ull * static_cast<std::uint64_t>(transitionCount(*re->machine)) * (line.size() + 1);
        resetRegexStepCount();
        const _eHndl<_eAny> r = re->matchCaptures(rs(line));
        EXPECT_LE(regexStepCount(), bound);
        // A counter that never moved would meet the upper limit without proving anything.
        EXPECT_GT(regexStepCount(), 0u);
        resetRegexStepCount();
        // The search may begin at later indexes, yet gets the same limit as the single match
        // above.
        re->searchFirst(rs(line));
        EXPECT_LE(regexStepCount(), bound);
    }
}

TEST(RegexBoundedWork, NestedRepetitions) {
    // Exponential for a plain backtracking search; linear here.
    const _eHndl<RegularExpression> re = compileRegex(rs(L"(a*)*(a|aa)*b"));
    const std::wstring text(5000, L'a');
    resetRegexStepCount();
    // The text has no b, so no way of splitting up the a's can succeed.
    EXPECT_FALSE(re->matchCaptures(rs(text)));
    EXPECT_LE(regexStepCount(), 2ull * static_cast<std::uint64_t>(transitionCount(*re->machine)) * (text.size() + 1));
    resetRegexStepCount();
    EXPECT_FALSE(re->searchFirst(rs(text)));
    EXPECT_LE(regexStepCount(), 2ull * static_cast<std::uint64_t>(transitionCount(*re->machine)) * (text.size() + 1));
}

TEST(RegexBoundedWork, RealisticLinesMatch) {
    // Every generated message line with a location is recognised by the
    // error-location pattern; progress lines are not.
    const _eHndl<RegularExpression> re = compileRegex(rs(systemPatterns()[0]));
    OutputLineMaker maker(7);
    int matched = 0;
    for (int i = 0; i < 400; ++i) {
        const std::wstring line = maker.line();
        // rfind with position 0 can only find the word at the very start, so this is a prefix
        // test.
        const bool progress = line.rfind(L"Compiling ", 0) == 0 || line.rfind(L"Done: ", 0) == 0;
        const _eHndl<_eAny> r = re->matchCaptures(rs(line));
        EXPECT_EQ(static_cast<bool>(r), !progress) << narrow(line);
        matched += r ? 1 : 0;
    }
    EXPECT_GT(matched, 200);
}

}  // namespace
