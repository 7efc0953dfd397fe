// The editor control in a real window: languages, the Zorvane adapter,
// byte-exact loading and saving, disk state, annotations and tracked lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>

#include "../oslib/fifo_watchdog.hpp"
#include "GuiHarness.hpp"
#include "editor/Edit.hpp"
#include "editor/EditHost.hpp"
#include "editor/Languages.hpp"
#include "editor/ZorvaneLexer.hpp"
#include "gui_base/Events.hpp"
#include "os/SafeReplace.hpp"

using namespace qzgui;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class EditTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qz_edit_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_frame = new wxFrame(nullptr, wxID_ANY, "editor");
        m_edit = new Edit(m_frame);
        m_frame->Show();
    }
    void TearDown() override {
        m_frame->Destroy();
        chmod(m_dir.c_str(), 0700);
        std::string command = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    std::string path(const char* name) const { return m_dir + "/" + name; }
    std::string m_dir;
    wxFrame* m_frame = nullptr;
    Edit* m_edit = nullptr;
};

}  // namespace

TEST(Languages, ChosenByFileName) {
    const std::pair<const char*, const char*> cases[] = {
        {"main.c", "C++"},         {"x.hpp", "C++"},           {"a.sma", "C++"},
        {"/p/model.qz", "Zorvane"}, {"MAIN.C", "<default>"},   {"notes.txt", "<default>"},
        {"Makefile", "<default>"},  {"a.qz.bak", "<default>"},
    };
    for (const auto& [name, language] : cases) EXPECT_EQ(Edit::DeterminePrefs(name), language) << name;
    for (int i = 0; i < kStyleTypeCount; ++i)
        EXPECT_TRUE(wxColour(StyleTypes()[i].foreground).IsOk()) << i;
}

TEST_F(EditTest, LanguagePropertiesAndTabWidth) {
    EXPECT_EQ(m_edit->GetTabWidth(), 4);
    ASSERT_TRUE(m_edit->InitializePrefs("Zorvane", 0));
    EXPECT_EQ(m_edit->GetMarginWidth(2), 16);
    EXPECT_EQ(m_edit->GetProperty("fold.comment.python"), "1");
    EXPECT_EQ(m_edit->GetProperty("fold.quotes.python"), "1");
    EXPECT_EQ(m_edit->GetProperty("fold.compact"), "0");
    ASSERT_TRUE(m_edit->InitializePrefs("C++", 8));
    EXPECT_EQ(m_edit->GetTabWidth(), 8);
    EXPECT_EQ(m_edit->GetProperty("fold.preprocessor"), "1");
    ASSERT_TRUE(m_edit->InitializePrefs("<default>", -1));
    EXPECT_EQ(m_edit->GetTabWidth(), 8);
    EXPECT_EQ(m_edit->GetMarginWidth(2), 0);
    EXPECT_EQ(m_edit->GetProperty("fold"), "0");
    EXPECT_FALSE(m_edit->InitializePrefs("Pascal", 4));
    EXPECT_EQ(m_edit->GetMarginWidth(1), 16);
    EXPECT_EQ(m_edit->GetMarginMask(1), 1);
}

TEST_F(EditTest, AdapterStylesAndFoldsLikeTheCore) {
    const std::string text = "begin\n  x := 12_000; // c\n  s := \"abc\nend\n";
    writeAll(path("a.qz"), text);
    ASSERT_TRUE(m_edit->LoadFile(path("a.qz")));
    m_edit->Colourise(0, -1);
    std::vector<unsigned char> want(text.size());
    StyleZorvane(text.data(), text.size(), ZorvaneLanguageWords(), want.data());
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(m_edit->GetStyleAt(int(i)), want[i]) << i;
    EXPECT_EQ(m_edit->GetFoldLevel(0) & 0xFFFF, 0x2400);
    EXPECT_EQ(m_edit->GetFoldLevel(1) & 0xFFFF, 1025);
    EXPECT_EQ(m_edit->GetFoldLevel(3) & 0xFFFF, 1024);

    // An edit restyles from its own line.
    m_edit->InsertText(m_edit->PositionFromLine(2), "  y := 0x;\n");
    m_edit->Colourise(0, -1);
    EXPECT_EQ(m_edit->GetStyleAt(m_edit->PositionFromLine(2) + 7), kZvError);
    EXPECT_EQ(m_edit->GetStyleAt(0), kZvKeyword);
}

TEST_F(EditTest, LoadAndSaveKeepEveryByte) {
    const std::string files[] = {
        "x := 1;\n",
        "\xEF\xBB\xBFk\xC3\xA9\r\n",
        "caf\xE9\n",
        std::string("\xFF\xFE" "a\0\r\0\n\0", 8),
        std::string("a\0b\nc", 5),
        "",
    };
    for (const std::string& bytes : files) {
        writeAll(path("f.qz"), bytes);
        ASSERT_TRUE(m_edit->LoadFile(path("f.qz")));
        EXPECT_FALSE(m_edit->NeedsSave());
        m_edit->AppendText("z");
        m_edit->DeleteRange(m_edit->GetLength() - 1, 1);
        ASSERT_TRUE(m_edit->SaveTo(path("f.qz"), true));
        EXPECT_EQ(readAll(path("f.qz")), bytes);
    }
    writeAll(path("l.qz"), "caf\xE9\n");
    ASSERT_TRUE(m_edit->LoadFile(path("l.qz")));
    EXPECT_EQ(m_edit->GetLineText(0), wxString::FromUTF8("caf\xC3\xA9"));
}

