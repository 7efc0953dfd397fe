// Diagnostics and XML errors: placeholder filling, the message table, error
// texts, and the sorted error sets that collect them.
#include <gtest/gtest.h>

#include <string>

#include "class_record.hpp"
#include "storage/Storage.hpp"
#include "os/OsLib.hpp"
#include "text.hpp"
#include "xml/Error.hpp"
#include "xml/XMLError.hpp"

using namespace qzrt;
using qztest::wide;

namespace {

using Strings = _eSeq<_eSeq<wchar_t>>;
using ErrorSet = _eSet<_eHndl<XMLError>>;

_eSeq<wchar_t> str(const wchar_t* s) { return _eSeq<wchar_t>::fromCString(s); }

// The list order is the placeholder order: the first item fills the first $ of a message. An empty
// list gives an empty sequence.
Strings args(std::initializer_list<const wchar_t*> items) {
    Strings list;
    for (const wchar_t* s : items) list.append(str(s));
    return list;
}

// A function-local static, made on the first call, so the file names built by at() share one
// environment.
Environment& env() {
    static Environment e(L"/opt/t/bin/prog");
    return e;
}

// Without a path the location holds a null file. Such a place prints as "<no file>" and sorts
// before places that have a file, which several tests below rely on.
_eHndl<Location> at(int line, int column, const wchar_t* path = nullptr) {
    return _eHndl<Location>(new Location(line, column, path ? FileName::fromPath(str(path), env()) : nullptr));
}

// Leaving out the items gives an error with an empty argument list, which suits messages without
// placeholders such as "Not an XMI document".
_eHndl<XMLError> error(const _eHndl<Location>& where, XMLErrorType::_eEnum kind,
                       std::initializer_list<const wchar_t*> items = {}) {
    return _eHndl<XMLError>(new XMLError(where, kind, args(items)));
}

}  // namespace

TEST(DiagnosticsTest, PlaceholdersAreFilledInOrder) {
    // The initializer lists only point at their arrays. Brace-initializing the cases below keeps
    // those arrays alive as long as the cases; a Case copied out of the test would be left with
    // dangling lists.
    struct Case {
        const wchar_t* pattern;
        std::initializer_list<const wchar_t*> arguments;
        const wchar_t* result;
    };
    // Too few arguments cut the text at the first placeholder left unfilled: "a$b$c" with X gives
    // "aXb", and the "c" is lost too. Surplus arguments are ignored. Inserted text is not scanned
    // again, so the $ in "$1 is text" stays as it is.
    const Case cases[] = {
        {L"a$b$c", {L"X", L"Y"}, L"aXbYc"},
        {L"a$b$c", {L"X"}, L"aXb"},
        {L"a$b$c", {}, L"a"},
        {L"$", {L"X"}, L"X"},
        {L"$$", {L"X", L"Y"}, L"XY"},
        {L"no placeholder", {}, L"no placeholder"},
        {L"no placeholder", {L"surplus"}, L"no placeholder"},
        {L"a$b", {L"X", L"surplus"}, L"aXb"},
        {L"[$]", {L"$1 is text"}, L"[$1 is text]"},
        {L"", {}, L""},
    };
    for (const Case& c : cases) {
        // The pattern is handed over explicitly below, so the kind chosen here does not affect the
        // result; only the arguments do.
        const XMLError e(at(1, 1), XMLErrorType::fileRead, args(c.arguments));
        EXPECT_EQ(wide(e.substituteArguments(str(c.pattern))), c.result) << c.pattern;
    }
}

TEST(DiagnosticsTest, SeverityNames) {
    const std::pair<ErrorSeverity::_eEnum, const wchar_t*> names[] = {
        {ErrorSeverity::inform, L"Information"},
        {ErrorSeverity::warning, L"Warning"},
        {ErrorSeverity::serious, L"Error"},
        {ErrorSeverity::fatal, L"Fatal error"},
    };
    // Together with the four names above, this count makes a newly added severity fail here until
    // it gets its own row.
    EXPECT_EQ(severityNames().size(), 4);
    for (const auto& n : names) EXPECT_EQ(wide(severityName(n.first)), n.second);
}

