#include "editor/LineTracker.hpp"

#include <algorithm>
#include <iterator>

namespace qzgui {

void LineTracker::ClearAll() {
    for (auto& entry : m_lists) {
        List& list = entry.second;
        list.changes.clear();
        list.saved = 0;
        list.begun = 0;
        for (List::Mark& mark : list.marks) mark.start = 0;
    }
    m_unsaved.clear();
    m_savedTextKnown = true;
    m_starts.clear();
    m_startsSinceSave.clear();
}

void LineTracker::StartAtSavedText(int id) {
    List& list = m_lists[id] = List();
    list.changes = m_unsaved;
    list.begun = m_unsaved.size();
}

std::vector<int> LineTracker::Ids() const {
    std::vector<int> ids;
    ids.reserve(m_lists.size());
    for (const auto& entry : m_lists) ids.push_back(entry.first);
    return ids;
}

void LineTracker::Add(std::vector<Change>& changes, std::size_t fixed, const Change& change) {
    if (changes.size() > fixed && changes.back().line == change.line
        && changes.back().insideLine == change.insideLine) {
        changes.back().delta += change.delta;
        if (changes.back().delta == 0) changes.pop_back();
    } else {
        changes.push_back(change);
    }
}

void LineTracker::Record(int line, int delta, bool insideLine) {
    if (delta == 0) return;
    const Change change{line, delta, insideLine};
    for (auto& entry : m_lists) {
        List& list = entry.second;
        Add(list.changes, std::max(list.saved, list.begun), change);
    }
    Add(m_unsaved, 0, change);
}

int LineTracker::Inserted(const Place& at, int lines, int tail, std::string_view text, bool replacement) {
    Inserted(m_startsSinceSave, at, lines, tail, text, replacement);
    const int down = Inserted(m_starts, at, lines, tail, text, replacement);
    // The lines put in above the line's text push it down; those after its
    // start are inside it.
    Record(at.line, down, false);
    Record(at.line + down, lines - down, true);
    return down;
}

void LineTracker::Deleted(const Place& at, int lines, int length, const Place& end, std::string_view text) {
    Deleted(m_startsSinceSave, at, lines, length, end, text);
    const int start = Deleted(m_starts, at, lines, length, end, text);
    Record(at.line, -lines, at.column > start);
}

int LineTracker::TextStart(int line, int blanks) const { return m_starts.Get(line, blanks); }

namespace {

// At most this much of what a deletion took of a line's text is kept to find
// it again in a replacement.
constexpr std::size_t kTakenKept = 256;

// Where `part` first stands in `text`: the line ends in front of it and its
// column on its line (counted from the start of `text` on the first line);
// the line ends -1 when it is not there.
std::pair<int, int> findInText(std::string_view text, std::string_view part) {
    const std::size_t at = part.empty() ? std::string_view::npos : text.find(part);
    if (at == std::string_view::npos) return {-1, 0};
    int lines = 0;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at; ++i) {
        const char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++lines;
            lineStart = i + 1;
        }
    }
    return {lines, int(at - lineStart)};
}

}  // namespace

int LineTracker::Inserted(Starts& starts, const Place& at, int lines, int tail, std::string_view text,
                          bool replacement) {
    Starts::Taken taken = std::move(starts.taken);
    starts.taken = Starts::Taken();
    const int start = starts.Get(at.line, at.blanks);
    int down = 0, newStart = start;
    if (replacement && taken.line == at.line && taken.column == at.column) {
        // The replacement stands for the start of the line's text: that
        // starts where the replacement holds what was taken, or else where
        // the replacement starts.
        const std::pair<int, int> found = findInText(text, taken.text);
        if (found.first > 0 && found.first <= lines) {
            down = found.first;
            newStart = found.second;
        } else {
            newStart = at.column + (found.first == 0 ? found.second : 0);
        }
    } else if (at.column <= start) {
        // In front of the line's own text: a line end takes it down, behind
        // the tail.
        down = lines;
        newStart = lines > 0 ? start - at.column + tail : start + tail;
    }
    starts.columns.Shift(at.line, lines);
    if (down > 0)
        starts.columns.Move(at.line, at.line + down, newStart > 0 ? newStart : -1);
    else if (newStart != start)
        starts.Set(at.line, newStart);
    return down;
}

