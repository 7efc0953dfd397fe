// Concatenation of node trees: the leaf and branch `concat`, the join of two
// branches of equal level, the prepending of a lower tree and the branch over
// two subtrees, case by case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "btree_concat_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

using IntB = Builder<int>;
using Leaf = _eLeafNode<int>;
using Branch = _eBranchNode<int>;

// Joins left and right and checks what holds for every concatenation: the
// tree is well formed, holds left's elements then right's, is a new node held
// by the result alone, and leaves both operands as their holders saw them;
// subtrees off the joined edges are shared.  Once the result is released,
// every reference count is back.
template <class T>
NodeH<T> checkedConcat(const NodeH<T>& left, const NodeH<T>& right) {
    const auto beforeL = snapshot(left.get());
    const auto beforeR = snapshot(right.get());
    const auto shapeL = snapshot(left.get(), false);
    const auto shapeR = snapshot(right.get(), false);
    const std::vector<int> want = joined(flatten(left), flatten(right));

    NodeH<T> r = left->concat(right.get());
    EXPECT_TRUE(qztest::checkTree(r));
    EXPECT_EQ(flatten(r), want);
    EXPECT_EQ(r->count(), static_cast<std::int32_t>(want.size()));
    EXPECT_NE(r.get(), left.get());
    EXPECT_NE(r.get(), right.get());
    EXPECT_EQ(_eRefCount(r.get()), 1);
    EXPECT_TRUE(snapshot(left.get(), false) == shapeL) << "left operand changed";
    EXPECT_TRUE(snapshot(right.get(), false) == shapeR) << "right operand changed";
    EXPECT_TRUE(sharesOffEdge(left.get(), r.get(), true));
    EXPECT_TRUE(sharesOffEdge(right.get(), r.get(), false));
    const std::int32_t higher = std::max(left->level(), right->level());
    EXPECT_GE(r->level(), higher);
    EXPECT_LE(r->level(), higher + 1);
    const std::string shape = qztest::shapeOf(r);

    // Released, it gives every reference back; the same join again is the
    // result handed to the caller.
    r.release();
    EXPECT_TRUE(snapshot(left.get()) == beforeL) << "left operand's counts changed";
    EXPECT_TRUE(snapshot(right.get()) == beforeR) << "right operand's counts changed";
    r = left->concat(right.get());
    EXPECT_EQ(qztest::shapeOf(r), shape);
    return r;
}

class Concat : public ConcatTest {};

// ---- leaf + leaf --------------------------------------------------------------

struct LeafCase {
    int left, right;
    const char* shape;
};

TEST_F(Concat, LeafWithLeaf) {
    const LeafCase cases[] = {
        {10, 22, "32"},      {10, 23, "(32 1)"}, {20, 20, "(32 8)"}, {32, 5, "(32 5)"},
        {1, 32, "(32 1)"},   {0, 7, "7"},        {7, 0, "7"},        {32, 32, "(32 32)"},
        {0, 0, "0"},         {31, 1, "32"},      {31, 2, "(32 1)"},  {16, 16, "32"},
    };
    for (const LeafCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " + " + std::to_string(c.right));
        IntB b;
        NodeH<int> l = b.leaf(c.left), r = b.leaf(c.right);
        NodeH<int> j = checkedConcat(l, r);
        EXPECT_EQ(qztest::shapeOf(j), c.shape);
        if (j->level() == 1) {
            // Both leaves are fresh, held by the new branch alone.
            for (std::int32_t k = 0; k < 2; ++k) {
                const auto* kid = asBranch(j.get())->child(k);
                EXPECT_NE(kid, l.get());
                EXPECT_NE(kid, r.get());
                EXPECT_EQ(_eRefCount(kid), 1);
            }
            EXPECT_EQ(asBranch(j.get())->children.capacity, 4);
        }
    }
}

TEST_F(Concat, LeafWithItself) {
    const LeafCase cases[] = {{16, 16, "32"}, {17, 17, "(32 2)"}, {20, 20, "(32 8)"}, {32, 32, "(32 32)"}};
    for (const LeafCase& c : cases) {
        SCOPED_TRACE(c.left);
        IntB b;
        NodeH<int> l = b.leaf(c.left);
        NodeH<int> j = checkedConcat(l, l);
        EXPECT_EQ(qztest::shapeOf(j), c.shape);
    }
}

