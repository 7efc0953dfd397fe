// A text field sized for the text it holds at the toolkit's text size: its
// width is given in characters and, for a multi-line field, its height in
// lines, both measured in the field's own font, so that the room it gives
// grows with a larger text scale or font.  A single-line field is never
// lower than the toolkit's own height for it: wxWidgets' measure of that
// height shrinks as the font grows, and GTK then cuts the text at its top
// and bottom.  Nor is a multi-line field lower than the toolkit allows, and
// one of some lines shows that many lines whole as GTK draws them.
//
// A text that keeps bytes which are not text (U+DC00 + byte, as the OS
// library and the settings store hand them out) is shown with each such
// byte as the private-use character U+100000 + byte, which the toolkit can
// draw, and the field's value gives the kept bytes back; so a path with such
// a byte goes through a dialog unchanged.  A field whose value the program
// set without such bytes gives private-use characters back as they are (the
// settings store refuses those of U+100000..U+1000FF).
#pragma once

#include <wx/textctrl.h>

namespace qzgui {

class TextField : public wxTextCtrl {
public:
    // `columns` characters wide and, with wxTE_MULTILINE, `lines` lines high;
    // 0 leaves the toolkit's best width or height.
    TextField(wxWindow* parent, wxWindowID id, const wxString& value = wxString(), int columns = 0, long style = 0,
              const wxValidator& validator = wxDefaultValidator, const wxString& name = wxTextCtrlNameStr,
              int lines = 0);

protected:
    void DoSetValue(const wxString& value, int flags) override;
    wxString DoGetValue() const override;
    wxSize DoGetBestSize() const override;
    wxSize DoGetSizeFromTextSize(int xlen, int ylen = -1) const override;

private:
    // Whether the value last set held kept bytes, shown as private-use
    // characters.
    bool m_showsKeptBytes = false;
    // The room `lines` lines of text take in the field, inside its margins.
    int linesHeight(int lines) const;
    // `size` with its height raised to the toolkit's least for the field.
    wxSize atLeastToolkitHeight(wxSize size) const;
};

}  // namespace qzgui
