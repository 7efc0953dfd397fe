// The Zorvane lexer over any bytes: every byte gets a style from 0 to 11,
// styling from any line start gives the styles styling from the top gave,
// and the fold levels stay within their bounds and agree when folding starts
// at a later line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/ZorvaneLexer.hpp"

using namespace qzgui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const ZorvaneWords& words = ZorvaneLanguageWords();
    std::vector<unsigned char> styles(size, 0xFF);
    StyleZorvane(text, size, words, styles.data());
    for (unsigned char s : styles) {
        if (s > kZvError) std::abort();
    }
    std::vector<int> levels;
    FoldZorvane(text, styles.data(), size, kZvFoldBase, size % 2 == 0, levels);
    const int known = kZvFoldNumberMask | kZvFoldWhiteFlag | kZvFoldHeaderFlag |
                      (kZvFoldNumberMask << 16);
    for (int level : levels) {
        if ((level & ~known) != 0) std::abort();
    }

    // Line starts: after a line feed, or after a carriage return not followed
    // by one.  Check a few of them.
    std::size_t line = 0, checked = 0;
    for (std::size_t i = 0; i < size && checked < 8; ++i) {
        const bool end = data[i] == '\n' || (data[i] == '\r' && (i + 1 >= size || data[i + 1] != '\n'));
        if (!end) continue;
        ++line;
        const std::size_t start = i + 1;
        if (start >= size) break;
        ++checked;
        std::vector<unsigned char> part(size - start);
        StyleZorvane(text + start, part.size(), words, part.data());
        if (std::memcmp(part.data(), styles.data() + start, part.size()) != 0) std::abort();
        std::vector<int> tail;
        FoldZorvane(text + start, styles.data() + start, part.size(), levels[line - 1] >> 16,
                    size % 2 == 0, tail);
        if (tail.size() != levels.size() - line) std::abort();
        if (!tail.empty() &&
            std::memcmp(tail.data(), levels.data() + line, tail.size() * sizeof(int)) != 0)
            std::abort();
    }
    return 0;
}
