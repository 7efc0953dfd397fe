// Tool output in a real main window: the runner's output reaches the Results
// window in the message colours and the message records, standard error goes
// to the status bar, and clicks on message lines ask the frame to open their
// locations.
#include <wx/filename.h>
#include <wx/menu.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "GuiHarness.hpp"
#include "editor/Edit.hpp"
#include "frame_fixture.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/OutputBox.hpp"
#include "gui/ProcessRunner.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/Events.hpp"
#include "runner_fixture.hpp"

using qzgui::ProcessRunner;
using qztest::RunUntil;

namespace {

// Feeds the main window from a scripted child process and checks what it shows, records and
// requests. Each run goes from a script file through the frame's runner into the frame's handlers,
// and runTool returns once the frame has been told of the child's end, so the checks after it see
// handled output. SetUp taps two frame events: one to count ended children, one to capture the
// requests that clicks cause. Both the count and the captured list grow through a whole test, so
// waits compare against running totals. One test instead reduces the whole visible state to a text
// and compares its hash.
class ResultsTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_frame = makeFrame();
        m_frame->m_projectOpen = true;
        // Handlers bound later are tried first in wxWidgets, so this one sees each job step ahead
        // of the frame's own. The terminated step is not skipped and therefore ends here; every
        // other step goes on through Skip.
        m_frame->Bind(QZ_EVT_JOB_STEP, [this](wxCommandEvent& e) {
            if (e.GetId() == JobStepChildTerminated)
                ++m_childEnds;
            else
                e.Skip();
        });
        m_frame->Bind(QZ_EVT_COPY_DATA, [this](CopyDataEvent& e) {
            // The range test relies on the request ids lying between these two in their
            // declaration. Requests are kept as copies, because the event is only borrowed for the
            // call, and they go no further.
            if (e.GetId() >= CopyDataOpenLocation && e.GetId() <= CopyDataClearAnnotation)
                m_requests.push_back(e);
            else
                e.Skip();
        });
    }

    // The cast is unchecked and holds only while the frame creates m_results as an
    // OutputBoxTextCtrl.
    OutputBoxTextCtrl& results() { return *static_cast<OutputBoxTextCtrl*>(m_frame->m_results); }

    // Runs the stand-in with `script` through the frame's runner until the
    // frame handled its end.
    void runTool(const std::string& script)
    {
        // The target is taken before the start and counts from the ends so far: the second run in
        // a test waits for 2, not 1.
        int ends = m_childEnds + 1;
        // Environment rewrites the script file on each call, so one StandInScript serves several
        // runs. A failing ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(m_frame->m_processRunner->Start({QZ_STANDIN}, m_script.Dir(), m_script.Environment(script)))
            << m_frame->m_processRunner->GetFailureReason();
        ASSERT_TRUE(RunUntil([&] { return m_childEnds >= ends; }, std::chrono::seconds(120)));
        EXPECT_FALSE(m_frame->m_processRunner->IsRunning());
    }

    wxColour backgroundAt(long position)
    {
        wxTextAttr style;
        EXPECT_TRUE(results().GetStyle(position, style));
        return style.GetBackgroundColour();
    }

    // A mouse event of `type` on row `row` of the Results window.
    void clickRow(wxEventType type, long row)
    {
        // Column 1 puts the point inside the text of the row; an empty row has only column 0.
        long column = results().GetLineLength(row) > 0 ? 1 : 0;
        wxPoint where = results().PositionToCoords(results().XYToPosition(column, row));
        wxMouseEvent event(type);
        event.SetPosition(where + wxPoint(1, 2));
        event.SetEventObject(&results());
        // The event goes straight to the control's handlers without a real pointer, so its
        // position alone decides which row is hit.
        results().GetEventHandler()->ProcessEvent(event);
        qztest::Flush();
    }

    qztest::StandInScript m_script;
    QzGuiFrame* m_frame = nullptr;
    // Ends the frame was told of since SetUp; never reset.
    int m_childEnds = 0;
    // Captured requests in order of arrival, never cleared between clicks.
    std::vector<CopyDataEvent> m_requests;
};

