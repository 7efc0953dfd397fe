// Wrappers written to a memory stream by their store and read back by load.
#include "storage_fixture.hpp"

#include "storage/WrapperStorage.hpp"

using namespace qztest;

namespace {

// Stores `w` into a fresh memory stream, then loads a blank wrapper of the
// same class from those bytes; returns the bytes written.
template <class W>
std::vector<int> roundTrip(const W& w, W& blank) {
    Writer out;
    try {
        w.store(*out.s);
        auto in = reader(out.mem);
        blank.load(*in);
        EXPECT_THROW(in->readCvCode(), _aVromExceptionWrapper) << "load left items behind";
    } catch (const _aVromExceptionWrapper& e) {
        ADD_FAILURE() << "stream exception " << e.kind() << ": " << ::testing::PrintToString(text(e.message()));
    }
    return out.bytes();
}

}  // namespace

TEST(WrapperStore, BasicValues) {
    {
        _eBasicTypeWrapper<int> w(300), back;
        EXPECT_EQ(roundTrip(w, back), (std::vector<int>{0x11, 0x01, 0x2C}));
        EXPECT_EQ(back.value, 300);
    }
    {
        _eBasicTypeWrapper<bool> w(true), back;
        EXPECT_EQ(roundTrip(w, back), (std::vector<int>{0x16, 0x01}));
        EXPECT_TRUE(back.value);
    }
    {
        _eBasicTypeWrapper<wchar_t> w(L'\u20AC'), back;
        EXPECT_EQ(roundTrip(w, back), (std::vector<int>{0x15, 0xE2, 0x82, 0xAC}));
        EXPECT_EQ(back.value, L'\u20AC');
    }
    {
        _eBasicTypeWrapper<double> w(-2.5), back;
        roundTrip(w, back);
        EXPECT_EQ(back.value, -2.5);
    }
    {
        _eBasicTypeWrapper<unsigned char> w(0xFF), back;
        EXPECT_EQ(roundTrip(w, back), (std::vector<int>{0x1D, 0xFF}));
        EXPECT_EQ(back.value, 0xFF);
    }
}

TEST(WrapperStore, Collections) {
    {
        _eStorableWrapper<_eSeq<wchar_t>> w(str(L"ab")), back;
        EXPECT_EQ(roundTrip(w, back), (std::vector<int>{0x0B, 0x10, 0x02, 0x02, 0x00, 0x02, 0x15, 0x61, 0x62}));
        EXPECT_TRUE(back.equals(&w));
    }
    {
        _eStorableWrapper<_eSeq<wchar_t>> w, back;
        EXPECT_EQ(roundTrip(w, back), (std::vector<int>{0x0B, 0x0F}));
        EXPECT_EQ(back.value.size(), 0);
    }
    {
        _eStorableWrapper<_eBytes> w(bytesFrom({0, 0x80, 0xFF})), back;
        roundTrip(w, back);
        EXPECT_EQ(bytesOf(back.value), (std::vector<int>{0, 0x80, 0xFF}));
    }
    {
        _eSeq<_eSeq<wchar_t>> list;
        list.append(str(L"x"));
        list.append(str(L""));
        list.append(str(L"\u00E9t\u00E9"));
        _eStorableWrapper<_eSeq<_eSeq<wchar_t>>> w(list), back;
        roundTrip(w, back);
        EXPECT_TRUE(back.equals(&w));
        EXPECT_EQ(text(back.toString()), L"seq{seq{x},seq{},seq{\u00E9,t,\u00E9}}");
    }
}

TEST(WrapperStore, Tuples) {
    bindValueStorage<_ePair<int, _eSeq<wchar_t>>>();
    bindValueStorage<_eTriple<bool, wchar_t, double>>();
    {
        _eStorableWrapper<_ePair<int, _eSeq<wchar_t>>> w(_ePair<int, _eSeq<wchar_t>>(3, str(L"ab"))), back;
        // The members in order, with no code of the pair's own.
        EXPECT_EQ(roundTrip(w, back),
                  (std::vector<int>{0x10, 0x03, 0x0B, 0x10, 0x02, 0x02, 0x00, 0x02, 0x15, 0x61, 0x62}));
        EXPECT_TRUE(back.equals(&w));
    }
    {
        _eStorableWrapper<_eTriple<bool, wchar_t, double>> w(_eTriple<bool, wchar_t, double>(true, L'q', 0.5)), back;
        roundTrip(w, back);
        EXPECT_TRUE(back.equals(&w));
    }
}

TEST(WrapperStore, Enumerations) {
    {
        // An enumeration with a storage name of its own.
        FileError::_eWrapper w(static_cast<FileError::_eEnum>(2)), back;
        roundTrip(w, back);
        EXPECT_EQ(back.ordinal(), 2);
    }
    {
        // Ordinals beyond the table and beyond one byte survive.
        PmResult::_eWrapper w(static_cast<PmResult::_eEnum>(300)), back;
        roundTrip(w, back);
        EXPECT_EQ(back.ordinal(), 300);
    }
    {
        _eEnumWrapper<_eSeparatorId> w(static_cast<_eSeparatorId::_eEnum>(1)), back;
        roundTrip(w, back);
        EXPECT_EQ(back.ordinal(), 1);
    }
}

TEST(WrapperStore, UnboundTypeRaises) {
    // A tuple type nobody bound has no storage entry.
    _eStorableWrapper<_ePair<bool, bool>> w;
    Writer out;
    EXPECT_THROW(w.store(*out.s), _xCannotHappen);
}
