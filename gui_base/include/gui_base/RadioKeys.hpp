// Arrow keys in a group of radio items select the item they move to, as the
// toolkit's own radio buttons do; the toolkit's radio boxes only move the
// focus, so that Down and Return would accept the item the user left.
#pragma once

namespace qzgui {

// Makes every radio group of the program select with the arrow keys.  Called
// at start-up, before the toolkit is up; takes effect once it is, and
// calling it again changes nothing.
void InstallRadioArrowKeys();

}  // namespace qzgui
