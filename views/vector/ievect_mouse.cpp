// TVevuzIzVect: the press. What a press of the left button does depends on
// VectorInteract: it starts making an object (most kinds are added at the
// release; polylines and angles exist from their first press so that they
// are drawn while they grow), adds a point to the polyline or angle being
// made, picks a point or segment of the one selected polyline, or picks
// the grip (or object) that a drag will move or size. Clicking selects.

#include <algorithm>

#include "views/geometry/view_geometry.h"
#include "views/vector/ievect.h"

namespace {

// The kinds a put mode creates, in the order in which the modes are tried.
struct TPutMode {
    TVectInteractItem Item;
    uint8_t Kind;
};
constexpr TPutMode PutModes[] = {
    {vmiPutLine, vokLine},     {vmiPutLineLabel, vokLabelLine}, {vmiPutRuler, vokRuler},
    {vmiPutBox, vokBox},       {vmiPutEllipse, vokEllipse},     {vmiPutBitmap, vokBitmap},
    {vmiPutText, vokText},     {vmiPutMemo, vokMemo},
    // A measuring band: a line that makes no object.
    {vmiDragLen, vokLine},     {vmiPutUserObject, vokUser},
};

// The corners of an object that grows point by point: empty until its
// first point widens them.
constexpr TRect GrowingCorners{1000000, 1000000, -999999, -999999};

}  // namespace

void TVevuzIzVect::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TVevuzIzView::MouseDown(Button, Shift, X, Y);
    const bool DoubleClick = Shift.Contains(ssDouble);
    if (DoubleClick)
        FIgnoreNextMove = true;
    const TPoint Clamped = ClampToImageArea(X, Y);
    FUndoTaken = false;
    if (Button != mbLeft)
        return;
    FLeftHeld = true;
    FPressWasDouble = DoubleClick;
    if (IsEmpty())
        return;

    if (IsEditingText()) {
        EndTextEdit();
        FTextEditIndex = -1;
        Update();
    }
    FPressedPolySegment = -1;
    if (FCreationKind == vokNone) {
        FObjectsChanged = false;
        SaveUndoIfAuto();
    }

    const TVectInteract M = FVectorInteract;
    bool Chosen = false;
    for (const TPutMode& Mode : PutModes) {
        if (M.Contains(Mode.Item)) {
            FCreationKind = Mode.Kind;
            Chosen = true;
            break;
        }
    }
    if (!Chosen) {
        if (M.Contains(vmiPutAngle) && !DoubleClick) {
            PressAngleStep(Shift, X, Y);
        } else if (M.Contains(vmiPutPolyline)) {
            if (!AllowOutsidePoints) {
                X = Clamped.X;
                Y = Clamped.Y;
            }
            PressPolylineStep(Shift, X, Y);
        } else if (M.Contains(vmiEditPolyline)) {
            if (!AllowOutsidePoints) {
                X = Clamped.X;
                Y = Clamped.Y;
            }
            FPressedPolyPoint = PolylinePointAt(X, Y);
            FPolyPointDragStarted = false;
            if (FPressedPolyPoint < 0)
                FPressedPolySegment = PolylineSegmentAt(X, Y);
        } else if (M.Contains(vmiEditObjects)) {
            PressEditObjects(Shift, X, Y);
        }
    }
    FCurrentPoint = TPoint{X, Y};
    FMoveAccum = TPoint{0, 0};
}

// A press while making an angle: the first press places its first point
// (and adds the object), the second its vertex, the third its second arm
// end, which completes it.
void TVevuzIzVect::PressAngleStep(TShiftState Shift, int32_t& X, int32_t& Y)
{
    if (FAngleCreating < 0 || FCreationKind != vokAngle) {
        FObjectsChanged = true;
        FCreationKind = vokAngle;
        FTemplate.Kind = vokAngle;
        FTemplate.AnglePoints[0] = TPoint{ScreenToBitmapX(X), ScreenToBitmapY(Y)};
        FTemplate.AnglePoints[1] = TPoint{AnglePointUnset, AnglePointUnset};
        FTemplate.AnglePoints[2] = TPoint{AnglePointUnset, AnglePointUnset};
        FTemplate.X1 = GrowingCorners.Left;
        FTemplate.Y1 = GrowingCorners.Top;
        FTemplate.X2 = GrowingCorners.Right;
        FTemplate.Y2 = GrowingCorners.Bottom;
        FAngleCreating = AddObjectFrom(FTemplate);
        UnselectAll();
        RefreshObjects();
        return;
    }
    TVectObject* Angle = GetObjRecord(FAngleCreating);
    if (Angle == nullptr) {
        FAngleCreating = -1;
        FCreationKind = vokNone;
        return;
    }
    const int32_t Slot = Angle->AnglePoints[1].X == AnglePointUnset ? 1 : 2;
    if (Shift.Contains(ssCtrl)) {
        const TPoint& Ref = Angle->AnglePoints[Slot - 1];
        SnapToAngle(BitmapToScreenX(Ref.X), BitmapToScreenY(Ref.Y), X, Y);
        MovePressPoint(TPoint{X, Y});
    }
    Angle->AnglePoints[Slot] = TPoint{ScreenToBitmapX(X), ScreenToBitmapY(Y)};
    if (Slot == 2) {
        AngleBounds(*Angle);
        FTemplate.X1 = Angle->X1;
        FTemplate.Y1 = Angle->Y1;
        FTemplate.X2 = Angle->X2;
        FTemplate.Y2 = Angle->Y2;
        SelectObj(hobjLast);
        DoVectorialChanged();
        DoNewObject(ObjectsCount() - 1);
        FAngleCreating = -1;
        FCreationKind = vokNone;
        HideBands();
    }
    RefreshObjects();
}

