// The parse-table records, the row lookup and the builders of the XML
// grammar's tables from the generated constants.
#include "xml/Tables.hpp"

#include "tables_data.hpp"

namespace qzrt {

// Builds the parser's action, goto, reduce and rule-listing tables from constant arrays, and finds
// the entry for a state and a symbol. There are two ways to an entry: actionEntry and gotoEntry
// search the constant arrays directly, while lookupRow searches a table already built. Both end in
// searchRow, so they treat missing symbols alike. A built table is made of rows, gathered into
// blocks of up to 100 states and joined in state order, so that a row's position is its state
// number. Each table sits in a function's static, which builtOnce fills on the first call.
_eTypeInfoHndl ActionTableEntry::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(parserModuleRecord(), 1); });
}

_eTypeInfoHndl ReduceTableEntry::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(parserModuleRecord(), 2); });
}

namespace {

// The row lookup over `count` entries sorted by symbol: the first entry is
// tested alone, the rest is bisected between an index known to be below the
// symbol (`lo`, never probed again) and one known to be past it (`hi`).
template <class At>
ActionTableEntry searchRow(std::int32_t count, std::int32_t symbol, At at) noexcept {
    // An empty row has to leave here: at(0) would read past it, and with hi = 0 the loop's end
    // condition hi == lo + 1 would not hold at the start.
    if (count == 0) return ActionTableEntry();
    const ActionTableEntry first = at(0);
    if (first.symbol == symbol) return first;
    std::int32_t lo = 0;
    std::int32_t hi = count;
    // With symbols 2, 4, 6, 8, 10 and a search for 7, lo and hi start at 0 and 5. The probe at 2
    // finds 6 and sets lo = 2, the probe at 3 finds 8 and sets hi = 3, and the neighbours 2 and 3
    // end the search. A row of one entry skips the loop.
    while (hi != lo + 1) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const ActionTableEntry probe = at(mid);
        if (probe.symbol < symbol)
            lo = mid;
        else if (probe.symbol > symbol)
            hi = mid;
        else
            return probe;
    }
    // A symbol without an entry gives a default-constructed entry, the same answer as an empty row
    // or a state out of range.
    return ActionTableEntry();
}

// The starts array has one element more than there are states, so starts[state + 1] is valid for
// the last state too. The range test must come before either read of it.
ActionTableEntry searchArrays(const ActionTableEntry* entries, const std::int32_t* starts, std::int32_t state,
                              std::int32_t symbol) noexcept {
    if (state < 0 || state >= xmltables::stateCount) return ActionTableEntry();
    const ActionTableEntry* row = entries + starts[state];
    return searchRow(starts[state + 1] - starts[state], symbol, [row](std::int32_t i) { return row[i]; });
}

// A row of the generated entries: one entry as a one-entry row, none as the
// shared empty row, more appended to the shared empty row sixteen at a time,
// then by eight, by four, by three, and one at a time in place.
ActionRow buildRow(const ActionTableEntry* e, std::int32_t n) {
    // A row of 31 entries takes one step of each size: 16, 8, 4 and 3. A row of 23 goes 16, 4, 3,
    // and a row of 2 is appended singly. After each step the rest is smaller than that step, which
    // is why one test instead of a loop is enough below sixteen.
    if (n == 1) return ActionRow::single(e[0]);
    ActionRow row = ActionRow::empty();
    std::int32_t i = 0;
    for (; n - i >= 16; i += 16)
        row = ActionRow::append16(row, e[i], e[i + 1], e[i + 2], e[i + 3], e[i + 4], e[i + 5], e[i + 6], e[i + 7],
                                  e[i + 8], e[i + 9], e[i + 10], e[i + 11], e[i + 12], e[i + 13], e[i + 14],
                                  e[i + 15]);
    if (n - i >= 8) {
        row = ActionRow::append8(row, e[i], e[i + 1], e[i + 2], e[i + 3], e[i + 4], e[i + 5], e[i + 6], e[i + 7]);
        i += 8;
    }
    if (n - i >= 4) {
        row = ActionRow::append4(row, e[i], e[i + 1], e[i + 2], e[i + 3]);
        i += 4;
    }
    if (n - i == 3) {
        row = ActionRow::append3(row, e[i], e[i + 1], e[i + 2]);
        i += 3;
    }
    for (; i < n; ++i) row.append(e[i]);
    return row;
}