TEST_F(ResultsTest, ToolOutputIsColouredAndRecorded)
{
    m_frame->ClearResults();
    // The doubled backslashes reach the tool as escapes. A "line" command ends its text with a
    // newline while "out" writes just what it is given, so the last text arrives unfinished and
    // the window still has to close its row; the carriage return before the newline must vanish.
    runTool("line Compiling Stack.qz ... done\n"
            "line Stack.qz (12,5): Error! Type mismatch, see [Queue.qz (20,9)]\n"
            "line \\tin schema 'push'\n"
            "line main.c:40: Warning! value discarded\n"
            "line x.h (7,2): Information! loop variant holds\n"
            "out foo\\r\\nno newline at the end");
    const wxString expected =
        "Compiling Stack.qz ... done\n"
        "Stack.qz (12,5): Error! Type mismatch, see [Queue.qz (20,9)]\n"
        "\tin schema 'push'\n"
        "main.c:40: Warning! value discarded\n"
        "x.h (7,2): Information! loop variant holds\n"
        "foo\nno newline at the end\n";
    EXPECT_EQ(results().GetValue(), expected);
    EXPECT_FALSE(m_frame->m_resultsCleared);

    // An offset in the expected text serves as a position in the control, which holds because the
    // two were just compared. The search text includes "(12" since plain "Stack.qz" would be found
    // at offset 10, in the uncoloured progress line.
    auto startOf = [&](const wxString& text) { return static_cast<long>(expected.find(text)); };
    EXPECT_EQ(backgroundAt(startOf("Stack.qz (12") + 3), kErrorBackground);
    EXPECT_EQ(backgroundAt(startOf("main.c") + 3), kWarningBackground);
    EXPECT_EQ(backgroundAt(startOf("x.h") + 3), kInfoBackground);
    EXPECT_NE(backgroundAt(startOf("\tin schema") + 3), kErrorBackground);

    // The progress line and the plain output make no record, and the line starting with a tab
    // joins the error before it, which leaves three.
    ASSERT_EQ(m_frame->m_messages.size(), 3u);
    EXPECT_EQ(m_frame->m_messages[0].file, L"Stack.qz");
    // The bracketed reference is cut from the record's text, and the tab of the joined line
    // becomes four blanks.
    EXPECT_EQ(m_frame->m_messages[0].text, L"Error! Type mismatch\n    in schema 'push'");
    EXPECT_EQ(m_frame->m_messages[1].line, 40);
    // The colon form names no column, so the record gets 1.
    EXPECT_EQ(m_frame->m_messages[1].column, 1);
    EXPECT_EQ(m_frame->m_messages[2].kind, 2);

    // Clear Results window (10266) empties it and disables itself.
    wxCommandEvent clear(wxEVT_MENU, IdClearResults);
    m_frame->GetEventHandler()->ProcessEvent(clear);
    EXPECT_EQ(results().GetValue(), "");
    EXPECT_TRUE(m_frame->m_resultsCleared);
}

// Everything a compiler run leaves, in a canonical text: each Results row
// with the colour it shows, each message record, and the annotations of
// every open editor in tab order with their styles.
std::string everythingShown(QzGuiFrame& frame, OutputBoxTextCtrl& results)
{
    // The recorded hash covers this layout too: changing even a separator means recording the hash
    // again.
    std::string dump;
    for (long row = 0; row < results.GetNumberOfLines(); ++row) {
        const wxString text = results.GetLineText(row);
        // A dot marks an empty row or one whose style could not be read; a dash marks text in some
        // other background.
        char tag = '.';
        wxTextAttr style;
        // Only the first character's colour is sampled, so a row coloured in part shows up by its
        // start alone.
        if (!text.empty() && results.GetStyle(results.XYToPosition(0, row), style)) {
            const wxColour background = style.GetBackgroundColour();
            tag = background == kErrorBackground ? 'E'
                  : background == kWarningBackground ? 'W'
                  : background == kInfoBackground ? 'I'
                                                  : '-';
        }
        dump += tag + text.utf8_string() + "\n";
    }
    for (const qzgui::JobMessage& m : frame.m_messages)
        dump += "record " + wxString(m.file).utf8_string() + "|" + std::to_string(m.line) + "|"
                + std::to_string(m.column) + "|" + std::to_string(m.kind) + "|" + wxString(m.text).utf8_string() + "\n";
    EditorNotebook& notebook = *frame.m_editorNotebook;
    for (std::size_t page = 0; page < notebook.GetPageCount(); ++page) {
        qzgui::Edit& edit = *notebook.GetEdit(int(page));
        dump += "editor " + edit.GetFileName().GetFullName().utf8_string() + "\n";
        for (int line = 0; line < edit.GetLineCount(); ++line) {
            const wxString text = edit.AnnotationGetText(line);
            if (text.empty())
                continue;
            std::string styles;
            // Each character of this string is a style number, not text, so it is written in
            // decimal: two characters of style 3 give "3,3,".
            for (wxUniChar c : edit.AnnotationGetStyles(line))
                styles += std::to_string(int(c.GetValue())) + ",";
            dump += std::to_string(line) + "|" + std::to_string(edit.AnnotationGetStyle(line)) + "|" + styles + "|"
                    + text.utf8_string() + "\n";
        }
    }
    return dump;
}

