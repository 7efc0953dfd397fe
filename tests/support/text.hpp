// Runtime strings as standard wide strings, for assertions.
#pragma once

#include <string>

#include "cpp/Btree_2"
#include "cpp/StdText.hpp"

namespace qztest {

inline std::wstring wide(const qzrt::_eSeq<wchar_t>& s) { return qzrt::stdWide(s); }

}  // namespace qztest
