// TVevuzIzView: what the mouse does, by MouseInteract. A press records
// where it began (raw, held to the image area, held to the current layer's
// box) and starts the work of the mode; moves while a button is held carry
// it on, moves without a button choose the cursor; the release ends it.
// Selection shapes, grips and moves go to the selection's entry points,
// layer drags to the layer editing; zooming by click and panning are here.

#include "views/imageview/vevuzizview.h"

#include <algorithm>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "platform/system/rounding.h"
#include "platform/windowing/forms/forms.h"
#include "views/geometry/view_geometry.h"
#include "views/layers/ielayer.h"

namespace {

bool HasAny(TIEMouseInteract S, std::initializer_list<TIEMouseInteractItem> Items)
{
    for (TIEMouseInteractItem I : Items)
        if (S.Contains(I))
            return true;
    return false;
}

// Works as an intersection: a listed item that Value lacks is not added, so a filter built on this
// can only take modes away.
TIEMouseInteract Keep(TIEMouseInteract Value, std::initializer_list<TIEMouseInteractItem> Items)
{
    TIEMouseInteract R;
    for (TIEMouseInteractItem I : Items)
        if (Value.Contains(I))
            R.Include(I);
    return R;
}

// The click zoom steps below 100 % (zooming in) and below 200 % (out).
constexpr double InSteps[] = {2, 5, 10, 25, 33, 50, 75, 100};
// Must stay in descending order, since the search takes the first entry below the present zoom: 60
// goes to 50, 150 goes to 100.
constexpr double OutSteps[] = {100, 75, 50, 33, 25, 10, 5, 2};

}  // namespace

// ---------------------------------------------------------------------------
// The consistency of MouseInteract

void TVevuzIzView::SetMouseInteract(TIEMouseInteract Value)
{
    const TIEMouseInteract Old = FMouseInteract;
    // Setting the same value again must not end a polygon in progress or apply layer rotations,
    // which the code below would do.
    if (Value == Old)
        return;
    // Any change of the set ends a clicked polygon, even one that leaves miSelectPolygon in it. A
    // lasso is not touched here.
    if (FPolySelecting && !FLassoSelecting && Old.Contains(miSelectPolygon)) {
        // The polygon being drawn ends without its last point.
        TIESelPolygon& P = FSelPolygons[0];
        if (!P.Points.empty())
            P.Points.pop_back();
        // Dropping the last point can leave separators at the end of the list; they go too, so the
        // list ends in a real point or is empty.
        while (!P.Points.empty() && P.IsSeparator(P.Points.back()))
            P.Points.pop_back();
        FSelectionMask->Clear();
        EndSelect();
        FPolySelecting = false;
        SetRubberBand(false, FRubberPoint);
        Invalidate();
    }
    // The mode newly switched on decides which others survive, and when several are new the first
    // test that matches wins. Going from {miZoom, miSelect} to {miZoom, miSelect, miScroll} gives
    // {miZoom, miScroll}: miSelect is not new, so it yields.
    const auto Added = [&](TIEMouseInteractItem I) { return Value.Contains(I) && !Old.Contains(I); };
    TIEMouseInteract R = Value;
    if (Added(miScroll))
        R = Keep(Value, {miZoom, miScroll, miMovingScroll});
    else if (Added(miSelect))
        R = Keep(Value, {miZoom, miSelect, miMovingScroll});
    else if (Added(miSelectPolygon))
        R = Keep(Value, {miSelectPolygon, miMovingScroll});
    else if (Added(miSelectCircle))
        R = Keep(Value, {miZoom, miSelectCircle, miMovingScroll});
    else if (Added(miSelectLasso))
        R = Keep(Value, {miZoom, miSelectLasso, miMovingScroll});
    else if (Added(miSelectZoom))
        R = Keep(Value, {miZoom, miSelectZoom, miMovingScroll});
    else if (Added(miZoom)) {
        // The rectangle, circle and lasso modes may stay beside miZoom: SelectionRelease tells a
        // click, which zooms, from a drag, which draws.
        for (TIEMouseInteractItem I : {miSelectPolygon, miSelectMagicWand, miMoveLayers, miResizeLayers, miRotateLayers})
            R.Exclude(I);
    } else if (Added(miSelectMagicWand))
        R = Keep(Value, {miSelectMagicWand, miMovingScroll});
    else if (Value.Contains(miMoveLayers)) {
        // Moving goes with sizing or with turning, not with both.
        R = Keep(Value, {miMoveLayers, miResizeLayers, miRotateLayers, miMovingScroll});
        // With all three layer modes set, sizing wins and turning is dropped.
        if (Value.Contains(miResizeLayers))
            R.Exclude(miRotateLayers);
    } else if (Value.Contains(miRotateLayers))
        R = Keep(Value, {miMoveLayers, miRotateLayers, miMovingScroll});
    else if (Value.Contains(miResizeLayers))
        R = Keep(Value, {miMoveLayers, miResizeLayers, miMovingScroll});
    // Tests the filtered set R, not Value, so rotations are also applied when the rules above
    // removed miRotateLayers.
    if (!R.Contains(miRotateLayers))
        ApplyLayerRotations(-1);
    else if (CropLayersOnRotateMode)
        CropLayersToOpaque(-1);
    // Stored only now: the calls above still run with the old modes in FMouseInteract.
    FMouseInteract = R;
    Invalidate();
}

