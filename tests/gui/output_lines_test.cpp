// Tool output turned into Results window text and message records, without
// a window: line assembly, decoding, classification, continuation lines and
// standard-error progress text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/OutputLines.hpp"

using namespace qzgui;

namespace {

// Feeds pieces of standard output through assembly and recording, then the
// end; gives the styled runs.
struct Pipeline {
    std::vector<JobMessage> messages;
    long lastMessage = -1;
    LineAssembler assembler;
    std::vector<OutputRun> runs;

    void Add(const std::string& piece)
    {
        std::vector<std::wstring> lines;
        assembler.Add(piece.data(), piece.size(), lines);
        Record(lines);
    }
    void End()
    {
        std::vector<std::wstring> lines;
        assembler.Flush(lines);
        Record(lines);
    }
    void Record(const std::vector<std::wstring>& lines)
    {
        MessageRecorder recorder(messages, lastMessage);
        for (const std::wstring& line : lines)
            recorder.AddLine(line, runs);
    }
};

TEST(OutputLines, WorkedExampleRecordsTheMessageAndItsContinuation)
{
    Pipeline p;
    p.Add("Stack.qz (12,5): Error! Type mismatch, see [Queue.qz (20,9)]\n");
    p.Add("\tin schema 'push'\n");
    ASSERT_EQ(p.messages.size(), 1u);
    const JobMessage& m = p.messages[0];
    EXPECT_EQ(m.file, L"Stack.qz");
    EXPECT_EQ(m.line, 12);
    EXPECT_EQ(m.column, 5);
    EXPECT_EQ(m.text, L"Error! Type mismatch\n    in schema 'push'");
    EXPECT_EQ(m.kind, 0);
    ASSERT_EQ(p.runs.size(), 2u);
    EXPECT_EQ(p.runs[0].style, OutputStyle::error);
    EXPECT_EQ(p.runs[0].text, L"Stack.qz (12,5): Error! Type mismatch, see [Queue.qz (20,9)]\n");
    EXPECT_EQ(p.runs[1].style, OutputStyle::plain);
    EXPECT_EQ(p.runs[1].text, L"\tin schema 'push'\n");
}

TEST(OutputLines, MarkersDecideTheKind)
{
    const struct {
        const wchar_t* line;
        int kind;
    } cases[] = {
        {L"a.qz (1,1): Error! x", 0},
        {L"gcc: fatal error! no input", 0},
        {L"a.qz (1,1): Warning! see Error! here", 0},
        {L"a.qz (1,1): Warning! x", 1},
        {L"a.qz (1,1): Information! x", 2},
        {L"Error!x (no blank after the marker)", -1},
        {L"error! at the start", -1},
        {L"plain progress", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyLine(c.line), c.kind) << c.line;
}

TEST(OutputLines, LinesAreStyledRecordedAndJoinedInRuns)
{
    Pipeline p;
    p.Add("foo\r\n");
    p.Add("main.c:40: Warning! value discarded\nx.h:7: Information! holds\n");
    p.Add("No location: Error! bad\n\tcontinues the warning? no, the information\n");
    p.Add("a.qz (3,4): Error! one\nb.qz (5,6): Error! two\nplain\n\tnot a continuation\n");
    p.End();

    std::vector<std::pair<OutputStyle, std::wstring>> runs;
    for (const OutputRun& r : p.runs)
        runs.emplace_back(r.style, r.text);
    const std::vector<std::pair<OutputStyle, std::wstring>> expected = {
        {OutputStyle::plain, L"foo\n"},
        {OutputStyle::warning, L"main.c:40: Warning! value discarded\n"},
        {OutputStyle::information, L"x.h:7: Information! holds\n"},
        {OutputStyle::error, L"No location: Error! bad\n"},
        {OutputStyle::plain, L"\tcontinues the warning? no, the information\n"},
        {OutputStyle::error, L"a.qz (3,4): Error! one\nb.qz (5,6): Error! two\n"},
        {OutputStyle::plain, L"plain\n\tnot a continuation\n"},
    };
    EXPECT_EQ(runs, expected);

    ASSERT_EQ(p.messages.size(), 4u);
    EXPECT_EQ(p.messages[0].file, L"main.c");
    EXPECT_EQ(p.messages[0].column, 1);  // no column printed
    EXPECT_EQ(p.messages[0].kind, 1);
    // The message without location is not recorded: the tab line extends the
    // one before it.  Only the "(line,column): " form loses its location text.
    EXPECT_EQ(p.messages[1].text, L"x.h:7: Information! holds\n    continues the warning? no, the information");
    EXPECT_EQ(p.messages[1].kind, 2);
    EXPECT_EQ(p.messages[2].text, L"Error! one");
    EXPECT_EQ(p.messages[3].text, L"Error! two");  // a plain line ended it
    EXPECT_EQ(p.lastMessage, -1);
}

TEST(OutputLines, ProgressPiecesLastLinesAndSplits)
{
    Pipeline p;
    p.Add("Checking ... ");
    ASSERT_EQ(p.runs.size(), 1u);  // shown at once
    EXPECT_EQ(p.runs[0].text, L"Checking ... ");
    p.Add("do");
    p.Add("ne\ntail without newline");
    EXPECT_EQ(p.runs[0].text, L"Checking ... done\n");
    p.End();
    EXPECT_EQ(p.runs[0].text, L"Checking ... done\ntail without newline\n");
}

TEST(OutputLines, DecodingOfWholeLines)
{
    const struct {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"caf\xC3\xA9\n", L"caf\u00E9\n"},
        {"caf\xE9\n", L"caf\u00E9\n"},                        // ISO-8859-1
        {"\xC3\xA9 and \xE9\n", L"\u00C3\u00A9 and \u00E9\n"},  // mixed: the whole line as ISO-8859-1
        {std::string("a\0b\n", 4), L"a\uFFFDb\n"},
        {std::string("\xE9\0\n", 3), L"\u00E9\uFFFD\n"},
        {"\xF0\x9F\x98\x80\n", L"\U0001F600\n"},
        {"\xED\xA0\x80\n", L"\u00ED\u00A0\u0080\n"},  // a surrogate is not UTF-8
        {"\xC0\xAF\n", L"\u00C0\u00AF\n"},            // nor an overlong form
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeLine(c.bytes), c.text) << c.bytes;

    // A character split across pieces is decoded whole.
    Pipeline p;
    p.Add("\xC3");
    p.Add("\xA9\n");
    ASSERT_EQ(p.runs.size(), 1u);
    EXPECT_EQ(p.runs[0].text, L"\u00E9\n");
}

TEST(OutputLines, OverlongLinesGoOutInPieces)
{
    LineAssembler assembler;
    std::vector<std::wstring> lines;
    std::string longLine(maxLinePiece - 1, 'a');
    longLine += "\xC3\xA9";  // a character across the piece boundary
    longLine += std::string(10, 'b');
    assembler.Add(longLine.data(), longLine.size(), lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::wstring(maxLinePiece - 1, L'a'));
    assembler.Add("\n", 1, lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], L"\u00E9" + std::wstring(10, L'b') + L"\n");

