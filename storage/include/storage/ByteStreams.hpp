// Byte streams: the channel through which the storage stream writes and reads
// its bytes.  Input and output streams over files (an open FileRef) and over a
// shared byte buffer in memory.
//
// Every operation reports a FileError ordinal through `err` (0 on success, 1 at
// the end of the data); none throws for a failure of the data or the file.
//
// Byte order: integers big-endian in a caller-given width, with sign fill ahead
// of the low four bytes when the width exceeds four; reals are IEEE-754
// doubles, least significant byte first.
#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "os/Heap.hpp"
#include "storage/StreamModule.hpp"
#include "cpp/TypeInfo.hpp"
#include "os/OsEnums.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

using _eBytes = _eSeq<unsigned char>;

// ---------------------------------------------------------------------------
// Numbers as byte sequences.

struct _eByteSeqOps {
    // The value in n bytes (n >= 1), most significant first; above four bytes
    // the first n - 4 are sign fill.
    static _eBytes fromInt(int value, int n);
    // The first byte sign-extended, every further byte shifted in; 32 bits kept.
    static int toInt(const _eBytes& bytes);
    // The 8 bytes of the double, least significant first.
    static _eBytes fromReal(double value);
    // The double of elements 0 to 7 (at least eight bytes).
    static double toReal(const _eBytes& bytes);
    // A copy of n bytes from memory.
    static _eBytes fromBuffer(int n, const unsigned char* data);
    // s with eight bytes appended (s itself unchanged).
    static _eBytes make8(const _eBytes& s, unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4,
                         unsigned char b5, unsigned char b6, unsigned char b7, unsigned char b8);
    static _eBytes concat(const _eBytes& a, const _eBytes& b);
    // The first index bytes of s, then t, then the rest of s.
    static _eBytes insert(const _eBytes& s, int index, const _eBytes& t);
    // The bytes into a plain buffer (at least bytes.size() long).
    static void copyOut(const _eBytes& bytes, unsigned char* out);
    // The n-byte form of fromInt into out[0..n) (1 <= n <= 64).
    static void intBytes(int value, int n, unsigned char* out);
    // The first byte sign-extended, every further byte shifted in.
    static int intOf(const unsigned char* bytes, int n);
};

// ---------------------------------------------------------------------------
// UTF-8 character coding of the storage stream.

class _eUtf8Encoder {
public:
    // Whether the character has a UTF-8 form: neither a surrogate nor above
    // U+10FFFF.  Text made of such characters reads back exactly.
    static bool encodable(std::uint32_t ch);
    // The bytes of one character (1 to 4), none for a character without a
    // UTF-8 form: the streams' character writes fail (otherError) on such a
    // character instead of writing a stand-in.
    static _eBytes encode(wchar_t ch);
    static int encode(std::uint32_t ch, unsigned char out[4]);
};

// Fed one byte at a time; reports a complete character.  A malformed sequence
// completes with U+FFFD, so every byte fed makes progress.
// Kept apart from the runtime's text decoder on purpose: a stream character
// may be U+0000, and the byte that breaks off a sequence cannot be fed again
// on a byte stream, so it is lost with the sequence.
class _eUtf8Decoder {
public:
    void reset() { pending = 0; need = 0; value = 0; done = false; }
    void feed(unsigned char byte);
    bool complete() const { return done; }
    wchar_t result() const { return static_cast<wchar_t>(value); }

private:
    std::uint32_t value = 0;
    int need = 0;
    int pending = 0;
    bool done = false;
};

// ---------------------------------------------------------------------------
// Abstract streams with the composite operations.

class _eInputStream : public _eAny {
public:
    QZRT_CLASS_TYPE_INFO(byteStreamModuleRecord(), 1)
    QZRT_ROOT_DESCRIPTOR(_eInputStream)
    const std::type_info& typeId() const override { return typeid(_eInputStream); }
    bool equals(const _eAnyBase* other) const override { return other == this; }

