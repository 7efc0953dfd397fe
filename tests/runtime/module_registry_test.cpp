// Module records, the registry, the runtime's own modules, table entries,
// template arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "typeinfo_fixture.hpp"

using namespace qztest;

namespace {

// Follows previous() from the newest record until the reference is invalid, so index 0 is the
// newest record and the last element is the oldest. The tests below rely on that order when they
// compare positions.
std::vector<_eModuleRecord*> walk() {
    std::vector<_eModuleRecord*> out;
    for (_eModuleRef r = lastModuleRecord(); r.isValid(); r = r.previous()) out.push_back(r.record());
    return out;
}

// Reads the name through the record's descriptor, so the record must already have one. The index
// goes straight to the table; callers keep it below typeTable.size().
std::wstring nameAt(_eModuleRecord* module, int index) {
    return W(_eModuleRef(module).descriptor()->typeTable.at(index).typeName);
}

TEST(ModuleRegistry, WalkFromTheNewestRecord) {
    const std::vector<_eModuleRecord*> all = walk();
    // front() and back() below are undefined on an empty vector, so the test has to end here if
    // the chain is empty.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), lastModuleRecord().record());
    EXPECT_EQ(all.back()->previous, nullptr);
    // The others module registered right after the shapes module.
    EXPECT_EQ(othersRecord.previous, &shapesRecord);
    // Both positions start at all.size(), which no found index can equal. The ASSERT_LT below uses
    // this to tell a missing shapes record from a found one.
    std::size_t shapesAt = all.size(), othersAt = all.size();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == &shapesRecord) shapesAt = i;
        if (all[i] == &othersRecord) othersAt = i;
    }
    ASSERT_LT(shapesAt, all.size());
    // The walk runs from new to old, so the module registered later has the smaller index: with
    // shapes at 5, others must be at 4. A missing others record fails here too, since all.size() +
    // 1 is larger than any index.
    EXPECT_EQ(othersAt + 1, shapesAt);
    // moduleRecordAt counts from the newest record, the same numbering as walk(), so an index
    // found above can be passed to it unchanged.
    EXPECT_EQ(moduleRecordAt(0).record(), all.front());
    EXPECT_EQ(moduleRecordAt(static_cast<int>(shapesAt)).record(), &shapesRecord);
    EXPECT_EQ(stepBack(1, _eModuleRef(&othersRecord)).record(), &shapesRecord);
    // An index equal to the chain length is one step past the oldest record. It gives an invalid
    // reference, which callers have to test with isValid().
    EXPECT_FALSE(moduleRecordAt(static_cast<int>(all.size())).isValid());
    // Every runtime module is in the chain.
    for (_eModuleRecord* r : {builtinModuleRecord(), btreeModuleRecord(), comparatorModuleRecord(),
                              templateArgModuleRecord(), typeInfoModuleRecord(), templateMatcherModuleRecord()})
        EXPECT_NE(std::find(all.begin(), all.end(), r), all.end());
}

TEST(ModuleRegistry, UnregisteredRecord) {
    static _eModuleRecord notYet;
    const _eModuleRef ref(&notYet);
    // Validity concerns the record pointer alone. This record has no descriptor and its reference
    // is still valid, so code that reads tables must check the descriptor separately.
    EXPECT_TRUE(ref.isValid());
    EXPECT_TRUE(ref.descriptor().isNull());
    EXPECT_FALSE(_eModuleRef().isValid());
    // References compare by the record they point at: a second reference made from the same
    // address is equal to the first.
    EXPECT_TRUE(_eModuleRef(&notYet) == ref);
    EXPECT_FALSE(_eModuleRef(&shapesRecord) == ref);
    // Its hooks are missing: the stream exception, not a call through null.
    EXPECT_EQ(streamError([&] { ref.makeObject(0); }).first, 3);
    EXPECT_EQ(streamError([&] { ref.heapAt(0); }).first, 3);
}

