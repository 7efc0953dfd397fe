// The search results pane and the searches it shows.
#include "gui/SearchResults.hpp"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "dialogs/EditSearchRepNotebook.hpp"
#include "gui/QzGuiApp.hpp"
#include "gui_base/UiSeams.hpp"

// The tree keeps one top-level node for each search under its hidden root, with file nodes below
// it and match nodes below those. A search object is the item data of its own node, so the tree
// owns it and deleting the node destroys it. NewSearch adds the node, AddFileNode and then AddHit
// fill it, and Finish gives it its title. While the notebook's m_runningSearch is set, activating
// an item and the menu commands do nothing.
wxBEGIN_EVENT_TABLE(EditorSearchHistory, wxTreeCtrl)
    EVT_TREE_ITEM_ACTIVATED(wxID_ANY, EditorSearchHistory::OnItemActivated)
    EVT_TREE_ITEM_MENU(wxID_ANY, EditorSearchHistory::OnItemMenu)
wxEND_EVENT_TABLE()

namespace {

// These are indexes into the image list the tree takes from the application, so their values must
// match the order of its images.
enum { IconSearch = 0, IconFile = 1, IconMatch = 2 };

}  // namespace

// ---- one search -------------------------------------------------------------------------

EditorSearchResults::EditorSearchResults(EditorNotebook* notebook, EditorSearchHistory* tree,
                                         const wxString& text, int domain, int flags, SearchType type)
    : m_tree(tree), m_text(text), m_domain(domain), m_flags(flags), m_searchType(type) {
    if (notebook != nullptr) m_trackingId = notebook->StartLineTracking();
}

// Runs when the tree deletes the search's node. Clearing m_runningSearch keeps the notebook from
// pointing at a destroyed search.
EditorSearchResults::~EditorSearchResults() {
    EditorNotebook* notebook = m_tree->GetNotebook();
    if (notebook == nullptr) return;
    if (notebook->m_runningSearch == this) notebook->m_runningSearch = nullptr;
    if (m_trackingId >= 0) notebook->EndLineTracking(m_trackingId);
}

void EditorSearchResults::AddFileNode(const wxString& fileName) {
    m_fileNode = m_tree->AppendItem(GetId(), wxFileName(fileName).GetFullName(), IconFile, IconFile);
    ++m_fileCount;
    m_lastLine = -1;
}

void EditorSearchResults::AddHit(const EditorSearchHit& hit, const wxString& lineText) {
    ++m_matchCount;
    // The hit is counted before this test, so three hits in a row on one line add 3 to the count
    // but only one node. Only the previous hit's line is compared, so the hits of a file must come
    // in line order.
    if (hit.line == m_lastLine || !m_fileNode.IsOk()) return;
    m_lastLine = hit.line;
    m_tree->AppendItem(m_fileNode, m_tree->MatchNodeText(hit.line, lineText), IconMatch, IconMatch,
                       new SearchResultTreeItem(hit, lineText));
}

void EditorSearchResults::ShowProgress() {
    m_lastProgress = std::chrono::steady_clock::now();
    m_tree->SetFocus();
    m_tree->Refresh();
    m_tree->Update();
    // Lets pending events through in the middle of a search, with user input to the windows
    // disabled. The true makes a nested call return quietly.
    wxSafeYield(nullptr, true);
}

// Cheap enough to call often from a loop: ShowProgress restarts the clock, so the tree is redrawn
// at most once per interval.
void EditorSearchResults::KeepProgressShown() {
    if (std::chrono::steady_clock::now() - m_lastProgress >= kProgressInterval) ShowProgress();
}

void EditorSearchResults::Finish(bool abandoned) {
    wxString title;
    if (abandoned) {
        title = "Abandoned search.";
    } else {
        const char* prefix = m_searchType == SearchType_definitions  ? "definitions of "
                             : m_searchType == SearchType_references ? "references to "
                                                                     : "";
        title.Printf("Search results for %s'%s': %d matches found in %d files", prefix, m_text, m_matchCount,
                     m_fileCount);
    }
    const wxTreeItemId node = GetId();
    // Frozen, the tree lays itself out once, not once per node it opens.
    m_tree->Freeze();
    m_tree->SetItemText(node, title);
    // Collapsing has to come first, as it would also close the nodes opened by the next call.
    m_tree->CollapseAll();
    m_tree->ExpandAllChildren(node);
    m_tree->SelectItem(node);
    m_tree->Thaw();
    ShowProgress();
}

// Empties the search for another run but keeps its node, its place in the tree and its tracking
// id.
void EditorSearchResults::Reset() {
    m_tree->DeleteChildren(GetId());
    if (EditorNotebook* notebook = m_tree->GetNotebook()) notebook->ClearTrackedLines(m_trackingId);
    m_fileCount = 0;
    m_matchCount = 0;
    m_lastLine = -1;
    // The old file node has just been deleted. With no valid node here, AddHit adds nothing to the
    // tree until AddFileNode is called.
    m_fileNode = wxTreeItemId();
    ShowProgress();
}

// ---- the tree -------------------------------------------------------------------------------

EditorSearchHistory::EditorSearchHistory(EditorNotebook* notebook, wxWindowID id)
    : wxTreeCtrl(notebook, id, wxDefaultPosition, wxSize(400, 250),
                 wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_HIDE_ROOT, wxDefaultValidator, "treeCtrl"),
      m_notebook(notebook) {
    m_root = AddRoot("Search Results");
    if (wxTheApp != nullptr) {
        if (QzGuiApp* app = dynamic_cast<QzGuiApp*>(wxTheApp)) {
            if (wxImageList* images = app->GetImageList()) SetImageList(images);
        }
    }
}

