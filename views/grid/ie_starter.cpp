// TIEStarter: the thumbnail grid's loader thread, and the body of one load
// job on its I/O thread.

#include "views/grid/ie_starter.h"

#include <exception>
#include <vector>

#include "platform/system/thread_start.h"
#include "platform/windowing/loop/posted_messages.h"

// The whole of one job on its I/O thread: load, shrink, hand in.
void TIEStarter::RunJob(TVevuzIzMView::TLoadJob* Job, TCriticalSection* Lock, TPostedMessageReceiver* Receiver,
            bool* MessagePending, TIEStarter* Starter)
{
    bool Failed = true;
    std::exception_ptr Failure;
    Job->IO->ProgramFailure = nullptr;
    try {
        Failed = !TVevuzIzMView::LoadPictureFile(*Job->IO, Job->FileName, Job->StoreType, Job->ThumbWidth,
                                                 Job->ThumbHeight);
    } catch (...) {
        Failure = std::current_exception();
        Failed = true;
    }
    if (Job->Bitmap->GetWidth() <= 0 || Job->Bitmap->GetHeight() <= 0)
        Failed = true;
    std::exception_ptr Unread = Failed ? TVevuzIzMView::ProgramFailureOfLoad(*Job->IO, Failure) : nullptr;
    // The thumbnail is made here, outside the lock, by the same routine as
    // every other road.
    std::unique_ptr<TIEBitmap> Thumbnail;
    if (!Failed && Job->StoreType == ietThumb)
        Thumbnail = TVevuzIzMView::MakeThumbnail(Job->Bitmap.get(), Job->ThumbWidth, Job->ThumbHeight);
    auto Params = std::make_unique<TIOParamsVals>(nullptr);
    Params->Assign(Job->IO->Params);
    if (Params->FileName.empty())
        Params->FileName = Job->FileName;
    const TColor Background = Job->IO->GetBackground();

    bool Post = false;
    {
        const TCriticalSectionGuard Guard(*Lock);
        Job->Thumbnail = std::move(Thumbnail);
        Job->ResultParams = std::move(Params);
        Job->ResultBackground = Background;
        Job->Failed = Failed;
        Job->Unread = std::move(Unread);
        Job->State = TVevuzIzMView::TLoadJob::jsFinished;
        // One message brings in every result finished by then.
        if (!Job->Stopped && !*MessagePending) {
            *MessagePending = true;
            Post = true;
        }
    }
    if (Post)
        PostMessage(Receiver, IEM_JOBDONE);
    Starter->WakeEvent.SetEvent();
}

TIEStarter::TIEStarter(TVevuzIzMView* View) : View(View)
{
    Start();
}

bool TIEStarter::Start()
{
    std::lock_guard<std::mutex> Guard(FStartLock);
    if (FThread.joinable() || FTerminated.load())
        return FThread.joinable();
    try {
        FThread = StartThread([this] { Execute(); });
    } catch (...) {
        // The system starts no thread now: the next wake asks again, and
        // meanwhile the waker runs the rounds itself.
        return false;
    }
    return true;
}

void TIEStarter::Wake()
{
    WakeEvent.SetEvent();
    if (FTerminated.load() || Start())
        return;
    try {
        Round();
    } catch (...) {
        // As on the thread: a job that cannot be made is dropped.
    }
}

TIEStarter::~TIEStarter()
{
    Join();
}

void TIEStarter::Join()
{
    Terminate();
    std::lock_guard<std::mutex> Guard(FStartLock);
    if (FThread.joinable())
        FThread.join();
}

void TIEStarter::Terminate()
{
    FTerminated.store(true);
    WakeEvent.SetEvent();
}

void TIEStarter::Execute()
{
    WakeEvent.WaitFor();
    while (!FTerminated.load()) {
        try {
            Round();
        } catch (...) {
            // A job that cannot be made is dropped; the thread goes on.
        }
        if (!FTerminated.load())
            WakeEvent.WaitFor();
    }
}

void TIEStarter::Round()
{
    using TJob = TVevuzIzMView::TLoadJob;
    std::vector<std::unique_ptr<TJob>> Done;
    std::vector<TJob*> ToStop;
    std::vector<TJob*> Started;
    {
        const TCriticalSectionGuard Guard(*View->FLoadLock);
        // Jobs whose pictures were taken, or whose stopped loads ended, go;
        // stopped jobs still loading are told to abort below.
        auto& Jobs = View->FLoadJobs;
        for (auto It = Jobs.begin(); It != Jobs.end();) {
            TJob& Job = **It;
            if (Job.State == TJob::jsCollected || (Job.State == TJob::jsFinished && Job.Stopped)) {
                Done.push_back(std::move(*It));
                It = Jobs.erase(It);
                continue;
            }
            if (Job.State == TJob::jsRunning && Job.Stopped)
                ToStop.push_back(&Job);
            ++It;
        }
        // New jobs while the pool has room.
        while (!FTerminated.load() && !View->FLoadQueue.empty() &&
               int32_t(Jobs.size()) < View->FThreadPoolSize.load()) {
            const TVevuzIzMView::TLoadRequest Request = View->FLoadQueue.front();
            View->FLoadQueue.erase(View->FLoadQueue.begin());
            auto Job = std::make_unique<TJob>();
            Job->RecordId = Request.RecordId;
            Job->FileName = Request.FileName;
            Job->Background = Request.Background;
            Job->StoreType = Request.StoreType;
            Job->ThumbWidth = Request.ThumbWidth;
            Job->ThumbHeight = Request.ThumbHeight;
            Started.push_back(Job.get());
            Jobs.push_back(std::move(Job));
        }
    }
    // Outside the lock: a job's I/O thread takes it to hand in its result.
    for (TJob* Job : ToStop)
        if (Job->IO)
            Job->IO->WaitIOThreads(true);
    Done.clear();
    for (TJob* Job : Started)
        StartJob(Job);
    if (!ToStop.empty())
        WakeEvent.SetEvent();
}

void TIEStarter::StartJob(TVevuzIzMView::TLoadJob* Job)
{
    // Until its I/O thread runs, nobody else touches the job but this
    // thread: the GUI thread only reads its state under the lock, and only
    // this thread frees jobs.
    TCriticalSection* Lock = View->FLoadLock.get();
    TPostedMessageReceiver* Receiver = View->FMessageReceiver.get();
    bool* Pending = &View->FJobMessagePending;
    try {
        Job->Bitmap = std::make_unique<TIEBitmap>();
        Job->IO = TVevuzIzIO::CreateForBitmap(Job->Bitmap.get());
        TVevuzIzIO& IO = *Job->IO;
        IO.SetBackground(Job->Background);
        TVevuzIzMView::ApplyThumbnailParams(IO.Params, Job->StoreType, Job->ThumbWidth, Job->ThumbHeight);
        IO.RunOnIOThread(0, [Job, Lock, Receiver, Pending, this] { RunJob(Job, Lock, Receiver, Pending, this); });
    } catch (...) {
        // No thread could be had: the job ends here as a failed load.
        bool Post = false;
        {
            const TCriticalSectionGuard Guard(*Lock);
            Job->Failed = true;
            Job->State = TVevuzIzMView::TLoadJob::jsFinished;
            if (!Job->Stopped && !*Pending) {
                *Pending = true;
                Post = true;
            }
        }
        if (Post)
            PostMessage(Receiver, IEM_JOBDONE);
        WakeEvent.SetEvent();
    }
}
