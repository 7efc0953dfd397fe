// The editor notebook's search commands: the Search and Replace dialog, find
// next in files and the results pane.  Until the dialog is there these
// commands do nothing.
#include "gui/EditorNotebook.hpp"

#include "editor/Edit.hpp"

void EditorNotebook::ShowSearchDialog(int) {}

void EditorNotebook::ShowSearchDialogWindow() {}

void EditorNotebook::ShowSearchResultsPane() {}

void EditorNotebook::ResetFindNextPosition() {
    m_findNext.pageIndex = -1;
    m_findNext.fileIndex = -1;
}

void EditorNotebook::UpdateReplaceButtons() {}

void EditorNotebook::FindDefinitions(const wxString&) {}

void EditorNotebook::FindReferences(const wxString&) {}

void EditorNotebook::OpenHeader(const wxString&, const wxString&) {}

void EditorNotebook::OnSearchDialogButton(wxCommandEvent& event) { m_lastSearchCommand = event.GetId(); }

void EditorNotebook::OnProjectFilesChanged(wxCommandEvent& event) {
    ResetFindNextPosition();
    event.Skip();
}