// The rows of states first..first+count-1, collected sixteen at a time and
// the last four together (any other rest one at a time).
ActionTable buildBlock(const ActionTableEntry* entries, const std::int32_t* starts, int first, int count) {
    // The array bounds a block to 100 states; a larger count would write past it.
    ActionRow rows[100];
    for (int k = 0; k < count; ++k) {
        const int s = first + k;
        rows[k] = buildRow(entries + starts[s], starts[s + 1] - starts[s]);
    }
    ActionTable table = ActionTable::empty();
    int k = 0;
    for (; count - k >= 16; k += 16)
        table = ActionTable::append16(table, rows[k], rows[k + 1], rows[k + 2], rows[k + 3], rows[k + 4], rows[k + 5],
                                      rows[k + 6], rows[k + 7], rows[k + 8], rows[k + 9], rows[k + 10],
                                      rows[k + 11], rows[k + 12], rows[k + 13], rows[k + 14], rows[k + 15]);
    // A block of 100 is six groups of sixteen and these four. The last block has 366 - 300 = 66
    // states, which is four groups of sixteen and two rows appended singly.
    if (count - k == 4) {
        table = ActionTable::append4(table, rows[k], rows[k + 1], rows[k + 2], rows[k + 3]);
        k += 4;
    }
    for (; k < count; ++k) table.append(rows[k]);
    return table;
}

// A table held in a static from its first use until exit, built by `build`
// while its flag is clear; the flag is set only once the table is stored.
template <class T, class Build>
T builtOnce(T& held, bool& built, Build build) {
    // The build runs into a local first, so a build that throws leaves the flag clear and the next
    // call starts again.
    if (!built) {
        T fresh = build();
        held = fresh;
        built = true;
    }
    return held;
}

// Each pair of First and Count is its own instantiation with its own two statics, so the blocks do
// not share storage.
template <int First, int Count>
ActionTable actionBlock() {
    static ActionTable held = ActionTable::empty();
    static bool built = false;
    return builtOnce(held, built, [] {
        return buildBlock(xmltables::actionEntries, xmltables::actionRowStarts, First, Count);
    });
}

template <int First, int Count>
ActionTable gotoBlock() {
    static ActionTable held = ActionTable::empty();
    static bool built = false;
    return builtOnce(held, built, [] {
        return buildBlock(xmltables::gotoEntries, xmltables::gotoRowStarts, First, Count);
    });
}

// The four blocks joined in state order.
ActionTable joinBlocks(const ActionTable& b0, const ActionTable& b1, const ActionTable& b2, const ActionTable& b3) {
    // The order of the joins fixes the state numbers: row 50 of b2 becomes row 100 + 100 + 50 =
    // 250. This holds as long as the first two blocks have exactly 100 rows each.
    const ActionTable first = b0.concat(b1);
    const ActionTable second = first.concat(b2);
    return second.concat(b3);
}

RuleListing buildListing(const std::int32_t* symbols, const std::int32_t* starts, int count) {
    RuleListing listing = RuleListing::empty();
    for (int i = 0; i < count; ++i) {
        // The length is the distance between two neighbouring starts. An entry without symbols is
        // still appended, so entry i of the listing stays at index i.
        const _eSeq<int> entry(starts[i + 1] - starts[i], symbols + starts[i]);
        listing.append(entry);
    }
    return listing;
}

}  // namespace

ActionTableEntry lookupRow(std::int32_t state, const ActionTable& table, std::int32_t symbol) noexcept {
    if (state < 0 || state >= table.size()) return ActionTableEntry();
    // The row is used through a plain pointer without taking a reference; the caller's table keeps
    // it alive during the search, and the entry is returned by value.
    const _eBaseNode<ActionTableEntry>* row =
        static_cast<const _eBaseNode<ActionTableEntry>*>(_eStoredAt(table.rootNode(), state).ref);
    return searchRow(row->count(), symbol, [row](std::int32_t i) { return _eStoredAt(row, i); });
}

