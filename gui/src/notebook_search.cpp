// The editor notebook's search commands: the Search and Replace dialog, its
// buttons, find and replace in the current editor and the find-next walk
// through the open files or the project's files.
#include <algorithm>

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "dialogs/EditSearchRepNotebook.hpp"
#include "editor/Edit.hpp"
#include "editor/EditSearch.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/CommandTables.hpp"
#include "gui_base/FrameServices.hpp"

using qzgui::Edit;

namespace {

// Gives the keyboard back, at the end of a scope, to the window that had the
// focus at its start (when that window is still there and shown), whatever
// happened meanwhile: selecting a tab or focusing an editor makes the main
// window the active one (the toolkit does it later, so the dialog is asked
// for again after it), and a button switched off loses the focus.
class FocusKeeper {
public:
    FocusKeeper() : m_window(wxWindow::FindFocus()) {}
    ~FocusKeeper() {
        if (!m_window) return;
        wxWindow* top = wxGetTopLevelParent(m_window.get());
        if (top == nullptr || !top->IsShown()) return;
        top->Raise();
        m_window->SetFocus();
    }
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

private:
    wxWeakRef<wxWindow> m_window;
};

// The keyboard is on a control of `dialog` that takes typing or a press (a
// text field, a button, a check box), not on the notebook's tabs.
bool keyboardOnAControlOf(const wxWindow& dialog, const EditSearchRepNotebook& book) {
    wxWindow* focus = wxWindow::FindFocus();
    return focus != nullptr && focus != &book && focus != &dialog && wxGetTopLevelParent(focus) == &dialog;
}

// The button that finds the next hit on the shown page of `book`.
int findNextButtonOf(const EditSearchRepNotebook& book) {
    const int page = book.GetSelection();
    return page == EditSearchRepNotebook::PageFindInFiles || page == EditSearchRepNotebook::PageReplaceInFiles
               ? ID_SEARCH_FIND_NEXT_IN_FILES
               : ID_SEARCH_FIND_NEXT;
}

// The key of `event`, pressed in the dialog, is the main window's key for
// Find/Replace again.
bool isFindAgainKey(wxWindow& notebook, const wxKeyEvent& event) {
    auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(&notebook));
    wxMenuBar* bar = frame != nullptr ? frame->GetMenuBar() : nullptr;
    wxMenuItem* item = bar != nullptr ? FindMenuAccelerator(*bar, event) : nullptr;
    return item != nullptr && item->GetId() == IdFindAgain && item->IsEnabled();
}

}  // namespace

EditSearchRepNotebook* EditorNotebook::GetSearchNotebook() const {
    if (m_searchDialog == nullptr) return nullptr;
    return dynamic_cast<EditSearchRepNotebook*>(m_searchDialog->FindWindow(ID_SEARCH_NOTEBOOK));
}

EditSearchRepNotebook* EditorNotebook::EnsureSearchDialog() {
    if (m_searchDialog != nullptr) return GetSearchNotebook();
    wxDialog* dialog = new wxDialog(this, wxID_ANY, "Search and Replace", wxDefaultPosition, wxDefaultSize,
                                    wxDEFAULT_DIALOG_STYLE, "dialog");
    m_searchDialog = dialog;
    EditSearchRepNotebook* book = EditSearchRepNotebook::CreateInDialog(dialog);
    // The buttons' clicks rise to this notebook.
    dialog->SetExtraStyle(dialog->GetExtraStyle() & ~wxWS_EX_BLOCK_EVENTS);
    book->SetupValidators();
    book->UpdateDefaultButton();
    book->EnableReplaceButtons(false);
    if (wxWindow* top = GetParent()) {
        const wxRect area = top->GetRect();
        // Near the frame's right edge, but whole on the display even where
        // the dialog is wider than the frame (a large text scale).
        const int number = wxDisplay::GetFromWindow(top);
        const wxRect screen = wxDisplay(number == wxNOT_FOUND ? 0u : unsigned(number)).GetClientArea();
        const wxSize size = dialog->GetSize();
        const int x = area.x + area.width - size.GetWidth() - 30;
        const int y = area.y + 70;
        dialog->Move(std::max(screen.x, std::min(x, screen.GetRight() + 1 - size.GetWidth())),
                     std::max(screen.y, std::min(y, screen.GetBottom() + 1 - size.GetHeight())));
    }
    // Escape hides the dialog; Find/Replace again's key searches here too,
    // for what the shown page's find field holds (the last search again, or
    // the page's Find next before any), the keyboard staying where it is.
    // Every other key is the dialog's.
    dialog->Bind(wxEVT_CHAR_HOOK, [this, dialog](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) {
            dialog->Hide();
        } else if (isFindAgainKey(*this, event)) {
            EditSearchRepNotebook* shown = GetSearchNotebook();
            if (m_lastSearchCommand == -1 && shown != nullptr) {
                wxCommandEvent next(wxEVT_BUTTON, findNextButtonOf(*shown));
                OnSearchDialogButton(next);
            } else {
                ShowSearchDialog(4);
            }
        } else {
            event.Skip();
        }
    });
    // The dialog is activated when the user asks for it (a click on its
    // frame or in it, Alt+Tab, the window manager's own list) or opens it:
    // it then has the keyboard in its find field, unless the keyboard is
    // back on a control of its own (where the user left it).  A click on a
    // control takes the keyboard there after this.
    dialog->Bind(wxEVT_ACTIVATE, [this, dialog](wxActivateEvent& event) {
        event.Skip();
        if (!event.GetActive()) return;
        EditSearchRepNotebook* shown = GetSearchNotebook();
        if (shown != nullptr && !keyboardOnAControlOf(*dialog, *shown)) shown->FocusFindText();
    });
    // Closing only hides it (its texts and options are kept).
    dialog->Bind(wxEVT_CLOSE_WINDOW, [dialog](wxCloseEvent& event) {
        if (event.CanVeto()) {
            event.Veto();
            dialog->Hide();
        } else {
            event.Skip();
        }
    });
    return book;
}

