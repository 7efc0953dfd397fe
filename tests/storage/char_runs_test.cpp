// Strings go through the streams a block of characters at a time: the bytes
// must be those of one character item after another, across run and block
// boundaries, and a failure must leave what item-by-item reading leaves.
#include <algorithm>
#include <string>
#include <vector>

#include "storage_fixture.hpp"
#include "stream_error.hpp"

using namespace qztest;
using qztest::streamError;

namespace {

// The UTF-8 bytes of one character as the stream writes it.
void utf8(std::vector<int>& out, wchar_t ch) {
    const std::uint32_t c = static_cast<std::uint32_t>(ch);
    if (c < 0x80u) {
        out.push_back(static_cast<int>(c));
    } else if (c < 0x800u) {
        out.push_back(0xC0 | static_cast<int>(c >> 6));
        out.push_back(0x80 | static_cast<int>(c & 0x3Fu));
    } else if (c < 0x10000u) {
        out.push_back(0xE0 | static_cast<int>(c >> 12));
        out.push_back(0x80 | static_cast<int>((c >> 6) & 0x3Fu));
        out.push_back(0x80 | static_cast<int>(c & 0x3Fu));
    } else {
        out.push_back(0xF0 | static_cast<int>(c >> 18));
        out.push_back(0x80 | static_cast<int>((c >> 12) & 0x3Fu));
        out.push_back(0x80 | static_cast<int>((c >> 6) & 0x3Fu));
        out.push_back(0x80 | static_cast<int>(c & 0x3Fu));
    }
}

void intItem(std::vector<int>& out, int v) {
    if (v == 0) {
        out.push_back(CV_INT_0);
    } else if (v <= 127) {
        out.insert(out.end(), {CV_INT_1, v});
    } else if (v <= 32767) {
        out.insert(out.end(), {CV_INT_2, v >> 8, v & 0xFF});
    } else {
        out.insert(out.end(), {CV_INT_4, (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF});
    }
}

// The layout of a stored string: the collection item, then runs of at most
// 65535 characters (a single character carries its own code).
std::vector<int> expectedLayout(const std::wstring& s) {
    std::vector<int> out{CV_COLLECTION};
    const int n = static_cast<int>(s.size());
    intItem(out, n);
    for (int i = 0; i < n;) {
        const int chunk = n - i < 0xFFFF ? n - i : 0xFFFF;
        if (chunk >= 2) out.insert(out.end(), {CV_REP, chunk >> 8, chunk & 0xFF});
        out.push_back(CV_CHAR);
        for (int k = 0; k < chunk; ++k) utf8(out, s[static_cast<std::size_t>(i + k)]);
        i += chunk;
    }
    return out;
}

// n characters of every UTF-8 width, the highest code included.
std::wstring mixed(int n) {
    static const wchar_t pool[] = {L'a', L'\u00E9', L'\u20AC', static_cast<wchar_t>(0x1F600), L'z',
                                   L'\uE000', static_cast<wchar_t>(0x10FFFF), L'\0'};
    std::wstring s;
    for (int i = 0; i < n; ++i) s += pool[(i * 7 + i / 3) % 8];
    return s;
}

TEST(CharRuns, LayoutAcrossRunAndBlockBoundaries) {
    for (int n : {1, 2, 3, 1023, 1024, 1025, 2049, 65535, 65536, 65537, 70000}) {
        const std::wstring s = mixed(n);
        Writer w;
        storeValue(*w.s, runtimeString(s));
        EXPECT_EQ(w.bytes(), expectedLayout(s)) << n;
        auto r = reader(w.mem);
        _eSeq<wchar_t> back = str(L"pre");
        loadValue(*r, back);
        EXPECT_EQ(text(back), L"pre" + s) << n;
        EXPECT_EQ(r->repeatCount, 0) << n;
    }
}

TEST(CharRuns, WriteCharsOutsideARunCarryTheirCodes) {
    const std::wstring s = L"a\u00E9b\u20ACc";
    Writer w;
    w.s->writeRepeatCount(CV_CHAR, 2);  // the run covers the first two only
    w.s->writeChars(s.data(), static_cast<int>(s.size()));
    std::vector<int> expected{CV_REP, 0, 2, CV_CHAR};
    utf8(expected, s[0]);
    utf8(expected, s[1]);
    for (std::size_t i = 2; i < s.size(); ++i) {
        expected.push_back(CV_CHAR);
        utf8(expected, s[i]);
    }
    EXPECT_EQ(w.bytes(), expected);
    EXPECT_EQ(w.s->repeatCount, 0);

    auto r = reader(w.mem);
    std::wstring back(s.size(), L'?');
    int done = -1;
    r->readChars(&back[0], static_cast<int>(back.size()), done);
    EXPECT_EQ(done, static_cast<int>(s.size()));
    EXPECT_EQ(back, s);
}

TEST(CharRuns, TruncatedRunKeepsTheCharactersBeforeTheCut) {
    const std::wstring s = mixed(3000);
    Writer w;
    storeValue(*w.s, runtimeString(s));
    const std::vector<int> all = w.bytes();
    std::vector<int> whole, first;
    for (wchar_t c : s) utf8(whole, c);
    for (int i = 0; i < 2500; ++i) utf8(first, s[static_cast<std::size_t>(i)]);
    ASSERT_GT(static_cast<std::uint32_t>(s[2500]), 0x7Fu);  // a character of several bytes
    // Cut inside the run after the first 2500 characters, and one byte
    // further (inside the next character when it has several bytes).
    for (std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
        const std::size_t cut = all.size() - whole.size() + first.size() + extra;
        Memory m(bytesFrom(std::vector<int>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut))));
        auto r = reader(m);
        _eSeq<wchar_t> back = str(L"pre");
        const auto e = streamError([&] { loadValue(*r, back); });
        EXPECT_EQ(e.first, exRead) << extra;
        EXPECT_EQ(e.second, L"reading char from storage-stream") << extra;
        EXPECT_EQ(text(back), L"pre" + s.substr(0, 2500)) << extra;
    }
}

