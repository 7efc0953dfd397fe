// The XML parser class: the engine bound to the generated tables.
#include "xml/XMLParser.hpp"

#include "cpp/Except.hpp"
#include "cpp/Module.hpp"
#include "tables_data.hpp"

namespace qzrt {

namespace {

_eModuleRecord xmlParserRecord;

}  // namespace

_eModuleRecord* xmlParserModuleRecord() {
    static const _eModuleRegistration registration(xmlParserRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"XMLParser")}),
                                                   _eInstantiationTable());
    return &xmlParserRecord;
}

XMLParser::XMLParser(const _eHndl<ParseControl>& control, std::int32_t initialState,
                     const _eHndl<XMLBuilder>& builder)
    : Parser(control, initialState, maxStackEntries),
      builder(builder ? builder : _eHndl<XMLBuilder>(new PlainBuilder())) {}

ActionTableEntry XMLParser::action(std::int32_t terminal) const { return actionEntry(state, terminal); }

ActionTableEntry XMLParser::gotoAction(std::int32_t nonterminal) const { return gotoEntry(state, nonterminal); }

ReduceTableEntry XMLParser::reduceEntry(std::int32_t rule) const {
    if (static_cast<std::uint32_t>(rule) >= static_cast<std::uint32_t>(ruleCount)) throw _xNoChoice(L"XMLParser", 1);
    return xmltables::reduceEntries[rule];
}

std::int32_t XMLParser::fallbackCode(const Terminal& token) const {
    return token.code == OtherChar && token.character() == '+' ? '+' : -1;
}

}  // namespace qzrt
