// Which handler each command, job step and text event reaches.
#include <wx/aui/auibar.h>
#include <wx/menu.h>

#include "GuiHarness.hpp"
#include "frame_support.hpp"
#include "gui/FilesControl.hpp"
#include "gui_base/CommandIds.hpp"

namespace {

struct Route {
    int id;
    const char* handler;  // the handler's name as its status text shows it
};

// Commands whose handlers say that their work is not there yet.
const Route kCommands[] = {
    {10212, "OnFileNewProject"}, {10213, "OnFileOpenProject"}, {10214, "OnFileSaveProject"},
    {10215, "OnFileSaveProjectAs"}, {10217, "OnFileOpen"}, {10218, "OnFileSave"},
    {10219, "OnFileSaveAs"}, {10220, "OnFileSaveCopyAs"}, {10221, "OnFileClose"},
    {10222, "OnFileSaveAll"}, {10225, "OnEditUndo"}, {10226, "OnEditRedo"}, {10227, "OnEditCut"},
    {10228, "OnEditCopy"}, {10229, "OnEditPaste"}, {10230, "OnEditDelete"},
    {10231, "OnEditSelectAll"},
    {10237, "OnEditGoToLine"}, {10238, "OnToggleBookmark"}, {10239, "OnNextBookmark"},
    {10240, "OnPreviousBookmark"}, {10241, "OnClearBookmarks"}, {10243, "AddFileToProject"},
    {10244, "CreateAndAddSourceFile"}, {10245, "OnProjectRemoveFiles"},
    {10246, "OnProjectImportXML"}, {10248, "OnProjectConfigurations"},
    {10249, "OnProjectSettings"},
    // The job commands do nothing without an open project (the job tests
    // run them).
    {10251, ""}, {10252, ""}, {10253, ""}, {10254, ""}, {10255, ""}, {10256, ""}, {10257, ""},
    {10259, "OnOptionsEditor"},
    {10260, "OnOptionsJobPriority"}, {10261, "OnOptionsBuildManagement"},
    {10262, "OnOptionsCompilers"}, {10263, "OnOptionsMiscellaneous"}, {10265, "OnViewReport"},
    {10266, ""}, {10267, "OnClearAnnotations"}, {10268, "OnLargerFont"},
    {10269, "OnSmallerFont"}, {10271, "OnHelpUserGuide"}, {10272, "OnHelpLanguageReference"},
    {10273, "OnHelpJqxReference"}, {10274, "OnAbout"}, {10282, "OnFilesPopupEdit"},
    {10283, "OnFilesPopupBuild"}, {10284, "OnFilesPopupCheck"}, {10285, "OnFilesPopupVerify"},
    {10286, "OnProjectRemoveFiles"}, {10287, "OnFilesPopupOpenProof"},
    {10288, "OnFilesPopupOpenUnproven"}, {10289, "OnFilesPopupCopyPath"},
    {10290, "OnFilesPopupProperties"}, {5051, "OnRecentProject"}, {5059, "OnRecentProject"},
};

wxString reached(QzGuiFrame* frame)
{
    wxString text = frame->GetStatusBar()->GetStatusText(1);
    return text.BeforeFirst(':');
}

TEST_F(FrameTest, EveryCommandReachesItsHandlerFromTheMenu)
{
    writeSystem("[Settings]\nSupportJqxProjects=1\n");
    QzGuiFrame* frame = makeFrame();
    for (const Route& route : kCommands) {
        frame->SetStatusMessage("");
        wxCommandEvent command(wxEVT_MENU, route.id);
        command.SetEventObject(frame->GetMenuBar());
        frame->GetEventHandler()->ProcessEvent(command);
        EXPECT_EQ(reached(frame), route.handler) << route.id;
    }
}

TEST_F(FrameTest, ToolsSendTheSameCommandsAsTheirMenuItems)
{
    writeSystem("[Settings]\nSupportJqxProjects=1\n");
    QzGuiFrame* frame = makeFrame();
    int tools = 0;
    for (wxAuiToolBar* bar : {frame->m_tbProject, frame->m_tbBuild, frame->m_tbEdit, frame->m_tbDocs}) {
        for (int i = 0; i < int(bar->GetToolCount()); ++i) {
            int id = bar->FindToolByIndex(i)->GetId();
            if (id < 10212 || id > 10274)
                continue;
            ++tools;
            const char* expected = nullptr;
            for (const Route& route : kCommands)
                if (route.id == id)
                    expected = route.handler;
            frame->SetStatusMessage("");
            wxCommandEvent click(wxEVT_TOOL, id);
            click.SetEventObject(bar);
            bar->GetEventHandler()->ProcessEvent(click);
            EXPECT_EQ(reached(frame), expected) << id;
        }
    }
    EXPECT_EQ(tools, 28);
}

TEST_F(FrameTest, ExportUmlAndTheFrameRightClickDoNothing)
{
    QzGuiFrame* frame = makeFrame();
    frame->SetStatusMessage("before");
    wxCommandEvent command(wxEVT_MENU, IdExportUml);
    frame->GetEventHandler()->ProcessEvent(command);
    wxMouseEvent right(wxEVT_RIGHT_DOWN);
    right.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(right);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "before");
    EXPECT_TRUE(qztest::SeenDialogs().empty());
}

