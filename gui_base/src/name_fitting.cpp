#include "gui_base/NameFitting.hpp"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/window.h>

namespace qzgui {

int NameRoom(wxWindow& window, int characters, double share)
{
    const int number = wxDisplay::GetFromWindow(&window);
    const wxRect area = wxDisplay(number == wxNOT_FOUND ? 0u : unsigned(number)).GetClientArea();
    return std::max(1, std::min(characters * window.GetCharWidth(), static_cast<int>(area.width * share)));
}

wxString FitNameToRoom(wxWindow& window, const wxString& name, int room)
{
    wxClientDC dc(&window);
    dc.SetFont(window.GetFont());
    if (dc.GetTextExtent(name).x <= room)
        return name;
    // A name shortened to as many characters as it has is no shorter to
    // read: it is shown whole, a little wider than the room.
    const wxString shortened = wxControl::Ellipsize(name, dc, wxELLIPSIZE_MIDDLE, room, wxELLIPSIZE_FLAGS_NONE);
    return shortened.length() < name.length() ? shortened : name;
}

wxString FitName(wxWindow& window, const wxString& name, int characters)
{
    return FitNameToRoom(window, name, NameRoom(window, characters));
}

}  // namespace qzgui
