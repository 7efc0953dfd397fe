// Byte sequences as numbers, the UTF-8 coder, and the byte streams over files
// and memory.
#include "storage/ByteStreams.hpp"

#include <cstring>
#include "cpp/Encoding.hpp"

namespace qzrt {

// ---------------------------------------------------------------------------
// Numbers as byte sequences.

_eBytes _eByteSeqOps::fromInt(int value, int n) {
    // Widths up to 16 are built in the stack buffer; only larger ones allocate. A width below 1 is
    // rejected, since toInt needs at least one byte to take the sign from.
    QZRT_COLLECTION_CHECK(n >= 1);
    unsigned char small[16];
    unsigned char* buf = small;
    std::vector<unsigned char> large;
    if (n > 16) {
        large.resize(static_cast<std::size_t>(n));
        buf = large.data();
    }
    intBytes(value, n, buf);
    return _eBytes(n, buf);
}

// Writes the value big-endian in two's complement, filling exactly n bytes of buf. 258 in 2 bytes
// is 01 02. Below four bytes only the low bytes are kept: 70000 (0x11170) in 2 bytes is 11 70,
// which reads back as 4464.
void _eByteSeqOps::intBytes(int value, int n, unsigned char* buf) {
    int start = 0;
    // The value has four bytes of its own, so the n - 4 bytes before them carry only the sign. For
    // -2 with n = 6, two FF bytes are filled here and the loop adds FF FF FF FE.
    if (n >= 5) {
        const unsigned char fill = value < 0 ? 0xFF : 0x00;
        std::memset(buf, fill, static_cast<std::size_t>(n - 4));
        start = n - 4;
    }
    std::uint32_t v = static_cast<std::uint32_t>(value);
    for (int i = n - 1; i >= start; --i) {
        buf[i] = static_cast<unsigned char>(v & 0xFFu);
        // Arithmetic shift of the signed value, done on the unsigned pattern.
        v = (v >> 8) | (v & 0x80000000u ? 0xFF000000u : 0u);
    }
}

// The inverse of intBytes. The first byte is sign-extended and the rest are shifted in below it:
// FF FE starts as 0xFFFFFFFF and becomes 0xFFFFFFFE, which is -2. The first byte is read without a
// test, so n must be at least 1. With more than four bytes the leading ones are shifted out and
// the last four decide the result.
int _eByteSeqOps::intOf(const unsigned char* bytes, int n) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(bytes[0])));
    for (int i = 1; i < n; ++i) v = (v << 8) | bytes[i];
    return static_cast<int>(v);
}

// Same reading as intOf, but through the sequence's own element access; an empty sequence fails
// the check.
int _eByteSeqOps::toInt(const _eBytes& bytes) {
    const int n = bytes.size();
    QZRT_COLLECTION_CHECK(n >= 1);
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(bytes.at(0))));
    for (int i = 1; i < n; ++i) v = (v << 8) | bytes.at(i);
    return static_cast<int>(v);
}

