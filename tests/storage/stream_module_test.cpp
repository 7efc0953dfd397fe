// The storage module, the two stream modules and the stream header's module
// (type and heap tables), heap descriptions, the heap search,
// module-descriptor equality, the optional-handle order, separator lists and
// the class records of the storage-stream classes and the stream header.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "class_record.hpp"
#include "cpp/Btree_2"
#include "cpp/Module.hpp"
#include "cpp/StreamException.hpp"
#include "cpp/TypeInfo.hpp"
#include "os/Heap.hpp"
#include "storage/Storage.hpp"
#include "storage/StreamModule.hpp"
#include "stream_error.hpp"
#include "text.hpp"

using namespace qzrt;
using qztest::wide;

namespace {

// Appends the components in list order, so {L"A", L"B"} becomes a two-part name that prints as
// A::B, and an empty list gives a name with no parts.
_eSeq<_eSeq<wchar_t>> parts(std::initializer_list<const wchar_t*> list) {
    _eSeq<_eSeq<wchar_t>> name;
    for (const wchar_t* p : list) name.append(_eLiteral(p));
    return name;
}

// Makes a new object on each call. Two calls with the same list therefore give different
// addresses, and a test that matches one against the other relies on a comparison of the names,
// not of pointers.
_eHndl<_aHeapInfo> heapInfo(std::initializer_list<const wchar_t*> list) {
    return _eHndl<_aHeapInfo>(new _aHeapInfo(parts(list)));
}

using qztest::streamError;

// ---- two test modules that declare heaps ------------------------------------------
//
//   older: 0 Only::Old   1 Dup
//   newer: 0 Other       1 Dup   2 Dup
// Each heap-table entry has a heap of its own.

_eModuleRecord olderRecord;
_eModuleRecord newerRecord;
// The array lengths have to follow the heap tables built in registerHeapModules, two entries for
// the older module and three for the newer. Tests compare addresses in these arrays to tell which
// table entry a search picked.
_eHeap olderHeaps[2];
_eHeap newerHeaps[3];

// The index goes straight into the array without a range check, so it must be a valid position in
// the module's heap table.
_eHeap* olderHeapAt(std::int32_t i) { return &olderHeaps[i]; }
_eHeap* newerHeapAt(std::int32_t i) { return &newerHeaps[i]; }

// Keeps the order of the list, because an entry's position in the table is also the index handed
// to olderHeapAt or newerHeapAt. Each handle is widened to _eHndl<_eAny>, the type the entry is
// built from.
_eHeapTable heapTable(std::initializer_list<_eHndl<_aHeapInfo>> infos) {
    _eHeapTable table;
    for (const auto& info : infos) table.append(_eHeapTableEntry(_eHndl<_eAny>(info)));
    return table;
}

// Registers both modules once, after the runtime's own, the older first.
void registerHeapModules() {
    // The result is dropped. The call stands first so that the runtime's modules are in the chain
    // before the two below join it; a walk from the newest module then meets newer, older and only
    // after them the runtime's own.
    lastModuleRecord();
    // Function-local statics are built on the first call only, so calling this again registers
    // nothing twice. They last until the program exits, which means both modules stay in the chain
    // for tests that run later. The order of the two declarations is the order of registration,
    // and the search test depends on it.
    static const _eModuleRegistration older(olderRecord, heapTable({heapInfo({L"Only", L"Old"}), heapInfo({L"Dup"})}),
                                            _eTypeTableOf({_eTypeEntry(L"OlderThing")}), _eInstantiationTable(),
                                            nullptr, nullptr, &olderHeapAt);
    // Dup stands here at 1 and 2 and also in the older module at 1. One name thus tests both
    // rules: which module wins, and which entry within it.
    static const _eModuleRegistration newer(
        newerRecord, heapTable({heapInfo({L"Other"}), heapInfo({L"Dup"}), heapInfo({L"Dup"})}),
        _eTypeTableOf({_eTypeEntry(L"NewerThing")}), _eInstantiationTable(), nullptr, nullptr, &newerHeapAt);
}

}  // namespace

// ---- the module tables ------------------------------------------------------------------

