// Storing and loading a root object: the header, the results of a load, and
// hostile streams that must fail cleanly.
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "storage_fixture.hpp"

using namespace qztest;

namespace {

// A class declaration is the code 0x1A, a two-byte length with the high byte first, and the name
// in ASCII. Here that is 3 + 8 = 11 bytes, and the tests below count offsets from it.
const std::vector<int> kNodeDecl = cat({0x1A, 0x00, 0x08}, ascii("TestNode"));

// A whole stream: header, then the body bytes.
std::vector<int> stream(const std::vector<int>& body, int userVersion = 0) { return cat(headerBytes(userVersion), body); }

// An output stream that fails every write after the first `limit` bytes, or
// only its flush.
class FailingOutput : public _eOutputStream {
public:
    FailingOutput(int bytesAllowed, bool failFlush) : limit(bytesAllowed), flushFails(failFlush) {}
    // The copy takes over the limit and the count so far but shares `got`. A test can therefore
    // read what the clone wrote through the object it made itself.
    _eAnyBase* clone() const override { return new FailingOutput(*this); }
    const std::type_info& typeId() const override { return typeid(FailingOutput); }
    void close(int& err) override { err = 0; }
    void flush(int& err) override { err = flushFails ? FileError::flushError : 0; }
    void writeByte(unsigned char b, int& err) override {
        // The limit is checked before the byte is counted, so limit 5 accepts exactly five bytes
        // and refuses the sixth. A refused byte changes neither `written` nor `got`.
        if (written >= limit) {
            err = FileError::writeError;
            return;
        }
        ++written;
        got->push_back(b);
        err = 0;
    }
    int limit;
    bool flushFails;
    // Counted per copy, unlike `got`: after a clone, the two counts go on separately.
    int written = 0;
    // Shared with the clone the store stream makes of a shared output.
    std::shared_ptr<std::vector<int>> got = std::make_shared<std::vector<int>>();
};

}  // namespace

// Holds no state; each test builds its own streams and objects.
class Load : public ::testing::Test {};

TEST_F(Load, HeaderBytesAndRoundTrip) {
    _eHndl<Node> root(new Node);
    root->name = str(L"ab");
    root->value = 300;
    Memory mem;
    // The handle starts with an old error in it, so the check after the store shows that a
    // successful store empties it.
    _eHndl<SerialError> err(new SerialError(SerialErrorType::readError, str(L"old")));
    storeStorableToFile(*root, nullptr, mem.output(), 0, err);
    EXPECT_FALSE(err);
    const auto bytes = bytesOf(mem.bytes());
    // Must stop the test when the output is shorter than the header, because the next line takes
    // an iterator 46 bytes in.
    ASSERT_GE(bytes.size(), 46u);
    EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.begin() + 46), headerBytes(0));
    // The body begins with the root's class declaration and CV_HNDL 6.
    EXPECT_EQ(std::vector<int>(bytes.begin() + 46, bytes.begin() + 46 + 14), cat(kNodeDecl, {0x05, 0x10, 0x06}));
    // The code 0x04 closes an object. As the root is the outermost object, its closing code is the
    // last byte of the stream.
    EXPECT_EQ(bytes.back(), 0x04);

    _eHndl<_eAnyBase> back = loadStorableFromFile(nullptr, mem.input(), 0, 0);
    ASSERT_TRUE(back);
    // The exact type must be known before the static_cast below, which checks nothing itself.
    ASSERT_EQ(back->typeId(), typeid(Node));
    const Node& n = static_cast<const Node&>(*back);
    EXPECT_EQ(text(n.name), L"ab");
    EXPECT_EQ(n.value, 300);
}

TEST_F(Load, HeaderRead) {
    Memory mem(bytesFrom(cat(headerBytes(0xFFFF), {})));
    _eHndl<_eStreamHeader> h(new _eStreamHeader());
    // Starts at a value other than 0, so that the 0 expected below must have been set by the read.
    int err = -1;
    auto in = mem.input();
    h->read(*in, err);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(h->isValid());
    // The version word is signed: the bytes 0xFF 0xFF come back as -1, not 65535.
    EXPECT_EQ(h->userVersion, -1);
    EXPECT_EQ(h->reservedWords.size(), 4);
    _eHndl<_eStreamHeader> h2(new _eStreamHeader());
    // A second call to input() starts again at the first byte, so both headers are read from the
    // same bytes and must be equal.
    auto in2 = mem.input();
    h2->read(*in2, err);
    EXPECT_TRUE(h->equals(h2.get()));
    EXPECT_FALSE(h->equals(_eStreamHeader::sharedDefault().get()));
    // A word whose read failed is not kept.
    auto cut = headerBytes();
    // Removes the last 6 of the 46 bytes. That cuts into the last of the four reserved words only,
    // so three are kept, and a header with three words counts as invalid.
    cut.resize(40);
    Memory m3(bytesFrom(cut));
    _eHndl<_eStreamHeader> h3(new _eStreamHeader());
    auto in3 = m3.input();
    h3->read(*in3, err);
    EXPECT_NE(err, 0);
    EXPECT_EQ(h3->reservedWords.size(), 3);
    EXPECT_FALSE(h3->isValid());
}

