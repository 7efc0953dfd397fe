// A text validator whose character filter holds for every way text enters
// the field: typed, pasted from the clipboard or the selection, dropped.
// The toolkit's own filter sees typed characters only.  GUI thread only.
#pragma once

#include <wx/string.h>
#include <wx/valtext.h>

namespace qzgui {

class FilteredTextValidator : public wxTextValidator {
public:
    explicit FilteredTextValidator(long style, wxString* value = nullptr);
    FilteredTextValidator(const FilteredTextValidator& other);

    wxObject* Clone() const override;
    void SetWindow(wxWindow* window) override;
    bool TransferToWindow() override;

private:
    // A change that brings in a character the filter refuses is undone
    // (with a bell, as a refused key gets), the caret put where the
    // refused text began.
    void OnText(wxCommandEvent& event);
    // True when a character of `text` is one the filter refuses as a key.
    bool HoldsRefused(const wxString& text) const;

    wxString m_accepted;
};

}  // namespace qzgui
