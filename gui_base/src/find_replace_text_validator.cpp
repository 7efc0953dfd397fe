/*
 * Moves text between a combo box and a history array that it points to but does not own. Entry 0
 * is the current text and the later entries fill the drop-down list.
 */
#include "gui_base/FindReplaceTextValidator.hpp"

#include <wx/combobox.h>

FindReplaceTextValidator::FindReplaceTextValidator(wxArrayString* history) : m_history(history) {}

FindReplaceTextValidator::FindReplaceTextValidator(const FindReplaceTextValidator& other)
    : wxValidator(), m_history(other.m_history)
{
    Copy(other);
}

wxObject* FindReplaceTextValidator::Clone() const
{
    return new FindReplaceTextValidator(*this);
}

bool FindReplaceTextValidator::Validate(wxWindow*)
{
    return true;
}

bool FindReplaceTextValidator::TransferToWindow()
{
    auto* box = dynamic_cast<wxComboBox*>(GetWindow());
    if (box == nullptr || m_history == nullptr)
        return false;
    box->Clear();
    // Entry 0 is read below, so an empty history first gets one empty entry.
    if (m_history->IsEmpty())
        m_history->Add(wxString());
    for (size_t i = 1; i < m_history->GetCount(); ++i)
        box->Append((*m_history)[i]);
    // This comes last because Clear empties the text as well as the list.
    box->SetValue((*m_history)[0]);
    return true;
}

bool FindReplaceTextValidator::TransferFromWindow()
{
    auto* box = dynamic_cast<wxComboBox*>(GetWindow());
    if (box == nullptr || m_history == nullptr)
        return false;
    // Only entry 0 is overwritten; the older entries do not move.
    if (m_history->IsEmpty())
        m_history->Add(box->GetValue());
    else
        (*m_history)[0] = box->GetValue();
    return true;
}