std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    // Reading the bytes as unsigned matters: a signed char above 0x7F would be sign-extended and
    // flip the upper bits of the hash.
    for (unsigned char c : text) {
        hash ^= c;
        // The product wraps modulo 2^64, which unsigned arithmetic guarantees.
        hash *= 1099511628211ull;
    }
    return hash;
}

// A compiler run of every line kind and message form through the runner,
// its messages then put into the editors as a job's end does (a few at a
// time, on the event loop's turns): the rows, their colours, the records and
// the annotations are exactly those recorded from a build before the Results
// window and the annotations were made fast.
TEST_F(ResultsTest, ARunLeavesExactlyTheRowsRecordsAndAnnotationsItDidBefore)
{
    std::string source;
    for (int i = 1; i <= 500; ++i)
        source += "source line " + std::to_string(i) + "\n";
    for (const char* name : {"Stack.qz", "main.c", "Queue.qz", "List.qz", "src/Map.qz", "util.cpp", "Tree.qz", "x.h"}) {
        // The full flag creates "src" for src/Map.qz and accepts folders that already exist.
        wxFileName::Mkdir(wxFileName(m_script.Path(name)).GetPath(), 0700, wxPATH_MKDIR_FULL);
        std::ofstream(m_script.Path(name), std::ios::binary) << source;
    }
    // Two of the eight files are opened here; the other six pages counted below are opened in the
    // course of the run. The dump follows tab order, so swapping these two lines would change the
    // hash.
    ASSERT_TRUE(m_frame->m_editorNotebook->OpenFile(m_script.Path("main.c"), true));
    ASSERT_TRUE(m_frame->m_editorNotebook->OpenFile(m_script.Path("Stack.qz"), true));
    m_frame->ClearResults();
    m_frame->m_messages.clear();
    m_frame->m_lastMessage = -1;
    runTool("mix 400\nmessages\nline Tree.qz: Error! no location here\nline \tstill continues the last record\n"
            "out half a line ... \nline and its end\n");
    // The small batch and the zero time slice must be set before SetAnnotations, so that the work
    // is spread over several turns.
    m_frame->m_editorNotebook->m_annotationsAtOnce = 4;
    m_frame->m_editorNotebook->m_annotationSlice = std::chrono::milliseconds::zero();
    m_frame->m_editorNotebook->SetAnnotations(m_frame->m_messages);
    // A dump taken while annotations are still pending would hash a half-finished state.
    ASSERT_TRUE(RunUntil([&] { return !m_frame->m_editorNotebook->AnnotationsPending(); }));

    const std::string dump = everythingShown(*m_frame, results());
    // 400 rows come from "mix", one each from the Tree.qz line, its continuation and the line
    // written in two halves, which leaves 10 for "messages", plus the empty one.
    EXPECT_EQ(results().GetNumberOfLines(), 414);  // the last row is empty
    EXPECT_EQ(m_frame->m_messages.size(), 45u);
    EXPECT_EQ(m_frame->m_editorNotebook->GetPageCount(), 8u);
    const std::uint64_t recorded = 17551912280948339029ull;
    EXPECT_EQ(fnv1a(dump), recorded);
    // The hash tells only that something differs, so the full text is saved for comparison. An
    // empty QZ_ARTIFACTS counts as unset and the file goes to /tmp.
    if (fnv1a(dump) != recorded) {
        const char* artifacts = std::getenv("QZ_ARTIFACTS");
        const std::string file = std::string(artifacts != nullptr && *artifacts ? artifacts : "/tmp") + "/results-run.txt";
        std::ofstream(file, std::ios::binary) << dump;
        ADD_FAILURE() << "what the run left is in " << file;
    }
}