// Reals go out low byte first, the opposite of the integers above: 1.0 (0x3FF0000000000000)
// becomes 00 00 00 00 00 00 F0 3F. The bit pattern is copied, not converted, so negative zero and
// NaN patterns survive. toReal and the memory streams' readReal and writeReal depend on this same
// order.
_eBytes _eByteSeqOps::fromReal(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(bits >> (8 * i));
    return make8(_eBytes(), b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
}

double _eByteSeqOps::toReal(const _eBytes& bytes) {
    // Longer sequences are accepted; only the first eight bytes are used.
    QZRT_COLLECTION_CHECK(bytes.size() >= 8);
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes.at(i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

_eBytes _eByteSeqOps::fromBuffer(int n, const unsigned char* data) {
    QZRT_COLLECTION_CHECK(n >= 0);
    return _eBytes(n, data);
}

_eBytes _eByteSeqOps::make8(const _eBytes& s, unsigned char b1, unsigned char b2, unsigned char b3,
                            unsigned char b4, unsigned char b5, unsigned char b6, unsigned char b7,
                            unsigned char b8) {
    return _eBytes::append8(s, b1, b2, b3, b4, b5, b6, b7, b8);
}

_eBytes _eByteSeqOps::concat(const _eBytes& a, const _eBytes& b) {
    // With one side empty the other is returned as it is; otherwise the append works on a copy, so
    // neither argument changes.
    if (b.size() == 0) return a;
    if (a.size() == 0) return b;
    _eBytes r(a);
    r.appendSeq(b);
    return r;
}

_eBytes _eByteSeqOps::insert(const _eBytes& s, int index, const _eBytes& t) {
    // An index equal to the size is valid and appends; index 0 puts t in front. With index 2 in a
    // five-byte sequence the result is two bytes of s, then t, then the last three of s.
    QZRT_COLLECTION_CHECK(index >= 0 && index <= s.size());
    return concat(concat(s.take(index), t), s.drop(index));
}

// The sequence is stored in separate runs, so each is copied in turn while out moves on behind it.
// The caller must provide room for bytes.size() bytes; nothing here checks it.
void _eByteSeqOps::copyOut(const _eBytes& bytes, unsigned char* out) {
    detail::forEachLeaf(bytes.rootNode(), [&](const unsigned char* run, std::int32_t n) {
        std::memcpy(out, run, static_cast<std::size_t>(n));
        out += n;
    });
}

// ---------------------------------------------------------------------------
// UTF-8.

bool _eUtf8Encoder::encodable(std::uint32_t c) { return c <= 0x10FFFFu && (c < 0xD800u || c > 0xDFFFu); }

// The runtime's UTF-8 encoder for the characters UTF-8 has.  A surrogate
// (such as the characters by which the OS library keeps a byte of a name that
// is not text) or a code above U+10FFFF has no form: nothing is written for
// it, and the streams fail the write, since any stand-in would read back as
// another text.
int _eUtf8Encoder::encode(std::uint32_t c, unsigned char out[4]) {
    if (!encodable(c)) return 0;
    return _n_UTF8_Encoder::encodeInto(static_cast<int>(c), out);
}

// A character without a UTF-8 form gives an empty sequence, so callers that must report it have to
// test encodable first.
_eBytes _eUtf8Encoder::encode(wchar_t ch) {
    unsigned char buf[4];
    const int n = encode(static_cast<std::uint32_t>(ch), buf);
    return _eBytes(n, buf);
}

// Takes one byte of a character at a time. The lead byte sets how many continuation bytes are
// still needed, and each of those adds six bits. For E2 82 AC the value goes from 2 to 0x82 to
// 0x20AC, and done is set with the third byte. Malformed input also ends in done, with U+FFFD as
// the value, so a caller's loop always finishes once enough bytes come.
void _eUtf8Decoder::feed(unsigned char byte) {
    // A finished decoder starts over by itself, so the next character's first byte can be fed
    // straight after the last one.
    if (done) reset();
    if (need == 0) {
        if (byte < 0x80u) {
            value = byte;
            done = true;
        } else if ((byte & 0xE0u) == 0xC0u) {
            value = byte & 0x1Fu;
            need = 1;
        } else if ((byte & 0xF0u) == 0xE0u) {
            value = byte & 0x0Fu;
            need = 2;
        } else if ((byte & 0xF8u) == 0xF0u) {
            value = byte & 0x07u;
            need = 3;
        } else {
            value = 0xFFFDu;  // a stray continuation byte or an invalid lead
            done = true;
        }
        // Keeps the number of continuation bytes the lead announced; need counts down to 0, and
        // the overlong test below still has to know the original length.
        pending = need;
        return;
    }
    if ((byte & 0xC0u) != 0x80u) {
        value = 0xFFFDu;  // the sequence broke off; the byte is lost with it
        need = 0;
        done = true;
        return;
    }
    value = (value << 6) | (byte & 0x3Fu);
    if (--need == 0) {
        // Each length has a smallest code it may carry. C0 AF would decode to 0x2F, which fits in
        // one byte, and so becomes U+FFFD. The same happens to ED A0 80, which decodes to the
        // surrogate 0xD800.
        const bool overlong = (pending == 1 && value < 0x80u) || (pending == 2 && value < 0x800u) ||
                              (pending == 3 && value < 0x10000u);
        if (overlong || value > 0x10FFFFu || (value >= 0xD800u && value <= 0xDFFFu)) value = 0xFFFDu;
        done = true;
    }
}

// ---------------------------------------------------------------------------
// Composite operations.

void _eInputStream::readBytes(_eBytes& bytes, int n, int& err) {
    // The lock is held over the whole run so that no other locked operation on this stream takes
    // bytes from its middle. The readByte versions in this file lock the same stream again, so the
    // lock has to be re-entrant.
    _eLockGuard guard(this);
    err = 0;
    bytes = _eBytes();
    for (int i = 0; i < n; ++i) {
        unsigned char b = 0;
        readByte(b, err);
        // The bytes read before the error stay in the result, and the stream has moved past them.
        if (err != 0) return;
        bytes.append(b);
    }
}

void _eInputStream::readInt(int& value, int n, int& err) {
    _eLockGuard guard(this);
    // A width below 1 is refused before anything is read, so neither the stream nor value changes.
    if (n < 1) {
        err = FileError::otherError;
        return;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        unsigned char b = 0;
        readByte(b, err);
        if (err != 0) return;
        // The first byte brings the sign and the later ones are shifted in, as in intOf. The value
        // is assigned only after all n bytes have arrived; on an error the bytes already read are
        // consumed, though.
        v = i == 0 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(b)))
                   : (v << 8) | b;
    }
    value = static_cast<int>(v);
}

void _eInputStream::readChar(wchar_t& ch, _eUtf8Decoder& decoder, int& err) {
    _eLockGuard guard(this);
    err = 0;
    // Drops whatever an earlier, interrupted read left in the decoder, so that its bits cannot mix
    // into this character.
    decoder.reset();
    while (!decoder.complete() && err == 0) {
        unsigned char b = 0;
        readByte(b, err);
        // A malformed sequence is not an error here: the decoder completes with U+FFFD and err
        // stays 0. Only a failing readByte sets err.
        if (err == 0) decoder.feed(b);
    }
    ch = decoder.result();
}

int _eInputStream::readChars(wchar_t* chars, int n, _eUtf8Decoder& decoder, int& err) {
    _eLockGuard guard(this);
    err = 0;
    int done = 0;
    while (done < n) {
        readChar(chars[done], decoder, err);
        if (err != 0) break;
        ++done;
    }
    // Counts only the characters read without error. The failing readChar has also assigned its
    // own element, so chars[done] must not be used after an error.
    return done;
}

void _eInputStream::readReal(double& value, int& err) {
    _eLockGuard guard(this);
    _eBytes bytes;
    readBytes(bytes, 8, err);
    // On an error the caller's value is left as it was.
    if (err == 0) value = _eByteSeqOps::toReal(bytes);
}

void _eOutputStream::writeBytes(const _eBytes& bytes, int& err) {
    _eLockGuard guard(this);
    err = 0;
    const int n = bytes.size();
    // Stops at the first byte that fails; the bytes before it stay written.
    for (int i = 0; i < n && err == 0; ++i) writeByte(bytes.at(i), err);
}

void _eOutputStream::writeInt(int value, int n, int& err) {
    _eLockGuard guard(this);
    // Tested here so that a bad width comes back as an error code instead of failing the
    // collection check in fromInt.
    if (n < 1) {
        err = FileError::otherError;
        return;
    }
    writeBytes(_eByteSeqOps::fromInt(value, n), err);
}

void _eOutputStream::writeChar(wchar_t ch, _eUtf8Encoder&, int& err) {
    _eLockGuard guard(this);
    // The sequence encoder returns no bytes for such a character, and writing no bytes would count
    // as success, so the failure has to be found before encoding.
    if (!_eUtf8Encoder::encodable(static_cast<std::uint32_t>(ch))) {
        err = FileError::otherError;
        return;
    }
    writeBytes(_eUtf8Encoder::encode(ch), err);
}

void _eOutputStream::writeChars(const wchar_t* chars, int n, _eUtf8Encoder& encoder, int& err) {
    _eLockGuard guard(this);
    err = 0;
    for (int i = 0; i < n && err == 0; ++i) writeChar(chars[i], encoder, err);
}

void _eOutputStream::writeReal(double value, int& err) {
    _eLockGuard guard(this);
    writeBytes(_eByteSeqOps::fromReal(value), err);
}

// ---------------------------------------------------------------------------
// File streams.

namespace {

// Two distinct references are the same file only when they hold the same non-null C stream; two
// references with null streams are not equal.
bool sameFile(const _eHndl<FileRef>& a, const _eHndl<FileRef>& b) {
    if (a.get() == b.get()) return true;
    if (!a || !b) return false;
    return a->handle.file != nullptr && a->handle.file == b->handle.file;
}

// The contents are not compared: two environments always match, and only having one against having
// none makes a difference.
bool sameEnvironment(const _eHndl<Environment>& a, const _eHndl<Environment>& b) {
    return a.get() == b.get() || (a && b);
}

// Runs one operation of a file stream on its file: under the stream's lock,
// with the stream's own copy of the environment; without a file or an
// environment the error is otherError.
template <class Op>
void onFile(_eAnyBase* stream, const _eHndl<FileRef>& fileRef, _eHndl<Environment>& environment, int& err, Op op) {
    _eLockGuard guard(stream);
    if (!fileRef || !environment) {
        err = FileError::otherError;
        return;
    }
    // The operation gets a modifiable Environment, so a shared one is separated first and other
    // holders do not see the changes. The FileRef is deliberately passed on as it is: streams over
    // the same FileRef work on one file.
    environment.makeUnique();
    // Nothing is preset here, so each op passed in must set e on every path.
    FileError::_eEnum e;
    op(*environment, *fileRef, e);
    err = e;
}

}  // namespace

bool _eFileInputStreamBase::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    // The exact dynamic type must match, which also makes the cast below valid.
    if (!other || other->typeId() != typeId()) return false;
    const auto* o = static_cast<const _eFileInputStreamBase*>(other);
    return sameFile(fileRef, o->fileRef) && sameEnvironment(environment, o->environment);
}

