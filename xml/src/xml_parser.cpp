// The XML parser class: the engine bound to the generated tables, the
// entries it steps by, and the shortcuts for tokens that are alike.
#include "xml/XMLParser.hpp"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cpp/Except.hpp"
#include "cpp/Module.hpp"
#include "parser_steps.hpp"
#include "tables_data.hpp"
#include "xml/TextHash.hpp"
#include "xml/XMLLex.hpp"

namespace qzrt {

namespace {

_eModuleRecord xmlParserRecord;

// An entry without its symbol in 16 bits: the action above, the value (a
// state or a rule, below 8192) below.
constexpr std::uint16_t pack(ActionName::_eEnum action, std::int32_t value) {
    return static_cast<std::uint16_t>((static_cast<unsigned>(action) << 13) | static_cast<unsigned>(value));
}

constexpr ActionTableEntry unpack(std::int32_t symbol, std::uint16_t packed) {
    return ActionTableEntry(symbol, static_cast<ActionName::_eEnum>(packed >> 13), packed & 0x1FFF);
}

static_assert(XMLGrammarTables::stateCount < 8192 && XMLGrammarTables::ruleCount < 8192, "values fit 13 bits");

// The goto entry of the generated table, for states and nonterminals in range.
ActionTableEntry gotoAt(std::int32_t state, std::int32_t nonterminal) {
    return XMLGrammarTables::gotoEntry(state, nonterminal);
}

bool inRange(std::int32_t value, std::int32_t count) {
    return static_cast<std::uint32_t>(value) < static_cast<std::uint32_t>(count);
}

}  // namespace

// The entries the engine steps by, built once from the generated tables.  A
// step entry is the table's entry, except that a Shift Reduce by a rule of
// one symbol whose action keeps that value is followed through the goto
// entry of the rule's left-hand side in the same state (where the reduction
// leaves the parser): to the Shift it ends in, or to the next such Shift
// Reduce.  Nothing but the reduction location tells the two ways apart.
//
// Kept small, as they are read for every token: equal rows are held once,
// and the action rows have a column per class of terminal codes that every
// state treats the same.
struct XMLParser::DenseTables {
    std::uint8_t codeClass[terminalCodes];
    std::int32_t classCount = 0;
    std::uint32_t actionRow[stateCount];  // first cell of the state's row
    std::vector<std::uint16_t> actionCells;
    std::uint32_t gotoRow[stateCount];
    std::vector<std::uint16_t> gotoCells;

    ActionTableEntry stepAction(std::int32_t state, std::int32_t code) const {
        return unpack(code, actionCells[actionRow[state] + codeClass[code]]);
    }
    ActionTableEntry stepGoto(std::int32_t state, std::int32_t nonterminal) const {
        return unpack(nonterminal, gotoCells[gotoRow[state] + static_cast<std::uint32_t>(nonterminal)]);
    }

    DenseTables() {
        // The step entries by code, state after state; a code's column is
        // its entries in every state.
        std::vector<std::uint16_t> byCode(static_cast<std::size_t>(terminalCodes) * stateCount);
        for (int s = 0; s < stateCount; ++s) {
            ActionTableEntry row[terminalCodes];
            for (int i = xmltables::actionRowStarts[s]; i < xmltables::actionRowStarts[s + 1]; ++i) {
                const ActionTableEntry& e = xmltables::actionEntries[i];
                if (inRange(e.symbol, terminalCodes)) row[e.symbol] = e;
            }
            for (int c = 0; c < terminalCodes; ++c)
                byCode[static_cast<std::size_t>(c) * stateCount + s] = skipKeepingSteps(s, row[c]);
        }
        // Codes whose columns are equal share a class.
        std::vector<std::uint16_t> classes;  // the column of each class, one after the other
        std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> classesByHash;
        for (int c = 0; c < terminalCodes; ++c) {
            const std::vector<std::uint16_t> column(byCode.begin() + static_cast<std::ptrdiff_t>(c) * stateCount,
                                                    byCode.begin() + static_cast<std::ptrdiff_t>(c + 1) * stateCount);
            codeClass[c] = static_cast<std::uint8_t>(indexIn(classes, classesByHash, column) / stateCount);
        }
        classCount = static_cast<std::int32_t>(classes.size() / stateCount);
        std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> rowsByHash;
        std::vector<std::uint16_t> row(static_cast<std::size_t>(classCount));
        for (int s = 0; s < stateCount; ++s) {
            for (int k = 0; k < classCount; ++k) row[k] = classes[static_cast<std::size_t>(k) * stateCount + s];
            actionRow[s] = indexIn(actionCells, rowsByHash, row);
        }
        rowsByHash.clear();
        row.assign(nonterminalCount, 0);
        for (int s = 0; s < stateCount; ++s) {
            for (int i = xmltables::gotoRowStarts[s]; i < xmltables::gotoRowStarts[s + 1]; ++i) {
                const ActionTableEntry& e = xmltables::gotoEntries[i];
                if (inRange(e.symbol, nonterminalCount)) row[e.symbol] = skipKeepingSteps(s, e);
            }
            gotoRow[s] = indexIn(gotoCells, rowsByHash, row);
            for (int i = xmltables::gotoRowStarts[s]; i < xmltables::gotoRowStarts[s + 1]; ++i)
                if (inRange(xmltables::gotoEntries[i].symbol, nonterminalCount)) row[xmltables::gotoEntries[i].symbol] = 0;
        }
    }