TEST_F(FrameTest, QueuedStepsAndTextsReachTheirHandlers)
{
    QzGuiFrame* frame = makeFrame();
    struct Step {
        int id;
        const char* handler;
    };
    // Job steps, seen by what each does to a frame without a project: step 1
    // drops a request it cannot run; steps 2 to 4 end a job whose stop was
    // asked for; step 5 ends the killing of a stopped child.
    for (int id = 1; id <= 5; ++id) {
        frame->m_invocationSet = id == 1;
        frame->m_jobActive = id >= 2 && id <= 4;
        frame->m_stopRequested = frame->m_jobActive;
        frame->m_killOnOutput = id == 5;
        if (frame->m_jobActive)
            qztest::ExpectDialog("Job stopped by user.", wxID_OK);
        frame->PostJobStep(id);
        qztest::Flush();
        EXPECT_FALSE(frame->m_invocationSet || frame->m_jobActive || frame->m_killOnOutput) << id;
    }
    const Step texts[] = {{2, "OnOpenFileAtLocation"},
                          {3, "OnShowHtmlDocument"}, {4, "OnClearAnnotationAt"}, {5, "OnStartupProject"}};
    for (const Step& text : texts) {
        frame->SetStatusMessage("");
        wxPostEvent(frame, CopyDataEvent(text.id, 1, 1, "a.qz"));
        qztest::RunUntil([&] { return reached(frame) == text.handler; });
    }
    frame->SetStatusMessage("");
    frame->PostJobStep(JobStepRefreshCommands);
    qztest::RunUntil([&] { return reached(frame) == "Ready"; });
}

TEST_F(FrameTest, StepFromAChildWindowReachesTheFrameTextDoesNot)
{
    QzGuiFrame* frame = makeFrame();
    frame->SetStatusMessage("");
    wxPostEvent(frame->m_filesControl, CopyDataEvent(CopyDataOpenLocation, 1, 1, "a.qz"));
    bool handled = false;
    frame->CallAfter([&] { handled = true; });
    qztest::RunUntil([&] { return handled; });
    EXPECT_EQ(reached(frame), "");
    frame->m_invocationSet = true;
    PostJobStep(frame->m_filesControl, JobStepStartJob);
    qztest::RunUntil([&] { return !frame->m_invocationSet; });
    // Steps 6 and 99 have no entry: nothing happens.
    frame->SetStatusMessage("quiet");
    frame->PostJobStep(JobStepUmlImportDialog);
    frame->PostJobStep(99);
    bool marker = false;
    frame->CallAfter([&] { marker = true; });
    qztest::RunUntil([&] { return marker; });
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "quiet");
}

TEST_F(FrameTest, ViewReportIsDisabledWithoutAnOpenProject)
{
    QzGuiFrame* frame = makeFrame();
    wxUpdateUIEvent update(IdViewReport);
    update.Enable(true);
    frame->GetEventHandler()->ProcessEvent(update);
    EXPECT_TRUE(update.GetSetEnabled());
    EXPECT_FALSE(update.GetEnabled());
}

}  // namespace