void _eFileInputStreamBase::close(int& err) {
    // Closes the file behind the shared FileRef. The stream keeps its reference, so other streams
    // over the same FileRef are affected as well.
    onFile(this, fileRef, environment, err,
           [&](Environment& env, FileRef& file, FileError::_eEnum& e) { FileRef::close(env, file, e); });
}

void _eFileInputStreamBase::readByte(unsigned char& byte, int& err) {
    onFile(this, fileRef, environment, err,
           [&](Environment& env, FileRef& file, FileError::_eEnum& e) { FileRef::readChar(env, file, byte, e); });
}

// The whole run goes to FileRef in one call, so locking and separating the environment happen once
// and not for each byte as in the composite version. The integer and real operations below do the
// same.
void _eFileInputStreamBase::readBytes(_eBytes& bytes, int n, int& err) {
    onFile(this, fileRef, environment, err,
           [&](Environment& env, FileRef& file, FileError::_eEnum& e) { FileRef::readBytes(env, file, bytes, n, e); });
}

void _eFileInputStreamBase::readInt(int& value, int n, int& err) {
    onFile(this, fileRef, environment, err,
           [&](Environment& env, FileRef& file, FileError::_eEnum& e) { FileRef::readInt(env, file, value, n, e); });
}

void _eFileInputStreamBase::readReal(double& value, int& err) {
    onFile(this, fileRef, environment, err,
           [&](Environment& env, FileRef& file, FileError::_eEnum& e) { FileRef::readReal(env, file, value, e); });
}

