#include "cpp/Encoding.hpp"

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cpp/StreamException.hpp"
#include "cpp/Wrappers"

namespace qzrt {

namespace {

_eBytes oneByte(int c) {
    const unsigned char b = static_cast<unsigned char>(static_cast<std::uint32_t>(c) & 0xFFu);
    return _eBytes::single(b);
}

// Exact class and, for decoders, equal fields.
template <class C>
bool sameCoder(const C* self, const _eAnyBase* other) {
    if (other == self) return true;
    if (other == nullptr || other->typeId() != typeid(C)) return false;
    if constexpr (std::is_base_of_v<CharDecoder, C>) {
        return self->fieldsEqual(*static_cast<const C*>(other));
    } else {
        return true;
    }
}

}  // namespace

// ---- The coders' module ----------------------------------------------------------

namespace {

_eModuleRecord encodingRecord;

// The built-in module makes the wrappers of the basic types (value zero) for
// the storage stream.  Installed here, in the unit that every program using
// storage streams links (they look up their encoding in this unit's table).
_eHndl<_eAny> makeBasicWrapper(std::int32_t code) {
    switch (code) {
        case _eCodeInt:
            return _eHndl<_eAny>(new _eBasicTypeWrapper<int>(0));
        case _eCodeBool:
            return _eHndl<_eAny>(new _eBasicTypeWrapper<bool>(false));
        case _eCodeChar:
            return _eHndl<_eAny>(new _eBasicTypeWrapper<wchar_t>(L'\0'));
        case _eCodeReal:
            return _eHndl<_eAny>(new _eBasicTypeWrapper<double>(0.0));
        case _eCodeByte:
            return _eHndl<_eAny>(new _eBasicTypeWrapper<unsigned char>(0));
        default: {
            _eSeq<wchar_t> text = _eSeq<wchar_t>::fromCString(L"no object factory for basic type ");
            text.appendSeq(_eIntToString(code));
            raiseStreamException(3, text);
        }
    }
}

}  // namespace

void _eInstallBasicWrapperFactory() noexcept { _eSetBuiltinObjectFactory(&makeBasicWrapper); }

_eModuleRecord* encodingModuleRecord() noexcept { return &encodingRecord; }

void _eRegisterEncodingModule() {
    static const _eModuleRegistration encodingModule(
        encodingRecord, _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"CharEncoderDecoder"), _eTypeEntry(L"CharEncoder"), _eTypeEntry(L"CharDecoder"),
                       _eTypeEntry(L"_DefaultEncoder"), _eTypeEntry(L"_DefaultDecoder"), _eTypeEntry(L"_AsciiEncoder"),
                       _eTypeEntry(L"_AsciiDecoder"), _eTypeEntry(L"_UTF8_Encoder"), _eTypeEntry(L"_UTF8_Decoder")}),
        _eInstantiationTable());
}

// ---- Encoders ------------------------------------------------------------------

bool _n_DefaultEncoder::equals(const _eAnyBase* other) const { return sameCoder(this, other); }
bool _n_AsciiEncoder::equals(const _eAnyBase* other) const { return sameCoder(this, other); }
bool _n_UTF8_Encoder::equals(const _eAnyBase* other) const { return sameCoder(this, other); }

_eBytes _n_DefaultEncoder::encode(int c) const { return oneByte(c >= 0 && c > 255 ? 63 : c); }
_eBytes _n_AsciiEncoder::encode(int c) const { return oneByte(c >= 0 && c > 126 ? 127 : c); }

_eBytes _n_DefaultEncoder::finish() const { return _eBytes(); }
_eBytes _n_AsciiEncoder::finish() const { return _eBytes(); }
_eBytes _n_UTF8_Encoder::finish() const { return _eBytes(); }