// ---------------------------------------------------------------------------
// Helpers

TPoint TVevuzIzView::ClampToImageArea(int32_t X, int32_t Y) const
{
    // The outer max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. Left 10 and width 100 give 109; width 0 would give 9 and is raised to 10.
    const int32_t R = std::max(FImageLeft, FImageLeft + FShownWidth - 1);
    const int32_t B = std::max(FImageTop, FImageTop + FShownHeight - 1);
    return TPoint{std::clamp(X, FImageLeft, R), std::clamp(Y, FImageTop, B)};
}

TPoint TVevuzIzView::ClampToLayerRect(int32_t X, int32_t Y) const
{
    // Without a current layer or its bitmap there is no box to hold to, and the point comes back
    // unchanged.
    const TIELayer* L = GetCurrentLayerObject();
    if (L == nullptr || L->Bitmap == nullptr)
        return TPoint{X, Y};
    // The layer's box where it is shown now (the box the last compositing
    // kept may be older than a scroll made during the drag), within the
    // display.
    const int32_t DW = const_cast<TVevuzIzView*>(this)->GetDisplayWidth();
    const int32_t DH = const_cast<TVevuzIzView*>(this)->GetDisplayHeight();
    // The near edges are held to the display first and then serve as lower bounds for the far
    // ones, so the box never turns inside out. On a display 800 wide, a layer from -50 to 900
    // gives 0 and 800, and X may reach 801; a layer from -300 to -100 gives 0 and 0.
    const int32_t Left = std::clamp(LayerToScreenX(FCurrentLayer, 0), 0, std::max(0, DW));
    const int32_t Top = std::clamp(LayerToScreenY(FCurrentLayer, 0), 0, std::max(0, DH));
    const int32_t Right = std::clamp(LayerToScreenX(FCurrentLayer, L->Bitmap->GetWidth()), Left, std::max(Left, DW));
    const int32_t Bottom = std::clamp(LayerToScreenY(FCurrentLayer, L->Bitmap->GetHeight()), Top, std::max(Top, DH));
    // One past each far edge, so that a drag beyond it takes the last
    // column and row in.
    return TPoint{std::clamp(X, Left, Right + 1), std::clamp(Y, Top, Bottom + 1)};
}

// Computes the origin from the press each time rather than from the previous move, so truncation
// does not add up over a drag. With origin 100, press at 200, pointer at 230 and ScrollFactor 1,
// the origin becomes 70: the picture follows the pointer. A factor of 2 gives 40.
void TVevuzIzView::PanTo(int32_t X, int32_t Y)
{
    const auto Step = [this](int32_t Now, int32_t Press) {
        // Widened to 64 bits before the subtraction, which could overflow in 32.
        return Trunc(double(int64_t(Now) - Press) * ScrollFactor);
    };
    const int64_t NX = int64_t(FPressOrigin.X) - Step(X, FPressRaw.X);
    const int64_t NY = int64_t(FPressOrigin.Y) - Step(Y, FPressRaw.Y);
    // Held to the 32-bit range before narrowing, as a large ScrollFactor can carry the result
    // beyond it.
    SetViewXY(int32_t(std::clamp<int64_t>(NX, INT32_MIN, INT32_MAX)),
              int32_t(std::clamp<int64_t>(NY, INT32_MIN, INT32_MAX)));
}

