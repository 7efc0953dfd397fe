// Sequences: construction, appending, cutting, joining, comparison.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "btree_fixture.hpp"
#include "seq_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

using IntSeq = _eSeq<int>;
using Handle = _eHndl<Probe>;

// Builds the sequence by n single appends, so its tree has the shape that appending gives, not
// that of the run constructor. iota(3, 10) holds 10, 11, 12, and with n zero nothing is appended
// and the shared empty leaf is returned.
IntSeq iota(int n, int from = 0) {
    IntSeq s;
    for (int i = 0; i < n; ++i) s.append(from + i);
    return s;
}

// Gives null when the root is a branch, so a result other than null also shows that the tree is
// one leaf.
const _eLeafNode<int>* leafOf(const IntSeq& s) { return dynamic_cast<const _eLeafNode<int>*>(s.rootNode()); }

}  // namespace

// ---- construction and appending ------------------------------------------

TEST(SeqBuild, SingleIsOneLeafWithRoomForFourOrSixteenBytes) {
    const IntSeq s = IntSeq::single(7);
    ASSERT_NE(leafOf(s), nullptr);
    EXPECT_EQ(leafOf(s)->items.capacity, 4);
    EXPECT_EQ(V(s), std::vector<int>{7});
    EXPECT_EQ(refs(s), 1);

    const _eSeq<unsigned char> b = _eSeq<unsigned char>::single(200);
    const auto* leaf = dynamic_cast<const _eLeafNode<unsigned char>*>(b.rootNode());
    ASSERT_NE(leaf, nullptr);
    // Sixteen one-byte elements take the same 16 bytes as the four elements of a 4-byte int above.
    EXPECT_EQ(leaf->items.capacity, 16);
    EXPECT_EQ(b.at(0), 200);
}

TEST(SeqBuild, SingleOfAndAppendOfAreSingleAndAppend) {
    const IntSeq s = IntSeq::singleOf(7);
    ASSERT_NE(leafOf(s), nullptr);
    EXPECT_EQ(leafOf(s)->items.capacity, 4);
    EXPECT_EQ(V(s), std::vector<int>{7});
    IntSeq t = s;
    // One element plus 40 makes 41, more than the 32 a leaf holds, so t passes from a leaf to a
    // branch on the way while s keeps the old leaf.
    for (int i = 0; i < 40; ++i) t.appendOf(i);
    EXPECT_EQ(V(s), std::vector<int>{7});  // the shared tree is left alone
    std::vector<int> want{7};
    for (int i = 0; i < 40; ++i) want.push_back(i);
    EXPECT_EQ(V(t), want);
    EXPECT_TRUE(checkTree(t.rootNode()));
}

TEST(SeqBuild, EmptySequencesShareOneLeafThatAppendingLeavesAlone) {
    const IntSeq a;
    const IntSeq b = IntSeq::empty();
    EXPECT_TRUE(a.sameRoot(b));
    // Only changes from this baseline are compared, since the shared empty leaf may have holders
    // beyond a and b.
    const int before = refs(a);
    {
        IntSeq c;
        EXPECT_EQ(refs(a), before + 1);
        c.append(1);
        // The first append has to give c a leaf of its own and drop its reference to the shared
        // one. Writing in place would put the element into other empty sequences too.
        EXPECT_FALSE(c.sameRoot(a));
        EXPECT_EQ(refs(a), before);
    }
    EXPECT_EQ(a.size(), 0);
    // An empty map shares the empty leaf of its pair type with sequences of
    // such pairs; the empty string with the empty set of characters.
    EXPECT_TRUE((_eMap<int, int>().sameRoot(_eSeq<_ePair<int, int>>())));
    EXPECT_TRUE(_eSet<wchar_t>().sameRoot(Str()));
}

TEST(SeqBuild, ShapesAfterAppending) {
    // In a shape, a number is a leaf with that many elements and brackets enclose the children of
    // a branch. Sixteen leaves of 32 fill a branch with 512 elements, so the 513th needs a second
    // branch and a new root above the two.
    const struct {
        int n;
        const char* shape;
    } cases[] = {
        {1, "1"},
        {32, "32"},
        {33, "(32 1)"},
        {512, "(32 32 32 32 32 32 32 32 32 32 32 32 32 32 32 32)"},
        {513, "((32 32 32 32 32 32 32 32 32 32 32 32 32 32 32 32) (1))"},
    };
    for (const auto& c : cases) {
        const IntSeq s = iota(c.n);
        EXPECT_EQ(shapeOf(s.rootNode()), c.shape) << c.n;
        EXPECT_TRUE(valid(s));
        // A count of one shows that building the sequence left no stray reference to the root.
        EXPECT_EQ(refs(s), 1);
        std::vector<int> want(static_cast<std::size_t>(c.n));
        for (int i = 0; i < c.n; ++i) want[static_cast<std::size_t>(i)] = i;
        EXPECT_EQ(V(s), want);
    }
}