TEST_F(Load, Results) {
    // The body 0x03 is a null root, which on its own gives the null-handle error in the table. A
    // header error for these bytes thus shows that the header is judged before the body.
    auto changed = stream({0x03});
    // Flips a single bit inside the signature and leaves its length as it was.
    changed[5] ^= 0x01;
    auto sig7 = stream({0x03});
    // Byte 1 is the low byte of the signature length, so the header now announces a signature of 7
    // bytes. That can still be read, and is refused as invalid rather than unreadable.
    sig7[1] = 0x07;
    auto sys3 = stream({0x03});
    // Byte 11 is the low byte of the system version; 3 is newer than the reader accepts.
    sys3[11] = 3;
    // A complete Node: type index 6, an empty name (0x0B with count 0), value 0, two null handles
    // and the closing 0x04. It has to be whole, because this stream is expected to load.
    auto sys1 = stream(cat(kNodeDecl, {0x05, 0x10, 0x06, 0x0B, 0x0F, 0x0F, 0x03, 0x03, 0x04}));
    sys1[11] = 1;
    const std::vector<int> kHeader = headerBytes();
    auto negLen = stream({});
    // Sets the top bit of the length's high byte, which makes the signed length negative. Unlike
    // length 7, this already counts as a failure to read the header.
    negLen[0] = 0x80;
    // One stream and the exact error it must give. Codes used in the bodies: 0x0F is the int 0,
    // and 0x10, 0x11 and 0x12 start ints of one, two and four bytes. 0x02 starts a run of
    // equal-typed items with a two-byte count, so 0x02 0x00 0x05 announces five items. A run count
    // of 0 or 1 is refused, while the count 0x7FFFFFFF is accepted and fails only when the input
    // ends. Declared types are numbered from 6, which is why index 6 without a declaration is out
    // of range.
    struct Case {
        const char* what;
        std::vector<int> bytes;
        SerialErrorType::_eEnum kind;
        const wchar_t* text;
    } cases[] = {
        {"empty", {}, SerialErrorType::streamError, L"Failed to read stream header!"},
        {"ten bytes", std::vector<int>(kHeader.begin(), kHeader.begin() + 10), SerialErrorType::streamError,
         L"Failed to read stream header!"},
        {"negative signature length", negLen, SerialErrorType::streamError, L"Failed to read stream header!"},
        {"changed signature byte", changed, SerialErrorType::streamError, L"Stream header invalid!"},
        {"signature length 7", sig7, SerialErrorType::streamError, L"Stream header invalid!"},
        {"user version 1", stream({0x03}, 1), SerialErrorType::userVersionError, L"User stream version out of range!"},
        {"system version 3", sys3, SerialErrorType::systemVersionError,
         L"System version of stream newer than current system version!"},
        {"truncated body", stream({}), SerialErrorType::readError, L"reading CV code from storage-stream"},
        {"null root", stream({0x03}), SerialErrorType::internalError,
         L"Unexpected NULL handle found in storage stream!"},
        {"unknown class", stream(cat({0x1A, 0x00, 0x05}, ascii("Nope!"))), SerialErrorType::missingType, L"Nope!"},
        {"code 30", stream({0x1E}), SerialErrorType::unspecifiedError, L"reading CV code from storage-stream"},
        {"code 0x80", stream({0x80}), SerialErrorType::unspecifiedError, L"reading CV code from storage-stream"},
        {"int where a handle is expected", stream({0x0F}), SerialErrorType::internalError,
         L"Unexpected CV code (CV_INT_0) found while reading complex-item!"},
        {"back-reference to nothing", stream({0x06, 0x0F}), SerialErrorType::corruptStream,
         L"handle-type index out of range"},
        {"type index out of range", stream({0x05, 0x10, 0x06}), SerialErrorType::corruptStream,
         L"complete-type index out of range"},
        {"class not constructible", stream({0x05, 0x10, 0x05}), SerialErrorType::missingInstantiation,
         L"no object factory for basic type 5"},
        {"class of a module without a factory", stream(cat(cat({0x1A, 0x00, 0x08}, ascii("TypeInfo")), {0x05, 0x10, 0x06})),
         SerialErrorType::missingInstantiation, L"no object factory for class index 0"},
        {"extra data", stream(cat(cat({0x1A, 0x00, 0x09}, ascii("TestShort")), {0x05, 0x10, 0x06, 0x10, 0x01, 0x10, 0x02, 0x04})),
         SerialErrorType::internalError, L"Extra data found in storage stream!"},
        {"truncated field", stream(cat(kNodeDecl, {0x05, 0x10, 0x06, 0x0B, 0x10, 0x05, 0x02, 0x00, 0x05})),
         SerialErrorType::readError, L"reading CV repeat-code from storage-stream"},
        {"run count 1", stream(cat(kNodeDecl, {0x05, 0x10, 0x06, 0x0B, 0x10, 0x02, 0x02, 0x00, 0x01, 0x15, 'a', 'b'})),
         SerialErrorType::corruptStream, L"invalid repeated-item count"},
        {"run count 0", stream(cat(kNodeDecl, {0x05, 0x10, 0x06, 0x0B, 0x10, 0x02, 0x02, 0x00, 0x00, 0x15, 'a', 'b'})),
         SerialErrorType::corruptStream, L"invalid repeated-item count"},
        {"negative count", stream(cat(kNodeDecl, {0x05, 0x10, 0x06, 0x0B, 0x10, 0xFF})), SerialErrorType::corruptStream,
         L"invalid collection count"},
        {"huge count", stream(cat(kNodeDecl, {0x05, 0x10, 0x06, 0x0B, 0x12, 0x7F, 0xFF, 0xFF, 0xFF, 0x15, 'a'})),
         SerialErrorType::readError, L"reading CV code from storage-stream"},
        {"bool 2", stream(cat(kNodeDecl, {0x05, 0x10, 0x06, 0x0B, 0x0F, 0x16, 0x02})), SerialErrorType::unexpectedType,
         L"expected int"},
        {"negative system-string length", stream({0x1A, 0xFF, 0xFF}), SerialErrorType::corruptStream,
         L"invalid string length"},
        {"instance of no class", stream({0x1C, 0x0F}), SerialErrorType::corruptStream, L"invalid template type index"},
        {"instance missing", stream({0x1B, 0x00, 0x03, 's', 'e', 't', 0x10, 0x01, 0x1C, 0x0F, 0x10, 0x02, 0x16, 0x00,
                                     0x16, 0x00, 0x0A, 0x10, 0x06, 0x0B, 0x0F}),
         SerialErrorType::internalError, L"Unexpected CV code (CV_UNION) found while reading complex-item!"},
    };
    for (const auto& c : cases) {
        // The handle has to outlive `e`, which is a plain pointer to the error object inside it.
        const _eHndl<_eAnyBase> r = loadBytes(c.bytes);
        const SerialError* e = asError(r);
        // A stream that loads after all gives no error object, so the test must stop before
        // reading its kind.
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_EQ(e->kind, c.kind) << c.what;
        EXPECT_EQ(text(e->text), c.text) << c.what;
    }
    // A stream of system version 1 loads; so does one with bytes after the root.
    for (const auto& ok : {sys1, stream(cat(kNodeDecl, {0x05, 0x10, 0x06, 0x0B, 0x0F, 0x0F, 0x03, 0x03, 0x04, 0x99}))}) {
        // The byte 0x99 follows the root's closing 0x04, so it is not part of the object and does
        // no harm. The "extra data" case differs in having a second int before that 0x04.
        const _eHndl<_eAnyBase> r = loadBytes(ok);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->typeId(), typeid(Node));
    }
}