// Picks the next zoom for a click and applies it around the clicked point. False, with nothing
// changed, for a button other than left or right, so that SelectionRelease goes on with the other
// modes.
bool TVevuzIzView::ClickZoom(TMouseButton Button, int32_t X, int32_t Y)
{
    const double Zoom = FZoomPercentX;
    double Z = Zoom;
    if (Button == mbLeft) {
        // MouseDown may have put up the hand cursor, and SelectionRelease returns right after a
        // zoom, before its scroll branch could restore it.
        if (FMouseInteract.Contains(miScroll))
            RestoreCursor();
        // From 100 % up the steps are 100 each: 100 goes to 200. Below that the table applies, 40
        // going to 50; its last entry, 100, is above any such zoom, so the search finds a step.
        if (Zoom >= 100)
            Z = Zoom + 100;
        else
            Z = *std::find_if(std::begin(InSteps), std::end(InSteps), [&](double S) { return S > Zoom; });
        // Never past what this image may take.
        Z = std::min(Z, MaxZoomForImage());
        // The handler is called after the limit and before the zoom is applied, and also when the
        // limit leaves the zoom where it was.
        if (OnZoomIn)
            OnZoomIn(this, Z);
    } else if (Button == mbRight) {
        // 350 goes to 250 and 200 to 100. Below 200 the table takes over, because subtracting 100
        // would reach zero or less at 100 and under.
        if (Zoom >= 200) {
            Z = Zoom - 100;
        } else {
            const double* It = std::find_if(std::begin(OutSteps), std::end(OutSteps), [&](double S) { return S < Zoom; });
            Z = It != std::end(OutSteps) ? *It : 2;
        }
        Z = std::min(Z, MaxZoomForImage());
        if (OnZoomOut)
            OnZoomOut(this, Z);
    } else {
        return false;
    }
    // Both axes are compared, since the step was chosen from the horizontal zoom alone: a view
    // whose axes differ still gets Z on a click that leaves the horizontal one unchanged.
    if (Z != FZoomPercentX || Z != FZoomPercentY)
        ZoomAtPoint(X, Y, false, Z);
    // The press of this click has already passed through SelectionPress and may have begun a
    // lasso; the flag is dropped so that later moves do not extend it.
    FPolySelecting = false;
    return true;
}

// ---------------------------------------------------------------------------
// Press

