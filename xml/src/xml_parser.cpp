// The XML parser class: the engine bound to the generated tables.
#include "xml/XMLParser.hpp"

#include "cpp/Except.hpp"
#include "cpp/Module.hpp"
#include "tables_data.hpp"

namespace qzrt {

namespace {

_eModuleRecord xmlParserRecord;

// Terminal codes run from 0 to ControlChar.
constexpr int terminalCodes = ControlChar + 1;

// The action table spread out per state over every terminal code, as the
// index of the entry in the generated entries plus one (0: Error), built
// once from the row lookup.  It answers what the lookup answers.
struct DenseActions {
    std::uint16_t slot[XMLGrammarTables::stateCount][terminalCodes];

    DenseActions() {
        for (int s = 0; s < XMLGrammarTables::stateCount; ++s) {
            for (int c = 0; c < terminalCodes; ++c) slot[s][c] = 0;
            for (int i = xmltables::actionRowStarts[s]; i < xmltables::actionRowStarts[s + 1]; ++i) {
                const int code = xmltables::actionEntries[i].symbol;
                if (code >= 0 && code < terminalCodes) slot[s][code] = static_cast<std::uint16_t>(i + 1);
            }
        }
    }
};

static_assert(xmltables::actionEntryCount < 65535, "entry indices fit the dense table");

const DenseActions& denseActions() {
    static const DenseActions table;
    return table;
}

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

ActionTableEntry XMLParser::action(std::int32_t terminal) const {
    if (state < 0 || state >= stateCount || terminal < 0 || terminal >= terminalCodes) return ActionTableEntry();
    const std::uint16_t slot = denseActions().slot[state][terminal];
    return slot == 0 ? ActionTableEntry() : xmltables::actionEntries[slot - 1];
}

ActionTableEntry XMLParser::gotoAction(std::int32_t nonterminal) const { return gotoEntry(state, nonterminal); }

ReduceTableEntry XMLParser::reduceEntry(std::int32_t rule) const {
    if (static_cast<std::uint32_t>(rule) >= static_cast<std::uint32_t>(ruleCount)) throw _xNoChoice(L"XMLParser", 1);
    return xmltables::reduceEntries[rule];
}

std::int32_t XMLParser::fallbackCode(const Terminal& token) const {
    return token.code == OtherChar && token.character() == '+' ? '+' : -1;
}

}  // namespace qzrt