namespace {

// The UTF-8 bytes of the code u (as an unsigned number, so that a negative
// code counts as one above U+10FFFF) at out, written as four bytes of which
// the first 1 to 4 count (room for 4); returns the byte after the last that
// counts.  A code above U+10FFFF gives the bytes of U+FFFD.  Without
// branches, so that a text mixing characters of different lengths costs no
// mispredicted jumps.
inline unsigned char* putUtf8Any(std::uint32_t u, unsigned char* out) noexcept {
    u = u > 0x10FFFFu ? 0xFFFDu : u;
    const std::uint32_t t0 = 0x80u | (u & 0x3Fu);
    const std::uint32_t t1 = 0x80u | ((u >> 6) & 0x3Fu);
    const std::uint32_t t2 = 0x80u | ((u >> 12) & 0x3Fu);
    const std::uint32_t two = (0xC0u | (u >> 6)) | (t0 << 8);
    const std::uint32_t three = (0xE0u | (u >> 12)) | (t1 << 8) | (t0 << 16);
    const std::uint32_t four = (0xF0u | (u >> 18)) | (t2 << 8) | (t1 << 16) | (t0 << 24);
    // All ones where the code needs more than 1, 2, 3 bytes.
    const std::uint32_t more1 = 0u - static_cast<std::uint32_t>(u > 0x7Fu);
    const std::uint32_t more2 = 0u - static_cast<std::uint32_t>(u > 0x7FFu);
    const std::uint32_t more3 = 0u - static_cast<std::uint32_t>(u > 0xFFFFu);
    std::uint32_t w = (u & ~more1) | (two & more1);
    w = (w & ~more2) | (three & more2);
    w = (w & ~more3) | (four & more3);
    const unsigned char bytes[4] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                                    static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 24)};
    std::memcpy(out, bytes, 4);
    return out + 1 + (more1 & 1u) + (more2 & 1u) + (more3 & 1u);
}

}  // namespace

int _n_UTF8_Encoder::encodeInto(int c, unsigned char* out) noexcept {
    return static_cast<int>(putUtf8Any(static_cast<std::uint32_t>(c), out) - out);
}

_eBytes _n_UTF8_Encoder::encode(int c) const {
    unsigned char bytes[4];
    const int n = encodeInto(c, bytes);
    return _eBytes(n, bytes);
}

// ---- Decoders ------------------------------------------------------------------

bool _n_DefaultDecoder::equals(const _eAnyBase* other) const { return sameCoder(this, other); }
bool _n_AsciiDecoder::equals(const _eAnyBase* other) const { return sameCoder(this, other); }
bool _n_UTF8_Decoder::equals(const _eAnyBase* other) const { return sameCoder(this, other); }

bool _n_UTF8_Decoder::fieldsEqual(const _n_UTF8_Decoder& other) const {
    return this == &other || (current == other.current && pending == other.pending && atStart == other.atStart &&
                              heldBack == other.heldBack);
}

void _n_UTF8_Decoder::putByte(unsigned char b) {
    _eLockGuard guard(this);
    heldBack = 0;
    if (pending > 0) {
        if (b >= 0x80 && b <= 0xBF) {
            current = static_cast<std::int32_t>((static_cast<std::uint32_t>(current) << 6) | (b & 0x3Fu));
            --pending;
            if (pending == 0) {
                if (atStart) {
                    if (current == 0xFEFF) current = 0;
                    atStart = 0;
                }
                if (static_cast<std::uint32_t>(current) > 0x10FFFFu) current = 0xFFFD;
            }
        } else {
            // The sequence is broken: it yields U+FFFD, and b is decoded anew.
            pending = 0;
            current = 0xFFFD;
            atStart = 0;
            heldBack = 1;
        }
        return;
    }
    if (b <= 0x7F) {
        current = b;
        atStart = 0;
    } else if (b >= 0xC0 && b <= 0xDF) {
        pending = 1;
        current = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        pending = 2;
        current = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF7) {
        pending = 3;
        current = b & 0x07;
    } else {
        current = 0xFFFD;
        atStart = 0;
    }
}

void _n_UTF8_Decoder::endOfInput() {
    if (pending > 0) {
        pending = 0;
        current = 0xFFFD;
        atStart = 0;
    }
}

// ---- The encoder table -----------------------------------------------------------

namespace {

// A shared coder of class C: made on first use, released at exit.
template <class C>
C* sharedCoder() {
    static _eHndl<C> held;
    if (!held) held = _eHndl<C>(new C());
    return held.get();
}

_eSeq<wchar_t> literal(const wchar_t* text) { return _eSeq<wchar_t>::fromCString(text); }

}  // namespace

