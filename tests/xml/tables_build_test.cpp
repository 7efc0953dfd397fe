// Building the XML grammar's tables: the first build under allocation
// failures stores nothing until it completes, later calls share the table
// and allocate nothing, and the shared empty row and table stay empty.
//
// Everything runs in one test so that the first call of each table
// operation in this program is the one under the fault hook.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.hpp"
#include "xml/Tables.hpp"
#include "xml/XMLParser.hpp"

using namespace qzrt;

namespace {

int entriesOf(const ActionTable& table) {
    int n = 0;
    for (int s = 0; s < table.size(); ++s) n += table.at(s).size();
    return n;
}

struct Case {
    const char* name;
    std::function<int()> build;  // the table's size as the caller sees it
    int size;
    std::function<bool()> sameAsBefore;  // a second call shares the first result
};

TEST(XmlTableBuild, FirstBuildUnderAllocationFailuresThenShared) {
    const ActionRow emptyRow = ActionRow::empty();
    const ActionTable emptyTable = ActionTable::empty();

    ActionTable action, go;
    ReduceTable reduce;
    RuleListing listingA, listingB;
    const Case cases[] = {
        {"actionTable", [&] { action = XMLParser::actionTable(); return entriesOf(action); }, 7368,
         [&] { return XMLParser::actionTable().sameRoot(action); }},
        {"gotoTable", [&] { go = XMLParser::gotoTable(); return entriesOf(go); }, 673,
         [&] { return XMLParser::gotoTable().sameRoot(go); }},
        {"reduceTable", [&] { reduce = XMLParser::reduceTable(); return reduce.size(); }, 972,
         [&] { return XMLParser::reduceTable().sameRoot(reduce); }},
        {"ruleListingA", [&] { listingA = XMLParser::ruleListingA(); return listingA.size(); }, 972,
         [&] { return XMLParser::ruleListingA().sameRoot(listingA); }},
        {"ruleListingB", [&] { listingB = XMLParser::ruleListingB(); return listingB.size(); }, 366,
         [&] { return XMLParser::ruleListingB().sameRoot(listingB); }},
    };
    for (const Case& c : cases) {
        int size = -1;
        const unsigned long failures = qztest::forEachAllocationFailure(
            [&] { size = c.build(); },
            [&] {
                EXPECT_EQ(emptyRow.size(), 0) << c.name;
                EXPECT_EQ(emptyTable.size(), 0) << c.name;
            });
        EXPECT_GT(failures, 0u) << c.name << " built without allocating";
        EXPECT_EQ(size, c.size) << c.name;
        // Built: the next call allocates nothing and shares the table.
        qztest::AllocFault fault(1);
        EXPECT_TRUE(c.sameAsBefore()) << c.name;
        EXPECT_FALSE(fault.fired()) << c.name << " allocated on a second call";
    }

    // The blocks joined are the blocks the builders keep, row objects shared.
    const ActionTable blocks[] = {XMLParser::actionRows0(), XMLParser::actionRows1(), XMLParser::actionRows2(),
                                  XMLParser::actionRows3()};
    const ActionTable gotoBlocks[] = {XMLParser::gotoRows0(), XMLParser::gotoRows1(), XMLParser::gotoRows2(),
                                      XMLParser::gotoRows3()};
    const int firstStates[] = {0, 100, 200, 300};
    const int rowCounts[] = {100, 100, 100, 66};
    for (int b = 0; b < 4; ++b) {
        ASSERT_EQ(blocks[b].size(), rowCounts[b]);
        ASSERT_EQ(gotoBlocks[b].size(), rowCounts[b]);
        for (int k = 0; k < rowCounts[b]; ++k) {
            EXPECT_TRUE(blocks[b].at(k).sameRoot(action.at(firstStates[b] + k))) << "state " << firstStates[b] + k;
            EXPECT_TRUE(gotoBlocks[b].at(k).sameRoot(go.at(firstStates[b] + k))) << "state " << firstStates[b] + k;
        }
    }
    int emptyGotoRows = 0;
    for (int s = 0; s < go.size(); ++s) emptyGotoRows += go.at(s).sameRoot(emptyRow);
    EXPECT_EQ(emptyGotoRows, 185);

    // A caller that changes its copy changes nothing shared.
    ActionTable mine = XMLParser::actionTable();
    mine.append(emptyRow);
    ActionRow row = mine.at(0);
    row.append(ActionTableEntry(300, ActionName::skip, 0));
    EXPECT_EQ(XMLParser::actionTable().size(), 366);
    EXPECT_EQ(XMLParser::actionTable().at(0).size(), 2);
    EXPECT_EQ(emptyRow.size(), 0);
    EXPECT_EQ(ActionRow::empty().size(), 0);
    EXPECT_EQ(ActionTable::empty().size(), 0);
}

}  // namespace