TEST_F(ResultsTest, StandardErrorDrivesTheStatusBarOrTheResults)
{
    m_frame->SetStatusMessage("before");
    // A carriage return starts the status text over and a backspace takes back one character:
    // "ab", backspace, "c" gives "ac". The two bytes of the last letter come in separate writes
    // with a pause between, so an incomplete UTF-8 sequence has to be held until its rest arrives.
    runTool("err 50%\\r60%\nsleep 20\nerr \\rab\\bc\nerr \\xC3\nsleep 20\nerr \\xA9\n");
    EXPECT_EQ(status(m_frame), wxString(L"ac\u00E9"));
    EXPECT_TRUE(m_frame->m_toolStatusShown);
    EXPECT_EQ(results().GetValue(), "");

    m_frame->m_stderrToResults = true;
    runTool("err pre-build says\\n\nout half\nerr  and no newline");
    // The unfinished texts of the two streams end up on rows of their own instead of joining into
    // "half and no newline".
    EXPECT_EQ(results().GetValue(), "pre-build says\nhalf\n and no newline\n");
}

TEST_F(ResultsTest, AHundredThousandLinesInOrder)
{
    runTool("lines 100000\n");
    EXPECT_EQ(results().GetNumberOfLines(), 100001);  // the last row is empty
    EXPECT_EQ(results().GetLineText(0), "line 1");
    // Rows count from 0, so row 49999 holds the 50000th line.
    EXPECT_EQ(results().GetLineText(49999), "line 50000");
    EXPECT_EQ(results().GetLineText(99999), "line 100000");
}

// A large coloured output is cleared in pieces (the toolkit takes seconds
// over one piece that size): all of it goes, and what comes next starts at
// the top in its own colours.
TEST_F(ResultsTest, ClearingALargeColouredOutputEmptiesTheWindow)
{
    runTool("mix 20000\n");
    ASSERT_EQ(results().GetNumberOfLines(), 20001);
    // Makes sure the output is large enough for the clearing below to be a real test.
    ASSERT_GT(results().GetLastPosition(), 500000);
    m_frame->ClearResults();
    // No event loop turn lies between the clearing and this check, so ClearResults must be done
    // when it returns.
    EXPECT_EQ(results().GetLastPosition(), 0);
    EXPECT_EQ(results().GetValue(), "");
    runTool("line Stack.qz (1,1): Error! x\nline after\n");
    EXPECT_EQ(results().GetValue(), "Stack.qz (1,1): Error! x\nafter\n");
    EXPECT_EQ(backgroundAt(3), kErrorBackground);
    EXPECT_NE(backgroundAt(static_cast<long>(results().GetValue().find("after"))), kErrorBackground);
}

TEST_F(ResultsTest, OutputOfAnAbandonedChildIsDropped)
{
    m_frame->ClearResults();
    // Started directly, since runTool would wait for an end that must not be reported here.
    ASSERT_TRUE(m_frame->m_processRunner->Start({QZ_STANDIN}, m_script.Dir(),
                                                m_script.Environment("line dropped\nerr also dropped\n")));
    // Marks this child by its serial before the event loop runs again, so none of its output can
    // have been handled yet.
    m_frame->m_stoppedByClose = m_frame->m_processRunner->GetSerial();
    m_frame->SetStatusMessage("kept");
    ASSERT_TRUE(RunUntil([&] { return !m_frame->m_processRunner->IsRunning(); }));
    qztest::Flush();
    EXPECT_EQ(results().GetValue(), "");
    EXPECT_EQ(status(m_frame), "kept");
    // The child's end is dropped along with its output.
    EXPECT_EQ(m_childEnds, 0);
    // The next child is not silenced.
    runTool("line next job\n");
    EXPECT_EQ(results().GetValue(), "next job\n");
}

TEST_F(ResultsTest, ProgressTextsOfJobs)
{
    m_frame->ClearResults();
    m_frame->AppendResultsText("Starting pre-build step...\n", true, false);
    m_frame->AppendResultsText("Job stopped by user.\n\n", true, true);
    // Both calls ask for the prefix; the one passing true last is also set off from the text above
    // by an empty line.
    EXPECT_EQ(results().GetValue(), "Tessivar: Starting pre-build step...\n\nTessivar: Job stopped by user.\n\n");
    EXPECT_FALSE(m_frame->m_resultsCleared);
}

