// Runtime strings: literals, take/drop/concat sharing, split, repeat, and a
// differential run against std::wstring.
#include <random>
#include <string>

#include "seq_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

// The alphabet repeats every 26 characters, so a piece taken from a wrong position reads
// differently unless it is off by a multiple of 26.
std::wstring letters(int n) {
    std::wstring s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<wchar_t>(L'a' + i % 26));
    return s;
}

std::vector<std::wstring> pieces(const _eSeq<Str>& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.size(); ++i) out.push_back(W(list.at(i)));
    return out;
}

}  // namespace

TEST(StringLiteral, ShapesAndContents) {
    // The shapes list leaf sizes, with brackets around the children of a branch. 512 is 16 full
    // leaves of 32 under one branch, so one more character needs a second branch and a level above
    // both.
    const struct {
        int n;
        const char* shape;
    } cases[] = {
        {1, "1"},
        {32, "32"},
        {33, "(32 1)"},
        {512, "(32 32 32 32 32 32 32 32 32 32 32 32 32 32 32 32)"},
        {513, "((32 32 32 32 32 32 32 32 32 32 32 32 32 32 32 32) (1))"},
        {8300, nullptr},
    };
    for (const auto& c : cases) {
        const std::wstring text = letters(c.n);
        const Str s = S(text);
        // The longest text has no expected shape written out, so only its validity, contents and
        // reference count are checked.
        if (c.shape) {
            EXPECT_EQ(shapeOf(s.rootNode()), c.shape) << c.n;
        }
        EXPECT_TRUE(valid(s)) << c.n;
        EXPECT_EQ(W(s), text);
        EXPECT_EQ(refs(s), 1);
    }
    // A leaf over a literal has room for exactly its characters.
    const Str five = S(L"abcde");
    const auto* leaf = dynamic_cast<const _eLeafNode<wchar_t>*>(five.rootNode());
    // The cast gives null if the root is not a leaf, so the test has to stop here before reading
    // the capacity.
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->items.capacity, 5);
}

TEST(StringLiteral, EmptyLiteralIsANewLeafEqualToTheSharedEmptyString) {
    const Str lit = Str::fromLiteral(0, L"");
    const Str shared;
    // Equality must go by contents, since the two empty strings have different roots.
    EXPECT_FALSE(lit.sameRoot(shared));
    EXPECT_EQ(lit, shared);
    EXPECT_EQ(W(Str::fromCString(L"hello")), L"hello");
    const wchar_t* p = L"ref";
    EXPECT_EQ(W(Str::fromCStringRef(&p)), L"ref");
    EXPECT_THROW(Str::fromCString(nullptr), _xNoChoice);
    EXPECT_THROW(Str::fromLiteral(3, nullptr), _xNoChoice);
    EXPECT_THROW(Str::fromLiteral(-1, L"x"), _xNoChoice);
}

TEST(StringOps, SharingOfTakeDropConcatRepeat) {
    // With leaves of 32 this is 32 + 32 + 6 characters, so the cuts at 40 below fall inside the
    // second leaf.
    const Str s = S(letters(70));
    const Str empty;
    EXPECT_TRUE(s.take(70).sameRoot(s));
    EXPECT_TRUE(s.drop(0).sameRoot(s));
    EXPECT_TRUE(s.take(0).sameRoot(empty));
    EXPECT_TRUE(s.drop(70).sameRoot(empty));
    EXPECT_TRUE(s.concat(empty).sameRoot(s));
    EXPECT_TRUE(empty.concat(s).sameRoot(s));
    EXPECT_TRUE(s.repeat(1).sameRoot(s));
    EXPECT_TRUE(s.repeat(0).sameRoot(empty));
    EXPECT_THROW(s.repeat(-1), _xNoChoice);
    EXPECT_EQ(W(S(L"ab").repeat(3)), L"ababab");
    EXPECT_EQ(W(s.take(40)), letters(40));
    EXPECT_EQ(W(s.drop(40)), letters(70).substr(40));
    // None of the calls above may have written into nodes they share with s.
    EXPECT_EQ(W(s), letters(70));

    Str c = _eCharToString(L'x');
    c.append(L'y');
    c.insert(0, L'w');
    EXPECT_EQ(W(c), L"wxy");
    // The static append1 returns a new string, whereas append and insert above changed c itself.
    // The next line confirms that c kept its three characters.
    EXPECT_EQ(W(Str::append1(c, L'z')), L"wxyz");
    EXPECT_EQ(W(c), L"wxy");
    EXPECT_EQ(W(c.slice(1, 1)), L"x");
    EXPECT_EQ(W(c.insertSeq(1, S(L"--"))), L"w--xy");
}

