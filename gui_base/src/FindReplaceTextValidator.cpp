/*
 * Carries a find or replace text and its earlier entries between a combo box and a list the caller
 * owns, entry 0 being the current text.
 */
#include "gui_base/FindReplaceTextValidator.hpp"

#include <wx/combobox.h>

FindReplaceTextValidator::FindReplaceTextValidator(wxArrayString* list) : m_list(list) {}

// The copy shares the caller's list, which must outlive both.
FindReplaceTextValidator::FindReplaceTextValidator(const FindReplaceTextValidator& other)
    : wxValidator(), m_list(other.m_list) {
    Copy(other);
}

wxObject* FindReplaceTextValidator::Clone() const {
    return new FindReplaceTextValidator(*this);
}

bool FindReplaceTextValidator::Validate(wxWindow*) {
    return true;
}

bool FindReplaceTextValidator::TransferToWindow() {
    wxComboBox* combo = wxDynamicCast(GetWindow(), wxComboBox);
    if (combo == nullptr || m_list == nullptr) return false;
    combo->Clear();
    // The SetValue below reads entry 0, so one must exist.
    if (m_list->empty()) m_list->push_back(wxString());
    // With a, b, c in the list, the drop-down offers b and c and the field shows a.
    for (size_t i = 1; i < m_list->size(); ++i) combo->Append((*m_list)[i]);
    combo->SetValue((*m_list)[0]);
    return true;
}

bool FindReplaceTextValidator::TransferFromWindow() {
    wxComboBox* combo = wxDynamicCast(GetWindow(), wxComboBox);
    if (combo == nullptr || m_list == nullptr) return false;
    if (m_list->empty())
        m_list->push_back(combo->GetValue());
    else
        (*m_list)[0] = combo->GetValue();
    return true;
}
