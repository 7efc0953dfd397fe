// The UTF-8 decoder on any bytes: it ends, yields at most one character per
// byte (plus one for a cut-off ending), never a code beyond U+10FFFF, and what
// it yields encodes and decodes back to the same characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cpp/Startup.hpp"
#include "cpp/Wrappers"

using namespace qzrt;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    startRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    static const _eHndl<CharDecoder> decoder = decoderFor(_eSeq<wchar_t>::fromCString(L"utf8"));
    static const _eHndl<CharEncoder> encoder = encoderFor(_eSeq<wchar_t>::fromCString(L"utf8"));
    if (!decoder || !encoder) std::abort();

    _eBytes bytes;
    for (std::size_t i = 0; i < size; ++i) bytes.append(data[i]);
    const _eSeq<wchar_t> chars = decodeAll(decoder, bytes);
    if (chars.size() > static_cast<int>(size) + 1) std::abort();
    for (int i = 0; i < chars.size(); ++i)
        if (static_cast<std::uint32_t>(chars.at(i)) > 0x10FFFFu) std::abort();

    // A leading 'A' keeps a decoded U+FEFF from being taken for a byte-order mark.
    _eSeq<wchar_t> text = _eSeq<wchar_t>::single(L'A');
    text.appendSeq(chars);
    const _eSeq<wchar_t> again = decodeAll(decoder, encodeAll(encoder, text));
    if (!(again == text)) std::abort();
    return 0;
}
