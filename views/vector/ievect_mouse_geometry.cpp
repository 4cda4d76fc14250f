// TVevuzIzVect: what a drag does to an object (moving it, sizing it by a
// grip with or without its proportions, the box of an angle) and the
// picking of a polyline's points and segments on the screen.

#include <algorithm>
#include <cstdlib>

#include "platform/system/rounding.h"
#include "views/geometry/view_geometry.h"
#include "views/vector/ievect.h"

namespace {

int32_t Clamp32(int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

// Num / Den rounded to the nearest integer, halves to even, without leaving
// 64-bit integers (sizes times sizes do not fit a double exactly).
int64_t RoundedQuotient(int64_t Num, int64_t Den)
{
    if (Den < 0) {
        Num = -Num;
        Den = -Den;
    }
    int64_t Q = Num / Den;
    const int64_t R = Num % Den;
    const int64_t Twice = std::llabs(R) * 2;
    if (Twice > Den || (Twice == Den && (Q & 1) != 0))
        Q += R < 0 ? -1 : 1;
    return Q;
}

}  // namespace

void TVevuzIzVect::MoveObject(int32_t hobj, int32_t DX, int32_t DY)
{
    TVectObject* Obj = GetObjRecord(hobj);
    if (Obj == nullptr)
        return;
    Obj->X1 = Clamp32(int64_t(Obj->X1) + DX);
    Obj->Y1 = Clamp32(int64_t(Obj->Y1) + DY);
    Obj->X2 = Clamp32(int64_t(Obj->X2) + DX);
    Obj->Y2 = Clamp32(int64_t(Obj->Y2) + DY);
    if (Obj->Kind == vokAngle)
        for (TPoint& P : Obj->AnglePoints)
            if (P.X != AnglePointUnset) {
                P.X = Clamp32(int64_t(P.X) + DX);
                P.Y = Clamp32(int64_t(P.Y) + DY);
            }
}

void TVevuzIzVect::ResizeObject(int32_t hobj, int32_t DX1, int32_t DY1, int32_t DX2, int32_t DY2, int32_t Grip,
                                bool Keep)
{
    TVectObject* Obj = GetObjRecord(hobj);
    if (Obj == nullptr)
        return;
    Obj->X1 = Clamp32(int64_t(Obj->X1) + DX1);
    Obj->Y1 = Clamp32(int64_t(Obj->Y1) + DY1);
    Obj->X2 = Clamp32(int64_t(Obj->X2) + DX2);
    Obj->Y2 = Clamp32(int64_t(Obj->Y2) + DY2);
    if (!Keep)
        return;
    // The proportions the object had when the drag began.
    const int64_t OldW = int64_t(Obj->DownRect.Right) - Obj->DownRect.Left;
    const int64_t OldH = int64_t(Obj->DownRect.Bottom) - Obj->DownRect.Top;
    switch (Grip) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7: {
        // The height follows the new width.
        const int64_t NewW = int64_t(Obj->X2) - Obj->X1;
        if (NewW == 0 || OldW == 0)
            return;
        const int64_t NewH = RoundedQuotient(NewW * OldH, OldW);
        if (Grip == 1 || Grip == 4)
            Obj->Y1 = Clamp32(int64_t(Obj->Y2) - NewH);
        else
            Obj->Y2 = Clamp32(int64_t(Obj->Y1) + NewH);
        break;
    }
    case 8:
    case 9: {
        // The width follows the new height.
        const int64_t NewH = int64_t(Obj->Y2) - Obj->Y1;
        if (NewH == 0 || OldH == 0)
            return;
        const int64_t NewW = RoundedQuotient(NewH * OldW, OldH);
        if (Grip == 8)
            Obj->X1 = Clamp32(int64_t(Obj->X2) - NewW);
        else
            Obj->X2 = Clamp32(int64_t(Obj->X1) + NewW);
        break;
    }
    default: break;
    }
}

void TVevuzIzVect::AngleBounds(TVectObject& Obj)
{
    const TPoint V = Obj.AnglePoints[1];
    const int64_t MX = std::max(Obj.AnglePoints[0].X, Obj.AnglePoints[2].X);
    const int64_t MY = std::max(Obj.AnglePoints[0].Y, Obj.AnglePoints[2].Y);
    const int64_t RX = std::llabs(V.X - MX), RY = std::llabs(V.Y - MY);
    Obj.X1 = Clamp32(V.X - RX);
    Obj.Y1 = Clamp32(V.Y - RY);
    Obj.X2 = Clamp32(V.X + RX);
    Obj.Y2 = Clamp32(V.Y + RY);
}

