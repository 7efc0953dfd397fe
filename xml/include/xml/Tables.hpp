// Parse tables of the table-driven LR parser and the XML grammar's tables.
//
// An action or goto table is a sequence of rows, one per parser state; a row
// is a sequence of ActionTableEntry records sorted strictly ascending by
// symbol (a terminal code in the action table, a nonterminal number in the
// goto table).  A symbol that a row does not hold means Error.  The reduce
// table holds one ReduceTableEntry per grammar rule.
//
// The XML grammar's tables are generated (tools/gen_xml_tables.py) into
// constant arrays; the static operations of XMLGrammarTables build the runtime
// sequences from them once, on first use, and share them until exit.
#pragma once

#include <cstdint>
#include <type_traits>

#include "cpp/Btree_2"
#include "cpp/EnumDecls.hpp"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

// One entry of an action or goto row: for Shift `value` is the target state,
// for Reduce and Shift Reduce the rule number; otherwise it is 0.
struct ActionTableEntry {
    std::int32_t symbol;
    ActionName::_eEnum action;
    std::int32_t value;

    constexpr ActionTableEntry() noexcept : symbol(0), action(ActionName::error), value(0) {}
    constexpr ActionTableEntry(std::int32_t s, ActionName::_eEnum a, std::int32_t v) noexcept
        : symbol(s), action(a), value(v) {}

    friend bool operator==(const ActionTableEntry& a, const ActionTableEntry& b) noexcept {
        return a.symbol == b.symbol && a.action == b.action && a.value == b.value;
    }
    friend bool operator!=(const ActionTableEntry& a, const ActionTableEntry& b) noexcept { return !(a == b); }
    // The order is that of `symbol` alone.
    friend bool operator<(const ActionTableEntry& a, const ActionTableEntry& b) noexcept {
        return a.symbol < b.symbol;
    }
    // _eRankLess, _eRankSame or _eRankGreater by `symbol`.
    static int compare(const ActionTableEntry& a, const ActionTableEntry& b) noexcept {
        return a.symbol < b.symbol ? _eRankLess : a.symbol == b.symbol ? _eRankSame : _eRankGreater;
    }

    static _eTypeInfoHndl staticTypeInfo();
};

// One grammar rule: its left-hand nonterminal, the number of symbols on its
// right-hand side and its semantic action number.
struct ReduceTableEntry {
    std::int32_t lhs;
    std::int32_t rhsLength;
    std::int32_t actionNumber;

    constexpr ReduceTableEntry() noexcept : lhs(0), rhsLength(0), actionNumber(0) {}
    constexpr ReduceTableEntry(std::int32_t l, std::int32_t n, std::int32_t a) noexcept
        : lhs(l), rhsLength(n), actionNumber(a) {}

    friend bool operator==(const ReduceTableEntry& a, const ReduceTableEntry& b) noexcept {
        return a.lhs == b.lhs && a.rhsLength == b.rhsLength && a.actionNumber == b.actionNumber;
    }
    friend bool operator!=(const ReduceTableEntry& a, const ReduceTableEntry& b) noexcept { return !(a == b); }
    // The order is that of `lhs` alone.
    friend bool operator<(const ReduceTableEntry& a, const ReduceTableEntry& b) noexcept { return a.lhs < b.lhs; }
    static int compare(const ReduceTableEntry& a, const ReduceTableEntry& b) noexcept {
        return a.lhs < b.lhs ? _eRankLess : a.lhs == b.lhs ? _eRankSame : _eRankGreater;
    }

    static _eTypeInfoHndl staticTypeInfo();
};

static_assert(std::is_trivially_copyable_v<ActionTableEntry> && sizeof(ActionTableEntry) == 12);
static_assert(std::is_trivially_copyable_v<ReduceTableEntry> && sizeof(ReduceTableEntry) == 12);

template <>
struct _eElementTraits<ActionTableEntry> : _ePlainElementTraits<ActionTableEntry> {};
template <>
struct _eElementTraits<ReduceTableEntry> : _ePlainElementTraits<ReduceTableEntry> {};

using ActionRow = _eSeq<ActionTableEntry>;
using ActionTable = _eSeq<ActionRow>;
using ReduceTable = _eSeq<ReduceTableEntry>;
using TokenSetTable = _eMap<int, _eSet<int>>;
using RuleListing = _eSeq<_eSeq<int>>;

// The node classes of the rows, instantiated once in instances.cpp.
QZRT_NODE_INSTANCES(extern, ActionTableEntry)
QZRT_NODE_INSTANCES(extern, ActionRow)
QZRT_NODE_INSTANCES(extern, ReduceTableEntry)

// The entry for `symbol` in row `state` of `table`, or (0, error, 0) when the
// row has none.  After testing the row's first entry the rest of the row is
// bisected; the rows must be sorted strictly ascending by symbol.  A state
// that is no row of the table gives (0, error, 0) as well.  Raises nothing
// and allocates nothing.
ActionTableEntry lookupRow(std::int32_t state, const ActionTable& table, std::int32_t symbol) noexcept;

// The display texts of the parser actions ("Error", "Shift", "Reduce",
// "Shift Reduce", "Halt", "Skip"), built on first use and kept.
_eMap<ActionName::_eEnum, _eSeq<wchar_t>> actionDisplayNames();

// The XML grammar's tables.  Each table operation returns a new counted
// reference to one shared table, built on its first call: a build that an
// exception cuts short stores nothing, and the next call builds again.  The
// tables are never changed afterwards.  XMLParser (xml/XMLParser.hpp)
// inherits them.
class XMLGrammarTables {
public:
    static constexpr int stateCount = 366;
    static constexpr int ruleCount = 972;
    static constexpr int nonterminalCount = 150;

    // The reduce table: entry k describes rule k.
    static ReduceTable reduceTable();
    // Entry `rule` of the reduce table; _xNoChoice for a rule outside 0..971.
    static ReduceTableEntry reduceTableEntry(int rule);
    // The token-set table of error recovery; always empty for XML.
    static TokenSetTable tokenSetTable();

    // The action and goto tables: 366 rows, row i for state i.
    static ActionTable actionTable();
    static ActionTable gotoTable();
    // Their blocks of rows: states 0-99, 100-199, 200-299 and 300-365.
    static ActionTable actionRows0();
    static ActionTable actionRows1();
    static ActionTable actionRows2();
    static ActionTable actionRows3();
    static ActionTable gotoRows0();
    static ActionTable gotoRows1();
    static ActionTable gotoRows2();
    static ActionTable gotoRows3();

    // The entry of `state` for a terminal, resp. a nonterminal, answered from
    // the generated constants; always equal to lookupRow on actionTable(),
    // resp. gotoTable().  A state outside 0..363 gives (0, error, 0).
    static ActionTableEntry actionEntry(std::int32_t state, std::int32_t terminal) noexcept;
    static ActionTableEntry gotoEntry(std::int32_t state, std::int32_t nonterminal) noexcept;

    // Entry i of ruleListingA is the right-hand side of rule i; entry s of
    // ruleListingB the symbols before the dot of the longest kernel item of
    // state s.  A terminal is its code, nonterminal k is -k.
    static RuleListing ruleListingA();
    static RuleListing ruleListingB();
};

}  // namespace qzrt
