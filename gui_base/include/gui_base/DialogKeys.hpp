// Return in a dialog presses the dialog's default button, whatever control
// has the focus, as in a plain GTK dialog, except where the focused control
// takes Return itself: a multi-line field, a field or spin control whose
// Enter has a handler (wxTE_PROCESS_ENTER), a window that wants every key
// (wxWANTS_CHARS), a button (Return presses the focused button), and a list
// whose rows Return opens (its double-click has a handler).  Otherwise
// Return toggles a focused check box or radio button where the toolkit
// knows no default for the dialog, and a list presses the toolkit's default
// after opening its row.  The default button is the dialog's default item,
// else the button of its affirmative id (OK); a disabled one is not
// pressed, and Return does nothing then.  Space, the toolkit's key for
// toggling and pressing the focused control, is left as it is.
//
// A dialog that opens with the focus on a button other than its default
// (its first button, say "Copy") gives the focus to the default, as a GTK
// dialog does, until the user presses a key or gives the focus with the
// mouse; Return with a button the user focused presses that button.
//
// The key is taken from the dialog's toolkit window before any control has
// it (a list's own handling of Return comes before the focused window's key
// events), and after the input method of a focused field, which may use
// Return to finish what it composes.  The application installs the filter
// once: it sees each dialog when it is made and shown, modal or not.  GUI
// thread only.
#pragma once

#include <wx/eventfilter.h>

class wxWindow;

namespace qzgui {

// Return pressed with `focus` focused in a dialog, as above: true when it
// was handled here (a button pressed, a row opened, or nothing to do with a
// disabled default) and goes no further.
bool PressDefaultOnReturn(wxWindow& focus);

class DialogKeyFilter : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override;
};

}  // namespace qzgui
