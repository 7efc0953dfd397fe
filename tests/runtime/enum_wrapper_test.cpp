// The enumeration tables (counts and sample rows) and the enumeration
// wrappers: texts, order, equality, clones.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cpp/Wrappers"

#include "text.hpp"

using namespace qzrt;

namespace {

using qztest::wide;

// Hands on the table by reference, without copying it. The id is used as it comes, so it has to
// name one of the enumerations.
const _eEnumTable& table(_eEnumId id) { return _eEnumTableOf(id); }

}  // namespace

TEST(EnumTableTest, CountsOfAllEnumerations) {
    struct Row {
        _eEnumId id;
        int count;
    };
    // The 22 rows are written out by hand, independently of the tables, so a member added or
    // removed by accident shows up as a wrong count.
    const Row rows[] = {
        {_eEnumId::PmResult, 8},          {_eEnumId::OptionId, 62},       {_eEnumId::ControlId, 4},
        {_eEnumId::OptionType, 6},        {_eEnumId::RecordingControl, 3}, {_eEnumId::StatResult, 3},
        {_eEnumId::WritableResult, 4},    {_eEnumId::CompilerErrorInfoType, 4},
        {_eEnumId::DialogButtonChoice, 8}, {_eEnumId::FileError, 17},     {_eEnumId::FileModeType, 4},
        {_eEnumId::FileAttribute, 7},     {_eEnumId::OsType, 5},          {_eEnumId::DebugType, 11},
        {_eEnumId::SeparatorId, 4},       {_eEnumId::SerialErrorType, 12}, {_eEnumId::SocketMode, 2},
        {_eEnumId::SocketError, 9},       {_eEnumId::ValidityStatus, 3},  {_eEnumId::ErrorSeverity, 4},
        {_eEnumId::ActionName, 6},        {_eEnumId::XMLErrorType, 15},
    };
    // Fails when an enumeration is added without a row here. It is fatal, because the total below
    // would mean nothing for an incomplete list.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(_eEnumCount));
    int total = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(table(r.id).memberCount, r.count) << table(r.id).enumName;
        total += r.count;
        // A set drops repeated names, so two members of one enumeration with the same name make it
        // smaller than the count.
        std::set<std::wstring> distinct;
        for (int i = 0; i < r.count; ++i) distinct.insert(table(r.id).memberNames[i]);
        EXPECT_EQ(static_cast<int>(distinct.size()), r.count) << table(r.id).enumName;
    }
    // Adds up the counts of the rows above, which guards against a row that was changed together
    // with its table by mistake.
    EXPECT_EQ(total, 201);
    EXPECT_EQ(OptionId::memberCount, 62);
    // Ordinals start at 0, so the last of 62 members has ordinal 61. This ties the enumerator in
    // the C++ type to the length of its table.
    EXPECT_EQ(OptionId::MisraCheckType, 61);
}

TEST(EnumTableTest, SampleRows) {
    struct Row {
        _eEnumId id;
        int ordinal;
        const wchar_t* member;
    };
    // Rows from the start, the middle and the end of the tables. A name inserted or left out
    // shifts those after it, so a later row fails even if the total count still happens to fit.
    // OptionId is sampled at 0, 26, 51 and 61 for this reason.
    const Row rows[] = {
        {_eEnumId::PmResult, 5, L"FileNotDeserializable"},
        {_eEnumId::OptionId, 0, L"DoUnsuppressErrors"},
        {_eEnumId::OptionId, 26, L"SetValidnProofSnglFilePath"},
        {_eEnumId::OptionId, 51, L"IsJqxProject"},
        {_eEnumId::OptionId, 61, L"MisraCheckType"},
        {_eEnumId::ControlId, 3, L"PrependReqd"},
        {_eEnumId::DialogButtonChoice, 3, L"IdIgnoreAll"},
        {_eEnumId::FileError, 2, L"fileNotFound"},
        {_eEnumId::FileError, 16, L"otherError"},
        {_eEnumId::OsType, 4, L"linux"},
        {_eEnumId::SeparatorId, 3, L"DoubleArrow"},
        {_eEnumId::SerialErrorType, 6, L"missingInstantiation"},
        {_eEnumId::SocketError, 8, L"connectionNotOpen"},
        {_eEnumId::ActionName, 3, L"sh_red"},
        {_eEnumId::XMLErrorType, 7, L"illegalNonterminalAction"},
        {_eEnumId::XMLErrorType, 12, L"nestingTooDeep"},
        {_eEnumId::XMLErrorType, 13, L"encodingNotSupported"},
        {_eEnumId::XMLErrorType, 14, L"typeNameRefused"},
    };
    for (const Row& r : rows) EXPECT_EQ(wide(_eEnumMemberText(r.id, r.ordinal)), r.member);
}