// A character without a UTF-8 form (here the OS library's character for a
// byte of a name that is not text) fails the store wherever it stands: alone,
// inside a run, past a block of the memory stream's direct path.  No stand-in
// (U+FFFD, EF BF BD) is ever written.
TEST(CharRuns, ACharacterWithoutAFormFailsTheStore) {
    const wchar_t kept = static_cast<wchar_t>(0xDCE9);
    const std::wstring base = mixed(3000);
    for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{1500}, std::size_t{2999}}) {
        for (const wchar_t bad : {kept, static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)}) {
            std::wstring s = base;
            s[at] = bad;
            Writer w;
            const auto e = streamError([&] { storeValue(*w.s, runtimeString(s)); });
            EXPECT_EQ(e.first, exWrite) << at;
            EXPECT_EQ(e.second, L"writing char to storage-stream") << at;
            const std::vector<int> written = w.bytes();
            const std::vector<int> standIn{0xEF, 0xBF, 0xBD};
            EXPECT_EQ(std::search(written.begin(), written.end(), standIn.begin(), standIn.end()), written.end())
                << at;
        }
    }
    // One character on its own carries its code.
    Writer w;
    EXPECT_EQ(streamError([&] { w.s->writeChar(kept); }).first, exWrite);
}

TEST(CharRuns, ARunOfAnotherKindIsNoString) {
    // A collection of two whose run announces bytes.
    Memory m(bytesFrom({CV_COLLECTION, CV_INT_1, 2, CV_REP, 0, 2, CV_BYTE, 0x61, 0x62}));
    auto r = reader(m);
    _eSeq<wchar_t> back;
    EXPECT_EQ(streamError([&] { loadValue(*r, back); }), std::make_pair(static_cast<int>(exUnexpectedType),
                                                                       std::wstring(L"expected char")));
}

TEST(CharRuns, SingleByteCharactersBeforeVersionTwo) {
    // Below system version 2 a run of characters holds one byte each.
    Memory m(bytesFrom({CV_COLLECTION, CV_INT_1, 3, CV_REP, 0, 3, CV_CHAR, 0x61, 0xE9, 0x62}));
    auto r = reader(m, 1);
    _eSeq<wchar_t> back;
    loadValue(*r, back);
    EXPECT_EQ(text(back), L"a\u00E9b");
}

// ---- Byte sequences ----------------------------------------------------------------

// n bytes of every value, as a sequence joined from pieces of uneven length.
_eBytes someBytes(int n, std::vector<int>* flat = nullptr) {
    std::vector<unsigned char> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<unsigned char>((i * 7 + i / 5) & 0xFF));
    if (flat) flat->assign(v.begin(), v.end());
    _eBytes out;
    for (int at = 0, piece = 1; at < n; at += piece, piece = piece % 45 + 7)
        out.appendSeq(_eBytes(piece < n - at ? piece : n - at, v.data() + at));
    return out;
}

