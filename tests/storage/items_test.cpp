// Byte layout of the storage stream's items, and reading them back.
#include <functional>

#include "storage_fixture.hpp"

using namespace qztest;

// Pins the exact bytes of the storage stream's items and proves they can be read back. A typical
// test fills a Writer, compares its bytes with a literal list, then opens a reader on the same
// memory and reads the items in the order they were written; a few build the memory by hand to
// feed bytes directly. Nothing is shared between tests, since the fixture is empty and the streams
// are local. Type indexes matter throughout: both stream directions start with six types, so the
// first type a test declares gets index 6, written 10 06.
class Items : public ::testing::Test {};

// The code gives the width: 10 is followed by one byte, 11 by two, 12 by four and 13 by eight,
// most significant first, so 300 (0x012C) becomes 11 01 2C. Zero is the code 0F alone. The ranges
// are symmetric: -128, -32768 and the smallest int would fit one, two and four bytes, yet each
// takes the next wider form.
TEST_F(Items, IntWidths) {
    struct Case {
        int value;
        std::vector<int> bytes;
    } cases[] = {
        {0, {0x0F}},
        {1, {0x10, 0x01}},
        {-1, {0x10, 0xFF}},
        {127, {0x10, 0x7F}},
        {-128, {0x11, 0xFF, 0x80}},
        {128, {0x11, 0x00, 0x80}},
        {300, {0x11, 0x01, 0x2C}},
        {32767, {0x11, 0x7F, 0xFF}},
        {-32768, {0x12, 0xFF, 0xFF, 0x80, 0x00}},
        {40000, {0x12, 0x00, 0x00, 0x9C, 0x40}},
        {static_cast<int>(0x80000000u), {0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        Writer w;
        w.s->writeInt(c.value);
        EXPECT_EQ(w.bytes(), c.bytes) << c.value;
        auto r = reader(w.mem);
        EXPECT_EQ(r->readInt(), c.value);
    }
}

TEST_F(Items, PlainValues) {
    Writer w;
    w.s->writeBool(true);
    w.s->writeReal(1.0);
    w.s->writeByte(0xAB);
    w.s->writeChar(L'\u00E9');
    // A real is stored least significant byte first, the opposite of the integers: 1.0 is
    // 3FF0000000000000 and ends in F0 3F. The character takes its UTF-8 form, C3 A9 for U+00E9.
    EXPECT_EQ(w.bytes(), (std::vector<int>{0x16, 0x01, 0x18, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x1D, 0xAB, 0x15, 0xC3, 0xA9}));
    auto r = reader(w.mem);
    EXPECT_TRUE(r->readBool());
    EXPECT_EQ(r->readReal(), 1.0);
    EXPECT_EQ(r->readByte(), 0xAB);
    EXPECT_EQ(r->readChar(), L'\u00E9');
}

// The collection code 0B is followed by the count as an integer item. Two characters or more get a
// run head, 02 with a two-byte length, and then one character code 15 for the whole run. A single
// character has no run head, and an empty string ends after its count, 0F.
TEST_F(Items, Strings) {
    struct Case {
        const wchar_t* s;
        std::vector<int> bytes;
    } cases[] = {
        {L"ab", {0x0B, 0x10, 0x02, 0x02, 0x00, 0x02, 0x15, 0x61, 0x62}},
        {L"x", {0x0B, 0x10, 0x01, 0x15, 0x78}},
        {L"", {0x0B, 0x0F}},
    };
    for (const auto& c : cases) {
        Writer w;
        storeValue(*w.s, str(c.s));
        EXPECT_EQ(w.bytes(), c.bytes);
        auto r = reader(w.mem);
        _eSeq<wchar_t> back = str(L"pre");
        loadValue(*r, back);
        EXPECT_EQ(text(back), std::wstring(L"pre") + c.s);  // loading appends
    }
}

TEST_F(Items, LongStringsAreSeveralRuns) {
    // A run length has two bytes, so a run ends at 65535 characters. The sizes straddle that
    // border: 65536 is a full run plus one character with its own code, and 131071 is two full
    // runs plus one character.
    for (int n : {40000, 65535, 65536, 70000, 131071}) {
        std::wstring s;
        for (int i = 0; i < n; ++i) s += static_cast<wchar_t>(L'a' + i % 26);
        Writer w;
        storeValue(*w.s, _eSeq<wchar_t>(n, s.data()));
        const auto b = w.bytes();
        // The same number has two forms here: as a count, 40000 is above 32767 and needs the
        // four-byte integer item, while the run length is unsigned and fits in 9C 40.
        if (n == 40000) {
            // Collection, count 40000, then the run: 02 9C 40 15.
            EXPECT_EQ(std::vector<int>(b.begin(), b.begin() + 10),
                      (std::vector<int>{0x0B, 0x12, 0x00, 0x00, 0x9C, 0x40, 0x02, 0x9C, 0x40, 0x15}));
        }
        auto r = reader(w.mem);
        _eSeq<wchar_t> back;
        loadValue(*r, back);
        EXPECT_EQ(text(back), s) << n;
    }
}

// Bytes are grouped into a run like characters, but strings within a list are not: after the outer
// count of two, each string follows as a complete collection with its own count.
TEST_F(Items, BytesAndListsOfStrings) {
    Writer w;
    storeValue(*w.s, bytesFrom({1, 2, 3}));
    _eSeq<_eSeq<wchar_t>> list;
    list.append(str(L"ab"));
    list.append(str(L"c"));
    storeValue(*w.s, list);
    EXPECT_EQ(w.bytes(), (std::vector<int>{0x0B, 0x10, 0x03, 0x02, 0x00, 0x03, 0x1D, 1, 2, 3,
                                           0x0B, 0x10, 0x02, 0x0B, 0x10, 0x02, 0x02, 0x00, 0x02, 0x15, 'a', 'b',
                                           0x0B, 0x10, 0x01, 0x15, 'c'}));
    auto r = reader(w.mem);
    _eBytes bytes;
    loadValue(*r, bytes);
    EXPECT_EQ(bytesOf(bytes), (std::vector<int>{1, 2, 3}));
    _eSeq<_eSeq<wchar_t>> back;
    loadValue(*r, back);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(text(back.at(0)), L"ab");
    EXPECT_EQ(text(back.at(1)), L"c");
}

// The first write declares the type: 1A, a two-byte name length and the name. Later writes only
// refer to index 6. The value's width is chosen as unsigned, unlike an int's: 200 fits in one byte
// (0C ... C8), 300 takes two (0D ... 01 2C) and 70000 takes four (0E ... 00 01 11 70).
TEST_F(Items, Enumerations) {
    Writer w;
    w.s->writeEnum(L"OptionId", 7);
    w.s->writeEnum(L"OptionId", 300);
    w.s->writeEnum(L"OptionId", 200);
    w.s->writeEnum(L"OptionId", 70000);
    EXPECT_EQ(w.bytes(), cat(cat({0x1A, 0x00, 0x08}, ascii("OptionId")),
                             {0x0C, 0x10, 0x06, 0x07, 0x0D, 0x10, 0x06, 0x01, 0x2C, 0x0C, 0x10, 0x06, 0xC8, 0x0E,
                              0x10, 0x06, 0x00, 0x01, 0x11, 0x70}));
    auto r = reader(w.mem);
    EXPECT_EQ(r->readEnum(L"OptionId"), 7);
    EXPECT_EQ(r->readEnum(L"OptionId"), 300);
    EXPECT_EQ(r->readEnum(L"OptionId"), 200);
    EXPECT_EQ(r->readEnum(L"OptionId"), 70000);
    // Four values added one type to the initial six, so the repeated name did not declare it
    // again.
    EXPECT_EQ(r->types.size(), 7u);
}

TEST_F(Items, EveryEnumerationIsFoundByItsStorageName) {
    // The closed enumerations of every layer, and rank values.
    std::vector<std::wstring> names;
    for (int i = 0; i < _eEnumCount; ++i) names.push_back(_eEnumTables[i].storageName);
    names.push_back(L"_eRank");
    Writer w;
    // Each name must be new to the stream, because a repeated one would reuse its earlier index
    // and break the 6 + i expected below. The value is just the position in the list, which shows
    // whether the items are read back in step.
    for (std::size_t i = 0; i < names.size(); ++i) w.s->writeEnum(names[i], static_cast<int>(i));
    auto r = reader(w.mem);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(r->readEnum(names[i]), static_cast<int>(i));
        EXPECT_EQ(text(r->typeByIndex(6 + static_cast<int>(i))->typeTableEntry().typeName), names[i]);
    }
}

TEST_F(Items, EnumerationEntriesKeepTheVariableOnFailure) {
    Writer w;
    storeValue(*w.s, FileError::fileNotFound);
    EXPECT_EQ(w.bytes(), cat(cat({0x1A, 0x00, 0x0A}, ascii("_FileError")), {0x0C, 0x10, 0x06, 0x02}));
    auto r = reader(w.mem);
    // Starts from a different value than the stored one, so the first load has to change it to
    // pass.
    FileError::_eEnum e = FileError::success;
    loadValue(*r, e);
    EXPECT_EQ(e, FileError::fileNotFound);
    // The single item has been consumed, so this load runs into the end of the data. It must throw
    // before assigning anything to the variable.
    EXPECT_THROW(loadValue(*r, e), _aVromExceptionWrapper);
    EXPECT_EQ(e, FileError::fileNotFound);
}

TEST_F(Items, SharedObjectsAndCycles) {
    // Objects are numbered in the order they are first written, from 0 for the root. The node
    // behind a is therefore object 1, and b is written as the reference 06 10 01 instead of a
    // second copy. On reading, that reference must give the same object, hence the comparison of
    // pointers below.
    _eHndl<Node> shared(new Node);
    shared->value = 5;
    _eHndl<Node> root(new Node);
    root->a = shared;
    root->b = shared;
    Writer w;
    root->store(*w.s);
    const std::vector<int> node = cat({0x1A, 0x00, 0x08}, ascii("TestNode"));
    // root: HNDL type 6, name "", 0, then the shared node in full, then 06 01.
    EXPECT_EQ(w.bytes(), cat(node, {0x05, 0x10, 0x06, 0x0B, 0x0F, 0x0F, 0x05, 0x10, 0x06, 0x0B, 0x0F, 0x10, 0x05, 0x03,
                                    0x03, 0x04, 0x06, 0x10, 0x01, 0x04}));
    auto r = reader(w.mem);
    _eHndl<Node> back;
    readHandleOf(*r, back, false);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->a.get(), back->b.get());
    EXPECT_EQ(static_cast<Node*>(back->a.get())->value, 5);

    // A node that refers to itself can only be read if the object is known to the reader before
    // its fields are filled, because the reference to it comes up while it is still being read.
    _eHndl<Node> self(new Node);
    self->a = self;
    Writer w2;
    self->store(*w2.s);
    // The bytes are already written, so the cycle can be opened here; otherwise the node would
    // hold a reference to itself and never be freed.
    self->a = nullptr;
    auto r2 = reader(w2.mem);
    _eHndl<_eAnyBase> cyc = r2->readNonNullHandle();
    // Drops the reader first, so the checks below run on an object that has to live without the
    // stream.
    r2 = nullptr;
    Node* n = static_cast<Node*>(cyc.get());
    EXPECT_EQ(n->a.get(), n);
    n->a = nullptr;  // break the cycle
}