TEST(EnumTableTest, NamesModulesAndClassIndices) {
    struct Row {
        _eEnumId id;
        const wchar_t* typeName;
        const wchar_t* storageName;
        _eEnumModule module;
        int classIndex;
    };
    // The storage name can differ from the type name: FileError is stored as _FileError, while
    // _SeparatorId has the underscore in both. The class index counts within a module, as index 0
    // occurs in three of them, so it identifies an enumeration only together with the module.
    const Row rows[] = {
        {_eEnumId::PmResult, L"PmResult", L"PmResult", _eEnumModule::ProjectData, 0},
        {_eEnumId::OptionType, L"OptionType", L"OptionType", _eEnumModule::OptionIds, 2},
        {_eEnumId::RecordingControl, L"RecordingControl", L"RecordingControl", _eEnumModule::RegularExpressions, 7},
        {_eEnumId::DialogButtonChoice, L"DialogButtonChoice", L"DialogButtonChoice", _eEnumModule::CompilerMessages,
         6},
        {_eEnumId::FileError, L"FileError", L"_FileError", _eEnumModule::OsLibrary, 3},
        {_eEnumId::SeparatorId, L"_SeparatorId", L"_SeparatorId", _eEnumModule::OsLibrary, 10},
        {_eEnumId::SocketError, L"SocketError", L"_SocketError", _eEnumModule::OsLibrary, 14},
        {_eEnumId::ValidityStatus, L"ValidityStatus", L"ValidityStatus", _eEnumModule::XmiImporter, 1},
        {_eEnumId::ErrorSeverity, L"ErrorSeverity", L"ErrorSeverity", _eEnumModule::Diagnostics, 0},
        {_eEnumId::XMLErrorType, L"XMLErrorType", L"XMLErrorType", _eEnumModule::XmlErrors, 0},
    };
    for (const Row& r : rows) {
        // One side is made a std::wstring so that the texts are compared; two plain character
        // pointers would be compared by address.
        EXPECT_EQ(std::wstring(table(r.id).typeName), r.typeName);
        EXPECT_EQ(std::wstring(table(r.id).storageName), r.storageName);
        EXPECT_EQ(table(r.id).module, r.module) << r.typeName;
        EXPECT_EQ(table(r.id).classIndex, r.classIndex) << r.typeName;
    }
}

TEST(EnumTableTest, LookupByStorageOrTypeName) {
    // Starts as an enumeration that none of the lookups below should find, so a lookup that
    // returns true without setting the id is noticed.
    _eEnumId id = _eEnumId::PmResult;
    EXPECT_TRUE(_eEnumByStorageName(_eSeq<wchar_t>::fromCString(L"_FileError"), id));
    EXPECT_EQ(id, _eEnumId::FileError);
    EXPECT_TRUE(_eEnumByStorageName(_eSeq<wchar_t>::fromCString(L"SocketMode"), id));
    EXPECT_EQ(id, _eEnumId::SocketMode);
    EXPECT_TRUE(_eEnumByStorageName(_eSeq<wchar_t>::fromCString(L"_SeparatorId"), id));
    EXPECT_EQ(id, _eEnumId::SeparatorId);
    EXPECT_FALSE(_eEnumByStorageName(_eSeq<wchar_t>::fromCString(L"NoSuchEnum"), id));
    // The opposite direction, from the id to the name under which it is stored.
    EXPECT_EQ(wide(_eEnumStorageName(_eEnumId::OptionId)), L"OptionId");
}

TEST(EnumWrapperTest, TextIncludingOrdinalsOutsideTheTable) {
    EXPECT_EQ(wide(PmResult::_eWrapper(PmResult::FileWriteError).toString()), L"FileWriteError");
    // A wrapper built without a value holds a valid member, here the one named None.
    EXPECT_EQ(wide(OptionType::_eWrapper().toString()), L"None");
    // ValidityStatus has three members, ordinals 0 to 2, so 3 is the first one past the table. The
    // text falls back to the type name with the number in brackets. The range check must cover
    // negative ordinals too, or -1 would read in front of the names.
    EXPECT_EQ(wide(ValidityStatus::_eWrapper(static_cast<ValidityStatus::_eEnum>(3)).toString()),
              L"ValidityStatus(3)");
    EXPECT_EQ(wide(ValidityStatus::_eWrapper(static_cast<ValidityStatus::_eEnum>(-1)).toString()),
              L"ValidityStatus(-1)");
    EXPECT_EQ(wide(OptionId::_eWrapper(static_cast<OptionId::_eEnum>(1000000)).toString()), L"OptionId(1000000)");
}

