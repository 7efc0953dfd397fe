// Names the user gives (configurations, classes, compilers, files) in the
// room a control has for them: whole where they fit, otherwise shortened in
// their middle, so that long names that differ only at their ends (or
// starts) still look different.  Whoever shows a shortened name keeps the
// whole one at hand: as a tooltip, or as a menu item's help text.  GUI
// thread only.
#pragma once

#include <wx/arrstr.h>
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

// The names of one list, each as FitNameToRoom shows it, in one go (for
// long lists: the font is set up once), but for names that would then look
// alike: those are shortened around the first character where each differs
// from the name nearest to it ("Debug ...for the motor...board"), or shown
// whole where that has no room, so that no two different names look the
// same.  The texts in the order of `names`.
wxArrayString FitNamesToRoom(wxWindow& window, const wxArrayString& names, int room);

// The tooltips of `window` and of the controls it holds now, whatever text
// they are given later, are shown whole: in lines that fit the work area of
// the display (and no wider than the toolkit's tooltips), folded at spaces
// and, within a word too long for a line (a name without spaces), at any
// character; the toolkit's own tooltips fold lines at spaces only.  The
// text itself stays as given (GetToolTipText answers it).  Called again
// for controls added since, it leaves those done before as they are.
void WrapLongToolTips(wxWindow& window);

}  // namespace qzgui
