/*
 * Keeps refused characters out of a text field by undoing a change after it has happened, so
 * pasted text is caught as well as typed. m_accepted holds the last value let through: SetWindow
 * and TransferToWindow load it from the field, and OnText either puts it back or replaces it with
 * the new value.
 */
#include "gui_base/FilteredTextValidator.hpp"

#include <wx/textentry.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace qzgui {

FilteredTextValidator::FilteredTextValidator(long style, wxString* value) : wxTextValidator(style, value) {}

FilteredTextValidator::FilteredTextValidator(const FilteredTextValidator& other)
    : wxTextValidator(other), m_accepted(other.m_accepted)
{
}

wxObject* FilteredTextValidator::Clone() const
{
    return new FilteredTextValidator(*this);
}

void FilteredTextValidator::SetWindow(wxWindow* window)
{
    wxTextValidator::SetWindow(window);
    if (wxTextEntry* entry = GetTextEntry())
        m_accepted = entry->GetValue();
    // The window's validator hears of the window's own events first.
    Bind(wxEVT_TEXT, &FilteredTextValidator::OnText, this);
}

bool FilteredTextValidator::TransferToWindow()
{
    const bool done = wxTextValidator::TransferToWindow();
    if (wxTextEntry* entry = GetTextEntry())
        m_accepted = entry->GetValue();
    return done;
}

bool FilteredTextValidator::HoldsRefused(const wxString& text) const
{
    for (const wxUniChar c : text)
        if (!IsValidChar(c))
            return true;
    return false;
}

void FilteredTextValidator::OnText(wxCommandEvent& event)
{
    wxTextEntry* entry = GetTextEntry();
    if (entry == nullptr || event.GetEventObject() != GetWindow()) {
        event.Skip();
        return;
    }
    const wxString value = entry->GetValue();
    // A field that already held refused characters stays editable: if '#' is refused and
    // m_accepted is "a#", typing b gives "a#b", which passes.
    if (HoldsRefused(value) && !HoldsRefused(m_accepted)) {
        // The caret goes back where the refused text began.
        size_t same = 0;
        // With "12" accepted and "1x2" in the field, same stops at 1, so the caret lands before
        // the 2.
        while (same < value.length() && same < m_accepted.length() && value[same] == m_accepted[same])
            ++same;
        // ChangeValue sends no wxEVT_TEXT, so this handler is not entered again.
        entry->ChangeValue(m_accepted);
        entry->SetInsertionPoint(static_cast<long>(same));
        wxBell();
        return;  // the field holds what it held: no change to report
    }
    m_accepted = value;
    event.Skip();
}

}  // namespace qzgui
