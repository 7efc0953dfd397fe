// Concatenation against std::vector: random trees of every shape up to level
// 4, joined at random with each other and with themselves; and every join
// again with each of its allocations failing in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "btree_concat_fixture.hpp"

using namespace qzrt;
using namespace qztest;

namespace {

// A random tree of the given level: leaves of 1 to 32 elements (often full),
// branches of 1 to 16 children (fewer high up, so the trees stay small).
template <class T>
NodeH<T> randomTree(Builder<T>& b, std::mt19937& rng, int level) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    if (level == 0) return b.leaf(pick(0, 3) == 0 ? 32 : pick(1, 32));
    const int most = level == 1 ? 16 : level == 2 ? 6 : 2;
    int k = pick(1, most);
    if (level <= 2 && pick(0, 4) == 0) k = pick(14, 16);
    std::vector<NodeH<T>> kids;
    for (int i = 0; i < k; ++i) kids.push_back(randomTree(b, rng, level - 1));
    return b.branch(kids);
}

template <class T>
struct Entry {
    NodeH<T> tree;
    std::vector<int> model;
};

template <class T>
void checkJoin(const Entry<T>& a, const Entry<T>& c, NodeH<T>& out) {
    const auto refsA = snapshot(a.tree.get());
    const auto refsC = snapshot(c.tree.get());
    const auto shapeA = snapshot(a.tree.get(), false);
    const auto shapeC = snapshot(c.tree.get(), false);
    {
        NodeH<T> r = a.tree->concat(c.tree.get());
        ASSERT_TRUE(qztest::checkTree(r));
        ASSERT_EQ(flatten(r), joined(a.model, c.model));
        EXPECT_EQ(_eRefCount(r.get()), 1);
        EXPECT_TRUE(snapshot(a.tree.get(), false) == shapeA);
        EXPECT_TRUE(snapshot(c.tree.get(), false) == shapeC);
        EXPECT_TRUE(sharesOffEdge(a.tree.get(), r.get(), true));
        EXPECT_TRUE(sharesOffEdge(c.tree.get(), r.get(), false));
        const std::int32_t higher = std::max(a.tree->level(), c.tree->level());
        EXPECT_GE(r->level(), higher);
        EXPECT_LE(r->level(), higher + 1);
    }
    EXPECT_TRUE(snapshot(a.tree.get()) == refsA) << "counts not restored";
    EXPECT_TRUE(snapshot(c.tree.get()) == refsC) << "counts not restored";
    out = a.tree->concat(c.tree.get());
}

// Joins random pairs from a pool of trees; returns the highest level joined.
template <class T>
int randomJoins(unsigned seed, int rounds) {
    int highest = 0;
    std::mt19937 rng(seed);
    Builder<T> b;
    std::vector<Entry<T>> pool;
    for (int level = 0; level <= 4; ++level)
        for (int i = 0; i < (level < 4 ? 3 : 2); ++i) {
            NodeH<T> t = randomTree(b, rng, level);
            pool.push_back({t, flatten(t)});
        }
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Entry<T>& a = pool[pick(pool.size())];
        const Entry<T>& c = pool[pick(pool.size())];
        NodeH<T> r;
        checkJoin(a, c, r);
        if (::testing::Test::HasFatalFailure()) return highest;
        highest = std::max({highest, static_cast<int>(a.tree->level()), static_cast<int>(c.tree->level())});
        // Results join the pool while they stay at level 4 or below and not
        // too large, so later rounds join trees built by concatenation.
        if (r->level() <= 4 && r->count() < 6000) {
            Entry<T> e{r, joined(a.model, c.model)};
            pool[pick(pool.size())] = std::move(e);
        }
    }
    return highest;
}

class ConcatRandom : public ConcatTest {};

TEST_F(ConcatRandom, PlainElements) {
    int highest = 0;
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        highest = std::max(highest, randomJoins<int>(seed, 60));
    }
    EXPECT_EQ(highest, 4);
}

TEST_F(ConcatRandom, ByteElements) { randomJoins<unsigned char>(31u, 60); }

TEST_F(ConcatRandom, CompositeElements) { randomJoins<Rec>(11u, 60); }

TEST_F(ConcatRandom, CountedElements) { randomJoins<H>(21u, 60); }

// Every allocation of a join fails in turn: the failure passes out, the
// operands keep their elements and counts, and nothing is left over.
TEST_F(ConcatRandom, FailedAllocationChangesNothing) {
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Builder<Rec> b;
        NodeH<Rec> a = randomTree(b, rng, round % 4);
        NodeH<Rec> c = randomTree(b, rng, (round / 4) % 4);
        const auto refsA = snapshot(a.get());
        const auto refsC = snapshot(c.get());
        const long live = qztest::LiveObject::live();
        qztest::AllocBalance start;
        const unsigned long failures = qztest::forEachAllocationFailure(
            [&] { a->concat(c.get()); },
            [&] {
                EXPECT_TRUE(snapshot(a.get()) == refsA);
                EXPECT_TRUE(snapshot(c.get()) == refsC);
                EXPECT_EQ(qztest::LiveObject::live(), live);
                EXPECT_EQ(start.delta(), 0);
            });
        EXPECT_GE(failures, 1u);
    }
}

// The fixed cases in which a child grows and is joined again, with failures.
TEST_F(ConcatRandom, FailedAllocationInGrowingJoins) {
    Builder<H> b;
    std::vector<std::pair<NodeH<H>, NodeH<H>>> cases;
    cases.push_back({b.leavesOf(15, 32), b.leaf(1)});     // last leaf overflows, new level
    cases.push_back({b.leaf(20), b.leavesOf(15, 20)});    // first leaf overflows, new level
    cases.push_back({b.leaf(20), b.leavesOf(3, 20)});     // first leaf overflows, merged
    cases.push_back({b.leavesOf(8, 2), b.leavesOf(8, 2)});  // new level at once
    cases.push_back({b.leavesOf(3, 2), b.leavesOf(4, 2)});  // merged
    for (auto& [a, c] : cases) {
        const auto refsA = snapshot(a.get());
        const auto refsC = snapshot(c.get());
        qztest::AllocBalance start;
        qztest::forEachAllocationFailure([&] { a->concat(c.get()); },
                                         [&] {
                                             EXPECT_TRUE(snapshot(a.get()) == refsA);
                                             EXPECT_TRUE(snapshot(c.get()) == refsC);
                                             EXPECT_EQ(start.delta(), 0);
                                         });
    }
}

}  // namespace
