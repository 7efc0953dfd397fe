// Character encoders and decoders.
//
// Runtime strings hold 32-bit characters; files hold bytes.  An encoder turns
// one character into its bytes; a decoder is fed bytes one at a time and says
// when a complete character is available.  Three encodings exist: "default"
// (one byte per character, the byte is the character's number), 7-bit ASCII
// and UTF-8.  They are registered by name in the encoder table, where the
// storage streams look up "utf8".
//
// The six coder objects of the table are shared singletons.  A caller that
// feeds bytes to a decoder works on a copy (decodeOne and decodeAll make one),
// so the shared decoders never change.
#pragma once

#include <cstdint>

#include "cpp/Alloc.hpp"
#include "cpp/Btree_2"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

using _eBytes = _eSeq<unsigned char>;

// The record of the coders' module, whose type table lists the nine classes
// below in the order of their class indices.
_eModuleRecord* encodingModuleRecord() noexcept;

class CharEncoderDecoder : public _eAny {
public:
    QZRT_CLASS_TYPE_INFO(encodingModuleRecord(), 0)
    QZRT_ROOT_DESCRIPTOR(CharEncoderDecoder)
    const std::type_info& typeId() const override { return typeid(CharEncoderDecoder); }
};

class CharEncoder : public CharEncoderDecoder {
public:
    QZRT_CLASS_TYPE_INFO(encodingModuleRecord(), 1)
    QZRT_CHILD_DESCRIPTOR(CharEncoder, CharEncoderDecoder)
    const std::type_info& typeId() const override { return typeid(CharEncoder); }
    // The bytes of one character.
    virtual _eBytes encode(int c) const = 0;
    // The bytes that end an encoded text (none for the three encodings).
    virtual _eBytes finish() const = 0;
};

class CharDecoder : public CharEncoderDecoder {
public:
    QZRT_CLASS_TYPE_INFO(encodingModuleRecord(), 2)
    QZRT_CHILD_DESCRIPTOR(CharDecoder, CharEncoderDecoder)
    const std::type_info& typeId() const override { return typeid(CharDecoder); }
    virtual void putByte(unsigned char b) = 0;
    // Forgets a character or a sequence begun (a start-of-text state stays).
    virtual void reset() = 0;
    // A complete character is available.
    virtual bool hasChar() const = 0;
    virtual int getChar() const = 0;
    // The byte fed last was not taken: it broke an incomplete sequence, whose
    // replacement character is now available.  After taking that character
    // and resetting, the caller feeds the same byte again.
    virtual bool byteHeldBack() const { return false; }
    // The input has ended: an incomplete sequence becomes a replacement
    // character, available through hasChar/getChar.
    virtual void endOfInput() {}
};

// ---- Encoders ------------------------------------------------------------------

// One byte: the character itself up to 255, else '?'; a negative code gives
// its low byte.
class _n_DefaultEncoder final : public CharEncoder {
public:
    QZRT_ALLOCATED_CLASS(_n_DefaultEncoder)
    QZRT_CLASS_TYPE_INFO(encodingModuleRecord(), 3)
    QZRT_CHILD_DESCRIPTOR(_n_DefaultEncoder, CharEncoder)
    _eAnyBase* clone() const override { return new _n_DefaultEncoder(); }
    const std::type_info& typeId() const override { return typeid(_n_DefaultEncoder); }
    bool equals(const _eAnyBase* other) const override;
    _eBytes encode(int c) const override;
    _eBytes finish() const override;
};

// One byte: the character itself up to 126, else 127; a negative code gives
// its low byte.
class _n_AsciiEncoder final : public CharEncoder {
public:
    QZRT_ALLOCATED_CLASS(_n_AsciiEncoder)
    QZRT_CLASS_TYPE_INFO(encodingModuleRecord(), 5)
    QZRT_CHILD_DESCRIPTOR(_n_AsciiEncoder, CharEncoder)
    _eAnyBase* clone() const override { return new _n_AsciiEncoder(); }
    const std::type_info& typeId() const override { return typeid(_n_AsciiEncoder); }
    bool equals(const _eAnyBase* other) const override;
    _eBytes encode(int c) const override;
    _eBytes finish() const override;
};

// UTF-8: one to four bytes; a code above U+10FFFF (a negative one included)
// gives the bytes of U+FFFD.  Surrogate codes are encoded like any other.
class _n_UTF8_Encoder final : public CharEncoder {
public:
    QZRT_ALLOCATED_CLASS(_n_UTF8_Encoder)
    QZRT_CLASS_TYPE_INFO(encodingModuleRecord(), 7)
    QZRT_CHILD_DESCRIPTOR(_n_UTF8_Encoder, CharEncoder)
    _eAnyBase* clone() const override { return new _n_UTF8_Encoder(); }
    const std::type_info& typeId() const override { return typeid(_n_UTF8_Encoder); }
    bool equals(const _eAnyBase* other) const override;
    _eBytes encode(int c) const override;
    _eBytes finish() const override;

    // The UTF-8 bytes of c into out (room for 4); returns how many.
    static int encodeInto(int c, unsigned char* out) noexcept;
};

// ---- Decoders ------------------------------------------------------------------

