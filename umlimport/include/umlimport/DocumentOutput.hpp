// Generation of Zorvane source files from a parsed XMI document: the names of
// generated files, and the document's two generation operations (all chosen
// classes into one file, or one class into a file of its own).
//
// A generated file always lies in the output folder it is asked for: a name
// that would reach outside it ("", ".", "..", a name holding '/') is refused
// with a fileName error, and nothing is written for it.  So is a name holding
// a control character (holdsControlCharacter), which would break the
// generated text into lines and declarations of its own, or show it other
// than it reads: no file is written for such a class, nor a common file of
// classes that holds it, and the texts of other classes name it as an
// unknown type ("?").  Every name a class's text would hold passes the same
// check (the class's own, its attributes, operations, parameters, association
// ends, constants' initial values), and also the check that it leaves the
// text's structure as it is where it stands (WrittenNames.hpp): a class
// whose own name fails is refused alike; a member (attribute, operation,
// association end) holding a name that fails is left out of its class, with
// a typeNameRefused warning that names the member, its place and the name,
// and the class is written; a type whose name fails either is written as
// "?" with a typeNameRefused warning.  A class's name takes the
// reserved-word mapping of its members' names wherever the text holds it
// ("end" is written "end_"), and a type named like a keyword is mapped too.
#pragma once

#include "cpp/Btree_2"
#include "umlimport/ContentText.hpp"
#include "umlimport/ZorvaneOutput.hpp"
#include "xml/Location.hpp"

namespace qzrt {
class Environment;
}  // namespace qzrt

namespace qzuml {

class XMLDocument;

// The FileName of a generated file: the directory and the base name joined
// by the path rules, the name cut before its last '.', the extension "qz";
// not valid when the cut name is empty.
qzrt::_eHndl<qzrt::FileName> outputFileName(const qzrt::_eSeq<wchar_t>& directory,
                                            const qzrt::_eSeq<wchar_t>& baseName, qzrt::Environment& environment);

// Whether the name holds a control character: U+0000 to U+001F, U+007F to
// U+009F, the line and paragraph separators U+2028 and U+2029, or a control
// of bidirectional text (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069), by which a name would show as another.  The one check of every
// name that goes into a file name or a generated text.
bool holdsControlCharacter(const qzrt::_eSeq<wchar_t>& name);

// The name as a one-line message, question, list item or comment shows it: a
// line feed, a carriage return and a tab as \n, \r and \t, other control
// characters and the characters that show as nothing (U+200B to U+200D,
// U+2060) as \xNN or, beyond U+00FF, \uNNNN, and a backslash doubled, so
// that no two names show alike.
qzrt::_eSeq<wchar_t> escapedName(const qzrt::_eSeq<wchar_t>& name);

// outputFileName for a name that stays in the directory: null for a name
// that is empty, "." or "..", or holds '/' or a control character, for a
// name whose file would not lie in the directory itself, and for a name
// without base name.
qzrt::_eHndl<qzrt::FileName> safeOutputFileName(const qzrt::_eSeq<wchar_t>& directory,
                                                const qzrt::_eSeq<wchar_t>& baseName,
                                                qzrt::Environment& environment);

// The fileName error of a refused name: the name followed by ".qz", its
// control characters shown as escapedName shows them, and the cause, when
// one is given (": ..."), after it.
qzrt::_eHndl<qzrt::XMLError> refusedNameError(const qzrt::_eSeq<wchar_t>& baseName,
                                              const qzrt::_eSeq<wchar_t>& cause = qzrt::_eSeq<wchar_t>());
// The fileName error of a name safeOutputFileName refuses in the directory:
// for a path beyond the system's limits the cause names the limit (": its
// path would be 4097 bytes long, more than the system's limit of 4095
// bytes", or the part too long for its folder).
qzrt::_eHndl<qzrt::XMLError> refusedOutputNameError(const qzrt::_eSeq<wchar_t>& directory,
                                                    const qzrt::_eSeq<wchar_t>& baseName);
// ": " and the limit the path goes beyond, as refusedOutputNameError says
// it; empty when the path is within the system's limits.
qzrt::_eSeq<wchar_t> pathLimitCause(const qzrt::_eSeq<wchar_t>& path);

// The document's generation operations.  Each needs an indexed document
// (buildDictionary).  A root other than "XMI" is a notXMI error and nothing
// is written.  The errors of a call are added to the document's error set
// and returned, so that a caller can tell this call's outcome from earlier
// ones; a written file's warnings (typeNameRefused: members left out, types
// written as "?") are among them.

// Writes the text of every class of the document whose name is in the set,
// in document order, to the file named `outputName`; when names in the set
// hold a control character, or a class in the set is refused for its own
// name, each is refused (a fileName error) and nothing is written.
XMLErrorSet generateCombinedFile(XMLDocument& document, const qzrt::FileName& outputName, const TagSet& classNames,
                                 const qzrt::FileName& xmiName, qzrt::Environment& environment);
// Writes the class of that name in the class list to its own file in the
// directory, named after the class; a class name that would leave the
// directory, or would not fit the file system's limits (the error names the
// limit), and a class refused for its own name, are refused (a fileName
// error).  _xNoChoice when the class list does not hold the name.
XMLErrorSet generateClassFile(XMLDocument& document, const qzrt::_eSeq<wchar_t>& className,
                              const qzrt::_eSeq<wchar_t>& directory, const qzrt::FileName& xmiName,
                              qzrt::Environment& environment);
// The errors that refuse the class of that name (of every class of the name
// the document holds, as a common file would hold them all) for the
// characters of its own name; empty when it is written (a member left out
// does not refuse its class).  Nothing is added to the document.  _xNoChoice when the class
// list does not hold the name.
XMLErrorSet classRefusals(const XMLDocument& document, const qzrt::_eSeq<wchar_t>& className);
// The class name as a message shows it between apostrophes ("class '%s'"):
// escapedName, as a class is refused for its own name only.
qzrt::_eSeq<wchar_t> shownClassName(const XMLDocument& document, const qzrt::_eSeq<wchar_t>& className);
// The names of the class list whose classes classRefusals refuses, found in
// one walk over the document.
TagSet refusedClassNames(const XMLDocument& document);

}  // namespace qzuml