void TVevuzIzView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TIEView::MouseDown(Button, Shift, X, Y);
    if (const TCustomForm* Form = GetParentForm(this); Form && Form->Visible() && CanFocus())
        SetFocus();
    FSavedZoomFilter = FZoomFilter;
    // A right press during a left drag returns before the press records are rewritten, so the left
    // drag goes on from its own starting point.
    const bool RightOverLeft = Button == mbRight && Shift.Contains(ssLeft);
    FMouseCaptured = true;
    if (RightOverLeft)
        return;
    FLayerMoved = false;
    if (!(Button == mbLeft || FMouseInteract.Contains(miZoom) ||
          (Button == mbRight && FSelectionOptions.Contains(iesoRightButtonSelectLayers))))
        return;
    if (!FMouseInteract.Contains(miScroll) && FDelayZoomFilter)
        FZoomFilter = rfNone;
    FPressRaw = TPoint{X, Y};
    FPressImage = ClampToImageArea(X, Y);
    FPressLayer = ClampToLayerRect(X, Y);
    FPrevRaw = FPressRaw;
    FPrevClamped = FPressLayer;
    FRubberPoint = FPressLayer;
    FPressOrigin = TPoint{FViewOriginX, FViewOriginY};
    FPressPolyCount = FSelPolygons[0].Count();
    // Set by MouseMove; SelectionRelease uses it to tell a click from a drag.
    FPointerMoved = false;
    // Must be taken before SelectionPress, which may start a new shape. On release it decides
    // whether a plain click took a selection away and so has a change to report.
    FHadSelectionAtPress = FSelected;

    // In a navigator with a linked view the left button drags the mark; returning here keeps the
    // selection and layer modes out of it.
    if (FIsNavigator && FNavigatorOf && Button == mbLeft) {
        NavigatorMarkPress(X, Y);
        return;
    }
    // Selections get the point held to the layer's box. The layer modes, handled in the same
    // method, read FPressRaw instead, so they can start outside the box.
    SelectionPress(Button, Shift, FPressLayer.X, FPressLayer.Y);
    // Stands after SelectionPress, which has already handled this press as a polygon point by the
    // time the shape is finished.
    if (Button == mbLeft && Shift.Contains(ssDouble) && FPolySelecting && !FLassoSelecting) {
        // A double click ends the polygon being drawn.
        SetRubberBand(false, FRubberPoint);
        FinishShapeSelect(Shift, true);
    }
    if (Button == mbLeft && FMouseInteract.Contains(miScroll)) {
        int32_t MaxX = 0, MaxY = 0;
        GetScrollLimits(MaxX, MaxY);
        // The hand shows only when there is something to scroll; SelectionRelease makes the same
        // test before it pans and restores the cursor.
        if (MaxX != 0 || MaxY != 0)
            SetTemporaryCursor(crIEHand);
    }
}

// Hands the press to one mode: the tests run in a fixed order and each selection branch returns,
// so the layer modes at the end are reached only when no selection mode took the press.
void TVevuzIzView::SelectionPress(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    const TIEMouseInteract M = FMouseInteract;
    const bool Left = Button == mbLeft;
    if (Left && (M.Contains(miSelectPolygon) || M.Contains(miSelectLasso))) {
        ApplyLayerRotations(-1);
        // A result of 0 is the hit, not the miss: the point lies on a selection that can be moved,
        // so the press drags it instead of starting a shape.
        if (IsInMovableSelection(X, Y, Shift) == 0) {
            BeginSelectionMove(X, Y);
            return;
        }
        int32_t PX = X, PY = Y;
        const TIESelPolygon& P = FSelPolygons[0];
        // Snapping needs a previous point of the same polygon. With an empty list, or a separator
        // last, this press starts a new polygon and is used as it is.
        if (FPolySelecting && (Shift.Contains(ssAlt) || ForceConstrain) && !P.Points.empty() &&
            !P.IsSeparator(P.Points.back()))
            SnapToAngle(LayerToScreenX(FCurrentLayer, P.Points.back().X),
                        LayerToScreenY(FCurrentLayer, P.Points.back().Y), PX, PY);
        StartShapeSelect(M.Contains(miSelectLasso) ? iessLasso : iessPolygon, PX, PY, Shift);
        SetRubberBand(false, FRubberPoint);
        return;
    }
    if (Left && M.Contains(miSelect)) {
        ApplyLayerRotations(-1);
        // Shift turns the grips off, so a Shift press on one is not taken as resizing.
        const uint8_t Grip = Shift.Contains(ssShift) ? 0 : GetSelectionGripAt(X, Y, Shift);
        if (Grip != 0) {
            BeginSelectionGripDrag(Grip);
        } else if (IsInMovableSelection(X, Y, Shift) == 0) {
            BeginSelectionMove(X, Y);
        } else {
            StartShapeSelect(iessRectangle, X, Y, Shift);
            if (FSelectionAspect == 0)
                ExtendShapeSelect(X, Y, Shift);  // the fixed rectangle at once
            else
                FireSelectionEvent(OnSelectionChanging);
        }
        return;
    }
    if (Left && M.Contains(miSelectZoom)) {
        // Paired with the PopSelection in SelectionRelease: the zoom rectangle is drawn as a
        // selection of its own, and the user's selection comes back afterwards. One without the
        // other would unbalance the saved selections.
        PushSelection();
        StartShapeSelect(iessRectangle, X, Y, Shift);
        FireSelectionEvent(OnSelectionChanging);
        return;
    }
    if (Left && M.Contains(miSelectCircle)) {
        ApplyLayerRotations(-1);
        if (IsInMovableSelection(X, Y, Shift) == 0) {
            BeginSelectionMove(X, Y);
            return;
        }
        StartShapeSelect(iessEllipse, X, Y, Shift);
        FSelPolygons[0].Visible = true;
        if (FSelectionAspect == 0)
            ExtendShapeSelect(X, Y, Shift);
        else
            FireSelectionEvent(OnSelectionChanging);
        return;
    }
    if (Left && M.Contains(miSelectMagicWand)) {
        ApplyLayerRotations(-1);
        // For the wand a press outside the selection only announces the change; the area is
        // selected on release, in SelectionRelease.
        if (IsInMovableSelection(X, Y, Shift) == 0)
            BeginSelectionMove(X, Y);
        else
            FireSelectionEvent(OnBeforeSelectionChange);
        return;
    }
    // Not limited to the left button: whatever MouseDown let through is passed on, with the raw
    // point.
    if (HasAny(M, {miMoveLayers, miResizeLayers, miRotateLayers}))
        LayerMouseDown(Button, Shift, FPressRaw.X, FPressRaw.Y);
}

