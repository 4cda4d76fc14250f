// TVevuzIzIO: construction and destruction, the bitmap it works on and its
// attachments, and the published properties.

#include "io/component/vevuzizio.h"

#include "core/streams/safe_file_stream.h"
#include "io/pdf/pdf_document.h"
#include "io/ps/ps_writer.h"
#include "platform/windowing/controls/image_control.h"
#include "views/base/ieview.h"
#include "views/imageview/vevuzizview.h"

TVevuzIzIO::TVevuzIzIO(TComponent* AOwner) : TComponent(AOwner)
{
    IEBitmap = new TIEBitmap();
    FOwnsBitmap = true;
    Params = new TIOParamsVals(this);
    ProgressDispatch = [this](TObject* Sender, int32_t Percent) { DoProgress(Sender, Percent); };
}

std::unique_ptr<TVevuzIzIO> TVevuzIzIO::CreateForBitmap(TIEBitmap* Bitmap)
{
    auto IO = std::make_unique<TVevuzIzIO>(nullptr);
    IO->SetAttachedBitmap(Bitmap);
    return IO;
}

TVevuzIzIO::~TVevuzIzIO()
{
    // Threads use the bitmap and the parameters: nothing goes before they end.
    WaitIOThreads(false);
    // An open document is written out; a failure to write it must not
    // escape (the unwritten file is simply not put in place).
    try {
        ClosePsFile();
    } catch (...) {
    }
    try {
        ClosePdfFile();
    } catch (...) {
    }
    FPdfDocument.reset();
    FPdfStream.reset();
    ForgetViewAttachment();
    if (FAttachedTImage != nullptr)
        RemoveFreeNotification(FAttachedTImage);
    delete Params;
    Params = nullptr;
    FreeOwnBitmap();
}

// ---------------------------------------------------------------------------
// The bitmap and its attachments

void TVevuzIzIO::FreeOwnBitmap()
{
    if (FOwnsBitmap)
        delete IEBitmap;
    IEBitmap = nullptr;
    FOwnsBitmap = false;
}

void TVevuzIzIO::InstallOwnBitmap()
{
    FreeOwnBitmap();
    IEBitmap = new TIEBitmap();
    FOwnsBitmap = true;
}

void TVevuzIzIO::ForgetViewAttachment()
{
    if (FAttachedVevuzIz != nullptr) {
        FAttachedVevuzIz->UnregisterBitmapChangeHandler(FViewHandlerHandle);
        RemoveFreeNotification(FAttachedVevuzIz);
    }
    FAttachedVevuzIz = nullptr;
    FViewHandlerHandle = 0;
}

void TVevuzIzIO::TakeViewBitmap()
{
    if (TIEBitmap* Bitmap = FAttachedVevuzIz->GetIEBitmap()) {
        ReplaceBitmap(Bitmap);
        return;
    }
    // A view that keeps only a platform bitmap: a bitmap of our own wraps it.
    InstallOwnBitmap();
    FAttachedGraphic = FAttachedVevuzIz->GetBitmap();
    if (FAttachedGraphic != nullptr)
        IEBitmap->WrapVclBitmap(static_cast<TBitmap*>(FAttachedGraphic), true);
}

void TVevuzIzIO::SetAttachedVevuzIz(TIEView* View)
{
    ForgetViewAttachment();
    if (View == nullptr) {
        FAttachedGraphic = nullptr;
        InstallOwnBitmap();
        return;
    }
    if (FAttachedTImage != nullptr) {
        RemoveFreeNotification(FAttachedTImage);
        FAttachedTImage = nullptr;
    }
    FAttachedGraphic = nullptr;
    FAttachedVevuzIz = View;
    TakeViewBitmap();
    FreeNotification(View);
    FViewHandlerHandle = View->RegisterBitmapChangeHandler(
        [this](TComponent*, TIEView* Sender, bool Destroying) { BitmapChanged(Sender, Destroying); }, this);
}

