// The library's classes in runtime values.
#include <cerrno>

#include <sys/resource.h>

#include "cpp/Native.hpp"
#include "cpp/Profile.hpp"
#include "os/OsLib.hpp"
#include "os_fixture.hpp"

using namespace qzrt;
using qztest::readText;
using qztest::writeAll;

namespace {

// Taking a whole std::wstring rather than a pointer lets a test pass text with a NUL inside, such
// as std::wstring(L"a/b\0x", 5).
_eSeq<wchar_t> S(const std::wstring& s) { return runtimeString(s); }
_eSeq<wchar_t> S(const std::string& s) { return runtimeString(qztest::widen(s)); }
std::wstring W(const _eSeq<wchar_t>& s) { return stdWide(s); }

// The tests pass relative names and expect them under dir, so they count on the working directory
// being the temporary folder when they start.
class OsLibTest : public qztest::TempDirTest {
protected:
    // A made-up absolute program path. Only programDirectory is checked against it, and nothing
    // has to exist there.
    Environment env{L"/opt/t/bin/prog"};
};

TEST_F(OsLibTest, CombineAndEqual) {
    // The two texts are joined and then split after the last slash, so src/ moves into the
    // directory and only a.qz remains as the name.
    _eHndl<FilePath> p = FilePath::combine(env, S(L"/home/u/proj/"), S(L"src/a.qz"));
    ASSERT_TRUE(p);
    EXPECT_EQ(W(p->directory), L"/home/u/proj/src/");
    EXPECT_EQ(W(p->name), L"a.qz");
    EXPECT_EQ(W(p->toString()), L"/home/u/proj/src/a.qz");
    const _eAny* asAny = p.get();
    EXPECT_EQ(W(asAny->toString()), L"/home/u/proj/src/a.qz");
    EXPECT_EQ(p->directorySeparator(), L'/');

    // The "." part is dropped and "x/.." cancels out, which leaves the same directory and name as
    // p. Equality therefore holds for paths that were written differently.
    _eHndl<FilePath> q = FilePath::combine(env, S(L""), S(L"/home/u/proj/./src/x/../a.qz"));
    ASSERT_TRUE(q);
    EXPECT_TRUE(FilePath::equal(p.get(), q.get()));
    EXPECT_TRUE(p == q);
    // Normalising keeps a doubled slash, and equality goes by the resulting text. The two paths
    // differ here even though the system would open the same file for both.
    _eHndl<FilePath> doubled = FilePath::combine(env, S(L""), S(L"/home/u/proj//src/a.qz"));
    ASSERT_TRUE(doubled);
    EXPECT_FALSE(FilePath::equal(p.get(), doubled.get()));
    // Upper and lower case are different names.
    _eHndl<FilePath> upper = FilePath::combine(env, S(L""), S(L"/home/u/proj/src/A.qz"));
    EXPECT_FALSE(FilePath::equal(p.get(), upper.get()));

    EXPECT_TRUE(FilePath::combine(env, S(L""), S(L"/a..b")));
    EXPECT_TRUE(FilePath::combine(env, S(L""), S(L"/" + std::wstring(254, L'x'))));
    // One slash and maxPathBytes characters make one byte too many. The failure is reported as an
    // empty handle, so callers have to test the result before using it.
    EXPECT_FALSE(FilePath::combine(env, S(L""), S(L"/" + std::wstring(native::maxPathBytes, L'x'))));
    _eHndl<FilePath> rel = FilePath::combine(env, S(L""), S(L"b.qz"));
    ASSERT_TRUE(rel);
    EXPECT_EQ(W(rel->directory), qztest::widen(dir) + L"/");

    // A default-made path already has a usable separator, without an environment or a call to
    // combine.
    FilePath blank;
    EXPECT_EQ(blank.directorySeparator(), L'/');
    // clone returns a base pointer, hence the cast. The copy shares the root of the directory
    // string with the original instead of duplicating the characters, which is what sameRoot
    // checks.
    _eHndl<FilePath> copy(static_cast<FilePath*>(p->clone()));
    EXPECT_TRUE(copy->equals(p.get()));
    EXPECT_TRUE(copy->directory.sameRoot(p->directory));
}

// The search starts at the given index, and "not found" is the length of the text, not -1. In
// "a/b/c" a search from 2 finds the slash at 3, while one from 4 finds none and gives 5. A caller
// must compare the result with size() before using it as an index.
TEST_F(OsLibTest, IndexOfChar) {
    const _eSeq<wchar_t> text = S(L"a/b/c");
    EXPECT_EQ(FilePath::indexOfChar(text, L'/', 0), 1);
    EXPECT_EQ(FilePath::indexOfChar(text, L'/', 2), 3);
    EXPECT_EQ(FilePath::indexOfChar(text, L'/', 4), 5);
    EXPECT_EQ(FilePath::indexOfChar(text, L'x', 0), 5);
}

TEST_F(OsLibTest, FileOperationsThroughRuntimeStrings) {
    EXPECT_EQ(FilePath::makeDirectories(env, S(L"a/b")), FileError::success);
    writeAll(path("a/b/f"), "x");
    EXPECT_TRUE(FilePath::exists(env, S(L"a/b/f")));
    EXPECT_EQ(FilePath::rename(env, S(L"a/b/f"), S(L"a/g"), false), FileError::success);
    // Both names become the same absolute path once "./" is dropped, so the rename is refused even
    // though replacing is allowed.
    EXPECT_EQ(FilePath::rename(env, S(L"a/g"), S(L"a/./g"), true), FileError::fileSpecError);
    // Preset to a failure, so that a success read afterwards proves the call has written it.
    FileError::_eEnum err = FileError::otherError;
    FilePath::setPermissions(env, S(L"a/g"), attributesOf(native::attributeBit(FileAttribute::read)), err);
    EXPECT_EQ(err, FileError::success);
    FilePath::remove(env, S(L"a/g"), err);
    EXPECT_EQ(err, FileError::success);
    FilePath::remove(env, S(L"a/g"), err);
    EXPECT_EQ(err, FileError::fileNotFound);
    // The explicit length 5 keeps the NUL and the x; made from the literal alone, the string would
    // end at "a/b".
    FilePath::remove(env, S(std::wstring(L"a/b\0x", 5)), err);
    EXPECT_EQ(err, FileError::deleteError);
    FilePath::ensureDirectory(S(L"c"), err);
    EXPECT_EQ(err, FileError::success);
    // The chain function gets no environment and is given the absolute path and the separator by
    // the caller.
    FilePath::ensureDirectoryChain(S(dir + "/d/e"), L'/', err);
    EXPECT_EQ(err, FileError::success);
    EXPECT_TRUE(FilePath::exists(env, S(L"d/e")));
    changeDirectory(env, S(L"d"), err);
    EXPECT_EQ(err, FileError::success);
    _eSeq<wchar_t> cwd;
    ASSERT_TRUE(env.currentDirectory(cwd));
    // The directory comes back with a closing slash, so a name can be appended directly.
    EXPECT_EQ(W(cwd), qztest::widen(dir) + L"/d/");
    EXPECT_EQ(FilePath::separatorChar(env), L'/');
}

TEST_F(OsLibTest, SetTimesThenOfPath) {
    writeAll(path("f"), "12345");
    // The arguments run from small to large: second, minute, hour, day of the week, date, month,
    // year. The weekday has to be the real one, since the time is compared with one read back from
    // the file: 1 January 2027 is a Friday, 5, and 2 June 2010 a Wednesday, 3.
    _eHndl<Time> modified(new Time(0, 0, 0, 5, 1, 1, 2027));
    _eHndl<Time> accessed(new Time(30, 20, 10, 3, 2, 6, 2010));
    EXPECT_EQ(FilePath::setTimes(env, S(L"f"), modified, accessed), FileError::success);
    FileError::_eEnum err = FileError::otherError;
    _eHndl<FileStats> stats = FileStats::ofPath(env, S(L"f"), err);
    ASSERT_EQ(err, FileError::success);
    ASSERT_TRUE(stats);
    EXPECT_TRUE(Time::equal(stats->lastModified.get(), modified.get()));
    EXPECT_TRUE(Time::equal(stats->lastAccessed.get(), accessed.get()));
    EXPECT_EQ(stats->size, 5);
    // An empty handle is accepted for either time, and for both at once.
    EXPECT_EQ(FilePath::setTimes(env, S(L"f"), _eHndl<Time>(), _eHndl<Time>()), FileError::success);
    EXPECT_EQ(FilePath::setTimes(env, S(L"none"), modified, _eHndl<Time>()), FileError::fileNotFound);

    // Reached by its absolute path this time. The two results are separate objects, so the
    // equality below compares contents.
    _eHndl<FileStats> again = FileStats::ofPath(env, S(dir + "/f"), err);
    ASSERT_TRUE(again);
    EXPECT_TRUE(FileStats::equal(stats.get(), again.get()));
    EXPECT_TRUE(stats == again);
    EXPECT_FALSE(FileStats::ofPath(env, S(L"none"), err));
    EXPECT_EQ(err, FileError::fileNotFound);
    // A closing slash asks for a directory. The file f exists but is not one, so the error is
    // directoryNotFound and not fileNotFound.
    EXPECT_FALSE(FileStats::ofPath(env, S(L"f/"), err));
    EXPECT_EQ(err, FileError::directoryNotFound);
}

TEST_F(OsLibTest, FileStatsText) {
    writeAll(path("f"), "abc");
    ASSERT_EQ(::chmod(path("f").c_str(), 0644), 0);
    _eHndl<Time> t(new Time(0, 0, 0, 6, 1, 1, 2000));
    ASSERT_EQ(FilePath::setTimes(env, S(L"f"), t, t), FileError::success);
    FileError::_eEnum err;
    _eHndl<FileStats> stats = FileStats::ofPath(env, S(L"f"), err);
    ASSERT_TRUE(stats);
    const std::wstring time = L"Year=2000;Month=1;Date=1;Day=6;Hour=0;Min=0;Sec=0";
    const std::wstring text = W(stats->toString());
    // 52 is the length of the expected opening. What follows it is the creation time, which
    // setTimes does not set, so the next check starts only at the last-modified part.
    EXPECT_EQ(text.substr(0, 52), L"FileStats object represents a file of size 3 bytes, ");
    EXPECT_NE(text.find(L", Last-modified: " + time + L", Last-accessed: " + time + L", With attributes: read;write"),
              std::wstring::npos)
        << text;

    // With no permission bits the list of attributes is empty. The status can still be read,
    // because that needs access to the folder and not to the file.
    ASSERT_EQ(::chmod(path("f").c_str(), 0000), 0);
    stats = FileStats::ofPath(env, S(L"f"), err);
    ASSERT_TRUE(stats);
    const std::wstring none = W(stats->toString());
    // 19 is the length of the label itself, so this proves that nothing follows it.
    EXPECT_EQ(none.substr(none.size() - 19), L", With attributes: ");

    ASSERT_EQ(::mkdir(path("d").c_str(), 0755), 0);
    stats = FileStats::ofPath(env, S(L"d/"), err);
    ASSERT_TRUE(stats);
    EXPECT_EQ(W(stats->toString()).substr(0, 39), L"FileStats object represents a directory");
    // A directory reports size 0, whatever the file system says it occupies.
    EXPECT_EQ(stats->size, 0);

    // Absent times are equal to each other; members outside the listed ones
    // are not named.
    const FileAttributes all = attributesOf(0x7F);
    // The size of 1 does not appear in the text, because an object with the directory attribute is
    // described without a size. An absent time leaves its label with nothing after it.
    FileStats bare(_eHndl<Time>(), _eHndl<Time>(), _eHndl<Time>(), all, 1);
    FileStats same(_eHndl<Time>(), _eHndl<Time>(), _eHndl<Time>(), attributesOf(0x7F), 1);
    EXPECT_TRUE(FileStats::equal(&bare, &same));
    EXPECT_NE(W(bare.toString()).find(L"directory, Created: , Last-modified: , Last-accessed: , With attributes: "
                                      L"read;write;archive;system;hidden"),
              std::wstring::npos)
        << W(bare.toString());
}

TEST_F(OsLibTest, TimeOrder) {
    // The order functions answer 0 for before, 1 for equal and 2 for after, not a negative, zero
    // or positive number. Here a and b differ only in the second, 1 against 2, so order(a, b) is 0
    // and order(b, a) is 2.
    Time a(1, 0, 0, 0, 1, 1, 2020), b(2, 0, 0, 0, 1, 1, 2020), a2(1, 0, 0, 0, 1, 1, 2020);
    EXPECT_EQ(Time::order(&a, &b), 0);
    EXPECT_EQ(Time::order(&b, &a), 2);
    EXPECT_EQ(a.compare(&a2), 1);
    EXPECT_TRUE(Time::isBefore(&a, &b));
    EXPECT_FALSE(Time::isBefore(&a, &a2));
    EXPECT_TRUE(Time::isNotAfter(&a, &a2));
    EXPECT_FALSE(Time::isNotAfter(&b, &a));
    EXPECT_TRUE(a.equals(&a2));
    // Its second is 0 while that of b is 2, so a comparison that began with the seconds would give
    // the opposite answer.
    Time laterYear(0, 0, 0, 0, 1, 1, 2021);
    EXPECT_EQ(Time::order(&b, &laterYear), 0);  // the year decides first
    EXPECT_EQ(W(Time(0, 7, 6, 2, 15, 12, 2026).toString()), L"Year=2026;Month=12;Date=15;Day=2;Hour=6;Min=7;Sec=0");
    // Neither the constructor nor the text checks ranges: month 0, second -1 and year -5 are
    // printed as given.
    EXPECT_EQ(W(Time(-1, 0, 0, 0, 0, 0, -5).toString()), L"Year=-5;Month=0;Date=0;Day=0;Hour=0;Min=0;Sec=-1");
    // Comparing with another class or with null is allowed and simply gives false.
    FilePath other;
    EXPECT_FALSE(a.equals(&other));
    EXPECT_FALSE(a.equals(nullptr));

    _eHndl<Time> now = Time::now(env);
    // Only bounds can be checked against a running clock, so the test needs a machine whose date
    // is set to 2026 or later.
    EXPECT_GE(now->year, 2026);
    EXPECT_GE(now->month, 1);
    EXPECT_LE(now->month, 12);
    const Time local = Time::nowLocal(env);
    EXPECT_GE(local.year, 2026);
}

TEST_F(OsLibTest, FileModes) {
    EXPECT_TRUE(fileModeHas(FileRef::modeRead(), FileModeType::read));
    EXPECT_FALSE(fileModeHas(FileRef::modeRead(), FileModeType::text));
    EXPECT_EQ(FileRef::modeReadText().size(), 2);
    EXPECT_EQ(fileModeBits(FileRef::modeCreateText()),
              native::modeBit(FileModeType::create) | native::modeBit(FileModeType::text));
    EXPECT_EQ(fileModeBits(FileRef::modeAppendText()),
              native::modeBit(FileModeType::append) | native::modeBit(FileModeType::text));
    EXPECT_EQ(FileRef::modeNone().size(), 0);
    // Both calls return a reference to one shared object, so a mode can be passed by reference
    // without a copy of its own.
    EXPECT_EQ(&FileRef::modeCreate(), &FileRef::modeCreate());
    // The set already holds append, so only read is added. It lands in front of append, which
    // shows that members are kept in their own order and not in the order of adding.
    const FileMode both = fileModeWith(FileRef::modeAppend(), FileModeType::read, FileModeType::append);
    EXPECT_EQ(both.size(), 2);
    EXPECT_EQ(both.rootNode()->at(0), FileModeType::read);
    EXPECT_EQ(both.rootNode()->at(1), FileModeType::append);
    // When nothing new is added the result shares the root of its input, so no new node is built.
    const FileMode unchanged = fileModeWith(both, FileModeType::read, FileModeType::append);
    EXPECT_TRUE(unchanged.sameRoot(both));
    const FileAttributes attributes = attributesWith(attributesOf(0), FileAttribute::hidden);
    EXPECT_EQ(attributeBits(attributes), native::attributeBit(FileAttribute::hidden));
}

TEST_F(OsLibTest, FileRefReadsAndWrites) {
    FileError::_eEnum err = FileError::otherError;
    // Listing read twice does no harm, as a set drops duplicates. Read is needed next to create
    // because the same handle is read back below.
    _eHndl<FileRef> f = FileRef::open(env, S(L"out"), fileModeWith(FileRef::modeCreate(), FileModeType::read,
                                                                    FileModeType::read), err);
    ASSERT_EQ(err, FileError::success);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->handle.writable);
    FileRef::writeString(env, *f, S(L"line one\nline \u00e9\n"), err);
    EXPECT_EQ(err, FileError::success);
    // Raw bytes, a number and a real follow the text in one file with nothing between them. The
    // reads below have to take them back in the same order and with the same lengths.
    const unsigned char raw[] = {1, 2, 3};
    FileRef::writeBytes(env, *f, _eSeq<unsigned char>(3, raw), err);
    EXPECT_EQ(err, FileError::success);
    // The width of 6 is part of the format: the number takes six bytes in the file, and readInt
    // has to be given the same width.
    FileRef::writeInt(env, *f, -2, 6, err);
    FileRef::writeReal(env, *f, 0.5, err);
    EXPECT_EQ(FileRef::rewind(env, *f, err), FileError::success);
    _eSeq<wchar_t> line;
    FileRef::readTextLine(env, *f, line, err);
    EXPECT_EQ(err, FileError::success);
    // The line keeps its newline, so a caller can tell a full line from a last one without an
    // ending.
    EXPECT_EQ(W(line), L"line one\n");
    FileRef::readTextLine(env, *f, line, err);
    EXPECT_EQ(W(line), L"line \u00e9\n");
    _eSeq<unsigned char> bytes;
    FileRef::readBytes(env, *f, bytes, 3, err);
    ASSERT_EQ(bytes.size(), 3);
    EXPECT_EQ(bytes.at(2), 3);
    int value = 0;
    FileRef::readInt(env, *f, value, 6, err);
    EXPECT_EQ(value, -2);
    double real = 0;
    FileRef::readReal(env, *f, real, err);
    EXPECT_EQ(real, 0.5);
    // The file is used up at this point. The failed read also empties the sequence, so the three
    // bytes from the earlier read do not linger in it.
    FileRef::readBytes(env, *f, bytes, 4, err);
    EXPECT_EQ(err, FileError::endOfFile);
    EXPECT_EQ(bytes.size(), 0);
    int size = 0;
    FileRef::size(env, *f, size, err);
    // The first line has 9 bytes and the second 8, since its accented letter takes two, which
    // makes 17. Then come 3 raw bytes, 6 for the number and 8 for the real: 34 in all.
    EXPECT_EQ(size, 17 + 3 + 6 + 8);
    int position = 0;
    EXPECT_EQ(FileRef::tell(env, *f, position), FileError::success);
    // Everything has been read, so the position equals the size. Asking for the size has not moved
    // it.
    EXPECT_EQ(position, size);

