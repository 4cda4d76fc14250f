// TVevuzIzView: the mouse wheel, which scrolls or zooms as WheelParams say.

#include "views/imageview/vevuzizview.h"

#include <algorithm>

#include "platform/system/rounding.h"

namespace {

// -1 for a turn away from the user, +1 toward (reversed on request).
int32_t WheelDirection(int32_t Delta, bool Reverse)
{
    // A Delta above 0 gives -1, so by default that turn lowers the scroll origin or the zoom;
    // Reverse swaps both directions.
    const int32_t Dir = Delta > 0 ? -1 : 1;
    return Reverse ? -Dir : Dir;
}

}  // namespace

// Works out the target zoom without applying it. Kind 0 steps by StepValue percentage points; kind
// 1 by StepValue percent of the current zoom, at least one point. At 250% with StepValue 10, kind
// 1 moves to 225 or 275. Other kinds leave the zoom alone.
double TVevuzIzView::WheelZoomStep(const TIEMouseWheelParams& Params, int32_t Delta)
{
    const int32_t Dir = WheelDirection(Delta, Params.ReverseWheel);
    double Z = FZoomPercentX;
    if (Params.StepKind == 0)
        Z = Z + Dir * double(Params.StepValue);
    else if (Params.StepKind == 1)
        Z = Z + Dir * double(std::max(1, Round(Params.StepValue * Z / 100.0)));
    // Never past what this image may take.
    Z = std::min(Z, MaxZoomForImage());
    // The handlers run while FZoomPercentX still holds the old zoom; HandleWheel applies Z
    // afterwards.
    if (Z > FZoomPercentX && OnZoomIn)
        OnZoomIn(this, Z);
    if (Z < FZoomPercentX && OnZoomOut)
        OnZoomOut(this, Z);
    return Z;
}

void TVevuzIzView::HandleWheel(int32_t Delta, int32_t X, bool Ctrl, int32_t Y)
{
    if (FWheelParams.WheelAction == 0 || FAutoFit)
        return;
    if (FWheelParams.WheelAction == 1) {
        const int32_t Dir = WheelDirection(Delta, FWheelParams.ReverseWheel);
        int32_t MaxX = 0, MaxY = 0;
        GetScrollLimits(MaxX, MaxY);
        // Without Ctrl, the wheel scrolls sideways only when there is no vertical room.
        const bool Horizontal = Ctrl || (MaxX > 0 && MaxY == 0);
        const double Zoom = Horizontal ? FZoomPercentX : FZoomPercentY;
        const int64_t Origin = Horizontal ? FViewOriginX : FViewOriginY;
        const int64_t Display = Horizontal ? GetDisplayWidth() : GetDisplayHeight();
        int64_t Step;
        // Kind 0 scales with whole zoom steps: StepValue 20 at 350% moves 20 * 3 = 60 pixels. Kind
        // 1 takes a share of the display: 10 of 800 pixels is 80.
        if (FWheelParams.StepKind == 0)
            Step = int64_t(FWheelParams.StepValue) * std::max<int64_t>(1, Trunc(Zoom / 100.0));
        else if (FWheelParams.StepKind == 1)
            Step = std::max<int64_t>(1, Round64((long double)Display * FWheelParams.StepValue / 100.0L));
        else
            return;
        // Added and clamped in 64 bits, since the sum can leave the int32_t range.
        const int32_t NewOrigin = int32_t(std::clamp<int64_t>(Origin + Dir * Step, INT32_MIN, INT32_MAX));
        if (Horizontal)
            SetViewOriginX(NewOrigin);
        else
            SetViewOriginY(NewOrigin);
        return;
    }
    if (FWheelParams.WheelAction != 2)
        return;
    const double Z = WheelZoomStep(FWheelParams, Delta);
    if (FWheelParams.ZoomAtPointer)
        ZoomAtPoint(X, Y, false, Z);
    else
        SetZoom(Z);
}

bool TVevuzIzView::WMMouseWheel(TShiftState Shift, int32_t WheelDelta, const TPoint& MousePos)
{
    TIEView::WMMouseWheel(Shift, WheelDelta, MousePos);
    // The navigator gets the first chance; HandleWheel runs only when it declines.
    if (FIsNavigator && NavigatorWheel(WheelDelta, MousePos))
        return true;
    HandleWheel(WheelDelta, MousePos.X, Shift.Contains(ssCtrl), MousePos.Y);
    return true;
}