int LineTracker::Deleted(Starts& starts, const Place& at, int lines, int length, const Place& end,
                         std::string_view text) {
    starts.taken = Starts::Taken();
    const int start = starts.Get(at.line, at.blanks);
    // Within a line the deletion ends on it; over lines its last line's
    // text comes to where it starts.
    const int endColumn = lines > 0 ? end.column : at.column + length;
    const int endStart = lines > 0 ? starts.Get(end.line, end.blanks) : start;
    starts.columns.Shift(at.line, -lines);
    if (at.column > start) return start;  // inside the line's text: its start stays
    // What is left of the text that starts the line now begins where the
    // deletion took its start, or behind what is left in front of it.
    int newStart = at.column + std::max(0, endStart - endColumn);
    if (lines == 0 && endColumn <= start) newStart = start - length;
    starts.Set(at.line, newStart);
    if (endColumn > endStart) {
        // The start of that text was taken: a replacement that follows may
        // hold it.  The deleted text ends at `endColumn` of its last line.
        const std::size_t from =
            lines > 0 ? text.size() - std::min(text.size(), std::size_t(endColumn)) + std::size_t(endStart)
                      : std::size_t(start - at.column);
        starts.taken = {at.line, at.column, std::string(from < text.size() ? text.substr(from, kTakenKept) : "")};
    }
    return start;
}

std::size_t LineColumns::Find(int line) const {
    std::size_t low = 0, high = m_entries.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (LineAt(middle) < line)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int LineColumns::Get(int line) const {
    const std::size_t i = Find(line);
    return i < m_entries.size() && LineAt(i) == line ? m_entries[i].second : -1;
}

void LineColumns::Set(int line, int column) {
    const std::size_t i = Find(line);
    const bool found = i < m_entries.size() && LineAt(i) == line;
    if (found && column >= 0) {
        m_entries[i].second = column;
    } else if (found) {
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(i));
        if (i < m_split) --m_split;
    } else if (column >= 0) {
        m_entries.insert(m_entries.begin() + std::ptrdiff_t(i), {line - (i >= m_split ? m_shift : 0), column});
        if (i < m_split) ++m_split;
    }
}

void LineColumns::Move(int from, int to, int column) {
    const std::size_t i = Find(from);
    if (i < m_entries.size() && LineAt(i) == from && column >= 0) {
        m_entries[i] = {to - (i >= m_split ? m_shift : 0), column};
    } else {
        Set(from, -1);
        Set(to, column);
    }
}

void LineColumns::MoveSplit(std::size_t to) {
    for (std::size_t i = m_split; i < to; ++i) m_entries[i].first += m_shift;
    for (std::size_t i = to; i < m_split; ++i) m_entries[i].first -= m_shift;
    m_split = to;
}

void LineColumns::Shift(int line, int lines) {
    if (lines == 0) return;
    const std::size_t first = Find(line + 1);
    MoveSplit(first);
    if (lines < 0) {
        const std::size_t last = Find(line - lines + 1);
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(first), m_entries.begin() + std::ptrdiff_t(last));
    }
    m_shift += lines;
}

void LineTracker::Saved() {
    for (auto& entry : m_lists) entry.second.saved = entry.second.changes.size();
    m_unsaved.clear();
    m_savedTextKnown = true;
    m_startsSinceSave.clear();
}

void LineTracker::DropUnsaved() {
    // Marks stand at saved points, never after the last one.
    for (auto& entry : m_lists) {
        List& list = entry.second;
        list.changes.resize(list.saved);
        list.begun = std::min(list.begun, list.saved);
    }
    m_unsaved.clear();
    m_savedTextKnown = true;
    m_starts.clear();
    m_startsSinceSave.clear();
}

