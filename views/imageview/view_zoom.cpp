// TVevuzIzView: zoom. Setting a zoom keeps the bitmap pixel at the middle of
// the display in the middle (or a client point under the pointer), fitting
// zooms make the whole image fit the control, and every zoom stays within
// ZoomBounds for the image at hand.

#include "views/imageview/vevuzizview.h"

#include <algorithm>

#include "platform/system/rounding.h"
#include "views/geometry/scroll_bar_calls.h"
#include "views/imageview/view_limits.h"

namespace {

// The frame widths the fitting zooms leave round the image: a sunken edge,
// a one-pixel border.
constexpr int32_t EdgeX = 2;  // SM_CXEDGE
constexpr int32_t EdgeY = 2;  // SM_CYEDGE
constexpr int32_t BorderX = 1;  // SM_CXBORDER
constexpr int32_t BorderY = 1;  // SM_CYBORDER

}  // namespace

// Keeps one zoom in three forms that must change together: 250 gives a factor of 2.5 and a divisor
// of 0.4. Value must be above 0, as it is divided by.
void TVevuzIzView::StoreZoomX(double Value)
{
    FZoomPercentX = Value;
    FZoomFactorX = Value / 100.0;
    FZoomDivX = 100.0 / Value;
}

void TVevuzIzView::StoreZoomY(double Value)
{
    FZoomPercentY = Value;
    FZoomFactorY = Value / 100.0;
    FZoomDivY = 100.0 / Value;
}

// The zoom at which the longer side, plus one pixel, reaches MaxZoomedExtent. A 1999 x 999 image
// counts with an extent of 2000. Widening before the addition keeps the largest int32_t side from
// overflowing.
double TVevuzIzView::MaxZoomForImage() const
{
    // One pixel more than the image, as the scroll limits count it.
    const int64_t Extent = std::max<int64_t>(int64_t(FImageWidth) + 1, int64_t(FImageHeight) + 1);
    return 100.0 * double(ZoomBounds::MaxZoomedExtent) / double(Extent);
}

// Only lowers a zoom that is too high for the present image; the view origin is not adjusted here,
// unlike in ApplyZoom.
void TVevuzIzView::KeepZoomInBounds()
{
    const double Max = MaxZoomForImage();
    if (FZoomPercentX > Max)
        StoreZoomX(Max);
    if (FZoomPercentY > Max)
        StoreZoomY(Max);
}

// Gives the margin on one side of the image, so callers take it off twice. The three styles in the
// switch have fixed margins whatever ForFit says.
void TVevuzIzView::AutoZoomBorder(int32_t& BX, int32_t& BY, bool ForFit)
{
    switch (FBackgroundStyle) {
    case iebsCropped:
        BX = EdgeX;
        BY = EdgeY;
        return;
    case iebsCropShadow:
        BX = BY = 5;
        return;
    case iebsSoftShadow:
        BX = BY = 9;
        return;
    default:
        break;
    }
    // Outside fitting, the margin is half of what the display area leaves of the control: a width
    // of 810 with a display of 800 gives 5.
    if (!ForFit) {
        BX = (Width() - GetDisplayWidth()) / 2;
        BY = (Height() - GetDisplayHeight()) / 2;
        return;
    }
    if (BorderStyle() == bsSingle) {
        BX = Ctl3D() ? EdgeX : BorderX;
        BY = Ctl3D() ? EdgeY : BorderY;
    } else {
        BX = BY = 0;
    }
}

// Takes the smaller of the two axis zooms, so that the whole image fits. With 800 x 600 left
// inside the border, a 1600 x 600 image gives 50 and 100, hence 50. It divides by the image's
// size, so an empty image must be ruled out first, as Fit does.
double TVevuzIzView::GetFitZoom()
{
    int32_t BX = 0, BY = 0;
    AutoZoomBorder(BX, BY, true);
    const double ZX = double(Width() - 2 * BX) / (double(FImageWidth) / 100.0);
    const double ZY = double(Height() - 2 * BY) / (double(FImageHeight) / 100.0);
    return std::min(ZX, ZY);
}

double TVevuzIzView::GetAutoZoom(int32_t W, int32_t H, bool Shrink, bool Stretch, int32_t AvailH, int32_t AvailW)
{
    if (W == 0 || H == 0 || AvailH == 0 || AvailW == 0)
        return 100.0;
    try {
        bool TooBig;
        if (double(W) / AvailW > double(H) / AvailH)
            TooBig = AvailW < W;
        else
            TooBig = AvailH < H;
        if (TooBig)
            return Shrink ? GetFitZoom() : 100.0;
        return Stretch ? GetFitZoom() : 100.0;
    } catch (...) {
        return 100.0;
    }
}