// The class is declared before the value: 1B with the name "seq", one parameter, and 10 02 for its
// character argument. Then 0A 10 06 opens the union with the type just declared, and the string
// follows in its usual layout.
TEST_F(Items, UnionOfAString) {
    _eHndl<StrBox> box(new StrBox(str(L"ab")));
    Writer w;
    storeValue(*w.s, _eHndl<_eAnyBase>(box));
    EXPECT_EQ(w.bytes(), (std::vector<int>{0x1B, 0x00, 0x03, 0x73, 0x65, 0x71, 0x10, 0x01, 0x1C, 0x0F, 0x10, 0x02, 0x16,
                                           0x00, 0x16, 0x00, 0x0A, 0x10, 0x06, 0x0B, 0x10, 0x02, 0x02, 0x00, 0x02,
                                           0x15, 0x61, 0x62}));
    auto r = reader(w.mem);
    _eHndl<_eAnyBase> back;
    loadValue(*r, back);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->equals(box.get()));

    // A null union is the single code 03, with no type declared or named.
    Writer w0;
    storeValue(*w0.s, _eHndl<_eAnyBase>());
    EXPECT_EQ(w0.bytes(), std::vector<int>{0x03});
}

// Index 6 appears twice in a row: 0A 10 06 comes from the union and 05 10 06 from the object's own
// handle. A reader has to consume both before it reaches the fields.
TEST_F(Items, UnionOfAStorableRepeatsTheTypeIndex) {
    _eHndl<Node> node(new Node);
    Writer w;
    storeValue(*w.s, _eHndl<_eAnyBase>(node));
    EXPECT_EQ(w.bytes(), cat(cat({0x1A, 0x00, 0x08}, ascii("TestNode")),
                             {0x0A, 0x10, 0x06, 0x05, 0x10, 0x06, 0x0B, 0x0F, 0x0F, 0x03, 0x03, 0x04}));
    auto r = reader(w.mem);
    _eHndl<_eAnyBase> back = r->readUnion(false);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->typeId(), typeid(Node));
}

