#include "io/component/io_threads.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/system/exceptions.h"
#include "platform/system/thread_start.h"

TIEIOThreadList::TIEIOThreadList(bool& Aborting) : Aborting(Aborting) {}

TIEIOThreadList::~TIEIOThreadList()
{
    WaitIOThreads(false);
}

bool TIEIOThreadList::IsInIOThread()
{
    TCriticalSectionGuard Guard(IOThreadsLock);
    const std::thread::id Self = std::this_thread::get_id();
    return std::any_of(IOThreads.begin(), IOThreads.end(),
                       [&](const TIEIOThread* Thread) { return Thread->FThreadId == Self; });
}

int32_t TIEIOThreadList::Count()
{
    TCriticalSectionGuard Guard(IOThreadsLock);
    return static_cast<int32_t>(IOThreads.size());
}

void TIEIOThreadList::WaitIOThreads(bool Abort)
{
    for (;;) {
        {
            TCriticalSectionGuard Guard(IOThreadsLock);
            if (Abort)
                SetAbortingLocked();
            if (IOThreads.empty()) {
                // The idle event lets one waiter through; hand the wake-up on
                // so that every other waiter returns too. A thread that
                // registers later resets it.
                IOThreadsIdle.SetEvent();
                return;
            }
            // One of our own threads would wait for itself for ever.
            if (IsInIOThread())
                return;
        }
        IOThreadsIdle.WaitFor(INFINITE);
    }
}

void TIEIOThreadList::Register(TIEIOThread* Thread)
{
    TCriticalSectionGuard Guard(IOThreadsLock);
    IOThreads.push_back(Thread);
    IOThreadsIdle.ResetEvent();
}

void TIEIOThreadList::Unregister(TIEIOThread* Thread)
{
    // The event is set while the lock is held: a waiter can only go on (and
    // its owner free this list) after the lock is left, when nothing here is
    // touched any more.
    TCriticalSectionGuard Guard(IOThreadsLock);
    IOThreads.erase(std::remove(IOThreads.begin(), IOThreads.end(), Thread), IOThreads.end());
    if (IOThreads.empty())
        IOThreadsIdle.SetEvent();
}

void TIEIOThreadList::SetAbortingLocked()
{
    Aborting = true;
}

TIEIOThread::TIEIOThread(TIEIOThreadList& Threads, std::function<void()> Call)
    : FThreads(Threads), FCall(std::move(Call))
{
}

void TIEIOThread::Start(TIEIOThreadList& Threads, std::function<void()> Call)
{
    std::unique_ptr<TIEIOThread> Thread(new TIEIOThread(Threads, std::move(Call)));
    Threads.Register(Thread.get());
    try {
        // Detached: the thread frees itself when its call is done.
        StartThread([Raw = Thread.get()] { Raw->Execute(); }).detach();
    } catch (...) {
        // Nothing runs: the list must not wait for it. The failure (no
        // thread or no memory to be had) is the program's, raised as it
        // came.
        Threads.Unregister(Thread.get());
        throw;
    }
    (void)Thread.release();
}

void TIEIOThread::Execute()
{
    {
        TCriticalSectionGuard Guard(FThreads.IOThreadsLock);
        FThreadId = std::this_thread::get_id();
    }
    try {
        FCall();
        // The bound arguments go while the thread is still listed, so that
        // their destruction counts as part of the work the owner waits for.
        FCall = nullptr;
    } catch (...) {
        TCriticalSectionGuard Guard(FThreads.IOThreadsLock);
        FThreads.SetAbortingLocked();
    }
    FCall = nullptr;
    // After this the list (and the component owning it) may be gone at once.
    FThreads.Unregister(this);
    delete this;
}

void TIEIOThread::StartFileProc(TIEIOThreadList& Threads, TFileProc Method, const std::string& FileName)
{
    Start(Threads, [Method = std::move(Method), FileName] { Method(FileName); });
}

void TIEIOThread::StartStreamProc(TIEIOThreadList& Threads, TStreamProc Method, TStream* Stream)
{
    Start(Threads, [Method = std::move(Method), Stream] { Method(Stream); });
}

void TIEIOThread::StartFileFunc(TIEIOThreadList& Threads, TFileFunc Method, const std::string& FileName)
{
    Start(Threads, [Method = std::move(Method), FileName] { (void)Method(FileName); });
}

void TIEIOThread::StartStreamFunc(TIEIOThreadList& Threads, TStreamFunc Method, TStream* Stream)
{
    Start(Threads, [Method = std::move(Method), Stream] { (void)Method(Stream); });
}

void TIEIOThread::StartFileFormatProc(TIEIOThreadList& Threads, TFileFormatProc Method, const std::string& FileName,
                                      int32_t FileType)
{
    Start(Threads, [Method = std::move(Method), FileName, FileType] { Method(FileName, FileType); });
}

void TIEIOThread::StartStreamFormatProc(TIEIOThreadList& Threads, TStreamFormatProc Method, TStream* Stream,
                                        int32_t FileType)
{
    Start(Threads, [Method = std::move(Method), Stream, FileType] { Method(Stream, FileType); });
}

void TIEIOThread::StartIndexProc(TIEIOThreadList& Threads, TIndexProc Method, int32_t Index)
{
    Start(Threads, [Method = std::move(Method), Index] { Method(Index); });
}

void TIEIOThread::StartMetafileProc(TIEIOThreadList& Threads, TMetafileProc Method, const std::string& FileName,
                                    int32_t Width, bool KeepAspect, int32_t Height)
{
    Start(Threads, [Method = std::move(Method), FileName, Width, KeepAspect, Height] {
        Method(FileName, Width, KeepAspect, Height);
    });
}

void TIEIOThread::StartUrlProc(TIEIOThreadList& Threads, TFileProc Method, const std::string& Url)
{
    Start(Threads, [Method = std::move(Method), Url] { Method(Url); });
}