// Counted and composite elements: the result's slots hold references of their
// own, and a moved element is no longer referenced by the second leaf.
TEST_F(Concat, LeafSplitCountsElementReferences) {
    Builder<Rec> b;
    NodeH<Rec> l = b.leaf(20), r = b.leaf(20);
    {
        NodeH<Rec> j = checkedConcat(l, r);
        EXPECT_EQ(qztest::shapeOf(j), "(32 8)");
        for (std::int32_t i = 0; i < 20; ++i) {
            EXPECT_EQ(asLeaf(l.get())->items.items[i].first.ref->count(), 2);
            EXPECT_EQ(asLeaf(r.get())->items.items[i].first.ref->count(), 2);
        }
    }
    EXPECT_EQ(asLeaf(l.get())->items.items[0].first.ref->count(), 1);
}

// ---- equal levels -----------------------------------------------------------

struct JoinCase {
    int left, right;   // children of each branch (leaves of 2 elements)
    int level;         // of the result
    int children;      // of the result root
};

TEST_F(Concat, JoinSameLevel) {
    const JoinCase cases[] = {{7, 8, 1, 15}, {10, 5, 1, 15}, {8, 8, 2, 2},
                              {15, 1, 2, 2}, {1, 1, 1, 2},   {16, 16, 2, 2}};
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " + " + std::to_string(c.right));
        IntB b;
        NodeH<int> l = b.leavesOf(c.left, 2), r = b.leavesOf(c.right, 2);
        NodeH<int> j = checkedConcat(l, r);
        EXPECT_EQ(j->level(), c.level);
        const auto* root = asBranch(j.get());
        ASSERT_EQ(root->childCount(), c.children);
        if (c.level == 1) {
            // Merged: the operands' own leaves, the left's first.
            for (int k = 0; k < c.left; ++k) EXPECT_EQ(root->child(k), asBranch(l.get())->child(k));
            for (int k = 0; k < c.right; ++k) EXPECT_EQ(root->child(c.left + k), asBranch(r.get())->child(k));
        } else {
            // A new level over the operands themselves.
            EXPECT_EQ(root->child(0), l.get());
            EXPECT_EQ(root->child(1), r.get());
        }
        // The direct call gives the same tree.
        NodeH<int> d = Branch::joinSameLevel(static_cast<Branch*>(l.get()), static_cast<Branch*>(r.get()));
        EXPECT_EQ(qztest::shapeOf(d), qztest::shapeOf(j));
    }
}

TEST_F(Concat, JoinWithItself) {
    IntB b;
    NodeH<int> seven = b.leavesOf(7, 3);
    NodeH<int> j = checkedConcat(seven, seven);
    EXPECT_EQ(j->level(), 1);
    EXPECT_EQ(asBranch(j.get())->childCount(), 14);
    NodeH<int> eight = b.leavesOf(8, 3);
    NodeH<int> k = checkedConcat(eight, eight);
    EXPECT_EQ(k->level(), 2);
    EXPECT_EQ(asBranch(k.get())->child(0), eight.get());
    EXPECT_EQ(asBranch(k.get())->child(1), eight.get());
    EXPECT_EQ(_eRefCount(eight.get()), 3);
}

// A left branch without children (what branch concatenation hands on when the
// only child grew) takes the right branch's children.
TEST_F(Concat, JoinEmptyLeftBranch) {
    IntB b;
    NodeH<int> l = b.leaves({5});
    NodeH<int> r = b.leaves({3, 4});
    NodeH<int> empty(static_cast<Branch*>(l->clone()));
    static_cast<Branch*>(empty.get())->children.removeRange(0, 1);
    static_cast<Branch*>(empty.get())->total = 0;
    NodeH<int> j = Branch::joinSameLevel(static_cast<Branch*>(empty.get()), static_cast<Branch*>(r.get()));
    EXPECT_TRUE(qztest::checkTree(j));
    EXPECT_EQ(qztest::shapeOf(j), "(3 4)");
    EXPECT_EQ(asBranch(empty.get())->childCount(), 0);
}

// ---- a lower tree in front of a higher one -----------------------------------

struct PrependCase {
    int lower;                  // elements of the lower leaf
    std::vector<int> leaves;    // of the level-1 higher branch
    std::string shape;
};