TEST(StreamModules, TypeTables) {
    // The names are listed in table order, and the position matters: HeapInfo is at 3 and
    // StreamException at 6, the same numbers that TypeInfoLevelAndParent expects in their class
    // records. Moving or inserting a name here means changing those numbers as well.
    const struct {
        _eModuleRecord* module;
        std::vector<const wchar_t*> names;
    } modules[] = {
        {storageModuleRecord(), {L"_Storable", L"_ModuleDescriptorData", L"_SerialError"}},
        {storageStreamModuleRecord(),
         {L"StorageStream", L"StoreStream", L"FillStream", L"HeapInfo", L"HeapMatcher", L"_VromException",
          L"StreamException"}},
        {byteStreamModuleRecord(),
         {L"_ByteData", L"_InputStream", L"_OutputStream", L"FileInputStreamBase", L"_FileInputStream",
          L"_StandardInputStream", L"FileOutputStreamBase", L"_FileOutputStream", L"_StandardOutputStream",
          L"_MemoryInputStream", L"_MemoryOutputStream"}},
        {streamHeaderModuleRecord(), {L"StreamHeader"}},
    };
    for (const auto& m : modules) {
        const _eHndl<_eModuleDescriptorData> d = _eModuleRef(m.module).descriptor();
        // These two checks are ASSERTs because the code below depends on them: the first guards
        // the dereference of d, the second keeps m.names[i] within range in the loop.
        ASSERT_TRUE(d);
        ASSERT_EQ(d->typeTable.size(), static_cast<int>(m.names.size()));
        for (int i = 0; i < d->typeTable.size(); ++i) {
            const _eTypeTableEntry e = d->typeTable.at(i);
            EXPECT_EQ(wide(e.typeName), m.names[i]) << i;
            // None of these classes is generic, so there are no parameters to count and no
            // separators to hold.
            EXPECT_EQ(e.templateArgCount, 0) << i;
            EXPECT_EQ(e.templateArgSeplist.size(), 0) << i;
        }
        EXPECT_EQ(d->instantiationTable.size(), 0);
    }
    EXPECT_EQ(_eModuleRef(storageModuleRecord()).descriptor()->heapTable.size(), 0);
    EXPECT_EQ(_eModuleRef(streamHeaderModuleRecord()).descriptor()->heapTable.size(), 0);
    // All of them are in the registry's chain.
    std::vector<_eModuleRecord*> chain;
    // Walks from the newest module back to the oldest, until previous() gives a reference that is
    // not valid. The check below looks for membership and not for position, since
    // registerHeapModules may have added modules in front.
    for (_eModuleRef r = lastModuleRecord(); r.isValid(); r = r.previous()) chain.push_back(r.record());
    for (const auto& m : modules) EXPECT_NE(std::find(chain.begin(), chain.end(), m.module), chain.end());
}

TEST(StreamModules, HeapTables) {
    // This module describes the classes HeapInfo and HeapMatcher but declares no heap itself; the
    // one stream heap belongs to the byte stream module.
    EXPECT_EQ(_eModuleRef(storageStreamModuleRecord()).descriptor()->heapTable.size(), 0);

    const _eModuleRef bytes(byteStreamModuleRecord());
    const _eHeapTable heaps = bytes.descriptor()->heapTable;
    ASSERT_EQ(heaps.size(), 1);
    const _eHndl<_eAny> info = heaps.at(0).heapName;
    ASSERT_TRUE(info);
    // The table holds a general handle, so the class has to be confirmed before the static_cast on
    // the next line may be relied on.
    ASSERT_EQ(info->typeId(), typeid(_aHeapInfo));
    const _eSeq<_eSeq<wchar_t>> name = static_cast<const _aHeapInfo*>(info.get())->name;
    ASSERT_EQ(name.size(), 1);
    EXPECT_EQ(wide(name.at(0)), L"_StreamHeap");
    EXPECT_EQ(wide(info->toString()), L"Heap: _StreamHeap");

    // heapAt takes the same index as the heap table, so entry 0, named _StreamHeap, must lead to
    // streamHeap().
    EXPECT_EQ(bytes.heapAt(0), streamHeap());
    // With a single entry, 1 is the first index past the end and -1 the first below the start.
    // Both raise kind 3, unlike an unknown heap name, which raises kind 4.
    EXPECT_EQ(streamError([&] { bytes.heapAt(1); }).first, 3);
    EXPECT_EQ(streamError([&] { bytes.heapAt(-1); }).first, 3);
}