// OldZoomNot100 describes the zoom being left, so callers work it out before storing the new one.
// The outline count restarts regardless of it.
void TVevuzIzView::StartDelayCounts(bool OldZoomNot100)
{
    if (FDelayZoomFilter && FZoomFilter != rfNone && OldZoomNot100)
        FFilterDelayCount = FFilterDelayStart;
    FOutlineDelayCount = FOutlineDelayStart;
}

// Finds the bitmap column at the middle of the display under the old zoom, then the origin that
// puts it back there. With a half width of 400, origin and image left at 0, going from 100 to 200
// gives Centre 400 and NewX 800 - 400 = 400. Centre must be worked out before StoreZoomX replaces
// the old zoom.
void TVevuzIzView::ApplyZoomX(double Value)
{
    const double Z = std::clamp(Value, ZoomBounds::MinZoom, MaxZoomForImage());
    const int32_t Half = GetDisplayWidth() / 2;
    const int32_t Centre = Round((double(Half) + FViewOriginX - FImageLeft) * 100.0 / FZoomPercentX);
    const int32_t NewX = Trunc(double(Centre) * (Z / 100.0) - Half);
    StoreZoomX(Z);
    int32_t MaxX = 0, MaxY = 0;
    // Asked after StoreZoomX, so that the origin is held to the range of the new zoom.
    GetScrollLimits(MaxX, MaxY);
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    FViewOriginX = std::clamp(NewX, 0, std::max(MaxX, 0));
}

void TVevuzIzView::ApplyZoomY(double Value)
{
    const double Z = std::clamp(Value, ZoomBounds::MinZoom, MaxZoomForImage());
    const int32_t Half = GetDisplayHeight() / 2;
    const int32_t Centre = Round((double(Half) + FViewOriginY - FImageTop) * 100.0 / FZoomPercentY);
    const int32_t NewY = Trunc(double(Centre) * (Z / 100.0) - Half);
    StoreZoomY(Z);
    int32_t MaxX = 0, MaxY = 0;
    GetScrollLimits(MaxX, MaxY);
    FViewOriginY = std::clamp(NewY, 0, std::max(MaxY, 0));
}

// ApplyZoomX and ApplyZoomY in one step: both centres are taken at the old zooms, both zooms are
// stored, and a single limits query then serves both origins.
void TVevuzIzView::ApplyZoom(double Value)
{
    const double Z = std::clamp(Value, ZoomBounds::MinZoom, MaxZoomForImage());
    const int32_t HalfX = GetDisplayWidth() / 2;
    const int32_t HalfY = GetDisplayHeight() / 2;
    const int32_t CentreX = Round((double(HalfX) + FViewOriginX - FImageLeft) * 100.0 / FZoomPercentX);
    const int32_t CentreY = Round((double(HalfY) + FViewOriginY - FImageTop) * 100.0 / FZoomPercentY);
    const int32_t NewX = Trunc(double(CentreX) * (Z / 100.0) - HalfX);
    const int32_t NewY = Trunc(double(CentreY) * (Z / 100.0) - HalfY);
    StoreZoomX(Z);
    StoreZoomY(Z);
    int32_t MaxX = 0, MaxY = 0;
    GetScrollLimits(MaxX, MaxY);
    FViewOriginX = std::clamp(NewX, 0, std::max(MaxX, 0));
    FViewOriginY = std::clamp(NewY, 0, std::max(MaxY, 0));
}

namespace {

// What SetZoom and its one-axis forms share: the two passes under the
// paint locks (the navigator's too), so that they draw once.
template <class Apply>
void ZoomUnderLocks(TVevuzIzView& View, TVevuzIzView* Navigator, uint8_t& ChangeKind, Apply&& ApplyIt)
{
    View.LockPaint();
    if (Navigator)
        Navigator->LockPaint();
    ApplyIt();
    ChangeKind = 2;
    View.Update();
    // ChangeKind refers to the view's FChangeKind. Setting it again starts the second pass with
    // the same kind, whatever the first Update left there.
    ChangeKind = 2;
    View.Update();
    // Rebuilt while the lock is still held, so that painting resumes with extents and tables that
    // match the new zoom.
    View.ComputeViewExtents();
    View.BuildCoordTables();
    View.DecPaintLock();
    if (Navigator)
        Navigator->DecPaintLock();
}

}  // namespace

