// The import session: one attempt to read one XMI file.  It runs the XML
// lexer and parser over the file, keeps the document they build, gathers the
// errors of every stage in one sorted set, remembers which file was imported
// and when that file was last changed, and generates Zorvane source files
// from the document's classes, one per class or one for a set of classes.
//
// A session serves one import: collected errors are never removed, so a
// second importFile on a session that holds an error fails.  Nothing leaves
// a session call by exception for any input, except that generating a class
// the class list does not hold is a caller's fault (_xNoChoice).
#pragma once

#include <cstdint>

#include "cpp/Btree_2"
#include "cpp/EnumDecls.hpp"
#include "cpp/Module.hpp"
#include "cpp/TypeInfo.hpp"
#include "os/OsLib.hpp"
#include "umlimport/ContentText.hpp"
#include "umlimport/ZorvaneOutput.hpp"
#include "xml/Location.hpp"
#include "xml/ParseValues.hpp"
#include "xml/XMLError.hpp"

namespace qzrt {
class XMLParser;
class XMLLex;
}  // namespace qzrt

namespace qzuml {

class XMLDocument;

class XMLImporter {
public:
    using Text = qzrt::_eSeq<wchar_t>;
    using TextList = qzrt::_eSeq<Text>;

    // A fresh session for the environment.
    explicit XMLImporter(const qzrt::_eHndl<qzrt::Environment>& environment);
    // Without environment, document or status text; not for imports.
    XMLImporter();
    XMLImporter(const XMLImporter&) = delete;
    XMLImporter& operator=(const XMLImporter&) = delete;

    // Parses the file at `path` and, when no error was collected and the
    // parse gave an XMI document, records the file and its modification time
    // and indexes the document.  A non-empty profiling switch writes a
    // profile of the import to "profile.txt" in the working directory.
    // Warnings found in the markup (mismatched end tags, repeated
    // attributes) and a root other than "XMI" are errors of the import.
    void importFile(const Text& path, const Text& profilingSwitch, bool& ok);
    // One run of lexer and parser over the file.
    void parseFile(const qzrt::_eHndl<qzrt::FileName>& name, bool progress);
    // Feeds the lexer's tokens to the parser until it has finished or the end
    // of the input has been fed; a parser still unfinished then is a syntax
    // error at the end of the input.
    void feedTokens(qzrt::_eHndl<qzrt::XMLParser>& parser, qzrt::XMLLex& lexer, bool progress);

    // The names of the imported document's classes, ascending, each once,
    // without the built-in type names.  _xNoChoice before a successful
    // import.
    TextList getClassNames() const;

    // Whether the class of that name (one the class list holds) is refused
    // by both generations: its own name holds a control character
    // (holdsControlCharacter) or would change the structure of the text
    // (WrittenNames.hpp).  A name within a member (an attribute, operation,
    // parameter, association end or a constant's initial value) that would
    // leaves that member out, with a warning, and refuses nothing.
    // A class that is not refused is written by generateCombinedFile, and
    // by generateClassFile when generatedFilePath gives its file; a refused
    // one is left out of the common file, with a warning that names it.
    // _xNoChoice before a successful import or for a name the class list
    // does not hold.
    bool isClassRefused(const Text& className) const;
    // The texts of the errors by which the generations refuse that class
    // (the file named without its folder when `shortName`), the names in
    // them escaped; empty when it is not refused.  Nothing is added to the
    // session's errors.  _xNoChoice as for isClassRefused.
    TextList classRefusalTexts(const Text& className, bool shortName) const;
    // The class name as a message shows it between apostrophes ("class
    // '%s'"): escapedName, which is what refuses a class.
    Text shownClassName(const Text& className) const;
    // The names of getClassNames whose classes isClassRefused refuses,
    // ascending, found in one walk over the document (for showing many).
    // _xNoChoice before a successful import.
    TextList refusedClassNames() const;

    // Writes the class of that name (one the class list holds) to its file
    // in the directory, named as generatedFilePath names it.  `ok` tells
    // whether this call added no error but warnings (of a type written as
    // "?"); its errors also stay in the session, and, where `added` is
    // given, are added to it, whether or not the session held them before
    // (a run's own warnings, when it repeats an earlier one).
    // _xNoChoice before a successful import or for a name the class list
    // does not hold.
    void generateClassFile(const Text& directory, const Text& className, bool& ok, XMLErrorSet* added = nullptr);
    // Writes the classes of the names, in document order, to the one file
    // that generatedFilePath names for the directory and `baseName`; `added`
    // as for generateClassFile.
    void generateCombinedFile(const Text& directory, const Text& baseName, const TagSet& classNames, bool& ok,
                              XMLErrorSet* added = nullptr);

    // Whether the document still matches the file at `path`: Invalid without
    // an imported document or for another file, Unknown when a modification
    // time cannot be read, else Valid exactly when it is unchanged.
    qzrt::ValidityStatus::_eEnum checkValidity(const Text& path) const;

    // The generated file of the directory (ending in '/') and a class or
    // file name, cut before its last '.', with the extension "qz"; "" for a
    // name that would leave the directory (empty, ".", "..", or holding '/'),
    // for one holding a control character (holdsControlCharacter) and for
    // a path with a component longer than the file system
    // allows in the bytes of the locale's encoding.  Both generations refuse
    // such a name with the same file-name error before anything is written.
    static Text generatedFilePath(const Text& directory, const Text& baseName, qzrt::Environment& environment);

    // The built-in type names, which getClassNames leaves out (case matters).
    static const TagSet& builtinTypeNames();

    // The greatest severity among the errors; _xNoChoice without errors.
    qzrt::ErrorSeverity::_eEnum worstSeverity() const;
    // The text (file named without its folder) of the first error of the
    // worst severity; _xNoChoice without errors.
    Text worstErrorText() const;
    // No error, or warnings only.
    bool noSeriousErrors() const;
    std::int32_t warningCount() const;
    // Serious and fatal errors.
    std::int32_t errorCount() const;
    TextList errorTexts(bool shortName) const;
    void addErrors(const XMLErrorSet& more);
    const Text& getStatusText() const { return statusText; }
    const XMLErrorSet& getErrors() const { return errors; }

    // The importer module of the runtime: 0 XMLImporter, 1 ValidityStatus.
    // Registers on the first call.
    static qzrt::_eModuleRecord* moduleRecord();
    static qzrt::_eHndl<qzrt::_eInstblTypeInfo> staticTypeInfo();

    // Result of the last parse that opened its file: the XMLDocument when
    // the file was well formed.
    qzrt::_eHndl<qzrt::StackValue> document;
    // The file of the last import that ended without errors, and its
    // modification time then (null when it could not be read).
    qzrt::_eHndl<qzrt::FileName> importedFile;
    qzrt::_eHndl<qzrt::Time> importedFileTime;
    // The final line numbers of all parses of this session, summed.
    std::int32_t linesParsed = 0;
    XMLErrorSet errors;
    qzrt::_eHndl<qzrt::Environment> environment;
    std::int32_t tabWidth = 4;
    Text statusText;

private:
    // The imported document; _xNoChoice when there is none.
    XMLDocument& importedDocument();
    // Every element's own errors (markup warnings), from the root down.
    void collectElementErrors();
};

// The factory of the importer module: an empty ValidityStatus wrapper.
qzrt::_eHndl<qzrt::_eAny> newValidityStatusWrapper(std::int32_t classIndex);

}  // namespace qzuml