// ---------------------------------------------------------------------------
// Moves

void TVevuzIzView::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TIEView::MouseMove(Shift, X, Y);
    TPoint C = ClampToLayerRect(X, Y);
    // Sticks once set: a press at (10, 10), a move to (12, 10) and a return to (10, 10) still
    // count as a drag.
    if (X != FPressRaw.X || Y != FPressRaw.Y)
        FPointerMoved = FPointerMoved || FMouseCaptured;
    if (FMouseCaptured) {
        if (FMarkDragging) {
            NavigatorMarkDrag(X, Y);
        } else if (FMouseInteract.Contains(miScroll)) {
            PanTo(X, Y);
        } else if (FDraggedSelGrip != 0) {
            // Scrolls first, so that the grip is then dragged against the new view position.
            AutoScrollWhileDragging();
            // The returned grip is stored, as the next move must go on with that one.
            FDraggedSelGrip = DragSelectionGrip(X, Y, Shift);
        } else if (FMoveState != 0) {
            if (FRectSelecting || FCircleSelecting) {
                // Scrolling shifts the layer under a pointer that stands still, so the point held
                // to its box has to be worked out again.
                if (AutoScrollWhileDragging())
                    C = ClampToLayerRect(X, Y);
                ExtendShapeSelect(C.X, C.Y, Shift);
            } else if (FPolySelecting) {
                if (AutoScrollWhileDragging())
                    C = ClampToLayerRect(X, Y);
                ExtendShapeSelect(C.X, C.Y, Shift);
            } else {
                // FMoveState is not 0 and no shape is being drawn, so the drag belongs to the
                // layers.
                LayerMouseMove(Shift, X, Y);
            }
        } else {
            // FMoveState of 0 means the selection itself is being moved. The option is tested
            // first because AutoScrollWhileDragging scrolls as a side effect.
            if (FSelectionOptions.Contains(iesoCanScroll) && AutoScrollWhileDragging())
                C = ClampToLayerRect(X, Y);
            SelectionMoveTo(C.X, C.Y);
        }
    } else {
        PointerCursor(Shift, X, Y);
        // A clicked polygon is drawn between presses, with no button held, so its rubber band
        // follows the pointer here, snapped by the same rule as in SelectionPress.
        if (FPolySelecting && !FLassoSelecting) {
            int32_t PX = X, PY = Y;
            const TIESelPolygon& P = FSelPolygons[0];
            if ((Shift.Contains(ssAlt) || ForceConstrain) && !P.Points.empty() && !P.IsSeparator(P.Points.back()))
                SnapToAngle(LayerToScreenX(FCurrentLayer, P.Points.back().X),
                            LayerToScreenY(FCurrentLayer, P.Points.back().Y), PX, PY);
            SetRubberBand(true, TPoint{PX, PY});
            FireSelectionEvent(OnSelectionChanging);
        }
        // A repeated event at the same position starts no new scroll.
        if (FMouseInteract.Contains(miMovingScroll) && (X != FPrevRaw.X || Y != FPrevRaw.Y)) {
            int32_t MaxX = 0, MaxY = 0;
            GetScrollLimits(MaxX, MaxY);
            // At least 1, so the divisions below have no zero divisor and the clamp bounds stay in
            // order.
            const int32_t DW = std::max(1, GetDisplayWidth()), DH = std::max(1, GetDisplayHeight());
            const int32_t PX = std::clamp(X, 0, DW - 1), PY = std::clamp(Y, 0, DH - 1);
            // Maps the pointer's place in the display to a scroll position, overshooting a little
            // so both ends are reached before the border. With DW 1000 and MaxX 2000, PX 20 gives
            // 0, 500 gives 1008 and 999 gives 2055; PX 0 gives -42.
            const int32_t TX = Trunc((double(PX) / DW - 0.02) * 1.05 * MaxX);
            const int32_t TY = Trunc((double(PY) / DH - 0.02) * 1.05 * MaxY);
            ScrollSmoothlyTo(TX, TY);
        }
    }
    if (FSelected && OnMouseInSel) {
        const int32_t LX = ScreenToLayerX(FCurrentLayer, X), LY = ScreenToLayerY(FCurrentLayer, Y);
        // The pointer may be outside the layer, so the mask's bounds are checked before the pixel
        // is read. The event repeats on each move over a selected pixel, with or without a button
        // held.
        if (LX >= 0 && LY >= 0 && LX < FSelectionMask->GetWidth() && LY < FSelectionMask->GetHeight() &&
            FSelectionMask->GetPixel(LX, LY) != 0)
            FireSelectionEvent(OnMouseInSel);
    }
    // While a polygon waits for its next press, SetRubberBand has just been given the unclamped,
    // perhaps snapped, point, and C must not replace it.
    if (!FPolySelecting || FLassoSelecting || FMouseCaptured)
        FRubberPoint = C;
    FPrevClamped = C;
    // Stored last, as the test for miMovingScroll above compares with the previous event's
    // position.
    FPrevRaw = TPoint{X, Y};
}

