// The LR parser of XML documents: the engine bound to the XML grammar's
// generated tables and to its semantic actions.
//
//     _eHndl<XMLParser> parser(new XMLParser(control, 0));   // plain builder
//     while (!parser->finished) { parser.makeUnique(); parser->parseToken(lexer->nextToken()); }
//     result = parser->getResult();   // the document, or null
//     errors = parser->errors;        // one syntax or nesting error at most
//
// The actions build names, texts, references, values and tags themselves and
// the content, elements and document through the builder (xml/Builder.hpp).
// A '+' reaches the grammar as the character '+' wherever its class code
// OtherChar has no entry.  At most maxStackEntries entries are stacked
// (about a thousand nested elements).
#pragma once

#include <cstdint>

#include "cpp/Any.hpp"
#include "cpp/TypeInfo.hpp"
#include "xml/Builder.hpp"
#include "xml/Parser.hpp"
#include "xml/Tables.hpp"

namespace qzrt {

// The module of the XML parser: 0 XMLParser.
_eModuleRecord* xmlParserModuleRecord();

class XMLParser final : public Parser, public XMLGrammarTables {
public:
    QZRT_ALLOCATED_CLASS(XMLParser)

    static constexpr std::int32_t maxStackEntries = 2048;
    // The number of the last semantic action.
    static constexpr std::int32_t lastAction = 89;

    // A null builder stands for a new PlainBuilder.
    XMLParser(const _eHndl<ParseControl>& control, std::int32_t initialState,
              const _eHndl<XMLBuilder>& builder = nullptr);
    XMLParser(const XMLParser&) = default;

    ActionTableEntry action(std::int32_t terminal) const override;
    ActionTableEntry gotoAction(std::int32_t nonterminal) const override;
    // _xNoChoice for a rule outside 0..936.
    ReduceTableEntry reduceEntry(std::int32_t rule) const override;
    // _xNoChoice for a number outside 0..89, the stack unchanged.
    void semanticAction(std::int32_t actionNumber) override;
    TokenSetTable tokenSets() const override { return tokenSetTable(); }
    // '+' (43) for an OtherChar token of the character '+'.
    std::int32_t fallbackCode(const Terminal& token) const override;

    _eAnyBase* clone() const override { return new XMLParser(*this); }
    const std::type_info& typeId() const override { return typeid(XMLParser); }

    QZRT_CLASS_TYPE_INFO(xmlParserModuleRecord(), 0)
    QZRT_CHILD_DESCRIPTOR(XMLParser, Parser)

    _eHndl<XMLBuilder> builder;

private:
    // The value of right-hand-side symbol k (1 = first), not copied.
    StackValue* rhs(int k) const { return stack.peek(k - 1).value.get(); }
    // The left-hand side's value.
    _eHndl<StackValue>& lhs() { return stack.entryAt(0).value; }
    // $$ made unique, to be changed in place.
    StackValue* extend();
};

}  // namespace qzrt
