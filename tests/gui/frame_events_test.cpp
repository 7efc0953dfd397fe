// Which handler each command, job step and text event reaches.
#include <wx/aui/auibar.h>
#include <wx/menu.h>

#include "GuiHarness.hpp"
#include "frame_fixture.hpp"
#include "gui/FilesControl.hpp"
#include "gui_base/CommandIds.hpp"

namespace {

// The frame's own event table, looked up the way the toolkit does.
struct TableProbe : QzGuiFrame {
    // Returns the method of the first entry that fits both type and id, or null. Only the table of
    // QzGuiFrame itself is walked, not those of its base classes, so a command handled by the
    // toolkit's frame counts as missing. The table is static, which is why no frame is needed.
    static wxEventFunction Find(wxEventType type, int id)
    {
        // An event table ends with an entry whose m_fn is null; there is no count to go by.
        for (const wxEventTableEntry* entry = sm_eventTable.entries; entry->m_fn != nullptr; ++entry) {
            if (entry->m_eventType != type)
                continue;
            // A last id of wxID_ANY marks an entry for a single id. Otherwise both ends belong to
            // the range: an entry from 10 to 12 fits 10, 11 and 12. An entry made for wxID_ANY
            // itself does not fit an ordinary id here.
            bool inRange = entry->m_lastId != wxID_ANY && id >= entry->m_id && id <= entry->m_lastId;
            if (entry->m_id == id || inRange)
                return entry->m_fn->GetEvtMethod();
        }
        return nullptr;
    }
};

// Casts the method to the general handler type, so that it can be compared with what Find returns.
// A method that does not take a wxCommandEvent fails to compile.
#define ON(name) wxCommandEventHandler(QzGuiFrame::name)

struct Route {
    int id;
    wxEventFunction handler;
};

// The ids are written as numbers, so a command whose number changes fails here even if its
// constant and its table entry change together. Handlers may repeat: 10245 and 10286 both remove
// files, and 5051 and 5059 both open a recent project.
const Route kCommands[] = {
    {10212, ON(OnFileNewProject)}, {10213, ON(OnFileOpenProject)}, {10214, ON(OnFileSaveProject)},
    {10215, ON(OnFileSaveProjectAs)}, {10217, ON(OnFileOpen)}, {10218, ON(OnFileSave)},
    {10219, ON(OnFileSaveAs)}, {10220, ON(OnFileSaveCopyAs)}, {10221, ON(OnFileClose)},
    {10222, ON(OnFileSaveAll)}, {10223, ON(OnExit)}, {10225, ON(OnEditUndo)}, {10226, ON(OnEditRedo)},
    {10227, ON(OnEditCut)}, {10228, ON(OnEditCopy)}, {10229, ON(OnEditPaste)},
    {10230, ON(OnEditDelete)}, {10231, ON(OnEditSelectAll)}, {10232, ON(OnEditFind)},
    {10233, ON(OnEditReplace)}, {10234, ON(OnEditFindInFiles)}, {10235, ON(OnEditReplaceInFiles)},
    {10236, ON(OnEditFindAgain)}, {10237, ON(OnEditGoToLine)}, {10238, ON(OnToggleBookmark)},
    {10239, ON(OnNextBookmark)}, {10240, ON(OnPreviousBookmark)}, {10241, ON(OnClearBookmarks)},
    {10243, ON(OnAddFile)}, {10244, ON(OnCreateFile)}, {10245, ON(OnProjectRemoveFiles)},
    {10246, ON(OnProjectImportXML)}, {10247, ON(OnProjectExportXML)},
    {10248, ON(OnProjectConfigurations)}, {10249, ON(OnProjectSettings)}, {10251, ON(OnBuild)},
    {10252, ON(OnReBuildAll)}, {10253, ON(OnProjectBatchBuild)}, {10254, ON(OnCheck)},
    {10255, ON(OnVerify)}, {10256, ON(OnCrossReference)}, {10257, ON(OnStopJob)},
    {10259, ON(OnOptionsEditor)}, {10260, ON(OnOptionsJobPriority)},
    {10261, ON(OnOptionsBuildManagement)}, {10262, ON(OnOptionsCompilers)},
    {10263, ON(OnOptionsMiscellaneous)}, {10265, ON(OnViewReport)}, {10266, ON(OnClearResults)},
    {10267, ON(OnClearAnnotations)}, {10268, ON(OnLargerFont)}, {10269, ON(OnSmallerFont)},
    {10271, ON(OnHelpUserGuide)}, {10272, ON(OnHelpLanguageReference)},
    {10273, ON(OnHelpJqxReference)}, {10274, ON(OnAbout)}, {10282, ON(OnFilesPopupEdit)},
    {10283, ON(OnFilesPopupBuild)}, {10284, ON(OnFilesPopupCheck)}, {10285, ON(OnFilesPopupVerify)},
    {10286, ON(OnProjectRemoveFiles)}, {10287, ON(OnFilesPopupOpenProof)},
    {10288, ON(OnFilesPopupOpenUnproven)}, {10289, ON(OnFilesPopupCopyPath)},
    {10290, ON(OnFilesPopupProperties)}, {5051, ON(OnRecentProject)}, {5059, ON(OnRecentProject)},
};

// The status text up to its first colon, or the whole text when it has none: "Ready" stays
// "Ready", and "a: b" gives "a".
wxString reached(QzGuiFrame* frame)
{
    wxString text = frame->GetStatusBar()->GetStatusText(1);
    return text.BeforeFirst(':');
}

TEST(FrameEvents, EveryCommandHasItsHandler)
{
    for (const Route& route : kCommands)
        EXPECT_TRUE(TableProbe::Find(wxEVT_MENU, route.id) == route.handler) << route.id;
    // The type is part of the key because the two kinds of event reuse small ids: 1 is OnStartJob
    // as a job step but OnCatchStdErr as copied data. A null handler states that the table must
    // have no entry for that id.
    struct Step {
        wxEventType type;
        int id;
        wxEventFunction handler;
    } steps[] = {
        {QZ_EVT_JOB_STEP, 1, ON(OnStartJob)},
        {QZ_EVT_JOB_STEP, 2, ON(OnStartPreprocessor)},
        {QZ_EVT_JOB_STEP, 3, ON(OnStartCompiler)},
        {QZ_EVT_JOB_STEP, 4, ON(OnStartPostBuild)},
        {QZ_EVT_JOB_STEP, 5, ON(OnChildProcTerminated)},
        {QZ_EVT_JOB_STEP, 6, nullptr},
        {QZ_EVT_JOB_STEP, 7, ON(OnRefreshCommands)},
        {QZ_EVT_JOB_STEP, 99, nullptr},
        {QZ_EVT_COPY_DATA, 0, CopyDataEventHandler(QzGuiFrame::OnCatchStdOut)},
        {QZ_EVT_COPY_DATA, 1, CopyDataEventHandler(QzGuiFrame::OnCatchStdErr)},
        {QZ_EVT_COPY_DATA, 2, CopyDataEventHandler(QzGuiFrame::OnOpenFileAtLocation)},
        {QZ_EVT_COPY_DATA, 3, CopyDataEventHandler(QzGuiFrame::OnShowHtmlDocument)},
        {QZ_EVT_COPY_DATA, 4, CopyDataEventHandler(QzGuiFrame::OnClearAnnotationAt)},
        {QZ_EVT_COPY_DATA, 5, CopyDataEventHandler(QzGuiFrame::OnStartupProject)},
    };
    for (const Step& step : steps)
        EXPECT_TRUE(TableProbe::Find(step.type, step.id) == step.handler) << step.id;
}

TEST_F(FrameTest, ToolsSendTheSameCommandsAsTheirMenuItems)
{
    // Written before the frame is built, because the tools are counted right after makeFrame
    // returns.
    writeSystem("[Settings]\nSupportJqxProjects=1\n");
    QzGuiFrame* frame = makeFrame();
    wxMenuBar* bar = frame->GetMenuBar();
    int tools = 0;
    for (wxAuiToolBar* tools_ : {frame->m_tbProject, frame->m_tbBuild, frame->m_tbEdit, frame->m_tbDocs}) {
        for (int i = 0; i < int(tools_->GetToolCount()); ++i) {
            int id = tools_->FindToolByIndex(i)->GetId();
            // Keeps to the span from New project to About; separators and other items with ids
            // outside it are not commands to compare.
            if (id < 10212 || id > 10274)
                continue;
            ++tools;
            EXPECT_NE(bar->FindItem(id), nullptr) << id;
            // The toolkit defines wxEVT_TOOL as the same type as wxEVT_MENU, so one table entry
            // serves both the menu item and its tool.
            EXPECT_NE(TableProbe::Find(wxEVT_TOOL, id), nullptr) << id;
        }
    }
    // Keeps the loop from passing on empty bars or on skipped items. Adding or removing a tool in
    // this id span means changing the number.
    EXPECT_EQ(tools, 28);
}

TEST_F(FrameTest, ExportUmlAndTheFrameRightClickDoNothing)
{
    QzGuiFrame* frame = makeFrame();
    // A marker text: a handler that reported anything in this field would replace it. ProcessEvent
    // runs handlers before it returns, so the text can be compared without waiting.
    frame->SetStatusMessage("before");
    wxCommandEvent command(wxEVT_MENU, IdExportUml);
    frame->GetEventHandler()->ProcessEvent(command);
    wxMouseEvent right(wxEVT_RIGHT_DOWN);
    right.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(right);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "before");
    EXPECT_TRUE(qztest::SeenDialogs().empty());
}