// "n n n ..." k times.
std::string rep(int k, const char* n) {
    std::string s;
    for (int i = 0; i < k; ++i) s += (i ? " " : "") + std::string(n);
    return s;
}

TEST_F(Concat, PrependLeafBeforeLeaves) {
    const PrependCase cases[] = {
        {10, {30, 32}, "(32 8 32)"},
        {10, {20, 32}, "(30 32)"},
        {12, {20, 5}, "(32 5)"},
        {12, {21, 5}, "(32 1 5)"},
        {20, {20}, "(32 8)"},
        {20, std::vector<int>(14, 20), "(32 8 " + rep(13, "20") + ")"},
        {20, std::vector<int>(15, 20), "((32 8) (" + rep(14, "20") + "))"},
        {20, std::vector<int>(16, 20), "((32 8) (" + rep(15, "20") + "))"},
    };
    for (const PrependCase& c : cases) {
        SCOPED_TRACE(c.shape);
        IntB b;
        NodeH<int> lower = b.leaf(c.lower);
        std::vector<NodeH<int>> kids;
        for (int n : c.leaves) kids.push_back(b.leaf(n));
        NodeH<int> higher = b.branch(kids);
        NodeH<int> j = checkedConcat(lower, higher);
        EXPECT_EQ(qztest::shapeOf(j), c.shape);
        NodeH<int> d = Branch::prependLower(static_cast<Branch*>(higher.get()), lower.get());
        EXPECT_EQ(qztest::shapeOf(d), c.shape);
    }
}

// A leaf in front of a level-3 tree whose first leaf has room: the first
// branch of each level and the first leaf are new, every other node is the
// higher tree's own.
TEST_F(Concat, PrependLeafBeforeLevel3CopiesOnlyTheLeftEdge) {
    IntB b;
    NodeH<int> lower = b.leaf(5);
    std::vector<NodeH<int>> mids;
    for (int m = 0; m < 3; ++m) {
        std::vector<NodeH<int>> ones;
        for (int k = 0; k < 3; ++k) ones.push_back(b.leavesOf(4, 10));
        mids.push_back(b.branch(ones));
    }
    NodeH<int> higher = b.branch(mids);
    ASSERT_EQ(higher->level(), 3);
    NodeH<int> j = checkedConcat(lower, higher);
    EXPECT_EQ(j->level(), 3);
    const auto before = nodesOf(higher.get());
    const auto after = nodesOf(j.get());
    std::vector<const void*> fresh;
    for (const void* n : after)
        if (!before.count(n)) fresh.push_back(n);
    EXPECT_EQ(fresh.size(), 4u);  // three branches and the joined leaf
    EXPECT_EQ(after.size(), before.size());
    const Node<int>* firstLeaf = asBranch(asBranch(asBranch(j.get())->child(0))->child(0))->child(0);
    EXPECT_EQ(firstLeaf->count(), 15);
}

// Growth at the bottom is absorbed one level up when that branch has room,
// and travels to the top when every branch on the edge is full.
TEST_F(Concat, PrependGrowthTravelsUp) {
    {
        IntB b;
        NodeH<int> lower = b.leaf(30);
        NodeH<int> higher = b.branch({b.leavesOf(3, 30), b.leavesOf(3, 30)});
        NodeH<int> j = checkedConcat(lower, higher);
        EXPECT_EQ(qztest::shapeOf(j), "((32 28 30 30) (30 30 30))");
    }
    {
        IntB b;
        NodeH<int> lower = b.leaf(30);
        std::vector<NodeH<int>> full;
        for (int k = 0; k < 16; ++k) full.push_back(b.leavesOf(16, 30));
        NodeH<int> higher = b.branch(full);
        NodeH<int> j = checkedConcat(lower, higher);
        EXPECT_EQ(j->level(), 3);
        EXPECT_EQ(asBranch(j.get())->childCount(), 2);
    }
}

TEST_F(Concat, PrependBranchBeforeHigherBranch) {
    IntB b;
    NodeH<int> lower = b.leaves({5, 6});
    NodeH<int> higher = b.branch({b.leaves({7, 8, 9}), b.leaves({10})});
    NodeH<int> j = checkedConcat(lower, higher);
    EXPECT_EQ(qztest::shapeOf(j), "((5 6 7 8 9) (10))");
    // The lower branch's leaves are the very nodes of the result.
    const auto* first = asBranch(asBranch(j.get())->child(0));
    EXPECT_EQ(first->child(0), asBranch(lower.get())->child(0));
    EXPECT_EQ(first->child(1), asBranch(lower.get())->child(1));
}

