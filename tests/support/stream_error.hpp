// The kind and message of the stream exception an operation raises.
#pragma once

#include <string>
#include <utility>

#include "cpp/StreamException.hpp"
#include "text.hpp"

namespace qztest {

// (kind, message) of the stream exception `op` raises; (-1, "<nothing
// raised>") when it raises none.
template <class Op>
std::pair<int, std::wstring> streamError(Op op) {
    try {
        op();
    } catch (const qzrt::_aVromExceptionWrapper& e) {
        return {e.kind(), wide(e.message())};
    }
    return {-1, L"<nothing raised>"};
}

}  // namespace qztest
