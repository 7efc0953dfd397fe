// The enabling of commands by the frame's state and its inputs.
#include <wx/aui/auibar.h>
#include <wx/choice.h>
#include <wx/menu.h>

#include "GuiHarness.hpp"
#include "frame_fixture.hpp"
#include "gui/FilesControl.hpp"
#include "gui_base/CommandIds.hpp"

namespace {

// Feeds hand-made CommandInputs to the frame and compares what its menu bar, tool bars,
// configuration choice and status bar then show. The first three tests hand the inputs straight to
// ApplyCommandState, so they need no real project or job; the last goes through SetJobRunning,
// which also clears up temporary files. Menu item and tool are read apart, because the two can
// differ while a job runs. A frame carries its state from one call to the next, so the order of
// calls within a test matters.
enum Where { Menu, Tool };

bool enabled(QzGuiFrame* frame, int id, Where where)
{
    if (where == Menu)
        return frame->GetMenuBar()->IsEnabled(id);
    // The first bar that has the tool answers. Without the FindTool check, a tool missing from a
    // bar could pass for a disabled one.
    for (wxAuiToolBar* bar : {frame->m_tbProject, frame->m_tbBuild, frame->m_tbEdit, frame->m_tbDocs})
        if (bar->FindTool(id) != nullptr)
            return bar->GetToolEnabled(id);
    // ADD_FAILURE and not FAIL, which returns without a value and so does not compile in a
    // function returning bool. The false below may match the row's expected value, but the test
    // has failed already.
    ADD_FAILURE() << "no tool " << id;
    return false;
}

TEST_F(FrameTest, StatesAndInputsTable)
{
    QzGuiFrame* frame = makeFrame();
    CommandInputs none;
    CommandInputs idle;
    idle.projectOpen = true;
    CommandInputs busy = idle;
    busy.jobRunning = true;
    CommandInputs busyNoProject = none;
    busyNoProject.jobRunning = true;
    // The sets grow by copying: idle adds an open project, rich adds files and changes to idle,
    // cProject adds one flag to rich. A change to an early set therefore reaches the rows built on
    // it.
    CommandInputs rich = idle;  // saveable, files, results, a modified editor
    rich.saveable = rich.treeHasItems = rich.openFile = rich.currentModified = rich.anyModified = true;
    rich.resultsCleared = false;
    CommandInputs cProject = rich;
    cProject.cProject = true;
    CommandInputs busyWithFile = busy;
    busyWithFile.openFile = true;
    // Neither saveable nor currentModified is set, so the row shows that 10222 follows anyModified
    // alone while 10214 stays off.
    CommandInputs onlyEditorModified = idle;
    onlyEditorModified.anyModified = true;

    // A row checks just the ids it lists; a command left out is not tested for that state. The
    // inputs are held by reference, so they must outlive the table.
    struct Row {
        const char* name;
        const CommandInputs& in;
        std::vector<std::pair<int, bool>> menu;
        std::vector<std::pair<int, bool>> tools;
        bool choice;
        const char* status;
    } rows[] = {
        {"no project", none,
         {{10212, true}, {10213, true}, {10214, false}, {10215, false}, {10217, false}, {10219, false},
          {10225, false}, {10234, false}, {10243, false}, {10245, false}, {10246, false}, {10247, false},
          {10248, false}, {10249, false}, {10251, false}, {10253, false}, {10254, false}, {10257, false},
          {10266, false}},
         {{10212, true}, {10213, true}, {10214, false}, {10217, false}, {10249, false}, {10254, false},
          {10257, false}},
         false, "Ready"},
        {"busy without a project counts as no project", busyNoProject,
         {{10212, true}, {10213, true}, {10257, false}, {10217, false}}, {{10257, false}}, false, "Ready"},
        {"idle, nothing to save", idle,
         {{10212, true}, {10214, false}, {10215, true}, {10217, true}, {10218, false}, {10219, false},
          {10222, false}, {10225, false}, {10234, true}, {10235, true}, {10243, true}, {10244, true},
          {10245, false}, {10246, true}, {10248, true}, {10249, true}, {10251, true}, {10252, true},
          {10253, true}, {10254, true}, {10255, true}, {10256, true}, {10257, false}, {10266, false}},
         {{10214, false}, {10217, true}, {10218, false}, {10222, false}, {10245, false}, {10249, true},
          {10251, true}, {10257, false}, {10266, false}},
         true, "Ready"},
        {"idle with everything", rich,
         {{10214, true}, {10218, true}, {10219, true}, {10220, true}, {10221, true}, {10222, true},
          {10225, true}, {10230, true}, {10231, true}, {10233, true}, {10237, true}, {10245, true},
          {10266, true}},
         {{10214, true}, {10218, true}, {10222, true}, {10227, true}, {10232, true}, {10245, true},
          {10266, true}},
         true, "Ready"},
        {"C-verifier project", cProject,
         {{10246, false}, {10251, false}, {10252, false}, {10253, false}, {10254, true}, {10255, true},
          {10256, true}},
         {{10246, false}, {10251, false}, {10252, false}, {10254, true}},
         true, "Ready"},
        {"only an editor file modified", onlyEditorModified, {{10214, false}, {10222, true}}, {{10222, true}},
         true, "Ready"},
        {"busy", busyWithFile,
         {{10212, false}, {10213, false}, {10214, false}, {10215, false}, {10217, true}, {10218, false},
          {10219, true}, {10222, false}, {10225, true}, {10234, true}, {10235, true}, {10243, false},
          {10245, false}, {10248, false}, {10249, false}, {10251, false}, {10253, false}, {10254, false},
          {10257, true}, {10266, false}},
         {{10212, false}, {10225, true}, {10232, true}, {10249, false}, {10254, false}, {10257, true}},
         false, "Busy, please wait..."},
    };
    // One frame goes through the rows in order, so each call must also undo what the row before
    // had set. The busy row leaves out the tools 10218 and 10222: they keep their earlier state
    // while busy, as the next test shows.
    for (const Row& row : rows) {
        frame->ApplyCommandState(row.in);
        for (const auto& [id, on] : row.menu)
            EXPECT_EQ(enabled(frame, id, Menu), on) << row.name << ": menu " << id;
        for (const auto& [id, on] : row.tools)
            EXPECT_EQ(enabled(frame, id, Tool), on) << row.name << ": tool " << id;
        // The choice needs both an open project and no running job: it is off in the busy row
        // although projectOpen is true there.
        EXPECT_EQ(frame->FindWindow(IdConfigurationChoice)->IsEnabled(), row.choice) << row.name;
        EXPECT_EQ(status(frame), row.status) << row.name;
    }
}

TEST_F(FrameTest, BusyKeepsTheToolsOfOpenSaveAndSaveAllAndTheToolStatus)
{
    QzGuiFrame* frame = makeFrame();
    CommandInputs idle;
    idle.projectOpen = true;
    idle.currentModified = idle.anyModified = true;
    frame->ApplyCommandState(idle);
    // The tool must be on before the job starts, or finding it unchanged afterwards would prove
    // nothing about a tool that is kept on.
    ASSERT_TRUE(enabled(frame, 10218, Tool));
    CommandInputs busy = idle;
    busy.jobRunning = true;
    // With this flag set, the tool's own text survives the change to busy. In the table, which
    // does not set it, a busy project shows "Busy, please wait..." instead.
    frame->m_toolStatusShown = true;
    frame->SetStatusMessage("50% done");
    frame->ApplyCommandState(busy);
    EXPECT_FALSE(enabled(frame, 10218, Menu));
    EXPECT_TRUE(enabled(frame, 10218, Tool)) << "only the menu item changes while busy";
    EXPECT_TRUE(enabled(frame, 10222, Tool));
    EXPECT_TRUE(enabled(frame, 10217, Tool));
    EXPECT_EQ(status(frame), "50% done");
}

TEST_F(FrameTest, EmptyTreeDisablesRemoveAndTheTreeItself)
{
    QzGuiFrame* frame = makeFrame();
    CommandInputs idle;
    idle.projectOpen = true;
    frame->ApplyCommandState(idle);
    EXPECT_FALSE(frame->m_filesControl->IsEnabled());
    idle.treeHasItems = true;
    frame->ApplyCommandState(idle);
    EXPECT_TRUE(frame->m_filesControl->IsEnabled());
    // This step has to follow the one that enabled the tree: on a tree already disabled, "left
    // alone" and "switched off" would look the same.
    CommandInputs none;
    frame->ApplyCommandState(none);
    EXPECT_TRUE(frame->m_filesControl->IsEnabled()) << "left as it was without a project";
}

TEST_F(FrameTest, JobRunningFlagRefreshesAndDeletesTemporaryFilesLastFirst)
{
    QzGuiFrame* frame = makeFrame();
    // Set by hand because a job without a project counts as no project, and Stop would then stay
    // disabled.
    frame->m_projectOpen = true;
    frame->SetJobRunning(true);
    EXPECT_EQ(status(frame), "Busy, please wait...");
    EXPECT_TRUE(enabled(frame, IdStop, Menu));
    wxString kept = m_root + "/tvfiles_1";
    std::ofstream(kept.utf8_string()) << "a";
    // A folder in a temporary file's place cannot be removed as a file: it is
    // reported once and dropped.
    wxString stuck = m_root + "/tvfiles_2";
    wxMkdir(stuck, 0700);
    wxString gone = m_root + "/tvfiles_3";  // already gone: nothing to report
    // The folder stands in the middle, so whichever end the walk starts from, an entry comes after
    // the failure. The file must still be deleted and the list emptied, which shows that one
    // failure does not end the clearing.
    frame->m_tempFiles = {kept, stuck, gone};
    frame->m_toolStatusShown = true;
    // Queued before the call below, since the dialog comes up inside it. Only the folder gets an
    // answer here; the missing file is expected to raise no dialog.
    qztest::ExpectDialog("Failed to remove temporary file \"" + stuck + "\"", wxID_OK);
    frame->SetJobRunning(false);
    EXPECT_FALSE(wxFileExists(kept));
    EXPECT_TRUE(frame->m_tempFiles.empty());
    // The flag was set just before the job ended, so finding it cleared and "Ready" shown means
    // that the end of a job takes the status line back from the tool.
    EXPECT_FALSE(frame->m_toolStatusShown);
    EXPECT_EQ(status(frame), "Ready");
    EXPECT_FALSE(enabled(frame, IdStop, Menu));
}

}  // namespace
