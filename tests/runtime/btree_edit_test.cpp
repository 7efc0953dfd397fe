// In-place and copying node operations on fixed trees: insertion, range
// removal, truncation, dropping a prefix, normalisation, search, equality,
// element references, swapping and the copying append.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include "btree_edit_fixture.hpp"

using namespace qztest;

namespace {

// Returns the keys in the half-open range [from, to), so iota(3, 20) ends at 19 and equal bounds
// give an empty vector. Adjacent ranges therefore join without a gap or a repeat: iota(0, 5) and
// iota(5, 32) together are iota(0, 32).
std::vector<int> iota(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(i);
    return v;
}

// Takes the first vector by value and returns it with the second appended. The caller's vector
// stays as it was, so calls can be nested to spell out an expected key sequence from left to
// right.
std::vector<int> cat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// ---- the 69-element fixture: leaves of 32, 32 and 5 ------------------------

struct CutCase {
    // The test body compares this text with "remove" and "truncate"; any other value runs the
    // prefix drop.
    const char* op;  // "remove", "truncate", "drop"
    // Its meaning depends on the operation: the start index for a removal, the number of elements
    // kept for a truncation, the number of leading elements lost for a drop.
    int a;
    int b;  // n for remove
    // Expected text from shapeOf: a number is the element count of a leaf and a pair of
    // parentheses is a branch. "()" is a branch left without children, since the node operations
    // do not replace an emptied branch by a leaf.
    const char* shape;
};

class Fixture69 : public ::testing::TestWithParam<CutCase> {};

// Applies one edit to the tree and the same edit to a plain vector of keys, then compares order,
// shape and reference counts. The second tree over the same leaves shows whether the edit wrote
// into a node it did not own.
TEST_P(Fixture69, KeepsOrderTotalsAndSharedNodes) {
    const CutCase c = GetParam();
    qztest::LiveObjectCheck live;
    Root<Obj> root = makeLevel1<Obj>({32, 32, 5});
    // Another tree shares every leaf: touched leaves must be cloned for this
    // tree only, untouched ones stay shared.
    Root<Obj> other = makeBranchOver<Obj>({asBranch(root.get())->child(0), asBranch(root.get())->child(1),
                                           asBranch(root.get())->child(2)});
    // Taken before the edit, because it serves twice: as the start of the expected result and as
    // the content the other tree must still have at the end.
    const std::vector<int> before = keysOf(root);
    std::vector<int> want = before;
    const std::string op = c.op;
    if (op == "remove") {
        // The range is given as start and length and may span leaves. Removing 20 elements from
        // index 20 takes 12 from the end of leaf 0 and 8 from the front of leaf 1, which leaves
        // "(20 24 5)".
        root->removeRange(c.a, c.b);
        want.erase(want.begin() + c.a, want.begin() + c.a + c.b);
    } else if (op == "truncate") {
        // The argument is the number of elements kept. Keeping 40 leaves the first leaf whole and
        // 8 elements of the second, and the third leaf goes.
        root->truncate(c.a);
        want.resize(c.a);
    } else {
        // The argument is the number of elements dropped. Dropping 40 releases the first leaf of
        // 32 and cuts 8 from the front of the second, giving "(24 5)".
        root->dropFirst(c.a);
        want.erase(want.begin(), want.begin() + c.a);
    }
    EXPECT_TRUE(qztest::checkTree(root));
    EXPECT_EQ(qztest::shapeOf(root), c.shape);
    EXPECT_EQ(keysOf(root), want);
    // An in-place edit must neither gain nor lose a reference to the node it is called on; the
    // handle in this test remains the sole owner.
    EXPECT_EQ(_eRefCount(root.get()), 1);
    // The other tree still sees all 69 elements.
    EXPECT_TRUE(qztest::checkTree(other));
    EXPECT_EQ(keysOf(other), before);
    // Every leaf of the other tree is held by it, plus by this tree when untouched.
    for (int k = 0; k < 3; ++k) {
        // The other tree still has the original leaf pointers, so finding the same address among
        // the edited tree's children tells which leaves were left alone.
        _eBaseNode<Obj>* leaf = asBranch(other.get())->child(k);
        bool stillShared = false;
        for (int j = 0; j < asBranch(root.get())->children.count; ++j)
            stillShared |= asBranch(root.get())->child(j) == leaf;
        // Removing 5 elements from index 10 touches leaf 0 alone: the edited tree owns a clone of
        // it, so the original drops to one reference, while leaves 1 and 2 stay at two. A leaf
        // removed entirely also drops to one.
        EXPECT_EQ(_eRefCount(leaf), stillShared ? 2 : 1) << "leaf " << k;
    }
}

// The cases cover cuts inside a leaf, exactly on a leaf boundary and across leaves, as well as
// empty and complete ranges. Removing 55 from index 10 keeps 10 elements of leaf 0, releases leaf
// 1 and takes one element from leaf 2, hence "(10 4)". Leaves that become empty disappear from the
// branch.
INSTANTIATE_TEST_SUITE_P(
    Table, Fixture69,
    ::testing::Values(CutCase{"remove", 10, 5, "(27 32 5)"}, CutCase{"remove", 31, 1, "(31 32 5)"},
                      CutCase{"remove", 32, 32, "(32 5)"}, CutCase{"remove", 20, 20, "(20 24 5)"},
                      CutCase{"remove", 0, 40, "(24 5)"}, CutCase{"remove", 10, 55, "(10 4)"},
                      CutCase{"remove", 30, 39, "(30)"}, CutCase{"remove", 0, 69, "()"},
                      CutCase{"remove", 40, 0, "(32 32 5)"}, CutCase{"remove", 64, 5, "(32 32)"},
                      CutCase{"remove", 68, 1, "(32 32 4)"}, CutCase{"truncate", 69, 0, "(32 32 5)"},
                      CutCase{"truncate", 0, 0, "()"}, CutCase{"truncate", 32, 0, "(32)"},
                      CutCase{"truncate", 40, 0, "(32 8)"}, CutCase{"truncate", 1, 0, "(1)"},
                      CutCase{"drop", 0, 0, "(32 32 5)"}, CutCase{"drop", 32, 0, "(32 5)"},
                      CutCase{"drop", 40, 0, "(24 5)"}, CutCase{"drop", 69, 0, "()"},
                      CutCase{"drop", 68, 0, "(1)"}),
    [](const ::testing::TestParamInfo<CutCase>& i) {
        // GoogleTest needs test names that are unique within the suite and made of letters, digits
        // and underscores. Operation and both numbers together are distinct for all the cases in
        // the table.
        return std::string(i.param.op) + "_" + std::to_string(i.param.a) + "_" + std::to_string(i.param.b);
    });

// The vector and the leaf hold one reference each to an object, so the count shows directly
// whether the leaf has given up its share.
TEST(RangeRemoval, CountedElementsReleasedAndSlotsZeroed) {
    qztest::LiveObjectCheck live;
    std::vector<Obj> v = values<Obj>(20);
    Root<Obj> leaf = _eLeafNode<Obj>::sharedEmpty();
    for (const Obj& o : v) appendAtRoot(leaf, o);
    // Read before the removal to show afterwards that the leaf keeps its array and does not shrink
    // it.
    const int capacity = asLeaf(leaf.get())->items.capacity;
    // Takes out indexes 3 to 7. The elements behind them move down by five, which must carry their
    // references along without counting them again.
    leaf->removeRange(3, 5);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(_eRefCount(v[i].get()), i >= 3 && i < 8 ? 1 : 2) << i;
    EXPECT_EQ(asLeaf(leaf.get())->items.capacity, capacity);
    EXPECT_TRUE(qztest::checkTree(leaf));  // slots beyond the count read zero
    std::vector<Obj> want = v;
    want.erase(want.begin() + 3, want.begin() + 8);
    EXPECT_TRUE(holds(leaf, want));
}

TEST(RangeRemoval, LockedNodeKeepsItsCount) {
    Root<int> root = makeLevel1<int>({32, 32, 5});
    // The count is read after locking and compared as it stands, so the test does not depend on
    // how a lock is represented in it.
    root->lock();
    const std::int32_t locked = _eRefCount(root.get());
    // The three edits run on the same locked node. From 69 elements the removal leaves keys 0 to
    // 19 and 40 to 68, the truncation to 30 ends the sequence at key 49, and the drop takes keys 0
    // to 2.
    root->removeRange(20, 20);
    root->truncate(30);
    root->dropFirst(3);
    EXPECT_EQ(_eRefCount(root.get()), locked);
    root->unlock();
    EXPECT_EQ(keysOf(root), cat(iota(3, 20), iota(40, 50)));
    EXPECT_TRUE(qztest::checkTree(root));
}

TEST(RangeRemoval, LevelTwoEndsInsideDifferentSubtrees) {
    // Three level-1 branches of 4 full leaves each (128 elements apiece).
    Root<int> a = makeLevel1<int>({32, 32, 32, 32}, 0);
    Root<int> b = makeLevel1<int>({32, 32, 32, 32}, 128);
    Root<int> c = makeLevel1<int>({32, 32, 32, 32}, 256);
    Root<int> root = makeBranch<int>({a, b, c});
    // The local handles are let go so that the subtrees are held through the top branch alone.
    // Otherwise the count of 1 expected at the end of the test could not be reached.
    a = b = c = nullptr;
    Root<int> keep = root;  // shares everything
    // Gives root a top node of its own before the in-place edit. Without it the edit would change
    // the very node that keep refers to. The subtrees below are still shared and are cloned by the
    // edit where needed.
    root.makeUnique();
    // Removes indexes 100 to 299. The first subtree keeps 100 elements, that is three leaves of 32
    // and 4 more; the second goes whole; the third loses 44, a full leaf and 12 elements of the
    // next, leaving 20, 32 and 32.
    root->removeRange(100, 200);
    EXPECT_TRUE(qztest::checkTree(root));
    EXPECT_EQ(keysOf(root), cat(iota(0, 100), iota(300, 384)));
    EXPECT_EQ(qztest::shapeOf(root), "((32 32 32 4) (20 32 32))");
    EXPECT_EQ(keysOf(keep), iota(0, 384));
    EXPECT_EQ(_eRefCount(asBranch(keep.get())->child(1)), 1);  // released by root
}

// ---- truncation and dropping a prefix deeper down ---------------------------

TEST(Truncate, ThreeLevelsCutInsideSharedLeaf) {
    Root<int> a = makeLevel1<int>({32, 32}, 0);
    Root<int> b = makeLevel1<int>({32, 32}, 64);
    Root<int> root = makeBranch<int>({a, b});
    Root<int> keep = root;
    root.makeUnique();
    // Index 80 lies 16 elements into the second subtree. Its first leaf is cut to 16 and its
    // second leaf is dropped, while the first subtree of 64 elements is not entered.
    root->truncate(80);
    EXPECT_TRUE(qztest::checkTree(root));
    EXPECT_EQ(qztest::shapeOf(root), "((32 32) (16))");
    EXPECT_EQ(keysOf(keep), iota(0, 128));
    // The earlier sibling stays shared, the node on the path was cloned.
    EXPECT_EQ(asBranch(root.get())->child(0), asBranch(keep.get())->child(0));
    EXPECT_NE(asBranch(root.get())->child(1), asBranch(keep.get())->child(1));
}

TEST(DropFirst, LevelTwoLowersEachTotal) {
    Root<int> a = makeLevel1<int>({32, 32}, 0);
    Root<int> b = makeLevel1<int>({32, 32}, 64);
    Root<int> root = makeBranch<int>({a, b});
    a = nullptr;
    b = nullptr;
    // 70 is the first subtree of 64 elements plus 6 from the next leaf. The top branch stays
    // although it has a single child left: dropping a prefix does not lower the tree, which is the
    // work of normalisation.
    root->dropFirst(70);
    EXPECT_TRUE(qztest::checkTree(root));
    EXPECT_EQ(qztest::shapeOf(root), "((26 32))");
    EXPECT_EQ(keysOf(root), iota(70, 128));
}

// ---- leaf insertion ---------------------------------------------------------

struct FullLeafCase {
    // Position of the new element in a leaf of 32; 0 to 32 are valid, and 32 means the end.
    int index;
    std::vector<int> leaf;   // keys left in the leaf (x is 100)
    std::vector<int> split;  // keys held by the split-off leaf
    // Expected size of the new leaf's array, not its element count: a lone element gets 4 slots
    // and a half of 16 elements gets 16.
    int splitCapacity;
};

class FullLeafInsert : public ::testing::TestWithParam<FullLeafCase> {};

// A leaf of 32 has no room, so the insertion keeps the front part in place and hands the rest back
// through the split handle. The caller has to place that new leaf directly after the old one.
TEST_P(FullLeafInsert, HandsOneElementBack) {
    const FullLeafCase c = GetParam();
    qztest::LiveObjectCheck live;
    Root<Keyed> leaf = makeLeaf<Keyed>(32);
    const Keyed x = sample<Keyed>(100);
    Root<Keyed> split = makeLeaf<Keyed>(1, 500);  // released by the call
    // The handle is passed in already holding a leaf, which shows that the call replaces its
    // content and does not expect it to be empty.
    leaf->insertInPlace(c.index, x, split);
    EXPECT_EQ(keysOf(leaf), c.leaf);
    // An assertion that stops the test here, because the next checks look inside the split-off
    // leaf.
    ASSERT_TRUE(split);
    EXPECT_EQ(keysOf(split), c.split);
    EXPECT_EQ(_eRefCount(split.get()), 1);
    EXPECT_EQ(asLeaf(split.get())->items.capacity, c.splitCapacity);
    EXPECT_EQ(_eRefCount(leaf.get()), 1);
    EXPECT_EQ(_eRefCount(x.item.get()), 2);  // x and its one copy in the tree
    EXPECT_TRUE(qztest::checkTree(leaf));
}

// Indexes 16 and 17 mark the border. At 16 the new element is the 17th of 33 and is the last to
// stay; at 17 it becomes the first element of the split-off leaf. In both cases 17 elements stay
// and 16 move.
INSTANTIATE_TEST_SUITE_P(Table, FullLeafInsert,
                         // Inside, the 33 elements are shared 17 / 16; at the end x
                         // goes alone, as appending does.
                         ::testing::Values(FullLeafCase{0, cat({100}, iota(0, 16)), iota(16, 32), 16},
                                           FullLeafCase{5, cat(cat(iota(0, 5), {100}), iota(5, 16)),
                                                        iota(16, 32), 16},
                                           FullLeafCase{16, cat(iota(0, 16), {100}), iota(16, 32), 16},
                                           FullLeafCase{17, iota(0, 17), cat({100}, iota(17, 32)), 16},
                                           FullLeafCase{31, iota(0, 17), cat(cat(iota(17, 31), {100}), {31}), 16},
                                           FullLeafCase{32, iota(0, 32), {100}, 4}),
                         [](const ::testing::TestParamInfo<FullLeafCase>& i) {
                             return "at" + std::to_string(i.param.index);
                         });

TEST(LeafInsert, ImpossibleStatesRaiseBeforeAnyChange) {
    Root<int> leaf = makeLeaf<int>(32);
    Root<int> split = makeLeaf<int>(1, 7);
    _eBaseNode<int>* held = split.get();
    // A leaf of 32 accepts indexes 0 to 32, so 33 is refused. The check comes before the split
    // handle is cleared, which is why the old leaf is still in it afterwards.
    EXPECT_THROW(leaf->insertInPlace(33, 5, split), _xNoChoice);
    EXPECT_EQ(split.get(), held);
    EXPECT_EQ(keysOf(leaf), iota(0, 32));
    EXPECT_EQ(_eRefCount(leaf.get()), 1);  // unlocked as the exception left

    asLeaf(leaf.get())->items.append(99);  // 33 elements: never in a sound tree
    // Index 0 would be valid here, so it is the element count above 32 that makes the call raise.
    EXPECT_THROW(leaf->insertInPlace(0, 5, split), _xNoChoice);
    EXPECT_EQ(asLeaf(leaf.get())->items.count, 33);
    EXPECT_EQ(_eRefCount(leaf.get()), 1);
}

TEST(LeafInsert, RoomLeftGrowsAndClearsSplit) {
    Root<unsigned char> leaf = makeLeaf<unsigned char>(16);
    Root<unsigned char> split = makeLeaf<unsigned char>(1);
    // An append to 16 elements needs a 17th slot, and the capacity afterwards is 32. Nothing is
    // split off, so the handle must come back null even though it held a leaf on entry.
    leaf->insertInPlace(16, 200, split);
    EXPECT_FALSE(split);
    EXPECT_EQ(asLeaf(leaf.get())->items.capacity, 32);
    Root<unsigned char> full = makeLeaf<unsigned char>(32);
    // Now the leaf is full and the split leaf has 16 slots for its 16 elements, the same as for
    // the larger element kinds.
    full->insertInPlace(3, 7, split);
    ASSERT_TRUE(split);
    EXPECT_EQ(asLeaf(split.get())->items.capacity, 16);
}

TEST(LeafInsert, AtRootFullLeafBecomesTwoLeaves) {
    Root<int> root = makeLeaf<int>(32);
    // At the root there is no parent to take the split-off leaf, so the helper puts a branch over
    // both. Index 10 is inside the leaf, hence 17 and 16 elements.
    insertAtRoot(root, 10, 100);
    EXPECT_EQ(qztest::shapeOf(root), "(17 16)");
    EXPECT_EQ(root->count(), 33);
    EXPECT_TRUE(qztest::checkTree(root));
}

// ---- branch insertion -------------------------------------------------------

TEST(BranchInsert, BoundaryGoesToEndOfEarlierChildUnlessOnlyItIsFull) {
    // 121 elements with keys 0 to 120. The edits below build on one another, so each index counts
    // the elements inserted before it.
    Root<int> root = makeLevel1<int>({20, 32, 5, 32, 32});
    Root<int> split;
    // Index 20 is both the end of child 0 and the front of child 1. The earlier child has room and
    // takes the element.
    root->insertInPlace(20, 100, split);  // end of child 0
    EXPECT_EQ(qztest::shapeOf(root), "(21 32 5 32 32)");
    // Children 0 and 1 now hold 21 and 32, so 53 is the border between child 1 and child 2.
    // Appending to the full child 1 would cost a new leaf, while child 2 has room at its front.
    root->insertInPlace(53, 101, split);  // child 1 is full: front of child 2
    EXPECT_FALSE(split);
    EXPECT_EQ(qztest::shapeOf(root), "(21 32 6 32 32)");
    root->insertInPlace(0, 102, split);
    EXPECT_EQ(qztest::shapeOf(root), "(22 32 6 32 32)");
    // 22 + 32 + 6 + 32 is 92, the border between two full leaves. The element is appended to child
    // 3, whose split-off leaf holds it alone and becomes a new child.
    root->insertInPlace(92, 104, split);  // both full: x alone after child 3
    EXPECT_EQ(qztest::shapeOf(root), "(22 32 6 32 1 32)");
    // The tree now has 125 elements, so this is the position after the last one. The last leaf is
    // full, and the element starts another leaf.
    root->insertInPlace(125, 103, split);  // index == total appends
    EXPECT_EQ(qztest::shapeOf(root), "(22 32 6 32 1 32 1)");
    // The expected order is written as runs of the original keys between the inserted ones: 102 in
    // front, 100 after key 19, 101 after key 51, 104 after key 88 and 103 at the end.
    std::vector<int> want = cat(cat(cat({102}, iota(0, 20)), {100}), iota(20, 52));
    want = cat(cat(cat(cat(cat(want, {101}), iota(52, 89)), {104}), iota(89, 121)), {103});
    EXPECT_EQ(keysOf(root), want);
    EXPECT_TRUE(qztest::checkTree(root));
}

TEST(BranchInsert, MiddleOfFullLeafAddsChildAfterIt) {
    Root<int> root = makeLevel1<int>({32, 10});
    Root<int> split;
    // The full child keeps 17 of its 33 elements and the other 16 become a child right behind it.
    // The branch has room for that child, so nothing is handed further up.
    root->insertInPlace(5, 100, split);
    EXPECT_EQ(qztest::shapeOf(root), "(17 16 10)");
    EXPECT_EQ(root->count(), 43);
    EXPECT_EQ(keysOf(root), cat(cat(cat(iota(0, 5), {100}), iota(5, 32)), iota(32, 42)));
}

TEST(BranchInsert, EmptyBranchAcceptsIndexZero) {
    Root<int> root = makeLevel1<int>({3, 3});
    // Removing everything in place leaves a level-1 branch without children. An insertion then
    // finds no child to descend into and has to create a leaf.
    root->removeRange(0, 6);
    EXPECT_EQ(qztest::shapeOf(root), "()");
    Root<int> split;
    root->insertInPlace(0, 9, split);
    EXPECT_EQ(qztest::shapeOf(root), "(1)");
    EXPECT_TRUE(qztest::checkTree(root));
}

struct FullBranchCase {
    int index;          // into 16 full leaves (512 elements)
    const char* shape;  // of the branch afterwards
    const char* split;  // of the node handed back
    // Elements left in the branch itself. The split-off branch holds the remainder of the 513:
    // with 288 here it has 225.
    int total;
};

class FullBranchInsert : public ::testing::TestWithParam<FullBranchCase> {};

// Runs an insertion into a branch that can take no further child. The leaf on the path splits,
// which makes 17 children, and the branch hands a part of them back as a second branch of the same
// level.
TEST_P(FullBranchInsert, HandsOneChildBack) {
    const FullBranchCase c = GetParam();
    Root<int> root = makeLevel1<int>(std::vector<int>(16, 32));
    Root<int> keep = root;  // every leaf is shared
    // Separates the top branch from the one in keep. The leaves remain shared, so a leaf that
    // splits has to be cloned first or keep would lose elements.
    root.makeUnique();
    Root<int> split;
    root->insertInPlace(c.index, 1000, split);
    ASSERT_TRUE(split);
    EXPECT_EQ(qztest::shapeOf(root), c.shape);
    EXPECT_EQ(qztest::shapeOf(split), c.split);
    EXPECT_EQ(root->count(), c.total);
    // The new branch must have the level of the old one, as the two become siblings under a new
    // top.
    EXPECT_EQ(split->level(), 1);
    EXPECT_EQ(_eRefCount(split.get()), 1);
    EXPECT_TRUE(qztest::checkTree(root));
    EXPECT_TRUE(qztest::checkTree(split));
    std::vector<int> want = iota(0, 512);
    want.insert(want.begin() + c.index, 1000);
    // The elements of the split-off branch all come after those of the old one, so joining the two
    // key lists must give the vector with the new key at the requested index.
    EXPECT_EQ(cat(keysOf(root), keysOf(split)), want);
    EXPECT_EQ(keysOf(keep), iota(0, 512));
    // At the root the caller puts a new level on top.
    growRoot(root, split);
    EXPECT_EQ(root->level(), 2);
    EXPECT_TRUE(qztest::checkTree(root));
}

// Eight full leaves, 256 elements: the split-off half whenever the leaf that splits lies in the
// part that stays.
const char* const kEight = "(32 32 32 32 32 32 32 32)";

// In these cases 9 children stay and 8 move. At index 490 the last leaf splits and is behind the
// cut, so children 9 to 14 move together with the halves of 17 and 16. At 128 the one-element leaf
// becomes the fifth child, and the original children 8 to 15 move.
INSTANTIATE_TEST_SUITE_P(
    Table, FullBranchInsert,
    ::testing::Values(
        // Child 3 splits 17 / 16; the 17 children are shared 9 / 8.
        FullBranchCase{100, "(32 32 32 17 16 32 32 32 32)", kEight, 257},
        // Child 15 splits in the middle: both halves go to the new branch.
        FullBranchCase{490, "(32 32 32 32 32 32 32 32 32)", "(32 32 32 32 32 32 17 16)", 288},
        // Boundary after child 3, both neighbours full: appended to child 3.
        FullBranchCase{128, "(32 32 32 32 1 32 32 32 32)", kEight, 257},
        // Index 0: front of child 0.
        FullBranchCase{0, "(17 16 32 32 32 32 32 32 32)", kEight, 257}),
    [](const ::testing::TestParamInfo<FullBranchCase>& i) { return "at" + std::to_string(i.param.index); });

TEST(BranchInsert, AppendAtIndexTotalOfFullTree) {
    Root<int> root = makeLevel1<int>(std::vector<int>(16, 32));
    Root<int> split;
    // An append behaves differently from an insertion inside. The old branch keeps all 16 full
    // leaves and the new one starts with a single leaf, so a tree filled from the end has full
    // nodes and not half-empty ones.
    root->insertInPlace(512, 7, split);
    ASSERT_TRUE(split);
    EXPECT_EQ(qztest::shapeOf(root), "(32 32 32 32 32 32 32 32 32 32 32 32 32 32 32 32)");
    EXPECT_EQ(qztest::shapeOf(split), "(1)");
}

TEST(BranchInsert, SplitHandleHeldOnEntryIsReleased) {
    qztest::LiveObjectCheck live;
    Root<Obj> root = makeLevel1<Obj>({32, 4});
    Root<Obj> old = makeLeaf<Obj>(2, 900);
    Root<Obj> split = old;
    // Leaves split as the last owner of the old leaf, so the insertion must release it and not
    // merely overwrite the pointer.
    old = nullptr;
    root->insertInPlace(1, sample<Obj>(100), split);
    // The full leaf did split, but its second part became a third child of this branch. The handle
    // is null because it reports a split of the branch itself, not of a node below it.
    EXPECT_FALSE(split);
    EXPECT_EQ(root->count(), 37);
}

TEST(BranchInsert, LockedBranchKeepsItsCount) {
    Root<int> root = makeLevel1<int>(std::vector<int>(16, 32));
    root->lock();
    const std::int32_t locked = _eRefCount(root.get());
    Root<int> split;
    // The same position as the first case of the table above: both a leaf and the locked branch
    // split, and the count of the locked branch must come through unchanged.
    root->insertInPlace(100, 1, split);
    EXPECT_EQ(_eRefCount(root.get()), locked);
    root->unlock();
    EXPECT_TRUE(qztest::checkTree(root));
}

// ---- normalisation ---------------------------------------------------------

TEST(Normalize, SingleChildChainsCollapse) {
    Root<int> two = makeLevel1<int>({3, 4});
    Root<int> chain = makeBranch<int>({makeBranch<int>({two})});
    // Normalisation follows single children downwards until it meets a node with another number of
    // children, here the branch with two leaves. It returns that node itself, not a copy.
    Root<int> r = chain->normalize();
    EXPECT_EQ(r.get(), two.get());
    EXPECT_EQ(_eRefCount(two.get()), 3);  // two, its parent, r

    Root<int> leaf = makeLeaf<int>(5);
    Root<int> overLeaf = makeBranch<int>({leaf});
    leaf = nullptr;
    _eBaseNode<int>* l = asBranch(overLeaf.get())->child(0);
    // The assignment releases the branch, which was the leaf's sole owner. The returned handle
    // must already have its own reference to the leaf by then, or the leaf would go away with its
    // parent.
    overLeaf = overLeaf->normalize();  // the branch goes, the leaf stays
    EXPECT_EQ(overLeaf.get(), l);
    EXPECT_EQ(_eRefCount(l), 1);

    // The number of children decides, not the number of elements: with three children the branch
    // stays as it is, although one of its leaves is empty.
    Root<int> three = makeLevel1<int>({1, 0, 2});
    EXPECT_EQ(three->normalize().get(), three.get());
}

TEST(Normalize, EmptyBranchesGiveTheSharedEmptyLeaf) {
    Root<Obj> empty = _eLeafNode<Obj>::sharedEmpty();
    const std::int32_t before = _eRefCount(empty.get());
    Root<Obj> inner = makeLevel1<Obj>({2});
    inner->removeRange(0, 2);
    // A branch whose one child is itself childless. Normalising has to pass through the single
    // child and then recognise that nothing is left beneath it.
    Root<Obj> outer = makeBranch<Obj>({inner});
    Root<Obj> r1 = outer->normalize();
    Root<Obj> r2 = inner->normalize();
    EXPECT_EQ(r1.get(), empty.get());
    EXPECT_EQ(r2.get(), empty.get());
    // The count read at the start already includes the local handle, so the increase of two is
    // exactly the two results.
    EXPECT_EQ(_eRefCount(empty.get()), before + 2);
    // An empty leaf that is not the shared one stays itself.
    Root<Obj> own = makeLeaf<Obj>(1);
    own->dropFirst(1);
    EXPECT_EQ(own->normalize().get(), own.get());
}

TEST(Normalize, LockedNodeYieldsClone) {
    Root<int> leaf = makeLeaf<int>(3);
    leaf->lock();
    const std::int32_t locked = _eRefCount(leaf.get());
    // For a node that is locked the result is a separate node with a reference of its own, so the
    // caller never gets a handle to the locked one and its count stays untouched.
    Root<int> r = leaf->normalize();
    EXPECT_NE(r.get(), leaf.get());
    EXPECT_EQ(_eRefCount(r.get()), 1);
    EXPECT_EQ(_eRefCount(leaf.get()), locked);
    leaf->unlock();
    EXPECT_EQ(keysOf(r), iota(0, 3));
}

// ---- search ----------------------------------------------------------------

TEST(Find, AcrossChildren) {
    // Children of 32, 20 and 30; value 1000 at indexes 57, 60 and 90.
    Root<int> root = makeLevel1<int>({32, 20, 30, 10});
    *root->elementRef(57) = 1000;
    *root->elementRef(60) = 1000;
    *root->elementRef(90) = 1000;
    // The range is half open. The expected result is the index of the first match, or the end of
    // the range when there is none.
    struct Case {
        int from, to, want;
    };
    // The range 57 to 92 finds 57 itself, since the start is included. The range 61 to 90 leaves
    // out index 90, so its result of 90 means not found, whereas the same result for 61 to 92 is a
    // real match. Empty ranges return their end, also in the middle of a child.
    const Case cases[] = {{0, 92, 57},  {57, 92, 57}, {58, 92, 60}, {61, 92, 90}, {61, 90, 90},
                          {0, 57, 57},  {32, 32, 32}, {40, 40, 40}, {92, 92, 92}, {52, 58, 57},
                          {91, 92, 92}, {0, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(root->find(c.from, c.to, 1000), c.want) << c.from << ".." << c.to;
    EXPECT_EQ(root->find(0, 92, 5), 5);
}

TEST(Find, HandleElementsByHandleRule) {
    Root<Obj> leaf = _eLeafNode<Obj>::sharedEmpty();
    appendAtRoot(leaf, Obj(new Probe(1)));
    appendAtRoot(leaf, Obj());
    appendAtRoot(leaf, Obj(new Probe(2)));
    // A null handle is a value to search for like others and matches a null element.
    EXPECT_EQ(leaf->find(0, 3, Obj()), 1);
    EXPECT_EQ(leaf->find(0, 3, Obj(new Probe(2))), 2);  // another object, equal value
    // The matching element is at index 2, just outside the range; the result 2 is the end of the
    // range and means not found.
    EXPECT_EQ(leaf->find(0, 2, Obj(new Probe(2))), 2);
    EXPECT_EQ(leaf->find(2, 3, Obj()), 3);
}

// ---- equality ----------------------------------------------------------------

TEST(Equality, StructuralByClassShapeAndElements) {
    Root<int> a = makeLevel1<int>({32, 1});
    Root<int> b = makeLevel1<int>({31, 2});
    Root<int> c = makeLevel1<int>({32, 1});
    Root<int> leaf33 = makeLeaf<int>(32);
    EXPECT_TRUE(a->equals(a.get()));
    EXPECT_FALSE(a->equals(nullptr));
    EXPECT_FALSE(a->equals(b.get()));  // same elements, other shape
    EXPECT_TRUE(a->equals(c.get()));
    // A leaf and a branch are unequal whichever of the two is asked, so the comparison has to look
    // at the kind of node before it reads elements or children.
    EXPECT_FALSE(leaf33->equals(asBranch(a.get())));
    EXPECT_FALSE(a->equals(leaf33.get()));
    // Different levels.
    Root<int> high = makeBranch<int>({makeLevel1<int>({32, 1})});
    EXPECT_FALSE(high->equals(a.get()));
    // Leaves differing only in the last element.
    Root<int> l1 = makeLeaf<int>(32);
    Root<int> l2 = makeLeaf<int>(32);
    EXPECT_TRUE(l1->equals(l2.get()));
    *l2->elementRef(31) = -1;
    EXPECT_FALSE(l1->equals(l2.get()));
    // Empty leaves and childless branches.
    Root<int> e1 = makeLeaf<int>(0);
    EXPECT_TRUE(e1->equals(_eLeafNode<int>::sharedEmpty().get()));
    Root<int> b1 = makeLevel1<int>({1});
    Root<int> b2 = makeLevel1<int>({2});
    // The branches start with different contents and are both emptied in place. Without children
    // there is nothing left to tell them apart.
    b1->removeRange(0, 1);
    b2->removeRange(0, 2);
    EXPECT_TRUE(b1->equals(b2.get()));
    // A locked node equals itself.
    a->lock();
    EXPECT_TRUE(a->equals(a.get()));
    a->unlock();
}

TEST(Equality, ElementTypesAndHandles) {
    // A leaf of int never equals a leaf of another element type.
    Root<int> ints = makeLeaf<int>(3);
    Root<Words> words = makeLeaf<Words>(3);
    EXPECT_FALSE(ints->equals(words.get()));
    // Handles: equal values in distinct objects are equal; null only to null.
    Root<Obj> h1 = _eLeafNode<Obj>::sharedEmpty();
    Root<Obj> h2 = _eLeafNode<Obj>::sharedEmpty();
    appendAtRoot(h1, Obj(new Probe(4)));
    appendAtRoot(h2, Obj(new Probe(4)));
    appendAtRoot(h1, Obj());
    appendAtRoot(h2, Obj());
    EXPECT_TRUE(h1->equals(h2.get()));
    *h2->elementRef(1) = _eCountedSlot{asLeaf(h2.get())->items.items[0].ref};
    // The slot was filled with a bare pointer, which takes no reference. Two slots of this leaf
    // now refer to the object, so one more is added by hand; otherwise the leaf would release it
    // more often than it holds it. The slot was null before, so nothing had to be released.
    asLeaf(h2.get())->items.items[0].ref->addRef();
    EXPECT_FALSE(h1->equals(h2.get()));
    // Shared children compare equal without a look inside.
    Root<int> s1 = makeLevel1<int>({5, 6});
    // A second branch over the very same leaves: the parents differ, but their child pointers are
    // identical.
    Root<int> s2 = makeBranchOver<int>({asBranch(s1.get())->child(0), asBranch(s1.get())->child(1)});
    EXPECT_TRUE(s1->equals(s2.get()));
}

// ---- element references and swapping -----------------------------------------

TEST(ElementRef, UnsharesThePathOnly) {
    Root<int> a = makeLevel1<int>({32, 32}, 0);
    Root<int> b = makeLevel1<int>({32, 32}, 64);
    Root<int> root = makeBranch<int>({a, b});
    Root<int> keep = root;
    // The top node has to be unshared by the caller; the element reference then unshares what lies
    // below it. Index 70 leads to the second subtree, its first leaf and position 6.
    root.makeUnique();
    *root->elementRef(70) = -70;
    EXPECT_EQ(keep->at(70), 70);
    EXPECT_EQ(root->at(70), -70);
    _eBranchNode<int>* r = asBranch(root.get());
    _eBranchNode<int>* k = asBranch(keep.get());
    EXPECT_EQ(r->child(0), k->child(0));  // off the path: shared
    EXPECT_NE(r->child(1), k->child(1));
    // Cloning a branch copies its child pointers, so the sibling leaf beside the path is still the
    // same node in both trees.
    EXPECT_EQ(asBranch(r->child(1))->child(1), asBranch(k->child(1))->child(1));
    EXPECT_NE(asBranch(r->child(1))->child(0), asBranch(k->child(1))->child(0));
    // A second reference on the same path clones nothing.
    _eBaseNode<int>* leaf = asBranch(r->child(1))->child(0);
    // Index 65 is in the leaf that was just cloned, at position 1. That leaf already belongs to
    // this tree alone, so the pointer leads into the existing array.
    int* first = root->elementRef(65);
    EXPECT_EQ(asBranch(r->child(1))->child(0), leaf);
    EXPECT_EQ(first, asLeaf(leaf)->items.items + 1);
    EXPECT_TRUE(qztest::checkTree(root));
    EXPECT_TRUE(qztest::checkTree(keep));
}

TEST(ElementRef, SameNodeTwiceInOneBranch) {
    Root<int> leaf = makeLeaf<int>(4);
    // Both slots of the branch point to one node. Its count of 2 makes it shared even though it
    // has a single parent, so writing through one slot must not show up in the other.
    Root<int> root = makeBranch<int>({leaf, leaf});
    leaf = nullptr;  // the branch holds it twice: count 2
    *root->elementRef(1) = -1;
    _eBranchNode<int>* r = asBranch(root.get());
    EXPECT_NE(r->child(0), r->child(1));
    // The first slot moved on to a clone and gave up its reference, which leaves the second slot
    // as the original's sole owner.
    EXPECT_EQ(_eRefCount(r->child(1)), 1);
    *root->elementRef(5) = -5;  // nothing cloned any more
    EXPECT_EQ(keysOf(root), (std::vector<int>{0, -1, 2, 3, 0, -5, 2, 3}));
}

TEST(Swap, ExchangesAcrossLeavesAndTwiceRestores) {
    qztest::LiveObjectCheck live;
    Root<Entry> root = makeLevel1<Entry>({32, 32, 5});
    Root<Entry> keep = root;
    root.makeUnique();
    const std::vector<int> before = keysOf(root);
    // Copies of both elements from before the exchange, so that the object pointers can be
    // compared afterwards.
    const Entry e0 = root->at(0);
    const Entry e68 = root->at(68);
    root->swap(0, 68);
    // Compares addresses, not values: the swap must move the same objects to the other place.
    EXPECT_EQ(root->at(0).name.get(), e68.name.get());
    EXPECT_EQ(root->at(0).list.get(), e68.list.get());
    EXPECT_EQ(root->at(68).arity, e0.arity);
    EXPECT_EQ(qztest::shapeOf(root), "(32 32 5)");
    EXPECT_EQ(keysOf(keep), before);
    // Indexes 0 and 68 are in the first and the last leaf, so the middle leaf is still shared with
    // the kept version.
    EXPECT_EQ(asBranch(root.get())->child(1), asBranch(keep.get())->child(1));
    root->swap(68, 0);
    EXPECT_EQ(keysOf(root), before);
    // Swapping an element with itself changes no value, yet it still goes through the leaf that
    // holds index 40, the middle one.
    root->swap(40, 40);
    EXPECT_EQ(keysOf(root), before);
    EXPECT_NE(asBranch(root.get())->child(1), asBranch(keep.get())->child(1));  // made unique anyway
    EXPECT_TRUE(qztest::checkTree(root));
}

TEST(Swap, MovesReferencesWithoutCounting) {
    qztest::LiveObjectCheck live;
    std::vector<Obj> v = values<Obj>(40);
    Root<Obj> root = _eLeafNode<Obj>::sharedEmpty();
    for (const Obj& o : v) appendAtRoot(root, o);
    // Indexes 3 and 35 lie in different leaves, as the first leaf is full with 32 elements. The
    // references change places without a net change in the objects' counts.
    root->swap(3, 35);
    for (int i = 0; i < 40; ++i) {
        // Null elements have no object whose references could be counted.
        if (!v[i]) continue;
        EXPECT_EQ(_eRefCount(v[i].get()), 2) << i;
    }
    std::swap(v[3], v[35]);
    EXPECT_TRUE(holds(root, v));
}

TEST(Swap, LeafAndLockedNode) {
    Root<Words> leaf = makeLeaf<Words>(5);
    leaf->lock();
    const std::int32_t locked = _eRefCount(leaf.get());
    // A swap on a root that is a leaf works on that node directly, and its lock must survive.
    leaf->swap(1, 3);
    EXPECT_EQ(_eRefCount(leaf.get()), locked);
    leaf->unlock();
    EXPECT_EQ(keysOf(leaf), (std::vector<int>{0, 3, 2, 1, 4}));
    EXPECT_EQ(leaf->at(1).b, ~3);
}

// ---- the copying append ------------------------------------------------------

TEST(AppendSplit, LeafCases) {
    qztest::LiveObjectCheck live;
    // Shared leaf below 32: a new leaf with x, the old one unchanged.
    Root<Obj> leaf = makeLeaf<Obj>(31);
    const Obj x = sample<Obj>(100);
    // The copying append returns a pair: first is the node that takes the old one's place, and
    // second is a new right-hand sibling, or null if the element fitted.
    _eNodePair<Obj> p = leaf->appendSplit(x);
    EXPECT_FALSE(p.second);
    EXPECT_NE(p.first.get(), leaf.get());
    EXPECT_EQ(p.first->count(), 32);
    EXPECT_EQ(leaf->count(), 31);
    EXPECT_EQ(_eRefCount(leaf.get()), 1);
    // One reference for the local handle and one for the new leaf; the old leaf never received the
    // element.
    EXPECT_EQ(_eRefCount(x.get()), 2);
    // Full leaf: shared as first, x alone in second.
    _eNodePair<Obj> q = p.first->appendSplit(x);
    EXPECT_EQ(q.first.get(), p.first.get());
    EXPECT_EQ(_eRefCount(p.first.get()), 2);
    EXPECT_EQ(qztest::shapeOf(q.second), "1");
    EXPECT_EQ(asLeaf(q.second.get())->items.capacity, 4);
    // Count 0: changed in place.
    _eLeafNode<Obj>* bare = new _eLeafNode<Obj>();
    // A node with count 0 has no owner who could notice a change, so it can take the element
    // itself, and the pair then becomes its first owner.
    _eNodePair<Obj> r = bare->appendSplit(x);
    EXPECT_EQ(r.first.get(), bare);
    EXPECT_EQ(_eRefCount(bare), 1);
    // The shared empty leaf stays empty.
    Root<Obj> empty = _eLeafNode<Obj>::sharedEmpty();
    // The empty leaf is held by others, so the append makes a new leaf. Changing it in place would
    // put an element into all collections that share it.
    _eNodePair<Obj> s = empty->appendSplit(x);
    EXPECT_EQ(empty->count(), 0);
    EXPECT_EQ(s.first->count(), 1);
    // A locked full leaf: first is a clone.
    Root<Obj> full = makeLeaf<Obj>(32);
    full->lock();
    const std::int32_t locked = _eRefCount(full.get());
    _eNodePair<Obj> t = full->appendSplit(x);
    EXPECT_NE(t.first.get(), full.get());
    EXPECT_EQ(_eRefCount(full.get()), locked);
    full->unlock();
}

TEST(AppendSplit, BranchCases) {
    // 3 children, last takes x.
    Root<int> b3 = makeLevel1<int>({32, 32, 5});
    // The last leaf has room, so a copy of it with 6 elements goes into a copy of the branch. The
    // two full leaves are shared by the old and the new branch, while the old last leaf remains
    // with the old branch.
    _eNodePair<int> p = b3->appendSplit(7);
    EXPECT_FALSE(p.second);
    EXPECT_EQ(qztest::shapeOf(p.first), "(32 32 6)");
    EXPECT_EQ(qztest::shapeOf(b3), "(32 32 5)");
    EXPECT_EQ(_eRefCount(asBranch(b3.get())->child(0)), 2);
    EXPECT_EQ(_eRefCount(asBranch(b3.get())->child(2)), 1);
    // 4 children, last splits: the clone's array grows to 8.
    Root<int> b4 = makeLevel1<int>({32, 32, 32, 32});
    // The full last leaf yields a leaf holding the new element alone, which becomes the fifth
    // child. The old branch still has its four.
    _eNodePair<int> q = b4->appendSplit(7);
    EXPECT_EQ(qztest::shapeOf(q.first), "(32 32 32 32 1)");
    EXPECT_EQ(asBranch(q.first.get())->children.capacity, 8);
    EXPECT_EQ(b4->count(), 128);
    // 16 full children: the branch itself, and a one-child branch over [x].
    Root<int> b16 = makeLevel1<int>(std::vector<int>(16, 32));
    // Nothing on the path has room, so nothing is copied: the old branch comes back as first, and
    // the element gets a new leaf under a new branch of the same level.
    _eNodePair<int> r = b16->appendSplit(7);
    EXPECT_EQ(r.first.get(), b16.get());
    EXPECT_EQ(qztest::shapeOf(r.second), "(1)");
    EXPECT_EQ(asBranch(r.second.get())->children.capacity, 16);
    // A full path: the unchanged tree and a chain down to [x].
    Root<int> top = makeBranch<int>(std::vector<Root<int>>(16, b16));
    _eNodePair<int> s = top->appendSplit(7);
    EXPECT_EQ(s.first.get(), top.get());
    EXPECT_EQ(qztest::shapeOf(s.second), "((1))");
    // A branch nobody holds (count 0) is changed in place; the replaced last
    // child loses the branch's reference.
    Root<int> tail = makeLeaf<int>(3);
    // The branch holds its child as a second owner next to the local handle. So the leaf is shared
    // even though the branch is not, and the append must replace it rather than change it.
    _eBranchNode<int>* bare = new _eBranchNode<int>(tail.get());
    _eNodePair<int> u = bare->appendSplit(9);
    EXPECT_EQ(u.first.get(), bare);
    EXPECT_EQ(_eRefCount(bare), 1);
    EXPECT_EQ(qztest::shapeOf(u.first), "(4)");
    EXPECT_EQ(_eRefCount(tail.get()), 1);  // the branch holds tail's new version
    EXPECT_EQ(tail->count(), 3);
    // Held twice: cloned once, its count afterwards as before.
    Root<int> twice = makeLevel1<int>({32, 5});
    Root<int> other = twice;
    // Two owners make the branch shared, so the result is a clone. The count read below must be
    // the two local handles and nothing left over from the call.
    _eNodePair<int> w = twice->appendSplit(9);
    EXPECT_NE(w.first.get(), twice.get());
    EXPECT_EQ(_eRefCount(twice.get()), 2);
    // Growing a tree by copying appends only: every old version stays intact.
    Root<int> root = _eLeafNode<int>::sharedEmpty();
    std::vector<Root<int>> versions;
    for (int i = 0; i < 600; ++i) {
        appendSplitAtRoot(root, i);
        // A version kept at step i holds i + 1 elements, because the element was appended just
        // before. The steps are 0, 97, 194 and so on, so version v must have 97 * v + 1 elements.
        if (i % 97 == 0) versions.push_back(root);
    }
    EXPECT_TRUE(qztest::checkTree(root));
    EXPECT_EQ(keysOf(root), iota(0, 600));
    for (std::size_t v = 0; v < versions.size(); ++v)
        EXPECT_EQ(keysOf(versions[v]), iota(0, static_cast<int>(v) * 97 + 1));
}

TEST(AppendSplit, ChildlessBranchIsRejected) {
    Root<int> b = makeLevel1<int>({2});
    b->removeRange(0, 2);
    // The copying append goes down through the last child, and a branch without children has none.
    // Unlike the in-place insertion at index 0, it raises instead of creating a leaf.
    EXPECT_THROW(b->appendSplit(1), _xNoChoice);
}

// ---- a level-3 tree whose two halves are one shared subtree ------------------

TEST(LevelThree, EditsCloneOnlyTheirPaths) {
    std::vector<Root<int>> subs;
    // Subtree s starts at key 512 * s, so the 16 subtrees together hold the keys 0 to 8191 in
    // order.
    for (int s = 0; s < 16; ++s) subs.push_back(makeLevel1<int>(std::vector<int>(16, 32), s * 512));
    const Root<int> half = makeBranch(subs);  // level 2, 8192 elements, every node full
    // Gives up the handles in the vector, so the subtrees are held through the level-2 branch.
    subs.clear();
    const std::vector<int> halfKeys = iota(0, 8192);
    std::vector<int> want = cat(halfKeys, halfKeys);

    // One subtree stands in both places. The tree has 16384 elements, and index 8192 + i starts
    // out with the same key as index i.
    Root<int> root = makeBranch<int>({half, half});
    ASSERT_EQ(root->level(), 3);
    *root->elementRef(8192 + 700) = -1;
    want[8192 + 700] = -1;
    // The write went into the second half, so the first slot still points to the original subtree
    // and the second one to a clone.
    EXPECT_EQ(asBranch(root.get())->child(0), half.get());
    EXPECT_NE(asBranch(root.get())->child(1), half.get());
    EXPECT_EQ(keysOf(half), halfKeys);

    // The leaf, the level-1 branch and the level-2 branch on this path are all full, so the split
    // travels up to the root, which has room for a third child.
    insertAtRoot(root, 8192 + 1000, -2);  // full path: hands a branch back
    want.insert(want.begin() + 8192 + 1000, -2);
    // The first edit that enters the front half, which is still the shared subtree. It has to be
    // unshared along this path before the element goes in.
    insertAtRoot(root, 100, -3);
    want.insert(want.begin() + 100, -3);
    root->swap(5, 16000);
    std::swap(want[5], want[16000]);
    // Takes out indexes 4000 to 12999 and leaves 7386 of the 16386 elements. The range starts in
    // one half and ends in the other.
    removeAtRoot(root, 4000, 9000);
    want.erase(want.begin() + 4000, want.begin() + 13000);
    EXPECT_TRUE(qztest::checkTree(root));
    EXPECT_EQ(keysOf(root), want);
    // The key -2 went in at 9192 and moved to 9193 when -3 was inserted before it, so the removal
    // took it out. Both searches therefore end at 7386, the end of the range.
    EXPECT_EQ(root->find(0, root->count(), -2), static_cast<int>(std::find(want.begin(), want.end(), -2) - want.begin()));
    EXPECT_EQ(keysOf(half), halfKeys);
    EXPECT_TRUE(qztest::checkTree(half));
}

// ---- checked entry points at the root -----------------------------------------

TEST(RootEdits, PositionsOutsideRaiseBeforeAnyChange) {
    Root<int> root = makeLevel1<int>({32, 32, 5});
    Root<int> keep = root;
    // Runs one call that must raise and then compares node addresses. Equal addresses show that
    // the position was checked before the root was unshared, since unsharing would have given it
    // another node.
    const auto raises = [&](const std::function<void()>& f) {
        EXPECT_THROW(f(), _xNoChoice);
        EXPECT_EQ(root.get(), keep.get());  // not even unshared
    };
    raises([&] { _eRootInsert(root, -1, 0); });
    // With 69 elements an insertion accepts 0 to 69, the last one being an append; 70 is the first
    // position beyond.
    raises([&] { _eRootInsert(root, 70, 0); });
    raises([&] { _eRootRemove(root, -1, 1); });
    raises([&] { _eRootRemove(root, 60, 10); });
    raises([&] { _eRootRemove(root, 0, -1); });
    // Start plus length exceeds the range of a 32-bit int. The call has to raise here too, so the
    // check must not rely on that sum in int.
    raises([&] { _eRootRemove(root, 1, 0x7fffffff); });
    raises([&] { _eRootTruncate(root, 70); });
    raises([&] { _eRootTruncate(root, -1); });
    raises([&] { _eRootDropFirst(root, 70); });
    // A swap needs existing elements, so its limit is one lower than that of an insertion: 68 is
    // the last valid index and 69 is refused.
    raises([&] { _eRootSwap(root, 0, 69); });
    raises([&] { _eRootSwap(root, -1, 0); });
    raises([&] { _eRootFind(root, 5, 4, 1); });
    raises([&] { _eRootFind(root, 0, 70, 1); });
    // The limits themselves are accepted.
    EXPECT_EQ(_eRootFind(root, 69, 69, 1), 69);
    // Index 69 equals the count and appends. The tree then has 70 elements, which makes 70 a valid
    // start for an empty removal and a valid length for the truncation.
    _eRootInsert(root, 69, 100);
    EXPECT_EQ(root->count(), 70);
    _eRootRemove(root, 70, 0);
    _eRootTruncate(root, 70);
    _eRootDropFirst(root, 0);
    // The accepted edits ran on a root that shared its nodes with keep, which must still show the
    // original 69 elements.
    EXPECT_EQ(keysOf(keep), iota(0, 69));
}

TEST(RootEdits, EmptiedCollectionsShareTheEmptyLeaf) {
    const Root<int> empty = _eLeafNode<int>::sharedEmpty();
    Root<int> a = makeLevel1<int>({32, 5});
    Root<int> b = makeLeaf<int>(7);
    Root<int> c = makeLevel1<int>({32, 5});
    // The operations on a root normalise their result, unlike the calls on a node. Here the branch
    // that lost all its elements is replaced by the shared empty leaf and not left as a branch
    // without children.
    _eRootRemove(a, 0, 37);
    _eRootTruncate(b, 0);
    _eRootDropFirst(c, 37);
    EXPECT_EQ(a.get(), empty.get());
    EXPECT_EQ(b.get(), empty.get());
    EXPECT_EQ(c.get(), empty.get());
    // A removal leaving one child of the root drops that level.
    Root<int> d = makeLevel1<int>({32, 5});
    // Removing the 5 elements of the second leaf leaves the branch with one child. That child
    // becomes the root, and the level falls from 1 to 0.
    _eRootRemove(d, 32, 5);
    EXPECT_EQ(d->level(), 0);
    EXPECT_EQ(keysOf(d), iota(0, 32));
}
