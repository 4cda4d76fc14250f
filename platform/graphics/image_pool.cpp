#include "platform/graphics/image_pool.h"

#include "platform/graphics/thread_start_watch.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace {

// How long a started thread may take to run its task before it counts as
// not started (a warning that did not reach the handler).
constexpr int StartWaitMs = 5000;

}  // namespace

int KeepImagePoolThreads(int Threads)
{
    QThreadPool* Pool = QThreadPool::globalInstance();
    if (Pool == nullptr || Threads < 1)
        return 0;
    Pool->setExpiryTimeout(-1);
    // Each task waits until all have started, so that each takes a thread
    // of its own. Shared: a task that starts late still finds them.
    struct TGate {
        QSemaphore Running, Open;
    };
    const auto Gate = std::make_shared<TGate>();
    int Started = 0;
    bool Refused = false;
    // The pool runs a task it could not start a thread for never.
    const TThreadStartWatch Watch;
    for (int I = 0; I < Threads && !Refused; ++I) {
        Pool->start([Gate] {
            Gate->Running.release();
            Gate->Open.acquire();
        });
        if (!Watch.Refused() && Gate->Running.tryAcquire(1, StartWaitMs))
            ++Started;
        else
            Refused = true;
    }
    Gate->Open.release(Threads);
    // A thread refused stays counted among the pool's busy ones for ever:
    // the limit counts it too, so that the pool hands its work to the
    // threads that run and queues it while they are busy.
    if (Started > 0)
        Pool->setMaxThreadCount(Started + (Refused ? 1 : 0));
    return Started;
}