TEST_F(ResultsTest, DoubleClickOpensTheLocationOfAMessageLine)
{
    m_frame->ClearResults();
    runTool("line Compiling ... done\nline /p/Stack.qz (12,5): Error! x\nline main.c:40: Warning! y\nline \n");
    clickRow(wxEVT_LEFT_DCLICK, 0);  // a progress line: nothing
    EXPECT_TRUE(m_requests.empty());
    long from = 0, to = 0;
    results().GetSelection(&from, &to);
    // Equal ends mean that nothing is selected, wherever the caret is.
    EXPECT_EQ(from, to);

    clickRow(wxEVT_LEFT_DCLICK, 1);
    ASSERT_TRUE(RunUntil([&] { return m_requests.size() == 1; }));
    EXPECT_EQ(m_requests[0].GetId(), CopyDataOpenLocation);
    EXPECT_EQ(m_requests[0].GetText(), "/p/Stack.qz");
    EXPECT_EQ(m_requests[0].GetLine(), 12);
    EXPECT_EQ(m_requests[0].GetColumn(), 5);
    // The whole row is selected, without its newline.
    EXPECT_EQ(results().GetStringSelection(), "/p/Stack.qz (12,5): Error! x");

    clickRow(wxEVT_LEFT_DCLICK, 2);  // colon form: column 1
    ASSERT_TRUE(RunUntil([&] { return m_requests.size() == 2; }));
    EXPECT_EQ(m_requests[1].GetText(), "main.c");
    EXPECT_EQ(m_requests[1].GetLine(), 40);
    EXPECT_EQ(m_requests[1].GetColumn(), 1);
}

TEST_F(ResultsTest, ContextMenuOffersTheJumpsOfTheLine)
{
    m_frame->ClearResults();
    runTool("line Stack.qz (3,7): Error! Clashing declarations [Queue.qz (20,9)]\n"
            "line Stack.qz (4,1): Warning! Unable to prove in context of class Q [Q.qz (5,1)] (see S_unproven.html#14)\n"
            "line plain text\n");

    std::vector<qztest::PopupEntry> seen;
    // The callback plays the user: the id it returns is the command picked. It has to be
    // registered before the click that opens the menu.
    qztest::OnNextPopup([&](const std::vector<qztest::PopupEntry>& entries) {
        seen = entries;
        return static_cast<int>(IdGoToDeclaration);
    });
    clickRow(wxEVT_RIGHT_DOWN, 0);
    ASSERT_EQ(seen.size(), 5u);
    auto enabled = [&](int id) {
        auto it = std::find_if(seen.begin(), seen.end(), [&](const qztest::PopupEntry& e) { return e.id == id; });
        // A missing entry counts as disabled, so for the first menu it is the count of five that
        // shows the entries are there.
        return it != seen.end() && it->enabled;
    };
    EXPECT_TRUE(enabled(IdGoToErrorLocation));
    EXPECT_FALSE(enabled(IdClearAnnotation));  // the file is not open in an editor
    EXPECT_TRUE(enabled(IdGoToDeclaration));
    EXPECT_FALSE(enabled(IdGoToErrorContext));
    EXPECT_FALSE(enabled(IdGoToProofInformation));
    ASSERT_TRUE(RunUntil([&] { return m_requests.size() == 1; }));
    EXPECT_EQ(m_requests[0].GetId(), CopyDataOpenLocation);
    EXPECT_EQ(m_requests[0].GetText(), "Queue.qz");
    EXPECT_EQ(m_requests[0].GetLine(), 20);
    EXPECT_EQ(m_requests[0].GetColumn(), 9);

    qztest::OnNextPopup([&](const std::vector<qztest::PopupEntry>& entries) {
        seen = entries;
        return static_cast<int>(IdGoToProofInformation);
    });
    clickRow(wxEVT_RIGHT_DOWN, 1);
    // Both rows carry a bracketed location; the wording "in context of" makes this one a context
    // and not a declaration.
    EXPECT_TRUE(enabled(IdGoToErrorContext));
    EXPECT_TRUE(enabled(IdGoToProofInformation));
    EXPECT_FALSE(enabled(IdGoToDeclaration));
    ASSERT_TRUE(RunUntil([&] { return m_requests.size() == 2; }));
    EXPECT_EQ(m_requests[1].GetId(), CopyDataShowHtml);
    EXPECT_EQ(m_requests[1].GetText(), "S_unproven.html#14");
    // A request for a proof page has no source line, so it carries 0.
    EXPECT_EQ(m_requests[1].GetLine(), 0);

    // A row without a location shows no menu but is the last parse; an empty
    // row leaves the last parse alone.
    clickRow(wxEVT_RIGHT_DOWN, 2);
    ASSERT_NE(results().GetClickedInfo(), nullptr);
    const qzrt::CompilerErrorInfo* plain = results().GetClickedInfo();
    EXPECT_FALSE(plain->found[0]);
    clickRow(wxEVT_RIGHT_DOWN, 3);
    EXPECT_EQ(results().GetClickedInfo(), plain);
    // Two menus for four clicks: the plain row and the empty row opened none.
    EXPECT_EQ(qztest::SeenPopups().size(), 2u);
}

}  // namespace
