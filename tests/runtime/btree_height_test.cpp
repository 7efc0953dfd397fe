// Trees stay low whatever the order of the operations, and element counts
// never pass the largest 32-bit signed value.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "seq_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

using IntSeq = _eSeq<int>;

IntSeq iota(int n, int from = 0) {
    IntSeq s;
    for (int i = 0; i < n; ++i) s.append(from + i);
    return s;
}

std::vector<int> V(const IntSeq& s) {
    std::vector<int> v;
    for (int i = 0; i < s.size(); ++i) v.push_back(s.at(i));
    return v;
}

// Number of leaves and elements, for the average fill of the leaves.
template <class T>
void countLeaves(const _eBaseNode<T>* n, long& leaves) {
    // Level 0 marks a leaf, and this test has to come before the cast below, which holds for
    // branch nodes alone. Counts add up in the caller's variable, so it must start at zero.
    if (n->level() == 0) {
        ++leaves;
        return;
    }
    const auto* b = static_cast<const _eBranchNode<T>*>(n);
    for (int k = 0; k < b->children.count; ++k) countLeaves<T>(b->child(k), leaves);
}

}  // namespace

// ---- the reported crashes ---------------------------------------------------

TEST(TreeHeight, FrontInsertionsCompareWithAppendedSequence) {
    IntSeq s, t;
    // Every insertion goes to the front, so s ends as 599, 598, ..., 0. The next loop appends the
    // same order, giving equal contents from two different build histories.
    for (int i = 0; i < 600; ++i) s.insert(0, i);
    for (int i = 599; i >= 0; --i) t.append(i);
    EXPECT_LE(s.rootNode()->level(), 3);
    EXPECT_TRUE(s == t);
    EXPECT_EQ(IntSeq::compare(s, t), _eRankSame);
    EXPECT_TRUE(s.startsWith(t.take(300)));
    EXPECT_TRUE(valid(s));
}

TEST(TreeHeight, PrependedStringWorksAsMapKey) {
    Str key;
    // 599 % 26 is 1, so the finished key starts with b and differs from zz at once. The second put
    // of key must find the first entry: the size stays 2 and the value 1 becomes 3.
    for (int i = 0; i < 600; ++i) key = Str::prepend1(key, static_cast<wchar_t>(L'a' + i % 26));
    EXPECT_LE(key.rootNode()->level(), 3);
    _eMap<Str, int> m;
    m.put(key, 1);
    m.put(S(L"zz"), 2);
    m.put(key, 3);
    EXPECT_EQ(m.size(), 2);
    EXPECT_EQ(m.at(key), 3);
    EXPECT_TRUE(valid(key));
}

TEST(ElementCount, ResultsPastTheLimitRaiseAndChangeNothing) {
    const IntSeq unit = iota(65536);
    const IntSeq five = iota(5);
    // 65536 * 32768 is 2^31, one past the limit. 65536 * 65536 is 2^32, which wraps to 0 in 32
    // bits, so a check made after a 32-bit multiplication would miss it.
    EXPECT_THROW(unit.repeat(32768), _xNoChoice);
    EXPECT_THROW(unit.repeat(65536), _xNoChoice);
    const IntSeq big = unit.repeat(32767);  // 2^31 - 65536 elements, shared subtrees
    EXPECT_EQ(big.size(), 2147418112);
    EXPECT_LE(big.rootNode()->level(), 8);  // 2^26 leaves need 7 levels at least
    // 2147418112 + 65541 is 2147483653, six past the limit.
    EXPECT_THROW(big.concat(unit.concat(five)), _xNoChoice);
    IntSeq grown = big;
    EXPECT_THROW(grown.appendSeq(unit.concat(five)), _xNoChoice);
    // Sharing the root with big shows that the failed call left the tree itself alone, not just
    // its size.
    EXPECT_TRUE(grown.sameRoot(big));
    // 65535 more elements reach 2147483647 exactly: the limit itself is allowed, and one further
    // element at either end raises.
    const IntSeq almost = big.concat(unit.take(65535));
    EXPECT_EQ(almost.size(), maxCollectionSize);
    IntSeq full = almost;
    EXPECT_THROW(full.append(1), _xNoChoice);
    EXPECT_THROW(full.insert(0, 1), _xNoChoice);
    EXPECT_TRUE(full.sameRoot(almost));
    EXPECT_FALSE(almost == five);
    EXPECT_EQ(almost.at(maxCollectionSize - 1), 65534);
    EXPECT_EQ(big.concat(five).size(), 2147418117);
}

