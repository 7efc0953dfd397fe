// The object heap list.
#include <gtest/gtest.h>

#include <vector>

#include "os/Heap.hpp"

using namespace qzrt;

namespace {

struct Link : _eHeapLink {
    Link(_eHeapElemBase* after, std::vector<int>& log, int id, int keep)
        : _eHeapLink(after), log(log), id(id), keep(keep) {}
    ~Link() override { log.push_back(-id); }
    void releaseLinks() override {
        log.push_back(id);
        references = keep;
    }
    std::vector<int>& log;
    int id;
    int keep;
};

TEST(ObjectHeap, LinksAndRelease) {
    std::vector<int> log;
    Link* kept = nullptr;
    {
        _eHeap heap;
        EXPECT_TRUE(heap.isHeap());
        auto* first = new Link(&heap, log, 1, 0);
        auto* second = new Link(&heap, log, 2, 0);  // goes before the first
        kept = new Link(first, log, 3, 1);          // after the first; still referenced
        EXPECT_EQ(heap.next, second);
        EXPECT_EQ(second->next, first);
        EXPECT_EQ(first->next, kept);
        EXPECT_EQ(kept->prev, first);
        EXPECT_EQ(first->prev, second);
        EXPECT_EQ(second->prev, &heap);
        EXPECT_FALSE(first->isHeap());
        EXPECT_EQ(first->references, 1);
        EXPECT_EQ(first->marked, 0);
    }
    // releaseLinks in list order, then the unreferenced ones deleted.
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3, -2, -1}));
    // The survivor was unlinked from the deleted ones: it follows the heap.
    EXPECT_EQ(kept->next, nullptr);
    kept->prev = nullptr;  // the heap is gone
    delete kept;
    { _eHeap empty; }  // nothing to do

    // After the main routine has returned, a heap leaves its elements alone.
    std::vector<int> late;
    _eSetMainReturned(true);
    Link* orphan = nullptr;
    {
        _eHeap heap;
        orphan = new Link(&heap, late, 7, 0);
    }
    _eSetMainReturned(false);
    EXPECT_TRUE(late.empty());
    orphan->prev = nullptr;
    delete orphan;

    const int a = _eNextHeapCounter();
    EXPECT_EQ(_eNextHeapCounter(), a + 1);
}

}  // namespace
