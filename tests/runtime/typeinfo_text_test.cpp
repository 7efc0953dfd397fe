// Type informations: text forms, equality, order, instantiation, the getter
// patterns of classes, enumerations, collections and tuples.
#include <gtest/gtest.h>

#include "typeinfo_fixture.hpp"

using namespace qztest;

namespace {

// A type's text is its flags, its name, then its arguments. One argument follows "of" bare; two or
// more stand in parentheses with commas between them. An empty argument list adds no "of", so seq
// instantiated with {} prints as plain seq. The helper flagged takes from first and ref second,
// the reverse of the printed order: (int, true, false) gives "from int", and with both set the
// text starts "ref from".
TEST(TypeInfoText, Forms) {
    const _eTypeInfoHndl setOfInt = instance(basic(_eCodeSet), {basic(_eCodeInt)});
    const struct {
        _eTypeInfoHndl t;
        const wchar_t* text;
    } cases[] = {
        {basic(_eCodeChar), L"char"},
        {basic(_eCodeSeq), L"seq"},
        {instance(basic(_eCodeSeq), {basic(_eCodeChar)}), L"seq of char"},
        {instance(basic(_eCodeMap), {basic(_eCodeInt), basic(_eCodeChar)}), L"map of (int, char)"},
        {instance(basic(_eCodeTriple), {basic(_eCodeInt), basic(_eCodeChar), basic(_eCodeReal)}),
         L"triple of (int, char, real)"},
        {flagged(setOfInt, true, true), L"ref from set of int"},
        {flagged(basic(_eCodeInt), true, false), L"from int"},
        {basic(_eCodeUnion), L"(Union)"},
        {flagged(basic(_eCodeUnion), false, true), L"ref (Union)"},
        {instance(basic(_eCodeSeq), {}), L"seq"},
        {Circle::staticTypeInfo(), L"Circle"},
        {instance(basic(_eCodeSeq), {instance(basic(_eCodeSeq), {basic(_eCodeChar)})}), L"seq of seq of char"},
    };
    for (const auto& c : cases) EXPECT_EQ(W(c.t), c.text);
    // The argument keeps its own flags.
    EXPECT_EQ(W(instance(basic(_eCodeSeq), {flagged(basic(_eCodeChar), true, false)})), L"seq of from char");
}

// Uninstantiable types carry a name instead of a module and class index, yet must print exactly
// like their instantiable counterparts. The constructor with a single bool makes the union form,
// and that bool is its ref flag.
TEST(TypeInfoText, UninstantiableForms) {
    const _eHndl<_eUninstblTypeInfo> u(new _eUninstblTypeInfo(false));
    const _eHndl<_eUninstblTypeInfo> refU(new _eUninstblTypeInfo(true));
    EXPECT_EQ(W(u), L"(Union)");
    EXPECT_EQ(W(refU), L"ref (Union)");
    EXPECT_TRUE(u->isUnion());
    EXPECT_FALSE(basic(_eCodeUnion)->isUnion());  // code 16 is instantiable
    const _eHndl<_eUninstblTypeInfo> seq(new _eUninstblTypeInfo(S(L"seq"), 1, _eSeparatorList(), false, false));
    _eSeq<_eHndl<_eUninstblTypeInfo>> args;
    args.append(_eUninstblTypeInfo::fromName(S(L"char"), false, false));
    EXPECT_EQ(W(_eUninstblTypeInfo::instantiate(seq, args)), L"seq of char");
    // Asked after the instantiation above, so seq itself must still be the open generic and not
    // have taken over the argument.
    EXPECT_TRUE(seq->isGeneric());
}

TEST(TypeInfoValue, EqualityAndOrder) {
    const _eTypeInfoHndl a = instance(basic(_eCodeSeq), {basic(_eCodeChar)});
    const _eTypeInfoHndl b = instance(basic(_eCodeSeq), {basic(_eCodeChar)});
    const _eTypeInfoHndl c = instance(basic(_eCodeSeq), {basic(_eCodeInt)});
    // Two separate objects, so the equality checked next has to come from the contents and not
    // from the address.
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_FALSE(a->equals(c.get()));
    // A rank of "same" is therefore weaker than equals: seq of char and seq of int rank the same
    // but are not equal. Code that needs identity of types must call equals.
    EXPECT_EQ(a->compare(c.get()), _eRankSame);  // arguments take no part in the order
    // Null ranks below an existing type, so comparing with it needs no check by the caller.
    EXPECT_EQ(a->compare(nullptr), _eRankGreater);

    // from, then ref, then class index, then module.
    EXPECT_EQ(basic(_eCodeInt)->compare(basic(_eCodeChar).get()), _eRankLess);
    EXPECT_EQ(basic(_eCodeChar)->compare(basic(_eCodeInt).get()), _eRankGreater);
    // The from flag outweighs the class index: plain int ranks before char, but from int ranks
    // after it.
    EXPECT_EQ(flagged(basic(_eCodeInt), true, false)->compare(basic(_eCodeChar).get()), _eRankGreater);
    // Same class index on both sides, so the ref flag alone decides, and the type without it comes
    // first.
    EXPECT_EQ(basic(_eCodeInt)->compare(flagged(basic(_eCodeInt), false, true).get()), _eRankLess);
    EXPECT_EQ(compareFields(*basic(_eCodeInt), *basic(_eCodeInt)), _eRankSame);
    EXPECT_TRUE(*basic(_eCodeInt) < *basic(_eCodeChar));
    // The same class index in two modules: ordered by the module records.
    const _eTypeInfoHndl x = _eClassTypeInfo(&shapesRecord, 0);
    const _eTypeInfoHndl y = _eClassTypeInfo(&othersRecord, 0);
    // Which module comes first is left open; the test only demands that the two are told apart.
    EXPECT_NE(x->compare(y.get()), _eRankSame);
    // Ranks count 0 for less, 1 for same and 2 for greater, so opposite answers add up to 2. Two
    // "same" answers would also give 2, which is why the line above has to rule them out first.
    EXPECT_EQ(x->compare(y.get()) + y->compare(x.get()), 2);

    // An instantiable and an uninstantiable type of one name are never equal,
    // but they match by name whatever their from flags.
    const _eHndl<_eUninstblTypeInfo> byName = _eUninstblTypeInfo::fromName(S(L"char"), true, false);
    EXPECT_FALSE(basic(_eCodeChar)->equals(byName.get()));
    EXPECT_TRUE(basic(_eCodeChar)->matchesByName(byName.get()));
    // Only from is ignored when matching by name. The ref flag must agree: here the left side has
    // it and byName does not.
    EXPECT_FALSE(flagged(basic(_eCodeChar), false, true)->matchesByName(byName.get()));
    EXPECT_FALSE(basic(_eCodeInt)->matchesByName(byName.get()));
    // Arguments must match one by one, and their number must agree.
    const _eTypeInfoHndl seqChar = instance(basic(_eCodeSeq), {basic(_eCodeChar)});
    _eSeq<_eHndl<_eUninstblTypeInfo>> args;
    args.append(_eUninstblTypeInfo::fromName(S(L"char"), false, false));
    const _eHndl<_eUninstblTypeInfo> seqGeneric(
        new _eUninstblTypeInfo(S(L"seq"), 1, _eSeparatorList(), false, false));
    EXPECT_TRUE(seqChar->matchesByName(_eUninstblTypeInfo::instantiate(seqGeneric, args).get()));
    // Same name, but one argument against none, so the numbers disagree.
    EXPECT_FALSE(seqChar->matchesByName(seqGeneric.get()));
    // Here c is seq of int: the name and the number of arguments agree, and only the argument
    // itself differs.
    EXPECT_FALSE(c->matchesByName(_eUninstblTypeInfo::instantiate(seqGeneric, args).get()));
}

// Type informations are shared through handles, so instantiate must work on a copy. Writing the
// arguments into the object it was given would change the type for every other holder of that
// object.
TEST(TypeInfoValue, InstantiateCopiesOnWrite) {
    const _eTypeInfoHndl generic = basic(_eCodeSeq);
    const _eTypeInfoHndl s = instance(generic, {basic(_eCodeChar)});
    EXPECT_NE(s.get(), generic.get());
    EXPECT_EQ(generic->arguments.size(), 0);  // the generic is left as it was
    // Instantiating again replaces the arguments instead of adding to them.
    const _eTypeInfoHndl t = instance(s, {basic(_eCodeInt)});
    EXPECT_EQ(W(t), L"seq of int");
    EXPECT_EQ(W(s), L"seq of char");
    // Stripping the arguments leads back to the text of the bare generic.
    EXPECT_EQ(W(_eInstblTypeInfo::withoutArguments(t)), L"seq");
    // The shared empty argument list stays empty.
    EXPECT_EQ(_eSeq<_eTypeInfoHndl>::empty().size(), 0);
    EXPECT_EQ(_eTypeArgs::empty().size(), 0);
}

// A generic type is complete only once it has its arguments; a type that takes none, such as int,
// is complete from the start.
TEST(TypeInfoValue, CompletenessGenericityAndRefType) {
    EXPECT_TRUE(basic(_eCodeSeq)->isGeneric());
    EXPECT_FALSE(basic(_eCodeSeq)->isComplete());
    EXPECT_TRUE(instance(basic(_eCodeSeq), {basic(_eCodeChar)})->isComplete());
    EXPECT_FALSE(basic(_eCodeInt)->isGeneric());
    EXPECT_TRUE(basic(_eCodeInt)->isComplete());

    const _eTypeInfoHndl plain = basic(_eCodeInt);
    // Without the ref flag there is nothing to wrap, so the same object comes back and not a copy.
    EXPECT_EQ(plain->refType().get(), plain.get());
    const _eTypeInfoHndl byRef = flagged(basic(_eCodeInt), true, true);
    const _eHndl<_eTypeInfo> r = byRef->refType();
    // For a ref type the result is a new _eRef type around the original. The from flag is carried
    // to the outside, ref is dropped there, and the argument keeps both of its own flags; hence
    // from appears twice in the text and ref once.
    EXPECT_EQ(W(r), L"from _eRef of ref from int");
    ASSERT_EQ(r->arguments.size(), 1);
    EXPECT_EQ(r->arguments.at(0).get(), byRef.get());
    EXPECT_EQ(r->ref, 0);
}

TEST(TypeInfoValue, CloneSharesArguments) {
    const _eTypeInfoHndl s = instance(basic(_eCodeSeq), {basic(_eCodeChar)});
    // clone hands out a plain base pointer; putting it straight into a handle makes the handle
    // responsible for releasing it.
    const _eHndl<_eAnyBase> c(s->clone());
    EXPECT_TRUE(s->equals(c.get()));
    // The clone points to the same argument storage instead of copying the elements. Equal
    // contents alone would not show this, so the roots are compared.
    EXPECT_TRUE(static_cast<_eTypeInfo*>(c.get())->arguments.sameRoot(s->arguments));
    const _eHndl<_eUninstblTypeInfo> u = _eUninstblTypeInfo::fromName(S(L"Thing"), true, false);
    const _eHndl<_eAnyBase> uc(u->clone());
    EXPECT_TRUE(u->equals(uc.get()));
    EXPECT_EQ(W(static_cast<_eTypeInfo*>(uc.get())->toString()), L"from Thing");
}

// ---- getters ------------------------------------------------------------------------

TEST(TypeInfoGetters, RebuiltOnEveryCall) {
    const _eTypeInfoHndl first = _eTypeInfoOf<_eSeq<wchar_t>>::get();
    // The exact count holds only while nobody else keeps this object.
    EXPECT_EQ(first->count(), 2);  // the caller and the getter's static
    const _eTypeInfoHndl second = _eTypeInfoOf<_eSeq<wchar_t>>::get();
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(first->equals(second.get()));
    // The second call stored its own object in the static and released the first, which leaves
    // this test's handle as the sole holder: 2 falls to 1.
    EXPECT_EQ(first->count(), 1);  // the static let go of it
    EXPECT_EQ(W(first), L"seq of char");

    const _eTypeInfoHndl c1 = Circle::staticTypeInfo();
    const _eTypeInfoHndl c2 = Circle::staticTypeInfo();
    EXPECT_NE(c1.get(), c2.get());
    EXPECT_TRUE(c1->equals(c2.get()));
    EXPECT_EQ(c1->module.record(), &shapesRecord);
    EXPECT_EQ(c1->classIndex, 1);
    // The braced list deduces a single pointer type, so a getter added here must have the same
    // signature as the others.
    for (auto getter : {&classTypeInfo_eTypeInfo, &classTypeInfo_eInstblTypeInfo, &classTypeInfo_eUninstblTypeInfo}) {
        const _eTypeInfoHndl a = getter();
        const _eTypeInfoHndl b = getter();
        EXPECT_NE(a.get(), b.get());
        EXPECT_TRUE(a->equals(b.get()));
    }
    EXPECT_EQ(W(classTypeInfo_eUninstblTypeInfo()), L"UninstblTypeInfo");
}

// Enumerations and bare generics follow the other pattern: one object is built and handed out
// again on later calls, so here addresses may be compared.
TEST(TypeInfoGetters, EnumerationsAndGenericsAreShared) {
    const _eTypeInfoHndl a = _eTypeInfoOf<Colour::_eEnum>::get();
    // The starting count is read rather than assumed, because the getter's own hold and possibly
    // others are included. It must be read before b is fetched, since b adds exactly one.
    const int held = a->count();
    const _eTypeInfoHndl b = Colour::staticTypeInfo();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->count(), held + 1);
    EXPECT_EQ(_eBuiltinGeneric(_eCodePair).get(), _eBuiltinGeneric(_eCodePair).get());
    EXPECT_EQ(_eTypeInfoOf<_eSeparatorId::_eEnum>::get().get(), _eSeparatorId::staticTypeInfo().get());
    // Two pair types over the enumeration hold that same object as argument.
    const _eTypeInfoHndl p = _eTypeInfoOf<_ePair<Colour::_eEnum, int>>::get();
    const _eTypeInfoHndl q = _eTypeInfoOf<_ePair<Colour::_eEnum, wchar_t>>::get();
    // The argument is the shared object itself, not a copy of it, even though the pair types
    // around it differ.
    EXPECT_EQ(p->arguments.at(0).get(), a.get());
    EXPECT_EQ(q->arguments.at(0).get(), a.get());
}

