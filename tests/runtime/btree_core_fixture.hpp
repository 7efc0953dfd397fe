// Stand-in element types of each kind and the fixture shared by the node
// core tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "btree_check.hpp"
#include "btree_fixture.hpp"
#include "cpp/Btree_2"
#include "support.hpp"

namespace btreetest {

using qztest::Probe;
using H = qzrt::_eHndl<Probe>;

// A runtime object that writes its id into a log when it is destroyed.
class Tracked : public qzrt::_eAny, public qztest::LiveObject {
public:
    QZRT_ALLOCATED_CLASS(Tracked)
    explicit Tracked(int i) noexcept : id(i) {}
    ~Tracked() override { log().push_back(id); }
    qzrt::_eAnyBase* clone() const override { return new Tracked(*this); }
    const std::type_info& typeId() const override { return typeid(Tracked); }
    bool equals(const qzrt::_eAnyBase* o) const override { return id == static_cast<const Tracked*>(o)->id; }
    static std::vector<int>& log() {
        static std::vector<int> entries;
        return entries;
    }
    int id;
};
using TH = qzrt::_eHndl<Tracked>;

// A plain record of three words.
struct PlainRec {
    int a, b, c;
    bool operator==(const PlainRec& o) const { return a == o.a && b == o.b && c == o.c; }
};

// Composite records: two counted members; counted, plain, counted; a plain
// member followed by a nested pair (counted, plain).
struct CPair {
    H first;
    H second;
};
struct Entry3 {
    H name;
    int n;
    H list;
};
struct Inner {
    H ref;
    int tag;
};
struct Nested {
    int key;
    Inner inner;
};
struct TPair {
    TH first;
    TH second;
};

}  // namespace btreetest

namespace qzrt {
template <>
struct _eElementTraits<btreetest::PlainRec> : _ePlainElementTraits<btreetest::PlainRec> {};
template <>
struct _eElementTraits<btreetest::CPair>
    : _eRecordElementTraits<btreetest::CPair, &btreetest::CPair::first, &btreetest::CPair::second> {};
template <>
struct _eElementTraits<btreetest::Entry3>
    : _eRecordElementTraits<btreetest::Entry3, &btreetest::Entry3::name, &btreetest::Entry3::n,
                            &btreetest::Entry3::list> {};
template <>
struct _eElementTraits<btreetest::Inner>
    : _eRecordElementTraits<btreetest::Inner, &btreetest::Inner::ref, &btreetest::Inner::tag> {};
template <>
struct _eElementTraits<btreetest::Nested>
    : _eRecordElementTraits<btreetest::Nested, &btreetest::Nested::key, &btreetest::Nested::inner> {};
template <>
struct _eElementTraits<btreetest::TPair>
    : _eRecordElementTraits<btreetest::TPair, &btreetest::TPair::first, &btreetest::TPair::second> {};
}  // namespace qzrt

namespace btreetest {

// Every test ends with no runtime object and no allocator byte left over.
// The shared empty leaves are kept for the whole process: they are made
// before the balance is taken.
class NodeTest : public qztest::LeakCheckedTest {
protected:
    void SetUp() override {
        primeEmpties();
        Tracked::log().clear();
        LeakCheckedTest::SetUp();
    }
    static void primeEmpties() {
        using namespace qzrt;
        _eLeafNode<int>::sharedEmpty();
        _eLeafNode<unsigned char>::sharedEmpty();
        _eLeafNode<wchar_t>::sharedEmpty();
        _eLeafNode<PlainRec>::sharedEmpty();
        _eLeafNode<H>::sharedEmpty();
        _eLeafNode<TH>::sharedEmpty();
        _eLeafNode<CPair>::sharedEmpty();
        _eLeafNode<Entry3>::sharedEmpty();
        _eLeafNode<Nested>::sharedEmpty();
        _eLeafNode<TPair>::sharedEmpty();
    }
};

// Appends x in place at the root, putting a new root over a split-off node as
// the sequence append does (the old root first).
using qztest::appendAtRoot;

}  // namespace btreetest
