// Class descriptors and the default order of objects by class.
#include <gtest/gtest.h>

#include "typeinfo_fixture.hpp"

using namespace qztest;

namespace {

// Levels count from 1 at the root, so the chain Disc, Circle, Shape has levels 3, 2, 1 and ends in
// a null parent.
TEST(ClassDescriptor, LevelsParentsAndTypeInformation) {
    const Disc disc;
    const _eClassDescriptor* d = disc.typeDescriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d, Disc::classDescriptor());
    EXPECT_EQ(d->level, 3);
    EXPECT_EQ(d->parent, Circle::classDescriptor());
    EXPECT_EQ(d->parent->level, 2);
    EXPECT_EQ(d->parent->parent, Shape::classDescriptor());
    EXPECT_EQ(d->parent->parent->parent, nullptr);
    EXPECT_EQ(W(d->typeInfo), L"Disc");
    EXPECT_EQ(W(_eClassName(d)), L"Disc");
    // A null descriptor is valid input here and yields an empty name.
    EXPECT_EQ(W(_eClassName(nullptr)), L"");
    // Slot 11 hands out the record's type information.
    const _eTypeInfoHndl t = disc.typeInfo();
    EXPECT_EQ(t.get(), d->typeInfo.get());
    // Later calls return the same address and change no count.
    const int held = d->typeInfo->count();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Disc().typeDescriptor(), d);
    EXPECT_EQ(d->typeInfo->count(), held);
    // A class without a record of its own.
    EXPECT_EQ(Plain().typeDescriptor(), nullptr);
    // Without a record there is no type information to hand out, so callers get a null handle and
    // have to check for it.
    EXPECT_TRUE(Plain().typeInfo().isNull());
}

TEST(ClassDescriptor, RuntimeClassesDescribeThemselves) {
    const _eTypeInfoHndl t = _eInstblTypeInfo::forBasicType(2);
    const _eClassDescriptor* d = t->typeDescriptor();
    EXPECT_EQ(d->level, 2);
    EXPECT_EQ(d->parent, _eTypeInfo::classDescriptor());
    EXPECT_EQ(d->parent->level, 1);
    EXPECT_EQ(W(t->typeInfo()), L"InstblTypeInfo");
    const _eHndl<_eUninstblTypeInfo> u(new _eUninstblTypeInfo(false));
    // Both type information classes must point at the same parent record, because the order of
    // objects looks for a common ancestor.
    EXPECT_EQ(u->typeDescriptor()->parent, d->parent);
    EXPECT_EQ(W(u->typeInfo()), L"UninstblTypeInfo");

    const _eHndl<_eTemplateArgActual> simple(new _eSimpleTypeArg(S(L"char"), false, false));
    EXPECT_EQ(simple->typeDescriptor()->level, 3);
    EXPECT_EQ(W(simple->typeInfo()), L"SimpleTypeArg");
    EXPECT_EQ(W(_eTemplateTypeMatcher().typeInfo()), L"TemplateTypeMatcher");
    EXPECT_EQ(_eTemplateTypeMatcher().typeDescriptor()->level, 1);
}

TEST(ClassDescriptor, FailedBuildIsRetried) {
    // The counters are static and other tests set them too, so both are reset here. With failAt at
    // 1 the first request for type information throws.
    Flaky::calls = 0;
    Flaky::failAt = 1;
    const Flaky f;
    // This throws only while the record is unbuilt, since a finished record is returned without
    // asking for type information again. Nothing earlier in the program may therefore have
    // requested Flaky's descriptor.
    EXPECT_THROW(f.typeDescriptor(), std::bad_alloc);
    const _eClassDescriptor* d = f.typeDescriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Flaky::calls, 2);
    EXPECT_EQ(d->level, 1);
    EXPECT_EQ(W(d->typeInfo), L"Flaky");
    EXPECT_EQ(f.typeDescriptor(), d);
    EXPECT_EQ(Flaky::calls, 2);  // built once, never asked again
}

// 0: `this` orders first, 1: equal, 2: `this` orders after.
TEST(ClassOrder, ByClassDescriptors) {
    const Shape shape;
    const Circle circle, circle2;
    const Square square;
    const Disc disc;
    const Circ circ;
    const LoneCircle lone;
    const Plain plain;
    const struct {
        const _eAnyBase* a;
        const _eAnyBase* b;
        int rank;
        const char* what;
    } cases[] = {
        {&circle, nullptr, 2, "null other"},
        {&circle, &circle2, 1, "same class"},
        {&shape, &circle, 0, "ancestor first"},
        {&circle, &shape, 2, "descendant after"},
        {&shape, &disc, 0, "ancestor two levels up"},
        {&disc, &shape, 2, "descendant two levels down"},
        {&circle, &square, 0, "siblings by name: Circle < Square"},
        {&square, &circle, 2, "siblings by name: Square > Circle"},
        {&disc, &square, 0, "below the common ancestor: Circle < Square"},
        {&square, &disc, 2, "below the common ancestor: Square > Circle"},
        {&circ, &circle, 0, "a name that is a prefix orders first"},
        {&circle, &circ, 2, "the longer name orders after"},
        {&circle, &lone, 2, "two roots: Shape > Circle"},
        {&lone, &shape, 0, "two roots: Circle < Shape"},
        {&lone, &disc, 0, "root against a deep chain: Circle < Shape"},
        {&plain, &circle, 0, "a class without a record orders first"},
        {&circle, &plain, 2, "and the other way round"},
    };
    // Only a->compare(b) is called, so a pair that should be checked in both directions needs two
    // rows, whose ranks are then 0 and 2.
    for (const auto& c : cases) EXPECT_EQ(c.a->compare(c.b), c.rank) << c.what;
}

TEST(ClassOrder, EqualNamesUnderDifferentRootsRankEqual) {
    // The shapes module's Shape and a root class that its module also calls
    // "Shape": different records, equal names.
    struct OtherShape : public _eAny {
        // These overrides just make the class concrete. Although equals returns false for
        // everything, compare below still gives 1, so the rank does not depend on it.
        _eAnyBase* clone() const override { return nullptr; }
        const std::type_info& typeId() const override { return typeid(OtherShape); }
        bool equals(const _eAnyBase*) const override { return false; }
        static _eTypeInfoHndl staticTypeInfo() {
            return _eRebuiltTypeInfo([] { return _eClassTypeInfo(&shapesRecord, 7); });
        }
        QZRT_ROOT_DESCRIPTOR(OtherShape)
    };
    const OtherShape other;
    const Shape shape;
    // The records differ and yet both directions rank 1, so a rank of 1 does not prove that two
    // objects have the same class.
    EXPECT_NE(other.typeDescriptor(), shape.typeDescriptor());
    EXPECT_EQ(other.compare(&shape), 1);
    EXPECT_EQ(shape.compare(&other), 1);
}

TEST(ClassOrder, TemplateArgumentKinds) {
    // All three handles have the same static type, so the different ranks can come only from the
    // descriptors of the objects they hold.
    const _eHndl<_eTemplateArgActual> u(new _eUnionArg(false));
    const _eHndl<_eTemplateArgActual> s(new _eSimpleTypeArg(S(L"char"), false, false));
    const _eHndl<_eTemplateArgActual> t(new _eTemplateTypeArg(0, false, false));
    // "UnionArg" against "NonUnionArg", the classes below the common ancestor.
    EXPECT_EQ(u->compare(s.get()), 2);
    EXPECT_EQ(s->compare(u.get()), 0);
    EXPECT_EQ(s->compare(t.get()), 0);  // SimpleTypeArg < TemplateTypeArg
}

}  // namespace