    virtual void close(int& err) = 0;
    virtual void readByte(unsigned char& byte, int& err) = 0;
    // n bytes; on a failure `bytes` holds those read before it.
    virtual void readBytes(_eBytes& bytes, int n, int& err);
    // n bytes big-endian, first byte sign-extended; unchanged on a failure.
    virtual void readInt(int& value, int n, int& err);
    virtual void readChar(wchar_t& ch, _eUtf8Decoder& decoder, int& err);
    virtual void readReal(double& value, int& err);
    // n characters as n calls of readChar would read them; stops at the
    // first failure.  Returns how many were read.
    virtual int readChars(wchar_t* chars, int n, _eUtf8Decoder& decoder, int& err);
};

class _eOutputStream : public _eAny {
public:
    QZRT_CLASS_TYPE_INFO(byteStreamModuleRecord(), 2)
    QZRT_ROOT_DESCRIPTOR(_eOutputStream)
    const std::type_info& typeId() const override { return typeid(_eOutputStream); }
    bool equals(const _eAnyBase* other) const override { return other == this; }

    virtual void close(int& err) = 0;
    virtual void flush(int& err) = 0;
    virtual void writeByte(unsigned char byte, int& err) = 0;
    virtual void writeBytes(const _eBytes& bytes, int& err);
    virtual void writeInt(int value, int n, int& err);
    // The character's UTF-8 bytes; a character without a UTF-8 form
    // (_eUtf8Encoder::encodable) writes nothing and fails with otherError.
    virtual void writeChar(wchar_t ch, _eUtf8Encoder& encoder, int& err);
    virtual void writeReal(double value, int& err);
    // n characters as n calls of writeChar would write them; stops at the
    // first failure.
    virtual void writeChars(const wchar_t* chars, int n, _eUtf8Encoder& encoder, int& err);
};

// ---------------------------------------------------------------------------
// File streams over an open FileRef.  Creation does not open and destruction
// does not close the file.

class _eFileInputStreamBase : public _eInputStream {
public:
    QZRT_CLASS_TYPE_INFO(byteStreamModuleRecord(), 3)
    QZRT_CHILD_DESCRIPTOR(_eFileInputStreamBase, _eInputStream)
    _eFileInputStreamBase(const _eHndl<FileRef>& file, const _eHndl<Environment>& env)
        : fileRef(file), environment(env) {}
    const std::type_info& typeId() const override { return typeid(_eFileInputStreamBase); }
    bool equals(const _eAnyBase* other) const override;

    void close(int& err) override;
    void readByte(unsigned char& byte, int& err) override;
    void readBytes(_eBytes& bytes, int n, int& err) override;
    void readInt(int& value, int n, int& err) override;
    void readReal(double& value, int& err) override;

    _eHndl<FileRef> fileRef;
    _eHndl<Environment> environment;
};

class _eFileInputStream : public _eFileInputStreamBase {
public:
    QZRT_ALLOCATED_CLASS(_eFileInputStream)
    QZRT_CLASS_TYPE_INFO(byteStreamModuleRecord(), 4)
    QZRT_CHILD_DESCRIPTOR(_eFileInputStream, _eFileInputStreamBase)
    using _eFileInputStreamBase::_eFileInputStreamBase;
    _eAnyBase* clone() const override { return new _eFileInputStream(*this); }
    const std::type_info& typeId() const override { return typeid(_eFileInputStream); }
};

class _eStandardInputStream : public _eFileInputStreamBase {
public:
    QZRT_ALLOCATED_CLASS(_eStandardInputStream)
    QZRT_CLASS_TYPE_INFO(byteStreamModuleRecord(), 5)
    QZRT_CHILD_DESCRIPTOR(_eStandardInputStream, _eFileInputStreamBase)
    using _eFileInputStreamBase::_eFileInputStreamBase;
    _eAnyBase* clone() const override { return new _eStandardInputStream(*this); }
    const std::type_info& typeId() const override { return typeid(_eStandardInputStream); }
};

class _eFileOutputStreamBase : public _eOutputStream {
public:
    QZRT_CLASS_TYPE_INFO(byteStreamModuleRecord(), 6)
    QZRT_CHILD_DESCRIPTOR(_eFileOutputStreamBase, _eOutputStream)
    _eFileOutputStreamBase(const _eHndl<FileRef>& file, const _eHndl<Environment>& env)
        : fileRef(file), environment(env) {}
    const std::type_info& typeId() const override { return typeid(_eFileOutputStreamBase); }
    bool equals(const _eAnyBase* other) const override;

