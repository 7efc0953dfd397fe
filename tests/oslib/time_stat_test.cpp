// Calendar times, file status, file times and the date and time texts.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "os/Native.hpp"
#include "os/TextUtils.hpp"
#include "os_fixture.hpp"

using namespace qzrt;
using namespace qzrt::native;
using qztest::writeAll;

namespace {

// Builds the fields from a calendar date by way of timegm, so the weekday comes out right without
// the caller giving it. The tm structure counts years from 1900 and months from 0, while
// TimeFields holds the plain year and months from 1.
TimeFields utc(int year, int month, int date, int hour, int min, int sec) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = date;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    TimeFields t;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(breakDownUtc(::timegm(&tm), t));
    return t;
}

// The weekday (day) is compared as well as the day of the month (date), so both sides need a
// correct one.
bool sameFields(const TimeFields& a, const TimeFields& b) {
    return a.sec == b.sec && a.min == b.min && a.hour == b.hour && a.day == b.day && a.date == b.date &&
           a.month == b.month && a.year == b.year;
}

TEST(TimeFields, BreakDownAndBack) {
    TimeFields t;
    ASSERT_TRUE(breakDownUtc(0, t));
    // Day is the weekday counted from Sunday as 0: the epoch fell on a Thursday, 4.
    EXPECT_EQ(timeText(t), L"Year=1970;Month=1;Date=1;Day=4;Hour=0;Min=0;Sec=0");
    ASSERT_TRUE(breakDownUtc(946684800, t));
    EXPECT_EQ(timeText(t), L"Year=2000;Month=1;Date=1;Day=6;Hour=0;Min=0;Sec=0");
    EXPECT_EQ(timeText(utc(2026, 12, 15, 6, 7, 0)), L"Year=2026;Month=12;Date=15;Day=2;Hour=6;Min=7;Sec=0");
    // The epoch, the leap day 29 February 2000, the last second of 2026, and the start of 2100,
    // which is beyond 32-bit signed seconds.
    for (std::time_t s : {std::time_t{0}, std::time_t{951782400}, std::time_t{1798761599}, std::time_t{4102444800}}) {
        ASSERT_TRUE(breakDownUtc(s, t));
        std::time_t back = 0;
        ASSERT_TRUE(toEpochUtc(t, back));
        EXPECT_EQ(back, s);
    }
    // The weekday plays no part in the conversion.
    TimeFields wrongDay = utc(2027, 1, 1, 0, 0, 0);
    // 1 January 2027 is a Friday, 5; the wrong 3 must still give the same second.
    wrongDay.day = 3;
    std::time_t s = 0;
    ASSERT_TRUE(toEpochUtc(wrongDay, s));
    EXPECT_EQ(s, 1798761600);
    // Stored values are never range-checked: extreme ones must not overflow.
    TimeFields extreme;
    extreme.year = -2147483647 - 1;
    extreme.month = -2147483647 - 1;
    // The result is ignored, since either outcome will do. The point is the arithmetic: taking 1
    // from this month, or 1900 from this year, would overflow an int.
    toEpochUtc(extreme, s);
    extreme.year = 2147483647;
    toEpochUtc(extreme, s);
}

