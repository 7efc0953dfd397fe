// The values of the LR parser's stack.
//
// Every value remembers where in the source it begins.  Tokens (Terminal:
// SimpleTerminal, ComplexTerminal) come from the lexer and the parser's
// error recovery; values built by reductions derive from NonTerminal, and
// the nodes of the parsed document from XMLNode, which collects errors.
//
// Equality holds only between objects of exactly the same class; the
// `equalFields` operations compare a class's own part and are what
// descendants call for their bases.
#pragma once

#include <cstdint>

#include "cpp/Any.hpp"
#include "cpp/Btree_2"
#include "cpp/TypeInfo.hpp"
#include "xml/Location.hpp"
#include "xml/XMLError.hpp"

namespace qzrt {

// Token codes that are not characters.  ASCII letters, digits and the
// punctuation characters the grammar names are their own codes.
enum TokenCode : int {
    EndOfInput = 256,
    ErrorToken = 257,
    BaseChar = 259,
    Ideographic = 260,
    WhiteSpace = 261,
    CombiningChar = 262,
    Extender = 263,
    OtherChar = 264,
    ControlChar = 265,
};

// The modules of the parse values: one each for StackValue, NonTerminal and
// XMLNode, one for the tokens (0 Terminal, 1 SimpleTerminal, 2 ComplexTerminal).
_eModuleRecord* stackValueModuleRecord();
_eModuleRecord* nonTerminalModuleRecord();
_eModuleRecord* xmlNodeModuleRecord();
_eModuleRecord* terminalModuleRecord();

class StackValue : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(StackValue)

    // `location` is shared; it may be null.
    explicit StackValue(const _eHndl<Location>& location) : location(location) {}
    StackValue(const StackValue&) = default;

    // Replaces the location, in place.
    void setLocation(const _eHndl<Location>& newLocation);

    // The same object, the same location handle (both null included), or
    // equal locations.
    bool equalFields(const StackValue& other) const;

    // A plain StackValue at the same location: the classes below that are
    // never made themselves keep this; every concrete class has its own.
    _eAnyBase* clone() const override { return new StackValue(location); }
    const std::type_info& typeId() const override { return typeid(StackValue); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(stackValueModuleRecord(), 0)
    QZRT_ROOT_DESCRIPTOR(StackValue)

    _eHndl<Location> location;
};

class NonTerminal : public StackValue {
public:
    explicit NonTerminal(const _eHndl<Location>& location) : StackValue(location) {}
    NonTerminal(const NonTerminal&) = default;

    bool equalFields(const NonTerminal& other) const { return StackValue::equalFields(other); }

    const std::type_info& typeId() const override { return typeid(NonTerminal); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(nonTerminalModuleRecord(), 0)
    QZRT_CHILD_DESCRIPTOR(NonTerminal, StackValue)
};

class XMLNode : public NonTerminal {
public:
    // No errors: the shared empty set.
    explicit XMLNode(const _eHndl<Location>& location) : NonTerminal(location) {}
    XMLNode(const XMLNode&) = default;

    const _eSet<_eHndl<XMLError>>& getErrors() const { return errors; }
    // Adds the error unless an equal one is there, in place.
    void addError(const _eHndl<XMLError>& error);
    // The node's errors become their union with `more`, in place.
    void addErrors(const _eSet<_eHndl<XMLError>>& more);

    // NonTerminal's fields and the same errors, whatever order they were
    // added in.
    bool equalFields(const XMLNode& other) const;

    const std::type_info& typeId() const override { return typeid(XMLNode); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(xmlNodeModuleRecord(), 0)
    QZRT_CHILD_DESCRIPTOR(XMLNode, NonTerminal)

    _eSet<_eHndl<XMLError>> errors;
};

class Terminal : public StackValue {
public:
    Terminal(const _eHndl<Location>& location, int code) : StackValue(location), code(code) {}
    Terminal(const Terminal&) = default;

    // The character the token stands for.
    virtual int character() const = 0;
    // The token as diagnostics name it.
    virtual _eSeq<wchar_t> text() const = 0;

    bool equalFields(const Terminal& other) const;

    const std::type_info& typeId() const override { return typeid(Terminal); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(terminalModuleRecord(), 0)
    QZRT_CHILD_DESCRIPTOR(Terminal, StackValue)

    // What the parser's action table is indexed by.
    int code;
};

// A token that stands for its code alone: a character with a code of its
// own, EndOfInput or ErrorToken.
class SimpleTerminal final : public Terminal {
public:
    QZRT_ALLOCATED_CLASS(SimpleTerminal)

    SimpleTerminal(const _eHndl<Location>& location, int code) : Terminal(location, code) {}
    SimpleTerminal(const SimpleTerminal&) = default;

    int character() const override { return code; }
    // The character between apostrophes for codes 32 to 127, otherwise
    // "character(" code ")".
    _eSeq<wchar_t> text() const override;

    _eAnyBase* clone() const override { return new SimpleTerminal(*this); }
    const std::type_info& typeId() const override { return typeid(SimpleTerminal); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(terminalModuleRecord(), 1)
    QZRT_CHILD_DESCRIPTOR(SimpleTerminal, Terminal)
};

// A token for one character of a class (code BaseChar, WhiteSpace, ...).
class ComplexTerminal final : public Terminal {
public:
    QZRT_ALLOCATED_CLASS(ComplexTerminal)

    ComplexTerminal(const _eHndl<Location>& location, int code, int charCode)
        : Terminal(location, code), charCode(charCode) {}
    ComplexTerminal(const ComplexTerminal&) = default;

    int character() const override { return charCode; }
    // The character itself; a control character (code ControlChar) reads
    // "character(" charCode ")".
    _eSeq<wchar_t> text() const override;

    _eAnyBase* clone() const override { return new ComplexTerminal(*this); }
    const std::type_info& typeId() const override { return typeid(ComplexTerminal); }
    bool equals(const _eAnyBase* other) const override;

    QZRT_CLASS_TYPE_INFO(terminalModuleRecord(), 2)
    QZRT_CHILD_DESCRIPTOR(ComplexTerminal, Terminal)

    // The code point of the character.
    int charCode;
};

}  // namespace qzrt
