// The main window's commands on the project's files: add, remove, properties,
// copy path and edit, from the Project menu and the project tree's popups.
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "cpp/StdText.hpp"
#include "dialogs/FilePropertiesControls.hpp"
#include "gui/FilesControl.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/UiSeams.hpp"

namespace {

// Keeps two holders of the project's files in step: m_projectManager and the tree m_filesControl,
// which may be null and is therefore tested before use. Adding runs from the chooser in
// AddFileToProject to AddFiles, which offers each path to the manager and makes a node only for
// one it accepts. Removing takes the tree's selection and drops each file from both. Past their
// early checks, the add and remove commands hold SetJobRunning(true) until they have sent the
// event that the files changed.
qzrt::_eSeq<wchar_t> toSeq(const wxString& text)
{
    return qzrt::runtimeString(text.ToStdWstring());
}

// ProcessEvent runs the handlers before it returns, so for both callers they finish before
// SetJobRunning(false).
void sendProjectFilesChanged()
{
    if (wxTheApp == nullptr)
        return;
    wxCommandEvent changed(QZ_EVT_PROJECT_FILES_CHANGED, 0);
    wxTheApp->ProcessEvent(changed);
}

}  // namespace

// Builds wxWidgets' list of description|pattern pairs. includeHeaders matters only in a JQX
// project; any other project gets the *.qz filter whatever its value.
wxString QzGuiFrame::GetSourceFileWildcard(bool includeHeaders) const
{
    wxString wildcard;
    if (!m_projectManager.isJqxProject())
        wildcard = "Zorvane source files (*.qz)|*.qz";
    else if (includeHeaders)
        wildcard = "C/C++ source and header files (*.c,*.cpp,*.cxx,*.h,*.hpp,*.hxx)|"
                   "*.c;*.cpp;*.cxx;*.h;*.hpp;*.hxx";
    else
        wildcard = "C/C++ source files (*.c,*.cpp,*.cxx)|*.c;*.cpp;*.cxx";
    // Each choice above is one whole pair, so a leading bar is enough to add another: "Zorvane
    // source files (*.qz)|*.qz|All files (*.*)|*.*" makes two filters.
    return wildcard + "|All files (*.*)|*.*";
}

void QzGuiFrame::AddFileToProject(const wxString& directory)
{
    SetJobRunning(true);
    SetStatusMessage("Add files...");
    QZ_GUI_CHECK("frame_project_files", m_projectManager.isProjectOpen());
    // An empty directory means the folder of the last addition, which may have been deleted since;
    // it is then forgotten rather than handed to the chooser.
    if (directory.empty()) {
        if (!IsExistingDirectory(m_sourceDirectory))
            m_sourceDirectory.clear();
    } else {
        m_sourceDirectory = directory;
    }
    qzgui::FileChooserRequest request;
    request.parent = this;
    request.message = "Choose source files to add";
    request.defaultDir = m_sourceDirectory;
    request.wildcard = GetSourceFileWildcard(false);
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE;
    wxArrayString chosen = qzgui::ChooseFiles(request);
    // With nothing chosen the remembered folder stays as it is, but the event and
    // SetJobRunning(false) below still have to run.
    if (!chosen.empty()) {
        AddFiles(chosen);
        // The first file decides where the next chooser opens: /work/src/a.qz leaves /work/src.
        m_sourceDirectory = RemoveTrailingPathSeparator(wxFileName(chosen[0]).GetPath());
    }
    sendProjectFilesChanged();
    SetJobRunning(false);
}

void QzGuiFrame::AddFiles(const wxArrayString& paths)
{
    SetStatusMessage("Adding file(s) to project...");
    // Cleared first so that only the files added here end up selected.
    if (m_filesControl != nullptr)
        m_filesControl->ClearSelection();
    // The tree is sorted once for all the files added, not once a file.
    std::vector<wxTreeItemId> added;
    for (const wxString& path : paths) {
        const qzrt::_eSeq<wchar_t> name = toSeq(path);
        // A duplicate is reported and skipped, and the remaining paths are still tried.
        if (!m_projectManager.isNewProjectFile(name)) {
            ShowMessageBox(wxString::Format("Not adding '%s' since it is already in the project!", ShownFileName(path)),
                           GetAppTitle(), wxICON_INFORMATION, this);
            continue;
        }
        // Declared inside the loop so that one file's refusal can't be shown for the next. A
        // refusal without text passes silently.
        qzrt::_eSeq<wchar_t> refusal;
        if (m_projectManager.addFileToProject(name, &refusal)) {
            if (m_filesControl != nullptr)
                added.push_back(m_filesControl->AddFileNode(path, true));
        } else if (refusal.size() > 0) {
            ShowMessageBox(wxString(qzrt::stdWide(refusal)), GetAppTitle(), wxICON_EXCLAMATION, this);
        }
    }
    if (m_filesControl == nullptr || added.empty())
        return;
    m_filesControl->SortAllFolders();
    for (const wxTreeItemId& node : added) {
        // Focus moves along with each node and so ends on the last file added, while the selection
        // builds up.
        m_filesControl->SetFocusedItem(node);
        m_filesControl->SelectItem(node, true);
    }
}