TEST_F(FrameTest, StepsAreQueued)
{
    QzGuiFrame* frame = makeFrame();
    struct Step {
        int id;
        const char* handler;
    };
    // Job steps, seen by what each does to a frame without a project: step 1
    // drops a request it cannot run; steps 2 to 4 end a job whose project
    // is gone; step 5 ends the killing of a stopped child.
    for (int id = 1; id <= 5; ++id) {
        // Each step gets only the flag it is expected to clear: the request for 1, the active job
        // for 2 to 4, the kill for 5. All three must be off afterwards, so a step that reached no
        // handler leaves its flag set and fails.
        frame->m_invocationSet = id == 1;
        frame->m_jobActive = id >= 2 && id <= 4;
        frame->m_killOnOutput = id == 5;
        frame->PostJobStep(id);
        qztest::Flush();
        EXPECT_FALSE(frame->m_invocationSet || frame->m_jobActive || frame->m_killOnOutput) << id;
    }
    // Emptied first, so that "Ready" can only come from the step posted next. The check straight
    // after posting runs before any event is handled; RunUntil then lets the queue work.
    frame->SetStatusMessage("");
    frame->PostJobStep(JobStepRefreshCommands);
    EXPECT_EQ(reached(frame), "") << "queued, not handled at once";
    qztest::RunUntil([&] { return reached(frame) == "Ready"; });
}

