// Character and number primitives called by generated code: character tests
// and conversions on 32-bit characters, integer and floating-point helpers.
#pragma once

#include <cstdint>

namespace qzrt {

// Case conversion and classification in the current locale's single-byte
// table; codes outside 0..255 are returned unchanged / classified false.
std::int32_t _eToUpper(std::int32_t c) noexcept;
std::int32_t _eToLower(std::int32_t c) noexcept;
bool _eIsUpper(std::int32_t c) noexcept;
bool _eIsLower(std::int32_t c) noexcept;
bool _eIsLetter(std::int32_t c) noexcept;
// The same test as _eIsLetter, under the name the library layers use.
bool _eIsAlpha(std::int32_t c) noexcept;

// "0" to "9" only.
bool _eIsDigit(std::int32_t c) noexcept;
// Codes 32 to 126 and 160 and above (compared unsigned: negative values count
// as above); false for the control ranges 0 to 31 and 127 to 159.
bool _eIsPrintable(std::int32_t c) noexcept;

// a multiplied by itself n times starting from 1, wrapping modulo 2^32;
// 1 when n <= 0.
std::int32_t _eIntPower(std::int32_t a, std::int32_t n) noexcept;
// Shifts right that bring a to 0, minus 1 (0 for 0 and 1, 10 for 1024);
// -1 for a negative a.
std::int32_t _eFloorLog2(std::int32_t a) noexcept;

// True beyond the largest finite double either way; false for NaN.
bool _eIsInfinite(double x) noexcept;
// x to the integer power n by repeated squaring.
double _ePowerInt(double x, std::int32_t n) noexcept;
// pow(a, y) and pow(x, y).
double _ePowerOfInt(std::int32_t a, double y) noexcept;
double _ePower(double x, double y) noexcept;
// floor(x) and ceil(x) as 32-bit integers; INT32_MIN for NaN and for results
// outside the 32-bit range.
std::int32_t _eFloor(double x) noexcept;
std::int32_t _eCeil(double x) noexcept;

// The byte whose bits are bits.at(0) (most significant) to bits.at(7) (least
// significant).  The sequence checks the indexes.
template <class Bits>
std::uint8_t _eByteFromBits(const Bits& bits) {
    unsigned byte = 0;
    for (unsigned i = 0; i < 8; ++i) byte = (byte << 1) | (bits.at(i) ? 1u : 0u);
    return static_cast<std::uint8_t>(byte);
}

}  // namespace qzrt