// The screen positions of the one selected polyline's points, mapped from
// the model now (not as last drawn, which may lag behind a drag).
std::vector<TPoint> TVevuzIzVect::SelectedPolylineScreenPoints(const TVectObject*& Poly)
{
    Poly = nullptr;
    if (FSelection.size() != 1)
        return {};
    Poly = GetObjRecord(FSelection.front());
    if (Poly == nullptr || Poly->Kind != vokPolyline) {
        Poly = nullptr;
        return {};
    }
    double SX = 1, SY = 1;
    PolylineScale(*Poly, SX, SY);
    std::vector<TPoint> Points;
    Points.reserve(Poly->PolyPoints.size());
    for (const TPoint& P : Poly->PolyPoints) {
        const TPoint B = PolylinePointToBitmap(*Poly, P, SX, SY);
        Points.push_back(TPoint{BitmapToScreenX(B.X), BitmapToScreenY(B.Y)});
    }
    return Points;
}

int32_t TVevuzIzVect::PolylinePointAt(int32_t X, int32_t Y)
{
    const TVectObject* Poly = nullptr;
    const std::vector<TPoint> Points = SelectedPolylineScreenPoints(Poly);
    for (size_t I = 0; I < Points.size(); ++I)
        if (std::llabs(int64_t(X) - Points[I].X) <= 3 && std::llabs(int64_t(Y) - Points[I].Y) <= 3)
            return int32_t(I);
    return -1;
}

int32_t TVevuzIzVect::PolylineSegmentAt(int32_t X, int32_t Y)
{
    const TVectObject* Poly = nullptr;
    const std::vector<TPoint> Points = SelectedPolylineScreenPoints(Poly);
    for (size_t I = 1; I < Points.size(); ++I)
        if (SegmentDistance(X, Y, Points[I - 1].X, Points[I - 1].Y, Points[I].X, Points[I].Y) < 1.5)
            return int32_t(I - 1);
    if (Poly != nullptr && Poly->PolyClosed != 0 && Points.size() > 1 &&
        SegmentDistance(X, Y, Points.back().X, Points.back().Y, Points.front().X, Points.front().Y) < 1.5)
        return int32_t(Points.size() - 1);
    return -1;
}

// ---- Screen areas a change touches

TRect TVevuzIzVect::ObjectScreenRect(const TVectObject& Obj) const
{
    const int32_t L = std::min(Obj.X1, Obj.X2), T = std::min(Obj.Y1, Obj.Y2);
    const int32_t R = std::max(Obj.X1, Obj.X2), B = std::max(Obj.Y1, Obj.Y2);
    return TRect{BitmapToScreenX(L), BitmapToScreenY(T), BitmapToScreenX(Clamp32(int64_t(R) + 1)),
                 BitmapToScreenY(Clamp32(int64_t(B) + 1))};
}

void TVevuzIzVect::SelectionScreenBounds(TRect& Rect)
{
    bool Any = false;
    for (int32_t H : FSelection) {
        const TVectObject* Obj = GetObjRecord(H);
        if (Obj == nullptr)
            continue;
        const TRect R = ObjectScreenRect(*Obj);
        Rect = Any ? UnionOf(Rect, R, 0) : R;
        Any = true;
    }
    if (!Any)
        Rect = TRect{};
}

TRect TVevuzIzVect::UnionOf(const TRect& A, const TRect& B, int32_t Margin)
{
    return TRect{Clamp32(int64_t(std::min(A.Left, B.Left)) - Margin), Clamp32(int64_t(std::min(A.Top, B.Top)) - Margin),
                 Clamp32(int64_t(std::max(A.Right, B.Right)) + Margin),
                 Clamp32(int64_t(std::max(A.Bottom, B.Bottom)) + Margin)};
}

void TVevuzIzVect::InvalidateObjectArea(const TRect& Before, int32_t hobj)
{
    const TVectObject* Obj = GetObjRecord(hobj);
    InvalidateViewRect(Obj != nullptr ? UnionOf(Before, ObjectScreenRect(*Obj), 8) : Before);
}

void TVevuzIzVect::MovePressPoint(TPoint P)
{
    // The base view keeps the press twice (as pressed and held to the
    // image); a press point moved by snapping moves both.
    FPressRaw = P;
    FPressImage = P;
}

void TVevuzIzVect::DoViewChange(int32_t Change)
{
    TVevuzIzView::DoViewChange(Change);
    if (IsEditingText())
        PlaceTextEditor();
}

void TVevuzIzVect::OffsetDragPoints(int32_t DX, int32_t DY)
{
    TVevuzIzView::OffsetDragPoints(DX, DY);
    FCurrentPoint.X -= DX;
    FCurrentPoint.Y -= DY;
}
