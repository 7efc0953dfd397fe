// Helpers of the regular-expression tests: runtime strings from literals, a
// printer of element trees and readers of match results.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/Regex.hpp"
#include "text.hpp"

namespace qztest {

// Gives tests both the tools to read parser results and the input to feed the engine. Patterns
// pass through rs into a new parser, whose single result box is read by parseText as a string or
// by parseTree as an element. The second half supplies data: the system's patterns by index, a
// seeded generator of output lines, and long repetitive lines. The names are those of
// regex_fixture.hpp and regex_lines.hpp in the same namespace, so one source file can't include
// both sets.
inline qzrt::_eSeq<wchar_t> rs(const std::wstring& s) {
    return qzrt::_eSeq<wchar_t>::fromLiteral(static_cast<int>(s.size()), s.data());
}

inline std::string narrow(const std::wstring& s) {
    std::string out;
    // One character goes out for each one that comes in, so positions in the narrowed text still
    // fit the original.
    for (wchar_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// A tree in the notation lit"x", any, start, end, set, seq(...) (a group
// without capture), cap(...), alt(...), star/plus/opt(...).
inline std::wstring render(const qzrt::RegExElement* e) {
    using namespace qzrt;
    if (e == nullptr) return L"null";
    if (const auto* p = dynamic_cast<const PlainElement*>(e)) {
        switch (p->match->kind()) {
            case MatchType::Kind::String:
                return L"lit\"" + wide(static_cast<const MatchString*>(p->match.get())->literal) + L"\"";
            case MatchType::Kind::Set: return L"set";
            case MatchType::Kind::AnyChar: return L"any";
            case MatchType::Kind::Start: return L"start";
            case MatchType::Kind::End: return L"end";
            case MatchType::Kind::Empty: return L"empty";
        }
    }
    // Commas go only between items, so a list with one item prints as cap(x) and an empty one as
    // the head with "()".
    auto list = [](const wchar_t* head, const RegexElementSeq& items) {
        std::wstring out = head;
        out += L"(";
        for (int i = 0; i < items.size(); ++i) {
            if (i > 0) out += L",";
            out += render(items.at(i).get());
        }
        return out + L")";
    };
    if (const auto* g = dynamic_cast<const GroupedElement*>(e)) return list(g->capturing ? L"cap" : L"seq", g->elements);
    if (const auto* c = dynamic_cast<const ChoiceElement*>(e)) return list(L"alt", c->alternatives);
    if (const auto* r = dynamic_cast<const RepeatedElement*>(e)) {
        const wchar_t* op = r->oneOrMore ? L"plus" : (r->optional ? L"opt" : L"star");
        return std::wstring(op) + L"(" + render(r->element.get()) + L")";
    }
    // Reached when none of the casts above fits the element's class, so a new element class shows
    // up as "?" until it gets a branch here.
    return L"?";
}

// The parse of a pattern: its tree, or "@<position>" for a fault.
inline std::wstring parseText(const std::wstring& pattern) {
    using namespace qzrt;
    const _eHndl<RegularExpressionParser> parser(new RegularExpressionParser(rs(pattern)));
    const _eHndl<_eAny> r = parser->parseExpression();
    // The two casts tell the outcomes apart: an element is a parsed pattern, a boxed int is a
    // fault. A null or other box gives "?".
    if (const auto* e = dynamic_cast<const RegExElement*>(r.get())) return render(e);
    if (const auto* w = dynamic_cast<const _eBasicTypeWrapper<int>*>(r.get())) return L"@" + std::to_wstring(w->value);
    return L"?";
}

inline std::vector<std::wstring> texts(const qzrt::_eSeq<qzrt::_eSeq<wchar_t>>& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.size(); ++i) out.push_back(wide(list.at(i)));
    return out;
}

// The root element of a pattern that parses.
inline qzrt::_eFrom<qzrt::RegExElement> parseTree(const std::wstring& pattern) {
    using namespace qzrt;
    const _eHndl<RegularExpressionParser> parser(new RegularExpressionParser(rs(pattern)));
    const _eHndl<_eAny> r = parser->parseExpression();
    // The returned handle is built before r is destroyed, and it's empty when the pattern had a
    // fault.
    return _eFrom<RegExElement>(dynamic_cast<RegExElement*>(r.get()));
}

// The patterns the system itself uses: the four message-line patterns, the
// desktop-message pattern and the word pattern.
inline const std::vector<std::wstring>& systemPatterns() {
    // Built on the first call and shared afterwards. The order matters: entries 0 to 3 are the
    // message-line patterns, and the kind argument of hostileLine follows the same order.
    static const std::vector<std::wstring> patterns = {
        LR"RE(^{([A-Za-z]:)?[^:*?"<>|]*\.(qz|QZ|cpp|CPP|hpp|HPP|c|C|h|H|java|JAVA|cs|CS|i|pre|inl)} ?(:{[0-9]+}|\({[0-9]+}(,{[0-9]+})?\)) ?: .*$)RE",
        LR"RE(^([A-Za-z]:)?[^:*?"<>|]*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP|i|pre|inl) \([0-9]+,[0-9]+\): .*(\(defined at {.*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP)} \({[0-9]+},{[0-9]+}\)\).*|(, declared at|Clashing declarations|, see) +\[{.*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP)} \({[0-9]+},{[0-9]+}\)\][^\]]*)$)RE",
        LR"RE(^([A-Za-z]:)?[^:*?"<>|]*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP|i|pre|inl) \([0-9]+,[0-9]+\): .* in context of class .* \[{.*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP)} \({[0-9]+},{[0-9]+}\)\].*$)RE",
        LR"RE(^([A-Za-z]:)?[^:*?"<>|]*\.(qz|QZ|c|C|cpp|CPP|h|H|hpp|HPP|i|pre|inl) \([0-9]+,[0-9]+\): .*\(see {.*\.html?\#[0-9]+}\).*$)RE",
        LR"RE(^WX_DDE#{[^#]+}#[^#]*#[^#]*#{[^,]+},.*$)RE",
        LR"RE(( *{([^ "]|"[^"]*["$])+})*)RE",
    };
    return patterns;
}

}  // namespace qztest

