// The main window's event table and its handlers for window events.  The
// commands whose work lives elsewhere have their handlers in the files of
// that work.
#include <wx/dialog.h>
#include <wx/treectrl.h>

#include "gui/EditorNotebook.hpp"
#include "gui/ProjectDiskCheck.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "os/OsLib.hpp"

// Routes the frame's events to its methods: window events, menu commands, the posted steps of a
// job and copy-data messages, most of them handled by code outside this table's neighbourhood. A
// build command reaches its handler here, which posts JobStepStartJob; each later step comes back
// through the same table, so a step without an entry would stall its job. The handlers below keep
// the layout, the caret display, the report command's state and the open files in step with the
// window. Activation and idle handling share m_activationDuringModal, which carries a file check
// past a modal dialog.
wxBEGIN_EVENT_TABLE(QzGuiFrame, wxFrame)
    EVT_CLOSE(QzGuiFrame::OnClose)
    EVT_SIZE(QzGuiFrame::OnSize)
    EVT_IDLE(QzGuiFrame::OnIdle)
    EVT_ACTIVATE_APP(QzGuiFrame::OnActivateApp)
    EVT_RIGHT_DOWN(QzGuiFrame::OnRightDown)
    EVT_TREE_ITEM_ACTIVATED(IdProjectTree, QzGuiFrame::OnFileTreeItemActivated)
    EVT_CHOICE(IdConfigurationChoice, QzGuiFrame::OnConfigurationChoice)
    EVT_MENU_RANGE(wxID_FILE1, wxID_FILE9, QzGuiFrame::OnRecentProject)
    EVT_UPDATE_UI(IdViewReport, QzGuiFrame::OnUpdateViewReport)

    EVT_JOB_STEP(JobStepStartJob, QzGuiFrame::OnStartJob)
    EVT_JOB_STEP(JobStepStartPreprocessor, QzGuiFrame::OnStartPreprocessor)
    EVT_JOB_STEP(JobStepStartCompiler, QzGuiFrame::OnStartCompiler)
    EVT_JOB_STEP(JobStepStartPostBuild, QzGuiFrame::OnStartPostBuild)
    EVT_JOB_STEP(JobStepChildTerminated, QzGuiFrame::OnChildProcTerminated)
    EVT_JOB_STEP(JobStepRefreshCommands, QzGuiFrame::OnRefreshCommands)
    EVT_COPY_DATA(CopyDataStdOut, QzGuiFrame::OnCatchStdOut)
    EVT_COPY_DATA(CopyDataStdErr, QzGuiFrame::OnCatchStdErr)
    EVT_COPY_DATA(CopyDataOpenLocation, QzGuiFrame::OnOpenFileAtLocation)
    EVT_COPY_DATA(CopyDataShowHtml, QzGuiFrame::OnShowHtmlDocument)
    EVT_COPY_DATA(CopyDataClearAnnotation, QzGuiFrame::OnClearAnnotationAt)
    EVT_COPY_DATA(CopyDataStartupProject, QzGuiFrame::OnStartupProject)

    EVT_MENU(IdNewProject, QzGuiFrame::OnFileNewProject)
    EVT_MENU(IdOpenProject, QzGuiFrame::OnFileOpenProject)
    EVT_MENU(IdSaveProject, QzGuiFrame::OnFileSaveProject)
    EVT_MENU(IdSaveProjectAs, QzGuiFrame::OnFileSaveProjectAs)
    EVT_MENU(IdOpenFile, QzGuiFrame::OnFileOpen)
    EVT_MENU(IdSaveFile, QzGuiFrame::OnFileSave)
    EVT_MENU(IdSaveFileAs, QzGuiFrame::OnFileSaveAs)
    EVT_MENU(IdSaveCopyAs, QzGuiFrame::OnFileSaveCopyAs)
    EVT_MENU(IdCloseFile, QzGuiFrame::OnFileClose)
    EVT_MENU(IdSaveAll, QzGuiFrame::OnFileSaveAll)
    EVT_MENU(IdExit, QzGuiFrame::OnExit)

    EVT_MENU(IdUndo, QzGuiFrame::OnEditUndo)
    EVT_MENU(IdRedo, QzGuiFrame::OnEditRedo)
    EVT_MENU(IdCut, QzGuiFrame::OnEditCut)
    EVT_MENU(IdCopy, QzGuiFrame::OnEditCopy)
    EVT_MENU(IdPaste, QzGuiFrame::OnEditPaste)
    EVT_MENU(IdDelete, QzGuiFrame::OnEditDelete)
    EVT_MENU(IdSelectAll, QzGuiFrame::OnEditSelectAll)
    EVT_MENU(IdFind, QzGuiFrame::OnEditFind)
    EVT_MENU(IdReplace, QzGuiFrame::OnEditReplace)
    EVT_MENU(IdFindInFiles, QzGuiFrame::OnEditFindInFiles)
    EVT_MENU(IdReplaceInFiles, QzGuiFrame::OnEditReplaceInFiles)
    EVT_MENU(IdFindAgain, QzGuiFrame::OnEditFindAgain)
    EVT_MENU(IdGoToLine, QzGuiFrame::OnEditGoToLine)
    EVT_MENU(IdToggleBookmark, QzGuiFrame::OnToggleBookmark)
    EVT_MENU(IdNextBookmark, QzGuiFrame::OnNextBookmark)
    EVT_MENU(IdPreviousBookmark, QzGuiFrame::OnPreviousBookmark)
    EVT_MENU(IdClearBookmarks, QzGuiFrame::OnClearBookmarks)

    EVT_MENU(IdAddFile, QzGuiFrame::OnAddFile)
    EVT_MENU(IdCreateFile, QzGuiFrame::OnCreateFile)
    EVT_MENU(IdRemoveFiles, QzGuiFrame::OnProjectRemoveFiles)
    EVT_MENU(IdImportUml, QzGuiFrame::OnProjectImportXML)
    EVT_MENU(IdExportUml, QzGuiFrame::OnProjectExportXML)
    EVT_MENU(IdConfigurations, QzGuiFrame::OnProjectConfigurations)
    EVT_MENU(IdSettings, QzGuiFrame::OnProjectSettings)

    EVT_MENU(IdBuild, QzGuiFrame::OnBuild)
    EVT_MENU(IdReBuildAll, QzGuiFrame::OnReBuildAll)
    EVT_MENU(IdBatchBuild, QzGuiFrame::OnProjectBatchBuild)
    EVT_MENU(IdCheck, QzGuiFrame::OnCheck)
    EVT_MENU(IdVerify, QzGuiFrame::OnVerify)
    EVT_MENU(IdCrossReference, QzGuiFrame::OnCrossReference)
    EVT_MENU(IdStop, QzGuiFrame::OnStopJob)

    EVT_MENU(IdOptionsEditor, QzGuiFrame::OnOptionsEditor)
    EVT_MENU(IdOptionsJobPriority, QzGuiFrame::OnOptionsJobPriority)
    EVT_MENU(IdOptionsBuildManagement, QzGuiFrame::OnOptionsBuildManagement)
    EVT_MENU(IdOptionsCompilers, QzGuiFrame::OnOptionsCompilers)
    EVT_MENU(IdOptionsMiscellaneous, QzGuiFrame::OnOptionsMiscellaneous)

    EVT_MENU(IdViewReport, QzGuiFrame::OnViewReport)
    EVT_MENU(IdClearResults, QzGuiFrame::OnClearResults)
    EVT_MENU(IdClearAnnotations, QzGuiFrame::OnClearAnnotations)
    EVT_MENU(IdLargerFont, QzGuiFrame::OnLargerFont)
    EVT_MENU(IdSmallerFont, QzGuiFrame::OnSmallerFont)
    EVT_MENU(IdHelpUserGuide, QzGuiFrame::OnHelpUserGuide)
    EVT_MENU(IdHelpLanguageReference, QzGuiFrame::OnHelpLanguageReference)
    EVT_MENU(IdHelpJqxReference, QzGuiFrame::OnHelpJqxReference)
    EVT_MENU(IdAbout, QzGuiFrame::OnAbout)

    EVT_MENU(IdFilesPopupEdit, QzGuiFrame::OnFilesPopupEdit)
    EVT_MENU(IdFilesPopupBuild, QzGuiFrame::OnFilesPopupBuild)
    EVT_MENU(IdFilesPopupCheck, QzGuiFrame::OnFilesPopupCheck)
    EVT_MENU(IdFilesPopupVerify, QzGuiFrame::OnFilesPopupVerify)
    EVT_MENU(IdFilesPopupRemove, QzGuiFrame::OnProjectRemoveFiles)
    EVT_MENU(IdFilesPopupOpenProof, QzGuiFrame::OnFilesPopupOpenProof)
    EVT_MENU(IdFilesPopupOpenUnproven, QzGuiFrame::OnFilesPopupOpenUnproven)
    EVT_MENU(IdFilesPopupCopyPath, QzGuiFrame::OnFilesPopupCopyPath)
    EVT_MENU(IdFilesPopupProperties, QzGuiFrame::OnFilesPopupProperties)
