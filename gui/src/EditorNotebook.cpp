/*
 * Runs the tabbed source editors: opening, saving and closing files, the tab popup menu, the edit
 * commands, a shared zoom level and the jump to a line. Pages are addressed by index and turned
 * into editors by GetEdit, whose null result makes a command do nothing when no editor is there.
 * The routes that close a tab meet in ClosePage, which asks about unsaved changes and stores the
 * file's line tracking before the page goes; OpenFileEditor takes that tracking up again when the
 * file is reopened. Closing several tabs shares one choice batch, so its count of expected
 * questions has to match the test ClosePage makes.
 */
#include "gui/EditorNotebook.hpp"

#include <algorithm>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "editor/Edit.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/Events.hpp"
#include "gui_base/FilePaths.hpp"
#include "gui_base/FilteredTextValidator.hpp"
#include "gui_base/FrameServices.hpp"
#include "gui_base/GotoLineControls.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/NameFitting.hpp"
#include "gui_base/OldCopies.hpp"
#include "gui_base/UiSeams.hpp"
#include "model/ProjectManager.hpp"

using qzgui::Edit;
using qzgui::UserChoiceBatch;
using qzgui::UserChoiceRequest;

namespace {

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid while the question is on screen.
const UserChoiceRequest& closingQuestion() {
    // The texts word for word, "modifiedfiles" included.
    static const UserChoiceRequest request{
        L"Closing file",
        L"Save changes to the file \"$filename\" before closing it?",
        L"You may choose to save this and all the other modifiedfiles before closing or cancel to not "
        L"close at all.\nIf you don't save the changes, they will be lost!",
        {{L"Discard changes", 8, 0, 0}, {L"Save", 2, 0, 1}, {L"Save all", 2, 1, 0}, {L"Cancel", 16, 0, 0}, {}}};
    return request;
}

// The "Go to line" dialog: a line number field with OK and Cancel.
class EditGoto : public wxDialog {
public:
    // The caller's string is both the first value shown and the place where the entered digits
    // arrive, so it must outlive the dialog.
    EditGoto(wxWindow* parent, wxString* number)
        : wxDialog(parent, wxID_ANY, _("Go to line"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                   "dialog") {
        CreateGotoLineControls(this);
        // The field is made by CreateGotoLineControls and has to be looked up by its id. If it
        // isn't a text control, no validator is attached and the caller's string keeps its old
        // value.
        if (auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(ID_GOTO_LINE_TEXT)))
            field->SetValidator(qzgui::FilteredTextValidator(wxFILTER_DIGITS, number));
        TransferDataToWindow();
    }
};

// A tab's room for its file's name, in average characters (and at most a
// quarter of the display's width): a longer name would push the other tabs
// and the tab's own close button out of the tab strip.
constexpr int kTabNameCharacters = 30;

}  // namespace

// The zoom entry catches events that come up from the editor pages: a styled text event is a
// command event and so travels from a child window to its parents. The dialog buttons listed here
// share one handler.
wxBEGIN_EVENT_TABLE(EditorNotebook, wxAuiNotebook)
    EVT_AUINOTEBOOK_TAB_RIGHT_DOWN(wxID_ANY, EditorNotebook::OnTabRightDown)
    EVT_AUINOTEBOOK_PAGE_CLOSE(wxID_ANY, EditorNotebook::OnPageClose)
    EVT_AUINOTEBOOK_PAGE_CHANGED(wxID_ANY, EditorNotebook::OnPageChanged)
    EVT_MENU(IdTabClose, EditorNotebook::OnCloseTab)
    EVT_MENU(IdTabCloseAllButThis, EditorNotebook::OnCloseAllButThis)
    EVT_MENU(IdTabSaveFile, EditorNotebook::OnSaveTab)
    EVT_MENU(IdTabSetReadOnly, EditorNotebook::OnSetReadOnly)
    EVT_MENU(IdTabMakeWritable, EditorNotebook::OnMakeWritable)
    EVT_MENU(IdTabSortTabs, EditorNotebook::OnSortTabs)
    EVT_BUTTON(10193, EditorNotebook::OnSearchDialogButton)
    EVT_BUTTON(10195, EditorNotebook::OnSearchDialogButton)
    EVT_BUTTON(10196, EditorNotebook::OnSearchDialogButton)
    EVT_BUTTON(10198, EditorNotebook::OnSearchDialogButton)
    EVT_BUTTON(10199, EditorNotebook::OnSearchDialogButton)
    EVT_STC_ZOOM(wxID_ANY, EditorNotebook::OnEditorZoom)
