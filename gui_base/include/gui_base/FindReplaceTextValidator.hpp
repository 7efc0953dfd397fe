// The validator of an editable combo box with a history of texts: entry 0 of
// the history is the edit text, entries 1 and on the drop-down list.  Checks
// nothing.  The history belongs to the caller and outlives the validator.
#pragma once

#include <wx/arrstr.h>
#include <wx/validate.h>

class FindReplaceTextValidator : public wxValidator {
public:
    explicit FindReplaceTextValidator(wxArrayString* history);
    FindReplaceTextValidator(const FindReplaceTextValidator& other);

    wxObject* Clone() const override;
    bool Validate(wxWindow* parent) override;
    // Empties the box, gives an empty history one empty entry, lists entries
    // 1 and on and sets the edit text to entry 0.
    bool TransferToWindow() override;
    // The edit text becomes entry 0 (the first entry of an empty history).
    bool TransferFromWindow() override;

private:
    wxArrayString* m_history;
};
