// The operating-system library's module: its object factory and the order
// of its classes.
#include <gtest/gtest.h>

#include <typeinfo>

#include "stream_error.hpp"
#include "cpp/Module.hpp"
#include "cpp/StreamException.hpp"
#include "cpp/TypeInfo.hpp"
#include "cpp/Wrappers"
#include "os/OsLib.hpp"

using namespace qzrt;

namespace {

// The kind of the stream exception `f` raises, or -1 when it raises none.
template <class F>
int streamErrorKind(F f) {
    return qztest::streamError(f).first;
}

}  // namespace

TEST(OsLibraryModule, FactoryMakesBlankObjectsOfTheStorableClasses) {
    const _eModuleRef os(osLibraryModuleRecord());
    struct Case {
        int index;
        const std::type_info& made;
    };
    const Case cases[] = {{1, typeid(Time)},
                          {2, typeid(FileModeType::_eWrapper)},
                          {3, typeid(FileError::_eWrapper)},
                          {4, typeid(FileAttribute::_eWrapper)},
                          {5, typeid(OsType::_eWrapper)},
                          {6, typeid(OsInfo)},
                          {8, typeid(DebugType::_eWrapper)},
                          {10, typeid(_eEnumWrapper<_eSeparatorId>)},
                          {11, typeid(SerialErrorType::_eWrapper)},
                          {13, typeid(SocketMode::_eWrapper)},
                          {14, typeid(SocketError::_eWrapper)}};
    for (const Case& c : cases) {
        const _eHndl<_eAny> made = os.makeObject(c.index);
        ASSERT_TRUE(made) << c.index;
        EXPECT_TRUE(typeid(*made.get()) == c.made) << c.index;
        // A made object names its own class of the module.
        EXPECT_EQ(made->typeInfo()->module.record(), osLibraryModuleRecord()) << c.index;
        EXPECT_EQ(made->typeInfo()->classIndex, c.index);
    }
    const Time blank;
    EXPECT_TRUE(Time::equal(static_cast<const Time*>(os.makeObject(1).get()), &blank));
    EXPECT_EQ(static_cast<const OsInfo*>(os.makeObject(6).get())->osType, OsType::unknown);

    // Classes that are never stored, and indexes outside the table.
    for (int index : {0, 7, 9, 12, 15, -1}) EXPECT_EQ(streamErrorKind([&] { os.makeObject(index); }), 3) << index;
}

TEST(OsLibraryModule, ClassesOfTheLibraryOrderAsTheirTypeTableSays) {
    const _eHndl<FileError::_eWrapper> file(new FileError::_eWrapper(FileError::otherError));
    const _eHndl<SocketError::_eWrapper> socket(new SocketError::_eWrapper(SocketError::success));
    EXPECT_EQ(file->compare(socket.get()), 0);
    EXPECT_EQ(socket->compare(file.get()), 2);

    // Time and OsInfo sit below the storable base class.
    const _eHndl<Time> time(new Time(0, 0, 0, 6, 1, 1, 2000));
    const _eHndl<OsInfo> info(new OsInfo(OsType::linux, 0, 0));
    EXPECT_EQ(time->typeDescriptor()->level, 2);
    EXPECT_EQ(time->typeDescriptor()->parent, info->typeDescriptor()->parent);
    EXPECT_EQ(time->typeInfo()->classIndex, 1);
    EXPECT_EQ(info->typeInfo()->classIndex, 6);
    EXPECT_EQ(info->compare(time.get()), 0);  // "OsInfo" before "Time"
    EXPECT_EQ(time->compare(info.get()), 2);
}
