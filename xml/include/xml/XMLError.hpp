// The errors of the XML reader and the UML importer: an Error of one of the
// kinds of XMLErrorType, whose row in the message table gives its severity
// and template.
//
// Errors are collected in sorted sets, _eSet<_eHndl<XMLError>>: ordered by
// location, errors at one location in the order they were added, and an
// error equal to one already there is not added again (the set's insert).
#pragma once

#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "cpp/EnumDecls.hpp"
#include "cpp/TypeInfo.hpp"
#include "xml/Error.hpp"
#include "xml/Location.hpp"

namespace qzrt {

class XMLError final : public Error {
public:
    QZRT_ALLOCATED_CLASS(XMLError)

    XMLError(const _eHndl<Location>& location, XMLErrorType::_eEnum kind, const _eSeq<_eSeq<wchar_t>>& arguments)
        : Error(location, arguments), kind(kind) {}
    // For the kinds without placeholders.
    XMLError(const _eHndl<Location>& location, XMLErrorType::_eEnum kind) : Error(location), kind(kind) {}
    XMLError(const XMLError&) = default;

    // One row per kind, in ordinal order: severity and message template.
    static const _eMap<XMLErrorType::_eEnum, _eHndl<ErrorInfo>>& messageTable();
    // The row of `kind`.
    static const ErrorInfo& infoOf(XMLErrorType::_eEnum kind);

    // The location's text, ": ", the severity's name, "! ", the filled
    // template and ".".
    _eSeq<wchar_t> text(bool shortName) const override;
    ErrorSeverity::_eEnum severity() const override;

    // The same object, or equal locations, arguments and kinds.
    friend bool operator==(const XMLError& a, const XMLError& b);
    friend bool operator!=(const XMLError& a, const XMLError& b) { return !(a == b); }

    _eAnyBase* clone() const override { return new XMLError(*this); }
    const std::type_info& typeId() const override { return typeid(XMLError); }
    bool equals(const _eAnyBase* other) const override;

    // The XML error module: 0 XMLErrorType, 1 XMLError.  It registers on the
    // first call.
    static _eModuleRecord* moduleRecord();
    QZRT_CLASS_TYPE_INFO(moduleRecord(), 1)
    QZRT_CHILD_DESCRIPTOR(XMLError, Error)

    XMLErrorType::_eEnum kind;
};

// The module's object factory: an XMLErrorType wrapper holding `fileOpen`.
_eHndl<_eAny> newXMLErrorTypeWrapper(std::int32_t classIndex);

// The node classes of the error sets, instantiated once in instances.cpp.
QZRT_NODE_INSTANCES(extern, _eHndl<XMLError>)

}  // namespace qzrt
