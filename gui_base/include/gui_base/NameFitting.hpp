// Names the user gives (configurations, classes, compilers, files) in the
// room a control has for them: whole where they fit, otherwise shortened in
// their middle, so that long names that differ only at their ends (or
// starts) still look different.  Whoever shows a shortened name keeps the
// whole one at hand: as a tooltip, or as a menu item's help text.  GUI
// thread only.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace qzgui {

// The room for a name in `window`'s font: `characters` average characters,
// but no more than `share` of the width of the work area of the display
// that shows the window (the first display before it is shown).
int NameRoom(wxWindow& window, int characters, double share = 0.25);

// `name` whole when it is at most `room` pixels wide in `window`'s font,
// otherwise its start and its end around "..." within that room (but whole
// where that leaves no fewer characters).
wxString FitNameToRoom(wxWindow& window, const wxString& name, int room);

// `name` fitted to NameRoom(window, characters).
wxString FitName(wxWindow& window, const wxString& name, int characters);

}  // namespace qzgui
