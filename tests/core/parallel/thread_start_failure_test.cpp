// Work split over threads when the system starts fewer threads than asked
// for (an address-space or process limit): the work goes on with the
// threads it has, down to the calling thread alone, and comes out exactly
// as one core makes it; nothing aborts, nothing waits for a thread that
// never ran.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <vector>

#include "core/parallel/ordered_work.h"
#include "core/parallel/work_pool.h"
#include "core/resample/resample_filtered.h"
#include "platform/system/exceptions.h"
#include "platform/system/system_reasons.h"
#include "platform/system/thread_start.h"
#include "tests/core/bitmap/iebitmap_test_support.h"
#include "tests/core/resample/resample_test_support.h"

namespace {

// Thread starts the system allows in each case: none at all, or only the
// first worker.
const int64_t AllowedStarts[] = {0, 1};

TEST(ThreadStartFailure, APoolWorksWithTheWorkersItCouldStart)
{
    for (const int64_t Allowed : AllowedStarts) {
        SCOPED_TRACE(testing::Message() << Allowed << " starts allowed");
        const TThreadStartLimit Limit(Allowed);
        TIEWorkPool Pool(4);
        EXPECT_EQ(Pool.WorkerCount(), Allowed);
        std::vector<std::atomic<int>> Seen(1000);
        Pool.ParallelFor(int64_t(Seen.size()), 7, [&](int64_t First, int64_t Last) {
            for (int64_t I = First; I < Last; ++I)
                Seen[size_t(I)].fetch_add(1);
        });
        for (size_t I = 0; I < Seen.size(); ++I)
            ASSERT_EQ(Seen[I].load(), 1) << "item " << I;
        // With no worker a posted task would wait for ever: it is refused
        // as the program's failure, in the system's words.
        std::exception_ptr Failure;
        try {
            Pool.Post([] {});
        } catch (...) {
            Failure = std::current_exception();
        }
        EXPECT_EQ(Failure != nullptr, Allowed == 0);
        if (Failure) {
            EXPECT_TRUE(IsProgramFailure(Failure));
            EXPECT_EQ(FailureReason(Failure), SystemReason(EAGAIN));
        }
    }
}

TEST(ThreadStartFailure, OrderedWorkGivesWhatOneWorkerGives)
{
    struct TItem {
        size_t Index = 0;
        uint64_t Value = 0;
    };
    const auto Run = [](TItem& Item) {
        uint64_t V = Item.Index + 1;
        for (int K = 0; K < 1000; ++K)
            V = V * 6364136223846793005u + 1442695040888963407u;
        Item.Value = V;
    };
    const auto Results = [&](size_t Window) {
        std::vector<uint64_t> Values;
        TIEOrderedWork<TItem> Work(40, Window, [](size_t I, TItem& Item) { Item.Index = I; }, Run);
        TItem Item;
        while (!Work.Done())
            if (Work.Next(Item, 10))
                Values.push_back(Item.Value);
        return Values;
    };
    const std::vector<uint64_t> One = Results(1);
    ASSERT_EQ(One.size(), 40u);
    for (const int64_t Allowed : AllowedStarts) {
        SCOPED_TRACE(testing::Message() << Allowed << " starts allowed");
        const TThreadStartLimit Limit(Allowed);
        TIEWorkPool Pool(4);
        const TIEWorkPool::TSharedScope Shared(Pool);
        EXPECT_EQ(Results(8), One);
    }
}

TEST(ThreadStartFailure, AResampleWhoseWorkersCannotStartGivesWhatOneCoreGives)
{
    TIEBitmap Source(301, 203, ie24RGB);
    FillPattern(Source, 7);
    TIEBitmap Reference(120, 410, ie24RGB);
    ASSERT_TRUE(ResampleFiltered(&Source, &Reference, rfLanczos3, {}, nullptr, 1));
    const std::vector<uint8_t> Expected = resample_test::PixelsOf(Reference);
    for (const int64_t Allowed : AllowedStarts)
        for (const bool WithProgress : {false, true}) {
            SCOPED_TRACE(testing::Message() << Allowed << " starts allowed, progress " << WithProgress);
            // Progress makes the calling thread poll the workers until they
            // end: a share that never started must not be waited for.
            int32_t Last = -1;
            TIEProgressEvent OnProgress;
            if (WithProgress)
                OnProgress = [&](TObject*, int32_t Percent) { Last = Percent; };
            TIEBitmap Dest(120, 410, ie24RGB);
            {
                const TThreadStartLimit Limit(Allowed);
                ASSERT_TRUE(ResampleFiltered(&Source, &Dest, rfLanczos3, OnProgress, nullptr, 4));
            }
            EXPECT_EQ(resample_test::PixelsOf(Dest), Expected);
            if (WithProgress) {
                EXPECT_GE(Last, 95);
            }
        }
}

}  // namespace
