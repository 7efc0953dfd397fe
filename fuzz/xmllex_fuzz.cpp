// The XML lexer over any bytes in memory: it refuses the input with one
// encoding error when opened, or ends with EndOfInput after at most one token
// per byte (plus the EndOfInput), positions only move on, and it reports no
// error.  For well-formed UTF-8 input read as UTF-8 the characters of the
// tokens, encoded again, give back the input without a leading byte-order
// mark and a final line feed; input read as Latin-1 gives back its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cpp/Startup.hpp"
#include "os/Startup.hpp"
#include "storage/Startup.hpp"
#include "xml/Startup.hpp"
#include "xml/XMLLex.hpp"

using namespace qzrt;

namespace {

// Length of the well-formed UTF-8 sequence at p (at most n bytes), or 0.
std::size_t sequenceLength(const std::uint8_t* p, std::size_t n) {
    const std::uint32_t b = p[0];
    if (b < 0x80) return 1;
    std::size_t len;
    std::uint32_t c;
    if ((b & 0xE0) == 0xC0) {
        len = 2;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (len > n) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    const std::uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return len;
}

bool wellFormed(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size;) {
        const std::size_t len = sequenceLength(data + i, size - i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

void encode(std::uint32_t c, std::vector<std::uint8_t>& out) {
    if (c < 0x80) {
        out.push_back(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<std::uint8_t>(0xF0 | (c >> 18)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    startRuntime();
    startOsLib();
    startStorage();
    startXml();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    const _eHndl<XMLLex> lex(new XMLLex(nullptr, 4));
    bool opened = false;
    lex->openMemory(nullptr, data, size, opened);
    if (!opened) {
        if (lex->getErrors().size() != 1 || lex->getErrors().at(0)->kind != XMLErrorType::encodingNotSupported)
            std::abort();
        if (lex->nextToken()->code != EndOfInput) std::abort();
        return 0;
    }
    std::vector<int> characters;

    std::vector<std::uint8_t> again;
    int line = 0;
    int column = 0;
    bool ended = false;
    for (std::size_t i = 0; i <= size; ++i) {
        const _eHndl<Terminal> token = lex->nextToken();
        if (!token || !token->location) std::abort();
        const int l = token->location->line;
        const int c = token->location->column;
        if (l < line || (l == line && c <= column) || c < 1) std::abort();
        line = l;
        column = c;
        if (token->code == EndOfInput) {
            ended = true;
            break;
        }
        const int ch = token->character();
        if (ch < 0 || ch > 0x10FFFF) std::abort();
        if (XMLLex::tokenCode(ch) != token->code) std::abort();
        encode(static_cast<std::uint32_t>(ch), again);
        characters.push_back(ch);
    }
    if (!ended || lex->getErrors().size() != 0) std::abort();
    // Every further token is another EndOfInput.
    if (lex->nextToken()->code != EndOfInput) std::abort();

    const std::size_t from = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
    const std::size_t to = size > from && data[size - 1] == '\n' ? size - 1 : size;
    if (lex->decoding() == XMLLex::Decoding::utf8 && wellFormed(data, size)) {
        if (again.size() != to - from) std::abort();
        for (std::size_t i = 0; i < again.size(); ++i)
            if (again[i] != data[from + i]) std::abort();
    }
    if (lex->decoding() != XMLLex::Decoding::utf8) {
        // One byte, one character.
        if (characters.size() != to - from) std::abort();
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const int byte = data[from + i];
            if (lex->decoding() == XMLLex::Decoding::latin1 ? characters[i] != byte
                                                            : (byte < 0x80 || byte >= 0xA0) && characters[i] != byte)
                std::abort();
        }
    }
    return 0;
}
