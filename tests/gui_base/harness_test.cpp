// The GUI test harness itself: dialogs answered from the script, popup menus
// and file choosers through their seams, toolkit assertions and log
// messages recorded.
#include <glib.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "GuiHarness.hpp"
#include "gui_base/UiSeams.hpp"

namespace {

// Drives real toolkit calls and the program's popup and chooser seams, and checks how the harness
// answers and records them. Answers are queued first, then the call that takes them is made, then
// the records are read back. Where the harness is meant to fail a test, the call sits in
// EXPECT_NONFATAL_FAILURE, which passes only if exactly one non-fatal failure with the given text
// is raised.
TEST(Harness, MessageBoxesAnsweredFromTheScriptAndRecorded)
{
    // Queued in the opposite order to the boxes below: an answer is matched by a part of the
    // message, not by its place in the queue. The script speaks in wxID_ values, while
    // wxMessageBox hands back wxYES or wxNO.
    qztest::ExpectDialog("overwrite", wxID_NO);
    qztest::ExpectDialog("Continue?", wxID_YES);
    EXPECT_EQ(wxMessageBox("Continue?", "Title one", wxYES_NO), wxYES);
    EXPECT_EQ(wxMessageBox("It will overwrite", "Title two", wxYES_NO | wxCANCEL), wxNO);
    ASSERT_EQ(qztest::SeenDialogs().size(), 2u);
    EXPECT_EQ(qztest::SeenDialogs()[0].title, "Title one");
    EXPECT_EQ(qztest::SeenDialogs()[1].message, "It will overwrite");
}

TEST(Harness, UnexpectedDialogFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(wxMessageBox("surprise", "T", wxOK), "unexpected dialog");
}

TEST(Harness, ToolkitAssertionFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("broken invariant"), "broken invariant");
}

TEST(Harness, LogMessagesAreRecordedNotShown)
{
    wxLogError("Internal error: %s", "x");
    wxLogMessage("note");
    EXPECT_TRUE(qztest::WasLogged("Internal error: x", wxLOG_Error));
    EXPECT_FALSE(qztest::WasLogged("note", wxLOG_Error));
    // Without a level the search takes any level, so the note that was no error above is found
    // here.
    EXPECT_TRUE(qztest::WasLogged("note"));
}

TEST(Harness, PopupSeamShowsEntriesAndSendsThePick)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "popup");
    int chosen = 0;
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { chosen = e.GetId(); });
    wxMenu menu;
    menu.Append(101, "First\tCtrl-F");
    menu.AppendSeparator();
    menu.Append(102, "Second");
    menu.Enable(102, false);
    qztest::OnNextPopup([](const std::vector<qztest::PopupEntry>& entries) {
        // Three items were appended but two entries arrive: the separator is left out, and the
        // label comes without the tab and its shortcut.
        EXPECT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].label, "First");
        EXPECT_FALSE(entries[1].enabled);
        return 101;
    });
    // The pick reaches the frame as a menu event, so it is the bound handler that sets chosen;
    // GetPopupMenuSelection below returns the id instead.
    EXPECT_TRUE(qzgui::ShowPopupMenu(*frame, menu));
    EXPECT_EQ(chosen, 101);
    qztest::OnNextPopup([](const std::vector<qztest::PopupEntry>&) { return int(wxID_NONE); });
    EXPECT_EQ(qzgui::GetPopupMenuSelection(*frame, menu), wxID_NONE);
}

TEST(Harness, ChooserSeamAnswersPaths)
{
    qztest::AnswerNextChooser(wxArrayString(1, "/tmp/a.qzp"));
    // An empty array stands for a chooser closed without a choice. Files and folders draw on the
    // same queue in order, so this second answer goes to ChooseDirectory.
    qztest::AnswerNextChooser(wxArrayString());
    qzgui::FileChooserRequest request;
    request.style = wxFD_OPEN;
    wxArrayString first = qzgui::ChooseFiles(request);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], "/tmp/a.qzp");
    EXPECT_TRUE(qzgui::ChooseDirectory(nullptr, "dir", "/").empty());
}

TEST(Harness, RunUntilTurnsTheLoopAndTimesOut)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "loop");
    bool called = false;
    // CallAfter only queues the call, so the flag stays false until RunUntil turns the loop.
    frame->CallAfter([&] { called = true; });
    EXPECT_TRUE(qztest::RunUntil([&] { return called; }));
    EXPECT_NONFATAL_FAILURE(qztest::RunUntil([] { return false; }, std::chrono::milliseconds(50)),
                            "not reached");
}

TEST(Harness, ToolkitWarningsAndCriticalsAreRecordedForTheTest)
{
    // Four messages go in and two come out: critical and warning are kept in the order logged,
    // with the format already filled in.
    g_log("Gtk", G_LOG_LEVEL_CRITICAL, "gtk_something: assertion '%s' failed", "size >= 0");
    g_log("GLib-GObject", G_LOG_LEVEL_WARNING, "a warning");
    g_log("Gtk", G_LOG_LEVEL_MESSAGE, "only a message");
    g_log("Gtk", G_LOG_LEVEL_DEBUG, "only debugging");
    const std::vector<qztest::ToolkitMessage> taken = qztest::TakeToolkitMessages();
    ASSERT_EQ(taken.size(), 2u) << "messages and debugging output are not held against the test";
    EXPECT_EQ(taken[0].domain, "Gtk");
    EXPECT_EQ(taken[0].level, "CRITICAL");
    EXPECT_EQ(taken[0].text, "gtk_something: assertion 'size >= 0' failed");
    EXPECT_EQ(taken[1].domain, "GLib-GObject");
    EXPECT_EQ(taken[1].level, "WARNING");
    EXPECT_TRUE(qztest::TakeToolkitMessages().empty()) << "taken once";
}

TEST(Harness, ChooserGivenAFolderInTheFileNameFailsTheTest)
{
    qztest::AnswerNextChooser(wxArrayString());
    qzgui::FileChooserRequest request;
    request.message = "Select";
    request.defaultFile = "/tmp/a.txt";
    EXPECT_NONFATAL_FAILURE(qzgui::ChooseFiles(request), "default file name with a folder");
}

}  // namespace