TEST_F(Items, ClassDeclarationsCarrySeparators) {
    struct Case {
        int params;
        std::vector<int> seps;
    } cases[] = {{1, {}}, {3, {0, 2}}};
    // The separators follow the parameter count as integer items, so separator 0 is 0F and
    // separator 2 is 10 02. With one parameter there are none, and the next code comes directly
    // after the count.
    for (const auto& c : cases) {
        // The two "gen" classes of the test module.
        const _eTypeInfoHndl g = _eClassTypeInfo(&testModuleRecord, c.params == 1 ? 2 : 3);
        _eSeq<_eTypeInfoHndl> args;
        for (int i = 0; i < c.params; ++i) args.append(typeInfoOfBuiltinType(0));
        Writer w;
        w.s->defineType(_eInstblTypeInfo::instantiate(g, args));
        std::vector<int> expect = cat({0x1B, 0x00, 0x03}, ascii("gen"));
        expect = cat(expect, {0x10, c.params});
        for (int s : c.seps) expect = cat(expect, s == 0 ? std::vector<int>{0x0F} : std::vector<int>{0x10, s});
        expect = cat(expect, {0x1C, 0x0F});
        // Each argument is type index 0, int, written as 0F and followed by two false flags, 16 00
        // each.
        for (int i = 0; i < c.params; ++i) expect = cat(expect, {0x0F, 0x16, 0x00, 0x16, 0x00});
        EXPECT_EQ(w.bytes(), expect);
        // The reader finds the class and appends the instance at index 6.
        Memory m(bytesFrom(cat(expect, {0x0F})));
        // A declaration is not a value of its own. The added 0F gives readInt an item to return,
        // and on the way to it the reader takes in the declaration.
        auto r = reader(m);
        EXPECT_EQ(r->readInt(), 0);
        ASSERT_EQ(r->types.size(), 7);
        EXPECT_EQ(text(r->types.at(6)->toString()), c.params == 1 ? L"gen of int" : L"gen of (int, int, int)");
    }
}

