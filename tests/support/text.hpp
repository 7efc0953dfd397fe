// Runtime strings as standard wide strings, for assertions.
#pragma once

#include <string>

#include "cpp/Btree_2"

namespace qztest {

inline std::wstring wide(const qzrt::_eSeq<wchar_t>& s) {
    std::wstring out;
    for (int i = 0; i < s.size(); ++i) out.push_back(s.at(i));
    return out;
}

}  // namespace qztest
