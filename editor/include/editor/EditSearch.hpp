// Find and replace inside one editing control with the engine's own search
// (the SCFIND_* flags and its regular expressions).  An invalid regular
// expression finds nothing.  An empty match never makes a search stand
// still: a search that would find the empty match it starts at moves one
// character on first.
#pragma once

#include <wx/string.h>

class wxStyledTextCtrl;

namespace qzgui {

// Searches `text` from `position` to the end of the text.  Found: `position`
// is the match's start and the match is the control's target.  A position
// past the end finds nothing.
bool FindInTarget(wxStyledTextCtrl& ctrl, int& position, const wxString& text, int flags);

// Where a walk goes on after the target's match: its end, or one character
// further for an empty match (past the end of the text when there is none).
int PositionAfterTarget(wxStyledTextCtrl& ctrl);

// Finds the next match from the caret (forwards) or before the selection's
// start (backwards, the match ending there at the latest); the match is the
// target.  False when there is none.
bool FindFromCaret(wxStyledTextCtrl& ctrl, const wxString& text, int flags, bool backwards);

// Replaces the selected match (found again there, so that a regular
// expression's groups are its own) and searches on from the end of the
// replacement; true when a next match is the target.  Without a match at the
// selection nothing changes and the result is false.
bool ReplaceSelectionAndFindNext(wxStyledTextCtrl& ctrl, const wxString& find, const wxString& replace,
                                 int flags);

// Replaces every match from the start of the text, as one undo step; returns
// the number of replacements.
int ReplaceAll(wxStyledTextCtrl& ctrl, const wxString& find, const wxString& replace, int flags);

// The text that a search dialog starts with: the selection cut before its
// first line feed and trimmed; if that is empty, the word around the caret.
wxString SearchStartText(wxStyledTextCtrl& ctrl);

}  // namespace qzgui
