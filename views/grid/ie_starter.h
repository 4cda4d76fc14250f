#pragma once

// The thumbnail grid's background loading: the load jobs and the loader
// thread TIEStarter that starts them.
//
// A job loads one picture on an I/O thread of its own I/O component and
// makes its thumbnail there; it never touches the grid's records or stores.
// Its result waits in the job until the GUI thread, told by a posted
// message, takes it and stores it into the record with the job's record id
// (or drops it when that record is gone). The starter thread starts queued
// jobs up to the pool size and frees jobs whose results were taken or that
// were stopped; it sleeps on its event whenever there is nothing to do.
//
// Lock order: the grid's load lock is never held while a job's I/O thread
// is waited for (that thread takes the lock to hand in its result).

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "platform/system/sync.h"
#include "platform/windowing/loop/messages.h"
#include "views/grid/iemview.h"

class TPostedMessageReceiver;

// The grid's own posted messages (handled on the GUI thread).
// A loader job finished: its picture waits to be stored.
constexpr uint32_t IEM_JOBDONE = WM_USER + 0x2F0;

struct TVevuzIzMView::TLoadJob {
    enum TState : uint8_t {
        jsRunning,    // the I/O thread works
        jsFinished,   // the result waits for the GUI thread
        jsCollected,  // the GUI thread took the result; to be freed
    };

    // What the job loads, fixed when it is made.
    uint64_t RecordId = 0;
    std::string FileName;
    TColor Background = clBtnFace;
    TIEStoreType StoreType = ietNormal;
    int32_t ThumbWidth = 0;
    int32_t ThumbHeight = 0;
    bool UseEmbedded = false;

    // Under the grid's load lock.
    TState State = jsRunning;
    // Told to stop: its result is dropped.
    bool Stopped = false;

    // Written by the I/O thread while running, read by the GUI thread once
    // finished.
    std::unique_ptr<TIEBitmap> Bitmap;
    std::unique_ptr<TIEBitmap> Thumbnail;
    std::unique_ptr<TIOParamsVals> ResultParams;
    TColor ResultBackground = clBtnFace;
    bool Failed = false;
    // Its failure when the program itself was at fault; else nullptr.
    std::exception_ptr Unread;

    // Made and freed on the starter thread (or by the grid's destructor).
    std::unique_ptr<TVevuzIzIO> IO;
};

class TIEStarter {
public:
    // Starts the thread at once; it waits for its event. A thread the
    // system will not start now is asked for again at each wake.
    explicit TIEStarter(TVevuzIzMView* View);
    // Terminates, wakes and joins the thread.
    ~TIEStarter();
    TIEStarter(const TIEStarter&) = delete;
    TIEStarter& operator=(const TIEStarter&) = delete;

    // Wakes the thread; without one, runs a round on the calling thread.
    void Wake();
    void Terminate();
    // Terminates the thread and waits for its end; the object (and its
    // event, which jobs still running may set) stays usable.
    void Join();

    TVevuzIzMView* const View;
    TEvent WakeEvent{false, false};

private:
    // Starts the thread unless it runs (or was terminated); whether it
    // runs.
    bool Start();
    void Execute();
    // One round: frees finished and stopped jobs, starts queued ones.
    void Round();
    // Starts one job's load on its I/O thread.
    void StartJob(TVevuzIzMView::TLoadJob* Job);
    // The job's I/O thread: load, thumbnail, result handed in under Lock and
    // announced to the GUI thread by one message.
    static void RunJob(TVevuzIzMView::TLoadJob* Job, TCriticalSection* Lock, TPostedMessageReceiver* Receiver,
                       bool* MessagePending, TIEStarter* Starter);

    std::atomic<bool> FTerminated{false};
    std::mutex FStartLock;  // FThread, started by any waker
    std::thread FThread;
};
