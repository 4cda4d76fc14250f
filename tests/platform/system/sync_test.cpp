#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/system/sync.h"

namespace {

using namespace std::chrono_literals;

// Waits until Condition holds; true when it did. The bound only keeps a
// deadlock from hanging the suite: on a busy machine a thread may wait
// seconds for a core.
template <typename F>
bool Eventually(F Condition)
{
    const auto Deadline = std::chrono::steady_clock::now() + 60s;
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

bool TryFromOtherThread(TCriticalSection& Section)
{
    bool Got = false;
    std::thread([&] {
        Got = Section.TryEnter();
        if (Got)
            Section.Leave();
    }).join();
    return Got;
}

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads)
{
    TCriticalSection Section;
    Section.Enter();
    Section.Enter();  // the owner enters again without deadlock
    EXPECT_TRUE(Section.TryEnter());
    EXPECT_FALSE(TryFromOtherThread(Section));
    Section.Leave();
    Section.Leave();
    EXPECT_FALSE(TryFromOtherThread(Section));  // still held once
    Section.Leave();
    EXPECT_TRUE(TryFromOtherThread(Section));
}

TEST(CriticalSection, GuardLeavesOnScopeExitAndExceptions)
{
    TCriticalSection Section;
    try {
        TCriticalSectionGuard Outer(Section);
        TCriticalSectionGuard Inner(Section);
        EXPECT_FALSE(TryFromOtherThread(Section));
        throw 1;
    } catch (int) {
    }
    EXPECT_TRUE(TryFromOtherThread(Section));
}

TEST(CriticalSection, SerialisesCounting)
{
    TCriticalSection Section;
    int Counter = 0;
    std::thread Workers[4];
    for (auto& W : Workers)
        W = std::thread([&] {
            for (int I = 0; I < 10000; ++I) {
                TCriticalSectionGuard Guard(Section);
                ++Counter;
            }
        });
    for (auto& W : Workers)
        W.join();
    EXPECT_EQ(Counter, 40000);
}

TEST(Event, ManualResetReleasesEveryWaiterAndStaysSet)
{
    TEvent Event(true, false);
    std::atomic<int> Released{0};
    std::thread A([&] { if (Event.WaitFor(INFINITE) == wrSignaled) ++Released; });
    std::thread B([&] { if (Event.WaitFor(INFINITE) == wrSignaled) ++Released; });
    Event.SetEvent();
    A.join();
    B.join();
    EXPECT_EQ(Released, 2);
    EXPECT_EQ(Event.WaitFor(0), wrSignaled);  // still set
    EXPECT_EQ(Event.WaitFor(0), wrSignaled);
    Event.ResetEvent();
    EXPECT_EQ(Event.WaitFor(0), wrTimeout);
}

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    TEvent Event(false, false);
    std::atomic<int> Released{0};
    std::atomic<int> Waiting{0};
    auto Waiter = [&] {
        ++Waiting;
        if (Event.WaitFor(INFINITE) == wrSignaled)
            ++Released;
    };
    std::thread A(Waiter);
    std::thread B(Waiter);
    ASSERT_TRUE(Eventually([&] { return Waiting == 2; }));
    std::this_thread::sleep_for(20ms);  // let both reach the wait

    Event.SetEvent();
    ASSERT_TRUE(Eventually([&] { return Released == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Released, 1);  // the second waiter is still waiting

    Event.SetEvent();
    A.join();
    B.join();
    EXPECT_EQ(Released, 2);
    EXPECT_EQ(Event.WaitFor(0), wrTimeout);  // each set was consumed
}

TEST(Event, AutoResetKeepsASetUntilOneWaitTakesIt)
{
    TEvent Initially(false, true);
    EXPECT_EQ(Initially.WaitFor(0), wrSignaled);
    EXPECT_EQ(Initially.WaitFor(0), wrTimeout);

    TEvent Event(false, false);
    Event.SetEvent();
    Event.SetEvent();  // a set on a set event is not counted twice
    EXPECT_EQ(Event.WaitFor(0), wrSignaled);
    EXPECT_EQ(Event.WaitFor(0), wrTimeout);
}

TEST(Event, WaitTimesOutAfterTheGivenTime)
{
    TEvent Event(true, false);
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(Event.WaitFor(40), wrTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - Start, 40ms);

    std::thread Setter([&] {
        std::this_thread::sleep_for(20ms);
        Event.SetEvent();
    });
    EXPECT_EQ(Event.WaitFor(10000), wrSignaled);
    Setter.join();
}

}  // namespace

TEST(Event, AWaiterMayFreeTheEventAsSoonAsItIsReleased)
{
    // As with a Windows event handle closed right after the wait: the
    // thread that sets the event must be done with it by then. (A race;
    // the thread sanitizer build shows it when it happens.)
    for (int Round = 0; Round < 500; ++Round) {
        auto* Done = new TEvent(Round % 2 == 0, false);
        std::thread Setter([Done] { Done->SetEvent(); });
        EXPECT_EQ(Done->WaitFor(INFINITE), wrSignaled);
        delete Done;
        Setter.join();
    }
}
