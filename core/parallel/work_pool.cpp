#include "core/parallel/work_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

#include "core/resample/resample_filtered.h"

TIEWorkPool::TIEWorkPool(int32_t Threads)
{
    Threads = std::max(Threads, 1);
    FThreads.reserve(size_t(Threads));
    for (int32_t I = 0; I < Threads; ++I)
        FThreads.emplace_back([this] { Run(); });
}

TIEWorkPool::~TIEWorkPool()
{
    {
        std::lock_guard<std::mutex> Guard(FLock);
        FStopping = true;
    }
    FWake.notify_all();
    for (std::thread& Thread : FThreads)
        Thread.join();
}

TIEWorkPool& TIEWorkPool::Shared()
{
    static TIEWorkPool Pool(ProcessorCoreCount());
    return Pool;
}

void TIEWorkPool::Post(std::function<void()> Task)
{
    {
        std::lock_guard<std::mutex> Guard(FLock);
        FTasks.push_back(std::move(Task));
    }
    FWake.notify_one();
}

void TIEWorkPool::Run()
{
    for (;;) {
        std::function<void()> Task;
        {
            std::unique_lock<std::mutex> Guard(FLock);
            FWake.wait(Guard, [this] { return FStopping || !FTasks.empty(); });
            // Tasks posted before the stop still run: their posters wait
            // on them.
            if (FTasks.empty())
                return;
            Task = std::move(FTasks.front());
            FTasks.pop_front();
        }
        try {
            Task();
        } catch (...) {
        }
    }
}

namespace {

// What the slices of one ParallelFor share; helpers that start after the
// last slice was taken find nothing to do and only drop their reference.
struct TParallelLoop {
    const std::function<void(int64_t, int64_t)>* Body = nullptr;
    int64_t Count = 0;
    int64_t Grain = 1;
    int64_t Slices = 0;
    std::atomic<int64_t> Next{0};
    std::mutex Lock;
    std::condition_variable Done;
    int64_t Finished = 0;
    std::exception_ptr Failure;

    // Takes and runs slices until none is left.
    void Work()
    {
        for (;;) {
            const int64_t Slice = Next.fetch_add(1, std::memory_order_relaxed);
            if (Slice >= Slices)
                return;
            const int64_t First = Slice * Grain;
            const int64_t Last = std::min(Count, First + Grain);
            std::exception_ptr Error;
            try {
                (*Body)(First, Last);
            } catch (...) {
                Error = std::current_exception();
            }
            std::lock_guard<std::mutex> Guard(Lock);
            if (Error && !Failure)
                Failure = Error;
            if (++Finished == Slices)
                Done.notify_all();
        }
    }
};

}  // namespace

void TIEWorkPool::ParallelFor(int64_t Count, int64_t Grain, const std::function<void(int64_t, int64_t)>& Body,
                              int32_t Helpers)
{
    if (Count <= 0)
        return;
    Grain = std::max<int64_t>(Grain, 1);
    const int64_t Slices = (Count + Grain - 1) / Grain;
    if (Slices == 1) {
        Body(0, Count);
        return;
    }
    auto Loop = std::make_shared<TParallelLoop>();
    Loop->Body = &Body;
    Loop->Count = Count;
    Loop->Grain = Grain;
    Loop->Slices = Slices;
    int64_t Wanted = Helpers > 0 ? std::min<int64_t>(Helpers, WorkerCount()) : WorkerCount();
    Wanted = std::min(Wanted, Slices - 1);
    for (int64_t I = 0; I < Wanted; ++I)
        Post([Loop] { Loop->Work(); });
    Loop->Work();
    std::unique_lock<std::mutex> Guard(Loop->Lock);
    Loop->Done.wait(Guard, [&] { return Loop->Finished == Loop->Slices; });
    if (Loop->Failure)
        std::rethrow_exception(Loop->Failure);
}
