// Wrappers of basic values, collections and tuples: order, equality, texts,
// clones; the exact-class test; the optional invocation record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cpp/Wrappers"

#include "text.hpp"

using namespace qzrt;

namespace {

using qztest::wide;

_eSeq<wchar_t> str(const wchar_t* s) { return _eSeq<wchar_t>::fromCString(s); }

// The value type is deduced from the argument, so a plain literal such as 200 makes an int
// wrapper. A byte needs the explicit form basic<unsigned char>(200).
template <class T>
_eHndl<_eAnyBase> basic(T v) {
    return _eHndl<_eAnyBase>(new _eBasicTypeWrapper<T>(v));
}

using Strings = _eSeq<_eSeq<wchar_t>>;

// Stands for a storage stream where the operation must not touch it.
alignas(16) unsigned char untouchedStream[256];
_eStoreStream& noStream() { return *reinterpret_cast<_eStoreStream*>(untouchedStream); }

}  // namespace

TEST(WrapperTest, BasicCompareAndEquals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        _eHndl<_eAnyBase> a;
        _eHndl<_eAnyBase> b;
        int compare;
        bool equals;
    };
    // The unsigned rows use values that would turn negative if read as signed: byte 200 would
    // become -56 and rank before 3, whereas 2 is expected. A NaN is neither less nor greater than
    // anything, so compare falls through to 1 while equals stays false, even for NaN against NaN.
    // The two zeros differ in sign only and count as equal in both respects.
    const Case cases[] = {
        {"int signed", basic(-1), basic(1), 0, false},
        {"int equal", basic(5), basic(5), 1, true},
        {"bool false/true", basic(false), basic(true), 0, false},
        {"bool true/false", basic(true), basic(false), 2, false},
        {"bool equal", basic(true), basic(true), 1, true},
        {"char unsigned", basic(static_cast<wchar_t>(0x80000000u)), basic(L'A'), 2, false},
        {"byte unsigned", basic<unsigned char>(200), basic<unsigned char>(3), 2, false},
        {"real", basic(1.5), basic(2.5), 0, false},
        {"NaN left", basic(nan), basic(1.0), 1, false},
        {"NaN right", basic(1.0), basic(nan), 1, false},
        {"NaN both", basic(nan), basic(nan), 1, false},
        {"zero signs", basic(0.0), basic(-0.0), 1, true},
    };
    for (const Case& c : cases) {
        // The row's label is added to the message, since the numbers alone would not tell which
        // case failed.
        EXPECT_EQ(c.a->compare(c.b.get()), c.compare) << c.what;
        EXPECT_EQ(c.a->equals(c.b.get()), c.equals) << c.what;
    }
}

TEST(WrapperTest, DifferentTypesAreNeverEqual) {
    // The pairs here would be equal after the usual C++ conversions, 1 with true and 65 with 'A'.
    // The type has to be checked before the values, and in both directions, because each wrapper
    // class runs its own equals.
    EXPECT_FALSE(basic(1)->equals(basic(true).get()));
    EXPECT_FALSE(basic(true)->equals(basic(1).get()));
    EXPECT_FALSE(basic(65)->equals(basic(L'A').get()));
    EXPECT_FALSE(basic(1)->equals(nullptr));
    // Null ranks before an object, so the object answers 2; equals with null is simply false.
    EXPECT_EQ(basic(1)->compare(nullptr), 2);
    const _eHndl<_eAnyBase> s(new _eStorableWrapper<_eSeq<wchar_t>>(str(L"ab")));
    const _eHndl<_eAnyBase> l(new _eStorableWrapper<Strings>(Strings()));
    // Both types are named seq, so only the element type tells these two apart.
    EXPECT_FALSE(s->equals(l.get()));
    EXPECT_FALSE(l->equals(s.get()));
}

TEST(WrapperTest, TypeIdIsTheWrappedType) {
    EXPECT_TRUE(basic(1)->typeId() == typeid(int));
    EXPECT_TRUE(basic(L'x')->typeId() == typeid(wchar_t));
    const _eStorableWrapper<_eSeq<wchar_t>> s(str(L"x"));
    // A collection wrapper reports the complete C++ type including its element type, which is
    // finer than the bare name used for ordering.
    EXPECT_TRUE(s.typeId() == typeid(_eSeq<wchar_t>));
}

