// The words of Zorvane text and how its reader takes characters apart: one
// table and one set of character classes for the importer, which keeps the
// names it writes clear of them, and for the editor's lexer, which colours
// and folds by them (editor/KeywordLists.hpp points at these texts).
#pragma once

namespace qzuml {

// The keywords (the lexer's first word set) and the type names (its second),
// each one text of words separated by single spaces (generated table).
constexpr int zorvaneKeywordCount = 98;
extern const char zorvaneKeywordText[];
constexpr int zorvaneTypeCount = 17;
extern const char zorvaneTypeText[];

// The reserved words of generated sources: every keyword and type name and
// the words "external", "name" and "public", in ascending order of their
// character codes (generated table).
constexpr int reservedWordCount = 118;
extern const wchar_t* const reservedWordTable[reservedWordCount];

// White space between the tokens of a line (and the line feed that ends it).
constexpr bool isZorvaneSpace(char32_t c) { return c == U' ' || (c >= 9 && c <= 13); }

// The characters each of which is an operator of its own and ends a word.
constexpr bool isZorvaneDelimiter(char32_t c) {
    if (isZorvaneSpace(c)) return true;
    switch (c) {
        case U'!': case U'#': case U'%': case U'&': case U'\'': case U'(': case U')':
        case U'*': case U'+': case U',': case U'-': case U'.': case U'/': case U':':
        case U';': case U'<': case U'=': case U'>': case U'[': case U']': case U'^':
        case U'{': case U'|': case U'}': case U'~':
            return true;
        default:
            return false;
    }
}

// The characters that open a string ('"') or a character literal ('`'), each
// running to the next like character or the line end.
constexpr bool isZorvaneQuote(char32_t c) { return c == U'"' || c == U'`'; }

constexpr bool isZorvaneLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
constexpr bool isZorvaneDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
// The characters of a word the lexer may take for a keyword.
constexpr bool isZorvaneWordChar(char32_t c) { return isZorvaneLetter(c) || isZorvaneDigit(c) || c == U'_'; }

}  // namespace qzuml
