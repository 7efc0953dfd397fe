// Helpers of the regular-expression tests: runtime strings from literals, a
// printer of element trees and readers of match results.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/Regex.hpp"
#include "regex_lines.hpp"
#include "text.hpp"

namespace qztest {

// Turns patterns into text that a test can compare. A pattern becomes a runtime string through rs,
// a new parser runs on it, and parseExpression returns one box that holds either the root element
// or an int fault position. parseText prints either outcome as a string, using render for trees,
// while parseTree hands back the element itself for tests that look inside.
inline qzrt::_eSeq<wchar_t> rs(const std::wstring& s) {
    return qzrt::_eSeq<wchar_t>::fromLiteral(static_cast<int>(s.size()), s.data());
}

// Characters from 128 up all become '?', so two texts that differ only in such characters compare
// equal after this.
inline std::string narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// A tree in the notation lit"x", any, start, end, set, seq(...) (a group
// without capture), cap(...), alt(...), star/plus/opt(...).
inline std::wstring render(const qzrt::regex::RegExElement* e) {
    using namespace qzrt;
    using namespace qzrt::regex;
    if (e == nullptr) return L"null";
    if (const auto* p = dynamic_cast<const PlainElement*>(e)) {
        switch (p->match->kind()) {
            case MatchType::Kind::String:
                // The cast is unchecked and relies on kind() answering String for MatchString
                // objects only.
                return L"lit\"" + wide(static_cast<const MatchString*>(p->match.get())->literal) + L"\"";
            case MatchType::Kind::Set: return L"set";
            case MatchType::Kind::AnyChar: return L"any";
            case MatchType::Kind::Start: return L"start";
            case MatchType::Kind::End: return L"end";
            case MatchType::Kind::Empty: return L"empty";
        }
    }
    // Prints the head and the items in order, calling render for each, so the recursion goes as
    // deep as the tree is nested.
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
        // With neither flag set the element is a star. If both were set, oneOrMore would win.
        const wchar_t* op = r->oneOrMore ? L"plus" : (r->optional ? L"opt" : L"star");
        return std::wstring(op) + L"(" + render(r->element.get()) + L")";
    }
    return L"?";
}

// The parse of a pattern: its tree, or "@<position>" for a fault.
inline std::wstring parseText(const std::wstring& pattern) {
    using namespace qzrt;
    const _eHndl<RegularExpressionParser> parser(new RegularExpressionParser(rs(pattern)));
    const _eHndl<_eAny> r = parser->parseExpression();
    if (const auto* e = dynamic_cast<const regex::RegExElement*>(r.get())) return render(e);
    // The box holds no element, so an int in it is the fault position.
    if (const auto* w = dynamic_cast<const _eBasicTypeWrapper<int>*>(r.get())) return L"@" + std::to_wstring(w->value);
    return L"?";
}

inline std::vector<std::wstring> texts(const qzrt::_eSeq<qzrt::_eSeq<wchar_t>>& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.size(); ++i) out.push_back(wide(list.at(i)));
    return out;
}

// The root element of a pattern that parses.
inline qzrt::_eFrom<qzrt::regex::RegExElement> parseTree(const std::wstring& pattern) {
    using namespace qzrt;
    const _eHndl<RegularExpressionParser> parser(new RegularExpressionParser(rs(pattern)));
    const _eHndl<_eAny> r = parser->parseExpression();
    // For a fault the box holds an int, the cast gives null, and the caller gets an empty handle
    // to test.
    return _eFrom<regex::RegExElement>(dynamic_cast<regex::RegExElement*>(r.get()));
}

}  // namespace qztest