_eEncoderTable encoderTable() {
    static _eEncoderTable table;
    static bool built = false;
    if (!built) {
        const _eCoderPair utf8(_eFrom<CharEncoder>(sharedCoder<_n_UTF8_Encoder>()),
                               _eFrom<CharDecoder>(sharedCoder<_n_UTF8_Decoder>()));
        const _eCoderPair ascii(_eFrom<CharEncoder>(sharedCoder<_n_AsciiEncoder>()),
                                _eFrom<CharDecoder>(sharedCoder<_n_AsciiDecoder>()));
        const _eCoderPair plain(_eFrom<CharEncoder>(sharedCoder<_n_DefaultEncoder>()),
                                _eFrom<CharDecoder>(sharedCoder<_n_DefaultDecoder>()));
        _eEncoderTable t;
        t.put(literal(L""), plain);
        t.put(literal(L"default"), plain);
        t.put(literal(L"ascii"), ascii);
        t.put(literal(L"utf8"), utf8);
        table = t;
        built = true;
    }
    return table;
}

bool isKnownEncoding(const _eSeq<wchar_t>& name) { return encoderTable().containsKey(name); }

_eHndl<CharEncoder> encoderFor(const _eSeq<wchar_t>& name) {
    const _eEncoderTable table = encoderTable();
    if (!table.containsKey(name)) return nullptr;
    return table.at(name).first;
}

_eHndl<CharDecoder> decoderFor(const _eSeq<wchar_t>& name) {
    const _eEncoderTable table = encoderTable();
    if (!table.containsKey(name)) return nullptr;
    return table.at(name).second;
}

// ---- Decoding and encoding whole byte sequences ------------------------------------

namespace {

// Calls f(items, n) for the elements of every leaf under node that holds
// any, in position order, as detail::forEachLeaf does.  The leaves of a tree
// lie apart in memory: the nodes and element blocks of the leaves a few
// places ahead are fetched into the cache while one is worked on.
template <class T, class F>
void forEachLeafAhead(const _eBaseNode<T>* node, F&& f) {
    if (node->level() == 0) {
        const auto& items = static_cast<const _eLeafNode<T>*>(node)->items;
        if (items.count > 0) f(items.items, items.count);
        return;
    }
    const auto* b = static_cast<const _eBranchNode<T>*>(node);
    const std::int32_t n = b->childCount();
    if (b->level() > 1) {
        for (std::int32_t c = 0; c < n; ++c) forEachLeafAhead(b->child(c), f);
        return;
    }
    // The children's element blocks are looked up all at once, so that
    // their loads overlap, and fetched before the first is worked on.
    const T* items[_eBranchLimit];
    std::int32_t counts[_eBranchLimit];
    const std::int32_t m = n < _eBranchLimit ? n : _eBranchLimit;
    for (std::int32_t c = 0; c < m; ++c) {
        const auto& leafItems = static_cast<const _eLeafNode<T>*>(b->child(c))->items;
        items[c] = leafItems.items;
        counts[c] = leafItems.count;
    }
    for (std::int32_t c = 0; c < m; ++c)
        for (std::size_t line = 0; line < sizeof(T) * static_cast<std::size_t>(counts[c]); line += 64)
            __builtin_prefetch(reinterpret_cast<const char*>(items[c]) + line);
    for (std::int32_t c = 0; c < m; ++c)
        if (counts[c] > 0) f(items[c], counts[c]);
    // (A branch holds at most _eBranchLimit children; any more one by one.)
    for (std::int32_t c = m; c < n; ++c) forEachLeafAhead(b->child(c), f);
}

// A copy of decoder that nothing else holds.
_eHndl<CharDecoder> privateCopy(const _eHndl<CharDecoder>& decoder) {
    if (!decoder) throw _xNoChoice(QZRT_WRAPPERS_SOURCE, __LINE__);
    _eHndl<CharDecoder> copy(static_cast<CharDecoder*>(decoder->clone()));
    return copy;
}

}  // namespace

_eHndl<_eDecodedChar> decodeOne(const _eHndl<CharDecoder>& decoder, const _eBytes& bytes) {
    _eHndl<CharDecoder> copy = privateCopy(decoder);
    CharDecoder& d = *copy;
    const int n = bytes.size();
    for (int i = 0; i < n; ++i) {
        d.putByte(bytes.rootNode()->at(i));
        if (d.hasChar()) {
            const int rest = d.byteHeldBack() ? i : i + 1;
            return _eHndl<_eDecodedChar>(
                new _eDecodedChar(_ePair<wchar_t, _eBytes>(static_cast<wchar_t>(d.getChar()), bytes.drop(rest))));
        }
    }
    d.endOfInput();
    if (!d.hasChar()) return nullptr;
    return _eHndl<_eDecodedChar>(
        new _eDecodedChar(_ePair<wchar_t, _eBytes>(static_cast<wchar_t>(d.getChar()), _eBytes())));
}