// ---- heap descriptions ------------------------------------------------------------------

TEST(HeapInfo, OrderEqualityAndText) {
    const _eHndl<_aHeapInfo> ab = heapInfo({L"A", L"B"});
    // The rank is that of A::B against the other name. Components decide before length: against
    // {AA}, "A" is less than "AA", so the result is less even though A::B has more parts. Length
    // counts only when one name begins with the whole of the other, which makes {A} less than A::B
    // and A::B less than A::B::C.
    const struct {
        _eHndl<_aHeapInfo> other;
        int rank;
        bool equal;
    } cases[] = {
        {heapInfo({L"A", L"C"}), _eRankLess, false},
        {heapInfo({L"A"}), _eRankGreater, false},
        {heapInfo({L"A", L"B", L"C"}), _eRankLess, false},
        {heapInfo({L"AA"}), _eRankLess, false},
        {heapInfo({L"A", L"A"}), _eRankGreater, false},
        {heapInfo({L"A", L"B"}), _eRankSame, true},
    };
    for (const auto& c : cases) {
        const std::wstring label = wide(c.other->toString());
        EXPECT_EQ(ab->compare(c.other.get()), c.rank) << label;
        EXPECT_EQ(ab->equals(c.other.get()), c.equal) << label;
        // Equality is asked from both sides, so a one-sided answer, such as one that accepts a
        // longer name with the same beginning, would show up.
        EXPECT_EQ(c.other->equals(ab.get()), c.equal) << label;
    }
    EXPECT_EQ(wide(ab->toString()), L"Heap: A::B");
    EXPECT_EQ(wide(heapInfo({L"Top"})->toString()), L"Heap: Top");
    // An empty name still prints the prefix with its trailing space. The same text is expected as
    // the error message when findHeap gets a null pointer.
    EXPECT_EQ(wide(heapInfo({})->toString()), L"Heap: ");

    // A clone shares the name and is equal; another class never is.
    const _eHndl<_aHeapInfo> copy(static_cast<_aHeapInfo*>(ab->clone()));
    EXPECT_TRUE(copy->equals(ab.get()));
    EXPECT_TRUE(copy->name == ab->name);
    // An object of another class, to show that equals gives false for a foreign class as it does
    // for null.
    const _eHndl<_aHeapMatcher> matcher(new _aHeapMatcher());
    EXPECT_FALSE(ab->equals(matcher.get()));
    EXPECT_FALSE(ab->equals(nullptr));
}

TEST(HeapInfo, ListContains) {
    const _eHndl<_aHeapInfo> ab = heapInfo({L"A", L"B"});
    _eSeq<_eHndl<_aHeapInfo>> list;
    EXPECT_FALSE(contains(list, ab.get()));
    list.append(heapInfo({L"A"}));
    // A separate object with the same name as ab, so the next check passes only if contains
    // compares contents and not addresses.
    list.append(heapInfo({L"A", L"B"}));
    EXPECT_TRUE(contains(list, ab.get()));
    // B is a component of the listed A::B but not a whole name in the list, so it does not count
    // as contained.
    EXPECT_FALSE(contains(list, heapInfo({L"B"}).get()));
    EXPECT_FALSE(contains(list, nullptr));
    // Null is looked up like other values: it was absent while the list held just real objects,
    // and is found once the list has an empty handle.
    list.append(_eHndl<_aHeapInfo>());
    EXPECT_TRUE(contains(list, nullptr));
}

// ---- the heap search ----------------------------------------------------------------------

TEST(HeapSearch, FindsTheStreamHeap) {
    // The heap info passed in is newly made and is not the module's own object, so the match has
    // to be by name.
    EXPECT_EQ(findHeap(heapInfo({L"_StreamHeap"}).get()), streamHeap());
    // The heap info the module itself declared is found as the same object.
    const _eHndl<_eAny> declared = _eModuleRef(byteStreamModuleRecord()).descriptor()->heapTable.at(0).heapName;
    EXPECT_EQ(findHeap(static_cast<const _aHeapInfo*>(declared.get())), streamHeap());
}

