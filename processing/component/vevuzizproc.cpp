// TVevuzIzProc: attachments, the operation pattern and the published
// properties. Undo and redo are in vevuzizproc_undo.cpp; the operations in
// processing/geometry/, processing/colour/ and processing/filters/.

#include "processing/component/vevuzizproc.h"

#include "core/mask/iemask.h"
#include "platform/windowing/controls/image_control.h"
#include "processing/component/proc_view_link.h"
#include "views/base/ieview.h"

// ---------------------------------------------------------------------------
// Fallback formats

const TIEPixelFormat IEPixelFormatFallbacks[IEPixelFormatCount][7] = {
    /* ieEmptyFormat */ {ieEmptyFormat, ieEmptyFormat, ieEmptyFormat, ieEmptyFormat, ieEmptyFormat, ieEmptyFormat,
                         ieEmptyFormat},
    /* ie1g */ {ie8g, ie16g, ie32f, ie24RGB, ieEmptyFormat, ieEmptyFormat, ieEmptyFormat},
    /* ie8p */ {ie24RGB, ieCMYK, ieRGB48, ieCIELab, ieEmptyFormat, ieEmptyFormat, ieEmptyFormat},
    /* ie8g */ {ie16g, ie32f, ie24RGB, ieCMYK, ieRGB48, ieEmptyFormat, ieEmptyFormat},
    /* ie16g */ {ie32f, ie8g, ieRGB48, ie24RGB, ieCMYK, ieEmptyFormat, ieEmptyFormat},
    /* ie24RGB */ {ieCMYK, ieCIELab, ieRGB48, ie8p, ie16g, ie8g, ieEmptyFormat},
    /* ie32f */ {ie16g, ie8g, ie24RGB, ieRGB48, ieCIELab, ieEmptyFormat, ieEmptyFormat},
    /* ieCMYK */ {ie24RGB, ieRGB48, ieCIELab, ie8g, ieEmptyFormat, ieEmptyFormat, ieEmptyFormat},
    /* ieRGB48 */ {ie24RGB, ieCMYK, ieCIELab, ie16g, ieEmptyFormat, ieEmptyFormat, ieEmptyFormat},
    /* ieCIELab */ {ie24RGB, ieCMYK, ieRGB48, ie8g, ieEmptyFormat, ieEmptyFormat, ieEmptyFormat},
    /* ie32RGB */ {ie24RGB, ieCMYK, ieRGB48, ie8g, ieEmptyFormat, ieEmptyFormat, ieEmptyFormat},
};

