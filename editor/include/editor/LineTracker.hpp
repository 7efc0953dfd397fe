// The log of line insertions and deletions an editor keeps per tracking id,
// so that a line number recorded before edits can be mapped to the line where
// that text is now.
//
// A tool reads a file as it was last saved, not as the editor shows it, so a
// line the tool names is a line of the saved text.  A list therefore also
// knows where in it the text was last saved, and can keep marks: a mark
// notes that point when a tool starts, and lines the tool names are mapped
// through the changes made since that point only.  A list can start with
// the changes made since the last save, as made before its start, so that
// its marks stand at the text as last saved whenever it began.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qzgui {

// A column kept for some lines of a text, following each line as lines are
// put in and taken out in front of it.  The lines after a change move by its
// lines; the entries after the split hold their lines less `shift`, so that
// a run of changes going down the text (a Replace All) moves each entry
// once.
class LineColumns {
public:
    void clear() { *this = LineColumns(); }
    bool empty() const { return m_entries.empty(); }
    // The column kept for `line`, -1 none.
    int Get(int line) const;
    // Keeps `column` for `line` (below 0: none).
    void Set(int line, int column);
    // The entry of `from` goes to `to` with `column`; no entry lies between
    // them.
    void Move(int from, int to, int column);
    // Lines after `line` move by `lines`; the ones a removal takes go.
    void Shift(int line, int lines);

private:
    int LineAt(std::size_t i) const { return m_entries[i].first + (i >= m_split ? m_shift : 0); }
    // The first entry whose line is not below `line`.
    std::size_t Find(int line) const;
    void MoveSplit(std::size_t to);
    std::vector<std::pair<int, int>> m_entries;  // line, column
    std::size_t m_split = 0;
    int m_shift = 0;
};

class LineTracker {
public:
    // Lines are followed by the start of their text.  A change at the start
    // of a line moves that line's text (an insertion pushes it down, a
    // deletion takes it); a change after its start leaves the line where it
    // is and moves the lines after it.  A line taken by a deletion stands
    // where the deletion was, on the line that holds that point now; text
    // put back there (an undo) takes it back to its place.
    struct Change {
        int line;   // 1-based line holding the start of the change
        int delta;  // lines added (negative: removed)
        bool insideLine = false;  // the change starts after the line's start
    };

    // Make the id's list exist and be empty (without marks).
    void Start(int id) { m_lists[id] = List(); }
    void Clear(int id) { m_lists[id] = List(); }
    // The same, but the list holds the changes made since the text was last
    // saved (or loaded), as made before its start: a line recorded without
    // a mark is still taken from the list's start, while a mark made later
    // stands at the text as last saved, which is what a tool reads.
    void StartAtSavedText(int id);
    // Whether the text was changed since it was last saved or loaded (and
    // the changes did not cancel out).
    bool HasUnsavedChanges() const { return !m_unsaved.empty(); }
    // Remove the id's list.
    void End(int id) { m_lists.erase(id); }
    // The text was loaded afresh: every list is emptied (ids kept), and its
    // marks, made for the text before, take the new text as it is.
    void ClearAll();
    bool IsTracking(int id) const { return m_lists.count(id) != 0; }
    // The ids with a list, lowest first.
    std::vector<int> Ids() const;

    // A change that added delta lines (negative: removed) starting on the
    // 1-based line `line`, at its start or (insideLine) after it; merged
    // with the last change of a list when that one starts at the same point
    // and was made since the last save (and dropped when they cancel out).
    void Record(int line, int delta, bool insideLine = false);

    // Where a change the editor makes starts: the 1-based line, the 0-based
    // column (in bytes) and where the line's leading spaces and tabs end,
    // as the line was before the change.
    struct Place {
        int line = 1;
        int column = 0;
        int blanks = 0;
    };

    // A change as the editor makes it, with its column, recorded as above.
    // Besides the lines, these follow where on its line each line's own text
    // begins: after its leading blanks and after text typed in front of it
    // since the last mark (or, without one, since the text was loaded).  A
    // line end put in at or before that point moves the line's text down,
    // as one at the line's start does; one after it leaves the line in
    // place.
    //
    // Text put in at `at`, holding `lines` line ends and `tail` characters
    // after the last one (all of it without a line end); `text` is what was
    // put in.  A replacement (put in where text was just taken out, in the
    // same step) stands for what it replaced: where that took the start of
    // the line's own text, the line's text is taken to start where the
    // replacement holds what was taken (below the line ends in front of it),
    // or else where the replacement starts.  Returns the lines the line's
    // own text went down.
    int Inserted(const Place& at, int lines, int tail, std::string_view text = {}, bool replacement = false);
    // Text taken out from `at`: `lines` line ends and `length` characters in
    // all, ending at `end` (its line and column, and that line's blanks, as
    // before the change; for a deletion within one line only its column
    // counts); `text` is what was taken out.
    void Deleted(const Place& at, int lines, int length, const Place& end, std::string_view text = {});
    // The column where line `line`'s own text now begins, when its leading
    // blanks end at `blanks`.
    int TextStart(int line, int blanks = 0) const;

