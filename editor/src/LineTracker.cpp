#include "editor/LineTracker.hpp"

namespace qzgui {

void LineTracker::ClearAll() {
    for (auto& entry : m_lists) entry.second.clear();
}

void LineTracker::Record(int line, int delta) {
    if (delta == 0) return;
    for (auto& entry : m_lists) {
        std::vector<Change>& list = entry.second;
        if (!list.empty() && list.back().line == line) {
            list.back().delta += delta;
            if (list.back().delta == 0) list.pop_back();
        } else {
            list.push_back({line, delta});
        }
    }
}

int LineTracker::Map(int id, int line) const {
    const auto found = m_lists.find(id);
    if (found == m_lists.end()) return line;
    long long b = line;
    long long c = -1;  // offset of b inside a removed block, -1 when none
    for (const Change& change : found->second) {
        const long long d = change.line, e = change.delta;
        if (d > b) continue;
        if (e < 0) {
            if (b >= d - e) {
                b += e;
            } else {
                c = c < 0 ? b - d : c + b - d;
                b = d;
            }
        } else if (d < b) {
            b += e;
        } else if (c < 0) {
            b = d + e;
        } else if (e > c) {
            b = d + c;
            c = -1;
        } else {
            c -= e;
            b = d + e;
        }
    }
    return static_cast<int>(b);
}

const std::vector<LineTracker::Change>* LineTracker::Changes(int id) const {
    const auto found = m_lists.find(id);
    return found == m_lists.end() ? nullptr : &found->second;
}

}  // namespace qzgui
