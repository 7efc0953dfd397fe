// Diagnostics: severities and their display names, the record that pairs a
// severity with a message template, and the located, abstract Error.
//
// An error's text is "<location text>: <severity name>! <message>"; its
// message is a template whose every "$" is filled by the next argument.
// Errors order by their locations, so sorted sets of errors list them by
// position.
#pragma once

#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "cpp/EnumDecls.hpp"
#include "cpp/TypeInfo.hpp"
#include "xml/Location.hpp"

namespace qzrt {

class _eStoreStream;
class _eFillStream;

// The module's object factory: an ErrorSeverity wrapper holding `inform`.
_eHndl<_eAny> newErrorSeverityWrapper(std::int32_t classIndex);

// "Information", "Warning", "Error", "Fatal error".
const _eMap<ErrorSeverity::_eEnum, _eSeq<wchar_t>>& severityNames();
_eSeq<wchar_t> severityName(ErrorSeverity::_eEnum severity);

// An ErrorSeverity as the enumeration "ErrorSeverity" of a storage stream.
ErrorSeverity::_eEnum readErrorSeverity(_eFillStream& stream);
void writeErrorSeverity(_eStoreStream& stream, ErrorSeverity::_eEnum severity);

// The severity and message template of one kind of error.
class ErrorInfo : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(ErrorInfo)

    ErrorInfo(ErrorSeverity::_eEnum severity, const _eSeq<wchar_t>& message)
        : severity(severity), message(message) {}
    ErrorInfo(const ErrorInfo&) = default;

    // The same severity and equal message texts.
    bool operator==(const ErrorInfo& other) const;

    _eAnyBase* clone() const override { return new ErrorInfo(*this); }
    const std::type_info& typeId() const override { return typeid(ErrorInfo); }
    bool equals(const _eAnyBase* other) const override;

    // Class 1 of the diagnostics module.
    static _eTypeInfoHndl staticTypeInfo();
    QZRT_ROOT_DESCRIPTOR(ErrorInfo)

    ErrorSeverity::_eEnum severity;
    _eSeq<wchar_t> message;
};

// A diagnostic at a location, with the strings that fill its template.
class Error : public _eAny {
public:
    // `location` is never null (a position-less error has Location()).
    Error(const _eHndl<Location>& location, const _eSeq<_eSeq<wchar_t>>& arguments)
        : location(location), arguments(arguments) {}
    explicit Error(const _eHndl<Location>& location) : location(location) {}
    Error(const Error&) = default;

    // The template with its placeholders filled by the arguments in order;
    // it ends before the first placeholder left without an argument, and
    // surplus arguments are ignored.
    _eSeq<wchar_t> substituteArguments(const _eSeq<wchar_t>& messageTemplate) const;
    // The location's text, ": ", the severity's display name, "! ", message.
    _eSeq<wchar_t> composeText(bool shortName, const _eSeq<wchar_t>& message) const;

    // Equal locations and equal argument lists.
    bool operator==(const Error& other) const;

    // By location; errors at equal locations go by the runtime's class order.
    int compare(const _eAnyBase* other) const final;
    _eAnyBase* clone() const override = 0;
    const std::type_info& typeId() const override { return typeid(Error); }
    bool equals(const _eAnyBase* other) const override;

    // The complete text of the error; shortName gives the file's name
    // without its directory.
    virtual _eSeq<wchar_t> text(bool shortName) const = 0;
    virtual ErrorSeverity::_eEnum severity() const = 0;

    // The diagnostics module: 0 ErrorSeverity, 1 ErrorInfo, 2 Error.  It
    // registers on the first call.
    static _eModuleRecord* moduleRecord();
    QZRT_CLASS_TYPE_INFO(moduleRecord(), 2)
    QZRT_ROOT_DESCRIPTOR(Error)

    _eHndl<Location> location;
    _eSeq<_eSeq<wchar_t>> arguments;
};

// The order of two errors by their locations alone.
int compareErrorLocations(const Error& a, const Error& b);

}  // namespace qzrt