void TVevuzIzIO::SetAttachedTImage(TImage* Image)
{
    if (FAttachedVevuzIz != nullptr) {
        // The view's bitmap is the view's: the component leaves it for one
        // of its own rather than empty it.
        ForgetViewAttachment();
        InstallOwnBitmap();
    }
    if (FAttachedTImage != nullptr && FAttachedTImage != Image)
        RemoveFreeNotification(FAttachedTImage);
    if (Image == nullptr) {
        FAttachedTImage = nullptr;
        FAttachedGraphic = nullptr;
        if (IEBitmap != nullptr)
            IEBitmap->FreeImage(true);
        return;
    }
    // The picture is wrapped, not copied; a bitmap the caller gave us is
    // never made to wrap someone else's picture.
    if (!FOwnsBitmap)
        InstallOwnBitmap();
    FAttachedTImage = Image;
    TBitmap* Picture = Image->Picture()->Bitmap();
    FAttachedGraphic = Picture;
    IEBitmap->WrapVclBitmap(Picture, true);
    FreeNotification(Image);
}

void TVevuzIzIO::ReplaceBitmap(TIEBitmap* Bitmap)
{
    // Handed the bitmap it already holds: freeing it first would leave the
    // component on freed memory.
    if (Bitmap != nullptr && Bitmap == IEBitmap)
        return;
    FAttachedGraphic = nullptr;
    FreeOwnBitmap();
    IEBitmap = Bitmap;
    FOwnsBitmap = false;
}

void TVevuzIzIO::SetAttachedBitmap(TIEBitmap* Bitmap)
{
    // Dropping the view while keeping its bitmap would leave the component
    // on a bitmap the view may free unheard: nil keeps the attachment whole.
    if (Bitmap == nullptr && (FAttachedTImage != nullptr || FAttachedVevuzIz != nullptr))
        return;
    // Its own bitmap again (which it may own): nothing changes.
    if (Bitmap != nullptr && Bitmap == IEBitmap && FAttachedTImage == nullptr && FAttachedVevuzIz == nullptr)
        return;
    ForgetViewAttachment();
    ReplaceBitmap(Bitmap);
    if (Bitmap != nullptr && FAttachedTImage != nullptr) {
        RemoveFreeNotification(FAttachedTImage);
        FAttachedTImage = nullptr;
    }
}

void TVevuzIzIO::BitmapChanged(TObject* Sender, bool Destroying)
{
    if (FAttachedVevuzIz == nullptr || Sender != FAttachedVevuzIz)
        return;
    if (Destroying) {
        // The view drops the registration itself; its bitmap goes with it,
        // so the component must not keep pointing at it.
        RemoveFreeNotification(FAttachedVevuzIz);
        FAttachedVevuzIz = nullptr;
        FViewHandlerHandle = 0;
        FAttachedGraphic = nullptr;
        InstallOwnBitmap();
        return;
    }
    TakeViewBitmap();
    Params->SetDpiX(FAttachedVevuzIz->DpiX());
    Params->SetDpiY(FAttachedVevuzIz->DpiY());
}

void TVevuzIzIO::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent == nullptr)
        return;
    if (AComponent == FAttachedVevuzIz) {
        // The view is past its own destructor: nothing of it may be called.
        FAttachedVevuzIz = nullptr;
        FViewHandlerHandle = 0;
        FAttachedGraphic = nullptr;
        InstallOwnBitmap();
    } else if (AComponent == FAttachedTImage) {
        // The control's picture dies with it: the bitmap must not keep
        // wrapping it.
        FAttachedTImage = nullptr;
        FAttachedGraphic = nullptr;
        if (IEBitmap != nullptr)
            IEBitmap->FreeImage(true);
    }
}

bool TVevuzIzIO::CheckBitmap(TIEPixelFormatSet AllowedFormats)
{
    if (IEBitmap == nullptr)
        return false;
    if (FAttachedGraphic != nullptr) {
        // The control may have been given a new picture since: take its
        // current one.
        if (FAttachedTImage != nullptr)
            FAttachedGraphic = FAttachedTImage->Picture()->Bitmap();
        IEBitmap->WrapVclBitmap(static_cast<TBitmap*>(FAttachedGraphic), false);
    }
    if (!AllowedFormats.Empty() && !AllowedFormats.Contains(IEBitmap->GetPixelFormat()))
        return false;
    return true;
}

TBitmap* TVevuzIzIO::GetTBitmap()
{
    if (IEBitmap != nullptr && IEBitmap->GetLocation() == ieTBitmap)
        return IEBitmap->GetVclBitmap();
    return static_cast<TBitmap*>(FAttachedGraphic);
}