TEST(HeapSearch, UnknownHeapRaisesKind4) {
    // Each pair holds the error kind and the message, and the message is the text of the heap info
    // that was searched for. The second case adds a component to a name that exists: a match needs
    // the whole name, so _StreamHeap::X fails.
    const std::pair<int, std::wstring> cases[] = {
        {4, L"Heap: A::B"},
        {4, L"Heap: _StreamHeap::X"},
        {4, L"Heap: "},
    };
    EXPECT_EQ(streamError([] { findHeap(heapInfo({L"A", L"B"}).get()); }), cases[0]);
    EXPECT_EQ(streamError([] { findHeap(heapInfo({L"_StreamHeap", L"X"}).get()); }), cases[1]);
    // No heap info at all names no heap: the same failure, not a crash.
    EXPECT_EQ(streamError([] { findHeap(nullptr); }), cases[2]);
}

TEST(HeapSearch, NewestModuleAndFirstEntryWin) {
    registerHeapModules();
    // Three entries are named Dup. The expected one is index 1 of the newer module: the newer
    // module goes before the older, and within it index 1 goes before index 2.
    EXPECT_EQ(findHeap(heapInfo({L"Dup"}).get()), &newerHeaps[1]);
    EXPECT_EQ(findHeap(heapInfo({L"Other"}).get()), &newerHeaps[0]);
    // A name only the older module declares is found past the newer one.
    EXPECT_EQ(findHeap(heapInfo({L"Only", L"Old"}).get()), &olderHeaps[0]);
    // The runtime's own heap is still found behind both.
    EXPECT_EQ(findHeap(heapInfo({L"_StreamHeap"}).get()), streamHeap());

    // The search on a matcher of its own: module and index of the match;
    // after a failed search the cursor and index stay where they were.
    _eHndl<_aHeapMatcher> m(new _aHeapMatcher());
    // One matcher serves all three searches below, so each also shows what a search does with the
    // state left by the one before.
    m->find(heapInfo({L"Only", L"Old"}).get());
    EXPECT_TRUE(m->found);
    EXPECT_EQ(m->moduleCursor.record(), &olderRecord);
    EXPECT_EQ(m->heapIndex, 0);
    // The last search left the cursor on the older module, which has a Dup of its own at index 1.
    // Ending on newerRecord shows that find starts again from the newest module; the index alone
    // could not show it, as it is 1 in both.
    m->find(heapInfo({L"Dup"}).get());
    EXPECT_TRUE(m->found);
    EXPECT_EQ(m->moduleCursor.record(), &newerRecord);
    EXPECT_EQ(m->heapIndex, 1);
    // Only found tells that this search failed. The cursor and index still describe the Dup match,
    // so a caller must check found before using them.
    m->find(heapInfo({L"Nowhere"}).get());
    EXPECT_FALSE(m->found);
    EXPECT_EQ(m->moduleCursor.record(), &newerRecord);
    EXPECT_EQ(m->heapIndex, 1);
}

TEST(HeapSearch, MatcherCloneAndEquality) {
    const _eHndl<_aHeapMatcher> fresh(new _aHeapMatcher());
    // A new matcher starts at the newest module and at index 0, with nothing found.
    EXPECT_EQ(fresh->moduleCursor, lastModuleRecord());
    EXPECT_EQ(fresh->heapIndex, 0);
    EXPECT_FALSE(fresh->found);

    const _eHndl<_aHeapMatcher> copy(static_cast<_aHeapMatcher*>(fresh->clone()));
    EXPECT_TRUE(copy->equals(fresh.get()));
    EXPECT_TRUE(fresh->equals(copy.get()));

    // Each entry changes one field to a value that differs from a new matcher's, so a field left
    // out of equals is named in the failure output.
    const struct {
        const char* field;
        void (*change)(_aHeapMatcher&);
    } changes[] = {
        {"moduleCursor", [](_aHeapMatcher& m) { m.moduleCursor = m.moduleCursor.previous(); }},
        {"heapIndex", [](_aHeapMatcher& m) { m.heapIndex = 1; }},
        {"found", [](_aHeapMatcher& m) { m.found = true; }},
    };
    for (const auto& c : changes) {
        // Every round starts from a new clone of the unchanged matcher. Changes therefore do not
        // add up, and an inequality can come only from the field under test.
        _eHndl<_aHeapMatcher> other(static_cast<_aHeapMatcher*>(fresh->clone()));
        c.change(*other);
        EXPECT_FALSE(other->equals(fresh.get())) << c.field;
        // The clone carries the changed field along.
        const _eHndl<_aHeapMatcher> again(static_cast<_aHeapMatcher*>(other->clone()));
        EXPECT_TRUE(again->equals(other.get())) << c.field;
    }
    EXPECT_FALSE(fresh->equals(heapInfo({L"A"}).get()));
    EXPECT_FALSE(fresh->equals(nullptr));
}