namespace {

// Characters gathered in runs and joined to the result run by run.
class CharSink {
public:
    void push(wchar_t c) {
        run[used++] = c;
        if (used == kRun) flush();
    }
    _eSeq<wchar_t> finish() {
        flush();
        return text;
    }

private:
    static constexpr int kRun = 4096;
    void flush() {
        if (used == 0) return;
        text.appendSeq(_eSeq<wchar_t>(used, run));
        used = 0;
    }
    wchar_t run[kRun];
    int used = 0;
    _eSeq<wchar_t> text;
};

// The decoding loop, on the decoder's own class where it is known so that
// its operations are called directly.
template <class D>
_eSeq<wchar_t> decodeWith(D& d, const _eBytes& bytes) {
    CharSink chars;
    auto take = [&] {
        if (d.hasChar()) {
            chars.push(static_cast<wchar_t>(d.getChar()));
            d.reset();
        }
    };
    _eForEachElement(bytes.rootNode(), [&](unsigned char b) {
        d.putByte(b);
        if (d.byteHeldBack()) {
            take();
            d.reset();
            d.putByte(b);
        }
        take();
    });
    d.endOfInput();
    take();
    return chars.finish();
}

// UTF-8 over the whole input, leaf by leaf, straight into the result's
// leaves: the decoder's putByte, hasChar, reset and endOfInput as the loop
// above applies them, with the decoder's fields kept in locals.  Starts from
// the state of start; the input is not empty (an empty one only ends the
// input, which decodeWith does).
_eSeq<wchar_t> decodeUtf8Text(const _n_UTF8_Decoder& start, const _eBytes& bytes) {
    constexpr int kRun = 4096;
    wchar_t run[kRun];
    int used = 0;
    detail::TreeBuilder<wchar_t> out;
    // A negative count of bytes to come acts as none; a character given
    // before the first byte is overwritten by it.
    std::uint32_t current = static_cast<std::uint32_t>(start.current);
    int pending = start.pending > 0 ? start.pending : 0;
    bool atStart = start.atStart != 0;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kLow = 0x0101010101010101ull;
    // One piece of the input (of at most kPiece bytes; the state carries
    // over to the next piece).
    constexpr std::int32_t kPiece = 1024;
    auto decodePiece = [&](const unsigned char* p, std::int32_t n) {
        // Each byte gives at most one character, and a sequence broken in
        // this piece one more: n + 1 characters at most.
        if (kRun - used < n + 1) {
            out.pushRun(run, used);
            used = 0;
        }
        wchar_t* o = run + used;
        // A complete character c: a leading byte-order mark is dropped, a
        // code past U+10FFFF becomes U+FFFD, and zero gives none.
        auto complete = [&](std::uint32_t c) {
            if (atStart) {
                if (c == 0xFEFF) c = 0;
                atStart = false;
            }
            if (c > 0x10FFFFu) c = 0xFFFD;
            if (c != 0) *o++ = static_cast<wchar_t>(c);
        };
        auto isTail = [](unsigned char t) { return (t & 0xC0u) == 0x80u; };
        std::int32_t i = 0;
        for (;;) {
            // A sequence begun (here or in an earlier piece): its bytes one by
            // one.  A byte that cannot continue it makes it U+FFFD and is
            // decoded anew.
            while (pending > 0 && i < n) {
                const unsigned char t = p[i];
                if (!isTail(t)) {
                    pending = 0;
                    *o++ = 0xFFFD;
                    atStart = false;
                    break;
                }
                current = (current << 6) | (t & 0x3Fu);
                ++i;
                if (--pending == 0) complete(current);
            }
            if (i >= n) break;
            const unsigned char b = p[i];
            if (b < 0x80u) {
                // ASCII, eight bytes at a time while none is high or zero.
                while (n - i >= 8) {
                    std::uint64_t w;
                    std::memcpy(&w, p + i, 8);
                    if (((w | ((w - kLow) & ~w)) & kHigh) != 0) break;
                    for (int k = 0; k < 8; ++k) o[k] = static_cast<wchar_t>(p[i + k]);
                    o += 8;
                    i += 8;
                }
                if (i < n && p[i] < 0x80u) {
                    if (p[i] != 0) *o++ = static_cast<wchar_t>(p[i]);
                    ++i;
                }
                atStart = false;
                continue;
            }
            // Whole sequences within the piece at once.
            if (b >= 0xC0u && b <= 0xDFu) {
                if (n - i >= 2 && isTail(p[i + 1])) {
                    complete(((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu));
                    i += 2;
                    continue;
                }
                pending = 1;
                current = b & 0x1Fu;
            } else if (b >= 0xE0u && b <= 0xEFu) {
                if (n - i >= 3 && isTail(p[i + 1]) && isTail(p[i + 2])) {
                    complete(((b & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu));
                    i += 3;
                    continue;
                }
                pending = 2;
                current = b & 0x0Fu;
            } else if (b >= 0xF0u && b <= 0xF7u) {
                if (n - i >= 4 && isTail(p[i + 1]) && isTail(p[i + 2]) && isTail(p[i + 3])) {
                    complete(((b & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                             (p[i + 3] & 0x3Fu));
                    i += 4;
                    continue;
                }
                pending = 3;
                current = b & 0x07u;
            } else {
                // A stray continuation byte or no UTF-8 byte at all.
                *o++ = 0xFFFD;
                atStart = false;
            }
            ++i;
        }
        used = static_cast<int>(o - run);
    };
    detail::forEachLeaf(bytes.rootNode(), [&](const unsigned char* p, std::int32_t n) {
        for (std::int32_t at = 0; at < n; at += kPiece) decodePiece(p + at, n - at < kPiece ? n - at : kPiece);
    });
    if (pending > 0) {
        if (used == kRun) {
            out.pushRun(run, used);
            used = 0;
        }
        run[used++] = 0xFFFD;
    }
    out.pushRun(run, used);
    _eNodeHndl<wchar_t> built = out.finish();
    return built ? _eSeq<wchar_t>(std::move(built)) : _eSeq<wchar_t>();
}

}  // namespace

_eSeq<wchar_t> decodeAll(const _eHndl<CharDecoder>& decoder, const _eBytes& bytes) {
    _eHndl<CharDecoder> copy = privateCopy(decoder);
    CharDecoder& d = *copy;
    if (d.typeId() == typeid(_n_UTF8_Decoder)) {
        const auto& utf8 = static_cast<const _n_UTF8_Decoder&>(d);
        if (bytes.size() > 0) return decodeUtf8Text(utf8, bytes);
        return decodeWith(static_cast<_n_UTF8_Decoder&>(d), bytes);
    }
    if (d.typeId() == typeid(_n_DefaultDecoder)) return decodeWith(static_cast<_n_DefaultDecoder&>(d), bytes);
    return decodeWith(d, bytes);
}

void feedAll(CharDecoder* decoder, const _eBytes& bytes) {
    _eLockGuard guard(decoder);
    _eForEachElement(bytes.rootNode(), [&](unsigned char b) { decoder->putByte(b); });
}

namespace {

static_assert(sizeof(wchar_t) == 4, "characters are 32-bit");

// Whether the eight characters at c are all below U+0080 (a negative one is
// not), and if so their bytes at out.
inline bool putEightAscii(const wchar_t* c, unsigned char* out) noexcept {
#if defined(__SSE2__)
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 4));
    const __m128i high = _mm_and_si128(_mm_or_si128(lo, hi), _mm_set1_epi32(~0x7F));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) != 0xFFFF) return false;
    const __m128i halves = _mm_packs_epi32(lo, hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(halves, halves));
    return true;
#else
    std::uint64_t w[4];
    std::memcpy(w, c, sizeof w);
    if (((w[0] | w[1] | w[2] | w[3]) & 0xFFFFFF80FFFFFF80ull) != 0) return false;
    for (int k = 0; k < 8; ++k) out[k] = static_cast<unsigned char>(c[k]);
    return true;
#endif
}

// The UTF-8 bytes of c[0 .. n-1] at out (room for 4 n); returns the byte
// after the last.  Eight characters at a time when all are below U+0080,
// else one by one.
unsigned char* putUtf8(const wchar_t* c, std::int32_t n, unsigned char* out) noexcept {
    std::int32_t i = 0;
    for (; n - i >= 8; i += 8) {
        if (putEightAscii(c + i, out)) {
            out += 8;
        } else {
            for (int k = 0; k < 8; ++k) {
                const std::uint32_t u = static_cast<std::uint32_t>(c[i + k]);
                if (u <= 0x7Fu)
                    *out++ = static_cast<unsigned char>(u);
                else
                    out = putUtf8Any(u, out);
            }
        }
    }
    for (; i < n; ++i) out = putUtf8Any(static_cast<std::uint32_t>(c[i]), out);
    return out;
}

// The one-byte encoders: a code up to `last` is its own byte, a greater one
// gives `other`, and a negative one its low byte (as their encode does).
template <std::int32_t last, unsigned char other>
unsigned char* putOneByte(const wchar_t* c, std::int32_t n, unsigned char* out) noexcept {
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t v = static_cast<std::int32_t>(c[i]);
        out[i] = v > last ? other : static_cast<unsigned char>(static_cast<std::uint32_t>(v) & 0xFFu);
    }
    return out + n;
}