    // A clone equals the handle it came from, while g and h below, two openings of one file in the
    // same mode, do not. Equality follows the opening and not the path.
    _eHndl<FileRef> clone(static_cast<FileRef*>(f->clone()));
    EXPECT_TRUE(clone == f);
    FileRef::close(env, *f, err);
    EXPECT_EQ(err, FileError::success);

    _eHndl<FileRef> g = FileRef::open(env, S(L"out"), FileRef::modeRead(), err);
    ASSERT_TRUE(g);
    _eHndl<FileRef> h = FileRef::open(env, S(L"out"), FileRef::modeRead(), err);
    ASSERT_TRUE(h);
    EXPECT_FALSE(g == h);
    _eSeq<wchar_t> chars;
    FileRef::readWideChars(env, *g, chars, 1, err);
    EXPECT_EQ(chars.size(), 1);
    FileRef::close(env, *g, err);
    FileRef::close(env, *h, err);

    EXPECT_FALSE(FileRef::open(env, S(L"missing"), FileRef::modeRead(), err));
    EXPECT_EQ(err, FileError::fileNotFound);
    // A name with a NUL inside is refused as otherError instead of being cut to "out", which
    // exists and would have opened.
    EXPECT_FALSE(FileRef::open(env, S(std::wstring(L"out\0x", 5)), FileRef::modeRead(), err));
    EXPECT_EQ(err, FileError::otherError);
}

