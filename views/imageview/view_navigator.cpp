// TVevuzIzView: the navigator, a second view that shows the whole image
// fitted into it with the visible part of this view marked. Moving the
// mark scrolls this view; with option bit 0 the wheel over the navigator
// zooms this view.
//
// The mark is kept in image pixels (FNavigatorRect of the navigator). Each
// axis of this view scrolls with its own zoom, and a wheel point on the
// navigator is taken through image pixels to the point of this view that
// shows the same pixel.

#include "views/imageview/vevuzizview.h"

#include "platform/system/rounding.h"
#include "views/layers/ielayer.h"

void TVevuzIzView::DetachNavigator()
{
    TVevuzIzView* Old = FNavigator;
    FNavigator = nullptr;
    if (!Old)
        return;
    Old->FNavigatorOf = nullptr;
    Old->FIsNavigator = false;
    Old->FNavigatorRect = TRect{};
    RemoveFreeNotification(Old);
    // The navigator gets a bitmap of its own back.
    if (!Old->ComponentState().Contains(csDestroying) && !Old->FLayers.empty()) {
        TIELayer* Layer = Old->GetCurrentLayerObject();
        if (Layer && !Layer->OwnsBitmap) {
            Old->SetLayerBitmap(nullptr);
            Old->CallBitmapChangeHandlers();
            Old->Update();
        }
    }
}

void TVevuzIzView::AttachNavigatorView(TVevuzIzView* View, int32_t Options)
{
    DetachNavigator();
    if (!View || View == this)
        return;
    if (View->FNavigatorOf && View->FNavigatorOf != this)
        View->FNavigatorOf->DetachNavigator();
    FNavigator = View;
    View->FNavigatorOf = this;
    View->FIsNavigator = true;
    View->FEnableAlphaChannel = FEnableAlphaChannel;
    View->FAutoFit = true;
    View->FMouseInteract = TIEMouseInteract{miSelect};
    View->FSelectionBase = iesbBitmap;
    View->FSelectionOptions = TIESelectionOptions{iesoMoveable, iesoCanScroll};
    // The navigator shows this view's current bitmap without owning it.
    View->FNavigatorOptions = Options;
    if (FIEBitmap)
        View->SetLayerBitmap(FIEBitmap);
    FreeNotification(View);
    View->Update();
    UpdateNavigatorRect();
}

void TVevuzIzView::UpdateNavigatorRect()
{
    if (!FNavigator || FNavigatorGuard || FPaintLockCount > 0)
        return;
    FNavigatorGuard = true;
    Invalidate();
    const int32_t Left = ScreenToBitmapX(FImageLeft);
    const int32_t Top = ScreenToBitmapY(FImageTop);
    const int32_t Right = ScreenToBitmapX(FImageLeft + FShownWidth);
    const int32_t Bottom = ScreenToBitmapY(FImageTop + FShownHeight);
    FNavigator->FNavigatorRect = TRect{Left, Top, Right, Bottom};
    FNavigator->Invalidate();
    FNavigatorGuard = false;
}

void TVevuzIzView::MoveNavigatorMark(int32_t Left, int32_t Top)
{
    TVevuzIzView* Main = FNavigatorOf;
    const int32_t W = FNavigatorRect.Right - FNavigatorRect.Left;
    const int32_t H = FNavigatorRect.Bottom - FNavigatorRect.Top;
    FNavigatorRect = TRect{Left, Top, Left + W, Top + H};
    if (Main)
        Main->NavigatorSelectionMoved();
}

void TVevuzIzView::NavigatorSelectionMoved()
{
    if (!FNavigator || FNavigatorGuard)
        return;
    FNavigatorGuard = true;
    const TRect& Mark = FNavigator->FNavigatorRect;
    SetViewXY(Round(Mark.Left * FZoomPercentX / 100.0), Round(Mark.Top * FZoomPercentY / 100.0));
    FNavigatorGuard = false;
    UpdateNavigatorRect();
}

bool TVevuzIzView::NavigatorWheel(int32_t Delta, const TPoint& MousePos)
{
    TVevuzIzView* Main = FNavigatorOf;
    if (!Main || (FNavigatorOptions & 1) == 0)
        return false;
    const double Z = Main->WheelZoomStep(FWheelParams, Delta);
    if (FWheelParams.ZoomAtPointer) {
        // The pixel under the pointer in the navigator, where this view
        // shows it.
        const int32_t X = Main->BitmapToScreenX(ScreenToBitmapX(MousePos.X));
        const int32_t Y = Main->BitmapToScreenY(ScreenToBitmapY(MousePos.Y));
        Main->ZoomAtPoint(X, Y, false, Z);
    } else {
        Main->SetZoom(Z);
    }
    return true;
}