wxEND_EVENT_TABLE()

// ---- Window events ---------------------------------------------------------

void QzGuiFrame::OnSize(wxSizeEvent&)
{
    // wxAuiManager applies changed panes only on Update(), which redoes the managed layout, so it
    // is called only when ArrangeToolBars() returns true.
    if (ArrangeToolBars())
        m_auiManager.Update();
    // The event is not skipped, so the base class does not lay out the frame for it; this call has
    // to.
    Layout();
}

namespace {

// Looks through wxWidgets' global list of top-level windows, so a dialog counts whichever window
// opened it. One shown with Show() does not count, as IsModal() is false for it.
bool modalDialogShown()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
            return true;
    return false;
}

}  // namespace

void QzGuiFrame::OnIdle(wxIdleEvent& event)
{
    OnOutputIdle();
    ShowCaretPosition();
    // The window came back while a dialog held it: the files are looked at
    // once the dialog is gone, as on the activation they missed.
    if (m_activationDuringModal && !modalDialogShown()) {
        // Cleared before the call is queued, or each idle event until it ran would queue another
        // check.
        m_activationDuringModal = false;
        // Queued rather than called, so that a question raised by the checks does not open inside
        // idle processing. If another modal dialog is up by the time it runs, OnActivateApp() sets
        // the flag again and a later idle event retries.
        CallAfter([this] {
            wxActivateEvent activation(wxEVT_ACTIVATE_APP, true);
            OnActivateApp(activation);
        });
    }
    // Lets wxWidgets go on to its own idle handling of the event.
    event.Skip();
}

