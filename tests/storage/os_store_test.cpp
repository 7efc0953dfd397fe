// The operating-system library's storable classes and enumerations through a
// storage stream in memory.
#include <gtest/gtest.h>

#include <algorithm>

#include "cpp/Wrappers"
#include "storage_fixture.hpp"

using namespace qztest;

namespace {

// Stores `root` as a whole stream and loads it back.
_eHndl<_eAnyBase> roundTrip(const _eAnyBase& root, Memory& mem) {
    _eHndl<SerialError> err;
    storeStorableToFile(root, nullptr, mem.output(), 0, err);
    // A failed store is reported but does not stop the helper. A failed load comes back as an
    // error object, which the callers can print through asError.
    EXPECT_FALSE(err) << (err ? text(err->text) : std::wstring());
    return loadStorableFromFile(nullptr, mem.input(), 0, 0);
}

// Searches the raw bytes for the letters of the name, so it shows that the name was written but
// not where or in what role.
bool contains(const std::vector<int>& bytes, const char* name) {
    const std::vector<int> n = ascii(name);
    return std::search(bytes.begin(), bytes.end(), n.begin(), n.end()) != bytes.end();
}

}  // namespace

TEST(OsStore, TimeFieldsInDeclarationOrder) {
    Writer w;
    // All seven values differ, so two fields stored in the wrong order would show up.
    const _eHndl<Time> t(new Time(1, 2, 3, 4, 5, 6, 2026));
    // Calls storeFields directly, so no class declaration or object bracket is written and the
    // reader can start with the first int.
    t->storeFields(*w.s);
    Memory mem(w.mem.bytes());
    const _eHndl<_eFillStream> r = reader(mem);
    for (int expected : {1, 2, 3, 4, 5, 6, 2026}) EXPECT_EQ(r->readInt(), expected);

    // And load takes them back in the same order.
    Memory again(w.mem.bytes());
    const _eHndl<_eFillStream> r2 = reader(again);
    // Starts from a default Time and is filled by load, which reads the bare fields just as
    // storeFields left them.
    _eHndl<Time> loaded(new Time());
    loaded->load(*r2);
    EXPECT_TRUE(Time::equal(loaded.get(), t.get())) << text(loaded->toString());
}

TEST(OsStore, TimeRoundTripAndSharing) {
    Memory mem;
    const _eHndl<Time> t(new Time(0, 7, 6, 2, 15, 12, 2026));
    const _eHndl<_eAnyBase> back = roundTrip(*t, mem);
    // When the type is wrong, the message shows the text of the load error, if there was one.
    ASSERT_TRUE(back && back->typeId() == typeid(Time)) << (asError(back) ? text(asError(back)->text) : L"");
    EXPECT_TRUE(Time::equal(static_cast<const Time*>(back.get()), t.get()));
    EXPECT_TRUE(contains(bytesOf(mem.bytes()), "Time"));

    // One Time held twice is written once and comes back as one object.
    Memory mem2;
    const _eHndl<Node> node(new Node());
    // Both fields point to the object that `t` already holds; no copy is made.
    node->a = _eHndl<_eAnyBase>(t.get());
    node->b = _eHndl<_eAnyBase>(t.get());
    const _eHndl<_eAnyBase> loaded = roundTrip(*node, mem2);
    ASSERT_TRUE(loaded && loaded->typeId() == typeid(Node));
    const Node& n = static_cast<const Node&>(*loaded);
    ASSERT_TRUE(n.a && n.a->typeId() == typeid(Time));
    // Comparing addresses proves the sharing: two equal Time objects would pass the check below
    // but not this one.
    EXPECT_EQ(n.a.get(), n.b.get());
    EXPECT_TRUE(Time::equal(static_cast<const Time*>(n.a.get()), t.get()));
}

TEST(OsStore, OsInfoRoundTripCarriesItsKindAsAnEnumeration) {
    Writer w;
    const _eHndl<OsInfo> info(new OsInfo(OsType::windowsNT, 5, 1, 2, 0));
    info->storeFields(*w.s);
    EXPECT_TRUE(contains(w.bytes(), "_OsType"));
    Memory fields(w.mem.bytes());
    const _eHndl<_eFillStream> r = reader(fields);
    // The enumeration is the first field and is read under its storage name; the four ints follow
    // in constructor order.
    EXPECT_EQ(r->readEnum(L"_OsType"), OsType::windowsNT);
    for (int expected : {5, 1, 2, 0}) EXPECT_EQ(r->readInt(), expected);

    Memory mem;
    const _eHndl<_eAnyBase> back = roundTrip(*info, mem);
    ASSERT_TRUE(back && back->typeId() == typeid(OsInfo)) << (asError(back) ? text(asError(back)->text) : L"");
    EXPECT_TRUE(OsInfo::equal(static_cast<const OsInfo*>(back.get()), info.get()));
    // The numbers 5 and 1 appear as the version, 2 and 0 after SP.
    EXPECT_EQ(text(static_cast<const OsInfo&>(*back).toString()), L"windowsNT 5.1 SP2.0");
}

TEST(OsStore, OsInfoReadsAnEnumerationStoredUnderAnotherName) {
    Writer w;
    // Stores an OsType value under the name of another enumeration. The load is expected to go by
    // the ordinal and still give linux.
    w.s->writeEnum(L"_FileError", OsType::linux);
    // The remaining fields are written by hand in the order in which load expects them.
    for (int v : {3, 21, 0, 0}) w.s->writeInt(v);
    Memory mem(w.mem.bytes());
    const _eHndl<_eFillStream> r = reader(mem);
    _eHndl<OsInfo> info(new OsInfo());
    info->load(*r);
    EXPECT_EQ(text(info->toString()), L"linux 3.21 SP0.0");
}

TEST(OsStore, LibraryEnumerationsAreFoundByName) {
    // Looks up a type by name and makes a fresh object of it, the way a reader does when it meets
    // the name in a stream.
    auto blankOf = [](const wchar_t* name) {
        return _eInstblTypeInfo::fromName(str(name), false, false)->newObject();
    };
    const _eHndl<_eAny> separator = blankOf(L"_SeparatorId");
    ASSERT_TRUE(separator);
    // typeid of the dereferenced pointer gives the class of the object made, not the static type
    // of the handle.
    EXPECT_TRUE(typeid(*separator.get()) == typeid(_eEnumWrapper<_eSeparatorId>));
    // Storage names are found as well as type-table names.
    EXPECT_NO_THROW(_eInstblTypeInfo::fromName(str(L"_FileError"), false, false));
    const _eHndl<_eAny> fileError = blankOf(L"FileError");
    EXPECT_TRUE(typeid(*fileError.get()) == typeid(FileError::_eWrapper));
    const _eHndl<_eAny> time = blankOf(L"Time");
    EXPECT_TRUE(typeid(*time.get()) == typeid(Time));
}
