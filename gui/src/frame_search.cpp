// The main window's search commands: they open the editor notebook's Search
// and Replace dialog on one of its pages, or repeat the last search.
#include "gui/EditorNotebook.hpp"
#include "gui/QzGuiFrame.hpp"

namespace {

void ShowSearchPage(EditorNotebook* notebook, int page) {
    if (notebook != nullptr) notebook->ShowSearchDialog(page);
}

}  // namespace

void QzGuiFrame::OnEditFind(wxCommandEvent&) { ShowSearchPage(m_editorNotebook, 0); }

void QzGuiFrame::OnEditReplace(wxCommandEvent&) { ShowSearchPage(m_editorNotebook, 1); }

void QzGuiFrame::OnEditFindInFiles(wxCommandEvent&) { ShowSearchPage(m_editorNotebook, 2); }

void QzGuiFrame::OnEditReplaceInFiles(wxCommandEvent&) { ShowSearchPage(m_editorNotebook, 3); }

void QzGuiFrame::OnEditFindAgain(wxCommandEvent&) { ShowSearchPage(m_editorNotebook, 4); }