TEST_F(EditTest, Latin1FileWithANewCharacterAsks) {
    writeAll(path("l.qz"), "caf\xE9\n");
    ASSERT_TRUE(m_edit->LoadFile(path("l.qz")));
    m_edit->AppendText(wxString::FromUTF8("\xE2\x82\xAC"));
    qztest::ExpectDialog("ISO-8859-1", wxID_NO);
    EXPECT_FALSE(m_edit->Save());
    EXPECT_EQ(readAll(path("l.qz")), "caf\xE9\n");
    EXPECT_TRUE(m_edit->IsModified());
    qztest::ExpectDialog("ISO-8859-1", wxID_YES);
    EXPECT_TRUE(m_edit->Save());
    EXPECT_EQ(readAll(path("l.qz")), "caf\xC3\xA9\n\xE2\x82\xAC");
    EXPECT_FALSE(m_edit->NeedsSave());
    // The question says how the file was read and that the characters on
    // the lines not touched change their bytes too.
    ASSERT_FALSE(qztest::SeenDialogs().empty());
    const wxString question = qztest::SeenDialogs().back().message;
    EXPECT_NE(question.Find("\"l.qz\" was read as ISO-8859-1"), wxNOT_FOUND) << question;
    EXPECT_NE(question.Find("Every other non-ASCII character in it will then be written in UTF-8 too"), wxNOT_FOUND)
        << question;

    // A UTF-8 file with one stray byte is read as ISO-8859-1 whole: Yes
    // writes its other characters anew, as the question said.
    writeAll(path("s.qz"), "caf\xC3\xA9\nstray \xFF\n");
    ASSERT_TRUE(m_edit->LoadFile(path("s.qz")));
    m_edit->AppendText(wxString::FromUTF8("\xE2\x82\xAC"));
    qztest::ExpectDialog("Every other non-ASCII character", wxID_YES);
    EXPECT_TRUE(m_edit->Save());
    EXPECT_EQ(readAll(path("s.qz")), "caf\xC3\x83\xC2\xA9\nstray \xC3\xBF\n\xE2\x82\xAC");
}

