// The reserved words of generated Zorvane sources, and the identifier that
// keeps a name from the UML model clear of them.
#pragma once

#include "cpp/Seq.hpp"
#include "cpp/Set.hpp"

namespace qzuml {

constexpr int reservedWordCount = 106;
// The words in ascending order of their character codes (generated table).
extern const wchar_t* const reservedWordTable[reservedWordCount];

// The shared set of the reserved words, built on the first call.
const qzrt::_eSet<qzrt::_eSeq<wchar_t>>& reservedWords();

// The name with one "_" appended when it is exactly a reserved word (same
// characters, same case), else the name itself.
qzrt::_eSeq<wchar_t> safeIdentifier(const qzrt::_eSeq<wchar_t>& name);

}  // namespace qzuml
