// The writer's type tables, the declaration state of template arguments, the
// shared type informations of the built-in types and the class records of the
// stream classes.
#include "class_record.hpp"
#include "storage_fixture.hpp"

using namespace qztest;

namespace {

_eTypeInfoHndl seqOf(const _eTypeInfoHndl& element) {
    return _eInstblTypeInfo::instantiate(typeInfoOfBasicType6(), _eSeq<_eTypeInfoHndl>::single(element));
}

_eTypeInfoHndl mapOf(const _eTypeInfoHndl& key, const _eTypeInfoHndl& value) {
    _eSeq<_eTypeInfoHndl> args;
    args.append(key);
    args.append(value);
    return _eInstblTypeInfo::instantiate(typeInfoOfBasicType9(), args);
}

_eTypeInfoHndl builtin(int code) { return typeInfoOfBuiltinType(code); }

}  // namespace

TEST(TypeTables, LookupGivesTheRangeOfEqualRank) {
    _eTypeIndexTable table;
    EXPECT_EQ(typeTableLookup(table, builtin(0)), (_ePair<int, int>(0, 0)));
    EXPECT_EQ(typeTableIndexOf(table, builtin(0)), -1);

    // seq of int and seq of char rank the same (the order does not look at
    // arguments) but are different types.
    const _eTypeInfoHndl seqInt = seqOf(builtin(0));
    const _eTypeInfoHndl seqChar = seqOf(builtin(2));
    typeTableInsert(table, builtin(4), 0);
    typeTableInsert(table, seqInt, 1);
    typeTableInsert(table, builtin(0), 2);
    typeTableInsert(table, seqChar, 3);
    typeTableInsert(table, builtin(2), 4);
    ASSERT_EQ(table.size(), 5);
    for (int i = 1; i < table.size(); ++i)
        EXPECT_NE(table.at(i - 1).first->compare(table.at(i).first.get()), _eRankGreater) << "sorted at " << i;

    struct Case {
        _eTypeInfoHndl key;
        int index;     // entered index, -1 for none
        int rangeSize;  // entries of the same rank
    } cases[] = {
        {builtin(0), 2, 1},
        {builtin(2), 4, 1},
        {builtin(4), 0, 1},
        {seqInt, 1, 2},
        {seqChar, 3, 2},
        {seqOf(builtin(3)), -1, 2},  // absent, though two of its rank are present
        {builtin(3), -1, 0},         // absent: empty range at its place
        {mapOf(builtin(0), builtin(0)), -1, 0},
    };
    for (const auto& c : cases) {
        const _ePair<int, int> r = typeTableLookup(table, c.key);
        EXPECT_EQ(r.second - r.first, c.rangeSize) << text(c.key->toString());
        for (int i = r.first; i < r.second; ++i) EXPECT_EQ(table.at(i).first->compare(c.key.get()), _eRankSame);
        if (r.first > 0) {
            EXPECT_EQ(table.at(r.first - 1).first->compare(c.key.get()), _eRankLess);
        }
        if (r.second < table.size()) {
            EXPECT_EQ(table.at(r.second).first->compare(c.key.get()), _eRankGreater);
        }
        EXPECT_EQ(typeTableIndexOf(table, c.key), c.index) << text(c.key->toString());
    }
    // A type equal to an entry but held by another object is found too.
    EXPECT_EQ(typeTableIndexOf(table, seqOf(builtin(2))), 3);
}

TEST(TypeTables, EqualityIgnoresOrderWithinARank) {
    const _eTypeInfoHndl seqInt = seqOf(builtin(0));
    const _eTypeInfoHndl seqChar = seqOf(builtin(2));
    _eTypeIndexTable a, b, c, d;
    EXPECT_TRUE(typeTablesEqual(a, b));
    typeTableInsert(a, seqInt, 1);
    typeTableInsert(a, seqChar, 2);
    typeTableInsert(b, seqChar, 2);
    typeTableInsert(b, seqInt, 1);
    EXPECT_TRUE(typeTablesEqual(a, b));
    EXPECT_TRUE(typeTablesEqual(a, a));
    typeTableInsert(c, seqInt, 2);
    typeTableInsert(c, seqChar, 1);
    EXPECT_FALSE(typeTablesEqual(a, c));  // same types, other indexes
    typeTableInsert(d, seqInt, 1);
    EXPECT_FALSE(typeTablesEqual(a, d));  // other length
}