// A press while making a polyline: the first press adds the object with its
// first point, later ones add points; a double click ends it when
// PolylineEnd is 0.
void TVevuzIzVect::PressPolylineStep(TShiftState Shift, int32_t& X, int32_t& Y)
{
    if (FPolylineCreating < 0 || FCreationKind != vokPolyline) {
        FCreationKind = vokPolyline;
        FTemplate.PolyPoints.clear();
        FTemplate.PolyBase = TRect{};
        FTemplate.Kind = vokPolyline;
        FTemplate.X1 = GrowingCorners.Left;
        FTemplate.Y1 = GrowingCorners.Top;
        FTemplate.X2 = GrowingCorners.Right;
        FTemplate.Y2 = GrowingCorners.Bottom;
        FObjectsChanged = true;
        FPolylineCreating = AddObjectFrom(FTemplate);
        AddCreatingPolylinePoint(X, Y);
        UnselectAll();
        RefreshObjects();
        return;
    }
    if (Shift.Contains(ssCtrl)) {
        SnapToAngle(FLastPolylinePoint.X, FLastPolylinePoint.Y, X, Y);
        MovePressPoint(TPoint{X, Y});
    }
    AddCreatingPolylinePoint(X, Y);
    if (Shift.Contains(ssDouble) && PolylineEnd == 0) {
        if (const TVectObject* Poly = GetObjRecord(FPolylineCreating)) {
            FTemplate.X1 = Poly->X1;
            FTemplate.Y1 = Poly->Y1;
            FTemplate.X2 = Poly->X2;
            FTemplate.Y2 = Poly->Y2;
        }
        SelectObj(hobjLast);
        DoVectorialChanged();
        // The points were the change; the snapshot of the first press holds
        // what came before them.
        FObjectsChanged = true;
        DoNewObject(FPolylineCreating);
        FPolylineCreating = -1;
        FCreationKind = vokNone;
        HideBands();
    }
    RefreshObjects();
}

void TVevuzIzVect::AddCreatingPolylinePoint(int32_t X, int32_t Y)
{
    FLastPolylinePoint = TPoint{X, Y};
    AddPolylinePoint(FPolylineCreating, ScreenToBitmapX(X), ScreenToBitmapY(Y));
}

// A press in editing mode: the grip (or body) a drag will move or size, or,
// on a double click, the object whose text opens for editing.
void TVevuzIzVect::PressEditObjects(TShiftState Shift, int32_t X, int32_t Y)
{
    FClickedSelected = false;
    if (!Shift.Contains(ssDouble)) {
        int32_t Grip = 0;
        GripAt(X, Y, Grip);
        if ((Grip == 0 || (Grip == 3 && !CenterMoveGrip)) && FSelectOnMouseDown) {
            ClickSelect(Shift, X, Y, true);
            GripAt(X, Y, Grip);
        }
        FGripDragged = Grip;
        if (Grip != 0)
            for (int32_t H : FSelection)
                if (TVectObject* Obj = GetObjRecord(H))
                    Obj->DownRect = TRect{Obj->X1, Obj->Y1, Obj->X2, Obj->Y2};
    } else {
        double Distance = 0;
        const int32_t H = FindObjectAt(ScreenToBitmapX(X), ScreenToBitmapY(Y), true, Distance);
        if (H >= 0) {
            DoObjectDblClick(H);
            const TVectObject* Obj = GetObjRecord(H);
            if (Obj != nullptr && (Obj->Kind == vokText || Obj->Kind == vokMemo) && Distance == 0) {
                const bool WasSelected = IsObjSelected(H);
                for (int32_t Other : std::vector<int32_t>(FSelection))
                    if (Other != H)
                        DoUserDeselectObject(Other);
                UnselectAll();
                SelectObj(H);
                if (!WasSelected)
                    DoUserSelectObject(H);
                FTextEditIndex = H;
                StartTextEdit();
                RefreshObjects();
            }
        }
    }
    double Distance = 0;
    const int32_t H = FindObjectAtScreen(X, Y, Distance);
    if (TVectObject* Obj = GetObjRecord(H); Obj != nullptr && H >= 0 && Distance == 0 && Obj->UserObject)
        Obj->UserObject->MouseDown(mbLeft, Shift, X, Y);
}

void TVevuzIzVect::ClickSelect(TShiftState Shift, int32_t X, int32_t Y, bool AtPress)
{
    const auto DeselectAll = [this] {
        for (int32_t H : std::vector<int32_t>(FSelection))
            DoUserDeselectObject(H);
        UnselectAll();
    };
    double Distance = 0;
    const int32_t H = FindObjectAt(ScreenToBitmapX(X), ScreenToBitmapY(Y), true, Distance);
    if (H < 0) {
        if (!Shift.Contains(ssShift))
            DeselectAll();
        RefreshObjects();
        return;
    }
    const bool WasSelected = IsObjSelected(H);
    if (WasSelected && FSelectOnMouseDown && AtPress) {
        // The release decides: a click keeps only this one, a drag moves
        // the whole selection.
        FClickedSelected = true;
        return;
    }
    if (!WasSelected) {
        if (!Shift.Contains(ssShift))
            DeselectAll();
        SelectObj(H);
        DoUserSelectObject(H);
    } else if (Shift.Contains(ssShift)) {
        DoUserDeselectObject(H);
        UnselectObj(H);
    } else {
        for (int32_t Other : std::vector<int32_t>(FSelection))
            if (Other != H)
                DoUserDeselectObject(Other);
        UnselectAll();
        SelectObj(H);
    }
    RefreshObjects();
}

// Objects are drawn into the view's composed picture: a change asks for it
// to be composed again.
void TVevuzIzVect::RefreshObjects()
{
    FBackBufferDirty = true;
    Invalidate();
}