// Elements are joined by commas without blanks, unlike the arguments in a type's text. Characters
// appear bare and without quotes, bytes appear as decimal numbers, and a real keeps its fraction,
// so 3.0 does not shrink to 3.
TEST(WrapperTest, Texts) {
    struct Case {
        _eHndl<_eAnyBase> object;
        const wchar_t* text;
    };
    const Strings listX = Strings::single(str(L"x"));
    const Strings abAndC = Strings::append2(Strings(), str(L"ab"), str(L"c"));
    const unsigned char bytes[] = {1, 200};
    const Case cases[] = {
        {basic(-12), L"-12"},
        {basic(true), L"true"},
        {basic(L'q'), L"q"},
        {basic(3.0), L"3.0"},
        {basic<unsigned char>(255), L"255"},
        {_eHndl<_eAnyBase>(new _eStorableWrapper<_eSeq<wchar_t>>(_eSeq<wchar_t>())), L"seq{}"},
        {_eHndl<_eAnyBase>(new _eStorableWrapper<_eSeq<wchar_t>>(str(L"ab"))), L"seq{a,b}"},
        {_eHndl<_eAnyBase>(new _eStorableWrapper<Strings>(abAndC)), L"seq{seq{a,b},seq{c}}"},
        {_eHndl<_eAnyBase>(new _eStorableWrapper<_ePair<int, Strings>>(_ePair<int, Strings>(3, listX))),
         L"(3,seq{seq{x}})"},
        {_eHndl<_eAnyBase>(new _eStorableWrapper<_eTriple<int, int, Strings>>(
             _eTriple<int, int, Strings>(1, 2, Strings()))),
         L"(1,2,seq{})"},
        {_eHndl<_eAnyBase>(new _eStorableWrapper<_ePair<wchar_t, _eSeq<unsigned char>>>(
             _ePair<wchar_t, _eSeq<unsigned char>>(L'a', _eSeq<unsigned char>(2, bytes)))),
         L"(a,seq{1,200})"},
    };
    // The rows hold plain base handles, and toString is called through _eAny, hence the downcast.
    // A row added to the table must therefore hold an object derived from _eAny.
    for (const Case& c : cases) EXPECT_EQ(wide(static_cast<_eAny*>(c.object.get())->toString()), c.text);
}

TEST(WrapperTest, CollectionWrappersEqualByValue) {
    // Both a and b build their strings separately, so their equality has to come from comparing
    // elements. Against a, c changes only the first component and d only the second, which shows
    // that both take part.
    const _eStorableWrapper<_ePair<int, Strings>> a(_ePair<int, Strings>(1, Strings::single(str(L"x"))));
    const _eStorableWrapper<_ePair<int, Strings>> b(_ePair<int, Strings>(1, Strings::single(str(L"x"))));
    const _eStorableWrapper<_ePair<int, Strings>> c(_ePair<int, Strings>(2, Strings::single(str(L"x"))));
    const _eStorableWrapper<_ePair<int, Strings>> d(_ePair<int, Strings>(1, Strings::single(str(L"y"))));
    EXPECT_TRUE(a.equals(&b));
    EXPECT_FALSE(a.equals(&c));
    EXPECT_FALSE(a.equals(&d));
    EXPECT_FALSE(a.equals(nullptr));
}

