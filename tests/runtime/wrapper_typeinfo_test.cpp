// Class descriptors and type information of wrappers, enumerations,
// comparators and coders, and the order of objects of different classes.
#include <gtest/gtest.h>

#include <string>

#include "cpp/StreamException.hpp"
#include "cpp/Wrappers"

#include "text.hpp"

using namespace qzrt;

namespace {

using qztest::wide;

_eSeq<wchar_t> str(const wchar_t* s) { return _eSeq<wchar_t>::fromCString(s); }

std::wstring typeText(const _eAny& object) { return wide(object.typeInfo()->toString()); }

using Strings = _eSeq<_eSeq<wchar_t>>;

}  // namespace

// A wrapper answers with the type of its value and not with a class of its own, so the text reads
// "int" and not a wrapper's name. Nested collections and tuples must come out in full, down to the
// innermost element type.
TEST(WrapperTypeTest, WrappersReportTheWrappedType) {
    struct Case {
        _eHndl<_eAny> object;
        const wchar_t* type;
    };
    const Case cases[] = {
        {_eHndl<_eAny>(new _eBasicTypeWrapper<int>(1)), L"int"},
        {_eHndl<_eAny>(new _eBasicTypeWrapper<bool>(true)), L"bool"},
        {_eHndl<_eAny>(new _eBasicTypeWrapper<wchar_t>(L'x')), L"char"},
        {_eHndl<_eAny>(new _eBasicTypeWrapper<double>(1.0)), L"real"},
        {_eHndl<_eAny>(new _eBasicTypeWrapper<unsigned char>(1)), L"byte"},
        {_eHndl<_eAny>(new _eStorableWrapper<_eSeq<wchar_t>>()), L"seq of char"},
        {_eHndl<_eAny>(new _eStorableWrapper<Strings>()), L"seq of seq of char"},
        {_eHndl<_eAny>(new _eStorableWrapper<_ePair<int, Strings>>()), L"pair of (int, seq of seq of char)"},
        {_eHndl<_eAny>(new _eStorableWrapper<_eTriple<int, int, Strings>>()),
         L"triple of (int, int, seq of seq of char)"},
        {_eHndl<_eAny>(new _eStorableWrapper<_ePair<wchar_t, _eSeq<unsigned char>>>()),
         L"pair of (char, seq of byte)"},
    };
    for (const Case& c : cases) EXPECT_EQ(typeText(*c.object), c.type);

    const _eBasicTypeWrapper<wchar_t> w(L'a');
    // Basic type 2 is char. The comparison goes by equals because the test makes no claim that
    // both calls return the same object.
    EXPECT_TRUE(w.typeInfo()->equals(_eInstblTypeInfo::forBasicType(2).get()));
    const _eClassDescriptor* d = w.typeDescriptor();
    // The second wrapper is a temporary that is gone after this statement. The descriptor belongs
    // to the wrapper class and not to an object, so the pointer stays valid and is the same for
    // each wrapper of that type.
    EXPECT_EQ(d, _eBasicTypeWrapper<wchar_t>(L'b').typeDescriptor());
    // Level 1 without a parent marks a root of the descriptor tree; a derived class sits one level
    // below its parent.
    EXPECT_EQ(d->level, 1);
    EXPECT_EQ(d->parent, nullptr);
}

// Ranks are 0 for before, 1 for equal rank and 2 for after. Objects of different classes are
// ordered by the names of their types alone, so two unequal objects can still get 1; only equals
// tells whether values agree.
TEST(WrapperTypeTest, WrappersOfDifferentTypesOrderByTypeName) {
    const _eBasicTypeWrapper<int> i(1);
    const _eBasicTypeWrapper<bool> b(true);
    EXPECT_EQ(i.compare(&b), 2);  // "int" after "bool"
    EXPECT_EQ(b.compare(&i), 0);
    const _eStorableWrapper<_eSeq<wchar_t>> s(str(L"ab"));
    const _eStorableWrapper<_eSeq<wchar_t>> t(str(L"cd"));
    const _eStorableWrapper<Strings> l(Strings::single(str(L"ab")));
    EXPECT_EQ(s.compare(&t), 1);  // one class: equal rank whatever the strings
    EXPECT_FALSE(s.equals(&t));
    EXPECT_EQ(s.compare(&l), 1);  // both "seq"; arguments are no part of the name
    EXPECT_EQ(s.compare(&i), 2);  // "seq" after "int"
    EXPECT_EQ(i.compare(&s), 0);
}

// makeObject takes a type code and returns a wrapper holding that type's default value, 0.0 for
// real and false for bool. A generic such as seq has no element type to build with, so its code
// raises an exception.
TEST(WrapperTypeTest, BasicWrappersMadeByTheBuiltinModule) {
    const _eModuleRef builtin(builtinModuleRecord());
    const _eHndl<_eAny> zero = builtin.makeObject(_eCodeReal);
    // Must be an ASSERT: the lines below dereference the handle, and a mere EXPECT would go on
    // with a null one.
    ASSERT_TRUE(zero);
    EXPECT_TRUE(zero->typeId() == typeid(double));
    EXPECT_EQ(wide(zero->toString()), L"0.0");
    EXPECT_EQ(wide(builtin.makeObject(_eCodeBool)->toString()), L"false");
    EXPECT_THROW(builtin.makeObject(_eCodeSeq), _aVromExceptionWrapper);
}

