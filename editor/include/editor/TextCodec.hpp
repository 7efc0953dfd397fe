// The encodings of source files and their lossless conversion to and from
// the UTF-8 the editing engine holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qzgui {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Latin1 };

struct DecodedText {
    std::string utf8;
    TextEncoding encoding = TextEncoding::Utf8;
    bool bom = false;
};

// Whether data[0, length) is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsValidUtf8(const char* data, std::size_t length);

// The text of a file's bytes: a byte-order mark selects UTF-8, UTF-16 or
// UTF-32 (little or big endian); else well-formed UTF-8; else ISO-8859-1, in
// which every byte is a character.  Bytes that do not fit the encoding their
// mark announces are read as ISO-8859-1 whole, so no byte is ever lost.
DecodedText DecodeFileBytes(const std::string& bytes);

// The bytes of UTF-8 text in `encoding` (with its byte-order mark when bom).
// False, with out unspecified, when the text is not well-formed UTF-8 or
// holds a character the encoding cannot store (ISO-8859-1 above U+00FF).
bool EncodeFileBytes(const char* utf8, std::size_t length, TextEncoding encoding, bool bom,
                     std::string& out);

// Appends the UTF-8 form of the character `cp` (at most U+10FFFF).
void AppendUtf8(std::string& out, std::uint32_t cp);

// Whether every character of the UTF-8 text fits ISO-8859-1.
bool FitsLatin1(const char* utf8, std::size_t length);

}  // namespace qzgui