// At version 0 a stream's own types start at index 3 instead of 6, so the 10 03 here means the
// OptionId declared just before, while index 2 is still char.
TEST_F(Items, VersionZeroShiftsTypeIndexes) {
    Memory m(bytesFrom(cat(cat({0x1A, 0x00, 0x08}, ascii("OptionId")), {0x0C, 0x10, 0x03, 0x07})));
    auto r = reader(m, 0);
    EXPECT_EQ(r->readEnum(L"OptionId"), 7);
    EXPECT_EQ(text(r->typeByIndex(3)->typeTableEntry().typeName), L"OptionId");
    EXPECT_EQ(text(r->typeByIndex(2)->typeTableEntry().typeName), L"char");
    // Characters are single bytes below system version 2.
    Memory m1(bytesFrom({0x15, 0xE9}));
    // Read as UTF-8, E9 would open a sequence of three bytes and fail here; at version 1 the byte
    // is the character itself.
    auto r1 = reader(m1, 1);
    EXPECT_EQ(r1->readChar(), static_cast<wchar_t>(0xE9));
}

// A pushed-back code is returned ahead of the buffer and does not use it up: the 0F in memory is
// still there for the second read.
TEST_F(Items, PushedBackCodeIsReadOnce) {
    Memory m(bytesFrom({0x0F}));
    auto r = reader(m);
    r->pushBackCode(CV_NULL);
    EXPECT_EQ(r->readCvCode(), CV_NULL);
    EXPECT_EQ(r->readCvCode(), CV_INT_0);
}