EditorSearchHistory::~EditorSearchHistory() {
    // The searches give their tracking ids back while this is still a tree.
    DeleteAllItems();
}

EditorSearchResults* EditorSearchHistory::NewSearch(const wxString& text, int domain, int flags,
                                                    EditorSearchResults::SearchType type) {
    auto* search = new EditorSearchResults(m_notebook.get(), this, text, domain, flags, type);
    Freeze();
    CollapseAll();
    Thaw();
    // From here the tree owns the search, and its GetId() is valid. The newest search comes first.
    const wxTreeItemId node = PrependItem(m_root, "Searching...", IconSearch, IconSearch, search);
    SelectItem(node);
    return search;
}

// Pads the number on the left so that numbers line up at their right edge in a proportional font.
// With "99999" 40 pixels wide, a number of 8 and a fill space of 5, the spare 32 pixels take 32 /
// 5 = 6 spaces.
wxString EditorSearchHistory::MatchNodeText(int line, const wxString& lineText) {
    if (!m_widthsMeasured) {
        m_widthsMeasured = true;
        m_fullWidth = GetTextExtent("99999").GetWidth();
        m_fillWidth = GetTextExtent(wxString(wxUniChar(0x2006))).GetWidth();
    }
    const wxString number = wxString::Format("%d", line + 1);
    // Each number is measured once: a search's files share most of them.
    auto measured = m_numberWidths.find(line);
    if (measured == m_numberWidths.end()) {
        if (m_numberWidths.size() >= 100000) m_numberWidths.clear();
        measured = m_numberWidths.emplace(line, GetTextExtent(number).GetWidth()).first;
    }
    const int spare = m_fullWidth - measured->second;
    // No fill where the space has no width or the number is the wider.
    const int count = (m_fillWidth > 0 && spare > 0) ? spare / m_fillWidth : 0;
    wxString text(wxUniChar(0x2006), static_cast<size_t>(count));
    text << number << "  " << wxString(lineText).Trim(true).Trim(false);
    return text;
}

// Returns null for file and match nodes, whose parent is not the root.
EditorSearchResults* EditorSearchHistory::GetSearch(const wxTreeItemId& item) const {
    if (!item.IsOk() || GetItemParent(item) != m_root) return nullptr;
    return dynamic_cast<EditorSearchResults*>(GetItemData(item));
}

void EditorSearchHistory::OnItemActivated(wxTreeEvent&) {
    // The work is queued so that the tree does not also expand or collapse
    // the item; the event is consumed.
    CallAfter(&EditorSearchHistory::ActivateSelection);
}

void EditorSearchHistory::ActivateSelection() {
    EditorNotebook* notebook = m_notebook.get();
    // Progress updates handle events during a search, so a queued activation can arrive while one
    // is running.
    if (notebook == nullptr || notebook->m_runningSearch != nullptr) return;  // a search runs
    wxTreeItemId item = GetSelection();
    if (!item.IsOk()) return;
    if (EditorSearchResults* search = GetSearch(item)) {
        const wxString text = search->GetText();
        switch (search->GetSearchType()) {
        case EditorSearchResults::SearchType_definitions:
            notebook->FindDefinitions(text);
            break;
        case EditorSearchResults::SearchType_references:
            notebook->FindReferences(text);
            break;
        case EditorSearchResults::SearchType_normal:
            if (EditSearchRepNotebook* dialog = notebook->EnsureSearchDialog()) {
                dialog->StoreFindText(text);
                dialog->SetSearchDomain(search->GetDomain());
                dialog->SetSearchFlags(search->GetFlags());
                // ShowSearchDialogWindow does not refill a dialog that is already on screen, so
                // the stored values are put into its fields here.
                dialog->ShowValuesOnCurrentPage();
                notebook->ShowSearchDialogWindow();
            }
            return;  // the focus stays in the dialog's find field
        }
        if (m_notebook) m_notebook->SetFocus();
        return;
    }
    // A file node stands for its first match. One without children carries no match data, so
    // nothing is opened.
    if (ItemHasChildren(item)) {
        wxTreeItemIdValue cookie;
        item = GetFirstChild(item, cookie);
    }
    if (auto* match = dynamic_cast<SearchResultTreeItem*>(item.IsOk() ? GetItemData(item) : nullptr))
        notebook->OpenSearchHit(match->GetHit());
    if (m_notebook) m_notebook->SetFocus();
}

void EditorSearchHistory::OnItemMenu(wxTreeEvent& event) {
    // The menu works on the selected node, not on the event's item.
    if (GetSearch(GetSelection()) == nullptr) return;
    wxMenu menu;
    menu.Append(ID_DELETE, "Delete", wxString());
    menu.Append(ID_CLEAR_ALL, "Clear all", wxString());
    menu.Append(ID_REDO, "Redo this search", wxString());
    const int chosen = qzgui::GetPopupMenuSelection(*this, menu, event.GetPoint());
    if (chosen != wxID_NONE) DoMenuCommand(chosen);
}

void EditorSearchHistory::DoMenuCommand(int id) {
    EditorNotebook* notebook = m_notebook.get();
    if (notebook != nullptr && notebook->m_runningSearch != nullptr) return;  // a search runs
    const wxTreeItemId item = GetSelection();
    EditorSearchResults* search = GetSearch(item);
    if (search == nullptr) return;
    switch (id) {
    case ID_DELETE:
        // This destroys the object behind `search`, which must not be used afterwards.
        Delete(item);
        break;
    case ID_CLEAR_ALL:
        DeleteChildren(m_root);
        break;
    case ID_REDO:
        if (notebook == nullptr) break;
        // Reset comes first so that the new run counts from zero. Without a notebook the old
        // results stay.
        search->Reset();
        notebook->DoFindAllInFiles(search);
        break;
    default:
        break;
    }
}
