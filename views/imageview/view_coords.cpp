// TVevuzIzView: geometry and coordinates. The image rectangle inside the
// client area, the source rectangle on screen, the scroll limits, and the
// mapping between client pixels and image pixels.
//
// The mapping is that of two whole-image tables per axis: screen to bitmap
// (one entry per zoomed pixel) and bitmap to screen (one per image pixel).
// Their entries follow from the zoom alone (ScreenToBitmapEntry and
// BitmapToScreenEntry below), so the view keeps only the stretch of each
// that the display covers, from a first index that moves with the view
// origin. Memory stays proportional to the display whatever the zoom.

#include "views/imageview/vevuzizview.h"

#include <algorithm>

#include "platform/system/rounding.h"
#include "views/imageview/view_limits.h"

namespace {

// The entries of the whole-image tables of one axis, for a zoom Z in
// percent and an image Size pixels long.
struct TAxisTables {
    double Z;
    int32_t Size;

    int32_t LastPixel() const { return std::max(Size - 1, 0); }
    // Zoomed pixel J (screen offset from the zoomed image's edge) to the
    // image pixel it shows: the first pixel whose zoomed span reaches J.
    int32_t ScreenToBitmap(int64_t J) const
    {
        if (Z > 100.0)
            return std::min(Trunc(double(J) * 100.0 / Z), LastPixel());
        return int32_t(std::min<int64_t>(FirstWithValue(J, false), LastPixel()));
    }
    // Image pixel I to the first zoomed pixel showing it.
    int64_t BitmapToScreen(int64_t I) const
    {
        if (Z > 100.0)
            return FirstWithValue(I, true);
        return Trunc64((long double)(double(I) * Z / 100.0));
    }
    // The smallest N >= 0 with Trunc(N x 100 / Z) = Value (Up: screen to
    // bitmap above 100%) or Trunc(N x Z / 100) = Value (else), both rising
    // by at most one per step.
    int64_t FirstWithValue(int64_t Value, bool Up) const
    {
        auto F = [&](int64_t N) {
            return Up ? Trunc64((long double)(double(N) * 100.0 / Z)) : Trunc64((long double)(double(N) * Z / 100.0));
        };
        const long double Guess = Up ? (long double)Value * Z / 100.0L : (long double)Value * 100.0L / Z;
        int64_t N = std::max<int64_t>(Trunc64(Guess) - 2, 0);
        while (N > 0 && F(N) >= Value)
            --N;
        while (F(N) < Value)
            ++N;
        return N;
    }
};

}  // namespace

void TVevuzIzView::ComputeImageRect()
{
    const auto Zoomed = [](int32_t Size, double Zoom) {
        const int64_t Z = Round64((long double)Size * Zoom / 100.0L);
        return int32_t(std::clamp<int64_t>(Z, 0, ZoomBounds::MaxZoomedExtent));
    };
    FZoomedWidth = Zoomed(FImageWidth, FZoomPercentX);
    FZoomedHeight = Zoomed(FImageHeight, FZoomPercentY);
    if (ComponentState().Contains(csDesigning)) {
        FShownWidth = std::min(FZoomedWidth, Width());
        FShownHeight = std::min(FZoomedHeight, Height());
        FImageLeft = 0;
        FImageTop = 0;
        return;
    }
    const int32_t DisplayWidth = std::max(GetDisplayWidth(), 0);
    const int32_t DisplayHeight = std::max(GetDisplayHeight(), 0);
    FShownWidth = std::min(FZoomedWidth, DisplayWidth);
    FShownHeight = std::min(FZoomedHeight, DisplayHeight);
    FImageLeft = FCenter && FShownWidth < DisplayWidth ? (DisplayWidth - FShownWidth) / 2 : 0;
    FImageTop = FCenter && FShownHeight < DisplayHeight ? (DisplayHeight - FShownHeight) / 2 : 0;
}

int32_t TVevuzIzView::SnapX(int32_t Origin) const
{
    const int32_t O = std::max(Origin, 0);
    if (FImageWidth <= 0 || FZoomedWidth <= 0)
        return O;
    const TAxisTables T{FZoomPercentX, FImageWidth};
    return int32_t(std::min<int64_t>(T.BitmapToScreen(T.ScreenToBitmap(O)), INT32_MAX));
}