TEST_F(Items, StoreStreamTablesAndText) {
    Writer w;
    // Must match the six types a new reader holds, checked below; otherwise indexes written by one
    // side would name other types on the other.
    EXPECT_EQ(w.s->nextTypeIndex, 6);
    w.s->writeEnum(L"OptionId", 1);
    EXPECT_EQ(w.s->nextTypeIndex, 7);
    Memory m;
    _eHndl<_eFillStream> f(new _eFillStream(nullptr, m.input()));
    EXPECT_EQ(f->types.size(), 6);
    EXPECT_FALSE(f->header->isValid());
    EXPECT_FALSE(f->equals(w.s.get()));
    EXPECT_NE(text(w.s->toString()).find(L"  OptionId\n"), std::wstring::npos);
}

// Pairs and triples write no code or count of their own, so nothing in the bytes marks where one
// ends. The loads must use the same component types in the same order as the stores: the first
// pair is simply 10 03 followed by the list.
TEST_F(Items, PairsAndTriplesAreTheirComponents) {
    Writer w;
    _eSeq<_eSeq<wchar_t>> list;
    list.append(str(L"x"));
    storeValue(*w.s, _ePair<int, _eSeq<_eSeq<wchar_t>>>(3, list));
    storeValue(*w.s, _eTriple<int, int, _eSeq<_eSeq<wchar_t>>>(1, 2, _eSeq<_eSeq<wchar_t>>()));
    storeValue(*w.s, _ePair<wchar_t, _eBytes>(L'a', bytesFrom({1, 200})));
    EXPECT_EQ(w.bytes(), (std::vector<int>{0x10, 0x03, 0x0B, 0x10, 0x01, 0x0B, 0x10, 0x01, 0x15, 'x',  //
                                           0x10, 0x01, 0x10, 0x02, 0x0B, 0x0F,                       //
                                           0x15, 'a', 0x0B, 0x10, 0x02, 0x02, 0x00, 0x02, 0x1D, 1, 200}));
    auto r = reader(w.mem);
    _ePair<int, _eSeq<_eSeq<wchar_t>>> p;
    loadValue(*r, p);
    EXPECT_EQ(p.first, 3);
    ASSERT_EQ(p.second.size(), 1);
    EXPECT_EQ(text(p.second.at(0)), L"x");
    _eTriple<int, int, _eSeq<_eSeq<wchar_t>>> t;
    loadValue(*r, t);
    EXPECT_EQ(t.first, 1);
    EXPECT_EQ(t.second, 2);
    EXPECT_EQ(t.third.size(), 0);
    _ePair<wchar_t, _eBytes> c;
    loadValue(*r, c);
    EXPECT_EQ(c.first, L'a');
    EXPECT_EQ(bytesOf(c.second), (std::vector<int>{1, 200}));
}