    void close(int& err) override;
    void flush(int& err) override;
    void writeByte(unsigned char byte, int& err) override;
    void writeBytes(const _eBytes& bytes, int& err) override;
    void writeInt(int value, int n, int& err) override;
    void writeReal(double value, int& err) override;

    _eHndl<FileRef> fileRef;
    _eHndl<Environment> environment;
};

class _eFileOutputStream : public _eFileOutputStreamBase {
public:
    QZRT_ALLOCATED_CLASS(_eFileOutputStream)
    QZRT_CLASS_TYPE_INFO(byteStreamModuleRecord(), 7)
    QZRT_CHILD_DESCRIPTOR(_eFileOutputStream, _eFileOutputStreamBase)
    using _eFileOutputStreamBase::_eFileOutputStreamBase;
    _eAnyBase* clone() const override { return new _eFileOutputStream(*this); }
    const std::type_info& typeId() const override { return typeid(_eFileOutputStream); }
};

class _eStandardOutputStream : public _eFileOutputStreamBase {
public:
    QZRT_ALLOCATED_CLASS(_eStandardOutputStream)
    QZRT_CLASS_TYPE_INFO(byteStreamModuleRecord(), 8)
    QZRT_CHILD_DESCRIPTOR(_eStandardOutputStream, _eFileOutputStreamBase)
    using _eFileOutputStreamBase::_eFileOutputStreamBase;
    _eAnyBase* clone() const override { return new _eStandardOutputStream(*this); }
    const std::type_info& typeId() const override { return typeid(_eStandardOutputStream); }
};

// The byte streams over the process's stdin, stdout and stderr, each made on
// its first request and kept in the environment: every later request (and
// every clone of the environment made after it) gives the same object.
// Dropping the environment never closes them.
_eHndl<_eStandardInputStream> standardInput(Environment& environment);
_eHndl<_eStandardOutputStream> standardOutput(Environment& environment);
_eHndl<_eStandardOutputStream> standardError(Environment& environment);

// ---------------------------------------------------------------------------
// Byte data: a byte buffer with a current position and an end flag.
//
// The bytes are kept in one growing block, so that a stream writes and reads
// them at the cost of a copy; the byte sequence that data() gives is made
// from the block when it is asked for after a change.

class _eByteData : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(_eByteData)
    QZRT_CLASS_TYPE_INFO(byteStreamModuleRecord(), 0)
    QZRT_ROOT_DESCRIPTOR(_eByteData)
    _eByteData() = default;
    explicit _eByteData(const _eBytes& data);

    _eAnyBase* clone() const override { return new _eByteData(*this); }
    const std::type_info& typeId() const override { return typeid(_eByteData); }
    bool equals(const _eAnyBase* other) const override;

    int size() const { return static_cast<int>(block.size()); }
    int position() const { return pos; }
    bool atEnd() const { return endFlag; }
    const _eBytes& data() const;
    // Moves the position (0 <= p <= size()).
    void seek(int p);

    // At the end: sets the end flag and delivers nothing.
    void readByte(unsigned char& byte);
    void readBytes(_eBytes& out, int n);
    // Insert at the position, move past what was written, clear the end flag.
    void writeByte(unsigned char byte);
    void writeBytes(const _eBytes& more);
    void writeRaw(const unsigned char* data, int n);
    // n bytes (n >= 0) into out, or the end flag when fewer are left.
    bool readRaw(unsigned char* out, int n);

    // The unread bytes in place (size() - position() of them), valid until
    // the next change; skip(n) moves past n of them (n <= size() - position()).
    const unsigned char* unread() const { return block.data() + pos; }
    void skip(int n) { pos += n; }
    // Sets the end flag and moves the position to the end.
    void runOut() {
        pos = size();
        endFlag = true;
    }

private:
    // Room for n more bytes at the position, which moves past them.
    unsigned char* insertAt(int n);

    std::vector<unsigned char> block;
    mutable _eBytes sequence;        // the bytes as a sequence, when current
    mutable bool sequenceCurrent = true;
    int pos = 0;
    bool endFlag = false;
};

