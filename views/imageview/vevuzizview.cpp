// TVevuzIzView: construction and destruction, the companions it creates on
// demand, the locks, the image-level operations (fill, blank, assign, the
// platform-bitmap switch), the settings that lay the view out again, and
// the event accessors.

#include "views/imageview/vevuzizview.h"

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "io/component/vevuzizio.h"
#include "platform/graphics/bitmap.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/windowing/loop/timer.h"
#include "processing/component/vevuzizproc.h"
#include "views/canvas/iegdiplus.h"
#include "views/layers/ielayer.h"

// Builds the image view around layer 0, whose bitmap is also the view's picture, and takes it all
// down again in a fixed order. Layout settings store their new value and then call Update, which
// lays the view out again; assigning a picture also calls ImageChange. The update and paint locks
// are counters, and the unlock that brings one to 0 calls Update. The input/output, processing and
// transition companions are created on first use, and event handlers kept in the view are copied
// into the first two. Published ordinals are read and set by name through a table.
TVevuzIzView::TVevuzIzView(TComponent* AOwner) : TIEView(AOwner)
{
    // The view starts locked, so a paired LockUpdate and UnlockUpdate during the setup cannot
    // bring the count to 0; the UnlockUpdate at the end does, and runs Update on a finished view.
    FUpdateLockCount = 1;
    FHasOwner = AOwner != nullptr;
    LoadGdiPlus();

    // Layer 0 shares the view's first bitmap, which wraps the first
    // platform bitmap; the layer keeps both.
    auto FirstVcl = std::make_unique<TBitmap>();
    FirstVcl->SetPixelFormat(pf24bit);
    // A plain pointer is enough: the bitmap object stays where it is when its ownership moves to
    // the layer below.
    FLegacyVclBitmap = FirstVcl.get();
    FIEBitmap = new TIEBitmap();
    FIEBitmap->WrapVclBitmap(FLegacyVclBitmap, false);
    FImageWidth = FIEBitmap->GetWidth();
    FImageHeight = FIEBitmap->GetHeight();
    auto* Base = new TIELayer(this, true, FIEBitmap);
    Base->AdoptVclBitmap(std::move(FirstVcl));
    Base->ShowBox = false;
    Base->PositionFixed = true;
    FLayers.push_back(Base);

    SetBounds(Left(), Top(), 105, 105);
    FCenter = true;
    FDoubleBuffer = true;
    SetDpi(300, 300);
    FBackBuffer = std::make_unique<TIEBitmap>(10, 10, ie24RGB);
    FBackBuffer->SetLocation(ieTBitmap);
    FSelectionMask = std::make_unique<TIEMask>();
    FSelectionMask->Allocate(FImageWidth, FImageHeight, 1);
    FWallPaper = std::make_unique<TPicture>();
    SetupViewCursors();

    UnlockUpdate();
}

TVevuzIzView::~TVevuzIzView()
{
    // No layout pass from here on.
    SetComponentStateFlag(csDestroying, true);
    SyncLayers();
    FTransition.reset();
    DetachNavigator();
    // The link to a navigator runs both ways: a view that uses this one as its navigator must let
    // go too, or it would keep a dangling pointer.
    if (FNavigatorOf && FNavigatorOf->FNavigator == this)
        FNavigatorOf->DetachNavigator();
    // The components hear of the view's end while it is still whole.
    delete FIO;
    FIO = nullptr;
    delete FProc;
    FProc = nullptr;
    NotifyHandlersOfDestruction();
    FBackBuffer.reset();
    FViewTimer.reset();
    FSelectionMask.reset();
    // The top layer goes first and layer 0 last. Layer 0 holds the view's bitmaps, so FIEBitmap
    // and FLegacyVclBitmap are just cleared afterwards; deleting them here would free them twice.
    for (auto It = FLayers.rbegin(); It != FLayers.rend(); ++It)
        delete *It;
    FLayers.clear();
    FIEBitmap = nullptr;
    FLegacyVclBitmap = nullptr;
    FWallPaper.reset();
    UnloadGdiPlus();
}

// ---------------------------------------------------------------------------
// Companions

TVevuzIzIO* TVevuzIzView::GetIO()
{
    // Created on the first call. A handler set before that waits in the view's field and is copied
    // here; later ones are passed on by SetOnProgress and SetOnFinishWork.
    if (!FIO) {
        FIO = new TVevuzIzIO(this);
        FIO->SetAttachedVevuzIz(this);
        FIO->OnProgress = FOnProgress;
        FIO->OnFinishWork = FOnFinishWork;
    }
    return FIO;
}