// Each C++ element type maps to a type text, and nested templates are resolved from the inside
// out. A handle leaves no trace, so _eHndl<Circle> reads "Circle", while _eFrom sets the from
// flag, so _eFrom<Shape> reads "from Shape". The flag also survives inside collections and tuples.
TEST(TypeInfoGetters, ElementTypes) {
    const struct {
        _eTypeInfoHndl t;
        const wchar_t* text;
    } cases[] = {
        {_eTypeInfoOf<int>::get(), L"int"},
        {_eTypeInfoOf<bool>::get(), L"bool"},
        {_eTypeInfoOf<wchar_t>::get(), L"char"},
        {_eTypeInfoOf<double>::get(), L"real"},
        {_eTypeInfoOf<unsigned char>::get(), L"byte"},
        {_eTypeInfoOf<const void*>::get(), L"_eAddress"},
        {_eTypeInfoOf<_eHndl<Circle>>::get(), L"Circle"},
        {_eTypeInfoOf<_eFrom<Shape>>::get(), L"from Shape"},
        {_eTypeInfoOf<_eHndl<Plain>>::get(), L"_eAnyBase"},
        {_eTypeInfoOf<_eSeq<_eSeq<wchar_t>>>::get(), L"seq of seq of char"},
        {_eTypeInfoOf<_eSet<_eSeq<wchar_t>>>::get(), L"set of seq of char"},
        {_eTypeInfoOf<_eMap<Colour::_eEnum, _eHndl<Circle>>>::get(), L"map of (Shape, Circle)"},
        {_eTypeInfoOf<_ePair<int, _eSeq<wchar_t>>>::get(), L"pair of (int, seq of char)"},
        {_eTypeInfoOf<_ePair<const void*, int>>::get(), L"pair of (_eAddress, int)"},
        {_eTypeInfoOf<_eTriple<int, bool, wchar_t>>::get(), L"triple of (int, bool, char)"},
        {_eTypeInfoOf<_eSet<_ePair<_eSeq<wchar_t>, _eFrom<Circle>>>>::get(),
         L"set of pair of (seq of char, from Circle)"},
        {_eTypeInfoOf<_eSeq<_eHndl<_eInstblTypeInfo>>>::get(), L"seq of InstblTypeInfo"},
        {_eTypeInfoOf<_eSeq<_eFrom<_eTemplateArgActual>>>::get(), L"seq of from TemplateArgActual"},
        {_eTypeInfoOf<_eSeq<_eTypeTableEntry>>::get(), L"seq of TypeTableEntry"},
        {_eUnionTypeInfo(), L"(Union)"},
    };
    for (const auto& c : cases) EXPECT_EQ(W(c.t), c.text);
    // Order of the arguments follows the declaration.
    const _eTypeInfoHndl p = _eTypeInfoOf<_ePair<int, _eSeq<wchar_t>>>::get();
    EXPECT_EQ(p->arguments.at(0)->typeTableEntry().typeName, S(L"int"));
}