// The bytes the item-by-item writes give: the count, runs of at most 65535
// bytes (a single byte carries its own code).
std::vector<int> byteLayoutItemByItem(const std::vector<int>& flat) {
    Writer w;
    const int n = static_cast<int>(flat.size());
    w.s->writeCount(n);
    for (int i = 0; i < n;) {
        const int chunk = n - i < 0xFFFF ? n - i : 0xFFFF;
        w.s->writeRepeatCount(CV_BYTE, chunk);
        for (int k = 0; k < chunk; ++k) w.s->writeByte(static_cast<unsigned char>(flat[static_cast<std::size_t>(i + k)]));
        i += chunk;
    }
    return w.bytes();
}

TEST(ByteRuns, LayoutAcrossRunAndBlockBoundaries) {
    {
        Writer w;
        storeValue(*w.s, bytesFrom({0x61, 0x00, 0xFF}));
        EXPECT_EQ(w.bytes(), (std::vector<int>{CV_COLLECTION, CV_INT_1, 3, CV_REP, 0, 3, CV_BYTE, 0x61, 0x00, 0xFF}));
    }
    for (int n : {0, 1, 2, 3, 4095, 4096, 4097, 65535, 65536, 65537, 70000}) {
        std::vector<int> flat;
        const _eBytes bytes = someBytes(n, &flat);
        Writer w;
        storeValue(*w.s, bytes);
        EXPECT_EQ(w.bytes(), byteLayoutItemByItem(flat)) << n;
        EXPECT_EQ(w.s->repeatCount, 0) << n;
        auto r = reader(w.mem);
        _eBytes back = bytesFrom({1, 2});
        loadValue(*r, back);
        EXPECT_EQ(bytesOf(back), cat({1, 2}, flat)) << n;
        EXPECT_EQ(r->repeatCount, 0) << n;
    }
}

TEST(ByteRuns, WriteBytesOutsideARunCarryTheirCodes) {
    const unsigned char b[] = {10, 20, 30, 40, 50};
    Writer w;
    w.s->writeRepeatCount(CV_BYTE, 2);  // the run covers the first two only
    w.s->writeBytes(b, 5);
    EXPECT_EQ(w.bytes(), (std::vector<int>{CV_REP, 0, 2, CV_BYTE, 10, 20, CV_BYTE, 30, CV_BYTE, 40, CV_BYTE, 50}));
    EXPECT_EQ(w.s->repeatCount, 0);

    auto r = reader(w.mem);
    unsigned char back[5] = {};
    int done = -1;
    r->readBytes(back, 5, done);
    EXPECT_EQ(done, 5);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 5), std::vector<unsigned char>(b, b + 5));
}

// A stream cut inside a run fails where item-by-item reading fails, with the
// same bytes read and the same part of the run left.
TEST(ByteRuns, TruncatedRunFailsAsItemByItemReading) {
    std::vector<int> flat;
    Writer w;
    storeValue(*w.s, someBytes(9000, &flat));
    const std::vector<int> all = w.bytes();
    for (std::size_t cut : {all.size() - 1, all.size() - 4000, all.size() - 8999, std::size_t{9}}) {
        const std::vector<int> part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
        Memory fast(bytesFrom(part));
        auto r = reader(fast);
        _eBytes back;
        const auto e = streamError([&] { loadValue(*r, back); });
        EXPECT_EQ(e.first, exRead) << cut;
        EXPECT_EQ(e.second, L"reading byte from storage-stream") << cut;

        Memory slow(bytesFrom(part));
        auto q = reader(slow);
        std::vector<int> expected;
        const auto f = streamError([&] {
            const int n = q->readCollection();
            for (int i = 0; i < n; ++i) expected.push_back(q->readByte());
        });
        EXPECT_EQ(f, e) << cut;
        EXPECT_EQ(bytesOf(back), expected) << cut;
        EXPECT_EQ(r->repeatCount, q->repeatCount) << cut;
    }
}

TEST(ByteRuns, ARunOfAnotherKindIsNoByteSequence) {
    Memory m(bytesFrom({CV_COLLECTION, CV_INT_1, 2, CV_REP, 0, 2, CV_CHAR, 0x61, 0x62}));
    auto r = reader(m);
    _eBytes back;
    EXPECT_EQ(streamError([&] { loadValue(*r, back); }),
              std::make_pair(static_cast<int>(exUnexpectedType), std::wstring(L"expected byte")));
    EXPECT_EQ(back.size(), 0);
}