    // Where a run equal to `run` starts in `cells`, which holds runs of its
    // length one after the other (found by `byHash`); appended when new.
    static std::uint32_t indexIn(std::vector<std::uint16_t>& cells,
                                 std::unordered_map<std::uint64_t, std::vector<std::uint32_t>>& byHash,
                                 const std::vector<std::uint16_t>& run) {
        std::uint64_t hash = 14695981039346656037ull;
        for (const std::uint16_t v : run) hash = (hash ^ v) * 1099511628211ull;
        std::vector<std::uint32_t>& candidates = byHash[hash];
        for (const std::uint32_t at : candidates)
            if (std::equal(run.begin(), run.end(), cells.begin() + static_cast<std::ptrdiff_t>(at))) return at;
        const auto at = static_cast<std::uint32_t>(cells.size());
        cells.insert(cells.end(), run.begin(), run.end());
        candidates.push_back(at);
        return at;
    }

    static std::uint16_t skipKeepingSteps(std::int32_t state, ActionTableEntry e) {
        // A chain of such rules is as long as the grammar's rules of one
        // symbol; the bound only guards against a cycle.
        for (int steps = 0; steps < 64 && e.action == ActionName::sh_red; ++steps) {
            const ReduceTableEntry& r = xmltables::reduceEntries[e.value];
            if (r.rhsLength != 1 || XMLParser::effectOf(r.actionNumber) != XMLParser::ActionEffect::keepsFirst) break;
            const ActionTableEntry g = gotoAt(state, r.lhs);
            if (g.action == ActionName::shift) return pack(ActionName::shift, g.value);
            if (g.action != ActionName::sh_red) break;
            e = g;
        }
        return pack(e.action, e.value);
    }
};

const XMLParser::DenseTables& XMLParser::denseTables() {
    static const DenseTables tables;
    return tables;
}

struct XMLParser::AlikeRows {
    // The rows, terminalCodes verdicts each, by (entry state, top state).
    std::unordered_map<std::uint32_t, std::unique_ptr<std::uint8_t[]>> rows;
    // The rows found last, by a hash of their configuration.
    struct Recent {
        std::uint32_t key = ~0u;
        std::uint8_t* row = nullptr;
    };
    Recent recent[64];
};

struct XMLParser::NameTable {
    std::unordered_set<_eSeq<wchar_t>, TextHash, TextEqual> held;
};

_eSeq<wchar_t> XMLParser::sharedName(const _eSeq<wchar_t>& name) {
    if (name.size() > heldNameLimit) return name;
    return *names->held.insert(name).first;
}

_eModuleRecord* xmlParserModuleRecord() {
    static const _eModuleRegistration registration(xmlParserRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"XMLParser")}),
                                                   _eInstantiationTable());
    return &xmlParserRecord;
}

XMLParser::XMLParser(const _eHndl<ParseControl>& control, std::int32_t initialState,
                     const _eHndl<XMLBuilder>& builder, Stepping stepping)
    : Parser(control, initialState, maxStackEntries),
      builder(builder ? builder : _eHndl<XMLBuilder>(new PlainBuilder())),
      stepping(stepping),
      dense(&denseTables()),
      facts(&actionFacts()),
      alikeRows(std::make_shared<AlikeRows>()),
      names(std::make_shared<NameTable>()) {}

void XMLParser::parseToken(const _eHndl<Terminal>& token) { stepToken(*this, token); }

ActionTableEntry XMLParser::action(std::int32_t terminal) const { return actionEntry(state, terminal); }

ActionTableEntry XMLParser::gotoAction(std::int32_t nonterminal) const { return gotoEntry(state, nonterminal); }

