// Character encoders and decoders, the encoder table and whole-sequence
// decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cpp/Wrappers"

#include "btree_check.hpp"
#include "text.hpp"

using namespace qzrt;

namespace {

// The length narrows to int because sequence sizes are int. An empty vector passes a length of 0,
// which must give an empty sequence without the pointer being read.
_eBytes bytesOf(std::vector<unsigned char> v) { return _eBytes(static_cast<int>(v.size()), v.data()); }

// Flattens a byte sequence into a vector, index by index. Comparisons through it see the contents
// alone, never the shape of the tree, so tests that care about the tree check it separately.
std::vector<unsigned char> vec(const _eBytes& b) {
    std::vector<unsigned char> out;
    for (int i = 0; i < b.size(); ++i) out.push_back(b.at(i));
    return out;
}

using qztest::wide;

// The C string ends at its first zero character, so a text that holds zeros has to be built from a
// length and a pointer instead.
_eSeq<wchar_t> str(const wchar_t* s) { return _eSeq<wchar_t>::fromCString(s); }

// Hands out the decoder held in the table, not a new one. Callers may pass it to decodeAll and
// decodeOne, but must not feed it directly, since every other user of the name gets the same
// object.
_eHndl<CharDecoder> utf8Decoder() { return decoderFor(str(L"utf8")); }

}  // namespace

// Checks the encoder on both sides of each change in length: 0x7F and 0x80, 0x7FF and 0x800,
// 0xFFFF, and the last code 0x10FFFF. Codes outside the range become EF BF BD, the encoding of
// U+FFFD, while the surrogate 0xD800 is encoded like any other three-byte code.
TEST(EncodingTest, Utf8EncoderVectors) {
    const _eHndl<CharEncoder> enc = encoderFor(str(L"utf8"));
    ASSERT_TRUE(enc);
    struct Case {
        int c;
        std::vector<unsigned char> bytes;
    };
    // For example, 0xE9 splits into the bits 00011 and 101001; with the markers 110 and 10 in
    // front they give C3 A9. In the same way 0x20AC splits into 0010, 000010 and 101100 and gives
    // E2 82 AC.
    const Case cases[] = {
        {0x41, {0x41}},
        {0xE9, {0xC3, 0xA9}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
        {0x7F, {0x7F}},
        {0x80, {0xC2, 0x80}},
        {0x7FF, {0xDF, 0xBF}},
        {0x800, {0xE0, 0xA0, 0x80}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x110000, {0xEF, 0xBF, 0xBD}},
        {-1, {0xEF, 0xBF, 0xBD}},  // no code above U+10FFFF, negative ones included
        {0xD800, {0xED, 0xA0, 0x80}},
    };
    for (const Case& c : cases) EXPECT_EQ(vec(enc->encode(c.c)), c.bytes) << std::hex << c.c;
    // Each encode call returns the whole of its character, so nothing is held back for finish to
    // deliver.
    EXPECT_EQ(enc->finish().size(), 0);
}

TEST(EncodingTest, DefaultAndAsciiEncoders) {
    const _eHndl<CharEncoder> plain = encoderFor(str(L"default"));
    const _eHndl<CharEncoder> ascii = encoderFor(str(L"ascii"));
    ASSERT_TRUE(plain && ascii);
    EXPECT_EQ(vec(plain->encode(0xFF)), std::vector<unsigned char>{0xFF});
    // A code above 0xFF has no single byte and is replaced by 63. A negative code is not replaced:
    // -2 comes out as its low eight bits, 0xFE.
    EXPECT_EQ(vec(plain->encode(0x100)), std::vector<unsigned char>{63});
    EXPECT_EQ(vec(plain->encode(-2)), std::vector<unsigned char>{0xFE});
    EXPECT_EQ(vec(ascii->encode(0x7E)), std::vector<unsigned char>{0x7E});
    // 127 is both the code 0x7F itself and the replacement for codes past it, so the output cannot
    // tell 0x7F from 0xE9. The last code that keeps a byte of its own is 0x7E.
    EXPECT_EQ(vec(ascii->encode(0x7F)), std::vector<unsigned char>{127});
    EXPECT_EQ(vec(ascii->encode(0xE9)), std::vector<unsigned char>{127});
    EXPECT_EQ(plain->finish().size(), 0);
    EXPECT_EQ(ascii->finish().size(), 0);
}

// Pins down how malformed input is reported: one U+FFFD for each broken or cut sequence, however
// many of its bytes had been read, with decoding going on right after it.
TEST(EncodingTest, Utf8DecoderVectors) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        // The decoder gives one element per code, so the literal for U+1F600 matches where wchar_t
        // is 32 bits wide; with 16 bits it would be a surrogate pair.
        std::wstring chars;
    };
    // In C3 41 the byte 41 cannot continue the sequence, so the result is U+FFFD and then A, not
    // U+FFFD alone. F7 BF BF BF is complete but carries 0x1FFFFF, past 0x10FFFF, and gives a
    // single U+FFFD. EF BB BF is dropped as the first character and kept as U+FEFF after an A.
    const Case cases[] = {
        {"three bytes", {0xE0, 0xA4, 0x85}, L"\u0905"},
        {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, L"\U0001F600"},
        {"mixed", {0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x7A}, L"a\u00E9\u20ACz"},
        {"lone continuation", {0x80}, L"\uFFFD"},
        {"0xFF", {0xFF}, L"\uFFFD"},
        {"broken sequence keeps the byte that broke it", {0xC3, 0x41}, L"\uFFFDA"},
        {"broken by a new lead byte", {0xE2, 0x82, 0xC3, 0xA9}, L"\uFFFD\u00E9"},
        {"truncated at the end", {0x41, 0xE2, 0x82}, L"A\uFFFD"},
        {"leading byte-order mark dropped", {0xEF, 0xBB, 0xBF, 0x41}, L"A"},
        {"byte-order mark inside kept", {0x41, 0xEF, 0xBB, 0xBF, 0x42}, L"A\uFEFFB"},
        {"above U+10FFFF", {0xF7, 0xBF, 0xBF, 0xBF}, L"\uFFFD"},
        {"zero byte yields nothing", {0x41, 0x00, 0x42}, L"AB"},
        {"empty", {}, L""},
    };
    // All the cases go through the one shared decoder. A case that left state behind in it, such
    // as the truncated one, would spoil the cases that follow.
    for (const Case& c : cases) EXPECT_EQ(wide(decodeAll(utf8Decoder(), bytesOf(c.bytes))), c.chars) << c.what;
}

