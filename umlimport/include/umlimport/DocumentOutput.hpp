// Generation of Zorvane source files from a parsed XMI document: the names of
// generated files, and the document's two generation operations (all chosen
// classes into one file, or one class into a file of its own).
//
// A generated file always lies in the output folder it is asked for: a name
// that would reach outside it ("", ".", "..", a name holding '/') is refused
// with a fileName error, and nothing is written for it.  So is a name holding
// a control character (U+0000 to U+001F, U+007F), which would break the
// generated text into lines and declarations of its own: no file is
// written for such a class, nor a common file of classes that holds it,
// and the texts of other classes name it as an unknown type ("?").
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

// Whether the name holds a control character (U+0000 to U+001F, U+007F).
bool holdsControlCharacter(const qzrt::_eSeq<wchar_t>& name);

// The name as a one-line message, question or list item shows it: a line
// feed, a carriage return and a tab as \n, \r and \t, other control
// characters as \xNN.
qzrt::_eSeq<wchar_t> escapedName(const qzrt::_eSeq<wchar_t>& name);

// outputFileName for a name that stays in the directory: null for a name
// that is empty, "." or "..", or holds '/' or a control character, for a
// name whose file would not lie in the directory itself, and for a name
// without base name.
qzrt::_eHndl<qzrt::FileName> safeOutputFileName(const qzrt::_eSeq<wchar_t>& directory,
                                                const qzrt::_eSeq<wchar_t>& baseName,
                                                qzrt::Environment& environment);

// The fileName error of a refused name: the name followed by ".qz", its
// control characters shown as \n, \r, \t or \xNN.
qzrt::_eHndl<qzrt::XMLError> refusedNameError(const qzrt::_eSeq<wchar_t>& baseName);

// The document's generation operations.  Each needs an indexed document
// (buildDictionary).  A root other than "XMI" is a notXMI error and nothing
// is written.  The errors of a call are added to the document's error set
// and returned, so that a caller can tell this call's outcome from earlier
// ones.

// Writes the text of every class of the document whose name is in the set,
// in document order, to the file named `outputName`; when names in the set
// hold a control character, each is refused (a fileName error) and nothing
// is written.
XMLErrorSet generateCombinedFile(XMLDocument& document, const qzrt::FileName& outputName, const TagSet& classNames,
                                 const qzrt::FileName& xmiName, qzrt::Environment& environment);
// Writes the class of that name in the class list to its own file in the
// directory, named after the class; a class name that would leave the
// directory is refused (a fileName error).  _xNoChoice when the class list
// does not hold the name.
XMLErrorSet generateClassFile(XMLDocument& document, const qzrt::_eSeq<wchar_t>& className,
                              const qzrt::_eSeq<wchar_t>& directory, const qzrt::FileName& xmiName,
                              qzrt::Environment& environment);

}  // namespace qzuml
