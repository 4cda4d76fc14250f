// TVevuzIzView: moving, sizing and turning layers with the mouse, and
// dragging a layer's pivot. The first change of a drag may save one undo
// entry; a layer with PositionFixed ignores every drag.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "platform/system/rounding.h"
#include "processing/component/vevuzizproc.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"

namespace {

// An angle with "." as the decimal separator whatever the locale.
std::string AngleText(double Angle)
{
    char Buffer[40];
    // %.15g drops trailing zeros, so 90 gives "90" and 12.5 gives "12.5"; the bytes appended below
    // are the UTF-8 degree sign.
    std::snprintf(Buffer, sizeof Buffer, "%.15g", Angle);
    std::string Text = Buffer;
    std::replace(Text.begin(), Text.end(), ',', '.');
    return Text + "\xC2\xB0";
}

}  // namespace

// Chooses the drag that the press starts and records it in one field for LayerMouseMove and
// LayerMouseUp. A sizing grip goes first, then the pivot, then turning from outside the current
// layer, and last the layer under the pointer. Once a layer mode is on, the press counts as taken
// even if it hits nothing.
bool TVevuzIzView::LayerMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    (void)Shift;
    if (!(Button == mbLeft || (Button == mbRight && FSelectionOptions.Contains(iesoRightButtonSelectLayers))))
        return false;
    const bool Moving = FMouseInteract.Contains(miMoveLayers), Resizing = FMouseInteract.Contains(miResizeLayers);
    const bool Rotating = FMouseInteract.Contains(miRotateLayers);
    if (!Moving && !Resizing && !Rotating)
        return false;
    // Cleared at each press, so that the first change of the new drag can save its own undo entry.
    FLayerFirstChange = false;
    FLayerPress = FLayerPrevious = Point(X, Y);
    FDraggedGrip = Resizing ? LayerGripAt(X, Y) : 0;
    if (FDraggedGrip == 9)
        FDraggedGrip = 0;  // the pivot is dragged below, never sized
    if (FDraggedGrip != 0) {
        // Sizing works on upright rectangles, so angles are baked in first. The rectangle and
        // corners are read afterwards, because baking changes the layer's position and size.
        ApplyLayerRotations(-1);
        if (TIELayer* L = GetCurrentLayerObject()) {
            FGripPressRect = L->ScreenRect;
            std::copy(std::begin(L->Corners), std::end(L->Corners), FGripPressCorners);
            // The aspect is height divided by width, with 1 standing in when the width is zero.
            FLayerAspect = L->GetWidth() != 0 ? double(L->GetHeight()) / L->GetWidth() : 1;
        }
        DoLayerNotify(FCurrentLayer, ielBeginResizing);
        return true;
    }
    TIELayer* Cur = GetCurrentLayerObject();
    if (Rotating && Cur != nullptr) {
        TRect Grips[9];
        ComputeLayerGrips(FCurrentLayer, Grips);
        const TRect& P = Grips[8];
        if (X >= P.Left && X <= P.Right && Y >= P.Top && Y <= P.Bottom) {
            FPivotLayer = FCurrentLayer;
            return true;
        }
        // Only a press outside the current layer starts a turn; one inside goes on to picking and
        // moving.
        if (!IsInsideLayer(X, Y, FCurrentLayer)) {
            FRotatingLayer = FCurrentLayer;
            FRotateAccumulator = Cur->Rotate();
            return true;
        }
    }
    FMovingLayer = LayerAt(X, Y, true);
    if (FMovingLayer >= 0) {
        SetCurrentLayer(FMovingLayer);
        DoLayerNotify(FMovingLayer, ielSelected);
        DoLayerNotify(FMovingLayer, ielBeginMoving);
    }
    return true;
}