TEST(EncodingTest, DefaultAndAsciiDecoders) {
    // The zero byte yields no character in either decoder. The ASCII decoder also drops 0x7F and
    // 0xE9 without a replacement, unlike the ASCII encoder, which writes 127 for such codes.
    const _eBytes bytes = bytesOf({0x41, 0x00, 0x7F, 0xE9, 0x7E});
    EXPECT_EQ(wide(decodeAll(decoderFor(str(L"default")), bytes)), std::wstring(L"A\x7F\xE9~"));
    EXPECT_EQ(wide(decodeAll(decoderFor(str(L"ascii")), bytes)), std::wstring(L"A~"));
    EXPECT_EQ(wide(decodeAll(decoderFor(str(L"")), bytes)), std::wstring(L"A\x7F\xE9~"));
}

// Steps of 97 from 1 to 0x10FFFF give 11486 characters of all four encoded lengths, some of them
// surrogates, which both directions must carry through unchanged.
TEST(EncodingTest, RoundTripOfEveryPlane) {
    std::vector<wchar_t> chars;
    // The codes start at 1 because the decoder gives no character for a zero byte, so U+0000 would
    // not come back. U+FEFF is kept out since a leading one would be dropped.
    for (int c = 1; c <= 0x10FFFF; c += 97) chars.push_back(static_cast<wchar_t>(c == 0xFEFF ? 0x41 : c));
    const _eSeq<wchar_t> text(static_cast<int>(chars.size()), chars.data());
    const _eBytes bytes = encodeAll(encoderFor(str(L"utf8")), text);
    EXPECT_EQ(decodeAll(utf8Decoder(), bytes), text);
}

