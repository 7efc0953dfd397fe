// The XML errors and their message table.
#include "xml/XMLError.hpp"

#include "cpp/EnumBase.hpp"
#include "cpp/Except.hpp"
#include "cpp/Module.hpp"
#include "cpp/StreamException.hpp"

namespace qzrt {

// Makes the default object for a class index of this module. Only index 0 succeeds, giving a
// wrapper that starts out as fileOpen; index 1, for example, raises a stream exception whose text
// includes the number.
_eHndl<_eAny> newXMLErrorTypeWrapper(std::int32_t classIndex) {
    if (classIndex != 0) {
        _eSeq<wchar_t> text = _eLiteral(L"no object of class index ");
        text.appendSeq(_eIntToString(classIndex));
        text.appendSeq(_eLiteral(L" of the XML error module can be made"));
        raiseStreamException(3, text);
    }
    return _eHndl<_eAny>(new XMLErrorType::_eWrapper(XMLErrorType::fileOpen));
}

// The record is the runtime's, so that the enumeration can name it before
// this module registers.
_eModuleRecord* XMLError::moduleRecord() {
    // The function-local static makes the registration run once, on the first call. Later calls
    // skip it and just return the same record.
    static const _eModuleRegistration registration(
        *xmlErrorModuleRecord(), _eHeapTable(), _eTypeTableOf({_eTypeEntry(L"XMLErrorType"), _eTypeEntry(L"XMLError")}),
        _eInstantiationTable(), &newXMLErrorTypeWrapper);
    return xmlErrorModuleRecord();
}

namespace {

struct MessageRow {
    XMLErrorType::_eEnum kind;
    ErrorSeverity::_eEnum severity;
    const wchar_t* message;
};

// Rows are found by kind, so their order is free. Messages carry no final period because text()
// appends it.
const MessageRow messageRows[] = {
    {XMLErrorType::fileOpen, ErrorSeverity::fatal, L"Unable to open file '$' for '$' access$"},
    {XMLErrorType::fileClose, ErrorSeverity::warning, L"Failed to close file '$'$"},
    {XMLErrorType::fileRead, ErrorSeverity::fatal, L"Read from file '$' failed"},
    {XMLErrorType::fileWrite, ErrorSeverity::fatal, L"Write to file '$' failed$"},
    {XMLErrorType::fileTell, ErrorSeverity::fatal, L"Unable to obtain size of file '$'"},
    {XMLErrorType::fileName, ErrorSeverity::fatal, L"Unable to create FileName instance for file '$'$"},
    {XMLErrorType::tagMismatch, ErrorSeverity::warning, L"End tag name '$' does not match start tag name '$' at $"},
    {XMLErrorType::illegalNonterminalAction, ErrorSeverity::fatal, L"Illegal nonterminal action '$' in state '$'"},
    {XMLErrorType::unexpectedToken, ErrorSeverity::fatal, L"Syntax error at '$'"},
    {XMLErrorType::notXMI, ErrorSeverity::fatal, L"Not an XMI document"},
    {XMLErrorType::noXMIcontent, ErrorSeverity::fatal, L"No XMI content element"},
    {XMLErrorType::duplicateAttribute, ErrorSeverity::warning, L"Element has multiple definitions of attribute '$'"},
    {XMLErrorType::nestingTooDeep, ErrorSeverity::fatal, L"Input nested too deeply: more than $ parse-stack entries"},
    {XMLErrorType::encodingNotSupported, ErrorSeverity::fatal, L"encoding '$' is not supported"},
    {XMLErrorType::typeNameRefused, ErrorSeverity::warning, L"$ would change the generated text and $"},
};
// A memberCount that grows without a new row stops the build here. Only the number of rows is
// compared, so each kind must still be given its own row.
static_assert(sizeof messageRows / sizeof messageRows[0] == XMLErrorType::memberCount,
              "one message row per kind of XML error");

}  // namespace

const _eMap<XMLErrorType::_eEnum, _eHndl<ErrorInfo>>& XMLError::messageTable() {
    // Built by the lambda on first use and initialised once, even if several threads arrive
    // together.
    static const _eMap<XMLErrorType::_eEnum, _eHndl<ErrorInfo>> table = [] {
        _eSeq<XMLErrorType::_eEnum> kinds;
        _eSeq<_eHndl<ErrorInfo>> infos;
        for (const MessageRow& row : messageRows) {
            // The two sequences are parallel: the kind at one position is the key for the info at
            // the same position, so both appends must stay paired.
            kinds.append(row.kind);
            infos.append(_eHndl<ErrorInfo>(new ErrorInfo(row.severity, _eLiteral(row.message))));
        }
        return _eMap<XMLErrorType::_eEnum, _eHndl<ErrorInfo>>::fromKeysAndValues(kinds, infos);
    }();
    return table;
}

const ErrorInfo& XMLError::infoOf(XMLErrorType::_eEnum kind) {
    const auto& table = messageTable();
    const auto range = table.findKey(kind);
    // An empty range means the kind has no row. Throwing here keeps pairAt from being called with
    // a position that holds no match.
    if (range.first == range.second) throw _xNoChoice(L"xmlerror.cpp", __LINE__);
    // The table holds the record for the life of the process.
    return *table.pairAt(range.first).second;
}

_eSeq<wchar_t> XMLError::text(bool shortName) const {
    // Arguments go in first, then the period, so composeText receives a finished sentence.
    _eSeq<wchar_t> message = substituteArguments(infoOf(kind).message);
    message.append(L'.');
    return composeText(shortName, message);
}

ErrorSeverity::_eEnum XMLError::severity() const { return infoOf(kind).severity; }

bool operator==(const XMLError& a, const XMLError& b) {
    // The casts select the comparison of the Error base; without them this operator would call
    // itself without end.
    return &a == &b || (a.kind == b.kind && static_cast<const Error&>(a) == static_cast<const Error&>(b));
}

bool XMLError::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    // The null test must precede the typeId call. Requiring the exact type makes the downcast
    // below valid.
    if (!other || other->typeId() != typeid(XMLError)) return false;
    return *this == static_cast<const XMLError&>(*other);
}

}  // namespace qzrt