TEST_F(FrameTest, StepFromAChildWindowReachesTheFrameTextDoesNot)
{
    QzGuiFrame* frame = makeFrame();
    frame->SetStatusMessage("");
    wxPostEvent(frame->m_filesControl, CopyDataEvent(CopyDataOpenLocation, 1, 1, "a.qz"));
    bool handled = false;
    // Queued behind the text event, so once this has run the event has had its turn. Without it,
    // an empty status might only mean that the event was still waiting.
    frame->CallAfter([&] { handled = true; });
    qztest::RunUntil([&] { return handled; });
    EXPECT_EQ(reached(frame), "");
    // Step 1 clears this flag on a frame without a project. The step is posted to the child
    // window, so a cleared flag shows that it travelled up to the frame, unlike the text event
    // above.
    frame->m_invocationSet = true;
    PostJobStep(frame->m_filesControl, JobStepStartJob);
    qztest::RunUntil([&] { return !frame->m_invocationSet; });
    // Steps 6 and 99 have no entry: nothing happens.
    frame->SetStatusMessage("quiet");
    frame->PostJobStep(JobStepUmlImportDialog);
    frame->PostJobStep(99);
    bool marker = false;
    // Waits for both steps to pass through the queue; otherwise "quiet" would be read before they
    // could have changed it.
    frame->CallAfter([&] { marker = true; });
    qztest::RunUntil([&] { return marker; });
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "quiet");
}

TEST_F(FrameTest, ViewReportIsDisabledWithoutAnOpenProject)
{
    QzGuiFrame* frame = makeFrame();
    wxUpdateUIEvent update(IdViewReport);
    // Starts from enabled, so the disabled result below must come from the frame's handler and not
    // from the event's initial state.
    update.Enable(true);
    frame->GetEventHandler()->ProcessEvent(update);
    EXPECT_TRUE(update.GetSetEnabled());
    EXPECT_FALSE(update.GetEnabled());
}

}  // namespace