namespace {

// Format codes above 15 never belong to a set of formats.
bool InSet(TIEPixelFormatSet Set, TIEPixelFormat Format)
{
    return unsigned(Format) <= 15 && Set.Contains(Format);
}

// The format a bitmap in Current ends in for an operation accepting Allowed;
// False when none can be reached.
bool ChooseFormat(TIEPixelFormatSet Allowed, TIEPixelFormat Current, bool AutoConvert, TIEPixelFormat& Target)
{
    Target = Current;
    if (Allowed.Empty() || InSet(Allowed, Current))
        return true;
    if (!AutoConvert)
        return false;
    if (unsigned(Current) < unsigned(IEPixelFormatCount))
        for (TIEPixelFormat Candidate : IEPixelFormatFallbacks[Current]) {
            if (Candidate == ieEmptyFormat)
                break;
            if (InSet(Allowed, Candidate)) {
                Target = Candidate;
                return true;
            }
        }
    for (int Code = ie32RGB; Code >= ieEmptyFormat; --Code)
        if (InSet(Allowed, static_cast<TIEPixelFormat>(Code))) {
            Target = static_cast<TIEPixelFormat>(Code);
            return true;
        }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Dialog parameters

int32_t TIPDialogParams::Setting(int32_t Index) const
{
    return Index >= 0 && Index < SettingCount ? FSettings[Index] : -1;
}

void TIPDialogParams::SetSetting(int32_t Index, int32_t Value)
{
    if (Index < 0 || Index >= SettingCount)
        return;
    FSettings[Index] = Value;
    FState.Clear();
}

// ---------------------------------------------------------------------------
// Construction

TVevuzIzProc::TVevuzIzProc(TComponent* AOwner)
    : TComponent(AOwner), FDialogParams(std::make_unique<TIPDialogParams>())
{
    AutoUndo = AOwner != nullptr;
    InstallOwnBitmap();
}

std::unique_ptr<TVevuzIzProc> TVevuzIzProc::CreateFromBitmap(TIEBitmap* Bitmap)
{
    auto Proc = std::make_unique<TVevuzIzProc>(nullptr);
    Proc->AutoUndo = false;
    Proc->AttachBitmap(Bitmap);
    return Proc;
}

TVevuzIzProc::~TVevuzIzProc()
{
    ForgetView();
    if (FAttachedTImage != nullptr)
        RemoveFreeNotification(FAttachedTImage);
    FAttachedTImage = nullptr;
    FLegacyBitmap = nullptr;
    TVevuzIzProc::ClearAllUndo();
    TVevuzIzProc::ClearAllRedo();
    FreeOwnBitmap();
}

// ---------------------------------------------------------------------------
// The work bitmap and its attachments

void TVevuzIzProc::FreeOwnBitmap()
{
    if (FOwnsWorkBitmap)
        delete FWorkBitmap;
    FWorkBitmap = nullptr;
    FOwnsWorkBitmap = false;
}

void TVevuzIzProc::InstallOwnBitmap()
{
    FreeOwnBitmap();
    FLegacyBitmap = nullptr;
    FWorkBitmap = new TIEBitmap();
    FOwnsWorkBitmap = true;
}

void TVevuzIzProc::UseBitmap(TIEBitmap* Bitmap)
{
    // The bitmap it already works on: freeing its own first would leave it
    // on freed memory.
    if (Bitmap != nullptr && Bitmap == FWorkBitmap)
        return;
    FreeOwnBitmap();
    FLegacyBitmap = nullptr;
    FWorkBitmap = Bitmap;
}

void TVevuzIzProc::UnregisterFromView()
{
    if (FAttachedVevuzIz != nullptr && FViewHandlerHandle != 0)
        FAttachedVevuzIz->UnregisterBitmapChangeHandler(FViewHandlerHandle);
    FViewHandlerHandle = 0;
}

void TVevuzIzProc::ForgetView()
{
    UnregisterFromView();
    if (FAttachedVevuzIz != nullptr)
        RemoveFreeNotification(FAttachedVevuzIz);
    FAttachedVevuzIz = nullptr;
}

void TVevuzIzProc::TakeViewBitmap(TIEView* View)
{
    if (TIEBitmap* Bitmap = View->GetIEBitmap()) {
        UseBitmap(Bitmap);
        return;
    }
    // A view that keeps only a platform bitmap: work on it through a
    // wrapper of our own.
    if (TBitmap* Platform = View->GetBitmap()) {
        InstallOwnBitmap();
        FLegacyBitmap = Platform;
        FWorkBitmap->WrapVclBitmap(Platform, true);
        return;
    }
    // No bitmap at all (an empty thumbnail grid): operations do nothing.
    UseBitmap(nullptr);
}

void TVevuzIzProc::AttachBitmap(TIEBitmap* Bitmap)
{
    // Detaching from a view here would leave the processor holding the
    // view's bitmap without hearing when it is replaced: nil keeps the
    // attachment whole.
    if (Bitmap == nullptr && (FAttachedVevuzIz != nullptr || FAttachedTImage != nullptr))
        return;
    // Its own bitmap again (which it may own): nothing changes.
    if (Bitmap != nullptr && Bitmap == FWorkBitmap && FAttachedVevuzIz == nullptr && FAttachedTImage == nullptr)
        return;
    ForgetView();
    if (FAttachedTImage != nullptr)
        RemoveFreeNotification(FAttachedTImage);
    FAttachedTImage = nullptr;
    UseBitmap(Bitmap);
}

void TVevuzIzProc::SetAttachedVevuzIz(TIEView* View)
{
    ForgetView();
    if (FAttachedTImage != nullptr)
        RemoveFreeNotification(FAttachedTImage);
    FAttachedTImage = nullptr;
    if (View == nullptr) {
        InstallOwnBitmap();
        return;
    }
    FAttachedVevuzIz = View;
    TakeViewBitmap(View);
    FreeNotification(View);
    FViewHandlerHandle = View->RegisterBitmapChangeHandler(
        [this](TComponent* Owner, TIEView* Sender, bool Destroying) { OnViewBitmapChange(Owner, Sender, Destroying); },
        this);
}

void TVevuzIzProc::SetAttachedTImage(TImage* Image)
{
    ForgetView();
    const bool WasAttached = FAttachedTImage != nullptr;
    if (FAttachedTImage != nullptr && FAttachedTImage != Image)
        RemoveFreeNotification(FAttachedTImage);
    FAttachedTImage = nullptr;
    if (Image == nullptr) {
        // The control's picture is no longer ours to change; a bitmap the
        // caller handed over is left alone.
        if (WasAttached || FLegacyBitmap != nullptr)
            InstallOwnBitmap();
        return;
    }
    // The picture is wrapped by a bitmap of our own: a bitmap the caller
    // gave us is never made to wrap someone else's picture.
    InstallOwnBitmap();
    FAttachedTImage = Image;
    FLegacyBitmap = Image->Picture()->Bitmap();
    FWorkBitmap->WrapVclBitmap(FLegacyBitmap, true);
    FreeNotification(Image);
}

void TVevuzIzProc::OnViewBitmapChange(TComponent* /*Owner*/, TIEView* View, bool Destroying)
{
    if (View == nullptr || View != FAttachedVevuzIz)
        return;
    if (Destroying) {
        // The view drops the registration itself; its bitmap goes with it.
        FViewHandlerHandle = 0;
        RemoveFreeNotification(View);
        FAttachedVevuzIz = nullptr;
        InstallOwnBitmap();
        return;
    }
    TakeViewBitmap(View);
}

void TVevuzIzProc::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent == nullptr)
        return;
    if (AComponent == FAttachedVevuzIz) {
        // The view is past its own destructor: nothing of it may be called.
        FViewHandlerHandle = 0;
        FAttachedVevuzIz = nullptr;
        InstallOwnBitmap();
    } else if (AComponent == FAttachedTImage) {
        FAttachedTImage = nullptr;
        InstallOwnBitmap();
    }
}