// Bytes gathered in a run on the stack and moved into the result's leaves,
// whole leaves at a time, as the run fills.  Characters are taken in pieces
// of at most kPiece, for which the run always has room.
class ByteSink {
public:
    static constexpr std::int32_t kPiece = 32;
    static constexpr std::int32_t kMaxBytesPerChar = 4;

    // The place for the bytes of a piece of at most kPiece characters.
    unsigned char* room() {
        if (used > kRun) flush();
        return run + used;
    }
    void wrote(unsigned char* end) { used = static_cast<std::int32_t>(end - run); }

    void push(unsigned char b) {
        if (used > kRun) flush();
        run[used++] = b;
    }

    _eBytes finish() {
        flush();
        _eNodeHndl<unsigned char> built = out.finish();
        return built ? _eBytes(std::move(built)) : _eBytes();
    }

private:
    static constexpr std::int32_t kRun = 4096;
    void flush() {
        out.pushRun(run, used);
        used = 0;
    }
    unsigned char run[kRun + kPiece * kMaxBytesPerChar];
    std::int32_t used = 0;
    detail::TreeBuilder<unsigned char> out;
};

// Every character of text through put, piece by piece.
template <class Put>
_eBytes encodeText(const _eSeq<wchar_t>& text, Put put) {
    ByteSink sink;
    forEachLeafAhead(text.rootNode(), [&](const wchar_t* c, std::int32_t n) {
        while (n > 0) {
            const std::int32_t k = n < ByteSink::kPiece ? n : ByteSink::kPiece;
            sink.wrote(put(c, k, sink.room()));
            c += k;
            n -= k;
        }
    });
    return sink.finish();
}

}  // namespace

