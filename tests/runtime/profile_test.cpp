/*
 * Feeds the profiler fixed tick values in place of the real counter, so that booked times and
 * report lines can be checked to the digit. A call frame links a section to its caller's frame;
 * leaving the frame books the elapsed ticks to that section. Starting and stopping also act on the
 * frames that are open in the chain, and the report turns section totals into shares of the
 * profiled time. Sections, chain and totals outlive a test, so the fixture resets the profiler
 * before and after each one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cpp/Except.hpp"
#include "cpp/Native.hpp"
#include "cpp/Profile.hpp"

using namespace qzrt;

namespace {

// Registered in this order, so the list holds them newest first.
_eProfileSection sectionC(L"gamma", L"c.qz", 30);
// Objects at namespace scope are constructed in the order they are defined in a source file.
// Moving these definitions changes the list order that BuiltInSectionIsRegistered checks.
_eProfileSection sectionB(L"beta", L"b.qz", 20);
_eProfileSection sectionA(L"alpha", L"a.qz", 10);

class Profiling : public ::testing::Test {
protected:
    void SetUp() override {
        callFrameChain() = nullptr;
        resetProfiler();
    }
    // A test may leave the chain pointing at one of its local frames, which no longer exists here.
    // The pointer is cleared before anything can follow it.
    void TearDown() override {
        callFrameChain() = nullptr;
        resetProfiler();
    }
};

// The report written to a temporary file, as bytes.
std::string report(int* result) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    *result = writeProfileReport(f);
    std::string text;
    // Switching from writing to reading on the same stream needs a repositioning call in between.
    std::rewind(f);
    // c is an int so that EOF stays distinct from the byte 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

TEST_F(Profiling, BuiltInSectionIsRegistered) {
    bool found = false;
    for (const _eProfileSection* s = profileSections(); s; s = s->next)
        if (s == &builtInProfileSection()) found = true;
    EXPECT_TRUE(found);
    EXPECT_STREQ(builtInProfileSection().name, L"bld");
    EXPECT_EQ(builtInProfileSection().fileName, nullptr);
    EXPECT_EQ(builtInProfileSection().line, 0);
    // The three sections of this file follow one another, newest first.
    EXPECT_EQ(sectionA.next, &sectionB);
    EXPECT_EQ(sectionB.next, &sectionC);
}

TEST_F(Profiling, NestedFramesOfDifferentSections) {
    // outer spans 200 - 100 = 100 ticks and inner 170 - 130 = 40. The 40 are taken off outer's own
    // time, which leaves 60. exitAt returns the caller's frame, null for the outermost.
    _eCallFrame outer(&sectionA, nullptr);
    outer.enterAt(100);
    _eCallFrame inner(&sectionB, &outer);
    inner.enterAt(130);
    EXPECT_EQ(inner.exitAt(170), &outer);
    EXPECT_EQ(outer.exitAt(200), nullptr);

    EXPECT_EQ(sectionA.totalTicks, 100);
    EXPECT_EQ(sectionA.selfTicks, 60);
    EXPECT_EQ(sectionB.totalTicks, 40);
    EXPECT_EQ(sectionB.selfTicks, 40);
}

TEST_F(Profiling, RecursiveSectionCountsTheOuterFrameOnly) {
    // Non-zero starting values show that exits add to the totals. The inner 30 ticks already lie
    // within the outer 100, so counting them again would give 1130.
    sectionA.totalTicks = 1000;
    sectionA.selfTicks = 500;
    _eCallFrame outer(&sectionA, nullptr);
    outer.enterAt(10);
    _eCallFrame inner(&sectionA, &outer);
    inner.enterAt(20);
    inner.exitAt(50);
    outer.exitAt(110);
    EXPECT_EQ(sectionA.totalTicks, 1000 + 100);
    EXPECT_EQ(sectionA.selfTicks, 500 + 100);
}

TEST_F(Profiling, StartTwiceIsStartOnceAndStopBooksOpenFrames) {
    _eCallFrame outer(&sectionA, nullptr);
    _eCallFrame inner(&sectionB, &outer);
    outer.enterAt(1);
    inner.enterAt(2);
    callFrameChain() = &inner;

    // Starting overwrites the entry ticks 1 and 2 of the open frames, so time before the start is
    // not counted.
    startProfilingAt(100);
    EXPECT_TRUE(profilingIsOn());
    EXPECT_EQ(inner.startTicks, 100u);
    EXPECT_EQ(outer.startTicks, 100u);
    startProfilingAt(200);  // already on: nothing restarts
    EXPECT_EQ(inner.startTicks, 100u);

    // Both open frames are booked with 400 - 100 = 300 ticks. All of outer's time falls inside
    // inner, so its own share is 0.
    stopProfilingAt(400);
    EXPECT_FALSE(profilingIsOn());
    EXPECT_EQ(profiledTicks(), 300);
    EXPECT_EQ(sectionB.totalTicks, 300);
    EXPECT_EQ(sectionA.totalTicks, 300);
    EXPECT_EQ(sectionA.selfTicks, 0);
    EXPECT_EQ(callFrameChain(), &inner);  // frames stay open

    stopProfilingAt(900);  // already off
    EXPECT_EQ(profiledTicks(), 300);
    startProfilingAt(1000);
    stopProfilingAt(1050);
    EXPECT_EQ(profiledTicks(), 350);  // periods add up
}

TEST_F(Profiling, StopWithoutStartLeavesTheTotal) {
    stopProfiling();
    EXPECT_EQ(profiledTicks(), 0);
    EXPECT_FALSE(profilingIsOn());
}

TEST_F(Profiling, RealCounterMovesForward) {
    const std::uint64_t a = readTicks();
    const std::uint64_t b = readTicks();
    // Two reads in quick succession may return the same value, hence "not less" instead of
    // "greater".
    EXPECT_GE(b, a);
    startProfiling();
    stopProfiling();
    EXPECT_GE(profiledTicks(), 0);
}

// The name must have at most 32 characters: the subtraction is unsigned and would wrap for a
// longer one.
std::string pad32(const std::string& name) { return name + std::string(32 - name.size(), ' '); }

TEST_F(Profiling, ReportTooShort) {
    startProfilingAt(0);
    stopProfilingAt(9999);
    sectionA.totalTicks = 9999;
    int result = -1;
    // 9999 is one tick below the smallest time that gets report lines. The message counts as a
    // successful report, so the result is 0.
    EXPECT_EQ(report(&result), "Unable to profile (total profiling time of 9999 is too low)\n");
    EXPECT_EQ(result, 0);
}

TEST_F(Profiling, ReportLines) {
    struct Case {
        std::int64_t profiled, a, aSelf, b, c;
        std::string expected;
    };
    // The scale is the profiled time divided by 10000 in integers, and ticks divided by it are
    // hundredths of a percent: 5000 / 2 = 2500 prints as 25.00. 15000 also gives scale 1, so alpha
    // shows 150 %.
    const Case cases[] = {
        // scale 2: alpha 100 %, beta 25 %, gamma below the scale (left out)
        {20000, 20000, 5000, 5000, 1,
         pad32("alpha") + " 100.00  25.00  a.qz(10)\n" + pad32("beta") + "  25.00   0.00  b.qz(20)\n"},
        // scale 1
        {10000, 1, 1, 0, 10000,
         pad32("alpha") + "   0.01   0.01  a.qz(10)\n" + pad32("gamma") + " 100.00   0.00  c.qz(30)\n"},
        {15000, 15000, 15000, 0, 0, pad32("alpha") + " 150.00 150.00  a.qz(10)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profiled);
        // The rows set no self ticks for beta and gamma; their 0.00 relies on those being zero
        // after the reset.
        resetProfiler();
        startProfilingAt(0);
        stopProfilingAt(static_cast<std::uint64_t>(c.profiled));
        sectionA.totalTicks = c.a;
        sectionA.selfTicks = c.aSelf;
        sectionB.totalTicks = c.b;
        sectionC.totalTicks = c.c;
        int result = -1;
        EXPECT_EQ(report(&result), c.expected);
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(profilingIsOn());
    }
}

TEST_F(Profiling, ReportLineCutsLongNamesAndShowsNullFileAsEmpty) {
    // Static, because a section stays linked in the global list after the test; a local one would
    // leave a dangling pointer there.
    static _eProfileSection longName(L"a_section_name_that_is_longer_than_32", nullptr, 5);
    longName.totalTicks = 300;
    longName.selfTicks = 100;
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // With scale 3, 300 ticks give 100, printed as 1.00, and 100 ticks give 33, printed as 0.33.
    EXPECT_GT(longName.writeReportLine(f, 3), 0);
    EXPECT_EQ(sectionA.writeReportLine(f, 3), 1);  // share 0: nothing written
    std::rewind(f);
    char buffer[200] = {};
    ASSERT_NE(std::fgets(buffer, sizeof buffer, f), nullptr);
    EXPECT_EQ(std::string(buffer), "a_section_name_that_is_longer_th   1.00   0.33  (5)\n");
    EXPECT_EQ(std::fgetc(f), EOF);
    std::fclose(f);
    // Ticks cannot be divided by a scale of 0, so this raises an exception.
    EXPECT_THROW(longName.writeReportLine(stdout, 0), _xNoChoice);
}

TEST_F(Profiling, ReportWriteFailureGivesSeven) {
    // The stream is open for reading only, so output to it fails.
    std::FILE* readOnly = std::fopen("/dev/null", "r");
    ASSERT_NE(readOnly, nullptr);
    startProfilingAt(0);
    stopProfilingAt(20000);
    sectionA.totalTicks = 20000;
    EXPECT_EQ(writeProfileReport(readOnly), 7);

    resetProfiler();  // the short form fails the same way
    EXPECT_EQ(writeProfileReport(readOnly), 7);
    std::fclose(readOnly);
}

TEST_F(Profiling, ReportOnAWideStream) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The orientation is fixed before the first output and stays until the stream is closed; the
    // report has to follow it with wide output.
    ASSERT_GT(std::fwide(f, 1), 0);
    startProfilingAt(0);
    stopProfilingAt(10000);
    sectionB.totalTicks = 5000;
    sectionB.selfTicks = 2500;
    EXPECT_EQ(writeProfileReport(f), 0);
    std::rewind(f);
    wchar_t line[200] = {};
    ASSERT_NE(std::fgetws(line, 200, f), nullptr);
    const std::string expected = pad32("beta") + "  50.00  25.00  b.qz(20)\n";
    // The expected text is plain ASCII, so widening it character by character is exact.
    EXPECT_EQ(std::wstring(line), std::wstring(expected.begin(), expected.end()));
    std::fclose(f);
}

}  // namespace
