/*
 * Runs the runtime's character and number primitives over inputs with exact expected results, with
 * many rows at the edges of the byte range and of int32. Most tests hold a table of cases and one
 * loop; the loops name the failing input by a trace or a message. No test changes shared state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "cpp/Prims.hpp"

using namespace qzrt;

namespace {

TEST(CharPrims, Classification) {
    struct Case {
        std::int32_t c;
        bool digit, printable, letter, upper, lower;
    };
    // Rows sit on both sides of a boundary where there is one: '/' and ':' enclose the digits, 31
    // and 32 the start of the printable codes, 126 and 127 their first end, 159 and 160 the point
    // where they resume.
    const Case cases[] = {
        {'5', true, true, false, false, false},
        {'0', true, true, false, false, false},
        {'9', true, true, false, false, false},
        {'/', false, true, false, false, false},
        {':', false, true, false, false, false},
        {'A', false, true, true, true, false},
        {'z', false, true, true, false, true},
        {0x660, false, true, false, false, false},  // Arabic-Indic digit zero
        {0, false, false, false, false, false},
        {31, false, false, false, false, false},
        {32, false, true, false, false, false},
        {126, false, true, false, false, false},
        {127, false, false, false, false, false},
        {159, false, false, false, false, false},
        {160, false, true, false, false, false},
        {0x10FFFF, false, true, false, false, false},
        {-1, false, true, false, false, false},      // unsigned: above 160
        {INT32_MIN, false, true, false, false, false},
        {'A' + 256, false, true, false, false, false},  // not folded into the byte table
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.c);
        EXPECT_EQ(_eIsDigit(t.c), t.digit);
        EXPECT_EQ(_eIsPrintable(t.c), t.printable);
        EXPECT_EQ(_eIsLetter(t.c), t.letter);
        // _eIsAlpha has no column of its own: it must agree with _eIsLetter for each row.
        EXPECT_EQ(_eIsAlpha(t.c), t.letter);
        EXPECT_EQ(_eIsUpper(t.c), t.upper);
        EXPECT_EQ(_eIsLower(t.c), t.lower);
    }
}

TEST(CharPrims, CaseConversionLeavesOtherCodesAlone) {
    // 0x3B1 is the Greek small alpha, which has a capital in Unicode and is still returned
    // unchanged.
    const std::int32_t pairs[][3] = {
        // c, upper, lower
        {'a', 'A', 'a'}, {'Z', 'Z', 'z'}, {'1', '1', '1'},
        {-1, -1, -1},    {0x3B1, 0x3B1, 0x3B1}, {'a' + 256, 'a' + 256, 'a' + 256},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(_eToUpper(p[0]), p[1]) << p[0];
        EXPECT_EQ(_eToLower(p[0]), p[2]) << p[0];
    }
}

TEST(NumberPrims, IntPowerWraps) {
    struct Case {
        std::int32_t a, n, result;
    };
    // Results are kept modulo 2^32: 2^31 becomes INT32_MIN and 2^32 becomes 0. 3^21 is
    // 10460353203, less 2 * 4294967296 gives 1870418611. A negative exponent gives 1, the same as
    // exponent 0.
    const Case cases[] = {
        {2, 31, INT32_MIN}, {0, 0, 1},  {5, -3, 1},       {3, 4, 81},
        {-2, 3, -8},        {2, 32, 0}, {3, 21, 1870418611 /* 3^21 mod 2^32 */},
        {-1, 2147483647, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(_eIntPower(c.a, c.n), c.result) << c.a << "^" << c.n;
}

TEST(NumberPrims, FloorLog2) {
    // 1023 gives 9 because 512 <= 1023 < 1024. Zero has no logarithm and gives 0, negative input
    // gives -1.
    const std::int32_t cases[][2] = {{0, 0},  {1, 0},    {2, 1},          {3, 1},          {4, 2},
                                     {1023, 9}, {1024, 10}, {INT32_MAX, 30}, {-1, -1}, {INT32_MIN, -1}};
    for (const auto& c : cases) EXPECT_EQ(_eFloorLog2(c[0]), c[1]) << c[0];
}

TEST(NumberPrims, FloorAndCeil) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        std::int32_t floor, ceil;
    };
    // INT32_MIN is both a real result and the answer for values that do not fit, so the result
    // alone cannot tell them apart. For 2147483647.5 the floor still fits, while the ceiling
    // 2147483648 does not.
    const Case cases[] = {
        {-0.5, -1, 0},
        {2.5, 2, 3},
        {-2147483648.0, INT32_MIN, INT32_MIN},
        {-2147483648.5, INT32_MIN, INT32_MIN},  // floor out of range; ceil in range
        {2147483647.0, INT32_MAX, INT32_MAX},
        {2147483647.5, INT32_MAX, INT32_MIN},
        {1e300, INT32_MIN, INT32_MIN},
        {inf, INT32_MIN, INT32_MIN},
        {-inf, INT32_MIN, INT32_MIN},
        {nan, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(_eFloor(c.x), c.floor);
        EXPECT_EQ(_eCeil(c.x), c.ceil);
    }
}

TEST(NumberPrims, Infinity) {
    EXPECT_TRUE(_eIsInfinite(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(_eIsInfinite(-std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(_eIsInfinite(DBL_MAX));
    EXPECT_FALSE(_eIsInfinite(-DBL_MAX));
    EXPECT_FALSE(_eIsInfinite(std::numeric_limits<double>::quiet_NaN()));
}

TEST(NumberPrims, Powers) {
    struct Case {
        double x;
        std::int32_t n;
        double result;
    };
    // Exact comparison works because these results are representable as doubles, 1e22 included.
    // The exponent INT32_MIN cannot be negated in int32; the true result underflows to 0.
    const Case cases[] = {{2.0, 10, 1024.0}, {2.0, -2, 0.25}, {-3.0, 3, -27.0}, {1.5, 0, 1.0},
                          {0.0, 0, 1.0},     {2.0, INT32_MIN, 0.0}, {10.0, 22, 1e22}};
    for (const Case& c : cases) EXPECT_EQ(_ePowerInt(c.x, c.n), c.result) << c.x << "^" << c.n;
    EXPECT_TRUE(std::isinf(_ePowerInt(0.0, -1)));
    // EXPECT_DOUBLE_EQ allows a few units in the last place, since fractional powers may be
    // rounded.
    EXPECT_DOUBLE_EQ(_ePowerOfInt(9, 0.5), 3.0);
    EXPECT_DOUBLE_EQ(_ePower(2.0, -1.0), 0.5);
    // 1.0 / 3.0 is not exactly a third, so a negative base has no real result here: NaN, not -2.
    EXPECT_TRUE(std::isnan(_ePower(-8.0, 1.0 / 3.0)));
}

TEST(NumberPrims, ByteFromBits) {
    // The first element is the highest bit. mixed starts 01011001, that is 64 + 16 + 8 + 1 = 89 =
    // 0x59.
    const std::vector<bool> msbOnly = {true, false, false, false, false, false, false, false};
    const std::vector<bool> mixed = {false, true, false, true, true, false, false, true, true};  // 9th ignored
    EXPECT_EQ(_eByteFromBits(msbOnly), 0x80);
    EXPECT_EQ(_eByteFromBits(mixed), 0x59);
    EXPECT_EQ(_eByteFromBits(std::vector<bool>(8, true)), 0xFF);
    // Seven bits are too few and throw, whereas surplus bits are accepted.
    EXPECT_THROW(_eByteFromBits(std::vector<bool>(7, true)), std::out_of_range);
}

}  // namespace
