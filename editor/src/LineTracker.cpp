#include "editor/LineTracker.hpp"

#include <algorithm>
#include <iterator>

namespace qzgui {

void LineTracker::ClearAll() {
    for (auto& entry : m_lists) {
        List& list = entry.second;
        list.changes.clear();
        list.saved = 0;
        for (List::Mark& mark : list.marks) mark.start = 0;
    }
    m_starts.clear();
    m_startsSinceSave.clear();
}

std::vector<int> LineTracker::Ids() const {
    std::vector<int> ids;
    ids.reserve(m_lists.size());
    for (const auto& entry : m_lists) ids.push_back(entry.first);
    return ids;
}

void LineTracker::Record(int line, int delta, bool insideLine) {
    if (delta == 0) return;
    for (auto& entry : m_lists) {
        List& list = entry.second;
        std::vector<Change>& changes = list.changes;
        if (changes.size() > list.saved && changes.back().line == line && changes.back().insideLine == insideLine) {
            changes.back().delta += delta;
            if (changes.back().delta == 0) changes.pop_back();
        } else {
            changes.push_back({line, delta, insideLine});
        }
    }
}

bool LineTracker::Inserted(int line, int column, int lines, int tail, bool replacement) {
    Inserted(m_startsSinceSave, line, column, lines, tail, replacement);
    const bool moved = Inserted(m_starts, line, column, lines, tail, replacement);
    Record(line, lines, !moved);
    return moved;
}

void LineTracker::Deleted(int line, int column, int lines, int length) {
    Deleted(m_startsSinceSave, line, column, lines, length);
    Deleted(m_starts, line, column, lines, length);
    Record(line, -lines, column > 0);
}

int LineTracker::TextStart(int line) const { return m_starts.Get(line); }

bool LineTracker::Inserted(Starts& starts, int line, int column, int lines, int tail, bool replacement) {
    const int start = starts.Get(line);
    // A replacement stands for what it replaced: text put in where the
    // line's own text starts replaces some of it.
    const bool before = replacement ? column < start : column <= start;
    if (lines <= 0) {
        if (before) starts.Set(line, start + tail);
        return false;
    }
    starts.Shift(line, lines);
    if (!before) return false;
    // The line now holds only what was put in front of its text, which
    // starts the new line after the last line end, behind the tail.
    starts.Move(line, line + lines, start - column + tail);
    return true;
}

void LineTracker::Deleted(Starts& starts, int line, int column, int lines, int length) {
    starts.Shift(line, -lines);
    const int start = starts.Get(line);
    if (column >= start) return;
    // Text taken from in front of the line's own text moves its start back;
    // taken from across it, its rest starts where the deletion did.
    starts.Set(line, lines == 0 && column + length <= start ? start - length : column);
}

std::size_t LineTracker::Starts::Find(int line) const {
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

int LineTracker::Starts::Get(int line) const {
    const std::size_t i = Find(line);
    return i < m_entries.size() && LineAt(i) == line ? m_entries[i].second : 0;
}

void LineTracker::Starts::Set(int line, int start) {
    const std::size_t i = Find(line);
    const bool found = i < m_entries.size() && LineAt(i) == line;
    if (found && start > 0) {
        m_entries[i].second = start;
    } else if (found) {
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(i));
        if (i < m_split) --m_split;
    } else if (start > 0) {
        m_entries.insert(m_entries.begin() + std::ptrdiff_t(i), {line - (i >= m_split ? m_shift : 0), start});
        if (i < m_split) ++m_split;
    }
}

void LineTracker::Starts::Move(int from, int to, int start) {
    const std::size_t i = Find(from);
    if (i < m_entries.size() && LineAt(i) == from && start > 0) {
        m_entries[i] = {to - (i >= m_split ? m_shift : 0), start};
    } else {
        Set(from, 0);
        Set(to, start);
    }
}

void LineTracker::Starts::MoveSplit(std::size_t to) {
    for (std::size_t i = m_split; i < to; ++i) m_entries[i].first += m_shift;
    for (std::size_t i = to; i < m_split; ++i) m_entries[i].first -= m_shift;
    m_split = to;
}

void LineTracker::Starts::Shift(int line, int lines) {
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
    m_startsSinceSave.clear();
}

void LineTracker::DropUnsaved() {
    // Marks stand at saved points, never after the last one.
    for (auto& entry : m_lists) entry.second.changes.resize(entry.second.saved);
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

void LineTracker::Forget(int id, int mark) {
    const auto found = m_lists.find(id);
    if (found == m_lists.end()) return;
    List& list = found->second;
    const auto at = FindMark(list, mark);
    if (at == list.marks.end()) return;
    const std::size_t start = at->start;
    list.marks.erase(list.marks.begin(), at);
    list.changes.erase(list.changes.begin(), list.changes.begin() + std::ptrdiff_t(start));
    for (List::Mark& m : list.marks) m.start -= start;
    list.saved -= start;
}

std::vector<LineTracker::List::Mark>::const_iterator LineTracker::FindMark(const List& list, int mark) {
    // The numbers grow from mark to mark: the last one not above `mark`.
    const auto after = std::upper_bound(list.marks.begin(), list.marks.end(), mark,
                                        [](int number, const List::Mark& m) { return number < m.number; });
    return mark < 0 || after == list.marks.begin() ? list.marks.end() : std::prev(after);
}

std::size_t LineTracker::MarkStart(const List& list, int mark) {
    const auto at = FindMark(list, mark);
    return at != list.marks.end() ? at->start : 0;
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