namespace qztest {

// Tool output lines for the message-line patterns, from a fixed seed:
// message lines with each kind of location (drive letters, blanks and
// parentheses in paths included) and progress lines.
class OutputLineMaker {
public:
    // A zero state would stay zero through every shift and xor in next(), so seed 0 is replaced by
    // 1.
    explicit OutputLineMaker(unsigned seed) : state(seed ? seed : 1u) {}

    std::wstring line() {
        // The kind of line is drawn first. Seed 1 makes next() return 270369, which is 1 modulo 8,
        // so its first line is a "Done:" line.
        switch (pick(8)) {
            case 0: return L"Compiling " + path() + L" ...";
            case 1: return L"Done: " + number() + L" files, " + number() + L" warnings.";
            case 2: return location() + L": Error: type mismatch (defined at " + path() + L" (" + number() + L"," +
                           number() + L")) in expression";
            case 3: return location() + L": Warning: name clash" +
                           (pick(2) ? L", see" : L", declared at") + L" [" + path() + L" (" + number() + L"," +
                           number() + L")] here";
            case 4: return location() + L": Error: precondition failed in context of class Account [" + path() +
                           L" (" + number() + L"," + number() + L")]";
            case 5: return location() + L": Warning: unproven (see out/report" + number() + L".htm" +
                           (pick(2) ? L"l" : L"") + L"#" + number() + L") details";
            // The number follows the path without a blank, as in main.qz:12 or main.qz(12), two
            // forms that the first system pattern accepts.
            case 6: return path() + (pick(2) ? L":" + number() : L"(" + number() + L")") + L": error: missing ;";
            default: return location() + L": Error: undeclared identifier 'x" + number() + L"'";
        }
    }

private:
    unsigned next() {
        // Each step can be undone, so a nonzero state never turns into zero.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Gives 0 to n - 1, so n must be above zero. The remainder is taken unsigned, which keeps the
    // result from being negative.
    int pick(int n) { return static_cast<int>(next() % static_cast<unsigned>(n)); }
    std::wstring number() { return std::to_wstring(1 + pick(2000)); }
    std::wstring path() {
        static const wchar_t* const dirs[] = {L"src/", L"C:\\My Files (x86)\\proj\\", L"lib/util/", L"D:/work/",
                                              L"", L"/home/user/project dir/"};
        static const wchar_t* const names[] = {L"main", L"account", L"list (copy)", L"x"};
        static const wchar_t* const exts[] = {L".qz", L".cpp", L".h", L".hpp", L".c", L".QZ"};
        // The arguments of pick must equal the array sizes, so adding an entry means changing the
        // number here too. The compiler may choose the order of the three draws, so a seed fixes
        // the lines for one build, not for all compilers.
        return std::wstring(dirs[pick(6)]) + names[pick(4)] + exts[pick(6)];
    }
    std::wstring location() { return path() + L" (" + number() + L"," + number() + L")"; }

    unsigned state;
};

// A hostile line of about `length` characters for each message-line pattern:
// a location, then one fragment repeated.
inline std::wstring hostileLine(int kind, int length) {
    // Indexed by kind without a check, so kind must be 0 to 3.
    static const wchar_t* const fragments[] = {L"a.qz (1,", L", see [a.qz (1,1)]x]", L" in context of class [a.qz (1,x",
                                               L"(see a.htm#1x"};
    std::wstring line = L"src/main.qz (12,5): ";
    while (static_cast<int>(line.size()) < length) line += fragments[kind];
    // The last fragment can overshoot, so the line is cut to the exact length. For kind 0 and
    // length 30 it grows from 20 to 28 to 36 characters and is cut to 30. A length below 20 cuts
    // into the location itself.
    line.resize(static_cast<std::size_t>(length));
    return line;
}

}  // namespace qztest
