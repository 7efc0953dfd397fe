// Where a program's main window opens: wholly on a screen, at the place it
// had when that still is on one.  GUI thread only.
#pragma once

#include <cstddef>
#include <vector>

#include <wx/gdicmn.h>

class wxTopLevelWindow;

namespace qzgui {

// The rectangle (frame included) a window of `wanted`'s size opens in:
// `wanted` itself where `placed` and it lies wholly within one of the work
// areas (`areas`, the primary one at `primary`); else its size, shrunk to
// the work area where larger, centred in the work area it lies on most (the
// primary one when it lies on none, or is not `placed`).
wxRect PlaceInWorkArea(const wxRect& wanted, bool placed, const std::vector<wxRect>& areas, std::size_t primary);
// The same with the work areas of the displays there are now.
wxRect PlaceOnScreen(const wxRect& wanted, bool placed);

// Whether some of a window at `frame` (frame included) lies within one of
// the work areas `areas`: a place worth keeping, on whichever screen it is.
bool LiesOnWorkAreas(const wxRect& frame, const std::vector<wxRect>& areas);
// The same with the work areas of the displays there are now.
bool LiesOnScreen(const wxRect& frame);

// Whether a main window's saved size and place (frame included) are taken
// up again, and saved: all four non-zero, 300 to 5000 wide and 400 to 4000
// high, and at a place from 100 less the width to 900 across and from 0 to
// 700 down, or anywhere it lies on one of the work areas `areas` (a second
// screen right of or below the first).
bool AcceptsSavedGeometry(long width, long height, long x, long y, const std::vector<wxRect>& areas);
// The same with the work areas of the displays there are now.
bool AcceptsSavedGeometry(long width, long height, long x, long y);

// Under a window manager that reports the size of its frames, wxGTK shows a
// program's first window only once the manager has told it that size: the
// window's toolkit window is made first, at two pixels by one and at the
// top left of the screen, and a manager that takes a program's place as
// given puts it there, or places it as a window of that tiny size (at the
// screen's centre) that then grows off the screen.  Called after the show,
// this moves the waiting window to the place `window` has, and marks that
// place as the user's own when the show goes on, so that the manager
// finds it where it is to open and keeps it there (also at the screen's
// top left corner, which some managers take as no place when it is only
// the program's).  Nothing when the show is not waiting.
void KeepPlaceOfWaitingShow(wxTopLevelWindow& window);

}  // namespace qzgui
