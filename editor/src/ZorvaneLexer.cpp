/*
 * Colours Zorvane source and works out its fold levels. StyleZorvane walks the text once, choosing
 * a branch by the current character and giving each byte a style. FoldZorvane then reads those
 * styles to tell keywords from the same letters in comments or strings, so it must run after
 * styling and on the same text. The word sets that decide between keyword, type and identifier are
 * built once and shared.
 */
#include "editor/ZorvaneLexer.hpp"

#include <algorithm>
#include <cstring>

#include "editor/KeywordLists.hpp"
#include "umlimport/ZorvaneWords.hpp"

namespace qzgui {

namespace {

// The importer's reading of Zorvane characters, which keeps the names it
// writes from changing what the editor reads.
bool isSpace(unsigned char c) { return qzuml::isZorvaneSpace(c); }
bool isDelimiter(unsigned char c) { return qzuml::isZorvaneDelimiter(c); }
bool isQuote(unsigned char c) { return qzuml::isZorvaneQuote(c); }
bool isLetter(unsigned char c) { return qzuml::isZorvaneLetter(c); }
bool isDigit(unsigned char c) { return qzuml::isZorvaneDigit(c); }
bool isWordChar(unsigned char c) { return qzuml::isZorvaneWordChar(c); }

// A line ends at a line feed, or at a carriage return not followed by one.
bool atLineEnd(const char* t, std::size_t n, std::size_t i) {
    // In a CR LF pair only the line feed counts, so the pair ends one line, not two.
    const unsigned char c = static_cast<unsigned char>(t[i]);
    return c == '\n' || (c == '\r' && (i + 1 >= n || t[i + 1] != '\n'));
}

// Whether s is a well-formed number: decimal, "0x" hexadecimal or "0b"
// binary digits with single "_" separators after digits, at most one
// fraction point, and for decimals an exponent whose "-" needs a fraction.
bool wellFormedNumber(std::string_view s) {
    int base = 10;
    std::size_t k = 0;
    if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        k = 2;
    } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) {
        base = 2;
        k = 2;
    }
    // True only straight after a digit, which is what a separator or point needs before it: 1_000
    // passes, while 1__0 and 0x_1 fail.
    bool prevDigit = false;
    bool fraction = false;
    bool anyDigit = false;
    for (; k < s.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(s[k]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if (c == '_') {
            if (!prevDigit) return false;
            prevDigit = false;
            continue;
        }
        if (c == '.') {
            if (!prevDigit || fraction) return false;
            fraction = true;
            prevDigit = false;
            continue;
        }
        // Only in decimals does e start an exponent; in hexadecimal it is the digit 14.
        if (base == 10 && c == 'e') break;
        int value;
        if (isDigit(c))
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else
            break;
        // Catches digits too large for the base, such as the 2 in 0b12 or the a in 12a.
        if (value >= base) return false;
        prevDigit = true;
        anyDigit = true;
    }
    // Refuses a bare 0x and anything ending in a separator or point, such as 1_ or 1. and also
    // 1_e5.
    if (!anyDigit || !prevDigit) return false;
    if (k == s.size()) return true;
    // The exponent.
    if ((s[k] != 'e' && s[k] != 'E') || k + 1 == s.size()) return false;
    ++k;
    if (s[k] == '+' || s[k] == '-') {
        if (k + 1 == s.size()) return false;
        // So 1.5e-3 and 1e+3 are well formed, but 1e-3 is not.
        if (s[k] == '-' && !fraction) return false;
        ++k;
    }
    prevDigit = false;
    for (; k < s.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if (c == '_') {
            if (!prevDigit) return false;
            prevDigit = false;
        } else if (isDigit(c)) {
            prevDigit = true;
        } else {
            return false;
        }
    }
    // False when the exponent ends in a separator, as in 1e5_.
    return prevDigit;
}

}  // namespace

// Splits at white space and copies each word, so the source text need not outlive the set.
ZorvaneWordSet::ZorvaneWordSet(std::string_view words) {
    std::size_t i = 0;
    while (i < words.size()) {
        while (i < words.size() && isSpace(static_cast<unsigned char>(words[i]))) ++i;
        std::size_t j = i;
        while (j < words.size() && !isSpace(static_cast<unsigned char>(words[j]))) ++j;
        if (j > i) m_words.emplace_back(words.substr(i, j - i));
        i = j;
    }
    // Contains searches by halves and needs this order; unique also removes only neighbouring
    // duplicates.
    std::sort(m_words.begin(), m_words.end());
    m_words.erase(std::unique(m_words.begin(), m_words.end()), m_words.end());
}

// Exact, case-sensitive match. lower_bound gives the first word not less than the one sought,
// which may be a different word or the end, hence both tests.
bool ZorvaneWordSet::Contains(std::string_view word) const {
    auto it = std::lower_bound(m_words.begin(), m_words.end(), word,
                               [](const std::string& a, std::string_view b) { return a < b; });
    return it != m_words.end() && *it == word;
}

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const ZorvaneWords& ZorvaneLanguageWords() {
    static const ZorvaneWords words{ZorvaneWordSet(kZorvaneKeywords),
                                    ZorvaneWordSet(kZorvaneTypes)};
    return words;
}