// Inlined into the engine's steps, which this file instantiates.
[[gnu::always_inline]] inline ActionTableEntry XMLParser::stepAction(std::int32_t terminal) const {
    if (stepping == Stepping::everyEntry) return action(terminal);
    if (!inRange(state, stateCount) || !inRange(terminal, terminalCodes)) return ActionTableEntry();
    return dense->stepAction(state, terminal);
}

[[gnu::always_inline]] inline ActionTableEntry XMLParser::stepGoto(std::int32_t nonterminal) const {
    if (stepping == Stepping::everyEntry || !inRange(state, stateCount) || !inRange(nonterminal, nonterminalCount))
        return gotoAction(nonterminal);
    return dense->stepGoto(state, nonterminal);
}

// The answers of effectOf and readsLocation for every action, made once.
struct XMLParser::ActionFacts {
    bool keepsFirst[lastAction + 1];
    bool readsLocation[lastAction + 1];
    ActionFacts() {
        for (std::int32_t n = 0; n <= lastAction; ++n) {
            keepsFirst[n] = effectOf(n) == ActionEffect::keepsFirst;
            readsLocation[n] = XMLParser::readsLocation(n);
        }
    }
};

const XMLParser::ActionFacts& XMLParser::actionFacts() {
    static const ActionFacts facts;
    return facts;
}

[[gnu::always_inline]] inline bool XMLParser::actionReadsLocation(std::int32_t n) const {
    return stepping == Stepping::everyEntry || !inRange(n, lastAction + 1) || facts->readsLocation[n];
}

[[gnu::always_inline]] inline bool XMLParser::actionKeepsFirst(std::int32_t n) const {
    return stepping != Stepping::everyEntry && inRange(n, lastAction + 1) && facts->keepsFirst[n];
}

[[gnu::always_inline]] inline ReduceTableEntry XMLParser::reduceEntry(std::int32_t rule) const {
    if (static_cast<std::uint32_t>(rule) >= static_cast<std::uint32_t>(ruleCount)) throw _xNoChoice(L"XMLParser", 1);
    return xmltables::reduceEntries[rule];
}

[[gnu::always_inline]] inline std::int32_t XMLParser::fallbackCode(const Terminal& token) const {
    return token.code == OtherChar && token.character() == '+' ? '+' : -1;
}

// ---- tokens that are alike ---------------------------------------------------------------

// The engine's steps for one real token, followed on the states alone from
// a stack whose top entry (shifted in `entryState`, its value V) is all that
// is known and must not be popped from under: the token is alike when the
// steps consume it, pop nothing below that entry, push nothing that stays,
// and leave the top entry's state, V and `topState` as they were, the only
// change being at most one action that appends the token's character to V.
// The last reduction must have started at V, so that the reduction location
// afterwards is V's location.
XMLParser::Alike XMLParser::classify(std::int32_t entryState, std::int32_t topState, std::int32_t code) {
    enum Value : std::uint8_t { original, token, other };
    struct Entry {
        std::int32_t state;
        Value value;
    };
    const DenseTables& tables = denseTables();
    constexpr int room = 8;
    Entry stack[room] = {{entryState, original}};
    int depth = 1;
    std::int32_t state = topState;
    Alike result = keepsAll;
    Value lastStart = other;
    bool consumed = false;
    for (int steps = 0; steps < 32 && !consumed; ++steps) {
        const ActionTableEntry e = tables.stepAction(state, code);
        if (e.action == ActionName::shift) return notAlike;  // the token would stay on the stack
        if (e.action != ActionName::reduce && e.action != ActionName::sh_red) return notAlike;
        if (e.action == ActionName::sh_red) {
            if (depth == room) return notAlike;
            stack[depth++] = {state, token};
            consumed = true;
        }
        ActionName::_eEnum a = e.action;
        std::int32_t rule = e.value;
        for (int reductions = 0; a == ActionName::reduce || a == ActionName::sh_red; ++reductions) {
            if (reductions == 32) return notAlike;
            const ReduceTableEntry& r = xmltables::reduceEntries[rule];
            if (r.rhsLength <= 0 || r.rhsLength > depth) return notAlike;
            const Entry first = stack[depth - r.rhsLength];
            Value made = first.value;
            switch (effectOf(r.actionNumber)) {
                case ActionEffect::keepsFirst:
                    break;
                case ActionEffect::passesSecond:
                    if (r.rhsLength < 2) return notAlike;
                    made = stack[depth - r.rhsLength + 1].value;
                    break;
                case ActionEffect::appendsName:
                case ActionEffect::appendsValue:
                case ActionEffect::appendsText: {
                    if (r.rhsLength != 2 || first.value != original || stack[depth - 1].value != token ||
                        result != keepsAll)
                        return notAlike;
                    const ActionEffect effect = effectOf(r.actionNumber);
                    result = effect == ActionEffect::appendsName    ? addsToName
                             : effect == ActionEffect::appendsValue ? addsToValue
                                                                    : addsToText;
                    made = original;
                    break;
                }
                case ActionEffect::builds:
                    return notAlike;
            }
            depth -= r.rhsLength;
            stack[depth++] = {first.state, made};
            state = first.state;
            lastStart = first.value;
            const ActionTableEntry g = tables.stepGoto(state, r.lhs);
            if (g.action == ActionName::shift) {
                state = g.value;
                a = ActionName::error;
            } else if (g.action == ActionName::sh_red) {
                rule = g.value;
            } else {
                return notAlike;
            }
        }
    }
    if (!consumed || depth != 1 || stack[0].state != entryState || stack[0].value != original || state != topState ||
        lastStart != original)
        return notAlike;
    return result;
}

