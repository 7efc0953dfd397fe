// The three-button question (through the build's stop-or-ignore question) and
// the modeless notice.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "GuiHarness.hpp"
#include "dialogs/MessageDialogs.hpp"

namespace {

// Looks at direct children only and sorts them by x, so the tests see the order on screen and not
// the order of creation. The window must be laid out first: buttons that share an x would come out
// in no fixed order.
std::vector<wxButton*> buttonsLeftToRight(wxWindow& window)
{
    std::vector<wxButton*> buttons;
    for (wxWindow* child : window.GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child))
            buttons.push_back(button);
    std::sort(buttons.begin(), buttons.end(), [](wxButton* a, wxButton* b) {
        return a->GetPosition().x < b->GetPosition().x;
    });
    return buttons;
}

// Sends the button event straight to the button, without a pointer, and returns once the handlers
// have run; as a command event it travels up to the dialog when the button doesn't handle it. An
// unknown id records a failure and leaves only this function: the calling test goes on.
void click(wxWindow& window, int id)
{
    wxWindow* button = window.FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// Hands the key to the window as a char hook, the event that comes before the focused control sees
// a key, so no child needs the focus.
void pressEscape(wxWindow& window)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(&window);
    window.ProcessWindowEvent(key);
}

// Runs the real modal loop of the next dialog titled `title`; `step` runs
// inside it once the dialog is on screen.
void runInside(const wxString& title, std::function<void(wxDialog&)> step)
{
    qztest::ExpectDialog(title, [step](wxDialog& dialog) {
        // The step is queued so that it runs from the modal loop, which has to be running before a
        // click can end it. It is captured by value because runInside has returned by then.
        dialog.CallAfter([&dialog, step] { step(dialog); });
        return static_cast<int>(wxID_NONE);
    });
}

TEST(ThreeButtonDialog, StopOrIgnoreAnswersByButtonAndStopsWithoutOne)
{
    struct Case {
        const char* what;
        std::function<void(wxDialog&)> act;
        int expected;
    };
    // Escape and the close box expect 0, the same as button 6006: a question dismissed without an
    // answer stops the build. Only 6004 (2) and 6005 (3) let it go on.
    const Case cases[] = {
        {"Ignore", [](wxDialog& d) { click(d, 6004); }, 2},
        {"Ignore all", [](wxDialog& d) { click(d, 6005); }, 3},
        {"Stop build", [](wxDialog& d) { click(d, 6006); }, 0},
        {"Escape", [](wxDialog& d) { pressEscape(d); }, 0},
        {"close box", [](wxDialog& d) { d.Close(); }, 0},
    };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    frame->Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the question, which blocks until the dialog ends.
        runInside("Project Manager Alert", c.act);
        EXPECT_EQ(qzgui::AskStopBuildOrIgnore(frame, "Cannot back up a.qz"), c.expected);
    }
    // One dialog for each case; the assertion also guards the index below.
    ASSERT_EQ(qztest::SeenDialogs().size(), 5u);
    EXPECT_EQ(qztest::SeenDialogs()[0].title, "Project Manager Alert");
}

TEST(ThreeButtonDialog, ShowsMessageAndLabelsInOrder)
{
    ThreeButtonDialog dialog(nullptr, wxID_ANY, "Cannot back up a.qz", "Project Manager Alert",
                             "Ignore", "Ignore all", "Stop build");
    EXPECT_EQ(dialog.GetTitle(), "Project Manager Alert");
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_EQ(dialog.PressedId(), wxID_NONE);
    auto buttons = buttonsLeftToRight(dialog);
    ASSERT_EQ(buttons.size(), 3u);
    const char* labels[] = {"Ignore", "Ignore all", "Stop build"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->GetLabel(), labels[i]);
        // The ids rise with the labels: Ignore 6004, Ignore all 6005, Stop build 6006. The clicks
        // of the test above depend on this.
        EXPECT_EQ(buttons[i]->GetId(), 6004 + i);
    }
    bool messageShown = false;
    // Compares the label of each child, whatever its class, so the message may be in any kind of
    // control.
    for (wxWindow* child : dialog.GetChildren())
        messageShown |= child->GetLabel() == "Cannot back up a.qz";
    EXPECT_TRUE(messageShown);
}

// Records each hook as it runs, so a test can check which ran, how often and in what order.
class CountingNotice : public ModelessMessageDlg {
public:
    using ModelessMessageDlg::ModelessMessageDlg;
    void OkPressed() override { calls.push_back(wxID_OK); }
    void CancelPressed() override { calls.push_back(wxID_CANCEL); }
    void YesPressed() override { calls.push_back(wxID_YES); }
    void NoPressed() override { calls.push_back(wxID_NO); }
    std::vector<int> calls;
};

