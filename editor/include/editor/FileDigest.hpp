// The SHA-256 digest of a file's bytes, by which the editor knows whether a
// file whose time or size changed still holds what it loaded or saved.
#pragma once

#include <cstddef>

#include "os/FileDigest.hpp"

namespace qzgui {

using FileDigest = qzrt::FileDigest;

inline FileDigest DigestBytes(const void* data, std::size_t size) { return qzrt::digestBytes(data, size); }

}  // namespace qzgui
