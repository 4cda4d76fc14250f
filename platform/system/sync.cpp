#include "platform/system/sync.h"

#include <chrono>

TEvent::TEvent(bool ManualReset, bool InitialState) : FManualReset(ManualReset), FSignaled(InitialState) {}

void TEvent::SetEvent()
{
    // Notified under the lock: a waiter can only return (and its owner free
    // the event) after this call is done with the event.
    std::lock_guard<std::mutex> Lock(FMutex);
    FSignaled = true;
    // An auto-reset event lets one waiter through: waking more would only
    // make the others find the flag already taken.
    if (FManualReset)
        FCondition.notify_all();
    else
        FCondition.notify_one();
}

void TEvent::ResetEvent()
{
    std::lock_guard<std::mutex> Lock(FMutex);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(uint32_t TimeoutMs)
{
    std::unique_lock<std::mutex> Lock(FMutex);
    const auto IsSignaled = [this] { return FSignaled; };
    if (TimeoutMs == INFINITE) {
        FCondition.wait(Lock, IsSignaled);
    } else {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        if (!FCondition.wait_until(Lock, Deadline, IsSignaled))
            return wrTimeout;
    }
    if (!FManualReset)
        FSignaled = false;  // this waiter consumes the signal
    return wrSignaled;
}
