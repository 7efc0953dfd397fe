// Validator of an editable combo box showing a text with its history: the
// caller's list holds the edit field's text as element 0 and the drop-down
// items from element 1 on.  It never refuses a value.
#pragma once

#include <wx/arrstr.h>
#include <wx/validate.h>

class FindReplaceTextValidator : public wxValidator {
public:
    explicit FindReplaceTextValidator(wxArrayString* list);
    FindReplaceTextValidator(const FindReplaceTextValidator& other);

    wxObject* Clone() const override;
    bool Validate(wxWindow* parent) override;
    // Clears the combo box, adds an empty element to an empty list, lists
    // elements 1 onwards and puts element 0 into the edit field.
    bool TransferToWindow() override;
    // Stores the edit field's text as element 0.
    bool TransferFromWindow() override;

private:
    wxArrayString* m_list;
};
