/*
 * Runs an import from the XML file to generated class files and keeps its state between calls.
 * importFile parses the file, gathers the errors of lexer, parser and elements, and only if there
 * are none records the file and builds the document's dictionary. The class queries and the
 * generating methods need that record and throw without it. Messages collect in one error set,
 * which the methods at the end count, rank and turn into texts.
 */
#include "umlimport/XMLImporter.hpp"

#include <vector>

#include "cpp/EnumBase.hpp"
#include "cpp/Except.hpp"
#include "cpp/StreamException.hpp"
#include "cpp/btree/SharedStatic.hpp"
#include "umlimport/Dictionary.hpp"
#include "umlimport/DocumentOutput.hpp"
#include "umlimport/TypeNames.hpp"
#include "umlimport/XMLElements.hpp"
#include "xml/ParseValues.hpp"
#include "xml/XMLLex.hpp"
#include "xml/XMLParser.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

using Text = XMLImporter::Text;

Text text(const wchar_t* literal) { return Text::fromCString(literal); }

// The one ParseControl every parser of the importer is given.
const _eHndl<ParseControl>& sharedParseControl() {
    static const _eHndl<ParseControl> control(_eKeptObject<ParseControl>([] { return new ParseControl(); }));
    return control;
}

// Null both when there is no parse result and when the result is something other than a document,
// so callers need one test for the two.
const XMLDocument* asDocument(const _eHndl<StackValue>& value) {
    return value && value->typeId() == typeid(XMLDocument) ? static_cast<const XMLDocument*>(value.get()) : nullptr;
}

// No error of the set is worse than a warning.
bool noneSerious(const XMLErrorSet& errors) {
    // An empty set passes, so a run without messages counts as successful.
    for (int i = 0; i < errors.size(); ++i)
        if (errors.at(i)->severity() > ErrorSeverity::warning) return false;
    return true;
}

void insertError(XMLErrorSet& errors, const _eHndl<Location>& at, XMLErrorType::_eEnum kind,
                 const _eSeq<Text>& arguments) {
    errors.insert(_eHndl<XMLError>(new XMLError(at, kind, arguments)));
}

}  // namespace

// Makes an object of this module from its class index. Only 1 is accepted, the place of
// ValidityStatus in the type table below, counted from 0; the wrapper starts out as Valid.
_eHndl<_eAny> newValidityStatusWrapper(std::int32_t classIndex) {
    if (classIndex != 1) {
        Text message = _eLiteral(L"no object of class index ");
        message.appendSeq(_eIntToString(classIndex));
        message.appendSeq(_eLiteral(L" of the importer module can be made"));
        raiseStreamException(3, message);
    }
    return _eHndl<_eAny>(new ValidityStatus::_eWrapper(ValidityStatus::Valid));
}

// The record is the runtime's, so that the enumeration can name it before
// this module registers.
_eModuleRecord* XMLImporter::moduleRecord() {
    // Being a static local, the registration happens once, on the first call; later calls only
    // return the record.
    static const _eModuleRegistration registration(
        *xmiImporterModuleRecord(), _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"XMLImporter"), _eTypeEntry(L"ValidityStatus")}), _eInstantiationTable(),
        &newValidityStatusWrapper);
    return xmiImporterModuleRecord();
}

_eHndl<_eInstblTypeInfo> XMLImporter::staticTypeInfo() {
    // Index 0 is the place of XMLImporter in the module's type table, so the order of that table
    // must not change alone.
    return _eSharedTypeInfo([] { return _eClassTypeInfo(XMLImporter::moduleRecord(), 0); });
}

XMLImporter::XMLImporter(const _eHndl<Environment>& environment)
    : environment(environment), statusText(text(L"<no parse attempted yet>")) {}

XMLImporter::XMLImporter() = default;

const TagSet& XMLImporter::builtinTypeNames() { return qzuml::builtinTypeNames(); }

