// Numbers as byte sequences, the composite byte-stream operations and the
// memory streams.
#include <gtest/gtest.h>

#include <vector>

#include "cpp/ByteStreams.hpp"

using namespace qzrt;

namespace {

std::vector<int> bytesOf(const _eBytes& b) {
    std::vector<int> v;
    for (int i = 0; i < b.size(); ++i) v.push_back(b.at(i));
    return v;
}

_eBytes make(std::vector<int> v) {
    _eBytes b;
    for (int x : v) b.append(static_cast<unsigned char>(x));
    return b;
}

}  // namespace

TEST(ByteSeq, FromIntWidths) {
    struct Case {
        int value, n;
        std::vector<int> bytes;
    } cases[] = {
        {1, 2, {0x00, 0x01}},
        {-2, 2, {0xFF, 0xFE}},
        {258, 1, {0x02}},
        {-1, 6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {300, 2, {0x01, 0x2C}},
        {300, 1, {0x2C}},
        {-2, 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {static_cast<int>(0x80000000u), 8, {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) EXPECT_EQ(bytesOf(_eByteSeqOps::fromInt(c.value, c.n)), c.bytes) << c.value;
    EXPECT_EQ(bytesOf(_eByteSeqOps::fromInt(0, 32)), std::vector<int>(32, 0));
}

TEST(ByteSeq, ToInt) {
    EXPECT_EQ(_eByteSeqOps::toInt(make({0xFF, 0xFE})), -2);
    EXPECT_EQ(_eByteSeqOps::toInt(make({0x80, 0x00})), -32768);
    EXPECT_EQ(_eByteSeqOps::toInt(make({0, 0, 0, 0, 0, 0, 1, 0})), 256);
    EXPECT_EQ(_eByteSeqOps::toInt(make({0xFF})), -1);
    EXPECT_EQ(_eByteSeqOps::toInt(make({0x00, 0x80})), 128);
}

TEST(ByteSeq, RealsAndSplicing) {
    const _eBytes one = _eByteSeqOps::fromReal(1.0);
    EXPECT_EQ(bytesOf(one), (std::vector<int>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(_eByteSeqOps::toReal(one), 1.0);
    unsigned char buf[33];
    for (int i = 0; i < 33; ++i) buf[i] = static_cast<unsigned char>(i * 7);
    const _eBytes b = _eByteSeqOps::fromBuffer(33, buf);
    ASSERT_EQ(b.size(), 33);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(b.at(i), buf[i]);
    const _eBytes s = make({1, 2, 3});
    EXPECT_EQ(bytesOf(_eByteSeqOps::insert(s, 0, make({9}))), (std::vector<int>{9, 1, 2, 3}));
    EXPECT_EQ(bytesOf(_eByteSeqOps::insert(s, 3, make({9}))), (std::vector<int>{1, 2, 3, 9}));
    EXPECT_EQ(bytesOf(_eByteSeqOps::insert(s, 1, make({8, 9}))), (std::vector<int>{1, 8, 9, 2, 3}));
}

TEST(Utf8, RoundTripAndMalformedInput) {
    for (std::uint32_t c : {0x41u, 0xE9u, 0x20ACu, 0x1F600u}) {
        const _eBytes b = _eUtf8Encoder::encode(static_cast<wchar_t>(c));
        _eUtf8Decoder d;
        int fed = 0;
        for (int i = 0; i < b.size() && !d.complete(); ++i, ++fed) d.feed(b.at(i));
        EXPECT_TRUE(d.complete());
        EXPECT_EQ(fed, b.size());
        EXPECT_EQ(static_cast<std::uint32_t>(d.result()), c);
    }
    // Every malformed start completes at once or at the first bad follower.
    _eUtf8Decoder d;
    d.feed(0xFF);
    EXPECT_TRUE(d.complete());
    EXPECT_EQ(static_cast<std::uint32_t>(d.result()), 0xFFFDu);
    d.reset();
    d.feed(0xE2);
    EXPECT_FALSE(d.complete());
    d.feed(0x41);
    EXPECT_TRUE(d.complete());
    EXPECT_EQ(static_cast<std::uint32_t>(d.result()), 0xFFFDu);
}

class MemStreams : public ::testing::Test {
protected:
    void SetUp() override { cell = _eByteCell::make(make({'X', 'Y', 'Z'})); }
    void TearDown() override { _eByteCell::release(cell); }
    _eByteCell* cell = nullptr;
};

TEST_F(MemStreams, ReadsAndTheStickyEndFlag) {
    _eHndl<_eMemInputStream> in(new _eMemInputStream({cell, 7}));
    int err = -1;
    _eBytes got;
    in->readBytes(got, 4, err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(got.size(), 0);
    EXPECT_EQ(in->buffer()->position(), 0);
    unsigned char b = 0;
    in->readByte(b, err);
    EXPECT_EQ(b, 'X');
    EXPECT_EQ(err, 1);  // still at the end until a write
    _eHndl<_eMemOutputStream> out(new _eMemOutputStream({cell, 7}));
    out->writeBytes(make({'A', 'B'}), err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(bytesOf(out->buffer()->data()), (std::vector<int>{'X', 'A', 'B', 'Y', 'Z'}));
    EXPECT_EQ(out->buffer()->position(), 3);
    in->readBytes(got, 2, err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(bytesOf(got), (std::vector<int>{'Y', 'Z'}));
    in->readByte(b, err);
    EXPECT_EQ(err, 1);
    in->close(err);
    EXPECT_EQ(err, 0);
    in->close(err);
    EXPECT_EQ(err, 0);
}

TEST_F(MemStreams, SharedPositionAfterAWrite) {
    _eByteCell* empty = _eByteCell::make();
    {
        _eHndl<_eMemOutputStream> out(new _eMemOutputStream({empty, 0}));
        _eHndl<_eMemInputStream> in(new _eMemInputStream({empty, 0}));
        int err = -1;
        out->writeInt(-1, 2, err);
        EXPECT_EQ(bytesOf(out->buffer()->data()), (std::vector<int>{0xFF, 0xFF}));
        EXPECT_EQ(out->buffer()->position(), 2);
        unsigned char b;
        in->readByte(b, err);
        EXPECT_EQ(err, 1);
        _eHndl<_eMemInputStream> twin(static_cast<_eMemInputStream*>(in->clone()));
        EXPECT_TRUE(twin->equals(in.get()));
        EXPECT_EQ(empty->refCount, 4);
    }
    EXPECT_EQ(empty->refCount, 1);
    _eByteCell::release(empty);
}

TEST_F(MemStreams, CompositeReads) {
    _eByteCell* c = _eByteCell::make(make({0xFF, 0x00, 0x80, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    _eHndl<_eMemInputStream> in(new _eMemInputStream({c, 0}));
    int err = -1, v = 0;
    in->readInt(v, 1, err);
    EXPECT_EQ(v, -1);
    in->readInt(v, 2, err);
    EXPECT_EQ(v, 128);
    in->readInt(v, 8, err);
    EXPECT_EQ(v, 0x05060708);
    double d = 0;
    in->readReal(d, err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(d, 1.0);
    in->readInt(v, 2, err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(v, 0x05060708);  // unchanged on failure
    in = nullptr;
    _eByteCell::release(c);
}
