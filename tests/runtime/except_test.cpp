/*
 * Checks how runtime exceptions write their text into a caller's buffer, and how constructing one
 * records the open call frames. The text tests go through format(), which watches the places
 * beyond the buffer's end. The snapshot tests link frames by hand through callFrameChain(),
 * construct an exception without throwing it, and then read exceptionSnapshot(). Chain and
 * snapshot outlive the single exception, so the order of these steps matters.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "cpp/Except.hpp"
#include "cpp/Native.hpp"
#include "cpp/Profile.hpp"

using namespace qzrt;

namespace {

// Formats into a buffer of `capacity` places inside a larger one filled with
// 'X', and checks that nothing beyond the capacity was touched.
std::wstring format(const _xCeption& e, std::size_t capacity) {
    std::vector<wchar_t> buffer(capacity + 8, L'X');
    e.formatMessage(buffer.data(), capacity);
    for (std::size_t i = capacity; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], L'X') << "written past capacity at " << i;
    if (capacity == 0) return L"<untouched>";
    // The search is bounded by the capacity, so a missing terminator gives nullptr and a test
    // failure instead of a read past the buffer.
    const wchar_t* end = std::wmemchr(buffer.data(), L'\0', capacity);
    EXPECT_NE(end, nullptr) << "not terminated inside the buffer";
    return end ? std::wstring(static_cast<const wchar_t*>(buffer.data()), end) : std::wstring();
}

const std::wstring kNoChoice = L"Choice expression failed to select option\n";  // 42 characters

TEST(Exceptions, FormatMessage) {
    const _xNoChoice noChoice(L"Btree_2", 120);
    const _xCannotHappen absurd(L"Wrappers", 7, L"Absurd method called");
    const _xCannotHappen unset(L"Wrappers", 7, nullptr);
    struct Case {
        const _xCeption* e;
        std::size_t capacity;
        std::wstring expected;
    };
    // The capacity includes the terminator: the headline's 42 characters need 43 places, and the
    // closing "." needs a 44th. For absurd at 30, 29 characters fit: 21 of headline and 8 of
    // message.
    const Case cases[] = {
        {&noChoice, 512, kNoChoice + L"."},
        {&absurd, 512, L"runtime-system error\nAbsurd method called."},
        {&unset, 512, L"runtime-system error\n."},
        {&noChoice, 10, L"Choice ex"},                // cut, terminated, no "."
        {&noChoice, 43, kNoChoice},                   // room for the headline only
        {&noChoice, 44, kNoChoice + L"."},            // and for the "."
        {&absurd, 30, L"runtime-system error\nAbsurd m"},
        {&noChoice, 1, L""},
        {&noChoice, 0, L"<untouched>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        EXPECT_EQ(format(*c.e, c.capacity), c.expected);
    }
}

TEST(Exceptions, LongMessageIsCutToTheBuffer) {
    const std::wstring longText(600, L'x');
    const _xCannotHappen e(L"f", 1, longText.c_str());
    const std::wstring text = format(e, 512);
    // One of the 512 places holds the terminator; after the 21 headline characters, 490 of the 600
    // x's fit.
    EXPECT_EQ(text.size(), 511u);
    EXPECT_EQ(text.substr(0, 21), L"runtime-system error\n");
}

TEST(Exceptions, CaughtThroughTheBase) {
    try {
        throw _xNoChoice(L"Btree_2", 3);
    } catch (const _xCeption& e) {
        EXPECT_EQ(format(e, 512), kNoChoice + L".");
        EXPECT_NE(dynamic_cast<const _xDebug*>(&e), nullptr);
    }
}

TEST(CopyWideToBuffer, CountsTheTerminatingPlace) {
    struct Case {
        const wchar_t* text;
        std::size_t remaining;
        std::wstring written;
        std::size_t remainingAfter;
    };
    // The remaining count includes the terminator's place, so it stays at 1 or more in these
    // cases: "abcd" with 3 places writes two characters and leaves 1. A null text behaves as an
    // empty one.
    const Case cases[] = {
        {L"abcd", 3, L"ab", 1}, {L"abc", 5, L"abc", 2}, {L"abc", 4, L"abc", 1},
        {L"", 3, L"", 3},       {nullptr, 3, L"", 3},   {L"abc", 1, L"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        wchar_t buffer[8];
        std::wmemset(buffer, L'X', 8);
        wchar_t* cursor = buffer;
        std::size_t remaining = c.remaining;
        copyWideToBuffer(cursor, c.text, remaining);
        EXPECT_EQ(std::wstring(buffer, cursor), c.written);
        EXPECT_EQ(*cursor, L'\0');
        EXPECT_EQ(remaining, c.remainingAfter);
        EXPECT_EQ(buffer[c.remaining], L'X');
    }
    wchar_t untouched = L'X';
    wchar_t* cursor = &untouched;
    // With no place left there is no room even for the terminator, so neither the character nor
    // the cursor may change.
    std::size_t remaining = 0;
    copyWideToBuffer(cursor, L"abc", remaining);
    EXPECT_EQ(untouched, L'X');
    EXPECT_EQ(cursor, &untouched);
}

// Frames are opened by hand here; nothing in the system opens any.
class Snapshot : public ::testing::Test {
protected:
    // The frames can live in a test body's local vector, so a chain left set would dangle into the
    // next test.
    void TearDown() override { callFrameChain() = nullptr; }
};

TEST_F(Snapshot, EmptyChainGivesAnEmptySnapshot) {
    ASSERT_EQ(callFrameChain(), nullptr);
    const _xNoChoice e(L"f", 1);
    for (unsigned i = 0; i < exceptionSnapshotEntries; ++i) EXPECT_EQ(exceptionSnapshot(i), nullptr) << i;
}

TEST_F(Snapshot, RecordsUpToFiftyFramesInnermostFirstAndIsRefilled) {
    static _eProfileSection outer(L"outer", L"outer.qz", 12);
    static _eProfileSection inner(L"inner", nullptr, 7);
    std::vector<_eCallFrame> frames;
    // Each frame points to the one before it; a reallocation while the vector grows would leave
    // those pointers dangling.
    frames.reserve(52);
    for (int i = 0; i < 52; ++i) frames.emplace_back(i == 51 ? &inner : &outer, i == 0 ? nullptr : &frames.back());
    callFrameChain() = &frames.back();

    { const _xCannotHappen e(L"f", 1, L"x"); }
    EXPECT_STREQ(exceptionSnapshot(0), L"inner (, line 7)");
    for (unsigned i = 1; i < exceptionSnapshotEntries; ++i) EXPECT_STREQ(exceptionSnapshot(i), L"outer (outer.qz, line 12)") << i;
    EXPECT_EQ(exceptionSnapshot(exceptionSnapshotEntries), nullptr);

    // Only the outermost frame is in the chain now, so the refill must also clear the entries
    // written for the first exception.
    callFrameChain() = &frames[0];
    { const _xNoChoice e(L"f", 2); }
    EXPECT_STREQ(exceptionSnapshot(0), L"outer (outer.qz, line 12)");
    for (unsigned i = 1; i < exceptionSnapshotEntries; ++i) EXPECT_EQ(exceptionSnapshot(i), nullptr) << i;
}

TEST(FrameText, Pattern) {
    static _eProfileSection plain(L"load", L"stream.cpp", 42);
    static _eProfileSection noFile(L"bld2", L"", 0);
    // The line is printed as an unsigned 32-bit value, so -1 becomes 4294967295.
    static _eProfileSection bigLine(L"x", L"y", -1);
    EXPECT_STREQ(plain.frameText().get(), L"load (stream.cpp, line 42)");
    EXPECT_STREQ(noFile.frameText().get(), L"bld2 (, line 0)");
    EXPECT_STREQ(bigLine.frameText().get(), L"x (y, line 4294967295)");
}

}  // namespace
