// The XML grammar's tables as constant arrays, written by
// tools/gen_xml_tables.py into tables_generated.cpp.
//
// The entries of row s of the action (goto) table are
// actionEntries[actionRowStarts[s]] up to, not including,
// actionEntries[actionRowStarts[s + 1]]; the rule listings are laid out the
// same way.
#pragma once

#include <cstdint>

#include "xml/Tables.hpp"

namespace qzrt {
namespace xmltables {

constexpr int ruleCount = 972;
constexpr int stateCount = 366;
constexpr int actionEntryCount = 7368;
constexpr int gotoEntryCount = 673;
constexpr int ruleListingACount = ruleCount;
constexpr int ruleListingASymbolCount = 1529;
constexpr int ruleListingBCount = stateCount;
constexpr int ruleListingBSymbolCount = 1570;

extern const ReduceTableEntry reduceEntries[ruleCount];
extern const ActionTableEntry actionEntries[actionEntryCount];
extern const std::int32_t actionRowStarts[stateCount + 1];
extern const ActionTableEntry gotoEntries[gotoEntryCount];
extern const std::int32_t gotoRowStarts[stateCount + 1];
extern const std::int32_t ruleListingASymbols[ruleListingASymbolCount];
extern const std::int32_t ruleListingAStarts[ruleListingACount + 1];
extern const std::int32_t ruleListingBSymbols[ruleListingBSymbolCount];
extern const std::int32_t ruleListingBStarts[ruleListingBCount + 1];

}  // namespace xmltables
}  // namespace qzrt
