// A pool's end reached from one of its own workers: a task that lets go of
// the pool, and the process ended by a library's exit on a worker, when
// the static pool goes. Neither may wait for the worker it runs on (a
// thread joining itself aborts the process), nor without end for a worker
// that is blocked.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/parallel/work_pool.h"
#include "tests/helper_process.h"

namespace {

// A flag one thread sets and others wait on, for a bounded time only.
class TEvent {
public:
    void Set()
    {
        std::lock_guard<std::mutex> Guard(FLock);
        FSet = true;
        FChanged.notify_all();
    }
    // False when not set within Seconds (a hang detector, not a measure).
    bool Wait(int Seconds)
    {
        std::unique_lock<std::mutex> Guard(FLock);
        return FChanged.wait_for(Guard, std::chrono::seconds(Seconds), [this] { return FSet; });
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FSet = false;
};

constexpr int ExitStatus = 7;
constexpr int NoSecondWorker = 3;

}  // namespace

TEST(WorkPoolEnd, LetGoFromItsOwnTaskWhileAnotherWorkerIsBlocked)
{
    auto Pool = std::make_shared<TIEWorkPool>(2);
    if (Pool->WorkerCount() < 2)
        GTEST_SKIP() << "the system started one worker only";
    // Shared with the blocked task, which outlives the test's frame when
    // the pool lets its worker go.
    auto Blocked = std::make_shared<TEvent>(), Release = std::make_shared<TEvent>();
    Pool->Post([Blocked, Release] {
        Blocked->Set();
        Release->Wait(600);
    });
    ASSERT_TRUE(Blocked->Wait(60));
    // The task lets go of the last owner, once this thread has let go.
    TEvent LetGo, Destroyed;
    std::weak_ptr<TIEWorkPool> Watched = Pool;
    Pool->Post([&, Owner = Pool]() mutable {
        LetGo.Wait(60);
        Owner.reset();
        Destroyed.Set();
    });
    Pool.reset();
    LetGo.Set();
    const bool Ended = Destroyed.Wait(120);
    Release->Set();
    ASSERT_TRUE(Ended) << "the pool's end waited on its own worker or on the blocked one";
    EXPECT_TRUE(Watched.expired());
}

// The helper: the process's pool with one worker blocked, and the process
// ended from another worker's task, as a library that gives up does.
TEST(WorkPoolEnd, DISABLED_ExitFromAWorker)
{
    TIEWorkPool& Pool = TIEWorkPool::Shared();
    if (Pool.WorkerCount() < 2)
        _exit(NoSecondWorker);
    auto Blocked = std::make_shared<TEvent>();
    auto Never = std::make_shared<TEvent>();
    Pool.Post([Blocked, Never] {
        Blocked->Set();
        Never->Wait(600);
    });
    if (!Blocked->Wait(60))
        _exit(NoSecondWorker);
    Pool.Post([] { std::exit(ExitStatus); });
    // This thread waits as a poster would; the exit ends it.
    Never->Wait(600);
    _exit(0);
}

TEST(WorkPoolEnd, AnExitFromAWorkerEndsTheProcessWithItsStatus)
{
    // No leak check at the helper's exit: the blocked worker's task is
    // still under way, by design.
    const pid_t Helper = helper_process::Start("WorkPoolEnd.DISABLED_ExitFromAWorker",
                                               {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
    ASSERT_GT(Helper, 0);
    int Status = 0;
    if (!helper_process::EndsWithin(Helper, 120000, Status))
        FAIL() << "the exit waited without end on a worker";
    ASSERT_TRUE(WIFEXITED(Status)) << "the helper died by signal " << WTERMSIG(Status);
    if (WEXITSTATUS(Status) == NoSecondWorker)
        GTEST_SKIP() << "the system started one worker only";
    EXPECT_EQ(WEXITSTATUS(Status), ExitStatus);
}
