// The SHA-256 digest of a file's bytes, by which the editor knows whether a
// file whose time or size changed still holds what it loaded or saved.
#pragma once

#include <array>
#include <cstddef>

namespace qzgui {

using FileDigest = std::array<unsigned char, 32>;

FileDigest DigestBytes(const void* data, std::size_t size);

}  // namespace qzgui
