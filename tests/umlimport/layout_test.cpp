// The layout of token lists into Zorvane source lines: separators, nesting,
// blank lines between blocks, line breaking at the width, and comments.
#include "umlimport/ZorvaneElements.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "uml_fixture.hpp"
#include "umlimport/ImportOptions.hpp"

using namespace qzrt;
using namespace qzuml;
using qztest::layOut;
using qztest::tokens;

namespace {

struct LayoutCase {
    const char* name;
    std::vector<std::wstring> words;
    std::string expected;
};

std::wstring word(std::size_t length, wchar_t c = L'w') { return std::wstring(length, c); }
std::string narrow(const std::wstring& w) { return qztest::utf8(w); }

// Takes the text alone from the result. The default options are a width of 100 columns and one tab
// per level, which the expected texts of the table rest on.
std::string render(const std::vector<std::wstring>& words, const ImportOptions& options = ImportOptions()) {
    TokenList list;
    for (const std::wstring& w : words) list.append(runtimeString(w));
    return qztest::layOut(ZorvaneElements(list), options).text;
}

// Indentation follows a level that opening words raise and closing words lower. In the first row
// `class` raises it to 1, `abstract` and `interface` stand one level out at 0, and `var` after
// them starts its line at 1. In the level 2 row three openers give level 3: the first `end` drops
// to 2 and `y` follows without a blank line, the second drops to 1 and a blank line comes before
// `z`.
const std::vector<LayoutCase>& layoutCases() {
    static const std::vector<LayoutCase> cases = {
        {"two classes",
         {L"class", L"Shop", L"^=", L"abstract", L"var", L"count", L":", L"int", L";", L"interface", L"function",
          L"total", L":", L"int", L";", L"end", L";", L"class", L"Till", L"^=", L"end", L";"},
         "class Shop ^=\nabstract\n\tvar count: int;\ninterface\n\tfunction total: int;\nend;\n\nclass Till ^=\nend;\n"},
        {"class with attributes",
         {L"class", L"Account", L"^=", L"abstract", L"var", L"balance", L":", L"int", L";", L"const", L"limit",
          L"^=", L"100", L";", L"interface", L"selector", L"balance", L";", L"end", L";"},
         "class Account ^=\nabstract\n\tvar balance: int;\n\tconst limit ^= 100;\ninterface\n\tselector balance;\nend;\n"},
        {"function",
         {L"function", L"area", L"(", L"w", L":", L"int", L",", L"h", L":", L"int", L")", L":", L"int", L"^=", L"?",
          L";"},
         "function area (w: int, h: int): int ^= ?;\n"},
        {"schema without arguments", {L"schema", L"!", L"reset", L"post", L"?", L";"}, "schema !reset post ?;\n"},
        {"schema with passing marks",
         {L"schema", L"swap", L"(", L"a", L"!", L":", L"int", L",", L"b", L"!", L":", L"out", L"int", L")", L"post",
          L"?", L";"},
         "schema swap (a !: int, b !: out int) post ?;\n"},
        {"constructor",
         {L"build", L"{", L"owner", L":", L"string", L"}", L"post", L"?", L";"},
         "build {owner: string} post ?;\n"},
        {"operator",
         {L"operator", L"(", L"a", L":", L"int", L")", L"+", L"(", L"b", L":", L"int", L")", L":", L"int", L"^=",
          L"?", L";"},
         "operator (a: int) + (b: int): int ^= ?;\n"},
        {"deferred function", {L"deferred", L"function", L"size", L":", L"int", L";"}, "deferred function size: int;\n"},
        {"nonmember function",
         {L"nonmember", L"function", L"count", L":", L"int", L"^=", L"?", L";"},
         "nonmember function count: int ^= ?;\n"},
        {"space between words", {L"var", L"x"}, "var x\n"},
        {"parentheses", {L"a", L"(", L"b", L")"}, "a (b)\n"},
        {"dot", {L"f", L".", L"g"}, "f.g\n"},
        {"comma", {L"x", L",", L"y"}, "x, y\n"},
        {"end then semicolon", {L"end", L";"}, "end;\n"},
        {"end then a word", {L"end", L"x"}, "end\n\nx\n"},
        {"fi closes too", {L"if", L"x", L"fi", L"y"}, "if x\nfi\n\ny\n"},
        {"line break token", {L"a", L"\n", L"b"}, "a\nb\n"},
        {"two line break tokens give one break", {L"a", L"\n", L"\n", L"b"}, "a\nb\n"},
        {"line break token first", {L"\n", L"a"}, "\na\n"},
        {"only line break tokens", {L"\n", L"\n"}, "\n"},
        {"no blank line when a block closes at level 2",
         {L"class", L"if", L"if", L"x", L"end", L"y", L"end", L"z"},
         "class if if x\n\t\tend\n\t\ty\n\tend\n\n\tz\n"},
        {"section word at level 0", {L"a", L"abstract", L"x"}, "a\nabstract\nx\n"},
        {"section word first", {L"interface", L"x"}, "interface\nx\n"},
        {"end at level 0 stays at level 0", {L"end", L"end", L"x"}, "end\n\nend\n\nx\n"},
        {"line of exactly the width", {word(98), L"b"}, narrow(word(98)) + " b\n"},
        {"one more character breaks", {word(99), L"b"}, narrow(word(99)) + "\n\tb\n"},
        {"broken line is one level deeper",
         {L"class", L"A", L"^=", L"interface", L"var", word(94), L"x"},
         "class A ^=\ninterface\n\tvar " + narrow(word(94)) + "\n\t\tx\n"},
        {"over-long first token", {word(101)}, "\n\t" + narrow(word(101)) + "\n"},
        {"over-long token after another", {L"a", word(101), L"b"}, "a\n\t" + narrow(word(101)) + "\n\tb\n"},
        {"empty list", {}, "\n"},
        {"non-ASCII characters count as one column", {word(98, L'\u00e9'), L"b"}, narrow(word(98, L'\u00e9')) + " b\n"},
        {"comment stands alone", {L"x", L"// note", L"y"}, "x\n// note\ny\n"},
        {"comment first", {L"// note", L"x"}, "// note\nx\n"},
        {"comment inside a class",
         {L"class", L"A", L"^=", L"// about A", L"interface", L"end", L";"},
         "class A ^=\n\t// about A\ninterface\nend;\n"},
    };
    return cases;
}

TEST(LayoutTest, TokenListsGiveExactText) {
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render(c.words), c.expected);
    }
}