TEST(ModuleRegistry, RuntimeTypeTables) {
    const _eHndl<_eModuleDescriptorData> builtin = _eModuleRef(builtinModuleRecord()).descriptor();
    // An ASSERT, because the loop below reads positions 0 to 24 without a check of its own.
    ASSERT_EQ(builtin->typeTable.size(), 25);
    // The order is part of what is tested: names[i] must stand at table position i, and params
    // below runs parallel to it. A type added in the middle of the table shifts the positions
    // after it in both arrays.
    const wchar_t* names[] = {L"int",         L"bool",        L"char",        L"real",          L"byte",
                              L"rank",        L"seq",         L"set",         L"bag",           L"map",
                              L"pair",        L"triple",      L"_eMultiple2", L"_eMultiple3",   L"_eMultiple4",
                              L"$Ref",        L"",            L"_aExceptionId", L"_eComplexValue", L"Environment",
                              L"_eSocket",    L"FileRef",     L"_lLowLevelSupport", L"_eAnyBase", L"_eAddress"};
    // Number of template arguments by position: int takes 0, seq 1, map 2, triple 3, _eMultiple4
    // 4.
    const int params[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 2, 3, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 25; ++i) {
        const _eTypeTableEntry e = builtin->typeTable.at(i);
        EXPECT_EQ(W(e.typeName), names[i]) << i;
        EXPECT_EQ(e.templateArgCount, params[i]) << i;
        // Separators stand between arguments, so n arguments need n - 1 of them: map has one,
        // _eMultiple4 has three. The condition keeps a type without arguments at 0, where the
        // subtraction would give -1.
        EXPECT_EQ(e.templateArgSeplist.size(), params[i] > 1 ? params[i] - 1 : 0) << i;
    }
    // Position 9 is map, whose only separator is an arrow. Position 13 is _eMultiple3, where index
    // 1 is the second and last separator.
    EXPECT_EQ(builtin->typeTable.at(9).templateArgSeplist.at(0), _eSeparatorId::RightArrow);
    EXPECT_EQ(builtin->typeTable.at(13).templateArgSeplist.at(1), _eSeparatorId::Comma);

    // One params value serves a whole module, because the types listed for a module here share the
    // same argument count. A module with mixed counts would need a value per name.
    const struct {
        _eModuleRecord* module;
        std::vector<const wchar_t*> names;
        int params;
    } modules[] = {
        {btreeModuleRecord(), {L"BaseNode", L"LeafNode", L"BranchNode"}, 1},
        {comparatorModuleRecord(), {L"_Comparator", L"_SimpleComparator", L"_ReverseComparator"}, 1},
        {templateArgModuleRecord(),
         {L"TemplateArgActual", L"UnionArg", L"NonUnionArg", L"SimpleTypeArg", L"TemplateTypeArg",
          L"HeapTableEntry", L"TypeTableEntry", L"InstantiationTableEntry"},
         0},
        {typeInfoModuleRecord(), {L"TypeInfo", L"InstblTypeInfo", L"UninstblTypeInfo"}, 0},
        {templateMatcherModuleRecord(), {L"TemplateTypeMatcher", L"CandidateMDAnode"}, 0},
    };
    for (const auto& m : modules) {
        const _eHndl<_eModuleDescriptorData> d = _eModuleRef(m.module).descriptor();
        // The sizes must agree before the loop, which is bounded by the table and indexes m.names:
        // a longer table would read past the vector. A failed ASSERT ends the whole test, so the
        // modules after it are not looked at.
        ASSERT_EQ(d->typeTable.size(), static_cast<int>(m.names.size()));
        for (int i = 0; i < d->typeTable.size(); ++i) {
            EXPECT_EQ(nameAt(m.module, i), m.names[i]);
            EXPECT_EQ(d->typeTable.at(i).templateArgCount, m.params);
        }
        // These modules bring types only; their heap and instantiation tables stay empty.
        EXPECT_EQ(d->heapTable.size(), 0);
        EXPECT_EQ(d->instantiationTable.size(), 0);
    }
}