TEST(TypeTables, StoreStreamsCompareTheirTables) {
    Writer w1;
    const _eHndl<_eAnyBase> copy(w1.s->clone());
    EXPECT_TRUE(w1.s->equals(copy.get()));
    storeValue(*w1.s, _eHndl<_eAnyBase>(new StrBox(str(L"a"))));
    EXPECT_FALSE(w1.s->equals(copy.get()));
    // The same declarations in another order give other indexes.
    Writer w3, w4;
    storeValue(*w3.s, _eHndl<_eAnyBase>(new StrBox(str(L"a"))));
    storeValue(*w3.s, _eHndl<_eAnyBase>(new _eStorableWrapper<_eBytes>()));
    storeValue(*w4.s, _eHndl<_eAnyBase>(new _eStorableWrapper<_eBytes>()));
    storeValue(*w4.s, _eHndl<_eAnyBase>(new StrBox(str(L"a"))));
    EXPECT_EQ(w3.s->typeIndexes.size(), w4.s->typeIndexes.size());
    EXPECT_FALSE(typeTablesEqual(w3.s->typeIndexes, w4.s->typeIndexes));
    EXPECT_TRUE(typeTablesEqual(w3.s->classIndexes, w4.s->classIndexes));
}

TEST(TypeTables, TemplateArgumentsDeclared) {
    Writer w;
    _eStoreStream& s = *w.s;
    const _eTypeInfoHndl seqChar = seqOf(builtin(2));
    const _eTypeInfoHndl seqSeqChar = seqOf(seqChar);
    const _eTypeInfoHndl mapIntSeqChar = mapOf(builtin(0), seqChar);
    const _eTypeInfoHndl node = Node::staticTypeInfo();
    const _eTypeInfoHndl seqNode = seqOf(node);

    // No arguments, or predefined arguments only: declared from the start.
    EXPECT_TRUE(areTemplateArgumentsDeclared(s, builtin(0)));
    EXPECT_TRUE(areTemplateArgumentsDeclared(s, node));
    EXPECT_TRUE(areTemplateArgumentsDeclared(s, seqChar));
    EXPECT_TRUE(areTemplateArgumentsDeclared(s, mapOf(builtin(0), builtin(5))));
    // A generic argument needs its class and itself; a class argument itself.
    EXPECT_FALSE(areTemplateArgumentsDeclared(s, seqSeqChar));
    EXPECT_FALSE(areTemplateArgumentsDeclared(s, mapIntSeqChar));
    EXPECT_FALSE(areTemplateArgumentsDeclared(s, seqNode));

    s.defineType(seqChar);  // declares seq and seq of char
    EXPECT_TRUE(areTemplateArgumentsDeclared(s, seqSeqChar));
    EXPECT_TRUE(areTemplateArgumentsDeclared(s, mapIntSeqChar));
    EXPECT_FALSE(areTemplateArgumentsDeclared(s, seqNode));
    EXPECT_FALSE(areTemplateArgumentsDeclared(s, seqOf(seqSeqChar)));  // seq of seq of char not yet
    s.defineType(node);
    EXPECT_TRUE(areTemplateArgumentsDeclared(s, seqNode));

    // Declaring a type whose arguments stand declared writes its own
    // declaration only.
    const int before = static_cast<int>(w.bytes().size());
    s.defineType(mapIntSeqChar);
    std::vector<int> bytes = w.bytes();
    bytes.erase(bytes.begin(), bytes.begin() + before);
    EXPECT_EQ(bytes, cat(cat({0x1B, 0x00, 0x03}, ascii("map")),
                         {0x10, 0x02, 0x10, 0x02,                          // 2 parameters, separator RightArrow
                          0x1C, 0x10, 0x01, 0x0F, 0x16, 0x00, 0x16, 0x00,  // class 1: int,
                          0x10, 0x06, 0x16, 0x00, 0x16, 0x00}));           // seq of char (type 6)
}

