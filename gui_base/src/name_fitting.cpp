#include "gui_base/NameFitting.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace qzgui {

namespace {

// What the toolkit puts in place of the characters it leaves out.
const wxString kDots = wxS("...");

// The work area of the display that shows `window` (the first one before
// it is shown).
wxRect workAreaOf(wxWindow& window)
{
    const int number = wxDisplay::GetFromWindow(&window);
    return wxDisplay(number == wxNOT_FOUND ? 0u : unsigned(number)).GetClientArea();
}

// Fits names in one device context, made once for all of them.
class Fitter {
public:
    Fitter(wxWindow& window, int room) : m_dc(&window), m_room(room)
    {
        m_dc.SetFont(window.GetFont());
    }

    // `name` whole where it fits, else shortened in its middle; whole too
    // where that leaves no fewer characters.
    wxString Fit(const wxString& name)
    {
        if (m_dc.GetTextExtent(name).x <= m_room)
            return name;
        const wxString shortened = wxControl::Ellipsize(name, m_dc, wxELLIPSIZE_MIDDLE, m_room, wxELLIPSIZE_FLAGS_NONE);
        return shortened.length() < name.length() ? shortened : name;
    }

    // `name` shortened so that its character at `differs` stays in view: its
    // start, "...", the characters around that one, "..." and its end, in the
    // room (each part only as far as there is room for it); whole where not
    // even that character has room.
    wxString FitAround(const wxString& name, size_t differs)
    {
        const size_t length = name.length();
        if (length == 0)
            return name;
        differs = std::min(differs, length - 1);
        wxArrayInt widths;
        if (!m_dc.GetPartialTextExtents(name, widths) || widths.size() != length)
            return name;
        // The width of the characters [from, to).
        const auto span = [&widths](size_t from, size_t to) {
            return (to == 0 ? 0 : widths[to - 1]) - (from == 0 ? 0 : widths[from - 1]);
        };
        const int dots = m_dc.GetTextExtent(kDots).x;
        const int quarter = m_room / 4;
        size_t head = 0;
        while (head < differs && span(0, head + 1) <= quarter)
            ++head;
        size_t tail = length;
        while (tail - 1 > differs && span(tail - 1, length) <= quarter)
            --tail;
        const int rest = m_room - span(0, head) - span(tail, length) - 2 * dots;
        // A few characters before the one that differs, where there are.
        size_t from = differs >= head + 3 ? differs - 3 : head;
        size_t to = from;
        while (to < tail && span(from, to + 1) <= rest)
            ++to;
        if (to <= differs) {
            from = differs;
            to = from;
            while (to < tail && span(from, to + 1) <= rest)
                ++to;
            if (to <= differs)
                return name;
        }
        wxString shown = name.Left(head);
        if (from > head)
            shown += kDots;
        shown += name.Mid(from, to - from);
        if (to < tail)
            shown += kDots;
        shown += name.Mid(tail);
        return shown.length() < length ? shown : name;
    }

private:
    wxClientDC m_dc;
    const int m_room;
};

// The length of the start `a` and `b` have in common.
size_t commonStart(const wxString& a, const wxString& b)
{
    const size_t most = std::min(a.length(), b.length());
    size_t n = 0;
    while (n < most && a[n] == b[n])
        ++n;
    return n;
}

}  // namespace

int NameRoom(wxWindow& window, int characters, double share)
{
    const wxRect area = workAreaOf(window);
    return std::max(1, std::min(characters * window.GetCharWidth(), static_cast<int>(area.width * share)));
}

wxString FitNameToRoom(wxWindow& window, const wxString& name, int room)
{
    return Fitter(window, room).Fit(name);
}

wxString FitName(wxWindow& window, const wxString& name, int characters)
{
    return FitNameToRoom(window, name, NameRoom(window, characters));
}

