/*
 * Builds a notebook of find and replace pages from one table and holds the search state its pages
 * share. The constructor only creates the controls; SetupValidators must run afterwards to tie the
 * controls of the pages to the same members. From then on values travel page to member to page:
 * leaving a page stores its controls and reloads the others, and RememberSearch does the same
 * around the history update. The getters read the members and not the controls, so text typed
 * since the last transfer is not in their results.
 */
#include "dialogs/EditSearchRepNotebook.hpp"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/valgen.h>

#include "dialog_support.hpp"
#include "gui_base/FindReplaceTextValidator.hpp"

wxIMPLEMENT_DYNAMIC_CLASS(EditSearchRepNotebook, wxNotebook);

// The pages reuse the same control ids, so one entry per id catches Enter from the text fields of
// all pages; the events reach the notebook because command events travel up through the parents.
wxBEGIN_EVENT_TABLE(EditSearchRepNotebook, wxNotebook)
    EVT_NOTEBOOK_PAGE_CHANGING(wxID_ANY, EditSearchRepNotebook::OnPageChanging)
    EVT_NOTEBOOK_PAGE_CHANGED(wxID_ANY, EditSearchRepNotebook::OnPageChanged)
    EVT_TEXT_ENTER(ID_SEARCH_FIND_TEXT, EditSearchRepNotebook::OnTextEnter)
    EVT_TEXT_ENTER(ID_SEARCH_REPLACE_TEXT, EditSearchRepNotebook::OnTextEnter)
wxEND_EVENT_TABLE()

using qzgui::dialogs::GroupBoxSizer;
using qzgui::dialogs::KeepItemsWhole;