_eBytes encodeAll(const _eHndl<CharEncoder>& encoder, const _eSeq<wchar_t>& text) {
    if (!encoder) throw _xNoChoice(QZRT_WRAPPERS_SOURCE, __LINE__);
    // The three encoders of the table run here directly, leaf by leaf of the
    // text; any other goes character by character through its encode.
    _eBytes result;
    const std::type_info& kind = encoder->typeId();
    if (kind == typeid(_n_UTF8_Encoder)) {
        result = encodeText(text, putUtf8);
    } else if (kind == typeid(_n_DefaultEncoder)) {
        result = encodeText(text, putOneByte<255, 63>);
    } else if (kind == typeid(_n_AsciiEncoder)) {
        result = encodeText(text, putOneByte<126, 127>);
    } else {
        ByteSink sink;
        _eForEachElement(text.rootNode(), [&](wchar_t c) {
            const _eBytes piece = encoder->encode(static_cast<int>(c));
            _eForEachElement(piece.rootNode(), [&](unsigned char b) { sink.push(b); });
        });
        result = sink.finish();
    }
    result.appendSeq(encoder->finish());
    return result;
}

_eSeq<wchar_t> bytesToString(const _eBytes& bytes) {
    _eSeq<wchar_t> text = literal(L"seq{");
    bool first = true;
    _eForEachElement(bytes.rootNode(), [&](unsigned char b) {
        if (!first) text.append(L',');
        first = false;
        text.appendSeq(_eByteToString(b));
    });
    text.append(L'}');
    return text;
}

}  // namespace qzrt
