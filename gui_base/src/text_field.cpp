#include "gui_base/TextField.hpp"

#include <algorithm>
#include <cstdint>

namespace qzgui {

namespace {

// A kept byte (U+DC00 for a NUL, U+DC80..U+DCFF) and the character shown
// for it.
constexpr std::uint32_t kKeptByte = 0xDC00;
constexpr std::uint32_t kShownByte = 0x100000;

bool isKept(std::uint32_t c)
{
    return c == kKeptByte || (c >= kKeptByte + 0x80 && c <= kKeptByte + 0xFF);
}
bool isShown(std::uint32_t c)
{
    return c == kShownByte || (c >= kShownByte + 0x80 && c <= kShownByte + 0xFF);
}

// The text with every character of one form exchanged for the other.
wxString exchanged(const wxString& text, bool (*from)(std::uint32_t), std::uint32_t fromBase, std::uint32_t toBase)
{
    wxString out;
    bool changed = false;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const auto c = static_cast<std::uint32_t>(static_cast<wchar_t>(*it));
        if (from(c)) {
            if (!changed) {
                out = wxString(text.begin(), it);
                changed = true;
            }
            out += wxUniChar(toBase + (c - fromBase));
        } else if (changed) {
            out += *it;
        }
    }
    return changed ? out : text;
}

}  // namespace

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
    // The base class set the value before this class could show it.
    if (exchanged(value, isKept, kKeptByte, kShownByte) != value)
        ChangeValue(value);
}

void TextField::DoSetValue(const wxString& value, int flags)
{
    const wxString shown = exchanged(value, isKept, kKeptByte, kShownByte);
    m_showsKeptBytes = shown != value;
    wxTextCtrl::DoSetValue(shown, flags);
}

wxString TextField::DoGetValue() const
{
    const wxString value = wxTextCtrl::DoGetValue();
    return m_showsKeptBytes ? exchanged(value, isShown, kShownByte, kKeptByte) : value;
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