TVevuzIzProc* TVevuzIzView::GetProc()
{
    if (!FProc) {
        FProc = new TVevuzIzProc(this);
        FProc->SetAttachedVevuzIz(this);
        FProc->OnProgress = FOnProgress;
        FProc->OnFinishWork = FOnFinishWork;
        FProc->OnSaveUndo = FOnSaveUndo;
    }
    return FProc;
}

TIETransitionEffects* TVevuzIzView::GetTransitionEffects()
{
    if (!FTransition)
        FTransition = std::make_unique<TIETransitionEffects>(this);
    return FTransition.get();
}

void TVevuzIzView::StopTransition()
{
    if (FTransition && FTransition->Running)
        FTransition->Stop();
}

// The transition events live in the effects object, not in the view, so setting one creates that
// object.
void TVevuzIzView::SetOnTransitionStop(TNotifyEvent Value)
{
    GetTransitionEffects()->OnTransitionStop = std::move(Value);
}

void TVevuzIzView::SetOnTransitionStep(TIETransitionStepEvent Value)
{
    GetTransitionEffects()->OnTransitionStep = std::move(Value);
}

void TVevuzIzView::SetOnTransitionPaint(TIEOnTransitionPaint Value)
{
    GetTransitionEffects()->SetOnTransitionPaint(std::move(Value));
}

TNotifyEvent TVevuzIzView::GetOnTransitionStop() const
{
    // Reading must not create the effects object, so without one the answer is an empty handler.
    return FTransition ? FTransition->OnTransitionStop : TNotifyEvent();
}

TIETransitionStepEvent TVevuzIzView::GetOnTransitionStep() const
{
    return FTransition ? FTransition->OnTransitionStep : TIETransitionStepEvent();
}

TIEOnTransitionPaint TVevuzIzView::GetOnTransitionPaint() const
{
    return FTransition ? FTransition->OnTransitionPaint : TIEOnTransitionPaint();
}

void TVevuzIzView::Notification(TComponent* AComponent, TOperation Operation)
{
    TIEView::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // A companion destroyed by someone else is forgotten here, so that GetIO can create a new one
    // and the destructor does not delete it twice.
    if (AComponent == FIO)
        FIO = nullptr;
    if (AComponent == FProc)
        FProc = nullptr;
    if (FNavigator && AComponent == FNavigator)
        FNavigator = nullptr;
    if (FNavigatorOf && AComponent == FNavigatorOf)
        FNavigatorOf = nullptr;
}

// ---------------------------------------------------------------------------
// Locks

void TVevuzIzView::LockUpdate()
{
    // Locks nest: after three LockUpdate calls, the third unlock triggers Update.
    ++FUpdateLockCount;
}

void TVevuzIzView::UnlockUpdate()
{
    if (FUpdateLockCount > 0)
        --FUpdateLockCount;
    if (FUpdateLockCount == 0)
        Update();
}

// Lowers the count without a layout pass; a caller that wants the held-back changes shown has to
// call Update.
void TVevuzIzView::DecUpdateLock()
{
    if (FUpdateLockCount > 0)
        --FUpdateLockCount;
}

void TVevuzIzView::LockPaint()
{
    ++FPaintLockCount;
}

// Returns the number of locks that remain, so 0 tells that Update was called.
int32_t TVevuzIzView::UnlockPaint()
{
    if (FPaintLockCount > 0)
        --FPaintLockCount;
    if (FPaintLockCount == 0)
        Update();
    return FPaintLockCount;
}

int32_t TVevuzIzView::DecPaintLock()
{
    if (FPaintLockCount > 0)
        --FPaintLockCount;
    return FPaintLockCount;
}

// ---------------------------------------------------------------------------
// State

bool TVevuzIzView::IsEmpty()
{
    // Both sides must be below 2: the 1 by 1 picture that Blank allocates is empty, a line of 1 by
    // 50 is not.
    return FImageWidth < 2 && FImageHeight < 2;
}

bool TVevuzIzView::HasParentWindow()
{
    return Parent() != nullptr || GetParentForm(this) != nullptr;
}

int32_t TVevuzIzView::GetDisplayWidth()
{
    if (FOffscreenRendering)
        return Width();
    if (HasParentWindow() && HandleAllocated())
        return ClientWidth();
    // Without a window handle there is no client area to measure, so a fixed width other than 0 is
    // given.
    return 50;
}

