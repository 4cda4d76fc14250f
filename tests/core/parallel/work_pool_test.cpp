// The shared pool of workers: every item of a split loop done exactly once,
// also when the loop is split from a worker while every worker is busy, and
// a failure brought back to the caller; ordered work handing its items back
// in order however the workers finish them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/parallel/ordered_work.h"
#include "core/parallel/work_pool.h"
#include "core/resample/resample_filtered.h"
#include "core/defaults/library_defaults.h"
#include "platform/system/exceptions.h"
#include "platform/system/resource_limits.h"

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

// The count is measured once, by whichever thread asks first; many asking at
// once all get the same, and the shared pool has no more workers than the
// processors the process may use.
TEST(WorkPool, TheCoreCountIsMeasuredOnceFromAnyThreadAndBoundsThePool)
{
    ProcessorCoreCountCache.store(-1);
    std::vector<int32_t> Seen(8, 0);
    std::vector<std::thread> Askers;
    for (size_t i = 0; i < Seen.size(); ++i)
        Askers.emplace_back([&Seen, i] { Seen[i] = ProcessorCoreCount(); });
    for (std::thread& Asker : Askers)
        Asker.join();
    for (int32_t Count : Seen)
        EXPECT_EQ(Count, Seen[0]);
    EXPECT_GE(Seen[0], 1);
    EXPECT_LE(Seen[0], UsableProcessorCount());
    EXPECT_LE(TIEWorkPool::Shared().WorkerCount(), UsableProcessorCount());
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

// A failing Make or Run is its item's outcome: the item is handed out in
// its place with the failure, a half-made item is never run, and the items
// after it go on. A consumer that takes no failure gets it raised, and its
// next call goes on with the next item.
TEST(OrderedWork, FailuresComeBackWithTheirItems)
{
    struct TItem {
        size_t Index = 0;
        bool Made = false;
        bool Ran = false;
    };
    std::atomic<int> RanHalfMade{0};
    std::vector<std::string> Outcomes;
    {
        TIEOrderedWork<TItem> Work(
            8, 3,
            [](size_t i, TItem& Item) {
                Item.Index = i;
                if (i == 3)
                    throw std::runtime_error("make 3");
                Item.Made = true;
            },
            [&](TItem& Item) {
                if (!Item.Made)
                    RanHalfMade.fetch_add(1);
                if (Item.Index == 5)
                    throw std::runtime_error("run 5");
                Item.Ran = true;
            });
        TItem Item;
        std::exception_ptr Failure;
        while (!Work.Done())
            if (Work.Next(Item, 10, &Failure))
                Outcomes.push_back(Failure ? FailureReason(Failure) : Item.Ran ? "ran" : "not run");
    }
    EXPECT_EQ(Outcomes, (std::vector<std::string>{"ran", "ran", "ran", "make 3", "ran", "run 5", "ran", "ran"}));
    EXPECT_EQ(RanHalfMade.load(), 0);

    TIEOrderedWork<TItem> Work(
        3, 2, [](size_t i, TItem& Item) { Item.Index = i; },
        [](TItem& Item) {
            if (Item.Index == 1)
                throw std::runtime_error("run 1");
        });
    std::vector<size_t> Taken;
    int Raised = 0;
    TItem Item;
    while (!Work.Done()) {
        try {
            if (Work.Next(Item, 10))
                Taken.push_back(Item.Index);
        } catch (const std::runtime_error&) {
            ++Raised;
        }
    }
    EXPECT_EQ(Taken, (std::vector<size_t>{0, 2}));
    EXPECT_EQ(Raised, 1);
}

// A stop tells the items under way to end and waits only for that: work
// that would go on until told (a slow decode) ends with the stop. The
// guard only keeps a fault from hanging the test.
TEST(OrderedWork, AStopEndsTheItemsUnderWay)
{
    struct TItem {
        std::shared_ptr<std::atomic<bool>> Abort = std::make_shared<std::atomic<bool>>(false);
    };
    std::atomic<int> Started{0}, Ended{0}, GuardExpired{0};
    TIEOrderedHooks<TItem> Hooks;
    Hooks.Abort = [](TItem& Item) { Item.Abort->store(true); };
    TIEOrderedWork<TItem> Work(
        6, 6, [](size_t, TItem&) {},
        [&](TItem& Item) {
            Started.fetch_add(1);
            const auto Guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!Item.Abort->load()) {
                if (std::chrono::steady_clock::now() > Guard) {
                    GuardExpired.fetch_add(1);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            Ended.fetch_add(1);
        },
        Hooks);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Started.load() == 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(Started.load(), 0);
    Work.Stop();
    EXPECT_EQ(GuardExpired.load(), 0);
    EXPECT_EQ(Ended.load(), Started.load());
}

// Items that cost memory wait for the budget, but for the oldest, which
// passes alone: what runs at once stays within the budget and one item (an
// item above the whole budget counts as the budget: two such at most),
// whatever the number of workers, and the items still come back in order.
TEST(OrderedWork, ItemsUnderWayStayWithinTheMemoryBudget)
{
    struct TItem {
        size_t Index = 0;
        int64_t Cost = 0;
    };
    TIEMemoryBudget Budget(100);
    std::atomic<int64_t> Held{0}, MostHeld{0};
    TIEOrderedHooks<TItem> Hooks;
    Hooks.Budget = &Budget;
    Hooks.Cost = [](TItem& Item) { return Item.Cost; };
    TIEOrderedWork<TItem> Work(
        40, 16,
        [](size_t i, TItem& Item) {
            Item.Index = i;
            Item.Cost = i % 4 == 0 ? 150 : 40;  // some larger than the whole budget
        },
        [&](TItem& Item) {
            const int64_t Now = Held.fetch_add(Item.Cost) + Item.Cost;
            int64_t Most = MostHeld.load();
            while (Now > Most && !MostHeld.compare_exchange_weak(Most, Now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Held.fetch_sub(Item.Cost);
        },
        Hooks);
    std::vector<size_t> Order;
    TItem Item;
    while (!Work.Done())
        if (Work.Next(Item, 10))
            Order.push_back(Item.Index);
    ASSERT_EQ(Order.size(), 40u);
    for (size_t i = 0; i < Order.size(); ++i)
        EXPECT_EQ(Order[i], i);
    EXPECT_LE(MostHeld.load(), 150 + 150);
    EXPECT_LE(Budget.Peak(), 2 * 100);
}

}  // namespace
