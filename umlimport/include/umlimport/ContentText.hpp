// Small text operations shared by the walks over element content and the
// element writers: trimming, number tests, and the marker texts that stand in
// the generated source for a missing or repeated element or attribute.
#pragma once

#include <initializer_list>

#include "cpp/Seq.hpp"
#include "cpp/Set.hpp"

namespace qzuml {

using TagSet = qzrt::_eSet<qzrt::_eSeq<wchar_t>>;

// The text of a C string literal.
qzrt::_eSeq<wchar_t> lit(const wchar_t* s);

// The set of the given texts; the tables of tags and names are built with it.
TagSet tagsOf(std::initializer_list<const wchar_t*> texts);

// Drops U+0020 characters only (tabs and line ends stay): trailing ones,
// then leading ones.
qzrt::_eSeq<wchar_t> trimTrailingSpaces(const qzrt::_eSeq<wchar_t>& s);
qzrt::_eSeq<wchar_t> trimLeadingSpaces(const qzrt::_eSeq<wchar_t>& s);
qzrt::_eSeq<wchar_t> trimSpaces(const qzrt::_eSeq<wchar_t>& s);

// Drops XML white space (space, tab, line feed, carriage return) at both
// ends.
qzrt::_eSeq<wchar_t> trimWhiteSpace(const qzrt::_eSeq<wchar_t>& s);

// One or more decimal digits.
bool isDigits(const qzrt::_eSeq<wchar_t>& s);
// Digits, optionally after one leading "+" or "-".
bool isIntegerLiteral(const qzrt::_eSeq<wchar_t>& s);

// "?[[Missing Element 'tag']]", or "Duplicate" in place of "Missing" when
// `none` is false.
qzrt::_eSeq<wchar_t> elementMarker(const qzrt::_eSeq<wchar_t>& tag, bool none);
// As elementMarker, with every tag of the set in set order, each in
// apostrophes, joined by " or ": "?[[Missing Element 'a' or 'b']]".
qzrt::_eSeq<wchar_t> elementMarkerIn(const TagSet& tags, bool none);
// "?[[Missing Attribute 'name']]".
qzrt::_eSeq<wchar_t> missingAttributeMarker(const qzrt::_eSeq<wchar_t>& name);

// "UML:ModelElement.name", built once.
const qzrt::_eSeq<wchar_t>& modelElementNameTag();
// The eight tags of classifiers a typed feature may refer to, built once.
const TagSet& classifierTags();

}  // namespace qzuml
