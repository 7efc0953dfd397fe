// Numbers as byte sequences, the composite byte-stream operations, the
// memory streams and their heap cells, and the class records of the byte
// stream classes.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "class_record.hpp"
#include "storage/ByteStreams.hpp"
#include "support.hpp"
#include "text.hpp"

using namespace qzrt;

namespace {

// Widens the bytes to int, so that values compare as 0 to 255 and a failed expectation prints
// numbers.
std::vector<int> bytesOf(const _eBytes& b) {
    std::vector<int> v;
    for (int i = 0; i < b.size(); ++i) v.push_back(b.at(i));
    return v;
}

// Each value is cut to its low 8 bits, so callers should pass 0 to 255.
_eBytes make(std::vector<int> v) {
    _eBytes b;
    for (int x : v) b.append(static_cast<unsigned char>(x));
    return b;
}

}  // namespace

// Integers are stored most significant byte first in two's complement. A narrow width drops the
// high bytes: 300 is 0x012C, giving 01 2C in two bytes and 2C in one. A wide one repeats the sign,
// so -2 in eight bytes is seven FF and an FE.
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
    // The width may go far beyond the size of an int; the extra bytes are plain sign fill.
    EXPECT_EQ(bytesOf(_eByteSeqOps::fromInt(0, 32)), std::vector<int>(32, 0));
}

// The sign comes from the top bit of the first byte, whatever the length: 80 00 is -32768, but 00
// 80 is 128 because its leading byte is zero.
TEST(ByteSeq, ToInt) {
    EXPECT_EQ(_eByteSeqOps::toInt(make({0xFF, 0xFE})), -2);
    EXPECT_EQ(_eByteSeqOps::toInt(make({0x80, 0x00})), -32768);
    EXPECT_EQ(_eByteSeqOps::toInt(make({0, 0, 0, 0, 0, 0, 1, 0})), 256);
    EXPECT_EQ(_eByteSeqOps::toInt(make({0xFF})), -1);
    EXPECT_EQ(_eByteSeqOps::toInt(make({0x00, 0x80})), 128);
}