TEST(ModelessMessageDlg, InformationNoticeHasNoButtonsAndCannotBeClosed)
{
    ModelessMessageDlg notice(nullptr, "Parsing XMI input file ...", "Tolvan Tessivar",
                              wxICON_INFORMATION);
    EXPECT_TRUE(buttonsLeftToRight(notice).empty());
    notice.Show(true);
    EXPECT_TRUE(notice.IsNoticeShown());
    EXPECT_TRUE(notice.IsShown());
    // Close() gives false when the window refuses to close. The flush then handles what is still
    // queued, so a late hide would show up in the next check.
    EXPECT_FALSE(notice.Close());
    qztest::Flush();
    EXPECT_TRUE(notice.IsShown());
    wxSize size = notice.GetSize();
    // At least one and a half times as wide as high, in whole numbers: 300 by 200 just passes, as
    // 600 >= 600.
    EXPECT_GE(size.x * 2, size.y * 3);
    notice.Show(false);
    EXPECT_FALSE(notice.IsNoticeShown());
    EXPECT_FALSE(notice.IsShown());
    EXPECT_FALSE(notice.HasFlag(wxCLOSE_BOX));
}

TEST(ModelessMessageDlg, ButtonsFollowTheStyleInFixedOrderWithTheDefault)
{
    // Flags joined with | carry no order, so the order found below is the dialog's own.
    ModelessMessageDlg all(nullptr, "m", "c",
                           wxCANCEL | wxHELP | wxMORE | wxSETUP | wxBACKWARD | wxFORWARD | wxOK |
                               wxNO | wxYES);
    std::vector<wxString> labels;
    for (wxButton* b : buttonsLeftToRight(all))
        labels.push_back(b->GetLabel());
    EXPECT_EQ(labels, (std::vector<wxString>{"Yes", "No", "OK", "Forward", "Backward", "Setup",
                                             "More...", "Help", "Cancel"}));

    // Yes is the default of a yes-no notice, as the last case shows; wxNO_DEFAULT moves it to No.
    ModelessMessageDlg yesNo(nullptr, "m", "c", wxYES | wxNO | wxNO_DEFAULT);
    EXPECT_EQ(yesNo.GetDefaultItem(), yesNo.FindWindow(wxID_NO));
    ModelessMessageDlg okCancel(nullptr, "m", "c", wxOK | wxCANCEL);
    EXPECT_EQ(okCancel.GetDefaultItem(), okCancel.FindWindow(wxID_OK));
    ModelessMessageDlg yesOnly(nullptr, "m", "c", wxYES | wxNO);
    EXPECT_EQ(yesOnly.GetDefaultItem(), yesOnly.FindWindow(wxID_YES));
}

TEST(ModelessMessageDlg, ButtonsHideItAndRunTheSubclassHooks)
{
    CountingNotice notice(nullptr, "m", "c", wxOK | wxCANCEL | wxYES | wxNO);
    const int ids[] = {wxID_OK, wxID_CANCEL, wxID_YES, wxID_NO};
    for (int id : ids) {
        // Each click hides the notice, so it is shown again for the next button. PressedId() then
        // holds the latest id, while `calls` keeps all four.
        notice.Show(true);
        // As a user would, click once the window is on the screen: a map
        // notice from the display that arrives after the hide would mark the
        // hidden window shown again.
        wxMilliSleep(30);
        qztest::Flush();
        click(notice, id);
        EXPECT_EQ(notice.PressedId(), id);
        EXPECT_FALSE(notice.IsShown());
        EXPECT_FALSE(notice.IsNoticeShown());
    }
    EXPECT_EQ(notice.calls, (std::vector<int>{wxID_OK, wxID_CANCEL, wxID_YES, wxID_NO}));
}

TEST(ModelessMessageDlg, CancelIsIgnoredByAYesNoQuestion)
{
    CountingNotice question(nullptr, "Go on?", "c", wxYES | wxNO);
    question.Show(true);
    // Sent to the notice itself: it has no Cancel button, and click() would fail on looking for
    // one.
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    question.ProcessWindowEvent(cancel);
    pressEscape(question);
    qztest::Flush();
    EXPECT_TRUE(question.IsShown());
    EXPECT_EQ(question.PressedId(), wxID_NONE);
    EXPECT_TRUE(question.calls.empty());
    question.Show(false);
}

