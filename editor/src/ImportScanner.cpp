// The byte-level part of the import and include scanner: a hand-written
// tokenizer (longest match, earlier rule first on a tie) and the
// line-oriented recogniser.  No toolkit types here.
#include "editor/ImportScanner.hpp"

#include <string>

namespace qzgui {

namespace {

enum TokenCode {
    TokEnd = 0,
    TokEndOfLine = 100,
    TokImport = 101,
    TokInclude = 102,
    TokString = 103,
    TokName = 104,
    TokGreater = 105,
    TokLess = 106,
    TokComma = 107,
    TokSemicolon = 108,
    TokLineComment = 109,
    TokBlockStart = 110,
    TokBlockEnd = 111,
    TokOther = 112,
};

struct Token {
    int code = TokEnd;
    std::size_t start = 0;
    std::size_t end = 0;
};

bool IsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsNameChar(unsigned char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t';
}

class Tokenizer {
public:
    Tokenizer(const char* data, std::size_t size)
        : m_data(reinterpret_cast<const unsigned char*>(data)), m_size(size) {}

    Token Next() {
        while (m_pos < m_size && IsBlank(m_data[m_pos])) ++m_pos;
        Token t;
        t.start = m_pos;
        if (m_pos >= m_size) {
            t.code = TokEnd;
            t.end = m_pos;
            return t;
        }
        const unsigned char c = m_data[m_pos];
        std::size_t p = m_pos + 1;
        t.code = TokOther;
        if (c == '\n') {
            while (p < m_size && m_data[p] == '\n') ++p;
            t.code = TokEndOfLine;
        } else if (IsLetter(c)) {
            p = NameEnd(m_pos);
            static const char kImport[] = "import";
            const std::size_t len = sizeof kImport - 1;
            t.code = TokName;
            if (p - m_pos == len && std::char_traits<char>::compare(
                                        reinterpret_cast<const char*>(m_data + m_pos), kImport, len) == 0)
                t.code = TokImport;
        } else if (c == '#') {
            // "#include", also with blanks after the "#" as C allows.
            std::size_t q = p;
            while (q < m_size && IsBlank(m_data[q])) ++q;
            static const char kInclude[] = "include";
            const std::size_t len = sizeof kInclude - 1;
            if (m_size - q >= len &&
                std::char_traits<char>::compare(reinterpret_cast<const char*>(m_data + q), kInclude, len) == 0) {
                p = q + len;
                t.code = TokInclude;
            }
        } else if (c == '<') {
            t.code = TokLess;
        } else if (c == '>') {
            t.code = TokGreater;
        } else if (c == ',') {
            t.code = TokComma;
        } else if (c == ';') {
            t.code = TokSemicolon;
        } else if (c == '/' && p < m_size && m_data[p] == '/') {
            ++p;
            t.code = TokLineComment;
        } else if (c == '/' && p < m_size && m_data[p] == '*') {
            ++p;
            t.code = TokBlockStart;
        } else if (c == '*' && p < m_size && m_data[p] == '/') {
            ++p;
            t.code = TokBlockEnd;
        } else if (c == '"') {
            const std::size_t close = StringEnd(m_pos);
            if (close != 0) {
                p = close + 1;
                t.code = TokString;
            }
        }
        m_pos = p;
        t.end = p;
        return t;
    }

    // The bytes after the current position up to the next ">" on the same
    // line, without surrounding blanks; the position moves past the ">".
    // False, and the position unchanged, when the line has no ">".
    bool TakeAngleName(std::string& name) {
        std::size_t p = m_pos;
        while (p < m_size && m_data[p] != '>' && m_data[p] != '\n') ++p;
        if (p >= m_size || m_data[p] != '>') return false;
        std::size_t from = m_pos, to = p;
        while (from < to && IsBlank(m_data[from])) ++from;
        while (to > from && IsBlank(m_data[to - 1])) --to;
        name.assign(reinterpret_cast<const char*>(m_data + from), to - from);
        m_pos = p + 1;
        return true;
    }

    std::string Text(std::size_t from, std::size_t to) const {
        return std::string(reinterpret_cast<const char*>(m_data + from), to - from);
    }

private:
    // A letter, letters, digits and underscores, then any number of groups of
    // a dot and again such a word.
    std::size_t NameEnd(std::size_t p) const {
        ++p;
        while (p < m_size && IsNameChar(m_data[p])) ++p;
        while (p + 1 < m_size && m_data[p] == '.' && IsLetter(m_data[p + 1])) {
            p += 2;
            while (p < m_size && IsNameChar(m_data[p])) ++p;
        }
        return p;
    }

    // The closing quote of the longest string literal starting at `open`, 0
    // when there is none.  An item is a backslash with the byte after it (not
    // a line feed) or any byte but a double quote, so a quote preceded by a
    // backslash may end the literal or be passed over, and the longest match
    // ends at the first quote without a backslash before it, or at the last
    // quote of the input when every quote has one.  Each byte is looked at
    // once per literal, and a literal that meets no closing quote has seen
    // the last quote of the input: the scan stays linear.
    std::size_t StringEnd(std::size_t open) const {
        std::size_t close = 0;
        for (std::size_t p = open + 1; p < m_size; ++p) {
            if (m_data[p] != '"') continue;
            close = p;
            if (m_data[p - 1] != '\\') break;
        }
        return close;
    }

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

}  // namespace

const std::vector<std::string>& ImportScanner::ScanBytes(const char* data, std::size_t size) {
    m_result.clear();
    m_atLineStart = true;
    m_inLineComment = false;
    m_inBlockComment = false;
    if (data == nullptr) size = 0;
    Tokenizer lex(data, size);

    // The text of a string literal without its quotes.
    auto literal = [&lex](const Token& t) { return lex.Text(t.start + 1, t.end - 1); };

    Token t = lex.Next();
    for (;;) {
        if (t.code == TokEnd) return m_result;
        if (t.code == TokEndOfLine) {
            m_atLineStart = true;
            m_inLineComment = false;
        } else if (m_inBlockComment) {
            if (t.code == TokBlockEnd) m_inBlockComment = false;
        } else if (!m_inLineComment && m_atLineStart) {
            if (t.code == TokImport) {
                // import "a", "b" ... : the token that ends the list counts
                // as a token of its own (an end of line starts a new line).
                m_atLineStart = false;
                t = lex.Next();
                if (t.code == TokString) {
                    m_result.push_back(literal(t));
                    t = lex.Next();
                    while (t.code == TokComma) {
                        t = lex.Next();
                        if (t.code != TokString) break;
                        m_result.push_back(literal(t));
                        t = lex.Next();
                    }
                }
                continue;
            }
            if (t.code == TokInclude) {
                m_atLineStart = false;
                t = lex.Next();
                if (t.code == TokString) {
                    m_result.push_back(literal(t));
                    t = lex.Next();
                } else if (t.code == TokLess) {
                    std::string name;
                    if (lex.TakeAngleName(name) && !name.empty()) m_result.push_back(name);
                    t = lex.Next();
                }
                continue;
            }
            if (t.code == TokLineComment)
                m_inLineComment = true;
            else if (t.code == TokBlockStart)
                m_inBlockComment = true;
            else
                m_atLineStart = false;
        }
        t = lex.Next();
    }
}

}  // namespace qzgui