// Appends remember where the last leaf of a tree is.  Each case does
// something to the sequence between two runs of appends; the second run must
// not write into nodes that another value holds, nor miss a change made to
// the tree in between.
TEST(SeqBuild, AppendingAgainAfterTheTreeWasSharedCutOrEdited) {
    using Kept = std::vector<IntSeq>;
    // A step may change s, and then makes the same change in want. What it puts into kept is read
    // back after the second run of appends and must not have changed by then.
    const struct {
        const char* what;
        void (*step)(IntSeq& s, std::vector<int>& want, Kept& kept);
    } cases[] = {
        {"copied", [](IntSeq& s, std::vector<int>&, Kept& kept) { kept.push_back(s); }},
        {"a copy appended to (a root of its own over the same nodes)",
         [](IntSeq& s, std::vector<int>&, Kept& kept) {
             kept.push_back(s);
             // Afterwards the root of s has one holder again, although nodes below it are still
             // shared. An append that looked only at the count of the root would write into nodes
             // of the copy.
             kept.back().append(-1);
         }},
        {"such a copy dropped again",
         [](IntSeq& s, std::vector<int>&, Kept&) {
             IntSeq t = s;
             // t is destroyed when the step returns, so the nodes it shared for a moment belong to
             // s alone again.
             t.append(-1);
         }},
        {"sliced", [](IntSeq& s, std::vector<int>&, Kept& kept) { kept.push_back(s.slice(1, s.size() - 2)); }},
        {"all but its last element taken",
         [](IntSeq& s, std::vector<int>&, Kept& kept) { kept.push_back(s.take(s.size() - 1)); }},
        {"joined to itself", [](IntSeq& s, std::vector<int>&, Kept& kept) { kept.push_back(s.concat(s)); }},
        {"appended to a copy of itself",
         [](IntSeq& s, std::vector<int>& want, Kept& kept) {
             kept.push_back(s);
             // The argument has the same root as s, so the tree being extended is also the one
             // being read. The kept copy must still hold the old elements afterwards.
             s.appendSeq(kept.back());
             want.insert(want.end(), want.begin(), want.end());
         }},
        {"front insertion",
         [](IntSeq& s, std::vector<int>& want, Kept&) {
             s.insert(0, -5);
             want.insert(want.begin(), -5);
         }},
        {"last element removed",
         [](IntSeq& s, std::vector<int>& want, Kept&) {
             s.removeLast();
             want.pop_back();
         }},
        {"cut to 33",
         [](IntSeq& s, std::vector<int>& want, Kept&) {
             // One more than a leaf holds, so the tree remains a branch but its right edge is now
             // at a different leaf.
             s.takeInPlace(33);
             want.resize(33);
         }},
        {"last element written",
         [](IntSeq& s, std::vector<int>& want, Kept&) {
             *s.elementRef(s.size() - 1) = -7;
             want.back() = -7;
         }},
    };
    for (const auto& c : cases) {
        // With 32 elements to a leaf and 16 children to a branch, 40 needs one level of branches,
        // 600 is past 512 and needs two, and 9000 is past 8192 and needs three.
        for (int n : {40, 600, 9000}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(n));
            IntSeq s = iota(n);
            std::vector<int> want = V(s);
            Kept kept;
            c.step(s, want, kept);
            // Recorded after the step and before the second run of appends, so that any later
            // write into a shared node shows up as a difference.
            std::vector<std::vector<int>> keptWant;
            for (const IntSeq& k : kept) keptWant.push_back(V(k));
            // One branch of leaves holds at most 512 elements, so 600 appends have to add new
            // leaves and at least one new branch, not just fill up the last leaf.
            for (int i = 0; i < 600; ++i) {
                s.append(100000 + i);
                want.push_back(100000 + i);
            }
            EXPECT_EQ(V(s), want);
            EXPECT_TRUE(valid(s));
            for (std::size_t k = 0; k < kept.size(); ++k) {
                EXPECT_EQ(V(kept[k]), keptWant[k]) << k;
                EXPECT_TRUE(valid(kept[k])) << k;
            }
        }
    }

    // Several sequences appended to in turn (they may compete for what is
    // remembered), one of them copied on the way.
    std::vector<IntSeq> seqs(7);
    std::vector<std::vector<int>> wants(7);
    IntSeq snapshot;
    for (int i = 0; i < 3000; ++i) {
        // Going round the seven sequences means that two appends in a row go to different trees,
        // so a remembered right edge must not be used for the wrong one.
        const std::size_t k = static_cast<std::size_t>(i) % seqs.size();
        seqs[k].append(i);
        wants[k].push_back(i);
        if (i == 1500) snapshot = seqs[3];
    }
    for (std::size_t k = 0; k < seqs.size(); ++k) {
        EXPECT_EQ(V(seqs[k]), wants[k]) << k;
        EXPECT_TRUE(valid(seqs[k])) << k;
    }
    // By the time of the copy, index 3 had received 3, 10, 17 and so on up to 1494, which is 214
    // values. The later appends to that sequence must not show in the snapshot.
    EXPECT_EQ(V(snapshot), std::vector<int>(wants[3].begin(), wants[3].begin() + 214));
}

// Another value may come to hold any node down the right edge without the
// root changing (a slice or a copy takes a reference to an inner node): the
// appends after that leave the held node as it was, whichever level it is at,
// and keep every count exact.
TEST(SeqBuild, AppendsLeaveANodeHeldElsewhereAtAnyLevel) {
    for (int n : {40, 600, 9000, 70000}) {
        // The height depends only on how many elements were appended, so a throwaway sequence of
        // the same length gives it. 40 elements give height 1, 600 give 2, and both 9000 and 70000
        // give 3.
        const int height = iota(n).rootNode()->level();
        for (int level = 0; level <= height; ++level) {
            SCOPED_TRACE(std::to_string(n) + " elements, held at level " + std::to_string(level));
            IntSeq s = iota(n);
            std::vector<int> want = V(s);
            for (int i = 0; i < 5; ++i) {  // the right edge is remembered
                s.append(-i);
                want.push_back(-i);
            }
            _eBaseNode<int>* node = s.rootNode();
            while (node->level() > level) {
                const auto& children = asBranch(node)->children;
                // Appends go down through the last child of each branch, so this walk ends on a
                // node that the next append would pass through or write to.
                node = children.items[children.count - 1];
            }
            // The handle raises the count of this one node and leaves those of its ancestors as
            // they are. Unless the node is the root itself, a look at the root alone would not
            // tell that it is shared.
            const _eNodeHndl<int> held(node);
            std::vector<int> heldWant;
            forEachStored<int>(node, [&](int x) { heldWant.push_back(x); });
            // A leaf takes at most 32 elements, so 100 appends also put new leaves into the
            // branches above.
            for (int i = 0; i < 100; ++i) {
                s.append(1000 + i);
                want.push_back(1000 + i);
            }
            EXPECT_EQ(V(s), want);
            EXPECT_TRUE(valid(s));
            std::vector<int> heldNow;
            forEachStored<int>(held.get(), [&](int x) { heldNow.push_back(x); });
            EXPECT_EQ(heldNow, heldWant);
            // The stored count is compared as well as the elements, as an append could leave the
            // elements alone and still raise the count of a held branch.
            EXPECT_EQ(held->count(), static_cast<int>(heldWant.size()));
            EXPECT_TRUE(checkTree(held.get()));
        }
    }
}

