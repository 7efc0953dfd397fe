// The log of tracked lines begun while the text holds changes not yet saved:
// its marks stand at the text as last saved (what a tool reads in the file),
// lines recorded without a mark count from the log's start, and what came
// before that start is never merged with, forgotten past or dropped wrongly.
#include <gtest/gtest.h>

#include <vector>

#include "editor/LineTracker.hpp"

using qzgui::LineTracker;

namespace {

struct Step {
    int line, delta;
};

// Line 10 of the saved text, as a tool reads it, after the unsaved edits
// made before the log began and those made since.
TEST(LineTrackerBegunAtSavedText, MapsTheSavedTextThroughEditsMadeBeforeAndAfter) {
    struct Case {
        const char* what;
        std::vector<Step> before, after;
        int atMark;   // line 10 of the saved text, mapped from the mark
        int atStart;  // line 10 of the text when the log began
        bool unsaved;  // the edits before the start leave a change
    };
    const Case cases[] = {
        {"nothing typed", {}, {}, 10, 10, false},
        {"a line end typed on line 1", {{1, 1}}, {}, 11, 10, true},
        {"the same line typed on again after the start", {{1, 1}}, {{1, 1}}, 12, 11, true},
        {"lines taken out above, one typed below", {{2, -3}, {20, 1}}, {{1, 2}}, 9, 12, true},
        {"typed and taken back before the start", {{5, 1}, {5, -1}}, {{3, -1}}, 9, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineTracker t;
        for (const Step& step : c.before) t.Record(step.line, step.delta);
        EXPECT_EQ(t.HasUnsavedChanges(), c.unsaved);
        t.StartAtSavedText(0);
        t.Start(1);
        t.Mark(0, 4);
        t.Mark(1, 4);
        for (const Step& step : c.after) t.Record(step.line, step.delta);
        EXPECT_EQ(t.Map(0, 10, 4), c.atMark);
        EXPECT_EQ(t.Map(0, 10), c.atStart);
        // A log begun empty knows nothing of the edits before it.
        EXPECT_EQ(t.Map(1, 10, 4), c.atStart);
    }
}

// Saves, marks, forgetting and dropping the unsaved text, with the changes
// from before the log's start in it.
TEST(LineTrackerBegunAtSavedText, KeepsItsStartThroughSavesForgetsAndDrops) {
    LineTracker t;
    t.Record(1, 1);
    t.StartAtSavedText(0);
    t.Mark(0, 1);
    t.Record(1, 1);
    ASSERT_EQ(t.Changes(0)->size(), 2u);  // not merged across the start
    t.Saved();
    EXPECT_FALSE(t.HasUnsavedChanges());
    t.Mark(0, 2);
    t.Record(5, -1);
    EXPECT_EQ(t.Map(0, 10, 1), 11);
    EXPECT_EQ(t.Map(0, 10, 2), 9);
    EXPECT_EQ(t.Map(0, 10), 10);
    // Forgetting past the start: lines without a mark then count from the
    // forgotten mark.
    t.Forget(0, 2);
    EXPECT_EQ(t.Changes(0)->size(), 1u);
    EXPECT_EQ(t.Map(0, 10), 9);
    EXPECT_EQ(t.Map(0, 10, 2), 9);
    // Dropping what was not saved leaves the saved text.
    t.DropUnsaved();
    EXPECT_EQ(t.Map(0, 10, 2), 10);
    EXPECT_EQ(t.Map(0, 10), 10);

    // Dropped before anything was saved: the start goes with what it held.
    LineTracker u;
    u.Record(1, 2);
    u.StartAtSavedText(3);
    u.Record(4, 1);
    u.DropUnsaved();
    EXPECT_TRUE(u.Changes(3)->empty());
    EXPECT_EQ(u.Map(3, 10), 10);
    u.Record(1, 1);
    EXPECT_EQ(u.Map(3, 10), 11);
}

// Whether the file still holds the text as last saved.
TEST(LineTrackerBegunAtSavedText, KnowsWhetherTheFileHoldsTheSavedText) {
    struct Case {
        const char* what;
        void (*after)(LineTracker&);
        bool knows;
    };
    const Case cases[] = {
        {"kept over a change", [](LineTracker&) {}, false},
        {"saved", [](LineTracker& t) { t.Saved(); }, true},
        {"loaded again", [](LineTracker& t) { t.ClearAll(); }, true},
        {"reloaded in place", [](LineTracker& t) { t.DropUnsaved(); }, true},
        {"typed on", [](LineTracker& t) { t.Record(2, 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineTracker t;
        EXPECT_TRUE(t.KnowsSavedText());
        t.Record(1, 1);
        t.LoseSavedText();
        c.after(t);
        EXPECT_EQ(t.KnowsSavedText(), c.knows);
    }
}

}  // namespace