TEST(ByteSeq, RealsAndSplicing) {
    const _eBytes one = _eByteSeqOps::fromReal(1.0);
    // Reals are stored least significant byte first, the opposite of integers: 1.0 has the bits
    // 0x3FF0000000000000, so F0 3F comes last.
    EXPECT_EQ(bytesOf(one), (std::vector<int>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(_eByteSeqOps::toReal(one), 1.0);
    unsigned char buf[33];
    // The largest value is 32 * 7 = 224, so no entry wraps around in a byte.
    for (int i = 0; i < 33; ++i) buf[i] = static_cast<unsigned char>(i * 7);
    const _eBytes b = _eByteSeqOps::fromBuffer(33, buf);
    ASSERT_EQ(b.size(), 33);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(b.at(i), buf[i]);
    const _eBytes s = make({1, 2, 3});
    // The position counts the bytes kept in front of the insertion, from 0 up to the size, where
    // it appends. The result is a new sequence; `s` stays as it was for the next call.
    EXPECT_EQ(bytesOf(_eByteSeqOps::insert(s, 0, make({9}))), (std::vector<int>{9, 1, 2, 3}));
    EXPECT_EQ(bytesOf(_eByteSeqOps::insert(s, 3, make({9}))), (std::vector<int>{1, 2, 3, 9}));
    EXPECT_EQ(bytesOf(_eByteSeqOps::insert(s, 1, make({8, 9}))), (std::vector<int>{1, 8, 9, 2, 3}));
}

TEST(Utf8, RoundTripAndMalformedInput) {
    // One code point for each encoded length, from one to four bytes. The last one needs a wchar_t
    // wider than 16 bits to survive the cast.
    for (std::uint32_t c : {0x41u, 0xE9u, 0x20ACu, 0x1F600u}) {
        const _eBytes b = _eUtf8Encoder::encode(static_cast<wchar_t>(c));
        _eUtf8Decoder d;
        int fed = 0;
        // Stops as soon as the decoder is complete. Comparing `fed` with the size then catches a
        // decoder that finishes early, and complete() one that still wants more.
        for (int i = 0; i < b.size() && !d.complete(); ++i, ++fed) d.feed(b.at(i));
        EXPECT_TRUE(d.complete());
        EXPECT_EQ(fed, b.size());
        EXPECT_EQ(static_cast<std::uint32_t>(d.result()), c);
    }
    // Every malformed start completes at once or at the first bad follower.
    _eUtf8Decoder d;
    // FF cannot begin a UTF-8 sequence, so the replacement character U+FFFD is ready after this
    // single byte.
    d.feed(0xFF);
    EXPECT_TRUE(d.complete());
    EXPECT_EQ(static_cast<std::uint32_t>(d.result()), 0xFFFDu);
    d.reset();
    // E2 announces two more bytes, so the decoder waits; 0x41 is not a continuation byte and ends
    // the sequence as malformed.
    d.feed(0xE2);
    EXPECT_FALSE(d.complete());
    d.feed(0x41);
    EXPECT_TRUE(d.complete());
    EXPECT_EQ(static_cast<std::uint32_t>(d.result()), 0xFFFDu);
}

// The fixture owns one reference to `cell`, and every stream made on it adds its own. Handles
// local to a test are gone before TearDown() gives up the fixture's reference.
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
    // Asking for 4 bytes when 3 are left fails as a whole: nothing is delivered and the position
    // does not move.
    in->readBytes(got, 4, err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(got.size(), 0);
    EXPECT_EQ(in->buffer()->position(), 0);
    unsigned char b = 0;
    in->readByte(b, err);
    EXPECT_EQ(b, 'X');
    EXPECT_EQ(err, 1);  // still at the end until a write
    _eHndl<_eMemOutputStream> out(new _eMemOutputStream({cell, 7}));
    // Writing inserts at the shared position instead of overwriting. After X was read the position
    // is 1, so A and B go before Y and the position becomes 3. The write also clears the end flag,
    // letting the next read succeed.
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
    // Closing a second time is accepted and reports no error.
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
        // Both streams use the one position kept with the cell. The write left it at 2, behind the
        // last byte, so the reader finds nothing.
        in->readByte(b, err);
        EXPECT_EQ(err, 1);
        _eHndl<_eMemInputStream> twin(static_cast<_eMemInputStream*>(in->clone()));
        EXPECT_TRUE(twin->equals(in.get()));
        // The test's own reference plus those of `out`, `in` and `twin`: a clone shares the cell
        // and does not copy its bytes.
        EXPECT_EQ(empty->references, 4);
    }
    EXPECT_EQ(empty->references, 1);
    _eByteCell::release(empty);
}

TEST_F(MemStreams, CompositeReads) {
    // Laid out for the reads below: FF for one byte, 00 80 for two, 01 to 08 for eight, then the
    // eight bytes of 1.0.
    _eByteCell* c = _eByteCell::make(make({0xFF, 0x00, 0x80, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    _eHndl<_eMemInputStream> in(new _eMemInputStream({c, 0}));
    int err = -1, v = 0;
    in->readInt(v, 1, err);
    EXPECT_EQ(v, -1);
    in->readInt(v, 2, err);
    EXPECT_EQ(v, 128);
    in->readInt(v, 8, err);
    // Eight bytes do not fit an int, and the low four are kept.
    EXPECT_EQ(v, 0x05060708);
    double d = 0;
    in->readReal(d, err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(d, 1.0);
    in->readInt(v, 2, err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(v, 0x05060708);  // unchanged on failure
    in = nullptr;
    // Clearing `in` has already dropped the stream's reference, so this gives up the last one.
    _eByteCell::release(c);
}

namespace {

// Starts behind the list head, which is not itself an element. Only addresses are compared and
// `element` is never dereferenced, since the caller also asks about a cell it has just deleted.
bool inStreamHeap(const _eHeapElemBase* element) {
    for (const _eHeapElemBase* e = streamHeap()->next; e; e = e->next)
        if (e == element) return true;
    return false;
}

}  // namespace

TEST_F(MemStreams, CellsAreElementsOfTheStreamHeap) {
    _eByteCell* c = _eByteCell::make(make({1}));
    EXPECT_TRUE(inStreamHeap(c));
    EXPECT_TRUE(inStreamHeap(cell));
    EXPECT_EQ(c->references, 1);
    {
        _eHndl<_eMemOutputStream> out(new _eMemOutputStream({c, 0}));
        EXPECT_EQ(c->references, 2);
        int err = -1;
        out->close(err);
        EXPECT_EQ(err, 0);
        // close() returns the stream's reference right away, while `out` still exists. Its
        // destructor must not release again, or the count of 0 expected further down would not
        // hold.
        EXPECT_EQ(c->references, 1);
        EXPECT_EQ(out->cell(), nullptr);
    }
    // A retained cell outlives its last reference and stays in the heap.
    c->marked = 1;
    _eByteCell::release(c);
    EXPECT_EQ(c->references, 0);
    // Fatal, because the following lines read and delete the cell and need it to be still there.
    ASSERT_TRUE(inStreamHeap(c));
    EXPECT_EQ(c->value->size(), 1);
    // Deleting the cell also takes it out of the list; the check on `cell` shows that the other
    // elements remain reachable.
    delete c;
    EXPECT_FALSE(inStreamHeap(c));
    EXPECT_TRUE(inStreamHeap(cell));
}

TEST(ByteStreamClasses, RecordsOfTheByteStreamModule) {
    _eModuleRecord* const m = byteStreamModuleRecord();
    // The first number runs through the module's classes in order. The second is 1 for a class
    // without a base and otherwise one more than its base's: _InputStream 1, FileInputStreamBase
    // 2, _FileInputStream 3.
    const qztest::ClassRecordCase cases[] = {
        {_eByteData::classDescriptor(), L"_ByteData", m, 0, 1, nullptr},
        {_eInputStream::classDescriptor(), L"_InputStream", m, 1, 1, nullptr},
        {_eOutputStream::classDescriptor(), L"_OutputStream", m, 2, 1, nullptr},
        {_eFileInputStreamBase::classDescriptor(), L"FileInputStreamBase", m, 3, 2, _eInputStream::classDescriptor()},
        {_eFileInputStream::classDescriptor(), L"_FileInputStream", m, 4, 3, _eFileInputStreamBase::classDescriptor()},
        {_eStandardInputStream::classDescriptor(), L"_StandardInputStream", m, 5, 3,
         _eFileInputStreamBase::classDescriptor()},
        {_eFileOutputStreamBase::classDescriptor(), L"FileOutputStreamBase", m, 6, 2,
         _eOutputStream::classDescriptor()},
        {_eFileOutputStream::classDescriptor(), L"_FileOutputStream", m, 7, 3,
         _eFileOutputStreamBase::classDescriptor()},
        {_eStandardOutputStream::classDescriptor(), L"_StandardOutputStream", m, 8, 3,
         _eFileOutputStreamBase::classDescriptor()},
        {_eMemInputStream::classDescriptor(), L"_MemoryInputStream", m, 9, 2, _eInputStream::classDescriptor()},
        {_eMemOutputStream::classDescriptor(), L"_MemoryOutputStream", m, 10, 2, _eOutputStream::classDescriptor()},
    };
    for (const auto& c : cases) qztest::expectClassRecord(c);
    EXPECT_TRUE(_eByteData::staticTypeInfo()->equals(_eByteData::classDescriptor()->typeInfo.get()));
    EXPECT_TRUE(_eMemOutputStream::staticTypeInfo()->equals(_eMemOutputStream::classDescriptor()->typeInfo.get()));

    // The objects answer their own class's record.
    _eByteCell* cell = _eByteCell::make();
    _eHndl<Environment> env(new Environment(L"/tmp/prog"));
    // The file streams are built only to ask for their records; the test itself reads and writes
    // nothing through them.
    _eHndl<FileRef> file(new FileRef(stdin, false));
    const _eHndl<_eAnyBase> objects[] = {
        _eHndl<_eAnyBase>(new _eByteData()),
        _eHndl<_eAnyBase>(new _eFileInputStream(file, env)),
        _eHndl<_eAnyBase>(new _eStandardInputStream(file, env)),
        _eHndl<_eAnyBase>(new _eFileOutputStream(file, env)),
        _eHndl<_eAnyBase>(new _eStandardOutputStream(file, env)),
        _eHndl<_eAnyBase>(new _eMemInputStream({cell, 0})),
        _eHndl<_eAnyBase>(new _eMemOutputStream({cell, 0})),
    };
    // Must stay in the same order as `objects`, because the loop pairs the two arrays by index.
    const _eClassDescriptor* records[] = {
        _eByteData::classDescriptor(),        _eFileInputStream::classDescriptor(),
        _eStandardInputStream::classDescriptor(), _eFileOutputStream::classDescriptor(),
        _eStandardOutputStream::classDescriptor(), _eMemInputStream::classDescriptor(),
        _eMemOutputStream::classDescriptor(),
    };
    for (std::size_t i = 0; i < std::size(objects); ++i) EXPECT_EQ(objects[i]->typeDescriptor(), records[i]) << i;
    // Streams have no order of their own: the generic order goes by the class
    // records, here by the names just below "_InputStream".
    EXPECT_EQ(objects[1]->compare(objects[5].get()), _eRankLess);
    // FileInputStreamBase sorts before _MemoryInputStream, as 'F' (0x46) is below '_' (0x5F).
    // Swapping the operands has to swap the result.
    EXPECT_EQ(objects[5]->compare(objects[1].get()), _eRankGreater);
    EXPECT_EQ(objects[1]->compare(objects[1].get()), _eRankSame);
    // Drops only the test's own reference; the two memory streams keep theirs until `objects` is
    // destroyed at the end of the test.
    _eByteCell::release(cell);
}