    // The text was written to its file.
    void Saved();
    // The text went back to what was last saved (its changes since were
    // dropped, as when the editor is closed without saving, or the file was
    // loaded again in its place).
    void DropUnsaved();
    // The file no longer holds the text as last saved: another program
    // changed it and the editor kept its own text.  Until the text is saved
    // or loaded again, nothing maps the file's lines to the text.
    void LoseSavedText() { m_savedTextKnown = false; }
    // Whether the file holds the text as last saved, as far as the editor
    // knows: the lists then map the lines a tool reads there.
    bool KnowsSavedText() const { return m_savedTextKnown; }
    // Makes mark number `mark` of the id's list (numbers grow from mark to
    // mark; they need not be consecutive): the text as it was last saved,
    // or as it was when the list was emptied if it has not been saved since
    // (and the list did not start at the saved text).  Nothing when the id
    // has no list.
    void Mark(int id, int mark);
    // Whether the id has a list that maps lines from mark `mark` (-1: from
    // its start): one made before the list began counts from its start, one
    // forgotten maps nothing.
    bool HasMark(int id, int mark) const;
    // Drops the changes made before mark `mark` and the marks before it;
    // lines recorded without a mark are then taken from that mark on.
    // Nothing when the list has no such mark.
    void Forget(int id, int mark);

    // The present number of a line that had number `line` at mark `mark` of
    // the id (-1: when the list was last emptied); unchanged for an id
    // without a list.  A mark made before the list began, or forgotten,
    // counts from the list's start.
    int Map(int id, int line, int mark = -1) const;

    const std::vector<Change>* Changes(int id) const;

private:
    struct List {
        std::vector<Change> changes;
        // The number of changes made before the text was last saved; they
        // are never merged with later ones.
        std::size_t saved = 0;
        // The number of changes made before the list began (unsaved changes
        // it was started with); nor are they merged with later ones.
        std::size_t begun = 0;
        // The marks in the order made, with the number of changes before
        // each; a mark at the same point as the one before is not kept, and
        // the one before stands for it.
        struct Mark {
            int number;
            std::size_t start;
        };
        std::vector<Mark> marks;
        // Marks below this number were forgotten.
        int forgottenBelow = std::numeric_limits<int>::min();
    };
    // The kept mark that stands for mark `mark`, or the end.
    static std::vector<List::Mark>::const_iterator FindMark(const List& list, int mark);
    // Where mark `mark` starts in the list; the list's start when nothing
    // stands for it.
    static std::size_t MarkStart(const List& list, int mark);
    // Adds a change to a list, merged with its last one when that was made
    // after the first `fixed` changes.
    static void Add(std::vector<Change>& changes, std::size_t fixed, const Change& change);

    std::map<int, List> m_lists;
    // The changes made since the text was last saved or loaded, whatever
    // lists there are.
    std::vector<Change> m_unsaved;
    bool m_savedTextKnown = true;
    // Where the lines' own texts begin, where that is past their leading
    // blanks.
    class Starts {
    public:
        void clear() { *this = Starts(); }
        // The start of `line`, whose leading blanks end at `blanks`.
        int Get(int line, int blanks) const { return std::max(blanks, columns.Get(line)); }
        // Sets the start of `line` (0: none beyond its blanks).
        void Set(int line, int start) { columns.Set(line, start > 0 ? start : -1); }

        LineColumns columns;
        // What the last change took of the start of a line's own text, for
        // a replacement that follows it: where it was taken (line 0: nothing
        // taken) and the first bytes taken, as far as known.
        struct Taken {
            int line = 0, column = 0;
            std::string text;
        };
        Taken taken;
    };
    // Counted from the last mark, and from the last save (what the next
    // mark takes).
    Starts m_starts, m_startsSinceSave;
    // Returns the lines the line's own text went down.
    static int Inserted(Starts& starts, const Place& at, int lines, int tail, std::string_view text,
                        bool replacement);
    // Returns the start the line's own text had.
    static int Deleted(Starts& starts, const Place& at, int lines, int length, const Place& end,
                       std::string_view text);
};

}  // namespace qzgui