int32_t TVevuzIzView::GetDisplayHeight()
{
    if (FOffscreenRendering)
        return Height();
    if (HasParentWindow() && HandleAllocated())
        return ClientHeight();
    return 50;
}

void TVevuzIzView::FillWithBackground()
{
    if (FIEBitmap) {
        // ColorToRGB turns a system colour such as clBtnFace into the real RGB value to fill with.
        FIEBitmap->Fill(double(ColorToRGB(Background())));
        FIEBitmap->RemoveAlphaChannel(false, 0);
    }
    Update();
}

void TVevuzIzView::Blank()
{
    StopTransition();
    // The pixel format survives the blanking, except that a bitmap without a format gets ie24RGB,
    // which can hold a pixel.
    if (FIEBitmap)
        FIEBitmap->Allocate(1, 1, FIEBitmap->GetPixelFormat() == ieEmptyFormat ? ie24RGB : FIEBitmap->GetPixelFormat());
    FillWithBackground();
}

void TVevuzIzView::SetLegacyBitmap(bool Value)
{
    if (Value == FLegacyBitmap)
        return;
    FLegacyBitmap = Value;
    if (FIEBitmap) {
        if (Value) {
            FIEBitmap->SetLocation(ieTBitmap);
            // The location is read back because the move may not have taken place; the pointer is
            // then null, and so is the result of GetBitmap.
            FLegacyVclBitmap = FIEBitmap->GetLocation() == ieTBitmap ? FIEBitmap->GetVclBitmap() : nullptr;
        } else {
            FIEBitmap->SetLocation(ieMemory);
            FLegacyVclBitmap = nullptr;
        }
    }
    CallBitmapChangeHandlers();
    Update();
}

void TVevuzIzView::Assign(TObject* Source)
{
    if (Source == nullptr) {
        FillWithBackground();
        return;
    }
    if (auto* View = dynamic_cast<TVevuzIzView*>(Source)) {
        if (View == this)
            return;
        // The pixels, the background colour and the resolution are taken over; zoom, layers and
        // other settings are not copied here.
        if (FIEBitmap && View->GetIEBitmap())
            FIEBitmap->Assign(View->GetIEBitmap());
        SetBackground(View->Background());
        SetDpi(View->DpiX(), View->DpiY());
        Update();
        ImageChange();
        return;
    }
    if (auto* Bitmap = dynamic_cast<TBitmap*>(Source))
        AssignBitmap(Bitmap);
}

void TVevuzIzView::AssignBitmap(TBitmap* Source)
{
    if (!Source || !FIEBitmap)
        return;
    FIEBitmap->Assign(Source);
    // The picture is to end as ie1g or ie24RGB: an 8-bit grey source, say, is converted to
    // ie24RGB.
    const TIEPixelFormat Format = FIEBitmap->GetPixelFormat();
    if (Format != ie1g && Format != ie24RGB && !FIEBitmap->IsEmpty()) {
        FIEBitmap->SetPixelFormat(ie24RGB);
        if (FIEBitmap->GetPixelFormat() != ie24RGB) {
            // Converted beside the storage when it cannot convert in place.
            TIEBitmap Converted(FIEBitmap->GetWidth(), FIEBitmap->GetHeight(), ie24RGB);
            Converted.ConvertPixelFormat(FIEBitmap);
            FIEBitmap->AssignImage(&Converted);
        }
    }
    Update();
    ImageChange();
}

void TVevuzIzView::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    TIEView::SetBounds(ALeft, ATop, AWidth, AHeight);
    const TComponentState State = ComponentState();
    // While a form is loaded or designed, the picture follows the control's size and is filled
    // with the background; at run time, this method leaves the pixels alone.
    if ((State.Contains(csLoading) || State.Contains(csReading) || State.Contains(csDesigning)) && FIEBitmap) {
        FIEBitmap->Allocate(AWidth, AHeight, ie24RGB);
        FIEBitmap->Fill(double(ColorToRGB(Background())));
    }
}

void TVevuzIzView::SetBackground(TColor Value)
{
    TIEView::SetBackground(Value);
    const bool Designing = ComponentState().Contains(csDesigning);
    if (Designing && FIEBitmap)
        FIEBitmap->Fill(double(ColorToRGB(Value)));
    FChangeKind = 4;
    Update();
    ImageChange();
    if (Designing)
        Invalidate();
}