void LineTracker::Mark(int id, int mark) {
    const auto found = m_lists.find(id);
    if (found == m_lists.end()) return;
    std::vector<List::Mark>& marks = found->second.marks;
    // Numbers grow; a number given again replaces the marks from it on.
    while (!marks.empty() && marks.back().number >= mark) marks.pop_back();
    // A mark at the point of the one before is that one (a tool run over
    // and over without a save in between keeps one mark).
    if (marks.empty() || marks.back().start != found->second.saved) marks.push_back({mark, found->second.saved});
    // The text as last saved is the marked line's text.
    m_starts = m_startsSinceSave;
}

bool LineTracker::HasMark(int id, int mark) const {
    const auto found = m_lists.find(id);
    return found != m_lists.end() && (mark < 0 || mark >= found->second.forgottenBelow);
}

void LineTracker::Forget(int id, int mark) {
    const auto found = m_lists.find(id);
    if (found == m_lists.end()) return;
    List& list = found->second;
    const auto at = FindMark(list, mark);
    if (at == list.marks.end()) return;
    const std::size_t start = at->start;
    list.forgottenBelow = std::max(list.forgottenBelow, at->number);
    list.marks.erase(list.marks.begin(), at);
    list.changes.erase(list.changes.begin(), list.changes.begin() + std::ptrdiff_t(start));
    for (List::Mark& m : list.marks) m.start -= start;
    list.saved -= start;
    list.begun -= std::min(list.begun, start);
}

std::vector<LineTracker::List::Mark>::const_iterator LineTracker::FindMark(const List& list, int mark) {
    // The numbers grow from mark to mark: the last one not above `mark`.
    const auto after = std::upper_bound(list.marks.begin(), list.marks.end(), mark,
                                        [](int number, const List::Mark& m) { return number < m.number; });
    return mark < 0 || after == list.marks.begin() ? list.marks.end() : std::prev(after);
}

std::size_t LineTracker::MarkStart(const List& list, int mark) {
    const auto at = FindMark(list, mark);
    return at != list.marks.end() ? at->start : list.begun;
}

int LineTracker::Map(int id, int line, int mark) const {
    const auto found = m_lists.find(id);
    if (found == m_lists.end()) return line;
    const std::vector<Change>& changes = found->second.changes;
    // Where the line's text starts: at the start of line b, or (joined)
    // after the start of line b, where a deletion took it or joined it to
    // the line before.  c is the line's offset from the start of the
    // deletion that took it (-1 none): text put back there as long as that
    // brings it back.
    long long b = line;
    long long c = -1;
    bool joined = false;
    for (std::size_t i = MarkStart(found->second, mark); i < changes.size(); ++i) {
        const long long d = changes[i].line, e = changes[i].delta;
        const bool inside = changes[i].insideLine;
        if (d > b) continue;
        if (e < 0) {
            // From the start of line d, lines d .. d-e-1 go and line d-e
            // takes d's place; from inside line d, lines d+1 .. d-e join d.
            const long long first = inside ? d + 1 : d;
            if (b < first) continue;
            if (b >= first - e) {
                b += e;
            } else {
                c = (c < 0 ? 0 : c) + b - d;
                b = d;
                joined = inside;
            }
        } else if (d < b) {
            b += e;
        } else if (inside != joined) {
            // An insertion inside line b leaves the text at its start; one at
            // its start pushes a point joined after it down with it.
            if (!inside) b += e;
        } else if (c < 0) {
            b = d + e;
        } else if (inside ? e >= c : e > c) {
            // Put back at the point of the deletion that took it.
            b = d + c;
            c = -1;
            joined = false;
        } else {
            c -= e;
            b = d + e;
        }
    }
    return static_cast<int>(b);
}

const std::vector<LineTracker::Change>* LineTracker::Changes(int id) const {
    const auto found = m_lists.find(id);
    return found == m_lists.end() ? nullptr : &found->second.changes;
}

}  // namespace qzgui
