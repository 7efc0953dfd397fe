// The Zorvane lexer's core: styles of tokens, restyling from line starts,
// fold levels and the keyword lists.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/KeywordLists.hpp"
#include "editor/ZorvaneLexer.hpp"

using namespace qzgui;

namespace {

using Tokens = std::vector<std::pair<std::string, int>>;

// 0xFF is no style the tests expect, so a byte the lexer leaves untouched shows up as 255 in a
// comparison.
std::vector<unsigned char> styleOf(const std::string& text) {
    std::vector<unsigned char> styles(text.size(), 0xFF);
    StyleZorvane(text.data(), text.size(), ZorvaneLanguageWords(), styles.data());
    return styles;
}

// The text of the tokens and the style each of its bytes must get.
void expectTokens(const Tokens& tokens) {
    std::string text;
    std::vector<unsigned char> expected;
    for (const auto& [piece, style] : tokens) {
        text += piece;
        expected.insert(expected.end(), piece.size(), static_cast<unsigned char>(style));
    }
    const std::vector<unsigned char> got = styleOf(text);
    std::string want, have;
    for (std::size_t i = 0; i < text.size(); ++i) {
        want += std::to_string(expected[i]) + ",";
        have += std::to_string(got[i]) + ",";
    }
    EXPECT_EQ(want, have) << "text: " << text;
}

// Styles the text first, because folding reads the styles along with the bytes. The result has one
// number per ended line: its own level and flags in the low 16 bits, the level for the next line
// in the high ones.
std::vector<int> foldOf(const std::string& text, bool compact = false) {
    const std::vector<unsigned char> styles = styleOf(text);
    std::vector<int> levels;
    FoldZorvane(text.data(), styles.data(), text.size(), kZvFoldBase, compact, levels);
    return levels;
}

}  // namespace

TEST(ZorvaneLexer, KeywordListsHaveTheirWordCounts) {
    const std::pair<const char*, int> lists[] = {
        {kCppKeywords, 76},     {kCAnnotationKeywords, 90}, {kDocCommentWords, 95},
        {kZorvaneKeywords, 98}, {kZorvaneTypes, 17},
    };
    const int counts[] = {kCppKeywordsCount, kCAnnotationKeywordsCount, kDocCommentWordsCount,
                          kZorvaneKeywordsCount, kZorvaneTypesCount};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(ZorvaneWordSet(lists[i].first).Size(), std::size_t(lists[i].second)) << i;
        EXPECT_EQ(counts[i], lists[i].second);
    }
    EXPECT_EQ(std::string(kCppKeywords).substr(0, 16), "alignas alignof ");
    EXPECT_NE(std::string(kDocCommentWords).find("f$ f[ f]"), std::string::npos);
    EXPECT_TRUE(ZorvaneLanguageWords().keywords.Contains("begin"));
    EXPECT_TRUE(ZorvaneLanguageWords().keywords.Contains("yield"));
    EXPECT_FALSE(ZorvaneLanguageWords().keywords.Contains("Begin"));
    EXPECT_TRUE(ZorvaneLanguageWords().types.Contains("triple"));
}

// A word is matched whole: 'beginning' stays a name (3) although it starts with the keyword
// 'begin'. Blanks get 0, keywords 1, types 2, numbers 4 and operators 5.
TEST(ZorvaneLexer, StatementRuns) {
    expectTokens({{"x", 3}, {" ", 0}, {":=", 5}, {" ", 0}, {"12_000", 4}, {" ", 0}, {"+", 5},
                  {" ", 0}, {"0x1F", 4}, {" ", 0}, {"-", 5}, {" ", 0}, {"0b101", 4}, {";", 5}});
    expectTokens({{"class", 1}, {" ", 0}, {"int", 2}, {" ", 0}, {"_tmp1", 3}, {"(", 5},
                  {"beginning", 3}, {")", 5}});
}

// A malformed number takes style 11 over its whole length, so '1.5.2' isn't split into a good part
// and a rest. A negative exponent needs a fraction before it: '1.5e-3' is good and '1e-5' is bad,
// while '1E+5' is good.
TEST(ZorvaneLexer, Numbers) {
    for (const char* good : {"1.5e-3", "1e5", "1E+5", "7", "007", "0xff_FF", "1_000.25e1_0"}) {
        expectTokens({{good, 4}, {" ", 0}});
    }
    for (const char* bad : {"1e-5", "1.", "1__0", "1_", "12abc", "0x", "0xg", "0b102", "1.e5",
                            "1e", "1e+", "1.5.2", "3\"x", "0b"}) {
        expectTokens({{bad, 11}, {" ", 0}});
    }
    // Two dots are an operator, so '1..5' must not be taken for the malformed '1.' with more text
    // behind it.
    expectTokens({{"1", 4}, {"..", 5}, {"5", 4}});
    expectTokens({{"1.5", 4}, {"..", 5}, {"x", 3}});
}