void TVevuzIzIO::SetMonochromeConversion(uint8_t Value)
{
    if (IEBitmap != nullptr)
        IEBitmap->BilevelMode = Value;
    MonochromeConversion = Value;
}

// ---------------------------------------------------------------------------
// Properties

TColor TVevuzIzIO::GetBackground() const
{
    return FAttachedVevuzIz != nullptr ? FAttachedVevuzIz->Background() : FOwnBackground;
}

void TVevuzIzIO::SetBackground(TColor Value)
{
    if (FAttachedVevuzIz == nullptr)
        FOwnBackground = Value;
}

bool TVevuzIzIO::GetNativePixelFormat() const
{
    return Params != nullptr && Params->NativePixelFormat;
}

void TVevuzIzIO::SetNativePixelFormat(bool Value)
{
    if (Params != nullptr)
        Params->NativePixelFormat = Value;
}

bool TVevuzIzIO::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    if (SamePropertyName(Name, "Background"))
        SetBackground(static_cast<TColor>(Value));
    else if (SamePropertyName(Name, "StreamHeaders"))
        StreamHeaders = Value != 0;
    else if (SamePropertyName(Name, "AutoAdjustDPI"))
        AutoAdjustDPI = Value != 0;
    else if (SamePropertyName(Name, "FilteredAdjustDPI"))
        FilteredAdjustDPI = Value != 0;
    else if (SamePropertyName(Name, "SimplifiedParamsDialogs"))
        SimplifiedParamsDialogs = Value != 0;
    else if (SamePropertyName(Name, "NativePixelFormat"))
        SetNativePixelFormat(Value != 0);
    else if (SamePropertyName(Name, "DialogsMeasureUnit")) {
        if (Value < ieduInches || Value > ieduSelectableDefCm)
            return false;
        DialogsMeasureUnit = static_cast<TIEDialogsMeasureUnit>(Value);
    } else if (SamePropertyName(Name, "PreviewsParams"))
        PreviewsParams = TIOPreviewsParams::FromMask(static_cast<uint64_t>(Value) & 3);
    else if (SamePropertyName(Name, "MsgLanguage")) {
        if (Value < msSystem || Value > msUser)
            return false;
        MsgLanguage = static_cast<TMsgLanguage>(Value);
    }
    else
        return TComponent::SetPublishedOrdinal(Name, Value);
    return true;
}

bool TVevuzIzIO::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    if (SamePropertyName(Name, "Background"))
        Value = GetBackground();
    else if (SamePropertyName(Name, "StreamHeaders"))
        Value = StreamHeaders;
    else if (SamePropertyName(Name, "AutoAdjustDPI"))
        Value = AutoAdjustDPI;
    else if (SamePropertyName(Name, "FilteredAdjustDPI"))
        Value = FilteredAdjustDPI;
    else if (SamePropertyName(Name, "SimplifiedParamsDialogs"))
        Value = SimplifiedParamsDialogs;
    else if (SamePropertyName(Name, "NativePixelFormat"))
        Value = GetNativePixelFormat();
    else if (SamePropertyName(Name, "DialogsMeasureUnit"))
        Value = DialogsMeasureUnit;
    else if (SamePropertyName(Name, "PreviewsParams"))
        Value = static_cast<int64_t>(PreviewsParams.Mask());
    else if (SamePropertyName(Name, "MsgLanguage"))
        Value = MsgLanguage;
    else
        return TComponent::GetPublishedOrdinal(Name, Value);
    return true;
}

// ---------------------------------------------------------------------------
// Services the image parameters call back into

bool VevuzIzIOOwnerBitmapSize(TVevuzIzIO* Owner, int32_t& Width, int32_t& Height)
{
    if (Owner == nullptr)
        return false;
    TBitmap* Bitmap = Owner->GetTBitmap();
    if (Bitmap == nullptr)
        return false;
    Width = Bitmap->Width();
    Height = Bitmap->Height();
    return true;
}

void VevuzIzIOOwnerViewDpi(TVevuzIzIO* Owner, bool Vertical, int32_t Value)
{
    // A single-image view takes the resolution without a layout pass.
    auto* View = Owner ? dynamic_cast<TVevuzIzView*>(Owner->AttachedVevuzIz()) : nullptr;
    if (!View)
        return;
    View->LockUpdate();
    if (Vertical)
        View->SetDpiY(Value);
    else
        View->SetDpiX(Value);
    View->DecUpdateLock();
}