wxEND_EVENT_TABLE()

EditorNotebook::EditorNotebook(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxAuiNotebook(parent, id, pos, size,
                    wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS |
                        wxAUI_NB_WINDOWLIST_BUTTON | wxAUI_NB_CLOSE_ON_ACTIVE_TAB),
      m_frame(dynamic_cast<QzGuiFrame*>(parent)) {
    // The event is handled at the application object, not at this window, so the binding doesn't
    // end with the window by itself; the destructor has to undo it with the same arguments.
    if (wxTheApp != nullptr)
        wxTheApp->Bind(QZ_EVT_PROJECT_FILES_CHANGED, &EditorNotebook::OnProjectFilesChanged, this);
}

EditorNotebook::~EditorNotebook() {
    // Without this the application would go on calling a handler of a destroyed object. At exit
    // the application object may already be gone, hence the test.
    if (wxTheApp != nullptr)
        wxTheApp->Unbind(QZ_EVT_PROJECT_FILES_CHANGED, &EditorNotebook::OnProjectFilesChanged, this);
    if (m_searchDialog != nullptr) {
        m_searchDialog->Destroy();
        m_searchDialog = nullptr;
    }
    // The results tree can outlive the notebook, and its searches hold tracking ids of the
    // notebook until they are destroyed. So the tree is detached while m_searchResults still
    // points to it, and before the tracking ids are cleared.
    DetachSearchResults();
    m_searchResults = nullptr;
    m_runningSearch = nullptr;
    m_findNext = FindNextState();
    m_lineTrackingIds.clear();
    m_closedTracking.clear();
}

// ---- pages -------------------------------------------------------------------

Edit* EditorNotebook::GetEdit(int index) const {
    // The negative test comes first because callers pass GetSelection() straight in, which is -1
    // when no page is selected; the cast to an unsigned type would turn that into a huge index. A
    // page that isn't an Edit also gives null.
    if (index < 0 || std::size_t(index) >= GetPageCount()) return nullptr;
    return dynamic_cast<Edit*>(GetPage(std::size_t(index)));
}

Edit* EditorNotebook::GetCurrentEdit() const { return GetEdit(GetSelection()); }

bool EditorNotebook::HasOpenFile() const { return GetSelection() != wxNOT_FOUND; }

void EditorNotebook::FocusCurrentEdit() {
    if (Edit* edit = GetCurrentEdit()) edit->SetFocus();
}

int EditorNotebook::FindPageByFileName(const wxString& fileName) const {
    // An editor keeps its file's name absolute and normalised; a page
    // without a file gets an empty path, which names nothing.
    std::vector<wxString> paths(GetPageCount());
    // One entry per page, in page order, so that a position found in the list is also the page's
    // index. Callers take a negative result as "not open".
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const Edit* edit = GetEdit(int(i));
        if (edit != nullptr && edit->GetFileName().IsOk()) paths[i] = edit->GetFileName().GetFullPath();
    }
    return qzgui::FindSameFile(fileName, paths);
}

bool EditorNotebook::OpenFile(const wxString& path, bool select) { return OpenFileEditor(path, select) != nullptr; }

