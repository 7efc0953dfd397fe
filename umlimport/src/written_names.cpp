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
bool isOperatorNameText(const Text& name) {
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

namespace {

// Which of the name's '[' and '<' are closed within it: a '[' by the next
// ']' that finds it open (the '<' opened inside it closed with it or not
// at all), a '<' by a '>' while it is the innermost one open.
std::vector<bool> closedBrackets(const Text& name) {
    const int n = name.size();
    std::vector<bool> closed(static_cast<std::size_t>(n), false);
    std::vector<int> open;
    for (int i = 0; i < n; ++i) {
        const wchar_t c = name.at(i);
        if (c == L'[' || c == L'<') {
            open.push_back(i);
        } else if (c == L']') {
            while (!open.empty() && name.at(open.back()) == L'<') open.pop_back();
            if (open.empty()) continue;
            closed[static_cast<std::size_t>(open.back())] = true;
            open.pop_back();
        } else if (c == L'>') {
            if (!open.empty() && name.at(open.back()) == L'<') {
                closed[static_cast<std::size_t>(open.back())] = true;
                open.pop_back();
            }
        }
    }
    return closed;
}

}  // namespace

bool isOperatorName(const Text& name) { return isOperatorNameText(name); }

namespace {

// Where the part of the name that keepsStructure refuses starts, and its
// length; -1 when the name keeps the structure.
struct Part {
    int start;
    int length;
};
constexpr Part none{-1, 0};
Part partAt(int start, int length = 1) { return Part{start, length}; }

Part refusedRange(const Text& name, NameUse use) {
    if (isDot(name)) return partAt(0);
    if (use == NameUse::operation && isOperatorName(name)) return none;
    // The brackets the name has opened: '[' and '<' count as brackets only
    // where the name closes them itself ("Map<K,V>", "k[0,1]"); a '<' left
    // open is an operator ("<=", "a<b"), within which a ',' still divides.
    std::vector<bool> closed;  // found when a ',' first asks
    std::vector<int> open;
    auto inBrackets = [&] {
        if (open.empty()) return false;
        if (closed.empty()) closed = closedBrackets(name);
        for (int at : open)
            if (closed[static_cast<std::size_t>(at)]) return true;
        return false;
    };
    int wordStart = -1;
    const int n = name.size();
    for (int i = 0; i <= n; ++i) {
        const wchar_t c = i < n ? name.at(i) : L' ';
        if (!isDelimiter(c)) {
            if (isQuote(c)) return partAt(i);
            if (wordStart < 0) wordStart = i;
            continue;
        }
        if (wordStart >= 0 && isStructureWordAt(name, wordStart, i)) return partAt(wordStart, i - wordStart);
        wordStart = -1;
        switch (c) {
            case L';': case L'=': case L'(': case L')': case L'{': case L'}': case L'!': case L'|':
                return partAt(i);
            case L'^':
                return partAt(i, i + 1 < n && name.at(i + 1) == L'=' ? 2 : 1);
            case L':': {
                // "::" qualifies, and so does one ':' between two words
                // ("gml:CodeType"); one before a space reads as the name's
                // type, and a name ending in ':' would run into the one the
                // declaration puts after it.
                if (i + 1 == n) return partAt(i);
                const bool pair = name.at(i + 1) == L':' || (i > 0 && name.at(i - 1) == L':');
                if (!pair && (i == 0 || isSpace(name.at(i - 1)) || isSpace(name.at(i + 1))))
                    return partAt(i, isSpace(name.at(i + 1)) ? 2 : 1);
                break;
            }
            case L',':
                // Only within the name's own brackets: elsewhere a comma
                // makes a list of names.
                if (!inBrackets()) return partAt(i);
                break;
            case L'/':
                if (i + 1 < n && name.at(i + 1) == L'/') return partAt(i, 2);
                break;
            case L'[':
            case L'<':
                open.push_back(i);
                break;
            case L']':
                while (!open.empty() && name.at(open.back()) == L'<') open.pop_back();
                if (open.empty()) return partAt(i);
                open.pop_back();
                break;
            case L'>':
                if (!open.empty() && name.at(open.back()) == L'<') open.pop_back();
                break;
            default:
                break;
        }
    }
    for (int at : open)
        if (name.at(at) == L'[') return Part{at, 1};
    return none;
}

}  // namespace

Text refusedPart(const Text& name, NameUse use) {
    const Part part = refusedRange(name, use);
    return part.start < 0 ? Text() : name.slice(part.start, part.length);
}

bool keepsStructure(const Text& name, NameUse use) { return refusedRange(name, use).start < 0; }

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
