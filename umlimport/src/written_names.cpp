#include "umlimport/WrittenNames.hpp"

#include <vector>

namespace qzuml {

using namespace qzrt;

namespace {

using Text = _eSeq<wchar_t>;

bool isSpace(wchar_t c) { return c == L' ' || (c >= 9 && c <= 13); }

// The characters that end a word for the editor's lexer (each one an
// operator of its own), and the spaces.
bool isDelimiter(wchar_t c) {
    if (isSpace(c)) return true;
    switch (c) {
        case L'!': case L'#': case L'%': case L'&': case L'\'': case L'(': case L')':
        case L'*': case L'+': case L',': case L'-': case L'.': case L'/': case L':':
        case L';': case L'<': case L'=': case L'>': case L'[': case L']': case L'^':
        case L'{': case L'|': case L'}': case L'~':
            return true;
        default:
            return false;
    }
}

bool isLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool isWordChar(wchar_t c) { return isLetter(c) || (c >= L'0' && c <= L'9') || c == L'_'; }
bool isQuote(wchar_t c) { return c == L'"' || c == L'`'; }

bool inSet(const _eSet<Text>& set, const Text& word) {
    const auto found = set.find(word);
    return found.first != found.second;
}

// Whether the run [start, end) is a word the lexer could take for a keyword
// (a letter or '_' and word characters only) that is a structure word.
bool isStructureWordAt(const Text& text, int start, int end) {
    // The structure words are of two to nine letters.
    if (end - start < 2 || end - start > 9 || !isLetter(text.at(start))) return false;
    for (int i = start; i < end; ++i)
        if (!isWordChar(text.at(i))) return false;
    return inSet(structureWords(), text.slice(start, end - start));
}

bool isDot(const Text& text) { return text.size() == 1 && text.at(0) == L'.'; }

// The closing bracket of an opening one, or 0.
wchar_t closing(wchar_t c) { return c == L'(' ? L')' : c == L'[' ? L']' : c == L'{' ? L'}' : 0; }
bool isClosing(wchar_t c) { return c == L')' || c == L']' || c == L'}'; }

}  // namespace

const _eSet<Text>& structureWords() {
    static const _eSet<Text> words = [] {
        _eSet<Text> set;
        // The layout's block, section and line words, the words the editor
        // folds at, and the parents' clause of a class head.
        for (const wchar_t* w : {L"abstract", L"begin",    L"catch", L"class", L"confined", L"decrease", L"end",
                                 L"enum",     L"fi",       L"has",   L"if",    L"inherits", L"interface", L"internal",
                                 L"loop",     L"par",      L"proof", L"require", L"via",    L"when"})
            set.insert(Text::fromCString(w));
        return set;
    }();
    return words;
}

bool keepsStructure(const Text& name) {
    if (isDot(name)) return false;
    int depth = 0;
    int wordStart = -1;
    const int n = name.size();
    for (int i = 0; i <= n; ++i) {
        const wchar_t c = i < n ? name.at(i) : L' ';
        if (!isDelimiter(c)) {
            if (isQuote(c)) return false;
            if (wordStart < 0) wordStart = i;
            continue;
        }
        if (wordStart >= 0 && isStructureWordAt(name, wordStart, i)) return false;
        wordStart = -1;
        switch (c) {
            case L';': case L':': case L',': case L'=': case L'^': case L'(': case L')':
            case L'{': case L'}': case L'!': case L'|':
                return false;
            case L'/':
                if (i + 1 < n && name.at(i + 1) == L'/') return false;
                break;
            case L'[':
                ++depth;
                break;
            case L']':
                if (--depth < 0) return false;
                break;
            default:
                break;
        }
    }
    return depth == 0;
}

bool valueKeepsStructure(const Text& value) {
    if (isDot(value)) return false;
    std::vector<wchar_t> open;
    int wordStart = -1;
    const int n = value.size();
    for (int i = 0; i <= n; ++i) {
        const wchar_t c = i < n ? value.at(i) : L' ';
        if (isQuote(c)) {
            // A literal starts only where a token does; it must end here.
            if (wordStart >= 0) return false;
            int end = i + 1;
            while (end < n && value.at(end) != c) ++end;
            if (end == n) return false;
            i = end;
            continue;
        }
        if (!isDelimiter(c)) {
            if (wordStart < 0) wordStart = i;
            continue;
        }
        if (wordStart >= 0 && isStructureWordAt(value, wordStart, i)) return false;
        wordStart = -1;
        if (c == L';') return false;
        if (c == L'/' && i + 1 < n && value.at(i + 1) == L'/') return false;
        if (c == L'^' && i + 1 < n && value.at(i + 1) == L'=') return false;
        if (closing(c) != 0) {
            open.push_back(closing(c));
        } else if (isClosing(c)) {
            if (open.empty() || open.back() != c) return false;
            open.pop_back();
        }
    }
    return open.empty();
}

}  // namespace qzuml
