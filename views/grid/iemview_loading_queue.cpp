// TVevuzIzMView: background loading as the GUI thread sees it - queueing
// pictures for the loader thread, stopping loads, taking finished jobs'
// pictures into the store, and releasing pictures far from the visible
// cells.

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/imagelist/virtual_image_list.h"
#include "io/mio/vevuzizmio.h"
#include "views/grid/ie_starter.h"
#include "views/grid/iemview.h"

namespace {

// Passes work between the GUI thread and the loader thread through FLoadQueue and FLoadJobs, both
// guarded by FLoadLock. QueueImageLoad adds requests, and IEM_JOBDONE leads to CollectJobResults,
// which takes finished pictures out under the lock and stores them after releasing it. Requests
// and jobs carry a RecordId instead of an index, since records can move or vanish while a load
// runs. Jobs are stopped here by setting a flag and are not removed from the list.
bool IsFrameName(const std::string& Name)
{
    return Name.find("::") != std::string::npos;
}

}  // namespace

bool TVevuzIzMView::RecordCellVisible(const TVevuzIzMViewImage& Record)
{
    // The cell, moved by the origin, against (0, 0) .. (Width - 1, Height - 1).
    const int32_t L = Record.X - FViewX;
    const int32_t T = Record.Y - FViewY;
    // With a view 300 wide, a cell at L = 299 still shows one column and one at 300 shows none. On
    // the other side a cell 100 wide is visible at L = -99 but not at -100.
    return L <= Width() - 1 && T <= Height() - 1 && L + FThumbWidth > 0 && T + FThumbHeight > 0;
}

// Returns true when the picture is already in the store, waiting or being loaded, and false when
// no background load will bring it. A negative Position appends a new request and leaves a waiting
// one where it is; any other value places the request there, or at the end if the queue is
// shorter.
bool TVevuzIzMView::QueueImageLoad(int32_t Index, int32_t Position)
{
    TVevuzIzMViewImage* Record = ImageRecord(Index);
    if (Record == nullptr || IsFrameName(Record->Name))
        return false;
    // Without a pool every picture loads on the GUI thread.
    if (FThreadPoolSize.load() <= 0)
        return false;
    if (Record->Image != nullptr)
        return true;
    // Called before the guard below because it takes FLoadLock itself. It may drop this record's
    // own request if the cell is out of sight; the code below then queues it afresh.
    PurgeInvisibleLoads();
    bool Result = false;
    {
        const TCriticalSectionGuard Guard(*FLoadLock);
        const auto Queued = std::find_if(FLoadQueue.begin(), FLoadQueue.end(),
                                         [&](const TLoadRequest& R) { return R.RecordId == Record->RecordId; });
        // A stopped or collected job will deliver nothing more, so it does not prevent a new
        // request for the same record.
        const bool Running = std::any_of(FLoadJobs.begin(), FLoadJobs.end(), [&](const auto& Job) {
            return Job->RecordId == Record->RecordId && !Job->Stopped && Job->State != TLoadJob::jsCollected;
        });
        if (Queued != FLoadQueue.end()) {
            if (Position >= 0) {
                // Copied first, since erasing invalidates the iterator. The position is then
                // limited by the size after the erase: Position 5 with two requests left inserts
                // at 2.
                const TLoadRequest Request = *Queued;
                FLoadQueue.erase(Queued);
                const size_t At = std::min(size_t(Position), FLoadQueue.size());
                FLoadQueue.insert(FLoadQueue.begin() + ptrdiff_t(At), Request);
            }
            Result = true;
        } else if (Running) {
            // Pictures supplied by an ID event have to be requested from the program, not read
            // from a file by the loader.
            Result = true;
        } else if (Record->ID >= 0 && (OnImageIDRequest || OnImageIDRequestEx)) {
            Result = false;
        } else if (Record->Name.empty()) {
            Result = false;
        } else {
            // The request holds copies of the settings, so later changes to the view or record do
            // not alter it.
            TLoadRequest Request;
            Request.RecordId = Record->RecordId;
            Request.FileName = Record->Name;
            Request.Background = Record->Background;
            Request.StoreType = FStoreType;
            Request.ThumbWidth = FThumbWidth;
            Request.ThumbHeight = FThumbHeight;
            if (Position < 0)
                FLoadQueue.push_back(Request);
            else
                FLoadQueue.insert(FLoadQueue.begin() + ptrdiff_t(std::min(size_t(Position), FLoadQueue.size())),
                                  Request);
            Result = true;
        }
    }
    FStarter->Wake();
    return Result;
}

void TVevuzIzMView::PurgeInvisibleLoads()
{
    // Which records are gone or out of sight is known only here, on the GUI
    // thread; the loader thread is told through the shared lists.
    std::vector<uint64_t> Visible;
    // The list is built and sorted before the lock is taken, which keeps the locked part short.
    // Deleted records are missing from it, so their loads are dropped too.
    Visible.reserve(FImageList.size());
    for (const auto& Record : FImageList)
        if (RecordCellVisible(*Record))
            Visible.push_back(Record->RecordId);
    std::sort(Visible.begin(), Visible.end());
    const auto Shown = [&](uint64_t Id) { return std::binary_search(Visible.begin(), Visible.end(), Id); };
    const TCriticalSectionGuard Guard(*FLoadLock);
    std::erase_if(FLoadQueue, [&](const TLoadRequest& R) { return !Shown(R.RecordId); });
    // Finished jobs are left alone: their work is done, and the picture can still be stored
    // although its cell has scrolled away.
    for (auto& Job : FLoadJobs)
        if (Job->State == TLoadJob::jsRunning && !Shown(Job->RecordId))
            Job->Stopped = true;
}

