// TVevuzIzMView: construction and destruction, the settings of records,
// stores and loading, the companions and the change notice.

#include "views/grid/iemview.h"

#include "core/bitmap/iebitmap.h"
#include "core/imagelist/virtual_image_list.h"
#include "io/component/vevuzizio.h"
#include "io/mio/vevuzizmio.h"
#include "platform/system/sync.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/windowing/loop/posted_messages.h"
#include "platform/windowing/loop/timer.h"
#include "processing/component/vevuzizproc.h"
#include "processing/filters/filters.h"
#include "processing/transitions/transition_engine.h"
#include "views/grid/ie_starter.h"

// The header starts the grid's transition at the enum's zero, since it
// sees the type without its values.
static_assert(TIETransitionType{} == iettNone);

TVevuzIzMView::TVevuzIzMView(TComponent* AOwner)
    : TIEView(AOwner), FSoftShadow(std::make_unique<TIEVSoftShadow>()),
      FLoadLock(std::make_unique<TCriticalSection>())
{
    FBackBuffer = std::make_unique<TIEBitmap>();
    SetBounds(Left(), Top(), 180, 90);
    FWallPaper = std::make_unique<TPicture>();
    FImageIO = std::make_unique<TVevuzIzIO>(nullptr);
    CreateStores();
    FTransition = std::make_unique<TIETransitionEffects>(this);
    FMessageReceiver =
        std::make_unique<TPostedMessageReceiver>([this](TMessage& Message) { HandleGridMessage(Message); });
    FStarter = std::make_unique<TIEStarter>(this);
}

TVevuzIzMView::~TVevuzIzMView()
{
    FDestroying = true;
    ReleaseSelectedBitmap(false);
    FCurrentImage = -1;
    SelectionList.clear();
    // The loader thread ends first, so that nobody but this thread frees
    // jobs; then every job's I/O thread is told to stop and joined, outside
    // the lock (a finishing job takes it to hand in its result), and only
    // then are its bitmaps freed. The starter object outlives the jobs:
    // a job's last act is to set its event.
    FStarter->Join();
    std::vector<std::unique_ptr<TLoadJob>> Jobs;
    {
        const TCriticalSectionGuard Guard(*FLoadLock);
        FLoadQueue.clear();
        for (auto& Job : FLoadJobs)
            Job->Stopped = true;
        Jobs.swap(FLoadJobs);
    }
    for (auto& Job : Jobs)
        if (Job->IO)
            Job->IO->WaitIOThreads(true);
    Jobs.clear();
    FStarter.reset();
    // No job is left to post: messages still queued are dropped.
    FMessageReceiver.reset();
    FFrameLoaders.clear();
    // The companions hear of the view's end before they go.
    NotifyHandlersOfDestruction();
    delete FMIO;
    FMIO = nullptr;
    delete FProc;
    FProc = nullptr;
    while (!FImageList.empty()) {
        std::unique_ptr<TVevuzIzMViewImage> Record = std::move(FImageList.back());
        FImageList.pop_back();
        FreeRecord(std::move(Record));
    }
    FTransition.reset();
    FImageStore.reset();
    FCacheStore.reset();
    FImageIO.reset();
}

void TVevuzIzMView::Assign(TObject*) {}

void TVevuzIzMView::CreateStores()
{
    const bool UseFile = !ComponentState().Contains(csDesigning);
    FImageStore = std::make_unique<TIEVirtualImageList>("ILIST", UseFile);
    FImageStore->MaxMapped = FImageCacheSize;
    FCacheStore = std::make_unique<TIEVirtualImageList>("ICACHE", UseFile);
}

// ---------------------------------------------------------------------------
// Settings

void TVevuzIzMView::SetStoreType(TIEStoreType Value)
{
    FStoreType = Value;
    Update();
}

void TVevuzIzMView::SetThumbWidth(int32_t Value)
{
    // A cell is at least one pixel wide: thumbnails are fitted into it.
    FThumbWidth = std::max(Value, 1);
    Update();
}

void TVevuzIzMView::SetThumbHeight(int32_t Value)
{
    FThumbHeight = std::max(Value, 1);
    Update();
}

void TVevuzIzMView::SetImageCacheSize(int32_t Value)
{
    FImageCacheSize = Value;
    if (FImageStore)
        FImageStore->MaxMapped = Value;
}