TEST(StringOps, SplitTable) {
    // A text with n separators gives n + 1 pieces, empty ones included: "a,b," has two commas and
    // ends in an empty third piece, and the empty text gives one empty piece.
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> want;
    } cases[] = {
        {L"a,b,", {L"a", L"b", L""}},
        {L",,", {L"", L"", L""}},
        {L"", {L""}},
        {L"abc", {L"abc"}},
        {L",a", {L"", L"a"}},
    };
    for (const auto& c : cases) EXPECT_EQ(pieces(S(c.text).split(L',')), c.want) << c.text;
    // A string without the separator gives a list holding that string itself.
    const Str plain = S(L"plain");
    EXPECT_TRUE(plain.split(L',').at(0).sameRoot(plain));
    // Long strings split across leaves.
    std::wstring longText;
    // Each of the 300 numbers is followed by a separator, so there are 301 parts, the last one
    // empty. That empty part is what brings back the final ";" when the parts are joined.
    for (int i = 0; i < 300; ++i) longText += std::to_wstring(i) + L";";
    const _eSeq<Str> parts = S(longText).split(L';');
    ASSERT_EQ(parts.size(), 301);
    EXPECT_EQ(W(parts.at(123)), L"123");
    EXPECT_EQ(W(parts.join(S(L";"))), longText);
}

TEST(StringOps, EqualityAndOrder) {
    // Where wchar_t is a signed 32-bit type this character is negative, yet it has to rank above
    // 'A', so characters must be compared as unsigned values.
    const wchar_t high[] = {static_cast<wchar_t>(0x80000000), 0};
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        int want;
    } cases[] = {
        {L"abc", L"abd", _eRankLess}, {L"ab", L"abc", _eRankLess}, {L"abc", L"ab", _eRankGreater},
        {L"b", L"abc", _eRankGreater}, {L"", L"", _eRankSame},     {L"", L"a", _eRankLess},
        {high, L"A", _eRankGreater},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_eNaturalOrder<Str>::compare(S(c.a), S(c.b)), c.want) << c.a << L" / " << c.b;
        // For strings, ranking the same and being equal must always agree.
        EXPECT_EQ(S(c.a) == S(c.b), c.want == _eRankSame);
    }
    // The two strings are built separately and share no root, so their characters have to be
    // compared. The next pair has equal lengths and differs only in the last character.
    EXPECT_EQ(S(letters(1000)), S(letters(1000)));
    EXPECT_NE(S(letters(1000)), S(letters(999) + L"#"));
}

TEST(StringDifferential, RandomEditsMatchWstring) {
    std::mt19937 rng(42);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Str s;
    std::wstring w;
    for (int step = 0; step < 2500; ++step) {
        // Taken before the operation, as the upper limit for positions and counts. Positions may
        // equal n, which inserts at the end.
        const int n = static_cast<int>(w.size());
        switch (pick(0, 6)) {
            case 0: {
                const std::wstring add = letters(pick(0, 70));
                s.appendSeq(S(add));
                w += add;
                break;
            }
            case 1: {
                const wchar_t c = static_cast<wchar_t>(pick(L'a', L'z'));
                s.append(c);
                w.push_back(c);
                break;
            }
            case 2: {
                const int at = pick(0, n);
                const wchar_t c = static_cast<wchar_t>(pick(L'A', L'Z'));
                s.insert(at, c);
                w.insert(w.begin() + at, c);
                break;
            }
            case 3: {
                // Any length from 0 to n, so this may cut the string down to nothing, and later
                // steps must go on from an empty string.
                const int k = pick(0, n);
                s = s.take(k);
                w.resize(static_cast<std::size_t>(k));
                break;
            }
            case 4: {
                const int k = pick(0, n / 4);
                s = s.drop(k);
                w.erase(0, static_cast<std::size_t>(k));
                break;
            }
            case 5: {
                const int at = pick(0, n);
                const std::wstring add = letters(pick(0, 40));
                s = s.insertSeq(at, S(add));
                w.insert(static_cast<std::size_t>(at), add);
                break;
            }
            case 6:
                // Halves the string only once it has passed 1000 characters, which limits its
                // growth; otherwise the step changes nothing.
                if (n > 1000) {
                    s = s.drop(n / 2);
                    w.erase(0, static_cast<std::size_t>(n / 2));
                }
                break;
        }
        ASSERT_TRUE(valid(s)) << "step " << step;
        ASSERT_EQ(s.size(), static_cast<int>(w.size()));
        if (step % 50 == 0) {
            ASSERT_EQ(W(s), w) << "step " << step;
            // The fresh string may have a differently shaped tree than one that went through many
            // edits, so equality must not depend on the shape.
            ASSERT_EQ(S(w), s);
        }
    }
    EXPECT_EQ(W(s), w);
}