TEST_F(Load, NestingTooDeepIsACorruptStream) {
    // Node a-field -> Node -> ... far deeper than any real project.
    std::vector<int> body = kNodeDecl;
    // Each round opens a Node with an empty name and value 0 and then stops where field `a` is
    // due, so the next round becomes its child. No object is ever closed: without a depth limit
    // the best outcome would be a read error at the end of the input.
    for (int i = 0; i < 5000; ++i) body.insert(body.end(), {0x05, 0x10, 0x06, 0x0B, 0x0F, 0x0F});
    _eHndl<_eAnyBase> r = loadBytes(stream(body));
    const SerialError* e = asError(r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, SerialErrorType::corruptStream);
    EXPECT_EQ(text(e->text), L"storage stream nested too deeply");
    // Unions inside unions, and declarations nested in declarations, too.
    std::vector<int> unions;
    // The code 0x1C must be followed by a type index; here the next byte is always another 0x1C
    // until the input ends.
    unions.assign(5000, 0x1C);
    r = loadBytes(stream(unions));
    // Assigning to `r` let go of the previous error, so the pointer has to be fetched again.
    e = asError(r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, SerialErrorType::corruptStream);
}

TEST_F(Load, TypesBuiltOnTypesAreBounded) {
    // seq of seq of ... and pair<T,T> of pair<T,T> of ...: each declaration
    // names the type declared just before it.
    for (const auto& generic : {std::vector<int>{0x1B, 0x00, 0x03, 's', 'e', 't', 0x10, 0x01},
                                std::vector<int>{0x1B, 0x00, 0x04, 'p', 'a', 'i', 'r', 0x10, 0x02, 0x0F}}) {
        // The two declarations are told apart by length: the one for "set" has 8 bytes, the one
        // for "pair" has 10, with one letter more and a separator item at the end.
        const bool pair = generic.size() == 10;
        std::vector<int> body = generic;
        for (int k = 0; k < 5000; ++k) {
            // The first instance takes int, index 0. It becomes type 6 itself, so round 1 names 6,
            // round 2 names 7 and round k names 5 + k.
            const int index = k == 0 ? 0 : 5 + k;  // int first, then the type before
            // Uses the shortest int form for the index. One byte is signed and ends at 127, so
            // index 128 becomes 0x11 0x00 0x80, and the last index, 5004, becomes 0x11 0x13 0x8C.
            std::vector<int> arg = index == 0 ? std::vector<int>{0x0F} : index <= 127 ? std::vector<int>{0x10, index}
                                                                                       : std::vector<int>{0x11, index >> 8, index & 0xFF};
            body.insert(body.end(), {0x1C, 0x0F});
            // A pair names the previous type twice. Walking such a type without a bound would
            // double the work with every level, so this form grows much faster than the set.
            for (int a = 0; a < (pair ? 2 : 1); ++a) {
                body.insert(body.end(), arg.begin(), arg.end());
                // Two stored false values follow each type argument.
                body.insert(body.end(), {0x16, 0x00, 0x16, 0x00});
            }
        }
        // A null root ends the stream. Had all declarations been accepted, the result would be the
        // null-handle error instead of the one expected.
        body.push_back(0x03);
        const _eHndl<_eAnyBase> r = loadBytes(stream(body));
        const SerialError* e = asError(r);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind, SerialErrorType::corruptStream);
        EXPECT_EQ(text(e->text), L"type nested too deeply");
    }
}