TEST(LayoutTest, IndentationIsTheOptionsUnit) {
    const ImportOptions twoSpaces(100, runtimeString(L"  "), runtimeString(L"//"), _eSeq<wchar_t>());
    // `class`, `if` and `begin` each open a block, so x stands at level 3, six spaces in; `begin`
    // also ends its line, which the other two do not.
    EXPECT_EQ(render({L"class", L"if", L"begin", L"x"}, twoSpaces), "class if begin\n      x\n");
    // Columns count the unit's characters: a line of exactly the width fits.
    EXPECT_EQ(render({L"class", L"A", L"begin", word(96), L"b"}, twoSpaces),
              "class A begin\n    " + narrow(word(96)) + "\n      b\n");
    // `var abcdefghij:` takes 15 columns and ` integer` would bring the line to 23, past 20, so
    // the break falls before `integer`. The semicolon joins it without a space.
    const ImportOptions narrowWidth(20, runtimeString(L"\t"), runtimeString(L"//"), _eSeq<wchar_t>());
    EXPECT_EQ(render({L"var", L"abcdefghij", L":", L"integer", L";"}, narrowWidth),
              "var abcdefghij:\n\tinteger;\n");
}

// The lines of a layout without their line feeds.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    // `start` equals the size just when the text is empty or ends in a line feed; otherwise the
    // rest after the last one would be dropped unseen.
    EXPECT_EQ(start, text.size()) << "text does not end in a line feed";
    return out;
}

// Breaks a comment of 150 characters written at level 1 and checks the
// lines: within the width, continuations indented to the comment's column
// and starting with the prefix again, and the pieces joining back into the
// comment.
void checkBrokenComment(const std::wstring& comment) {
    // A failed ASSERT returns from this helper alone, so the calling test goes on. At 150
    // characters the comment cannot fit into one line of 100.
    ASSERT_EQ(comment.size(), 150u);
    const std::string text = render({L"class", L"A", comment});
    const std::vector<std::string> got = lines(text);
    ASSERT_GE(got.size(), 3u) << text;
    EXPECT_EQ(got[0], "class A");
    ASSERT_EQ(got[1].substr(0, 3), "\t//");
    // Drops the tab but keeps the prefix, which here is the comment's own. On the later lines the
    // prefix was added by the break, so it is cut off together with the space before it.
    std::string joined = got[1].substr(1);
    for (std::size_t i = 2; i < got.size(); ++i) {
        // The tab counts as one column, so a continuation is set in by one space and not by a tab.
        ASSERT_EQ(got[i].substr(0, 3), " //") << text;
        joined += got[i].substr(3);
    }
    // Bytes equal columns here because both comments are plain ASCII.
    for (const std::string& line : got) EXPECT_LE(line.size(), 100u) << line;
    EXPECT_EQ(joined, narrow(comment));
}