// Each byte is the character of the same number; byte 0 yields none.
class _n_DefaultDecoder final : public CharDecoder {
public:
    QZRT_ALLOCATED_CLASS(_n_DefaultDecoder)
    QZRT_CLASS_TYPE_INFO(encodingModuleRecord(), 4)
    QZRT_CHILD_DESCRIPTOR(_n_DefaultDecoder, CharDecoder)
    _eAnyBase* clone() const override { return new _n_DefaultDecoder(*this); }
    const std::type_info& typeId() const override { return typeid(_n_DefaultDecoder); }
    bool equals(const _eAnyBase* other) const override;
    bool fieldsEqual(const _n_DefaultDecoder& other) const { return this == &other || current == other.current; }
    void putByte(unsigned char b) override { current = b; }
    void reset() override { current = 0; }
    bool hasChar() const override { return current != 0; }
    int getChar() const override { return current; }

    std::int32_t current = 0;  // the last byte fed
};

// Bytes 1 to 126 are characters; 0 and 127 to 255 yield none.
class _n_AsciiDecoder final : public CharDecoder {
public:
    QZRT_ALLOCATED_CLASS(_n_AsciiDecoder)
    QZRT_CLASS_TYPE_INFO(encodingModuleRecord(), 6)
    QZRT_CHILD_DESCRIPTOR(_n_AsciiDecoder, CharDecoder)
    _eAnyBase* clone() const override { return new _n_AsciiDecoder(*this); }
    const std::type_info& typeId() const override { return typeid(_n_AsciiDecoder); }
    bool equals(const _eAnyBase* other) const override;
    bool fieldsEqual(const _n_AsciiDecoder& other) const { return this == &other || current == other.current; }
    void putByte(unsigned char b) override { current = b; }
    void reset() override { current = 0; }
    bool hasChar() const override { return current >= 1 && current <= 126; }
    int getChar() const override { return current; }

    std::int32_t current = 0;  // the last byte fed
};

// UTF-8.  A byte that cannot continue or start a sequence gives U+FFFD; when
// it breaks a sequence begun, the sequence becomes U+FFFD and the byte is
// held back to be decoded anew.  A byte-order mark as the first character is
// dropped.  Overlong forms and surrogate codes are not rejected; a code
// above U+10FFFF becomes U+FFFD.
class _n_UTF8_Decoder final : public CharDecoder {
public:
    QZRT_ALLOCATED_CLASS(_n_UTF8_Decoder)
    QZRT_CLASS_TYPE_INFO(encodingModuleRecord(), 8)
    QZRT_CHILD_DESCRIPTOR(_n_UTF8_Decoder, CharDecoder)
    _eAnyBase* clone() const override { return new _n_UTF8_Decoder(*this); }
    const std::type_info& typeId() const override { return typeid(_n_UTF8_Decoder); }
    bool equals(const _eAnyBase* other) const override;
    bool fieldsEqual(const _n_UTF8_Decoder& other) const;
    void putByte(unsigned char b) override;
    void reset() override { current = 0; pending = 0; heldBack = 0; }
    bool hasChar() const override { return pending <= 0 && current != 0; }
    int getChar() const override { return current; }
    bool byteHeldBack() const override { return heldBack != 0; }
    void endOfInput() override;

    std::int32_t current = 0;    // the character being assembled
    std::int32_t pending = 0;    // continuation bytes still expected
    std::uint8_t atStart = 1;    // no character or error seen yet
    std::uint8_t heldBack = 0;   // the byte fed last is to be fed again
};

// ---- The encoder table -----------------------------------------------------------

using _eCoderPair = _ePair<_eFrom<CharEncoder>, _eFrom<CharDecoder>>;
using _eEncoderTable = _eMap<_eSeq<wchar_t>, _eCoderPair>;

// "" and "default", "ascii", "utf8": built on first use and shared.
_eEncoderTable encoderTable();
// Whether name is a key of the table (names are case-sensitive).
bool isKnownEncoding(const _eSeq<wchar_t>& name);
// The shared coder of the table for name; null when name is unknown.
_eHndl<CharEncoder> encoderFor(const _eSeq<wchar_t>& name);
_eHndl<CharDecoder> decoderFor(const _eSeq<wchar_t>& name);

template <class T> class _eStorableWrapper;
using _eDecodedChar = _eStorableWrapper<_ePair<wchar_t, _eBytes>>;

// The first character the bytes yield and the bytes after it, decoded on a
// copy of decoder (which stays as it was); null when the bytes yield none.
// A sequence cut off by the end of the bytes yields U+FFFD.
_eHndl<_eDecodedChar> decodeOne(const _eHndl<CharDecoder>& decoder, const _eBytes& bytes);
// All characters the bytes yield, decoded on one copy of decoder from its
// state as passed in.
_eSeq<wchar_t> decodeAll(const _eHndl<CharDecoder>& decoder, const _eBytes& bytes);
// Feeds every byte in order to decoder itself, which is locked meanwhile.
void feedAll(CharDecoder* decoder, const _eBytes& bytes);
// The bytes of every character of text in order, then the encoder's ending.
_eBytes encodeAll(const _eHndl<CharEncoder>& encoder, const _eSeq<wchar_t>& text);

// "seq{" + the bytes as unsigned decimal numbers joined by "," + "}".
_eSeq<wchar_t> bytesToString(const _eBytes& bytes);

// Calls f(element) for every element of the tree under node in order, leaf
// by leaf (for plain elements such as bytes and characters).
template <class T, class F>
void _eForEachElement(const _eBaseNode<T>* node, F&& f) {
    if (node->level() == 0) {
        const auto* leaf = static_cast<const _eLeafNode<T>*>(node);
        for (std::int32_t i = 0; i < leaf->items.count; ++i) f(leaf->items.items[i]);
        return;
    }
    const auto* branch = static_cast<const _eBranchNode<T>*>(node);
    for (std::int32_t c = 0; c < branch->childCount(); ++c) _eForEachElement(branch->child(c), f);
}

}  // namespace qzrt
