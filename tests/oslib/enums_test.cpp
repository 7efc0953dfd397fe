/*
 * Pins the enumeration tables of the operating-system library to literal values: ordinals, member
 * names, storage names and the order of its types. Because the expected names are spelled out
 * here, a renamed or moved member shows up even when two tables of the program change together.
 * The tests only read constant tables, so they share no state and need no order.
 */
#include <gtest/gtest.h>

#include <cwchar>

#include "os/OsEnums.hpp"

using namespace qzrt;

TEST(OsEnums, MemberNamesAndOrdinals) {
    EXPECT_EQ(FileError::otherError, 16);
    EXPECT_STREQ(FileError::name(FileError::otherError), L"otherError");
    EXPECT_STREQ(FileError::name(FileError::attribError), L"attribError");
    // A plain number serves as well as an enumerator, since name() looks a member up by its
    // ordinal.
    EXPECT_STREQ(SerialErrorType::name(3), L"systemVersionError");
    EXPECT_STREQ(SerialErrorType::name(SerialErrorType::unspecifiedError), L"unspecifiedError");
    EXPECT_STREQ(FileAttribute::name(FileAttribute::directory), L"directory");
    EXPECT_STREQ(OsType::name(OsType::linux), L"linux");
    EXPECT_STREQ(DebugType::name(DebugType::constraints), L"constraints");
    EXPECT_STREQ(_eSeparatorId::name(_eSeparatorId::DoubleArrow), L"DoubleArrow");
    EXPECT_STREQ(SocketError::name(SocketError::connectionNotOpen), L"connectionNotOpen");
    EXPECT_STREQ(SocketMode::name(1), L"server");
    EXPECT_STREQ(FileModeType::name(FileModeType::text), L"text");
}

TEST(OsEnums, OutOfRangeOrdinalsHaveNoName) {
    // The last member, otherError, is 16, so 17 is the first ordinal past the end; -1 covers the
    // lower bound.
    EXPECT_EQ(FileError::name(17), nullptr);
    EXPECT_EQ(FileError::name(-1), nullptr);
    EXPECT_EQ(OsType::name(5), nullptr);
}

TEST(OsEnums, StorageNames) {
    EXPECT_STREQ(FileModeType::storageName, L"_FileModeType");
    EXPECT_STREQ(FileError::storageName, L"_FileError");
    EXPECT_STREQ(FileAttribute::storageName, L"_FileAttribute");
    EXPECT_STREQ(OsType::storageName, L"_OsType");
    EXPECT_STREQ(DebugType::storageName, L"_DebugType");
    // The storage name is not always an underscore plus the C++ name: _eSeparatorId is stored as
    // _SeparatorId.
    EXPECT_STREQ(_eSeparatorId::storageName, L"_SeparatorId");
    EXPECT_STREQ(SerialErrorType::storageName, L"_SerialErrorType");
    EXPECT_STREQ(SocketMode::storageName, L"_SocketMode");
    EXPECT_STREQ(SocketError::storageName, L"_SocketError");
}

TEST(OsEnums, TypeTableOrder) {
    // The position in this array is the class index, so a new type in the middle would shift the
    // indices after it.
    const wchar_t* expected[] = {L"FilePath", L"Time",      L"FileModeType",    L"FileError",
                                 L"FileAttribute", L"OsType", L"OsInfo",       L"FileMode",
                                 L"DebugType", L"FileStats", L"_SeparatorId",  L"SerialErrorType",
                                 L"_eEnvironmentSupport", L"SocketMode", L"SocketError"};
    ASSERT_EQ(OsLibraryClass::memberCount, 15);
    for (int i = 0; i < 15; ++i) EXPECT_STREQ(OsLibraryClass::name(i), expected[i]) << i;
    EXPECT_EQ(OsLibraryClass::OsInfo, 6);
    EXPECT_EQ(OsLibraryClass::SocketError, 14);
}