// Unlike the purge, this marks jobs in any state, so a finished but uncollected result is
// discarded by CollectJobResults as well.
void TVevuzIzMView::CancelLoad(uint64_t RecordId)
{
    {
        const TCriticalSectionGuard Guard(*FLoadLock);
        std::erase_if(FLoadQueue, [&](const TLoadRequest& R) { return R.RecordId == RecordId; });
        for (auto& Job : FLoadJobs)
            if (Job->RecordId == RecordId)
                Job->Stopped = true;
    }
    if (FStarter)
        FStarter->Wake();
}

void TVevuzIzMView::StopLoading()
{
    {
        // The lock is released before the wait below, because RunningLoadCount needs it and the
        // loader thread must be able to change the job list.
        const TCriticalSectionGuard Guard(*FLoadLock);
        FLoadQueue.clear();
        for (auto& Job : FLoadJobs)
            Job->Stopped = true;
    }
    if (!FStarter)
        return;
    FStarter->Wake();
    // The loader thread stops and frees the jobs; this waits at most about
    // a second for it.
    for (int32_t Round = 0; Round < 10 && RunningLoadCount() > 0; ++Round)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

int32_t TVevuzIzMView::QueuedLoadCount()
{
    const TCriticalSectionGuard Guard(*FLoadLock);
    return int32_t(FLoadQueue.size());
}

// Counts every job still in the list, including stopped, finished and collected ones, until they
// are removed.
int32_t TVevuzIzMView::RunningLoadCount()
{
    const TCriticalSectionGuard Guard(*FLoadLock);
    return int32_t(FLoadJobs.size());
}

void TVevuzIzMView::HandleGridMessage(TMessage& Message)
{
    if (Message.Msg == IEM_JOBDONE)
        CollectJobResults();
}

void TVevuzIzMView::CollectJobResults()
{
    struct TResult {
        uint64_t RecordId;
        std::unique_ptr<TIEBitmap> Picture;
        std::unique_ptr<TIOParamsVals> Params;
        TColor Background;
        bool Failed;
        std::string FileName;
        std::exception_ptr Unread;
    };
    // Results are moved here so that storing them, and any OnWrongImage handler called for a
    // placeholder, runs without the lock.
    std::vector<TResult> Results;
    {
        const TCriticalSectionGuard Guard(*FLoadLock);
        FJobMessagePending = false;
        for (auto& Job : FLoadJobs) {
            if (Job->State != TLoadJob::jsFinished)
                continue;
            // Marked before the Stopped test, so a stopped job counts as collected too and no job
            // is taken twice.
            Job->State = TLoadJob::jsCollected;
            if (Job->Stopped)
                continue;
            // The thumbnail is preferred when the job made one. The initialisers follow the member
            // order of TResult.
            TResult Result{Job->RecordId, Job->Thumbnail ? std::move(Job->Thumbnail) : std::move(Job->Bitmap),
                           std::move(Job->ResultParams), Job->ResultBackground, Job->Failed, Job->FileName,
                           std::move(Job->Unread)};
            Results.push_back(std::move(Result));
        }
    }
    if (FStarter)
        FStarter->Wake();
    // During destruction the jobs are still marked collected and the starter woken, but nothing is
    // stored.
    if (FDestroying)
        return;
    bool Stored = false;
    for (TResult& Result : Results) {
        // A record deleted meanwhile takes nothing; a moved one takes its own
        // picture at its new place.
        const int32_t Index = IndexOfRecord(Result.RecordId);
        if (Index < 0)
            continue;
        TVevuzIzMViewImage& Record = *FImageList[size_t(Index)];
        Record.Unread = UnreadText(Result.Unread);
        if (Result.Failed || !Result.Picture) {
            Result.Picture = std::make_unique<TIEBitmap>();
            DrawPlaceholder(Result.Picture.get(), Index, Result.FileName);
        }
        if (TIOParamsVals* Params = GetMIO()->ParamsOfImage(Index); Params != nullptr && Result.Params)
            Params->Assign(Result.Params.get());
        Record.Background = Result.Background;
        // The pointer is only lent: Results keeps ownership and frees the bitmap when this method
        // ends.
        StoreImageBitmap(Index, Result.Picture.get());
        if (Result.Params) {
            // Set after the bitmap is stored, so the sizes read from the file are the ones that
            // remain.
            SetImageOriginalWidth(Index, Result.Params->OriginalWidth);
            SetImageOriginalHeight(Index, Result.Params->OriginalHeight);
        }
        Stored = true;
    }
    if (Stored)
        Invalidate();
}

void TVevuzIzMView::ReleaseFarImages(int32_t FirstVisible, int32_t LastVisible)
{
    for (int32_t i = 0; i < GetImageCount(); ++i) {
        // If KeepWindow were 5, visible cells 20 to 29 would keep images 15 to 34.
        if (i >= FirstVisible - KeepWindow && i <= LastVisible + KeepWindow)
            continue;
        TVevuzIzMViewImage& Record = *FImageList[size_t(i)];
        if (Record.Image == nullptr || Record.Image == FSelectedImage)
            continue;
        // An image with neither a name nor an ID event to ask could not be loaded again, so it is
        // kept.
        const bool Refetchable =
            !Record.Name.empty() || (Record.ID >= 0 && (OnImageIDRequest || OnImageIDRequestEx));
        if (!Refetchable)
            continue;
        // The display copy stays: the cell is still drawn without a load.
        FImageStore->Delete(Record.Image);
        // Must be cleared with the deletion: QueueImageLoad takes a non-null Image as already
        // loaded and would never fetch it again.
        Record.Image = nullptr;
    }
}
