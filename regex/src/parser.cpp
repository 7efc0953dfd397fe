// Tokens and the parser of the pattern dialect.
//
// Positions inside the parser are token indices; a fault is reported as the
// text position of its token (an escaped character covers two characters).
// Sequences and choices are parsed by loops; only groups recurse, and they
// nest at most maxGroupDepth deep, which bounds every later walk of the tree.
#include "regex/Regex.hpp"

namespace qzrt {

using regex::ChoiceElement;
using regex::GroupedElement;
using regex::PlainElement;
using regex::RegExElement;
using regex::RepeatedElement;

// An escaped character never counts as an operator, even when it is in the set.
bool PossiblyEscapedChar::isUnescapedOneOf(const _eSeq<wchar_t>& set) const {
    return !escaped && set.contains(character);
}

// Tells whether the first count characters end in a backslash that still waits for its partner.
// Each trailing backslash flips the answer: one or three give true, two give false. A count beyond
// the text is cut to its length, and zero gives false.
bool hasOpenEscape(const _eSeq<wchar_t>& text, int count) {
    if (count > text.size()) count = text.size();
    bool open = false;
    for (int i = count - 1; i >= 0 && text.at(i) == L'\\'; --i) open = !open;
    return open;
}

RegularExpressionParser::RegularExpressionParser(const _eSeq<wchar_t>& pattern) {
    // One pass from the left: a backslash escapes the next character unless
    // it is escaped itself; a backslash at the very end stands for itself.
    std::wstring text;
    text.reserve(static_cast<std::size_t>(pattern.size()));
    for (_eElementCursor<wchar_t> c(pattern.rootNode()); !c.done(); c.next()) text.push_back(c.current());
    const std::size_t length = text.size();
    // widths[k] is the number of text characters covered by the first k tokens, so it has one
    // entry more than flat. The pattern a\*b has the tokens a, * and b, and widths 0, 1, 3, 4.
    widths.push_back(0);
    for (std::size_t i = 0; i < length; ++i) {
        const bool escapes = text[i] == L'\\' && i + 1 < length;
        const Token t{escapes ? text[i + 1] : text[i], escapes};
        flat.push_back(t);
        tokens.append(_eHndl<PossiblyEscapedChar>(new PossiblyEscapedChar(t.character, t.escaped)));
        // Skipping the escaped character has to come before the width is stored, so that the width
        // covers both characters of the pair.
        if (escapes) ++i;
        widths.push_back(static_cast<std::int32_t>(i + 1));
    }
}

// Turns a token index into a text position. Indices past the end give the full text length, so a
// fault reported at the token count points just behind the pattern.
int RegularExpressionParser::textPosition(int count) const {
    if (count <= 0) return 0;
    const int n = static_cast<int>(flat.size());
    return widths[static_cast<std::size_t>(count < n ? count : n)];
}

// An index outside the tokens answers false, so callers may probe neighbours without checking
// bounds first.
bool RegularExpressionParser::unescapedAt(int at, wchar_t c) const noexcept {
    if (at < 0 || at >= static_cast<int>(flat.size())) return false;
    const Token& t = flat[static_cast<std::size_t>(at)];
    return !t.escaped && t.character == c;
}

bool RegularExpressionParser::unescapedOneOfAt(int at, const wchar_t* set) const noexcept {
    if (at < 0 || at >= static_cast<int>(flat.size())) return false;
    const Token& t = flat[static_cast<std::size_t>(at)];
    if (t.escaped) return false;
    for (const wchar_t* p = set; *p; ++p)
        if (*p == t.character) return true;
    return false;
}

namespace {

// A null element is the mark of failure; the index then names the offending token instead of the
// next one to read.
RegexParseResult fail(int at) { return RegexParseResult{_eFrom<RegExElement>(), at}; }

// The handle takes a counted reference, so this serves both newly made matchers and the shared
// ones, which it does not use up.
_eFrom<RegExElement> plain(MatchType* matcher) {
    return _eFrom<RegExElement>(new PlainElement(_eFrom<MatchType>(matcher)));
}

// Exactly a PlainElement holding exactly a MatchString.
const MatchString* literalOf(const _eFrom<RegExElement>& e) {
    // The exact type tests are what make the two static_casts valid. A repeated literal is a
    // RepeatedElement and therefore gives null, which keeps it out of merging.
    if (!isExactType(e.get(), typeid(PlainElement))) return nullptr;
    const auto* p = static_cast<const PlainElement*>(e.get());
    if (!isExactType(p->match.get(), typeid(MatchString))) return nullptr;
    return static_cast<const MatchString*>(p->match.get());
}

// The elements in order, every run of neighbouring literal strings merged
// into one literal.
RegexElementSeq mergeLiterals(const std::vector<_eFrom<RegExElement>>& items) {
    RegexElementSeq out;
    std::size_t i = 0;
    while (i < items.size()) {
        std::size_t j = i + 1;
        if (literalOf(items[i]) != nullptr)
            while (j < items.size() && literalOf(items[j]) != nullptr) ++j;
        // A lone element is passed on as it is; only runs of two or more build a new literal. For
        // abc* the items are a, b and c*, and the result is "ab" followed by c*, so the star still
        // applies to c alone.
        if (j - i == 1) {
            out.append(items[i]);
        } else {
            _eSeq<wchar_t> text;
            for (std::size_t k = i; k < j; ++k) text.appendSeq(literalOf(items[k])->literal);
            out.append(plain(new MatchString(text)));
        }
        i = j;
    }
    return out;
}

}  // namespace

// Puts first in front of rest and joins the two literals that may meet there. Only that one seam
// is checked, so neighbouring literals further inside rest stay separate. The caller's sequence is
// not changed.
RegexElementSeq prependElement(const _eFrom<RegExElement>& first, const RegexElementSeq& rest) {
    const MatchString* head = literalOf(first);
    if (head != nullptr && rest.size() > 0) {
        const _eFrom<RegExElement> next = rest.first();
        const MatchString* second = literalOf(next);
        if (second != nullptr) {
            RegexElementSeq out = rest.drop(1);
            out.insert(0, plain(new MatchString(head->literal.concat(second->literal))));
            return out;
        }
    }
    RegexElementSeq out = rest;
    out.insert(0, first);
    return out;
}

_eHndl<_eAny> RegularExpressionParser::parseExpression() const {
    const RegexParseResult r = choiceAt(0, 0);
    // Success also requires that every token was read. In a)b the choice stops at the parenthesis
    // with index 1 of 3, so the result is a wrapped int holding text position 1 rather than an
    // element. An empty pattern gives position 0.
    if (r.element && r.index == static_cast<int>(flat.size())) return _eHndl<_eAny>(r.element.get());
    return _eHndl<_eAny>(new _eBasicTypeWrapper<int>(textPosition(r.index)));
}

// These four entry points start the nesting count at zero; the recursion itself goes through the
// versions that carry the depth.
RegexParseResult RegularExpressionParser::parseChoice(int at) const { return choiceAt(at, 0); }
RegexSequenceResult RegularExpressionParser::parseSequence(int at) const { return sequenceAt(at, 0); }
RegexParseResult RegularExpressionParser::parseRepeated(int at) const { return repeatedAt(at, 0); }
RegexParseResult RegularExpressionParser::parseGroup(int at) const { return groupAt(at, 0); }

RegexParseResult RegularExpressionParser::choiceAt(int at, int depth) const {
    const int n = static_cast<int>(flat.size());
    std::vector<_eFrom<RegExElement>> alternatives;
    int i = at;
    for (;;) {
        const RegexSequenceResult s = sequenceAt(i, depth);
        if (!s.sequence) return fail(s.index);
        const RegexElementSeq& seq = s.sequence->value;
        // A sequence of one element stands for itself; a longer one becomes a non-capturing group,
        // so that each alternative is a single element. In ab|c*d the first is the literal "ab"
        // and the second a group of c* and d.
        if (seq.size() == 1)
            alternatives.push_back(seq.first());
        else
            alternatives.push_back(_eFrom<RegExElement>(new GroupedElement(seq, false)));
        i = s.index;
        if (i < n && unescapedAt(i, L'|')) {
            // After a bar another sequence must follow. In a| the next call starts at the end of
            // the tokens and fails there.
            ++i;
            continue;
        }
        break;
    }
    if (alternatives.size() == 1) return RegexParseResult{alternatives.front(), i};
    // Folded from the right: only the last alternative, when it is itself a
    // choice (from parentheses), is flattened into this one.
    RegexElementSeq out;
    for (std::size_t k = 0; k + 1 < alternatives.size(); ++k) out.append(alternatives[k]);
    const _eFrom<RegExElement>& last = alternatives.back();
    // So a|(b|c) becomes one choice of three, while (a|b)|c stays a choice of two whose first
    // alternative is a choice.
    if (isExactType(last.get(), typeid(ChoiceElement)))
        out.appendSeq(static_cast<const ChoiceElement*>(last.get())->alternatives);
    else
        out.append(last);
    return RegexParseResult{_eFrom<RegExElement>(new ChoiceElement(out)), i};
}

// Reads one or more elements; an empty sequence is a fault, because repeatedAt refuses to start at
// the end or on a closing token.
RegexSequenceResult RegularExpressionParser::sequenceAt(int at, int depth) const {
    const int n = static_cast<int>(flat.size());
    std::vector<_eFrom<RegExElement>> items;
    int i = at;
    for (;;) {
        const RegexParseResult r = repeatedAt(i, depth);
        if (!r.element) return RegexSequenceResult{nullptr, r.index};
        items.push_back(r.element);
        i = r.index;
        // The stopping token is left unread for the caller to judge. No caller accepts an
        // unescaped ], so a] ends up as a fault at token 1.
        if (i == n || unescapedOneOfAt(i, L"|)}]")) break;
    }
    return RegexSequenceResult{
        _eHndl<_eNonStorableWrapper<RegexElementSeq>>(new _eNonStorableWrapper<RegexElementSeq>(mergeLiterals(items))),
        i};
}

RegexParseResult RegularExpressionParser::repeatedAt(int at, int depth) const {
    const int n = static_cast<int>(flat.size());
    if (at >= n) return fail(at);
    // None of these can begin an element. This is also what rejects a second operator: in a** the
    // first star is taken with the a, and the next call starts on the other one.
    if (unescapedOneOfAt(at, L"|)}?*+]")) return fail(at);
    // The anchors are tied to the whole pattern, not to a group or alternative: ^ must be token 0
    // and $ the last token. Both (^a) and a$|b are therefore faults.
    if (unescapedAt(at, L'^') && at != 0) return fail(at);
    if (unescapedAt(at, L'$') && at + 1 != n) return fail(at);
    RegexParseResult atom;
    if (unescapedAt(at, L'['))
        atom = parseSet(at);
    else if (unescapedOneOfAt(at, L"({"))
        atom = groupAt(at, depth);
    else if (unescapedAt(at, L'^'))
        atom = RegexParseResult{plain(MatchStart::shared().get()), at + 1};
    else if (unescapedAt(at, L'$'))
        atom = RegexParseResult{plain(MatchEnd::shared().get()), at + 1};
    else if (unescapedAt(at, L'.'))
        atom = RegexParseResult{plain(MatchAnyChar::shared().get()), at + 1};
    else
        atom = parseLiteral(at);
    if (!atom.element) return atom;
    const int b = atom.index;
    if (b < n && unescapedOneOfAt(b, L"?*+")) {
        const wchar_t op = flat[static_cast<std::size_t>(b)].character;
        // The flags are set for + and for ? respectively; a star leaves both false.
        return RegexParseResult{_eFrom<RegExElement>(new RepeatedElement(atom.element, op == L'+', op == L'?')),
                                b + 1};
    }
    return atom;
}

// Makes a literal of one character, whether the token was escaped or not; joining neighbours is
// left to mergeLiterals, once it is known which of them are repeated.
RegexParseResult RegularExpressionParser::parseLiteral(int at) const {
    if (at < 0 || at >= static_cast<int>(flat.size())) return fail(static_cast<int>(flat.size()));
    return RegexParseResult{
        plain(new MatchString(_eSeq<wchar_t>::single(flat[static_cast<std::size_t>(at)].character))), at + 1};
}

// Expects the opening bracket at token at and does not test for it. The set ends at the first
// unescaped ], so [ and the other operators are ordinary members inside.
RegexParseResult RegularExpressionParser::parseSet(int at) const {
    const int n = static_cast<int>(flat.size());
    int f = at + 1;
    while (f < n && !unescapedAt(f, L']')) ++f;
    if (f >= n) return fail(n);
    int first = at + 1;
    bool negated = false;
    if (first < f && unescapedAt(first, L'^')) {
        negated = true;
        first = at + 2;
    }
    // A set without members is a fault, reported at its closing bracket; this covers both [] and
    // [^].
    if (first == f) return fail(first);
    // Limited to the members proper, so the probes at u - 1 and u + 1 below never take a token
    // outside them for a dash.
    const auto isDash = [&](int x) { return x >= first && x < f && unescapedAt(x, L'-'); };
    for (int d = first; d < f; ++d) {
        if (!isDash(d)) continue;
        // A dash needs a plain member on each side, and the range's end may not start another
        // range: [-a], [a-] and [a-c-e] all fail, reported at the closing bracket. An escaped dash
        // is a plain member.
        if (d == first || d == f - 1 || isDash(d + 1) || isDash(d + 2)) return fail(f);
    }
    _eSet<wchar_t> chars;
    _eSet<_ePair<wchar_t, wchar_t>> ranges;
    // Each range is entered when its dash is reached, and its two ends are skipped as single
    // members. For [a-cx] this gives the range a to c and the character x. The checks above
    // guarantee that both neighbours of a dash exist.
    for (int u = first; u < f; ++u) {
        if (isDash(u)) {
            ranges.insert(_ePair<wchar_t, wchar_t>(flat[static_cast<std::size_t>(u - 1)].character,
                                                   flat[static_cast<std::size_t>(u + 1)].character));
        } else if (!isDash(u - 1) && !isDash(u + 1)) {
            chars.insert(flat[static_cast<std::size_t>(u)].character);
        }
    }
    return RegexParseResult{plain(new MatchSet(chars, ranges, negated)), f + 1};
}

RegexParseResult RegularExpressionParser::groupAt(int at, int depth) const {
    const int n = static_cast<int>(flat.size());
    // The depth counts the groups already open, so exactly maxGroupDepth of them may nest; the
    // next one fails at its opening token.
    if (depth >= maxGroupDepth) return fail(at);
    if (at + 1 >= n) return fail(at + 1);
    const bool capturing = unescapedAt(at, L'{');
    const RegexParseResult r = choiceAt(at + 1, depth + 1);
    if (!r.element) return r;
    const int b = r.index;
    // The closing token must be of the same kind as the opening one: (a} fails at token 2.
    if (b >= n || !unescapedAt(b, capturing ? L'}' : L')')) return fail(b);
    const _eFrom<RegExElement>& inner = r.element;
    const auto* group = isExactType(inner.get(), typeid(GroupedElement))
                            ? static_cast<const GroupedElement*>(inner.get())
                            : nullptr;
    _eFrom<RegExElement> result;
    if (!capturing) {
        // Parentheses add no node.
        result = group != nullptr ? _eFrom<RegExElement>(new GroupedElement(group->elements, group->capturing))
                                  : inner;
    } else if (group != nullptr && !group->capturing) {
        // The group made only to hold a longer sequence turns into the capturing one, so {ab*}
        // gives a single node over a and b*.
        result = _eFrom<RegExElement>(new GroupedElement(group->elements, true));
    } else {
        // Anything else is wrapped, including a group that already captures: {{a}} keeps two
        // nested captures.
        result = _eFrom<RegExElement>(new GroupedElement(RegexElementSeq::single(inner), true));
    }
    return RegexParseResult{result, b + 1};
}

}  // namespace qzrt
