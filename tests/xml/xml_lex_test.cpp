// The XML lexer: token codes of every byte and of UTF-8 sequences, the
// positions and end rules, and failures of the file it reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "class_record.hpp"
#include "os/OsLib.hpp"
#include "text.hpp"
#include "xml/XMLLex.hpp"

using namespace qzrt;
using qztest::wide;

namespace {

using Bytes = std::vector<unsigned char>;

// Widens byte by byte without decoding UTF-8, so it suits the ASCII paths used here. The loop
// variable is unsigned because a byte of 0x80 or more held in a signed char would be widened to a
// negative value.
_eSeq<wchar_t> str(const std::string& s) {
    _eSeq<wchar_t> r;
    for (unsigned char c : s) r.append(static_cast<wchar_t>(c));
    return r;
}

// Built on the first call and then shared by the lexers and file names of all tests here, which is
// why it comes back as a reference to a constant handle.
const _eHndl<Environment>& env() {
    static const _eHndl<Environment> e(new Environment(L"/opt/t/bin/prog"));
    return e;
}

// One token as the tests compare it.
struct Tok {
    // True for a token whose code is the character itself and for EndOfInput; tokens of a
    // character class such as BaseChar have it false.
    bool simple;
    int code;
    int character;
    int line;
    int column;

    // Whole vectors of tokens are compared through this, so a difference in any one of the five
    // values fails the test.
    bool operator==(const Tok& o) const {
        return simple == o.simple && code == o.code && character == o.character && line == o.line &&
               column == o.column;
    }
};

// Gives readable failure messages: the letter a at the start of the input prints as S97/97@(1,1),
// and a token of a character class starts with C.
std::ostream& operator<<(std::ostream& out, const Tok& t) {
    return out << (t.simple ? "S" : "C") << t.code << "/" << t.character << "@(" << t.line << "," << t.column
               << ")";
}

// The dynamic type is compared exactly, so a class derived from SimpleTerminal would not count as
// simple. A token without a location gets -1 for line and column, which no expected token has; the
// comparison then fails instead of following a null handle.
Tok describe(const _eHndl<Terminal>& t) {
    const bool simple = t->typeId() == typeid(SimpleTerminal);
    return {simple, t->code, t->character(), t->location ? t->location->line : -1,
            t->location ? t->location->column : -1};
}

// Every token up to and including the first EndOfInput (at most a bound).
std::vector<Tok> lexAll(XMLLex& lex) {
    std::vector<Tok> tokens;
    // The bound keeps a lexer that does not reach its end from hanging the test. It must stay
    // above the token count of the longest input here, a little over 200000; a run that hits it
    // returns a list without EndOfInput, which the comparisons then reject.
    for (int i = 0; i < 1000000; ++i) {
        tokens.push_back(describe(lex.nextToken()));
        if (tokens.back().code == EndOfInput) break;
    }
    return tokens;
}

// Opens the bytes without a file name and also requires an empty error list. Tests that go through
// here thereby state as well that malformed UTF-8 is passed on as tokens and is not a lexer error.
std::vector<Tok> lexBytes(const Bytes& bytes, int tabWidth = 4) {
    XMLLex lex(env(), tabWidth);
    bool opened = false;
    lex.openMemory(nullptr, bytes.data(), bytes.size(), opened);
    EXPECT_TRUE(opened);
    std::vector<Tok> tokens = lexAll(lex);
    EXPECT_EQ(lex.getErrors().size(), 0);
    return tokens;
}

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A folder of its own for the files a test writes, removed afterwards.
class TempDir {
public:
    TempDir() {
        // A writable array is needed, since mkdtemp replaces the six X characters in place with
        // the name it chose.
        char pattern[] = "/tmp/xmllex_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "/tmp";
    }
    ~TempDir() {
        // The files go first because rmdir removes only an empty directory.
        for (const std::string& f : files) std::remove(f.c_str());
        rmdir(dir.c_str());
    }
    // Returns the full path and notes it for removal by the destructor. The file is written in
    // binary mode, so the bytes, line ends included, reach the disk unchanged.
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string p = dir + "/" + name;
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            // An empty vector may have a null data pointer, so nothing is passed to fwrite then;
            // opening for writing has already created the empty file.
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        files.push_back(p);
        return p;
    }
    std::string dir;

private:
    std::vector<std::string> files;
};

