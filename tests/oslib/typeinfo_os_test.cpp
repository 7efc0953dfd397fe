// Type information of the operating-system library's enumerations.
#include <gtest/gtest.h>

#include <string>

#include "cpp/Btree_2"
#include "cpp/TypeInfo.hpp"
#include "os/OsEnums.hpp"
#include "os/OsLib.hpp"
#include "class_record.hpp"
#include "text.hpp"

using namespace qzrt;

namespace {

// Checks what the runtime type objects say about themselves: the module record and class index
// they carry and the text their handles produce. The first test walks the enumerations, then
// composite types built from them: a sequence, a tree leaf and a pair. The second compares the
// descriptors of four live objects with expected records, and then the order between objects of
// different classes. Both tests use this helper to turn a handle's runtime string into a wide
// string.
std::wstring text(const _eTypeInfoHndl& t) { return qztest::wide(t->toString()); }

TEST(OsTypeInfo, EnumerationsAreClassesOfTheLibraryModule) {
    const struct {
        _eTypeInfoHndl t;
        int index;
        const wchar_t* name;
    } cases[] = {
        {FileModeType::staticTypeInfo(), 2, L"FileModeType"},
        {FileError::staticTypeInfo(), 3, L"FileError"},
        {FileAttribute::staticTypeInfo(), 4, L"FileAttribute"},
        {OsType::staticTypeInfo(), 5, L"OsType"},
        {DebugType::staticTypeInfo(), 8, L"DebugType"},
        {_eSeparatorId::staticTypeInfo(), 10, L"_SeparatorId"},
        {SerialErrorType::staticTypeInfo(), 11, L"SerialErrorType"},
        {SocketMode::staticTypeInfo(), 13, L"SocketMode"},
        {SocketError::staticTypeInfo(), 14, L"SocketError"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.t->module.record(), osLibraryModuleRecord());
        EXPECT_EQ(c.t->classIndex, c.index);
        EXPECT_EQ(text(c.t), c.name);
    }
    // Built once: every use shares the object.
    const _eTypeInfoHndl a = FileAttribute::staticTypeInfo();
    // Compares addresses while a keeps the first object alive, so a type object built anew with
    // the same contents would fail here.
    EXPECT_EQ(a.get(), FileAttribute::staticTypeInfo().get());
    EXPECT_EQ(_eTypeInfoOf<FileAttribute::_eEnum>::get().get(), a.get());
    EXPECT_EQ(text(_eTypeInfoOf<_eSeq<FileAttribute::_eEnum>>::get()), L"seq of FileAttribute");
    EXPECT_EQ(text(_eNodeClasses<_eSeparatorId::_eEnum>::leafTypeInfo()), L"LeafNode of _SeparatorId");
    EXPECT_EQ(text(_eTypeInfoOf<_ePair<SerialErrorType::_eEnum, int>>::get()), L"pair of (SerialErrorType, int)");
}

TEST(OsTypeInfo, ClassRecordsOfTheLibraryClasses) {
    const FilePath path(_eLiteral(L"/tmp/"), _eLiteral(L"a"));
    const FileRef file(nullptr, false);
    // Only the descriptors of file and stats are read, so null arguments are enough.
    const FileStats stats(nullptr, nullptr, nullptr, FileAttributes(), 0);
    const Environment env(L"/opt/t/bin/prog");
    const qztest::ClassRecordCase cases[] = {
        {path.typeDescriptor(), L"FilePath", osLibraryModuleRecord(), 0, 1, nullptr},
        {stats.typeDescriptor(), L"FileStats", osLibraryModuleRecord(), 9, 1, nullptr},
        {file.typeDescriptor(), L"FileRef", builtinModuleRecord(), 21, 1, nullptr},
        {env.typeDescriptor(), L"Environment", builtinModuleRecord(), 19, 1, nullptr},
    };
    for (const auto& c : cases) qztest::expectClassRecord(c);
    EXPECT_EQ(text(typeInfoOfLowLevelSupport()), L"_lLowLevelSupport");
    // Objects of different classes order by their records, both ways.
    EXPECT_NE(path.compare(&env), _eRankSame);
    // Ranks 0 one way and 2 the other give the sum 2, but so would 1 and 1, which is why
    // _eRankSame is ruled out first. Which class comes first stays open.
    EXPECT_EQ(path.compare(&env) + env.compare(&path), 2);
}

}  // namespace
