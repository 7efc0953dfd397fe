// The import and include scanner over byte tables and files, and find and
// replace inside one editing control.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/arrstr.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "../oslib/fifo_watchdog.hpp"
#include "GuiHarness.hpp"
#include "editor/EditSearch.hpp"
#include "editor/ImportScanner.hpp"

using namespace qzgui;

namespace {

using Names = std::vector<std::string>;

// One row of the scanner table: source text and the names expected from it, in order of
// appearance. The text is a C string, so a row cannot hold a zero byte.
struct ScanCase {
    const char* text;
    Names names;
};

TEST(ImportScanner, RecognisesImportsAndIncludes) {
    // A list of names ends at the first thing that is not a string: in `"b.qz" , x, "c.qz"` the x
    // ends it and c.qz is not reported. A comma at the end of a line does not swallow the next
    // import. An escaped quote does not close a string, and its backslash stays in the reported
    // name.
    const ScanCase cases[] = {
        {"import \"a.qz\", \"b.qz\";\n", {"a.qz", "b.qz"}},
        {"  #include <stdio.h>\n", {"stdio.h"}},
        {"#include <sys/types.h>\n", {"sys/types.h"}},
        {"#include < spaced.h >\n", {"spaced.h"}},
        {"#include <unclosed.h\nimport \"n.qz\"\n", {"n.qz"}},
        {"# include \"x.h\"\n", {"x.h"}},
        {"#\tinclude \"t.h\"", {"t.h"}},
        {"x = 1; import \"a.qz\"\n", {}},
        {"// import \"a.qz\"\n", {}},
        {"/*\nimport \"a.qz\"\n*/\n", {}},
        {"/* c */ import \"a.qz\"\n", {"a.qz"}},
        {"import \"a.qz\"\nimport \"b.qz\"\n", {"a.qz", "b.qz"}},
        {"import \"a.qz\",\nimport \"b.qz\"\n", {"a.qz", "b.qz"}},
        {"#include\nimport \"c.qz\"\n", {"c.qz"}},
        {"import \"a\\\"b\"\n", {"a\\\"b"}},
        {"imports \"a.qz\"\nimport2 \"b.qz\"\nimport.x \"c.qz\"\n", {}},
        {"import \"a.qz\" , \"b.qz\" , x, \"c.qz\"\n", {"a.qz", "b.qz"}},
        {"\r\nimport \"crlf.qz\";\r\n", {"crlf.qz"}},
        {"import \"multi\nline\"\n", {"multi\nline"}},
        {"import \"open\n", {}},
        {"\"\"\"\"\nimport \"q.qz\"", {"q.qz"}},
        {"#include \"a.h\" // x\n#include \"b.h\"\n", {"a.h", "b.h"}},
        {"", {}},
    };
    // One scanner serves all the rows, so state left behind by an unclosed string or bracket would
    // show up as a wrong answer in a later row.
    ImportScanner scanner;
    for (const ScanCase& c : cases) {
        const std::string text = c.text;
        EXPECT_EQ(scanner.ScanBytes(text.data(), text.size()), c.names) << text;
    }
}

TEST(ImportScanner, LongRunsOfQuotesAndBackslashesScanQuickly) {
    std::string text;
    // Repeats a backslash and two quotes, so escaped and plain quotes alternate over a million
    // bytes. A scanner that went back over the rest of the text at each quote would need on the
    // order of 10^12 steps.
    for (int i = 0; i < 1000000; ++i) text += (i % 3 == 0) ? '\\' : '"';
    ImportScanner scanner;
    const auto started = std::chrono::steady_clock::now();
    scanner.ScanBytes(text.data(), text.size());
    // After the x come 999,999 quotes, an odd number, so they cannot all pair up. The names found
    // do not matter here; the one time limit covers both scans.
    std::string quotes(1000000, '"');
    quotes[0] = 'x';
    scanner.ScanBytes(quotes.data(), quotes.size());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(ImportScanner, TextAndFiles) {
    ImportScanner scanner;
    // The editor's text: UTF-8, whatever the locale; stops at a zero character.
    wxArrayString names = scanner.ScanText(wxString::FromUTF8("import \"\xC3\xA9t\xC3\xA9.qz\"\n"));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], wxString::FromUTF8("\xC3\xA9t\xC3\xA9.qz"));
    EXPECT_TRUE(scanner.ScanText(wxString()).empty());