void TVevuzIzView::PointerCursor(TShiftState Shift, int32_t X, int32_t Y)
{
    const TIEMouseInteract M = FMouseInteract;
    // The cursor stays as it is while a polygon is being clicked together.
    if (FPolySelecting && !FLassoSelecting)
        return;
    const auto GripCursor = [](int32_t G) -> TCursor {
        switch (G) {
        case 1:
        case 3:
        case 9: return crIESizeNWSE;
        case 2:
        case 4: return crIESizeNESW;
        case 5:
        case 6: return crIESizeWE;
        default: return crIESizeNS;
        }
    };
    if (HasAny(M, {miSelect, miSelectPolygon, miSelectCircle, miSelectMagicWand, miSelectLasso})) {
        const uint8_t G = GetSelectionGripAt(X, Y, Shift);
        // Also called with 0, which lets the handler notice that the pointer has left a grip.
        if (OnMouseInResizingGrip)
            OnMouseInResizingGrip(this, G);
        // Grips come before the move area, and that before the plus cursors. With Shift held,
        // multiple selection allowed and neither crosshair current, no branch applies and the
        // cursor is left alone.
        if (G != 0)
            SetTemporaryCursor(GripCursor(G));
        else if (IsInMovableSelection(X, Y, Shift) == 0)
            SetTemporaryCursor(crIEMove);
        else if (Shift.Contains(ssShift) && AllowMultiSelect && FCurrentCursor == crIECrossHair)
            SetTemporaryCursor(crIECrossHairPlus);
        else if (Shift.Contains(ssShift) && AllowMultiSelect && FCurrentCursor == crIECross2)
            SetTemporaryCursor(crIECross2Plus);
        else if (!(Shift.Contains(ssShift) && AllowMultiSelect))
            RestoreCursor();
        return;
    }
    if (M.Contains(miRotateLayers)) {
        const TIELayer* L = GetCurrentLayerObject();
        if (L == nullptr || IsInsideLayer(X, Y, FCurrentLayer)) {
            RestoreCursor();
            return;
        }
        // The pivot is a fraction of the bitmap's size: a width of 200 with PivotX 0.5 gives
        // column 100, which is then mapped to the screen.
        const int32_t CX = LayerToScreenX(FCurrentLayer, Round(L->Bitmap->GetWidth() * L->PivotX));
        const int32_t CY = LayerToScreenY(FCurrentLayer, Round(L->Bitmap->GetHeight() * L->PivotY));
        // The cursor follows the quadrant around the pivot. Exactly level with it on either axis
        // no test matches and the previous cursor stays.
        if (X < CX && Y < CY)
            SetTemporaryCursor(crIERotateLeftAbove);
        else if (X < CX && Y > CY)
            SetTemporaryCursor(crIERotateLeftBelow);
        else if (X > CX && Y < CY)
            SetTemporaryCursor(crIERotateRightAbove);
        else if (X > CX && Y > CY)
            SetTemporaryCursor(crIERotateRightBelow);
        return;
    }
    if (M.Contains(miResizeLayers) || M.Contains(miMoveLayers)) {
        const TIELayer* Cur = GetCurrentLayerObject();
        // A layer with a fixed position offers no sizing grips.
        const uint8_t G =
            M.Contains(miResizeLayers) && Cur != nullptr && !Cur->PositionFixed ? LayerGripAt(X, Y) : 0;
        // Grip 9 gets no sizing cursor here; it falls through to the test for a movable layer
        // under the pointer.
        if (G != 0 && G != 9) {
            SetTemporaryCursor(GripCursor(G));
            return;
        }
        const int32_t Under = LayerAt(X, Y, true);
        if (Under >= 0 && !FLayers[size_t(Under)]->PositionFixed && M.Contains(miMoveLayers))
            SetTemporaryCursor(crIEMove);
        else
            RestoreCursor();
    }
}