// Row i is checked against enumeration value i, so the rows must stand in the order of the
// enumeration. A new kind needs a row at its own position, not just at the end.
TEST(DiagnosticsTest, EveryKindHasItsRow) {
    struct Row {
        XMLErrorType::_eEnum kind;
        const wchar_t* name;
        ErrorSeverity::_eEnum severity;
        const wchar_t* message;
    };
    // Some messages end in an extra $ for an optional cause. If the caller gives none, filling
    // stops at that placeholder, and since nothing follows it, no text is lost.
    const Row rows[] = {
        {XMLErrorType::fileOpen, L"fileOpen", ErrorSeverity::fatal, L"Unable to open file '$' for '$' access$"},
        {XMLErrorType::fileClose, L"fileClose", ErrorSeverity::warning, L"Failed to close file '$'$"},
        {XMLErrorType::fileRead, L"fileRead", ErrorSeverity::fatal, L"Read from file '$' failed"},
        {XMLErrorType::fileWrite, L"fileWrite", ErrorSeverity::fatal,
         L"Write to file '$' failed$"},
        {XMLErrorType::fileTell, L"fileTell", ErrorSeverity::fatal, L"Unable to obtain size of file '$'"},
        {XMLErrorType::fileName, L"fileName", ErrorSeverity::fatal,
         L"Unable to create FileName instance for file '$'$"},
        {XMLErrorType::tagMismatch, L"tagMismatch", ErrorSeverity::warning,
         L"End tag name '$' does not match start tag name '$' at $"},
        {XMLErrorType::illegalNonterminalAction, L"illegalNonterminalAction", ErrorSeverity::fatal,
         L"Illegal nonterminal action '$' in state '$'"},
        {XMLErrorType::unexpectedToken, L"unexpectedToken", ErrorSeverity::fatal, L"Syntax error at '$'"},
        {XMLErrorType::notXMI, L"notXMI", ErrorSeverity::fatal, L"Not an XMI document"},
        {XMLErrorType::noXMIcontent, L"noXMIcontent", ErrorSeverity::fatal, L"No XMI content element"},
        {XMLErrorType::duplicateAttribute, L"duplicateAttribute", ErrorSeverity::warning,
         L"Element has multiple definitions of attribute '$'"},
        {XMLErrorType::nestingTooDeep, L"nestingTooDeep", ErrorSeverity::fatal,
         L"Input nested too deeply: more than $ parse-stack entries"},
        {XMLErrorType::encodingNotSupported, L"encodingNotSupported", ErrorSeverity::fatal,
         L"encoding '$' is not supported"},
        {XMLErrorType::typeNameRefused, L"typeNameRefused", ErrorSeverity::warning,
         L"$ would change the generated text and $"},
    };
    // An assertion, not an expectation: the loop below indexes rows up to memberCount and would
    // read past the array if a row were missing.
    ASSERT_EQ(static_cast<int>(std::size(rows)), XMLErrorType::memberCount);
    ASSERT_EQ(XMLError::messageTable().size(), XMLErrorType::memberCount);
    for (int i = 0; i < XMLErrorType::memberCount; ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(static_cast<int>(r.kind), i);
        EXPECT_EQ(wide(XMLErrorType::_eWrapper(r.kind).toString()), r.name);
        // Uses the constructor without arguments, so the severity checked next can come only from
        // the kind.
        const XMLError e(at(0, 0), r.kind);
        EXPECT_EQ(e.severity(), r.severity) << r.name;
        EXPECT_EQ(wide(XMLError::infoOf(r.kind).message), r.message);
        // The line above looks the message up by kind; this one takes it by position, so the
        // table's own order must match the enumeration as well.
        EXPECT_EQ(wide(XMLError::messageTable().pairAt(i).second->message), r.message);
    }
}

TEST(DiagnosticsTest, ErrorTexts) {
    const _eHndl<Location> model = at(3, 14, L"/data/model.xmi");
    // With no file the expected texts show "<no file>" and leave the position out, unlike the
    // "(3,14)" of the other place.
    const _eHndl<Location> none = at(0, 0);
    struct Case {
        _eHndl<XMLError> e;
        bool shortName;
        const wchar_t* text;
    };
    // A text is the place, the severity name with "!", the filled message and a closing full stop.
    // For tagMismatch the arguments b, a and (3,1) go in as the end tag, the start tag and the
    // place of the start tag. The messages themselves therefore carry no full stop.
    const Case cases[] = {
        {error(model, XMLErrorType::duplicateAttribute, {L"id"}), true,
         L"model.xmi (3,14): Warning! Element has multiple definitions of attribute 'id'."},
        {error(model, XMLErrorType::tagMismatch, {L"b", L"a", L"(3,1)"}), true,
         L"model.xmi (3,14): Warning! End tag name 'b' does not match start tag name 'a' at (3,1)."},
        {error(model, XMLErrorType::notXMI), true, L"model.xmi (3,14): Fatal error! Not an XMI document."},
        {error(model, XMLErrorType::notXMI), false, L"/data/model.xmi (3,14): Fatal error! Not an XMI document."},
        // The cause of a failed write or open follows the file, where
        // the writer names one.
        {error(none, XMLErrorType::fileWrite, {L"P", L": No space left on device"}), true,
         L"<no file>: Fatal error! Write to file 'P' failed: No space left on device."},
        {error(none, XMLErrorType::fileWrite, {L"P"}), true, L"<no file>: Fatal error! Write to file 'P' failed."},
        {error(model, XMLErrorType::fileOpen, {L"/data/model.xmi", L"read"}), true,
         L"model.xmi (3,14): Fatal error! Unable to open file '/data/model.xmi' for 'read' access."},
        {error(model, XMLErrorType::nestingTooDeep, {L"100000"}), true,
         L"model.xmi (3,14): Fatal error! Input nested too deeply: more than 100000 parse-stack entries."},
        {error(model, XMLErrorType::encodingNotSupported, {L"Shift_JIS"}), true,
         L"model.xmi (3,14): Fatal error! encoding 'Shift_JIS' is not supported."},
    };
    // The flag chooses between the bare file name and the full path: the two notXMI cases differ
    // only in "model.xmi" and "/data/model.xmi".
    for (const Case& c : cases) EXPECT_EQ(wide(c.e->text(c.shortName)), c.text);
    // The short constructor has no arguments.
    const XMLError bare(model, XMLErrorType::noXMIcontent);
    EXPECT_EQ(bare.arguments.size(), 0);
    EXPECT_EQ(wide(bare.text(true)), L"model.xmi (3,14): Fatal error! No XMI content element.");
}