// Needs n writable bytes in styles. No state is carried in from earlier text, so the text must not
// begin inside a comment or literal.
void StyleZorvane(const char* text, std::size_t n, const ZorvaneWords& words,
                  unsigned char* styles) {
    auto fill = [&](std::size_t from, std::size_t to, unsigned char style) {
        std::memset(styles + from, style, to - from);
    };
    // A literal or comment reaching the line end takes the line end too.
    auto throughLineEnd = [&](std::size_t j) { return j < n ? j + 1 : n; };
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            std::size_t j = i + 2;
            while (j < n && !atLineEnd(text, n, j)) ++j;
            j = throughLineEnd(j);
            fill(i, j, kZvCommentLine);
            i = j;
        } else if (isQuote(c)) {
            // Only the quote that opened the literal closes it. A backslash has no special
            // meaning, so a quote after one still ends the literal.
            std::size_t j = i + 1;
            while (j < n && !atLineEnd(text, n, j) && static_cast<unsigned char>(text[j]) != c)
                ++j;
            if (j < n && static_cast<unsigned char>(text[j]) == c) {
                fill(i, j + 1, c == '"' ? kZvString : kZvChar);
                i = j + 1;
            } else {
                // No closing quote on this line: the literal stops here with its own style, and
                // the next line starts afresh.
                j = throughLineEnd(j);
                fill(i, j, c == '"' ? kZvStringEol : kZvCharEol);
                i = j;
            }
        } else if (isSpace(c)) {
            styles[i++] = kZvDefault;
        } else if (isDelimiter(c)) {
            styles[i++] = kZvOperator;
        } else if (isDigit(c)) {
            std::size_t j = i;
            while (j < n) {
                const unsigned char d = static_cast<unsigned char>(text[j]);
                // A single point stays in the number, but two in a row end it, so 1..5 is read as
                // two numbers with the points between them.
                if (!isDelimiter(d) || (d == '.' && !(j + 1 < n && text[j + 1] == '.')))
                    ++j;
                else
                    break;
            }
            // Takes in the sign of an exponent and what follows it, so that 1.5e-3 is judged as
            // one number.
            if (j < n && (text[j] == '+' || text[j] == '-') &&
                (text[j - 1] == 'e' || text[j - 1] == 'E')) {
                ++j;
                while (j < n && !isDelimiter(static_cast<unsigned char>(text[j]))) ++j;
            }
            // One malformed part marks the whole run as an error, not just the offending
            // character.
            fill(i, j, wellFormedNumber(std::string_view(text + i, j - i)) ? kZvNumber : kZvError);
            i = j;
        } else {
            std::size_t j = i;
            // Stays true only if the run starts with a letter or underscore and has word
            // characters throughout; any other run is an error.
            bool plain = isLetter(c) || c == '_';
            while (j < n && !isDelimiter(static_cast<unsigned char>(text[j]))) {
                if (!isWordChar(static_cast<unsigned char>(text[j]))) plain = false;
                ++j;
            }
            unsigned char style = kZvError;
            if (plain) {
                const std::string_view word(text + i, j - i);
                // Keywords are looked up first, so a word in both sets is styled as a keyword.
                style = words.keywords.Contains(word) ? kZvKeyword
                        : words.types.Contains(word)  ? kZvType
                                                      : kZvIdentifier;
            }
            fill(i, j, style);
            i = j;
        }
    }
}

// Appends one entry for each line end to levels without clearing it; a last line with no line end
// gets none. For begin, x and end on three lines from level 0, the lines get levels 0, 1 and 0,
// and the first is a fold header.
void FoldZorvane(const char* text, const unsigned char* styles, std::size_t n,
                 int startLevel, bool compact, std::vector<int>& levels) {
    static const char* const kOpening[] = {"begin", "catch", "decrease", "enum", "has",
                                           "proof", "par",   "via",      "when"};
    int levelPrev = std::clamp(startLevel, 0, kZvFoldNumberMask);
    int levelCurrent = levelPrev;
    int visible = 0;
    unsigned char stylePrev = kZvDefault;
    // Matches a whole word only: the character after it must not be a word character, so end does
    // not match the start of endless.
    auto wordAt = [&](std::size_t i, const char* word) {
        const std::size_t len = std::strlen(word);
        if (n - i < len || std::memcmp(text + i, word, len) != 0) return false;
        return i + len == n || !isWordChar(static_cast<unsigned char>(text[i + len]));
    };
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Only the low five bits hold the style here; higher bits are ignored.
        const unsigned char style = styles[i] & 31;
        // Acts only on the first byte of a keyword, so each one is counted once.
        if (style == kZvKeyword && stylePrev != kZvKeyword) {
            bool opening = false;
            for (const char* word : kOpening) {
                if (wordAt(i, word)) {
                    opening = true;
                    break;
                }
            }
            if (opening) {
                // At the largest level further openings are ignored, which keeps the number out of
                // the flag bits.
                if (levelCurrent < kZvFoldNumberMask) ++levelCurrent;
            } else if (wordAt(i, "end")) {
                // A surplus end at level 0 changes nothing, so the level never goes negative.
                if (levelCurrent > 0) {
                    --levelCurrent;
                    // The line takes the lowest level reached on it. With end begin on one line at
                    // level 1, it drops to 0 and rises to 1 again, so the line is still a header.
                    if (levelCurrent < levelPrev) levelPrev = levelCurrent;
                }
            }
        }
        stylePrev = style;
        if (atLineEnd(text, n, i)) {
            // The low part is this line's level, and the part from bit 16 up is the level the next
            // line starts at.
            int level = levelPrev | (levelCurrent << 16);
            if (visible == 0 && compact) level |= kZvFoldWhiteFlag;
            if (levelCurrent > levelPrev) level |= kZvFoldHeaderFlag;
            levels.push_back(level);
            levelPrev = levelCurrent;
            visible = 0;
        }
        if (!isSpace(c)) ++visible;
    }
}

}  // namespace qzgui
