// String utilities on wide text.
#include "os/TextUtils.hpp"

#include <cctype>
#include <cstdint>
#include <cwchar>

namespace qzrt {
namespace native {
namespace {

// Indexed from 0 with Sunday first, the same numbering as tm_wday, which fromTm copies into day.
constexpr const wchar_t* kWeekDays[7] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                         L"Thursday", L"Friday", L"Saturday"};
constexpr const wchar_t* kMonths[12] = {L"January", L"February", L"March",     L"April",
                                        L"May",     L"June",     L"July",      L"August",
                                        L"September", L"October", L"November", L"December"};
constexpr const wchar_t kHexDigits[] = L"0123456789ABCDEF";

std::wstring firstThree(const wchar_t* name) { return std::wstring(name).substr(0, 3); }

}  // namespace

// The range check comes first because toupper is only defined for unsigned char values and EOF.
// Characters above 255 come back unchanged, and the mapping of the rest follows the current C
// locale.
wchar_t toUpperChar(wchar_t c) {
    return c >= 0 && c <= 255 ? static_cast<wchar_t>(std::toupper(static_cast<int>(c))) : c;
}

wchar_t toLowerChar(wchar_t c) {
    return c >= 0 && c <= 255 ? static_cast<wchar_t>(std::tolower(static_cast<int>(c))) : c;
}

bool isAlphaChar(wchar_t c) { return c >= 0 && c <= 255 && std::isalpha(static_cast<int>(c)) != 0; }

bool charsEqualIgnoreCase(wchar_t a, wchar_t b) { return toUpperChar(a) == toUpperChar(b); }

// Here a is the prefix and b the text searched, so swapping them changes the answer. An empty a
// matches any b. The length test also keeps b[i] within bounds.
bool prefixEqualsIgnoreCase(const std::wstring& a, const std::wstring& b) {
    if (b.size() < a.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!charsEqualIgnoreCase(a[i], b[i])) return false;
    return true;
}

bool equalsIgnoreCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && prefixEqualsIgnoreCase(a, b);
}

std::wstring toUpperCase(const std::wstring& text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = toUpperChar(c);
    return out;
}

std::wstring toLowerCase(const std::wstring& text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = toLowerChar(c);
    return out;
}

std::wstring removeChar(const std::wstring& text, wchar_t c) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t x : text)
        if (x != c) out.push_back(x);
    return out;
}

// The longest 32-bit value, -2147483648, takes 11 characters plus the terminator, so 16 is enough.
std::wstring intText(int value) {
    wchar_t buffer[16];
    std::swprintf(buffer, 16, L"%d", value);
    return buffer;
}

// Cuts as well as pads, so the result is exactly width characters long: at width 4, "ab" gains two
// spaces and "abcdef" becomes "abcd". A negative width counts as 0 and gives empty text.
std::wstring padRight(const std::wstring& text, int width) {
    const std::size_t w = width < 0 ? 0 : static_cast<std::size_t>(width);
    if (text.size() > w) return text.substr(0, w);
    return text + std::wstring(w - text.size(), L' ');
}

std::wstring padIntRight(int value, int width) { return padRight(intText(value), width); }

std::wstring padBoolRight(bool value, int width) { return padRight(value ? L"true" : L"false", width); }

// Unlike padRight this never cuts: 123 at width 2 stays "123", while 7 becomes "07". The zeros go
// in front of the finished text, sign included, so -5 at width 4 gives "00-5".
std::wstring padNumber(int value, int width) {
    const std::wstring digits = intText(value);
    const std::size_t w = width < 0 ? 0 : static_cast<std::size_t>(width);
    if (digits.size() >= w) return digits;
    return std::wstring(w - digits.size(), L'0') + digits;
}