wxArrayString FitNamesToRoom(wxWindow& window, const wxArrayString& names, int room)
{
    Fitter fitter(window, room);
    wxArrayString shown;
    shown.reserve(names.size());
    for (const wxString& name : names)
        shown.push_back(fitter.Fit(name));

    // The shortened names that look like another name: shortened anew
    // around where each differs from the name nearest to it (sorted, the
    // one before or after it among those that look alike).
    std::map<wxString, std::vector<size_t>> alike;
    for (size_t i = 0; i < names.size(); ++i)
        alike[shown[i]].push_back(i);
    for (auto& group : alike) {
        std::vector<size_t>& members = group.second;
        if (members.size() < 2)
            continue;
        std::sort(members.begin(), members.end(), [&names](size_t a, size_t b) { return names[a] < names[b]; });
        for (size_t k = 0; k < members.size(); ++k) {
            const wxString& name = names[members[k]];
            if (shown[members[k]] == name)
                continue;
            size_t differs = 0;
            bool other = false;
            for (size_t j = k; j-- > 0;)
                if (names[members[j]] != name) {
                    differs = std::max(differs, commonStart(name, names[members[j]]));
                    other = true;
                    break;
                }
            for (size_t j = k + 1; j < members.size(); ++j)
                if (names[members[j]] != name) {
                    differs = std::max(differs, commonStart(name, names[members[j]]));
                    other = true;
                    break;
                }
            if (other)
                shown[members[k]] = fitter.FitAround(name, differs);
        }
    }

    // Whatever still looks like another name is shown whole: different
    // names shown whole differ.
    for (bool changed = true; changed;) {
        changed = false;
        std::map<wxString, size_t> first;
        for (size_t i = 0; i < names.size(); ++i) {
            const auto found = first.emplace(shown[i], i);
            if (found.second || names[found.first->second] == names[i])
                continue;
            for (size_t j : {found.first->second, i})
                if (shown[j] != names[j]) {
                    shown[j] = names[j];
                    changed = true;
                }
        }
    }
    return shown;
}

#ifdef __WXGTK__
namespace {

// The key under which a widget keeps the label its tooltips are shown in.
const char kToolTipLabel[] = "qzgui-tooltip-label";

// Shows the tooltip text the widget has (as the toolkit's wrapper set it) in
// a label of its own that folds lines at spaces and, in a word too long for
// a line, at any character, in lines no wider than the work area of the
// widget's display allows (and no wider than the toolkit's own tooltips).
gboolean showWrappedToolTip(GtkWidget* widget, gint, gint, gboolean, GtkTooltip* tooltip, gpointer)
{
    gchar* text = gtk_widget_get_tooltip_text(widget);
    if (text == nullptr)
        return FALSE;
    auto* label = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(widget), kToolTipLabel));
    if (label == nullptr) {
        label = gtk_label_new(nullptr);
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        g_object_ref_sink(label);
        g_object_set_data_full(G_OBJECT(widget), kToolTipLabel, label, g_object_unref);
    }
    if (g_strcmp0(gtk_label_get_text(GTK_LABEL(label)), text) != 0)
        gtk_label_set_text(GTK_LABEL(label), text);
    g_free(text);
    int room = 0;
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkMonitor* monitor = window != nullptr ? gdk_display_get_monitor_at_window(display, window)
                                            : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor != nullptr) {
        GdkRectangle work;
        gdk_monitor_get_workarea(monitor, &work);
        room = work.width;
    }
    PangoFontMetrics* metrics = pango_context_get_metrics(gtk_widget_get_pango_context(label), nullptr, nullptr);
    const int character = std::max(1, PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(metrics)));
    pango_font_metrics_unref(metrics);
    // The tooltip's own margins and frame take a few characters' room.
    const int characters = room > 0 ? std::max(8, std::min(70, room / character - 6)) : 70;
    gtk_label_set_max_width_chars(GTK_LABEL(label), characters);
    gtk_tooltip_set_custom(tooltip, label);
    return TRUE;
}

void wrapToolTipsBelow(GtkWidget* widget)
{
    if (g_object_get_data(G_OBJECT(widget), "qzgui-tooltip-wrapped") == nullptr) {
        g_object_set_data(G_OBJECT(widget), "qzgui-tooltip-wrapped", widget);
        g_signal_connect(widget, "query-tooltip", G_CALLBACK(&showWrappedToolTip), nullptr);
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next)
            wrapToolTipsBelow(GTK_WIDGET(child->data));
        g_list_free(children);
    }
}

}  // namespace
#endif

void WrapLongToolTips(wxWindow& window)
{
#ifdef __WXGTK__
    if (GtkWidget* widget = window.GetHandle())
        wrapToolTipsBelow(widget);
#else
    (void)window;
#endif
}

}  // namespace qzgui