// ---------------------------------------------------------------------------
// Release

void TVevuzIzView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TIEView::MouseUp(Button, Shift, X, Y);
    SetInteractionHint("", "", 0, 0);
    // Remembered before the flag is cleared, as the rest of the release depends on it. Capture
    // lasts until no button is held, so letting go of the right one during a left drag keeps the
    // drag alive.
    const bool WasCaptured = FMouseCaptured;
    if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle))
        FMouseCaptured = false;
    if (!WasCaptured) {
        return;
    }
    if (FMarkDragging) {
        // Releasing another button leaves the mark's drag running.
        if (Button == mbLeft)
            FMarkDragging = false;
        return;
    }
    // Has to come before the resets below, since it reads FMoveState and FDraggedSelGrip to learn
    // what the drag was.
    bool Changed = SelectionRelease(Button, Shift, X, Y);
    if (Button == mbLeft) {
        LayerMouseUp(Button, Shift, X, Y);
        FMoveState = -1;
        FDraggedSelGrip = 0;
        // Fired after the drag state is reset, so the handler finds no drag in progress.
        if (Changed && OnSelectionChange)
            FireSelectionEvent(OnSelectionChange);
    } else if (Button == mbRight && FSelectionOptions.Contains(iesoRightButtonTerminatePolySelect) && FPolySelecting &&
               !FLassoSelecting) {
        SetRubberBand(false, FRubberPoint);
        FinishShapeSelect(Shift);
    }
    if (FZoomFilter != FSavedZoomFilter) {
        FZoomFilter = FSavedZoomFilter;
        // The buffer may hold a picture drawn with the drag's filter, so it has to be drawn anew
        // with the restored one.
        FBackBufferDirty = true;
        Invalidate();
    }
}

