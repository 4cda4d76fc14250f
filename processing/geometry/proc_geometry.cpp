// The processing component's geometry operations: canvas resize,
// resampling, rotation and crops. Each follows the component's pattern
// (BeginOperation, the work, EndOperation); the work itself is done by the
// bitmap routines of geometry_routines.h, which build every result aside,
// so an operation that cannot get its memory leaves the picture as it was
// and sends no change notice.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "core/convert/pixel_helpers.h"
#include "core/resample/resample_filtered.h"
#include "processing/component/vevuzizproc.h"
#include "processing/geometry/geometry_routines.h"
#include "processing/geometry/geometry_support.h"

using namespace geometry;

namespace {

std::string Printf(const char* Format, auto... Args)
{
    char Text[160];
    std::snprintf(Text, sizeof Text, Format, Args...);
    return Text;
}

// The size ResampleTo gives a W x H picture for the sizes asked: -1 keeps
// the proportions against the other side, 0 keeps the side, any other value
// counts by its magnitude; never below 1.
void ResampledSize(int32_t W, int32_t H, int32_t NewWidth, int32_t NewHeight, int32_t& OutW, int32_t& OutH)
{
    auto Side = [](int32_t Asked, int32_t Kept) { return Asked == 0 ? int64_t(Kept) : std::llabs(int64_t(Asked)); };
    auto Clamp = [](int64_t V) { return int32_t(std::clamp<int64_t>(V, 1, INT32_MAX)); };
    if (NewWidth == -1) {
        // Against the height the call will produce (0 keeps H).
        const int64_t Height = Side(NewHeight, H);
        OutW = Clamp(Height * W / H);
    } else {
        OutW = Clamp(Side(NewWidth, W));
    }
    if (NewHeight == -1)
        OutH = Clamp(int64_t(OutW) * H / W);
    else
        OutH = Clamp(Side(NewHeight, H));
}

// Source resampled into Target (allocated here in Source's format; the
// resampler may choose another for a 1-bit source).
bool ResampleWork(TIEBitmap* Source, TIEBitmap* Target, int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter,
                  TObject* Sender, const TIEProgressEvent& OnProgress)
{
    int32_t W, H;
    ResampledSize(Source->GetWidth(), Source->GetHeight(), NewWidth, NewHeight, W, H);
    if (!AllocateLike(*Target, Source, W, H, Source->GetPixelFormat()))
        return false;
    try {
        return ResampleBitmap(Source, Target, Filter, OnProgress, Sender) && !Target->IsEmpty();
    } catch (...) {
        return false;
    }
}

bool WholeQuarterTurn(double Angle)
{
    return Angle == std::trunc(Angle) && std::fmod(Angle, 90.0) == 0;
}

}  // namespace

void TVevuzIzProc::ImageResize(int32_t NewWidth, int32_t NewHeight, uint8_t HorizAlign, uint8_t VertAlign,
                               int32_t AlphaFill)
{
    if (NewWidth < 1 || NewHeight < 1 || !CanPrepare({}))
        return;
    if (FWorkBitmap->GetWidth() == NewWidth && FWorkBitmap->GetHeight() == NewHeight)
        return;
    if (!BeginOperation({}, "ImageResize " + std::to_string(NewWidth) + "," + std::to_string(NewHeight)))
        return;
    if (FWorkBitmap->GetWidth() < 2 && FWorkBitmap->GetHeight() < 2)
        Clear();
    const bool AddedAlpha = AlphaFill < 255 && !FWorkBitmap->HasAlphaChannel();
    if (AddedAlpha)
        FWorkBitmap->GetAlphaChannel();
    if (!ResizeCanvasChecked(FWorkBitmap, NewWidth, NewHeight, GetBackground(), AlphaFill, HorizAlign, VertAlign)) {
        if (AddedAlpha)
            FWorkBitmap->RemoveAlphaChannel(false, 0);
        return;
    }
    EndOperation();
}

void TVevuzIzProc::ResampleTo(TIEBitmap* Target, int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter)
{
    if (Target == nullptr || Target == FWorkBitmap || !PrepareBitmap({}))
        return;
    if (FWorkBitmap->GetWidth() < 1 || FWorkBitmap->GetHeight() < 1 || (NewWidth < 0 && NewHeight < 0))
        return;
    if (!ResampleWork(FWorkBitmap, Target, NewWidth, NewHeight, Filter, this, OnProgress))
        return;
    DoFinishWork();
}

