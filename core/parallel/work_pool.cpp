#include "core/parallel/work_pool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <exception>
#include <memory>

#include "core/resample/resample_filtered.h"
#include "platform/system/thread_start.h"

namespace {

// The pool Shared() answers in place of the process's own, for tests.
std::atomic<TIEWorkPool*> SharedOverride{nullptr};

// How long a pool that cannot wait without end (see the destructor) waits
// for its workers to leave.
constexpr int StopWaitSeconds = 5;

}  // namespace

TIEWorkPool::TIEWorkPool(int32_t Threads, bool ProcessPool)
    : FState(std::make_shared<TState>()), FWanted(size_t(std::max(Threads, 1))), FProcessPool(ProcessPool)
{
    FThreads.reserve(FWanted);
    std::lock_guard<std::mutex> Guard(FState->Lock);
    while (FThreads.size() < FWanted && StartWorker()) {
    }
}

bool TIEWorkPool::StartWorker()
{
    if (FThreads.size() >= FWanted)
        return false;
    try {
        FThreads.push_back(StartThread([State = FState] { Run(State); }));
    } catch (...) {
        // No stack or no thread to be had now: the pool goes on with the
        // workers it has (at worst none, and the posters do the work).
        return false;
    }
    return true;
}

int32_t TIEWorkPool::WorkerCount() const
{
    std::lock_guard<std::mutex> Guard(FState->Lock);
    return int32_t(FThreads.size());
}

TIEWorkPool::~TIEWorkPool()
{
    const std::thread::id Self = std::this_thread::get_id();
    std::unique_lock<std::mutex> Guard(FState->Lock);
    FState->Stopping = true;
    FState->Wake.notify_all();
    const bool OnWorker = std::any_of(FThreads.begin(), FThreads.end(),
                                      [&](const std::thread& Thread) { return Thread.get_id() == Self; });
    const size_t Others = FThreads.size() - (OnWorker ? 1 : 0);
    const auto AllLeft = [&] { return FState->Finished >= Others; };
    // The process's pool goes at exit, which may come from any thread
    // (a library's exit on a thread of its own) that a worker waits on;
    // one of the workers cannot wait for itself, and the others may be
    // waiting for its work.
    bool Left = true;
    if (OnWorker || FProcessPool)
        Left = FState->Left.wait_for(Guard, std::chrono::seconds(StopWaitSeconds), AllLeft);
    else
        FState->Left.wait(Guard, AllLeft);
    Guard.unlock();
    for (std::thread& Thread : FThreads)
        if (Left && Thread.get_id() != Self)
            Thread.join();
        else
            Thread.detach();
}

TIEWorkPool& TIEWorkPool::Shared()
{
    if (TIEWorkPool* Override = SharedOverride.load(std::memory_order_acquire))
        return *Override;
    static TIEWorkPool Pool(ProcessorCoreCount(), true);
    return Pool;
}

TIEWorkPool::TSharedScope::TSharedScope(TIEWorkPool& Pool)
{
    SharedOverride.store(&Pool, std::memory_order_release);
}

TIEWorkPool::TSharedScope::~TSharedScope()
{
    SharedOverride.store(nullptr, std::memory_order_release);
}

void TIEWorkPool::Post(std::function<void()> Task)
{
    {
        std::lock_guard<std::mutex> Guard(FState->Lock);
        // The workers missing since the pool was made are asked for again
        // (a start that failed for want of memory may succeed now); with
        // none at all, the task would wait for ever, so it is refused.
        if (FThreads.size() < FWanted && !StartWorker() && FThreads.empty())
            throw EThreadUnavailable(EAGAIN);
        FState->Tasks.push_back(std::move(Task));
    }
    FState->Wake.notify_one();
}

void TIEWorkPool::Run(const std::shared_ptr<TState>& State)
{
    for (;;) {
        std::function<void()> Task;
        {
            std::unique_lock<std::mutex> Guard(State->Lock);
            State->Wake.wait(Guard, [&] { return State->Stopping || !State->Tasks.empty(); });
            // Tasks posted before the stop still run: their posters wait
            // on them.
            if (State->Tasks.empty()) {
                ++State->Finished;
                State->Left.notify_all();
                return;
            }
            Task = std::move(State->Tasks.front());
            State->Tasks.pop_front();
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
    // A helper that cannot be posted leaves its slices to the others and
    // to this thread.
    try {
        for (int64_t I = 0; I < Wanted; ++I)
            Post([Loop] { Loop->Work(); });
    } catch (...) {
    }
    Loop->Work();
    std::unique_lock<std::mutex> Guard(Loop->Lock);
    Loop->Done.wait(Guard, [&] { return Loop->Finished == Loop->Slices; });
    if (Loop->Failure)
        std::rethrow_exception(Loop->Failure);
}