TEST_F(EditTest, FailedSavesSayWhyAndKeepTheFile) {
    writeAll(path("r.qz"), "old\n");
    ASSERT_TRUE(m_edit->LoadFile(path("r.qz")));
    m_edit->AppendText("new");
    ASSERT_TRUE(m_edit->NeedsSave());

    // A missing folder and an injected sync failure: the box names the path
    // and the reason, the old file stays, the editor stays modified.
    qztest::ExpectDialog("Unable to save", wxID_OK);
    EXPECT_FALSE(m_edit->SaveTo(path("nofolder/x.qz"), true));
    qzrt::FileFaults::failStep(qzrt::ReplaceStep::sync, EIO);
    qztest::ExpectDialog("Input/output error", wxID_OK);
    EXPECT_FALSE(m_edit->Save());
    qzrt::FileFaults::clear();
    EXPECT_TRUE(m_edit->NeedsSave());
    EXPECT_EQ(m_edit->GetTabTitle(), "r.qz*");
    EXPECT_EQ(readAll(path("r.qz")), "old\n");

    chmod(path("r.qz").c_str(), 0444);
    if (access(path("r.qz").c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not apply to root";
    qztest::ExpectDialog("Unable to write to read-only file 'r.qz'", wxID_OK);
    EXPECT_FALSE(m_edit->Save());
    chmod(path("r.qz").c_str(), 0644);

    // A writable file in an unwritable folder is written in place.
    chmod(m_dir.c_str(), 0500);
    EXPECT_TRUE(m_edit->Save());
    chmod(m_dir.c_str(), 0700);
    EXPECT_EQ(readAll(path("r.qz")), "old\nnew");
}

// A FIFO with no writer, a folder and devices: the open says what the file
// is and never waits; the editor keeps the file it had.
TEST_F(EditTest, SpecialFilesAreRefusedWithoutBlocking) {
    ASSERT_EQ(mkfifo(path("pipe.qz").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(path("folder.qz").c_str(), 0700), 0);
    writeAll(path("kept.qz"), "kept\n");
    ASSERT_TRUE(m_edit->LoadFile(path("kept.qz")));
    const std::pair<std::string, const char*> cases[] = {
        {path("pipe.qz"), "a FIFO (named pipe), not a regular file"},
        {path("folder.qz"), "a folder, not a regular file"},
        {"/dev/zero", "a character device, not a regular file"},
        {"/dev/null", "a character device, not a regular file"},
    };
    for (const auto& [name, reason] : cases) {
        qztest::ClearLog();
        bool loaded = true;
        EXPECT_TRUE(qztest::returnsWithoutBlocking(path("pipe.qz"), [&] { loaded = m_edit->LoadFile(name); })) << name;
        EXPECT_FALSE(loaded) << name;
        EXPECT_TRUE(qztest::WasLogged("Unable to open \"" + wxString(name) + "\": " + reason, wxLOG_Error)) << name;
        EXPECT_EQ(m_edit->GetText(), "kept\n") << name;
    }
}

TEST_F(EditTest, DiskStateAndUnmodifiedSave) {
    writeAll(path("d.qz"), "abc\n");
    ASSERT_TRUE(m_edit->LoadFile(path("d.qz")));
    EXPECT_EQ(m_edit->CheckDiskState(), DiskUnchanged);
    // A new time on the same bytes (a touch) is no change; new bytes of the
    // same size are.
    auto touch = [&](time_t when) {
        const struct timespec times[2] = {{0, UTIME_NOW}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path("d.qz").c_str(), times, 0), 0);
    };
    touch(time(nullptr) + 3);
    EXPECT_EQ(m_edit->CheckDiskState(), DiskUnchanged);
    writeAll(path("d.qz"), "xyz\n");
    touch(time(nullptr) + 5);
    EXPECT_EQ(m_edit->CheckDiskState(), DiskChanged);
    EXPECT_EQ(m_edit->CheckDiskState(), DiskUnchanged);
    touch(time(nullptr) + 7);
    EXPECT_EQ(m_edit->CheckDiskState(), DiskUnchanged);
    // Nothing to save: the file stays as the other program left it.
    EXPECT_TRUE(m_edit->Save());
    EXPECT_EQ(readAll(path("d.qz")), "xyz\n");
    unlink(path("d.qz").c_str());
    EXPECT_EQ(m_edit->CheckDiskState(), DiskGone);
    EXPECT_EQ(m_edit->CheckDiskState(), DiskUnchanged);
    writeAll(path("d.qz"), "back\n");
    EXPECT_NE(m_edit->CheckDiskState(), DiskGone);
    // The program's own save is no outside change.
    m_edit->AppendText("q");
    ASSERT_TRUE(m_edit->Save());
    EXPECT_EQ(m_edit->CheckDiskState(), DiskUnchanged);
}

// A file another program changed, loaded again: what was typed and saved
// since a tool read it still maps the tool's lines, what was not saved is
// dropped, and the boxes stay on the lines of their messages.
TEST_F(EditTest, AReloadKeepsTheSavedLogAndTheBoxes) {
    std::string text;
    for (int i = 1; i <= 10; ++i) text += "line " + std::to_string(i) + "\n";
    writeAll(path("k.qz"), text);
    ASSERT_TRUE(m_edit->LoadFile(path("k.qz")));
    m_edit->StartTracking(0);
    m_edit->MarkTracking(0, 1);
    m_edit->InsertText(0, "new a\nnew b\n");
    ASSERT_TRUE(m_edit->Save());
    m_edit->SetAnnotation({4, "at 4", 0, 0, 1});
    m_edit->SetAnnotation({9, "at 9", 1, 0, 1});
    m_edit->InsertText(0, "unsaved\n");
    writeAll(path("k.qz"), readAll(path("k.qz")) + "appended\n");
    ASSERT_TRUE(m_edit->Reload());
    EXPECT_EQ(m_edit->GetLine(0), "new a\n");
    EXPECT_EQ(m_edit->MapTrackedLine(0, 4, 1), 6);
    EXPECT_EQ(m_edit->AnnotationGetText(5), "at 4");
    EXPECT_EQ(m_edit->AnnotationGetText(10), "at 9");
    EXPECT_EQ(m_edit->AnnotationGetStyle(10), 41);
    int boxes = 0;
    for (int line = 0; line < m_edit->GetLineCount(); ++line) boxes += m_edit->AnnotationGetLines(line) > 0;
    EXPECT_EQ(boxes, 2);
    // They go on following the text.
    m_edit->InsertText(0, "more\n");
    EXPECT_EQ(m_edit->AnnotationGetText(6), "at 4");
    EXPECT_EQ(m_edit->MapTrackedLine(0, 4, 1), 7);
    EXPECT_EQ(m_edit->CheckDiskState(), DiskUnchanged);
}

// An editor that keeps its styles across loads (a search's hidden one) only
// replaces the text: what the earlier file had on its lines goes with it,
// and each load leaves the file's bytes, unmodified, with nothing to undo.
TEST_F(EditTest, LoadsKeepingStylesLeaveOnlyTheNewFile) {
    m_edit->KeepStylesAcrossLoads(true);
    const std::string files[] = {
        "first\nsecond\nthird\n",
        std::string("a\0b\nc", 5),
        "",
        "caf\xE9\n",
        "x := 1;\r\ny := 2;\r\n",
    };
    for (const std::string& bytes : files) {
        SCOPED_TRACE(bytes);
        writeAll(path("f.c"), bytes);
        ASSERT_TRUE(m_edit->LoadFile(path("f.c")));
        EXPECT_EQ(m_edit->GetLineCount(), int(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
        for (int line = 0; line < m_edit->GetLineCount(); ++line) {
            EXPECT_EQ(m_edit->AnnotationGetText(line), "") << line;
            EXPECT_EQ(m_edit->MarginGetText(line), "") << line;
        }
        EXPECT_FALSE(m_edit->NeedsSave());
        EXPECT_FALSE(m_edit->CanUndo());
        EXPECT_EQ(m_edit->GetCurrentPos(), 0);
        ASSERT_TRUE(m_edit->SaveTo(path("g.c"), false));
        EXPECT_EQ(readAll(path("g.c")), bytes);
        // What the next load must not keep.
        m_edit->SetAnnotation({1, "error", 0});
        m_edit->MarginSetText(0, "margin");
    }
}

TEST_F(EditTest, AnnotationsStackPerLineWithByteStyles) {
    m_edit->SetText("one\ntwo\nthree\n");
    m_edit->SetAnnotation({2, wxString::FromUTF8("\xC3\xA9 error"), 0});
    m_edit->SetAnnotation({2, "warning", 1});
    EXPECT_EQ(m_edit->AnnotationGetText(1), wxString::FromUTF8("\xC3\xA9 error\nwarning"));
    const wxString styles = m_edit->AnnotationGetStyles(1);
    ASSERT_EQ(styles.length(), std::string("\xC3\xA9 error\nwarning").size());
    EXPECT_EQ(int(styles[0].GetValue()), 40);
    EXPECT_EQ(int(styles[styles.length() - 1].GetValue()), 41);
    m_edit->SetAnnotation({0, "first", 2});
    m_edit->SetAnnotation({9999, "last", 2});
    EXPECT_EQ(m_edit->AnnotationGetText(0), "first");
    EXPECT_EQ(m_edit->AnnotationGetText(m_edit->GetLineCount() - 1), "last");
}

// Many messages on one line: a queued batch sets each line's box once, in
// message order, and a box shows its first kMaxBoxMessages messages, its
// last row counting the messages it does not show; more messages later add
// to that count.  Messages of several rows each end a box at kMaxBoxRows.
TEST_F(EditTest, ABoxShowsItsFirstMessagesAndCountsTheRest) {
    m_edit->SetText("one\ntwo\nthree\n");
    const int shown = qzgui::Edit::kMaxBoxMessages;
    ASSERT_EQ(shown, 100);
    auto queue = [&](int line, const std::string& text, int kind) {
        m_edit->QueueAnnotation(line, -1, -1, text.data(), text.size(), kind);
    };
    for (int i = 0; i < shown + 50; ++i) {
        queue(1, "message " + std::to_string(i), i % 2);
        if (i < 3) queue(3, "other " + std::to_string(i), 2);
    }
    queue(3, "two\nrows", 2);
    EXPECT_TRUE(m_edit->ApplyQueuedAnnotations(std::chrono::steady_clock::time_point::max()));
    EXPECT_EQ(m_edit->AnnotationGetText(2), "other 0\nother 1\nother 2\ntwo\nrows");
    EXPECT_EQ(m_edit->AnnotationGetStyle(2), 42);
    ASSERT_EQ(m_edit->AnnotationGetLines(0), shown + 1);
    const wxArrayString box = wxSplit(m_edit->AnnotationGetText(0), '\n', 0);
    EXPECT_EQ(box[0], "message 0");
    EXPECT_EQ(box[shown - 1], wxString::Format("message %d", shown - 1));
    EXPECT_EQ(box[shown], "(50 more messages for this line: see the Results window)");
    const wxString styles = m_edit->AnnotationGetStyles(0);
    EXPECT_EQ(int(styles[0].GetValue()), 40);
    EXPECT_EQ(int(styles[styles.length() - 1].GetValue()), 42);

    m_edit->SetAnnotation({1, "later\nwith two rows", 0});
    ASSERT_EQ(m_edit->AnnotationGetLines(0), shown + 1);
    EXPECT_EQ(wxSplit(m_edit->AnnotationGetText(0), '\n', 0)[shown],
              "(51 more messages for this line: see the Results window)");

    // Messages added one at a time: the hundredth still goes in, the next
    // is counted.
    m_edit->ClearAnnotations();
    for (int i = 0; i < shown - 1; ++i) m_edit->SetAnnotation({1, "m", 0});
    m_edit->SetAnnotation({1, "last", 1});
    EXPECT_EQ(m_edit->AnnotationGetLines(0), shown);
    m_edit->SetAnnotation({1, "over", 1});
    const wxArrayString full = wxSplit(m_edit->AnnotationGetText(0), '\n', 0);
    ASSERT_EQ(int(full.size()), shown + 1);
    EXPECT_EQ(full[shown - 1], "last");
    EXPECT_EQ(full[shown], "(1 more message for this line: see the Results window)");

    // Messages of two rows (a message and its continuation line) fit a
    // hundred to a box; of three rows, as many as the row bound leaves room
    // for beside the counting row.
    const struct {
        const char* message;
        int rows, counted;
    } tall[] = {
        {"two\nrows", 2 * shown + 1, 20},
        {"three\nrows\neach", 3 * ((qzgui::Edit::kMaxBoxRows - 1) / 3) + 1,
         shown + 20 - (qzgui::Edit::kMaxBoxRows - 1) / 3},
    };
    for (const auto& c : tall) {
        m_edit->ClearAnnotations();
        for (int i = 0; i < shown + 20; ++i) queue(1, c.message, 0);
        EXPECT_TRUE(m_edit->ApplyQueuedAnnotations(std::chrono::steady_clock::time_point::max()));
        EXPECT_EQ(m_edit->AnnotationGetLines(0), c.rows) << c.message;
        EXPECT_TRUE(m_edit->AnnotationGetText(0).EndsWith(
            wxString::Format("(%d more messages for this line: see the Results window)", c.counted)))
            << c.message;
    }
}

// The scroll range grows to the widest annotation as measured at the zoom
// level in force; clearing removes every annotation and keeps them shown.
TEST_F(EditTest, AnnotationWidthFollowsTheZoomAndClearingKeepsTheMode) {
    m_edit->SetText("one\ntwo\nthree\n");
    const wxString wide(L'W', 60);
    m_edit->SetAnnotation({1, wide, 0});
    m_edit->SetZoom(8);
    m_edit->SetAnnotation({2, wide, 1});
    const int pad = m_edit->TextWidth(40, wxString(' ', 4));
    EXPECT_GE(m_edit->GetScrollWidth(), m_edit->TextWidth(40, wide) + pad);
    m_edit->ClearAnnotations();
    for (int line = 0; line < m_edit->GetLineCount(); ++line) EXPECT_EQ(m_edit->AnnotationGetText(line), "") << line;
    EXPECT_EQ(m_edit->AnnotationGetVisible(), wxSTC_ANNOTATION_BOXED);
    m_edit->SetAnnotation({1, "again", 2});
    EXPECT_EQ(m_edit->AnnotationGetText(0), "again");
}

TEST_F(EditTest, TrackedLinesFollowEdits) {
    wxString text;
    for (int i = 1; i <= 20; ++i) text << "line " << i << "\n";
    m_edit->SetText(text);
    m_edit->StartTracking(3);
    m_edit->InsertText(m_edit->GetLineEndPosition(9), "\n");
    m_edit->InsertText(m_edit->GetLineEndPosition(10), "\n");
    EXPECT_EQ(m_edit->MapTrackedLine(3, 12), 14);
    EXPECT_EQ(m_edit->MapTrackedLine(3, 9), 9);
    m_edit->ClearTracking(3);
    m_edit->DeleteRange(m_edit->GetLineEndPosition(3), m_edit->GetLineEndPosition(6) - m_edit->GetLineEndPosition(3));
    EXPECT_EQ(m_edit->MapTrackedLine(3, 6), 4);
    EXPECT_EQ(m_edit->MapTrackedLine(3, 9), 6);
    m_edit->Undo();
    EXPECT_EQ(m_edit->MapTrackedLine(3, 9), 9);
    EXPECT_EQ(m_edit->MapTrackedLine(5, 9), 9);
}

TEST_F(EditTest, ModifiedStateAndTitle) {
    writeAll(path("a.qz"), "x\n");
    ASSERT_TRUE(m_edit->LoadFile(path("a.qz")));
    EXPECT_EQ(m_edit->GetTabTitle(), "a.qz");
    m_edit->AddText("y");
    EXPECT_EQ(m_edit->GetTabTitle(), "a.qz*");
    m_edit->Undo();
    EXPECT_EQ(m_edit->GetTabTitle(), "a.qz");

    Edit* fresh = new Edit(m_frame);
    fresh->AddText("q");
    qztest::AnswerNextChooser(wxArrayString());
    EXPECT_FALSE(fresh->Save());
    EXPECT_TRUE(fresh->NeedsSave());
}

TEST_F(EditTest, MarginsMarkersBookmarksAndCopy) {
    EXPECT_EQ(m_edit->GetMarginType(0), wxSTC_MARGIN_NUMBER);
    EXPECT_GT(m_edit->GetMarginWidth(0), 0);
    EXPECT_TRUE(m_edit->GetMarginSensitive(1));
    EXPECT_EQ(m_edit->GetMarginWidth(3), 8);
    EXPECT_EQ(m_edit->GetMarginMask(2), int(wxSTC_MASK_FOLDERS));
    const std::pair<int, int> folders[] = {
        {wxSTC_MARKNUM_FOLDEREND, wxSTC_MARK_BOXPLUSCONNECTED},
        {wxSTC_MARKNUM_FOLDEROPENMID, wxSTC_MARK_BOXMINUSCONNECTED},
        {wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARK_TCORNER},
        {wxSTC_MARKNUM_FOLDERTAIL, wxSTC_MARK_LCORNER},
        {wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARK_VLINE},
        {wxSTC_MARKNUM_FOLDER, wxSTC_MARK_BOXPLUS},
        {wxSTC_MARKNUM_FOLDEROPEN, wxSTC_MARK_BOXMINUS}};
    for (const auto& [marker, symbol] : folders) EXPECT_EQ(m_edit->GetMarkerSymbolDefined(marker), symbol);

    m_edit->SetText("a\nb\nc\nd\n");
    m_edit->GotoLine(2);
    m_edit->GotoNextBookmark();  // none: the caret stays
    EXPECT_EQ(m_edit->GetCurrentLine(), 2);
    m_edit->ToggleBookmark(1);
    m_edit->GotoNextBookmark();  // wraps to the top
    EXPECT_EQ(m_edit->GetCurrentLine(), 1);
    m_edit->GotoLine(0);
    m_edit->GotoPreviousBookmark();  // wraps from the bottom
    EXPECT_EQ(m_edit->GetCurrentLine(), 1);
    m_edit->ToggleBookmark(1);
    EXPECT_EQ(m_edit->MarkerGet(1) & 1, 0);

    m_edit->GotoLine(2);
    m_edit->CopyOrLine();
    EXPECT_EQ(m_edit->GetSelectedText(), "c\n");
    // The copied text and the selection (the toolkit's primary selection)
    // stay with the clipboard until they are cleared.
    for (const bool primary : {true, false}) {
        wxTheClipboard->UsePrimarySelection(primary);
        if (wxTheClipboard->Open()) {
            wxTheClipboard->Clear();
            wxTheClipboard->Close();
        }
    }
    qztest::Flush();
}

// The line-number margin holds the file's largest line number in the
// margin's font: loaded with seven digits, shrunk to six by an edit (the
// margin goes back to its width for six), grown to seven again by typing,
// and zoomed in.
TEST_F(EditTest, LineNumberMarginHoldsTheLargestLineNumber) {
    const auto needed = [&] {
        return m_edit->TextWidth(wxSTC_STYLE_LINENUMBER, wxString::Format("_%d", m_edit->GetLineCount()));
    };
    const int sixDigits = m_edit->GetMarginWidth(0);
    EXPECT_GE(sixDigits, m_edit->TextWidth(wxSTC_STYLE_LINENUMBER, "_999999"));

    writeAll(path("big.qz"), std::string(1000000, '\n'));
    ASSERT_TRUE(m_edit->LoadFile(path("big.qz")));
    ASSERT_EQ(m_edit->GetLineCount(), 1000001);
    EXPECT_GE(m_edit->GetMarginWidth(0), needed());

    m_edit->DeleteRange(0, 2);
    ASSERT_EQ(m_edit->GetLineCount(), 999999);
    EXPECT_EQ(m_edit->GetMarginWidth(0), sixDigits);

    m_edit->DocumentEnd();
    m_edit->NewLine();
    ASSERT_EQ(m_edit->GetLineCount(), 1000000);
    EXPECT_GE(m_edit->GetMarginWidth(0), needed());

    m_edit->SetZoom(10);
    EXPECT_GE(m_edit->GetMarginWidth(0), needed());
}

TEST_F(EditTest, ModifiedStateChangesPostOneRefresh) {
    int refreshes = 0;
    m_frame->Bind(QZ_EVT_JOB_STEP, [&](wxCommandEvent& event) {
        if (event.GetId() == JobStepRefreshCommands) ++refreshes;
    });
    m_edit->AddText("x");
    m_edit->AddText("y");
    qztest::Flush();
    EXPECT_EQ(refreshes, 1);
    while (m_edit->CanUndo()) m_edit->UndoIfPossible();  // back at the save point
    qztest::Flush();
    EXPECT_EQ(refreshes, 2);
    EXPECT_FALSE(m_edit->NeedsSave());
}

TEST_F(EditTest, WordsAtPositions) {
    struct Case {
        const char* language;
        const char* line;
        const char* at;  // the text the position is at
        const char* word;
    };
    const Case cases[] = {
        {"C++", "a = b;", " =", ""},          {"C++", "a = b;", "= b", ""},
        {"C++", "x 9abc", "9abc", ""},        {"C++", "x // abc", "abc", ""},
        {"C++", "s = \"abc\"", "abc", ""},    {"Zorvane", "class x", "class", ""},
        {"C++", "/* abc */ x", "x", "x"},     {"C++", "/* abc */ x", "abc", ""},
        {"Zorvane", "/* abc */ x", "abc", "abc"},
        {"Zorvane", "\xC3\xA9 = foo", "foo", "foo"},
        {"Zorvane", "s := \"a\\\" foo", "foo", "foo"},
        {"C++", "s = \"a\\\" foo", "foo", ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_edit->InitializePrefs(c.language, 0));
        m_edit->SetText(wxString::FromUTF8(c.line));
        const int position = int(std::string(c.line).find(c.at));
        EXPECT_EQ(m_edit->GetWordAt(position), wxString::FromUTF8(c.word)) << c.line << " @ " << c.at;
    }
    EXPECT_EQ(m_edit->GetWordAt(-1), "");
}

namespace {

// Stands in for the editor notebook: records what the editor asks of it.
class RecordingHost : public wxPanel, public EditHost {
public:
    explicit RecordingHost(wxWindow* parent) : wxPanel(parent) {}
    void ResetFindNextPosition() override { ++resets; }
    void UpdateReplaceButtons() override { ++hitChanges; }
    void FindDefinitions(const wxString& name) override { calls.push_back("def " + name); }
    void FindReferences(const wxString& name) override { calls.push_back("ref " + name); }
    void OpenHeader(const wxString& name, const wxString& directory) override {
        calls.push_back("open " + name + " in " + directory);
    }
    int resets = 0;
    int hitChanges = 0;
    std::vector<wxString> calls;
};

class HostedEditTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        m_edit->Destroy();
        m_host = new RecordingHost(m_frame);
        m_edit = new Edit(m_host);
        m_edit->SetSize(600, 300);
        m_edit->Show();
        m_frame->SetSize(640, 400);
        qztest::Flush();
    }
    // The context menu at the start of `at` on the only line; answers the
    // entries and chooses `pick`.
    std::vector<qztest::PopupEntry> menuAt(const char* text, const char* at, int pick = wxID_NONE) {
        m_edit->SetText(wxString::FromUTF8(text));
        const int position = int(std::string(text).find(at));
        wxPoint point = m_edit->PointFromPosition(position);
        point.x += 2;
        point.y += m_edit->TextHeight(0) / 2;
        std::vector<qztest::PopupEntry> entries;
        qztest::OnNextPopup([&](const std::vector<qztest::PopupEntry>& seen) {
            entries = seen;
            return pick;
        });
        wxContextMenuEvent event(wxEVT_CONTEXT_MENU, m_edit->GetId(), m_edit->ClientToScreen(point));
        event.SetEventObject(m_edit);
        m_edit->GetEventHandler()->ProcessEvent(event);
        return entries;
    }
    void key(int code, bool control, bool alt) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetControlDown(control);
        event.SetAltDown(alt);
        event.SetEventObject(m_edit);
        m_edit->GetEventHandler()->ProcessEvent(event);
    }
    RecordingHost* m_host = nullptr;
};

const qztest::PopupEntry* entry(const std::vector<qztest::PopupEntry>& entries, int id) {
    for (const auto& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

}  // namespace

// (The harness shows labels without mnemonics and accelerators.)
TEST_F(HostedEditTest, ContextMenuNamesTheFileAndTheWord) {
    writeAll(path("main.c"), "");
    ASSERT_TRUE(m_edit->LoadFile(path("main.c")));
    auto entries = menuAt("#include <stdio.h>", "stdio");
    ASSERT_NE(entry(entries, wxID_OPEN), nullptr);
    EXPECT_EQ(entry(entries, wxID_OPEN)->label, "Open stdio.h");
    EXPECT_TRUE(entry(entries, wxID_OPEN)->enabled);
    EXPECT_EQ(entry(entries, 6009)->label, "Find declaration of type 'stdio'");
    EXPECT_EQ(entry(entries, 6010)->label, "Find references to 'stdio'");

    entries = menuAt("#include <stdio.h>", "stdio", wxID_OPEN);
    ASSERT_EQ(m_host->calls.size(), 1u);
    EXPECT_EQ(m_host->calls[0], "open stdio.h in " + wxString(m_dir));

    entries = menuAt("int x = 1;", "x ");
    EXPECT_EQ(entry(entries, wxID_OPEN)->label, "Open file under cursor");
    EXPECT_FALSE(entry(entries, wxID_OPEN)->enabled);
    EXPECT_FALSE(entry(entries, wxID_CUT)->enabled);
    EXPECT_TRUE(entry(entries, wxID_SELECTALL)->enabled);
    menuAt("int x = 1;", "x ", 6010);
    EXPECT_EQ(m_host->calls.back(), "ref x");

    writeAll(path("model.qz"), "");
    ASSERT_TRUE(m_edit->LoadFile(path("model.qz")));
    entries = menuAt("import \"other.qz\";", "other");
    EXPECT_EQ(entry(entries, wxID_OPEN)->label, "Open other.qz");
    entries = menuAt("x := foo;", "foo", 6009);
    EXPECT_EQ(entry(entries, 6009)->label, "Find definition of class or method 'foo'");
    EXPECT_EQ(m_host->calls.back(), "def foo");
    entries = menuAt("x := 1;", ":=");
    EXPECT_EQ(entry(entries, 6009)->label, "Find class/method definition");
    EXPECT_EQ(entry(entries, 6010)->label, "Find references");
    EXPECT_FALSE(entry(entries, 6009)->enabled);
    // Angle bracket with a quote does not pair; text before the keyword
    // does not count.
    entries = menuAt("import <other.qz\";", "other");
    EXPECT_FALSE(entry(entries, wxID_OPEN)->enabled);
    m_edit->SetSavePoint();
}

TEST_F(HostedEditTest, SearchKeysAndHitMark) {
    ASSERT_TRUE(m_edit->InitializePrefs("Zorvane", 0));
    m_edit->SetText("class Foo is\n  -- note\nend");
    m_edit->GotoPos(7);
    key('D', true, false);
    key('F', true, true);
    m_edit->GotoPos(0);  // on a keyword: nothing
    key('D', true, false);
    EXPECT_EQ(m_host->calls, (std::vector<wxString>{"def Foo", "ref Foo"}));

    // A search hit stays marked until the text changes.
    m_edit->SetTargetStart(6);
    m_edit->SetTargetEnd(9);
    m_edit->ShowSearchHit();
    EXPECT_TRUE(m_edit->HasSearchHit());
    EXPECT_EQ(m_edit->GetSelectedText(), "Foo");
    const int resets = m_host->resets;
    m_edit->InsertText(0, "x");
    EXPECT_FALSE(m_edit->HasSearchHit());
    EXPECT_GT(m_host->resets, resets);
    EXPECT_EQ(m_host->hitChanges, 2);
    m_edit->SetSavePoint();
    // The selection went to the toolkit's primary selection.
    wxTheClipboard->UsePrimarySelection(true);
    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    wxTheClipboard->UsePrimarySelection(false);
    qztest::Flush();
}

// Outside changes that keep the file's time and size, against the check of
// an activation and the check before a save: asked exactly where the bytes
// differ.  (Whole-second times: the file's time is set to a whole second
// and put back to that second after the change.)
TEST_F(EditTest, ChangesThatKeepTimeAndSizeAreSeenByTheirBytes) {
    struct Case {
        const char* what;
        const char* after;  // the file's new bytes
        bool wholeSecond;   // times of whole seconds, put back to the same second
        bool putBack;       // the modification time put back
    };
    const Case cases[] = {
        {"same size, time put back", "abd\n", false, true},
        {"same size in the same whole second", "abd\n", true, true},
        {"same bytes written again", "abc\n", false, false},
        {"same bytes, time put back", "abc\n", false, true},
        {"same bytes in the same whole second", "abc\n", true, true},
    };
    for (bool beforeSave : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (beforeSave ? ", before a save" : ", on activation"));
            writeAll(path("t.qz"), "abc\n");
            struct stat st;
            ASSERT_EQ(stat(path("t.qz").c_str(), &st), 0);
            if (c.wholeSecond) {
                const struct timespec times[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec, 0}};
                ASSERT_EQ(utimensat(AT_FDCWD, path("t.qz").c_str(), times, 0), 0);
                ASSERT_EQ(stat(path("t.qz").c_str(), &st), 0);
            }
            ASSERT_TRUE(m_edit->LoadFile(path("t.qz")));
            writeAll(path("t.qz"), c.after);
            if (c.putBack) {
                const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
                ASSERT_EQ(utimensat(AT_FDCWD, path("t.qz").c_str(), times, 0), 0);
            }
            const bool differ = std::string(c.after) != "abc\n";
            EXPECT_EQ(m_edit->CheckDiskState(beforeSave), differ ? DiskChanged : DiskUnchanged);
            // Seen once: the file is taken as it is now.
            EXPECT_EQ(m_edit->CheckDiskState(beforeSave), DiskUnchanged);
        }
    }
}

