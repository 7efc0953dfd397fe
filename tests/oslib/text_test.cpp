// String utilities and the conversion between wide and multibyte text.
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "os/Native.hpp"
#include "os/TextUtils.hpp"
#include "os_fixture.hpp"

using namespace qzrt;
using namespace qzrt::native;

namespace {

class TextTest : public ::testing::Test {
protected:
    // Runs before each TextTest test, so a test that switches the locale, as the writeText one
    // does, leaves nothing behind for the next.
    void SetUp() override { std::setlocale(LC_ALL, "C.UTF-8"); }
};

// Zeros go in front of the finished text, minus sign included: -5 is two characters, so width 3
// adds one zero and gives "0-5". The width is a minimum, so 123 at width 2 stays whole, and a
// negative width adds nothing. The lowest int is written as a subtraction because 2147483648
// itself does not fit an int.
TEST_F(TextTest, PadNumber) {
    struct Case {
        int value, width;
        const wchar_t* expected;
    } cases[] = {{7, 2, L"07"},  {123, 2, L"123"}, {-5, 3, L"0-5"}, {0, 0, L"0"},
                 {0, 4, L"0000"}, {12, 2, L"12"},  {5, -3, L"5"},   {-2147483647 - 1, 12, L"0-2147483648"}};
    for (const Case& c : cases) EXPECT_EQ(padNumber(c.value, c.width), c.expected) << c.value << "/" << c.width;
}

// Negative numbers go by their distance above the next lower multiple of ten: -9 is 1 above -10
// and takes "st", -1 is 9 above it and takes "th", and -2147483648 is 2 above -2147483650 and
// takes "nd".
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
    // A negative value shows its 32-bit two's complement pattern, without a sign.
    EXPECT_EQ(toHex(-1), L"FFFFFFFF");
    EXPECT_EQ(toHex(-2147483647 - 1), L"80000000");

    // The width is exact, not a minimum: longer text is cut to its first characters, and a
    // negative width counts as zero. The int and bool forms behave alike, so "false" at width 3
    // becomes "fal".
    EXPECT_EQ(padRight(L"abcde", 3), L"abc");
    EXPECT_EQ(padRight(L"abcde", 7), L"abcde  ");
    EXPECT_EQ(padRight(L"ab", -1), L"");
    EXPECT_EQ(padIntRight(-42, 5), L"-42  ");
    EXPECT_EQ(padBoolRight(false, 3), L"fal");
    EXPECT_EQ(padBoolRight(true, 6), L"true  ");

    // Numbers after the first take two digits, and zeros at the end are dropped, but not the
    // second number: {6, 1, 0, 0} gives "6.01" and {3, 0, 0, 0} gives "3.00". A zero with
    // something after it stays, as in "1.00.05".
    EXPECT_EQ(versionText({6, 1, 0, 0}), L"6.01");
    EXPECT_EQ(versionText({3, 0, 0, 0}), L"3.00");
    EXPECT_EQ(versionText({1, 2, 3, 4}), L"1.02.03.04");
    EXPECT_EQ(versionText({0, 0, 0, 0}), L"0.00");
    EXPECT_EQ(versionText({1, 0, 5, 0}), L"1.00.05");
    EXPECT_EQ(versionText({}), L"");
    EXPECT_EQ(versionText({7}), L"7");
    EXPECT_EQ(versionText(getFileVersion(L"")), L"0.00");