TEST(TypeInfoGetters, FromCopyLeavesTheClassInformationAlone) {
    // This handle and the getter's static share one object. Setting the from flag in place would
    // show up through this handle, which the check on held below would catch.
    const _eTypeInfoHndl held = Circle::staticTypeInfo();  // shared with the getter's static
    const _eTypeInfoHndl from = _eTypeInfoOf<_eFrom<Circle>>::get();
    EXPECT_EQ(from->from, 1);
    EXPECT_EQ(from->ref, 0);
    EXPECT_EQ(held->from, 0);
    // The same rule inside a tuple: the flagged copy becomes the argument, and the class's own
    // information stays unflagged.
    const _eTypeInfoHndl pair = _eTypeInfoOf<_ePair<_eFrom<Circle>, int>>::get();
    EXPECT_EQ(pair->arguments.at(0)->from, 1);
    EXPECT_EQ(Circle::staticTypeInfo()->from, 0);
}

TEST(TypeInfoGetters, FailedBuildKeepsTheStatic) {
    // A getter whose build raises leaves its static as it was; the next call
    // builds and stores again.
    int attempt = 0;
    // The calls of this lambda share one static, because the inner build function is the same
    // piece of code each time. That lets the test watch what a failed build does to the object
    // stored before it.
    auto getter = [&] {
        return _eRebuiltTypeInfo([&] {
            // The counter is raised before the throw, so only the second call fails: attempts 1
            // and 3 build basic types 1 and 3.
            if (++attempt == 2) throw std::bad_alloc();
            return _eInstblTypeInfo::forBasicType(attempt);
        });
    };
    const _eTypeInfoHndl one = getter();
    EXPECT_EQ(one->count(), 2);
    EXPECT_THROW(getter(), std::bad_alloc);
    EXPECT_EQ(one->count(), 2);  // still held by the static
    const _eTypeInfoHndl three = getter();
    EXPECT_EQ(three->classIndex, 3);
    // Only the successful third build replaced the stored object, so the first is now held by this
    // test alone.
    EXPECT_EQ(one->count(), 1);
}

}  // namespace
