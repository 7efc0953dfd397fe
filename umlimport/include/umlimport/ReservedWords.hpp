// The reserved words of generated Zorvane sources, and the identifier that
// keeps a name from the UML model clear of them.
#pragma once

#include "cpp/Seq.hpp"
#include "cpp/Set.hpp"
#include "umlimport/ZorvaneWords.hpp"

namespace qzuml {

// The shared set of the reserved words (reservedWordTable), built on the
// first call.
const qzrt::_eSet<qzrt::_eSeq<wchar_t>>& reservedWords();

// The name with one "_" appended when it is exactly a reserved word (same
// characters, same case), else the name itself.
qzrt::_eSeq<wchar_t> safeIdentifier(const qzrt::_eSeq<wchar_t>& name);

// Whether the name is exactly a keyword of the language (zorvaneKeywordText),
// not one of its type names.
bool isZorvaneKeyword(const qzrt::_eSeq<wchar_t>& name);

}  // namespace qzuml