TEST(ModuleRegistry, ObjectHooks) {
    const _eModuleRef shapes(&shapesRecord);
    const _eHndl<_eAny> made = shapes.makeObject(2);
    // The type has to be settled before the static_cast below, which checks nothing at run time.
    // ASSERT ends the test on a mismatch.
    ASSERT_EQ(made->typeId(), typeid(Made));
    EXPECT_EQ(static_cast<const Made*>(made.get())->index, 2);
    // The handle is the only owner of the new object, so a count above 1 would mean that the hook
    // kept a reference.
    EXPECT_EQ(made->count(), 1);
    // Indices outside the tables and missing hooks raise the stream exception.
    EXPECT_EQ(streamError([&] { shapes.makeObject(8); }).first, 3);
    // The lower bound is checked as well, so a negative index ends in the same exception as one
    // that is too large.
    EXPECT_EQ(streamError([&] { shapes.makeObject(-1); }).first, 3);
    EXPECT_EQ(streamError([&] { shapes.makeInstance(8); }).first, 3);
    EXPECT_EQ(streamError([&] { _eModuleRef(&othersRecord).makeObject(0); }).first, 3);
    EXPECT_EQ(streamError([&] { shapes.heapAt(0); }).first, 3);

    // The built-in module makes basic values through the factory that the
    // wrapper classes install (at the runtime's start-up).
    const _eModuleRef builtin(builtinModuleRecord());
    // Removing the factory first makes the result independent of what start-up installed. Index 3
    // lies inside the table, so the exception comes from the absent factory.
    _eSetBuiltinObjectFactory(nullptr);
    EXPECT_EQ(streamError([&] { builtin.makeObject(3); }).first, 3);
    // This factory stores the index it receives in the object it makes, which shows that
    // makeObject passes the number on unchanged. 24 is the last of the 25 table positions.
    _eSetBuiltinObjectFactory([](std::int32_t i) { return _eHndl<_eAny>(new Made(builtinModuleRecord(), false, i)); });
    EXPECT_EQ(static_cast<const Made*>(builtin.makeObject(24).get())->index, 24);
    // A factory is in place now, so this failure comes from the index: 25 is one past the last
    // entry.
    EXPECT_EQ(streamError([&] { builtin.makeObject(25); }).first, 3);
    // The factory is a setting shared by the whole process. Without this line, later tests would
    // get Made objects where they expect basic values.
    _eInstallBasicWrapperFactory();
    EXPECT_TRUE(builtin.makeObject(_eCodeReal));
}

TEST(ModuleDescriptor, ValueEqualityAndClone) {
    const _eHndl<_eModuleDescriptorData> d = _eModuleRef(&shapesRecord).descriptor();
    // The handle takes over the object that clone() returns and releases it at the end of the
    // test.
    const _eHndl<_eAnyBase> copy(d->clone());
    EXPECT_TRUE(d->equals(copy.get()));
    // Equal content would also hold for a deep copy. sameRoot shows that the clone refers to the
    // same table nodes and copies no entries.
    EXPECT_TRUE(static_cast<_eModuleDescriptorData*>(copy.get())->typeTable.sameRoot(d->typeTable));
    const _eHndl<_eModuleDescriptorData> other = _eModuleRef(&othersRecord).descriptor();
    EXPECT_FALSE(d->equals(other.get()));
    // The heap and instantiation tables are reused from d, so only the shorter type table can make
    // the two descriptors differ.
    const _eHndl<_eModuleDescriptorData> rebuilt(
        new _eModuleDescriptorData(d->heapTable, _eTypeTableOf({_eTypeEntry(L"Shape")}), d->instantiationTable));
    EXPECT_FALSE(d->equals(rebuilt.get()));
}

