// The search results pane: every "List all", definitions and references
// search made since start-up, newest first, one node per search, under it one
// node per file with matches and under that one node per matching line.
// Activating a line opens the file at the match (mapped through the edits
// made since, under the search's tracking id); activating a file opens its
// first match; activating a definitions or references search runs it again,
// a plain search refills the Search and Replace dialog.
#pragma once

#include <chrono>
#include <unordered_map>

#include <wx/string.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

#include "gui/EditorNotebook.hpp"

class EditorSearchHistory;

// One match as shown: where it is, and the text of its line (tabs expanded).
class SearchResultTreeItem : public wxTreeItemData {
public:
    SearchResultTreeItem(const EditorSearchHit& hit, const wxString& lineText)
        : m_hit(hit), m_lineText(lineText) {}
    const EditorSearchHit& GetHit() const { return m_hit; }
    const wxString& GetLineText() const { return m_lineText; }

private:
    EditorSearchHit m_hit;
    wxString m_lineText;
};

// One search and its node.  It holds a line-tracking id of the notebook from
// construction to destruction.
class EditorSearchResults : public wxTreeItemData {
public:
    enum SearchType { SearchType_normal = 0, SearchType_definitions = 1, SearchType_references = 2 };

    EditorSearchResults(EditorNotebook* notebook, EditorSearchHistory* tree, const wxString& text, int domain,
                        int flags, SearchType type);
    ~EditorSearchResults() override;

    void AddFileNode(const wxString& fileName);
    // Counts the match; adds a node unless its line already has one.
    void AddHit(const EditorSearchHit& hit, const wxString& lineText);
    // Brings the tree up to date and lets pending events run, user input
    // blocked.
    void ShowProgress();
    // The same after each file of a search, when the last time was at least
    // kProgressInterval ago: the matches still grow before the user's eyes,
    // but a search over many small files is not held up by repainting.
    void KeepProgressShown();
    static constexpr std::chrono::milliseconds kProgressInterval{100};
    void Finish(bool abandoned);
    // Empties the node for a repeat of the search.
    void Reset();

    SearchType GetSearchType() const { return m_searchType; }
    const wxString& GetText() const { return m_text; }
    int GetDomain() const { return m_domain; }
    int GetFlags() const { return m_flags; }
    int GetTrackingId() const { return m_trackingId; }
    int GetFileCount() const { return m_fileCount; }
    int GetMatchCount() const { return m_matchCount; }
    EditorSearchHistory* GetTree() const { return m_tree; }

private:
    // The notebook is reached through the tree, which forgets it when the
    // notebook goes first.
    EditorSearchHistory* m_tree;
    int m_trackingId = -1;
    wxString m_text;
    int m_domain;
    int m_flags;
    SearchType m_searchType;
    int m_fileCount = 0;
    int m_matchCount = 0;
    int m_lastLine = -1;
    wxTreeItemId m_fileNode;
    // The first file of a search is shown at once.
    std::chrono::steady_clock::time_point m_lastProgress{};
};

class EditorSearchHistory : public wxTreeCtrl {
public:
    enum { ID_DELETE = 5038, ID_CLEAR_ALL = 5034, ID_REDO = 5143 };

    EditorSearchHistory(EditorNotebook* notebook, wxWindowID id);
    ~EditorSearchHistory() override;

    EditorSearchResults* NewSearch(const wxString& text, int domain, int flags,
                                   EditorSearchResults::SearchType type);
    // The text of a match node for a 0-based line and the line's text.
    wxString MatchNodeText(int line, const wxString& lineText);
    // The search of a search node, else null.
    EditorSearchResults* GetSearch(const wxTreeItemId& item) const;
    // Handles the activation of the selected item (the queued part).
    void ActivateSelection();
    // The context menu's work on the selected item.
    void DoMenuCommand(int id);
    // Null once the notebook is gone (at exit it may go first).
    EditorNotebook* GetNotebook() const { return m_notebook.get(); }
    void ForgetNotebook() { m_notebook = nullptr; }

    void OnItemActivated(wxTreeEvent& event);
    void OnItemMenu(wxTreeEvent& event);

    wxTreeItemId m_root;

private:
    wxWeakRef<EditorNotebook> m_notebook;
    bool m_widthsMeasured = false;
    int m_fullWidth = 0;   // "99999"
    int m_fillWidth = 0;   // one U+2006
    std::unordered_map<int, int> m_numberWidths;  // 0-based line to the width of its number

    wxDECLARE_EVENT_TABLE();
};
