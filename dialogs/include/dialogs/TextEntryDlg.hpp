// The program's question for one line of text: its prompt above a one-line
// field that starts with the text given, then OK (the default button, which
// Return in the field presses) and Cancel (which Escape presses).  The field
// is a TextField, whole at any text size; a prompt too wide for the display
// is folded onto more lines.  GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxTextCtrl;

class TextEntryDlg : public wxDialog {
public:
    TextEntryDlg(wxWindow* parent, const wxString& prompt, const wxString& caption,
                 const wxString& value = wxString());

    wxString GetValue() const;
    void SetValue(const wxString& value);
    wxTextCtrl* GetField() const { return m_field; }

private:
    wxTextCtrl* m_field;
};

namespace qzgui {

// Asks with a TextEntryDlg starting with `initial`; true, with `value` the
// text in the field, when the user pressed OK.
bool AskForText(wxWindow* parent, const wxString& prompt, const wxString& caption, const wxString& initial,
                wxString& value);

}  // namespace qzgui