// ok turns true only at the very end, so each early return and each exception leaves it false. The
// error set is not emptied here: errors held from before the call also keep the import from
// succeeding.
void XMLImporter::importFile(const Text& path, const Text& profilingSwitch, bool& ok) {
    ok = false;
    if (!environment) throw _xNoChoice(L"XMLImporter", __LINE__);
    Environment& env = *environment;
    const _eHndl<FileName> name = FileName::fromPath(path, env);

    _eHndl<FileRef> profile;
    // Any text that is not empty turns profiling on; what it says is not looked at. If the report
    // file cannot be opened, the import goes on without a profile.
    if (profilingSwitch.size() != 0) {
        FileError::_eEnum err = FileError::success;
        profile = FileRef::open(env, text(L"profile.txt"), FileRef::modeCreate(), err);
        if (profile) startProfiling(env);
    }

    parseFile(name, false);

    // The report is written right after parsing, so checking the elements and building the
    // dictionary are not part of it.
    if (profile) {
        FileError::_eEnum err = FileError::success;
        writeProfileReport(env, *profile, err);
        FileRef::close(env, *profile, err);
    }

    const XMLDocument* parsed = asDocument(document);
    if (parsed) {
        // The markup's own faults are errors of the import, as is a
        // document that is not XMI: nothing could be generated from it.
        collectElementErrors();
        // The cast gives null for a missing root as well as for one that is no element. Both count
        // as not XMI, reported at the root if there is one and otherwise at the document.
        const auto* root = dynamic_cast<const XMLElement*>(parsed->root.get());
        if (!root || root->tagName != text(L"XMI")) {
            const _eHndl<Location> at = parsed->root ? parsed->root->location : parsed->location;
            insertError(errors, at, XMLErrorType::notXMI, _eSeq<Text>());
        }
    }
    // Severity plays no part here: even a single warning ends the import before the file is
    // recorded.
    if (errors.size() != 0 || !parsed) return;

    importedFile = name;
    FileError::_eEnum err = FileError::success;
    const _eHndl<FileStats> stats = FileStats::ofPath(env, name->fullPath(), err);
    // Without file stats the time stays null. The import still succeeds, but checkValidity can
    // then only answer Unknown.
    importedFileTime = stats ? stats->lastModified : nullptr;
    // The document is about to be changed, so it is made unique first, as before each change made
    // through this handle.
    document.makeUnique();
    static_cast<XMLDocument&>(*document).buildDictionary();
    ok = true;
}

// Parses one file into document and adds what lexer and parser found to the errors. It leaves a
// line of status text whether or not the file opens; on failure document keeps its former value.
void XMLImporter::parseFile(const _eHndl<FileName>& name, bool progress) {
    statusText = Text();
    _eHndl<XMLParser> parser(new XMLParser(sharedParseControl(), 0, _eHndl<XMLBuilder>(new UmlBuilder())));
    _eHndl<XMLLex> lexer(new XMLLex(environment, tabWidth));
    bool opened = false;
    lexer->openSource(name, opened);
    if (opened) {
        const long t0 = readClock(*environment);
        feedTokens(parser, *lexer, progress);
        const long perSecond = clocksPerSecond(*environment);
        const long elapsed = readClock(*environment) - t0;
        // Whole seconds, rounded down: 2500 ticks at 1000 a second give 2. A clock without a rate,
        // or one that ran backwards, gives 0 and no division by zero.
        const long seconds = perSecond > 0 && elapsed > 0 ? elapsed / perSecond : 0;
        const int lines = lexer->currentLine();
        statusText.appendSeq(text(L"Parsed "));
        statusText.appendSeq(_eIntToString(lines));
        statusText.appendSeq(text(L" lines from file '"));
        statusText.appendSeq(name->nameWithExtension());
        statusText.appendSeq(text(L"' in "));
        statusText.appendSeq(_eIntToString(static_cast<int>(seconds)));
        statusText.appendSeq(text(L" seconds\n"));
        // Added as unsigned numbers, since a running total over many files may pass the largest
        // signed value, and signed overflow is undefined in C++.
        linesParsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(linesParsed) +
                                                static_cast<std::uint32_t>(lines));
        document = parser->getResult();
        lexer->close();
        errors.uniteInPlace(parser->errors);
    } else {
        statusText = text(L"Failed to open '");
        statusText.appendSeq(name->fullPath());
        statusText.appendSeq(text(L"' for parsing!"));
    }
    // Outside the branch, so that errors the lexer noted on a failed opening are collected too.
    errors.uniteInPlace(lexer->getErrors());
}

// Feeds the parser until it is finished or has been given the end of the input. With progress,
// tokens go in one by one and the status text gains an entry whenever the line changes; without it
// the parser reads from the lexer by itself.
void XMLImporter::feedTokens(_eHndl<XMLParser>& parser, XMLLex& lexer, bool progress) {
    int previousLine = 0;
    bool endFed = false;
    _eHndl<Location> endAt;
    _eHndl<Terminal> last;
    if (!progress) {
        // Without progress the parser takes the tokens itself, and runs of
        // characters without making tokens of them.
        parser.makeUnique();
        last = parser->parseInput(lexer);
        // Keeps the loop below from running after the parser has taken the whole input.
        endFed = true;
    }
    while (!parser->finished && !endFed) {
        _eHndl<Terminal> token = lexer.nextToken();
        const int line = token->location ? token->location->line : 0;
        if (progress && line != previousLine) {
            statusText.appendSeq(text(L"\rParsed line "));
            statusText.appendSeq(_eIntToString(line));
            previousLine = line;
        }
        // Noted before the token is parsed, because the parser must still see the end token
        // itself; the loop stops only after that.
        endFed = token->code == EndOfInput;
        last = token;
        parser.makeUnique();
        parser->parseToken(token);
    }
    // The whole input went in and the parser still waits for more: the
    // input ends too early.
    if (!parser->finished && last) {
        insertError(errors, last->location, XMLErrorType::unexpectedToken, _eSeq<Text>::single(last->text()));
    }
    if (progress) statusText.appendSeq(text(L"\n"));
}