TEST_F(OsLibTest, EnvironmentAndPlatform) {
    EXPECT_EQ(W(env.programDirectory()), L"/opt/t/bin/");
    Environment relative(L"bin/prog");
    // A relative program path is completed with the working directory.
    EXPECT_EQ(W(relative.programDirectory()), qztest::widen(dir) + L"/bin/");
    Environment tooLong((L"/" + std::wstring(native::maxPathBytes, L'p')).c_str());
    // The getter has no error result, so a path over the limit shows up as this text. A caller
    // that goes on to build paths from it has to check for it.
    EXPECT_EQ(W(tooLong.programDirectory()), L"<error>");
    // The program path plays no part in equality: any two environments compare equal.
    EXPECT_TRUE(env.equals(&relative));
    EXPECT_FALSE(env.equals(nullptr));

    _eSeq<wchar_t> value = S(L"kept");
    ::unsetenv("QZ_OSLIB_TEST_VAR");
    // An unset variable gives false and leaves the output alone, so a caller can put a default in
    // beforehand. A variable that is set but has no text gives true and clears the output.
    EXPECT_FALSE(env.getVariable(S(L"QZ_OSLIB_TEST_VAR"), value));
    EXPECT_EQ(W(value), L"kept");
    ::setenv("QZ_OSLIB_TEST_VAR", "", 1);
    EXPECT_TRUE(env.getVariable(S(L"QZ_OSLIB_TEST_VAR"), value));
    EXPECT_EQ(value.size(), 0);
    ::setenv("QZ_OSLIB_TEST_VAR", "caf\xc3\xa9", 1);
    EXPECT_TRUE(env.getVariable(S(L"QZ_OSLIB_TEST_VAR"), value));
    // The two bytes c3 a9 arrive as one wide character, so the value has four characters and not
    // five.
    EXPECT_EQ(W(value), L"caf\u00e9");
    ::unsetenv("QZ_OSLIB_TEST_VAR");

    ASSERT_EQ(::chdir("/"), 0);
    _eSeq<wchar_t> cwd;
    ASSERT_TRUE(env.currentDirectory(cwd));
    // The root already ends in a slash and gets no second one.
    EXPECT_EQ(W(cwd), L"/");
    EXPECT_EQ(W(Environment::targetLanguage()), L"c++");

    // The numbers are major, minor and the two parts of the service pack. The last two default to
    // 0, as the next line shows.
    EXPECT_EQ(W(OsInfo(OsType::windowsNT, 5, 1, 2, 0).toString()), L"windowsNT 5.1 SP2.0");
    EXPECT_EQ(W(OsInfo(OsType::windows98, 4, 10).toString()), L"windows98 4.10 SP0.0");
    _eHndl<OsInfo> current = OsInfo::current(env);
    EXPECT_EQ(W(current->toString()), L"linux 0.0 SP0.0");
    OsInfo same(OsType::linux, 0, 0);
    EXPECT_TRUE(current->equals(&same));
    // A difference in the last service pack number alone is enough to make two systems unequal.
    // The handle lives until the end of the whole expression, so the pointer taken from it stays
    // valid during the call.
    EXPECT_FALSE(OsInfo::equal(&same, &*_eHndl<OsInfo>(new OsInfo(OsType::linux, 0, 0, 0, 1))));

    // A part that is not a number counts as 0 and keeps its place, so the 7 stays third.
    const _eSeq<int> numbers = versionNumbers(S(L"1.x.7"));
    ASSERT_EQ(numbers.size(), 3);
    EXPECT_EQ(numbers.at(0), 1);
    EXPECT_EQ(numbers.at(1), 0);
    EXPECT_EQ(numbers.at(2), 7);
    const _eSeq<int> version = getFileVersion(env, S(L""));
    EXPECT_EQ(version.size(), 4);
}

