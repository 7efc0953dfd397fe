// The SHA-256 digest of a file's bytes, by which the program knows whether a
// file whose status changed (or whose status cannot tell) still holds what it
// read or wrote, without keeping a copy of those bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qzrt {

using FileDigest = std::array<unsigned char, 32>;

// The digest of bytes given piece by piece.
class DigestStream {
public:
    DigestStream();
    void add(const void* data, std::size_t size);
    // The digest of everything added; the stream is spent.
    FileDigest finish();

private:
    std::uint32_t m_state[8];
    unsigned char m_block[64];
    std::size_t m_filled = 0;
    std::uint64_t m_size = 0;
};

FileDigest digestBytes(const void* data, std::size_t size);

}  // namespace qzrt

namespace qzrt {

// Whether a file's status (identity, size, modification and change times),
// taken now, tells any later change of the file from the state it shows.
// File times come from a clock that ticks coarsely (whole seconds on some
// file systems, two on FAT, a scheduler tick elsewhere): a second change
// within the tick of the first leaves the same times, so a status taken
// within that span of the file's last change vouches for nothing until the
// bytes have been seen again later.
bool fileStatusSettled(std::int64_t modifiedSeconds, std::int64_t changedSeconds);

}  // namespace qzrt