void TVevuzIzProc::Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter)
{
    if (!CanPrepare({}))
        return;
    const int32_t W = FWorkBitmap->GetWidth(), H = FWorkBitmap->GetHeight();
    if (W < 1 || H < 1 || (NewWidth < 0 && NewHeight < 0) || (W == NewWidth && H == NewHeight))
        return;
    if (!BeginOperation({}, Printf("Resample %d, %d", NewWidth, NewHeight)))
        return;
    std::unique_ptr<TIEBitmap> Result = NewBitmapLike(FWorkBitmap);
    if (!ResampleWork(FWorkBitmap, Result.get(), NewWidth, NewHeight, Filter, this, OnProgress))
        return;
    // The resampled alpha channel (when there is one) goes in with the
    // pixels; it is taken out of the result first so that it is handed over
    // whole.
    std::unique_ptr<TIEBitmap> Alpha;
    if (Result->HasAlphaChannel()) {
        Alpha.reset(Result->GetAlphaChannel());
        Result->AttachAlphaChannel(nullptr);
    }
    if (!ReplacePixels(FWorkBitmap, Result.get()))
        return;
    if (Alpha)
        ReplaceAlpha(FWorkBitmap, std::move(Alpha));
    EndOperation();
}

void TVevuzIzProc::Rotate(double Angle, bool AntiAlias, uint8_t AntialiasMode, TColor BackgroundColor)
{
    if (Angle == 0 || !std::isfinite(Angle))
        return;
    if (!BeginOperation({}, Printf("Rotate %.2f", Angle)))
        return;
    const TColor Background = BackgroundColor == -1 ? GetBackground() : BackgroundColor;
    const uint8_t Mode = AntialiasMode > 2 ? 2 : AntialiasMode;
    TIEBitmap* B = FWorkBitmap;
    const TIEPixelFormat F = B->GetPixelFormat();

    enum { Nearest, Sampled, Shears } Path;
    if (!AntiAlias || (F != ie24RGB && F != ie1g))
        Path = Nearest;
    else if (F == ie24RGB && Mode != 0 && !WholeQuarterTurn(Angle))
        Path = Sampled;
    else
        Path = Shears;

    // The alpha channel turns first, aside, by the member that matches the
    // picture's road, so that both end at the same size; it goes in only
    // when the picture has turned too.
    std::unique_ptr<TIEBitmap> Alpha;
    if (B->HasAlphaChannel()) {
        Alpha = NewBitmapLike(B->GetAlphaChannel());
        Alpha->Assign(B->GetAlphaChannel());
        if (Alpha->IsEmpty())
            return;
        bool Ok;
        switch (Path) {
        case Nearest:
            Ok = RotateNearest(Alpha.get(), Angle, 0, nullptr, {});
            break;
        case Sampled:
            Ok = RotateInterpolated8(Alpha.get(), Angle, Mode, 0);
            break;
        default:
            Ok = F == ie1g ? RotateNearest8(Alpha.get(), Angle, 0) : RotateAnyAngle8(Alpha.get(), AntiAlias, 0, Angle);
            break;
        }
        if (!Ok)
            return;
    }

    bool Ok;
    switch (Path) {
    case Nearest:
        Ok = RotateNearest(B, Angle, Background, this, OnProgress);
        break;
    case Sampled:
        Ok = RotateInterpolated(B, Angle, Mode, TColorToTRGB(Background), this, OnProgress);
        break;
    default:
        Ok = RotateAnyAngle(B, AntiAlias, this, OnProgress, TRGBToPacked(TColorToTRGB(Background)), Angle);
        break;
    }
    if (!Ok)
        return;
    if (Alpha) {
        if (Alpha->GetWidth() != B->GetWidth() || Alpha->GetHeight() != B->GetHeight())
            return;  // cannot happen: both roads size alike
        ReplaceAlpha(B, std::move(Alpha));
    }
    EndOperation();
}

void TVevuzIzProc::Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!CanPrepare({}))
        return;
    const int32_t W = FWorkBitmap->GetWidth(), H = FWorkBitmap->GetHeight();
    // The rectangle as it will be cut: corners in order, clamped to the
    // bitmap. All of the bitmap, or none of it, leaves nothing to do.
    int32_t L = std::min(x1, x2), T = std::min(y1, y2), R = std::max(x1, x2), B = std::max(y1, y2);
    if (R < 0 || B < 0 || L >= W || T >= H)
        return;
    L = std::max(L, 0);
    T = std::max(T, 0);
    R = std::min(R, W - 1);
    B = std::min(B, H - 1);
    if (L == 0 && T == 0 && R == W - 1 && B == H - 1)
        return;
    if (!BeginOperation({}, Printf("Crop %d, %d, %d, %d", x1, y1, x2, y2)))
        return;
    if (!CropBitmap(FWorkBitmap, L, T, R, B))
        return;
    EndOperation();
}

void TVevuzIzProc::CropRect(const TRect& Rect)
{
    Crop(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
}

void TVevuzIzProc::CropTransparency()
{
    if (!PrepareBitmap({}))
        return;
    TRect Bounds;
    GetOpaqueBounds(FWorkBitmap, Bounds);
    // A wholly transparent picture has no opaque part to crop to: it stays.
    if (Bounds.Right < Bounds.Left || Bounds.Bottom < Bounds.Top)
        return;
    struct TRestoreUndo {
        bool& Flag;
        bool Saved;
        ~TRestoreUndo() { Flag = Saved; }
    } Restore{AutoUndo, AutoUndo};
    AutoUndo = false;
    CropRect(Bounds);
}