_eHndl<FileName> fileName(const std::string& path) { return FileName::fromPath(str(path), *env()); }

}  // namespace

TEST(XMLLexTest, EverySingleByte) {
    // The token code of each byte taken alone, written as ranges.
    struct Range {
        int low;
        int high;
        int code;  // 0: the byte itself, as a simple token
    };
    // Rows must be in ascending order without gaps or overlaps; the loop below checks this, so
    // splitting a range means adjusting both neighbours.
    const Range ranges[] = {
        {0, 8, ControlChar},     {9, 10, WhiteSpace},    {11, 12, ControlChar}, {13, 13, WhiteSpace},
        {14, 31, ControlChar},   {32, 32, WhiteSpace},   {33, 42, 0},           {43, 43, OtherChar},
        {44, 47, 0},             {48, 57, 0},            {58, 64, 0},           {65, 90, 0},
        {91, 91, 0},             {92, 92, OtherChar},    {93, 93, 0},           {94, 94, OtherChar},
        {95, 95, 0},             {96, 96, OtherChar},    {97, 122, 0},          {123, 123, OtherChar},
        {124, 124, 0},           {125, 182, OtherChar},  {183, 183, Extender},  {184, 191, OtherChar},
        {192, 214, BaseChar},    {215, 215, OtherChar},  {216, 246, BaseChar},  {247, 247, OtherChar},
        {248, 255, BaseChar},
    };
    int next = 0;
    for (const Range& r : ranges) {
        // Together with the check after the loop this proves that the table covers 0 to 255 once
        // each: after the row 0 to 8, next is 9, and the following row has to start there.
        ASSERT_EQ(r.low, next);
        for (int b = r.low; b <= r.high; ++b) {
            // A letter after the byte keeps a line feed from being the last
            // byte and a lead byte from finding a continuation.
            const std::vector<Tok> t = lexBytes({static_cast<unsigned char>(b), 'A'});
            // The byte under test, the letter A and EndOfInput.
            ASSERT_EQ(t.size(), 3u) << b;
            const int code = r.code == 0 ? b : r.code;
            EXPECT_EQ(t[0], (Tok{r.code == 0, code, b, 1, 1})) << b;
            // The static function takes a code point, the lexer takes bytes, and here both must
            // agree. Byte 195 is a UTF-8 lead byte, but before an A it forms no sequence and is
            // read as the character 195, a BaseChar either way.
            EXPECT_EQ(XMLLex::tokenCode(b), code) << b;
        }
        next = r.high + 1;
    }
    EXPECT_EQ(next, 256);
}

