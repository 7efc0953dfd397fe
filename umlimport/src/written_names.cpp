#include "umlimport/WrittenNames.hpp"

#include "umlimport/ZorvaneWords.hpp"

#include <vector>

namespace qzuml {

using namespace qzrt;

namespace {

using Text = _eSeq<wchar_t>;

bool isSpace(wchar_t c) { return isZorvaneSpace(static_cast<char32_t>(c)); }
bool isDelimiter(wchar_t c) { return isZorvaneDelimiter(static_cast<char32_t>(c)); }
bool isLetter(wchar_t c) { return isZorvaneLetter(static_cast<char32_t>(c)); }
bool isWordChar(wchar_t c) { return isZorvaneWordChar(static_cast<char32_t>(c)); }
bool isQuote(wchar_t c) { return isZorvaneQuote(static_cast<char32_t>(c)); }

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

// An operator's name as operations are named in C++ and the importer writes
// them ("operator +"): the word "operator", if any, then operators and
// spaces only, at least one operator, none of which ends the declaration,
// opens or closes a parameter list or divides one, gives a type, starts a
// comment or defines.
bool isOperatorName(const Text& name) {
    static const Text word = Text::fromCString(L"operator");
    const int n = name.size();
    int i = 0;
    while (i < n && isSpace(name.at(i))) ++i;
    if (n - i >= word.size() && name.slice(i, word.size()) == word) i += word.size();
    bool anyOperator = false;
    for (; i < n; ++i) {
        const wchar_t c = name.at(i);
        if (isSpace(c)) continue;
        if (!isDelimiter(c)) return false;
        switch (c) {
            case L';': case L'(': case L')': case L'{': case L'}': case L',': case L':':
                return false;
            case L'/':
                if (i + 1 < n && name.at(i + 1) == L'/') return false;
                break;
            case L'^':
                if (i + 1 < n && name.at(i + 1) == L'=') return false;
                break;
            default:
                break;
        }
        anyOperator = true;
    }
    return anyOperator;
}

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

bool keepsStructure(const Text& name, NameUse use) {
    if (isDot(name)) return false;
    if (use == NameUse::operation && isOperatorName(name)) return true;
    // The brackets the name has opened: '[' to be closed within it, and '<'
    // of a type's arguments (as in "Map<K,V>"), which may stay open ("<=").
    std::vector<wchar_t> open;
    auto inBrackets = [&] { return !open.empty(); };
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
            case L';': case L'=': case L'^': case L'(': case L')': case L'{': case L'}': case L'!': case L'|':
                return false;
            case L':': {
                // "::" qualifies, and so does one ':' between two words
                // ("gml:CodeType"); one before a space reads as the name's
                // type, and a name ending in ':' would run into the one the
                // declaration puts after it.
                if (i + 1 == n) return false;
                const bool pair = name.at(i + 1) == L':' || (i > 0 && name.at(i - 1) == L':');
                if (!pair && (i == 0 || isSpace(name.at(i - 1)) || isSpace(name.at(i + 1)))) return false;
                break;
            }
            case L',':
                // Only within the name's own brackets: elsewhere a comma
                // makes a list of names.
                if (!inBrackets()) return false;
                break;
            case L'/':
                if (i + 1 < n && name.at(i + 1) == L'/') return false;
                break;
            case L'[':
            case L'<':
                open.push_back(c);
                break;
            case L']':
                while (!open.empty() && open.back() == L'<') open.pop_back();
                if (open.empty()) return false;
                open.pop_back();
                break;
            case L'>':
                if (!open.empty() && open.back() == L'<') open.pop_back();
                break;
            default:
                break;
        }
    }
    for (wchar_t c : open)
        if (c == L'[') return false;
    return true;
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