void TVevuzIzProc::RewrapLegacyBitmap()
{
    if (FLegacyBitmap == nullptr || FWorkBitmap == nullptr)
        return;
    // The control may hold a new picture since; its size and format may
    // have changed too.
    if (FAttachedTImage != nullptr)
        FLegacyBitmap = FAttachedTImage->Picture()->Bitmap();
    FWorkBitmap->WrapVclBitmap(FLegacyBitmap, false);
}

TIEProcViewLink* TVevuzIzProc::ViewLink() const
{
    return dynamic_cast<TIEProcViewLink*>(FAttachedVevuzIz);
}

// ---------------------------------------------------------------------------
// The operation pattern

bool TVevuzIzProc::CanPrepare(TIEPixelFormatSet AllowedFormats, TIEPixelFormat* Target)
{
    if (FWorkBitmap == nullptr)
        return false;
    RewrapLegacyBitmap();
    TIEPixelFormat Chosen;
    if (!ChooseFormat(AllowedFormats, FWorkBitmap->GetPixelFormat(), AutoConvertFormat, Chosen))
        return false;
    if (Target != nullptr)
        *Target = Chosen;
    return true;
}

bool TVevuzIzProc::EnsurePixelFormat(TIEPixelFormatSet AllowedFormats)
{
    if (FWorkBitmap == nullptr)
        return false;
    const TIEPixelFormat Current = FWorkBitmap->GetPixelFormat();
    TIEPixelFormat Target;
    if (!ChooseFormat(AllowedFormats, Current, AutoConvertFormat, Target))
        return false;
    if (Target == Current)
        return true;
    return FWorkBitmap->SetPixelFormat(Target);
}