TEST_F(Load, WriteFailures) {
    _eHndl<Node> root(new Node);
    root->name = str(L"abc");
    struct Case {
        // Number of bytes accepted before the output fails. Each value stops the store inside
        // another kind of item: 46 is just after the header, so the first code of the body fails.
        // At 46 + 16 the code 0x10 of the name's count is out but its value is not.
        int limit;
        bool flushFails;
        const wchar_t* text;
    } cases[] = {
        {5, false, L"writing header to storage-stream"},
        {46, false, L"writing CV code to storage-stream"},
        {46 + 16, false, L"writing int to storage-stream"},
        {46 + 18, false, L"writing repeated-item count to storage-stream"},
        {46 + 21, false, L"writing char to storage-stream"},
        {1000, true, L"flushing storage-stream"},
    };
    for (const auto& c : cases) {
        _eHndl<FailingOutput> out(new FailingOutput(c.limit, c.flushFails));
        // Starts empty, so an error found after the store can only come from this round.
        _eHndl<SerialError> err;
        storeStorableToFile(*root, nullptr, out, 0, err);
        ASSERT_TRUE(err) << c.limit;
        EXPECT_EQ(err->kind, SerialErrorType::writeError);
        EXPECT_EQ(text(err->text), c.text) << c.limit;
        // The output holds the bytes written before the failure.
        EXPECT_EQ(static_cast<int>(out->got->size()), c.limit < 1000 ? c.limit : 46 + 28);
    }
}

