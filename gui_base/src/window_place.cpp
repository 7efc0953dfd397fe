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

namespace {

// The work areas of the displays there are now; `primary` is set to the
// primary one's position.
std::vector<wxRect> workAreas(std::size_t& primary)
{
    std::vector<wxRect> areas;
    primary = 0;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxDisplay display(i);
        if (display.IsPrimary())
            primary = areas.size();
        areas.push_back(display.GetClientArea());
    }
    return areas;
}

}  // namespace

wxRect PlaceOnScreen(const wxRect& wanted, bool placed)
{
    std::size_t primary = 0;
    const std::vector<wxRect> areas = workAreas(primary);
    return PlaceInWorkArea(wanted, placed, areas, primary);
}

bool LiesOnWorkAreas(const wxRect& frame, const std::vector<wxRect>& areas)
{
    return frame.width > 0 && frame.height > 0
           && std::any_of(areas.begin(), areas.end(), [&](const wxRect& area) { return area.Intersects(frame); });
}

bool LiesOnScreen(const wxRect& frame)
{
    std::size_t primary = 0;
    return LiesOnWorkAreas(frame, workAreas(primary));
}

bool AcceptsSavedGeometry(long width, long height, long x, long y, const std::vector<wxRect>& areas)
{
    if (width == 0 || height == 0 || x == 0 || y == 0)
        return false;
    if (width < 300 || width > 5000 || height < 400 || height > 4000)
        return false;
    if (x >= 100 - width && x <= 900 && y >= 0 && y <= 700)
        return true;
    // Elsewhere only on a screen there is: the place is then within a
    // screen's size of the origin.
    const long far = 1L << 24;
    if (x < -far || x > far || y < -far || y > far)
        return false;
    return LiesOnWorkAreas(wxRect(int(x), int(y), int(width), int(height)), areas);
}

bool AcceptsSavedGeometry(long width, long height, long x, long y)
{
    std::size_t primary = 0;
    return AcceptsSavedGeometry(width, height, x, y, workAreas(primary));
}

#ifdef __WXGTK__
namespace {

// Run as the toolkit lays the window out for its show, before it maps it:
// the place is marked as the user's own (USPosition).  A place that is only
// the program's (PPosition) the window manager may take as no place at all
// where it is the screen's top left corner, the place of a window that
// fills its work area, and put the window where it likes.  The window's
// size hints, which the toolkit's wrapper sets anew as the show goes on,
// replace any mark set before, so it is set at this last moment.
void markPlaceAsTheUsers(GtkContainer* container, gpointer data)
{
    GtkWidget* widget = GTK_WIDGET(container);
    if (!gtk_widget_get_visible(widget))
        return;
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(&markPlaceAsTheUsers), data);
    if (gtk_widget_get_mapped(widget))
        return;
    const wxPoint place = static_cast<wxTopLevelWindow*>(data)->GetPosition();
    // The one call that adds the mark to the size hints the window has.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_parse_geometry(GTK_WINDOW(widget), wxString::Format("+%d+%d", place.x, place.y).utf8_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace
#endif

void KeepPlaceOfWaitingShow(wxTopLevelWindow& window)
{
#ifdef __WXGTK__
    GtkWidget* widget = window.GetHandle();
    if (widget == nullptr || !gtk_widget_get_realized(widget) || gtk_widget_get_mapped(widget))
        return;
    const wxPoint place = window.GetPosition();
    gdk_window_move(gtk_widget_get_window(widget), place.x, place.y);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(&markPlaceAsTheUsers), &window);
    g_signal_connect(widget, "check-resize", G_CALLBACK(&markPlaceAsTheUsers), &window);
#else
    (void)window;
#endif
}

}  // namespace qzgui
