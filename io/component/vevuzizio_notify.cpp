// TVevuzIzIO: progress and finish notifications, the steps after a load
// (default resolution, square pixels, showing the new picture), the
// acquisition hand-over, the parameters dialog and the log file.

#include <algorithm>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>

#include "core/resample/resample_fast.h"
#include "core/resample/resample_filtered.h"
#include "dialogs/previews/iopreviews.h"
#include "io/component/vevuzizio.h"
#include "io/registry/io_globals.h"
#include "platform/system/rounding.h"
#include "platform/windowing/loop/application.h"
#include "io/component/io_messages.h"
#include "platform/windowing/loop/posted_messages.h"
#include "views/base/ieview.h"
#include "views/imageview/vevuzizview.h"
#include "core/defaults/view_defaults.h"

namespace {

// The view an I/O thread posts its notices to: an attached view that sits
// in a window. A view without one has no message loop of its own to reach.
TControl* PostTarget(TIEView* View)
{
    if (View == nullptr)
        return nullptr;
    if (auto* Single = dynamic_cast<TVevuzIzView*>(View))
        return Single->HasParentWindow() ? Single : nullptr;
    return View->Parent() != nullptr ? View : nullptr;
}

}  // namespace

TIEProgressRecord TVevuzIzIO::MakeProgressRecord()
{
    TIEProgressRecord Progress;
    Progress.OnProgress = ProgressDispatch;
    Progress.Sender = this;
    Progress.Aborting = &Aborting;
    // A reader that watches the flag itself hears WaitIOThreads(True) too
    // when it runs on one of this component's threads.
    Progress.Cancel = IsInIOThread() ? &FIOThreadStop : &FStopRequest;
    return Progress;
}

bool TVevuzIzIO::ReportProgress(int32_t Percent)
{
    if (ProgressDispatch)
        ProgressDispatch(this, Percent);
    return !Aborting;
}

void TVevuzIzIO::DoProgress(TObject* Sender, int32_t Percent)
{
    // A stop request of WaitIOThreads or RequestStop reaches the work here,
    // on the thread that does it.
    if (FStopRequest.load(std::memory_order_acquire) ||
        (FAbortRequest.load(std::memory_order_acquire) && IsInIOThread()))
        Aborting = true;
    if (!OnProgress)
        return;
    // From an I/O thread, a view in a window hears of it on the GUI thread;
    // otherwise the handler is called directly (from an I/O thread it must
    // not assume the GUI thread).
    if (IsInIOThread()) {
        if (TControl* Target = PostTarget(FAttachedVevuzIz)) {
            PostMessage(Target, IEM_PROGRESS, Percent, 0);
            return;
        }
    }
    OnProgress(Sender, Percent);
}

void TVevuzIzIO::DoFinishWork()
{
    if (ProgressDispatch)
        ProgressDispatch(this, 100);
    if (!OnFinishWork)
        return;
    if (IsInIOThread()) {
        if (TControl* Target = PostTarget(FAttachedVevuzIz)) {
            PostMessage(Target, IEM_FINISHWORK, 0, 0);
            return;
        }
    }
    OnFinishWork(this);
}

void TVevuzIzIO::MarkAttachedGraphicModified()
{
    if (FAttachedGraphic != nullptr && FAttachedGraphic->OnChange)
        FAttachedGraphic->OnChange(FAttachedGraphic);
}

void TVevuzIzIO::UpdateView()
{
    if (FAttachedGraphic != nullptr && IEBitmap != nullptr)
        IEBitmap->RemoveAlphaChannel(false, 0);
    // An attached view is updated at once on the GUI thread and told of the
    // change. From an I/O thread nothing of the view is touched: a view in
    // a window gets the update message, which its GUI thread turns into the
    // layout pass. An image control's picture is only ever loaded on the
    // GUI thread.
    if (FAttachedVevuzIz != nullptr) {
        if (!IsInIOThread()) {
            FAttachedVevuzIz->Update();
            FAttachedVevuzIz->ImageChange();
        } else if (TControl* Target = PostTarget(FAttachedVevuzIz)) {
            PostMessage(Target, IEM_UPDATE, 0, 0);
        }
        return;
    }
    MarkAttachedGraphicModified();
}

void TVevuzIzIO::SyncViewDpi()
{
    // A single-image view takes the resolution without a layout pass.
    auto* View = dynamic_cast<TVevuzIzView*>(FAttachedVevuzIz);
    if (!View)
        return;
    View->LockUpdate();
    View->SetDpi(Params->DpiX(), Params->DpiY());
    View->DecUpdateLock();
}

void TVevuzIzIO::ApplyDefaultDpi()
{
    if (Params->DpiX() < 2)
        Params->SetDpiX(DefaultDpiX);
    if (Params->DpiY() < 2)
        Params->SetDpiY(DefaultDpiY);
}

