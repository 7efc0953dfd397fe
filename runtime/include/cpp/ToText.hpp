// Wide C strings and the conversions of basic values to runtime strings.
//
// Text leaves the runtime (to the C library, the GUI, the file system) as an
// _eCString: a NUL-terminated copy of a runtime string in one block of the
// runtime allocator.  The _e...ToString functions give the fixed text forms
// of basic values; _eStringToInt reads a leading run of decimal digits.
#pragma once

#include <cstdint>

#include "cpp/Seq.hpp"

namespace qzrt {

class _eCString {
public:
    // The characters of s followed by a NUL.
    explicit _eCString(const _eSeq<wchar_t>& s);
    // A copy of a NUL-terminated wide string, the terminator included.
    explicit _eCString(const wchar_t* p);
    // A block of n characters (n >= 0) for the caller to fill; it comes zeroed.
    explicit _eCString(int n);
    _eCString(const _eCString& other);
    _eCString& operator=(const _eCString&) = delete;
    ~_eCString();

    // The number of characters before the first NUL.
    int textLength() const;

    wchar_t* buffer;
    // Characters in the block, the terminating NUL included.
    int length;
};

// A one-character string: a leaf with room for a few characters.
_eSeq<wchar_t> _eCharToString(wchar_t c);
// "true" or "false".
_eSeq<wchar_t> _eBoolToString(bool b);
// Decimal text, "%u" of the byte (0 to 255).
_eSeq<wchar_t> _eByteToString(unsigned char b);
// Decimal text, "%d".
_eSeq<wchar_t> _eIntToString(int i);
// "%g", with ".0" appended when the text holds none of '.', 'e', 'E'
// (3.0 gives "3.0", 1e6 gives "1e+06", infinity "inf.0").
_eSeq<wchar_t> _eRealToString(double d);
// The value of the leading decimal digits, modulo 2^32; no sign, no blanks:
// "12ab" gives 12, "-5" and "" give 0.
int _eStringToInt(const _eSeq<wchar_t>& s);

}  // namespace qzrt
