// The string utilities' module: registered by the library's start-up with
// its one class, whose type information is found by the class's name.
#include <gtest/gtest.h>

#include "cpp/Module.hpp"
#include "cpp/TypeInfo.hpp"
#include "os/OsLib.hpp"
#include "text.hpp"

using namespace qzrt;
using qztest::wide;

TEST(StringUtilsModule, RegisteredWithItsOneClass) {
    const _eModuleRef module(stringUtilsModuleRecord());
    const _eHndl<_eModuleDescriptorData> d = module.descriptor();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->typeTable.size(), 1);
    const _eTypeTableEntry entry = d->typeTable.at(0);
    EXPECT_EQ(wide(entry.typeName), L"StringUtils");
    EXPECT_EQ(entry.templateArgCount, 0);
    EXPECT_EQ(entry.templateArgSeplist.size(), 0);
    EXPECT_EQ(d->heapTable.size(), 0);
    EXPECT_EQ(d->instantiationTable.size(), 0);

    bool chained = false;
    for (_eModuleRef r = lastModuleRecord(); r.isValid(); r = r.previous()) chained |= r == module;
    EXPECT_TRUE(chained);

    // Class 0 of the module, built once; its name leads back to it.
    const _eTypeInfoHndl info = StringUtils::staticTypeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->module, module);
    EXPECT_EQ(info->classIndex, 0);
    EXPECT_EQ(wide(info->toString()), L"StringUtils");
    EXPECT_EQ(StringUtils::staticTypeInfo().get(), info.get());
    EXPECT_TRUE(_eInstblTypeInfo::fromName(_eSeq<wchar_t>::fromCString(L"StringUtils"), false, false)->equals(info.get()));
}
