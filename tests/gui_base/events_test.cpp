// The program's own event types: cloning, the order in which they are
// allocated, and how far each kind travels up the window hierarchy.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "GuiHarness.hpp"
#include "gui_base/Events.hpp"

namespace {

TEST(CopyDataEvent, CloneKeepsIdTextIntegersSerialAndType)
{
    CopyDataEvent event(CopyDataOpenLocation, 12, 5, "a.qz");
    // The serial is not a constructor argument, so a Clone() that merely rebuilt the event from
    // its text and integers would lose it. wxPostEvent queues a clone, so handlers would then miss
    // it too.
    event.SetSerial(7);
    std::unique_ptr<wxEvent> clone(event.Clone());
    auto* copy = dynamic_cast<CopyDataEvent*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetId(), 2);
    EXPECT_EQ(copy->GetEventType(), QZ_EVT_COPY_DATA);
    EXPECT_EQ(copy->GetText(), "a.qz");
    EXPECT_EQ(copy->GetLine(), 12);
    EXPECT_EQ(copy->GetColumn(), 5);
    EXPECT_EQ(copy->GetSerial(), 7u);
    EXPECT_FALSE(copy->IsCommandEvent());
}

TEST(CopyDataEvent, ConstructorsFromBytesAndDefault)
{
    const char bytes[] = "ab\xE9\x04z";
    // A count of 4 stops before the "z" and keeps the control byte; the byte E9 becomes the
    // character U+00E9. A count of -1, below, reads up to the terminating zero and gives 5
    // characters.
    CopyDataEvent counted(CopyDataStdOut, bytes, 4, 0, 0);
    EXPECT_EQ(counted.GetText(), wxString(L"ab\u00E9\u0004"));
    CopyDataEvent toZero(CopyDataStdErr, bytes, -1, 3, 4);
    EXPECT_EQ(toZero.GetText().length(), 5u);
    EXPECT_EQ(toZero.GetLine(), 3);
    EXPECT_EQ(toZero.GetColumn(), 4);
    CopyDataEvent empty;
    EXPECT_EQ(empty.GetId(), 0);
    EXPECT_EQ(empty.GetEventType(), QZ_EVT_COPY_DATA);
    EXPECT_TRUE(empty.GetText().empty());
    EXPECT_EQ(empty.GetLine(), 0);
    EXPECT_STREQ(empty.GetClassInfo()->GetClassName(), L"CopyDataEvent");
}

TEST(EventTypes, AllocatedInOrderCopyDataJobStepFilesChanged)
{
    // Holds only while the three types are allocated directly one after the other, with no other
    // new event type in between.
    EXPECT_EQ(QZ_EVT_JOB_STEP, QZ_EVT_COPY_DATA + 1);
    EXPECT_EQ(QZ_EVT_PROJECT_FILES_CHANGED, QZ_EVT_JOB_STEP + 1);
}

// A frame that records what reaches it.
class Receiver : public wxFrame {
public:
    // Both handlers sit on the frame, so an event posted to a child is recorded only if it travels
    // up.
    Receiver() : wxFrame(nullptr, wxID_ANY, "receiver")
    {
        Bind(QZ_EVT_JOB_STEP, [this](wxCommandEvent& e) { steps.push_back(e.GetId()); });
        Bind(QZ_EVT_COPY_DATA, [this](CopyDataEvent& e) { texts.push_back(e.GetText()); });
    }
    std::vector<int> steps;
    std::vector<wxString> texts;
};

TEST(EventTypes, JobStepTravelsUpFromAChildCopyDataDoesNot)
{
    auto* frame = new Receiver;
    auto* child = new wxPanel(frame);
    PostJobStep(child, JobStepRefreshCommands);
    CopyDataEvent text(CopyDataStdOut, 0, 0, "lost");
    wxPostEvent(child, text);
    EXPECT_TRUE(frame->steps.empty()) << "a step is queued, never handled at once";
    qztest::RunUntil([&] { return !frame->steps.empty(); });
    // The step was posted before the text, so its arrival says nothing about the text yet. The
    // queue is emptied first, and only then does an empty list prove that the text stayed with the
    // child.
    qztest::Flush();
    EXPECT_EQ(frame->steps, std::vector<int>{7});
    EXPECT_TRUE(frame->texts.empty());
}

TEST(EventTypes, QueuedEventsKeepTheirOrder)
{
    auto* frame = new Receiver;
    for (int i = 0; i < 50; ++i)
        wxPostEvent(frame, CopyDataEvent(CopyDataStdOut, 0, 0, wxString::Format("%d", i)));
    wxPostEvent(frame, CopyDataEvent(CopyDataStdOut, 0, 0, wxString(kEndOfOutputMarker)));
    PostJobStep(frame, JobStepChildTerminated);
    // The step was posted last. Once it has arrived, all 51 texts must have been handled, the end
    // marker as the last of them.
    qztest::RunUntil([&] { return !frame->steps.empty(); });
    ASSERT_EQ(frame->texts.size(), 51u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(frame->texts[i], wxString::Format("%d", i));
    EXPECT_EQ(frame->texts[50], wxString(kEndOfOutputMarker));
}

}  // namespace