// The heap cell that several memory streams share, an element of the stream
// heap (streamHeap()).  Its count (`references`, 1 for its maker) is its own;
// its retained flag (`marked`) keeps it when the count reaches 0, and the heap
// then deletes it when the heap itself goes at exit.
class _eByteCell final : public _eHeapLink {
public:
    QZRT_ALLOCATED_CLASS(_eByteCell)
    explicit _eByteCell(const _eHndl<_eByteData>& v) : _eHeapLink(streamHeap()), value(v) {}
    // The buffer is a runtime object, not a heap element: nothing to drop.
    void releaseLinks() override {}

    _eHndl<_eByteData> value;

    // A new cell over a copy of `data` (empty by default), linked into the
    // stream heap.
    static _eByteCell* make(const _eBytes& data = _eBytes());
    void addRef() { references = static_cast<std::int32_t>(static_cast<std::uint32_t>(references) + 1u); }
    // Drops one count; deletes the cell at 0 unless retained.
    static void release(_eByteCell* cell) noexcept;
};

struct _eByteCellRef {
    _eByteCell* cell = nullptr;
    std::int32_t tag = 0;
};

class _eMemInputStream : public _eInputStream {
public:
    QZRT_ALLOCATED_CLASS(_eMemInputStream)
    QZRT_CLASS_TYPE_INFO(byteStreamModuleRecord(), 9)
    QZRT_CHILD_DESCRIPTOR(_eMemInputStream, _eInputStream)
    explicit _eMemInputStream(_eByteCellRef ref);
    _eMemInputStream(const _eMemInputStream& other);
    ~_eMemInputStream() override;
    _eMemInputStream& operator=(const _eMemInputStream&) = delete;

    _eAnyBase* clone() const override { return new _eMemInputStream(*this); }
    const std::type_info& typeId() const override { return typeid(_eMemInputStream); }
    bool equals(const _eAnyBase* other) const override;

    void close(int& err) override;
    void readByte(unsigned char& byte, int& err) override;
    void readBytes(_eBytes& bytes, int n, int& err) override;
    // The composite reads, taken from the buffer without a byte sequence in
    // between (same results).
    void readInt(int& value, int n, int& err) override;
    void readReal(double& value, int& err) override;
    void readChar(wchar_t& ch, _eUtf8Decoder& decoder, int& err) override;
    int readChars(wchar_t* chars, int n, _eUtf8Decoder& decoder, int& err) override;

    // A counted copy of the buffer, and the buffer made unique for a change.
    _eHndl<_eByteData> buffer() const;
    _eByteData* uniqueBuffer();
    _eByteCell* cell() const { return cellPtr; }

private:
    _eByteCell* cellPtr;
    std::int32_t cellTag;
};

class _eMemOutputStream : public _eOutputStream {
public:
    QZRT_ALLOCATED_CLASS(_eMemOutputStream)
    QZRT_CLASS_TYPE_INFO(byteStreamModuleRecord(), 10)
    QZRT_CHILD_DESCRIPTOR(_eMemOutputStream, _eOutputStream)
    explicit _eMemOutputStream(_eByteCellRef ref);
    _eMemOutputStream(const _eMemOutputStream& other);
    ~_eMemOutputStream() override;
    _eMemOutputStream& operator=(const _eMemOutputStream&) = delete;

    _eAnyBase* clone() const override { return new _eMemOutputStream(*this); }
    const std::type_info& typeId() const override { return typeid(_eMemOutputStream); }
    bool equals(const _eAnyBase* other) const override;

    void close(int& err) override;
    void flush(int& err) override;
    void writeByte(unsigned char byte, int& err) override;
    void writeBytes(const _eBytes& bytes, int& err) override;
    // The composite writes, put into the buffer without a byte sequence in
    // between (same bytes).
    void writeInt(int value, int n, int& err) override;
    void writeChar(wchar_t ch, _eUtf8Encoder& encoder, int& err) override;
    void writeReal(double value, int& err) override;
    void writeChars(const wchar_t* chars, int n, _eUtf8Encoder& encoder, int& err) override;

    _eHndl<_eByteData> buffer() const;
    _eByteData* uniqueBuffer();
    _eByteCell* cell() const { return cellPtr; }

private:
    _eByteCell* cellPtr;
    std::int32_t cellTag;
};

}  // namespace qzrt
