// SHA-256 (FIPS 180-4).
#include "os/FileDigest.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace qzrt {

namespace {

// Computes SHA-256 over bytes that arrive in pieces of any size, and judges whether a file's time
// stamps are old enough to rely on. DigestStream keeps the running hash state, the total byte
// count and at most 63 bytes of an unfinished block between calls; compress() folds each full
// 64-byte block into the state. finish() pads and folds in the rest without restoring the starting
// state, so a stream yields one digest. digestBytes() runs the whole sequence for a single buffer.
constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit value.
inline std::uint32_t rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void compress(std::uint32_t state[8], const unsigned char* block) {
    std::uint32_t w[64];
    // Words are read high byte first whatever the machine's byte order; the casts keep a byte of
    // 0x80 or more from being shifted into an int's sign bit.
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
               std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5],
                  g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) + ((e & f) ^ (~e & g)) +
                                 kRound[i] + w[i];
        const std::uint32_t t2 = (rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // Shifted from h upwards, so that each value is read before it is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

DigestStream::DigestStream()
    : m_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
      m_block{} {}

void DigestStream::add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    m_size += size;
    // Held bytes come first: with 60 held and 10 added, 4 complete the block and 6 are left for
    // the code below.
    if (m_filled > 0) {
        const std::size_t take = std::min(size, sizeof m_block - m_filled);
        std::memcpy(m_block + m_filled, bytes, take);
        m_filled += take;
        bytes += take;
        size -= take;
        if (m_filled < sizeof m_block) return;
        compress(m_state, m_block);
        m_filled = 0;
    }
    // Full blocks are hashed straight from the caller's memory, without a copy through m_block.
    for (; size >= 64; bytes += 64, size -= 64) compress(m_state, bytes);
    if (size > 0) std::memcpy(m_block, bytes, size);
    m_filled = size;
}

FileDigest DigestStream::finish() {
    // The last bytes, a one bit, zeros and the length in bits.
    unsigned char last[128] = {};
    const std::size_t rest = m_filled;
    if (rest > 0) std::memcpy(last, m_block, rest);
    last[rest] = 0x80;
    // The 0x80 byte and the 8-byte length need 9 bytes: 55 left over just fit one block, 56 take a
    // second.
    const std::size_t blocks = rest < 56 ? 1 : 2;
    const std::uint64_t bits = m_size * 8u;
    // Big-endian: a 3-byte message puts 24 in the last byte.
    for (int i = 0; i < 8; ++i) last[blocks * 64 - 1 - std::size_t(i)] = static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t i = 0; i < blocks; ++i) compress(m_state, last + 64 * i);
    FileDigest digest;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[std::size_t(4 * i + j)] = static_cast<unsigned char>(m_state[i] >> (24 - 8 * j));
    m_filled = 0;
    return digest;
}

FileDigest digestBytes(const void* data, std::size_t size) {
    DigestStream stream;
    stream.add(data, size);
    return stream.finish();
}

// With the clock at 100, a later stamp of 97 is settled, 98 is not; a stamp in the future or an
// unreadable clock also gives false.
bool fileStatusSettled(std::int64_t modifiedSeconds, std::int64_t changedSeconds) {
    constexpr std::int64_t kGranularity = 2;
    std::timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    return std::int64_t(now.tv_sec) - std::max(modifiedSeconds, changedSeconds) > kGranularity;
}

}  // namespace qzrt