// Runs both when the application gains the focus and when it loses it, and also for the activation
// event that OnIdle() makes up.
void QzGuiFrame::OnActivateApp(wxActivateEvent& event)
{
    // The flag asks for a further pass after the dialog; it does not end this one, so the calls
    // below are still made.
    if (event.GetActive() && modalDialogShown())
        m_activationDuringModal = true;
    // Done on losing the focus too, unlike the project file check. The user's reload setting is
    // passed here, where CompilerTerminated() passes false after a run.
    if (m_editorNotebook != nullptr)
        m_editorNotebook->CheckFilesChangedOnDisk(GetReloadModifiedFilesOnShowApp());
    if (event.GetActive())
        CheckProjectFileOnDisk(*this, GetReloadModifiedFilesOnShowApp());
}

// Neither acts nor skips, so a right press on the frame itself ends here.
void QzGuiFrame::OnRightDown(wxMouseEvent&) {}

// Reached as a posted step, so the commands are refreshed from the event loop and not in the
// middle of the code that posted it.
void QzGuiFrame::OnRefreshCommands(wxCommandEvent&)
{
    UpdateMenusAndToolbars();
}

void QzGuiFrame::OnUpdateViewReport(wxUpdateUIEvent& event)
{
    // The tests in memory come first; the null test also guards the dereference below.
    bool enable = m_projectManager.isProjectOpen() && !m_jobRunning
                  && m_projectManager.isOptionActive(qzrt::OptionId::VerificationReportFile)
                  && m_environment.get() != nullptr;
    // Update events come often, so the disk is asked only when everything else allows the command.
    // With the option on but no report written yet, enable turns false here.
    if (enable) {
        // The reference is taken after makeUnique(), the order the job code keeps too.
        m_environment.makeUnique();
        qzrt::Environment& environment = *m_environment.get();
        enable = qzrt::FilePath::exists(environment, m_projectManager.verificationReportPath(environment));
    }
    // Called on either outcome, so a command enabled earlier is disabled again once a job starts
    // or the report is gone.
    event.Enable(enable);
}

void QzGuiFrame::OnAddFile(wxCommandEvent&)
{
    AddFileToProject(wxString());
}

// The empty folder makes CreateAndAddSourceFile() start in the remembered m_sourceDirectory, or
// with none if that is no longer a usable folder. A non-empty one would replace the remembered
// folder.
void QzGuiFrame::OnCreateFile(wxCommandEvent&)
{
    CreateAndAddSourceFile(wxString());
}

void QzGuiFrame::OnProjectExportXML(wxCommandEvent&) {}