bool _eFileOutputStreamBase::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeId()) return false;
    const auto* o = static_cast<const _eFileOutputStreamBase*>(other);
    return sameFile(fileRef, o->fileRef) && sameEnvironment(environment, o->environment);
}

void _eFileOutputStreamBase::close(int& err) {
    onFile(this, fileRef, environment, err,
           [&](Environment& env, FileRef& file, FileError::_eEnum& e) { FileRef::close(env, file, e); });
}

void _eFileOutputStreamBase::flush(int& err) {
    onFile(this, fileRef, environment, err,
           [&](Environment& env, FileRef& file, FileError::_eEnum& e) { FileRef::flush(env, file, e); });
}

void _eFileOutputStreamBase::writeByte(unsigned char byte, int& err) {
    onFile(this, fileRef, environment, err,
           [&](Environment& env, FileRef& file, FileError::_eEnum& e) { FileRef::writeChar(env, file, byte, e); });
}

void _eFileOutputStreamBase::writeBytes(const _eBytes& bytes, int& err) {
    onFile(this, fileRef, environment, err,
           [&](Environment& env, FileRef& file, FileError::_eEnum& e) { FileRef::writeBytes(env, file, bytes, e); });
}

void _eFileOutputStreamBase::writeInt(int value, int n, int& err) {
    onFile(this, fileRef, environment, err,
           [&](Environment& env, FileRef& file, FileError::_eEnum& e) { FileRef::writeInt(env, file, value, n, e); });
}

void _eFileOutputStreamBase::writeReal(double value, int& err) {
    onFile(this, fileRef, environment, err,
           [&](Environment& env, FileRef& file, FileError::_eEnum& e) { FileRef::writeReal(env, file, value, e); });
}

// ---------------------------------------------------------------------------
// The Environment's standard streams.  They are made here, above the
// operating-system library, because their classes belong to this layer.
//
// A stream made for an Environment holds a stream-less companion Environment
// (withoutStreams), never the Environment that keeps it: that would be a
// cycle of counted references that is never freed.  Nor can it hold a plain
// pointer back, since clones share the streams and may outlive the maker.

namespace {

// A new stream over a FileRef on the C stream `file`; standard input starts
// reading, standard output and error writing.
template <class Stream>
_eHndl<_eAny> newStandardStream(std::FILE* file, bool writable, const _eHndl<Environment>& environment) {
    const _eHndl<FileRef> ref(new FileRef(file, writable));
    return _eHndl<_eAny>(new Stream(ref, environment));
}

template <class Stream>
_eHndl<Stream> streamIn(const _eHndl<_eAny>& field) {
    // The cast is not checked: the field must be null or hold exactly the stream class asked for.
    // The three functions below ensure this by filling each field with the class they later read
    // from it.
    return _eHndl<Stream>(static_cast<Stream*>(field.get()));
}

}  // namespace

