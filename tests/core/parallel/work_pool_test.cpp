// The shared pool of workers: every item of a split loop done exactly once,
// also when the loop is split from a worker while every worker is busy, and
// a failure brought back to the caller; ordered work handing its items back
// in order however the workers finish them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/parallel/ordered_work.h"
#include "core/parallel/work_pool.h"

namespace {

TEST(WorkPool, ParallelForDoesEveryItemOnceAndBringsBackAFailure)
{
    TIEWorkPool Pool(3);
    for (int64_t Count : {int64_t(1), int64_t(7), int64_t(1000)}) {
        std::vector<std::atomic<int>> Seen(static_cast<size_t>(Count));
        Pool.ParallelFor(Count, 5, [&](int64_t First, int64_t Last) {
            for (int64_t i = First; i < Last; ++i)
                Seen[size_t(i)].fetch_add(1);
        });
        for (int64_t i = 0; i < Count; ++i)
            EXPECT_EQ(Seen[size_t(i)].load(), 1) << "item " << i << " of " << Count;
    }
    EXPECT_THROW(Pool.ParallelFor(100, 1,
                                  [](int64_t First, int64_t) {
                                      if (First == 42)
                                          throw std::runtime_error("item 42");
                                  }),
                 std::runtime_error);
}

TEST(WorkPool, ALoopSplitFromBusyWorkersStillFinishes)
{
    // Every worker runs a task that splits a loop of its own: the helpers
    // it posts cannot start, so each caller does its slices itself.
    TIEWorkPool Pool(2);
    std::atomic<int64_t> Sum{0};
    std::atomic<int> Finished{0};
    for (int t = 0; t < 2; ++t)
        Pool.Post([&] {
            Pool.ParallelFor(50, 1, [&](int64_t First, int64_t Last) {
                for (int64_t i = First; i < Last; ++i)
                    Sum.fetch_add(i);
            });
            Finished.fetch_add(1);
        });
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Finished.load() < 2 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(Finished.load(), 2);
    EXPECT_EQ(Sum.load(), 2 * (49 * 50 / 2));
}

TEST(OrderedWork, ItemsComeBackInOrderAndAStopLeavesNothingRunning)
{
    // Later items finish first (the earlier ones sleep longer).
    struct TItem {
        size_t Index = 0;
        bool Done = false;
    };
    std::vector<size_t> Order;
    {
        TIEOrderedWork<TItem> Work(
            24, 6, [](size_t i, TItem& Item) { Item.Index = i; },
            [](TItem& Item) {
                std::this_thread::sleep_for(std::chrono::milliseconds(Item.Index % 6 == 0 ? 20 : 1));
                Item.Done = true;
            });
        TItem Item;
        while (!Work.Done())
            if (Work.Next(Item, 10)) {
                EXPECT_TRUE(Item.Done);
                Order.push_back(Item.Index);
            }
    }
    ASSERT_EQ(Order.size(), 24u);
    for (size_t i = 0; i < Order.size(); ++i)
        EXPECT_EQ(Order[i], i);

    // Stopped after the first item: the rest never starts or is waited for.
    std::atomic<int> Running{0}, Ran{0};
    {
        TIEOrderedWork<TItem> Work(
            1000, 8, [](size_t i, TItem& Item) { Item.Index = i; },
            [&](TItem&) {
                Running.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                Ran.fetch_add(1);
                Running.fetch_sub(1);
            });
        TItem Item;
        while (!Work.Next(Item, 10)) {
        }
        Work.Stop();
        EXPECT_EQ(Running.load(), 0);
        EXPECT_FALSE(Work.Next(Item, 0));
    }
    EXPECT_LT(Ran.load(), 1000);
}

}  // namespace