std::uint8_t* XMLParser::alikeRow() {
    const auto entryState = static_cast<std::uint32_t>(stack.peek(-1).state);
    const std::uint32_t key = (entryState << 16) | (static_cast<std::uint32_t>(state) & 0xFFFFu);
    AlikeRows& all = *alikeRows;
    AlikeRows::Recent& recent = all.recent[(entryState * 37u + static_cast<std::uint32_t>(state)) & 63u];
    if (recent.key == key) return recent.row;
    std::unique_ptr<std::uint8_t[]>& row = all.rows[key];
    if (!row) {
        row.reset(new std::uint8_t[terminalCodes]);
        for (int c = 0; c < terminalCodes; ++c) row[c] = notKnown;
    }
    recent.key = key;
    recent.row = row.get();
    return row.get();
}

std::uint8_t XMLParser::alike(std::uint8_t* row, std::int32_t code) const {
    std::uint8_t& verdict = row[code];
    if (verdict == notKnown) verdict = classify(stack.peek(-1).state, state, code);
    return verdict;
}

[[gnu::always_inline]] inline bool XMLParser::takeAlike(const Terminal& token) {
    return !runStopped && stepping == Stepping::shortcuts && takeAlikeToken(token);
}

bool XMLParser::takeAlikeToken(const Terminal& token) {
    if (stack.isEmpty() || stack.depth() >= maxEntries ||
        !inRange(state, stateCount) || !inRange(token.code, terminalCodes) ||
        !inRange(stack.peek(-1).state, stateCount))
        return false;
    const std::uint8_t verdict = alike(alikeRow(), token.code);
    if (verdict < keepsAll) return false;
    if (verdict != keepsAll) {
        const wchar_t c = static_cast<wchar_t>(token.character());
        appendAlike(static_cast<Alike>(verdict), &c, 1);
    }
    return true;
}

void XMLParser::takeRun(XMLLex& lexer) {
    if (stepping != Stepping::shortcuts || recovering || tokenSetStack.size() != 0 || stack.isEmpty() ||
        stack.depth() >= maxEntries || !inRange(state, stateCount) || !inRange(stack.peek(-1).state, stateCount))
        return;
    std::uint8_t* const row = alikeRow();
    const std::int32_t entryState = stack.peek(-1).state;
    wchar_t pending[256];
    int held = 0;
    Alike how = keepsAll;
    const auto flush = [&] {
        if (held > 0) appendAlike(how, pending, held);
        held = 0;
    };
    const int taken = lexer.takeWhile([&](int c) {
        const int code = c < 256 ? XMLLex::latinTokenCode(c) : XMLLex::tokenCode(c);
        std::uint8_t& known = row[code];
        if (known == notKnown) known = classify(entryState, state, code);
        const auto verdict = static_cast<Alike>(known);
        if (verdict < keepsAll) return false;
        if (verdict != how) {
            flush();
            how = verdict;
        }
        if (how != keepsAll) {
            pending[held++] = static_cast<wchar_t>(c);
            if (held == static_cast<int>(sizeof pending / sizeof pending[0])) flush();
        }
        return true;
    });
    flush();
    // The token and reduction locations are set by the next token before
    // anything reads them.
    tokenCount += static_cast<std::uint64_t>(taken);
}

_eHndl<Terminal> XMLParser::parseInput(XMLLex& lexer) {
    _eLockGuard guard(this);
    _eHndl<Terminal> last;
    while (!finished) {
        takeRun(lexer);
        last = lexer.nextToken();
        runStopped = stepping == Stepping::shortcuts;
        parseToken(last);
        runStopped = false;
        if (last->code == EndOfInput) break;
    }
    return last;
}

}  // namespace qzrt