_eHndl<_eStandardInputStream> standardInput(Environment& environment) {
    // Made on the first request and kept in the Environment, so later calls return the same
    // stream. A stream already stored in the field is used instead of a new one.
    if (!environment.standardInputStream)
        environment.standardInputStream =
            newStandardStream<_eStandardInputStream>(stdin, false, environment.withoutStreams());
    return streamIn<_eStandardInputStream>(environment.standardInputStream);
}

_eHndl<_eStandardOutputStream> standardOutput(Environment& environment) {
    if (!environment.standardOutputStream)
        environment.standardOutputStream =
            newStandardStream<_eStandardOutputStream>(stdout, true, environment.withoutStreams());
    return streamIn<_eStandardOutputStream>(environment.standardOutputStream);
}

_eHndl<_eStandardOutputStream> standardError(Environment& environment) {
    // Standard error uses the output stream class too, and differs from standard output only in
    // its C stream and its field.
    if (!environment.standardErrorStream)
        environment.standardErrorStream =
            newStandardStream<_eStandardOutputStream>(stderr, true, environment.withoutStreams());
    return streamIn<_eStandardOutputStream>(environment.standardErrorStream);
}

// ---------------------------------------------------------------------------
// Byte data.

_eByteData::_eByteData(const _eBytes& data)
    : block(static_cast<std::size_t>(data.size())), sequence(data), sequenceCurrent(true) {
    // The bytes are held twice: flat in block, where reads and writes happen, and as a sequence
    // for data(). The given sequence is kept as the current one, so data() need not build it again
    // until something is written.
    if (!block.empty()) _eByteSeqOps::copyOut(data, block.data());
}

// Writes change only block and mark the sequence as stale; it is rebuilt here on demand, so a long
// run of small writes costs one rebuild. The result refers to the member itself and changes with a
// later rebuild.
const _eBytes& _eByteData::data() const {
    if (!sequenceCurrent) {
        sequence = block.empty() ? _eBytes() : _eBytes(size(), block.data());
        sequenceCurrent = true;
    }
    return sequence;
}

bool _eByteData::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(_eByteData)) return false;
    const auto* o = static_cast<const _eByteData*>(other);
    // The position and the end flag count as state; the cached sequence does not, since it only
    // repeats block.
    return block == o->block && pos == o->pos && endFlag == o->endFlag;
}

void _eByteData::seek(int p) {
    // A position equal to the size is valid: it is where writes append. The end flag is left as it
    // is.
    QZRT_COLLECTION_CHECK(p >= 0 && p <= size());
    pos = p;
}

void _eByteData::readByte(unsigned char& byte) {
    _eLockGuard guard(this);
    if (pos < size()) {
        byte = block[static_cast<std::size_t>(pos)];
        ++pos;
    } else {
        // Set only by a read past the end, not by reading the last byte: with three bytes the
        // third read succeeds and the fourth sets the flag, leaving byte unchanged.
        endFlag = true;
    }
}

void _eByteData::readBytes(_eBytes& out, int n) {
    _eLockGuard guard(this);
    // All or nothing: if fewer than n bytes are left, or n is negative, out and the position stay
    // as they are and only the flag is set. Comparing with the remainder avoids the overflow that
    // pos + n could have.
    if (n >= 0 && n <= size() - pos) {
        out = n == 0 ? _eBytes() : _eBytes(n, unread());
        pos += n;
    } else {
        endFlag = true;
    }
}

// Opens n bytes at the position, moves the position behind them and returns where they start; the
// caller must fill them. Writing inserts and does not overwrite: with AB CD and position 1,
// writing EE gives AB EE CD and position 2. The pointer holds only until block next changes size.
unsigned char* _eByteData::insertAt(int n) {
    // A byte sequence holds at most 2^31 - 1 elements; so does the block.
    QZRT_COLLECTION_CHECK(n >= 0 && n <= 0x7FFFFFFF - size());
    const auto at = block.begin() + pos;
    if (pos == size())
        block.resize(block.size() + static_cast<std::size_t>(n));
    else
        block.insert(at, static_cast<std::size_t>(n), 0);
    // Taken after the growth, because growing may move the storage, and before the position moves
    // on.
    unsigned char* room = block.data() + pos;
    pos += n;
    endFlag = false;
    sequenceCurrent = false;
    return room;
}

