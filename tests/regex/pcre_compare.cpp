// The message-line patterns against PCRE2 on generated tool output: the same
// lines match, with the same captures.
#include <gtest/gtest.h>

#include "pcre_fixture.hpp"
#include "reference_walker.hpp"
#include "regex_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

// Feeds generated lines to both engines and takes PCRE2's answer as the expected one, first on
// whether the line matches and then on the list of captures. The seed depends on the pattern's
// index, so each pattern gets its own repeatable run of lines.
TEST(RegexAgainstPcre, MessageLinePatterns) {
    for (std::size_t kind = 0; kind < 4; ++kind) {
        const std::wstring& pattern = systemPatterns()[kind];
        SCOPED_TRACE(narrow(pattern));
        const PcrePattern reference(pattern);
        ASSERT_TRUE(reference.valid());
        const _eHndl<RegularExpression> re = compileRegex(rs(pattern));
        OutputLineMaker maker(1000u + static_cast<unsigned>(kind));
        int matched = 0;
        int compared = 0;
        for (int i = 0; i < 3000; ++i) {
            const std::wstring line = maker.line();
            std::vector<std::wstring> groups;
            const int rc = reference.match(line, &groups);
            if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) continue;  // PCRE2 gave up (match limit)
            ++compared;
            const _eHndl<_eAny> r = re->matchCaptures(rs(line));
            ASSERT_EQ(static_cast<bool>(r), rc > 0) << narrow(line);
            if (r) {
                ++matched;
                // PcrePattern::match leaves out groups that took no part, so groups holds just the
                // captures that were set.
                EXPECT_EQ(boxedCaptures(r), groups) << narrow(line);
            }
        }
        // These floors keep the test from passing on lines that were mostly skipped or never
        // matched.
        EXPECT_GT(compared, 2900);
        EXPECT_GT(matched, 100);
    }
}

TEST(RegexAgainstPcre, Translation) {
    EXPECT_EQ(toPcre(L"^{a(b|c)}\\#[^{(]\\."), L"^(a(?:b|c))#[^{(]\\.");
}

}  // namespace
