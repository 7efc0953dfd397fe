// The content of the "Search and Replace" dialog: a notebook of four pages,
// "Find", "Replace", "Find in files" and "Replace in files", that keeps the
// texts (with their histories) and options all pages show, keeps the pages in
// step when the user switches, chooses the default button and turns the
// options into the editing engine's search flags.  It searches nothing: its
// buttons' click events rise to the dialog's parent, which reads the texts and
// options from here.  Controls share identifiers across pages; each page has
// its own, found by looking inside the page.
#pragma once

#include <wx/arrstr.h>
#include <wx/notebook.h>

class wxDialog;
class wxSizer;

enum {
    ID_SEARCH_LABEL = 10000,
    ID_SEARCH_FIND_TEXT = 10188,
    ID_SEARCH_MATCH_CASE = 10189,
    ID_SEARCH_REGEXP = 10190,
    ID_SEARCH_BACKWARDS = 10191,
    ID_SEARCH_WHERE = 10192,
    ID_SEARCH_FIND_NEXT = 10193,
    ID_SEARCH_REPLACE_TEXT = 10194,
    ID_SEARCH_REPLACE = 10195,
    ID_SEARCH_REPLACE_ALL = 10196,
    ID_SEARCH_DOMAIN = 10197,
    ID_SEARCH_FIND_NEXT_IN_FILES = 10198,
    ID_SEARCH_LIST_ALL = 10199,
    ID_SEARCH_NOTEBOOK = 10200,
};

class EditSearchRepNotebook : public wxNotebook {
public:
    enum { PageFind = 0, PageReplace = 1, PageFindInFiles = 2, PageReplaceInFiles = 3 };
    // Length of a history list after recording: the current text twice, then
    // at most 18 earlier texts.
    static constexpr size_t kHistoryLength = 20;

    EditSearchRepNotebook(wxWindow* parent, wxWindowID id = ID_SEARCH_NOTEBOOK,
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                          long style = 0);
    ~EditSearchRepNotebook() override;

    // Fills `dialog` with a new notebook and its four pages in a vertical box
    // sizer that becomes the dialog's sizer; returns the notebook.
    static EditSearchRepNotebook* CreateInDialog(wxDialog* dialog);

    void SetupValidators();
    void UpdateDefaultButton();
    void EnableReplaceButtons(bool enable);
    void FocusFindText();
    void SetFindText(const wxString& text);
    void StoreFindText(const wxString& text);
    wxString GetFindText() const;
    wxString GetReplaceText() const;
    void RememberSearch(bool withReplace);
    int GetSearchFlags() const;
    void SetSearchFlags(int flags);
    bool IsBackwards() const { return m_backwards; }
    int GetSearchDomain() const { return m_searchDomain; }
    void SetSearchDomain(int domain) { m_searchDomain = domain; }
    // Makes the shown page show the member values.
    void ShowValuesOnCurrentPage();

    // For tests and callers that look at the history lists.
    const wxArrayString& GetFindHistory() const { return m_findHistory; }
    const wxArrayString& GetReplaceHistory() const { return m_replaceHistory; }

    // A control of a page by identifier (null when the page has none).
    wxWindow* FindOnPage(size_t page, int id) const;

private:
    void AddPages();
    void OnPageChanging(wxBookCtrlEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnTextEnter(wxCommandEvent& event);

    wxArrayString m_findHistory;
    wxArrayString m_replaceHistory;
    bool m_matchCase = false;
    bool m_backwards = false;
    bool m_regularExpression = false;
    int m_wordMatch = 0;
    int m_searchDomain = 0;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(EditSearchRepNotebook);
    wxDECLARE_EVENT_TABLE();

public:
    EditSearchRepNotebook() = default;  // for the dynamic class information
};

// Records the text at element 0 of `list` in its history (element 1 on): a
// copy goes to position 1, later copies of it go, and the list is cut to
// kHistoryLength elements.
void RecordInHistory(wxArrayString& list);
