// Rebuilding an option map item by item, keeping every pair in its place
// (a map read from a damaged file may hold one key twice).
#pragma once

#include "model/OptionItem.hpp"

namespace qzrt {

// The map with each item replaced by change(id, item); the change returns
// the item itself to keep it.
template <class Change>
OptionMap withItemsChanged(const OptionMap& map, Change change) {
    _eSeq<OptionMap::Pair> pairs;
    const int n = map.size();
    for (int i = 0; i < n; ++i) {
        const OptionMap::Pair p = map.pairAt(i);
        pairs.append(OptionMap::Pair(p.first, change(p.first, p.second)));
    }
    return OptionMap(pairs.rootHandle());
}

// A copy of the item changed by edit(copy), or null for a null item.
template <class Edit>
_eHndl<OptionItem> editedCopy(const _eHndl<OptionItem>& item, Edit edit) {
    if (!item) return item;
    _eHndl<OptionItem> copy(new OptionItem(*item));
    edit(*copy);
    return copy;
}

}  // namespace qzrt