TEST(EnumWrapperTest, OrderAndEquality) {
    using W = ErrorSeverity::_eWrapper;
    const _eHndl<W> warning(new W(ErrorSeverity::warning));
    const _eHndl<W> fatal(new W(ErrorSeverity::fatal));
    const _eHndl<W> warning2(new W(ErrorSeverity::warning));
    // compare answers 0 for less, 1 for equal and 2 for greater, not a negative, zero or positive
    // number. Code that tests the result against zero in the usual way would get the order wrong.
    EXPECT_EQ(warning->compare(fatal.get()), 0);
    EXPECT_EQ(fatal->compare(warning.get()), 2);
    EXPECT_EQ(warning->compare(warning2.get()), 1);
    // Null sorts before every wrapper, so the result is 2, and equals answers false for it instead
    // of failing.
    EXPECT_EQ(warning->compare(nullptr), 2);
    EXPECT_TRUE(warning->equals(warning2.get()));
    EXPECT_FALSE(warning->equals(fatal.get()));
    EXPECT_FALSE(warning->equals(nullptr));

    // Two enumerations with the same ordinal are never equal.
    const _eHndl<StatResult::_eWrapper> stat(new StatResult::_eWrapper(StatResult::Error));
    const _eHndl<WritableResult::_eWrapper> writable(new WritableResult::_eWrapper(WritableResult::Error));
    EXPECT_FALSE(stat->equals(writable.get()));
    EXPECT_FALSE(writable->equals(stat.get()));
    // The type id is that of the enumeration itself, not of the wrapper class around it.
    EXPECT_TRUE(stat->typeId() == typeid(StatResult::_eEnum));

    // Wrappers of two enumerations order by the enumerations' class names.
    const _eHndl<OptionId::_eWrapper> option(new OptionId::_eWrapper(OptionId::DoUnsuppressErrors));
    // The option wrapper holds ordinal 0, the lowest in its table, and still comes out as the
    // greater one below. The ordinals therefore play no part between two different enumerations.
    const _eHndl<ControlId::_eWrapper> control(new ControlId::_eWrapper(ControlId::Standard));
    EXPECT_FALSE(option->equals(control.get()));
    EXPECT_EQ(option->compare(control.get()), 2);  // "OptionId" after "ControlId"
    EXPECT_EQ(control->compare(option.get()), 0);
}

TEST(EnumWrapperTest, CloneAndDefault) {
    const _eHndl<DialogButtonChoice::_eWrapper> yes(new DialogButtonChoice::_eWrapper(DialogButtonChoice::IdYes));
    // The clone comes back as a raw pointer with a count of 0: no handle owns it yet. The test
    // keeps it that way and deletes it by hand; putting it into a handle as well would free it
    // twice.
    _eAnyBase* copy = yes->clone();
    EXPECT_NE(copy, yes.get());
    EXPECT_EQ(copy->count(), 0);
    EXPECT_TRUE(yes->equals(copy));
    // The cast down from the base class is unchecked and relies on clone returning the same
    // wrapper class as the original.
    EXPECT_EQ(static_cast<DialogButtonChoice::_eWrapper*>(copy)->value, DialogButtonChoice::IdYes);
    delete copy;
    EXPECT_EQ(RecordingControl::_eWrapper().value, RecordingControl::beginRecording);
}

TEST(EnumTableTest, StorageNamesAreRegistered) {
    // Reads the registration back through the module's record, the way it is stored, instead of
    // asking the enumeration tables.
    const _eHndl<_eModuleDescriptorData> d = _eModuleRef(enumStorageNamesModuleRecord()).descriptor();
    ASSERT_TRUE(d);
    // Fatal, since the lines below read the entries 0 and 7, which exist only if the table has all
    // eight.
    ASSERT_EQ(d->typeTable.size(), 8);
    EXPECT_EQ(wide(d->typeTable.at(0).typeName), L"_FileError");
    EXPECT_EQ(wide(d->typeTable.at(7).typeName), L"_SocketError");
    // Enumerations are not templates, so each entry is registered with no template arguments.
    for (int i = 0; i < d->typeTable.size(); ++i) EXPECT_EQ(d->typeTable.at(i).templateArgCount, 0);
}

TEST(EnumWrapperTest, SeparatorIdsShareTheirTypeInformation) {
    using Separator = _eEnumWrapper<_eSeparatorId>;
    const Separator arrow(_eSeparatorId::DoubleArrow);
    EXPECT_EQ(wide(arrow.toString()), L"DoubleArrow");
    // Compares pointers, not texts: the wrapper and the enumeration must share a single type
    // information object, so that a comparison by address is enough to recognise the type.
    EXPECT_EQ(arrow.typeInfo().get(), _eSeparatorId::staticTypeInfo().get());
    // The lookup by id has to reach that same object too, and not build a second one that is
    // merely equal.
    EXPECT_EQ(_eEnumSharedTypeInfo(_eEnumId::SeparatorId).get(), _eSeparatorId::staticTypeInfo().get());

    // The library's other enumerations hold their own.
    EXPECT_THROW(_eEnumSharedTypeInfo(_eEnumId::FileError), _xNoChoice);
    // Sharing is not special to the separator ids: ActionName is reachable by id as well, while an
    // enumeration that holds its own type information raises _xNoChoice.
    EXPECT_EQ(_eEnumSharedTypeInfo(_eEnumId::ActionName).get(), ActionName::staticTypeInfo().get());
}
