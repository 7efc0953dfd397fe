// The XML grammar's generated tables: the figures they must have, the rows
// written out for states 100-365, telling rows of the other states,
// and the row lookup over every state and symbol.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "xml/Tables.hpp"
#include "xml/XMLParser.hpp"

using namespace qzrt;

namespace {

// Pins the generated XML tables to known figures, to written-out rows and to a plain linear
// search. rowsOf() copies a table into vectors; actionRows() and gotoRows() do this once and serve
// the tests from then on, countRows() turns a range of states into totals to set against
// expected(), and scan() is the reference for lookupRow(). A shift entry's value is the next
// state; the value of a reduce or sh_red entry is a rule number that indexes the reduce table and
// listing A. The figures belong to one grammar, so a change there means new numbers here.
constexpr auto Err = ActionName::error;
constexpr auto Sh = ActionName::shift;
constexpr auto Red = ActionName::reduce;
constexpr auto SR = ActionName::sh_red;
constexpr auto Halt = ActionName::halt;
constexpr auto Skip = ActionName::skip;

using Row = std::vector<ActionTableEntry>;

Row rowOf(const ActionTable& table, int state) {
    Row out;
    const ActionRow row = table.at(state);
    for (int i = 0; i < row.size(); ++i) out.push_back(row.at(i));
    return out;
}

std::vector<Row> rowsOf(const ActionTable& table) {
    std::vector<Row> rows;
    for (int s = 0; s < table.size(); ++s) rows.push_back(rowOf(table, s));
    return rows;
}

// Filled on the first call and kept for the rest of the program, so the tests share one copy and
// the reference stays valid.
const std::vector<Row>& actionRows() {
    static const std::vector<Row> rows = rowsOf(XMLParser::actionTable());
    return rows;
}

const std::vector<Row>& gotoRows() {
    static const std::vector<Row> rows = rowsOf(XMLParser::gotoTable());
    return rows;
}

std::vector<ReduceTableEntry> reduceEntries() {
    std::vector<ReduceTableEntry> out;
    const ReduceTable table = XMLParser::reduceTable();
    for (int i = 0; i < table.size(); ++i) out.push_back(table.at(i));
    return out;
}

// Terminals stand as their codes and nonterminal n as -n, so {-21, 256} is nonterminal 21 followed
// by the end of input.
std::vector<std::vector<int>> listingOf(const RuleListing& listing) {
    std::vector<std::vector<int>> out;
    for (int i = 0; i < listing.size(); ++i) {
        const _eSeq<int> entry = listing.at(i);
        std::vector<int> symbols;
        for (int k = 0; k < entry.size(); ++k) symbols.push_back(entry.at(k));
        out.push_back(symbols);
    }
    return out;
}

struct Counts {
    int entries = 0;
    int shift = 0;
    int reduce = 0;
    int shRed = 0;
    int skip = 0;
    int halt = 0;
    int other = 0;
    int emptyRows = 0;
    std::size_t longest = 0;
    std::vector<int> longestStates;

