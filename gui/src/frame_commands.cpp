// The main window's editing and document commands: the Edit and View
// commands passed on to the editor notebook, opening files in the built-in or
// the external editor, documents in the desktop's viewer, the Options dialogs
// and the About box.
#include <memory>
#include <vector>

#include <wx/cmdline.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/mimetype.h>
#include <wx/msgdlg.h>
#include <wx/stc/stc.h>
#include <wx/textentry.h>

#include "cpp/StdText.hpp"
#include "dialogs/ConfigDialogs.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/CommandTables.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/EditorCommands.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/UiSeams.hpp"

using qzrt::stdWide;

namespace {

void showExclamation(wxWindow* parent, const wxString& message)
{
    wxMessageBox(message, GetAppTitle(), wxOK | wxICON_EXCLAMATION, parent);
}

// Runs one of the settings dialogs modally; the dialog stores what it
// changed itself.
template <class Dialog, class... Args>
void showSettingsDialog(Args&&... args)
{
    Dialog dialog(std::forward<Args>(args)...);
    dialog.CentreOnParent(wxBOTH);
    dialog.ShowModal();
}

// Stands for the document in the viewer's open command until the command is
// split into its words, so that the real name is never split or unquoted.
const wchar_t kDocumentPlaceholder[] = L"QZ-DOCUMENT-TO-OPEN";

}  // namespace

// ---- Keys

void QzGuiFrame::OnMenuKey(wxKeyEvent& event)
{
    // The editor is the one window whose Cut, Paste and Delete keys are the
    // menus' commands.
    const auto editor = [](const wxWindow& focus) {
        return dynamic_cast<const wxStyledTextCtrl*>(&focus) != nullptr;
    };
    // A key pressed right after a change the window has not yet noticed
    // (Save file's after the first edit) finds its command enabled.
    if (!RunMenuAccelerator(*this, event, editor, [this] { UpdateMenusAndToolbars(); }))
        event.Skip();
}

// ---- Commands passed on to the editor notebook

void QzGuiFrame::OnFileSave(wxCommandEvent&)
{
    if (m_editorNotebook == nullptr)
        return;
    m_editorNotebook->SaveCurrent();
    UpdateMenusAndToolbars();
}

void QzGuiFrame::OnFileSaveAs(wxCommandEvent&)
{
    if (m_editorNotebook != nullptr)
        m_editorNotebook->SaveAs();
}

void QzGuiFrame::OnFileSaveCopyAs(wxCommandEvent&)
{
    if (m_editorNotebook != nullptr)
        m_editorNotebook->SaveCopyAs();
}

void QzGuiFrame::OnFileClose(wxCommandEvent&)
{
    if (m_editorNotebook == nullptr)
        return;
    m_editorNotebook->CloseCurrent();
    UpdateMenusAndToolbars();
}

void QzGuiFrame::OnFileSaveAll(wxCommandEvent& event)
{
    if (m_editorNotebook != nullptr)
        m_editorNotebook->SaveAll();
    if (m_projectOpen && ReadCommandInputs().saveable)
        OnFileSaveProject(event);
    else
        UpdateMenusAndToolbars();
}

#define QZ_FORWARD(Handler, Call)                  \
    void QzGuiFrame::Handler(wxCommandEvent&)      \
    {                                              \
        if (m_editorNotebook != nullptr)           \
            m_editorNotebook->Call;                \
    }

QZ_FORWARD(OnEditGoToLine, GoToLine())
QZ_FORWARD(OnToggleBookmark, ToggleBookmark())
QZ_FORWARD(OnNextBookmark, NextBookmark())
QZ_FORWARD(OnPreviousBookmark, PreviousBookmark())
QZ_FORWARD(OnClearBookmarks, ClearBookmarks())
QZ_FORWARD(OnClearAnnotations, ClearAnnotations())
QZ_FORWARD(OnLargerFont, Zoom(&wxStyledTextCtrl::ZoomIn))
QZ_FORWARD(OnSmallerFont, Zoom(&wxStyledTextCtrl::ZoomOut))

