// The template type matcher, lookup of types by name and new objects of a
// described type.
#include <gtest/gtest.h>

#include "typeinfo_fixture.hpp"

using namespace qztest;

namespace {

// The position of a record in the registry.
int positionOf(const _eModuleRecord* record) {
    int i = 0;
    for (_eModuleRef r = lastModuleRecord(); r.isValid(); r = r.previous(), ++i)
        if (r.record() == record) return i;
    return -1;
}

// (module, entry) that findInstantiation reports for `t`, or (null, -1).
std::pair<const _eModuleRecord*, int> found(const _eTypeInfoHndl& t) {
    _eHndl<_eTemplateTypeMatcher> m = templateTypeMatcher();
    m.makeUnique();
    m->findInstantiation(*t);
    if (!m->found) return {nullptr, -1};
    return {foundModuleRecord(*m).record(), m->instantiationIndex};
}

TEST(TypeMatcher, ListsEveryModuleNewestFirst) {
    const _eHndl<_eTemplateTypeMatcher> m = templateTypeMatcher();
    int n = 0;
    for (_eModuleRef r = lastModuleRecord(); r.isValid(); r = r.previous(), ++n)
        EXPECT_EQ(m->modules.at(n).get(), r.record()->descriptor);
    EXPECT_EQ(m->modules.size(), n);
    EXPECT_EQ(m->found, 0);
    EXPECT_EQ(m->modulePosition, 0);
    EXPECT_EQ(m->instantiationIndex, 0);
    // Two matchers over the same modules, before any search, are equal.
    const _eTemplateTypeMatcher fresh;
    EXPECT_TRUE(m->equals(&fresh));
    EXPECT_TRUE(m->equals(m.get()));
    const _eCandidateMDAnode candidate(nullptr, 0, _eSeq<int>());
    EXPECT_FALSE(m->equals(&candidate));
    EXPECT_EQ(templateTypeMatcher().get(), m.get());  // one shared matcher
}

TEST(TypeMatcher, FindClassNewestModuleFirst) {
    const _eHndl<_eTemplateTypeMatcher> m = templateTypeMatcher();
    // Circle: listed by both test modules; the others module registered last.
    const _eHndl<_eCandidateMDAnode> circle = m->findClass(_eTypeEntry(L"Circle"));
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->position, positionOf(&othersRecord));
    EXPECT_EQ(circle->indices.size(), 1);
    EXPECT_EQ(circle->indices.at(0), 0);
    // Shape: twice in one module; every index, ascending.
    const _eHndl<_eCandidateMDAnode> shape = m->findClass(_eTypeEntry(L"Shape"));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->position, positionOf(&shapesRecord));
    ASSERT_EQ(shape->indices.size(), 2);
    EXPECT_EQ(shape->indices.at(0), 0);
    EXPECT_EQ(shape->indices.at(1), 7);
    // The whole entry decides: name, parameter count and separators.
    EXPECT_FALSE(m->findClass(_eTypeEntry(L"Nowhere")));
    EXPECT_FALSE(m->findClass(_eTypeEntry(L"Circle", 1)));
    EXPECT_FALSE(m->findClass(_eTypeEntry(L"map", 2, {_eSeparatorId::Comma})));
    EXPECT_TRUE(m->findClass(_eTypeEntry(L"map", 2, {_eSeparatorId::RightArrow})));
}

TEST(TypeMatcher, Candidates) {
    const _eHndl<_eTemplateTypeMatcher> m = templateTypeMatcher();
    const _eSeq<_eHndl<_eCandidateMDAnode>> seqs = m->findInstantiationCandidates(_eTypeEntry(L"seq", 1));
    ASSERT_EQ(seqs.size(), 2);
    EXPECT_EQ(seqs.at(0)->position, positionOf(&othersRecord));
    EXPECT_EQ(seqs.at(1)->position, positionOf(&shapesRecord));
    std::vector<int> idx;
    for (int i = 0; i < seqs.at(1)->indices.size(); ++i) idx.push_back(seqs.at(1)->indices.at(i));
    EXPECT_EQ(idx, (std::vector<int>{0, 2, 3, 4, 5, 7}));
    EXPECT_EQ(m->findInstantiationCandidates(_eTypeEntry(L"bag", 1)).size(), 0);

    // Candidate values: a clone is equal and shares the indices; the order
    // of the indices matters.
    const _eHndl<_eCandidateMDAnode> c = seqs.at(1);
    const _eHndl<_eAnyBase> copy(c->clone());
    EXPECT_TRUE(c->equals(copy.get()));
    EXPECT_TRUE(static_cast<_eCandidateMDAnode*>(copy.get())->indices.sameRoot(c->indices));
    _eSeq<int> ab, ba;
    ab.append(1);
    ab.append(2);
    ba.append(2);
    ba.append(1);
    const _eCandidateMDAnode x(c->descriptor, 3, ab), y(c->descriptor, 3, ba), z(c->descriptor, 4, ab);
    EXPECT_FALSE(x.equals(&y));
    EXPECT_FALSE(x.equals(&z));
    // An equal descriptor (not the same object) will do.
    const _eHndl<_eModuleDescriptorData> dcopy(static_cast<_eModuleDescriptorData*>(c->descriptor->clone()));
    EXPECT_TRUE(x.equals(_eHndl<_eCandidateMDAnode>(new _eCandidateMDAnode(dcopy, 3, ab)).get()));
}

