// The model layer's classes as the runtime sees them: class records, module
// tables and the objects the storage stream makes for each stored name.
#include "class_record.hpp"
#include "model/ProjectData.hpp"
#include "model_fixture.hpp"

using namespace qztest;

namespace {

// Reaches the base record through the parent link of a derived class. The pointer is used after
// the temporary item is gone, so the record must not belong to the object.
const _eClassDescriptor* storableRecord() { return OptionItem().typeDescriptor()->parent; }

TEST(ModelClasses, ClassRecords) {
    ASSERT_NE(storableRecord(), nullptr);
    EXPECT_EQ(wide(_eClassName(storableRecord())), L"_Storable");
    EXPECT_EQ(storableRecord()->level, 1);
    // A row gives the record, name, module, index in the module, level and parent of a class. The
    // four storable classes sit at level 2 under the level 1 base; SetOfString has level 1 and no
    // parent.
    const qztest::ClassRecordCase cases[] = {
        {OptionItemData().typeDescriptor(), L"OptionItemData", optionItemModuleRecord(), 0, 2, storableRecord()},
        {OptionItem().typeDescriptor(), L"OptionItem", optionItemModuleRecord(), 1, 2, storableRecord()},
        {ProjectFileSet().typeDescriptor(), L"ProjectFileSet", projectFileSetModuleRecord(), 0, 2, storableRecord()},
        {ProjectData().typeDescriptor(), L"ProjectData", projectDataRecordModule(), 0, 2, storableRecord()},
        {SetOfString().typeDescriptor(), L"SetOfString", projectDataModuleRecord(), 1, 1, nullptr},
    };
    for (const auto& c : cases) qztest::expectClassRecord(c);
}

TEST(ModelClasses, FactoriesMakeTheStoredClasses) {
    // projectDataRecordModule and projectDataModuleRecord are two different modules in spite of
    // their names: the first makes ProjectData, while the second has PmResult at index 0.
    const struct {
        _eModuleRecord* module;
        int index;
        const std::type_info& type;
    } cases[] = {
        {optionItemModuleRecord(), 0, typeid(OptionItemData)},
        {optionItemModuleRecord(), 1, typeid(OptionItem)},
        {projectFileSetModuleRecord(), 0, typeid(ProjectFileSet)},
        {projectDataRecordModule(), 0, typeid(ProjectData)},
        {projectDataModuleRecord(), 0, typeid(PmResult::_eEnum)},
    };
    for (const auto& c : cases) {
        const _eHndl<_eAny> made = _eModuleRef(c.module).makeObject(c.index);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->typeId(), c.type) << c.type.name();
    }
    const _eHndl<_eAny> text = _eModuleRef(optionItemModuleRecord()).makeInstance(0);
    ASSERT_TRUE(text);
    EXPECT_TRUE(holdsText(text.get()));
    // The cast rests on the loop above, which checked that index 0 of this module makes a
    // ProjectFileSet. The new handle takes its reference before the temporary one ends with the
    // statement.
    const _eHndl<ProjectFileSet> made(static_cast<ProjectFileSet*>(_eModuleRef(projectFileSetModuleRecord()).makeObject(0).get()));
    EXPECT_EQ(made->revision, 1);
    EXPECT_EQ(made->files.size(), 0);
}

// The position in a table matches the index used by makeObject and the class records: OptionItem
// and SetOfString are both at 1 in their modules. The order of the names therefore matters as much
// as the names.
TEST(ModelClasses, TypeTables) {
    const struct {
        _eModuleRecord* module;
        std::vector<std::wstring> names;
    } cases[] = {
        {optionItemModuleRecord(), {L"OptionItemData", L"OptionItem"}},
        {projectFileSetModuleRecord(), {L"ProjectFileSet"}},
        {projectDataRecordModule(), {L"ProjectData"}},
        {projectDataModuleRecord(), {L"PmResult", L"SetOfString"}},
    };
    for (const auto& c : cases) {
        const _eHndl<_eModuleDescriptorData> d = _eModuleRef(c.module).descriptor();
        ASSERT_TRUE(d);
        std::vector<std::wstring> names;
        for (int i = 0; i < d->typeTable.size(); ++i) names.push_back(wide(d->typeTable.at(i).typeName));
        EXPECT_EQ(names, c.names);
    }
    const _eHndl<_eModuleDescriptorData> options = _eModuleRef(optionItemModuleRecord()).descriptor();
    ASSERT_EQ(options->instantiationTable.size(), 1);
    EXPECT_EQ(wide(options->instantiationTable.at(0).templateName), L"seq");
}

}  // namespace