TEST(DiagnosticsTest, EqualityAndOrder) {
    const _eHndl<Location> l1 = at(3, 4, L"/m.xmi");
    // The same values as l1 in a separate object, so the checks below show that contents are
    // compared, not addresses.
    const _eHndl<Location> l1again = at(3, 4, L"/m.xmi");
    const _eHndl<Location> l2 = at(3, 5, L"/m.xmi");
    const _eHndl<XMLError> a = error(l1, XMLErrorType::fileRead, {L"p"});
    // Equality takes in kind, arguments and place. Each of the four checks that follow changes one
    // of these, and the third of them changes only the number of arguments.
    EXPECT_TRUE(*a == *error(l1again, XMLErrorType::fileRead, {L"p"}));
    EXPECT_FALSE(*a == *error(l1, XMLErrorType::fileClose, {L"p"}));   // kind
    EXPECT_FALSE(*a == *error(l1, XMLErrorType::fileRead, {L"q"}));    // arguments
    EXPECT_FALSE(*a == *error(l1, XMLErrorType::fileRead, {L"p", L"p"}));
    EXPECT_FALSE(*a == *error(l2, XMLErrorType::fileRead, {L"p"}));    // place
    EXPECT_TRUE(a->equals(error(l1again, XMLErrorType::fileRead, {L"p"}).get()));
    EXPECT_FALSE(a->equals(nullptr));
    // An object of another class is unequal, even though it is the very location the error was
    // made with.
    EXPECT_FALSE(a->equals(l1.get()));
    // Equal places compare equal whatever the kind; the place orders.
    EXPECT_EQ(a->compare(error(l1again, XMLErrorType::notXMI).get()), _eRankSame);
    EXPECT_EQ(a->compare(error(l2, XMLErrorType::notXMI).get()), _eRankLess);
    // Line and column 99 do not matter here: the missing file is looked at first and ranks lowest.
    EXPECT_EQ(error(at(99, 99), XMLErrorType::notXMI)->compare(a.get()), _eRankLess);
    EXPECT_EQ(a->compare(nullptr), _eRankGreater);
    EXPECT_EQ(compareErrorLocations(*a, *error(l2, XMLErrorType::notXMI)), _eRankLess);
    // Error records: equal severity and equal texts, not the same object.
    EXPECT_TRUE(ErrorInfo(ErrorSeverity::fatal, str(L"m")) == ErrorInfo(ErrorSeverity::fatal, str(L"m")));
    EXPECT_FALSE(ErrorInfo(ErrorSeverity::fatal, str(L"m")) == ErrorInfo(ErrorSeverity::warning, str(L"m")));
    const ErrorInfo info(ErrorSeverity::fatal, str(L"m"));
    const ErrorInfo info2(ErrorSeverity::fatal, str(L"m"));
    EXPECT_TRUE(info.equals(&info2));
    // An XMLError is not an ErrorInfo, so the class check alone makes this false.
    EXPECT_FALSE(info.equals(a.get()));
}

