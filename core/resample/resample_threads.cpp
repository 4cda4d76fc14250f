/*
 * Runs row work on threads and reports how many cores there are for it. Each worker calls its
 * stored function once on its span of rows and keeps any exception instead of letting it leave the
 * thread. The pool owns the workers: Add starts one at once, and WaitAll joins them all, then
 * raises the first failure in the order added.
 */
#include <algorithm>
#include <utility>

#include "core/resample/resample_filtered.h"
#include "core/defaults/library_defaults.h"
#include "platform/system/resource_limits.h"
#include "platform/system/sysinfo.h"
#include "platform/system/thread_start.h"

int32_t ProcessorCoreCount()
{
    int32_t Count = ProcessorCoreCountCache.load(std::memory_order_acquire);
    if (Count == -1) {
        // Threads that ask at once may all measure; they find the same.
        const int32_t Usable = int32_t(UsableProcessorCount());
        const int32_t Cores = PhysicalProcessorCores();
        // With 8 usable processors on 4 cores this gives 4, with 2 usable 2; a core count of 0
        // leaves the usable count.
        Count = std::max(1, Cores > 0 ? std::min(Cores, Usable) : Usable);
        ProcessorCoreCountCache.store(Count, std::memory_order_release);
    }
    return Count;
}

TResampleHorizThread::TResampleHorizThread(int32_t FirstRow, int32_t RowCount, TWork Work, int32_t WorkerIndex)
    : FFirstRow(FirstRow), FRowCount(RowCount), FWorkerIndex(WorkerIndex), FWork(std::move(Work))
{
}

TResampleHorizThread::~TResampleHorizThread()
{
    // The thread works on this object's members, so it must end before they go.
    Join();
}

void TResampleHorizThread::Execute()
{
    if (FRowCount > 0 && FWork) {
        try {
            FWork(FFirstRow, FRowCount, FWorkerIndex);
        } catch (...) {
            FFailure = std::current_exception();
        }
    }
    // Stored last, so that FFailure is already set once the flag reads true.
    FFinished.store(true, std::memory_order_release);
}

void TResampleHorizThread::Start()
{
    FThread = StartThread([this] { Execute(); });
}

void TResampleHorizThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

TIEThreadPool::~TIEThreadPool()
{
    for (auto& Thread : FThreads)
        Thread->Join();
}

void TIEThreadPool::Add(std::unique_ptr<TResampleHorizThread> Thread)
{
    FThreads.push_back(std::move(Thread));
    try {
        FThreads.back()->Start();
    } catch (...) {
        // A share that never started would never be finished: it is not
        // the pool's.
        FThreads.pop_back();
        throw;
    }
}

bool TIEThreadPool::AllFinished() const
{
    for (const auto& Thread : FThreads)
        if (!Thread->Finished())
            return false;
    return true;
}

void TIEThreadPool::WaitAll()
{
    std::exception_ptr First;
    for (auto& Thread : FThreads) {
        Thread->Join();
        if (!First)
            First = Thread->Failure();
    }
    // Emptied before raising, so the pool can be filled again even after a failure.
    FThreads.clear();
    if (First)
        std::rethrow_exception(First);
}