// ---- optional handles, separator lists ------------------------------------------------------

TEST(OptionalHandles, Order) {
    const _eHndl<_aHeapInfo> a = heapInfo({L"A"});
    const _eHndl<_aHeapInfo> b = heapInfo({L"B"});
    const _eHndl<_aHeapInfo> none;
    // An empty handle ranks before one that holds an object, and two empty handles rank the same.
    // The objects' own compare matters only when both handles are filled, as with A before B.
    const struct {
        const _eHndl<_aHeapInfo>* left;
        const _eHndl<_aHeapInfo>* right;
        int rank;
    } cases[] = {
        {&none, &none, _eRankSame}, {&none, &a, _eRankLess},  {&a, &none, _eRankGreater},
        {&a, &b, _eRankLess},       {&b, &a, _eRankGreater},  {&a, &a, _eRankSame},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(compareOptionalHandles(*cases[i].left, *cases[i].right), cases[i].rank) << i;
    // Handles of different classes: the first object's compare.
    const _eHndl<_eAny> asAny(a);
    // The left handle has the static type _eAny and the right one _aHeapInfo, yet the answer is
    // still that of A against B.
    EXPECT_EQ(compareOptionalHandles(asAny, b), _eRankLess);
}

TEST(SeparatorLists, Make2AppendsToACopy) {
    using S = _eSeparatorId;
    const _eSeparatorList one = _eSeparators({S::Comma});
    // make2 adds its two separators at the end: {Comma} with RightArrow and Comma gives Comma,
    // RightArrow, Comma.
    const _eSeparatorList three = make2(one, S::RightArrow, S::Comma);
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three.at(0), S::Comma);
    EXPECT_EQ(three.at(1), S::RightArrow);
    EXPECT_EQ(three.at(2), S::Comma);
    EXPECT_EQ(one.size(), 1);  // the source list is not changed
    // An empty source list is allowed and gives just the two added separators.
    EXPECT_TRUE(make2(_eSeparatorList(), S::Comma, S::Comma) == _eSeparators({S::Comma, S::Comma}));
}

// ---- module descriptors ----------------------------------------------------------------------

