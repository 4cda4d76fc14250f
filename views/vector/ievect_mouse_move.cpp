// TVevuzIzVect: the pointer moving. With the button held it grows the
// object being made (its rubber band, or the polyline drawn freehand),
// drags the picked grip of every selected object, moves the picked point
// of the edited polyline, or drags a selection rectangle. Without the
// button it shows the band from the last point of a polyline or angle being
// made, chooses the cursor and tells user objects that the pointer entered,
// moved over or left them.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/bitmap/iebitmap.h"
#include "platform/system/rounding.h"
#include "views/geometry/view_geometry.h"
#include "views/vector/ievect.h"

namespace {

int32_t Clamp32(int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

// The cursor over each grip (0: the view's own).
TCursor GripCursor(int32_t Grip)
{
    switch (Grip) {
    case 1:
    case 2: return TVevuzIzView::crIESizeNWSE;
    case 3: return TVevuzIzView::crIEMove;
    case 6:
    case 7: return TVevuzIzView::crIESizeWE;
    case 8:
    case 9: return TVevuzIzView::crIESizeNS;
    default: return TVevuzIzView::crIESizeNESW;
    }
}

}  // namespace

void TVevuzIzVect::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    if (FIgnoreNextMove) {
        // The move the platform reports after a double click.
        FIgnoreNextMove = false;
        return;
    }
    RestoreUnderHint();
    TVevuzIzView::MouseMove(Shift, X, Y);
    if (FHaveLastPointer && FLastPointer == TPoint{X, Y})
        return;
    FLastPointer = TPoint{X, Y};
    FHaveLastPointer = true;
    const TPoint Raw{X, Y};
    const TPoint Clamped = ClampToImageArea(X, Y);
    X = Clamped.X;
    Y = Clamped.Y;

    const bool Held = FLeftHeld && FMouseCaptured;
    if (Held && FCreationKind != vokNone) {
        FObjectsMoved = true;
        CreationDragStep(Shift, Raw, X, Y);
    } else if (Held && FGripDragged != 0) {
        GripDragStep(Shift, X, Y);
    } else if (Held && FVectorInteract.Contains(vmiEditPolyline) && FPressedPolyPoint >= 0) {
        PolylinePointDragStep(X, Y);
    } else if (Held && FVectorInteract.Contains(vmiEditObjects) && RubberBandSelect) {
        RubberBandStep(Shift, X, Y);
    } else if (!Held) {
        HoverStep(Shift, X, Y);
    }

    RestoreUnderHint();
    DrawMeasureHint(FLastPointer.X, FLastPointer.Y);
    if (FCreationKind == vokNone)
        TrackHoveredUserObject(Shift, Raw.X, Raw.Y);
}

