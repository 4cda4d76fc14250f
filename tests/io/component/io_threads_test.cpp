/*
 * Starts calls on background I/O threads and checks the list that keeps track of them. A starter
 * takes the list, the call and its arguments, and lists the thread before it returns;
 * WaitIOThreads then blocks until the list has emptied. A test that needs calls to be still
 * running holds them at a TGate, waits until they have arrived, looks at the list and only then
 * opens the gate. Since the calls capture the test's locals by reference, each test waits for its
 * threads before it reads what they left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "io/component/io_threads.h"
#include "platform/system/streams.h"
#include "platform/system/sync.h"

namespace {

using namespace std::chrono_literals;

// A bound on waits that must end: a deadlock fails the test instead of
// hanging the suite.
constexpr auto DeadlockBound = 20s;

// The component side: the abort flag and the thread list over it.
struct TComponentThreads {
    // Declared ahead of Threads, which is built over it: members die in reverse order, so the list
    // can still set the flag while its destructor waits.
    bool Aborting = false;
    // Held by pointer so that a test can destroy the list alone and still read the flag.
    std::unique_ptr<TIEIOThreadList> Threads = std::make_unique<TIEIOThreadList>(Aborting);
};

// Calls that wait at the gate until the test opens it.
struct TGate {
    // Stays set once signalled: a single SetEvent lets all the held calls through, and one that
    // reaches the wait late passes as well.
    TEvent Open{true, false};
    std::atomic<int32_t> Arrived{0};
    void Pass()
    {
        // Counted before the wait; counted after it, WaitArrived would wait for calls that are
        // themselves waiting for the test to open the gate.
        ++Arrived;
        Open.WaitFor(INFINITE);
    }
    // True once at least Count calls have entered Pass, false if the bound runs out first. A
    // counted call may be a step short of the wait itself, which does no harm because the event
    // stays set.
    bool WaitArrived(int32_t Count)
    {
        const auto Deadline = std::chrono::steady_clock::now() + DeadlockBound;
        while (Arrived < Count) {
            if (std::chrono::steady_clock::now() > Deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

TEST(IOThreads, EachCallShapeRunsOnceWithItsArguments)
{
    TComponentThreads C;
    TMemoryStream Stream;
    std::mutex Lock;
    std::vector<std::string> Calls;
    // The ten calls below run on threads of their own and share one vector, hence the lock.
    const auto Record = [&](std::string Call) {
        std::lock_guard<std::mutex> Guard(Lock);
        Calls.push_back(std::move(Call));
    };
    // The address as text: equal text shows that the call got this very stream.
    const std::string S = std::to_string(reinterpret_cast<intptr_t>(&Stream));
    TIEIOThreadList& L = *C.Threads;

    TIEIOThread::StartFileProc(L, [&](const std::string& F) { Record("file " + F); }, "a.bmp");
    TIEIOThread::StartStreamProc(L, [&](TStream* St) { Record("stream " + std::to_string(reinterpret_cast<intptr_t>(St))); }, &Stream);
    TIEIOThread::StartFileFunc(L, [&](const std::string& F) { Record("filefunc " + F); return 3; }, "b.gif");
    TIEIOThread::StartStreamFunc(L, [&](TStream* St) { Record("streamfunc " + std::to_string(reinterpret_cast<intptr_t>(St))); return 4; }, &Stream);
    TIEIOThread::StartFileFormatProc(L, [&](const std::string& F, int32_t T) { Record("fileformat " + F + " " + std::to_string(T)); }, "c.x", 5);
    TIEIOThread::StartStreamFormatProc(L, [&](TStream* St, int32_t T) { Record("streamformat " + std::to_string(reinterpret_cast<intptr_t>(St)) + " " + std::to_string(T)); }, &Stream, 8);
    TIEIOThread::StartIndexProc(L, [&](int32_t I) { Record("index " + std::to_string(I)); }, 7);
    TIEIOThread::StartMetafileProc(L, [&](const std::string& F, int32_t W, bool K, int32_t H) {
        Record("metafile " + F + " " + std::to_string(W) + " " + (K ? "keep" : "free") + " " + std::to_string(H));
    }, "d.wmf", 640, true, 480);
    TIEIOThread::StartUrlProc(L, [&](const std::string& U) { Record("url " + U); }, "http://host/e.png");
    TIEIOThread::Start(L, [&] { Record("bound"); });

    L.WaitIOThreads(false);
    EXPECT_EQ(L.Count(), 0);
    // Threads end in any order, so both lists are sorted; a call lost or run twice still shows as
    // a different length.
    std::sort(Calls.begin(), Calls.end());
    std::vector<std::string> Expected = {
        "bound", "file a.bmp", "filefunc b.gif", "fileformat c.x 5", "index 7",
        "metafile d.wmf 640 keep 480", "stream " + S, "streamformat " + S + " 8", "streamfunc " + S,
        "url http://host/e.png",
    };
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Calls, Expected);
    EXPECT_FALSE(C.Aborting);
}

TEST(IOThreads, ThreadIsListedFromStartUntilItsCallReturns)
{
    TComponentThreads C;
    TGate Gate;
    std::atomic<bool> InsideIsIOThread{false};
    TIEIOThread::Start(*C.Threads, [&] {
        // Stored before the gate, so the value is there once WaitArrived has returned.
        InsideIsIOThread = C.Threads->IsInIOThread();
        Gate.Pass();
    });
    // Registered before the starter returned, whether or not it runs yet.
    EXPECT_EQ(C.Threads->Count(), 1);
    ASSERT_TRUE(Gate.WaitArrived(1));
    EXPECT_TRUE(InsideIsIOThread);
    EXPECT_FALSE(C.Threads->IsInIOThread());
    Gate.Open.SetEvent();
    C.Threads->WaitIOThreads(false);
    EXPECT_EQ(C.Threads->Count(), 0);
}

TEST(IOThreads, ExceptionInCallSetsAbortingAndLeavesTheListEmpty)
{
    struct TCase {
        const char* Name;
        std::function<void()> Throw;
    };
    const TCase Cases[] = {
        {"std exception", [] { throw std::runtime_error("bad picture"); }},
        {"non-standard object", [] { throw 42; }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A new flag for each case; otherwise the first exception would satisfy the second case
        // too.
        TComponentThreads C;
        TIEIOThread::StartFileProc(*C.Threads, [&](const std::string&) { Case.Throw(); }, "x.bmp");
        C.Threads->WaitIOThreads(false);
        EXPECT_TRUE(C.Aborting);
        EXPECT_EQ(C.Threads->Count(), 0);
    }
}

TEST(IOThreads, TwoWaitersBothReturnWhenTheLastThreadEnds)
{
    TComponentThreads C;
    TGate Gate;
    for (int32_t I = 0; I < 3; ++I)
        TIEIOThread::Start(*C.Threads, [&] { Gate.Pass(); });
    ASSERT_TRUE(Gate.WaitArrived(3));

    auto First = std::async(std::launch::async, [&] { C.Threads->WaitIOThreads(false); });
    auto Second = std::async(std::launch::async, [&] { C.Threads->WaitIOThreads(false); });
    // All three calls are held, so a waiter that returns within these 50 ms did not wait for them.
    EXPECT_EQ(First.wait_for(50ms), std::future_status::timeout);
    Gate.Open.SetEvent();
    EXPECT_EQ(First.wait_for(DeadlockBound), std::future_status::ready);
    EXPECT_EQ(Second.wait_for(DeadlockBound), std::future_status::ready);
    EXPECT_EQ(C.Threads->Count(), 0);
    // A waiter arriving after all is over returns at once too.
    auto Third = std::async(std::launch::async, [&] { C.Threads->WaitIOThreads(false); });
    EXPECT_EQ(Third.wait_for(DeadlockBound), std::future_status::ready);
}

TEST(IOThreads, DestroyingTheListWaitsForRunningCalls)
{
    TComponentThreads C;
    TGate Gate;
    std::atomic<int32_t> Finished{0};
    for (int32_t I = 0; I < 2; ++I)
        TIEIOThread::Start(*C.Threads, [&] {
            Gate.Pass();
            // Widens the gap between the gate and the count: a destructor that returned too early
            // would find Finished below 2.
            std::this_thread::sleep_for(10ms);
            ++Finished;
        });
    ASSERT_TRUE(Gate.WaitArrived(2));
    // Destroyed on another thread, because the reset blocks until the calls end and this thread
    // has yet to open the gate.
    auto Destroy = std::async(std::launch::async, [&] { C.Threads.reset(); });
    Gate.Open.SetEvent();
    ASSERT_EQ(Destroy.wait_for(DeadlockBound), std::future_status::ready);
    EXPECT_EQ(Finished, 2);
}

TEST(IOThreads, WaitingWithAbortSetsTheFlag)
{
    TComponentThreads C;
    // No thread is listed, so the flag can come only from the argument and not from a failed call.
    C.Threads->WaitIOThreads(true);
    EXPECT_TRUE(C.Aborting);
}

TEST(IOThreads, WaitingFromOneOfTheThreadsDoesNotWaitForItself)
{
    TComponentThreads C;
    std::atomic<bool> Returned{false};
    TIEIOThread::Start(*C.Threads, [&] {
        // This thread is itself on the list; counting itself, it would wait for its own end and
        // hold up Outer as well.
        C.Threads->WaitIOThreads(false);
        Returned = true;
    });
    auto Outer = std::async(std::launch::async, [&] { C.Threads->WaitIOThreads(false); });
    ASSERT_EQ(Outer.wait_for(DeadlockBound), std::future_status::ready);
    EXPECT_TRUE(Returned);
}

TEST(IOThreads, ThreadsStartedWhileWaitingAreWaitedFor)
{
    // A call that starts another operation of the same component (as a
    // threaded load that saves) keeps the list non-empty until both end.
    TComponentThreads C;
    std::atomic<int32_t> Done{0};
    TIEIOThread::Start(*C.Threads, [&] {
        // The inner thread is listed before its starter returns, while the outer one is still
        // listed, so the count never touches zero between them.
        TIEIOThread::Start(*C.Threads, [&] {
            // Lets the outer call end first as a rule; a wait for only the threads present at its
            // start would then see Done at 1.
            std::this_thread::sleep_for(20ms);
            ++Done;
        });
        ++Done;
    });
    C.Threads->WaitIOThreads(false);
    EXPECT_EQ(Done, 2);
    EXPECT_EQ(C.Threads->Count(), 0);
}

}  // namespace
