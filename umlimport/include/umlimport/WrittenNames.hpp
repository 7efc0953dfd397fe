// What a name from the model may hold to be written into generated Zorvane
// text.  The text's structure (its lines, comments, strings, declarations
// and blocks) is the importer's: a name is written as one token among the
// importer's own, and must read, as the editor's lexer reads Zorvane (the
// character classes of ZorvaneWords.hpp), as one name that starts, ends and
// divides nothing where it stands:
//   - "//" starts a comment that runs to the line end, and so does a token
//     that begins with it for the layout;
//   - '"' and '`' start a string or character literal that runs to the next
//     like quote or the line end;
//   - ';' ends a declaration, "^=" defines, '(' ')' '{' '}' hold parameter
//     lists, '!' marks changed objects, '=' and '|' join two names into an
//     expression: all of these are the importer's;
//   - a ',' makes a list of names (of variables, parameters, parents),
//     unless it stands within brackets the name opens itself ("Map<K,V>",
//     "k[0,1]");
//   - a ':' before a space gives what stands before it a type, and one at
//     the end runs into the declaration's own; "::" and a ':' between two
//     words qualify a name ("Icon_Utils::Icon_Type", "gml:CodeType");
//   - words that open, close or divide blocks (class, end, begin, via,
//     when, interface, ...; structureWords) do so wherever they stand, for
//     the editor's folding or the layout.
// Any other word or operator carries no structure where a name stands:
// "unsigned long", "QPainter*", "const X&", "~ Name", "java.lang.String",
// "Fähre" are written as they are, and so is a balanced pair of square
// brackets ("String[]").  A keyword that starts a declaration ("const",
// "var") starts none inside a name, as no declaration ends before it.
// An operation may also be named as an operator is ("operator ==", "<=",
// "=", "+"): the word "operator", if any, then operators only, as the
// importer writes "operator + (...)".
//
// Control characters are a matter of holdsControlCharacter (DocumentOutput.hpp),
// which every written name passes as well.
#pragma once

#include "cpp/Seq.hpp"
#include "cpp/Set.hpp"

namespace qzuml {

// The words that open, close or divide blocks of Zorvane text for the
// editor's folding or the importer's layout, and "inherits" of a class
// head; all of them reserved words (ReservedWords.hpp).  Built once.
const qzrt::_eSet<qzrt::_eSeq<wchar_t>>& structureWords();

// Where a name is written: as the name of a class, an attribute, a
// parameter, an association end or a type, or as an operation's.
enum class NameUse { name, operation };

// Whether the name, written as one token where the generated text holds a
// name of that use, leaves the text's structure as it is (see above): it
// holds no '"', '`', "//", ';', "^=" or bracket of a parameter list, no
// '=', '!', '|' or '^' (but as an operator's name of an operation), no ','
// outside its own brackets, no ':' but one that qualifies, only square
// brackets that pair up in order, and no structure word as a word of its
// own; and it is not "." (which the layout glues to its neighbours).
// A '<' or '[' counts as a bracket only where the name closes it itself:
// "a<b, var c" holds a ',' that divides.
bool keepsStructure(const qzrt::_eSeq<wchar_t>& name, NameUse use = NameUse::name);
// The part of the name by which keepsStructure refuses it, as a message
// names the cause ("(", ": ", "class", "//", "."); empty when it keeps the
// text's structure.
qzrt::_eSeq<wchar_t> refusedPart(const qzrt::_eSeq<wchar_t>& name, NameUse use = NameUse::name);

// Whether the name is an operator's ("operator ==", "+=", "!"): the word
// "operator", if any, then operators and spaces only, at least one
// operator, none of them ';', '(', ')', '{', '}', ',' or ':', and no "//"
// or "^=".  Such a name is written apart from the tokens around it.
bool isOperatorName(const qzrt::_eSeq<wchar_t>& name);

// The same for a constant's value, an expression: its string and character
// literals (each from a quote at the start of a token to the next like
// quote) are closed within it, and outside them it holds no "//", ';' or
// "^=", no quote inside a word, no structure word and only brackets of the
// three kinds that pair up in order; nor is it ".".
bool valueKeepsStructure(const qzrt::_eSeq<wchar_t>& value);

}  // namespace qzuml