TEST_F(OsLibTest, StringUtilities) {
    EXPECT_TRUE(StringUtils::equalsIgnoreCase(S(L"ABC.qz"), S(L"abc.QZ")));
    EXPECT_FALSE(StringUtils::equalsIgnoreCase(S(L"ab"), S(L"abc")));
    EXPECT_TRUE(StringUtils::prefixEqualsIgnoreCase(S(L"AB"), S(L"abc")));
    EXPECT_TRUE(StringUtils::charsEqualIgnoreCase(L'q', L'Q'));
    // Letters outside ASCII keep their case: U+0101 has a capital form but comes back unchanged.
    EXPECT_EQ(W(StringUtils::toUpperCase(S(L"mixed \u0101"))), L"MIXED \u0101");
    EXPECT_EQ(W(StringUtils::toLowerCase(S(L"MiXeD"))), L"mixed");
    EXPECT_EQ(W(StringUtils::removeChar(S(L"a b c"), L' ')), L"abc");
    // The width is exact, not a minimum. Longer text is cut to it, so "abcde" at width 3 becomes
    // "abc".
    EXPECT_EQ(W(StringUtils::padRight(S(L"abcde"), 3)), L"abc");
    EXPECT_EQ(W(StringUtils::padIntRight(12, 4)), L"12  ");
    EXPECT_EQ(W(StringUtils::padBoolRight(true, 5)), L"true ");
    // Numbers are filled with zeros on the left, unlike padIntRight above, which adds blanks on
    // the right.
    EXPECT_EQ(W(StringUtils::padNumber(7, 2)), L"07");
    EXPECT_EQ(W(StringUtils::ordinalSuffix(113)), L"rd");
    EXPECT_EQ(W(StringUtils::toHex(255)), L"FF");
    EXPECT_EQ(W(StringUtils::versionText(env)), L"0.00");
    const Time newYear(0, 0, 0, 5, 1, 1, 2027);
    EXPECT_EQ(W(StringUtils::formatDateTime(newYear)), L"00:00:00 on Friday January 1st 2027 UTC");
    // The short form cuts the names of day and month to three letters and writes the date with two
    // digits, where the long form uses an ordinal.
    EXPECT_EQ(W(StringUtils::formatDateTimeShort(newYear)), L"Fri Jan 01 00:00:00 2027 UTC");
}