void _eByteData::writeByte(unsigned char byte) {
    _eLockGuard guard(this);
    *insertAt(1) = byte;
}

void _eByteData::writeRaw(const unsigned char* data, int n) {
    _eLockGuard guard(this);
    // Everything this test turns down, including a negative n, goes through insertAt, whose check
    // covers it. This path has to make the same three state changes as insertAt.
    if (pos == size() && n >= 0 && n <= 16 && n <= 0x7FFFFFFF - size()) {
        // A few bytes at the end, as most items are.
        block.insert(block.end(), data, data + n);
        pos += n;
        endFlag = false;
        sequenceCurrent = false;
        return;
    }
    unsigned char* room = insertAt(n);
    if (n > 0) std::memcpy(room, data, static_cast<std::size_t>(n));
}

bool _eByteData::readRaw(unsigned char* out, int n) {
    _eLockGuard guard(this);
    // All or nothing like readBytes; a request for 0 bytes succeeds even at the end.
    if (n < 0 || n > size() - pos) {
        endFlag = true;
        return false;
    }
    if (n > 0) std::memcpy(out, unread(), static_cast<std::size_t>(n));
    pos += n;
    return true;
}

void _eByteData::writeBytes(const _eBytes& more) {
    _eLockGuard guard(this);
    const int n = more.size();
    unsigned char* room = insertAt(n);
    _eByteSeqOps::copyOut(more, room);
}

// ---------------------------------------------------------------------------
// Memory streams.

_eByteCell* _eByteCell::make(const _eBytes& data) {
    _eHndl<_eByteData> value(new _eByteData(data));
    return new _eByteCell(value);
}

// Accepts null, so streams already closed can be destroyed. A cell whose count has run out is
// still kept while marked is non-zero.
void _eByteCell::release(_eByteCell* cell) noexcept {
    if (!cell) return;
    cell->references = static_cast<std::int32_t>(static_cast<std::uint32_t>(cell->references) - 1u);
    if (cell->references <= 0 && cell->marked == 0) delete cell;
}

namespace {

// The cell is shared by its streams, but the value in it may also be held by handles from
// buffer(). Separating it first keeps those handles unchanged, while all streams on the cell see
// the new value. Reads need this too, since they move the position and may set the end flag.
_eByteData* uniqueData(_eByteCell* cell) {
    if (!cell) return nullptr;
    cell->value.makeUnique();
    return cell->value.get();
}

}  // namespace

_eMemInputStream::_eMemInputStream(_eByteCellRef ref) : cellPtr(ref.cell), cellTag(ref.tag) {
    if (cellPtr) cellPtr->addRef();
}

// A copy shares the cell and therefore the position: reading through one stream moves the other on
// as well. Each copy holds its own count, given back by close or the destructor.
_eMemInputStream::_eMemInputStream(const _eMemInputStream& other)
    : _eInputStream(other), cellPtr(other.cellPtr), cellTag(other.cellTag) {
    if (cellPtr) cellPtr->addRef();
}

_eMemInputStream::~_eMemInputStream() { _eByteCell::release(cellPtr); }

bool _eMemInputStream::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(_eMemInputStream)) return false;
    // Same cell, not same contents; two closed streams are equal, as both hold null.
    return static_cast<const _eMemInputStream*>(other)->cellPtr == cellPtr;
}

void _eMemInputStream::close(int& err) {
    _eByteCell::release(cellPtr);
    // Clearing the pointer keeps the destructor, or a second close, from giving the count back
    // twice. Later reads then report fileNotOpen.
    cellPtr = nullptr;
    cellTag = 0;
    err = 0;
}

void _eMemInputStream::readByte(unsigned char& byte, int& err) {
    _eLockGuard guard(this);
    _eByteData* data = uniqueData(cellPtr);
    if (!data) {
        err = FileError::fileNotOpen;
        return;
    }
    data->readByte(byte);
    // Taken from the data's end flag, not from this read alone: once a read has run past the end,
    // later ones report endOfFile until a write clears the flag.
    err = data->atEnd() ? FileError::endOfFile : FileError::success;
}

void _eMemInputStream::readBytes(_eBytes& bytes, int n, int& err) {
    _eLockGuard guard(this);
    _eByteData* data = uniqueData(cellPtr);
    if (!data) {
        err = FileError::fileNotOpen;
        return;
    }
    data->readBytes(bytes, n);
    err = data->atEnd() ? FileError::endOfFile : FileError::success;
}