// Adds the errors kept in the elements to those of the import. Only elements are visited; one
// without content adds its own errors and has no children to follow.
void XMLImporter::collectElementErrors() {
    const XMLDocument* parsed = asDocument(document);
    if (!parsed) return;
    // By an explicit stack: the tree may be as deep as the reader allows.
    std::vector<const XMLElement*> pending;
    if (const auto* root = dynamic_cast<const XMLElement*>(parsed->root.get())) pending.push_back(root);
    while (!pending.empty()) {
        const XMLElement* element = pending.back();
        pending.pop_back();
        errors.uniteInPlace(element->getErrors());
        if (!element->content) continue;
        const auto& items = element->content->items;
        // Pushed from last to first, because the stack hands back the latest entry first: children
        // A, B, C go in as C, B, A and are visited as A, B, C.
        for (int i = items.size() - 1; i >= 0; --i)
            if (const auto* child = dynamic_cast<const XMLElement*>(items.at(i).get())) pending.push_back(child);
    }
}

// The way to the document for methods that change it. It throws unless an import has been
// recorded, and makes the document unique before handing out a reference.
XMLDocument& XMLImporter::importedDocument() {
    if (!importedFile || !asDocument(document) || !environment) throw _xNoChoice(L"XMLImporter", __LINE__);
    document.makeUnique();
    return static_cast<XMLDocument&>(*document);
}

XMLImporter::TextList XMLImporter::getClassNames() const {
    const XMLDocument* parsed = asDocument(document);
    if (!importedFile || !parsed) throw _xNoChoice(L"XMLImporter", __LINE__);
    const ClassList& classes = parsed->getClassList();
    // Collecting into a set lists a name once even if several classes bear it. Built-in type names
    // are left out afterwards.
    TagSet names;
    for (int i = 0; i < classes.size(); ++i) names.insert(classes.at(i).first);
    const TagSet& builtin = builtinTypeNames();
    TextList out;
    for (int i = 0; i < names.size(); ++i) {
        const Text name = names.at(i);
        const auto found = builtin.find(name);
        if (found.first == found.second) out.append(name);
    }
    return out;
}

XMLImporter::TextList XMLImporter::classRefusalTexts(const Text& className, bool shortName) const {
    const XMLDocument* parsed = asDocument(document);
    if (!importedFile || !parsed) throw _xNoChoice(L"XMLImporter", __LINE__);
    const XMLErrorSet refusals = qzuml::classRefusals(*parsed, className);
    TextList out;
    for (int i = 0; i < refusals.size(); ++i) out.append(refusals.at(i)->text(shortName));
    return out;
}

// Only the number of texts matters, so the choice of the short form has no effect on the answer.
bool XMLImporter::isClassRefused(const Text& className) const { return classRefusalTexts(className, true).size() != 0; }

// Unlike its neighbours this does not throw without an import. A name that is not in the class
// list, or any name before an import, is shown escaped.
XMLImporter::Text XMLImporter::shownClassName(const Text& className) const {
    const XMLDocument* parsed = asDocument(document);
    if (!importedFile || !parsed) return escapedName(className);
    const ClassList& classes = parsed->getClassList();
    for (int i = 0; i < classes.size(); ++i)
        if (classes.at(i).first == className) return qzuml::shownClassName(*parsed, className);
    return escapedName(className);
}

// Leaves out the built-in names as getClassNames does, so the two lists can be compared.
XMLImporter::TextList XMLImporter::refusedClassNames() const {
    const XMLDocument* parsed = asDocument(document);
    if (!importedFile || !parsed) throw _xNoChoice(L"XMLImporter", __LINE__);
    const TagSet refused = qzuml::refusedClassNames(*parsed);
    const TagSet& builtin = builtinTypeNames();
    TextList out;
    for (int i = 0; i < refused.size(); ++i) {
        const auto found = builtin.find(refused.at(i));
        if (found.first == found.second) out.append(refused.at(i));
    }
    return out;
}

