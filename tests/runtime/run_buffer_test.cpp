/*
 * Checks that a growable run of elements keeps its order, destroys what it holds, and stays intact
 * when a copy throws in the middle of growth. The element type keeps its live count in a static
 * shared by both tests, so each test has to bring that count back to zero.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "cpp/btree/RunBuffer.hpp"

namespace {

// Counts live copies and can be told to fail the n-th copy.
struct Tracked {
    static int live;
    static int copiesUntilFailure;
    int value;
    explicit Tracked(int v) : value(v) { ++live; }
    Tracked(const Tracked& other) : value(other.value) {
        // Thrown before the count goes up, because an object whose constructor throws gets no
        // destructor call.
        if (copiesUntilFailure > 0 && --copiesUntilFailure == 0) throw std::runtime_error("copy failed");
        ++live;
    }
    ~Tracked() { --live; }
};
int Tracked::live = 0;
int Tracked::copiesUntilFailure = 0;

TEST(RunBuffer, KeepsOrderAcrossGrowthAndReleasesEverything) {
    {
        qzrt::detail::RunBuffer<Tracked> run;
        for (int i = 0; i < 100; ++i) run.push_back(Tracked(i));
        ASSERT_EQ(run.size(), 100u);
        int expected = 0;
        for (const Tracked& t : run) EXPECT_EQ(t.value, expected++);
        EXPECT_EQ(Tracked::live, 100);
        run.clear();
        EXPECT_TRUE(run.empty());
        EXPECT_EQ(Tracked::live, 0);
        run.push_back(Tracked(7));
        EXPECT_EQ(run.front().value, 7);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(RunBuffer, AFailedCopyWhileGrowingKeepsTheRunWhole) {
    qzrt::detail::RunBuffer<Tracked> run;
    for (int i = 0; i < 8; ++i) run.push_back(Tracked(i));
    // Tracked has no move constructor, so relocating the elements copies them, and the fourth copy
    // from here throws.
    Tracked::copiesUntilFailure = 4;  // fails inside the move to a larger block
    EXPECT_THROW(run.push_back(Tracked(8)), std::runtime_error);
    Tracked::copiesUntilFailure = 0;
    ASSERT_EQ(run.size(), 8u);
    int expected = 0;
    for (const Tracked& t : run) EXPECT_EQ(t.value, expected++);
    EXPECT_EQ(Tracked::live, 8);
}

}  // namespace