// The early return covers 11, 12 and 13, which would otherwise get "st", "nd" and "rd" from their
// last digit. Later days go by that digit, so 21 gives "st" and 30 gives "th".
const wchar_t* ordinalSuffix(int n) {
    if (n >= 4 && n <= 20) return L"th";
    // In C++ the remainder of a negative number is zero or negative; adding 10 and reducing again
    // brings it into 0 to 9, so -9 gives 1.
    const int d = (n % 10 + 10) % 10;
    switch (d) {
    case 1: return L"st";
    case 2: return L"nd";
    case 3: return L"rd";
    default: return L"th";
    }
}

// Works on the unsigned bit pattern, so -1 gives "FFFFFFFF" and the loop is sure to end. Zero
// needs its own return because the loop would leave the text empty.
std::wstring toHex(int n) {
    std::uint32_t v = static_cast<std::uint32_t>(n);
    if (v == 0) return L"0";
    std::wstring out;
    while (v != 0) {
        // Digits come out lowest first, hence the insertion at the front: 26 yields A, then 1,
        // giving "1A".
        out.insert(out.begin(), kHexDigits[v % 16]);
        v /= 16;
    }
    return out;
}

const wchar_t* weekDayName(int day) { return day >= 0 && day < 7 ? kWeekDays[day] : L"?"; }

const wchar_t* monthName(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : L"?"; }

std::wstring versionText(const std::vector<int>& numbers) {
    std::size_t used = numbers.size();
    if (numbers.size() >= 2) {
        used = 2;
        for (std::size_t i = numbers.size(); i > 2; --i) {
            if (numbers[i - 1] != 0) {
                used = i;
                break;
            }
        }
    }
    std::wstring out;
    for (std::size_t i = 0; i < used; ++i) {
        if (i == 0) {
            out = intText(numbers[0]);
        } else {
            out += L'.';
            out += padNumber(numbers[i], 2);
        }
    }
    return out;
}

// Gives text such as "09:05:00 on Monday March 3rd 2025 UTC". The weekday is taken from t.day and
// not worked out from the date, and the UTC suffix is fixed, so the caller must pass matching UTC
// fields.
std::wstring formatDateTime(const TimeFields& t) {
    std::wstring out = padNumber(t.hour, 2) + L":" + padNumber(t.min, 2) + L":" + padNumber(t.sec, 2);
    out += L" on ";
    out += weekDayName(t.day);
    out += L' ';
    out += monthName(t.month);
    out += L' ';
    out += intText(t.date) + ordinalSuffix(t.date) + L" " + intText(t.year) + L" UTC";
    return out;
}

std::wstring formatDateTimeShort(const TimeFields& t) {
    return firstThree(weekDayName(t.day)) + L" " + firstThree(monthName(t.month)) + L" " + padNumber(t.date, 2) +
           L" " + padNumber(t.hour, 2) + L":" + padNumber(t.min, 2) + L":" + padNumber(t.sec, 2) + L" " +
           intText(t.year) + L" UTC";
}

std::wstring timeText(const TimeFields& t) {
    return L"Year=" + intText(t.year) + L";Month=" + intText(t.month) + L";Date=" + intText(t.date) + L";Day=" +
           intText(t.day) + L";Hour=" + intText(t.hour) + L";Min=" + intText(t.min) + L";Sec=" + intText(t.sec);
}

// Stops at the first character that is not a digit, so "12b3" gives 12, and "" or "-5" gives 0.
// Unsigned arithmetic makes overlong input wrap instead of overflowing a signed int.
int leadingDigitsValue(const std::wstring& text) {
    std::uint32_t v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') break;
        v = v * 10u + static_cast<std::uint32_t>(c - L'0');
    }
    return static_cast<int>(v);
}

// Each piece between dots yields one number, even an empty one: "5.1.x" gives {5, 1, 0}, "1."
// gives {1, 0} and empty text gives {0}. The result therefore has at least one element.
std::vector<int> versionNumbers(const std::wstring& text) {
    std::vector<int> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find(L'.', start);
        out.push_back(leadingDigitsValue(text.substr(start, dot == std::wstring::npos ? std::wstring::npos
                                                                                    : dot - start)));
        if (dot == std::wstring::npos) break;
        start = dot + 1;
    }
    return out;
}

}  // namespace native
}  // namespace qzrt
