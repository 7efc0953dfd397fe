// String utilities and the conversion between wide and multibyte text.
#include <clocale>
#include <cwchar>

#include "os/Native.hpp"
#include "os/TextUtils.hpp"
#include "os_fixture.hpp"

using namespace qzrt;
using namespace qzrt::native;

namespace {

class TextTest : public ::testing::Test {
protected:
    void SetUp() override { std::setlocale(LC_ALL, "C.UTF-8"); }
};

TEST_F(TextTest, PadNumber) {
    struct Case {
        int value, width;
        const wchar_t* expected;
    } cases[] = {{7, 2, L"07"},  {123, 2, L"123"}, {-5, 3, L"0-5"}, {0, 0, L"0"},
                 {0, 4, L"0000"}, {12, 2, L"12"},  {5, -3, L"5"},   {-2147483647 - 1, 12, L"0-2147483648"}};
    for (const Case& c : cases) EXPECT_EQ(padNumber(c.value, c.width), c.expected) << c.value << "/" << c.width;
}

TEST_F(TextTest, OrdinalSuffix) {
    struct Case {
        int n;
        const wchar_t* suffix;
    } cases[] = {{0, L"th"},   {1, L"st"},   {2, L"nd"},   {3, L"rd"},   {4, L"th"},   {11, L"th"},
                 {12, L"th"},  {13, L"th"},  {20, L"th"},  {21, L"st"},  {22, L"nd"},  {23, L"rd"},
                 {31, L"st"},  {101, L"st"}, {111, L"st"}, {112, L"nd"}, {113, L"rd"}, {-9, L"st"},
                 {-1, L"th"},  {-2147483647 - 1, L"nd"}};
    for (const Case& c : cases) EXPECT_STREQ(ordinalSuffix(c.n), c.suffix) << c.n;
}

TEST_F(TextTest, HexPadAndVersionTexts) {
    EXPECT_EQ(toHex(255), L"FF");
    EXPECT_EQ(toHex(16), L"10");
    EXPECT_EQ(toHex(0), L"0");
    EXPECT_EQ(toHex(-1), L"FFFFFFFF");
    EXPECT_EQ(toHex(-2147483647 - 1), L"80000000");

    EXPECT_EQ(padRight(L"abcde", 3), L"abc");
    EXPECT_EQ(padRight(L"abcde", 7), L"abcde  ");
    EXPECT_EQ(padRight(L"ab", -1), L"");
    EXPECT_EQ(padIntRight(-42, 5), L"-42  ");
    EXPECT_EQ(padBoolRight(false, 3), L"fal");
    EXPECT_EQ(padBoolRight(true, 6), L"true  ");

    EXPECT_EQ(versionText({6, 1, 0, 0}), L"6.01");
    EXPECT_EQ(versionText({3, 0, 0, 0}), L"3.00");
    EXPECT_EQ(versionText({1, 2, 3, 4}), L"1.02.03.04");
    EXPECT_EQ(versionText({0, 0, 0, 0}), L"0.00");
    EXPECT_EQ(versionText({1, 0, 5, 0}), L"1.00.05");
    EXPECT_EQ(versionText({}), L"");
    EXPECT_EQ(versionText({7}), L"7");
    EXPECT_EQ(versionText(getFileVersion(L"")), L"0.00");

    EXPECT_EQ(versionNumbers(L"3.21"), (std::vector<int>{3, 21}));
    EXPECT_EQ(versionNumbers(L"1.x.7"), (std::vector<int>{1, 0, 7}));
    EXPECT_EQ(versionNumbers(L""), (std::vector<int>{0}));
    EXPECT_EQ(versionNumbers(L"2..-3"), (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(leadingDigitsValue(L"42abc"), 42);
    EXPECT_EQ(leadingDigitsValue(L"99999999999"), static_cast<int>(99999999999ULL & 0xFFFFFFFFULL));
}

TEST_F(TextTest, CaseInsensitiveComparison) {
    EXPECT_TRUE(equalsIgnoreCase(L"", L""));
    EXPECT_TRUE(equalsIgnoreCase(L"Project.QZP", L"project.qzp"));
    EXPECT_FALSE(equalsIgnoreCase(L"abc", L"abcd"));
    EXPECT_FALSE(equalsIgnoreCase(L"abd", L"ABC"));
    EXPECT_TRUE(prefixEqualsIgnoreCase(L"", L"x"));
    EXPECT_TRUE(prefixEqualsIgnoreCase(L"SRC", L"src/a.qz"));
    EXPECT_FALSE(prefixEqualsIgnoreCase(L"src/a.qz", L"SRC"));  // b shorter than a
    // Only codes up to 255 change case; others compare as they are.
    EXPECT_FALSE(charsEqualIgnoreCase(0x0101, 0x0100));
    EXPECT_TRUE(charsEqualIgnoreCase(0x0101, 0x0101));
    EXPECT_FALSE(charsEqualIgnoreCase(0x0141, 0x41));
}

TEST_F(TextTest, CaseConversionLeavesWideCharactersAlone) {
    const std::wstring text = std::wstring(L"Ab\u00e9\u0101z") + wchar_t(0x1F600) + wchar_t(0x10FFFF + 0x100);
    const std::wstring upper = toUpperCase(text);
    EXPECT_EQ(upper.substr(0, 2), L"AB");
    EXPECT_EQ(upper.substr(3), std::wstring(L"\u0101Z") + wchar_t(0x1F600) + wchar_t(0x10FFFF + 0x100));
    EXPECT_EQ(toLowerCase(L"MiXeD-123"), L"mixed-123");
    EXPECT_EQ(toUpperChar(static_cast<wchar_t>(-5)), static_cast<wchar_t>(-5));
    EXPECT_TRUE(isAlphaChar(L'q'));
    EXPECT_FALSE(isAlphaChar(L'7'));
    EXPECT_FALSE(isAlphaChar(0x0101));
    EXPECT_FALSE(isAlphaChar(0x141));
    EXPECT_EQ(removeChar(L"a-b--c-", L'-'), L"abc");
    EXPECT_EQ(removeChar(L"", L'-'), L"");
}

TEST_F(TextTest, MultibyteConversionKeepsStrayBytes) {
    const char raw[] = "ok \xc3\xa9 \xff\xfe end \xe2\x82";  // last: a cut-off character
    const std::wstring wide = toWide(raw);
    EXPECT_EQ(wide.substr(0, 5), L"ok \u00e9 ");
    EXPECT_EQ(wide[5], wchar_t(0xDCFF));
    EXPECT_EQ(wide[6], wchar_t(0xDCFE));
    std::string back;
    ASSERT_TRUE(toMultibyte(wide, back));
    EXPECT_EQ(back, raw);

    const std::string withNul("a\0b", 3);
    EXPECT_EQ(toWide(withNul), std::wstring(L"a\0b", 3));

    std::setlocale(LC_ALL, "C");
    const std::wstring cWide = toWide("caf\xc3\xa9");
    ASSERT_TRUE(toMultibyte(cWide, back));
    EXPECT_EQ(back, "caf\xc3\xa9");
    EXPECT_FALSE(toMultibyte(L"\u00e9", back));
    EXPECT_TRUE(back.empty());
}

TEST_F(TextTest, EscapesBelow0x80AreNotTurnedIntoBytes) {
    // U+DC2F must never become '/' on the way to the system.
    std::string out;
    EXPECT_FALSE(toMultibyte(std::wstring(1, wchar_t(0xDC2F)), out));
}

TEST_F(TextTest, WriteTextShowsUnwritableCharactersAsQuestionMarks) {
    std::setlocale(LC_ALL, "C");
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(writeText(f, L"a\u00e9b"));
    std::rewind(f);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, 7, f), 3u);
    EXPECT_STREQ(buffer, "a?b");
    std::fclose(f);
}

TEST_F(TextTest, SystemServices) {
    EXPECT_EQ(clocksPerSecond(), 1000000);
    EXPECT_GE(readClock(), 0);
    EXPECT_EQ(getFileVersion(L"/any"), (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
