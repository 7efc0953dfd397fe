// Runtime strings and standard wide strings, for the libraries that work on
// the latter.  Kept apart from the runtime's text header so that the
// collections' headers do not pull in the standard string.
#pragma once

#include <string>

#include "cpp/Seq.hpp"

namespace qzrt {

// The characters of a runtime string as a standard wide string, and back.
std::wstring stdWide(const _eSeq<wchar_t>& s);
_eSeq<wchar_t> runtimeString(const std::wstring& s);
_eSeq<wchar_t> runtimeString(const wchar_t* s);

}  // namespace qzrt
