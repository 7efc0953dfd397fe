#include "gui_base/WindowPlace.hpp"

#include <algorithm>

#include <wx/display.h>
#include <wx/toplevel.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace qzgui {

wxRect PlaceInWorkArea(const wxRect& wanted, bool placed, const std::vector<wxRect>& areas, std::size_t primary)
{
    if (areas.empty())
        return wanted;
    std::size_t on = primary < areas.size() ? primary : 0;
    if (placed) {
        long most = 0;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            if (areas[i].Contains(wanted))
                return wanted;
            const wxRect common = areas[i].Intersect(wanted);
            const long shared = long(common.width) * long(common.height);
            if (!common.IsEmpty() && shared > most) {
                most = shared;
                on = i;
            }
        }
    }
    const wxRect& area = areas[on];
    const wxSize size(std::min(wanted.width, area.width), std::min(wanted.height, area.height));
    return wxRect(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, size.x, size.y);
}

wxRect PlaceOnScreen(const wxRect& wanted, bool placed)
{
    std::vector<wxRect> areas;
    std::size_t primary = 0;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxDisplay display(i);
        if (display.IsPrimary())
            primary = areas.size();
        areas.push_back(display.GetClientArea());
    }
    return PlaceInWorkArea(wanted, placed, areas, primary);
}

void KeepPlaceOfWaitingShow(wxTopLevelWindow& window)
{
#ifdef __WXGTK__
    GtkWidget* widget = window.GetHandle();
    if (widget == nullptr || !gtk_widget_get_realized(widget) || gtk_widget_get_mapped(widget))
        return;
    const wxPoint place = window.GetPosition();
    gdk_window_move(gtk_widget_get_window(widget), place.x, place.y);
#else
    (void)window;
#endif
}

}  // namespace qzgui