TEST(TypeTables, BuiltinTypeGetters) {
    struct Case {
        int code;
        const wchar_t* name;
        int params;
    } cases[] = {{0, L"int", 0},          {5, L"rank", 0},        {6, L"seq", 1},         {7, L"set", 1},
                 {8, L"bag", 1},          {9, L"map", 2},         {10, L"pair", 2},       {11, L"triple", 3},
                 {12, L"_eMultiple2", 2}, {13, L"_eMultiple3", 3}, {14, L"_eMultiple4", 4}, {15, L"$Ref", 1}};
    for (const auto& c : cases) {
        const _eTypeInfoHndl t = typeInfoOfBuiltinType(c.code);
        ASSERT_TRUE(t);
        EXPECT_EQ(t.get(), typeInfoOfBuiltinType(c.code).get()) << "one shared object per code";
        EXPECT_EQ(text(t->typeTableEntry().typeName), c.name);
        EXPECT_EQ(t->typeTableEntry().templateArgCount, c.params);
        EXPECT_EQ(t->arguments.size(), 0);
        EXPECT_FALSE(t->from || t->ref);
    }
    EXPECT_EQ(typeInfoOfBasicType6().get(), typeInfoOfBuiltinType(6).get());
    EXPECT_EQ(typeInfoOfBasicType7().get(), typeInfoOfBuiltinType(7).get());
    EXPECT_EQ(typeInfoOfBasicType9().get(), typeInfoOfBuiltinType(9).get());
    EXPECT_EQ(typeInfoOfBasicType10().get(), typeInfoOfBuiltinType(10).get());
    EXPECT_EQ(typeInfoOfBasicType11().get(), typeInfoOfBuiltinType(11).get());
    EXPECT_THROW(typeInfoOfBuiltinType(-1), _xNoChoice);
    EXPECT_THROW(typeInfoOfBuiltinType(16), _xNoChoice);

    const _eTypeInfoHndl entry = typeInfoOfTypeTableEntry();
    EXPECT_EQ(entry.get(), typeInfoOfTypeTableEntry().get());
    EXPECT_EQ(text(entry->toString()), L"pair of (InstblTypeInfo, int)");
    const _eTypeInfoHndl kindPair = typeInfoOfExceptionKindPair();
    EXPECT_EQ(kindPair.get(), typeInfoOfExceptionKindPair().get());
    EXPECT_EQ(text(kindPair->toString()), L"pair of (_aExceptionId, SerialErrorType)");

    // The stream's predefined types are the built-in types 0 to 5.
    const auto& predefined = _eStorageStream::predefinedTypes();
    ASSERT_EQ(predefined.size(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(predefined.at(i) == typeInfoOfBuiltinType(i)) << i;
}

TEST(TypeTables, StreamClassRecords) {
    Memory m;
    _eHndl<_eStoreStream> store(new _eStoreStream(nullptr, m.output()));
    _eHndl<_eFillStream> fill(new _eFillStream(nullptr, m.input()));
    const _eClassDescriptor* base = _eStorageStream::classDescriptor();
    const _eClassDescriptor* storeRecord = store->typeDescriptor();
    const _eClassDescriptor* fillRecord = fill->typeDescriptor();
    const qztest::ClassRecordCase cases[] = {
        {base, L"StorageStream", storageStreamModuleRecord(), 0, 1, nullptr},
        {storeRecord, L"StoreStream", storageStreamModuleRecord(), 1, 2, base},
        {fillRecord, L"FillStream", storageStreamModuleRecord(), 2, 2, base},
        {SerialError(SerialErrorType::readError, str(L"x")).typeDescriptor(), L"_SerialError", storageModuleRecord(),
         2, 1, nullptr},
    };
    for (const auto& c : cases) qztest::expectClassRecord(c);
    EXPECT_TRUE(store->typeInfo() == _eStoreStream::staticTypeInfo());
    // Streams of the two kinds are never equal; the order of classes ranks them.
    EXPECT_FALSE(store->equals(fill.get()));
    EXPECT_FALSE(fill->equals(store.get()));
    EXPECT_EQ(store->compare(fill.get()), _eRankGreater);  // "StoreStream" after "FillStream"
}