// Continues the drag chosen by LayerMouseDown. It returns false only when no drag is under way; a
// layer with PositionFixed stays as it is but still takes the event.
bool TVevuzIzView::LayerMouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    const TPoint Q = FLayerPrevious;
    FLayerPrevious = Point(X, Y);
    // Has to run before the layer is altered, so that the undo entry holds the state before the
    // drag. The flag lets it act once per drag.
    auto FirstChange = [this](TIEUndoSource Kind) {
        if (FLayerFirstChange)
            return;
        FLayerFirstChange = true;
        if (LayerUndo)
            GetProc()->SaveUndo(Kind);
    };
    if (FMovingLayer >= 0 && FMovingLayer < LayersCount()) {
        TIELayer* L = FLayers[size_t(FMovingLayer)];
        if (L->PositionFixed)
            return true;
        FirstChange(ieuLayer);
        // Both positions are converted before subtracting. Over a drag the steps then add up to
        // the last converted position minus the first, so rounding does not pile up at high or low
        // zoom.
        L->PosX += ScreenToBitmapX(X) - ScreenToBitmapX(Q.X);
        L->PosY += ScreenToBitmapY(Y) - ScreenToBitmapY(Q.Y);
        FLayerMoved = FLayerMoved || L->PosX != 0 || L->PosY != 0;
        SetInteractionHint("X=" + std::to_string(L->PosX) + " Y=" + std::to_string(L->PosY), "X=000 Y=000", X, Y);
        FRefreshLayerIndex = FMovingLayer;
        Update();
        DoLayerNotify(FMovingLayer, ielMoving);
        return true;
    }
    if (FPivotLayer >= 0 && FPivotLayer < LayersCount()) {
        TIELayer* L = FLayers[size_t(FPivotLayer)];
        const int32_t BW = L->Bitmap->GetWidth(), BH = L->Bitmap->GetHeight();
        if (BW > 0 && BH > 0) {
            // Stored as a fraction, so the pivot keeps its relative place when the bitmap is
            // resampled: column 50 of 200 gives 0.25.
            L->PivotX = double(ScreenToLayerX(FPivotLayer, X)) / BW;
            L->PivotY = double(ScreenToLayerY(FPivotLayer, Y)) / BH;
        }
        SetInteractionHint("X=" + std::to_string(Round(L->GetWidth() * L->PivotX)) +
                               " Y=" + std::to_string(Round(L->GetHeight() * L->PivotY)),
                           "X=000 Y=000", X, Y);
        FRefreshLayerIndex = FPivotLayer;
        Update();
        return true;
    }
    if (FRotatingLayer >= 0 && FRotatingLayer < LayersCount()) {
        TIELayer* L = FLayers[size_t(FRotatingLayer)];
        if (L->PositionFixed)
            return true;
        FirstChange(ieuFullLayer);
        // Four bitmap pixels of movement make one degree.
        double DX = (ScreenToBitmapX(X) - ScreenToBitmapX(Q.X)) / 4.0;
        double DY = (ScreenToBitmapY(Y) - ScreenToBitmapY(Q.Y)) / 4.0;
        const int32_t CX = LayerToScreenX(FRotatingLayer, Round(L->Bitmap->GetWidth() * L->PivotX));
        const int32_t CY = LayerToScreenY(FRotatingLayer, Round(L->Bitmap->GetHeight() * L->PivotY));
        // The signs depend on the side of the pivot, so that circling it one way keeps adding.
        // Right of the pivot, moving up 8 pixels gives DY -2, turned into +2 degrees; left of it,
        // moving down 8 gives +2 as well.
        if (CX < X)
            DY = -DY;
        if (Y < CY)
            DX = -DX;
        // The sum is kept unsnapped, so small movements still count while Shift holds the shown
        // angle on a step. Truncation goes toward zero: with a snap of 15, both 44 and 31 show 30.
        FRotateAccumulator += DX + DY;
        if (Shift.Contains(ssShift) && RotationSnap != 0)
            L->SetRotate(Trunc(FRotateAccumulator / RotationSnap) * double(RotationSnap));
        else
            L->SetRotate(FRotateAccumulator);
        SetInteractionHint(AngleText(L->Rotate()), "0000\xC2\xB0", X, Y);
        FRefreshLayerIndex = FRotatingLayer;
        Update();
        DoLayerNotify(FRotatingLayer, ielRotating);
        return true;
    }
    if (FDraggedGrip != 0) {
        TIELayer* L = GetCurrentLayerObject();
        if (L == nullptr || L->PositionFixed)
            return true;
        // The aspect is taken again at the first real movement, right after the undo entry and
        // before any sizing.
        if (!FLayerFirstChange) {
            FirstChange(ieuLayer);
            FLayerAspect = L->GetWidth() != 0 ? double(L->GetHeight()) / L->GetWidth() : 1;
        }
        ResizeLayerByGrip(L, Shift, X, Y, Q);
        SetInteractionHint(std::to_string(L->GetWidth()) + " x " + std::to_string(L->GetHeight()), "0000 x 0000", X,
                           Y);
        FRefreshLayerIndex = FCurrentLayer;
        Update();
        DoLayerNotify(FCurrentLayer, ielResizing);
        return true;
    }
    return false;
}

