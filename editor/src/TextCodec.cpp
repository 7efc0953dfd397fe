/*
 * Turns the bytes of a file into UTF-8 text and back, keeping note of the encoding and byte order
 * mark. Decoding goes by the mark first, then by whether the bytes are well-formed UTF-8, and
 * falls back to Latin-1, so it gives a text for any input. Encoding has no such fallback: it fails
 * when the text is malformed or a character does not fit. Both directions use one strict reader of
 * UTF-8 sequences, and AppendUtf8 writes the characters that the UTF-16, UTF-32 and Latin-1
 * readers find.
 */
#include "editor/TextCodec.hpp"

#include <cstdint>

namespace qzgui {

namespace {

// The character of the well-formed sequence at p (at most n bytes) and its
// length; length 0 when the sequence is not well formed.
std::size_t decodeOne(const unsigned char* p, std::size_t n, std::uint32_t& cp) {
    // This byte is read before n is looked at, so callers must pass at least one byte; their loops
    // do so by running only while i < length.
    const std::uint32_t b = p[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    std::size_t len;
    std::uint32_t min;
    // 0xC0 and 0xC1 are left out because they could only begin a two-byte form of a character
    // below 0x80. Leads above 0xF4 would pass 0x10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0F;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // This must come before the loop, which would otherwise read past the end of a sequence cut
    // short.
    if (n < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past the last character. E0 9F BF gives 0x7FF,
    // below the 0x800 minimum for three bytes, and ED A0 80 gives the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The length is passed in because some marks contain zero bytes, at which a plain C string
// comparison would stop.
bool startsWith(const std::string& s, const char* prefix, std::size_t n) {
    return s.size() >= n && s.compare(0, n, prefix, n) == 0;
}

// UTF-16 units from p (an even count of bytes) into out; false on a lone
// surrogate.
bool decodeUtf16(const unsigned char* p, std::size_t n, bool little, std::string& out) {
    auto unit = [&](std::size_t i) -> std::uint32_t {
        return little ? (p[i] | (p[i + 1] << 8)) : ((p[i] << 8) | p[i + 1]);
    };
    for (std::size_t i = 0; i < n; i += 2) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate needs a whole second unit after it; without this test unit(i + 2)
            // would read past the end.
            if (i + 4 > n) return false;
            const std::uint32_t v = unit(i + 2);
            if (v < 0xDC00 || v > 0xDFFF) return false;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
        AppendUtf8(out, u);
    }
    return true;
}

// Needs n to be a multiple of 4. On false, out keeps the characters before the bad one, so the
// caller has to clear it.
bool decodeUtf32(const unsigned char* p, std::size_t n, bool little, std::string& out) {
    for (std::size_t i = 0; i < n; i += 4) {
        // The top byte is widened to unsigned before the shift by 24, since a byte of 0x80 or more
        // would not fit in a signed int there.
        const std::uint32_t u =
            little ? (p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (std::uint32_t(p[i + 3]) << 24))
                   : ((std::uint32_t(p[i]) << 24) | (p[i + 1] << 16) | (p[i + 2] << 8) | p[i + 3]);
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
        AppendUtf8(out, u);
    }
    return true;
}

}  // namespace

// Does not check cp: callers must rule out surrogates and values above 0x10FFFF first. For example
// 0xE9 takes the two-byte form, 0xC0 | 3 and 0x80 | 0x29, which is C3 A9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsValidUtf8(const char* data, std::size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < length) {
        // Shortcut for ASCII; decodeOne would give the same answer.
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        std::uint32_t cp;
        const std::size_t len = decodeOne(p + i, length - i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Applies the same two tests as the Latin-1 branch of EncodeFileBytes, so true means that encoding
// the same text as Latin-1 will succeed. Malformed UTF-8 gives false, empty text true.
bool FitsLatin1(const char* utf8, std::size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    std::size_t i = 0;
    while (i < length) {
        std::uint32_t cp;
        const std::size_t len = decodeOne(p + i, length - i, cp);
        if (len == 0 || cp > 0xFF) return false;
        i += len;
    }
    return true;
}

DecodedText DecodeFileBytes(const std::string& bytes) {
    DecodedText result;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    bool ok = false;
    // The four-byte marks are tested before the two-byte ones because FF FE 00 00 also begins with
    // FF FE and would otherwise be taken for UTF-16.
    if (startsWith(bytes, "\xEF\xBB\xBF", 3)) {
        result.encoding = TextEncoding::Utf8;
        ok = IsValidUtf8(bytes.data() + 3, n - 3);
        if (ok) result.utf8.assign(bytes, 3, std::string::npos);
    } else if (startsWith(bytes, "\xFF\xFE\0\0", 4)) {
        result.encoding = TextEncoding::Utf32LE;
        ok = (n - 4) % 4 == 0 && decodeUtf32(p + 4, n - 4, true, result.utf8);
    } else if (startsWith(bytes, "\0\0\xFE\xFF", 4)) {
        result.encoding = TextEncoding::Utf32BE;
        ok = (n - 4) % 4 == 0 && decodeUtf32(p + 4, n - 4, false, result.utf8);
    } else if (startsWith(bytes, "\xFF\xFE", 2)) {
        result.encoding = TextEncoding::Utf16LE;
        ok = (n - 2) % 2 == 0 && decodeUtf16(p + 2, n - 2, true, result.utf8);
    } else if (startsWith(bytes, "\xFE\xFF", 2)) {
        result.encoding = TextEncoding::Utf16BE;
        ok = (n - 2) % 2 == 0 && decodeUtf16(p + 2, n - 2, false, result.utf8);
    } else if (IsValidUtf8(bytes.data(), n)) {
        // Text without a mark, including an empty file, is copied unchanged and returns here,
        // before bom is set to true.
        result.encoding = TextEncoding::Utf8;
        result.utf8 = bytes;
        return result;
    }
    if (ok) {
        result.bom = true;
        return result;
    }
    // Reached by unmarked bytes that are not UTF-8 and by marked files whose content is broken.
    // Every byte, those of the mark included, becomes the character of the same number, so
    // encoding the result as Latin-1 gives the original bytes back. The clear drops what a failed
    // decoder had already written.
    result.encoding = TextEncoding::Latin1;
    result.bom = false;
    result.utf8.clear();
    result.utf8.reserve(n + n / 8);
    for (std::size_t i = 0; i < n; ++i) AppendUtf8(result.utf8, p[i]);
    return result;
}

// On false, out may hold a partly written result that must not be used. Because out is cleared
// first, utf8 must not point into it.
bool EncodeFileBytes(const char* utf8, std::size_t length, TextEncoding encoding, bool bom,
                     std::string& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    if (encoding == TextEncoding::Utf8) {
        if (!IsValidUtf8(utf8, length)) return false;
        if (bom) out = "\xEF\xBB\xBF";
        out.append(utf8, length);
        return true;
    }
    if (bom) {
        switch (encoding) {
            case TextEncoding::Utf16LE: out.assign("\xFF\xFE", 2); break;
            case TextEncoding::Utf16BE: out.assign("\xFE\xFF", 2); break;
            case TextEncoding::Utf32LE: out.assign("\xFF\xFE\0\0", 4); break;
            case TextEncoding::Utf32BE: out.assign("\0\0\xFE\xFF", 4); break;
            default: break;
        }
    }
    // Only an estimate: ASCII text needs exactly two bytes per character in UTF-16 but four in
    // UTF-32, where the string grows further.
    out.reserve(out.size() + length * (encoding == TextEncoding::Latin1 ? 1 : 2));
    auto put16 = [&](std::uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        if (encoding == TextEncoding::Utf16LE) {
            out += lo;
            out += hi;
        } else {
            out += hi;
            out += lo;
        }
    };
    std::size_t i = 0;
    while (i < length) {
        std::uint32_t cp;
        const std::size_t len = decodeOne(p + i, length - i, cp);
        if (len == 0) return false;
        i += len;
        switch (encoding) {
            case TextEncoding::Latin1:
                if (cp > 0xFF) return false;
                out += static_cast<char>(cp);
                break;
            case TextEncoding::Utf16LE:
            case TextEncoding::Utf16BE:
                // The reverse of the joining in decodeUtf16: 0x1F600 less 0x10000 is 0xF600, whose
                // upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
                if (cp >= 0x10000) {
                    put16(0xD800 + ((cp - 0x10000) >> 10));
                    put16(0xDC00 + ((cp - 0x10000) & 0x3FF));
                } else {
                    put16(cp);
                }
                break;
            case TextEncoding::Utf32LE:
                for (int k = 0; k < 4; ++k) out += static_cast<char>((cp >> (8 * k)) & 0xFF);
                break;
            case TextEncoding::Utf32BE:
                for (int k = 3; k >= 0; --k) out += static_cast<char>((cp >> (8 * k)) & 0xFF);
                break;
            // Not reached, as UTF-8 returned above.
            case TextEncoding::Utf8:
                break;
        }
    }
    return true;
}

}  // namespace qzgui