    // Each part between dots counts by its leading digits, so "x", an empty part and "-3" all give
    // 0. Empty text still gives one number, not an empty list.
    EXPECT_EQ(versionNumbers(L"3.21"), (std::vector<int>{3, 21}));
    EXPECT_EQ(versionNumbers(L"1.x.7"), (std::vector<int>{1, 0, 7}));
    EXPECT_EQ(versionNumbers(L""), (std::vector<int>{0}));
    EXPECT_EQ(versionNumbers(L"2..-3"), (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(leadingDigitsValue(L"42abc"), 42);
    // Too many digits wrap modulo 2^32 instead of failing: 99999999999 less 23 times 4294967296
    // leaves 1215752191.
    EXPECT_EQ(leadingDigitsValue(L"99999999999"), static_cast<int>(99999999999ULL & 0xFFFFFFFFULL));
}

TEST_F(TextTest, CaseInsensitiveComparison) {
    EXPECT_TRUE(equalsIgnoreCase(L"", L""));
    EXPECT_TRUE(equalsIgnoreCase(L"Project.QZP", L"project.qzp"));
    EXPECT_FALSE(equalsIgnoreCase(L"abc", L"abcd"));
    EXPECT_FALSE(equalsIgnoreCase(L"abd", L"ABC"));
    // The first argument is the prefix; an empty one matches whatever follows.
    EXPECT_TRUE(prefixEqualsIgnoreCase(L"", L"x"));
    EXPECT_TRUE(prefixEqualsIgnoreCase(L"SRC", L"src/a.qz"));
    EXPECT_FALSE(prefixEqualsIgnoreCase(L"src/a.qz", L"SRC"));  // b shorter than a
    // Only codes up to 255 change case; others compare as they are.
    EXPECT_FALSE(charsEqualIgnoreCase(0x0101, 0x0100));
    EXPECT_TRUE(charsEqualIgnoreCase(0x0101, 0x0101));
    // The low byte of 0x0141 is 0x41, the letter A, so this fails if a code is cut down to a byte
    // before the comparison.
    EXPECT_FALSE(charsEqualIgnoreCase(0x0141, 0x41));
}

TEST_F(TextTest, CaseConversionLeavesWideCharactersAlone) {
    const std::wstring text = std::wstring(L"Ab\u00e9\u0101z") + wchar_t(0x1F600) + wchar_t(0x10FFFF + 0x100);
    const std::wstring upper = toUpperCase(text);
    EXPECT_EQ(upper.substr(0, 2), L"AB");
    EXPECT_EQ(upper.substr(3), std::wstring(L"\u0101Z") + wchar_t(0x1F600) + wchar_t(0x10FFFF + 0x100));
    EXPECT_EQ(toLowerCase(L"MiXeD-123"), L"mixed-123");
    // The C library's byte-wise case functions are defined only for unsigned char values and EOF,
    // so a value like this has to be returned without reaching them.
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

    // The length is given because a string built from the bare literal would end at the zero byte.
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(toWide(withNul), std::wstring(L"a\0b", 3));

    // A character that no encoding holds (a surrogate that stands for no
    // byte) cannot be written.
    EXPECT_FALSE(toMultibyte(std::wstring(1, wchar_t(0xD800)), back));
    // The earlier round trip left text in back, so this shows that a failed conversion empties its
    // output.
    EXPECT_TRUE(back.empty());
}

// The locale as the process entry sets it from the environment, for one
// test: the variables and the locale are put back afterwards.
class LocaleFromEnvironment {
public:
    // With a null name, setlocale only reports the current locale. Later setlocale and setenv
    // calls may change the strings returned here, so the locale and the values are copied.
    LocaleFromEnvironment() : m_locale(std::setlocale(LC_ALL, nullptr)) {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            m_saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~LocaleFromEnvironment() {
        // Entry i of m_saved belongs to kNames[i]; the constructor filled it in that order.
        for (std::size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i]) ::setenv(kNames[i], m_saved[i]->c_str(), 1);
            else ::unsetenv(kNames[i]);
        }
        std::setlocale(LC_ALL, m_locale.c_str());
    }
    // A copy would put the environment back a second time, perhaps in the middle of a later test.
    LocaleFromEnvironment(const LocaleFromEnvironment&) = delete;
    LocaleFromEnvironment& operator=(const LocaleFromEnvironment&) = delete;

    // Only `variable` (when not null) is set; then the user's locale is taken.
    static void use(const char* variable, const char* value) {
        // LC_ALL overrides LC_CTYPE, which overrides LANG, so one left over from the caller's
        // environment could hide the variable under test.
        for (const char* name : kNames) ::unsetenv(name);
        if (variable != nullptr) ::setenv(variable, value, 1);
        // A setlocale call that fails leaves the locale as it was. Starting from "C" keeps the
        // previous case's locale from passing for this one's.
        std::setlocale(LC_ALL, "C");
        useUserLocale();
    }

private:
    static constexpr const char* kNames[] = {"LANG", "LC_ALL", "LC_CTYPE"};
    std::string m_locale;
    // An empty optional marks a variable that was not set, so that the destructor removes it
    // instead of setting it to empty text.
    std::vector<std::optional<std::string>> m_saved;
};

// Under a locale whose codeset is ASCII, texts are UTF-8 (as the toolkit
// takes file names there): a name outside ASCII converts both ways, a byte
// that is no UTF-8 is kept, and what no encoding holds still fails.  A
// UTF-8 locale gives the same; a Latin-1 one (where one is installed) keeps
// its own encoding.
TEST(LocaleCodeset, NamesUnderAnAsciiLocaleAreUtf8) {
    // Declared first so that its destructor restores everything on each way out, including a
    // failed ASSERT and the skip below.
    LocaleFromEnvironment restore;
    const std::wstring name = L"\u00e4rger.qz";
    const std::string utf8 = "\xc3\xa4rger.qz";
    struct Case {
        const char* label;
        const char* variable;
        const char* value;
        bool ascii;
    };
    const Case utf8Cases[] = {
        {"no locale variable", nullptr, nullptr, true},
        {"LANG=C", "LANG", "C", true},
        {"LC_ALL=POSIX", "LC_ALL", "POSIX", true},
        {"LC_CTYPE=C", "LC_CTYPE", "C", true},
        {"LANG=C.UTF-8", "LANG", "C.UTF-8", false},
    };
    for (const Case& c : utf8Cases) {
        SCOPED_TRACE(c.label);
        LocaleFromEnvironment::use(c.variable, c.value);
        EXPECT_EQ(asciiLocale(), c.ascii) << nl_langinfo(CODESET);
        std::string bytes;
        ASSERT_TRUE(toMultibyte(name, bytes));
        EXPECT_EQ(bytes, utf8);
        EXPECT_EQ(toWide(utf8), name);
        EXPECT_EQ(systemLength(name), utf8.size());
        ASSERT_TRUE(toMultibyte(std::wstring(L"\u20ac") + wchar_t(0x1F600), bytes));
        EXPECT_EQ(bytes, "\xe2\x82\xac\xf0\x9f\x98\x80");
        // Bytes that are no UTF-8: a Latin-1 byte, a cut-off character, an
        // overlong '/', an encoded surrogate; each comes back as it was.
        const std::string stray = "caf\xe9 \xe2\x82 \xc0\xaf \xed\xa0\x80";
        const std::wstring wide = toWide(stray);
        EXPECT_EQ(wide.substr(0, 3), L"caf");
        EXPECT_EQ(wide[3], wchar_t(0xDCE9));
        // Equal sizes show that each stray byte became a character of its own: the 14 bytes give
        // 14 characters, with none merged or dropped.
        EXPECT_EQ(wide.size(), stray.size());
        ASSERT_TRUE(toMultibyte(wide, bytes));
        EXPECT_EQ(bytes, stray);
        EXPECT_EQ(toWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
        EXPECT_FALSE(toMultibyte(std::wstring(1, wchar_t(0xD800)), bytes));
        // This would stand for byte 0x2F, which is valid UTF-8 by itself and so never needs
        // keeping as a stray byte.
        EXPECT_FALSE(toMultibyte(std::wstring(1, wchar_t(0xDC2F)), bytes));
        if (c.ascii) {
            // One past 0x10FFFF, the last Unicode code point.
            EXPECT_FALSE(toMultibyte(std::wstring(1, wchar_t(0x110000)), bytes));
        }
    }

    // A Latin-1 locale keeps its own encoding.
    const char* const latin1[] = {"de_DE.ISO-8859-1", "en_US.ISO-8859-1", "de_DE", "en_US"};
    const char* found = nullptr;
    for (const char* candidate : latin1) {
        LocaleFromEnvironment::use("LANG", candidate);
        // The codeset in force is asked for, as a candidate's name alone does not show that it is
        // installed. The loop stops at the first match, so that locale stays in force for the
        // checks below.
        if (std::strcmp(nl_langinfo(CODESET), "ISO-8859-1") == 0) {
            found = candidate;
            break;
        }
    }
    // The UTF-8 cases above have already run by now, so the skip loses only the Latin-1 checks.
    if (found == nullptr) GTEST_SKIP() << "no Latin-1 locale is installed";
    SCOPED_TRACE(found);
    EXPECT_FALSE(asciiLocale());
    std::string bytes;
    ASSERT_TRUE(toMultibyte(name, bytes));
    EXPECT_EQ(bytes, "\xe4rger.qz");
    EXPECT_EQ(toWide("\xe4rger.qz"), name);
    // Latin-1 has no euro sign, so the conversion fails here although it succeeds under UTF-8.
    EXPECT_FALSE(toMultibyte(L"\u20ac", bytes));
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
    // 0xDFFF is a surrogate that stands for no byte; it must cost one question mark and not stop
    // the text after it.
    const wchar_t text[] = {L'a', wchar_t(0xDFFF), L'b'};
    EXPECT_TRUE(writeText(f, text, 3));
    std::rewind(f);
    char buffer[8] = {};
    // Asking for 7 bytes but getting 3 shows that nothing else was written. The zeroed buffer
    // keeps a terminator for the string comparison.
    EXPECT_EQ(std::fread(buffer, 1, 7, f), 3u);
    EXPECT_STREQ(buffer, "a?b");
    std::fclose(f);
}

TEST_F(TextTest, SystemServices) {
    // POSIX fixes CLOCKS_PER_SEC at one million, whatever the clock's real resolution.
    EXPECT_EQ(clocksPerSecond(), 1000000);
    EXPECT_GE(readClock(), 0);
    EXPECT_EQ(getFileVersion(L"/any"), (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