// The memory stream's buffer is read in place; a buffer that something else
// also holds is copied first, as the stream's own reads do, and the other
// holder's copy stays where it was.
TEST(ByteRuns, ReadingInPlaceLeavesASharedBufferAlone) {
    std::vector<int> flat;
    Writer w;
    storeValue(*w.s, someBytes(300, &flat));
    storeValue(*w.s, str(L"tail"));
    auto r = reader(w.mem);
    const _eHndl<_eByteData> held = w.mem.cell->value;  // shares the buffer
    ASSERT_GT(held->count(), 1);
    _eBytes back;
    _eSeq<wchar_t> tail;
    loadValue(*r, back);
    loadValue(*r, tail);
    EXPECT_EQ(bytesOf(back), flat);
    EXPECT_EQ(text(tail), L"tail");
    EXPECT_EQ(held->position(), 0);
    EXPECT_NE(w.mem.cell->value.get(), held.get());
}

// ---- Reading in place against reading item by item --------------------------

// A memory stream the storage stream does not take for one: everything it
// reads goes through the stream's own reads, item by item.
class ItemByItemInput : public _eMemInputStream {
public:
    using _eMemInputStream::_eMemInputStream;
    _eAnyBase* clone() const override { return new ItemByItemInput(*this); }
    const std::type_info& typeId() const override { return typeid(ItemByItemInput); }
};

// What a load left: the value read, the error raised, the part of a run still
// to read and where the buffer stands.
struct Outcome {
    std::vector<int> value;
    std::pair<int, std::wstring> error;
    int repeatCount;
    int position;
    bool operator==(const Outcome& o) const {
        return value == o.value && error == o.error && repeatCount == o.repeatCount && position == o.position;
    }
};

enum class Load { Text, Bytes, CollectionThenInt };

// Reads `bytes` as `what`; with `pushBack` the first byte is handed to the
// stream as a code pushed back instead of through the buffer.
Outcome loadFrom(std::vector<int> bytes, Load what, int sv, bool inPlace, bool pushBack = false) {
    const int first = bytes.front();
    if (pushBack) bytes.erase(bytes.begin());
    Memory m(bytesFrom(bytes));
    _eHndl<_eInputStream> in = m.input();
    if (!inPlace) in = _eHndl<_eInputStream>(new ItemByItemInput({m.cell, 0}));
    _eHndl<_eFillStream> r(new _eFillStream(nullptr, in));
    _eHndl<_eStreamHeader> h(new _eStreamHeader());
    h->systemVersion = sv;
    r->header = h;
    if (pushBack) r->pushBackCode(first);
    Outcome out;
    _eSeq<wchar_t> text;
    _eBytes raw;
    out.error = streamError([&] {
        switch (what) {
            case Load::Text: loadValue(*r, text); break;
            case Load::Bytes: loadValue(*r, raw); break;
            case Load::CollectionThenInt:
                out.value.push_back(r->readCollection());
                out.value.push_back(r->readInt());
                break;
        }
    });
    for (wchar_t c : qztest::text(text)) out.value.push_back(static_cast<int>(c));
    for (int b : bytesOf(raw)) out.value.push_back(b);
    out.repeatCount = r->repeatCount;
    out.position = m.cell->value->position();
    return out;
}