// The steps of a release by mode; True when the selection changed and its
// change event is still to be fired.
bool TVevuzIzView::SelectionRelease(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    const TIEMouseInteract M = FMouseInteract;
    const bool Left = Button == mbLeft;
    const TPoint Release = ClampToImageArea(X, Y);
    const TPoint C = ClampToLayerRect(X, Y);
    // Tested before the modes, so with miZoom and miSelect together a click zooms and a drag
    // selects. A pointer that left and came back does not count as a click.
    if (M.Contains(miZoom) && Release == FPressImage && !FPointerMoved && !IsEmpty()) {
        if (ClickZoom(Button, FPressRaw.X, FPressRaw.Y)) {
            // A click that began a shape leaves no shape behind.
            FRectSelecting = FCircleSelecting = false;
            return false;
        }
    }
    if (Left && M.Contains(miScroll)) {
        int32_t MaxX = 0, MaxY = 0;
        GetScrollLimits(MaxX, MaxY);
        if (MaxX != 0 || MaxY != 0) {
            // Takes in the release position, which may differ from that of the last move.
            PanTo(X, Y);
            RestoreCursor();
            return false;
        }
    }
    if (Left && M.Contains(miSelectZoom)) {
        if (FRectSelecting) {
            // The flag is cleared and the shape ended before zooming, so the rectangle is no
            // longer in progress when the view changes.
            FRectSelecting = false;
            FSelectionMask->Clear();
            EndSelect();
            ZoomToSelection(ZoomSelectionSameAspect, true);
        }
        // Runs even when no rectangle was being drawn, because SelectionPress saved the selection
        // in every case.
        PopSelection(true, 1);
        return false;
    }
    if (Left && M.Contains(miSelect)) {
        if (FDraggedSelGrip != 0) {
            EndSelectionGripDrag();
            return false;
        }
        // The press was on the selection. A drag moved it; a click without movement removes it.
        if (FMoveState == 0) {
            if (FPointerMoved) {
                EndSelectionMove();
                return false;
            }
            FMoveState = -1;
            Deselect();
            return true;
        }
        if (FRectSelecting) {
            if (FPointerMoved) {
                FinishShapeSelect(Shift);
                return false;
            }
            FRectSelecting = false;
            // A click that drew nothing reports a change only if it removed an existing selection.
            if (FHadSelectionAtPress) {
                Deselect();
                return true;
            }
        }
        return false;
    }
    if (Left && M.Contains(miSelectCircle)) {
        if (FMoveState == 0) {
            if (FPointerMoved) {
                EndSelectionMove();
                return false;
            }
            FMoveState = -1;
            // With FSelectionAspect at 0 the shape has a fixed size, and a click inside it leaves
            // it in place.
            if (FSelectionAspect != 0) {
                Deselect();
                return true;
            }
            return false;
        }
        if (FCircleSelecting) {
            // A fixed-size ellipse was already placed by the press, so it is finished even without
            // movement; otherwise a mere click draws nothing and clears the selection.
            if (!FPointerMoved && FSelectionAspect != 0) {
                FCircleSelecting = false;
                Deselect();
                return FHadSelectionAtPress;
            }
            FinishShapeSelect(Shift);
        }
        return false;
    }
    if (!(Left && M.Contains(miSelectLasso))) {
        if (Left && M.Contains(miSelectPolygon)) {
            // The release does not end a polygon, which goes on from press to press; only a move
            // of the selection is finished here.
            if (FMoveState == 0)
                EndSelectionMove();
            return false;
        }
        if (Left && M.Contains(miSelectMagicWand)) {
            if (FMoveState == 0) {
                EndSelectionMove();
                return false;
            }
            SetTemporaryCursor(crHourGlass);
            {
                // The braces end Base's life right after the selection is made, before the cursor
                // is restored and the view updated.
                const TMouseSelectionBase Base(*this);
                SelectMagicWand(C.X, C.Y, Shift.Contains(ssShift) && AllowMultiSelect);
            }
            RestoreCursor();
            FChangeKind = 3;
            Update();
            return true;
        }
        return false;
    }
    // The lasso.
    if (FMoveState == 0) {
        EndSelectionMove();
        return false;
    }
    // Unlike the clicked polygon, a lasso is complete as soon as the button is released.
    if (FPolySelecting)
        FinishShapeSelect(Shift);
    return false;
}