_eMap<ActionName::_eEnum, _eSeq<wchar_t>> actionDisplayNames() {
    using Names = _eMap<ActionName::_eEnum, _eSeq<wchar_t>>;
    static Names held;
    static bool built = false;
    return builtOnce(held, built, [] {
        // The texts are picked by the enumerator's number, so their order has to follow the
        // enumeration: value 3 gets "Shift Reduce". A new enumerator needs a text at its own
        // position.
        static const wchar_t* const texts[ActionName::memberCount] = {L"Error", L"Shift",     L"Reduce",
                                                                      L"Shift Reduce", L"Halt", L"Skip"};
        Names names;
        for (int a = 0; a < ActionName::memberCount; ++a)
            names.put(static_cast<ActionName::_eEnum>(a), _eSeq<wchar_t>::fromCString(texts[a]));
        return names;
    });
}

ReduceTable XMLGrammarTables::reduceTable() {
    static ReduceTable held = ReduceTable::empty();
    static bool built = false;
    return builtOnce(held, built, [] { return ReduceTable(xmltables::ruleCount, xmltables::reduceEntries); });
}

// The rule number is handed to at() without a test here; the constants hold rules 0 to 971.
ReduceTableEntry XMLGrammarTables::reduceTableEntry(int rule) {
    const ReduceTable table = reduceTable();
    return table.at(rule);
}

TokenSetTable XMLGrammarTables::tokenSetTable() {
    static TokenSetTable held;
    static bool built = false;
    return builtOnce(held, built, [] { return TokenSetTable(); });
}

// The four ranges must meet without gap or overlap, since joinBlocks only puts them end to end.
ActionTable XMLGrammarTables::actionRows0() { return actionBlock<0, 100>(); }
ActionTable XMLGrammarTables::actionRows1() { return actionBlock<100, 100>(); }
ActionTable XMLGrammarTables::actionRows2() { return actionBlock<200, 100>(); }
ActionTable XMLGrammarTables::actionRows3() { return actionBlock<300, xmltables::stateCount - 300>(); }
ActionTable XMLGrammarTables::gotoRows0() { return gotoBlock<0, 100>(); }
ActionTable XMLGrammarTables::gotoRows1() { return gotoBlock<100, 100>(); }
ActionTable XMLGrammarTables::gotoRows2() { return gotoBlock<200, 100>(); }
ActionTable XMLGrammarTables::gotoRows3() { return gotoBlock<300, xmltables::stateCount - 300>(); }

ActionTable XMLGrammarTables::actionTable() {
    static ActionTable held = ActionTable::empty();
    static bool built = false;
    return builtOnce(held, built,
                     [] { return joinBlocks(actionRows0(), actionRows1(), actionRows2(), actionRows3()); });
}

ActionTable XMLGrammarTables::gotoTable() {
    static ActionTable held = ActionTable::empty();
    static bool built = false;
    return builtOnce(held, built, [] { return joinBlocks(gotoRows0(), gotoRows1(), gotoRows2(), gotoRows3()); });
}

// Works without building any table, as the arrays are constants.
ActionTableEntry XMLGrammarTables::actionEntry(std::int32_t state, std::int32_t terminal) noexcept {
    return searchArrays(xmltables::actionEntries, xmltables::actionRowStarts, state, terminal);
}

ActionTableEntry XMLGrammarTables::gotoEntry(std::int32_t state, std::int32_t nonterminal) noexcept {
    return searchArrays(xmltables::gotoEntries, xmltables::gotoRowStarts, state, nonterminal);
}

// Listing A has one entry for each of the 972 rules, while listing B has one for each of the 366
// states.
RuleListing XMLGrammarTables::ruleListingA() {
    static RuleListing held = RuleListing::empty();
    static bool built = false;
    return builtOnce(held, built, [] {
        return buildListing(xmltables::ruleListingASymbols, xmltables::ruleListingAStarts,
                            xmltables::ruleListingACount);
    });
}

RuleListing XMLGrammarTables::ruleListingB() {
    static RuleListing held = RuleListing::empty();
    static bool built = false;
    return builtOnce(held, built, [] {
        return buildListing(xmltables::ruleListingBSymbols, xmltables::ruleListingBStarts,
                            xmltables::ruleListingBCount);
    });
}

}  // namespace qzrt
