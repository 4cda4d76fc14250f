// TVevuzIzVect: the release. It ends what the press began: the object
// being made is added (or, measuring a drag, its length reported), a click
// selects, a grip drag is finished, a point of the edited polyline is
// deleted (Ctrl) or one is inserted on the pressed segment. Whatever
// happened, the clean-up runs, and an undo snapshot taken at the press is
// withdrawn when nothing changed.

#include <algorithm>

#include "platform/system/rounding.h"
#include "views/vector/ievect.h"

void TVevuzIzVect::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TVevuzIzView::MouseUp(Button, Shift, X, Y);
    // The platform reports the release of a double click without the
    // double-click state: the press tells.
    FIgnoreNextMove = Shift.Contains(ssDouble) || (Button == mbLeft && FPressWasDouble);
    if (Button == mbLeft) {
        FLeftHeld = false;
        FPressWasDouble = false;
    }
    const bool Click = TPoint{X, Y} == FPressRaw;

    if (Button == mbLeft && FAngleCreating < 0 && (FPolylineCreating < 0 || PolylineEnd == 2)) {
        const TVectInteract M = FVectorInteract;
        const bool Acts = !Click || !M.Contains(vmiNoClickObject) || M.Contains(vmiEditObjects) ||
                          M.Contains(vmiLength) || M.Contains(vmiArea);
        // A text opened by this press (a double click) stays open: the
        // release neither makes nor selects anything then.
        const bool Editing = IsEditingText();
        if (Acts && !Editing) {
            if (FCreationKind != vokNone)
                ReleaseCreation();
            else
                ReleaseEditing(Shift, X, Y);
            ReleasePolylinePoints(Shift, X, Y);
        }
        EndMouseAction();
        if (M.Contains(vmiEditObjects) && !Editing) {
            double Distance = 0;
            const int32_t H = FindObjectAtScreen(X, Y, Distance);
            if (H >= 0)
                DoObjectClick(H);
        }
    }
    FPressedPolyPoint = -1;
    FPolyPointDragStarted = false;
    if (!FObjectsChanged && FObjAutoUndo && FUndoTaken)
        WithdrawObjUndo();
    FUndoTaken = false;

    if (const int32_t H = UserObjectAt(X, Y); H >= 0)
        GetObjRecord(H)->UserObject->MouseUp(Button, Shift, X, Y);
    DrawMeasureHint(X, Y);
}

// The object being made takes the rectangle from the press to the last band
// point; a click without a drag places a template-sized object there.
void TVevuzIzVect::ReleaseCreation()
{
    const int32_t PX = ScreenToBitmapX(FPressRaw.X), PY = ScreenToBitmapY(FPressRaw.Y);
    if (FPressRaw == FCurrentPoint) {
        const int64_t W = int64_t(FTemplate.X2) - FTemplate.X1, H = int64_t(FTemplate.Y2) - FTemplate.Y1;
        int64_t L = PX, T = PY;
        if (CenterNewObjects) {
            L -= W / 2;
            T -= H / 2;
        }
        const auto Fit = [](int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); };
        FTemplate.X1 = Fit(L);
        FTemplate.Y1 = Fit(T);
        FTemplate.X2 = Fit(L + W);
        FTemplate.Y2 = Fit(T + H);
    } else {
        FTemplate.X1 = PX;
        FTemplate.Y1 = PY;
        FTemplate.X2 = ScreenToBitmapX(FCurrentPoint.X);
        FTemplate.Y2 = ScreenToBitmapY(FCurrentPoint.Y);
    }
    FTemplate.Kind = FCreationKind;
    if (FCreationKind == vokPolyline) {
        if (const TVectObject* Poly = GetObjRecord(FPolylineCreating)) {
            FTemplate.X1 = Poly->X1;
            FTemplate.Y1 = Poly->Y1;
            FTemplate.X2 = Poly->X2;
            FTemplate.Y2 = Poly->Y2;
        }
    }
    if (FVectorInteract.Contains(vmiDragLen)) {
        // Measuring only: the length goes to the caller, no object is made.
        RestoreUnderHint();
        ShowMeasureHint = false;
        DrawLineBand(true);
        if (OnDragLenEnd)
            OnDragLenEnd(this, FHintLastValue);
        return;
    }
    DoVectorialChangedOnce();
    if (FCreationKind != vokPolyline)
        AddObjectFrom(FTemplate);
    const int32_t Added = ObjectsCount() - 1;
    UnselectAll();
    DoNewObject(Added);
    SelectObj(hobjLast);
    FObjectsChanged = true;
    if (EditTextOnCreate && (FCreationKind == vokText || FCreationKind == vokMemo)) {
        FTextEditIndex = Added;
        StartTextEdit();
    } else {
        DoVectorialChanged();
    }
}