// ---- table entries ---------------------------------------------------------------

// A stand-in for the storage stream's heap information.
class HeapName : public _eAny {
public:
    explicit HeapName(const wchar_t* n) : name(S(n)) {}
    _eAnyBase* clone() const override { return new HeapName(*this); }
    const std::type_info& typeId() const override { return typeid(HeapName); }
    // The null test and the type test come first, so the cast is reached only when other is a
    // HeapName as well. Changing the order would dereference null or read a foreign object as a
    // HeapName.
    bool equals(const _eAnyBase* other) const override {
        return other && other->typeId() == typeId() && name == static_cast<const HeapName*>(other)->name;
    }
    // A heap table entry prints this text after "heapName = ", which is where the "Heap: " in the
    // expected output of TextForms comes from.
    _eSeq<wchar_t> toString() const override { return S(L"Heap: ").concat(name); }
    _eSeq<wchar_t> name;
};

TEST(TableEntries, TextForms) {
    using Sep = _eSeparatorId;
    // The separator line appears from two arguments on; its list is joined with commas and no
    // spaces.
    EXPECT_EQ(W(_eTypeEntry(L"map", 2, {Sep::RightArrow}).toString()),
              L"TypeTableEntry:\n  typeName = map\n  templateArgCount = 2\n  templateArgSeplist = RightArrow\nEnd.");
    EXPECT_EQ(W(_eTypeEntry(L"triple", 3, {Sep::Comma, Sep::LeftArrow}).toString()),
              L"TypeTableEntry:\n  typeName = triple\n  templateArgCount = 3\n"
              L"  templateArgSeplist = Comma,LeftArrow\nEnd.");
    // Without arguments the separator line is left out altogether.
    EXPECT_EQ(W(_eTypeEntry(L"Shape").toString()), L"TypeTableEntry:\n  typeName = Shape\n  templateArgCount = 0\nEnd.");
    // One argument has nothing to separate. A list given all the same is reported inside the text,
    // and toString still runs to "End." without throwing.
    EXPECT_EQ(W(_eTypeEntry(L"seq", 1, {Sep::Comma}).toString()),
              L"TypeTableEntry:\n  typeName = seq\n  templateArgCount = 1\n"
              L"  !!ERROR - templateArgSeplist should be empty, but is not: Comma !!\nEnd.");

    const _eHndl<_eModuleDescriptorData> shapes = _eModuleRef(&shapesRecord).descriptor();
    EXPECT_EQ(W(shapes->instantiationTable.at(0).toString()),
              L"InstantiationTableEntry:\n  templateName = seq\n  argActuals = char (SimpleTypeArg)\nEnd.");
    EXPECT_EQ(W(shapes->instantiationTable.at(1).toString()),
              L"InstantiationTableEntry:\n  templateName = map\n  sepList = RightArrow\n"
              L"  argActuals = int (SimpleTypeArg),char (SimpleTypeArg)\nEnd.");
    // An argument that is itself an instantiation prints as an index into the instantiation table.
    // Number 0 is the seq of char checked above, so this entry means a seq of seq of char.
    EXPECT_EQ(W(shapes->instantiationTable.at(2).toString()),
              L"InstantiationTableEntry:\n  templateName = seq\n"
              L"  argActuals = [existing instantiation table entry number 0] (TemplateTypeArg)\nEnd.");
    EXPECT_EQ(W(shapes->instantiationTable.at(6).toString()),
              L"InstantiationTableEntry:\n  templateName = Box\n  argActuals = no-data (UnionArg)\nEnd.");

    // A heap entry ends after its single field, without the "End." line of the other two entry
    // kinds.
    const _eHeapTableEntry heap(_eHndl<_eAny>(new HeapName(L"_StreamHeap")));
    EXPECT_EQ(W(heap.toString()), L"HeapTableEntry:\n  heapName = Heap: _StreamHeap");
}