TEST(TypeMatcher, FindInstantiation) {
    const _eTypeInfoHndl seqChar = instance(basic(_eCodeSeq), {basic(_eCodeChar)});
    // Listed by both modules: the first registered module is searched first,
    // its table from the end; entry 4 (seq of from char) matches, since the
    // from flags take no part.
    EXPECT_EQ(found(seqChar), std::make_pair(static_cast<const _eModuleRecord*>(&shapesRecord), 4));
    // Within a table the last matching entry wins.
    EXPECT_EQ(found(instance(basic(_eCodeSeq), {basic(_eCodeInt)})).second, 5);
    // Entries with the right shape but other arguments are passed over.
    EXPECT_EQ(found(instance(basic(_eCodeSeq), {flagged(basic(_eCodeChar), false, true)})).second, 7);
    EXPECT_EQ(found(instance(basic(_eCodeMap), {basic(_eCodeInt), basic(_eCodeChar)})).second, 1);
    EXPECT_EQ(found(instance(basic(_eCodeSeq), {seqChar})).second, 2);  // through entry 0
    EXPECT_EQ(found(instance(basic(_eCodeSeq), {flagged(basic(_eCodeChar), true, false)})).second, 4);
    // Nothing matches: the result fields stay clear.
    EXPECT_EQ(found(instance(basic(_eCodeSeq), {basic(_eCodeReal)})).first, nullptr);
    EXPECT_EQ(found(instance(basic(_eCodeMap), {basic(_eCodeChar), basic(_eCodeInt)})).first, nullptr);
    // The shared matcher itself is never changed.
    EXPECT_EQ(templateTypeMatcher()->found, 0);

    // A matcher after a search: its clone is equal, a fresh one is not.
    _eHndl<_eTemplateTypeMatcher> searched = templateTypeMatcher();
    searched.makeUnique();
    searched->findInstantiation(*seqChar);
    const _eHndl<_eAnyBase> copy(searched->clone());
    EXPECT_TRUE(searched->equals(copy.get()));
    EXPECT_FALSE(searched->equals(templateTypeMatcher().get()));
    EXPECT_TRUE(static_cast<_eTemplateTypeMatcher*>(copy.get())->modules.sameRoot(searched->modules));

    // Instantiation entries as type informations.
    const _eHndl<_eModuleDescriptorData> d = _eModuleRef(&shapesRecord).descriptor();
    EXPECT_EQ(W(_eTemplateTypeMatcher::instantiationTypeInfo(*d, 2)), L"seq of seq of char");
    EXPECT_EQ(W(_eTemplateTypeMatcher::instantiationTypeInfo(*d, 6)), L"Box of (Union)");
    EXPECT_EQ(W(_eTemplateTypeMatcher::instantiationTypeInfo(*d, 4)), L"seq of from char");
}

TEST(TypeMatcher, DamagedInstantiationTable) {
    // An entry that refers to itself or outside its table.
    const _eHndl<_eModuleDescriptorData> bad(new _eModuleDescriptorData(
        _eHeapTable(), _eTypeTable(),
        instTable({inst(L"seq", {}, {entryArg(0)}), inst(L"seq", {}, {entryArg(9)})})));
    EXPECT_EQ(streamError([&] { _eTemplateTypeMatcher::instantiationTypeInfo(*bad, 0); }).first, 3);
    EXPECT_EQ(streamError([&] { _eTemplateTypeMatcher::instantiationTypeInfo(*bad, 1); }).first, 3);
}

