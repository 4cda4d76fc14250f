#pragma once

// One pool of worker threads for the whole process, one per core (the count
// the resampler uses), made on first use and stopped at exit. A worker the
// system will not start (memory or threads run short) is done without: the
// pool works with those it has, and tries again for the missing ones as
// work is posted. Long jobs that
// are many independent pictures (a conversion's pages, a grid's thumbnails)
// post them here; loops over rows split themselves over the same workers
// with ParallelFor, so two kinds of work never oversubscribe the machine.
//
// Nothing posted here may touch a widget: results go back to the GUI thread
// through whatever the poster waits on.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TIEWorkPool {
public:
    // Up to Threads workers (at least 1 is asked for), as many as the
    // system starts now.
    explicit TIEWorkPool(int32_t Threads) : TIEWorkPool(Threads, false) {}
    // Waits for the tasks already posted, then joins the workers. Ended on
    // one of its own workers (a task let go of the last owner, or the
    // process ends from a task: a library called exit), it waits for that
    // worker never, since the worker is the caller, and for the others a
    // few seconds at most, since they may be waiting on the caller's work;
    // so does the process's pool, which ends at exit on whichever thread
    // ends the process. Workers not joined are let go and end with their
    // tasks.
    ~TIEWorkPool();
    TIEWorkPool(const TIEWorkPool&) = delete;
    TIEWorkPool& operator=(const TIEWorkPool&) = delete;

    // The process's pool, ProcessorCoreCount() workers.
    static TIEWorkPool& Shared();

    // The workers running now.
    int32_t WorkerCount() const;

    // Runs Task on a worker, tasks starting in the order posted. A task
    // must not let an exception out: nobody would hear of it (it is
    // swallowed). Work that can fail carries its failure to whoever waits
    // for it, as the ordered work and the conversion's batch do.
    //
    // Raises, with nothing queued, when no worker runs and none can be
    // started (EThreadUnavailable), or when memory runs out: the poster
    // then runs the task itself or fails its work with that reason.
    void Post(std::function<void()> Task);

    // For tests: while it lives, Shared() is Pool (made, say, while thread
    // starts fail). Scopes do not nest; no work may be under way on either
    // pool when one begins or ends.
    class TSharedScope {
    public:
        explicit TSharedScope(TIEWorkPool& Pool);
        ~TSharedScope();
        TSharedScope(const TSharedScope&) = delete;
        TSharedScope& operator=(const TSharedScope&) = delete;
    };

    // Body(First, Last) over [0, Count) in slices of Grain items, run by the
    // calling thread and up to Helpers workers at once (0: all of them);
    // returns when every slice is done and raises the first failure. Safe to
    // call from a worker: the caller takes slices itself, so it finishes even
    // when every worker is busy.
    void ParallelFor(int64_t Count, int64_t Grain, const std::function<void(int64_t, int64_t)>& Body,
                     int32_t Helpers = 0);

private:
    // ProcessPool: the one Shared() makes, which goes at exit.
    TIEWorkPool(int32_t Threads, bool ProcessPool);

    // What the workers share with the pool: a worker let go by the
    // destructor still holds it, so that it never touches a pool that is
    // gone.
    struct TState {
        std::mutex Lock;
        std::condition_variable Wake;
        std::deque<std::function<void()>> Tasks;
        bool Stopping = false;
        // Workers that left their loop, told through Left.
        size_t Finished = 0;
        std::condition_variable Left;
    };
    static void Run(const std::shared_ptr<TState>& State);
    // One more worker when fewer run than were asked for; false when the
    // system would not start it. Under the state's lock.
    bool StartWorker();

    std::shared_ptr<TState> FState;
    // Room for every worker asked for is reserved at once, so that adding
    // one never moves (or fails to move) the running ones. Under the
    // state's lock.
    std::vector<std::thread> FThreads;
    size_t FWanted = 1;
    bool FProcessPool = false;
};
