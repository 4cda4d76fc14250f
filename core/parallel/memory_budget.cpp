/*
 * Blocks callers on one mutex and condition variable until their bytes fit the limit, their item's
 * turn comes or the budget stops; Release, SetOldest and Stop each change that state and wake the
 * waiters.
 */
#include "core/parallel/memory_budget.h"

#include <algorithm>

#include "platform/system/resource_limits.h"

TIEMemoryBudget::TIEMemoryBudget(int64_t Bytes) : FLimit(Bytes > 0 ? Bytes : DefaultMemoryBudget()) {}

bool TIEMemoryBudget::Reserve(size_t Index, int64_t Bytes, int64_t& Reserved)
{
    Reserved = 0;
    Bytes = std::clamp<int64_t>(Bytes, 0, FLimit);
    std::unique_lock<std::mutex> Guard(FLock);
    // Subtracting cannot go negative after the clamp. With a limit of 100 and 70 reserved, a
    // request for 40 waits until at most 60 remain reserved.
    FChanged.wait(Guard, [&] { return FStopped || Index <= FOldest || FReserved <= FLimit - Bytes; });
    if (FStopped)
        return false;
    // The oldest may pass a full budget: the sum stays below twice it.
    FReserved += Bytes;
    FPeak = std::max(FPeak, FReserved);
    Reserved = Bytes;
    return true;
}

void TIEMemoryBudget::Release(int64_t Reserved)
{
    {
        std::lock_guard<std::mutex> Guard(FLock);
        FReserved -= Reserved;
    }
    // Waiters need different amounts, so all wake and retest their own condition.
    FChanged.notify_all();
}

void TIEMemoryBudget::SetOldest(size_t Index)
{
    {
        std::lock_guard<std::mutex> Guard(FLock);
        FOldest = Index;
    }
    FChanged.notify_all();
}

void TIEMemoryBudget::Stop()
{
    {
        std::lock_guard<std::mutex> Guard(FLock);
        FStopped = true;
    }
    FChanged.notify_all();
}

int64_t TIEMemoryBudget::Peak() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return FPeak;
}

int64_t DefaultMemoryBudget()
{
    const uint64_t Memory = UsableMemoryBytes();
    return Memory > 0 ? int64_t(std::min<uint64_t>(Memory, INT64_MAX) / 4) : int64_t(1) << 30;
}