void QzGuiFrame::OnProjectRemoveFiles(wxCommandEvent&)
{
    if (m_filesControl == nullptr)
        return;
    wxArrayString files = m_filesControl->GetSelectedFiles();
    if (files.empty()) {
        // An empty tree has nothing to select, so the command then ends without a message.
        if (m_filesControl->HasFiles())
            wxMessageBox("No project members selected for removal!", GetAppTitle(),
                         wxICON_EXCLAMATION, this);
        return;
    }
    SetJobRunning(true);
    SetStatusMessage("Remove files...");
    int answer = wxMessageBox(wxString::Format("Are you sure you wish to remove the selected %s",
                                               files.size() < 2 ? "file?" : "files?"),
                              GetAppTitle(), wxYES_NO | wxICON_QUESTION, this);
    if (answer == wxYES) {
        SetStatusMessage("Removing files from project...");
        // Counts down with an unsigned index: the test comes before the decrement, so three files
        // give 2, 1, 0 and the loop ends without using a wrapped value. The list is a local one,
        // so removing nodes doesn't shift it.
        for (size_t i = files.size(); i-- > 0;) {
            m_projectManager.removeFileFromProject(toSeq(files[i]));
            m_filesControl->RemoveFile(files[i]);
        }
    }
    // Sent after a No as well, when nothing was removed.
    sendProjectFilesChanged();
    SetJobRunning(false);
}

void QzGuiFrame::OnFilesPopupProperties(wxCommandEvent&)
{
    if (m_filesControl == nullptr)
        return;
    wxArrayString files = m_filesControl->GetSelectedFiles();
    if (files.size() != 1)
        return;
    wxFileName name(files[0]);
    wxDialog dialog(this, -1, wxString::Format("%s properties", name.GetFullName()),
                    wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX, "dialog");
    wxSizer* sizer = CreateFilePropertiesControls(&dialog, false, false);

    // wxDynamicCast gives null when the control is absent or of another class, and that field is
    // then left out.
    if (auto* path = wxDynamicCast(dialog.FindWindow(ID_FILEPROP_PATH), wxTextCtrl))
        path->SetValue(name.GetFullPath());
    if (auto* modified = wxDynamicCast(dialog.FindWindow(ID_FILEPROP_MODIFIED), wxTextCtrl)) {
        wxDateTime time;
        {
            // Keeps wxWidgets from logging an error for a file that can't be read; the block ends
            // the silence before the value is shown.
            wxLogNull quiet;
            if (!name.GetTimes(nullptr, &time, nullptr))
                time = wxDateTime();
        }
        modified->SetValue(time.IsValid() ? time.Format("%c") : wxString("Not available"));
    }
    if (auto* size = wxDynamicCast(dialog.FindWindow(ID_FILEPROP_SIZE), wxTextCtrl)) {
        wxLogNull quiet;
        size->SetValue(name.GetHumanReadableSize(wxGetTranslation("Not available"), 1,
                                                 wxSIZE_CONV_TRADITIONAL));
    }
    // A file that no longer exists isn't writable either, so it shows as ticked.
    if (auto* readOnly = wxDynamicCast(dialog.FindWindow(ID_FILEPROP_READONLY), wxCheckBox))
        readOnly->SetValue(!wxIsWritable(name.GetFullPath()));
    // The fields are read-only: each is as wide as its whole value, with the
    // field's frame and margins around the text (measured before the dialog
    // is on screen, so a character more for the theme's padding).
    for (int id : {ID_FILEPROP_PATH, ID_FILEPROP_MODIFIED, ID_FILEPROP_SIZE}) {
        if (auto* field = wxDynamicCast(dialog.FindWindow(id), wxTextCtrl)) {
            const int needed = field->GetSizeFromText(field->GetValue()).x + 2 * field->GetCharWidth();
            // Only widens: with text needing 200 pixels and characters of 8, needed is 216, and a
            // field already 300 wide stays 300. The -1 leaves the height free.
            field->SetMinSize(wxSize(std::max(field->GetSize().x, needed), -1));
        }
    }
    // Must follow the minimum sizes, since the fit is computed from them.
    dialog.SetSizerAndFit(sizer);
    dialog.ShowModal();
}

void QzGuiFrame::OnFilesPopupCopyPath(wxCommandEvent&)
{
    if (m_filesControl == nullptr)
        return;
    wxArrayString files = m_filesControl->GetSelectedFiles();
    if (files.empty())
        return;
    if (wxTheClipboard->Open()) {
        // Only the first selected path is copied. The clipboard takes ownership of the data
        // object, so it must not be deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(files[0]));
        wxTheClipboard->Close();
    }
}

void QzGuiFrame::EditSelectedFiles()
{
    if (m_filesControl == nullptr)
        return;
    if (!EditFiles(m_filesControl->GetSelectedFiles()))
        wxMessageBox("Editor launcher reported failure", GetAppTitle(), wxICON_EXCLAMATION, this);
}

void QzGuiFrame::OnFilesPopupEdit(wxCommandEvent&)
{
    EditSelectedFiles();
}

void QzGuiFrame::OnFileTreeItemActivated(wxTreeEvent& event)
{
    // Deferred until the tree has finished with its own event; the selection is read again when
    // the call runs. Without selected files, Skip leaves the activation to the tree's default
    // handling.
    if (m_filesControl != nullptr && !m_filesControl->GetSelectedFiles().empty())
        CallAfter(&QzGuiFrame::EditSelectedFiles);
    else
        event.Skip();
}
