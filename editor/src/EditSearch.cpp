/*
 * Finds and replaces text in a Scintilla control through its search target instead of the
 * selection. Each search goes through SearchRange, which leaves the match as the control's target,
 * and the later steps read or replace that target, so nothing may change it in between. Empty
 * matches, which a regular expression can give, need care throughout: a search that started again
 * at the same place would find them again, so the code steps one character on.
 */
#include "editor/EditSearch.hpp"

#include <wx/stc/stc.h>

namespace qzgui {

namespace {

// One engine search of `text` over [from, to] (backwards when from > to).
// The match becomes the target; returns its start or -1.
int SearchRange(wxStyledTextCtrl& ctrl, int from, int to, const wxString& text, int flags) {
    // Flags and range are state of the control, so both are set again before every search.
    ctrl.SetSearchFlags(flags);
    ctrl.SetTargetRange(from, to);
    const int found = ctrl.SearchInTarget(text);
    return found < 0 ? -1 : found;  // -2: invalid regular expression
}

bool SearchForward(wxStyledTextCtrl& ctrl, int from, const wxString& text, int flags) {
    const int length = ctrl.GetLength();
    if (from > length) return false;
    int found = SearchRange(ctrl, from, length, text, flags);
    // An empty match right at the start would keep the caret where it is, so the search is
    // repeated one character further on. With the caret at 5 and an empty match at 5, the second
    // search starts at 6 in single-byte text.
    if (found == from && ctrl.GetTargetEnd() == from) {
        if (from >= length) return false;
        found = SearchRange(ctrl, ctrl.PositionAfter(from), length, text, flags);
    }
    return found >= 0;
}

bool SearchBackward(wxStyledTextCtrl& ctrl, int from, const wxString& text, int flags) {
    if (from < 0) return false;
    int found = SearchRange(ctrl, from, 0, text, flags);
    if (found == from && ctrl.GetTargetEnd() == from) {
        if (from == 0) return false;
        found = SearchRange(ctrl, ctrl.PositionBefore(from), 0, text, flags);
    }
    return found >= 0;
}

}  // namespace

bool FindInTarget(wxStyledTextCtrl& ctrl, int& position, const wxString& text, int flags) {
    // `position` is both input and result: it becomes the match start on success, and a negative
    // value counts as 0.
    if (position < 0) position = 0;
    if (position > ctrl.GetLength()) return false;
    const int found = SearchRange(ctrl, position, ctrl.GetLength(), text, flags);
    if (found < 0) return false;
    position = found;
    return true;
}

int PositionAfterTarget(wxStyledTextCtrl& ctrl) {
    const int start = ctrl.GetTargetStart();
    const int end = ctrl.GetTargetEnd();
    if (end > start) return end;
    // One past the length is the end signal: FindInTarget refuses such a position, so a loop over
    // the matches stops after an empty match at the end of the text.
    if (end >= ctrl.GetLength()) return ctrl.GetLength() + 1;
    return ctrl.PositionAfter(end);
}

bool FindFromCaret(wxStyledTextCtrl& ctrl, const wxString& text, int flags, bool backwards) {
    // Going backwards from the selection's start keeps a match that is selected now from being
    // found again.
    if (backwards) return SearchBackward(ctrl, ctrl.GetSelectionStart(), text, flags);
    return SearchForward(ctrl, ctrl.GetCurrentPos(), text, flags);
}

bool ReplaceSelectionAndFindNext(wxStyledTextCtrl& ctrl, const wxString& find, const wxString& replace,
                                 int flags) {
    const int start = ctrl.GetSelectionStart();
    const int end = ctrl.GetSelectionEnd();
    // The engine finds nothing in an empty range: an empty match is looked
    // for up to the end of the text.
    const int limit = end > start ? end : ctrl.GetLength();
    // The selection is replaced only if it is exactly one match; otherwise the text stays as it
    // is. Searching again also sets the target and the groups that ReplaceTargetRE needs.
    if (SearchRange(ctrl, start, limit, find, flags) != start || ctrl.GetTargetEnd() != end) return false;
    if (flags & wxSTC_FIND_REGEXP)
        ctrl.ReplaceTargetRE(replace);
    else
        ctrl.ReplaceTarget(replace);
    const int after = ctrl.GetTargetEnd();
    // An empty match replaced: the next search starts one character on, so
    // the same place is not found again.
    const int from = end > start ? after : (after >= ctrl.GetLength() ? after + 1 : ctrl.PositionAfter(after));
    if (from > ctrl.GetLength()) return false;
    // False here means no further match, although the replacement was made.
    return SearchRange(ctrl, from, ctrl.GetLength(), find, flags) >= 0;
}

int ReplaceAll(wxStyledTextCtrl& ctrl, const wxString& find, const wxString& replace, int flags) {
    const bool regex = (flags & wxSTC_FIND_REGEXP) != 0;
    int count = 0;
    int position = 0;
    // Groups all the replacements into one undo step.
    ctrl.BeginUndoAction();
    while (position <= ctrl.GetLength()) {
        if (SearchRange(ctrl, position, ctrl.GetLength(), find, flags) < 0) break;
        const bool empty = ctrl.GetTargetEnd() == ctrl.GetTargetStart();
        if (regex)
            ctrl.ReplaceTargetRE(replace);
        else
            ctrl.ReplaceTarget(replace);
        ++count;
        // Going on behind the new text keeps it from being searched: "a" to "aa" turns "aba" into
        // "aabaa" with a count of 2.
        position = ctrl.GetTargetEnd();
        if (empty) {
            if (position >= ctrl.GetLength()) break;
            position = ctrl.PositionAfter(position);
        }
    }
    ctrl.EndUndoAction();
    return count;
}

wxString SearchStartText(wxStyledTextCtrl& ctrl) {
    wxString text = ctrl.GetSelectedText();
    // Only the first line of a selection is used: "  foo \nbar" gives "foo". If nothing but blanks
    // is left, the word at the caret is taken.
    const int lineFeed = text.Find('\n');
    if (lineFeed != wxNOT_FOUND) text.Truncate(static_cast<size_t>(lineFeed));
    text.Trim(true).Trim(false);
    if (!text.empty()) return text;
    const int caret = ctrl.GetCurrentPos();
    const int start = ctrl.WordStartPosition(caret, true);
    const int end = ctrl.WordEndPosition(caret, true);
    if (end > start) return ctrl.GetTextRange(start, end);
    return wxString();
}

}  // namespace qzgui