TEST(XMLLexTest, Utf8Sequences) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::pair<int, int>> tokens;  // (code, character) before EndOfInput
    };
    // A sequence that is malformed, overlong, a surrogate or too large is not skipped or replaced:
    // its lead byte becomes a character of its own and lexing goes on at the very next byte. E0 80
    // AF would decode to 0x2F, the slash, in too many bytes, so it gives three tokens, E0, 80 and
    // AF. E2 82 AC is well formed and gives 0x2000 + 0x80 + 0x2C = 0x20AC.
    const Case cases[] = {
        {"e acute", {0xC3, 0xA9}, {{BaseChar, 0xE9}}},
        // U+2070 to U+218F may start a name, the currency signs among them.
        {"euro sign", {0xE2, 0x82, 0xAC}, {{BaseChar, 0x20AC}}},
        {"for all", {0xE2, 0x88, 0x80}, {{OtherChar, 0x2200}}},
        {"combining acute", {0xCC, 0x81}, {{CombiningChar, 0x301}}},
        {"undertie", {0xE2, 0x80, 0xBF}, {{CombiningChar, 0x203F}}},
        {"CJK letter", {0xE4, 0xB8, 0xAD}, {{BaseChar, 0x4E2D}}},
        {"four bytes", {0xF0, 0x90, 0x80, 0x80}, {{BaseChar, 0x10000}}},
        {"plane 15 private use", {0xF3, 0xB0, 0x80, 0x80}, {{OtherChar, 0xF0000}}},
        {"largest code", {0xF4, 0x8F, 0xBF, 0xBF}, {{OtherChar, 0x10FFFF}}},
        {"not a character", {0xEF, 0xBF, 0xBE}, {{ControlChar, 0xFFFE}}},
        {"bad continuation", {0xC3, 0x41}, {{BaseChar, 0xC3}, {'A', 'A'}}},
        {"lone lead byte", {0xE9}, {{BaseChar, 0xE9}}},
        {"overlong NUL", {0xC0, 0x80}, {{BaseChar, 0xC0}, {OtherChar, 0x80}}},
        {"overlong three bytes", {0xE0, 0x80, 0xAF}, {{BaseChar, 0xE0}, {OtherChar, 0x80}, {OtherChar, 0xAF}}},
        {"surrogate", {0xED, 0xA0, 0x80}, {{BaseChar, 0xED}, {OtherChar, 0xA0}, {OtherChar, 0x80}}},
        {"beyond U+10FFFF", {0xF4, 0x90, 0x80, 0x80},
         {{BaseChar, 0xF4}, {OtherChar, 0x90}, {OtherChar, 0x80}, {OtherChar, 0x80}}},
        {"cut off at the end", {'a', 0xE4, 0xB8}, {{'a', 'a'}, {BaseChar, 0xE4}, {OtherChar, 0xB8}}},
        {"leading mark dropped", {0xEF, 0xBB, 0xBF, 'a'}, {{'a', 'a'}}},
        {"later mark kept", {'a', 0xEF, 0xBB, 0xBF}, {{'a', 'a'}, {BaseChar, 0xFEFF}}},
        {"only a mark", {0xEF, 0xBB, 0xBF}, {}},
        {"two marks", {0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF}, {{BaseChar, 0xFEFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Tok> t = lexBytes(c.bytes);
        // One more than the row lists, for EndOfInput.
        ASSERT_EQ(t.size(), c.tokens.size() + 1);
        for (std::size_t i = 0; i < c.tokens.size(); ++i) {
            EXPECT_EQ(t[i].code, c.tokens[i].first) << i;
            EXPECT_EQ(t[i].character, c.tokens[i].second) << i;
            // Codes below 256 are characters standing for themselves, while the character classes
            // have codes above them. EndOfInput is simple as well but lies outside this loop.
            EXPECT_EQ(t[i].simple, c.tokens[i].first < 256) << i;
            // One character, one column.
            EXPECT_EQ(t[i].line, 1);
            // A dropped leading mark takes no column, and each byte of a broken sequence takes
            // one: a, E4 and B8 stand in columns 1, 2 and 3, with EndOfInput in column 4.
            EXPECT_EQ(t[i].column, static_cast<int>(i) + 1);
        }
        EXPECT_EQ(t.back().code, EndOfInput);
        EXPECT_EQ(t.back().column, static_cast<int>(c.tokens.size()) + 1);
    }
}

TEST(XMLLexTest, PositionsAndTheEndOfInput) {
    const int ws = WhiteSpace;
    const int eoi = EndOfInput;
    struct Case {
        const char* what;
        std::string input;
        std::vector<Tok> tokens;
    };
    // A line feed that is the last byte yields no token, and EndOfInput takes its position: a lone
    // one ends at (1,1), and of two final ones only the first is a token. A carriage return takes
    // a column but starts no line. A tab moves to the next stop, with stops at columns 1, 5, 9 for
    // width 4, so tabs in columns 1 and 4 both lead to 5 and one in column 5 leads to 9.
    const Case cases[] = {
        {"empty", "", {{true, eoi, eoi, 1, 1}}},
        {"a lone line feed", "\n", {{true, eoi, eoi, 1, 1}}},
        {"two final line feeds", "a\n\n", {{true, 'a', 'a', 1, 1}, {false, ws, 10, 1, 2}, {true, eoi, eoi, 2, 1}}},
        {"carriage return and line feed", "a\r\nb",
         {{true, 'a', 'a', 1, 1}, {false, ws, 13, 1, 2}, {false, ws, 10, 1, 3}, {true, 'b', 'b', 2, 1},
          {true, eoi, eoi, 2, 2}}},
        {"tab at column 1", "\tx", {{false, ws, 9, 1, 1}, {true, 'x', 'x', 1, 5}, {true, eoi, eoi, 1, 6}}},
        {"tab at column 4", "abc\tx",
         {{true, 'a', 'a', 1, 1}, {true, 'b', 'b', 1, 2}, {true, 'c', 'c', 1, 3}, {false, ws, 9, 1, 4},
          {true, 'x', 'x', 1, 5}, {true, eoi, eoi, 1, 6}}},
        {"tab at column 5", "abcd\tx",
         {{true, 'a', 'a', 1, 1}, {true, 'b', 'b', 1, 2}, {true, 'c', 'c', 1, 3}, {true, 'd', 'd', 1, 4},
          {false, ws, 9, 1, 5}, {true, 'x', 'x', 1, 9}, {true, eoi, eoi, 1, 10}}},
        {"a final tab", "\t", {{false, ws, 9, 1, 1}, {true, eoi, eoi, 1, 5}}},
        {"last character not a line feed", "ab", {{true, 'a', 'a', 1, 1}, {true, 'b', 'b', 1, 2}, {true, eoi, eoi, 1, 3}}},
        {"a multibyte character takes one column", "\xC3\xA9x",
         {{false, BaseChar, 0xE9, 1, 1}, {true, 'x', 'x', 1, 2}, {true, eoi, eoi, 1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lexBytes(bytesOf(c.input)), c.tokens);
    }
    // Further calls at the end: one line further down each time.
    XMLLex lex(env(), 4);
    bool opened = false;
    const Bytes ab = bytesOf("ab");
    lex.openMemory(nullptr, ab.data(), ab.size(), opened);
    lexAll(lex);
    // The first EndOfInput, at (1,3), was taken by lexAll, so this is the second one; it moves to
    // column 1 of the next line.
    EXPECT_EQ(describe(lex.nextToken()), (Tok{true, eoi, eoi, 2, 1}));
    EXPECT_EQ(describe(lex.nextToken()), (Tok{true, eoi, eoi, 3, 1}));
    EXPECT_EQ(lex.currentLine(), 3);
    // A new lexer without input behaves as an empty one.
    XMLLex fresh(env(), 4);
    EXPECT_EQ(fresh.currentLine(), 0);
    EXPECT_EQ(describe(fresh.nextToken()), (Tok{true, eoi, eoi, 1, 1}));
    EXPECT_EQ(fresh.currentLine(), 1);
}

TEST(XMLLexTest, TokensKeepTheirPositions) {
    XMLLex lex(env(), 4);
    bool opened = false;
    const Bytes input = bytesOf("ab\ncd");
    lex.openMemory(nullptr, input.data(), input.size(), opened);
    // All tokens are held before any is looked at. If they shared one location that the lexer
    // moved along, all six would now show the last position, (2,3).
    std::vector<_eHndl<Terminal>> held;
    for (int i = 0; i < 6; ++i) held.push_back(lex.nextToken());
    const int expected[][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(held[i]->location->line, expected[i][0]) << i;
        EXPECT_EQ(held[i]->location->column, expected[i][1]) << i;
    }
    EXPECT_EQ(lex.count(), 0);
}

TEST(XMLLexTest, FileAndMemoryGiveTheSameTokens) {
    // Every kind of character, line ends, tabs, and more than one block.
    std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<a b='c\xC3\xA9'>\t\xE4\xB8\xAD\xE9\x01</a>\n";
    std::string big;
    while (big.size() < 200000) big += text;
    // With no third byte to complete it, E4 B8 has to end as two separate characters in both
    // lexers. The marks repeated inside the text are tokens too, as only the one at the very start
    // is dropped.
    big += "tail\xE4\xB8";  // ends inside a sequence
    const Bytes bytes = bytesOf(big);
    TempDir dir;
    const std::string path = dir.write("big.xmi", bytes);
    const _eHndl<FileName> name = fileName(path);

    XMLLex fromFile(env(), 4);
    bool opened = false;
    fromFile.openSource(name, opened);
    ASSERT_TRUE(opened);
    XMLLex fromMemory(env(), 4);
    fromMemory.openMemory(name, bytes.data(), bytes.size(), opened);
    ASSERT_TRUE(opened);
    const std::vector<Tok> a = lexAll(fromFile);
    const std::vector<Tok> b = lexAll(fromMemory);
    ASSERT_EQ(a.size(), b.size());
    // Stops at the first difference, since after one shifted token nearly all later ones would
    // differ as well.
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;
    EXPECT_EQ(fromFile.currentLine(), fromMemory.currentLine());
    EXPECT_EQ(fromFile.getErrors().size(), 0);
    fromFile.close();
    EXPECT_EQ(fromFile.getErrors().size(), 0);
    EXPECT_FALSE(fromFile.file);

    // Closed and opened again: the new file starts at line 1, column 1.
    const std::string small = dir.write("small.xmi", bytesOf("xy"));
    fromFile.openSource(fileName(small), opened);
    ASSERT_TRUE(opened);
    EXPECT_EQ(lexAll(fromFile), (std::vector<Tok>{{true, 'x', 'x', 1, 1}, {true, 'y', 'y', 1, 2},
                                                    {true, EndOfInput, EndOfInput, 1, 3}}));
    // Opening while a file is open closes that one first.
    fromFile.openSource(fileName(path), opened);
    ASSERT_TRUE(opened);
    // The small file was still open here. Getting the < shows that reading restarted in the new
    // file and that its leading mark was dropped again.
    EXPECT_EQ(describe(fromFile.nextToken()).code, '<');
    fromFile.close();
    fromFile.close();  // without a file: nothing happens
    EXPECT_EQ(fromFile.getErrors().size(), 0);
}

TEST(XMLLexTest, DeclaredEncodingOfAFile) {
    TempDir dir;
    // Refused when opened: no file kept, one error at line 1, column 1 of
    // the file, and the lexer's input ends.
    const std::string sjis = dir.write("sjis.xmi", bytesOf("<?xml version='1.0' encoding='Shift_JIS'?><a/>"));
    XMLLex lex(env(), 4);
    // Starts as true so that the check below proves that openSource itself sets it to false.
    bool opened = true;
    lex.openSource(fileName(sjis), opened);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(lex.file);
    ASSERT_EQ(lex.getErrors().size(), 1);
    const XMLError& e = *lex.getErrors().at(0);
    EXPECT_EQ(e.kind, XMLErrorType::encodingNotSupported);
    // The message gives the file's name without its folder, although the lexer was given the full
    // path.
    EXPECT_EQ(wide(e.text(true)), L"sjis.xmi (1,1): Fatal error! encoding 'Shift_JIS' is not supported.");
    EXPECT_EQ(describe(lex.nextToken()).code, EndOfInput);

    // A windows-1252 file read in blocks gives the tokens of the same bytes
    // in memory, the block boundaries falling between any two characters.
    std::string text = "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n<a>";
    while (text.size() < 150000) text += "\x80\x93x\xC3\xA9\n\t\x9D";
    text += "</a>\n";
    const Bytes bytes = bytesOf(text);
    const std::string path = dir.write("cp1252.xmi", bytes);
    XMLLex fromFile(env(), 4);
    fromFile.openSource(fileName(path), opened);
    ASSERT_TRUE(opened);
    EXPECT_EQ(fromFile.decoding(), XMLLex::Decoding::cp1252);
    XMLLex fromMemory(env(), 4);
    fromMemory.openMemory(fileName(path), bytes.data(), bytes.size(), opened);
    ASSERT_TRUE(opened);
    const std::vector<Tok> a = lexAll(fromFile);
    EXPECT_EQ(a, lexAll(fromMemory));
    // One token per byte: every byte is a character of its own.
    EXPECT_EQ(a.size(), bytes.size());
    // The first line is the declaration and the second starts with the three characters of the a
    // tag, so the first 0x80 stands at (2,4).
    EXPECT_EQ(a[text.find('\x80')], (Tok{false, BaseChar, 0x20AC, 2, 4}));
    EXPECT_EQ(a[text.find('\x93')], (Tok{false, OtherChar, 0x201C, 2, 5}));
    EXPECT_EQ(a[text.find('\x9D')], (Tok{false, OtherChar, 0x9D, 3, 5}));
    EXPECT_EQ(fromFile.getErrors().size(), 0);
    fromFile.close();

    // Opening another input starts from the rule of that input.
    const Bytes plain = bytesOf("\xC3\xA9");
    // The same lexer has just read windows-1252. Had that decoding stayed in force, these two
    // bytes would give two tokens instead of the one expected.
    fromMemory.openMemory(nullptr, plain.data(), plain.size(), opened);
    EXPECT_EQ(fromMemory.decoding(), XMLLex::Decoding::utf8);
    EXPECT_EQ(describe(fromMemory.nextToken()), (Tok{false, BaseChar, 0xE9, 1, 1}));
}

TEST(XMLLexTest, MissingFilesAndDirectories) {
    TempDir dir;
    const std::string missing = dir.dir + "/missing.xmi";
    XMLLex lex(env(), 4);
    bool opened = true;
    lex.openSource(fileName(missing), opened);
    EXPECT_FALSE(opened);
    ASSERT_EQ(lex.getErrors().size(), 1);
    const XMLError& e = *lex.getErrors().at(0);
    EXPECT_EQ(e.kind, XMLErrorType::fileOpen);
    ASSERT_EQ(e.arguments.size(), 2);
    EXPECT_EQ(wide(e.arguments.at(0)), wide(str(missing)));
    EXPECT_EQ(wide(e.arguments.at(1)), L"read");
    // Line and column are 0 because no file was opened; the refused encoding above is reported at
    // (1,1) instead.
    EXPECT_EQ(e.location->line, 0);
    EXPECT_EQ(e.location->column, 0);
    EXPECT_EQ(wide(e.text(true)), L"missing.xmi (0,0): Fatal error! Unable to open file '" + wide(str(missing)) +
                                      L"' for 'read' access.");
    EXPECT_EQ(describe(lex.nextToken()), (Tok{true, EndOfInput, EndOfInput, 1, 1}));
    // Opening the same missing file again records nothing new.
    lex.openSource(fileName(missing), opened);
    // The second failure gives an equal error, which is already in the collection.
    EXPECT_EQ(lex.getErrors().size(), 1);

    // A directory is an error, never a crash; then the input ends.
    XMLLex onDir(env(), 4);
    onDir.openSource(fileName(dir.dir + "/"), opened);
    std::vector<Tok> t;
    // The system may refuse to open a directory or may fail only when it is read, so both are
    // accepted: no token at all, or EndOfInput alone. Either way exactly one error must be
    // recorded.
    if (opened) t = lexAll(onDir);
    EXPECT_EQ(onDir.getErrors().size(), 1);
    EXPECT_LE(t.size(), 1u);
    onDir.close();

    // A file of 2 GiB or more cannot be counted in bytes: refused by its size.
    const std::string huge = dir.write("huge.xmi", bytesOf("<"));
    // Here truncate makes the file longer, from one byte to 2147483648, one more than a signed
    // 32-bit integer can hold. The added part reads as zeros.
    ASSERT_EQ(truncate(huge.c_str(), 0x80000000LL), 0);
    XMLLex onHuge(env(), 4);
    onHuge.openSource(fileName(huge), opened);
    EXPECT_FALSE(opened);
    ASSERT_EQ(onHuge.getErrors().size(), 1);
    EXPECT_EQ(onHuge.getErrors().at(0)->kind, XMLErrorType::fileTell);
    EXPECT_FALSE(onHuge.file);
    EXPECT_EQ(describe(onHuge.nextToken()).code, EndOfInput);
}

TEST(XMLLexTest, FileTruncatedAfterOpening) {
    TempDir dir;
    // Larger than what the file's stream reads ahead when it is opened.
    const std::string path = dir.write("cut.xmi", Bytes(300000, 'a'));
    XMLLex lex(env(), 4);
    bool opened = false;
    lex.openSource(fileName(path), opened);
    ASSERT_TRUE(opened);
    // The path still names the file the lexer holds open, so its stream meets the new end after
    // 200000 bytes, while the size at opening was 300000.
    ASSERT_EQ(truncate(path.c_str(), 200000), 0);
    const std::vector<Tok> t = lexAll(lex);
    ASSERT_EQ(t.size(), 200001u);
    EXPECT_EQ(t[199999], (Tok{true, 'a', 'a', 1, 200000}));
    // What could be read is still delivered in full, and EndOfInput follows directly. The error
    // below carries this same position, where the first missing character would have stood.
    EXPECT_EQ(t[200000], (Tok{true, EndOfInput, EndOfInput, 1, 200001}));
    ASSERT_EQ(lex.getErrors().size(), 1);
    const XMLError& e = *lex.getErrors().at(0);
    EXPECT_EQ(e.kind, XMLErrorType::fileRead);
    EXPECT_EQ(e.location->line, 1);
    EXPECT_EQ(e.location->column, 200001);
    EXPECT_EQ(wide(e.arguments.at(0)), wide(str(path)));
    lex.close();
}

TEST(XMLLexTest, CharacterTests) {
    struct Case {
        int c;
        bool isChar, whiteSpace, letter, base, digit, combining, extender;
    };
    // The tests are narrower than their names suggest: q is an ASCII letter but no base character,
    // and 0xD7 is an allowed character that belongs to no class. The pair 0xEFFFF and 0xF0000
    // marks the upper edge of the base characters.
    const Case cases[] = {
        {0, false, false, false, false, false, false, false},
        {9, true, true, false, false, false, false, false},
        {31, false, false, false, false, false, false, false},
        {'7', true, false, false, false, true, false, false},
        {'q', true, false, true, false, false, false, false},
        {183, true, false, false, false, false, false, true},
        {0xD7, true, false, false, false, false, false, false},
        {0xF8, true, false, false, true, false, false, false},
        {0x100, true, false, false, true, false, false, false},
        {0x300, true, false, false, false, false, true, false},
        {0x37E, true, false, false, false, false, false, false},
        {0x2040, true, false, false, false, false, true, false},
        {0xFFFE, false, false, false, false, false, false, false},
        {0xEFFFF, true, false, false, true, false, false, false},
        {0xF0000, true, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XMLLex::isChar(c.c), c.isChar) << c.c;
        EXPECT_EQ(XMLLex::isWhiteSpace(c.c), c.whiteSpace) << c.c;
        EXPECT_EQ(XMLLex::isAsciiLetter(c.c), c.letter) << c.c;
        EXPECT_EQ(XMLLex::isBaseChar(c.c), c.base) << c.c;
        EXPECT_EQ(XMLLex::isDigit(c.c), c.digit) << c.c;
        EXPECT_EQ(XMLLex::isCombiningChar(c.c), c.combining) << c.c;
        EXPECT_EQ(XMLLex::isExtender(c.c), c.extender) << c.c;
        EXPECT_FALSE(XMLLex::isIdeographic(c.c));
    }
}

TEST(XMLLexTest, ClassRecordAndTabWidth) {
    const XMLLex lex(env(), 0);
    qztest::expectClassRecord({lex.typeDescriptor(), L"XMLLex", xmlLexModuleRecord(), 0, 1, nullptr});
    // The width of 0 given above is stored as 1, so a tab still moves on by a column.
    EXPECT_EQ(lex.tabWidth, 1);
    // With width 1 a tab takes one column.
    EXPECT_EQ(lexBytes(bytesOf("\tx"), 0)[1].column, 2);
    XMLLex a(env(), 4);
    XMLLex b(env(), 4);
    // Equality depends on how far a lexer has read: two fresh ones are equal, and one call of
    // nextToken, even without input, makes them differ.
    EXPECT_TRUE(a.equals(&b));
    a.nextToken();
    EXPECT_FALSE(a.equals(&b));
}