#undef QZ_FORWARD

// ---- The Edit menu's commands on the control that has the keyboard
//
// Undo, Redo, Cut, Copy, Paste, Delete and Select all, from the menu, the
// tool bar or their keys, act on one control: the one with the keyboard,
// where it takes the command.  That is the current editor, or a text
// control of the main window (the Results window takes Copy and Select
// all; its text cannot be changed).  With the keyboard anywhere else (the
// project tree, the configuration choice) they do nothing: the editor is
// never changed, nor its text copied, by a command meant for another
// control.

namespace {

enum class EditCommand { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll };

// Carries `command` out in the text control `text`.
void runInTextControl(wxTextEntry& text, EditCommand command)
{
    switch (command) {
    case EditCommand::Undo:
        if (text.CanUndo())
            text.Undo();
        break;
    case EditCommand::Redo:
        if (text.CanRedo())
            text.Redo();
        break;
    case EditCommand::Cut:
        if (text.CanCut())
            text.Cut();
        break;
    case EditCommand::Copy:
        if (text.CanCopy())
            text.Copy();
        break;
    case EditCommand::Paste:
        if (text.CanPaste())
            text.Paste();
        break;
    case EditCommand::Delete: {
        // The selection, or else the character after the caret, as the
        // Delete key does.
        if (!text.IsEditable())
            break;
        long from = 0, to = 0;
        text.GetSelection(&from, &to);
        if (from == to && to < text.GetLastPosition())
            ++to;
        if (from < to)
            text.Remove(from, to);
        break;
    }
    case EditCommand::SelectAll:
        text.SelectAll();
        break;
    }
}

// Carries `command` out on the control with the keyboard, where that takes
// it.
void runEditCommand(EditorNotebook* notebook, EditCommand command)
{
    wxWindow* focus = wxWindow::FindFocus();
    if (focus == nullptr)
        return;
    qzgui::Edit* edit = notebook != nullptr ? notebook->GetCurrentEdit() : nullptr;
    if (edit != nullptr && focus == edit) {
        switch (command) {
        case EditCommand::Undo:
            notebook->Undo();
            break;
        case EditCommand::Redo:
            notebook->Redo();
            break;
        case EditCommand::Cut:
            notebook->Cut();
            break;
        case EditCommand::Copy:
            notebook->Copy();
            break;
        case EditCommand::Paste:
            notebook->Paste();
            break;
        case EditCommand::Delete:
            notebook->Delete();
            break;
        case EditCommand::SelectAll:
            notebook->SelectAll();
            break;
        }
        return;
    }
    if (dynamic_cast<wxStyledTextCtrl*>(focus) != nullptr)
        return;  // an editor that is not the current one's (none is shown)
    if (auto* text = dynamic_cast<wxTextEntry*>(focus))
        runInTextControl(*text, command);
}

}  // namespace

void QzGuiFrame::OnEditUndo(wxCommandEvent&) { runEditCommand(m_editorNotebook, EditCommand::Undo); }
void QzGuiFrame::OnEditRedo(wxCommandEvent&) { runEditCommand(m_editorNotebook, EditCommand::Redo); }
void QzGuiFrame::OnEditCut(wxCommandEvent&) { runEditCommand(m_editorNotebook, EditCommand::Cut); }
void QzGuiFrame::OnEditCopy(wxCommandEvent&) { runEditCommand(m_editorNotebook, EditCommand::Copy); }
void QzGuiFrame::OnEditPaste(wxCommandEvent&) { runEditCommand(m_editorNotebook, EditCommand::Paste); }
void QzGuiFrame::OnEditDelete(wxCommandEvent&) { runEditCommand(m_editorNotebook, EditCommand::Delete); }
void QzGuiFrame::OnEditSelectAll(wxCommandEvent&) { runEditCommand(m_editorNotebook, EditCommand::SelectAll); }

// ---- Options