// What a save records as the editor's own is the file it wrote: another
// program's file put at the path the moment the replacement has renamed
// its file into place (the earliest a watcher can act), of the same size,
// is a change, whether it came in place or by a rename.
TEST_F(EditTest, TheFileASaveWroteIsItsOwnNotTheOneAtThePathAfter) {
    for (bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "renamed over" : "rewritten in place");
        writeAll(path("w.qz"), "one\n");
        ASSERT_TRUE(m_edit->LoadFile(path("w.qz")));
        m_edit->AppendText("X\n");
        bool answered = false;
        qzrt::FileFaults::atStep([&](qzrt::ReplaceStep::_eEnum step) {
            if (step != qzrt::ReplaceStep::syncFolder || answered) return;
            answered = true;
            if (renamed) {
                writeAll(path("w.new"), "ONE\nX\n");
                ASSERT_EQ(rename(path("w.new").c_str(), path("w.qz").c_str()), 0);
            } else {
                writeAll(path("w.qz"), "ONE\nX\n");
            }
        });
        const bool saved = m_edit->Save();
        qzrt::FileFaults::clear();
        ASSERT_TRUE(saved);
        ASSERT_TRUE(answered);
        ASSERT_EQ(readAll(path("w.qz")), "ONE\nX\n");
        EXPECT_EQ(m_edit->CheckDiskState(), DiskChanged);
        EXPECT_EQ(m_edit->CheckDiskState(), DiskUnchanged);
    }
}