// Sets the pending Width and Height, and the position for grips on the left or top; the bitmap's
// pixels are not resampled here. Previous is the pointer's last position, which the side grips 5
// and 8 measure from.
void TVevuzIzView::ResizeLayerByGrip(TIELayer* L, TShiftState Shift, int32_t X, int32_t Y, TPoint Previous)
{
    const int32_t XQ = Previous.X, YQ = Previous.Y;
    int32_t Grip = FDraggedGrip;
    const int32_t L0 = FGripPressRect.Left, T0 = FGripPressRect.Top, R0 = FGripPressRect.Right,
                  B0 = FGripPressRect.Bottom;
    // Mode 2 keeps the aspect always, mode 1 while Alt is down or ForceConstrain is set, mode 3 on
    // corner grips only.
    const bool Keep = LayerAspectMode == 2 || (LayerAspectMode == 1 && (Shift.Contains(ssAlt) || ForceConstrain)) ||
                      (LayerAspectMode == 3 && Grip >= 1 && Grip <= 4);
    const double R = FLayerAspect;
    if (Keep) {
        // One pointer coordinate is replaced by the one the aspect demands, and a side grip then
        // acts as a corner. With aspect 0.5 and a press rectangle starting at 100,50, X 300 gives
        // Y 150. Only the local Grip changes, so the next move starts from the real one.
        switch (Grip) {
        case 1:
        case 3:
        case 6:
            Y = T0 + Trunc((X - L0) * R);
            if (Grip == 6)
                Grip = 3;
            break;
        case 2:
            Y = T0 + Trunc(R * (R0 - X));
            break;
        case 4:
        case 5:
            Y = B0 + Trunc(R * (L0 - X));
            if (Grip == 5)
                Grip = 4;
            break;
        case 7:
        case 8:
            // The vertical grips derive X from Y, which needs a division; a zero aspect leaves X
            // alone.
            if (R != 0)
                X = L0 + Trunc((Y - T0) / R);
            Grip = Grip == 7 ? 1 : 3;
            break;
        }
    }
    // Read before the switch writes Width and Height, as the cases need the old size to find the
    // edge that stays.
    const int32_t W = L->GetWidth(), H = L->GetHeight();
    const int32_t FX = ScreenToBitmapX(X), FY = ScreenToBitmapY(Y);
    switch (Grip) {
    case 1:
        // The right edge stays: with PosX 10, W 100 and FX 30, the width becomes 80 and PosX 30,
        // so the edge is still at 110.
        L->Width = std::max(1, L->PosX + W - FX);
        L->Height = std::max(1, L->PosY + H - FY);
        // At the minimum of 1 the position is no longer moved, so pulling the grip past the
        // opposite edge does not push the layer along.
        if (L->Width > 1)
            L->PosX = FX;
        if (L->Height > 1)
            L->PosY = FY;
        break;
    case 2:
        L->Width = std::max(1, FX - L->PosX);
        L->Height = std::max(1, L->PosY + H - FY);
        if (L->Height > 1)
            L->PosY = FY;
        break;
    case 3:
        // Measured from the left and top edges at the press, which this grip does not move.
        L->Width = std::max(1, FX - ScreenToBitmapX(L0));
        L->Height = std::max(1, FY - ScreenToBitmapY(T0));
        break;
    case 4:
        L->Width = std::max(1, L->PosX + W - FX);
        L->Height = std::max(1, FY - ScreenToBitmapY(T0));
        if (L->Width > 1)
            L->PosX = FX;
        break;
    case 5: {
        const int32_t BQ = ScreenToBitmapX(XQ);
        // Works by the step since the last event: with W 100, a move from 10 to 12 gives width 98
        // and PosX 2 more, which leaves the right edge in place.
        L->Width = std::max(1, W + BQ - FX);
        if (L->Width > 1)
            L->PosX += FX - BQ;
        break;
    }
    case 6:
        L->Width = std::max(1, FX - ScreenToBitmapX(L0));
        break;
    case 7:
        L->Height = std::max(1, L->PosY + H - FY);
        if (L->Height > 1)
            L->PosY = FY;
        break;
    case 8:
        L->Height = std::max(1, H + FY - ScreenToBitmapY(YQ));
        break;
    }
    // While the aspect is free it follows the current size, so pressing Alt in mid-drag holds the
    // shape reached by then.
    if (!Keep && L->GetWidth() != 0)
        FLayerAspect = double(L->GetHeight()) / L->GetWidth();
}