TEST_F(OsLibTest, SystemServices) {
    EXPECT_EQ(clocksPerSecond(env), 1000000);
    EXPECT_GE(readClock(env), 0);
    EXPECT_GE(memoryInUse(env), 0);
    // Back to priority 0 is always allowed to root, and to anyone already there.
    errno = 0;
    // getpriority can return -1 as a real priority, so only errno, cleared beforehand, tells a
    // failure from a result.
    const int priority = ::getpriority(PRIO_PROCESS, 0);
    if (::geteuid() == 0 || (priority == 0 && errno == 0)) {
        EXPECT_TRUE(setProcessPriority(env, 3));
    }

    // The query takes no environment, so the switches belong to the whole process and outlive this
    // test. Each one turned off here is turned on again, and the debug value is set to 1 at the
    // end.
    disableDebugSwitch(env, DebugType::loopVariants);
    EXPECT_FALSE(debugSwitchIsOn(DebugType::loopVariants));
    enableDebugSwitch(env, DebugType::loopVariants);
    EXPECT_TRUE(debugSwitchIsOn(DebugType::loopVariants));
    const DebugType::_eEnum two[] = {DebugType::preConditions, DebugType::constraints};
    // The set is built straight on the root of a sequence, without adding members one by one, so
    // the array itself must not hold duplicates.
    const _eSet<DebugType::_eEnum> members(_eSet<DebugType::_eEnum>::Root(_eSeq<DebugType::_eEnum>(2, two).rootHandle()));
    disableDebugSwitches(env, members);
    EXPECT_FALSE(debugSwitchIsOn(DebugType::preConditions));
    EXPECT_FALSE(debugSwitchIsOn(DebugType::constraints));
    // A switch outside the set must keep its state.
    EXPECT_TRUE(debugSwitchIsOn(DebugType::postConditions));
    enableDebugSwitches(env, members);
    EXPECT_TRUE(debugSwitchIsOn(DebugType::constraints));
    setDebugValue(env, 4);
    EXPECT_EQ(debugValue(), 4);
    setDebugValue(env, 1);

    wchar_t buffer[8];
    wchar_t* cursor = buffer;
    // Less than the buffer really holds, so that the count and not the array sets the limit. Four
    // places take "-12" and the closing zero, and the rest of -1234 is dropped. The cursor then
    // stands on that zero, where the next append would continue.
    std::size_t remaining = 4;
    appendIntToBuffer(cursor, -1234, remaining);
    EXPECT_STREQ(buffer, L"-12");
    EXPECT_EQ(cursor, buffer + 3);
}