    // mkdtemp writes the chosen name over the X characters, so this must be a writable array, and
    // it is copied only after the call.
    char pattern[] = "/tmp/qz_scan_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    {
        // The inner block closes both streams, which puts the bytes on disk before ScanFile reads
        // them.
        std::ofstream out(dir + "/a.c", std::ios::binary);
        out << "#include \"caf\xE9.h\"\n#include <x.h>\n";  // ISO-8859-1 name
        std::ofstream empty(dir + "/empty.c", std::ios::binary);
    }
    names = scanner.ScanFile(dir + "/a.c");
    ASSERT_EQ(names.size(), 2u);
    // The lone byte E9 followed by a dot is not valid UTF-8, so the name is read as ISO-8859-1 and
    // E9 becomes the character whose UTF-8 form is C3 A9.
    EXPECT_EQ(names[0], wxString::FromUTF8("caf\xC3\xA9.h"));
    EXPECT_EQ(names[1], "x.h");
    EXPECT_TRUE(scanner.ScanFile(dir + "/empty.c").empty());
    EXPECT_TRUE(scanner.ScanFile(dir + "/missing.c").empty());
    // A folder, a FIFO with no writer and devices give no names, at once.
    ASSERT_EQ(mkfifo((dir + "/fifo.c").c_str(), 0600), 0);
    for (const std::string& special : {dir, dir + "/fifo.c", std::string("/dev/zero"), std::string("/dev/null")}) {
        EXPECT_TRUE(qztest::returnsWithoutBlocking(dir + "/fifo.c", [&] { names = scanner.ScanFile(special); }))
            << special;
        // Before the first pass `names` still holds the two names from a.c, so an empty list shows
        // that the scan really returned one.
        EXPECT_TRUE(names.empty()) << special;
    }
    // rmdir removes only an empty folder, so the files go first.
    unlink((dir + "/fifo.c").c_str());
    unlink((dir + "/a.c").c_str());
    unlink((dir + "/empty.c").c_str());
    rmdir(dir.c_str());
}

// ---- find and replace in one control

class EditSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "search");
        m_ctrl = new wxStyledTextCtrl(m_frame);
        m_frame->Show();
    }
    void TearDown() override {
        // The control is a child of the frame and goes with it, so it is not deleted separately.
        m_frame->Destroy();
        // Selecting leaves the toolkit's primary selection holding text.
        for (const bool primary : {true, false}) {
            // The order matters: ending with false leaves the shared clipboard object in its
            // normal mode for the next test.
            wxTheClipboard->UsePrimarySelection(primary);
            if (wxTheClipboard->Open()) {
                wxTheClipboard->Clear();
                wxTheClipboard->Close();
            }
        }
        qztest::Flush();
    }
    // The selection after showing a match as the search dialog does.
    std::pair<int, int> Find(const wxString& text, int flags, bool backwards) {
        // A match is handed over in the control's target range. Selecting it moves the caret,
        // which is what lets the next call go on from there. The pair {-1, -1} cannot be a real
        // selection, so it stands for not found.
        if (!FindFromCaret(*m_ctrl, text, flags, backwards)) return {-1, -1};
        m_ctrl->SetSelection(m_ctrl->GetTargetStart(), m_ctrl->GetTargetEnd());
        return {m_ctrl->GetSelectionStart(), m_ctrl->GetSelectionEnd()};
    }
    wxFrame* m_frame = nullptr;
    wxStyledTextCtrl* m_ctrl = nullptr;
};

TEST_F(EditSearchTest, FindSkipsNoMatchAndNeverStalls) {
    using Sel = std::pair<int, int>;
    struct Case {
        const char* text;
        int caret;
        const char* find;
        int flags;
        bool backwards;
        std::vector<Sel> hits;  // then not found
    };
    // Matches do not overlap: "aa" in "aaaa" gives 0-2 and 2-4, not 1-3. With "x*" on "x y", the
    // empty match at 1 touches the hit 0-1 and is passed over, so the next hit is 2-2. A malformed
    // expression counts as not found.
    const Case cases[] = {
        {"abab", 0, "ab", 0, false, {{0, 2}, {2, 4}}},
        {"abab", 4, "ab", 0, true, {{2, 4}, {0, 2}}},
        {"aaaa", 0, "aa", 0, false, {{0, 2}, {2, 4}}},
        // The engine finds no empty match at the end of the text.
        {"x y", 0, "x*", wxSTC_FIND_REGEXP, false, {{0, 1}, {2, 2}}},
        {"ab", 2, "x*", wxSTC_FIND_REGEXP, true, {{1, 1}, {0, 0}}},
        {"a[b", 0, "[", wxSTC_FIND_REGEXP, false, {}},
        {"Ab ab", 0, "ab", wxSTC_FIND_MATCHCASE, false, {{3, 5}}},
        {"ab abc", 0, "ab", wxSTC_FIND_WHOLEWORD, false, {{0, 2}}},
        {"xab ab", 0, "ab", wxSTC_FIND_WORDSTART, false, {{4, 6}}},
    };
    for (const Case& c : cases) {
        m_ctrl->SetText(c.text);
        m_ctrl->GotoPos(c.caret);
        for (const Sel& want : c.hits) EXPECT_EQ(Find(c.find, c.flags, c.backwards), want) << c.text << " " << c.find;
        // One more search after the last hit must fail, which also shows that the search does not
        // wrap around.
        EXPECT_EQ(Find(c.find, c.flags, c.backwards), Sel(-1, -1)) << c.text << " " << c.find;
    }
}