// The object being made follows the pointer.
void TVevuzIzVect::CreationDragStep(TShiftState Shift, TPoint Raw, int32_t X, int32_t Y)
{
    const uint8_t Kind = FCreationKind;
    if (Kind != vokPolyline && Kind != vokAngle && !FTemplate.IsSizeable()) {
        // A template that cannot be sized is placed where the button goes
        // up, at its own size.
        MovePressPoint(TPoint{X, Y});
        FCurrentPoint = TPoint{X, Y};
        return;
    }
    const bool Ctrl = Shift.Contains(ssCtrl);
    switch (Kind) {
    case vokLine:
    case vokLabelLine: {
        if (FVectorInteract.Contains(vmiDragLen)) {
            X = Raw.X;
            Y = Raw.Y;
            ShowMeasureHint = true;
        }
        DrawLineBand(true);
        AutoScrollWhileDragging();
        if (Ctrl)
            SnapToAngle(FPressRaw.X, FPressRaw.Y, X, Y);
        FCurrentPoint = TPoint{X, Y};
        DrawLineBand(false);
        break;
    }
    case vokBox:
    case vokEllipse:
    case vokUser:
    case vokBitmap:
    case vokText:
    case vokMemo: {
        const bool Ellipse = Kind == vokEllipse;
        Ellipse ? DrawEllipseBand(true) : DrawBoxBand(true);
        AutoScrollWhileDragging();
        const int64_t DX = int64_t(X) - FPressRaw.X, DY = int64_t(Y) - FPressRaw.Y;
        if (Ctrl && Kind != vokText && Kind != vokMemo) {
            // A square: both sides take the longer offset's value.
            const int64_t D = std::llabs(DX) > std::llabs(DY) ? DX : DY;
            FCurrentPoint = TPoint{int32_t(std::clamp<int64_t>(FPressRaw.X + D, INT32_MIN, INT32_MAX)),
                                   int32_t(std::clamp<int64_t>(FPressRaw.Y + D, INT32_MIN, INT32_MAX))};
        } else {
            FCurrentPoint = TPoint{X, Y};
        }
        if (Kind == vokBitmap && (Shift.Contains(ssAlt) || ForceConstrain || FTemplate.KeepAspect != 0)) {
            // The picture's proportions decide the height.
            TIEBitmap* Picture = GetBitmapOfIndex(FTemplate.BitmapIndex);
            if (Picture != nullptr && Picture->GetWidth() > 0) {
                const double Ratio = double(Picture->GetHeight()) / Picture->GetWidth();
                FCurrentPoint.Y = Trunc(Ratio * (double(FCurrentPoint.X) - FPressRaw.X) + FPressRaw.Y);
            }
        }
        Ellipse ? DrawEllipseBand(false) : DrawBoxBand(false);
        break;
    }
    case vokRuler:
        AutoScrollWhileDragging();
        if (Ctrl)
            SnapToAngle(FPressRaw.X, FPressRaw.Y, X, Y);
        FCurrentPoint = TPoint{X, Y};
        Invalidate();
        DrawMeasureBand();
        break;
    case vokPolyline: {
        if (!AllowOutsidePoints)
            FLastPointer = TPoint{X, Y};
        const TVectObject* Before = GetObjRecord(FPolylineCreating);
        const TRect Old = Before ? ObjectScreenRect(*Before) : TRect{};
        AddCreatingPolylinePoint(FLastPointer.X, FLastPointer.Y);
        InvalidateObjectArea(Old, FPolylineCreating);
        break;
    }
    case vokAngle:
        AutoScrollWhileDragging();
        FCurrentPoint = TPoint{X, Y};
        Invalidate();
        DrawAngleBand();
        break;
    default: break;
    }
}

// Every selected object follows the dragged grip.
void TVevuzIzVect::GripDragStep(TShiftState Shift, int32_t X, int32_t Y)
{
    DoVectorialChangedOnce();
    FObjectsMoved = true;
    AutoScrollWhileDragging();
    if (Shift.Contains(ssCtrl) && !FSelection.empty()) {
        // A line's end snaps to the direction of its other end.
        TVectObject* First = GetObjRecord(FSelection.front());
        if (First != nullptr && (First->Kind == vokLine || First->Kind == vokRuler || First->Kind == vokLabelLine)) {
            if (FGripDragged == 1) {
                SnapToAngle(First->X2, First->Y2, First->X1, First->Y1);
                SnapToAngle(BitmapToScreenX(First->X2), BitmapToScreenY(First->Y2), X, Y);
            } else if (FGripDragged == 2) {
                SnapToAngle(First->X1, First->Y1, First->X2, First->Y2);
                SnapToAngle(BitmapToScreenX(First->X1), BitmapToScreenY(First->Y1), X, Y);
            }
        }
    }
    int32_t DX = 0, DY = 0;
    DragOffsets(X, Y, DX, DY);
    TRect Bounds{};
    GetSelectedObjectsBounds(Bounds);
    TRect Before{};
    SelectionScreenBounds(Before);
    const int32_t W = ImageWidth(), H = ImageHeight();
    for (int32_t Handle : std::vector<int32_t>(FSelection)) {
        TVectObject* Obj = GetObjRecord(Handle);
        if (Obj == nullptr)
            continue;
        const bool Keep = Shift.Contains(ssAlt) || ForceConstrain || Obj->KeepAspect != 0;
        DoObjectMoveResize(Handle, FGripDragged, DX, DY);
        if (Obj->IsSizeable()) {
            switch (FGripDragged) {
            case 1: ResizeObject(Handle, DX, DY, 0, 0, 1, Keep); break;
            case 2: ResizeObject(Handle, 0, 0, DX, DY, 2, Keep); break;
            case 4: ResizeObject(Handle, 0, DY, DX, 0, 4, Keep); break;
            case 5: ResizeObject(Handle, DX, 0, 0, DY, 5, Keep); break;
            case 6: ResizeObject(Handle, DX, 0, 0, 0, 6, Keep); break;
            case 7: ResizeObject(Handle, 0, 0, DX, 0, 7, Keep); break;
            case 8: ResizeObject(Handle, 0, DY, 0, 0, 8, Keep); break;
            case 9: ResizeObject(Handle, 0, 0, 0, DY, 9, Keep); break;
            case 10:
            case 11:
            case 12: {
                TPoint& P = Obj->AnglePoints[FGripDragged - 10];
                P.X = Clamp32(int64_t(P.X) + DX);
                P.Y = Clamp32(int64_t(P.Y) + DY);
                break;
            }
            default: break;
            }
        }
        if (Obj->IsMovable() && FGripDragged == 3) {
            const int64_t L = int64_t(Bounds.Left) + DX, T = int64_t(Bounds.Top) + DY;
            const int64_t R = int64_t(Bounds.Right) + DX, B = int64_t(Bounds.Bottom) + DY;
            const bool Inside = L >= 0 && T >= 0 && R <= W - 1 && B <= H - 1;
            if (Inside || MoveOutside)
                MoveObject(Handle, DX, DY);
        }
    }
    TRect After{};
    SelectionScreenBounds(After);
    InvalidateViewRect(UnionOf(Before, After, 8));
}