// setDebugSwitches turns exactly the listed switches on or off.
TEST_F(OsLibTest, SetDebugSwitchesChangesOnlyTheListedMembers) {
    const DebugType::_eEnum two[] = {DebugType::preConditions, DebugType::constraints};
    const _eSet<DebugType::_eEnum> members(_eSet<DebugType::_eEnum>::Root(_eSeq<DebugType::_eEnum>(2, two).rootHandle()));
    enableDebugSwitch(env, DebugType::postConditions);
    // Both directions are run twice, so each value is set at least once from the opposite state.
    // The last round leaves the switches on for later tests.
    for (const bool on : {false, true, false, true}) {
        setDebugSwitches(env, members, on);
        EXPECT_EQ(debugSwitchIsOn(DebugType::preConditions), on);
        EXPECT_EQ(debugSwitchIsOn(DebugType::constraints), on);
        EXPECT_TRUE(debugSwitchIsOn(DebugType::postConditions));
    }
}

TEST_F(OsLibTest, ProfileReportGoesToTheFile) {
    resetProfiler();  // nothing profiled: the report is the single short line
    FileError::_eEnum err = FileError::otherError;
    _eHndl<FileRef> f = FileRef::open(env, S(L"profile"), FileRef::modeCreate(), err);
    ASSERT_TRUE(f);
    writeProfileReport(env, *f, err);
    EXPECT_EQ(err, FileError::success);
    // Closed before the file is read back by other means, so that output still held in a buffer
    // has reached it.
    FileRef::close(env, *f, err);
    EXPECT_EQ(readText(path("profile")), "Unable to profile (total profiling time of 0 is too low)\n");

    _eHndl<FileRef> readOnly = FileRef::open(env, S(L"profile"), FileRef::modeRead(), err);
    ASSERT_TRUE(readOnly);
    writeProfileReport(env, *readOnly, err);
    // The handle was opened for reading only, so the failure of the write has to reach the caller
    // through err.
    EXPECT_EQ(err, FileError::writeError);
    FileRef::close(env, *readOnly, err);
}

}  // namespace