TEST(EncodingTest, DecodeOne) {
    // An empty handle means that the input holds no character at all. Bytes that yield nothing
    // count the same as no bytes: a lone byte-order mark or a run of zeros also gives an empty
    // handle, not U+FFFD.
    const _eHndl<_eDecodedChar> none = decodeOne(utf8Decoder(), _eBytes());
    EXPECT_FALSE(none);
    EXPECT_FALSE(decodeOne(utf8Decoder(), bytesOf({0xEF, 0xBB, 0xBF})));
    EXPECT_FALSE(decodeOne(utf8Decoder(), bytesOf({0x00, 0x00})));

    // The result pairs the character with the bytes not yet used: C3 A9 41 42 gives U+00E9 and the
    // rest 41 42, ready for the next call. The handle is asserted before it is dereferenced, as it
    // may be empty.
    const _eHndl<_eDecodedChar> first = decodeOne(utf8Decoder(), bytesOf({0xC3, 0xA9, 0x41, 0x42}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value.first, L'\u00E9');
    EXPECT_EQ(vec(first->value.second), (std::vector<unsigned char>{0x41, 0x42}));

    // The byte that broke a sequence stays for the next character.
    const _eHndl<_eDecodedChar> broken = decodeOne(utf8Decoder(), bytesOf({0xC3, 0x41}));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->value.first, L'\uFFFD');
    EXPECT_EQ(vec(broken->value.second), std::vector<unsigned char>{0x41});

    // Running out of input inside a sequence still gives a character. Both bytes are used up for
    // one U+FFFD and the rest is empty, so a loop over decodeOne comes to an end.
    const _eHndl<_eDecodedChar> cut = decodeOne(utf8Decoder(), bytesOf({0xF0, 0x9F}));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->value.first, L'\uFFFD');
    EXPECT_EQ(cut->value.second.size(), 0);
}

// The table gives every caller the same decoder, so whole-text decoding must do its work on a
// copy. Both inputs stop in the middle of a sequence, the case in which a decoder has state to
// leave behind.
TEST(EncodingTest, SharedDecoderNeverChanges) {
    const _eHndl<CharDecoder> shared = utf8Decoder();
    // The cast is unchecked and relies on the utf8 entry being a _n_UTF8_Decoder. It is needed to
    // read the state fields, which the decoder interface does not offer here.
    const auto* d = static_cast<const _n_UTF8_Decoder*>(shared.get());
    decodeAll(shared, bytesOf({0xE2, 0x82}));
    decodeOne(shared, bytesOf({0xE2}));
    // These three values are the state of a decoder that has seen no input: no bits gathered, no
    // bytes awaited and the byte-order mark still to be recognised.
    EXPECT_EQ(d->current, 0);
    EXPECT_EQ(d->pending, 0);
    EXPECT_EQ(d->atStart, 1);
    EXPECT_FALSE(d->isLocked());
}

TEST(EncodingTest, FeedAllChangesTheDecoderItself) {
    // feedAll changes the object it is given, so the test makes its own decoder instead of taking
    // the shared one.
    _eHndl<CharDecoder> own(new _n_UTF8_Decoder());
    feedAll(own.get(), bytesOf({0xE2, 0x82}));
    EXPECT_FALSE(own->hasChar());
    // The sequence E2 82 AC arrives in two calls. The state kept between them lets the last byte
    // complete 0x20AC, where a fresh decoder would see a lone continuation byte.
    feedAll(own.get(), bytesOf({0xAC}));
    ASSERT_TRUE(own->hasChar());
    EXPECT_EQ(own->getChar(), 0x20AC);
    EXPECT_FALSE(own->isLocked());
}