// The picked point of the one selected polyline follows the pointer: its
// stored coordinates move by the pointer's offset divided by the scale that
// maps them onto the object's rectangle.
void TVevuzIzVect::PolylinePointDragStep(int32_t X, int32_t Y)
{
    AutoScrollWhileDragging();
    int32_t DX = 0, DY = 0;
    DragOffsets(X, Y, DX, DY);
    if (FSelection.size() != 1)
        return;
    const int32_t Handle = FSelection.front();
    TVectObject* Poly = GetObjRecord(Handle);
    if (Poly == nullptr || Poly->Kind != vokPolyline || FPressedPolyPoint >= Poly->PolyCount())
        return;
    TPoint& P = Poly->PolyPoints[size_t(FPressedPolyPoint)];
    if (!FPolyPointDragStarted) {
        FPolyPointDragStarted = true;
        FPolyPointOrigin = P;
    }
    double SX = 1, SY = 1;
    PolylineScale(*Poly, SX, SY);
    // An axis on which the rectangle has no extent maps every point onto one
    // line: the point keeps its coordinate there.
    if (SX != 0)
        P.X = Round(FPolyPointOrigin.X + FMoveAccum.X / SX);
    if (SY != 0)
        P.Y = Round(FPolyPointOrigin.Y + FMoveAccum.Y / SY);
    const TRect Old = ObjectScreenRect(*Poly);
    RecomputePolylineBounds(Handle);
    FObjectsChanged = true;
    InvalidateObjectArea(Old, Handle);
}

// A rectangle dragged on empty space selects what lies wholly inside it.
void TVevuzIzVect::RubberBandStep(TShiftState Shift, int32_t X, int32_t Y)
{
    DrawBoxBand(true);
    AutoScrollWhileDragging();
    FCurrentPoint = TPoint{X, Y};
    if (!Shift.Contains(ssShift))
        FSelection.clear();
    const int32_t BX1 = ScreenToBitmapX(FPressRaw.X), BY1 = ScreenToBitmapY(FPressRaw.Y);
    const int32_t BX2 = ScreenToBitmapX(X), BY2 = ScreenToBitmapY(Y);
    SelectInRect(hobjAll, std::min(BX1, BX2), std::min(BY1, BY2), std::max(BX1, BX2), std::max(BY1, BY2));
    if (OnSelectObject)
        OnSelectObject(this);
    RefreshObjects();
    DrawBoxBand(false);
}