namespace {

const int kBorder = 5;

// Describes one page; the two flags choose the optional fields and buttons in BuildPage and
// combine freely.
struct PageSpec {
    const char* label;
    bool replace;   // "Replace by:"
    bool files;     // "In files:" and the file-page buttons
};

// The position in this table is the page number. SetupValidators and EnableReplaceButtons address
// pages by PageFind, PageReplace and PageReplaceInFiles, so the order here must agree with those
// constants.
const PageSpec kPages[] = {
    {"Find", false, false},
    {"Replace", true, false},
    {"Find in files", false, true},
    {"Replace in files", true, true},
};

void AddLabel(wxWindow* page, wxFlexGridSizer* grid, const wxString& text) {
    grid->Add(new wxStaticText(page, ID_SEARCH_LABEL, text), 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
}

// The text fields hand Enter (Return or the keypad's) to the notebook, which
// presses the page's default button.
wxComboBox* AddCombo(wxWindow* page, wxFlexGridSizer* grid, int id) {
    wxComboBox* combo = new wxComboBox(page, id, wxString(), wxDefaultPosition, wxSize(100, -1), 0,
                                       nullptr, wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    grid->Add(combo, 0, wxEXPAND | wxALL, kBorder);
    return combo;
}

// Creates the controls of one page as children of the page or of its static box. Ids are unique
// within a page but not across pages, which is why later lookups go through FindOnPage.
wxPanel* BuildPage(wxNotebook* book, const PageSpec& spec) {
    wxPanel* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    // The option controls sit inside a static box: validators must reach them.
    page->SetExtraStyle(page->GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

    wxFlexGridSizer* fields = new wxFlexGridSizer(2, 0, 0);
    fields->AddGrowableCol(1);
    AddLabel(page, fields, "Find what:");
    AddCombo(page, fields, ID_SEARCH_FIND_TEXT);
    if (spec.replace) {
        AddLabel(page, fields, "Replace by:");
        AddCombo(page, fields, ID_SEARCH_REPLACE_TEXT);
    }
    if (spec.files) {
        AddLabel(page, fields, "In files:");
        const wxString domains[] = {"All open files", "All files in project",
                                    "All files in project + imported/included files"};
        auto* domain = new wxChoice(page, ID_SEARCH_DOMAIN, wxDefaultPosition, wxSize(100, -1), 3, domains);
        KeepItemsWhole(domain);
        fields->Add(domain, 0, wxEXPAND | wxALL, kBorder);
    }
    top->Add(fields, 0, wxEXPAND);

    // Three columns: options, the "Where" choice and the buttons; spare width goes to the button
    // column.
    wxFlexGridSizer* lower = new wxFlexGridSizer(3, 0, 0);
    lower->AddGrowableCol(2);
    wxStaticBoxSizer* options = new GroupBoxSizer(wxVERTICAL, page, "Find options");
    wxStaticBox* box = options->GetStaticBox();
    options->Add(new wxCheckBox(box, ID_SEARCH_MATCH_CASE, "Match case"), 0, wxALL, kBorder);
    options->Add(new wxCheckBox(box, ID_SEARCH_REGEXP, "Regular exp"), 0, wxALL, kBorder);
    // Searching backwards is offered only on the pages without files, the same split by which
    // SetupValidators chooses between ID_SEARCH_BACKWARDS and ID_SEARCH_DOMAIN.
    if (!spec.files) options->Add(new wxCheckBox(box, ID_SEARCH_BACKWARDS, "Backwards"), 0, wxALL, kBorder);
    lower->Add(options, 0, wxALL, kBorder);

    // The order gives m_wordMatch its meaning: 0 is anywhere, 1 whole word, 2 start of word.
    // GetSearchFlags and SetSearchFlags depend on these numbers.
    const wxString where[] = {"Anywhere", "Whole word", "Start of word"};
    lower->Add(new wxRadioBox(page, ID_SEARCH_WHERE, "Where", wxDefaultPosition, wxDefaultSize, 3, where, 1,
                              wxRA_SPECIFY_COLS),
               0, wxALL, kBorder);

    wxBoxSizer* buttons = new wxBoxSizer(wxVERTICAL);
    auto button = [&](int id, const wxString& label) {
        buttons->Add(new wxButton(page, id, label), 0, wxEXPAND | wxALL, kBorder);
    };
    // Both kinds of page show the same label but use different ids, so a handler can tell a search
    // in files from one in the current text.
    button(spec.files ? ID_SEARCH_FIND_NEXT_IN_FILES : ID_SEARCH_FIND_NEXT, "Find next");
    // The replace flag is tested first, so the page with both flags gets the two replace buttons
    // and no "List all".
    if (spec.replace) {
        button(ID_SEARCH_REPLACE, "Replace, find next");
        button(ID_SEARCH_REPLACE_ALL, "Replace all");
    } else if (spec.files) {
        button(ID_SEARCH_LIST_ALL, "List all");
    }
    lower->Add(buttons, 0, wxALL, kBorder);
    top->Add(lower, 0, wxEXPAND);

    page->SetSizer(top);
    return page;
}

}  // namespace

// Entry 0 is the current text and the entries from 1 on are the past ones, so the current text is
// stored twice. For example b, a, b becomes b, b, a, b after the insertion and b, b, a once the
// older duplicate is gone. A second call with the same text leaves the list as it is. The length
// limit counts entry 0 too.
void RecordInHistory(wxArrayString& list) {
    if (list.empty()) return;
    // A copy is needed, as the insertion and removals below move the elements of the list.
    const wxString current = list[0];
    list.Insert(current, 1);
    // Starts behind the current text and its fresh copy. The index stays put after a removal,
    // because the next entry has moved into that place.
    for (size_t i = 2; i < list.size();) {
        if (list[i] == current)
            list.RemoveAt(i);
        else
            ++i;
    }
    while (list.size() > EditSearchRepNotebook::kHistoryLength) list.RemoveAt(EditSearchRepNotebook::kHistoryLength);
}

EditSearchRepNotebook::EditSearchRepNotebook(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                             const wxSize& size, long style)
    : wxNotebook(parent, id, pos, size, style, "notebook") {
    AddPages();
}

EditSearchRepNotebook::~EditSearchRepNotebook() = default;

void EditSearchRepNotebook::AddPages() {
    for (const PageSpec& spec : kPages) AddPage(BuildPage(this, spec), spec.label);
}

// The dialog becomes the parent of the notebook and takes over the sizer; SetSizeHints also makes
// the fitted size the dialog's minimum. Validators are not attached here, so the caller still has
// to call SetupValidators.
EditSearchRepNotebook* EditSearchRepNotebook::CreateInDialog(wxDialog* dialog) {
    EditSearchRepNotebook* book = new EditSearchRepNotebook(dialog);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(book, 0, wxEXPAND | wxALL, kBorder);
    dialog->SetSizer(sizer);
    sizer->SetSizeHints(dialog);
    return book;
}

// Searches below one page only, since a search from the notebook would stop at the first page with
// that id. Returns null for a page out of range and for a control the page lacks; callers use the
// latter to skip it.
wxWindow* EditSearchRepNotebook::FindOnPage(size_t page, int id) const {
    if (page >= GetPageCount()) return nullptr;
    return GetPage(page)->FindWindow(id);
}

// Gives each page its own validators on shared members. SetValidator keeps a clone, so temporaries
// can be passed, but the members they point to must outlive the controls.
void EditSearchRepNotebook::SetupValidators() {
    for (size_t page = 0; page < GetPageCount(); ++page) {
        auto give = [&](int id, const wxValidator& validator) {
            if (wxWindow* control = FindOnPage(page, id)) control->SetValidator(validator);
        };
        give(ID_SEARCH_FIND_TEXT, FindReplaceTextValidator(&m_findHistory));
        give(ID_SEARCH_MATCH_CASE, wxGenericValidator(&m_matchCase));
        give(ID_SEARCH_REGEXP, wxGenericValidator(&m_regularExpression));
        give(ID_SEARCH_WHERE, wxGenericValidator(&m_wordMatch));
        if (page == PageFind || page == PageReplace)
            give(ID_SEARCH_BACKWARDS, wxGenericValidator(&m_backwards));
        else
            give(ID_SEARCH_DOMAIN, wxGenericValidator(&m_searchDomain));
        if (page == PageReplace || page == PageReplaceInFiles)
            give(ID_SEARCH_REPLACE_TEXT, FindReplaceTextValidator(&m_replaceHistory));
    }
    // Loads all pages from the members, so values set before this call appear on each of them.
    for (size_t page = 0; page < GetPageCount(); ++page) GetPage(page)->TransferDataToWindow();
}

void EditSearchRepNotebook::UpdateDefaultButton() {
    const int page = GetSelection();
    wxCHECK_RET(page != wxNOT_FOUND, "No current page?");
    wxButton* button = nullptr;
    // The order decides where a page has two candidates: "Find in files" has both "List all" and
    // "Find next", and "List all" wins. "Replace in files" falls to the second id, the other two
    // pages to the third.
    for (int id : {ID_SEARCH_LIST_ALL, ID_SEARCH_FIND_NEXT_IN_FILES, ID_SEARCH_FIND_NEXT}) {
        button = dynamic_cast<wxButton*>(FindOnPage(static_cast<size_t>(page), id));
        if (button != nullptr) break;
    }
    wxCHECK_RET(button != nullptr, "Page with neither \"Find all\" nor \"Find\" button?");
    // Makes it the default of the toolkit's window too, not only the one
    // wxWidgets records: that is the button Enter presses.
    button->SetDefault();
}

// Turns Enter into a click on the default button that UpdateDefaultButton chose. A disabled button
// swallows the key, as it would ignore a click.
void EditSearchRepNotebook::OnTextEnter(wxCommandEvent&) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this));
    auto* button = top != nullptr ? dynamic_cast<wxButton*>(top->GetDefaultItem()) : nullptr;
    if (button == nullptr || !button->IsEnabled()) return;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Covers both replace pages, not just the visible one, so the state is right after a page change.
void EditSearchRepNotebook::EnableReplaceButtons(bool enable) {
    for (size_t page : {size_t(PageReplace), size_t(PageReplaceInFiles)}) {
        for (int id : {ID_SEARCH_REPLACE, ID_SEARCH_REPLACE_ALL}) {
            if (wxWindow* button = FindOnPage(page, id)) button->Enable(enable);
        }
    }
}

void EditSearchRepNotebook::FocusFindText() {
    const int page = GetSelection();
    if (page == wxNOT_FOUND) return;
    if (wxWindow* combo = FindOnPage(static_cast<size_t>(page), ID_SEARCH_FIND_TEXT)) combo->SetFocus();
}

// Refreshes the visible page only; the others catch up in OnPageChanging.
void EditSearchRepNotebook::ShowValuesOnCurrentPage() {
    if (wxWindow* page = GetCurrentPage()) page->TransferDataToWindow();
}

void EditSearchRepNotebook::SetFindText(const wxString& text) {
    StoreFindText(text);
    ShowValuesOnCurrentPage();
}

// Overwrites entry 0 without touching the past searches behind it; the text joins those only
// through RecordInHistory. The page keeps showing the old text, unlike with SetFindText.
void EditSearchRepNotebook::StoreFindText(const wxString& text) {
    if (m_findHistory.empty())
        m_findHistory.push_back(text);
    else
        m_findHistory[0] = text;
}

wxString EditSearchRepNotebook::GetFindText() const {
    return m_findHistory.empty() ? wxString() : m_findHistory[0];
}

wxString EditSearchRepNotebook::GetReplaceText() const {
    return m_replaceHistory.empty() ? wxString() : m_replaceHistory[0];
}

// The page is read first so that entry 0 holds what was typed, then recorded, then written back.
// Recording before the read would put the previous text into the history.
void EditSearchRepNotebook::RememberSearch(bool withReplace) {
    wxWindow* page = GetCurrentPage();
    if (page != nullptr) page->TransferDataFromWindow();
    RecordInHistory(m_findHistory);
    if (withReplace) RecordInHistory(m_replaceHistory);
    // The drop-down lists show the new histories.
    if (page != nullptr) page->TransferDataToWindow();
}

// Direction and search domain are not part of the result, as they are held in members of their
// own.
int EditSearchRepNotebook::GetSearchFlags() const {
    int flags = 0;
    if (m_wordMatch == 1) flags |= wxSTC_FIND_WHOLEWORD;
    if (m_wordMatch == 2) flags |= wxSTC_FIND_WORDSTART;
    if (m_matchCase) flags |= wxSTC_FIND_MATCHCASE;
    if (m_regularExpression) flags |= wxSTC_FIND_REGEXP;
    return flags;
}

// If both word flags are set, whole word wins; with neither, the choice is "Anywhere". Only the
// members change, so a visible page needs ShowValuesOnCurrentPage afterwards.
void EditSearchRepNotebook::SetSearchFlags(int flags) {
    m_matchCase = (flags & wxSTC_FIND_MATCHCASE) != 0;
    m_regularExpression = (flags & wxSTC_FIND_REGEXP) != 0;
    m_wordMatch = (flags & wxSTC_FIND_WHOLEWORD) ? 1 : (flags & wxSTC_FIND_WORDSTART) ? 2 : 0;
}

// Stores the page being left before loading the others; the other way round they would get
// outdated values. Without an old page nothing is stored and all pages are loaded.
void EditSearchRepNotebook::OnPageChanging(wxBookCtrlEvent& event) {
    const int old = event.GetOldSelection();
    if (old != wxNOT_FOUND && static_cast<size_t>(old) < GetPageCount())
        GetPage(static_cast<size_t>(old))->TransferDataFromWindow();
    for (size_t page = 0; page < GetPageCount(); ++page) {
        if (static_cast<int>(page) != old) GetPage(page)->TransferDataToWindow();
    }
    event.Skip();
}

// The default button is chosen after the change because UpdateDefaultButton relies on GetSelection
// giving the new page.
void EditSearchRepNotebook::OnPageChanged(wxBookCtrlEvent& event) {
    event.Skip();
    UpdateDefaultButton();
}