TEST(ModuleDescriptor, Equality) {
    const _eHeapTable heaps = heapTable({heapInfo({L"H"})});
    const _eTypeTable types = _eTypeTableOf({_eTypeEntry(L"A"), _eTypeEntry(L"B", 2, {_eSeparatorId::Comma})});
    _eInstantiationTable insts;
    // An instance entry for the generic B with an empty argument list. It makes this table
    // non-empty, so that the "no instances" case below differs from it.
    insts.append(_eInstantiationTableEntry(_eLiteral(L"B"), _eSeparators({_eSeparatorId::Comma}),
                                           _eSeq<_eFrom<_eTemplateArgActual>>()));
    const _eHndl<_eModuleDescriptorData> d(new _eModuleDescriptorData(heaps, types, insts));

    // The same tables; tables built apart with equal entries.
    const _eHndl<_eModuleDescriptorData> same(new _eModuleDescriptorData(heaps, types, insts));
    EXPECT_TRUE(d->equals(same.get()));
    // equals takes a pointer, which may be null or point to another class; equalFields takes a
    // descriptor by reference and so is left with just the fields to compare.
    EXPECT_TRUE(d->equalFields(*same));
    // The heap info in this table is a different object with the same name. Equality of heap
    // tables must therefore look through the handles at the names.
    const _eHndl<_eModuleDescriptorData> rebuilt(new _eModuleDescriptorData(
        heapTable({heapInfo({L"H"})}),
        _eTypeTableOf({_eTypeEntry(L"A"), _eTypeEntry(L"B", 2, {_eSeparatorId::Comma})}), insts));
    EXPECT_TRUE(d->equals(rebuilt.get()));

    // A clone holds the same tables.
    const _eHndl<_eModuleDescriptorData> copy(static_cast<_eModuleDescriptorData*>(d->clone()));
    EXPECT_TRUE(copy->equals(d.get()));
    EXPECT_TRUE(d->equals(copy.get()));

    // One changed entry, or one table of another length, makes them unequal.
    _eTypeTable renamed = types.take(1);
    renamed.append(_eTypeEntry(L"C", 2, {_eSeparatorId::Comma}));
    _eTypeTable otherSeps = types.take(1);
    // Same name and same parameter count as the original B; only the separator differs, so
    // equality has to include the separator lists.
    otherSeps.append(_eTypeEntry(L"B", 2, {_eSeparatorId::RightArrow}));
    _eTypeTable longer = types;
    longer.append(_eTypeEntry(L"D"));
    const struct {
        const char* what;
        _eHndl<_eModuleDescriptorData> other;
    } unequal[] = {
        {"type renamed", _eHndl<_eModuleDescriptorData>(new _eModuleDescriptorData(heaps, renamed, insts))},
        {"separators", _eHndl<_eModuleDescriptorData>(new _eModuleDescriptorData(heaps, otherSeps, insts))},
        {"type table longer", _eHndl<_eModuleDescriptorData>(new _eModuleDescriptorData(heaps, longer, insts))},
        {"heap renamed",
         _eHndl<_eModuleDescriptorData>(new _eModuleDescriptorData(heapTable({heapInfo({L"G"})}), types, insts))},
        {"no heaps", _eHndl<_eModuleDescriptorData>(new _eModuleDescriptorData(_eHeapTable(), types, insts))},
        {"no instances", _eHndl<_eModuleDescriptorData>(new _eModuleDescriptorData(heaps, types, {}))},
    };
    for (const auto& c : unequal) {
        // The two checks run in opposite directions and through different methods, so each
        // difference must be noticed from both sides.
        EXPECT_FALSE(d->equals(c.other.get())) << c.what;
        EXPECT_FALSE(c.other->equalFields(*d)) << c.what;
    }
    // The changes went to copies: the original tables still match.
    EXPECT_TRUE(d->equals(same.get()));

    // This heap info names the same heap H as the descriptor's table, but it is an object of
    // another class and so unequal.
    EXPECT_FALSE(d->equals(heapInfo({L"H"}).get()));
    EXPECT_FALSE(d->equals(nullptr));
}

// ---- class records ------------------------------------------------------------------------------

TEST(StreamClassRecords, TypeInfoLevelAndParent) {
    const _aHeapInfo info(parts({L"A"}));
    const _aHeapMatcher matcher;
    const _aStreamException exception(_eLiteral(L"m"), 4);
    const _eStreamHeader header;
    // The number after the module is the class's position in that module's type table, and the
    // next one is its level. A class without a parent has level 1; StreamException derives from
    // _VromException and so has level 2 with that class's record as its parent.
    const qztest::ClassRecordCase cases[] = {
        {info.typeDescriptor(), L"HeapInfo", storageStreamModuleRecord(), 3, 1, nullptr},
        {matcher.typeDescriptor(), L"HeapMatcher", storageStreamModuleRecord(), 4, 1, nullptr},
        {_eVromException::classDescriptor(), L"_VromException", storageStreamModuleRecord(), 5, 1, nullptr},
        {exception.typeDescriptor(), L"StreamException", storageStreamModuleRecord(), 6, 2,
         _eVromException::classDescriptor()},
        {header.typeDescriptor(), L"StreamHeader", streamHeaderModuleRecord(), 0, 1, nullptr},
    };
    for (const auto& c : cases) qztest::expectClassRecord(c);
    // The records are the classes' own, and their type information is the
    // classes' static one.
    EXPECT_EQ(info.typeDescriptor(), _aHeapInfo::classDescriptor());
    EXPECT_EQ(matcher.typeDescriptor(), _aHeapMatcher::classDescriptor());
    EXPECT_EQ(exception.typeDescriptor(), _aStreamException::classDescriptor());
    // Type information is compared with equals, by content, whereas the records above are compared
    // by address.
    EXPECT_TRUE(_aHeapInfo::staticTypeInfo()->equals(info.typeDescriptor()->typeInfo.get()));
    EXPECT_TRUE(_aHeapMatcher::staticTypeInfo()->equals(matcher.typeDescriptor()->typeInfo.get()));
    EXPECT_TRUE(_eVromException::staticTypeInfo()->equals(_eVromException::classDescriptor()->typeInfo.get()));
    EXPECT_TRUE(_aStreamException::staticTypeInfo()->equals(exception.typeDescriptor()->typeInfo.get()));
    EXPECT_EQ(header.typeDescriptor(), _eStreamHeader::classDescriptor());
    EXPECT_TRUE(_eStreamHeader::staticTypeInfo()->equals(header.typeDescriptor()->typeInfo.get()));
    // A record is built once: the same address on every call.
    EXPECT_EQ(_aStreamException::classDescriptor(), _aStreamException::classDescriptor());
    // The default order ranks the classes by their records' names.
    EXPECT_NE(info.compare(&matcher), _eRankSame);
}