TBitmap* TVevuzIzView::GetBitmap()
{
    // Null unless the legacy switch is on and a platform bitmap holds the picture, so callers must
    // check; GetIEBitmap does not depend on the switch.
    return FLegacyBitmap ? FLegacyVclBitmap : nullptr;
}

TIEBitmap* TVevuzIzView::GetIEBitmap()
{
    return FIEBitmap;
}

TIEBitmap* TVevuzIzView::GetAlphaChannel()
{
    return FIEBitmap ? FIEBitmap->GetAlphaChannel() : nullptr;
}

bool TVevuzIzView::HasAlphaChannel()
{
    return FIEBitmap && FIEBitmap->HasAlphaChannel();
}

void TVevuzIzView::RemoveAlphaChannel(bool Merge)
{
    if (FIEBitmap)
        FIEBitmap->RemoveAlphaChannel(Merge, Background());
}

void TVevuzIzView::ImageChange()
{
    TIEView::ImageChange();
    if (OnImageChange)
        OnImageChange(this);
}

void TVevuzIzView::DoViewChange(int32_t Change)
{
    if (OnViewChange)
        OnViewChange(this, Change);
    // The navigator is updated after the handler, so it takes in what the handler changed in the
    // view.
    UpdateNavigatorRect();
}

void TVevuzIzView::DoViewChanging(int32_t Change, double NewValue)
{
    if (OnViewChanging)
        OnViewChanging(this, Change, NewValue);
}

// ---------------------------------------------------------------------------
// Settings

void TVevuzIzView::SetCenter(bool Value)
{
    if (Value == FCenter)
        return;
    FCenter = Value;
    FChangeKind = 1;
    Update();
}

void TVevuzIzView::SetZoomFilter(TResampleFilter Value)
{
    // Stored before the comparison, so it holds the last filter asked for even when the active one
    // already matches.
    FSavedZoomFilter = Value;
    if (Value == FZoomFilter)
        return;
    FZoomFilter = Value;
    Update();
}

void TVevuzIzView::SetBackgroundStyle(TIEBackgroundStyle Value)
{
    Invalidate();
    FBackgroundStyle = Value;
    Update();
}

void TVevuzIzView::SetEnableAlphaChannel(bool Value)
{
    // There is no check for an unchanged value here or in the layout setters below, so setting the
    // same value still calls Update.
    FEnableAlphaChannel = Value;
    Update();
}

void TVevuzIzView::SetWallPaper(const TPicture* Value)
{
    // A null Value empties the wallpaper but keeps the FWallPaper object, which lives from the
    // constructor to the destructor.
    if (Value)
        FWallPaper->Assign(*Value);
    else
        FWallPaper->SetGraphic(nullptr);
    Update();
}

void TVevuzIzView::SetWallPaperStyle(TIEWallPaperStyle Value)
{
    FWallPaperStyle = Value;
    Update();
}

void TVevuzIzView::SetAutoFit(bool Value)
{
    FAutoFit = Value;
    Update();
}

void TVevuzIzView::SetAutoStretch(bool Value)
{
    FAutoStretch = Value;
    Update();
}

void TVevuzIzView::SetAutoShrink(bool Value)
{
    FAutoShrink = Value;
    Update();
}

void TVevuzIzView::SetOffscreenRendering(bool Value)
{
    FOffscreenRendering = Value;
    Update();
}

// ---------------------------------------------------------------------------
// Events

void TVevuzIzView::SetOnProgress(TIEProgressEvent Value)
{
    FOnProgress = std::move(Value);
    // Companions that exist get the handler now; those created later copy it from the field.
    if (FIO)
        FIO->OnProgress = FOnProgress;
    if (FProc)
        FProc->OnProgress = FOnProgress;
}

void TVevuzIzView::SetOnFinishWork(TNotifyEvent Value)
{
    FOnFinishWork = std::move(Value);
    if (FIO)
        FIO->OnFinishWork = FOnFinishWork;
    if (FProc)
        FProc->OnFinishWork = FOnFinishWork;
}

void TVevuzIzView::SetOnSaveUndo(TIESaveUndoEvent Value)
{
    FOnSaveUndo = std::move(Value);
    if (FProc)
        FProc->OnSaveUndo = FOnSaveUndo;
}

// ---------------------------------------------------------------------------
// Published properties