TEST(LookupByName, FoundAndMissing) {
    const _eTypeInfoHndl circle = _eInstblTypeInfo::fromName(S(L"Circle"), true, false);
    EXPECT_EQ(circle->module.record(), &othersRecord);  // the newest module that lists it
    EXPECT_EQ(circle->classIndex, 0);
    EXPECT_EQ(W(circle), L"from Circle");
    const _eTypeInfoHndl map(new _eInstblTypeInfo(S(L"map"), 2, _eSeparators({_eSeparatorId::RightArrow}), false, false));
    EXPECT_EQ(map->module.record(), builtinModuleRecord());
    EXPECT_EQ(map->classIndex, _eCodeMap);

    const struct {
        const wchar_t* name;
        int params;
        std::initializer_list<_eSeparatorId::_eEnum> seps;
        const wchar_t* text;
    } missing[] = {
        {L"Nowhere", 0, {}, L"Nowhere"},
        {L"map", 2, {_eSeparatorId::Comma}, L"map of (T1CommaT2)"},
        {L"tree", 2, {_eSeparatorId::RightArrow}, L"tree of (T1RightArrowT2)"},
        {L"tri", 3, {_eSeparatorId::LeftArrow, _eSeparatorId::DoubleArrow}, L"tri of (T1LeftArrowT2DoubleArrowT3)"},
        {L"one", 1, {}, L"one of (T1)"},
    };
    for (const auto& c : missing) {
        const auto e = streamError([&] {
            const _eTypeInfoHndl t(new _eInstblTypeInfo(S(c.name), c.params, _eSeparators(c.seps), false, false));
        });
        EXPECT_EQ(e.first, 5) << c.text;
        EXPECT_EQ(e.second, c.text);
    }
}

TEST(LookupByName, ModuleRegisteredAfterTheFirstLookup) {
    // The first lookup makes the shared matcher; a module registered after it
    // must still be found, at its own place.
    const _eTypeInfoHndl circle = _eInstblTypeInfo::fromName(S(L"Circle"), false, false);
    EXPECT_EQ(circle->module.record(), &othersRecord);
    static _eModuleRecord lateRecord;
    static const _eModuleRegistration late(lateRecord, _eHeapTable(),
                                           _eTypeTableOf({_eTypeEntry(L"LateComer"), _eTypeEntry(L"Circle")}),
                                           _eInstantiationTable());
    const _eTypeInfoHndl lateComer = _eInstblTypeInfo::fromName(S(L"LateComer"), false, false);
    EXPECT_EQ(lateComer->module.record(), &lateRecord);
    EXPECT_EQ(lateComer->classIndex, 0);
    const _eTypeInfoHndl newest = _eInstblTypeInfo::fromName(S(L"Circle"), false, false);
    EXPECT_EQ(newest->module.record(), &lateRecord);
    EXPECT_EQ(newest->classIndex, 1);
}

TEST(NewObject, PlainClassesAndInstances) {
    // A plain class: its module's class hook, with the class index.
    const _eHndl<_eAny> square = _eClassTypeInfo(&shapesRecord, 2)->newObject();
    ASSERT_EQ(square->typeId(), typeid(Made));
    EXPECT_FALSE(static_cast<const Made*>(square.get())->instance);
    EXPECT_EQ(static_cast<const Made*>(square.get())->index, 2);
    // A generic instance: the instantiation hook of the module found.
    const _eHndl<_eAny> box = instance(_eClassTypeInfo(&othersRecord, 1), {basic(_eCodeInt)})->newObject();
    const auto* made = static_cast<const Made*>(box.get());
    EXPECT_TRUE(made->instance);
    EXPECT_EQ(made->module, &othersRecord);
    EXPECT_EQ(made->index, 1);
    const _eHndl<_eAny> seqs = instance(basic(_eCodeSeq), {basic(_eCodeChar)})->newObject();
    EXPECT_EQ(static_cast<const Made*>(seqs.get())->module, &shapesRecord);

    // No module lists the instance: kind 3 with the type's name.
    const auto e = streamError([] { instance(basic(_eCodeSeq), {basic(_eCodeReal)})->newObject(); });
    EXPECT_EQ(e, std::make_pair(3, std::wstring(L"seq of real")));
    // A module without a class hook (a damaged file can name such a class).
    EXPECT_EQ(streamError([] { _eClassTypeInfo(&othersRecord, 0)->newObject(); }).first, 3);
    // A type by name cannot make objects.
    EXPECT_EQ(streamError([] { _eUninstblTypeInfo::fromName(S(L"Circle"), false, false)->newObject(); }),
              std::make_pair(3, std::wstring(L"Circle")));
}

}  // namespace