TEST(EncodingTest, TableLookups) {
    EXPECT_TRUE(isKnownEncoding(str(L"utf8")));
    EXPECT_TRUE(isKnownEncoding(str(L"")));
    // Names are matched exactly, with no folding of case and no aliases. An unknown name gives an
    // empty handle from decoderFor and encoderFor, not an exception, so callers must test the
    // result.
    EXPECT_FALSE(isKnownEncoding(str(L"UTF8")));
    EXPECT_FALSE(isKnownEncoding(str(L"utf-8")));
    EXPECT_FALSE(decoderFor(str(L"UTF8")));
    EXPECT_FALSE(encoderFor(str(L"latin1")));

    const _eHndl<CharDecoder> a = decoderFor(str(L"utf8"));
    const _eHndl<CharDecoder> b = decoderFor(str(L"utf8"));
    // Comparing the pointers shows that a lookup returns the stored object and does not build a
    // new one.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(encoderFor(str(L"")).get(), encoderFor(str(L"default")).get());
    EXPECT_EQ(decoderFor(str(L"")).get(), decoderFor(str(L"default")).get());
    EXPECT_NE(decoderFor(str(L"ascii")).get(), decoderFor(str(L"default")).get());
    EXPECT_EQ(encoderTable().size(), 4);
}

TEST(EncodingTest, CoderEqualityAndClones) {
    const _eHndl<CharDecoder> shared = utf8Decoder();
    // clone returns a pointer to the base class with no owner yet. The handle becomes its first
    // owner, hence the count of 1 checked next.
    _eHndl<CharDecoder> copy(static_cast<CharDecoder*>(shared->clone()));
    EXPECT_EQ(copy->count(), 1);
    EXPECT_NE(copy.get(), shared.get());
    EXPECT_TRUE(shared->equals(copy.get()));
    // Equality covers the decoding state and not just the class: a single lead byte put into the
    // copy makes it differ from the untouched original.
    copy->putByte(0xE2);
    EXPECT_FALSE(shared->equals(copy.get()));
    EXPECT_FALSE(shared->equals(nullptr));
    EXPECT_FALSE(shared->equals(decoderFor(str(L"ascii")).get()));
    const _eHndl<CharEncoder> enc = encoderFor(str(L"utf8"));
    _eHndl<CharEncoder> encCopy(static_cast<CharEncoder*>(enc->clone()));
    EXPECT_TRUE(enc->equals(encCopy.get()));
    EXPECT_FALSE(enc->equals(encoderFor(str(L"ascii")).get()));
}

TEST(EncodingTest, ByteSequenceText) {
    // Bytes are written as decimal numbers, so 200 appears as such and not as a character.
    EXPECT_EQ(wide(bytesToString(bytesOf({1, 200}))), L"seq{1,200}");
    EXPECT_EQ(wide(bytesToString(_eBytes())), L"seq{}");
}

TEST(EncodingTest, TableElementType) {
    // The text is put together from the nested element types, so a change to the key, the pair or
    // either coder class shows up here.
    EXPECT_EQ(wide(_eTypeInfoOf<_eCoderPair>::get()->toString()), L"pair of (from CharEncoder, from CharDecoder)");
    EXPECT_EQ(wide(_eTypeInfoOf<_eEncoderTable>::get()->toString()),
              L"map of (seq of char, pair of (from CharEncoder, from CharDecoder))");
}

TEST(EncodingTest, WholeTextsAcrossManyRuns) {
    // Long enough for several runs of the gathering buffers.
    std::vector<wchar_t> chars;
    // Every third character is U+20AC, starting at index 0. That makes 6667 of them in 20000, each
    // taking two bytes more than an ASCII letter, so the UTF-8 size is 20000 + 2 * 6667 = 33334.
    for (int i = 0; i < 20000; ++i) chars.push_back(static_cast<wchar_t>(i % 3 == 0 ? 0x20AC : 0x41 + i % 26));
    const _eSeq<wchar_t> text(static_cast<int>(chars.size()), chars.data());
    const _eBytes utf8 = encodeAll(encoderFor(str(L"utf8")), text);
    EXPECT_EQ(utf8.size(), 20000 + 2 * 6667);
    EXPECT_EQ(decodeAll(utf8Decoder(), utf8), text);
    const _eBytes plain = encodeAll(encoderFor(str(L"default")), text);
    // One byte per character here, so byte and character indices agree: index 0 holds U+20AC and
    // becomes 63, index 1 is 0x42, and 19999 leaves 1 when divided by 3, so it is a letter. The
    // size is asserted first because at(19999) depends on it.
    ASSERT_EQ(plain.size(), 20000);
    EXPECT_EQ(plain.at(0), 63);
    EXPECT_EQ(plain.at(1), 0x42);
    EXPECT_EQ(plain.at(19999), 0x41 + 19999 % 26);
}

