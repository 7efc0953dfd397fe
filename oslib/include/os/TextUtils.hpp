// String utilities on wide text: case-insensitive comparison, case
// conversion, padding, hexadecimal and ordinal texts, date and time texts.
// The runtime-string functions of StringUtils are built on these.
#pragma once

#include <string>
#include <vector>

#include "os/Native.hpp"

namespace qzrt {
namespace native {

// The C library's case conversion and letter test, applied only to codes up
// to 255; every other character passes unchanged (is not a letter).
wchar_t toUpperChar(wchar_t c);
wchar_t toLowerChar(wchar_t c);
bool isAlphaChar(wchar_t c);

bool charsEqualIgnoreCase(wchar_t a, wchar_t b);
// True when b begins with a, ignoring case; false when b is shorter than a.
bool prefixEqualsIgnoreCase(const std::wstring& a, const std::wstring& b);
bool equalsIgnoreCase(const std::wstring& a, const std::wstring& b);
std::wstring toUpperCase(const std::wstring& text);
std::wstring toLowerCase(const std::wstring& text);
std::wstring removeChar(const std::wstring& text, wchar_t c);

// "%d" text of an int.
std::wstring intText(int value);
// Cut to `width` characters, or filled with spaces up to it.
std::wstring padRight(const std::wstring& text, int width);
std::wstring padIntRight(int value, int width);
std::wstring padBoolRight(bool value, int width);
// Decimal text with "0"s in front up to `width` (in front of a sign too).
std::wstring padNumber(int value, int width);
// "st", "nd", "rd" or "th".
const wchar_t* ordinalSuffix(int n);
// Upper-case hexadecimal without prefix or leading zeros; a negative number
// gives the digits of its 32-bit two's complement (-1 is FFFFFFFF).
std::wstring toHex(int n);

// English names; out-of-range numbers give "?".
const wchar_t* weekDayName(int day);  // 0 = Sunday
const wchar_t* monthName(int month);  // 1 = January

// Version numbers as "6.01": the first number, then ".", two-digit numbers up
// to the last non-zero one (at least two numbers).
std::wstring versionText(const std::vector<int>& numbers);
// "14:05:09 on Tuesday December 15th 2026 UTC"
std::wstring formatDateTime(const TimeFields& t);
// "Tue Dec 05 14:05:09 2026 UTC"
std::wstring formatDateTimeShort(const TimeFields& t);
// "Year=2026;Month=12;Date=15;Day=2;Hour=6;Min=7;Sec=0"
std::wstring timeText(const TimeFields& t);
// Pieces between the dots, each the value of its leading digits.
std::vector<int> versionNumbers(const std::wstring& text);
// Value of the leading decimal digits (no sign; none gives 0), modulo 2^32.
int leadingDigitsValue(const std::wstring& text);

}  // namespace native
}  // namespace qzrt
