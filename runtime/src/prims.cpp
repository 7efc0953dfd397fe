/*
 * Provides character, integer and floating-point primitives that give a defined result where the C
 * library or plain arithmetic would not: characters outside 0 to 255, signed overflow, and doubles
 * that do not fit 32 bits. Letter tests and case conversion follow the current C locale.
 */
#include "cpp/Prims.hpp"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>

namespace qzrt {
namespace {

// The C library's single-byte table is defined for 0 to 255 only.
bool singleByte(std::int32_t c) { return c >= 0 && c <= 255; }

// x already rounded; INT32_MIN when NaN or outside the 32-bit range.
std::int32_t toInt32(double x) {
    // NaN fails both comparisons, so the negated test catches it together with values out of
    // range.
    if (!(x >= -2147483648.0 && x <= 2147483647.0)) return INT32_MIN;
    return static_cast<std::int32_t>(x);
}

}  // namespace

std::int32_t _eToUpper(std::int32_t c) noexcept { return singleByte(c) ? std::toupper(c) : c; }
std::int32_t _eToLower(std::int32_t c) noexcept { return singleByte(c) ? std::tolower(c) : c; }
bool _eIsUpper(std::int32_t c) noexcept { return singleByte(c) && std::isupper(c) != 0; }
bool _eIsLower(std::int32_t c) noexcept { return singleByte(c) && std::islower(c) != 0; }
bool _eIsLetter(std::int32_t c) noexcept { return singleByte(c) && std::isalpha(c) != 0; }
bool _eIsAlpha(std::int32_t c) noexcept { return _eIsLetter(c); }

// Unsigned wrap-around lets one comparison test both ends: 57 gives 9 and passes, while 47 wraps
// to a huge value and fails.
bool _eIsDigit(std::int32_t c) noexcept { return static_cast<std::uint32_t>(c) - 48u <= 9u; }

bool _eIsPrintable(std::int32_t c) noexcept {
    const std::uint32_t u = static_cast<std::uint32_t>(c);
    return (u >= 32u && u <= 126u) || u >= 160u;
}

std::int32_t _eIntPower(std::int32_t a, std::int32_t n) noexcept {
    // Repeated squaring gives the same product modulo 2^32 as n multiplications.
    std::uint32_t result = 1;
    std::uint32_t base = static_cast<std::uint32_t>(a);
    // An exponent of zero or less gives 1. For a = 3, n = 5 the result goes 3, then 243, as the
    // base goes 3, 9, 81.
    for (std::uint32_t m = n > 0 ? static_cast<std::uint32_t>(n) : 0u; m != 0; m >>= 1) {
        if (m & 1u) result *= base;
        base *= base;
    }
    return static_cast<std::int32_t>(result);
}

std::int32_t _eFloorLog2(std::int32_t a) noexcept {
    if (a < 0) return -1;
    std::int32_t shifts = 0;
    // The body runs at least once, so 0 gives 0; 8 takes four shifts and gives 3.
    do {
        a >>= 1;
        ++shifts;
    } while (a != 0);
    return shifts - 1;
}

bool _eIsInfinite(double x) noexcept { return x > DBL_MAX || x < -DBL_MAX; }

double _ePowerInt(double x, std::int32_t n) noexcept {
    // Negating as unsigned also handles INT32_MIN, whose magnitude has no signed 32-bit form.
    std::uint32_t m = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    double result = (m & 1u) ? x : 1.0;
    while (m >>= 1) {
        x *= x;
        if (m & 1u) result *= x;
    }
    return n < 0 ? 1.0 / result : result;
}

double _ePowerOfInt(std::int32_t a, double y) noexcept { return std::pow(static_cast<double>(a), y); }
double _ePower(double x, double y) noexcept { return std::pow(x, y); }

std::int32_t _eFloor(double x) noexcept { return toInt32(std::floor(x)); }
std::int32_t _eCeil(double x) noexcept { return toInt32(std::ceil(x)); }

}  // namespace qzrt