    // Also when the whole long line arrives in one piece with its newline.
    lines.clear();
    std::string whole(2 * maxLinePiece + 5, 'c');
    whole += '\n';
    assembler.Add(whole.data(), whole.size(), lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), maxLinePiece);
    EXPECT_EQ(lines[2], L"ccccc\n");
}

// The lines of `bytes` fed to a fresh assembler in the pieces that begin at
// `cuts` (ascending offsets), then the end.
std::vector<std::wstring> assemble(const std::string& bytes, const std::vector<std::size_t>& cuts)
{
    LineAssembler assembler;
    std::vector<std::wstring> lines;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        assembler.Add(bytes.data() + from, cut - from, lines);
        from = cut;
    }
    assembler.Add(bytes.data() + from, bytes.size() - from, lines);
    assembler.Flush(lines);
    return lines;
}

// Hostile output: each line is decoded on its own, as UTF-8 when all of it
// is UTF-8, otherwise byte for character; NUL shows as U+FFFD; CR stays for
// the recorder to drop.  The same lines however the output is cut into
// pieces: whole, at every single offset, and a byte at a time.
TEST(OutputLines, HostileLinesAreTheSameAtEveryCut)
{
    const std::string ascii40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    const std::wstring wascii40 = L"0123456789abcdefghijklmnopqrstuvwxyzABCD";
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"plain lines and empty ones", "one\n\ntwo\n", {L"one\n", L"\n", L"two\n"}},
        {"CR line ends and a CR inside", "a\r\n50%\r60%\n", {L"a\r\n", L"50%\r60%\n"}},
        {"NUL in UTF-8 and in ISO-8859-1 lines", std::string("a\0b\n\xC3\xA9\0\n\xE9\0\n", 11),
         {L"a\uFFFDb\n", L"\u00E9\uFFFD\n", L"\u00E9\uFFFD\n"}},
        {"the choice is made per line", "caf\xC3\xA9\ncaf\xE9\n\xF0\x9F\x98\x80\n",
         {L"caf\u00E9\n", L"caf\u00E9\n", L"\U0001F600\n"}},
        {"a sequence cut short by the line end", "x\xE2\x82\n\xE2\x82\xAC\n",
         {L"x\u00E2\u0082\n", L"\u20AC\n"}},
        {"surrogate, overlong form, stray continuation, bytes never in UTF-8",
         "\xED\xA0\x80\n\xC0\xAF\n\x80\n\xF5\xFF\n",
         {L"\u00ED\u00A0\u0080\n", L"\u00C0\u00AF\n", L"\u0080\n", L"\u00F5\u00FF\n"}},
        {"a long ASCII run before the first other byte", ascii40 + "\xC3\xA9" + ascii40 + "\n" + ascii40 + "\xE9\n",
         {wascii40 + L"\u00E9" + wascii40 + L"\n", wascii40 + L"\u00E9\n"}},
        {"NUL after a long run, then a byte not UTF-8",
         ascii40 + std::string("\0", 1) + ascii40 + "\xFF" + ascii40 + "\n",
         {wascii40 + L"\uFFFD" + wascii40 + L"\u00FF" + wascii40 + L"\n"}},
        {"a last line without its end", "done\n\xC3\xA9t\xC3", {L"done\n", L"\u00C3\u00A9t\u00C3\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(assemble(c.bytes, {}), c.lines);
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut)
            EXPECT_EQ(assemble(c.bytes, {cut}), c.lines) << "cut at " << cut;
        std::vector<std::size_t> everyByte;
        for (std::size_t at = 1; at < c.bytes.size(); ++at)
            everyByte.push_back(at);
        EXPECT_EQ(assemble(c.bytes, everyByte), c.lines);
    }
}