void TVevuzIzMView::SetThreadPoolSize(int32_t Value)
{
    FThreadPoolSize.store(std::max(Value, 0));
    if (FStarter)
        FStarter->Wake();
}

void TVevuzIzMView::SetBackground(TColor Value)
{
    TIEView::SetBackground(Value);
    Update();
}

// ---------------------------------------------------------------------------
// Companions

TVevuzIzMIO* TVevuzIzMView::GetMIO()
{
    if (FMIO == nullptr) {
        FMIO = new TVevuzIzMIO(this);
        FMIO->SetAttachedMView(this);
        FMIO->OnProgress = FOnProgress;
        FMIO->OnFinishWork = FOnFinishWork;
    }
    return FMIO;
}

TVevuzIzProc* TVevuzIzMView::GetProc()
{
    if (FProc == nullptr) {
        FProc = new TVevuzIzProc(this);
        FProc->SetAttachedVevuzIz(this);
        FProc->OnProgress = FOnProgress;
        FProc->OnFinishWork = FOnFinishWork;
    }
    if (FCurrentImage < 0 && GetImageCount() > 0)
        SetSelectedImage(0);
    if (FSelectedBitmap == nullptr)
        FProc->SetAttachedVevuzIz(this);
    return FProc;
}

void TVevuzIzMView::SetOnFinishWork(TNotifyEvent Value)
{
    FOnFinishWork = std::move(Value);
    if (FMIO != nullptr)
        FMIO->OnFinishWork = FOnFinishWork;
    if (FProc != nullptr)
        FProc->OnFinishWork = FOnFinishWork;
}

void TVevuzIzMView::SetOnProgress(TIEProgressEvent Value)
{
    FOnProgress = std::move(Value);
    if (FMIO != nullptr)
        FMIO->OnProgress = FOnProgress;
    if (FProc != nullptr)
        FProc->OnProgress = FOnProgress;
}

// ---------------------------------------------------------------------------
// Change notice

void TVevuzIzMView::SetChange(int32_t Kind, int32_t Index, int32_t Target)
{
    FChangeKind = Kind;
    FChangeIndex = Index;
    FChangeTarget = Target;
    FChangePermutation.clear();
}

void TVevuzIzMView::CallBitmapChangeHandlers()
{
    TIEView::CallBitmapChangeHandlers();
    FChangeKind = IEChangeNone;
    FChangePermutation.clear();
}

// ---------------------------------------------------------------------------
// The current image's picture

TIEBitmap* TVevuzIzMView::GetIEBitmap()
{
    if (FCurrentImage < 0 || FCurrentImage >= GetImageCount())
        return nullptr;
    TVevuzIzMViewImage& Record = *FImageList[size_t(FCurrentImage)];
    if (FSelectedBitmap != nullptr && FSelectedImage == Record.Image)
        return FSelectedBitmap;
    ReleaseSelectedBitmap(true);
    if (Record.Image == nullptr)
        RequestImage(FCurrentImage);
    if (Record.Image == nullptr)
        return nullptr;
    FSelectedBitmap = FImageStore->GetBitmap(Record.Image);
    FSelectedImage = FSelectedBitmap != nullptr ? Record.Image : nullptr;
    return FSelectedBitmap;
}

TBitmap* TVevuzIzMView::GetBitmap()
{
    TIEBitmap* Bitmap = GetIEBitmap();
    return Bitmap != nullptr ? Bitmap->GetVclBitmap() : nullptr;
}

void TVevuzIzMView::ReleaseSelectedBitmap(bool WriteBack)
{
    if (FSelectedBitmap == nullptr)
        return;
    TIEVirtualImage* Image = FSelectedImage;
    FImageStore->ReleaseBitmap(FSelectedBitmap, WriteBack);
    FSelectedBitmap = nullptr;
    FSelectedImage = nullptr;
    if (!WriteBack || Image == nullptr)
        return;
    // What the components changed is drawn anew.
    for (auto& Record : FImageList)
        if (Record->Image == Image) {
            if (Record->CacheImage != nullptr) {
                FCacheStore->Delete(Record->CacheImage);
                Record->CacheImage = nullptr;
            }
            break;
        }
}
