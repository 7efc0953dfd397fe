/*
 * Small text helpers for the importer: trimming, tests for numbers, sets of tags, and the
 * bracketed markers that stand in the output where the model lacks an element or attribute or has
 * one too many. The trimming functions hand back their argument when there is nothing to cut.
 * Fixed texts and sets are function statics, built at the first call.
 */
#include "umlimport/ContentText.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

using Text = _eSeq<wchar_t>;

// The marker is left open; the callers add the quoted tags and the closing brackets.
Text markerStart(bool none) { return lit(none ? L"?[[Missing Element " : L"?[[Duplicate Element "); }

Text quoted(const Text& s) { return lit(L"'").concat(s).concat(lit(L"'")); }

}  // namespace

Text trimTrailingSpaces(const Text& s) {
    int n = s.size();
    while (n > 0 && s.at(n - 1) == L' ') --n;
    return n == s.size() ? s : s.take(n);
}

Text trimLeadingSpaces(const Text& s) {
    int n = 0;
    while (n < s.size() && s.at(n) == L' ') ++n;
    return n == 0 ? s : s.drop(n);
}

Text trimSpaces(const Text& s) { return trimLeadingSpaces(trimTrailingSpaces(s)); }

namespace {

bool isWhiteSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

}  // namespace

// Tab, space, "a", space, line feed gives end 3 and start 2, hence "a". For white space alone end
// falls to 0 and the result is empty.
Text trimWhiteSpace(const Text& s) {
    int end = s.size();
    while (end > 0 && isWhiteSpace(s.at(end - 1))) --end;
    int start = 0;
    while (start < end && isWhiteSpace(s.at(start))) ++start;
    return start == 0 && end == s.size() ? s : s.slice(start, end - start);
}

bool isDigits(const Text& s) {
    if (s.size() == 0) return false;
    for (int i = 0; i < s.size(); ++i) {
        const wchar_t c = s.at(i);
        if (c < L'0' || c > L'9') return false;
    }
    return true;
}

bool isIntegerLiteral(const Text& s) {
    if (isDigits(s)) return true;
    // A sign needs at least one digit after it: "+5" passes, "+" and "+-5" do not. The size of the
    // number is not checked.
    return s.size() > 1 && (s.at(0) == L'+' || s.at(0) == L'-') && isDigits(s.drop(1));
}

Text elementMarker(const Text& tag, bool none) {
    return markerStart(none).concat(quoted(tag)).concat(lit(L"]]"));
}

// Two tags give "?[[Missing Element 'A' or 'B']]", in the order of the set.
Text elementMarkerIn(const TagSet& tags, bool none) {
    Text out = markerStart(none);
    for (int i = 0; i < tags.size(); ++i) {
        if (i > 0) out = out.concat(lit(L" or "));
        out = out.concat(quoted(tags.at(i)));
    }
    return out.concat(lit(L"]]"));
}

Text missingAttributeMarker(const Text& name) {
    return lit(L"?[[Missing Attribute ").concat(quoted(name)).concat(lit(L"]]"));
}

const Text& modelElementNameTag() {
    static const Text tag = lit(L"UML:ModelElement.name");
    return tag;
}

Text lit(const wchar_t* s) { return Text::fromCString(s); }

TagSet tagsOf(std::initializer_list<const wchar_t*> texts) {
    TagSet set;
    for (const wchar_t* t : texts) set.insert(Text::fromCString(t));
    return set;
}

const TagSet& classifierTags() {
    static const TagSet tags =
        tagsOf({L"UML:AssociationClass", L"UML:Class", L"UML:Classifier", L"UML:DataType",
                L"UML:Data_Types.Enumeration", L"UML:Data_Types.Primitive", L"UML:Data_Types.Structure",
                L"UML:Interface"});
    return tags;
}

}  // namespace qzuml
