// Wide C strings and value-to-text conversion.
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "seq_fixture.hpp"

using namespace qzrt;
using namespace qztest;

TEST(CString, FromRuntimeAndWideStrings) {
    const Str warm;  // the shared empty string is made once, outside the balance
    // The strings under test live in the inner block, so all of them are gone before balance
    // leaves scope.
    AllocBalanceCheck balance;
    {
        // Braces keep this a variable; with parentheses the line would declare a function.
        const _eCString e{Str()};
        // length counts the terminating zero and textLength does not: empty text gives 1 and 0,
        // and the 100 characters below give 101.
        EXPECT_EQ(e.length, 1);
        EXPECT_EQ(e.buffer[0], L'\0');
        EXPECT_EQ(e.textLength(), 0);

        const std::wstring text(100, L'q');
        const _eCString s{S(text)};
        EXPECT_EQ(s.length, 101);
        EXPECT_EQ(std::wstring(s.buffer), text);

        const _eCString w(L"wide");
        EXPECT_EQ(w.length, 5);
        const _eCString copy(w);
        EXPECT_NE(copy.buffer, w.buffer);
        EXPECT_EQ(copy.length, 5);
        EXPECT_EQ(std::wstring(copy.buffer), L"wide");

        // A number sets the buffer size itself, with no extra place for the terminator. Only
        // element 0 is written, so a textLength of 1 relies on element 1 being zero already.
        _eCString buffer(8);
        EXPECT_EQ(buffer.length, 8);
        buffer.buffer[0] = L'z';
        EXPECT_EQ(buffer.textLength(), 1);
    }
}

// A real whose digits show neither a point nor an exponent gets ".0" added: 3 becomes 3.0 and inf
// becomes inf.0, while 0.5 and 1e+06 stay as they are.
TEST(ToText, Conversions) {
    const struct {
        Str got;
        const wchar_t* want;
    } cases[] = {
        {_eCharToString(L'c'), L"c"},
        {_eBoolToString(true), L"true"},
        {_eBoolToString(false), L"false"},
        {_eByteToString(255), L"255"},
        {_eByteToString(0), L"0"},
        {_eIntToString(INT_MIN), L"-2147483648"},
        {_eIntToString(42), L"42"},
        {_eRealToString(3.0), L"3.0"},
        {_eRealToString(2.0), L"2.0"},
        {_eRealToString(0.5), L"0.5"},
        {_eRealToString(0.25), L"0.25"},
        {_eRealToString(1e6), L"1e+06"},
        {_eRealToString(1e20), L"1e+20"},
        {_eRealToString(123456.0), L"123456.0"},
        {_eRealToString(-7.0), L"-7.0"},
        {_eRealToString(std::numeric_limits<double>::infinity()), L"inf.0"},
        {_eRealToString(-std::numeric_limits<double>::infinity()), L"-inf.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(W(c.got), c.want);
    // The sign of a NaN may or may not be printed, so both spellings pass.
    const std::wstring nan = W(_eRealToString(std::nan("")));
    EXPECT_TRUE(nan == L"nan.0" || nan == L"-nan.0") << nan;

    // A one-character string grows like any other.
    Str c = _eCharToString(L'a');
    for (int i = 0; i < 40; ++i) c.append(L'b');
    EXPECT_EQ(c.size(), 41);
    EXPECT_TRUE(valid(c));
}

// Digits are read from the first character up to the first non-digit, so a leading minus or space
// gives 0. Large values wrap modulo 2^32: 4294967295 becomes -1 and 4294967296 becomes 0.
TEST(ToText, StringToInt) {
    const struct {
        const wchar_t* text;
        int want;
    } cases[] = {
        {L"007", 7}, {L"-5", 0},  {L"42 ", 42}, {L"12ab", 12}, {L"", 0}, {L" 1", 0},
        {L"2147483647", INT_MAX}, {L"4294967295", -1}, {L"4294967296", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(_eStringToInt(S(c.text)), c.want) << c.text;
}

TEST(ToText, ObjectsWithoutATextOfTheirOwn) {
    const _eHndl<Probe> p(new Probe(3));
    EXPECT_EQ(W(p->toString()), L"No output string defined for this class");
}