void EditorNotebook::ShowSearchDialog(int page) {
    Edit* edit = GetCurrentEdit();
    if (edit == nullptr && page != 2 && page != 3) return;
    EditSearchRepNotebook* book = EnsureSearchDialog();
    if (book == nullptr) return;
    if (page == 4) {
        // Nothing to repeat yet: the dialog, to search.
        if (m_lastSearchCommand == -1) {
            ShowSearchDialogWindow();
            return;
        }
        // The last search again, the dialog left as it is (shown or hidden,
        // active or not) and the keyboard where it is: a hit shown in the
        // editor is selected there.
        wxCommandEvent again(wxEVT_BUTTON, m_lastSearchCommand);
        OnSearchDialogButton(again);
        return;
    }
    if (page < 0 || page > 3) return;
    book->SetSelection(static_cast<size_t>(page));
    book->SetFindText(edit != nullptr ? qzgui::SearchStartText(*edit) : wxString());
    ShowSearchDialogWindow();
}

void EditorNotebook::ShowSearchDialogWindow() {
    EditSearchRepNotebook* book = GetSearchNotebook();
    if (book == nullptr) return;
    // Showing the dialog puts the texts and options it keeps into its
    // fields: a dialog shown already keeps what they hold now.
    if (!m_searchDialog->IsShown()) m_searchDialog->Show();
    m_searchDialog->Raise();
    book->FocusFindText();
}

void EditorNotebook::ResetFindNextPosition() {
    m_findNext.pageIndex = -1;
    m_findNext.fileIndex = -1;
}

void EditorNotebook::UpdateReplaceButtons() {
    EditSearchRepNotebook* book = GetSearchNotebook();
    Edit* edit = GetCurrentEdit();
    if (book != nullptr && edit != nullptr) book->EnableReplaceButtons(edit->HasSearchHit());
}

void EditorNotebook::OnSearchDialogButton(wxCommandEvent& event) {
    EditSearchRepNotebook* book = GetSearchNotebook();
    if (book == nullptr) return;
    m_lastSearchCommand = event.GetId();
    book->RememberSearch(false);
    const wxString text = book->GetFindText();
    if (text.empty()) {
        FocusCurrentEdit();
        return;
    }
    switch (event.GetId()) {
    case ID_SEARCH_FIND_NEXT:
        FindInCurrent(book, text);
        break;
    case ID_SEARCH_REPLACE:
        ReplaceInCurrent(book);
        break;
    case ID_SEARCH_REPLACE_ALL:
        ReplaceAllInCurrent(book);
        break;
    case ID_SEARCH_FIND_NEXT_IN_FILES:
        DoFindNextInFiles(book, text);
        break;
    case ID_SEARCH_LIST_ALL:
        ListAllInFiles(book, text);
        break;
    default:
        break;
    }
}

void EditorNotebook::FindInCurrent(EditSearchRepNotebook* dialog, const wxString& text) {
    dialog->SetFindText(text);
    const int flags = dialog->GetSearchFlags();
    Edit* edit = GetCurrentEdit();
    if (edit == nullptr) return;
    if (qzgui::FindFromCaret(*edit, text, flags, dialog->IsBackwards())) {
        edit->ShowSearchHit();
        return;
    }
    edit->SetSearchHit(false);
    wxMessageBox("The text was not found.", "Message", wxOK | wxCENTRE);
}