void _eMemInputStream::readInt(int& value, int n, int& err) {
    _eLockGuard guard(this);
    _eByteData* data = uniqueData(cellPtr);
    // The upper limit of 64 is the size of the local buffer used below.
    if (!data || n < 1 || n > 64) {
        err = data ? FileError::otherError : FileError::fileNotOpen;
        return;
    }
    // With all n bytes present the number is decoded in place. It must be read before skip, which
    // moves the position that unread() starts from.
    if (!data->atEnd() && n <= data->size() - data->position()) {
        err = 0;
        value = _eByteSeqOps::intOf(data->unread(), n);
        data->skip(n);
        return;
    }
    // Byte by byte, as the composite read: a short buffer gives up the bytes
    // that were there.
    unsigned char buf[64];
    // With three bytes left and n = 4, three are consumed, the fourth read fails, and value keeps
    // its old content.
    for (int i = 0; i < n; ++i) {
        if (!data->readRaw(buf + i, 1) || data->atEnd()) {
            err = FileError::endOfFile;
            return;
        }
    }
    err = 0;
    value = _eByteSeqOps::intOf(buf, n);
}

void _eMemInputStream::readReal(double& value, int& err) {
    _eLockGuard guard(this);
    _eByteData* data = uniqueData(cellPtr);
    if (!data) {
        err = FileError::fileNotOpen;
        return;
    }
    unsigned char buf[8];
    // Unlike readInt, a short buffer consumes nothing here, because the eight bytes are asked for
    // in one piece.
    if (!data->readRaw(buf, 8) || data->atEnd()) {
        err = FileError::endOfFile;
        return;
    }
    err = 0;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | buf[i];
    std::memcpy(&value, &bits, sizeof value);
}

void _eMemInputStream::readChar(wchar_t& ch, _eUtf8Decoder& decoder, int& err) {
    readChars(&ch, 1, decoder, err);
}

int _eMemInputStream::readChars(wchar_t* chars, int n, _eUtf8Decoder& decoder, int& err) {
    _eLockGuard guard(this);
    _eByteData* data = uniqueData(cellPtr);
    // Without a buffer, or after a read past its end (every later byte read
    // then reports the end), the byte-by-byte way gives the results.
    if (!data || data->atEnd()) return _eInputStream::readChars(chars, n, decoder, err);
    // Decoding runs on local pointers into the block; the data's position stays put until the
    // single skip at the end.
    const unsigned char* const start = data->unread();
    const unsigned char* p = start;
    const unsigned char* const end = start + (data->size() - data->position());
    err = 0;
    int done = 0;
    while (done < n) {
        // ASCII as it stands (every use of the decoder starts with a reset,
        // so it need not see these bytes).
        if (p != end && *p < 0x80u) {
            do chars[done++] = static_cast<wchar_t>(*p++);
            while (done < n && p != end && *p < 0x80u);
            continue;
        }
        // Feeds one character beyond ASCII. Malformed bytes complete it as U+FFFD and count as a
        // character, so only a buffer ending inside a sequence leaves the decoder incomplete.
        decoder.reset();
        while (!decoder.complete() && p != end) decoder.feed(*p++);
        if (!decoder.complete()) {
            // The buffer ran out inside the character.
            chars[done] = decoder.result();
            // This path returns without the skip below, so the position is left to runOut. The
            // characters decoded before it are kept, and done counts them.
            data->runOut();
            err = FileError::endOfFile;
            return done;
        }
        chars[done++] = decoder.result();
    }
    data->skip(static_cast<int>(p - start));
    return done;
}

// The handle shares the present value. The stream's next operation separates its own data first,
// so the handle keeps the state of this moment; it is null after close.
_eHndl<_eByteData> _eMemInputStream::buffer() const { return cellPtr ? cellPtr->value : nullptr; }
// The pointer belongs to the cell and must not be deleted by the caller; it is null after close.
_eByteData* _eMemInputStream::uniqueBuffer() { return uniqueData(cellPtr); }

// An input stream on the same cell shares the one position. Since writing leaves it behind the new
// bytes, they can be read back only after a seek.
_eMemOutputStream::_eMemOutputStream(_eByteCellRef ref) : cellPtr(ref.cell), cellTag(ref.tag) {
    if (cellPtr) cellPtr->addRef();
}

_eMemOutputStream::_eMemOutputStream(const _eMemOutputStream& other)
    : _eOutputStream(other), cellPtr(other.cellPtr), cellTag(other.cellTag) {
    if (cellPtr) cellPtr->addRef();
}

_eMemOutputStream::~_eMemOutputStream() { _eByteCell::release(cellPtr); }

bool _eMemOutputStream::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(_eMemOutputStream)) return false;
    return static_cast<const _eMemOutputStream*>(other)->cellPtr == cellPtr;
}