int32_t TVevuzIzView::SnapY(int32_t Origin) const
{
    const int32_t O = std::max(Origin, 0);
    if (FImageHeight <= 0 || FZoomedHeight <= 0)
        return O;
    const TAxisTables T{FZoomPercentY, FImageHeight};
    return int32_t(std::min<int64_t>(T.BitmapToScreen(T.ScreenToBitmap(O)), INT32_MAX));
}

void TVevuzIzView::ComputeViewExtents()
{
    const auto Axis = [](int32_t Image, int32_t Zoomed, int32_t Shown, int32_t Snapped, double Zoom, double Factor,
                         int32_t& Left, int32_t& Count, int32_t& ScreenSize) {
        if (Zoomed <= 0) {
            Left = Count = ScreenSize = 0;
            return;
        }
        const double Ratio = double(Image) / double(Zoomed);
        Left = Round(Snapped * Ratio);
        Count = Round(Ratio * Shown);
        if (int64_t(Left) + Count > Image)
            --Count;
        if (Zoom > 100.0) {
            ScreenSize = Trunc(Count * Factor);
            if (ScreenSize < Shown && int64_t(Left) + Count < Image) {
                ++Count;
                ScreenSize = Trunc(Count * Factor);
            }
        } else {
            ScreenSize = Shown;
        }
    };
    Axis(FImageWidth, FZoomedWidth, FShownWidth, SnapX(FViewOriginX), FZoomPercentX, FZoomFactorX, FVisibleLeft,
         FVisibleColumns, FVisibleScreenWidth);
    Axis(FImageHeight, FZoomedHeight, FShownHeight, SnapY(FViewOriginY), FZoomPercentY, FZoomFactorY, FVisibleTop,
         FVisibleRows, FVisibleScreenHeight);
}

void TVevuzIzView::BuildCoordTables()
{
    const TCoordTableKey Key{FZoomPercentX, FZoomPercentY, FVisibleScreenWidth, FVisibleScreenHeight,
                             FImageWidth,   FImageHeight,  FViewOriginX,        FViewOriginY};
    if (Key == FTableKey)
        return;
    FTableKey = Key;
    for (TCoordTable* T : {&FScreenToBitmapX, &FScreenToBitmapY, &FBitmapToScreenX, &FBitmapToScreenY}) {
        T->Entries.clear();
        T->First = 0;
    }
    const auto Axis = [](int32_t Image, double Zoom, int32_t ScreenSize, int32_t Snapped, int32_t VisibleFirst,
                         TCoordTable& ScreenToBitmap, TCoordTable& BitmapToScreen) {
        if (ScreenSize <= 0 || Image <= 0)
            return;
        const TAxisTables T{Zoom, Image};
        ScreenToBitmap.First = Snapped;
        ScreenToBitmap.Entries.resize(size_t(ScreenSize));
        for (int32_t D = 0; D < ScreenSize; ++D)
            ScreenToBitmap.Entries[size_t(D)] = T.ScreenToBitmap(int64_t(Snapped) + D);
        // The visible stretch of image pixels, never more than the image.
        const int64_t Count = std::min<int64_t>(Trunc64((long double)ScreenSize * 100.0L / Zoom), int64_t(Image) + 2);
        BitmapToScreen.First = std::max<int64_t>(0, int64_t(T.ScreenToBitmap(Snapped)) - VisibleFirst);
        BitmapToScreen.Entries.resize(size_t(std::max<int64_t>(Count, 0)));
        for (int64_t D = 0; D < Count; ++D)
            BitmapToScreen.Entries[size_t(D)] =
                int32_t(std::min<int64_t>(T.BitmapToScreen(BitmapToScreen.First + D), INT32_MAX));
    };
    Axis(FImageWidth, FZoomPercentX, FVisibleScreenWidth, SnapX(FViewOriginX), FVisibleLeft, FScreenToBitmapX,
         FBitmapToScreenX);
    Axis(FImageHeight, FZoomPercentY, FVisibleScreenHeight, SnapY(FViewOriginY), FVisibleTop, FScreenToBitmapY,
         FBitmapToScreenY);
}

