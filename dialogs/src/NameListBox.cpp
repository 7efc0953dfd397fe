/*
 * Shows a list of names whose entries may display a text fitted to the room, while each entry
 * carries its full name as client data. Lookups and the reported selection work on the full names,
 * never on the shown text. Refilling the list, deleting, selecting and moving the pointer end in
 * ShowWholeName, which offers the full name as a tooltip where the entry shows something else.
 */
#include "dialogs/NameListBox.hpp"

#include <algorithm>
#include <vector>

#include <wx/clntdata.h>
#include <wx/event.h>

#include "gui_base/NameFitting.hpp"

NameListBox::NameListBox(wxWindow* parent, wxWindowID id, const wxSize& size, long style, int characters,
                         double share)
    : wxListBox(parent, id, wxDefaultPosition, size, 0, nullptr, style), m_least(size), m_characters(characters),
      m_share(share)
{
    Bind(wxEVT_MOTION, &NameListBox::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &NameListBox::OnLeave, this);
    Bind(wxEVT_LISTBOX, &NameListBox::OnSelected, this);
    qzgui::WrapLongToolTips(*this);
}

int NameListBox::Room()
{
    return qzgui::NameRoom(*this, m_characters, m_share);
}

void NameListBox::SetNames(const wxArrayString& names)
{
    Clear();
    // Texts and client data are paired by position below, so this needs one fitted text for each
    // name, in the same order.
    const wxArrayString shown = qzgui::FitNamesToRoom(*this, names, Room());
    // The list box takes over these objects and deletes them with their entries; the vector only
    // lends the pointers.
    std::vector<wxClientData*> data;
    data.reserve(names.size());
    for (const wxString& name : names)
        data.push_back(new wxStringClientData(name));
    if (!names.empty())
        Append(shown, data.data());
    FitEntries();
    ShowWholeName(wxDefaultPosition);
}

int NameListBox::AppendName(const wxString& name)
{
    const int room = Room();
    const wxString alone = qzgui::FitNameToRoom(*this, name, room);
    // The comparison is case-sensitive, so "Main" and "main" count as different and the quick path
    // is taken.
    if (FindString(alone, true) == wxNOT_FOUND) {
        const int position = Append(alone, new wxStringClientData(name));
        FitEntries();
        return position;
    }
    // It looks like a name there is: fitted with the names there are, those
    // that then look different shown anew.
    wxArrayString names;
    names.reserve(GetCount() + 1);
    for (unsigned n = 0; n < GetCount(); ++n)
        names.push_back(NameAt(n));
    names.push_back(name);
    const wxArrayString shown = qzgui::FitNamesToRoom(*this, names, room);
    for (unsigned n = 0; n < GetCount(); ++n)
        if (GetString(n) != shown[n])
            SetString(n, shown[n]);
    const int position = Append(shown.back(), new wxStringClientData(name));
    FitEntries();
    return position;
}

wxString NameListBox::NameAt(unsigned n) const
{
    // An index past the end, or an entry without string data, gives an empty name instead of an
    // assertion.
    const auto* data = n < GetCount() ? dynamic_cast<wxStringClientData*>(GetClientObject(n)) : nullptr;
    return data != nullptr ? data->GetData() : wxString();
}

int NameListBox::FindName(const wxString& name) const
{
    for (unsigned n = 0; n < GetCount(); ++n)
        if (NameAt(n) == name)
            return static_cast<int>(n);
    return wxNOT_FOUND;
}

bool NameListBox::SelectName(const wxString& name)
{
    const int n = FindName(name);
    if (n == wxNOT_FOUND)
        return false;
    SetSelection(n);
    return true;
}

wxString NameListBox::SelectedName() const
{
    wxArrayInt selected;
    if (GetSelections(selected) == 0)
        return wxString();
    // GetSelections serves single and multiple selection alike; with entries 4 and 2 selected, the
    // name of entry 2 is returned.
    return NameAt(static_cast<unsigned>(*std::min_element(selected.begin(), selected.end())));
}

void NameListBox::DoSetSelection(int n, bool select)
{
    // Selecting from code sends no wxEVT_LISTBOX, so OnSelected does not run and the tooltip has
    // to be renewed here.
    wxListBox::DoSetSelection(n, select);
    ShowWholeName(wxDefaultPosition);
}

void NameListBox::DoDeleteOneItem(unsigned int n)
{
    wxListBox::DoDeleteOneItem(n);
    ShowWholeName(wxDefaultPosition);
}

void NameListBox::FitEntries()
{
    // The cached best size predates the new texts. With m_least 200 by 100 and a best size of 260
    // by 300, the minimum becomes 260 by 100: only the width follows the entries.
    InvalidateBestSize();
    const wxSize best = GetBestSize();
    SetMinSize(wxSize(std::max(m_least.x, best.x), m_least.y));
}

void NameListBox::ShowWholeName(const wxPoint& position)
{
    // Without a pointer position, or with the pointer below the last entry, the first selected
    // entry decides the tooltip.
    int entry = position == wxDefaultPosition ? wxNOT_FOUND : HitTest(position);
    if (entry == wxNOT_FOUND) {
        wxArrayInt selected;
        if (GetSelections(selected) > 0)
            entry = *std::min_element(selected.begin(), selected.end());
    }
    wxString tip;
    if (entry != wxNOT_FOUND && GetString(static_cast<unsigned>(entry)) != NameAt(static_cast<unsigned>(entry)))
        tip = NameAt(static_cast<unsigned>(entry));
    // Set only when it changes: the toolkit hides and shows a tooltip anew
    // each time it is set.
    if (tip == m_tip)
        return;
    m_tip = tip;
    if (tip.empty())
        UnsetToolTip();
    else
        SetToolTip(tip);
}

void NameListBox::OnMotion(wxMouseEvent& event)
{
    ShowWholeName(event.GetPosition());
    event.Skip();
}

void NameListBox::OnLeave(wxMouseEvent& event)
{
    ShowWholeName(wxDefaultPosition);
    event.Skip();
}

void NameListBox::OnSelected(wxCommandEvent& event)
{
    ShowWholeName(wxDefaultPosition);
    event.Skip();
}