TEST(LayoutTest, LongCommentsBreakWithinTheWidth) {
    // Without spaces every line but the last is filled to the width.
    const std::wstring solid = L"//" + word(148, L'c');
    checkBrokenComment(solid);
    // The tab and 99 characters fill the first line to 100 columns; the other 51 follow on the
    // second, after one space and the repeated prefix.
    EXPECT_EQ(render({L"class", L"A", solid}),
              "class A\n\t" + narrow(solid.substr(0, 99)) + "\n //" + narrow(solid.substr(99)) + "\n");

    // With spaces the words stay whole.
    std::wstring words = L"//";
    while (words.size() < 150) words += L" lorem";
    // The loop stops at 152 characters, 2 for the prefix and 25 words of 6 with their space; the
    // cut to 150 leaves `lor` as the last word.
    words.resize(150);
    checkBrokenComment(words);
    const std::vector<std::string> got = lines(render({L"class", L"A", words}));
    for (std::size_t i = 2; i < got.size(); ++i) EXPECT_EQ(got[i].substr(0, 4), " // ") << got[i];
}

TEST(LayoutTest, CommentBreakingEnds) {
    const ImportOptions width3(3, runtimeString(L"\t"), runtimeString(L"//"), _eSeq<wchar_t>());
    // Three characters still fit: each line keeps one after the prefix.
    EXPECT_EQ(render({L"//abcdef"}, width3), "//a\n//b\n//c\n//d\n//e\n//f\n");
    // Only two fit: no more than the prefix, so the comment stays whole.
    EXPECT_EQ(render({L"if", L"//abcdef"}, width3), "if\n\t//abcdef\n");
    // Nesting deeper than the width.
    EXPECT_EQ(render({L"if", L"\n", L"if", L"\n", L"if", L"\n", L"if", L"// abc def"}, width3),
              "if\n\tif\n\t\tif\n\t\t\tif\n\t\t\t\t// abc def\n");
    // A prefix longer than the width.
    const ImportOptions longPrefix(3, runtimeString(L"\t"), runtimeString(L"####"), _eSeq<wchar_t>());
    EXPECT_EQ(render({L"#### x y z"}, longPrefix), "#### x y z\n");
}

TEST(LayoutTest, CommentTokensFollowThePrefix) {
    const ImportOptions hashes(100, runtimeString(L"\t"), runtimeString(L"#"), _eSeq<wchar_t>());
    EXPECT_EQ(render({L"a", L"#x", L"b", L"//y"}, hashes), "a\n#x\nb //y\n");
    // A token is a comment when it begins with the prefix: the prefix alone is enough, but a part
    // of it, or the prefix further in, is not.
    EXPECT_TRUE(ElementBase::isComment(runtimeString(L"//"), ImportOptions()));
    EXPECT_FALSE(ElementBase::isComment(runtimeString(L"/"), ImportOptions()));
    EXPECT_FALSE(ElementBase::isComment(runtimeString(L"x//"), ImportOptions()));
    // Each token begins with an empty prefix, so even an empty token counts as a comment, and `a`
    // and `b` each take a line of their own.
    const ImportOptions noPrefix(100, runtimeString(L"\t"), _eSeq<wchar_t>(), _eSeq<wchar_t>());
    EXPECT_TRUE(ElementBase::isComment(_eSeq<wchar_t>(), noPrefix));
    EXPECT_EQ(render({L"a", L"b"}, noPrefix), "a\nb\n");
}

// A stream that takes `limit` bytes and refuses every write after them,
// counting the writes it is asked for.  A refusal returns 0, not -1: for -1
// the C library (glibc 2.36) reports the write as done and goes on writing
// bytes from beyond the caller's buffer.
struct RefusingSink {
    std::string taken;
    std::size_t limit = 0;
    int calls = 0;
};

ssize_t refusingWrite(void* cookie, const char* data, std::size_t size) {
    auto& sink = *static_cast<RefusingSink*>(cookie);
    // Counted before the check, so the refused write is part of the total.
    ++sink.calls;
    // A block is taken whole or not at all, and one that ends exactly at the limit is still taken.
    if (sink.taken.size() + size > sink.limit) {
        errno = ENOSPC;
        return 0;
    }
    sink.taken.append(data, size);
    return static_cast<ssize_t>(size);
}