void EditorNotebook::ReplaceInCurrent(EditSearchRepNotebook* dialog) {
    Edit* edit = GetCurrentEdit();
    if (edit == nullptr) return;
    if (!edit->HasSearchHit()) {
        edit->SetFocus();
        return;
    }
    // The keyboard stays where it was in the dialog, as for Find, although
    // the Replace button goes off while the replacement removes the hit.
    const FocusKeeper focus;
    dialog->RememberSearch(true);
    if (qzgui::ReplaceSelectionAndFindNext(*edit, dialog->GetFindText(), dialog->GetReplaceText(),
                                           dialog->GetSearchFlags()))
        edit->ShowSearchHit();
    else
        edit->SetSearchHit(false);
}

void EditorNotebook::ReplaceAllInCurrent(EditSearchRepNotebook* dialog) {
    Edit* edit = GetCurrentEdit();
    if (edit == nullptr) return;
    if (edit->HasSearchHit()) {
        dialog->RememberSearch(true);
        qzgui::ReplaceAll(*edit, dialog->GetFindText(), dialog->GetReplaceText(), dialog->GetSearchFlags());
        edit->SetSearchHit(false);
    }
    edit->SetFocus();
}

bool EditorNotebook::ShowFindNextHit(int page) {
    Edit* edit = GetEdit(page);
    if (edit == nullptr) return false;
    int position = m_findNext.position;
    if (!qzgui::FindInTarget(*edit, position, m_findNext.text, m_findNext.flags)) return false;
    const int next = qzgui::PositionAfterTarget(*edit);
    const int start = edit->GetTargetStart();
    const int end = edit->GetTargetEnd();
    // Bringing the tab to the front clears marks and may search nothing, but
    // must not lose the walk.
    const FindNextState walk = m_findNext;
    if (GetSelection() != page) SetSelection(static_cast<size_t>(page));
    m_findNext = walk;
    edit->SetTargetRange(start, end);
    edit->ShowSearchHit();
    m_findNext.position = next;
    return true;
}

void EditorNotebook::DoFindNextInFiles(EditSearchRepNotebook* dialog, const wxString& text) {
    // Opening a file and bringing its tab to the front take the keyboard to
    // the main window; it goes back to the dialog, as for Find.
    const FocusKeeper focus;
    FindNextState& walk = m_findNext;
    const int domain = dialog->GetSearchDomain();
    const int flags = dialog->GetSearchFlags();
    if (text != walk.text || domain != walk.domain || flags != walk.flags) {
        walk.text = text;
        walk.domain = domain;
        walk.flags = flags;
        walk.pageIndex = -1;
        walk.fileIndex = -1;
        walk.position = 0;
        walk.files.clear();
    }
    if (domain == 0) {
        if (walk.pageIndex == -1) {
            walk.pageIndex = 0;
            walk.position = 0;
        }
        while (walk.pageIndex < static_cast<int>(GetPageCount())) {
            if (ShowFindNextHit(walk.pageIndex)) return;
            ++walk.pageIndex;
            walk.position = 0;
        }
    } else if (domain == 1 || domain == 2) {
        if (walk.fileIndex == -1) {
            walk.fileIndex = 0;
            walk.position = 0;
            walk.files.clear();
            if (FrameServices* services = GetFrameServices())
                for (const wxString& name : services->GetProjectFileNames()) walk.files.push_back(name);
            if (domain == 2)
                for (const wxString& name : CollectImportedFiles()) walk.files.push_back(name);
        }
        while (walk.fileIndex < static_cast<int>(walk.files.size())) {
            const wxString path = walk.files[static_cast<size_t>(walk.fileIndex)];
            int page = FindPageByFileName(path);
            if (page < 0 && FileHoldsText(path, walk.text, walk.flags)) {
                // Opened through the notebook's own page-adding path (which
                // starts every tracking id); loading it does not end the walk.
                const FindNextState kept = walk;
                const bool opened = OpenFile(path, true);
                walk = kept;
                walk.position = 0;
                page = opened ? FindPageByFileName(path) : -1;
            }
            if (page >= 0 && ShowFindNextHit(page)) return;
            ++walk.fileIndex;
            walk.position = 0;
        }
    }
    walk.pageIndex = -1;
    walk.fileIndex = -1;
    wxLogMessage("No more matches.");
}

bool EditorNotebook::FileHoldsText(const wxString& path, const wxString& text, int flags) {
    // A hidden editor without modification notices: loading it tells no one.
    Edit* probe = new Edit(this);
    probe->Hide();
    probe->SetModEventMask(0);
    probe->KeepStylesAcrossLoads(true);
    int position = 0;
    const bool found = probe->LoadFile(path, SourceTabWidth()) && qzgui::FindInTarget(*probe, position, text, flags);
    probe->Destroy();
    return found;
}

void EditorNotebook::OnProjectFilesChanged(wxCommandEvent& event) {
    ResetFindNextPosition();
    event.Skip();
}