TEST(StreamExceptions, CloneAndEquality) {
    const _eHndl<_aStreamException> e(new _aStreamException(_eLiteral(L"Heap: A"), 4));
    const _eHndl<_aStreamException> copy(static_cast<_aStreamException*>(e->clone()));
    EXPECT_TRUE(copy->equals(e.get()));
    EXPECT_EQ(copy->kind, 4);
    EXPECT_TRUE(copy->message == e->message);
    // Both the message and the kind count. The last case differs only by a trailing space, which
    // is enough to make the exceptions unequal.
    const struct {
        const wchar_t* message;
        int kind;
        bool equal;
    } cases[] = {
        {L"Heap: A", 4, true},
        {L"Heap: A", 5, false},
        {L"Heap: B", 4, false},
        {L"Heap: A ", 4, false},
    };
    for (const auto& c : cases) {
        const _eHndl<_aStreamException> other(new _aStreamException(_eLiteral(c.message), c.kind));
        EXPECT_EQ(e->equals(other.get()), c.equal) << c.kind;
    }
    // The heap info's text is "Heap: A", exactly the exception's message, yet the classes differ
    // and so the objects are unequal.
    EXPECT_FALSE(e->equals(heapInfo({L"A"}).get()));
}

// ---- runtime classes that the storage module describes ---------------------------

TEST(StorageModule, StorableDescriptor) {
    // The smallest concrete storable. It declares no class record of its own, so typeDescriptor()
    // gives the one inherited from _eStorable, which is what this test examines. Its clone returns
    // null, so an object of this class must not be used where a copy is needed.
    struct Stored : public _eStorable {
        _eAnyBase* clone() const override { return nullptr; }
        const std::type_info& typeId() const override { return typeid(Stored); }
        void store(_eStoreStream&) const override {}
        void load(_eFillStream&) override {}
        void storeFields(_eStoreStream&) const override {}
    };
    const Stored s;
    const _eClassDescriptor* d = s.typeDescriptor();
    // An ASSERT, because the checks below read through the pointer.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->level, 1);
    EXPECT_EQ(d->parent, nullptr);
    EXPECT_EQ(wide(d->typeInfo->toString()), L"_Storable");
    EXPECT_TRUE(_eStorable::staticTypeInfo()->equals(d->typeInfo.get()));
    // The base part has no fields: any two storables agree on it.
    EXPECT_TRUE(s.equalFields(Stored()));
}

TEST(StorageModule, ModuleDescriptorTypeName) {
    // The type name belongs to the class and not to the contents, so empty tables are enough here.
    const _eHndl<_eModuleDescriptorData> d(
        new _eModuleDescriptorData(_eHeapTable{}, _eTypeTable{}, _eInstantiationTable{}));
    EXPECT_EQ(wide(d->typeInfo()->toString()), L"_ModuleDescriptorData");
}