void QzGuiFrame::OnOptionsEditor(wxCommandEvent&)
{
    showSettingsDialog<ConfigEditorDlgClass>(this, wxID_ANY,
                                             wxString("Select a text editor to use with ") + GetAppTitle(),
                                             &m_projectManager, &UniqueEnvironment());
}

void QzGuiFrame::OnOptionsJobPriority(wxCommandEvent&)
{
    showSettingsDialog<ConfigPriorityDlgClass>(this, wxID_ANY, "Priority management");
}

void QzGuiFrame::OnOptionsBuildManagement(wxCommandEvent&)
{
    showSettingsDialog<ConfigBuildMngmntDlgClass>(this, wxID_ANY, "Build management");
}

void QzGuiFrame::OnOptionsCompilers(wxCommandEvent&)
{
    showSettingsDialog<ConfigCompilersDlgClass>(this, wxID_ANY, "C/C++ compilers", &UniqueEnvironment());
}

void QzGuiFrame::OnOptionsMiscellaneous(wxCommandEvent&)
{
    showSettingsDialog<ConfigMiscDlgClass>(this, wxID_ANY, "Miscellaneous settings", &m_projectManager,
                                           &UniqueEnvironment());
}

// ---- Opening files

void QzGuiFrame::OnFileOpen(wxCommandEvent&)
{
    qzgui::FileChooserRequest request;
    request.parent = this;
    request.message = "Select the file to open";
    request.defaultDir = m_sourceDirectory;
    request.wildcard = GetSourceFileWildcard(true);
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    const wxArrayString chosen = qzgui::ChooseFiles(request);
    if (chosen.empty())
        return;
    EditFiles(chosen);
    SetLastDirectory(wxFileName(chosen[0]).GetPath());
}

bool QzGuiFrame::GetExternalEditorPath(wxString& path) const
{
    if (!ReadConfigBool(SettingsKey::UseExternalEditor, false))
        return false;
    path = ReadConfigString(SettingsKey::EditorPath, nullptr);
    return true;
}

bool QzGuiFrame::EditFiles(const wxArrayString& files)
{
    if (files.empty()) {
        showExclamation(this, "No files to edit");
        return true;
    }
    wxString editor;
    if (GetExternalEditorPath(editor)) {
        wxString message;
        if (OpenFilesInExternalEditor(files, message))
            return true;
        // "Not configured" has been said here; the caller reports a failure.
        if (message.empty())
            return false;
        showExclamation(this, message);
        return true;
    }
    if (m_editorNotebook == nullptr)
        return false;
    // The editor reads its files through the toolkit's file functions.
    for (size_t i = 0; i < files.size(); ++i)
        m_editorNotebook->OpenFile(ToolkitFileName(files[i]), i == 0);
    UpdateMenusAndToolbars();
    return true;
}

bool QzGuiFrame::OpenFileAtLocation(const wxString& file, int line, int column, int mark)
{
    wxString editor;
    if (GetExternalEditorPath(editor)) {
        wxString message;
        // Locations come from tool output: a negative number is no number.
        if (GotoLocationInExternalEditor(file, line > 0 ? unsigned(line) : 0u, column > 0 ? unsigned(column) : 0u,
                                         message))
            return true;
        if (message == "Editor 'Open file and place cursor' command not configured") {
            showExclamation(this, message);
            return true;
        }
        return false;
    }
    if (m_editorNotebook == nullptr)
        return false;
    m_editorNotebook->OpenFileAt(file, line, column, m_trackingId, mark);
    UpdateMenusAndToolbars();
    return true;
}

void QzGuiFrame::OnOpenFileAtLocation(CopyDataEvent& event)
{
    if (!OpenFileAtLocation(event.GetText(), event.GetLine(), event.GetColumn(),
                            ResultsRowMark(event.GetResultsRow())))
        showExclamation(this, "INFORMATION: Editor launcher reported failure!");
}

