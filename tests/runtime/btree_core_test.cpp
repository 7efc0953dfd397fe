#include <gtest/gtest.h>

#include "btree_check.hpp"
#include "cpp/btree/Nodes.hpp"

using namespace qzrt;

namespace {

// Appends in place at the root, putting a new root over a split as the
// sequence append does.
template <class T>
void appendAtRoot(_eNodeHndl<T>& root, const T& x) {
    root.makeUnique();
    _eNodeHndl<T> split;
    root->appendInPlace(x, split);
    if (split) {
        _eNodeHndl<T> top(new _eBranchNode<T>(root.get()));
        static_cast<_eBranchNode<T>*>(top.get())->children.append(split.get());
        static_cast<_eBranchNode<T>*>(top.get())->total += split->count();
        root = std::move(top);
    }
}

}  // namespace

TEST(BtreeCoreSkeleton, AppendAndRead) {
    _eNodeHndl<int> root = _eLeafNode<int>::sharedEmpty();
    for (int i = 0; i < 100; ++i) appendAtRoot(root, i);
    EXPECT_TRUE(qztest::checkTree(root));
    EXPECT_EQ(root->count(), 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(root->at(i), i);
}

namespace {
struct Obj : _eAny {
    QZRT_ALLOCATED_CLASS(Obj)
    explicit Obj(int v = 0) : value(v) {}
    int value;
    _eAnyBase* clone() const override { return new Obj(*this); }
    bool equals(const _eAnyBase* o) const override { return value == static_cast<const Obj*>(o)->value; }
    const std::type_info& typeId() const override { return typeid(Obj); }
};
struct Pair {
    int key;
    _eHndl<Obj> item;
};
}  // namespace

namespace qzrt {
template <>
struct _eElementTraits<Pair> : _eRecordElementTraits<Pair, &Pair::key, &Pair::item> {};
}  // namespace qzrt

TEST(BtreeCoreSkeleton, EveryKindInstantiates) {
    _eNodeHndl<_eHndl<Obj>> a = _eLeafNode<_eHndl<Obj>>::sharedEmpty();
    _eNodeHndl<Pair> b = _eLeafNode<Pair>::sharedEmpty();
    _eNodeHndl<unsigned char> c = _eLeafNode<unsigned char>::sharedEmpty();
    _eHndl<Obj> o(new Obj(7));
    for (int i = 0; i < 40; ++i) {
        appendAtRoot(a, o);
        appendAtRoot(b, Pair{i, o});
        appendAtRoot(c, static_cast<unsigned char>(i));
    }
    EXPECT_EQ(o->count(), 81);
    EXPECT_EQ(b->at(39).key, 39);
    EXPECT_EQ(c->at(33), 33);
    EXPECT_TRUE(qztest::checkTree(a));
    EXPECT_TRUE(qztest::checkTree(b));
    EXPECT_TRUE(qztest::checkTree(c));
}