TEST(TimeFields, LocalTimeFollowsTheTimeZone) {
    const char* old = std::getenv("TZ");
    // Copied before TZ is set, as the pointer from getenv may not survive that. Afterwards old
    // only tells whether there was a value to put back.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "UTC-14", 1);
    ::tzset();
    TimeFields u, l;
    // The two clock readings can fall on either side of a second, and so of an hour. They are
    // taken again, up to five times, until seconds and minutes agree, which a whole-hour offset
    // allows.
    for (int attempt = 0; attempt < 5; ++attempt) {
        u = nowUtc();
        l = nowLocal();
        if (u.sec == l.sec && u.min == l.min) break;
    }
    // The offset in TZ counts westward, so UTC-14 is 14 hours ahead: 09:00 UTC is 23:00 on the
    // same day, and 10:00 UTC is midnight of the next.
    EXPECT_EQ(l.hour, (u.hour + 14) % 24);
    if (u.hour >= 10) {
        EXPECT_NE(l.date, u.date);  // the local date is already the next day
    }
    if (old) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

TEST(DateTexts, Examples) {
    EXPECT_EQ(formatDateTime(utc(2027, 1, 1, 0, 0, 0)), L"00:00:00 on Friday January 1st 2027 UTC");
    EXPECT_EQ(formatDateTime(utc(2026, 12, 15, 14, 5, 9)), L"14:05:09 on Tuesday December 15th 2026 UTC");
    EXPECT_EQ(formatDateTime(utc(2026, 3, 22, 1, 2, 3)), L"01:02:03 on Sunday March 22nd 2026 UTC");
    EXPECT_EQ(formatDateTime(utc(2026, 3, 13, 1, 2, 3)), L"01:02:03 on Friday March 13th 2026 UTC");
    EXPECT_EQ(formatDateTimeShort(utc(2026, 12, 5, 14, 5, 9)), L"Sat Dec 05 14:05:09 2026 UTC");
    // A weekday or month out of range shows as "?" instead of reading past the names. The year is
    // not padded, and the fields left unset show as zero.
    TimeFields odd;
    odd.day = 9;
    odd.month = 0;
    odd.date = 1;
    odd.year = 1;
    EXPECT_EQ(formatDateTime(odd), L"00:00:00 on ? ? 1st 1 UTC");
    EXPECT_EQ(formatDateTimeShort(odd), L"? ? 01 00:00:00 1 UTC");
}

// Weekday and month names agree with date(1) over a spread of days.
TEST(DateTexts, NamesAgreeWithDate) {
    std::FILE* probe = ::popen("date -u -d @0 +%A 2>/dev/null", "r");
    char buffer[128] = {};
    // The exact answer "Thursday" shows both that date accepts these options and that it writes
    // English names; otherwise the comparison below would mean nothing.
    const bool haveDate = probe && std::fgets(buffer, sizeof buffer, probe) && std::string(buffer) == "Thursday\n";
    if (probe) ::pclose(probe);
    if (!haveDate) GTEST_SKIP() << "GNU date is not available";
    // Covers 400 days from the start of 2026 in 45 samples. Nine days move the weekday on by two,
    // so all seven come up, and the extra 3671 seconds vary the time of day.
    for (std::time_t s = 1767225600; s < 1767225600 + 400LL * 86400; s += 86400 * 9 + 3671) {
        const std::string command = "date -u -d @" + std::to_string(static_cast<long long>(s)) + " '+%A %B %-d'";
        std::FILE* p = ::popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        ASSERT_NE(std::fgets(buffer, sizeof buffer, p), nullptr);
        ::pclose(p);
        TimeFields t;
        ASSERT_TRUE(breakDownUtc(s, t));
        // The %-d above drops the leading zero to match intText, and the newline matches the one
        // that fgets keeps.
        const std::wstring ours =
            std::wstring(weekDayName(t.day)) + L" " + monthName(t.month) + L" " + intText(t.date) + L"\n";
        EXPECT_EQ(ours, qztest::widen(buffer)) << s;
    }
}

// The tests create files by full path and then often name them bare, as L"f", which works only
// while the temporary directory is the current one.
class StatTest : public qztest::TempDirTest {};

TEST_F(StatTest, DirectoriesAndFiles) {
    ASSERT_EQ(::mkdir(path("d").c_str(), 0755), 0);
    writeAll(path("f"), "0123456789");
    for (const wchar_t* name : {L"d", L"d/"}) {
        StatInfo info;
        ASSERT_EQ(statPath(name, info), FileError::success) << name;
        EXPECT_TRUE(info.attributes & attributeBit(FileAttribute::directory));
        // Directories report size 0, whatever size the file system gives them.
        EXPECT_EQ(info.size, 0);
    }
    StatInfo info;
    ASSERT_EQ(statPath(wpath("f"), info), FileError::success);
    EXPECT_EQ(info.size, 10);
    EXPECT_FALSE(info.attributes & attributeBit(FileAttribute::directory));
    // A trailing slash asks for a directory, so on a plain file it has its own error, distinct
    // from the one for a path that goes through a file.
    EXPECT_EQ(statPath(L"f/", info), FileError::directoryNotFound);
    EXPECT_EQ(statPath(L"missing", info), FileError::fileNotFound);
    EXPECT_EQ(statPath(L"", info), FileError::fileNotFound);
    EXPECT_EQ(statPath(L"f/x", info), FileError::otherError);  // ENOTDIR
    // The root is nothing but a slash; were that stripped like the one in "d/", the empty name
    // would give fileNotFound.
    ASSERT_EQ(statPath(L"/", info), FileError::success);
    EXPECT_TRUE(info.attributes & attributeBit(FileAttribute::directory));
}

TEST_F(StatTest, AttributesFromOwnerBits) {
    writeAll(path("f"), "");
    const AttributeBits r = attributeBit(FileAttribute::read), w = attributeBit(FileAttribute::write);
    struct Case {
        unsigned mode;
        AttributeBits expected;
    } cases[] = {{0644, r | w}, {0444, r}, {0000, 0}, {0200, w}, {0077, 0}, {0755, r | w}};
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(path("f").c_str(), c.mode), 0);
        StatInfo info;
        ASSERT_EQ(statPath(L"f", info), FileError::success);
        EXPECT_EQ(info.attributes, c.expected) << std::oct << c.mode;
    }
}

TEST_F(StatTest, SetTimesThenStatRoundTrip) {
    writeAll(path("f"), "x");
    const TimeFields modified = utc(2027, 1, 1, 0, 0, 0);
    // Far from the modification time, so that swapping the two would show.
    const TimeFields accessed = utc(2001, 9, 30, 23, 59, 58);
    ASSERT_EQ(setTimes(L"f", &modified, &accessed), FileError::success);
    StatInfo info;
    ASSERT_EQ(statPath(L"f", info), FileError::success);
    EXPECT_TRUE(sameFields(info.lastModified, modified)) << timeText(info.lastModified);
    EXPECT_TRUE(sameFields(info.lastAccessed, accessed)) << timeText(info.lastAccessed);

    // Only the modification time given: the access time stays.
    const TimeFields later = utc(2030, 6, 15, 12, 0, 0);
    ASSERT_EQ(setTimes(wpath("f"), &later, nullptr), FileError::success);
    ASSERT_EQ(statPath(L"f", info), FileError::success);
    EXPECT_TRUE(sameFields(info.lastModified, later));
    EXPECT_TRUE(sameFields(info.lastAccessed, accessed));

    // Neither given: succeeds and changes nothing.
    ASSERT_EQ(setTimes(L"f", nullptr, nullptr), FileError::success);
    ASSERT_EQ(statPath(L"f", info), FileError::success);
    EXPECT_TRUE(sameFields(info.lastModified, later));

    EXPECT_EQ(setTimes(L"missing", &later, nullptr), FileError::fileNotFound);
}

TEST_F(StatTest, SetTimesRefusedForAnotherUsersFile) {
    writeAll(path("f"), "x");
    const TimeFields t = utc(2020, 1, 1, 0, 0, 0);
    const std::wstring f = wpath("f");
    // POSIX lets only the owner or a privileged process set explicit file times; write permission
    // is not enough.
    EXPECT_UNPRIVILEGED([&] { return setTimes(f, &t, nullptr); }, FileError::otherError);
}

}  // namespace