bool TVevuzIzProc::PrepareBitmap(TIEPixelFormatSet AllowedFormats)
{
    if (FWorkBitmap == nullptr)
        return false;
    RewrapLegacyBitmap();
    return EnsurePixelFormat(AllowedFormats);
}

bool TVevuzIzProc::BeginOperation(TIEPixelFormatSet AllowedFormats, const std::string& UndoCaption,
                                  bool SaveUndoEntry)
{
    // The entry is taken only once the operation is known to run, and
    // before any conversion, so that undo gives back the picture as it was.
    if (!CanPrepare(AllowedFormats))
        return false;
    if (AutoUndo && SaveUndoEntry) {
        const uint64_t Before = FUndoPushes;
        SaveUndoCaptioned(UndoCaption, ieuImage);
        // What the redo entries would bring back belongs to a history the
        // new change has left.
        if (FUndoPushes != Before)
            ClearAllRedo();
    }
    return PrepareBitmap(AllowedFormats);
}

void TVevuzIzProc::EndOperation()
{
    NotifyTarget();
    DoFinishWork();
}

bool TVevuzIzProc::GetSelectionBounds(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, const TPoint*& PolySel,
                                      int32_t& PolySelCount, TIEMask*& Mask)
{
    RewrapLegacyBitmap();
    x1 = 0;
    y1 = 0;
    x2 = FWorkBitmap != nullptr ? FWorkBitmap->GetWidth() : 0;
    y2 = FWorkBitmap != nullptr ? FWorkBitmap->GetHeight() : 0;
    PolySel = nullptr;
    PolySelCount = 0;
    Mask = nullptr;
    TIEProcViewLink* Link = ViewLink();
    if (Link == nullptr)
        return false;
    Mask = Link->ProcSelectionMask();
    if (!Link->ProcHasSelection())
        return false;
    if (Mask != nullptr && !Mask->IsEmpty()) {
        x1 = Mask->X1;
        y1 = Mask->Y1;
        x2 = Mask->X2 + 1;
        y2 = Mask->Y2 + 1;
    }
    PolySel = Link->ProcPolySelPoints();
    PolySelCount = Link->ProcPolySelCount();
    return true;
}

bool TVevuzIzProc::BeginSelectionWork(TIEPixelFormatSet AllowedFormats, int32_t& x1, int32_t& y1, int32_t& x2,
                                      int32_t& y2, const std::string& Caption, TIEBitmap*& ProcBitmap,
                                      TIEMask*& Mask)
{
    ProcBitmap = nullptr;
    Mask = nullptr;
    if (!BeginOperation(AllowedFormats, Caption))
        return false;
    const TPoint* PolySel = nullptr;
    int32_t PolySelCount = 0;
    const bool Selected = GetSelectionBounds(x1, y1, x2, y2, PolySel, PolySelCount, Mask);
    // A mask left over without a selection does not limit anything.
    if (!Selected || Mask == nullptr || Mask->IsEmpty()) {
        Mask = nullptr;
        x1 = 0;
        y1 = 0;
        x2 = FWorkBitmap->GetWidth();
        y2 = FWorkBitmap->GetHeight();
        ProcBitmap = FWorkBitmap;
        return true;
    }
    const int32_t W = Mask->X2 - Mask->X1 + 1;
    const int32_t H = Mask->Y2 - Mask->Y1 + 1;
    auto Box = std::make_unique<TIEBitmap>();
    Box->MinFileSize = FWorkBitmap->MinFileSize;
    if (!Box->Allocate(W, H, FWorkBitmap->GetPixelFormat()))
        return false;
    if (FWorkBitmap->GetPixelFormat() == ie8p)
        FWorkBitmap->CopyPaletteTo(Box.get());
    FWorkBitmap->CopyRectTo(Box.get(), Mask->X1, Mask->Y1, 0, 0, W, H);
    if (FWorkBitmap->HasAlphaChannel()) {
        TIEBitmap* BoxAlpha = Box->GetAlphaChannel();
        FWorkBitmap->GetAlphaChannel()->CopyRectTo(BoxAlpha, Mask->X1, Mask->Y1, 0, 0, W, H);
        // Marked full so that only an operation that changes the alpha
        // (and clears the mark) has it copied back.
        BoxAlpha->Full = true;
    }
    x1 = 0;
    y1 = 0;
    x2 = W;
    y2 = H;
    ProcBitmap = Box.release();
    return true;
}