// Lines longer than a piece: cut every maxLinePiece bytes, earlier where a
// character would not end within the piece, each piece decoded on its own;
// the same wherever the output is cut near the pieces' ends.
TEST(OutputLines, OverlongHostileLinesAreTheSameAtEveryCut)
{
    const std::size_t n = maxLinePiece;
    const std::string as(n - 2, 'a');
    const std::wstring was(n - 2, L'a');
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"exactly a piece with its line end", std::string(n - 1, 'a') + "\n", {std::wstring(n - 1, L'a') + L"\n"}},
        {"a piece and its line end", std::string(n, 'a') + "\n", {std::wstring(n, L'a'), L"\n"}},
        {"a four-byte character across the cut", as + "\xF0\x9F\x98\x80" "b\n", {was, L"\U0001F600b\n"}},
        {"a two-byte character ending at the cut", as + "\xC3\xA9" "b\n", {was + L"\u00E9", L"b\n"}},
        {"a byte not UTF-8 in the second piece only", as + "aa" + "\xE9\n", {was + L"aa", L"\u00E9\n"}},
        {"a lone lead byte before the cut is cut off", as + "a\xE2" + "bc\n", {was + L"a", L"\u00E2bc\n"}},
        {"continuation bytes with no lead are not held back", as + "\x80\x80" + "c\n",
         {was + L"\u0080\u0080", L"c\n"}},
        {"NUL at the cut", as + std::string("a\0", 2) + "d\n", {was + L"a\uFFFD", L"d\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(assemble(c.bytes, {}), c.lines);
        for (std::size_t cut = n - 6; cut <= std::min(c.bytes.size(), n + 6); ++cut)
            EXPECT_EQ(assemble(c.bytes, {cut}), c.lines) << "cut at " << cut;
        EXPECT_EQ(assemble(c.bytes, {1, n / 2, n - 1}), c.lines);
    }
}

// A remainder ending in " ... " is shown at once, also when it is longer
// than a piece: then in pieces, none longer than maxLinePiece.
TEST(OutputLines, LongProgressRemainderGoesOutInPieces)
{
    LineAssembler assembler;
    std::vector<std::wstring> lines;
    const std::string text = std::string(maxLinePiece + 100, 'p') + " ... ";
    assembler.Add(text.data(), text.size(), lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::wstring(maxLinePiece, L'p'));
    EXPECT_EQ(lines[1], std::wstring(100, L'p') + L" ... ");
    EXPECT_TRUE(assembler.Empty());
}

TEST(OutputLines, StandardErrorProgressText)
{
    const struct {
        std::wstring before;
        std::vector<std::string> pieces;
        std::wstring after;
    } cases[] = {
        {L"Performing build...", {"50%\r60%"}, L"60%"},
        {L"x", {"\rab\bc"}, L"ac"},
        {L"old ", {"xy"}, L"old xy"},
        {L"", {"\b\b\nz"}, L"z"},
        {L"", {"\xC3", "\xA9"}, L"\u00E9"},  // waits for the rest of the character
        {L"", {"\xE9 ok"}, L"\u00E9 ok"},
    };
    for (const auto& c : cases) {
        ProgressDecoder decoder;
        std::wstring status = c.before;
        for (const std::string& piece : c.pieces)
            ApplyProgressText(status, decoder.Decode(piece.data(), piece.size()));
        EXPECT_EQ(status, c.after);
    }
}

}  // namespace