void TVevuzIzIO::AdjustDpi()
{
    if (!CheckBitmap())
        return;
    const int32_t DpiX = Params->DpiX();
    const int32_t DpiY = Params->DpiY();
    if (DpiX == DpiY || DpiX <= 0 || DpiY <= 0)
        return;
    if (IEBitmap->IsEmpty() || Params->Width <= 0 || Params->Height <= 0)
        return;
    // The longer side keeps its pixels; the other one takes the finer
    // resolution. A side never shrinks below one pixel, and a size beyond
    // 32 bits is left for the allocation to refuse.
    int64_t NewWidth = IEBitmap->GetWidth();
    int64_t NewHeight = IEBitmap->GetHeight();
    if (Params->Height < Params->Width) {
        NewHeight = std::clamp<int64_t>(Trunc64((long double)(NewHeight) / DpiY * DpiX), 1, INT32_MAX);
        Params->SetDpiY(DpiX);
        Params->Height = int32_t(NewHeight);
    } else {
        NewWidth = std::clamp<int64_t>(Trunc64((long double)(NewWidth) / DpiX * DpiY), 1, INT32_MAX);
        Params->SetDpiX(DpiY);
        Params->Width = int32_t(NewWidth);
    }
    std::unique_ptr<TIEBitmap> Alpha;
    if (IEBitmap->HasAlphaChannel()) {
        Alpha = std::make_unique<TIEBitmap>();
        Alpha->Assign(IEBitmap->GetAlphaChannel());
    }
    auto Resized = std::make_unique<TIEBitmap>();
    bool Done;
    if (FilteredAdjustDPI) {
        Done = IEBitmap->SetPixelFormat(ie24RGB) &&
               Resized->Allocate(int32_t(NewWidth), int32_t(NewHeight), ie24RGB) &&
               ResampleFiltered(IEBitmap, Resized.get(), rfFastLinear);
    } else {
        Done = Resized->Allocate(int32_t(NewWidth), int32_t(NewHeight), IEBitmap->GetPixelFormat());
        if (Done)
            StretchNearest(IEBitmap, Resized.get());
    }
    if (!Done || Resized->IsEmpty()) {
        // No memory for the new picture: an empty bitmap, never a picture
        // that looks adjusted but is not.
        IEBitmap->FreeImage(true);
        Aborting = true;
        return;
    }
    IEBitmap->AssignImage(Resized.get());
    IEBitmap->RemoveAlphaChannel(false, 0);
    if (IEBitmap->IsEmpty()) {
        Aborting = true;
        return;
    }
    if (Alpha && !Alpha->IsEmpty()) {
        TIEBitmap* NewAlpha = IEBitmap->GetAlphaChannel();
        if (FilteredAdjustDPI)
            Done = ResampleFastLinear8(Alpha.get(), NewAlpha);
        else
            StretchNearest(Alpha.get(), NewAlpha);
        if (!Done || NewAlpha->IsEmpty()) {
            IEBitmap->FreeImage(true);
            Aborting = true;
            return;
        }
        NewAlpha->Full = Alpha->Full;
    }
}

void TVevuzIzIO::DoAcquireBitmap(TIEBitmap* ABitmap, bool& Handled)
{
    if (OnAcquireBitmap)
        OnAcquireBitmap(this, ABitmap, Handled);
}

void TVevuzIzIO::AcquireBitmapArrived(TIEBitmap* ABitmap, TIOParamsVals*& ParamsOut)
{
    if (!CheckBitmap())
        return;
    bool Handled = false;
    DoAcquireBitmap(ABitmap, Handled);
    if (Handled)
        return;
    ParamsOut = Params;
    IEBitmap->Assign(ABitmap);
    if (AutoAdjustDPI)
        AdjustDpi();
    UpdateView();
}

void TVevuzIzIO::ResetAcquireState()
{
    AcquireState = 0;
}

bool TVevuzIzIO::DoPreviews(uint16_t Pages)
{
    if (OnDoPreviews) {
        bool Handled = false;
        OnDoPreviews(this, Handled);
        if (Handled)
            return true;
    }
    if (!CheckBitmap())
        return false;
    // Without the dialog the picture is left exactly as it is.
    if (!IOPreviewsDialogAvailable())
        return false;
    if (!CheckBitmap({ie1g, ie24RGB}))
        IEBitmap->SetPixelFormat(ie24RGB);
    TIOPreviewsRequest Request;
    Request.Owner = this;
    Request.IOParams = Params;
    Request.Bitmap = IEBitmap;
    Request.Pages = Pages;
    Request.DefaultLockPreview = PreviewsParams.Contains(ioppDefaultLockPreview);
    Request.ApplyButton = PreviewsParams.Contains(ioppApplyButton);
    Request.Simplified = SimplifiedParamsDialogs;
    if (SimplifiedParamsDialogs) {
        const int32_t PixelsPerInch = Screen->PixelsPerInch();
        Request.PageControlHeight = Trunc(PixelsPerInch * 122.0 / 96.0);
        Request.FormHeight = Trunc(PixelsPerInch * 3.75);
    }
    Request.MonochromeConversion = MonochromeConversion;
    Request.Language = MsgLanguage;
    Request.Font = &FPreviewFont;
    if (OnIOPreview)
        Request.OnIOPreview = [this](TObject* PreviewForm) { OnIOPreview(this, PreviewForm); };
    const bool Accepted = ExecuteIOPreviews(Request);
    UpdateView();
    return Accepted;
}

void IOLogWrite(const std::string& Message)
{
    if (IOLogFileName.empty())
        return;
    // Components on several threads may log at once; lines stay whole.
    static std::mutex LogLock;
    const std::lock_guard<std::mutex> Guard(LogLock);
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Now, &Local);
    char Stamp[64];
    const size_t Length = std::strftime(Stamp, sizeof Stamp, "%x %X", &Local);
    std::ofstream Log(IOLogFileName, std::ios::out | std::ios::app | std::ios::binary);
    if (!Log)
        return;
    Log << std::string(Stamp, Length) << " : " << Message << '\n';
    Log.flush();
}