void _eMemOutputStream::close(int& err) {
    // If this was the last count, an unmarked cell goes with its bytes; a caller that wants them
    // must take buffer() before closing.
    _eByteCell::release(cellPtr);
    cellPtr = nullptr;
    cellTag = 0;
    err = 0;
}

// Writes go straight into the block, so nothing is waiting to be flushed; this succeeds on a
// closed stream too.
void _eMemOutputStream::flush(int& err) { err = 0; }

void _eMemOutputStream::writeByte(unsigned char byte, int& err) {
    _eLockGuard guard(this);
    _eByteData* data = uniqueData(cellPtr);
    if (!data) {
        err = FileError::fileNotOpen;
        return;
    }
    data->writeByte(byte);
    err = 0;
}

void _eMemOutputStream::writeBytes(const _eBytes& bytes, int& err) {
    _eLockGuard guard(this);
    _eByteData* data = uniqueData(cellPtr);
    if (!data) {
        err = FileError::fileNotOpen;
        return;
    }
    data->writeBytes(bytes);
    err = 0;
}

void _eMemOutputStream::writeInt(int value, int n, int& err) {
    _eLockGuard guard(this);
    _eByteData* data = uniqueData(cellPtr);
    if (!data || n < 1) {
        err = data ? FileError::otherError : FileError::fileNotOpen;
        return;
    }
    // Both ways give the same bytes, as fromInt also uses intBytes; the local buffer only spares
    // building a sequence for the usual widths.
    if (n > 64) {
        data->writeBytes(_eByteSeqOps::fromInt(value, n));
    } else {
        unsigned char buf[64];
        _eByteSeqOps::intBytes(value, n, buf);
        data->writeRaw(buf, n);
    }
    err = 0;
}

void _eMemOutputStream::writeChar(wchar_t ch, _eUtf8Encoder&, int& err) {
    _eLockGuard guard(this);
    _eByteData* data = uniqueData(cellPtr);
    if (!data) {
        err = FileError::fileNotOpen;
        return;
    }
    unsigned char buf[4];
    const int n = _eUtf8Encoder::encode(static_cast<std::uint32_t>(ch), buf);
    // Nothing has been written at this point, so the data and its position are unchanged.
    if (n == 0) {
        err = FileError::otherError;
        return;
    }
    data->writeRaw(buf, n);
    err = 0;
}

void _eMemOutputStream::writeReal(double value, int& err) {
    _eLockGuard guard(this);
    _eByteData* data = uniqueData(cellPtr);
    if (!data) {
        err = FileError::fileNotOpen;
        return;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    unsigned char buf[8];
    // Low byte first, matching fromReal and readReal.
    for (int i = 0; i < 8; ++i) buf[i] = static_cast<unsigned char>(bits >> (8 * i));
    data->writeRaw(buf, 8);
    err = 0;
}

void _eMemOutputStream::writeChars(const wchar_t* chars, int n, _eUtf8Encoder&, int& err) {
    _eLockGuard guard(this);
    _eByteData* data = uniqueData(cellPtr);
    if (!data) {
        // Writing no characters succeeds even without a buffer, as in the composite version, whose
        // loop then never runs.
        err = n > 0 ? FileError::fileNotOpen : 0;
        return;
    }
    // Encoded a block of characters at a time; a character without a UTF-8
    // form fails the write after those before it, as writeChar would.
    constexpr int blockChars = 256;
    // A character takes at most four bytes, so a full block always fits and the inner loop needs
    // no test for room.
    unsigned char buf[4 * blockChars];
    err = 0;
    for (int i = 0; i < n && err == 0;) {
        int used = 0;
        // The index runs on across the blocks: 600 characters are written as 256, 256 and 88.
        for (const int stop = i + blockChars < n ? i + blockChars : n; i < stop; ++i) {
            const std::uint32_t c = static_cast<std::uint32_t>(chars[i]);
            if (c < 0x80u) {
                buf[used++] = static_cast<unsigned char>(c);
                continue;
            }
            const int width = _eUtf8Encoder::encode(c, buf + used);
            if (width == 0) {
                err = FileError::otherError;
                break;
            }
            used += width;
        }
        // Also reached after a character that failed, so that those encoded before it in the block
        // are written before err ends the outer loop.
        data->writeRaw(buf, used);
    }
}

_eHndl<_eByteData> _eMemOutputStream::buffer() const { return cellPtr ? cellPtr->value : nullptr; }
_eByteData* _eMemOutputStream::uniqueBuffer() { return uniqueData(cellPtr); }

}  // namespace qzrt
