#include "gui_base/HeldKeys.hpp"

#include <wx/defs.h>
#include <wx/event.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace qzgui {

namespace {

#ifdef __WXGTK__
// The toolkit's key event that `event` was made from, when that one is being
// handled now; the caller frees it.
GdkEvent* toolkitEventOf(const wxKeyEvent& event)
{
    GdkEvent* current = gtk_get_current_event();
    if (current == nullptr)
        return nullptr;
    const bool key = current->type == GDK_KEY_PRESS || current->type == GDK_KEY_RELEASE;
    if (key && current->key.time == event.GetTimestamp() && current->key.keyval == event.GetRawKeyCode()
        && current->key.hardware_keycode == event.GetRawKeyFlags())
        return current;
    gdk_event_free(current);
    return nullptr;
}
#endif

}  // namespace

HeldKeys ReadHeldKeys(const wxKeyEvent& event)
{
    HeldKeys held;
    held.modifiers = event.GetModifiers() & (wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT | wxMOD_META);
#ifdef __WXGTK__
    GdkEvent* toolkit = toolkitEventOf(event);
    if (toolkit == nullptr)
        return held;
    const GdkEventKey& key = toolkit->key;
    held.modifiers = (held.modifiers & wxMOD_META) | ((key.state & GDK_CONTROL_MASK) != 0 ? wxMOD_CONTROL : 0)
                     | ((key.state & GDK_MOD1_MASK) != 0 ? wxMOD_ALT : 0)
                     | ((key.state & GDK_SHIFT_MASK) != 0 ? wxMOD_SHIFT : 0);
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(key.window));
    gint level = 0;
    if (keymap != nullptr
        && gdk_keymap_translate_keyboard_state(keymap, key.hardware_keycode, GdkModifierType(key.state), key.group,
                                               nullptr, nullptr, &level, nullptr))
        held.altGrLevel = level >= 2;
    guint first = 0;
    if (keymap != nullptr && key.group != 0 && (key.keyval < 0x20 || key.keyval >= 0x100)
        && gdk_keymap_translate_keyboard_state(keymap, key.hardware_keycode, GdkModifierType(key.state), 0, &first,
                                               nullptr, nullptr, nullptr)
        && first > ' ' && first < 0x100)
        held.firstGroupCharacter = int(first);
    gdk_event_free(toolkit);
#endif
    return held;
}

bool UseHeldModifiers(wxKeyEvent& event)
{
    const HeldKeys held = ReadHeldKeys(event);
    const bool control = (held.modifiers & wxMOD_CONTROL) != 0;
    const bool alt = (held.modifiers & wxMOD_ALT) != 0;
    if (control == event.ControlDown() && alt == event.AltDown())
        return false;
    event.SetControlDown(control);
    event.SetRawControlDown(control);
    event.SetAltDown(alt);
#ifdef __WXGTK__
    // The character the toolkit's key value stands for ("b" for AltGr+B on
    // a US international keyboard), where the toolkit put the letter's
    // control character for the Ctrl it reported.
    const bool controlCharacter = event.m_uniChar > 0 && event.m_uniChar < 0x20;
    if (event.GetEventType() == wxEVT_CHAR && controlCharacter && !control) {
        const gunichar typed = gdk_keyval_to_unicode(event.GetRawKeyCode());
        if (typed >= 0x20) {
            event.m_uniChar = wxChar(typed);
            event.m_keyCode = typed < 0x100 ? long(typed) : long(WXK_NONE);
        }
    }
#endif
    return true;
}

}  // namespace qzgui