int32_t TVevuzIzView::ScreenToBitmapX(int32_t X) const
{
    const int64_t D = int64_t(X) - FImageLeft;
    if (D >= 0 && D < FVisibleScreenWidth && size_t(D) < FScreenToBitmapX.Entries.size())
        return FScreenToBitmapX.Entries[size_t(D)];
    return Trunc(double(D) * 100.0 / FZoomPercentX + FVisibleLeft);
}

int32_t TVevuzIzView::ScreenToBitmapY(int32_t Y) const
{
    const int64_t D = int64_t(Y) - FImageTop;
    if (D >= 0 && D < FVisibleScreenHeight && size_t(D) < FScreenToBitmapY.Entries.size())
        return FScreenToBitmapY.Entries[size_t(D)];
    return Trunc(double(D) * 100.0 / FZoomPercentY + FVisibleTop);
}

int32_t TVevuzIzView::BitmapToScreenX(int32_t X) const
{
    const int64_t D = int64_t(X) - FVisibleLeft;
    if (D >= 0 && D < Trunc(double(FVisibleScreenWidth) * 100.0 / FZoomPercentX) &&
        size_t(D) < FBitmapToScreenX.Entries.size())
        return Trunc(double(FBitmapToScreenX.Entries[size_t(D)]) + FImageLeft);
    const int32_t Start = Round(-double(SnapX(FViewOriginX)) * 100.0 / FZoomPercentX);
    return Round((double(Start) + X) * FZoomPercentX / 100.0 + FImageLeft);
}

int32_t TVevuzIzView::BitmapToScreenY(int32_t Y) const
{
    const int64_t D = int64_t(Y) - FVisibleTop;
    if (D >= 0 && D < Trunc(double(FVisibleScreenHeight) * 100.0 / FZoomPercentY) &&
        size_t(D) < FBitmapToScreenY.Entries.size())
        return Trunc(double(FBitmapToScreenY.Entries[size_t(D)]) + FImageTop);
    const int32_t Start = Round(-double(SnapY(FViewOriginY)) * 100.0 / FZoomPercentY);
    return Round((double(Start) + Y) * FZoomPercentY / 100.0 + FImageTop);
}

void TVevuzIzView::GetScrollLimits(int32_t& MaxX, int32_t& MaxY)
{
    const int64_t DisplayWidth = GetDisplayWidth();
    const int64_t DisplayHeight = GetDisplayHeight();
    const auto Span = [](int64_t Size, double Factor) { return Trunc64((long double)Size * Factor); };
    int64_t A = Span(FImageWidth, FZoomFactorX);
    int64_t B = Span(FImageHeight, FZoomFactorY);
    const bool SameZoom = FZoomPercentX == FZoomPercentY;
    if (!SameZoom) {
        if (DisplayWidth + 10 < A)
            A = Span(int64_t(FImageWidth) + 1, FZoomFactorX);
        if (DisplayHeight + 10 < B)
            B = Span(int64_t(FImageHeight) + 1, FZoomFactorY);
    } else if ((DisplayWidth + 10 < A || DisplayHeight + 10 < B) && FScrollBars != ssNone) {
        A = Span(int64_t(FImageWidth) + 1, FZoomFactorX);
        B = Span(int64_t(FImageHeight) + 1, FZoomFactorY);
    }
    MaxX = 0;
    MaxY = 0;
    if (A < 1 || B < 1)
        return;
    // Zooms are bounded, so both differences fit 32 bits.
    const int64_t LimitX = A - DisplayWidth;
    const int64_t LimitY = B - DisplayHeight;
    MaxX = LimitX < 0 ? 0 : int32_t(std::min<int64_t>(LimitX, INT32_MAX));
    MaxY = LimitY < 0 ? 0 : int32_t(std::min<int64_t>(LimitY, INT32_MAX));
    if (MaxX != 0 && ScreenToBitmapX(MaxX) == 0)
        MaxX = 0;
    if (MaxY != 0 && ScreenToBitmapY(MaxY) == 0)
        MaxY = 0;
    if (!SameZoom) {
        if (Width() >= A)
            MaxX = 0;
        if (Height() >= B)
            MaxY = 0;
    } else if (Width() >= A && Height() >= B) {
        MaxX = 0;
        MaxY = 0;
    }
}
