// A list of names the user gave (configurations, classes, compilers), each
// entry shown whole where it fits in the list's room and otherwise shortened
// in its middle, so that names that differ only at their ends still look
// different, and around where they differ where that is in their middle: no
// two different names look the same.  The whole name of the entry under the
// pointer is the list's tooltip (none over an entry shown whole; in lines
// that fit the display), and that of the selected entry while the pointer is
// on no entry.  The list keeps the whole names: callers read, find and add
// entries by them, never by the texts shown.  It is as wide as its widest
// entry needs, and at least as large as the size it is made with.
#pragma once

#include <wx/arrstr.h>
#include <wx/listbox.h>

class wxMouseEvent;

class NameListBox : public wxListBox {
public:
    // The room of an entry is `characters` average characters of the list's
    // font and at most `share` of the display's width.  `style` as for a
    // wxListBox (wxLB_SORT sorts by the names as shown).
    NameListBox(wxWindow* parent, wxWindowID id, const wxSize& size, long style, int characters,
                double share = 0.25);

    // Replaces the entries by `names`, in that order (sorted with wxLB_SORT).
    void SetNames(const wxArrayString& names);
    // Adds an entry (where it sorts with wxLB_SORT); its position.
    int AppendName(const wxString& name);
    // The whole name of entry `n`.
    wxString NameAt(unsigned n) const;
    // The position of the entry named exactly `name` (case matters), or
    // wxNOT_FOUND.
    int FindName(const wxString& name) const;
    // Selects the entry named exactly `name`; false (and the selection
    // unchanged) when there is none.
    bool SelectName(const wxString& name);
    // The whole name of the (first) selected entry; empty without one.
    wxString SelectedName() const;
    // The entry's text as the list shows it.
    wxString ShownAt(unsigned n) const { return GetString(n); }

protected:
    // The tooltip follows the selection and the entries.
    void DoSetSelection(int n, bool select) override;
    void DoDeleteOneItem(unsigned int n) override;

private:
    // The room of an entry's text.
    int Room();
    // The list as wide as its entries need, at least its size as made.
    void FitEntries();
    // The tooltip: the whole name of the entry at `position` (in the list's
    // client area; the selected one for none) when it is shortened.
    void ShowWholeName(const wxPoint& position);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnSelected(wxCommandEvent& event);

    const wxSize m_least;
    const int m_characters;
    const double m_share;
    // The whole name of each entry; kept beside the list's own (sorted)
    // entries as each entry's client data.
    wxString m_tip;
};