TEST_F(EditSearchTest, ReplaceAllTerminatesAndUndoesAsOneStep) {
    struct Case {
        const char* text;
        const char* find;
        const char* replace;
        int flags;
        const char* result;
        int count;
    };
    // Inserted text is not searched again, so "aaa" with a replaced by aa stops at six letters. In
    // "axxbx" only two runs of x are deleted, yet the count is 4 because empty matches count too.
    // Plain parentheses are literal and `\(` `\)` make the group that `\1` inserts.
    const Case cases[] = {
        {"aaa", "a", "aa", 0, "aaaaaa", 3},
        {"one\ntwo\nthree", "^", "> ", wxSTC_FIND_REGEXP, "> one\n> two\n> three", 3},
        {"axxbx", "x*", "", wxSTC_FIND_REGEXP, "ab", 4},
        {"f(1) f(22)", "f(\\([0-9]+\\))", "g[\\1]", wxSTC_FIND_REGEXP, "g[1] g[22]", 2},
        {"abc", "[", "z", wxSTC_FIND_REGEXP, "abc", 0},
    };
    for (const Case& c : cases) {
        m_ctrl->SetText(c.text);
        // Dropping the undo step of SetText leaves only the replacement to undo. Were each match a
        // step of its own, the single Undo below would restore just the last one.
        m_ctrl->EmptyUndoBuffer();
        EXPECT_EQ(ReplaceAll(*m_ctrl, c.find, c.replace, c.flags), c.count) << c.text;
        EXPECT_EQ(m_ctrl->GetText(), c.result) << c.text;
        m_ctrl->Undo();
        EXPECT_EQ(m_ctrl->GetText(), c.text);
    }
}

TEST_F(EditSearchTest, ReplaceThenFindNext) {
    m_ctrl->SetText("cat cat cat");
    m_ctrl->GotoPos(0);
    ASSERT_TRUE(FindFromCaret(*m_ctrl, "cat", 0, false));
    // The replacement works on the selection, not on the target, so the match found must be
    // selected first.
    m_ctrl->SetSelection(m_ctrl->GetTargetStart(), m_ctrl->GetTargetEnd());
    ASSERT_TRUE(ReplaceSelectionAndFindNext(*m_ctrl, "cat", "dog", 0));
    EXPECT_EQ(m_ctrl->GetText(), "dog cat cat");
    EXPECT_EQ(m_ctrl->GetTargetStart(), 4);
    // A selection that is not a match changes nothing.
    m_ctrl->SetSelection(1, 3);
    EXPECT_FALSE(ReplaceSelectionAndFindNext(*m_ctrl, "cat", "dog", 0));
    EXPECT_EQ(m_ctrl->GetText(), "dog cat cat");
    // An empty match replaced moves on instead of growing in place.
    m_ctrl->SetText("ab");
    m_ctrl->SetSelection(0, 0);
    // The dash goes in before the a, giving "-ab". The search then passes the a at 1 and stops at
    // the empty match before the b, at 2.
    ASSERT_TRUE(ReplaceSelectionAndFindNext(*m_ctrl, "x*", "-", wxSTC_FIND_REGEXP));
    EXPECT_EQ(m_ctrl->GetText(), "-ab");
    EXPECT_EQ(m_ctrl->GetTargetStart(), 2);
}

TEST_F(EditSearchTest, WalkPositionsPassEmptyMatches) {
    m_ctrl->SetText("ab");
    int position = 0;
    std::vector<int> starts;
    while (FindInTarget(*m_ctrl, position, "x*", wxSTC_FIND_REGEXP)) {
        starts.push_back(position);
        // An empty match ends where it starts, so going on from its end would find it again; the
        // position must move past it, from 0 to 1 here.
        position = PositionAfterTarget(*m_ctrl);
        // Ends the test if the walk stands still, which would otherwise loop forever.
        ASSERT_LT(starts.size(), 10u);
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 1}));
}

TEST_F(EditSearchTest, StartText) {
    m_ctrl->SetText("  foo\nbar baz");
    // The selection covers "  foo", the line break and "bar"; only its first line is used, without
    // the leading blanks.
    m_ctrl->SetSelection(0, 9);
    EXPECT_EQ(SearchStartText(*m_ctrl), "foo");
    // Position 11 is inside "baz", which runs from 10 to 13, and the whole word is taken. Position
    // 1, between two blanks, touches no word and gives an empty text.
    m_ctrl->GotoPos(11);
    EXPECT_EQ(SearchStartText(*m_ctrl), "baz");
    m_ctrl->GotoPos(1);
    EXPECT_EQ(SearchStartText(*m_ctrl), "");
}

}  // namespace
