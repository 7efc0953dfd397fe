#include "gui_base/HeldKeys.hpp"

#include <algorithm>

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

// The key value stands for a letter of the Latin script ("f", "\u00e9",
// "\u0131"), which is the key's own for the menus' keys.
bool typesALatinLetter(guint keyval)
{
    const gunichar c = gdk_keyval_to_unicode(keyval);
    return c != 0 && g_unichar_isalpha(c) && g_unichar_get_script(c) == G_UNICODE_SCRIPT_LATIN;
}

// The Latin-1 character that the key of `key` makes with the same
// modifiers in the first other layout group where it makes one (a letter
// from A to Z with `lettersOnly`), or 0.
int otherGroupCharacter(GdkKeymap& keymap, const GdkEventKey& key, bool lettersOnly)
{
    GdkKeymapKey* places = nullptr;
    guint* values = nullptr;
    gint count = 0;
    if (!gdk_keymap_get_entries_for_keycode(&keymap, key.hardware_keycode, &places, &values, &count))
        return 0;
    int lastGroup = -1;
    for (gint i = 0; i < count; ++i)
        lastGroup = std::max(lastGroup, places[i].group);
    g_free(places);
    g_free(values);
    for (int group = 0; group <= lastGroup; ++group) {
        guint made = 0;
        if (group != key.group
            && gdk_keymap_translate_keyboard_state(&keymap, key.hardware_keycode, GdkModifierType(key.state), group,
                                                   &made, nullptr, nullptr, nullptr)
            && made > ' ' && made < 0x100 && (!lettersOnly || (made < 0x80 && g_ascii_isalpha(char(made)))))
            return int(made);
    }
    return 0;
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
    // A key that made a Latin-1 character that is no letter (a punctuation
    // mark, a digit) stands for a letter it makes in another group; one
    // that made no Latin-1 character for any character it makes there.
    if (keymap != nullptr && !typesALatinLetter(key.keyval)) {
        const bool latin1 = key.keyval > ' ' && key.keyval < 0x100;
        held.otherGroupCharacter = otherGroupCharacter(*keymap, key, latin1);
    }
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
