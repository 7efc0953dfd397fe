// Node classes: construction, identity and size, in-place append, spine
// building, reading, cloning, destruction and the shared empty leaves.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "btree_core_fixture.hpp"
#include "cpp/btree/RootAccess.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

// The key expected at position i. Unsigned char elements hold values modulo 256, so position 300
// is expected to read back as 44; for the other kinds the key is the position itself.
template <class T>
int keyOf(int i) {
    if constexpr (std::is_same_v<T, unsigned char>) return i % 256;
    return i;
}

// Runs the typed tests once for each kind in Kinds. Sample supplies make, which turns a number
// into an element, and key, which turns an element back into a number, so one test body can serve
// plain values, handles and records alike.
template <class T>
class NodeKindTest : public NodeTest {
protected:
    using M = Sample<T>;
    using Handle = _eNodeHndl<T>;

    Handle build(int n) {
        // Building starts from the shared empty leaf, so the first append has to give the root a
        // node of its own rather than write into a leaf that other handles also see.
        Handle root = _eLeafNode<T>::sharedEmpty();
        for (int i = 0; i < n; ++i) appendAtRoot(root, M::make(i));
        return root;
    }
    // The ASSERT macros return from this helper alone. After a mismatch the calling test carries
    // on with its next statement, with the failure recorded.
    void expectContents(const Handle& root, int n) {
        ASSERT_EQ(root->count(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(M::key(root->at(i)), keyOf<T>(i)) << "at " << i;
    }
};

using Kinds = ::testing::Types<int, unsigned char, PlainRec, H, CPair>;
// The kinds differ in how they are stored and copied: a word, a single byte with its own capacity
// rule, a plain record, a counted handle, and a record of two counted handles.
TYPED_TEST_SUITE(NodeKindTest, Kinds);

using qztest::asBranch;
using qztest::asLeaf;
using qztest::branchOver;

// A leaf of ints holding first, first + 1, ..., first + n - 1.
_eNodeHndl<int> intLeaf(int n, int first = 0) {
    // The elements go straight into the item array and not through appendInPlace, so the limit of
    // 32 is not enforced here. That is how intLeaf(33) can build the oversized leaf another test
    // needs.
    _eNodeHndl<int> leaf(new _eLeafNode<int>());
    for (int i = 0; i < n; ++i) asLeaf(leaf)->items.append(first + i);
    return leaf;
}

}  // namespace

// ---- every element kind ----------------------------------------------------

TYPED_TEST(NodeKindTest, RandomAppendsAndReadsMatchVector) {
    for (unsigned seed : {1u, 2u, 3u}) {
        // Fixed seeds give the same sizes and positions on every run. The size lies between 0 and
        // 1499; the read loop is skipped for 0, where the modulo would divide by zero.
        std::mt19937 rng(seed);
        const int n = static_cast<int>(rng() % 1500);
        auto root = this->build(n);
        ASSERT_TRUE(qztest::checkTree(root));
        this->expectContents(root, n);
        for (int k = 0; k < 300 && n > 0; ++k) {
            const int i = static_cast<int>(rng() % static_cast<unsigned>(n));
            ASSERT_EQ(TestFixture::M::key(root->at(i)), keyOf<TypeParam>(i));
        }
    }
}

TYPED_TEST(NodeKindTest, ShapesAfterAppends) {
    std::string full16 = "(";
    for (int k = 0; k < 16; ++k) full16 += k ? " 32" : "32";
    full16 += ")";
    // Sizes on both sides of each change of shape. A leaf holds 32 elements and a branch 16
    // children, so 512 = 16 * 32 just fills a level-1 tree, and element 513 adds a level: the old
    // root becomes the first child and a one-leaf branch the second.
    const struct {
        int n;
        std::string shape;
        int level;
    } cases[] = {{0, "0", 0},        {1, "1", 0},
                 {32, "32", 0},      {33, "(32 1)", 1},
                 {64, "(32 32)", 1}, {512, full16, 1},
                 {513, "(" + full16 + " (1))", 2}};
    for (const auto& c : cases) {
        auto root = this->build(c.n);
        EXPECT_EQ(qztest::shapeOf(root), c.shape) << c.n;
        EXPECT_EQ(root->level(), c.level) << c.n;
        EXPECT_TRUE(qztest::checkTree(root, {true}));
        this->expectContents(root, c.n);
    }
}

TYPED_TEST(NodeKindTest, LeafCapacitiesFollowTheCount) {
    auto root = this->build(0);
    // appendInPlace changes the node it is called on. Without this step the elements would land in
    // the shared empty leaf and show up in each later tree that starts from it.
    root.makeUnique();
    const bool bytes = sizeof(typename _eElementTraits<TypeParam>::Stored) == 1;
    for (int n = 1; n <= 32; ++n) {
        _eNodeHndl<TypeParam> split;
        root->appendInPlace(TestFixture::M::make(n - 1), split);
        ASSERT_TRUE(split.isNull());
        // Capacity doubles from 4 up to 32, but one-byte elements start at 16. With five elements
        // the wide kinds are at 8 while bytes stay at 16; with seventeen both are at 32.
        const int want = bytes ? (n <= 16 ? 16 : 32) : n <= 4 ? 4 : n <= 8 ? 8 : n <= 16 ? 16 : 32;
        EXPECT_EQ(asLeaf(root)->items.capacity, want) << n;
    }
    this->expectContents(root, 32);
}

TYPED_TEST(NodeKindTest, CloneSharesChildrenAndCopiesElements) {
    // Three cases: a leaf without a block, a leaf of five elements, and a branch over the four
    // leaves 32, 32, 32 and 4.
    for (int n : {0, 5, 100}) {
        auto root = this->build(n);
        // On a node, count() gives the number of elements, which hides the reference count of the
        // base class. The qualified name _eAnyBase::count() reads the reference count, here and in
        // the tests below.
        const std::int32_t refs = root->_eAnyBase::count();
        _eNodeHndl<TypeParam> copy(static_cast<_eBaseNode<TypeParam>*>(root->clone()));
        EXPECT_EQ(copy->_eAnyBase::count(), 1);
        EXPECT_EQ(root->_eAnyBase::count(), refs);
        EXPECT_EQ(copy->typeId(), root->typeId());
        EXPECT_EQ(copy->level(), root->level());
        EXPECT_TRUE(qztest::checkTree(copy, {true}));
        this->expectContents(copy, n);
        if (root->level() > 0) {
            const auto* a = asBranch(root);
            const auto* b = asBranch(copy);
            ASSERT_EQ(a->childCount(), b->childCount());
            EXPECT_EQ(b->children.capacity, 4);  // 4 children: sized by the growth rule
            for (int k = 0; k < a->childCount(); ++k) {
                EXPECT_EQ(a->child(k), b->child(k));
                // One reference from each of the two branches: cloning a branch copies the
                // pointers to its children and counts them, not the subtrees.
                EXPECT_EQ(_eRefCount(a->child(k)), 2);
            }
        } else {
            const auto& a = asLeaf(root)->items;
            const auto& b = asLeaf(copy)->items;
            if (n == 0) {
                EXPECT_EQ(b.items, nullptr);
                EXPECT_EQ(b.capacity, 0);
            } else {
                EXPECT_NE(b.items, a.items);
                // The clone's block is sized by the growth rule for five elements, which gives 8
                // for the wide kinds and 16 for bytes.
                EXPECT_EQ(b.capacity, static_cast<int>(_eNodeArray<TypeParam>::growth(5u)));
            }
        }
        // Releasing the clone gives back its references to the shared children. The source must
        // still read the same afterwards, which would fail if the clone had taken them without
        // counting.
        copy = nullptr;
        this->expectContents(root, n);
        EXPECT_TRUE(qztest::checkTree(root, {true}));
    }
}

// Every allocation of an append failing in turn: the tree keeps its old
// elements, stays well formed, and nothing leaks.
TYPED_TEST(NodeKindTest, AppendFailuresLeaveTheTreeAsItWas) {
    // The sizes reach different paths: an empty root, a leaf whose block of 4 must grow, a leaf
    // with one slot left, a full leaf, a last leaf with a single element, a full level-1 tree, and
    // 543 = 512 + 31, a level-2 tree whose last leaf has one slot left.
    for (int n : {0, 4, 31, 32, 33, 512, 543}) {
        auto root = this->build(n);
        // Unsharing comes before the balance is taken, so a clone of the shared empty leaf made
        // here belongs to the starting state and does not show up as a difference after a failed
        // append.
        root.makeUnique();
        const auto x = TestFixture::M::make(n);
        qztest::AllocBalance balance;
        // The first callback is repeated with a later allocation failing each time until it runs
        // through. The second callback checks the state after each failure. The final, successful
        // run is why the tree holds n + 1 elements below.
        const unsigned long failures = qztest::forEachAllocationFailure(
            [&] { appendAtRoot(root, x); },
            [&] {
                ASSERT_TRUE(qztest::checkTree(root, {true}));
                this->expectContents(root, n);
                EXPECT_EQ(balance.delta(), 0) << n;
            });
        this->expectContents(root, n + 1);
        // At 32 the append needs at least a new leaf and a new root above both leaves; at 512 it
        // needs a leaf, a branch over it and a new root.
        if (n == 32 || n == 512) {
            EXPECT_GE(failures, 2u);
        }
    }
}

// ---- identity and size -------------------------------------------------

TEST_F(NodeTest, IdentityLevelAndCountAlsoWhenLocked) {
    auto leaf = intLeaf(3);
    auto other = intLeaf(0);
    auto branch = branchOver<int>({intLeaf(32), intLeaf(32)});
    EXPECT_EQ(leaf->typeId(), other->typeId());
    EXPECT_EQ(leaf->typeId(), typeid(_eLeafNode<int>));
    EXPECT_EQ(branch->typeId(), typeid(_eBranchNode<int>));
    EXPECT_NE(leaf->typeId(), branch->typeId());
    EXPECT_NE(leaf->typeId(), _eLeafNode<wchar_t>::sharedEmpty()->typeId());
    // The qualified call bypasses virtual dispatch and so reports the base type even though the
    // object is a leaf.
    EXPECT_EQ(leaf->_eBaseNode<int>::typeId(), typeid(_eBaseNode<int>));

    _eBranchNode<int>* b = asBranch(branch);
    const std::int32_t refs = b->_eAnyBase::count();
    // lock marks a node as being changed in place and alters its reference count word. Type, level
    // and element count must not depend on that word, and unlock must bring the old count back.
    b->lock();
    EXPECT_EQ(branch->typeId(), typeid(_eBranchNode<int>));
    EXPECT_EQ(branch->level(), 1);
    EXPECT_EQ(branch->count(), 64);
    b->unlock();
    EXPECT_EQ(b->_eAnyBase::count(), refs);

    EXPECT_EQ(_eLeafNode<int>::sharedEmpty()->level(), 0);
    EXPECT_EQ(_eLeafNode<int>::sharedEmpty()->count(), 0);
    // A branch left without children keeps its level and counts 0.
    b->children.removeRange(0, 2);
    // The total is stored apart from the child array, and removing children through the array does
    // not adjust it. Code that edits children directly has to keep the two in step by hand.
    b->total = 0;
    EXPECT_EQ(branch->level(), 1);
    EXPECT_EQ(branch->count(), 0);
}

// ---- constructors and shared empties -------------------------------------

TEST_F(NodeTest, OneElementLeafAndLeafOverARun) {
    _eNodeHndl<int> one(new _eLeafNode<int>(5));
    EXPECT_EQ(asLeaf(one)->items.capacity, 4);
    EXPECT_EQ(one->count(), 1);
    _eNodeHndl<unsigned char> byte(new _eLeafNode<unsigned char>(static_cast<unsigned char>(5)));
    EXPECT_EQ(asLeaf(byte)->items.capacity, 16);

    // Thirty-two characters, 26 letters and 6 digits, so the whole literal fills exactly one leaf
    // and position 31 is the digit 5.
    const wchar_t text[] = L"abcdefghijklmnopqrstuvwxyz012345";
    _eNodeHndl<wchar_t> none(new _eLeafNode<wchar_t>(0u, text));
    EXPECT_EQ(asLeaf(none)->items.capacity, 0);
    EXPECT_EQ(asLeaf(none)->items.items, nullptr);
    _eNodeHndl<wchar_t> run(new _eLeafNode<wchar_t>(32u, text));
    EXPECT_EQ(asLeaf(run)->items.capacity, 32);
    EXPECT_EQ(run->count(), 32);
    EXPECT_EQ(run->at(31), L'5');
    // A leaf built over a run gets a block of exactly the run's length: 5 here, where appending
    // five elements one by one would have led to 8.
    _eNodeHndl<wchar_t> five(new _eLeafNode<wchar_t>(5u, text));
    EXPECT_EQ(asLeaf(five)->items.capacity, 5);

    // A pair whose counted member is locked: the leaf holds a clone.
    H a(new Probe(1));
    H b(new Probe(2));
    // The pair is built before b is locked, so it refers to b itself. Copying a handle to a locked
    // object yields a clone, and with the lock taken first the pair would already hold one.
    CPair p{a, b};
    b->lock();
    _eNodeHndl<CPair> leaf(new _eLeafNode<CPair>(p));
    b->unlock();
    // The references to a are the handle, the pair and the leaf's slot. b stays at two, the handle
    // and the pair, because the leaf refers to a clone whose single reference is its slot.
    EXPECT_EQ(a->count(), 3);
    EXPECT_EQ(b->count(), 2);
    const auto& slot = asLeaf(leaf)->items[0];
    EXPECT_EQ(slot.first.ref, a.get());
    EXPECT_NE(slot.second.ref, b.get());
    EXPECT_EQ(slot.second.ref->count(), 1);
}

TEST_F(NodeTest, ConstructorFailuresGiveEverythingBack) {
    H a(new Probe(1));
    H b(new Probe(2));
    CPair p{a, b};
    b->lock();
    qztest::AllocBalance before;
    // Building the leaf takes a reference to a and needs a clone of the locked b. When the clone
    // cannot be made, the reference to a must be returned, leaving the handle and the pair, and
    // the memory of the half-built leaf must be freed.
    qztest::forEachAllocationFailure([&] { _eNodeHndl<CPair> leaf(new _eLeafNode<CPair>(p)); },
                                     [&] {
                                         EXPECT_EQ(a->count(), 2);
                                         EXPECT_EQ(before.delta(), 0);
                                     });
    b->unlock();
    auto child = intLeaf(3);
    const unsigned long failures = qztest::forEachAllocationFailure(
        [&] { _eNodeHndl<int> br(new _eBranchNode<int>(child.get())); },
        [&] { EXPECT_EQ(child->_eAnyBase::count(), 1); });
    EXPECT_EQ(failures, 1u);  // the object, with its child block
}

TEST_F(NodeTest, OneChildBranch) {
    auto leaf = intLeaf(7);
    _eNodeHndl<int> b1(new _eBranchNode<int>(leaf.get()));
    EXPECT_EQ(b1->level(), 1);
    EXPECT_EQ(b1->count(), 7);
    // A branch made over one child has room for a full set of 16 from the start, unlike a clone,
    // whose child array is sized by the number of children.
    EXPECT_EQ(asBranch(b1)->children.capacity, 16);
    EXPECT_EQ(leaf->_eAnyBase::count(), 2);
    EXPECT_EQ(b1->_eAnyBase::count(), 1);

    // The first argument is the element and the second the level: a chain of level 3 over the
    // single value 4. A branch takes the level one above its child's, so the node built over it is
    // at level 4.
    auto spine = _eBranchNode<int>::makeSpine(4, 3);
    _eNodeHndl<int> b4(new _eBranchNode<int>(spine.get()));
    EXPECT_EQ(b4->level(), 4);
    EXPECT_EQ(b4->count(), 1);

    // Over a locked child: the branch holds a clone.
    leaf->lock();
    _eNodeHndl<int> b2(new _eBranchNode<int>(leaf.get()));
    leaf->unlock();
    EXPECT_NE(asBranch(b2)->child(0), leaf.get());
    // The two references are the local handle and b1; b2 refers to a clone and adds none to the
    // original.
    EXPECT_EQ(leaf->_eAnyBase::count(), 2);
    EXPECT_EQ(b2->count(), 7);
}

TEST_F(NodeTest, SharedEmptyLeaf) {
    auto e0 = _eLeafNode<int>::sharedEmpty();
    // The starting count is measured, not assumed, because it includes whatever reference keeps
    // the shared leaf alive for the process. The checks below are differences from it.
    const std::int32_t base = e0->_eAnyBase::count();
    std::vector<_eNodeHndl<int>> more;
    for (int i = 0; i < 5; ++i) more.push_back(_eLeafNode<int>::sharedEmpty());
    for (const auto& h : more) EXPECT_EQ(h.get(), e0.get());
    EXPECT_EQ(e0->_eAnyBase::count(), base + 5);
    more.clear();

    // While the shared leaf is being changed in place, a request gets a clone.
    e0->lock();
    auto other = _eLeafNode<int>::sharedEmpty();
    e0->unlock();
    EXPECT_NE(other.get(), e0.get());
    EXPECT_EQ(other->_eAnyBase::count(), 1);
    EXPECT_EQ(other->count(), 0);
    EXPECT_EQ(e0->_eAnyBase::count(), base);

    // Appending to an empty root leaves the shared leaf empty.
    _eNodeHndl<int> root = e0;
    appendAtRoot(root, 1);
    EXPECT_NE(root.get(), e0.get());
    EXPECT_EQ(e0->count(), 0);
    EXPECT_EQ(asLeaf(e0)->items.items, nullptr);
    EXPECT_EQ(e0->_eAnyBase::count(), base);
}

// ---- index location and reading -----------------------------------------

TEST_F(NodeTest, Locate) {
    // The leaves start at positions 0, 3 and 8. Position 7 lies in child 1 at offset 7 - 3 = 4.
    // Position 12 equals the total and is located one past the last child, at offset 0.
    auto b = branchOver<int>({intLeaf(3), intLeaf(5), intLeaf(4)});
    const struct {
        int i, child, offset;
    } cases[] = {{0, 0, 0}, {2, 0, 2}, {3, 1, 0}, {7, 1, 4}, {8, 2, 0}, {11, 2, 3}, {12, 3, 0}};
    for (const auto& c : cases) {
        const _eLocation l = asBranch(b)->locate(c.i);
        EXPECT_EQ(l.child, c.child) << c.i;
        EXPECT_EQ(l.offset, c.offset) << c.i;
    }
    // An empty child: the boundary before it names it.
    auto e = branchOver<int>({intLeaf(2), intLeaf(0), intLeaf(3)});
    EXPECT_EQ(asBranch(e)->locate(2).child, 1);
    EXPECT_EQ(asBranch(e)->locate(2).offset, 0);
    EXPECT_EQ(asBranch(e)->locate(4).child, 2);
    EXPECT_EQ(asBranch(e)->locate(4).offset, 2);
    // ... and reading passes over it.
    EXPECT_EQ(e->at(2), 0);
    EXPECT_EQ(e->at(1), 1);
}

TEST_F(NodeTest, ReadingAtBoundariesAndThroughLevels) {
    // The leaves hold 0 to 31, 32 to 63 and 64 to 68, so value and position agree, and the
    // positions tested are the two sides of each leaf boundary and both ends.
    auto b = branchOver<int>({intLeaf(32, 0), intLeaf(32, 32), intLeaf(5, 64)});
    for (int i : {0, 31, 32, 63, 64, 68}) EXPECT_EQ(b->at(i), i);

    _eNodeHndl<int> root = _eLeafNode<int>::sharedEmpty();
    // A level-2 tree holds at most 16 * 16 * 32 = 8192 elements. One more forces a third branch
    // level, and reading the last position then goes down through a right edge that is one child
    // wide.
    const int n = 8193;  // one more than a full level-2 tree
    for (int i = 0; i < n; ++i) appendAtRoot(root, i);
    EXPECT_EQ(root->level(), 3);
    EXPECT_TRUE(qztest::checkTree(root));
    for (int i : {0, 1, 31, 32, 511, 512, 513, 4095, 4096, 8191, 8192}) EXPECT_EQ(root->at(i), i);
}

TEST_F(NodeTest, ReadingTakesNoNodeReferenceAndClonesALockedElement) {
    _eNodeHndl<H> root = _eLeafNode<H>::sharedEmpty();
    std::vector<H> objs;
    for (int i = 0; i < 40; ++i) {
        objs.push_back(H(new Probe(i)));
        appendAtRoot(root, objs.back());
    }
    // A null handle is an ordinary element. It becomes position 40, the last of the 9 elements in
    // the second leaf.
    appendAtRoot(root, H());
    _eNodeHndl<H> shared = root;  // the root is shared while it is read
    const std::int32_t rootRefs = root->_eAnyBase::count();
    {
        H got = root->at(35);
        EXPECT_EQ(got.get(), objs[35].get());
        // The references are the vector, the leaf's slot and the handle just returned. Once that
        // handle is gone two remain.
        EXPECT_EQ(objs[35]->count(), 3);
        EXPECT_TRUE(root->at(40).isNull());
    }
    EXPECT_EQ(objs[35]->count(), 2);
    // Reading walks the nodes through plain pointers. A count left raised on the root or a child
    // would make a later append clone nodes that nobody else holds.
    EXPECT_EQ(root->_eAnyBase::count(), rootRefs);
    EXPECT_EQ(_eRefCount(asBranch(root)->child(1)), 1);

    // An element that is being changed in place must not gain a second owner, so the read hands
    // out a clone with a single reference and leaves the original's count alone.
    objs[3]->lock();
    {
        H got = root->at(3);
        EXPECT_NE(got.get(), objs[3].get());
        EXPECT_EQ(got->count(), 1);
        EXPECT_EQ(got->value, 3);
    }
    objs[3]->unlock();
    EXPECT_EQ(objs[3]->count(), 2);
}

TEST_F(NodeTest, ReadingAPairWhoseSecondCloneFailsLeavesTheFirstAsItWas) {
    _eNodeHndl<CPair> root = _eLeafNode<CPair>::sharedEmpty();
    H a(new Probe(1));
    H b(new Probe(2));
    for (int i = 0; i < 40; ++i) appendAtRoot(root, CPair{a, b});
    b->lock();
    {
        // The first allocation fails. Going down to position 35 allocates nothing, so the fault
        // hits the clone of the locked second member, after a reference to the first member may
        // already have been taken.
        qztest::AllocFault fault(1);
        EXPECT_THROW(root->at(35), std::bad_alloc);
    }
    b->unlock();
    // Forty slots and the local handle. A count of 42 would mean that the abandoned copy had kept
    // its reference to the first member.
    EXPECT_EQ(a->count(), 41);
    EXPECT_EQ(b->count(), 41);
    EXPECT_TRUE(qztest::checkTree(root));
}

// ---- in-place append at a leaf ------------------------------------------

TEST_F(NodeTest, LeafAppend) {
    auto leaf = intLeaf(31);
    _eNodeHndl<int> split;
    leaf->appendInPlace(31, split);
    EXPECT_TRUE(split.isNull());
    EXPECT_EQ(leaf->count(), 32);

    // The append to a full leaf must hand the element over in a new leaf through split. The full
    // leaf's own block is neither moved nor enlarged, hence the comparison of the block's address.
    const auto* block = asLeaf(leaf)->items.items;
    leaf->appendInPlace(99, split);
    ASSERT_FALSE(split.isNull());
    EXPECT_EQ(leaf->count(), 32);
    EXPECT_EQ(asLeaf(leaf)->items.items, block);
    EXPECT_EQ(asLeaf(leaf)->items.capacity, 32);
    EXPECT_EQ(split->_eAnyBase::count(), 1);
    EXPECT_EQ(split->count(), 1);
    EXPECT_EQ(split->at(0), 99);
    EXPECT_EQ(asLeaf(split)->items.capacity, 4);
    EXPECT_EQ(leaf->_eAnyBase::count(), 1);

    // What split held on entry is released.
    _eNodeHndl<H> hleaf(new _eLeafNode<H>());
    H p(new Probe(1));
    // split is an output: its old value is dropped even when the append fits and nothing is handed
    // back. p falls from two references to one because the leaf held here is destroyed.
    _eNodeHndl<H> held(new _eLeafNode<H>(p));
    EXPECT_EQ(p->count(), 2);
    hleaf->appendInPlace(H(), held);
    EXPECT_TRUE(held.isNull());
    EXPECT_EQ(p->count(), 1);
    EXPECT_TRUE(hleaf->at(0).isNull());

    auto full = _eNodeHndl<unsigned char>(new _eLeafNode<unsigned char>());
    for (int i = 0; i < 32; ++i) asLeaf(full)->items.append(static_cast<unsigned char>(i));
    _eNodeHndl<unsigned char> bsplit;
    full->appendInPlace(static_cast<unsigned char>(7), bsplit);
    EXPECT_EQ(asLeaf(bsplit)->items.capacity, 16);
}

TEST_F(NodeTest, LeafAppendOfALockedElementStoresAClone) {
    // The append stores a reference to its argument unless the argument is locked. Here the slot
    // gets a clone with one reference, and a keeps its single handle.
    _eNodeHndl<H> leaf(new _eLeafNode<H>());
    H a(new Probe(1));
    a->lock();
    _eNodeHndl<H> split;
    leaf->appendInPlace(a, split);
    a->unlock();
    EXPECT_EQ(a->count(), 1);
    EXPECT_NE(asLeaf(leaf)->items[0].ref, a.get());
    EXPECT_EQ(asLeaf(leaf)->items[0].ref->count(), 1);
}

TEST_F(NodeTest, LeafAppendToAFullLeafWhoseCopyFailsChangesNothing) {
    _eNodeHndl<CPair> leaf(new _eLeafNode<CPair>());
    H a(new Probe(1));
    H b(new Probe(2));
    // The slot is filled from a view of a temporary pair. The temporary lives until the end of the
    // statement, so the array can take its own references before the pair lets go of its two.
    for (int i = 0; i < 32; ++i) asLeaf(leaf)->items.append(_eElementTraits<CPair>::view(CPair{a, b}));
    CPair x{a, b};
    b->lock();
    _eNodeHndl<CPair> split;
    const std::int32_t refs = leaf->_eAnyBase::count();
    qztest::AllocBalance before;
    // The append needs memory for a new leaf and for the clone of the locked b. After any of these
    // fails, a must be back at 34 references: the local handle, 32 slots and x.
    qztest::forEachAllocationFailure([&] { leaf->appendInPlace(x, split); },
                                     [&] {
                                         EXPECT_TRUE(split.isNull());
                                         EXPECT_EQ(a->count(), 34);
                                         EXPECT_EQ(leaf->count(), 32);
                                         EXPECT_EQ(leaf->_eAnyBase::count(), refs);
                                         EXPECT_EQ(before.delta(), 0);
                                     });
    b->unlock();
    ASSERT_FALSE(split.isNull());
    EXPECT_EQ(split->count(), 1);
}

TEST_F(NodeTest, ImpossibleLeafRaisesAndChangesNothing) {
    // Thirty-three elements is a size that no append produces. The leaf must be rejected before
    // split is touched, so split still refers to the sentinel and the leaf's reference count is as
    // before.
    auto leaf = intLeaf(33);
    auto sentinel = intLeaf(1);
    _eNodeHndl<int> split = sentinel;
    const std::int32_t refs = leaf->_eAnyBase::count();
    EXPECT_THROW(leaf->appendInPlace(1, split), _xNoChoice);
    EXPECT_EQ(split.get(), sentinel.get());
    EXPECT_EQ(leaf->count(), 33);
    EXPECT_EQ(leaf->_eAnyBase::count(), refs);
}

// An append marks its node while it works. When an enclosing operation has already locked the
// node, the append must leave it locked on return, or the outer operation would lose its
// protection halfway.
TEST_F(NodeTest, AppendToANodeLockedByAnEnclosingOperation) {
    auto leaf = intLeaf(3);
    leaf->lock();
    const std::int32_t locked = leaf->_eAnyBase::count();
    _eNodeHndl<int> split;
    leaf->appendInPlace(3, split);
    EXPECT_EQ(leaf->_eAnyBase::count(), locked);
    leaf->unlock();
    EXPECT_EQ(leaf->count(), 4);

    auto branch = branchOver<int>({intLeaf(32), intLeaf(3)});
    branch->lock();
    const std::int32_t blocked = branch->_eAnyBase::count();
    branch->appendInPlace(3, split);
    EXPECT_EQ(branch->_eAnyBase::count(), blocked);
    branch->unlock();
    EXPECT_EQ(branch->count(), 36);
}

// ---- in-place append at a branch ----------------------------------------

TEST_F(NodeTest, BranchAppendIntoTheLastChild) {
    auto b = branchOver<int>({intLeaf(32), intLeaf(5, 32)});
    _eNodeHndl<int> split;
    b->appendInPlace(37, split);
    EXPECT_TRUE(split.isNull());
    EXPECT_EQ(qztest::shapeOf(b), "(32 6)");
    EXPECT_EQ(b->count(), 38);

    // The last leaf is full but the branch has room. The element comes back from the leaf in a new
    // leaf, the branch adopts that as its fourth child, and split stays null for the caller.
    auto c = branchOver<int>({intLeaf(32), intLeaf(32), intLeaf(32)});
    c->appendInPlace(96, split);
    EXPECT_TRUE(split.isNull());
    EXPECT_EQ(qztest::shapeOf(c), "(32 32 32 1)");
    EXPECT_EQ(c->count(), 97);
    EXPECT_EQ(c->at(96), 96);
}

TEST_F(NodeTest, BranchAppendUnsharesTheLastChild) {
    // The handle last keeps a second reference to the branch's last child. The append must replace
    // that child by a clone before writing, so last still has 5 elements and the branch's own
    // child has 6.
    auto last = intLeaf(5, 32);
    auto b = branchOver<int>({intLeaf(32), last});
    EXPECT_EQ(last->_eAnyBase::count(), 2);
    _eNodeHndl<int> split;
    b->appendInPlace(37, split);
    EXPECT_NE(asBranch(b)->child(1), last.get());
    EXPECT_EQ(last->_eAnyBase::count(), 1);
    EXPECT_EQ(last->count(), 5);
    EXPECT_EQ(asBranch(b)->child(1)->count(), 6);
    EXPECT_EQ(_eRefCount(asBranch(b)->child(1)), 1);
}

TEST_F(NodeTest, CloneOfAFourChildBranchGrowsItsChildArray) {
    _eNodeHndl<int> root = _eLeafNode<int>::sharedEmpty();
    // 128 elements make four full leaves. The clone's child array has capacity 4 for four
    // children, so adopting a fifth leaf forces it to grow while the source branch keeps its four.
    for (int i = 0; i < 128; ++i) appendAtRoot(root, i);
    _eNodeHndl<int> copy(static_cast<_eBaseNode<int>*>(root->clone()));
    EXPECT_EQ(asBranch(copy)->children.capacity, 4);
    _eNodeHndl<int> split;
    copy->appendInPlace(128, split);
    EXPECT_TRUE(split.isNull());
    EXPECT_EQ(asBranch(copy)->children.capacity, 8);
    EXPECT_EQ(qztest::shapeOf(copy), "(32 32 32 32 1)");
    EXPECT_EQ(qztest::shapeOf(root), "(32 32 32 32)");
    EXPECT_TRUE(qztest::checkTree(copy));
    EXPECT_TRUE(qztest::checkTree(root));
}

TEST_F(NodeTest, FullBranchHandsANewBranchUp) {
    std::vector<_eNodeHndl<int>> kids;
    for (int k = 0; k < 16; ++k) kids.push_back(intLeaf(32, 32 * k));
    auto b = branchOver<int>(kids);
    // The leaf already in split has nothing to do with the append. It must be released and
    // replaced by the new branch.
    _eNodeHndl<int> split = intLeaf(1);  // released on the way
    b->appendInPlace(512, split);
    ASSERT_FALSE(split.isNull());
    EXPECT_EQ(b->count(), 512);
    EXPECT_EQ(asBranch(b)->childCount(), 16);
    EXPECT_EQ(split->level(), 1);
    EXPECT_EQ(split->count(), 1);
    EXPECT_EQ(split->_eAnyBase::count(), 1);
    EXPECT_EQ(qztest::shapeOf(split), "(1)");
    EXPECT_EQ(split->at(0), 512);

    // One level up: a level-2 branch adopts the handed-up branch.
    auto top = branchOver<int>({b, b, b});
    top->appendInPlace(7, split);
    EXPECT_TRUE(split.isNull());
    EXPECT_EQ(asBranch(top)->childCount(), 4);
    EXPECT_EQ(top->count(), 3 * 512 + 1);
    EXPECT_EQ(top->at(3 * 512), 7);
    EXPECT_TRUE(qztest::checkTree(top));
}

TEST_F(NodeTest, BranchWithoutChildrenGetsASpine) {
    for (int level : {1, 2, 3}) {
        // An empty branch is obtained by building a chain and then removing its one child and
        // clearing the total. Appending to it must build a new chain one level lower, so that
        // leaves stay at the bottom level: at level 3 the shape becomes (((1))).
        auto top = _eBranchNode<int>::makeSpine(0, level);
        asBranch(top)->children.removeRange(0, 1);
        asBranch(top)->total = 0;
        _eNodeHndl<int> split;
        top->appendInPlace(42, split);
        EXPECT_TRUE(split.isNull());
        EXPECT_EQ(top->level(), level);
        EXPECT_EQ(top->count(), 1);
        EXPECT_EQ(top->at(0), 42);
        EXPECT_TRUE(qztest::checkTree(top));
        std::string want = "1";
        for (int k = 0; k < level; ++k) want = "(" + want + ")";
        EXPECT_EQ(qztest::shapeOf(top), want);
    }
    // A clone of an emptied branch has no child block: it gets one of 4.
    auto b = branchOver<int>({intLeaf(2)});
    asBranch(b)->children.removeRange(0, 1);
    asBranch(b)->total = 0;
    _eNodeHndl<int> copy(static_cast<_eBaseNode<int>*>(b->clone()));
    EXPECT_EQ(asBranch(copy)->children.capacity, 0);
    _eNodeHndl<int> split;
    copy->appendInPlace(1, split);
    EXPECT_EQ(asBranch(copy)->children.capacity, 4);
    EXPECT_EQ(qztest::shapeOf(copy), "(1)");
}

TEST_F(NodeTest, ImpossibleBranchRaisesAndChangesNothing) {
    std::vector<_eNodeHndl<int>> kids;
    // All seventeen leaves are full, one child more than a branch may have. The last leaf must
    // keep two references, from the vector and the branch, which shows that the failed append
    // neither unshared nor replaced it.
    for (int k = 0; k < 17; ++k) kids.push_back(intLeaf(32));
    auto b = branchOver<int>(kids);
    _eNodeHndl<int> split;
    const std::int32_t refs = b->_eAnyBase::count();
    EXPECT_THROW(b->appendInPlace(1, split), _xNoChoice);
    EXPECT_TRUE(split.isNull());
    EXPECT_EQ(b->count(), 17 * 32);
    EXPECT_EQ(b->_eAnyBase::count(), refs);
    EXPECT_EQ(kids[16]->count(), 32);
    EXPECT_EQ(kids[16]->_eAnyBase::count(), 2);
}

// ---- spine building ------------------------------------------------------

TEST_F(NodeTest, Spine) {
    // At level 0 the spine is just the leaf, and the element kind still decides its capacity.
    auto leaf = _eBranchNode<unsigned char>::makeSpine(static_cast<unsigned char>(9), 0);
    EXPECT_EQ(leaf->level(), 0);
    EXPECT_EQ(leaf->_eAnyBase::count(), 1);
    EXPECT_EQ(asLeaf(leaf)->items.capacity, 16);

    H x(new Probe(5));
    {
        auto chain = _eBranchNode<H>::makeSpine(x, 3);
        EXPECT_EQ(x->count(), 2);
        const _eBaseNode<H>* node = chain.get();
        // Walks from the top branch down to the leaf. Each node has one reference, from its parent
        // or from the chain handle, and each branch has room for 16 children although it holds
        // one.
        for (int level = 3; level >= 0; --level) {
            EXPECT_EQ(node->level(), level);
            EXPECT_EQ(node->count(), 1);
            EXPECT_EQ(_eRefCount(node), 1);
            if (level > 0) {
                EXPECT_EQ(static_cast<const _eBranchNode<H>*>(node)->children.capacity, 16);
                node = static_cast<const _eBranchNode<H>*>(node)->child(0);
            }
        }
        EXPECT_EQ(chain->at(0).get(), x.get());
    }
    EXPECT_EQ(x->count(), 1);

    auto nul = _eBranchNode<H>::makeSpine(H(), 1);
    EXPECT_TRUE(nul->at(0).isNull());

    qztest::AllocBalance before;
    const unsigned long failures = qztest::forEachAllocationFailure(
        [&] { _eBranchNode<H>::makeSpine(x, 3); },
        [&] {
            EXPECT_EQ(x->count(), 1);
            EXPECT_EQ(before.delta(), 0);
        });
    EXPECT_EQ(failures, 4u);  // the leaf, then each branch (each with its block)
}

// ---- in-place leaf append of a whole leaf ----------------------------------

TEST_F(NodeTest, AppendLeaf) {
    // Level 1 with 15 children: the leaf becomes the 16th.
    std::vector<_eNodeHndl<int>> kids;
    for (int k = 0; k < 15; ++k) kids.push_back(intLeaf(32));
    auto b = branchOver<int>(kids);
    auto extra = intLeaf(7);
    _eNodeHndl<int> split;
    asBranch(b)->appendLeaf(asLeaf(extra), split);
    EXPECT_TRUE(split.isNull());
    EXPECT_EQ(asBranch(b)->childCount(), 16);
    EXPECT_EQ(b->count(), 15 * 32 + 7);

    // With 16: a new level-1 branch over the leaf comes back; b is unchanged.
    auto more = intLeaf(3);
    asBranch(b)->appendLeaf(asLeaf(more), split);
    ASSERT_FALSE(split.isNull());
    EXPECT_EQ(split->level(), 1);
    EXPECT_EQ(split->count(), 3);
    EXPECT_EQ(asBranch(b)->childCount(), 16);
    EXPECT_EQ(b->count(), 15 * 32 + 7);

    // Level 2 whose last child is full: a level-2 branch over a level-1
    // branch over the leaf comes back; neither branch changes.
    std::vector<_eNodeHndl<int>> tops(16, b);
    auto top = branchOver<int>(tops);
    asBranch(top)->appendLeaf(asLeaf(more), split);
    ASSERT_FALSE(split.isNull());
    EXPECT_EQ(qztest::shapeOf(split), "((3))");
    // Each of the 16 entries counts 15 * 32 + 7 = 487 elements, 7792 in all.
    EXPECT_EQ(top->count(), 16 * b->count());

    // A shared last child is replaced by its clone, which gets the leaf.
    auto inner = branchOver<int>({intLeaf(32)});
    auto outer = branchOver<int>({inner});
    EXPECT_EQ(inner->_eAnyBase::count(), 2);
    asBranch(outer)->appendLeaf(asLeaf(more), split);
    EXPECT_TRUE(split.isNull());
    EXPECT_EQ(inner->count(), 32);
    EXPECT_EQ(inner->_eAnyBase::count(), 1);
    EXPECT_EQ(qztest::shapeOf(outer), "((32 3))");
    EXPECT_EQ(outer->count(), 35);

    // Impossible states raise; the count is given back.
    kids.push_back(intLeaf(1));
    kids.push_back(intLeaf(1));
    auto over = branchOver<int>(kids);  // 17 children
    const std::int32_t refs = over->_eAnyBase::count();
    EXPECT_THROW(asBranch(over)->appendLeaf(asLeaf(more), split), _xNoChoice);
    EXPECT_EQ(over->_eAnyBase::count(), refs);
    // appendLeaf is meant for branches at level 1 and above, so a height of 0 is set by hand to
    // reach the other impossible state. The true height is restored before the branch is used or
    // released.
    asBranch(over)->height = 0;
    EXPECT_THROW(asBranch(over)->appendLeaf(asLeaf(more), split), _xNoChoice);
    asBranch(over)->height = 1;

    // Called under an enclosing lock: the count is left alone.
    auto small = branchOver<int>({intLeaf(4)});
    small->lock();
    const std::int32_t locked = small->_eAnyBase::count();
    asBranch(small)->appendLeaf(asLeaf(more), split);
    EXPECT_EQ(small->_eAnyBase::count(), locked);
    small->unlock();
}

TEST_F(NodeTest, BulkBuildingWithLeavesOverRuns) {
    std::vector<wchar_t> text(600);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<wchar_t>(L'a' + i % 26);
    // Builds a tree leaf by leaf from a run of text. For 513 characters the first leaf and 15
    // pieces fill a level-1 branch; the last piece, one character long, comes back in split and a
    // new root is put over both branches.
    auto build = [&](unsigned n) {
        const unsigned first = n < 32 ? n : 32;
        _eNodeHndl<wchar_t> leaf(new _eLeafNode<wchar_t>(first, text.data()));
        if (n <= 32) return leaf;
        _eNodeHndl<wchar_t> root(new _eBranchNode<wchar_t>(leaf.get()));
        for (unsigned at = 32; at < n; at += 32) {
            const unsigned len = n - at < 32 ? n - at : 32;
            _eNodeHndl<wchar_t> piece(new _eLeafNode<wchar_t>(len, text.data() + at));
            // appendLeaf changes the branch in place, so the root must have a single holder before
            // the call.
            root.makeUnique();
            _eNodeHndl<wchar_t> split;
            asBranch(root)->appendLeaf(asLeaf(piece), split);
            if (split) {
                _eNodeHndl<wchar_t> top(new _eBranchNode<wchar_t>(root.get()));
                // The new root is made over the old one and then adopts the branch handed up. The
                // child goes in first and the total follows, because the array does not keep the
                // total.
                asBranch(top)->children.append(split.get());
                asBranch(top)->total += split->count();
                root = std::move(top);
            }
        }
        return root;
    };
    std::string full16 = "(";
    for (int k = 0; k < 16; ++k) full16 += k ? " 32" : "32";
    full16 += ")";
    EXPECT_EQ(qztest::shapeOf(build(33)), "(32 1)");
    EXPECT_EQ(qztest::shapeOf(build(512)), full16);
    EXPECT_EQ(qztest::shapeOf(build(513)), "(" + full16 + " (1))");
    // 600 characters make 18 full leaves and one of 24: sixteen leaves under the first branch and
    // three under the second.
    auto root = build(600);
    EXPECT_TRUE(qztest::checkTree(root));
    for (int i = 0; i < 600; ++i) ASSERT_EQ(root->at(i), text[static_cast<std::size_t>(i)]);
}

// ---- cloning -------------------------------------------------------------

TEST_F(NodeTest, CloneOfALockedMemberAndOfALockedChild) {
    _eNodeHndl<H> leaf(new _eLeafNode<H>());
    H a(new Probe(1));
    // The same object fills three slots. Cloned while it is locked, none of the copy's slots may
    // refer to it, so its count stays at four: the handle and the three original slots.
    for (int i = 0; i < 3; ++i) asLeaf(leaf)->items.append(_eElementTraits<H>::view(a));
    a->lock();
    _eNodeHndl<H> copy(static_cast<_eBaseNode<H>*>(leaf->clone()));
    a->unlock();
    EXPECT_EQ(a->count(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(asLeaf(copy)->items[i].ref, a.get());
        EXPECT_EQ(copy->at(i)->value, 1);
    }

    auto locked = intLeaf(4);
    auto b = branchOver<int>({intLeaf(2), locked});
    locked->lock();
    _eNodeHndl<int> bcopy(static_cast<_eBaseNode<int>*>(b->clone()));
    locked->unlock();
    // The unlocked child is shared with the clone, while the locked one is cloned in its turn.
    // Position 5 falls in the second child at offset 5 - 2 = 3, and the value read there is 3.
    EXPECT_EQ(asBranch(bcopy)->child(0), asBranch(b)->child(0));
    EXPECT_NE(asBranch(bcopy)->child(1), locked.get());
    EXPECT_EQ(locked->_eAnyBase::count(), 2);
    EXPECT_EQ(bcopy->at(5), 3);
}

TEST_F(NodeTest, CloneFailuresReleaseWhatTheyTook) {
    _eNodeHndl<CPair> leaf(new _eLeafNode<CPair>());
    H a(new Probe(1));
    H b(new Probe(2));
    for (int i = 0; i < 5; ++i) asLeaf(leaf)->items.append(_eElementTraits<CPair>::view(CPair{a, b}));
    b->lock();
    qztest::AllocBalance before;
    const unsigned long leafFailures = qztest::forEachAllocationFailure(
        [&] { _eNodeHndl<CPair> c(static_cast<_eBaseNode<CPair>*>(leaf->clone())); },
        [&] {
            // A clone that fails partway has taken a reference to a for each pair copied so far.
            // All of them must be returned, leaving the handle and the source's five slots.
            EXPECT_EQ(a->count(), 6);
            EXPECT_EQ(leaf->count(), 5);
            EXPECT_EQ(before.delta(), 0);
        });
    b->unlock();
    EXPECT_EQ(leafFailures, 6u);  // the object with its items, five clones

    std::vector<_eNodeHndl<int>> kids;
    for (int k = 0; k < 5; ++k) kids.push_back(intLeaf(3));
    auto br = branchOver<int>(kids);
    kids[3]->lock();
    // Nodes built since the balance was first taken would count as a difference, so it starts
    // again from here.
    before.reset();
    const unsigned long branchFailures = qztest::forEachAllocationFailure(
        [&] { _eNodeHndl<int> c(static_cast<_eBaseNode<int>*>(br->clone())); },
        [&] {
            // The mask removes the bit that marks the locked child, so the same check fits all
            // five: one reference from the vector and one from the branch. References to the first
            // three children, taken before the clone of the fourth failed, must have been given
            // back.
            for (const auto& k : kids) EXPECT_EQ(k->_eAnyBase::count() & 0x7fffffff, 2);
            EXPECT_EQ(before.delta(), 0);
        });
    kids[3]->unlock();
    EXPECT_EQ(branchFailures, 2u);  // the object with its child block, the clone with its items
}

// ---- destruction -----------------------------------------------------------

TEST_F(NodeTest, DestructionReleasesInOrder) {
    {
        _eNodeHndl<TPair> root = _eLeafNode<TPair>::sharedEmpty();
        // Thirty-four pairs fill one leaf and put two pairs in a second, so the order is checked
        // across a leaf boundary too.
        for (int i = 0; i < 34; ++i)
            appendAtRoot(root, TPair{TH(new Tracked(10 * i + 1)), TH(new Tracked(10 * i + 2))});
        Tracked::log().clear();
    }
    // Elements are released from front to back, but the members of a pair in reverse, as the
    // language does for members of a struct: pair 0 logs 2, 1 and pair 1 logs 12, 11.
    std::vector<int> want;
    for (int i = 0; i < 34; ++i) {
        want.push_back(10 * i + 2);
        want.push_back(10 * i + 1);
    }
    EXPECT_EQ(Tracked::log(), want);

    // A child also held elsewhere survives; only the other one goes.
    TH keep(new Tracked(1000));
    _eNodeHndl<TH> shared(new _eLeafNode<TH>(keep));
    {
        TH gone(new Tracked(2000));
        _eNodeHndl<TH> other(new _eLeafNode<TH>(gone));
        auto b = branchOver<TH>({shared, other});
        // Dropping both local handles leaves the branch as the sole way to reach the second leaf
        // and its element. When the branch goes at the end of the scope, exactly that element is
        // logged, and the leaf held by shared stays.
        other = nullptr;
        Tracked::log().clear();
        gone = nullptr;
    }
    EXPECT_EQ(Tracked::log(), std::vector<int>{2000});
    EXPECT_EQ(shared->_eAnyBase::count(), 1);
}

TEST_F(NodeTest, CloneCapacityFollowsTheCountNotTheSource) {
    const struct {
        int n, wide, bytes;
    } cases[] = {{0, 0, 0}, {3, 4, 16}, {5, 8, 16}, {9, 16, 16}, {17, 32, 32}, {32, 32, 32}};
    // Each leaf is filled to 32 and then cut back, so its capacity no longer says how much it
    // holds. With five elements left the int clone gets 8 slots and the byte clone 16, not the 32
    // of the source.
    for (const auto& c : cases) {
        auto leaf = intLeaf(32);
        asLeaf(leaf)->items.removeRange(c.n, 32 - c.n);  // capacity stays 32
        _eNodeHndl<int> copy(static_cast<_eBaseNode<int>*>(leaf->clone()));
        EXPECT_EQ(asLeaf(copy)->items.capacity, c.wide) << c.n;
        EXPECT_EQ(asLeaf(copy)->items.items == nullptr, c.n == 0);

        _eNodeHndl<unsigned char> bytes(new _eLeafNode<unsigned char>());
        for (int i = 0; i < 32; ++i) asLeaf(bytes)->items.append(static_cast<unsigned char>(i));
        asLeaf(bytes)->items.removeRange(c.n, 32 - c.n);
        _eNodeHndl<unsigned char> bcopy(static_cast<_eBaseNode<unsigned char>*>(bytes->clone()));
        EXPECT_EQ(asLeaf(bcopy)->items.capacity, c.bytes) << c.n;
    }
    // A locked node can be cloned: the clone is unlocked, the source stays locked.
    auto b = branchOver<int>({intLeaf(1), intLeaf(2), intLeaf(3)});
    b->lock();
    const std::int32_t locked = b->_eAnyBase::count();
    _eBaseNode<int>* raw = static_cast<_eBaseNode<int>*>(b->clone());
    // A fresh clone has a count of 0 until a handle takes it, so the raw pointer must be passed to
    // one or it would leak.
    EXPECT_EQ(raw->_eAnyBase::count(), 0);
    _eNodeHndl<int> copy(raw);
    EXPECT_EQ(b->_eAnyBase::count(), locked);
    b->unlock();
    EXPECT_EQ(asBranch(copy)->children.capacity, 4);
    EXPECT_EQ(copy->level(), 1);
    EXPECT_EQ(copy->count(), 6);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(_eRefCount(asBranch(copy)->child(k)), 2);
}

// All calls go through this one lambda, so they ask for the same kept object and the factory
// inside it has a single type.
TEST_F(NodeTest, KeptObjectIsBuiltAgainAfterAFailedFirstBuild) {
    auto get = [] { return _eHndl<Probe>(_eKeptObject<Probe>([] { return new Probe(17); })); };
    {
        // The factory's allocation fails during the first build. A static whose initializer throws
        // counts as not initialized, so the next call runs the initializer again.
        qztest::AllocFault fault(1);
        EXPECT_THROW(get(), std::bad_alloc);
    }
    {
        _eHndl<Probe> a = get();
        _eHndl<Probe> b = get();
        EXPECT_EQ(a.get(), b.get());
        EXPECT_EQ(a->count(), 3);  // the static's own reference, a and b
        a->lock();
        _eHndl<Probe> c = get();  // being changed in place: a clone
        a->unlock();
        EXPECT_NE(c.get(), a.get());
        EXPECT_EQ(c->value, 17);
    }
    EXPECT_EQ(get()->count(), 2);
    // The kept object stays alive for good.
    balance.reset();
    liveStart = qztest::LiveObject::live();
}

// Every allocation of a leaf append failing in turn, on a level-2 tree whose
// right edge is shared and full: the tree holds its old elements or its old
// elements followed by the leaf, stays well formed, and nothing leaks.
TEST_F(NodeTest, AppendLeafFailures) {
    std::vector<_eNodeHndl<int>> leaves;
    for (int k = 0; k < 16; ++k) leaves.push_back(intLeaf(32, 32 * k));
    // Sixteen full leaves make a full branch of 512 elements, used for both children of the root.
    // The values therefore run from 0 to 511 twice, and the new leaf follows with 1024 to 1028.
    auto full = branchOver<int>(leaves);
    auto root = branchOver<int>({full, full});
    auto other = root;  // the root is shared too
    auto piece = intLeaf(5, 1024);
    auto contents = [](const _eNodeHndl<int>& r) {
        std::vector<int> v;
        for (int i = 0; i < r->count(); ++i) v.push_back(r->at(i));
        return v;
    };
    const std::vector<int> before = contents(root);
    std::vector<int> after = before;
    for (int i = 0; i < 5; ++i) after.push_back(1024 + i);
    qztest::AllocBalance start;
    _eNodeHndl<int> work;
    const unsigned long failures = qztest::forEachAllocationFailure(
        [&] {
            // Each attempt starts again from the old tree. work shares it until makeUnique clones
            // the root, so if that clone fails, work still reads as the old contents.
            work = root;
            work.makeUnique();
            _eNodeHndl<int> split;
            asBranch(work)->appendLeaf(asLeaf(piece), split);
        },
        [&] {
            ASSERT_TRUE(qztest::checkTree(work));
            const std::vector<int> got = contents(work);
            EXPECT_TRUE(got == before || got == after);
            EXPECT_EQ(contents(root), before);
            // The partly built tree has to be released before memory is measured, since its own
            // nodes would otherwise count as a difference.
            work = nullptr;
            EXPECT_EQ(start.delta(), 0);
        });
    EXPECT_GE(failures, 3u);
    EXPECT_EQ(contents(work), after);
    EXPECT_EQ(contents(other), before);
}

// ---- checked access through a root ------------------------------------------

TEST_F(NodeTest, RootAccessChecksThePosition) {
    _eNodeHndl<int> root = _eLeafNode<int>::sharedEmpty();
    EXPECT_EQ(_eRootSize(root), 0);
    EXPECT_THROW(_eRootAt(root, 0), _xNoChoice);
    EXPECT_THROW(_eRootFirst(root), _xNoChoice);
    EXPECT_THROW(_eRootLast(root), _xNoChoice);
    // The position is checked before the root is unshared. If a bad position cloned the root
    // first, the comparison with the shared empty leaf below would fail.
    EXPECT_THROW(_eRootElementRef(root, 0), _xNoChoice);
    EXPECT_EQ(root.get(), _eLeafNode<int>::sharedEmpty().get());  // not unshared

    for (int i = 0; i < 40; ++i) appendAtRoot(root, i);
    EXPECT_EQ(_eRootSize(root), 40);
    EXPECT_EQ(_eRootFirst(root), 0);
    EXPECT_EQ(_eRootLast(root), 39);
    // One below the range, one past the end, one further and a very large position; the valid ones
    // are 0 to 39.
    for (int i : {-1, 40, 41, 1 << 30}) {
        EXPECT_THROW(_eRootAt(root, i), _xNoChoice) << i;
        EXPECT_THROW(_eRootElementRef(root, i), _xNoChoice) << i;
    }
    EXPECT_EQ(_eRootAt(root, 33), 33);

    _eNodeHndl<H> one = _eLeafNode<H>::sharedEmpty();
    H p(new Probe(4));
    appendAtRoot(one, p);
    EXPECT_EQ(_eRootFirst(one).get(), p.get());
    EXPECT_EQ(_eRootLast(one).get(), p.get());
    EXPECT_EQ(p->count(), 2);
}

// ---- blocks in the node's own allocation -------------------------------------

// A leaf's block lies in the leaf's own allocation while it fits the room the
// leaf was made with, grows there in place, and moves to a block of its own
// only past that room; a branch's child block does the same with room for 16
// children.  Every step that takes a block is tried with each allocation
// failing first: the node is left exactly as it was.
TEST_F(NodeTest, BlocksLieInTheNodeUntilTheyOutgrowItsRoom) {
    std::vector<H> probes;
    for (int i = 0; i < 40; ++i) probes.push_back(H(new Probe(i)));
    // Reads the leaf's slots directly instead of through at(), so collecting the values takes no
    // references that could disturb the counts checked below.
    const auto values = [](const _eNodeHndl<H>& node) {
        std::vector<int> out;
        forEachStored<H>(node.get(), [&](const _eCountedSlot& s) { out.push_back(static_cast<Probe*>(s.ref)->value); });
        return out;
    };
    const auto upTo = [](int n) {
        std::vector<int> v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
        return v;
    };

    // Leaves with room for 4 (a plain one-element leaf) and for 32, grown by
    // appends to 32 elements.
    for (std::uint32_t room : {4u, 32u}) {
        SCOPED_TRACE(room);
        _eNodeHndl<H> leaf = room == 4 ? _eLeafNode<H>::make(probes[0]) : _eLeafNode<H>::make(probes[0], room);
        auto& a = asLeaf(leaf)->items;
        EXPECT_TRUE(a.inRoom());
        // Room and capacity are different things: even with room for 32 the leaf starts at
        // capacity 4. Capacity grows in steps, and room decides whether a step needs a new block.
        EXPECT_EQ(a.capacity, 4);
        for (int n = 1; n < 32; ++n) {
            const auto* block = a.items;
            const std::int32_t capacity = a.capacity;
            const bool inRoom = a.inRoom();
            const unsigned long failures = qztest::forEachAllocationFailure(
                [&] { a.append(_eElementTraits<H>::view(probes[static_cast<std::size_t>(n)])); },
                [&] {
                    EXPECT_EQ(a.count, n);
                    EXPECT_EQ(a.items, block);
                    EXPECT_EQ(a.capacity, capacity);
                    EXPECT_EQ(a.inRoom(), inRoom);
                    EXPECT_EQ(probes[static_cast<std::size_t>(n)]->count(), 1);
                });
            // The block grows when the count has reached the capacity, at n = 4, 8 and 16. With
            // room for 4 each of these steps costs one allocation, the first being the move out of
            // the node; with room for 32 none does.
            const bool grew = n == capacity;
            const bool fits = static_cast<std::uint32_t>(n + 1) <= room;
            EXPECT_EQ(failures, grew && !fits ? 1u : 0u) << n;
            EXPECT_EQ(a.capacity, static_cast<std::int32_t>(_eNodeArray<H>::growth(static_cast<std::uint32_t>(n + 1))));
            EXPECT_EQ(a.inRoom(), fits) << n;
            if (!grew || fits) {
                // The address may change just in the case of growth past the room. An append into
                // a free slot, or growth within the room, must keep the block where it is.
                EXPECT_EQ(a.items, block) << n;
            }
            ASSERT_TRUE(checkTree(leaf)) << n;
        }
        EXPECT_EQ(values(leaf), upTo(32));

        // Clones take their block in their own allocation, one allocation in
        // all, whether the source's block lies in its room or not.
        for (int n : {1, 4, 5, 17, 32}) {
            // ofRun sizes the new leaf to the exact run, while its clone follows the growth rule:
            // a run of 5 has capacity 5 and its clone has 8.
            _eNodeHndl<H> part(_eLeafNode<H>::ofRun(static_cast<std::uint32_t>(n), a.items));
            EXPECT_TRUE(asLeaf(part)->items.inRoom());
            EXPECT_EQ(asLeaf(part)->items.capacity, n);
            const unsigned long failures = qztest::forEachAllocationFailure(
                [&] { _eNodeHndl<H> c(static_cast<_eBaseNode<H>*>(leaf->clone())); },
                [&] { EXPECT_EQ(probes[0]->count(), 3); });
            EXPECT_EQ(failures, 1u);
            _eNodeHndl<H> c(static_cast<_eBaseNode<H>*>(part->clone()));
            EXPECT_TRUE(asLeaf(c)->items.inRoom());
            EXPECT_EQ(asLeaf(c)->items.capacity, static_cast<std::int32_t>(_eNodeArray<H>::growth(static_cast<std::uint32_t>(n))));
            EXPECT_EQ(values(c), upTo(n));
            ASSERT_TRUE(checkTree(c));
        }

        // A full leaf split by an insertion inside: the new leaf takes 16 in
        // its own room and grows to 32 there without another allocation.
        _eNodeHndl<H> full(static_cast<_eBaseNode<H>*>(leaf->clone()));
        _eNodeHndl<H> split;
        const unsigned long splitFailures = qztest::forEachAllocationFailure(
            [&] {
                // The new leaf is received in a local handle and passed to split after the
                // insertion has succeeded, so a failed attempt leaves nothing behind in split.
                _eNodeHndl<H> fresh;
                full->insertInPlace(3, probes[39], fresh);
                split = fresh;
            },
            [&] {
                EXPECT_EQ(values(full), upTo(32));
                EXPECT_EQ(probes[39]->count(), 1);
            });
        EXPECT_EQ(splitFailures, 1u);
        ASSERT_TRUE(split);
        auto& s = asLeaf(split)->items;
        EXPECT_TRUE(s.inRoom());
        EXPECT_EQ(s.capacity, 16);
        // Sixteen appends take the new leaf from 16 to 32 elements. The first one doubles the
        // capacity inside the node's own room, so there is no allocation to fail and the check
        // callback has nothing to do.
        for (int n = 0; n < 16; ++n) {
            _eNodeHndl<H> none;
            EXPECT_EQ(qztest::forEachAllocationFailure([&] { split->appendInPlace(probes[static_cast<std::size_t>(n)], none); },
                                                       [] {}),
                      0u);
            EXPECT_FALSE(none);
        }
        EXPECT_TRUE(s.inRoom());
        EXPECT_EQ(s.capacity, 32);
        ASSERT_TRUE(checkTree(split));
        ASSERT_TRUE(checkTree(full));
    }

    // Branches: two children in room for 16, grown in place (with their
    // counts and kept keys) to 16; the 17th child moves the block to one of
    // its own, and a failure there leaves the branch as it was.
    std::vector<_eNodeHndl<int>> kids;
    // Child k holds k + 1 elements starting at 100 * k, so its size and its first key both
    // identify it. A count or key lost when the child block moves would show up at once.
    for (int k = 0; k < 17; ++k) kids.push_back(intLeaf(k + 1, 100 * k));
    _eNodeHndl<int> top(new _eBranchNode<int>(kids[0].get(), kids[1].get()));
    auto* b = asBranch(top);
    EXPECT_TRUE(b->children.inRoom());
    EXPECT_EQ(b->children.capacity, 4);
    for (int k = 2; k < 17; ++k) {
        const auto* block = b->children.items;
        const std::int32_t capacity = b->children.capacity;
        const unsigned long failures = qztest::forEachAllocationFailure(
            [&] {
                // The append comes before the total is changed. If it throws, children and total
                // still agree, which checkTree verifies after each failure.
                b->children.append(kids[static_cast<std::size_t>(k)].get());
                b->total += kids[static_cast<std::size_t>(k)]->count();
            },
            [&] {
                EXPECT_EQ(b->children.count, k);
                EXPECT_EQ(b->children.items, block);
                EXPECT_EQ(b->children.capacity, capacity);
                EXPECT_EQ(kids[static_cast<std::size_t>(k)]->_eAnyBase::count(), 1);
                EXPECT_TRUE(checkTree(top));
            });
        // (The checker takes no branch of more than 16 children.)
        EXPECT_EQ(failures, k == 16 ? 1u : 0u) << k;
        EXPECT_EQ(b->children.inRoom(), k < 16) << k;
        if (k < 16) {
            ASSERT_TRUE(checkTree(top)) << k;
        }
        // Sizes and keys are kept beside the children and must move with them each time the block
        // grows, so all of them are compared after each step.
        for (int c = 0; c <= k; ++c) {
            EXPECT_EQ(b->childSize(c), c + 1);
            EXPECT_EQ(b->children.keys()[c], 100 * c);
        }
    }
    EXPECT_EQ(b->children.capacity, 32);
    // The last child has 17 elements starting at 1600, so the final value is 1616.
    EXPECT_EQ(b->at(b->total - 1), 1600 + 16);

    // A clone of the 17-child branch needs a block of its own; a clone of a
    // branch of 16 children takes its block in its own allocation.
    _eNodeHndl<int> copy(static_cast<_eBaseNode<int>*>(top->clone()));
    // Seventeen children exceed the 16 that fit in a branch's own allocation, so the clone starts
    // with a separate block of 32.
    EXPECT_FALSE(asBranch(copy)->children.inRoom());
    EXPECT_EQ(asBranch(copy)->children.capacity, 32);
    EXPECT_TRUE(copy->equals(top.get()));
    _eNodeHndl<int> sixteen = branchOver<int>(std::vector<_eNodeHndl<int>>(kids.begin(), kids.begin() + 16));
    EXPECT_TRUE(asBranch(sixteen)->children.inRoom());
    _eNodeHndl<int> copy16(static_cast<_eBaseNode<int>*>(sixteen->clone()));
    EXPECT_TRUE(asBranch(copy16)->children.inRoom());
    EXPECT_EQ(asBranch(copy16)->children.capacity, 16);
    ASSERT_TRUE(checkTree(copy16));
    // Cut back to three children, the 17-child branch keeps its own block.
    top->truncate(1 + 2 + 3);
    EXPECT_EQ(b->children.count, 3);
    EXPECT_FALSE(b->children.inRoom());
    ASSERT_TRUE(checkTree(top));
}