TEST(EncodingTest, NullCodersAreRefused) {
    // The handle is checked before the input is looked at, so a null coder raises _xNoChoice even
    // when there is nothing to decode or encode.
    EXPECT_THROW(decodeAll(_eHndl<CharDecoder>(), _eBytes()), _xNoChoice);
    EXPECT_THROW(decodeOne(_eHndl<CharDecoder>(), _eBytes()), _xNoChoice);
    EXPECT_THROW(encodeAll(_eHndl<CharEncoder>(), _eSeq<wchar_t>()), _xNoChoice);
}

// The whole-text encoding gives, for each encoder of the table, exactly the
// bytes of its character-by-character encode, over the edge codes of each
// (negative ones and those past the last character included), and a tree
// the invariant checker accepts.
TEST(EncodingTest, WholeTextMatchesEncodeForEveryEncoder) {
    const int edges[] = {1,      0x7E,     0x7F,     0x80,     0xFF,      0x100,      0x7FF,     0x800,
                         0xD800, 0xFFFF,   0x10000,  0x10FFFF, 0x110000,  -1,         -200,      0x7FFFFFFF,
                         0x41,   0xE9,     0x20AC,   0x1F600,  static_cast<int>(0x80000000u)};
    std::vector<wchar_t> chars;
    // 300 rounds of the 21 edge codes make 6300 characters, enough to spread the text over many
    // leaves and bring the edge codes to varying places in them.
    for (int round = 0; round < 300; ++round)
        for (int c : edges) chars.push_back(static_cast<wchar_t>(c));
    const _eSeq<wchar_t> text(static_cast<int>(chars.size()), chars.data());
    for (const wchar_t* name : {L"utf8", L"default", L"ascii", L""}) {
        // The trace prints the length of the name, not the name: 4 stands for utf8, 7 for default
        // and 5 for ascii.
        SCOPED_TRACE(testing::Message() << "encoding \"" << std::wstring(name).size() << "\"");
        const _eHndl<CharEncoder> enc = encoderFor(str(name));
        ASSERT_TRUE(enc);
        std::vector<unsigned char> expected;
        for (wchar_t c : chars) {
            const std::vector<unsigned char> piece = vec(enc->encode(static_cast<int>(c)));
            expected.insert(expected.end(), piece.begin(), piece.end());
        }
        const _eBytes got = encodeAll(enc, text);
        EXPECT_EQ(vec(got), expected);
        // The comparison above flattens the sequence, so a badly built tree with the right bytes
        // would pass it. The structure needs this check of its own.
        EXPECT_TRUE(qztest::checkTree(got.rootNode()));
    }
    // An empty text must give the very root of a default-built sequence, not just an equal one.
    EXPECT_TRUE(encodeAll(encoderFor(str(L"utf8")), _eSeq<wchar_t>()).sameRoot(_eBytes()));
}

