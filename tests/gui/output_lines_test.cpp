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
