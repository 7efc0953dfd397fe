#include "gui_base/TextField.hpp"

#include <algorithm>

namespace qzgui {

TextField::TextField(wxWindow* parent, wxWindowID id, const wxString& value, int columns, long style,
                     const wxValidator& validator, const wxString& name, int lines)
    : wxTextCtrl(parent, id, value, wxDefaultPosition, wxDefaultSize, style, validator, name)
{
    // The base class measured the field before this class could: its best
    // size is measured again.  The text's own room is in the field's font,
    // with the field's frame and margins around it as the toolkit has them.
    InvalidateBestSize();
    const wxSize text(columns > 0 ? columns * GetCharWidth() : 0, lines > 0 ? linesHeight(lines) : -1);
    const wxSize whole = GetSizeFromTextSize(text.x, text.y);
    SetInitialSize(wxSize(columns > 0 ? whole.x : -1, lines > 0 && IsMultiLine() ? whole.y : -1));
}

int TextField::linesHeight(int lines) const
{
    // GTK gives each line of a multi-line field the height of the font's
    // line (at least its character height), and the field's frame takes a
    // pixel above and below them, which the toolkit's measure leaves out:
    // without it the last line's bottom is cut off.
    const int line = std::max(GetCharHeight(), GetTextExtent(wxS("Ag")).y);
    const int frame = HasFlag(wxBORDER_NONE) ? 0 : 2;
    return lines * line + (IsMultiLine() ? frame : 0);
}

wxSize TextField::atLeastToolkitHeight(wxSize size) const
{
#ifdef __WXGTK__
    if (!HasFlag(wxBORDER_NONE)) {
        size.y = std::max(size.y, GTKGetPreferredSize(m_widget).y);
        // GTK measures a font the program sets only once the field is on
        // screen; until then the line of text and the frame's border above
        // and below it are the least.
        if (IsSingleLine())
            size.y = std::max(size.y, GetCharHeight() + 2);
    }
#endif
    return size;
}

wxSize TextField::DoGetBestSize() const
{
    return atLeastToolkitHeight(wxTextCtrl::DoGetBestSize());
}

wxSize TextField::DoGetSizeFromTextSize(int xlen, int ylen) const
{
    return atLeastToolkitHeight(wxTextCtrl::DoGetSizeFromTextSize(xlen, ylen));
}

}  // namespace qzgui