    // longest and longestStates are left out: the action test passes no values for them, and the
    // goto test compares them separately.
    bool operator==(const Counts& o) const {
        return entries == o.entries && shift == o.shift && reduce == o.reduce && shRed == o.shRed &&
               skip == o.skip && halt == o.halt && other == o.other && emptyRows == o.emptyRows;
    }
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << "{entries " << c.entries << ", shift " << c.shift << ", reduce " << c.reduce << ", sh_red "
              << c.shRed << ", skip " << c.skip << ", halt " << c.halt << ", other " << c.other << ", empty rows "
              << c.emptyRows << "}";
}

// Counts the states from lo up to but not including hi, so neighbouring blocks such as 0, 100 and
// 100, 200 share no row.
Counts countRows(const std::vector<Row>& rows, int lo, int hi) {
    Counts c;
    for (int s = lo; s < hi; ++s) {
        const Row& row = rows[s];
        if (row.empty()) ++c.emptyRows;
        // A longer row restarts the list of states, and the next test then adds the row itself; an
        // equally long one is just added. Lengths 8, 9, 9 at states 219 to 221 would give longest
        // 9 and the states {220, 221}.
        if (row.size() > c.longest) {
            c.longest = row.size();
            c.longestStates.clear();
        }
        if (row.size() == c.longest) c.longestStates.push_back(s);
        for (const ActionTableEntry& e : row) {
            ++c.entries;
            switch (e.action) {
            case Sh: ++c.shift; break;
            case Red: ++c.reduce; break;
            case SR: ++c.shRed; break;
            case Skip: ++c.skip; break;
            case Halt: ++c.halt; break;
            // Error entries end up here; expected() leaves other at 0, so one such entry fails the
            // comparison.
            default: ++c.other; break;
            }
        }
    }
    return c;
}

Counts expected(int entries, int shift, int reduce, int shRed, int skip, int halt, int emptyRows) {
    Counts c;
    c.entries = entries;
    c.shift = shift;
    c.reduce = reduce;
    c.shRed = shRed;
    c.skip = skip;
    c.halt = halt;
    c.emptyRows = emptyRows;
    return c;
}

std::string describe(const Row& row) {
    std::ostringstream os;
    for (const ActionTableEntry& e : row) os << "(" << e.symbol << "," << e.action << "," << e.value << ") ";
    return os.str();
}

// Every symbol of a row strictly above the one before it.
bool strictlyAscending(const Row& row) {
    // Starts at 1, so empty and one-entry rows pass; >= also refuses a symbol listed twice.
    for (std::size_t i = 1; i < row.size(); ++i)
        if (row[i - 1].symbol >= row[i].symbol) return false;
    return true;
}

// The linear reference for a lookup.
ActionTableEntry scan(const Row& row, int symbol) {
    for (const ActionTableEntry& e : row)
        if (e.symbol == symbol) return e;
    // A miss returns the default entry (0, Err, 0), which is also what lookupRow() answers for a
    // missing symbol, so hits and misses can be compared alike.
    return ActionTableEntry();
}

const int kEndOfInput = 256;

// ---- the action table -------------------------------------------------------

TEST(XmlActionTable, FiguresOfTheWholeTableAndOfEachBlock) {
    const std::vector<Row>& rows = actionRows();
    ASSERT_EQ(rows.size(), 366u);
    // The four blocks add up to the first line, for example 3329 + 1231 + 1950 + 858 = 7368
    // entries, so a wrong figure also points to the block that moved. After a change of the
    // grammar, the total and the blocks must be updated together.
    struct Case {
        int lo, hi;
        Counts want;
    } cases[] = {
        {0, 366, expected(7368, 237, 1122, 5447, 562, 0, 0)},
        {0, 100, expected(3329, 60, 500, 2578, 191, 0, 0)},
        {100, 200, expected(1231, 78, 20, 780, 353, 0, 0)},
        {200, 300, expected(1950, 60, 398, 1479, 13, 0, 0)},
        {300, 366, expected(858, 39, 204, 610, 5, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(countRows(rows, c.lo, c.hi), c.want) << "states " << c.lo << "-" << c.hi - 1;

    int oneEntryRows = 0;
    std::size_t longest = 0;
    for (const Row& row : rows) {
        EXPECT_TRUE(strictlyAscending(row)) << describe(row);
        oneEntryRows += row.size() == 1;
        longest = std::max(longest, row.size());
    }
    EXPECT_EQ(oneEntryRows, 173);
    EXPECT_EQ(longest, 93u);
}

TEST(XmlActionTable, ValuesSymbolsAndRules) {
    const std::vector<Row>& rows = actionRows();
    const std::vector<std::vector<int>> rhs = listingOf(XMLParser::ruleListingA());
    int minShift = 1 << 30, maxShift = -1, minRule = 1 << 30, maxRule = -1, endsInTerminal = 0;
    std::set<int> endStates, plusStates;
    for (int s = 0; s < 366; ++s) {
        for (const ActionTableEntry& e : rows[s]) {
            // 257 is the ErrorToken code, so no action row reacts to the error token.
            EXPECT_NE(e.symbol, 257) << "state " << s;
            EXPECT_NE(e.symbol, 265) << "state " << s;
            if (e.action == Sh) {
                minShift = std::min(minShift, e.value);
                maxShift = std::max(maxShift, e.value);
            } else if (e.action == Red || e.action == SR) {
                minRule = std::min(minRule, e.value);
                maxRule = std::max(maxRule, e.value);
                // Counts entries whose symbol is the last one of the rule they finish. A rule ends
                // in one symbol while state 6 names rule 702 for 92 symbols, so the count stays
                // far below the 5447 sh_red entries. The empty() test must come before back(),
                // which needs an element.
                if (e.action == SR && !rhs[e.value].empty() && rhs[e.value].back() == e.symbol) ++endsInTerminal;
            } else {
                // Whatever is neither a shift nor one of the two reductions must be a skip with
                // value 0; a halt or error entry fails here.
                EXPECT_EQ(e.action, Skip) << "state " << s;
                EXPECT_EQ(e.value, 0) << "state " << s;
            }
            if (e.symbol == kEndOfInput) endStates.insert(s);
            // 43 is '+'. It occurs in seven states: 181 and 182 skip it, the other five take it
            // and reduce by rule 818.
            if (e.symbol == 43) {
                plusStates.insert(s);
                if (s == 181 || s == 182)
                    EXPECT_EQ(e.action, Skip) << "state " << s;
                else
                    EXPECT_EQ(e, ActionTableEntry(43, SR, 818)) << "state " << s;
            }
        }
    }
    EXPECT_EQ(minShift, 10);
    EXPECT_EQ(maxShift, 363);
    EXPECT_EQ(minRule, 594);
    EXPECT_EQ(maxRule, 944);
    EXPECT_EQ(endsInTerminal, 238);
    EXPECT_EQ(endStates, (std::set<int>{1, 3, 4, 5, 12, 24, 27}));
    EXPECT_EQ(plusStates, (std::set<int>{181, 182, 229, 230, 258, 259, 260}));
}

// The rows of states 100-365 as written out by hand, one entry per line.
std::map<int, Row> fixtureRows() {
    std::map<int, Row> rows;
    std::ifstream in(QZ_XML_TABLES_FIXTURE);
    EXPECT_TRUE(in) << "cannot read " << QZ_XML_TABLES_FIXTURE;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int state, symbol, action, value;
        // A line holds state, symbol, action and value as numbers, the action by its enum value:
        // 101 115 1 106 would be state 101 shifting 's' to state 106.
        fields >> state >> symbol >> action >> value;
        EXPECT_TRUE(fields) << line;
        // Entries keep the order of the lines, and the comparison goes entry by entry, so the
        // lines of a state must be in ascending symbol order.
        rows[state].push_back(ActionTableEntry(symbol, static_cast<ActionName::_eEnum>(action), value));
    }
    return rows;
}

TEST(XmlActionTable, RowsOfStates100To365EqualTheWrittenRows) {
    const std::map<int, Row> written = fixtureRows();
    // 366 - 100 = 266 states. The 4039 entries checked below are the last three blocks of the
    // figures, 1231 + 1950 + 858.
    ASSERT_EQ(written.size(), 266u);
    std::size_t lines = 0;
    for (const auto& [state, row] : written) lines += row.size();
    EXPECT_EQ(lines, 4039u);
    for (int s = 100; s < 366; ++s) {
        const auto it = written.find(s);
        ASSERT_NE(it, written.end()) << "state " << s;
        const Row& want = it->second;
        const Row& got = actionRows()[s];
        // mismatch() with both ends stops at the end of the shorter row, so both iterators must
        // have reached their ends; otherwise a row that is a prefix of the other would pass. For
        // the same reason the message tests for the end before it dereferences.
        const auto diff = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
        ASSERT_TRUE(diff.first == got.end() && diff.second == want.end())
            << "state " << s << ", first difference at entry " << (diff.first - got.begin()) << ": generated "
            << (diff.first == got.end() ? "nothing" : describe({*diff.first})) << ", written "
            << (diff.second == want.end() ? "nothing" : describe({*diff.second}));
    }
}

TEST(XmlActionTable, FiguresOfStates0To99) {
    const std::vector<Row>& rows = actionRows();
    std::map<std::size_t, int> lengths;
    std::set<int> symbols, shiftTargets, rules, reduceRules, shRedRules;
    std::map<int, int> skipsPerState;
    for (int s = 0; s < 100; ++s) {
        ++lengths[rows[s].size()];
        for (const ActionTableEntry& e : rows[s]) {
            symbols.insert(e.symbol);
            if (e.action == Sh) shiftTargets.insert(e.value);
            if (e.action == Red) reduceRules.insert(e.value);
            if (e.action == SR) shRedRules.insert(e.value);
            if (e.action == Red || e.action == SR) rules.insert(e.value);
            if (e.action == Skip) ++skipsPerState[s];
        }
    }
    // Row length to number of states. The counts add up to 100 states, and length times count to
    // the 3329 entries of this block.
    EXPECT_EQ(lengths, (std::map<std::size_t, int>{{1, 30}, {2, 16}, {3, 8}, {4, 1}, {11, 2}, {22, 1}, {23, 1},
                                                   {55, 3}, {56, 1}, {57, 3}, {58, 2}, {70, 2}, {71, 2}, {72, 9},
                                                   {73, 1}, {86, 1}, {90, 1}, {92, 3}, {93, 13}}));
    std::set<int> wantSymbols;
    // 33 to 122 without plus, backslash, caret and backquote gives 86 codes; with the eight codes
    // added next the set has 94.
    for (int c = 33; c <= 122; ++c)
        if (c != 43 && c != 92 && c != 94 && c != 96) wantSymbols.insert(c);
    for (int c : {124, 256, 259, 260, 261, 262, 263, 264}) wantSymbols.insert(c);
    EXPECT_EQ(symbols, wantSymbols);
    EXPECT_EQ(shiftTargets.size(), 49u);
    EXPECT_EQ(*shiftTargets.begin(), 10);
    EXPECT_EQ(*shiftTargets.rbegin(), 104);
    // 83 = 16 + 67, so in these states no rule is named both by a reduce and by an sh_red entry.
    EXPECT_EQ(rules.size(), 83u);
    EXPECT_EQ(*rules.begin(), 594);
    EXPECT_EQ(*rules.rbegin(), 944);
    EXPECT_EQ(reduceRules.size(), 16u);
    EXPECT_EQ(*reduceRules.begin(), 601);
    EXPECT_EQ(*reduceRules.rbegin(), 940);
    EXPECT_EQ(shRedRules.size(), 67u);
    // A state appears if it skips at least one symbol; 92 + 92 for states 9 and 11 and 1 for the
    // seven others make the 191 skips of this block.
    EXPECT_EQ(skipsPerState, (std::map<int, int>{{3, 1}, {8, 1}, {9, 92}, {11, 92}, {21, 1}, {60, 1}, {76, 1},
                                                 {84, 1}, {93, 1}}));
}

// Rows given as (symbols, action, value) groups; every symbol of the 94 that
// states 0-99 use is `everySymbol`.
struct Group {
    std::vector<int> symbols;
    ActionName::_eEnum action;
    int value;
};

std::vector<int> range(int lo, int hi) {
    std::vector<int> out;
    for (int c = lo; c <= hi; ++c) out.push_back(c);
    return out;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The full list of 94 symbols is the one FiguresOfStates0To99 checks; leaving out two gives 92. A
// code in left that is not in the list has no effect.
std::vector<int> everySymbolBut(std::initializer_list<int> left) {
    std::vector<int> out;
    for (int c = 33; c <= 122; ++c)
        if (c != 43 && c != 92 && c != 94 && c != 96) out.push_back(c);
    for (int c : {124, 256, 259, 260, 261, 262, 263, 264}) out.push_back(c);
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](int c) { return std::find(left.begin(), left.end(), c) != left.end(); }),
              out.end());
    return out;
}

Row rowFrom(std::initializer_list<Group> groups) {
    Row row;
    for (const Group& g : groups)
        for (int s : g.symbols) row.push_back(ActionTableEntry(s, g.action, g.value));
    // Groups may be written in any order because the sort puts them by symbol. Entries rank by
    // symbol alone, so a symbol given in two groups would stay twice and never equal a table row.
    std::sort(row.begin(), row.end());
    return row;
}

TEST(XmlActionTable, TellingRowsOfStates0To99) {
    // 22 codes, the whole of row 66; row 73 adds ';' for 23.
    const std::vector<int> hexDigits = join({range('0', '9'), range('A', 'F'), range('a', 'f')});
    const std::vector<int> letters = join({range('A', 'Z'), range('a', 'z'), {259}});
    // Shifts can be followed from row to row: from state 31 the letters D, O, C, T, Y, P, E lead
    // through 47, 58, 67, 74, 80 and 90 to 98, where symbol 261 ends the chain with rule 599.
    // These are complete rows, so an extra entry fails as well as a missing one.
    struct Case {
        int state;
        Row row;
    } cases[] = {
        {0, rowFrom({{{'<'}, Red, 601}, {{261}, SR, 599}})},
        {1, rowFrom({{{'<'}, Sh, 10}, {{256}, SR, 594}})},
        {2, rowFrom({{{'<'}, Sh, 18}})},
        {3, rowFrom({{everySymbolBut({'!', '$', '&', '*', '/', ';', '@', 264, 261}), Red, 602}, {{261}, Skip, 0}})},
        {4, rowFrom({{{'<', 256}, Red, 601}, {{261}, SR, 599}})},
        {5, rowFrom({{{'<', 256}, Red, 601}, {{261}, SR, 599}})},
        {6, rowFrom({{everySymbolBut({256, '-'}), SR, 702}, {{'-'}, Sh, 19}})},
        {7, rowFrom({{{'?'}, Sh, 20}, {{261}, SR, 599}})},
        {8, rowFrom({{everySymbolBut({256, '>', '?'}), SR, 711}, {{'>'}, SR, 704}, {{'?'}, Skip, 0}})},
        {9, rowFrom({{everySymbolBut({256, '-'}), Skip, 0}, {{'-'}, SR, 699}})},
        {10, rowFrom({{{'!'}, Sh, 22}, {{'?'}, Sh, 23}})},
        {11, rowFrom({{everySymbolBut({256, '?'}), Skip, 0}, {{'?'}, SR, 707}})},
        {15, rowFrom({{everySymbolBut({256}), Red, 800}})},
        {41, rowFrom({{everySymbolBut({256}), Red, 735}})},
        {21, rowFrom({{everySymbolBut({256, '?', 261}), SR, 709}, {{'?'}, SR, 706}, {{261}, Skip, 0}})},
        {31, rowFrom({{{'-'}, Sh, 34}, {{'D'}, Sh, 47}})},
        {47, rowFrom({{{'O'}, Sh, 58}})},
        {58, rowFrom({{{'C'}, Sh, 67}})},
        {67, rowFrom({{{'T'}, Sh, 74}})},
        {74, rowFrom({{{'Y'}, Sh, 80}})},
        {80, rowFrom({{{'P'}, Sh, 90}})},
        {90, rowFrom({{{'E'}, Sh, 98}})},
        {98, rowFrom({{{261}, SR, 599}})},
        {56, rowFrom({{range('0', '9'), SR, 892}, {{'x'}, Sh, 66}})},
        {65, rowFrom({{range('0', '9'), SR, 893}, {{';'}, SR, 890}})},
        {66, rowFrom({{hexDigits, SR, 894}})},
        {73, rowFrom({{hexDigits, SR, 895}, {{';'}, SR, 891}})},
        {60, rowFrom({{letters, SR, 627},
                      {{'/'}, Sh, 69},
                      {{':'}, SR, 629},
                      {{'>'}, SR, 793},
                      {{'_'}, SR, 628},
                      {{261}, Skip, 0}})},
        {76, rowFrom({{{'v'}, Sh, 85}, {{261}, Skip, 0}})},
        {84, rowFrom({{{'?'}, Red, 602}, {{'e'}, Sh, 95}, {{'s'}, Sh, 94}, {{261}, Skip, 0}})},
        {93, rowFrom({{{'?'}, Red, 602}, {{'s'}, Sh, 94}, {{261}, Skip, 0}})},
        // The keyword chains of the XML declaration.
        {85, rowFrom({{{'e'}, Sh, 96}})},
        {96, rowFrom({{{'r'}, Sh, 101}})},
        {101, rowFrom({{{'s'}, Sh, 106}})},
        {95, rowFrom({{{'n'}, Sh, 100}})},
        {100, rowFrom({{{'c'}, Sh, 105}})},
        {94, rowFrom({{{'t'}, Sh, 99}})},
        {99, rowFrom({{{'a'}, Sh, 104}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(actionRows()[c.state], c.row)
            << "state " << c.state << "\n generated " << describe(actionRows()[c.state]) << "\n wanted    "
            << describe(c.row);
}

// ---- the goto table ------------------------------------------------------------

TEST(XmlGotoTable, FiguresOfTheWholeTableAndOfEachBlock) {
    const std::vector<Row>& rows = gotoRows();
    ASSERT_EQ(rows.size(), 366u);
    // The single halt is state 0 on nonterminal 20. Blocks add up here as well: 298 + 110 + 200 +
    // 65 = 673 entries and 35 + 63 + 42 + 45 = 185 empty rows.
    struct Case {
        int lo, hi;
        Counts want;
        std::size_t longest;
        std::vector<int> longestStates;
    } cases[] = {
        {0, 366, expected(673, 264, 0, 377, 31, 1, 185), 16, {29}},
        {0, 100, expected(298, 105, 0, 180, 12, 1, 35), 16, {29}},
        {100, 200, expected(110, 43, 0, 51, 16, 0, 63), 15, {124}},
        {200, 300, expected(200, 90, 0, 107, 3, 0, 42), 9, {220, 221}},
        {300, 366, expected(65, 26, 0, 39, 0, 0, 45), 6, {339}},
    };
    for (const Case& c : cases) {
        const Counts got = countRows(rows, c.lo, c.hi);
        EXPECT_EQ(got, c.want) << "states " << c.lo << "-" << c.hi - 1;
        EXPECT_EQ(got.longest, c.longest) << "states " << c.lo << "-" << c.hi - 1;
        EXPECT_EQ(got.longestStates, c.longestStates) << "states " << c.lo << "-" << c.hi - 1;
    }
}

TEST(XmlGotoTable, TellingRowsValuesAndSkips) {
    const std::vector<Row>& rows = gotoRows();
    // Four states hold rows with these contents; the test of separate row objects below finds the
    // same four.
    const Row r18 = {{0, SR, 627}, {1, SR, 627}, {27, Sh, 33}};
    struct Case {
        int state;
        Row row;
    } cases[] = {
        {0, {{20, Halt, 0}, {21, Sh, 1}, {22, Sh, 3}, {23, Sh, 2}}},
        {1,
         {{45, Sh, 4}, {46, Sh, 6}, {47, Sh, 9}, {48, Sh, 5}, {49, Sh, 7}, {50, Sh, 8}, {51, Sh, 11}, {70, SR, 598}}},
        {6, {{0, SR, 702}, {1, SR, 702}, {5, SR, 702}, {6, SR, 702}, {19, SR, 702}}},
        {9, {{0, Skip, 0}, {1, Skip, 0}, {5, Skip, 0}, {6, Skip, 0}, {19, Skip, 0}}},
        {29, {{45, SR, 805}, {46, Sh, 6}, {47, Sh, 9}, {48, SR, 804}, {49, Sh, 7}, {50, Sh, 8}, {51, Sh, 11},
              {56, SR, 803}, {57, Sh, 41}, {79, SR, 801}, {80, Sh, 15}, {83, SR, 791}, {87, SR, 790},
              {126, SR, 802}, {130, SR, 802}, {131, SR, 802}}},
        {18, r18},
        {26, r18},
        {28, r18},
        {40, r18},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rows[c.state], c.row) << "state " << c.state << ": " << describe(rows[c.state]);

    const ReduceTable reduce = XMLParser::reduceTable();
    std::set<int> skipStates;
    int minShift = 1 << 30, maxShift = -1, minRule = 1 << 30, maxRule = -1;
    int unitShRed = 0, unitFoundShift = 0, unitFoundShRed = 0;
    for (int s = 0; s < 366; ++s) {
        EXPECT_TRUE(strictlyAscending(rows[s])) << "state " << s;
        for (const ActionTableEntry& e : rows[s]) {
            EXPECT_TRUE(e.symbol >= 0 && e.symbol < 150) << "state " << s;
            switch (e.action) {
            case Sh:
                minShift = std::min(minShift, e.value);
                maxShift = std::max(maxShift, e.value);
                break;
            case SR: {
                minRule = std::min(minRule, e.value);
                maxRule = std::max(maxRule, e.value);
                const ReduceTableEntry rule = reduce.at(e.value);
                // An sh_red entry here takes the nonterminal just built as the rule's last symbol,
                // so the rule cannot have an empty right side.
                EXPECT_GT(rule.rhsLength, 0) << "state " << s;
                if (rule.rhsLength == 1) {
                    ++unitShRed;
                    // Reducing a rule of length 1 removes just the symbol taken, so the state is
                    // the same again and the rule's left side is looked up in the same row. The
                    // totals show that it is found each time: 95 shifts and 5 sh_red entries for
                    // 100 such entries.
                    const ActionTableEntry lhs = scan(rows[s], rule.lhs);
                    unitFoundShift += lhs.action == Sh;
                    unitFoundShRed += lhs.action == SR;
                }
                break;
            }
            case Skip:
            case Halt:
                EXPECT_EQ(e.value, 0) << "state " << s;
                if (e.action == Skip) skipStates.insert(s);
                break;
            default: ADD_FAILURE() << "state " << s << ": " << describe({e});
            }
        }
    }
    EXPECT_EQ(minShift, 1);
    EXPECT_EQ(maxShift, 365);
    EXPECT_EQ(minRule, 595);
    EXPECT_EQ(maxRule, 942);
    EXPECT_EQ(skipStates, (std::set<int>{9, 11, 13, 14, 178, 179, 181, 182, 223, 242, 254}));
    EXPECT_EQ(unitShRed, 100);
    EXPECT_EQ(unitFoundShift, 95);
    EXPECT_EQ(unitFoundShRed, 5);

    // Rows that name one rule for several nonterminals, and among them those
    // whose nonterminals all have only one-symbol rules of action 0.
    std::set<int> unitKind;
    // Starts with all 150 nonterminals and drops a nonterminal at its first rule whose length is
    // not 1 or whose action is not 0; what remains has one-symbol rules of action 0 alone.
    for (int n = 0; n < 150; ++n) unitKind.insert(n);
    for (int r = 0; r < reduce.size(); ++r) {
        const ReduceTableEntry rule = reduce.at(r);
        if (rule.rhsLength != 1 || rule.actionNumber != 0) unitKind.erase(rule.lhs);
    }
    int sharedRuleGroups = 0, unitKindGroups = 0;
    for (int s = 0; s < 366; ++s) {
        // Groups the nonterminals of one state by the rule their sh_red entries name. In state 6
        // the nonterminals 0, 1, 5, 6 and 19 all name rule 702 and form one group; a rule named
        // once is not counted.
        std::map<int, std::vector<int>> byRule;
        for (const ActionTableEntry& e : rows[s])
            if (e.action == SR) byRule[e.value].push_back(e.symbol);
        for (const auto& [rule, symbols] : byRule) {
            if (symbols.size() < 2) continue;
            ++sharedRuleGroups;
            unitKindGroups += std::all_of(symbols.begin(), symbols.end(), [&](int n) { return unitKind.count(n) > 0; });
        }
    }
    EXPECT_EQ(sharedRuleGroups, 79);
    EXPECT_EQ(unitKindGroups, 74);
}

TEST(XmlGotoTable, EqualRowsAreSeparateObjectsAndEmptyRowsShareOne) {
    const ActionTable table = XMLParser::gotoTable();
    // Rows keyed by all three fields of every entry (the entries' own order
    // looks at the symbol alone).
    using Key = std::vector<std::tuple<int, int, int>>;
    const auto keyOf = [](const Row& row) {
        Key key;
        for (const ActionTableEntry& e : row) key.emplace_back(e.symbol, e.action, e.value);
        return key;
    };
    std::map<Key, std::vector<int>> groups;
    // Empty rows are left out because they share one object, which the end of the test checks.
    for (int s = 0; s < 366; ++s)
        if (!gotoRows()[s].empty()) groups[keyOf(gotoRows()[s])].push_back(s);
    int groupCount = 0, statesInGroups = 0;
    for (const auto& [row, states] : groups) {
        if (states.size() < 2) continue;
        ++groupCount;
        statesInGroups += static_cast<int>(states.size());
        // Compares the first state of a group with the others: equal contents, yet separate row
        // objects. Code that used sameRoot() as a test for equal rows would miss these.
        for (std::size_t i = 1; i < states.size(); ++i)
            EXPECT_FALSE(table.at(states[0]).sameRoot(table.at(states[i])))
                << "states " << states[0] << " and " << states[i] << " share a row object";
    }
    EXPECT_EQ(groupCount, 12);
    EXPECT_EQ(statesInGroups, 30);
    EXPECT_EQ(groups.at(keyOf(gotoRows()[18])), (std::vector<int>{18, 26, 28, 40}));

    const ActionRow empty = ActionRow::empty();
    // Six of the 185 states with empty goto rows; a lookup there gives the error entry for all 150
    // nonterminals.
    for (int s : {3, 10, 19, 20, 22, 31}) {
        EXPECT_TRUE(table.at(s).sameRoot(empty)) << "state " << s;
        for (int n = 0; n < 150; ++n) EXPECT_EQ(XMLParser::gotoEntry(s, n), ActionTableEntry()) << "state " << s;
    }
}

// ---- the reduce table and the rule listings -------------------------------------

TEST(XmlReduceTable, FiguresAndTellingRules) {
    const std::vector<ReduceTableEntry> rules = reduceEntries();
    ASSERT_EQ(rules.size(), 972u);
    std::map<int, int> lengths, actions;
    std::set<int> lhs;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        if (r > 0) {
            EXPECT_LE(rules[r - 1].lhs, rules[r].lhs) << "rule " << r;
        }
        ++lengths[rules[r].rhsLength];
        ++actions[rules[r].actionNumber];
        lhs.insert(rules[r].lhs);
    }
    EXPECT_EQ(lhs.size(), 150u);
    EXPECT_EQ(*lhs.rbegin(), 149);
    EXPECT_EQ(lengths, (std::map<int, int>{{0, 10}, {1, 760}, {2, 112}, {3, 31}, {4, 14}, {5, 14}, {6, 4}, {7, 2},
                                           {8, 5}, {9, 6}, {10, 2}, {11, 1}, {13, 2}, {14, 3}, {15, 2}, {16, 3},
                                           {17, 1}}));
    EXPECT_EQ(actions[0], 698);
    // Action number 22 is a gap: 0 to 89 without it makes the 89 different numbers.
    EXPECT_EQ(actions.count(22), 0u);
    EXPECT_EQ(actions.size(), 89u);
    EXPECT_EQ(actions.rbegin()->first, 89);

    struct Case {
        int rule;
        ReduceTableEntry entry;
    } cases[] = {
        {0, {0, 1, 0}},       {2, {1, 1, 0}},       {593, {19, 1, 0}},    {594, {20, 2, 1}},
        {601, {23, 0, 6}},    {867, {116, 17, 73}}, {935, {143, 15, 89}}, {936, {144, 9, 34}},
        {637, {30, 2, 12}},   {642, {31, 2, 12}},   {931, {142, 2, 10}},  {932, {142, 2, 10}},
        {933, {142, 2, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules[c.rule], c.entry) << "rule " << c.rule;
        EXPECT_EQ(XMLParser::reduceTableEntry(c.rule), c.entry) << "rule " << c.rule;
    }
    // One below and one above the valid range. A bad rule number raises, whereas a bad state in
    // actionEntry() or gotoEntry() gives the error entry.
    for (int rule : {-1, 972}) EXPECT_THROW(XMLParser::reduceTableEntry(rule), _xNoChoice) << "rule " << rule;
}

TEST(XmlReduceTable, RulesNamedByTheTables) {
    const std::vector<ReduceTableEntry> rules = reduceEntries();
    std::set<int> named, namedOfAction0;
    for (const auto* rows : {&actionRows(), &gotoRows()})
        for (const Row& row : *rows)
            for (const ActionTableEntry& e : row)
                if (e.action == Red || e.action == SR) named.insert(e.value);
    for (int r : named)
        if (rules[r].actionNumber == 0) namedOfAction0.insert(r);
    // The tables name 236 of the 972 rules. The lowest is 594, so the rules of nonterminals 0 to
    // 19, numbers 0 to 593, occur in no row: state 6, for instance, names rule 702 directly for a
    // letter.
    EXPECT_EQ(named.size(), 236u);
    EXPECT_EQ(*named.begin(), 594);
    EXPECT_EQ(namedOfAction0, (std::set<int>{692, 715, 716, 798, 937, 938, 939, 940}));
}

TEST(XmlReduceTable, RuleListingsAgreeWithTheReduceTable) {
    const std::vector<ReduceTableEntry> rules = reduceEntries();
    const std::vector<std::vector<int>> a = listingOf(XMLParser::ruleListingA());
    ASSERT_EQ(a.size(), 972u);
    // Listing A is indexed by rule, so the lengths must agree one by one; rule 867 lists 17
    // symbols and its reduce entry says 17.
    for (int r = 0; r < 972; ++r) EXPECT_EQ(static_cast<int>(a[r].size()), rules[r].rhsLength) << "rule " << r;
    struct Case {
        int rule;
        std::vector<int> rhs;
    } cases[] = {
        {0, {-1, }},             // Letter ::= AsciiLetter
        {1, {259}},              // Letter ::= BaseChar
        {2, {'A'}},
        {594, {-21, 256}},       // DocumentInput ::= document EndOfInput
        {601, {}},
        {645, {-33, '"'}},       // AttValue ::= AttValueDq quote
        {700, {'<', '!', '-', '-'}},
        {867, {'<', '!', '[', -23, 'I', 'N', 'C', 'L', 'U', 'D', 'E', -23, '[', -76, ']', ']', '>'}},
    };
    for (const Case& c : cases) EXPECT_EQ(a[c.rule], c.rhs) << "rule " << c.rule;

    // Listing B is indexed by state and gives symbols read on the way into it: goto row 0 shifts
    // nonterminal 21 to state 1, whose entry is {-21}. State 0 has read nothing.
    const std::vector<std::vector<int>> b = listingOf(XMLParser::ruleListingB());
    ASSERT_EQ(b.size(), 366u);
    EXPECT_TRUE(b[0].empty());
    EXPECT_EQ(b[1], (std::vector<int>{-21}));  // document . EndOfInput
    // Reached after "<!DOCTYPE" S Name.
    EXPECT_EQ(b[107], (std::vector<int>{'<', '!', 'D', 'O', 'C', 'T', 'Y', 'P', 'E', -22, -27}));
}

// ---- the lookup -------------------------------------------------------------------

TEST(XmlTableLookup, EveryStateAndSymbolAnswersTheGeneratedEntry) {
    const ActionTable action = XMLParser::actionTable();
    const ActionTable go = XMLParser::gotoTable();
    for (int s = 0; s < 366; ++s) {
        // Terminals run to 300, past the highest symbol 264 of states 0 to 99, and nonterminals
        // from -1 to 150, one beyond each end, so misses outside the rows are tested too.
        for (int t = 0; t <= 300; ++t) {
            const ActionTableEntry want = scan(actionRows()[s], t);
            // ASSERT stops at the first difference; with about 110000 terminal lookups a broken
            // table would otherwise flood the report.
            ASSERT_EQ(lookupRow(s, action, t), want) << "state " << s << ", terminal " << t;
            ASSERT_EQ(XMLParser::actionEntry(s, t), want) << "state " << s << ", terminal " << t;
        }
        for (int n = -1; n <= 150; ++n) {
            const ActionTableEntry want = scan(gotoRows()[s], n);
            ASSERT_EQ(lookupRow(s, go, n), want) << "state " << s << ", nonterminal " << n;
            ASSERT_EQ(XMLParser::gotoEntry(s, n), want) << "state " << s << ", nonterminal " << n;
        }
    }
}

TEST(XmlTableLookup, StatesOutsideTheTableGiveError) {
    const ActionTable action = XMLParser::actionTable();
    // One below the table, one past its end and a huge number: the lookup answers with the default
    // error entry instead of raising.
    for (int s : {-1, 366, 1 << 30}) {
        EXPECT_EQ(lookupRow(s, action, '<'), ActionTableEntry()) << "state " << s;
        EXPECT_EQ(XMLParser::actionEntry(s, '<'), ActionTableEntry()) << "state " << s;
        EXPECT_EQ(XMLParser::gotoEntry(s, 21), ActionTableEntry()) << "state " << s;
    }
}

TEST(XmlTableLookup, HandMadeRows) {
    // Row 0 empty, row 1 one entry, row 2 of 33 entries (more than a leaf
    // holds, so the row is a tree of its own), with gaps between symbols.
    ActionRow one = ActionRow::single(ActionTableEntry(40, Sh, 7));
    ActionRow many;
    for (int k = 0; k < 33; ++k) many.append(ActionTableEntry(10 + 3 * k, SR, 600 + k));
    ActionTable table;
    table.append(ActionRow::empty());
    table.append(one);
    table.append(many);
    // Covers symbols below the first entry, in the gaps and past the last: 16 hits the third entry
    // with rule 602, 17 misses.
    for (int sym = -2; sym < 120; ++sym) {
        EXPECT_EQ(lookupRow(0, table, sym), ActionTableEntry()) << sym;
        EXPECT_EQ(lookupRow(1, table, sym), sym == 40 ? ActionTableEntry(40, Sh, 7) : ActionTableEntry()) << sym;
        const bool hit = sym >= 10 && sym <= 106 && (sym - 10) % 3 == 0;
        EXPECT_EQ(lookupRow(2, table, sym), hit ? ActionTableEntry(sym, SR, 600 + (sym - 10) / 3) : ActionTableEntry())
            << sym;
    }
}

// ---- the records ---------------------------------------------------------------------

TEST(XmlTableRecords, EqualityOrderAndDisplayNames) {
    const ActionTableEntry a(5, Sh, 1), b(5, Red, 1), c(6, Sh, 1);
    EXPECT_NE(a, b);
    // Order looks at the symbol alone, equality at all three fields: a and b rank the same and are
    // still unequal, so a rank of _eRankSame must not be read as equality.
    EXPECT_EQ(ActionTableEntry::compare(a, b), _eRankSame);
    EXPECT_EQ(ActionTableEntry::compare(a, c), _eRankLess);
    EXPECT_EQ(ActionTableEntry::compare(c, a), _eRankGreater);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(a < c);
    EXPECT_EQ(ActionTableEntry(), ActionTableEntry(0, Err, 0));
    // Reduce entries rank in the same way, here by the left side 3, ignoring length and action
    // number.
    EXPECT_EQ(ReduceTableEntry::compare(ReduceTableEntry(3, 1, 0), ReduceTableEntry(3, 2, 9)), _eRankSame);
    EXPECT_NE(ReduceTableEntry(3, 1, 0), ReduceTableEntry(3, 2, 9));

    const auto names = actionDisplayNames();
    ASSERT_EQ(names.size(), 6);
    const wchar_t* const want[] = {L"Error", L"Shift", L"Reduce", L"Shift Reduce", L"Halt", L"Skip"};
    // The names are indexed by enum value, and the written rows store the same numbers, so
    // reordering ActionName would break both.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(names.at(static_cast<ActionName::_eEnum>(k)), _eSeq<wchar_t>::fromCString(want[k])) << k;
    EXPECT_TRUE(actionDisplayNames().sameRoot(names));
    EXPECT_EQ(XMLParser::tokenSetTable().size(), 0);
}

}  // namespace