namespace {

// The characters the decoder's own operations give for bytes, fed one at a
// time through the decoder interface on a copy of start: the reference for
// the whole-text decoding.
std::wstring decodeByteByByte(const _eHndl<CharDecoder>& start, const std::vector<unsigned char>& bytes) {
    // The clone carries over the state of start, including a half-read sequence or a finished
    // character, and leaves start as it was for the next comparison.
    _eHndl<CharDecoder> d(static_cast<CharDecoder*>(start->clone()));
    std::wstring out;
    // Takes a finished character, if there is one, and resets the decoder so that it can gather
    // the next. Without the reset the same character would be taken again.
    auto take = [&] {
        if (d->hasChar()) {
            out.push_back(static_cast<wchar_t>(d->getChar()));
            d->reset();
        }
    };
    for (unsigned char b : bytes) {
        d->putByte(b);
        // A held-back byte has ended a sequence without being part of it. For C3 41, the byte 41
        // is held back, U+FFFD is taken, and after the reset 41 is put again and gives A. Without
        // the second put the A would be lost.
        if (d->byteHeldBack()) {
            take();
            d->reset();
            d->putByte(b);
        }
        take();
    }
    // A sequence cut off by the end of the bytes becomes a character only now, so one last take
    // has to follow.
    d->endOfInput();
    take();
    return out;
}

// bytes as a sequence whose leaves hold at most `piece` bytes each, so that
// sequences run across leaf boundaries.
_eBytes bytesInPieces(const std::vector<unsigned char>& v, int piece) {
    _eBytes out;
    // Ten bytes with a piece of 4 are appended as 4, 4 and 2. The piece must be at least 1, or the
    // position would never advance.
    for (std::size_t at = 0; at < v.size(); at += static_cast<std::size_t>(piece)) {
        const int n = static_cast<int>(std::min(v.size() - at, static_cast<std::size_t>(piece)));
        out.appendSeq(_eBytes(n, v.data() + at));
    }
    return out;
}

}  // namespace

// The whole-text UTF-8 decoding gives exactly the characters of the decoder's
// byte-by-byte operations: malformed and broken sequences, overlong forms,
// surrogates, codes past U+10FFFF, byte-order marks, zero bytes and input cut
// off at the end; from a fresh decoder and from one in the middle of a
// sequence; and with sequences running across leaves.
TEST(EncodingTest, WholeTextDecodingMatchesTheDecoder) {
    using Bytes = std::vector<unsigned char>;
    // Some values behind the rows: F0 8F BB BF spells 0xFEFF in four bytes, ED A0 80 and ED BF BF
    // are the surrogates 0xD800 and 0xDFFF, and F4 8F BF BF is 0x10FFFF while F4 90 80 80 is
    // 0x110000, one past it.
    const Bytes edges[] = {
        {},
        {0x41},
        {0x00},
        {0x00, 0x00, 0x41},
        {0xEF, 0xBB, 0xBF},
        {0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 0x41},
        {0x00, 0xEF, 0xBB, 0xBF},
        {0xC0, 0x80},                                // overlong zero: no character
        {0xC0, 0x80, 0xEF, 0xBB, 0xBF},              // ... and the mark after it still counts as first
        {0xC1, 0xBF, 0xE0, 0x80, 0xAF, 0xF0, 0x80, 0x80, 0xAF},  // overlong forms kept
        {0xF0, 0x8F, 0xBB, 0xBF, 0x41},              // overlong byte-order mark at the start
        {0xED, 0xA0, 0x80, 0xED, 0xBF, 0xBF},        // surrogates
        {0xF4, 0x8F, 0xBF, 0xBF, 0xF4, 0x90, 0x80, 0x80, 0xF7, 0xBF, 0xBF, 0xBF},
        {0xF8, 0x88, 0x80, 0x80, 0x80, 0xFC, 0xFE, 0xFF},
        {0x80, 0xBF, 0x41},
        {0xC3},
        {0xE2, 0x82},
        {0xF0, 0x9F, 0x98},
        {0xC3, 0x41, 0xE2, 0x41, 0xF0, 0x9F, 0x41},
        {0xE2, 0x82, 0xC3, 0xA9, 0xF0, 0xE2, 0x82, 0xAC},
        {0xE2, 0x00, 0x41, 0xF0, 0x9F, 0x98, 0x7F},
        {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0x7A},
        {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0xEF, 0xBB, 0xBF},  // a mark after a run of ASCII is kept
        {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x00, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0xC3},
    };
    _eHndl<CharDecoder> midSequence(new _n_UTF8_Decoder());
    // Two of the three bytes of U+20AC are read, so the first byte of each input decides whether
    // that sequence is completed or broken.
    feedAll(midSequence.get(), bytesOf({0xE2, 0x82}));
    _eHndl<CharDecoder> pastStart(new _n_UTF8_Decoder());
    feedAll(pastStart.get(), bytesOf({0x41}));  // a character given and not taken, start passed
    const _eHndl<CharDecoder> starts[] = {utf8Decoder(), midSequence, pastStart};
    for (const auto& start : starts) {
        for (const Bytes& bytes : edges) {
            SCOPED_TRACE(testing::Message() << wide(bytesToString(bytesOf(bytes))));
            EXPECT_EQ(wide(decodeAll(start, bytesOf(bytes))), decodeByteByByte(start, bytes));
        }
    }
    // A character already finished in the starting decoder belongs to the result, even when no
    // bytes follow.
    EXPECT_EQ(wide(decodeAll(pastStart, _eBytes())), L"A");
    EXPECT_EQ(wide(decodeAll(midSequence, bytesOf({0xAC, 0x41}))), L"\u20ACA");

    // Random mixtures of the same edge pieces and ASCII runs, in leaves of
    // varying size; the result tree is well formed.
    std::uint32_t seed = 12345;
    // A linear congruential generator on 32-bit unsigned arithmetic, which wraps by definition.
    // The fixed seed gives every run the same inputs, so a failing round can be repeated. The
    // shift drops the lowest bits, which repeat after short periods.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 60; ++round) {
        Bytes bytes;
        const int pieces = 1 + static_cast<int>(next() % 400);
        for (int k = 0; k < pieces; ++k) {
            // About one piece in three is an edge row. The others are runs of 0 to 39 bytes
            // between 0x20 and 0x7E, so edge sequences meet ASCII runs of many lengths, and cut
            // sequences run into whatever comes next.
            if (next() % 3 == 0) {
                const Bytes& e = edges[next() % (sizeof edges / sizeof edges[0])];
                bytes.insert(bytes.end(), e.begin(), e.end());
            } else {
                const int n = static_cast<int>(next() % 40);
                for (int j = 0; j < n; ++j) bytes.push_back(static_cast<unsigned char>(0x20 + next() % 0x5F));
            }
        }
        const _eBytes seq = bytesInPieces(bytes, 1 + static_cast<int>(next() % 37));
        const _eSeq<wchar_t> got = decodeAll(utf8Decoder(), seq);
        // Compared whole, so that a failure does not print the long texts.
        EXPECT_TRUE(wide(got) == decodeByteByByte(utf8Decoder(), bytes)) << "round " << round;
        EXPECT_TRUE(qztest::checkTree(got.rootNode()));
        EXPECT_TRUE(wide(decodeAll(midSequence, seq)) == decodeByteByByte(midSequence, bytes)) << "round " << round;
    }
}