RefusingSink writeRefusing(const std::vector<std::wstring>& words, std::size_t limit, FileError::_eEnum& result) {
    RefusingSink sink;
    sink.limit = limit;
    cookie_io_functions_t functions{};
    functions.write = refusingWrite;
    // The stream keeps the address of the local `sink`, so it must be closed before this function
    // returns.
    std::FILE* stream = ::fopencookie(&sink, "w", functions);
    // ASSERT_NE needs a function that returns void, so a missing stream is reported here and the
    // return is written out.
    EXPECT_NE(stream, nullptr);
    if (!stream) return sink;
    // Without a buffer each write reaches the sink at once, so a refusal shows at the token that
    // caused it and `calls` counts the layout's own writes.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    {
        Environment environment(L"/opt/qz/bin/qzgui");
        FileRef file(stream, true);
        TokenList list;
        for (const std::wstring& w : words) list.append(runtimeString(w));
        ZorvaneElements(list).writeTo(environment, file, ImportOptions(), result);
    }
    std::fclose(stream);
    return sink;
}

TEST(LayoutTest, StopsAtTheFirstFailedWrite) {
    // `limit` is the number of bytes the sink takes, `kept` what must have arrived by then, and
    // `calls` the number of writes including the refused one.
    struct Case {
        const char* name;
        std::vector<std::wstring> words;
        std::size_t limit;
        std::string kept;
        int calls;
    };
    const std::string comment = "//" + std::string(148, 'c');
    // A token goes out in one write with the separator before it: `aaa` takes 3 bytes and ` bbb`
    // would make 7 against a limit of 5, so the space is missing too. In the last row `x`, a line
    // feed and the first 100 characters make 102 bytes; the line feed, prefix and 50 characters of
    // the continuation would make 155, past 150.
    const std::vector<Case> cases = {
        {"second token", {L"aaa", L"bbb", L"ccc"}, 5, "aaa", 2},
        {"final line feed", {L"aaa", L"bbb"}, 7, "aaa bbb", 3},
        {"first token", {L"aaa", L"bbb"}, 2, "", 1},
        {"comment piece", {L"x", L"//" + word(148, L'c'), L"y"}, 50, "x", 2},
        {"comment continuation", {L"x", L"//" + word(148, L'c'), L"y"}, 150, "x\n" + comment.substr(0, 100), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so the check proves that the call set it.
        // The successful write after the loop starts from writeError for the same reason.
        FileError::_eEnum result = FileError::success;
        const RefusingSink sink = writeRefusing(c.words, c.limit, result);
        EXPECT_EQ(result, FileError::writeError);
        EXPECT_EQ(sink.taken, c.kept);
        EXPECT_EQ(sink.calls, c.calls);
    }
    FileError::_eEnum result = FileError::writeError;
    EXPECT_EQ(writeRefusing({L"aaa", L"bbb"}, 8, result).taken, "aaa bbb\n");
    EXPECT_EQ(result, FileError::success);
}

TEST(LayoutTest, WordSetsOfZorvane) {
    const ZorvaneElements z;
    const Token none;
    for (const wchar_t* w : {L"internal", L"abstract", L"interface", L"confined"})
        EXPECT_TRUE(z.outdentsLine(runtimeString(w))) << w;
    // `class` and `via` open blocks but do not stand one level out, and the match heeds case:
    // `Abstract` is not `abstract`.
    for (const wchar_t* w : {L"end", L"via", L"class", L"Abstract"})
        EXPECT_FALSE(z.outdentsLine(runtimeString(w))) << w;
    for (const wchar_t* w : {L"if", L"when", L"class", L"via", L"begin", L"loop", L"require"})
        EXPECT_TRUE(z.opensBlock(none, runtimeString(w))) << w;
    EXPECT_FALSE(z.opensBlock(none, runtimeString(L"end")));
    EXPECT_TRUE(z.closesBlock(none, runtimeString(L"end")));
    EXPECT_TRUE(z.closesBlock(none, runtimeString(L"fi")));
    EXPECT_FALSE(z.closesBlock(none, runtimeString(L"if")));
    EXPECT_FALSE(z.opensGroup(runtimeString(L"(")));
    EXPECT_EQ(stdWide(z.tokenText(runtimeString(L"abc"))), L"abc");
}

}  // namespace