TEST(WrapperTest, ClonesShareCollectionsAndStartUncounted) {
    const _eSeq<wchar_t> text = str(L"shared");
    // Later counts are measured against this value, so the test does not depend on how many
    // references the sequence starts with.
    const std::int32_t before = _eRefCount(text.rootNode());
    _eHndl<_eAnyBase> w(new _eStorableWrapper<_eSeq<wchar_t>>(text));
    EXPECT_EQ(_eRefCount(text.rootNode()), before + 1);
    // A second handle raises the wrapper's count to 2. If clone copied the counter along with the
    // value, the copy would show 2 and not 0.
    _eHndl<_eAnyBase> extra(w);
    _eAnyBase* copy = w->clone();
    EXPECT_EQ(copy->count(), 0);
    EXPECT_EQ(w->count(), 2);
    // One reference each for the wrapper and its clone: the characters are shared and not copied.
    // The handle extra adds nothing here, because it refers to the wrapper and not to the
    // sequence.
    EXPECT_EQ(_eRefCount(text.rootNode()), before + 2);
    EXPECT_TRUE(w->equals(copy));
    // No handle ever took the clone, so its count stayed 0 and nothing else would release it.
    // Deleting it also gives back its reference to the sequence.
    delete copy;
    EXPECT_EQ(_eRefCount(text.rootNode()), before + 1);

    _eHndl<_eAnyBase> b = basic(7);
    _eAnyBase* bc = b->clone();
    EXPECT_EQ(bc->count(), 0);
    EXPECT_TRUE(b->equals(bc));
    delete bc;
}

TEST(WrapperTest, StoreFieldsIsAbsurd) {
    _eBasicTypeWrapper<int> w(1);
    try {
        // The exception has to come before any access to the stream, since the argument is only
        // raw bytes.
        w.storeFields(noStream());
        FAIL() << "no exception";
    } catch (const _xCannotHappen& e) {
        EXPECT_EQ(std::wstring(e.text), L"Absurd method called");
        wchar_t buffer[80];
        e.formatMessage(buffer, 80);
        // The message is the headline, a line break, then the text with a full stop added. That
        // makes 20 + 1 + 21 = 42 characters plus the NUL, which fits the 80 places without being
        // cut.
        EXPECT_EQ(std::wstring(buffer), L"runtime-system error\nAbsurd method called.");
    }
}

// This wrapper serves values that have no storage form. Equality still goes by value, but toString
// gives a fixed text and store does nothing, where storeFields on a basic wrapper raises.
TEST(WrapperTest, NonStorableWrapper) {
    const _eNonStorableWrapper<_eSeq<int>> w(_eSeq<int>::single(4));
    const _eNonStorableWrapper<_eSeq<int>> same(_eSeq<int>::single(4));
    EXPECT_TRUE(w.equals(&same));
    EXPECT_EQ(wide(w.toString()), L"No output string defined for this class");
    w.store(noStream());  // writes nothing, touches nothing
}

TEST(WrapperTest, IsExactType) {
    const _eBasicTypeWrapper<int> w(1);
    // For a wrapper the test looks at the type of the value, so int matches although the object's
    // C++ class is _eBasicTypeWrapper<int>. A null object matches no type.
    EXPECT_TRUE(isExactType(&w, typeid(int)));
    EXPECT_FALSE(isExactType(&w, typeid(bool)));
    EXPECT_FALSE(isExactType(nullptr, typeid(int)));
    const _eHndl<CharDecoder> d(new _n_UTF8_Decoder());
    // The handle is declared for CharDecoder, but the class of the object itself decides.
    EXPECT_TRUE(isExactType(d.get(), typeid(_n_UTF8_Decoder)));
    EXPECT_FALSE(isExactType(d.get(), typeid(CharDecoder)));  // a derived class does not count
}

TEST(WrapperTest, CannotHappenTextsAreCutToTheRoom) {
    const _xCannotHappen e(L"Wrappers", 55, L"Absurd method called");
    wchar_t buffer[32];
    // The room is deliberately smaller than the buffer of 32, so the cut must follow the size
    // passed in and not the array.
    std::size_t remaining = 10;
    wchar_t* end = e.headline(buffer, remaining);
    EXPECT_EQ(std::wstring(buffer), L"runtime-s");  // nine characters and the NUL fill ten places
    // No room is left after the headline, so detail must add nothing and leave its result pointing
    // at the terminating NUL.
    end = e.detail(end, remaining);
    EXPECT_EQ(*end, L'\0');
    // Formatting in one call must cut at the same place: neither the line break nor the detail
    // gets in once the headline has used up the room.
    e.formatMessage(buffer, 10);
    EXPECT_EQ(std::wstring(buffer), L"runtime-s");
}