// DoViewChanging is told the value as requested, before it is checked or clamped, so it also runs
// for calls that end up changing nothing.
void TVevuzIzView::SetZoom(double Value)
{
    DoViewChanging(2, Value);
    // Written as a negation so that NaN is refused along with 0 and negative values.
    if (!(Value > 0))
        return;
    Value = std::clamp(Value, ZoomBounds::MinZoom, MaxZoomForImage());
    // Compared after clamping: asking for more at the highest zoom is no change and causes no
    // repaint or DoViewChange.
    if (Value == FZoomPercentX && Value == FZoomPercentY)
        return;
    StopSmoothScroll();
    StartDelayCounts(FZoomPercentX != 100.0 || FZoomPercentY != 100.0);
    ZoomUnderLocks(*this, FNavigator, FChangeKind, [&] { ApplyZoom(Value); });
    FBackBufferDirty = true;
    Invalidate();
    DoViewChange(1);
}

// Like SetZoom, but only the horizontal zoom is compared and changed, so the two axes may end up
// with different zooms.
void TVevuzIzView::SetZoomPercentX(double Value)
{
    DoViewChanging(2, Value);
    if (!(Value > 0))
        return;
    Value = std::clamp(Value, ZoomBounds::MinZoom, MaxZoomForImage());
    if (Value == FZoomPercentX)
        return;
    StopSmoothScroll();
    StartDelayCounts(FZoomPercentX != 100.0 || FZoomPercentY != 100.0);
    ZoomUnderLocks(*this, FNavigator, FChangeKind, [&] { ApplyZoomX(Value); });
    FBackBufferDirty = true;
    Invalidate();
    DoViewChange(1);
}

void TVevuzIzView::SetZoomPercentY(double Value)
{
    DoViewChanging(2, Value);
    if (!(Value > 0))
        return;
    Value = std::clamp(Value, ZoomBounds::MinZoom, MaxZoomForImage());
    if (Value == FZoomPercentY)
        return;
    StopSmoothScroll();
    StartDelayCounts(FZoomPercentX != 100.0 || FZoomPercentY != 100.0);
    ZoomUnderLocks(*this, FNavigator, FChangeKind, [&] { ApplyZoomY(Value); });
    FBackBufferDirty = true;
    Invalidate();
    DoViewChange(1);
}

void TVevuzIzView::ZoomAtPoint(int32_t X, int32_t Y, bool Centre, double Value)
{
    if (FNavigator)
        FNavigator->LockPaint();
    LockPaint();
    DoViewChanging(2, X);
    DoViewChanging(2, Y);
    // The bitmap point must be read before SetZoom, while the coordinates still follow the old
    // zoom.
    const int32_t BX = ScreenToBitmapX(X);
    const int32_t BY = ScreenToBitmapY(Y);
    SetZoom(Value);
    // Read back instead of using Value, because SetZoom may have clamped or refused it.
    const double Z = FZoomPercentX / 100.0;
    int32_t NewX, NewY;
    if (Centre) {
        NewX = Trunc(BX * Z - double(GetDisplayWidth() / 2));
        NewY = Trunc(BY * Z - double(GetDisplayHeight() / 2));
    } else {
        // Puts the origin where the bitmap point comes back under the pointer, moved on by one
        // zoomed pixel: BX 100, X 50 and a factor of 2 give 200 - 50 + 2 = 152.
        NewX = Trunc(BX * Z - X + Z);
        NewY = Trunc(BY * Z - Y + Z);
    }
    SetViewXY(NewX, NewY);
    UnlockPaint();
    ComputeViewExtents();
    BuildCoordTables();
    if (FNavigator)
        FNavigator->DecPaintLock();
    UpdateNavigatorRect();
}

// The bars are hidden and their flags cleared before the zoom is set, so this happens even when
// SetZoom finds the fitting zoom already in place.
void TVevuzIzView::Fit()
{
    if (FImageWidth == 0 || FImageHeight == 0)
        return;
    ShowScrollBarFlat(this, SB_HORZ, false, FFlatScrollBars);
    ShowScrollBarFlat(this, SB_VERT, false, FFlatScrollBars);
    FHorizontalBarShown = false;
    FVerticalBarShown = false;
    SetZoom(GetFitZoom());
}