// A string (9) or character (7) left open takes the line end with it and stops there, so the next
// line starts afresh. A line comment (10) takes its line end too, and a quote inside it opens
// nothing.
TEST(ZorvaneLexer, StringsCharactersAndComments) {
    expectTokens({{"\"abc\"", 8}, {"x", 3}});
    expectTokens({{"\"abc\n", 9}, {"x", 3}, {"\n", 0}});
    expectTokens({{"\"abc\r\n", 9}, {"x", 3}});
    expectTokens({{"\"abc", 9}});
    expectTokens({{"`a`", 6}, {" ", 0}, {"`\n", 7}, {"a", 3}});
    expectTokens({{"a", 3}, {" ", 0}, {"// b\"c\n", 10}, {"x", 3}});
    expectTokens({{"\"a\\\"", 8}, {" ", 0}, {"foo", 3}});  // no escape character
    expectTokens({{"/", 5}, {" ", 0}, {"/", 5}});
}

// One character that fits no token spoils the whole run up to the blank: 'abc"def' is all 11, not
// a name and then a string.
TEST(ZorvaneLexer, MalformedWords) {
    for (const char* bad : {"$x", "a$b", "\xC3\xA9", "abc\"def", "?q", "@x", "\\n", "a`b"}) {
        expectTokens({{bad, 11}, {" ", 0}});
    }
}

// Styling can start at any line because no token runs past a line end, so the call needs no state
// from the lines before. The text mixes an open string, a lone '\r', an empty line and a non-ASCII
// letter.
TEST(ZorvaneLexer, RestylingFromAnyLineStartMatches) {
    const std::string text =
        "begin \"open\n x := 1..5 // c\r\n`q` $a 1e-5\rend\n\n0x1F; é\"";
    const std::vector<unsigned char> whole = styleOf(text);
    for (std::size_t start = 0; start < text.size(); ++start) {
        // A '\r' ends a line by itself unless a '\n' follows; in '\r\n' the place between the two
        // is no line start.
        const bool lineStart = start == 0 || text[start - 1] == '\n' ||
                               (text[start - 1] == '\r' && text[start] != '\n');
        if (!lineStart) continue;
        std::vector<unsigned char> part(text.size() - start);
        StyleZorvane(text.data() + start, part.size(), ZorvaneLanguageWords(), part.data());
        EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + start)) << start;
    }
}

TEST(ZorvaneLexer, FoldLevels) {
    const std::vector<int> levels = foldOf("begin\nx\nend\n");
    ASSERT_EQ(levels.size(), 3u);
    // 0x2400 is the base level 1024 (0x400) plus the bit 0x2000, which marks a line that opens a
    // fold; the next line's level is 1025. The 'end' line itself is already back at 1024.
    EXPECT_EQ(levels[0] & 0xFFFF, 0x2400);
    EXPECT_EQ(levels[0] >> 16, 1025);
    EXPECT_EQ(levels[1] & 0xFFFF, 1025);
    EXPECT_EQ(levels[2] & 0xFFFF, 1024);
    EXPECT_EQ(levels[2] >> 16, 1024);

    // Keywords inside longer words neither fold nor end a fold.
    const std::vector<int> plain = foldOf("beginning\nending\n");
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0], 1024 | (1024 << 16));
    EXPECT_EQ(plain[1], 1024 | (1024 << 16));

    // Blank lines are white only when fold.compact is on; a last line without
    // a line end gets no level.
    const std::vector<int> compact = foldOf("x\n\nwhen", true);
    ASSERT_EQ(compact.size(), 2u);
    EXPECT_EQ(compact[0] & kZvFoldWhiteFlag, 0);
    EXPECT_EQ(compact[1] & kZvFoldWhiteFlag, kZvFoldWhiteFlag);
    EXPECT_EQ(foldOf("x\n\n")[1] & kZvFoldWhiteFlag, 0);

    // Folding a later line from the level the earlier one left.
    const std::string text = "proof\nvia x\nend\nend\n";
    const std::vector<int> all = foldOf(text);
    const std::vector<unsigned char> styles = styleOf(text);
    std::vector<int> tail;
    // 6 is the length of 'proof\n'. The level left by that line is all that has to be carried over
    // to fold the rest.
    FoldZorvane(text.data() + 6, styles.data() + 6, text.size() - 6, all[0] >> 16, false, tail);
    EXPECT_EQ(tail, std::vector<int>(all.begin() + 1, all.end()));
}

// Starting from 1024, 5000 lines would reach 6024 going up or -3976 going down. Both must stop at
// the ends of the range, or the number would spill into bits outside its field.
TEST(ZorvaneLexer, FoldLevelsStayInRange) {
    std::string deep, shallow;
    for (int i = 0; i < 5000; ++i) deep += "begin\n";
    for (int i = 0; i < 5000; ++i) shallow += "end\n";
    for (const std::string* text : {&deep, &shallow}) {
        for (int level : foldOf(*text)) {
            EXPECT_GE(level & kZvFoldNumberMask, 0);
            EXPECT_LE((level >> 16), kZvFoldNumberMask);
            EXPECT_EQ(level & ~(kZvFoldNumberMask | kZvFoldWhiteFlag | kZvFoldHeaderFlag |
                                (kZvFoldNumberMask << 16)),
                      0);
        }
    }
    EXPECT_EQ(foldOf(deep).back() >> 16, kZvFoldNumberMask);
    EXPECT_EQ(foldOf(shallow).back() >> 16, 0);
}
