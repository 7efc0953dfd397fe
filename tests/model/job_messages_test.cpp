// Locations found in tool output lines.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "cpp/Except.hpp"
#include "model/JobMessages.hpp"

using namespace qzrt;

namespace {

// Passes the length explicitly, so the text does not depend on a terminating NUL.
_eSeq<wchar_t> ws(const std::wstring& s) { return _eSeq<wchar_t>::fromLiteral(static_cast<int>(s.size()), s.data()); }

std::wstring flat(const _eSeq<wchar_t>& s) {
    std::wstring out;
    for (int i = 0; i < s.size(); ++i) out += s.at(i);
    return out;
}

// Used for trace output, where a '?' in place of a character outside ASCII does no harm.
std::string narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

const auto errorLoc = CompilerErrorInfoType::errorLoc;
const auto declarationLoc = CompilerErrorInfoType::declarationLoc;
const auto contextLoc = CompilerErrorInfoType::contextLoc;
const auto unprovenFileLoc = CompilerErrorInfoType::unprovenFileLoc;

// One line and what a single kind should find in it. When matches is false the file must come back
// empty, and the two numbers are not checked.
struct LineCase {
    const wchar_t* line;
    CompilerErrorInfoType::_eEnum kind;
    bool matches;
    const wchar_t* file;
    int lineNo;
    // A line that gives no column, such as "main.c:40:", yields 1. A column written as 0 stays 0,
    // so the default applies to a missing value alone.
    int column;
};

// The kind decides which part of a line is reported: for "Stack.qz (3,7): ... [Queue.qz (20,9)]"
// the declaration kind returns Queue.qz, 20 and 9, not the leading position. The failing rows mark
// the limits: an extension that is not accepted, a missing colon after the position, a further
// bracket after the location, or a report link without a number.
const LineCase lineCases[] = {
    {L"/home/u/src/Stack.qz (12,5): Error! Type mismatch", errorLoc, true, L"/home/u/src/Stack.qz", 12, 5},
    {L"main.c:40: Warning! value discarded", errorLoc, true, L"main.c", 40, 1},
    {L"Stack.qz (3,7): Error! Clashing declarations [Queue.qz (20,9)]", declarationLoc, true, L"Queue.qz", 20, 9},
    {L"Stack.qz (3,7): Warning! Unproven in context of class Queue [Queue.qz (5,1)] end", contextLoc, true,
     L"Queue.qz", 5, 1},
    {L"Stack.qz (3,7): Warning! Unable to prove (see Stack_unproven.html#14)", unprovenFileLoc, true,
     L"Stack_unproven.html#14", 0, 0},
    {L"Stack.qz (3,7): Error! Type mismatch", declarationLoc, false, L"", 0, 0},
    // Drive letters belong to the path.
    {L"C:\\work\\a.c (1,2): Error! x", errorLoc, true, L"C:\\work\\a.c", 1, 2},
    {L"notes.txt (1,2): Error! x", errorLoc, false, L"", 0, 0},
    {L"a.qz(7): Error! x", errorLoc, true, L"a.qz", 7, 1},
    {L"a.qz (7,0): Error! x", errorLoc, true, L"a.qz", 7, 0},
    {L"src/Main.java:3: error: x", errorLoc, true, L"src/Main.java", 3, 1},
    {L"a.qz (1,2) Error! no colon", errorLoc, false, L"", 0, 0},
    {L"", errorLoc, false, L"", 0, 0},
    {L"x.qz (1,1): msg, see [b.qz (1,2)] trailing text", declarationLoc, true, L"b.qz", 1, 2},
    {L"x.qz (1,1): msg, see [b.qz (1,2)] trailing ] text", declarationLoc, false, L"", 0, 0},
    {L"x.qz (1,1): Error! (defined at lib/b.hpp (30,4)) more", declarationLoc, true, L"lib/b.hpp", 30, 4},
    {L"x.qz (1,1): Error! x, declared at   [b.qz (8,3)]", declarationLoc, true, L"b.qz", 8, 3},
    {L"x.java (1,1): msg, see [b.qz (1,2)]", declarationLoc, false, L"", 0, 0},
    {L"x.qz (1,1): msg in context of class Q [q.txt (5,1)]", contextLoc, false, L"", 0, 0},
    {L"x.qz (1,1): see (see r.htm#7) now", unprovenFileLoc, true, L"r.htm#7", 0, 0},
    {L"x.qz (1,1): see (see r.html#) now", unprovenFileLoc, false, L"", 0, 0},
    // Numbers that do not fit an int stay at the largest one.
    {L"a.qz (99999999999,5): Error! x", errorLoc, true, L"a.qz", INT_MAX, 5},
    {L"a.qz:2147483647: Error! x", errorLoc, true, L"a.qz", INT_MAX, 1},
    {L"a.qz (1,2147483648): Error! x", errorLoc, true, L"a.qz", 1, INT_MAX},
};

// Runs each row twice, with and without a final line feed, because the patterns have to match
// either way.
TEST(CompilerErrorInfo, RecognisesLocationsOfEachKind) {
    for (const LineCase& c : lineCases) {
        // The job runner keeps the line feed that ended the line.
        for (const std::wstring ending : {L"", L"\n"}) {
            const std::wstring line = std::wstring(c.line) + ending;
            SCOPED_TRACE(narrow(line) + " kind " + std::to_string(c.kind));
            // A new object for each run: found flags stay set between parses, so a shared one
            // would spoil the check of the other kinds.
            CompilerErrorInfo info(ws(line));
            ASSERT_EQ(info.parseErrorLine(c.kind), c.matches);
            EXPECT_EQ(info.hasLocation(c.kind), c.matches);
            // Also called when nothing matched; the location must then be readable and its file
            // empty.
            const CompilerErrorLocation loc = info.getLocationByType(c.kind);
            EXPECT_EQ(flat(loc.file), c.file);
            EXPECT_EQ(flat(info.locationFile(c.kind)), c.file);
            if (c.matches) {
                EXPECT_EQ(loc.line, c.lineNo);
                EXPECT_EQ(loc.column, c.column);
            }
            // Parsing for one kind may set that kind's flag and no other.
            for (int other = 0; other < CompilerErrorInfo::kindCount; ++other) {
                if (other != c.kind) {
                    EXPECT_FALSE(info.found[other]);
                }
            }
            // The message is kept as it came in, including the line feed.
            EXPECT_EQ(flat(info.message), line);
        }
    }
}

// A kind that does not match sets no flag and leaves the location found earlier for another kind
// in place, so a caller can try the kinds one after another on one object.
TEST(CompilerErrorInfo, FailedParseKeepsEarlierLocations) {
    CompilerErrorInfo info(ws(L"Stack.qz (3,7): Error! Type mismatch"));
    ASSERT_TRUE(info.parseErrorLine(errorLoc));
    EXPECT_FALSE(info.parseErrorLine(declarationLoc));
    EXPECT_FALSE(info.hasLocation(declarationLoc));
    EXPECT_TRUE(info.hasLocation(errorLoc));
    EXPECT_EQ(flat(info.locationFile(errorLoc)), L"Stack.qz");
    EXPECT_EQ(info.getLocationByType(errorLoc).line, 3);
}

// The results add up over several parses of one line. Each kind stores its own file and numbers:
// S.qz for the error, q.qz with column 2 for the context, S.html#4 for the report.
TEST(CompilerErrorInfo, OneLineCanHoldSeveralKinds) {
    CompilerErrorInfo info(ws(L"S.qz (3,7): Warning! x in context of class Q [q.qz (5,2)] (see S.html#4)"));
    EXPECT_TRUE(info.parseErrorLine(errorLoc));
    EXPECT_FALSE(info.parseErrorLine(declarationLoc));
    EXPECT_TRUE(info.parseErrorLine(contextLoc));
    EXPECT_TRUE(info.parseErrorLine(unprovenFileLoc));
    EXPECT_EQ(flat(info.locationFile(errorLoc)), L"S.qz");
    EXPECT_EQ(flat(info.locationFile(contextLoc)), L"q.qz");
    EXPECT_EQ(info.getLocationByType(contextLoc).column, 2);
    EXPECT_EQ(flat(info.locationFile(unprovenFileLoc)), L"S.html#4");
}

// The reading methods treat a value beyond the last kind as the report kind, so 7 is false at
// first and true once the report has been parsed.
TEST(CompilerErrorInfo, KindsAboveTheLastReadTheReport) {
    CompilerErrorInfo info(ws(L"x.qz (1,1): y (see r.htm#7)"));
    const auto beyond = static_cast<CompilerErrorInfoType::_eEnum>(7);
    EXPECT_FALSE(info.hasLocation(beyond));
    ASSERT_TRUE(info.parseErrorLine(unprovenFileLoc));
    EXPECT_TRUE(info.hasLocation(beyond));
    EXPECT_EQ(flat(info.locationFile(beyond)), L"r.htm#7");
    EXPECT_EQ(flat(info.getLocationByType(beyond).file), L"r.htm#7");
}

// Parsing and the pattern lookup accept neither 4 nor, in the case of parsing, a negative value.
// The reading methods raise for negative kinds, which would otherwise index before the start of
// the arrays.
TEST(CompilerErrorInfo, KindsOutsideTheEnumerationRaise) {
    CompilerErrorInfo info(ws(L"a.qz (1,2): Error! x"));
    const auto negative = static_cast<CompilerErrorInfoType::_eEnum>(-1);
    EXPECT_THROW(info.parseErrorLine(static_cast<CompilerErrorInfoType::_eEnum>(4)), _xNoChoice);
    EXPECT_THROW(info.parseErrorLine(negative), _xNoChoice);
    EXPECT_THROW(info.hasLocation(negative), _xNoChoice);
    EXPECT_THROW(info.getLocationByType(negative), _xNoChoice);
    EXPECT_THROW(compilerMessagePattern(static_cast<CompilerErrorInfoType::_eEnum>(4)), _xNoChoice);
    // The failed calls must not have left a flag set.
    for (int k = 0; k < CompilerErrorInfo::kindCount; ++k) EXPECT_FALSE(info.found[k]);
}

// Equality takes in the message, the found flags and the locations. Two objects made from the same
// line therefore differ until the same kinds have been parsed on both.
TEST(CompilerErrorInfo, Equality) {
    const _eSeq<wchar_t> line = ws(L"S.qz (3,7): Warning! x in context of class Q [q.qz (5,2)]");
    CompilerErrorInfo a(line);
    CompilerErrorInfo b(line);
    EXPECT_TRUE(a.equals(&a));
    EXPECT_FALSE(a.equals(nullptr));
    EXPECT_TRUE(a.equals(&b));
    // Now one side has a flag the other lacks, which is enough to make them unequal.
    a.parseErrorLine(errorLoc);
    EXPECT_FALSE(a.equals(&b));
    b.parseErrorLine(errorLoc);
    EXPECT_TRUE(a.equals(&b));
    ASSERT_TRUE(b.parseErrorLine(contextLoc));
    EXPECT_FALSE(a.equals(&b));
    EXPECT_FALSE(b.equals(&a));
    a.parseErrorLine(contextLoc);
    EXPECT_TRUE(b.equals(&a));

    // A different message, or a different location under the same flags.
    CompilerErrorInfo c(ws(L"S.qz (3,8): Warning! x in context of class Q [q.qz (5,2)]"));
    c.parseErrorLine(errorLoc);
    c.parseErrorLine(contextLoc);
    EXPECT_FALSE(a.equals(&c));
    CompilerErrorInfo d(line);
    // Filled in by hand without parsing, this object still equals a: the stored values count, not
    // how they got there. Changing one column from 2 to 3 then breaks the equality.
    d.found[errorLoc] = true;
    d.found[contextLoc] = true;
    d.locations[errorLoc] = a.locations[errorLoc];
    d.locations[contextLoc] = a.locations[contextLoc];
    EXPECT_TRUE(a.equals(&d));
    d.locations[contextLoc].column = 3;
    EXPECT_FALSE(a.equals(&d));

    // A clone is equal and independent.
    _eHndl<_eAny> copy(static_cast<_eAny*>(a.clone()));
    EXPECT_TRUE(copy->equals(&a));
    // Changing the copy's flag must not show in the original, so clone may not share the arrays.
    static_cast<CompilerErrorInfo*>(copy.get())->found[declarationLoc] = true;
    EXPECT_FALSE(a.found[declarationLoc]);
}

// Each pattern is anchored at both ends, so a match has to account for the whole line.
TEST(CompilerErrorInfo, PatternTexts) {
    // The drive-letter and character-class parts are shared by all four.
    for (int k = 0; k < CompilerErrorInfo::kindCount; ++k) {
        const std::wstring p = flat(compilerMessagePattern(static_cast<CompilerErrorInfoType::_eEnum>(k)));
        EXPECT_EQ(p.rfind(L"^", 0), 0u) << k;
        EXPECT_NE(p.find(L"[^:*?\"<>|]*\\."), std::wstring::npos) << k;
        EXPECT_EQ(p.back(), L'$') << k;
    }
    // The part in braces is what comes back as the file, for example "Stack_unproven.html#14". The
    // l is optional, so "r.htm#7" matches too, while the digits are required, so "r.html#" does
    // not.
    EXPECT_EQ(flat(compilerMessagePattern(unprovenFileLoc)),
              L"^([A-Za-z]:)?[^:*?\"<>|]*\\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP|i|pre|inl) \\([0-9]+,[0-9]+\\): "
              L".*\\(see {.*\\.html?\\#[0-9]+}\\).*$");
}

}  // namespace