namespace {

// chars as a text whose leaves hold at most `piece` characters each.
_eSeq<wchar_t> textInPieces(const std::vector<wchar_t>& v, int piece) {
    // Built by appending, so that one text can be tried in many leaf layouts. The encoded bytes
    // must not depend on the layout.
    _eSeq<wchar_t> out;
    for (std::size_t at = 0; at < v.size(); at += static_cast<std::size_t>(piece)) {
        const int n = static_cast<int>(std::min(v.size() - at, static_cast<std::size_t>(piece)));
        out.appendSeq(_eSeq<wchar_t>(n, v.data() + at));
    }
    return out;
}

// The reference for encodeAll: every character goes through encode alone, with no grouping, so
// neither runs nor leaves can affect it.
std::vector<unsigned char> encodeByCharacter(const _eHndl<CharEncoder>& enc, const std::vector<wchar_t>& chars) {
    std::vector<unsigned char> out;
    for (wchar_t c : chars) {
        const std::vector<unsigned char> piece = vec(enc->encode(static_cast<int>(c)));
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

}  // namespace

// Runs of ASCII are encoded several characters at a time: a character that
// ends a run at every offset within such a group and at the edges of the
// text's leaves gives the same bytes as the per-character encode.
TEST(EncodingTest, WholeTextEncodingBreaksRunsAnywhere) {
    const int breakers[] = {0x80,     0xFF,     0x100,    0x7FF, 0x800, 0xD800, 0xFFFF,
                            0x10000,  0x10FFFF, 0x110000, -1,    0,     0x7F,   static_cast<int>(0x80000000u)};
    std::vector<wchar_t> chars;
    // Offsets 0 to 16 put each breaker behind that many letters, which covers every position
    // within a group of 8 or 16.
    for (int offset = 0; offset < 17; ++offset) {
        for (int b : breakers) {
            for (int k = 0; k < offset; ++k) chars.push_back(static_cast<wchar_t>(L'a' + k));
            chars.push_back(static_cast<wchar_t>(b));
        }
        // A plain run of up to 48 letters follows each offset, so that grouped encoding also gets
        // stretches without a breaker and starts again from shifting positions.
        for (int k = 0; k < 3 * offset; ++k) chars.push_back(static_cast<wchar_t>(L'A' + k % 26));
    }
    for (const wchar_t* name : {L"utf8", L"default", L"ascii"}) {
        const _eHndl<CharEncoder> enc = encoderFor(str(name));
        const std::vector<unsigned char> expected = encodeByCharacter(enc, chars);
        // The sizes lie just below, at and above 8 and up to 32, so groups are also cut short by
        // the end of a leaf. The last one exceeds the 2550 characters of the text and leaves it in
        // one piece.
        for (int piece : {1, 3, 7, 8, 9, 16, 31, 32, 1000000}) {
            SCOPED_TRACE(testing::Message() << "leaves of " << piece << ", encoding of " << name[0]);
            const _eBytes got = encodeAll(enc, textInPieces(chars, piece));
            EXPECT_TRUE(vec(got) == expected);
            EXPECT_TRUE(qztest::checkTree(got.rootNode()));
        }
    }
}

// The whole-text coders build their results in the shape of a sequence made
// from one run: full leaves from the left and full branches at each level,
// at the sizes where leaves, branches and levels fill.
TEST(EncodingTest, WholeTextResultsHaveTheShapeOfOneRun) {
    const _eHndl<CharEncoder> enc = encoderFor(str(L"utf8"));
    // The sizes grow by a factor of 16 from 32: 512, 8192 and 131072. Each of these is tried
    // exactly, one element past and, from 512 on, 32 and partly 33 elements past, where the next
    // leaf is full or has just overflowed.
    for (int n : {1, 31, 32, 33, 64, 512, 513, 544, 545, 8192, 8193, 8224, 131072, 131073, 131104}) {
        SCOPED_TRACE(testing::Message() << n << " elements");
        std::vector<wchar_t> chars(static_cast<std::size_t>(n));
        std::vector<unsigned char> bytes(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // The values run from 0x20 to 0x7E. Being ASCII, each is one byte and one character,
            // so both directions have n elements, and there is no zero byte that decoding would
            // drop.
            bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(0x20 + i % 0x5F);
            chars[static_cast<std::size_t>(i)] = static_cast<wchar_t>(bytes[static_cast<std::size_t>(i)]);
        }
        const _eBytes oneRunBytes(n, bytes.data());
        const _eSeq<wchar_t> oneRunText(n, chars.data());
        const _eBytes encoded = encodeAll(enc, oneRunText);
        EXPECT_TRUE(qztest::checkTree(encoded.rootNode()));
        // Equal contents can lie in differently shaped trees, so the shape is compared apart from
        // the elements.
        EXPECT_TRUE(qztest::shapeOf(encoded.rootNode()) == qztest::shapeOf(oneRunBytes.rootNode()));
        EXPECT_TRUE(encoded == oneRunBytes);
        const _eSeq<wchar_t> decoded = decodeAll(utf8Decoder(), oneRunBytes);
        EXPECT_TRUE(qztest::checkTree(decoded.rootNode()));
        EXPECT_TRUE(qztest::shapeOf(decoded.rootNode()) == qztest::shapeOf(oneRunText.rootNode()));
        EXPECT_TRUE(decoded == oneRunText);
    }
}