namespace {

// The view's published ordinal settings: how each is read and set.
struct TViewOrdinal {
    const char* Name;
    // Plain function pointers: the lambdas in the table capture nothing, so they convert to these,
    // and the view is passed in.
    int64_t (*Get)(const TVevuzIzView&);
    void (*Set)(TVevuzIzView&, int64_t);
};

// Booleans arrive as numbers, with any value but 0 counting as true; enum settings are cast as
// they come, so the caller must pass a valid value.
const TViewOrdinal ViewOrdinals[] = {
    {"LegacyBitmap", [](const TVevuzIzView& V) -> int64_t { return V.LegacyBitmap(); },
     [](TVevuzIzView& V, int64_t X) { V.SetLegacyBitmap(X != 0); }},
    {"DoubleBuffer", [](const TVevuzIzView& V) -> int64_t { return V.DoubleBuffer(); },
     [](TVevuzIzView& V, int64_t X) { V.SetDoubleBuffer(X != 0); }},
    {"ZoomFilter", [](const TVevuzIzView& V) -> int64_t { return V.ZoomFilter(); },
     [](TVevuzIzView& V, int64_t X) { V.SetZoomFilter(TResampleFilter(X)); }},
    {"DelayZoomFilter", [](const TVevuzIzView& V) -> int64_t { return V.DelayZoomFilter(); },
     [](TVevuzIzView& V, int64_t X) { V.SetDelayZoomFilter(X != 0); }},
    {"ScrollBars", [](const TVevuzIzView& V) -> int64_t { return V.ScrollBars(); },
     [](TVevuzIzView& V, int64_t X) { V.SetScrollBars(TScrollStyle(X)); }},
    {"Center", [](const TVevuzIzView& V) -> int64_t { return V.Center(); },
     [](TVevuzIzView& V, int64_t X) { V.SetCenter(X != 0); }},
    {"AutoFit", [](const TVevuzIzView& V) -> int64_t { return V.AutoFit(); },
     [](TVevuzIzView& V, int64_t X) { V.SetAutoFit(X != 0); }},
    {"AutoStretch", [](const TVevuzIzView& V) -> int64_t { return V.AutoStretch(); },
     [](TVevuzIzView& V, int64_t X) { V.SetAutoStretch(X != 0); }},
    {"AutoShrink", [](const TVevuzIzView& V) -> int64_t { return V.AutoShrink(); },
     [](TVevuzIzView& V, int64_t X) { V.SetAutoShrink(X != 0); }},
    {"BackgroundStyle", [](const TVevuzIzView& V) -> int64_t { return V.BackgroundStyle(); },
     [](TVevuzIzView& V, int64_t X) { V.SetBackgroundStyle(TIEBackgroundStyle(X)); }},
    {"EnableAlphaChannel", [](const TVevuzIzView& V) -> int64_t { return V.EnableAlphaChannel(); },
     [](TVevuzIzView& V, int64_t X) { V.SetEnableAlphaChannel(X != 0); }},
    {"EnableInteractionHints", [](const TVevuzIzView& V) -> int64_t { return V.EnableInteractionHints(); },
     [](TVevuzIzView& V, int64_t X) { V.SetEnableInteractionHints(X != 0); }},
    {"FlatScrollBars", [](const TVevuzIzView& V) -> int64_t { return V.FlatScrollBars(); },
     [](TVevuzIzView& V, int64_t X) { V.SetFlatScrollBars(X != 0); }},
    {"WallPaperStyle", [](const TVevuzIzView& V) -> int64_t { return V.WallPaperStyle(); },
     [](TVevuzIzView& V, int64_t X) { V.SetWallPaperStyle(TIEWallPaperStyle(X)); }},
};

}  // namespace

bool TVevuzIzView::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    for (const TViewOrdinal& P : ViewOrdinals)
        if (SamePropertyName(Name, P.Name)) {
            // Goes through the public setter, so setting a property by name has the same effects
            // as setting it in code, such as the Update in SetAutoFit.
            P.Set(*this, Value);
            return true;
        }
    // A name not in the table is left to the base class, whose answer is returned as it is.
    return TIEView::SetPublishedOrdinal(Name, Value);
}

bool TVevuzIzView::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    for (const TViewOrdinal& P : ViewOrdinals)
        if (SamePropertyName(Name, P.Name)) {
            Value = P.Get(*this);
            return true;
        }
    return TIEView::GetPublishedOrdinal(Name, Value);
}
