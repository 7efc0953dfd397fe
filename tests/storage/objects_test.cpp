// Equality and identity of the stream objects, heap descriptions, and the lock
// bracket of the storage entries.
#include "stream_error.hpp"
#include "storage_fixture.hpp"

using namespace qztest;

TEST(StreamObjects, ByteDataEqualityAndClone) {
    _eHndl<_eByteData> a(new _eByteData(bytesFrom({1, 2, 3})));
    _eHndl<_eByteData> b(new _eByteData(bytesFrom({1, 2, 3})));
    EXPECT_TRUE(a->equals(b.get()));
    unsigned char x;
    // Reading moves only b's position; its bytes stay as they were.
    b->readByte(x);
    EXPECT_FALSE(a->equals(b.get()));  // positions differ
    _eHndl<_eAnyBase> c(b->clone());
    EXPECT_TRUE(c->equals(b.get()));
    // The clone shares the byte storage with its source instead of holding a copy of it.
    EXPECT_TRUE(static_cast<_eByteData*>(c.get())->data().sameRoot(b->data()));
}

TEST(StreamObjects, FileStreamEquality) {
    _eHndl<Environment> env(new Environment(L"/tmp/prog"));
    _eHndl<FileRef> f(new FileRef(stdin, false));
    _eHndl<FileRef> g(new FileRef(stdin, false));
    _eHndl<_eFileInputStream> a(new _eFileInputStream(f, env));
    _eHndl<_eFileInputStream> b(new _eFileInputStream(g, env));
    _eHndl<_eStandardInputStream> s(new _eStandardInputStream(f, env));
    EXPECT_TRUE(a->equals(b.get()));  // FileRefs over the same stdio stream
    // Both streams use the same file and environment, so the class of the stream must count in the
    // comparison.
    EXPECT_FALSE(a->equals(s.get()));
    _eHndl<_eAnyBase> c(a->clone());
    EXPECT_TRUE(c->equals(a.get()));
    // Without a file the operations report an error instead of failing.
    _eHndl<_eFileOutputStream> none(new _eFileOutputStream(nullptr, env));
    // Starts at 0, so the error code expected below must come from the write.
    int err = 0;
    none->writeByte(1, err);
    EXPECT_EQ(err, FileError::otherError);
}

// Builds the path of a heap name from its parts, outermost first: A and B are printed as A::B.
static _eSeq<_eSeq<wchar_t>> names(std::initializer_list<const wchar_t*> parts) {
    _eSeq<_eSeq<wchar_t>> n;
    for (const wchar_t* p : parts) n.append(_eSeq<wchar_t>::fromCString(p));
    return n;
}

TEST(StreamObjects, HeapInfoOrderAndText) {
    _eHndl<_aHeapInfo> ab(new _aHeapInfo(names({L"A", L"B"})));
    _eHndl<_aHeapInfo> ac(new _aHeapInfo(names({L"A", L"C"})));
    _eHndl<_aHeapInfo> a(new _aHeapInfo(names({L"A"})));
    // The first parts are equal, so B against C decides.
    EXPECT_EQ(ab->compare(ac.get()), _eRankLess);
    // When one name is the beginning of the other, the longer one is the greater.
    EXPECT_EQ(ab->compare(a.get()), _eRankGreater);
    EXPECT_EQ(text(ab->toString()), L"Heap: A::B");
    // A heap is declared once per stream.
    Writer w;
    w.s->registerHeap(names({L"A", L"B"}), 7);
    // The same names under another number write nothing: the expected bytes hold one declaration,
    // and neither 7 nor 8 appears in them.
    w.s->registerHeap(names({L"A", L"B"}), 8);
    EXPECT_EQ(w.bytes(), (std::vector<int>{0x19, 0x10, 0x01, 0x00, 0x01, 'A', 0x00, 0x01, 'B'}));
    // The added 0x0F is an int 0. Reading it makes the reader take in the heap declaration that
    // stands before it.
    Memory m(bytesFrom(cat(w.bytes(), {0x0F})));
    auto r = reader(m);
    // Keeps the state before the read, so that the change can be shown afterwards.
    const _eHndl<_eAnyBase> before(r->clone());
    EXPECT_TRUE(r->equals(before.get()));
    EXPECT_EQ(r->readInt(), 0);
    EXPECT_FALSE(r->equals(before.get()));  // a heap more, and the input moved on
    ASSERT_EQ(r->heaps.size(), 1);
    EXPECT_TRUE(r->heaps.at(0)->equals(ab.get()));
}

TEST(StreamObjects, EntriesKeepAnOuterLock) {
    Writer w;
    _eStoreStream& s = *w.s;
    // The result true means that this call took the lock. The entries below find it held and must
    // leave it held when they finish.
    EXPECT_TRUE(s.lock());
    storeValue(s, str(L"abc"));
    storeValue(s, 5);
    storeValue(s, FileError::endOfFile);
    EXPECT_TRUE(s.isLocked());
    s.unlock();
    EXPECT_FALSE(s.isLocked());
    // With no outer lock, the entry has to leave the stream unlocked when it is done.
    storeValue(s, str(L"d"));
    EXPECT_FALSE(s.isLocked());
    auto r = reader(w.mem);
    r->lock();
    _eSeq<wchar_t> t;
    // Loading follows the same rule as storing: the lock taken by the caller is still held
    // afterwards.
    loadValue(*r, t);
    EXPECT_TRUE(r->isLocked());
    r->unlock();
    EXPECT_EQ(text(t), L"abc");
}

TEST(StreamObjects, MissingClassesNameTheirPattern) {
    // A generic class is found by name, parameter count and separators.
    const _eSeparatorList arrow = _eSeparators({_eSeparatorId::RightArrow});
    EXPECT_EQ(_eInstblTypeInfo(str(L"map"), 2, arrow, false, false).classIndex, _eCodeMap);
    // Name and parameter count match, so only the separator can cause the error. The text spells
    // out the pattern looked for, with T1 and T2 for the parameters and the separator's name
    // between them.
    EXPECT_EQ(qztest::streamError([&] {
                  _eInstblTypeInfo(str(L"map"), 2, _eSeparators({_eSeparatorId::DoubleArrow}), false, false);
              }),
              std::make_pair(static_cast<int>(exMissingType), std::wstring(L"map of (T1DoubleArrowT2)")))
        << "separators must match";
}