// Returns the editor of the file, whether it was open before or is loaded now, and null if loading
// fails. With select false the current tab stays in front, and the focus at the end goes to that
// tab's editor, not necessarily to the one returned.
Edit* EditorNotebook::OpenFileEditor(const wxString& path, bool select) {
    const int found = FindPageByFileName(path);
    Edit* edit = GetEdit(found);
    if (found < 0) {
        edit = new Edit(this);
        // Loading comes before AddPage, so a file that can't be read never shows up as a tab; the
        // editor, already a child window of the notebook, has to be destroyed by hand.
        if (!edit->LoadFile(path, SourceTabWidth())) {
            edit->Destroy();
            return nullptr;
        }
        // A file closed earlier may have tracking stored by ClosePage. If there is none, the
        // editor starts afresh on each id now in use, so that searches already listed can still
        // map their lines through later edits of this file.
        const bool restored = RestoreTracking(*edit);
        if (!restored)
            for (int id : m_lineTrackingIds) edit->StartTracking(id);
        CompareWithToolRead(*edit, restored);
        edit->Show(true);
        // Added with an empty title, which SetPageText then fills in: that way the name is
        // shortened and given its tooltip in one place. It needs the page's index, so the page
        // must be there first.
        AddPage(edit, wxString(), select, edit->GetTabBitmap());
        SetPageText(std::size_t(GetPageIndex(edit)), edit->GetTabTitle());
        edit->SetSelection(0, 0);
        // The counterpart of ClosePage, which hides the pane when the last page goes.
        if (GetPageCount() == 1) ShowEditorPane(true);
        // A save of the file that was cut off may have left its old content.
        qzgui::OfferOldCopies(this, edit->GetFileName().GetFullPath(),
                              [this](const wxString& copy) { OpenFileEditor(copy, true); });
    } else if (select) {
        SetSelection(std::size_t(found));
    }
    FocusCurrentEdit();
    return edit;
}

bool EditorNotebook::SetPageText(std::size_t page, const wxString& text) {
    // The tab may hold a shortened name from here on, so the page text can't be relied on as the
    // file's name. When the name fits, the tooltip is set to empty, which also removes one left
    // from an earlier, longer title.
    const wxString shown = qzgui::FitName(*this, text, kTabNameCharacters);
    if (!wxAuiNotebook::SetPageText(page, shown) || !SetPageToolTip(page, shown == text ? wxString() : text))
        return false;
    // A long name's tooltip shows it whole, on lines that fit the screen: the
    // tab strip showing the page shows it (a strip, not the editors below).
    wxAuiTabCtrl* tabs = nullptr;
    int index = 0;
    if (shown != text && FindTab(GetPage(page), &tabs, &index) && tabs != nullptr)
        qzgui::WrapLongToolTips(*tabs);
    return true;
}

void EditorNotebook::ShowEditorPane(bool show) {
    wxAuiManager* manager = wxAuiManager::GetManager(GetParent());
    if (manager == nullptr) return;
    wxAuiPaneInfo& pane = manager->GetPane(this);
    // A pane already in that state leaves the layout as it is: no new
    // layout and repaint of the whole window (each ended compiler run of a
    // job checks the files and hides the pane of an empty notebook).
    if (!pane.IsOk() || pane.IsShown() == show) return;
    pane.Show(show);
    manager->Update();
}

// ---- saving and state ----------------------------------------------------------

void EditorNotebook::SavePage(int index) {
    Edit* edit = GetEdit(index);
    if (edit == nullptr) return;
    // The outcome of the save isn't passed on here. ClosePage calls SaveEditor itself because it
    // must know the outcome before it deletes the page.
    SaveEditor(*edit);
    ResetFindNextPosition();
}

void EditorNotebook::SaveAll() {
    for (std::size_t i = 0; i < GetPageCount(); ++i) SavePage(int(i));
}

void EditorNotebook::SaveCurrent() { SavePage(GetSelection()); }

void EditorNotebook::SaveAs() {
    // The editor calls back with the path chosen, and the answer of ConfirmSaveOver decides
    // whether that path may be written. The editor is captured, so the check concerns this one
    // even if another tab is selected meanwhile.
    if (Edit* edit = GetCurrentEdit())
        edit->SaveAs([this, edit](const wxString& path) { return ConfirmSaveOver(edit, path); });
}

void EditorNotebook::SaveCopyAs() {
    if (Edit* edit = GetCurrentEdit())
        edit->SaveCopyAs([this, edit](const wxString& path) { return ConfirmSaveOver(edit, path); });
}

bool EditorNotebook::IsCurrentModified() const {
    const Edit* edit = GetCurrentEdit();
    return edit != nullptr && edit->NeedsSave();
}

bool EditorNotebook::AnyModified() const {
    for (std::size_t i = 0; i < GetPageCount(); ++i) {
        const Edit* edit = GetEdit(int(i));
        if (edit != nullptr && edit->IsModified()) return true;
    }
    return false;
}

