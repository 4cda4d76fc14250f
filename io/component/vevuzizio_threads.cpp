// TVevuzIzIO: its I/O threads - the rule for going asynchronous, starting a
// thread, recognising one, and waiting for all of them.

#include <algorithm>
#include <mutex>
#include <vector>

#include "io/component/vevuzizio.h"
#include "platform/system/thread_start.h"

namespace {

// The components that must stay synchronous on this thread, once per scope.
thread_local std::vector<const TVevuzIzIO*> SynchronousComponents;

}  // namespace

TIESynchronousScope::TIESynchronousScope(const TVevuzIzIO& IO) : FIO(IO)
{
    SynchronousComponents.push_back(&FIO);
}

TIESynchronousScope::~TIESynchronousScope()
{
    const auto It = std::find(SynchronousComponents.rbegin(), SynchronousComponents.rend(), &FIO);
    if (It != SynchronousComponents.rend())
        SynchronousComponents.erase(std::next(It).base());
}

bool TVevuzIzIO::InSynchronousScope() const
{
    return std::find(SynchronousComponents.begin(), SynchronousComponents.end(), this) !=
           SynchronousComponents.end();
}

bool TVevuzIzIO::IsInIOThread()
{
    return IOThreads.IsInIOThread();
}

bool TVevuzIzIO::ShouldRunAsync()
{
    return AsyncMode && !FOwnsBitmap && FAttachedTImage == nullptr && !InSynchronousScope() && !IsInIOThread();
}

void TVevuzIzIO::RunOnIOThread(int32_t /*Kind*/, std::function<void()> Call)
{
    try {
        TIEIOThread::Start(IOThreads, Call);
    } catch (const EThreadUnavailable&) {
        // The system starts no thread now: the work is done here, as a
        // synchronous call does it, rather than not at all (and within the
        // scope, so that it does not ask for a thread again).
        const TIESynchronousScope Synchronous(*this);
        Call();
    }
}

void TVevuzIzIO::WaitIOThreads(bool Abort)
{
    // The stop request is not written into Aborting while work runs: the
    // codecs read that flag without a lock. Each worker copies the request
    // into the flag itself at its next progress report (DoProgress).
    if (Abort) {
        const std::lock_guard<std::mutex> Stops(FStopLock);
        FAbortRequest.store(true, std::memory_order_release);
        FIOThreadStop.store(true, std::memory_order_release);
    }
    IOThreads.WaitIOThreads(false);
    if (Abort) {
        const TCriticalSectionGuard Guard(IOThreads.IOThreadsLock);
        Aborting = true;
        const std::lock_guard<std::mutex> Stops(FStopLock);
        FAbortRequest.store(false, std::memory_order_release);
        FIOThreadStop.store(FStopRequest.load(std::memory_order_acquire), std::memory_order_release);
    }
}

void TVevuzIzIO::RequestStop()
{
    const std::lock_guard<std::mutex> Stops(FStopLock);
    FStopRequest.store(true, std::memory_order_release);
    FIOThreadStop.store(true, std::memory_order_release);
}

void TVevuzIzIO::ClearStopRequest()
{
    const std::lock_guard<std::mutex> Stops(FStopLock);
    FStopRequest.store(false, std::memory_order_release);
    FIOThreadStop.store(FAbortRequest.load(std::memory_order_acquire), std::memory_order_release);
}
