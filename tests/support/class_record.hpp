// Checks of a class record: its class name, the module and class index of
// its type information, its level and its parent record.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cpp/TypeInfo.hpp"
#include "text.hpp"

namespace qztest {

struct ClassRecordCase {
    const qzrt::_eClassDescriptor* record;
    const wchar_t* name;
    qzrt::_eModuleRecord* module;
    int index;
    int level;
    const qzrt::_eClassDescriptor* parent;
};

inline void expectClassRecord(const ClassRecordCase& c) {
    std::string label;
    for (const wchar_t* p = c.name; *p; ++p) label += static_cast<char>(*p);
    SCOPED_TRACE(label);
    ASSERT_NE(c.record, nullptr);
    ASSERT_TRUE(c.record->typeInfo);
    EXPECT_EQ(wide(qzrt::_eClassName(c.record)), c.name);
    EXPECT_EQ(c.record->typeInfo->module.record(), c.module);
    EXPECT_EQ(c.record->typeInfo->classIndex, c.index);
    EXPECT_EQ(c.record->level, c.level);
    EXPECT_EQ(c.record->parent, c.parent);
}

}  // namespace qztest