void TVevuzIzProc::EndSelectionWork(TIEBitmap* ProcBitmap, TIEMask* Mask)
{
    if (ProcBitmap != nullptr && ProcBitmap != FWorkBitmap) {
        std::unique_ptr<TIEBitmap> Box(ProcBitmap);
        if (Mask != nullptr && FWorkBitmap != nullptr) {
            Mask->CopyMaskedPixels(FWorkBitmap, Box.get(), false, true, false);
            if (Box->HasAlphaChannel() && !Box->GetAlphaChannel()->Full) {
                TIEBitmap* WorkAlpha = FWorkBitmap->GetAlphaChannel();
                Mask->CopyMaskedPixels(WorkAlpha, Box->GetAlphaChannel(), false, true, false);
                WorkAlpha->Full = false;
            }
        }
    }
    NotifyTarget();
}

void TVevuzIzProc::NotifyTarget()
{
    // A platform bitmap carries no alpha.
    if (FLegacyBitmap != nullptr && FWorkBitmap != nullptr)
        FWorkBitmap->RemoveAlphaChannel(false, 0);
    if (FAttachedVevuzIz != nullptr) {
        FAttachedVevuzIz->Update();
        FAttachedVevuzIz->ImageChange();
    } else if (FLegacyBitmap != nullptr && FLegacyBitmap->OnChange) {
        // The control repaints on its picture's change event.
        FLegacyBitmap->OnChange(FLegacyBitmap);
    }
}

void TVevuzIzProc::DoFinishWork()
{
    if (OnProgress)
        OnProgress(this, 100);
    if (OnFinishWork)
        OnFinishWork(this);
}

void TVevuzIzProc::ReportProgress(int32_t Percent)
{
    if (OnProgress)
        OnProgress(this, Percent);
}

// ---------------------------------------------------------------------------
// Published properties

TColor TVevuzIzProc::GetBackground() const
{
    return FAttachedVevuzIz != nullptr ? FAttachedVevuzIz->Background() : FOwnBackground;
}

void TVevuzIzProc::SetBackground(TColor Value)
{
    if (FAttachedVevuzIz != nullptr)
        FAttachedVevuzIz->SetBackground(Value);
    else
        FOwnBackground = Value;
}

bool TVevuzIzProc::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    if (SamePropertyName(Name, "AutoUndo"))
        AutoUndo = Value != 0;
    else if (SamePropertyName(Name, "Background"))
        SetBackground(static_cast<TColor>(Value));
    else if (SamePropertyName(Name, "MsgLanguage"))
        MsgLanguage = static_cast<TMsgLanguage>(Value);
    else if (SamePropertyName(Name, "PreviewsParams"))
        PreviewsParams = TPRPreviewsParams::FromMask(static_cast<uint64_t>(Value) & 3);
    else if (SamePropertyName(Name, "UndoLimit"))
        UndoLimit = static_cast<int32_t>(Value);
    else if (SamePropertyName(Name, "AutoConvertFormat"))
        AutoConvertFormat = Value != 0;
    else
        return TComponent::SetPublishedOrdinal(Name, Value);
    return true;
}

bool TVevuzIzProc::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    if (SamePropertyName(Name, "AutoUndo"))
        Value = AutoUndo;
    else if (SamePropertyName(Name, "Background"))
        Value = GetBackground();
    else if (SamePropertyName(Name, "MsgLanguage"))
        Value = MsgLanguage;
    else if (SamePropertyName(Name, "PreviewsParams"))
        Value = static_cast<int64_t>(PreviewsParams.Mask());
    else if (SamePropertyName(Name, "UndoLimit"))
        Value = UndoLimit;
    else if (SamePropertyName(Name, "AutoConvertFormat"))
        Value = AutoConvertFormat;
    else
        return TComponent::GetPublishedOrdinal(Name, Value);
    return true;
}