// Three results with different reach: the importer's errors take in all those of the document, run
// gets only what this call added, and ok depends on the latter alone. An old serious error
// therefore does not make a new class file count as failed.
void XMLImporter::generateClassFile(const Text& directory, const Text& className, bool& ok, XMLErrorSet* run) {
    ok = false;
    XMLDocument& target = importedDocument();
    const XMLErrorSet added = qzuml::generateClassFile(target, className, directory, *importedFile, *environment);
    errors.uniteInPlace(target.getErrors());
    if (run) run->uniteInPlace(added);
    ok = noneSerious(added);
}

void XMLImporter::generateCombinedFile(const Text& directory, const Text& baseName, const TagSet& classNames,
                                       bool& ok, XMLErrorSet* run) {
    ok = false;
    XMLDocument& target = importedDocument();
    // A null name means that the directory and base name were refused. Nothing is generated then;
    // the refusal is added to the document as well, so it reaches the importer's errors by the
    // same union as any other.
    const _eHndl<FileName> name = safeOutputFileName(directory, baseName, *environment);
    XMLErrorSet added;
    if (name) {
        added = qzuml::generateCombinedFile(target, *name, classNames, *importedFile, *environment);
    } else {
        added.insert(refusedOutputNameError(directory, baseName));
        target.addErrors(added);
    }
    errors.uniteInPlace(target.getErrors());
    if (run) run->uniteInPlace(added);
    ok = noneSerious(added);
}

// Tells whether the given file is still the one imported. No import, or another file, is Invalid.
// If either modification time is missing the answer is Unknown, since nothing can be compared;
// otherwise equal times mean Valid. The contents are not read again.
ValidityStatus::_eEnum XMLImporter::checkValidity(const Text& path) const {
    if (!environment || !asDocument(document)) return ValidityStatus::Invalid;
    Environment& env = *environment;
    const _eHndl<FileName> name = FileName::fromPath(path, env);
    if (!importedFile || !name || !(*importedFile == *name)) return ValidityStatus::Invalid;
    if (!importedFileTime) return ValidityStatus::Unknown;
    FileError::_eEnum err = FileError::success;
    const _eHndl<FileStats> stats = FileStats::ofPath(env, name->fullPath(), err);
    if (!stats || !stats->lastModified) return ValidityStatus::Unknown;
    return Time::equal(stats->lastModified.get(), importedFileTime.get()) ? ValidityStatus::Valid
                                                                          : ValidityStatus::Invalid;
}

// An empty text means that the name was refused, by the same check that generateCombinedFile uses.
Text XMLImporter::generatedFilePath(const Text& directory, const Text& baseName, Environment& environment) {
    const _eHndl<FileName> name = safeOutputFileName(directory, baseName, environment);
    return name ? name->fullPath() : Text();
}

// Needs at least one error and throws on an empty set, so callers must ask for the size first.
ErrorSeverity::_eEnum XMLImporter::worstSeverity() const {
    if (errors.size() == 0) throw _xNoChoice(L"XMLImporter", __LINE__);
    ErrorSeverity::_eEnum worst = ErrorSeverity::inform;
    for (int i = 0; i < errors.size(); ++i) {
        const ErrorSeverity::_eEnum s = errors.at(i)->severity();
        if (s > worst) worst = s;
    }
    return worst;
}

// If several errors share the worst severity, the first in the order of the set is given, in its
// short form. Throws on an empty set, through worstSeverity.
Text XMLImporter::worstErrorText() const {
    const ErrorSeverity::_eEnum worst = worstSeverity();
    for (int i = 0; i < errors.size(); ++i)
        if (errors.at(i)->severity() == worst) return errors.at(i)->text(true);
    return Text();
}

bool XMLImporter::noSeriousErrors() const {
    // The size must be tested first, as worstSeverity would throw on an empty set.
    return errors.size() == 0 || worstSeverity() <= ErrorSeverity::warning;
}

// Counts exactly the warnings; anything graver belongs to errorCount.
std::int32_t XMLImporter::warningCount() const {
    std::int32_t n = 0;
    for (int i = 0; i < errors.size(); ++i)
        if (errors.at(i)->severity() == ErrorSeverity::warning) ++n;
    return n;
}

// Counts from serious upwards, so graver severities are included.
std::int32_t XMLImporter::errorCount() const {
    std::int32_t n = 0;
    for (int i = 0; i < errors.size(); ++i)
        if (errors.at(i)->severity() >= ErrorSeverity::serious) ++n;
    return n;
}

XMLImporter::TextList XMLImporter::errorTexts(bool shortName) const {
    TextList out;
    for (int i = 0; i < errors.size(); ++i) out.append(errors.at(i)->text(shortName));
    return out;
}

void XMLImporter::addErrors(const XMLErrorSet& more) { errors.uniteInPlace(more); }

}  // namespace qzuml