// ---- a branch with a lower tree after it ------------------------------------

TEST_F(Concat, BranchWithLowerLeaf) {
    struct Case {
        std::vector<int> leaves;
        int right;
        std::string shape;
    };
    const Case cases[] = {
        {{32, 32, 20}, 12, "(32 32 32)"},
        {{32, 32, 20}, 13, "(32 32 32 1)"},
        {{20}, 20, "(32 8)"},
        {{5}, 3, "(8)"},
        {std::vector<int>(15, 32), 1, "((" + rep(14, "32") + ") (32 1))"},
        {std::vector<int>(14, 32), 1, "(" + rep(14, "32") + " 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        IntB b;
        std::vector<NodeH<int>> kids;
        for (int n : c.leaves) kids.push_back(b.leaf(n));
        NodeH<int> left = b.branch(kids);
        NodeH<int> right = b.leaf(c.right);
        NodeH<int> j = checkedConcat(left, right);
        EXPECT_EQ(qztest::shapeOf(j), c.shape);
    }
}

// A level-2 branch of k children whose last holds 15 full leaves, with one
// more element: the last child splits and joins, and so does the top.
TEST_F(Concat, BranchGrowthTravelsUp) {
    for (int k : {1, 2, 14, 15, 16}) {
        SCOPED_TRACE(k);
        IntB b;
        std::vector<NodeH<int>> kids;
        for (int i = 0; i + 1 < k; ++i) kids.push_back(b.leavesOf(2, 32));
        kids.push_back(b.leavesOf(15, 32));
        NodeH<int> left = b.branch(kids);
        NodeH<int> right = b.leaf(1);
        NodeH<int> j = checkedConcat(left, right);
        if (k <= 14) {
            EXPECT_EQ(j->level(), 2);
            EXPECT_EQ(asBranch(j.get())->childCount(), k + 1);
        } else {
            EXPECT_EQ(j->level(), 3);
            EXPECT_EQ(asBranch(j.get())->childCount(), 2);
        }
    }
}

// A lower tree two levels down passes through the last child of every level;
// only the right edge is copied.
TEST_F(Concat, DeepBranchWithLeafCopiesOnlyTheRightEdge) {
    IntB b;
    NodeH<int> left = b.branch({b.branch({b.leavesOf(3, 10), b.leavesOf(3, 10)}),
                                b.branch({b.leavesOf(3, 10), b.leavesOf(2, 10)})});
    NodeH<int> right = b.leaf(4);
    NodeH<int> j = checkedConcat(left, right);
    EXPECT_EQ(left->level(), 3);
    const auto before = nodesOf(left.get());
    const auto after = nodesOf(j.get());
    int fresh = 0;
    for (const void* n : after) fresh += before.count(n) ? 0 : 1;
    EXPECT_EQ(fresh, 4);
    EXPECT_EQ(after.size(), before.size());

    NodeH<int> lowerBranch = b.leaves({3, 3});
    NodeH<int> k = checkedConcat(left, lowerBranch);
    EXPECT_EQ(k->level(), 3);
}

TEST_F(Concat, DispatchByLevel) {
    IntB b;
    NodeH<int> one = b.leaves({4, 5}), other = b.leaves({6});
    NodeH<int> two = b.branch({b.leaves({7}), b.leaves({8})});
    NodeH<int> same = checkedConcat(one, other);
    NodeH<int> viaJoin = Branch::joinSameLevel(static_cast<Branch*>(one.get()), static_cast<Branch*>(other.get()));
    EXPECT_EQ(qztest::shapeOf(same), qztest::shapeOf(viaJoin));
    NodeH<int> up = checkedConcat(one, two);
    NodeH<int> viaPrepend = Branch::prependLower(static_cast<Branch*>(two.get()), one.get());
    EXPECT_EQ(qztest::shapeOf(up), qztest::shapeOf(viaPrepend));
    EXPECT_EQ(qztest::shapeOf(up), "((4 5 7) (8))");
}

// A branch's own last child as the right operand: its elements come twice.
TEST_F(Concat, BranchWithItsOwnChild) {
    IntB b;
    NodeH<int> left = b.leaves({32, 10});
    NodeH<int> lastChild(asBranch(left.get())->child(1));
    NodeH<int> j = checkedConcat(left, lastChild);
    EXPECT_EQ(qztest::shapeOf(j), "(32 20)");
}

// ---- operands nobody holds, locked operands and locked elements --------------

// A node with reference count 0 or a locked node is still only read: the
// result is built from copies.
TEST_F(Concat, UnheldAndLockedOperandsAreNotChanged) {
    IntB b;
    NodeH<int> keepL = b.leaf(10), keepR = b.leaf(30);
    Leaf* unheld = static_cast<Leaf*>(keepL->clone());  // count 0
    {
        NodeH<int> j = unheld->concat(keepR.get());
        EXPECT_EQ(unheld->items.count, 10);
        EXPECT_EQ(_eRefCount(unheld), 0);
        EXPECT_EQ(qztest::shapeOf(j), "(32 8)");
        EXPECT_NE(asBranch(j.get())->child(0), unheld);
        NodeH<int> k = keepR->concat(unheld);
        EXPECT_EQ(qztest::shapeOf(k), "(32 8)");
    }
    delete unheld;

    NodeH<int> br = b.leaves({32, 31});
    Branch* unheldBranch = static_cast<Branch*>(br->clone());
    {
        NodeH<int> j = unheldBranch->concat(b.leaf(1).get());
        EXPECT_EQ(qztest::shapeOf(j), "(32 32)");
        EXPECT_EQ(asBranch(unheldBranch)->childCount(), 2);
        EXPECT_EQ(unheldBranch->child(1)->count(), 31);
    }
    delete unheldBranch;

    {
        _eLockGuard lockL(keepL.get());
        _eLockGuard lockB(br.get());
        NodeH<int> j = keepL->concat(keepR.get());
        EXPECT_EQ(flatten(j), joined(flatten(keepL), flatten(keepR)));
        NodeH<int> k = br->concat(keepL.get());
        EXPECT_EQ(qztest::shapeOf(k), "(32 32 9)");
        EXPECT_EQ(_eRefCount(keepL.get()), static_cast<std::int32_t>(0x80000001u));
    }
    EXPECT_EQ(_eRefCount(keepL.get()), 1);
    EXPECT_EQ(_eRefCount(br.get()), 1);
}

// An element whose object is being changed in place is copied as a clone.
TEST_F(Concat, LockedElementArrivesAsClone) {
    Builder<H> b;
    NodeH<H> l = b.leaf(3), r = b.leaf(2);
    Probe* p = static_cast<Probe*>(asLeaf(r.get())->items.items[0].ref);
    {
        _eLockGuard lock(p);
        NodeH<H> j = l->concat(r.get());
        const auto* slot = asLeaf(j.get())->items.items[3].ref;
        EXPECT_NE(slot, p);
        EXPECT_EQ(slot->count(), 1);
        EXPECT_EQ(static_cast<const Probe*>(slot)->value, p->value);
        EXPECT_EQ(asLeaf(j.get())->items.items[4].ref->count(), 2);
    }
    EXPECT_EQ(p->count(), 1);
}

// ---- damaged trees --------------------------------------------------------

// A leaf that reports a level below 0.
class BadLeaf : public Leaf {
public:
    std::int32_t level() const noexcept override { return -1; }
};

TEST_F(Concat, ImpossibleLevelsRaiseNoChoice) {
    IntB b;
    // A leaf with a right operand of negative level.
    NodeH<int> l = b.leaf(3);
    NodeH<int> bad(new BadLeaf());
    EXPECT_THROW(l->concat(bad.get()), _xNoChoice);

    // A level-2 branch with a leaf for a child: the child's join has level 0.
    NodeH<int> wrong = b.branch({b.leaves({4})});
    static_cast<Branch*>(wrong.get())->height = 2;
    static_cast<Branch*>(wrong.get())->children.removeRange(0, 1);
    static_cast<Branch*>(wrong.get())->children.append(b.leaf(4).get());
    const auto before = snapshot(wrong.get());
    EXPECT_THROW(wrong->concat(l.get()), _xNoChoice);
    EXPECT_TRUE(snapshot(wrong.get()) == before);

    // A level-3 branch whose first child is a level-1 branch: the join in
    // front of it comes back at level 1 or 2, neither 2 nor 3.
    NodeH<int> high = b.branch({b.leaves({4, 4})});
    static_cast<Branch*>(high.get())->height = 3;
    const auto beforeHigh = snapshot(high.get());
    EXPECT_THROW(l->concat(high.get()), _xNoChoice);
    EXPECT_THROW(Branch::prependLower(static_cast<Branch*>(high.get()), l.get()), _xNoChoice);
    EXPECT_TRUE(snapshot(high.get()) == beforeHigh);
    EXPECT_EQ(_eRefCount(l.get()), 1);
}

// Calls that no caller makes are still answered soundly: a "lower" tree that
// is not lower, and branches without children (holding no elements).
TEST_F(Concat, OutsideTheContract) {
    IntB b;
    NodeH<int> tall = b.branch({b.leaves({1}), b.leaves({2})});
    NodeH<int> low = b.leaves({3, 4});
    NodeH<int> j = Branch::prependLower(static_cast<Branch*>(low.get()), tall.get());
    EXPECT_TRUE(qztest::checkTree(j));
    EXPECT_EQ(flatten(j), joined(flatten(tall), flatten(low)));

    NodeH<int> empty(static_cast<Branch*>(low->clone()));
    static_cast<Branch*>(empty.get())->children.removeRange(0, 2);
    static_cast<Branch*>(empty.get())->total = 0;
    NodeH<int> leaf = b.leaf(5);
    NodeH<int> k = Branch::prependLower(static_cast<Branch*>(empty.get()), leaf.get());
    EXPECT_EQ(flatten(k), flatten(leaf));
    NodeH<int> m = empty->concat(leaf.get());
    EXPECT_EQ(flatten(m), flatten(leaf));
    EXPECT_EQ(qztest::shapeOf(low), "(3 4)");
}

// ---- the branch over two subtrees -----------------------------------------

TEST_F(Concat, BranchOverTwoSubtrees) {
    IntB b;
    NodeH<int> l = b.leaf(3), r = b.leaf(5);
    {
        NodeH<int> top(new Branch(l.get(), r.get()));
        const auto* t = asBranch(top.get());
        EXPECT_EQ(t->level(), 1);
        EXPECT_EQ(t->count(), 8);
        EXPECT_EQ(t->childCount(), 2);
        EXPECT_EQ(t->children.capacity, 4);
        EXPECT_EQ(t->child(0), l.get());
        EXPECT_EQ(t->child(1), r.get());
        EXPECT_EQ(_eRefCount(top.get()), 1);
        EXPECT_EQ(_eRefCount(l.get()), 2);
        EXPECT_TRUE(qztest::checkTree(top));

        // One level up, and the same node on both sides.
        NodeH<int> up(new Branch(top.get(), top.get()));
        EXPECT_EQ(up->level(), 2);
        EXPECT_EQ(up->count(), 16);
        EXPECT_EQ(_eRefCount(top.get()), 3);
    }
    EXPECT_EQ(_eRefCount(l.get()), 1);
    EXPECT_EQ(_eRefCount(r.get()), 1);

    // A locked subtree is held as a clone; level and total are its own.
    {
        _eLockGuard lock(r.get());
        NodeH<int> top(new Branch(l.get(), r.get()));
        EXPECT_NE(asBranch(top.get())->child(1), r.get());
        EXPECT_EQ(_eRefCount(asBranch(top.get())->child(1)), 1);
        EXPECT_EQ(top->count(), 8);
    }
    EXPECT_EQ(_eRefCount(r.get()), 1);
}

TEST_F(Concat, BranchOverTwoSubtreesFailsCleanly) {
    IntB b;
    NodeH<int> l = b.leaf(3), r = b.leaf(5);
    auto check = [&] {
        EXPECT_EQ(_eRefCount(l.get()), 1);
        EXPECT_EQ(_eRefCount(r.get()), 1);
    };
    qztest::AllocBalance start;
    // With r locked, its clone is a further allocation that can fail.
    const unsigned long failures = qztest::forEachAllocationFailure(
        [&] {
            _eLockGuard lock(r.get());
            NodeH<int> top(new Branch(l.get(), r.get()));
        },
        [&] {
            check();
            EXPECT_EQ(start.delta(), 0);
        });
    EXPECT_GE(failures, 2u);  // the node with its child block, the clone (with its block)
    check();
}

}  // namespace