TEST_F(Items, EntriesWithALayoutOfTheirOwn) {
    // The end item, a long (eight bytes, most significant first) and a rank.
    Writer w;
    w.s->writeEnd();
    // A long is passed as eight raw bytes behind the code 13, the one the smallest int also uses.
    // The high bits in the first and last byte would show up any sign handling or reordering.
    w.s->writeLong(bytesFrom({0x80, 1, 2, 3, 4, 5, 6, 0xFF}));
    // Ranks are stored as values of an enumeration named _eRank, declared by the first of them:
    // greater is 2 and less is 0.
    w.s->writeRank(_eRankGreater);
    w.s->writeRank(_eRankLess);
    EXPECT_EQ(w.bytes(), cat(cat({0x04, 0x13, 0x80, 1, 2, 3, 4, 5, 6, 0xFF, 0x1A, 0x00, 0x06}, ascii("_eRank")),
                             {0x0C, 0x10, 0x06, 0x02, 0x0C, 0x10, 0x06, 0x00}));
    auto r = reader(w.mem);
    EXPECT_EQ(r->readCvCode(), CV_END);
    EXPECT_EQ(bytesOf(r->readLong()), (std::vector<int>{0x80, 1, 2, 3, 4, 5, 6, 0xFF}));
    EXPECT_EQ(r->readRank(), _eRankGreater);
    EXPECT_EQ(r->readRank(), _eRankLess);
    EXPECT_EQ(text(r->typeByIndex(6)->typeTableEntry().typeName), L"_eRank");

    // The signature field: its two-byte length, then the signature.
    EXPECT_EQ(_eStreamHeader::signatureFieldSize(), 10);
    EXPECT_EQ(_eStreamHeader::signatureFieldSize(),
              _eStreamHeader::headerSignatureLengthWidth + _eStreamHeader::expectedSignature().size());
}

TEST_F(Items, ReadingAHandleIntoAVariableReplacesWhatItHeld) {
    // A string in a union, then a null union.
    Writer w;
    storeValue(*w.s, _eHndl<_eAnyBase>(new StrBox(str(L"ab"))));
    storeValue(*w.s, _eHndl<_eAnyBase>());
    auto r = reader(w.mem);
    _eHndl<_eAnyBase> target(new StrBox(str(L"old")));
    // Unlike loading a sequence, which appends, this drops the old string, so the result must
    // equal "ab" alone.
    r->readHandleInto(target);
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->equals(_eHndl<_eAnyBase>(new StrBox(str(L"ab"))).get()));
    // The null must also be stored in the target; leaving the previous object there would look
    // like a successful read.
    r->readHandleInto(target);
    EXPECT_FALSE(target);
}

TEST_F(Items, EntriesUnderOtherNamesWriteWhatTheirRoutinesWrite) {
    struct Case {
        const char* entry;
        std::function<void(_eStoreStream&)> viaEntry;
        std::function<void(_eStoreStream&)> viaRoutine;
    } cases[] = {
        {"writeCollectionCount", [](_eStoreStream& s) { s.writeCollectionCount(300); },
         [](_eStoreStream& s) { s.writeCount(300); }},
        {"writeRepeatCountLocked", [](_eStoreStream& s) { s.writeRepeatCountLocked(CV_INT_0, 3); },
         [](_eStoreStream& s) { s.writeRepeatCount(CV_INT_0, 3); }},
        {"writeBoolLocked", [](_eStoreStream& s) { s.writeBoolLocked(true); },
         [](_eStoreStream& s) { s.writeBool(true); }},
        {"writeIntLocked", [](_eStoreStream& s) { s.writeIntLocked(-40000); },
         [](_eStoreStream& s) { s.writeInt(-40000); }},
    };
    // Each side gets a fresh stream, so neither result can depend on what the other wrote.
    for (const Case& c : cases) {
        Writer a;
        Writer b;
        c.viaEntry(*a.s);
        c.viaRoutine(*b.s);
        // Two routines that wrote nothing would compare equal, so the output must first be shown
        // to hold something.
        EXPECT_FALSE(a.bytes().empty()) << c.entry;
        EXPECT_EQ(a.bytes(), b.bytes()) << c.entry;
    }

    // The collection header reads what the count wrote, and refuses other items.
    Writer w;
    w.s->writeCollectionCount(300);
    w.s->writeInt(1);
    auto r = reader(w.mem);
    EXPECT_EQ(r->readCollectionHeader(), 300);
    // The next item is the int 1, not a collection, so the header read must throw instead of
    // returning it as a count.
    EXPECT_THROW(r->readCollectionHeader(), _aVromExceptionWrapper);
}
