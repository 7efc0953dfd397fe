#include "gui_base/RadioKeys.hpp"

#include <gtk/gtk.h>
#include <wx/event.h>

namespace {

bool isArrowKey(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_Down:
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_KP_Up:
    case GDK_KEY_KP_Down:
    case GDK_KEY_KP_Left:
    case GDK_KEY_KP_Right:
        return true;
    default:
        return false;
    }
}

// Runs for every widget about to take the focus: a radio item that takes it
// from an arrow key (the event being handled) becomes the selected one.  The
// radio box hears of it as of a click and reports the new selection.  The
// focus request, not the focus change, is watched: a window that is not the
// active one moves its focus without telling the widgets.
gboolean selectFocusedRadio(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count == 0)
        return TRUE;
    GObject* instance = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (instance == nullptr || !GTK_IS_RADIO_BUTTON(instance))
        return TRUE;
    GtkToggleButton* radio = GTK_TOGGLE_BUTTON(instance);
    if (gtk_toggle_button_get_active(radio) || !gtk_widget_is_sensitive(GTK_WIDGET(radio)))
        return TRUE;
    GdkEvent* current = gtk_get_current_event();
    if (current == nullptr)
        return TRUE;
    guint keyval = 0;
    const bool byArrow = gdk_event_get_event_type(current) == GDK_KEY_PRESS && gdk_event_get_keyval(current, &keyval)
                         && isArrowKey(keyval);
    gdk_event_free(current);
    if (byArrow)
        gtk_toggle_button_set_active(radio, TRUE);
    return TRUE;  // stay installed
}

// Puts the hook in place at the first event once the toolkit is up (its
// widget classes must exist for the signal to be looked up).
class RadioArrowKeysFilter : public wxEventFilter {
public:
    int FilterEvent(wxEvent&) override
    {
        if (!m_installed && gdk_display_get_default() != nullptr) {
            m_installed = true;
            gpointer widgetClass = g_type_class_ref(GTK_TYPE_WIDGET);
            const guint signal = g_signal_lookup("grab-focus", GTK_TYPE_WIDGET);
            if (signal != 0)
                g_signal_add_emission_hook(signal, 0, selectFocusedRadio, nullptr, nullptr);
            g_type_class_unref(widgetClass);
        }
        return Event_Skip;
    }

private:
    bool m_installed = false;
};

}  // namespace

void qzgui::InstallRadioArrowKeys()
{
    // Lives as long as the program: the toolkit's list of filters holds it.
    static RadioArrowKeysFilter* filter = nullptr;
    if (filter != nullptr)
        return;
    filter = new RadioArrowKeysFilter;
    wxEvtHandler::AddFilter(filter);
}