// Ends whichever drag is active, sends its closing notification and returns whether the release
// belonged to the layers.
bool TVevuzIzView::LayerMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    (void)Button, (void)Shift;
    bool Took = false;
    const bool Still = X == FLayerPress.X && Y == FLayerPress.Y;
    if (FMovingLayer >= 0) {
        if (FLayerMoved && FMovingLayer < LayersCount())
            DoLayerNotify(FMovingLayer, ielMoved);
        FLayerMoved = false;
        FMovingLayer = -1;
        Invalidate();
        Took = true;
    }
    if (FRotatingLayer >= 0) {
        // The index is copied because the field is cleared before the handler is notified.
        const int32_t Index = FRotatingLayer;
        FRotatingLayer = -1;
        if (const TIELayer* L = GetCurrentLayerObject()) {
            const TRect& R = L->ScreenRect;
            // The release point is pulled into the current layer's rectangle before it is compared
            // with the press. The inner std::max keeps the upper limit from falling below the
            // lower one, which std::clamp requires.
            const TPoint P = Point(std::clamp(X, R.Left, std::max(R.Left, R.Right)),
                                   std::clamp(Y, R.Top, std::max(R.Top, R.Bottom)));
            if (P != FLayerPress)
                DoLayerNotify(Index, ielRotated);
        }
        Invalidate();
        Took = true;
    }
    if (FPivotLayer >= 0) {
        FPivotLayer = -1;
        Took = true;
    }
    // In rotate mode a press outside the current layer starts a turn instead of a selection, so a
    // click without movement selects here. This must come before FDraggedGrip is cleared below, or
    // a click on a grip would select too.
    if (FMouseInteract.Contains(miRotateLayers) && Still && FDraggedGrip == 0) {
        const int32_t Under = LayerAt(X, Y, true);
        if (Under >= 0) {
            SetCurrentLayer(Under);
            DoLayerNotify(Under, ielSelected);
        }
        Took = true;
    }
    if (FDraggedGrip != 0) {
        FDraggedGrip = 0;
        // A grip released exactly where it was pressed sends no ielResized.
        if (!Still)
            DoLayerNotify(FCurrentLayer, ielResized);
        Update();
        Took = true;
    }
    SetInteractionHint("", "", 0, 0);
    return Took;
}