void QzGuiFrame::OnClearAnnotationAt(CopyDataEvent& event)
{
    if (m_editorNotebook != nullptr)
        m_editorNotebook->ClearAnnotationAt(event.GetText(), event.GetLine(), m_trackingId,
                                            ResultsRowMark(event.GetResultsRow()));
}

void QzGuiFrame::OnShowHtmlDocument(CopyDataEvent& event)
{
    OpenDocumentInViewer(event.GetText(), "html", false);
}

// ---- Documents

bool QzGuiFrame::OpenDocumentInViewer(const wxString& file, const wxString& extension, bool offerTextEditor)
{
    const wxArrayString justFile(1, &file);
    if (offerTextEditor && extension.CmpNoCase("txt") == 0)
        return EditFiles(justFile);

    wxString message;
    std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
    if (!type && extension == "html")
        type.reset(wxTheMimeTypesManager->GetFileTypeFromExtension("htm"));
    if (!type) {
        message = wxString::Format("Unable to determine filetype for filenames ending '.%s'.", extension);
    } else {
        wxString mimeType;
        if (!type->GetMimeType(&mimeType))
            mimeType.clear();
        // The toolkit puts the name into the command in double quotes without
        // escaping: ask with a stand-in name, split the command into words and
        // put the real name where the stand-in stands.
        wxString command;
        if (!type->GetOpenCommand(&command, wxFileType::MessageParameters(kDocumentPlaceholder, mimeType)))
            command.clear();
        if (!command.empty()) {
            EditorCommand viewer;
            for (wxString word : wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX)) {
                word.Replace(kDocumentPlaceholder, file);
                viewer.argv.push_back(word);
            }
            if (RunEditorCommand(viewer))
                return true;
            wxString shown = command;
            shown.Replace(kDocumentPlaceholder, file);
            message = wxString::Format("Unable to execute command '%s'.", shown);
        } else if (!mimeType.empty()) {
            message = wxString::Format("Unable to determine command to open files of type '%s'.", mimeType);
        } else {
            message = wxString::Format("Unable to determine command to open files with names ending '.%s'.",
                                       extension);
        }
    }
    message += "\nWould you like to open the file in the configured editor instead?";
    if (wxMessageBox(message, GetAppTitle(), wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return false;
    return EditFiles(justFile);
}

void QzGuiFrame::OpenHelpDocument(const wxString& settingKey)
{
    const wxString path = ReadConfigString(settingKey, nullptr);
    if (path.empty()) {
        showExclamation(this, wxString("Installation problem - documentation location data missing! Please re-install ") +
                                  GetAppTitle() + ".");
        return;
    }
    OpenDocumentInViewer(path, "html", false);
}

void QzGuiFrame::OnHelpUserGuide(wxCommandEvent&) { OpenHelpDocument(SettingsKey::UserGuidePath); }
void QzGuiFrame::OnHelpLanguageReference(wxCommandEvent&) { OpenHelpDocument(SettingsKey::LangRefPath); }
void QzGuiFrame::OnHelpJqxReference(wxCommandEvent&) { OpenHelpDocument(SettingsKey::JqxRefPath); }

void QzGuiFrame::OnViewReport(wxCommandEvent&)
{
    const wxString path(stdWide(m_projectManager.verificationReportPath(UniqueEnvironment())));
    // The extension of the file's own name: a "." in a folder name is not one.
    const wxString extension = wxFileName(path).GetExt();
    SetStatusMessage(wxString::Format("Opening Verification report file '%s'...", path));
    if (OpenDocumentInViewer(path, extension, true))
        SetStatusMessage("Ready");
    else
        SetStatusMessage(wxString::Format("Unable to open Verification Report file '%s' !", path));
}

void QzGuiFrame::OnAbout(wxCommandEvent&)
{
    const wxString version(stdWide(m_projectManager.versionText(true, UniqueEnvironment())));
    wxMessageDialog about(this, GetAppTitle() + wxString::Format(" Version %s", version),
                          wxString("About ") + GetAppTitle(), wxOK | wxICON_INFORMATION);
    about.CentreOnParent(wxBOTH);
    about.ShowModal();
}