TEST(TableEntries, Equality) {
    using Sep = _eSeparatorId;
    EXPECT_TRUE(_eTypeEntry(L"map", 2, {Sep::RightArrow}) == _eTypeEntry(L"map", 2, {Sep::RightArrow}));
    // Each unequal case changes one field against the first entry: the separator, the count, then
    // the name, where "map" and "Map" differ by case alone.
    EXPECT_FALSE(_eTypeEntry(L"map", 2, {Sep::RightArrow}) == _eTypeEntry(L"map", 2, {Sep::Comma}));
    EXPECT_FALSE(_eTypeEntry(L"map", 2, {Sep::RightArrow}) == _eTypeEntry(L"map", 1, {Sep::RightArrow}));
    EXPECT_FALSE(_eTypeEntry(L"map", 2, {Sep::RightArrow}) == _eTypeEntry(L"Map", 2, {Sep::RightArrow}));

    // a and b are separate objects with the same name, so their entries can be equal only if the
    // comparison goes through the content and not the pointers.
    const _eHndl<_eAny> a(new HeapName(L"_StreamHeap"));
    const _eHndl<_eAny> b(new HeapName(L"_StreamHeap"));
    const _eHndl<_eAny> c(new HeapName(L"Other"));
    EXPECT_TRUE(_eHeapTableEntry(a) == _eHeapTableEntry(b));
    EXPECT_FALSE(_eHeapTableEntry(a) == _eHeapTableEntry(c));
    // Either side can lack a heap, so both orders are tried; a comparison that looked at one side
    // only would pass just one of them. Two empty entries are equal.
    EXPECT_FALSE(_eHeapTableEntry(a) == _eHeapTableEntry());
    EXPECT_FALSE(_eHeapTableEntry() == _eHeapTableEntry(a));
    EXPECT_TRUE(_eHeapTableEntry() == _eHeapTableEntry());

    const auto x = inst(L"seq", {}, {simpleArg(L"char")});
    EXPECT_TRUE(x == inst(L"seq", {}, {simpleArg(L"char")}));
    // This and the next three cases each change one part of x: an argument flag, the separators,
    // the number of arguments, the kind of argument.
    EXPECT_FALSE(x == inst(L"seq", {}, {simpleArg(L"char", false, true)}));
    EXPECT_FALSE(x == inst(L"seq", {Sep::Comma}, {simpleArg(L"char")}));
    EXPECT_FALSE(x == inst(L"seq", {}, {simpleArg(L"char"), simpleArg(L"char")}));
    EXPECT_FALSE(x == inst(L"seq", {}, {entryArg(0)}));

    // A copied entry shares its three sequences with the source.
    const _eInstantiationTableEntry copy(x);
    // Sharing roots is stronger than equality: the copy holds the same nodes, so copying an entry
    // does not copy its elements.
    EXPECT_TRUE(copy.templateName.sameRoot(x.templateName));
    EXPECT_TRUE(copy.sepList.sameRoot(x.sepList));
    EXPECT_TRUE(copy.argActuals.sameRoot(x.argActuals));
}

// ---- template arguments ------------------------------------------------------------