TEST(DiagnosticsTest, ErrorSetsOrderByPlaceAndKeepNoDuplicates) {
    const _eHndl<Location> l1 = at(3, 4, L"/m.xmi");
    // The set orders by place, yet two different errors at one place must both survive. Comparing
    // the same is therefore not enough to drop an element; it must also be equal.
    ErrorSet set;
    set.insert(error(at(5, 1, L"/m.xmi"), XMLErrorType::fileRead, {L"late"}));
    set.insert(error(l1, XMLErrorType::tagMismatch, {L"b", L"a", L"(1,1)"}));
    set.insert(error(at(7, 7), XMLErrorType::notXMI));                         // no file: first
    set.insert(error(at(3, 4, L"/m.xmi"), XMLErrorType::duplicateAttribute, {L"id"}));  // same place, later
    set.insert(error(at(3, 4, L"/m.xmi"), XMLErrorType::tagMismatch, {L"b", L"a", L"(1,1)"}));  // equal: dropped
    set.insert(error(at(1, 9, L"/m.xmi"), XMLErrorType::fileClose, {L"early"}));
    const XMLErrorType::_eEnum expected[] = {XMLErrorType::notXMI, XMLErrorType::fileClose,
                                             XMLErrorType::tagMismatch, XMLErrorType::duplicateAttribute,
                                             XMLErrorType::fileRead};
    // Six inserts leave five elements. The assertion also keeps the loop from indexing past the
    // expected kinds.
    ASSERT_EQ(set.size(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < set.size(); ++i) EXPECT_EQ(set.at(i)->kind, expected[i]) << i;

    // A union keeps the same rules, whichever operand is larger.
    ErrorSet other;
    // Equal to an element of the first set, so the union must drop it; the next one differs in its
    // argument and is kept.
    other.insert(error(at(3, 4, L"/m.xmi"), XMLErrorType::duplicateAttribute, {L"id"}));
    other.insert(error(at(3, 4, L"/m.xmi"), XMLErrorType::duplicateAttribute, {L"name"}));
    const ErrorSet both = ErrorSet::unite(set, other);
    // 5 + 2 elements, less the one they share, make 6.
    EXPECT_EQ(both.size(), 6);
    // At (3,4) the order is tagMismatch at index 2, "id" at 3 and the added "name" at 4, which
    // pushes fileRead to 5.
    EXPECT_EQ(wide(both.at(4)->arguments.at(0)), L"name");
    // A union with an empty set hands back the first set's own tree instead of building an equal
    // one.
    EXPECT_TRUE(ErrorSet::unite(set, ErrorSet()).sameRoot(set));
}

TEST(DiagnosticsTest, ModulesAndStorage) {
    const XMLError e(at(1, 1), XMLErrorType::notXMI);
    const ErrorInfo info(ErrorSeverity::fatal, str(L"m"));
    qztest::expectClassRecord({info.typeDescriptor(), L"ErrorInfo", diagnosticsModuleRecord(), 1, 1, nullptr});
    qztest::expectClassRecord({Error::classDescriptor(), L"Error", diagnosticsModuleRecord(), 2, 1, nullptr});
    qztest::expectClassRecord({e.typeDescriptor(), L"XMLError", xmlErrorModuleRecord(), 1, 2,
                               Error::classDescriptor()});
    EXPECT_EQ(Error::moduleRecord(), diagnosticsModuleRecord());
    EXPECT_EQ(XMLError::moduleRecord(), xmlErrorModuleRecord());

    // The object made prints as the first enumeration value, "inform"; for the kinds below it is
    // "fileOpen", which is row 0 of the message table.
    const _eHndl<_eAny> severity = _eModuleRef(diagnosticsModuleRecord()).makeObject(0);
    ASSERT_TRUE(severity);
    EXPECT_EQ(wide(severity->toString()), L"inform");
    const _eHndl<_eAny> kind = _eModuleRef(xmlErrorModuleRecord()).makeObject(0);
    ASSERT_TRUE(kind);
    EXPECT_EQ(wide(kind->toString()), L"fileOpen");

    // A severity goes through a stream as the enumeration "ErrorSeverity".
    _eByteCell* cell = _eByteCell::make(_eBytes());
    {
        {
            // The inner block ends the output stream before the bytes are read back.
            _eHndl<_eStoreStream> out(
                new _eStoreStream(nullptr, _eHndl<_eOutputStream>(new _eMemOutputStream({cell, 0}))));
            writeErrorSeverity(*out, ErrorSeverity::serious);
        }
        // The cell's value is made its sole owner's before the position is moved, and the move to
        // 0 is needed because reading must start at the first byte written.
        cell->value.makeUnique();
        cell->value->seek(0);
        _eHndl<_eFillStream> in(new _eFillStream(nullptr, _eHndl<_eInputStream>(new _eMemInputStream({cell, 0}))));
        // The header is supplied by hand with the current version, since the test writes only the
        // severity itself.
        in->header = _eHndl<_eStreamHeader>(new _eStreamHeader());
        in->header->systemVersion = _eStreamHeader::currentSystemVersion;
        EXPECT_EQ(readErrorSeverity(*in), ErrorSeverity::serious);
    }
    // The cell is a plain pointer, so its make needs this release. The streams that use it have
    // gone out of scope by now.
    _eByteCell::release(cell);
}