// Counts with NeedsSave, the test ClosePage uses before it asks. CloseAll hands the number to the
// batch as the questions still to come, so the two tests must stay the same.
int EditorNotebook::CountModified() const {
    int count = 0;
    for (std::size_t i = 0; i < GetPageCount(); ++i) {
        const Edit* edit = GetEdit(int(i));
        if (edit != nullptr && edit->NeedsSave()) ++count;
    }
    return count;
}

// ---- edit commands -------------------------------------------------------------

void EditorNotebook::Undo() {
    // As in the commands that follow, no selected editor means nothing happens. Whether there is
    // anything to undo is left to the editor.
    if (Edit* edit = GetCurrentEdit()) edit->UndoIfPossible();
}
void EditorNotebook::Redo() {
    if (Edit* edit = GetCurrentEdit()) edit->RedoIfPossible();
}
void EditorNotebook::Paste() {
    if (Edit* edit = GetCurrentEdit()) edit->PasteIfPossible();
}
void EditorNotebook::Copy() {
    if (Edit* edit = GetCurrentEdit()) edit->CopyOrLine();
}
void EditorNotebook::Cut() {
    if (Edit* edit = GetCurrentEdit()) edit->CutOrLine();
}
void EditorNotebook::Delete() {
    if (Edit* edit = GetCurrentEdit()) edit->ClearSelectedText();
}
void EditorNotebook::SelectAll() {
    if (Edit* edit = GetCurrentEdit()) edit->SelectAllText();
}
void EditorNotebook::ToggleBookmark() {
    if (Edit* edit = GetCurrentEdit()) edit->ToggleBookmark(edit->GetCurrentLine());
}
void EditorNotebook::NextBookmark() {
    if (Edit* edit = GetCurrentEdit()) edit->GotoNextBookmark();
}
void EditorNotebook::PreviousBookmark() {
    if (Edit* edit = GetCurrentEdit()) edit->GotoPreviousBookmark();
}
void EditorNotebook::ClearBookmarks() {
    if (Edit* edit = GetCurrentEdit()) edit->ClearBookmarks();
}

// ---- closing ---------------------------------------------------------------------

void EditorNotebook::PostRefreshCommands() { PostJobStep(this, JobStepRefreshCommands); }

// Returns 0 when the page was closed, 1 when there is no editor at the index or its save failed,
// and 3 when the user cancelled; after 1 and 3 the page is still there. A null batch means a
// single question, while a shared batch links the questions of several closings.
int EditorNotebook::ClosePage(int index, UserChoiceBatch* batch) {
    Edit* edit = GetEdit(index);
    if (edit == nullptr) return 1;
    if (edit->NeedsSave()) {
        switch (qzgui::RequestUserChoice(batch, this, closingQuestion(), edit->GetFileName())) {
        case qzgui::ChoiceDo:
            if (!SaveEditor(*edit)) return 1;
            break;
        case qzgui::ChoiceCancel:
            return 3;
        // Any other answer discards the changes: the page is deleted below without a save.
        default:
            break;
        }
    }
    // Has to come before DeletePage, which destroys the editor the tracking is read from; edit
    // must not be used after that.
    KeepTracking(*edit);
    DeletePage(std::size_t(index));
    if (GetPageCount() > 0) return 0;
    ShowEditorPane(false);
    PostRefreshCommands();
    return 0;
}

// With no selection the index is -1, for which ClosePage returns without doing anything.
void EditorNotebook::CloseCurrent() { ClosePage(GetSelection(), nullptr); }

// Stops at the first page that can't be closed or whose question is cancelled, and returns false;
// pages closed before that stay closed.
bool EditorNotebook::CloseAll() {
    if (m_searchResults) {
        if (wxAuiManager* manager = wxAuiManager::GetManager(GetParent())) {
            wxAuiPaneInfo& pane = manager->GetPane(m_searchResults.get());
            if (pane.IsOk()) {
                pane.Hide();
                manager->Update();
            }
        }
    }
    UserChoiceBatch batch;
    batch.remaining = CountModified();
    while (GetPageCount() > 0) {
        // Index 0 each time, because the remaining pages move down after a closing. Going on after
        // a result of 1 or 3 would loop forever on the same page.
        const int result = ClosePage(0, &batch);
        if (result == 1 || result == 3) return false;
    }
    // Matters when there were no pages to begin with, as ClosePage, which otherwise hides the
    // pane, was then not called.
    ShowEditorPane(false);
    return true;
}