// ---- height after many operations ---------------------------------------------

TEST(TreeHeight, OrderedAndRandomBuildsStayLow) {
    struct Case {
        const char* name;
        int n;
        int order;  // 0 descending, 1 random
    };
    for (const Case c : {Case{"descending", 20000, 0}, Case{"random", 200000, 1}}) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(1234);
        _eMap<int, int> m;
        _eSet<int> set;
        for (int i = 0; i < c.n; ++i) {
            // Descending keys run from 20000 down to 1. Random keys may repeat and then replace an
            // entry, which is why the average fill below divides m.size() and not c.n.
            const int k = c.order == 0 ? c.n - i : static_cast<int>(rng() % 100000000u);
            m.put(k, i);
            if (i < 20000) set.insert(k);
        }
        EXPECT_LE(m.rootNode()->level(), 6);
        EXPECT_LE(set.rootNode()->level(), 6);
        EXPECT_TRUE(valid(m));
        EXPECT_TRUE(valid(set));
        long leaves = 0;
        countLeaves(m.rootNode(), leaves);
        EXPECT_GE(static_cast<double>(m.size()) / leaves, 16.0);
    }
    IntSeq front;
    for (int i = 0; i < 20000; ++i) front.insert(0, i);
    EXPECT_LE(front.rootNode()->level(), 4);
    EXPECT_TRUE(valid(front));
}

TEST(TreeHeight, RandomInsertionsIntoALargeSequence) {
    const int n = 1000000;
    std::vector<int> items(n);
    for (int i = 0; i < n; ++i) items[i] = i;
    IntSeq s(n, items.data());
    std::mt19937 rng(99);
    // The modulus is size() + 1 so that the position after the last element can be drawn too.
    for (int i = 0; i < 10000; ++i) s.insert(static_cast<int>(rng() % static_cast<unsigned>(s.size() + 1)), -i);
    EXPECT_EQ(s.size(), n + 10000);
    EXPECT_LE(s.rootNode()->level(), 6);
    EXPECT_TRUE(valid(s));
}

TEST(TreeHeight, RoundsOfConcatsAndSlicesKeepContents) {
    IntSeq s = iota(2);
    std::vector<int> ref = V(s);
    for (int round = 0; round < 40; ++round) {
        for (int k = 0; k < 7; ++k) {
            // A piece has at most 31 values and starts are 100 apart, so no two pieces share a
            // value and a misplaced one shows up in the comparison with ref.
            const IntSeq piece = iota(k * 5 + 1, 1000 * round + 100 * k);
            s = (k % 2) ? s.concat(piece) : piece.concat(s);
            const std::vector<int> p = V(piece);
            if (k % 2)
                ref.insert(ref.end(), p.begin(), p.end());
            else
                ref.insert(ref.begin(), p.begin(), p.end());
        }
        // Each round adds 112 elements. Round 0 has 2 + 112 = 114, so start is 38 and len is 57;
        // later rounds settle at 223 elements cut to 111. With the size bounded, the height must
        // not creep up from round to round.
        const int start = static_cast<int>(ref.size()) / 3;
        const int len = static_cast<int>(ref.size()) / 2;
        s = s.slice(start, len);
        ref = std::vector<int>(ref.begin() + start, ref.begin() + start + len);
        ASSERT_TRUE(valid(s)) << round;
        ASSERT_LE(s.rootNode()->level(), 3) << round;
    }
    EXPECT_EQ(V(s), ref);
    // Removing runs in place keeps the tree low too.
    IntSeq big = iota(100000);
    // Each pass takes one element from the middle, then seven from the end of what is left.
    for (int i = 0; i < 50; ++i) {
        big.removeAt(big.size() / 2);
        big.takeInPlace(big.size() - 7);
    }
    EXPECT_LE(big.rootNode()->level(), 4);
    EXPECT_TRUE(valid(big));
}