// The collection header and the head of a run are read straight from a
// memory stream's buffer when they have their plain form; whatever the bytes,
// the result must be the one of reading the same bytes item by item.
TEST(InPlaceReads, GiveWhatItemByItemReadingGives) {
    const int R = CV_REP, C = CV_CHAR, B = CV_BYTE, L = CV_COLLECTION;
    struct Case {
        const char* name;
        std::vector<int> bytes;
    };
    const std::vector<int> tail{CV_INT_1, 9};  // an item after the value
    const Case cases[] = {
        {"plain run", {L, CV_INT_1, 3, R, 0, 3, C, 'a', 'b', 'c'}},
        {"plain byte run", {L, CV_INT_1, 3, R, 0, 3, B, 1, 2, 3}},
        {"one item", {L, CV_INT_1, 1, C, 'x'}},
        {"one byte", {L, CV_INT_1, 1, B, 7}},
        {"empty", {L, CV_INT_0}},
        {"count of two bytes", cat({L, CV_INT_2, 0x01, 0x2C, R, 0x01, 0x2C, C}, std::vector<int>(300, 'q'))},
        {"count of eight bytes", {L, CV_INT_8, 0, 0, 0, 0, 0, 0, 0, 2, R, 0, 2, C, 'a', 'b'}},
        {"negative count", {L, CV_INT_1, 0xFF, R, 0, 2, C, 'a', 'b'}},
        {"cut after the collection code", {L}},
        {"cut inside the count", {L, CV_INT_2, 0x01}},
        {"no count", {L, C, 'a'}},
        {"code out of range", {L, 0x7F, 1}},
        {"run of one", {L, CV_INT_1, 2, R, 0, 1, C, 'a', 'b'}},
        {"run longer than the collection", {L, CV_INT_1, 2, R, 0, 5, C, 'a', 'b', 'c'}},
        {"run shorter than the collection", {L, CV_INT_1, 3, R, 0, 2, C, 'a', 'b', C, 'c'}},
        {"cut inside the run head", {L, CV_INT_1, 3, R, 0, 3}},
        {"cut inside the run", {L, CV_INT_1, 3, R, 0, 3, C, 'a'}},
        {"run of the other kind", {L, CV_INT_1, 2, R, 0, 2, B, 'a', 'b'}},
        {"run of ints", {L, CV_INT_1, 2, R, 0, 2, CV_INT_1, 1, 2}},
        {"several bytes per character", {L, CV_INT_1, 2, R, 0, 2, C, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}},
        {"cut inside a character", {L, CV_INT_1, 2, R, 0, 2, C, 0xC3, 0xA9, 0xE2}},
        {"malformed character", {L, CV_INT_1, 2, R, 0, 2, C, 0xFF, 'a'}},
        {"not a collection", {CV_INT_1, 3, R, 0, 3, C, 'a', 'b', 'c'}},
        {"a declaration first", {CV_DCL_STYPE, 0x7F, L, CV_INT_0}},
        {"code beyond the last", {CV_LAST + 1, L, CV_INT_0}},
        {"code with the high bit", {0x80 | L, CV_INT_0}},
    };
    for (const Case& c : cases) {
        for (const std::vector<int>& bytes : {c.bytes, cat(c.bytes, tail)}) {
            for (Load what : {Load::Text, Load::Bytes, Load::CollectionThenInt}) {
                for (int sv : {1, 2}) {
                    for (bool pushBack : {false, true}) {
                        const Outcome fast = loadFrom(bytes, what, sv, true, pushBack);
                        const Outcome slow = loadFrom(bytes, what, sv, false, pushBack);
                        EXPECT_TRUE(fast == slow)
                            << c.name << " (" << bytes.size() << " bytes), load " << static_cast<int>(what)
                            << ", version " << sv << (pushBack ? ", first code pushed back" : "") << ": error "
                            << fast.error.first << " against " << slow.error.first << ", run left "
                            << fast.repeatCount << " against " << slow.repeatCount << ", position "
                            << fast.position << " against " << slow.position;
                    }
                }
            }
        }
    }
    // The in-place reads take the plain form at all.
    const Outcome plain = loadFrom({L, CV_INT_1, 3, R, 0, 3, C, 'a', 'b', 'c'}, Load::Text, 2, true);
    EXPECT_EQ(plain.value, (std::vector<int>{'a', 'b', 'c'}));
    EXPECT_EQ(plain.error.first, -1);
}

// ---- Writing in place against writing item by item --------------------------

// A memory stream the storage stream does not take for one: everything it
// writes goes through the stream's own writes, item by item.
class ItemByItemOutput : public _eMemOutputStream {
public:
    using _eMemOutputStream::_eMemOutputStream;
    _eAnyBase* clone() const override { return new ItemByItemOutput(*this); }
    const std::type_info& typeId() const override { return typeid(ItemByItemOutput); }
};

// Integer items, counts and run heads go into a memory stream's buffer in one
// piece; the bytes must be those the item-by-item writes give.
TEST(InPlaceWrites, GiveWhatItemByItemWritingGives) {
    const int ints[] = {0,      1,      -1,     127,     -127,  128,        -128,       255,
                        32767,  -32767, 32768,  -32768,  65535, 0x7FFFFFFF, -0x7FFFFFFF, static_cast<int>(0x80000000u)};
    const auto write = [&](bool inPlace) {
        Memory m;
        _eHndl<_eOutputStream> out = m.output();
        if (!inPlace) out = _eHndl<_eOutputStream>(new ItemByItemOutput({m.cell, 0}));
        _eHndl<_eStoreStream> s(new _eStoreStream(nullptr, out));
        for (int v : ints) {
            s->writeInt(v);
            if (v >= 0) s->writeCount(v);
        }
        for (int n : {0, 1, 2, 255, 256, 0xFFFF}) {
            s->writeRepeatCount(CV_BYTE, n);
            s->repeatCount = 0;
        }
        storeValue(*s, runtimeString(mixed(70000)));
        storeValue(*s, someBytes(300));
        s->writeInt(5);
        return bytesOf(m.bytes());
    };
    const std::vector<int> fast = write(true);
    EXPECT_EQ(fast, write(false));
    EXPECT_GT(fast.size(), 70000u);
}

}  // namespace
