// Stand-in element types of each kind and the fixture shared by the node
// core tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "btree_check.hpp"
#include "btree_fixture.hpp"
#include "cpp/Btree_2"
#include "samples.hpp"
#include "support.hpp"

namespace qztest {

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

}  // namespace qztest

namespace qzrt {
template <>
struct _eElementTraits<qztest::PlainRec> : _ePlainElementTraits<qztest::PlainRec> {};
template <>
struct _eElementTraits<qztest::CPair>
    : _eRecordElementTraits<qztest::CPair, &qztest::CPair::first, &qztest::CPair::second> {};
template <>
struct _eElementTraits<qztest::Entry3>
    : _eRecordElementTraits<qztest::Entry3, &qztest::Entry3::name, &qztest::Entry3::n,
                            &qztest::Entry3::list> {};
template <>
struct _eElementTraits<qztest::Inner>
    : _eRecordElementTraits<qztest::Inner, &qztest::Inner::ref, &qztest::Inner::tag> {};
template <>
struct _eElementTraits<qztest::Nested>
    : _eRecordElementTraits<qztest::Nested, &qztest::Nested::key, &qztest::Nested::inner> {};
template <>
struct _eElementTraits<qztest::TPair>
    : _eRecordElementTraits<qztest::TPair, &qztest::TPair::first, &qztest::TPair::second> {};
}  // namespace qzrt

namespace qztest {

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

// The sample values of the plain and the counted pair records; key gives -1
// when the members are out of step.
template <>
struct Sample<PlainRec> {
    static PlainRec make(int i) { return PlainRec{i, -i, 3 * i}; }
    static int key(const PlainRec& v) { return v.b == -v.a && v.c == 3 * v.a ? v.a : -1; }
};
template <>
struct Sample<CPair> {
    static CPair make(int i) { return CPair{H(new Probe(i)), H(new Probe(-i))}; }
    static int key(const CPair& v) {
        return v.first && v.second && v.second->value == -v.first->value ? v.first->value : -1;
    }
};

}  // namespace qztest