// ---- tab popup ---------------------------------------------------------------------

void EditorNotebook::OnTabRightDown(wxAuiNotebookEvent& event) {
    // Remembered for the menu's handlers, which work on the tab clicked and not on the selected
    // one; the two can differ.
    m_popupTab = event.GetSelection();
    if (m_popupTab == wxNOT_FOUND) {
        event.Skip();
        return;
    }
    wxMenu* menu = CreatePopupMenu("EditorTabOperations");
    if (menu == nullptr) return;
    Edit* edit = GetEdit(m_popupTab);
    menu->Enable(IdTabSaveFile, edit != nullptr && edit->IsModified());
    menu->Enable(IdTabCloseAllButThis, GetPageCount() >= 2);
    const wxString path = edit != nullptr ? edit->GetFileName().GetFullPath() : wxString();
    // An editor without a file, or one whose file is gone from the disk, gets neither permission
    // command. For an existing file exactly one of the two is enabled.
    const bool exists = edit != nullptr && edit->GetFileName().IsOk() && wxFileExists(path);
    const bool writable = exists && Edit::HasWritePermission(path);
    menu->Enable(IdTabSetReadOnly, exists && writable);
    menu->Enable(IdTabMakeWritable, exists && !writable);
    qzgui::ShowPopupMenu(*this, *menu, ScreenToClient(wxGetMousePosition()));
    delete menu;
}

void EditorNotebook::OnSaveTab(wxCommandEvent&) { SavePage(m_popupTab); }

void EditorNotebook::OnCloseTab(wxCommandEvent&) { ClosePage(m_popupTab, nullptr); }

void EditorNotebook::OnCloseAllButThis(wxCommandEvent&) {
    const int count = int(GetPageCount());
    if (m_popupTab < 0 || m_popupTab >= count) return;
    UserChoiceBatch batch;
    for (int j = 0; j < count; ++j) {
        const Edit* edit = GetEdit(j);
        // The same count as CountModified, but without the tab that stays open, since no question
        // is asked about it.
        if (j != m_popupTab && edit != nullptr && edit->NeedsSave()) ++batch.remaining;
    }
    bool passed = false;
    for (int j = 0; j < count; ++j) {
        if (j == m_popupTab) {
            passed = true;
            continue;
        }
        // j runs over the old positions while the pages move down. Until the kept tab is passed
        // the next one to close is page 0; afterwards the kept tab is itself page 0 and the next
        // is page 1. With four tabs and m_popupTab 2, the calls close 0, 0, then, after the skip,
        // 1.
        const int result = ClosePage(passed ? 1 : 0, &batch);
        if (result == 1 || result == 3) break;
    }
    m_popupTab = std::min(m_popupTab, int(GetPageCount()) - 1);
}

void EditorNotebook::ChangePermission(bool makeReadOnly) {
    Edit* edit = GetEdit(m_popupTab);
    if (edit == nullptr) return;
    FrameServices* services = GetFrameServices();
    // Without frame services nothing can be changed, which counts as a failure and leads to the
    // same message.
    const bool ok = services != nullptr && services->SetFileWritable(edit->GetFileName().GetFullPath(), makeReadOnly);
    // Set again whatever the outcome, so that the tab's picture comes from the editor's present
    // state and not from what was asked for.
    SetPageBitmap(std::size_t(m_popupTab), edit->GetTabBitmap());
    if (!ok)
        wxMessageBox(_("Failed to change file permissions!"), _("File access error"), wxOK | wxICON_WARNING, this);
}

void EditorNotebook::OnSetReadOnly(wxCommandEvent&) { ChangePermission(true); }

void EditorNotebook::OnMakeWritable(wxCommandEvent&) { ChangePermission(false); }

