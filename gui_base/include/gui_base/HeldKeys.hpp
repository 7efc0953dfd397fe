// What the user really holds and types for a key event.  wxGTK reports the
// key that selects the keyboard's third level (AltGr, the "ISO level 3
// shift") as Ctrl and Alt held together, and makes a control character of
// a letter it types that way: a character typed with AltGr looks like a
// Ctrl+Alt shortcut.  These functions ask the toolkit's own key event (the
// one being handled now) which modifier keys are down and on which level
// the key made its character, as the toolkit's own accelerators do.  Where
// the toolkit's event cannot be had (an event made by a program), the
// event's own modifiers count.  GUI thread only.
#pragma once

class wxKeyEvent;

namespace qzgui {

struct HeldKeys {
    // wxMOD_CONTROL, wxMOD_ALT, wxMOD_SHIFT and wxMOD_META of the keys
    // really held.
    int modifiers = 0;
    // The key made its character on a level that AltGr selects (the third
    // or a higher one): the letter on the key is not what was typed.
    bool altGrLevel = false;
    // Where the key made no letter of the Latin script in the keyboard's
    // current group (its layout), the character the key makes with the same
    // modifiers in the first other group where it makes one, else 0: for a
    // character outside Latin-1 (a Cyrillic, Greek or Arabic letter) any
    // Latin-1 character, for a punctuation mark or a digit a letter from A
    // to Z ("F" for Shift with the key of "f" on a US layout, where an
    // Arabic one makes "[").  Where the character made matches no
    // accelerator, the toolkit's accelerators match on the key's characters
    // in the other groups, and so do the menus' keys.
    int otherGroupCharacter = 0;
};

// The keys held for the key-down, char-hook or char event `event`.
HeldKeys ReadHeldKeys(const wxKeyEvent& event);

// Gives `event` the Ctrl and Alt of the keys really held and, where the
// toolkit made a control character of the letter for the Ctrl it reported,
// the character the key types.  True when it changed anything.
bool UseHeldModifiers(wxKeyEvent& event);

}  // namespace qzgui