// No button held: bands of the polyline or angle being made, the cursor.
void TVevuzIzVect::HoverStep(TShiftState Shift, int32_t X, int32_t Y)
{
    if (FCreationKind == vokPolyline && FPolylineCreating >= 0) {
        DrawLineBand(true);
        if (Shift.Contains(ssCtrl))
            SnapToAngle(FLastPolylinePoint.X, FLastPolylinePoint.Y, X, Y);
        if (FVectorInteract.Contains(vmiDragLen))
            ShowMeasureHint = true;
        MovePressPoint(FLastPolylinePoint);
        FCurrentPoint = TPoint{X, Y};
        DrawLineBand(false);
    } else if (FCreationKind == vokAngle && FAngleCreating >= 0) {
        Invalidate();
        if (Shift.Contains(ssCtrl))
            SnapToAngle(FPressRaw.X, FPressRaw.Y, X, Y);
        FCurrentPoint = TPoint{X, Y};
        DrawAngleBand();
    } else if (OnObjectOver) {
        double Distance = 0;
        const int32_t H = FindObjectAtScreen(X, Y, Distance);
        if (H >= 0)
            DoObjectOver(H);
    }

    if (FVectorInteract.Contains(vmiEditPolyline)) {
        if (PolylinePointAt(X, Y) >= 0)
            SetTemporaryCursor(Shift.Contains(ssCtrl) ? crIECrossHairMinus : crIEMove);
        else if (PolylineSegmentAt(X, Y) >= 0)
            SetTemporaryCursor(crIECrossHairPlus);
        else
            RestoreCursor();
    } else if (FVectorInteract.Contains(vmiEditObjects)) {
        int32_t Grip = 0;
        GripAt(X, Y, Grip);
        if (Grip == 0)
            RestoreCursor();
        else
            SetTemporaryCursor(GripCursor(Grip));
    }
}

// The user object under the pointer hears that the pointer entered, moved
// over or left it.
void TVevuzIzVect::TrackHoveredUserObject(TShiftState Shift, int32_t X, int32_t Y)
{
    const int32_t Under = UserObjectAt(X, Y);
    if (Under != FHoveredUserObject) {
        if (TVectObject* Old = GetObjRecord(FHoveredUserObject); FHoveredUserObject >= 0 && Old && Old->UserObject)
            Old->UserObject->MouseLeave();
        FHoveredUserObject = Under;
        if (TVectObject* New = GetObjRecord(Under); Under >= 0 && New && New->UserObject)
            New->UserObject->MouseEnter();
    }
    if (TVectObject* Obj = GetObjRecord(FHoveredUserObject); FHoveredUserObject >= 0 && Obj && Obj->UserObject)
        Obj->UserObject->MouseMove(Shift, X, Y);
}

// The handle of the user object with an instance exactly under the client
// point (-1 none).
int32_t TVevuzIzVect::UserObjectAt(int32_t X, int32_t Y)
{
    double Distance = 0;
    const int32_t H = FindObjectAtScreen(X, Y, Distance);
    const TVectObject* Obj = H >= 0 ? GetObjRecord(H) : nullptr;
    return Obj != nullptr && Distance == 0 && Obj->UserObject ? H : -1;
}

// The offsets of this step of a drag, in bitmap pixels: how far the pointer
// is from the press, less what earlier steps applied already.
void TVevuzIzVect::DragOffsets(int32_t X, int32_t Y, int32_t& DX, int32_t& DY)
{
    const int32_t TotalX = Trunc((double(X) - FPressRaw.X) * 100.0 / ZoomPercentX());
    const int32_t TotalY = Trunc((double(Y) - FPressRaw.Y) * 100.0 / ZoomPercentY());
    DX = int32_t(std::clamp<int64_t>(int64_t(TotalX) - FMoveAccum.X, INT32_MIN, INT32_MAX));
    DY = int32_t(std::clamp<int64_t>(int64_t(TotalY) - FMoveAccum.Y, INT32_MIN, INT32_MAX));
    FMoveAccum = TPoint{TotalX, TotalY};
}