TEST(ModelessMessageDlg, ShowInsideAYieldDoesNotAssert)
{
    ModelessMessageDlg notice(nullptr, "Generating file 'a.qz' ...", "c", wxICON_INFORMATION);
    bool ran = false;
    // Queued so that the yield below runs it, which puts both Show calls inside the yield. `ran`
    // is set last, so it is true only once both have returned.
    wxTheApp->CallAfter([&] {
        notice.Show(true);
        notice.Show(false);
        ran = true;
    });
    wxTheApp->Yield(true);
    // Waits in case the yield returned before the queued call ran.
    EXPECT_TRUE(qztest::RunUntil([&] { return ran; }));
    EXPECT_FALSE(notice.IsShown());
}

// The lines of the notice's message, top to bottom.
std::vector<wxString> textLines(wxWindow& window)
{
    std::vector<wxStaticText*> texts;
    for (wxWindow* child : window.GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            texts.push_back(text);
    // Each line of the message is a text control of its own, so their height in the window gives
    // the order of the lines.
    std::sort(texts.begin(), texts.end(), [](wxStaticText* a, wxStaticText* b) {
        return a->GetPosition().y < b->GetPosition().y;
    });
    std::vector<wxString> lines;
    for (wxStaticText* text : texts)
        lines.push_back(text->GetLabel());
    return lines;
}

TEST(ModelessMessageDlg, ANewMessageReplacesTheTextAndGrowsTheNoticeOnlyWhereItNeeds)
{
    using Lines = std::vector<wxString>;
    ModelessMessageDlg notice(nullptr, "Generating file 'a.qz' ...", "c", wxICON_INFORMATION | wxOK);
    notice.Show(true);
    const wxSize first = notice.GetSize();
    // One unbroken line of 225 characters: 17 before the name's 200 and 8 after.
    const wxString longer = "Generating file '" + wxString('x', 200) + ".qz' ...";
    notice.SetMessage(longer);
    qztest::Flush();
    EXPECT_EQ(textLines(notice), Lines{longer});
    const wxSize grown = notice.GetSize();
    EXPECT_GT(grown.x, first.x);
    // A line wider than the display is cut in the middle, whole in its
    // tooltip: the notice stays within the display's work area.
    EXPECT_LE(grown.x, wxDisplay(&notice).GetClientArea().GetWidth());
    int tipped = 0;
    for (wxWindow* child : notice.GetChildren())
        if (child->GetToolTipText() == longer)
            ++tipped;
    EXPECT_EQ(tipped, 1);
    // Every line of the text shows within the notice.
    for (wxWindow* child : notice.GetChildren())
        EXPECT_LE(child->GetRect().GetRight(), notice.GetClientSize().x) << child->GetLabel();
    notice.SetMessage("two\nlines");
    qztest::Flush();
    EXPECT_EQ(textLines(notice), (Lines{"two", "lines"}));
    // The shorter message does not shrink the notice: it keeps the width it grew to.
    EXPECT_EQ(notice.GetSize().x, grown.x);
    EXPECT_EQ(notice.GetMessage(), "two\nlines");
    // The buttons stay.
    EXPECT_EQ(buttonsLeftToRight(notice).size(), 1u);
    notice.Show(false);
}

// Destroy() hides the window after queuing it for deletion; the hide must not
// let the pending deletion run while the notice is still in use.  Another
// top-level window stays shown so that Destroy() really hides the notice.
TEST(ModelessMessageDlg, DestroyOfAShownOrHiddenNoticeIsSafe)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    frame->Show();
    for (bool hideFirst : {false, true}) {
        SCOPED_TRACE(hideFirst ? "Show(false) then Destroy()" : "Destroy() while shown");
        // The handler writes to this by reference, so each round waits for the deletion before the
        // variable goes out of scope.
        bool gone = false;
        auto* notice = new ModelessMessageDlg(frame, "Parsing XMI input file ...", "c",
                                              wxICON_INFORMATION);
        notice->Bind(wxEVT_DESTROY, [&gone](wxWindowDestroyEvent& event) {
            gone = true;
            // Lets other handlers of the destroy event run too.
            event.Skip();
        });
        notice->Show(true);
        if (hideFirst)
            notice->Show(false);
        EXPECT_TRUE(notice->Destroy());
        // Destroy() only queues the deletion; the event loop carries it out, so the notice must
        // still exist here.
        EXPECT_FALSE(gone);
        EXPECT_TRUE(qztest::RunUntil([&] { return gone; }));
    }
    // The notices' parent goes last, and the flush carries out its own queued deletion before the
    // test ends.
    frame->Destroy();
    qztest::Flush();
}

}  // namespace
