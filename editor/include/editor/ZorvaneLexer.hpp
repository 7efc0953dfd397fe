// Colouring and folding of Zorvane sources, free of any toolkit type: the
// editor control's adapter hands it UTF-8 bytes of whole lines and writes the
// styles and fold levels it answers into the control.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qzgui {

// Styles of the Zorvane lexer.
enum ZorvaneStyle : unsigned char {
    kZvDefault = 0,
    kZvKeyword = 1,
    kZvType = 2,
    kZvIdentifier = 3,
    kZvNumber = 4,
    kZvOperator = 5,
    kZvChar = 6,
    kZvCharEol = 7,
    kZvString = 8,
    kZvStringEol = 9,
    kZvCommentLine = 10,
    kZvError = 11,
};

// Fold level of a line without any enclosing block, and the flags of a level.
constexpr int kZvFoldBase = 0x400;
constexpr int kZvFoldNumberMask = 0xFFF;
constexpr int kZvFoldWhiteFlag = 0x1000;
constexpr int kZvFoldHeaderFlag = 0x2000;

// A set of words compared exactly (case matters).
class ZorvaneWordSet {
public:
    ZorvaneWordSet() = default;
    // Words separated by white space.
    explicit ZorvaneWordSet(std::string_view words);
    bool Contains(std::string_view word) const;
    std::size_t Size() const { return m_words.size(); }

private:
    std::vector<std::string> m_words;  // sorted, unique
};

// The two keyword sets of the lexer: 0 keywords (style 1), 1 type names
// (style 2).
struct ZorvaneWords {
    ZorvaneWordSet keywords;
    ZorvaneWordSet types;
};

// The keyword sets of the Zorvane language, built on first use.
const ZorvaneWords& ZorvaneLanguageWords();

// Styles text[0, length), which must begin at the start of a line, writing
// one style byte per byte into styles.  No state crosses a line end, so
// styling from any line start gives the styles styling from the top gives.
void StyleZorvane(const char* text, std::size_t length, const ZorvaneWords& words,
                  unsigned char* styles);

// Fold levels of the lines of text[0, length) (beginning at a line start),
// given the styles StyleZorvane wrote for them.  startLevel is the level the
// first line starts at: kZvFoldBase for the first line of the document, else
// the upper 16 bits of the level word of the line before.  Appends one level word
// per line that ends inside the range: the line's level in the lower 12 bits
// with the white and header flags, the level of the next line in the upper
// 16 bits.  Levels stay within 0..0xFFF.  A last line without a line end gets
// no level.
void FoldZorvane(const char* text, const unsigned char* styles, std::size_t length,
                 int startLevel, bool compact, std::vector<int>& levels);

}  // namespace qzgui
