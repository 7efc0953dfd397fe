// Dialogs kept within the work area of their display, whatever the screen's
// size and the text scale: a dialog whose controls need more room than the
// work area shows them in a scrolled area that fits (its row of OK and
// Cancel buttons below it, always in view).  GUI thread only.
#pragma once

class wxDialog;
class wxScrolledWindow;

namespace qzgui {

// Sizes `dialog` to the least size its sizer needs, within the work area of
// its display, and moves it wholly onto that area.  Called (in place of the
// sizer's SetSizeHints) once the dialog's controls have grown or shrunk (a
// list filled with longer names).
void FitDialogToDisplay(wxDialog& dialog);

// Every dialog shown from now on is kept within the work area once it has
// been filled (after its own handling of the dialog's initialisation, which
// transfers its data to its controls): one too large for it gets the
// scrolled area, one that fits keeps the size it has.  Done once, at
// start-up.
void InstallDisplayFit();

// The scrolled area the controls of `dialog` were put in; null while they
// fit the display as they are.
wxScrolledWindow* DisplayFitArea(wxDialog& dialog);

}  // namespace qzgui