TEST(SeqBuild, InsertAtEndEqualsAppendAndAtFrontOfFullLeafSplits) {
    IntSeq a = iota(40);
    IntSeq b = iota(40);
    a.append(99);
    // Position 40 equals the size. Insertion accepts it as the place after the last element,
    // though a read there would raise.
    b.insert(40, 99);
    EXPECT_EQ(a, b);

    IntSeq full = iota(32);
    // A leaf of 32 has no room left, so it is split into halves of 16. The new element belongs at
    // the front and joins the left half, which makes 17 and 16.
    full.insert(0, -1);
    EXPECT_EQ(shapeOf(full.rootNode()), "(17 16)");
    EXPECT_EQ(full.at(0), -1);
    EXPECT_EQ(full.at(32), 31);
    EXPECT_TRUE(valid(full));
}

TEST(SeqBuild, CopyingAppendsLeaveTheirArgument) {
    const IntSeq empty;
    // The static append functions return a new value and leave their argument as it was. This
    // argument is the shared empty leaf, so a write into it would be seen by other empty
    // sequences.
    const IntSeq s16 = IntSeq::append16(empty, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(shapeOf(s16.rootNode()), "16");
    EXPECT_EQ(s16.at(15), 16);
    EXPECT_EQ(empty.size(), 0);

    // A shared root: every holder keeps its elements.
    const IntSeq base = iota(40);
    const IntSeq other = base;
    const IntSeq grown = IntSeq::append4(base, 100, 101, 102, 103);
    EXPECT_EQ(base.size(), 40);
    EXPECT_EQ(other.size(), 40);
    EXPECT_EQ(grown.size(), 44);
    EXPECT_EQ(grown.last(), 103);
    EXPECT_EQ(IntSeq::append1(base, 5).last(), 5);
    EXPECT_EQ(V(IntSeq::append3(IntSeq::append2(empty, 1, 2), 3, 4, 5)), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(IntSeq::append8(empty, 1, 2, 3, 4, 5, 6, 7, 8).size(), 8);

    const IntSeq pre = IntSeq::prepend1(base, -1);
    EXPECT_EQ(pre.first(), -1);
    EXPECT_EQ(pre.at(1), 0);
    EXPECT_EQ(pre.size(), 41);
    EXPECT_EQ(base.first(), 0);
    EXPECT_TRUE(valid(grown));
    EXPECT_TRUE(valid(pre));
}

TEST(SeqBuild, CountedElementsAreCopiedAndLockedOnesCloned) {
    // Declared outside the inner block so that it outlives the handles and the sequence that hold
    // the objects.
    LiveObjectCheck live;
    {
        Handle h(new Probe(5));
        _eSeq<Handle> s;
        for (int i = 0; i < 40; ++i) s.append(h);
        // Forty stored handles and h itself.
        EXPECT_EQ(h->count(), 41);

        // While the object is locked, append stores a clone instead of one more reference. The
        // count therefore remains 41, and the last element is a different object with the same
        // value, while the earlier elements still refer to the original.
        h->lock();
        s.append(h);
        h->unlock();
        EXPECT_EQ(h->count(), 41);
        const Handle stored = s.last();
        EXPECT_NE(stored.get(), h.get());
        EXPECT_EQ(stored->value, 5);
        EXPECT_EQ(s.at(0).get(), h.get());
    }
}

TEST(SeqBuild, RunConstructorShapes) {
    unsigned char bytes[600];
    // The cast wraps at 256, so bytes[300] is 44. The values repeat only after 256 places, which
    // is enough to show a leaf put in the wrong place.
    for (int i = 0; i < 600; ++i) bytes[i] = static_cast<unsigned char>(i);
    const struct {
        int n;
        const char* shape;
    } cases[] = {{0, "0"}, {32, "32"}, {33, "(32 1)"}, {513, "((32 32 32 32 32 32 32 32 32 32 32 32 32 32 32 32) (1))"}};
    // The run constructor must give the same shapes as appending one by one: full leaves from the
    // left and the rest in the last one. A shape of 0 is a single leaf with no elements.
    for (const auto& c : cases) {
        const _eSeq<unsigned char> s(c.n, bytes);
        EXPECT_EQ(shapeOf(s.rootNode()), c.shape) << c.n;
        EXPECT_TRUE(valid(s));
        for (int i = 0; i < c.n; ++i) ASSERT_EQ(s.at(i), bytes[i]);
    }
    // A run of 0 makes an empty leaf of its own.
    EXPECT_FALSE(_eSeq<unsigned char>(0, bytes).sameRoot(_eSeq<unsigned char>()));
}

TEST(SeqBuild, PositionsOutOfRangeRaise) {
    IntSeq s = iota(5);
    const IntSeq e;
    EXPECT_THROW(s.at(5), _xNoChoice);
    EXPECT_THROW(s.at(-1), _xNoChoice);
    EXPECT_THROW(e.first(), _xNoChoice);
    EXPECT_THROW(e.last(), _xNoChoice);
    // Insertion accepts positions 0 to 5 here and taking accepts counts 0 to 5, so 6 is the first
    // bad value for them. Reading, writing and removing need an existing element and already fail
    // at 5.
    EXPECT_THROW(s.insert(6, 0), _xNoChoice);
    EXPECT_THROW(s.elementRef(5), _xNoChoice);
    EXPECT_THROW(s.removeAt(5), _xNoChoice);
    EXPECT_THROW(s.take(6), _xNoChoice);
    EXPECT_THROW(s.drop(-1), _xNoChoice);
    EXPECT_THROW(s.takeInPlace(6), _xNoChoice);
    EXPECT_THROW(IntSeq().removeLast(), _xNoChoice);
    EXPECT_THROW(s.insertSeq(6, s), _xNoChoice);
    // The position has to be checked before anything changes, so after all these failures the
    // sequence still has its five elements.
    EXPECT_EQ(V(s), (std::vector<int>{0, 1, 2, 3, 4}));
}

// ---- cutting and joining ----------------------------------------------------

TEST(SeqCut, SharingRulesOfTakeAndDrop) {
    const IntSeq s = iota(5);
    const IntSeq empty;
    // A cut that keeps everything returns the same root instead of a copy, and one that keeps
    // nothing returns the shared empty leaf.
    EXPECT_TRUE(s.take(5).sameRoot(s));
    EXPECT_TRUE(s.drop(0).sameRoot(s));
    EXPECT_TRUE(s.take(0).sameRoot(empty));
    EXPECT_TRUE(s.drop(5).sameRoot(empty));
    // The count test comes first: take(0) of a private empty leaf keeps it.
    IntSeq single = IntSeq::single(1);
    single.removeAt(0);
    // With a size of zero, a count of zero means the whole sequence, so the rule for keeping
    // everything applies before the one for keeping nothing.
    EXPECT_TRUE(single.take(0).sameRoot(single));
    // Equality goes by the elements, so two empty leaves are equal whichever nodes they are.
    EXPECT_EQ(single, empty);

    EXPECT_EQ(V(s.take(2)), (std::vector<int>{0, 1}));
    EXPECT_EQ(V(s.drop(2)), (std::vector<int>{2, 3, 4}));
    // The second argument is a length, not an end position: three elements starting at position 1.
    EXPECT_EQ(V(s.slice(1, 3)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s.size(), 5);
}

TEST(SeqCut, RemovingInPlaceLeavesOtherHoldersAlone) {
    IntSeq one = IntSeq::single(3);
    // Taking away the only element goes back to the shared empty leaf and does not keep an emptied
    // one.
    one.removeLast();
    EXPECT_TRUE(one.sameRoot(IntSeq()));

    IntSeq two = iota(2);
    const IntSeq other = two;
    two.removeLast();
    EXPECT_EQ(V(two), std::vector<int>{0});
    EXPECT_EQ(V(other), (std::vector<int>{0, 1}));

    IntSeq big = iota(100);
    const IntSeq keep = big;
    big.takeInPlace(33);
    EXPECT_EQ(big.size(), 33);
    EXPECT_TRUE(valid(big));
    // Going from 33 to 32 empties the second leaf. The branch would be left with one child, so the
    // child must take its place as the root.
    big.takeInPlace(32);
    EXPECT_EQ(shapeOf(big.rootNode()), "32");  // normalised to the leaf
    big.takeInPlace(0);
    EXPECT_TRUE(big.sameRoot(IntSeq()));
    EXPECT_EQ(keep, iota(100));

    IntSeq r = iota(40);
    r.removeAt(0);
    // After the first removal 39 elements are left, 1 to 39, so position 38 is the last one and
    // holds 39. That leaves 38 at the end.
    r.removeAt(38);
    EXPECT_EQ(r.first(), 1);
    EXPECT_EQ(r.last(), 38);
    EXPECT_TRUE(valid(r));
}

TEST(SeqJoin, ConcatWithEmptyOperandSharesTheOther) {
    const IntSeq s = iota(10);
    const IntSeq e;
    EXPECT_TRUE(s.concat(e).sameRoot(s));
    EXPECT_TRUE(e.concat(s).sameRoot(s));
    const IntSeq joined = s.concat(iota(30, 10));
    EXPECT_EQ(joined, iota(40));
    EXPECT_TRUE(valid(joined));

    IntSeq a;
    a.appendSeq(s);
    EXPECT_TRUE(a.sameRoot(s));
    a.appendSeq(e);
    EXPECT_TRUE(a.sameRoot(s));
    // a still has the same root as s here, so the new elements must not be written into that tree.
    // The check of s below would show it.
    a.appendSeq(iota(5, 10));
    EXPECT_EQ(a, iota(15));
    EXPECT_EQ(s, iota(10));

    // The two elements go in before position 3, which gives 0, 1, 2, 100, 101 and then 3 to 9.
    EXPECT_EQ(s.insertSeq(3, iota(2, 100)), IntSeq::append2(iota(3), 100, 101).concat(iota(7, 3)));
    EXPECT_TRUE(s.insertSeq(0, e).sameRoot(s));
}

TEST(SeqJoin, JoinAndFlatten) {
    const _eSeq<Str> none;
    const Str comma = S(L",");
    EXPECT_EQ(none.join(comma).size(), 0);
    const Str x = S(L"x");
    // With one item there is no place for a separator, so the result can share the item's root.
    EXPECT_TRUE(_eSeq<Str>::single(x).join(comma).sameRoot(x));
    // The empty string in the middle still counts as an item and has a separator on each side,
    // which gives two commas in a row.
    const _eSeq<Str> list = _eSeq<Str>::append3(none, S(L"a"), Str(), S(L"b"));
    EXPECT_EQ(W(list.join(comma)), L"a,,b");
    EXPECT_EQ(W(list.flatten()), L"ab");
    EXPECT_EQ(_eSeq<Str>::append2(none, Str(), Str()).flatten().size(), 0);
    EXPECT_EQ(none.flatten().size(), 0);

    // A list of lists of strings flattens to a list of strings.
    const _eSeq<_eSeq<Str>> nested = _eSeq<_eSeq<Str>>::append2(_eSeq<_eSeq<Str>>(), list, list);
    // Flattening takes away one level only. Two lists of three strings give six strings, and the
    // empty ones are still counted.
    EXPECT_EQ(nested.flatten().size(), 6);
}

// ---- comparison and search ------------------------------------------------

TEST(SeqCompare, EqualityByElements) {
    EXPECT_EQ(iota(50), iota(50));
    EXPECT_NE(iota(50), iota(51));
    // Both have five elements and differ only in the last, 4 against 9, so comparing the sizes
    // cannot settle it.
    EXPECT_NE(iota(5), IntSeq::append1(iota(4), 9));

    LiveObjectCheck live;
    {
        // Two separate objects with the same value, so s1 and s2 are equal only if the comparison
        // looks at the objects and not at the pointers.
        const Handle a(new Probe(1));
        const Handle b(new Probe(1));
        _eSeq<Handle> s1 = _eSeq<Handle>::append2(_eSeq<Handle>(), a, Handle());
        _eSeq<Handle> s2 = _eSeq<Handle>::append2(_eSeq<Handle>(), b, Handle());
        EXPECT_EQ(s1, s2);  // equal objects, null against null
        _eSeq<Handle> s3 = _eSeq<Handle>::append2(_eSeq<Handle>(), b, b);
        EXPECT_NE(s1, s3);  // null against an object
    }
}

TEST(SeqCompare, ListsOfStringsOrderLexicographically) {
    auto list = [](std::initializer_list<const wchar_t*> items) {
        _eSeq<Str> l;
        for (const wchar_t* t : items) l.append(S(t));
        return l;
    };
    // The top bit makes this character negative where wchar_t is a signed 32-bit type, yet it has
    // to rank above B, so characters must be compared as unsigned. Its low bits are those of A, so
    // a comparison that dropped the high bits would also get the order wrong.
    const wchar_t top[] = {static_cast<wchar_t>(0x80000041), 0};
    // The first differing string decides. If there is none, the shorter list ranks lower, so the
    // empty list comes before a list holding one empty string.
    const struct {
        _eSeq<Str> a, b;
        int want;
    } cases[] = {
        {list({L"a"}), list({L"a", L"b"}), _eRankLess},
        {list({L"b"}), list({L"a", L"z"}), _eRankGreater},
        {list({L"ab"}), list({L"a"}), _eRankGreater},
        {list({}), list({}), _eRankSame},
        {list({}), list({L""}), _eRankLess},
        {list({L"", L"x"}), list({L"", L"x"}), _eRankSame},
        {list({top}), list({L"B"}), _eRankGreater},
        {list({L"B"}), list({top}), _eRankLess},
    };
    for (const auto& c : cases) EXPECT_EQ(_eSeq<Str>::compare(c.a, c.b), c.want) << W(c.a.join(S(L"|")));
}

TEST(SeqCompare, StartsWithLastIndexOfContains) {
    const Str s = S(L"abcabc");
    EXPECT_TRUE(s.startsWith(Str()));
    EXPECT_TRUE(s.startsWith(S(L"abc")));
    EXPECT_FALSE(s.startsWith(S(L"abd")));
    EXPECT_FALSE(S(L"ab").startsWith(S(L"abc")));
    // b is at positions 1 and 4, and the later one is wanted. A character that does not occur
    // gives -1, also in an empty string.
    EXPECT_EQ(s.lastIndexOf(L'b'), 4);
    EXPECT_EQ(s.lastIndexOf(L'z'), -1);
    EXPECT_EQ(Str().lastIndexOf(L'a'), -1);
    EXPECT_TRUE(iota(40).contains(39));
    EXPECT_FALSE(iota(40).contains(40));
}

// ---- reading by position ------------------------------------------------------

namespace {

// Every position of s read through at(), first() and last() against want;
// positions outside raise.
template <class T, class Same>
::testing::AssertionResult readsAgree(const _eSeq<T>& s, const std::vector<T>& want, Same same) {
    // The sizes have to agree first, because the loop uses positions of s as indexes into want.
    if (s.size() != static_cast<int>(want.size())) return ::testing::AssertionFailure() << "size " << s.size();
    for (int i = 0; i < s.size(); ++i)
        if (!same(s.at(i), want[static_cast<std::size_t>(i)]))
            return ::testing::AssertionFailure() << "at(" << i << ") of " << s.size();
    // Skipped for an empty vector, whose front() and back() are undefined.
    if (!want.empty() && (!same(s.first(), want.front()) || !same(s.last(), want.back())))
        return ::testing::AssertionFailure() << "first or last";
    // The nearest bad position on each side, and one more than a full leaf of 32 beyond the end.
    // For an empty sequence the second of these is position 0.
    for (int i : {-1, s.size(), s.size() + 40}) {
        bool raised = false;
        try {
            (void)s.at(i);
        } catch (const _xNoChoice&) {
            raised = true;
        }
        if (!raised) return ::testing::AssertionFailure() << "at(" << i << ") did not raise";
    }
    if (want.empty()) {
        bool raised = 0;
        try {
            (void)s.last();
        } catch (const _xNoChoice&) {
            raised = true;
        }
        if (!raised) return ::testing::AssertionFailure() << "last() of nothing did not raise";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// Trees of many shapes: full and partly filled levels, uneven children from
// insertions and cuts, branches with room for 4, 8, 16 or more children
// (copies made for a change), children that hold nothing, and more than 16
// children in one branch.
TEST(SeqRead, EveryPositionOfTreesOfManyShapes) {
    // With a fixed seed and the same standard library each run builds the same trees, so a failing
    // case can be repeated.
    std::mt19937 rng(77);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto same = [](int a, int b) { return a == b; };
    struct Case {
        std::string what;
        IntSeq s;
        std::vector<int> want;
    };
    std::vector<Case> cases;
    // The sizes lie on both sides of the points where the shape changes: 32 fills a leaf, 512 a
    // branch of leaves, and 8192 a branch of such branches.
    for (int n : {0, 1, 31, 32, 33, 512, 513, 8192, 8193, 70000})
        cases.push_back({"appended " + std::to_string(n), iota(n), {}});
    {
        Case c{"front insertions", {}, {}};
        // Inserting at the front keeps splitting the full first leaf into halves, which leaves
        // many leaves only partly filled.
        for (int i = 0; i < 3000; ++i) c.s.insert(0, i);
        cases.push_back(c);
    }
    {
        Case c{"random insertions", {}, {}};
        for (int i = 0; i < 6000; ++i) c.s.insert(pick(0, c.s.size()), i);
        cases.push_back(c);
    }
    {
        Case c{"concatenated pieces", {}, {}};
        // A piece holds 0 to 100 elements and is joined at the back or the front, so trees of
        // different heights meet, and sometimes one operand is empty.
        for (int k = 0; k < 150; ++k) c.s = pick(0, 1) ? c.s.concat(iota(pick(0, 100), k * 1000)) : iota(pick(0, 100), k * 1000).concat(c.s);
        cases.push_back(c);
    }
    {
        const IntSeq big = iota(20000);
        for (int k = 0; k < 6; ++k) {
            const int at = pick(0, 19000);
            // At least 1000 elements follow the starting position, and the length may be anything
            // from 0 up to the very end.
            cases.push_back({"slice from " + std::to_string(at), big.slice(at, pick(0, 20000 - at)), {}});
        }
    }
    {
        Case c{"random removals", iota(12000), {}};
        // 9000 removals from 12000 elements leave 3000, so the upper bound of the position stays
        // above zero.
        for (int k = 0; k < 9000; ++k) c.s.removeAt(pick(0, c.s.size() - 1));
        cases.push_back(c);
        Case d{"runs cut out", iota(12000), {}};
        for (int k = 0; k < 40; ++k) {
            const int at = pick(0, d.s.size() - 1);
            // Cuts out up to 200 elements starting at the chosen position. The minimum keeps the
            // drop within the size, and as 40 cuts take at most 8000 of the 12000, the sequence
            // does not run empty.
            d.s = d.s.take(at).concat(d.s.drop(at + pick(0, std::min(200, d.s.size() - at))));
        }
        cases.push_back(d);
    }
    {
        // Copies changed in place: the changed paths are copies of the
        // branches, with room by their children.
        IntSeq base = iota(300);
        std::vector<IntSeq> kept;
        for (int k = 0; k < 30; ++k) {
            // Holding a copy before the change makes the tree shared, so the insertion that
            // follows has to copy the path it changes.
            kept.push_back(base);
            base.insert(pick(0, base.size()), -k);
            if (k % 3 == 0) base.removeAt(pick(0, base.size() - 1));
            if (k % 5 == 0) base = base.drop(pick(0, 20));
        }
        cases.push_back({"copies changed in place", base, {}});
        for (std::size_t k = 0; k < kept.size(); k += 7) cases.push_back({"kept copy " + std::to_string(k), kept[k], {}});
    }
    {
        // Built by hand: empty leaves between full ones, and 17 children.
        const auto leaf = [](int n, int from) {
            IntSeq s = iota(n, from);
            return _eNodeHndl<int>(s.rootNode());
        };
        std::vector<_eNodeHndl<int>> kids;
        // Children 1, 4 and 7 are empty and the others hold between 1 and 22 elements, so finding
        // a position has to step over children with a count of zero.
        for (int k = 0; k < 8; ++k) kids.push_back(leaf(k % 3 == 1 ? 0 : 1 + (k * 7) % 32, k * 100));
        cases.push_back({"children holding nothing", IntSeq(branchOver<int>(kids)), {}});
        kids.clear();
        // One child more than appending puts into a branch: 16 full leaves and one of 5 make 517
        // elements.
        for (int k = 0; k < 17; ++k) kids.push_back(leaf(k == 16 ? 5 : 32, k * 100));
        cases.push_back({"17 children", IntSeq(branchOver<int>(kids)), {}});
        kids.clear();
        // Children 0, 4, 8 and 12 are empty, so position 0 is found in the second child. The
        // twelve full leaves make 384 elements.
        for (int k = 0; k < 16; ++k) kids.push_back(leaf(k % 4 == 0 ? 0 : 32, k * 100));
        cases.push_back({"16 children, some holding nothing", IntSeq(branchOver<int>(kids)), {}});
        // Counts past the last child mean nothing, whatever they hold.
        kids.resize(11);
        _eNodeHndl<int> loose = branchOver<int>(kids);
        // The loop below writes to slots 11 to 15, so without room for 16 children it would write
        // past the end of the block.
        ASSERT_GE(asBranch(loose)->children.capacity, 16);
        for (int k = 11; k < 16; ++k) asBranch(loose)->children.sizes()[k] = -100000 * k;
        cases.push_back({"11 children, nonsense counts after them", IntSeq(loose), {}});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases leave want empty, so it is filled by V, which reads through at() of the root
        // node. The sequence's own reads are then compared with those of the node.
        if (c.want.empty()) c.want = V(c.s);
        EXPECT_TRUE(readsAgree(c.s, c.want, same));
        // (The trees built by hand are not proper ones.)
        if (c.what.find("children") == std::string::npos) {
            // A case is left out of this check by the word "children" in its name, so a new case
            // with an ordinary tree should avoid that word.
            EXPECT_TRUE(valid(c.s));
        }
    }

    // Counted elements and characters take the same path.
    std::vector<Str> words;
    _eSeq<Str> ws;
    std::wstring text;
    Str t;
    for (int i = 0; i < 5000; ++i) {
        // The upper bound is the size before the insertion, so the place after the last element
        // can be drawn too.
        const int at = pick(0, static_cast<int>(words.size()));
        words.insert(words.begin() + at, S(std::to_wstring(i)));
        ws.insert(at, words[static_cast<std::size_t>(at)]);
        const wchar_t ch = static_cast<wchar_t>(L'a' + i % 26);
        const int tat = pick(0, t.size());
        text.insert(text.begin() + tat, ch);
        t.insert(tat, ch);
    }
    EXPECT_TRUE(readsAgree(ws, words, [](const Str& a, const Str& b) { return a == b; }));
    EXPECT_TRUE(readsAgree(t, std::vector<wchar_t>(text.begin(), text.end()), [](wchar_t a, wchar_t b) { return a == b; }));
    EXPECT_TRUE(valid(ws));
    EXPECT_TRUE(valid(t));
}

// ---- against std::vector ---------------------------------------------------

TEST(SeqDifferential, RandomOperationsMatchVector) {
    std::mt19937 rng(1234);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    IntSeq s;
    std::vector<int> v;
    for (int step = 0; step < 4000; ++step) {
        // The copy makes the root shared at the start of the step, so the first change to s has to
        // leave that tree alone. The check at the end of the step compares the copy with vBefore.
        const IntSeq before = s;
        const std::vector<int> vBefore = v;
        const int n = static_cast<int>(v.size());
        // Three of the twelve numbers append, and each of the other operations has one.
        switch (pick(0, 11)) {
            case 0:
            case 1:
            case 2: {
                const int x = pick(0, 1000);
                s.append(x);
                v.push_back(x);
                break;
            }
            case 3: {
                const int at = pick(0, n);
                const int x = pick(0, 1000);
                s.insert(at, x);
                v.insert(v.begin() + at, x);
                break;
            }
            case 4:
                if (n > 0) {
                    const int at = pick(0, n - 1);
                    s.removeAt(at);
                    v.erase(v.begin() + at);
                }
                break;
            case 5: {
                // Keeps at least n / 2 elements, so that one cut does not throw most of the
                // sequence away. With n = 5 it keeps 2 to 5.
                const int k = pick(n / 2, n);
                s.takeInPlace(k);
                v.resize(static_cast<std::size_t>(k));
                break;
            }
            case 6: {
                // May be 0, which keeps everything, or n, which leaves nothing. The steps after
                // that then work on an empty sequence.
                const int k = pick(0, n);
                s = s.drop(k);
                v.erase(v.begin(), v.begin() + k);
                break;
            }
            case 7: {
                const int m = pick(0, 80);
                // The values start at the step number, so step 10 with m = 3 adds 10, 11, 12. With
                // m = 0 the operand is empty.
                const IntSeq extra = iota(m, step);
                s = s.concat(extra);
                for (int i = 0; i < m; ++i) v.push_back(step + i);
                break;
            }
            case 8: {
                const int m = pick(0, 80);
                s.appendSeq(iota(m, -step));
                for (int i = 0; i < m; ++i) v.push_back(-step + i);
                break;
            }
            case 9:
                if (n > 0) {
                    // The copy made at the start of the step shares the tree, so elementRef has to
                    // make the leaf private before it hands out the pointer, or the write would
                    // change the copy as well.
                    const int at = pick(0, n - 1);
                    *s.elementRef(at) = -7;
                    v[static_cast<std::size_t>(at)] = -7;
                }
                break;
            case 10: {
                const int at = pick(0, n);
                const int k = pick(0, n - at);
                s = s.slice(at, k);
                // The range goes into a temporary first, since a vector must not be assigned from
                // iterators into itself.
                v = std::vector<int>(v.begin() + at, v.begin() + at + k);
                break;
            }
            case 11:
                if (n > 0) {
                    s.removeLast();
                    v.pop_back();
                }
                break;
        }
        ASSERT_TRUE(valid(s)) << "step " << step;
        ASSERT_EQ(s.size(), static_cast<int>(v.size())) << "step " << step;
        // The tree's rules and its size are checked at each step, and the contents at steps 0, 16,
        // 32 and so on.
        if (step % 16 == 0) {
            ASSERT_EQ(V(s), v) << "step " << step;
            // Built in one go, this tree can have another shape than s, so equality and ranking
            // have to go by the elements and not by the nodes.
            const IntSeq rebuilt(static_cast<int>(v.size()), v.data());
            ASSERT_TRUE(s == rebuilt) << "step " << step;
            ASSERT_EQ(IntSeq::compare(s, rebuilt), _eRankSame);
            if (!v.empty()) {
                const int k = pick(0, static_cast<int>(v.size()) - 1);
                ASSERT_EQ(s.at(k), v[static_cast<std::size_t>(k)]);
                ASSERT_EQ(s.last(), v.back());
                // For one element the half is 0, so the prefix is empty, and that must count as a
                // match.
                ASSERT_TRUE(s.startsWith(rebuilt.take(static_cast<int>(v.size()) / 2)));
                ASSERT_TRUE(s.contains(v.back()));
            }
        }
        ASSERT_EQ(V(before), vBefore) << "a copy changed at step " << step;
    }
    EXPECT_EQ(V(s), v);
}

// ---- failing allocations -----------------------------------------------------

TEST(SeqFaults, FailedAllocationsLeaveOperandsAndLeakNothing) {
    // Holds the shared empty leaf from before the balance check begins, so that its creation does
    // not fall within the check.
    const IntSeq warm;
    const IntSeq base = iota(600);
    const IntSeq full = iota(32);
    AllocBalanceCheck balance;
    // Passed along with each operation below to compare both operands with freshly built
    // sequences. A failing ASSERT here leaves only the lambda, not the test.
    auto intact = [&] {
        ASSERT_EQ(base, iota(600));
        ASSERT_TRUE(valid(base));
        ASSERT_EQ(full, iota(32));
    };
    forEachAllocationFailure([&] { IntSeq::append4(base, 1, 2, 3, 4); }, intact);
    // The leaf is full, so adding in front needs a split and more than one new node, with a chance
    // to fail between them.
    forEachAllocationFailure([&] { IntSeq::prepend1(full, 7); }, intact);
    forEachAllocationFailure([&] { base.take(300).concat(base.drop(17)); }, intact);
    forEachAllocationFailure([&] { base.insertSeq(100, full); }, intact);
    forEachAllocationFailure([&] { IntSeq(600, V(base).data()); }, intact);
    // In place: the sequence keeps a valid tree holding its old elements, or
    // its old elements and the new one.
    forEachAllocationFailure([&] {
        // s shares the root of full, so the insertion must work on copies. Whatever it has done
        // when an allocation fails, full must not change.
        IntSeq s = full;
        try {
            s.insert(0, -1);
        } catch (...) {
            EXPECT_TRUE(valid(s));
            EXPECT_TRUE(s == full || s == IntSeq::prepend1(full, -1)) << s.size();
            // Rethrown so that the failure still reaches forEachAllocationFailure, which was given
            // this lambda.
            throw;
        }
    }, intact);
    forEachAllocationFailure([&] {
        IntSeq s = base;
        try {
            s.removeAt(300);
        } catch (...) {
            // After a failed removal the tree must still be valid. Nothing is asked here about
            // which elements it holds, but base, which shares the nodes, must be unchanged.
            EXPECT_TRUE(valid(s));
            throw;
        }
    }, intact);
}

// A removal inside one leaf of a tree that the sequence alone holds runs on
// the tree itself (no copy of the root); where its nodes are shared with
// another value, a failed allocation leaves both values as they were.
TEST(SeqFaults, RemovalInsideOneLeafKeepsTheRootAndFailsCleanly) {
    const IntSeq warm;
    IntSeq own = iota(3000);
    // A raw pointer adds no reference, so the sequence remains the only holder of its tree, as the
    // removal in place requires.
    const _eBaseNode<int>* root = own.rootNode();
    own.removeAt(1000);
    EXPECT_EQ(own.rootNode(), root);
    EXPECT_EQ(own.size(), 2999);
    EXPECT_EQ(own.at(1000), 1001);
    EXPECT_TRUE(valid(own));

    const IntSeq base = iota(3000);
    AllocBalanceCheck balance;
    auto intact = [&] {
        ASSERT_EQ(base, iota(3000));
        ASSERT_TRUE(valid(base));
    };
    // What s holds after its append, the numbers 0 to 3000, and so what it must still hold if the
    // removal fails.
    const IntSeq before = iota(3001);
    forEachAllocationFailure([&] {
        IntSeq s = base;
        // Outside the try block, so a failure in the append itself goes straight out, and only the
        // check of base applies to it.
        s.append(3000);  // a root of its own over nodes shared with base
        try {
            s.removeAt(1000);
        } catch (...) {
            EXPECT_TRUE(valid(s));
            // Stricter than the removal in the test before: here the elements must be unchanged
            // too, not just the tree valid.
            EXPECT_EQ(s, before);
            throw;
        }
        EXPECT_EQ(s.size(), 3000);
        EXPECT_EQ(s.at(1000), 1001);
        EXPECT_TRUE(valid(s));
    }, intact);
}

// An append to a tree that the sequence alone holds goes straight into the
// last leaf (no copy of the root); when the leaf's block cannot grow, the
// sequence keeps its elements.
TEST(SeqFaults, AppendToAnUnsharedTreeKeepsTheRootAndFailsCleanly) {
    const IntSeq warm;
    IntSeq own = iota(1000);
    const _eBaseNode<int>* root = own.rootNode();
    // 1000 elements are 31 full leaves and one of 8, so 20 more bring the last leaf to 28. That is
    // within 32, and no new node is needed.
    for (int i = 1000; i < 1020; ++i) own.append(i);
    EXPECT_EQ(own.rootNode(), root);
    EXPECT_EQ(own, iota(1020));
    EXPECT_TRUE(valid(own));

    // 8: a one-leaf tree whose block grows; 40: room in the last leaf;
    // 64: a new leaf beside the full last one.
    for (int n : {8, 40, 64}) {
        SCOPED_TRACE(n);
        const IntSeq small = iota(n);
        AllocBalanceCheck balance;
        forEachAllocationFailure([&] {
            // Built inside the operation so that s is the only holder of its tree. An allocation
            // that fails during the building leaves before the try block, and then only small is
            // checked.
            IntSeq s = iota(n);
            try {
                s.append(n);
            } catch (...) {
                // small has the same elements in nodes of its own, so it still shows the old
                // contents even if the failed append had damaged the tree of s.
                EXPECT_EQ(s, small);
                EXPECT_TRUE(valid(s));
                throw;
            }
            EXPECT_EQ(s, iota(n + 1));
            EXPECT_TRUE(valid(s));
        }, [&] { ASSERT_EQ(small, iota(n)); });
    }
}