void EditorNotebook::OnSortTabs(wxCommandEvent&) {
    // Kept as a window pointer, because the indexes lose their meaning once the pages are taken
    // out.
    wxWindow* current = GetSelection() != wxNOT_FOUND ? GetPage(std::size_t(GetSelection())) : nullptr;
    std::vector<Edit*> pages;
    while (GetPageCount() > 0) {
        pages.push_back(GetEdit(0));
        // RemovePage takes the page out of the notebook without destroying its window, so the
        // collected editors stay alive to be added again; DeletePage would destroy them.
        RemovePage(0);
    }
    // Compares names without folder and extension, by character code: "Zeta" comes before "alpha".
    // Files such as a.cpp and a.hpp count as equal, and the stable sort keeps them in the order
    // they had.
    std::stable_sort(pages.begin(), pages.end(), [](const Edit* a, const Edit* b) {
        return a->GetFileName().GetName().ToStdWstring() < b->GetFileName().GetName().ToStdWstring();
    });
    for (Edit* edit : pages) {
        AddPage(edit, wxString(), edit == current, edit->GetTabBitmap());
        SetPageText(GetPageCount() - 1, edit->GetTabTitle());
    }
}

// ---- other handlers ------------------------------------------------------------------

void EditorNotebook::OnPageClose(wxAuiNotebookEvent& event) {
    ClosePage(event.GetSelection(), nullptr);
    // Vetoed in each case: ClosePage has either deleted the page already or left it open on
    // purpose, and the notebook's own closing would then act on a page that is gone or should
    // stay.
    event.Veto();
}

void EditorNotebook::OnPageChanged(wxAuiNotebookEvent& event) {
    PostRefreshCommands();
    if (Edit* edit = GetCurrentEdit()) edit->SetSearchHit(false);
    event.Skip();
}

// Applies the zoom step to the first editor; the zoom event this raises brings OnEditorZoom to
// carry the level to the others. Returns false when the level didn't change, as at the end of the
// zoom range, and true when there is no editor to ask.
bool EditorNotebook::Zoom(void (wxStyledTextCtrl::*zoom)()) {
    Edit* first = GetEdit(0);
    if (first == nullptr) return true;
    const int before = first->GetZoom();
    (first->*zoom)();
    return first->GetZoom() != before;
}

void EditorNotebook::OnEditorZoom(wxStyledTextEvent& event) {
    // Setting the zoom of the other editors raises the same event again for each of them. The flag
    // makes those nested calls return at once, so the level is spread and written to the settings
    // once per change.
    if (m_inZoom) return;
    m_inZoom = true;
    auto* source = dynamic_cast<wxStyledTextCtrl*>(event.GetEventObject());
    if (source != nullptr) {
        const int level = source->GetZoom();
        for (std::size_t i = 0; i < GetPageCount(); ++i) {
            Edit* edit = GetEdit(int(i));
            if (edit != nullptr && edit != source && edit->GetZoom() != level) edit->SetZoom(level);
        }
        WriteConfigLong(SettingsKey::EditorZoom, level);
    }
    m_inZoom = false;
}

void EditorNotebook::GoToLine() {
    Edit* edit = GetCurrentEdit();
    if (edit == nullptr) return;
    // Lines count from 0 in the editor and from 1 in the dialog.
    wxString number = wxString::Format("%d", edit->GetCurrentLine() + 1);
    EditGoto dialog(edit, &number);
    if (dialog.ShowModal() != wxID_OK) return;
    long value = 0;
    // Conversion fails for an empty field, which leaves the caret where it is, and for a number
    // too big for a long.
    if (!number.ToLong(&value)) {
        // Digits only, so too many of them: past the end.
        if (number.empty()) return;
        value = edit->GetLineCount();
    }
    const int line = value < 1 ? 0 : int(std::min<long>(value - 1, edit->GetLineCount() - 1));
    edit->GotoLine(line);
    edit->SetFocus();
}

// ---- frame services --------------------------------------------------------------------

int EditorNotebook::SourceTabWidth() const {
    // Gives 0 when there are no frame services or no project is open; the project is checked
    // before the width is asked for. OpenFileEditor passes the result to LoadFile.
    FrameServices* services = GetFrameServices();
    if (services == nullptr || !services->GetProjectManager().isProjectOpen()) return 0;
    return services->GetSourceTabWidth();
}