TEST(EnumTypeTest, OneSharedTypeInformationPerEnumeration) {
    const _eTypeInfoHndl a = OptionType::staticTypeInfo();
    const _eTypeInfoHndl b = OptionType::staticTypeInfo();
    EXPECT_EQ(a.get(), b.get());
    // A wrapper built around a value leads to the very same object as the static getter, so
    // addresses can be compared whichever way the type was reached.
    EXPECT_EQ(OptionType::_eWrapper(OptionType::Xref).typeInfo().get(), a.get());
    EXPECT_EQ(a->module.record(), optionIdsModuleRecord());
    EXPECT_EQ(a->classIndex, 2);
    EXPECT_EQ(wide(a->toString()), L"OptionType");
    EXPECT_TRUE(_eTypeInfoOf<OptionType::_eEnum>::get()->equals(a.get()));

    const OptionType::_eWrapper w(OptionType::All);
    const _eClassDescriptor* d = w.typeDescriptor();
    // Asking through the storable base must give the descriptor of the enumeration's wrapper, not
    // a separate one for the base.
    EXPECT_EQ(d, static_cast<const _eStorableWrapperBase<OptionType::_eEnum>&>(w).typeDescriptor());
    EXPECT_EQ(d, OptionType::_eWrapper().typeDescriptor());
    EXPECT_EQ(d->level, 1);
    EXPECT_EQ(d->parent, nullptr);
    // Each enumeration names the record of the module that declares it, so a class index such as
    // the 7 below means something only together with its module.
    EXPECT_EQ(PmResult::staticTypeInfo()->module.record(), projectDataModuleRecord());
    EXPECT_EQ(XMLErrorType::staticTypeInfo()->module.record(), xmlErrorModuleRecord());
    EXPECT_EQ(RecordingControl::staticTypeInfo()->classIndex, 7);
}

// Index 1 yields a ControlId wrapper with its default value, whose text is "Standard". An index
// the module cannot make an object for, here 3, raises instead of returning null.
TEST(EnumTypeTest, OptionModuleMakesDefaultWrappers) {
    const _eModuleRef options(optionIdsModuleRecord());
    const _eHndl<_eAny> w = options.makeObject(1);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->typeId() == typeid(ControlId::_eEnum));
    EXPECT_EQ(wide(w->toString()), L"Standard");
    EXPECT_THROW(options.makeObject(3), _aVromExceptionWrapper);
}

TEST(ComparatorTypeTest, DescriptorsAndTypeInformation) {
    const _eHndl<_n1_SimpleComparator<wchar_t>> c = _n1_SimpleComparator<wchar_t>::shared();
    const _eClassDescriptor* simple = c->typeDescriptor();
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->level, 2);
    // Parent links are compared by address, so a class must hand out one descriptor object for its
    // whole lifetime; a rebuilt one would break the chain.
    EXPECT_EQ(simple->parent, _n1_Comparator<wchar_t>::classDescriptor());
    EXPECT_EQ(simple->parent->level, 1);
    EXPECT_EQ(simple->parent->parent, nullptr);
    EXPECT_EQ(c->typeDescriptor(), simple);
    EXPECT_EQ(wide(simple->typeInfo->toString()), L"_SimpleComparator of char");
    EXPECT_EQ(wide(simple->parent->typeInfo->toString()), L"_Comparator of char");
    EXPECT_EQ(simple->typeInfo->module.record(), comparatorModuleRecord());
    // Each element type has its own comparator classes and hence its own descriptors, even though
    // the template is the same.
    EXPECT_NE(_n1_Comparator<int>::classDescriptor(), simple->parent);

    // Comparators of one class rank equal; a comparator orders after its base class.
    const _eHndl<_n1_SimpleComparator<wchar_t>> other(new _n1_SimpleComparator<wchar_t>());
    // The two comparators are separate objects, one shared and one made here, and still get rank
    // 1, since the order looks at classes and not at addresses.
    EXPECT_EQ(c->compare(static_cast<const _eAnyBase*>(other.get())), 1);
    EXPECT_EQ(wide(_n1_SimpleComparator<OptionId::_eEnum>::staticTypeInfo()->toString()),
              L"_SimpleComparator of OptionId");
}

// The chain has three levels: CharEncoderDecoder at 1, CharDecoder at 2 and the concrete decoder
// at 3. Ordering two coders uses this chain and not just their own names.
TEST(CoderTypeTest, DescriptorsFollowTheClassTree) {
    const _eHndl<CharDecoder> d = decoderFor(str(L"utf8"));
    const _eHndl<CharEncoder> e = encoderFor(str(L"ascii"));
    EXPECT_EQ(typeText(*d), L"_UTF8_Decoder");
    EXPECT_EQ(typeText(*e), L"_AsciiEncoder");
    const _eClassDescriptor* dd = d->typeDescriptor();
    EXPECT_EQ(dd->level, 3);
    EXPECT_EQ(dd->parent, CharDecoder::classDescriptor());
    EXPECT_EQ(dd->parent->parent, CharEncoderDecoder::classDescriptor());
    EXPECT_EQ(dd->parent->parent->level, 1);
    EXPECT_EQ(d->typeInfo()->classIndex, 8);
    EXPECT_EQ(d->typeInfo()->module.record(), encodingModuleRecord());
    // Siblings below CharEncoderDecoder order by name: "CharDecoder" before "CharEncoder".
    EXPECT_EQ(d->compare(e.get()), 0);
    EXPECT_EQ(e->compare(d.get()), 2);
    // Two classes below CharDecoder: "_AsciiDecoder" before "_UTF8_Decoder".
    EXPECT_EQ(d->compare(decoderFor(str(L"ascii")).get()), 2);
}