TEST_F(Load, FileAndMemoryStreamsGiveTheSameBytes) {
    _eHndl<Node> root(new Node);
    root->name = str(L"caf\u00E9 \u20AC");
    // Lies below the two-byte range, which ends at -32768, so the four-byte int form is used.
    root->value = -40000;
    _eHndl<Node> child(new Node);
    child->value = 1;
    root->a = child;
    // The same object in both fields, so that the loaded copy can be tested for sharing as well as
    // for values.
    root->b = child;

    Memory mem;
    _eHndl<SerialError> err;
    storeStorableToFile(*root, nullptr, mem.output(), 0, err);
    ASSERT_FALSE(err);

    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X
    // characters.
    char path[] = "/tmp/qz_storage_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the name is needed from here on; the file is opened again through FileRef.
    close(fd);
    std::wstring wpath;
    // Widening one char at a time is enough because the path is plain ASCII.
    for (const char* p = path; *p; ++p) wpath += static_cast<wchar_t>(*p);
    _eHndl<Environment> env(new Environment(L"/tmp/prog"));
    FileError::_eEnum ferr;
    {
        _eHndl<FileRef> f = FileRef::open(*env, str(wpath.c_str()), FileRef::modeCreate(), ferr);
        ASSERT_TRUE(f);
        storeStorableToFile(*root, env, _eHndl<_eOutputStream>(new _eFileOutputStream(f, env)), 0, err);
        EXPECT_FALSE(err);
        // The file must be closed before it is opened for reading, so that no bytes are still held
        // in a buffer.
        FileRef::close(*env, *f, ferr);
        EXPECT_EQ(ferr, FileError::success);
    }
    _eBytes fileBytes;
    {
        _eHndl<FileRef> f = FileRef::open(*env, str(wpath.c_str()), FileRef::modeRead(), ferr);
        ASSERT_TRUE(f);
        // The 100000 is an upper bound far above the size of this small stream, so the whole file
        // is compared.
        FileRef::readBytes(*env, *f, fileBytes, 100000, ferr);
        FileRef::close(*env, *f, ferr);
    }
    EXPECT_EQ(bytesOf(fileBytes), bytesOf(mem.bytes()));
    {
        _eHndl<FileRef> f = FileRef::open(*env, str(wpath.c_str()), FileRef::modeRead(), ferr);
        ASSERT_TRUE(f);
        _eHndl<_eAnyBase> back =
            loadStorableFromFile(env, _eHndl<_eInputStream>(new _eFileInputStream(f, env)), 0, 0);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->typeId(), typeid(Node));
        const Node& n = static_cast<const Node&>(*back);
        EXPECT_EQ(text(n.name), L"caf\u00E9 \u20AC");
        EXPECT_EQ(n.value, -40000);
        // Compares addresses: the child must come back as one object, not as two equal ones.
        EXPECT_EQ(n.a.get(), n.b.get());
        FileRef::close(*env, *f, ferr);
    }
    std::remove(path);
}

TEST_F(Load, SerialErrorEquality) {
    _eHndl<SerialError> a(new SerialError(SerialErrorType::readError, str(L"x")));
    // A separate object with the same content, so equality cannot rest on the address.
    _eHndl<SerialError> b(new SerialError(SerialErrorType::readError, str(L"x")));
    _eHndl<SerialError> c(new SerialError(SerialErrorType::writeError, str(L"x")));
    _eHndl<SerialError> d(new SerialError(SerialErrorType::readError, str(L"y")));
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_FALSE(a->equals(c.get()));
    EXPECT_FALSE(a->equals(d.get()));
    _eHndl<_eAnyBase> copy(a->clone());
    EXPECT_TRUE(copy->equals(a.get()));
    // The kind table.
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const SerialErrorType::_eEnum types[] = {
        SerialErrorType::writeError,      SerialErrorType::internalError,  SerialErrorType::readError,
        SerialErrorType::missingInstantiation, SerialErrorType::missingHeap, SerialErrorType::missingType,
        SerialErrorType::unexpectedType,  SerialErrorType::unspecifiedError, SerialErrorType::corruptStream,
        SerialErrorType::unspecifiedError};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(serialErrorTypeOfKind(kinds[i]), types[i]) << i;
    // Stream exceptions compare by message and kind.
    _aStreamException x(str(L"m"), 2), y(str(L"m"), 2), z(str(L"m"), 3);
    EXPECT_TRUE(x.equals(&y));
    EXPECT_FALSE(x.equals(&z));
}
