// The log of line insertions and deletions an editor keeps per tracking id,
// so that a line number recorded before edits can be mapped to the line where
// that text is now.
#pragma once

#include <map>
#include <vector>

namespace qzgui {

class LineTracker {
public:
    struct Change {
        int line;   // 1-based line holding the start of the change
        int delta;  // lines added (negative: removed)
    };

    // Make the id's list exist and be empty.
    void Start(int id) { m_lists[id].clear(); }
    void Clear(int id) { m_lists[id].clear(); }
    // Remove the id's list.
    void End(int id) { m_lists.erase(id); }
    // Empty every list, keeping the ids.
    void ClearAll();
    bool IsTracking(int id) const { return m_lists.count(id) != 0; }

    // A change that added delta lines (negative: removed) starting on the
    // 1-based line `line`; merged with the last change of a list when that
    // one starts on the same line (and dropped when they cancel out).
    void Record(int line, int delta);

    // The present number of a line that had number `line` when the id's list
    // was last emptied; unchanged for an id without a list.
    int Map(int id, int line) const;

    const std::vector<Change>* Changes(int id) const;

private:
    std::map<int, std::vector<Change>> m_lists;
};

}  // namespace qzgui