// Nothing being made: a click selects; a finished grip drag orders the
// corners of the objects that keep them ordered.
void TVevuzIzVect::ReleaseEditing(TShiftState Shift, int32_t X, int32_t Y)
{
    const TVectInteract M = FVectorInteract;
    const bool GripClick = FGripDragged == 0 || (FGripDragged == 3 && TPoint{X, Y} == FPressRaw);
    if (GripClick && (M.Contains(vmiEditObjects) || M.Contains(vmiEditPolyline)) && FCurrentPoint == FPressRaw) {
        if (!FSelectOnMouseDown || FClickedSelected)
            ClickSelect(Shift, X, Y, false);
        return;
    }
    if (FGripDragged == 0)
        return;
    for (int32_t H : FSelection) {
        TVectObject* Obj = GetObjRecord(H);
        if (Obj == nullptr || Obj->KeepsCornerOrder())
            continue;
        if (Obj->X1 > Obj->X2)
            std::swap(Obj->X1, Obj->X2);
        if (Obj->Y1 > Obj->Y2)
            std::swap(Obj->Y1, Obj->Y2);
    }
    DoVectorialChanged();
}

// Ctrl-click on a point of the one selected polyline deletes it (two points
// always stay); a release on a segment inserts a point there.
void TVevuzIzVect::ReleasePolylinePoints(TShiftState Shift, int32_t X, int32_t Y)
{
    if (FSelection.size() != 1) {
        FPressedPolySegment = -1;
        return;
    }
    const int32_t Handle = FSelection.front();
    TVectObject* Poly = GetObjRecord(Handle);
    if (Poly == nullptr || Poly->Kind != vokPolyline) {
        FPressedPolySegment = -1;
        return;
    }
    if (FPressedPolyPoint >= 0 && Shift.Contains(ssCtrl) && FPressedPolyPoint < Poly->PolyCount() &&
        Poly->PolyCount() > 2) {
        Poly->PolyPoints.erase(Poly->PolyPoints.begin() + FPressedPolyPoint);
        Poly->PolyPoints.shrink_to_fit();
        RecomputePolylineBounds(Handle);
        DoVectorialChanged();
    }
    if (FPressedPolySegment >= 0 && FPressedPolySegment < Poly->PolyCount()) {
        double SX = 1, SY = 1;
        PolylineScale(*Poly, SX, SY);
        // A rectangle without extent along an axis cannot tell where on the
        // segment the point would lie: nothing is inserted.
        if (SX != 0 && SY != 0) {
            const double BX = ScreenToBitmapX(X), BY = ScreenToBitmapY(Y);
            const TPoint P{Round((BX + Poly->PolyBase.Left * SX - Poly->X1) / SX),
                           Round((BY + Poly->PolyBase.Top * SY - Poly->Y1) / SY)};
            Poly->PolyPoints.insert(Poly->PolyPoints.begin() + FPressedPolySegment + 1, P);
            Poly->PolyPoints.shrink_to_fit();
            RecomputePolylineBounds(Handle);
            DoVectorialChanged();
        }
    }
    FPressedPolySegment = -1;
}

// The end of every mouse action: no creation, no grip; pictures dragged
// without their filter are drawn with it again.
void TVevuzIzVect::EndMouseAction()
{
    Update();
    FCreationKind = vokNone;
    FPolylineCreating = -1;
    FGripDragged = 0;
    HideBands();
    if (FObjectsMoved) {
        FObjectsMoved = false;
        RefreshObjects();
    }
}