TEST(TemplateArgs, EqualityTextAndKinds) {
    // The later arguments vary one part at a time. Of the two flags after the name or index, the
    // second puts "from " before the text.
    const _eHndl<_eTemplateArgActual> charArg(new _eSimpleTypeArg(S(L"char"), false, false));
    const _eHndl<_eTemplateArgActual> charArg2(new _eSimpleTypeArg(S(L"char"), false, false));
    const _eHndl<_eTemplateArgActual> fromChar(new _eSimpleTypeArg(S(L"char"), false, true));
    const _eHndl<_eTemplateArgActual> refChar(new _eSimpleTypeArg(S(L"char"), true, false));
    const _eHndl<_eTemplateArgActual> intArg(new _eSimpleTypeArg(S(L"int"), false, false));
    const _eHndl<_eTemplateArgActual> entry0(new _eTemplateTypeArg(0, false, false));
    const _eHndl<_eTemplateArgActual> entry0From(new _eTemplateTypeArg(0, false, true));
    const _eHndl<_eTemplateArgActual> entry1(new _eTemplateTypeArg(1, false, false));
    const _eHndl<_eTemplateArgActual> unionArg(new _eUnionArg(false));
    const _eHndl<_eTemplateArgActual> refUnion(new _eUnionArg(true));

    EXPECT_TRUE(charArg->equals(charArg2.get()));
    EXPECT_FALSE(charArg->equals(fromChar.get()));
    EXPECT_FALSE(charArg->equals(refChar.get()));
    EXPECT_FALSE(charArg->equals(intArg.get()));
    // Arguments of different kinds are unequal whichever side is asked. Both directions are tried
    // because each call is made on an object of a different class.
    EXPECT_FALSE(charArg->equals(entry0.get()));
    EXPECT_FALSE(entry0->equals(charArg.get()));
    EXPECT_FALSE(entry0->equals(entry1.get()));
    EXPECT_FALSE(entry0->equals(entry0From.get()));
    EXPECT_FALSE(unionArg->equals(refUnion.get()));
    EXPECT_TRUE(unionArg->equals(unionArg.get()));
    // A null argument is an ordinary unequal case.
    EXPECT_FALSE(unionArg->equals(nullptr));

    EXPECT_EQ(W(charArg->toString()), L"char");
    EXPECT_EQ(W(fromChar->toString()), L"from char");
    // The first flag counts for equality but leaves no trace in the text: refChar prints like
    // charArg although the two are unequal. The text is therefore no substitute for equals().
    EXPECT_EQ(W(refChar->toString()), L"char");
    EXPECT_EQ(W(entry0From->toString()), L"from [existing instantiation table entry number 0]");
    // The index is printed as given; the argument itself does not check it against a table, so -3
    // stays -3.
    EXPECT_EQ(W(_eTemplateTypeArg(-3, false, false).toString()), L"[existing instantiation table entry number -3]");
    EXPECT_EQ(W(unionArg->toString()), L"no-data");
    EXPECT_EQ(W(refUnion->toString()), L"no-data");
    // The same words stand in parentheses after each argument in the instantiation texts, as in
    // "char (SimpleTypeArg)".
    EXPECT_EQ(W(unionArg->kindName()), L"UnionArg");
    EXPECT_EQ(W(charArg->kindName()), L"SimpleTypeArg");
    EXPECT_EQ(W(entry0->kindName()), L"TemplateTypeArg");
}

TEST(TemplateArgs, CloneSharesTheName) {
    const _eSeq<wchar_t> name = S(L"char");
    const _eHndl<_eSimpleTypeArg> arg(new _eSimpleTypeArg(name, true, true));
    // Read after arg was built, so arg's own hold on the name is already counted and the clone
    // must add exactly one. The qualified call selects the base class's count().
    const int before = name.rootNode()->_eAnyBase::count();
    const _eHndl<_eAnyBase> copy(arg->clone());
    EXPECT_EQ(name.rootNode()->_eAnyBase::count(), before + 1);
    EXPECT_TRUE(arg->equals(copy.get()));
    EXPECT_TRUE(static_cast<_eSimpleTypeArg*>(copy.get())->typeName.sameRoot(name));
    // The source is a temporary that is gone after this statement, so the clone has to stand on
    // its own when it is compared below.
    const _eHndl<_eAnyBase> entryCopy(_eTemplateTypeArg(4, true, false).clone());
    EXPECT_TRUE(_eTemplateTypeArg(4, true, false).equals(entryCopy.get()));
    EXPECT_FALSE(_eTemplateTypeArg(4, false, false).equals(entryCopy.get()));
}

}  // namespace
