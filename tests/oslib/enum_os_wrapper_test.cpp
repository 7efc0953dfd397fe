// Wrappers of the operating-system library's enumerations, and the library's
// member-name tables against the runtime's enumeration tables.
#include <gtest/gtest.h>

#include <string>

#include "cpp/Wrappers"
#include "os/OsEnums.hpp"

#include "text.hpp"

using namespace qzrt;

namespace {

using qztest::wide;

// Compares the library's own table for X with the one the runtime finds by enumeration id. The
// count is asserted first so that the loop indexes both arrays within their bounds, and a failed
// assertion leaves only this helper, so the caller still checks the other enumerations.
template <class X>
void expectSameTable() {
    const _eEnumTable& t = _eEnumTableOf(_eEnumIdOf<X>::id);
    ASSERT_EQ(t.memberCount, X::memberCount) << t.enumName;
    for (int i = 0; i < X::memberCount; ++i) EXPECT_EQ(std::wstring(t.memberNames[i]), X::memberNames[i]);
    EXPECT_EQ(std::wstring(t.storageName), X::storageName);
}

}  // namespace

TEST(OsEnumWrapperTest, LibraryTablesAgreeWithTheRuntimeTables) {
    expectSameTable<FileModeType>();
    expectSameTable<FileError>();
    expectSameTable<FileAttribute>();
    expectSameTable<OsType>();
    expectSameTable<DebugType>();
    expectSameTable<_eSeparatorId>();
    expectSameTable<SerialErrorType>();
    expectSameTable<SocketMode>();
    expectSameTable<SocketError>();
}

TEST(OsEnumWrapperTest, FileErrorWrapper) {
    const _eHndl<FileError::_eWrapper> notFound(new FileError::_eWrapper(FileError::fileNotFound));
    const _eHndl<FileError::_eWrapper> other(new FileError::_eWrapper(FileError::otherError));
    const _eHndl<FileError::_eWrapper> notFound2(new FileError::_eWrapper(FileError::fileNotFound));
    EXPECT_EQ(wide(notFound->toString()), L"fileNotFound");
    // compare answers with an ordinal: 0 for less, 1 for equal, 2 for greater. fileNotFound comes
    // before otherError, hence 0 and, the other way round, 2; null ranks below a value.
    EXPECT_EQ(notFound->compare(other.get()), 0);
    EXPECT_EQ(other->compare(notFound.get()), 2);
    EXPECT_EQ(notFound->compare(notFound2.get()), 1);
    EXPECT_EQ(notFound->compare(nullptr), 2);
    EXPECT_FALSE(notFound->equals(nullptr));
    EXPECT_TRUE(notFound->equals(notFound2.get()));

    // Members of two enumerations can share a name and still differ: both wrappers print the same
    // text, but equals also looks at the type.
    const _eHndl<SocketError::_eWrapper> socket(new SocketError::_eWrapper(SocketError::success));
    const FileError::_eWrapper success(FileError::success);
    EXPECT_EQ(wide(socket->toString()), wide(success.toString()));
    EXPECT_FALSE(success.equals(socket.get()));

    const _eTypeInfoHndl type = notFound->typeInfo();
    EXPECT_EQ(type->module.record(), osLibraryModuleRecord());
    // The class index is the type's position in OsLibraryClass, where FileError is 3 and
    // SocketError 14, so reordering that table breaks these checks.
    EXPECT_EQ(type->classIndex, 3);
    EXPECT_EQ(type.get(), _eTypeInfoOf<FileError::_eEnum>::get().get());
    EXPECT_EQ(type.get(), FileError::staticTypeInfo().get());
    EXPECT_EQ(SocketError::_eWrapper().typeInfo()->classIndex, 14);
    EXPECT_EQ(notFound->typeDescriptor(), success.typeDescriptor());
    // The exact type of a wrapper is asked for by the plain enumeration's typeid, not by that of
    // the wrapper class.
    EXPECT_TRUE(isExactType(notFound.get(), typeid(FileError::_eEnum)));
    EXPECT_FALSE(isExactType(socket.get(), typeid(FileError::_eEnum)));
}

TEST(OsEnumWrapperTest, ComparatorsOfLibraryEnumerations) {
    // The comparator takes bare enumeration values and uses the same scale as the wrappers: hidden
    // lies after read, which gives 2.
    EXPECT_EQ(_n1_SimpleComparator<FileAttribute::_eEnum>::shared()->compare(FileAttribute::hidden,
                                                                             FileAttribute::read),
              2);
    EXPECT_TRUE(_n1_SimpleComparator<FileModeType::_eEnum>::staticTypeInfo()->arguments.at(0)->equals(
        FileModeType::_eWrapper().typeInfo().get()));
}
