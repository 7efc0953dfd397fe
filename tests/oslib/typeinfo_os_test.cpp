// Type information of the operating-system library's enumerations.
#include <gtest/gtest.h>

#include <string>

#include "cpp/Btree_2"
#include "cpp/TypeInfo.hpp"
#include "os/OsEnums.hpp"

using namespace qzrt;

namespace {

std::wstring text(const _eTypeInfoHndl& t) {
    const _eSeq<wchar_t> s = t->toString();
    std::wstring out;
    for (int i = 0; i < s.size(); ++i) out.push_back(s.at(i));
    return out;
}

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
    EXPECT_EQ(a.get(), FileAttribute::staticTypeInfo().get());
    EXPECT_EQ(_eTypeInfoOf<FileAttribute::_eEnum>::get().get(), a.get());
    EXPECT_EQ(text(_eTypeInfoOf<_eSeq<FileAttribute::_eEnum>>::get()), L"seq of FileAttribute");
    EXPECT_EQ(text(_eNodeClasses<_eSeparatorId::_eEnum>::leafTypeInfo()), L"LeafNode of _SeparatorId");
    EXPECT_EQ(text(_eTypeInfoOf<_ePair<SerialErrorType::_eEnum, int>>::get()), L"pair of (SerialErrorType, int)");
}

}  // namespace
