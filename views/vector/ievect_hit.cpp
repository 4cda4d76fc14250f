// TVevuzIzVect: how far a point lies from an object, and which object lies
// nearest to a point.

#include <algorithm>
#include <cmath>

#include "core/bitmap/iebitmap.h"
#include "core/geometry/vector_geometry.h"
#include "platform/system/rounding.h"
#include "views/geometry/view_geometry.h"
#include "views/vector/ievect.h"

namespace {

// Measures how far a point lies from each kind of object, in bitmap pixels, and finds the nearest
// object. FindObjectAtScreen converts a screen point and hands it to FindObjectAt, which walks the
// draw order backwards, drops hidden and out-of-view objects, and calls ObjectDistance for the
// rest. DistanceFloor spares it exact measures, which works only while the floor never exceeds
// what ObjectDistance returns. Farthest is both the starting best and the answer for an object
// with nothing to measure, so such an object cannot win.
constexpr double Farthest = 2147483647.0;

// Segment distance in 64-bit arithmetic: object corners may lie anywhere
// in 32 bits, and a point beyond reach of the shared helper is still
// measured exactly here.
double SegmentDistance64(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    // Each operand is widened before the subtraction, since the difference of two 32-bit corners
    // can overflow 32 bits.
    const long double DX = (long double)X2 - X1, DY = (long double)Y2 - Y1;
    const long double PX = (long double)X - X1, PY = (long double)Y - Y1;
    const long double Len2 = DX * DX + DY * DY;
    // T is the place of the nearest point along the segment, 0 at the first end and 1 at the
    // second. A segment of zero length would divide by zero, so it is measured as its first end.
    long double T = Len2 > 0 ? (PX * DX + PY * DY) / Len2 : 0;
    // Without the clamp the distance would be to the endless line. For (0,0)-(10,0) and the point
    // (13,4), T is 1.3, becomes 1, and the result is hypot(3, 4) = 5.
    T = std::clamp<long double>(T, 0, 1);
    return double(std::hypot(PX - T * DX, PY - T * DY));
}

// No distance of the object can be below this: its box (with what reaches
// out of it), widened by the pen. Lets the search skip the exact measure of
// objects that cannot beat the best one found.
double DistanceFloor(const TVectObject& Obj, int32_t X, int32_t Y)
{
    // Unknown kinds answer -1; a polyline's points may be stored outside
    // its base box, so its box promises nothing.
    if (Obj.Kind == vokNone || Obj.Kind > vokUser || Obj.Kind == vokPolyline)
        return -1;
    int64_t L = std::min(Obj.X1, Obj.X2), R = std::max(Obj.X1, Obj.X2);
    int64_t T = std::min(Obj.Y1, Obj.Y2), B = std::max(Obj.Y1, Obj.Y2);
    auto Take = [&](int64_t PX, int64_t PY) {
        L = std::min(L, PX);
        R = std::max(R, PX);
        T = std::min(T, PY);
        B = std::max(B, PY);
    };
    // The label counts in ObjectDistance and may lie outside the line's own box, so the floor must
    // cover it too.
    if (Obj.Kind == vokLabelLine) {
        Take(Obj.LabelBox.Left, Obj.LabelBox.Top);
        Take(Obj.LabelBox.Right, Obj.LabelBox.Bottom);
    }
    if (Obj.Kind == vokAngle)
        for (const TPoint& P : Obj.AnglePoints)
            if (P.X != AnglePointUnset)
                Take(P.X, P.Y);
    // Half the pen plus 2 pixels of slack keeps the floor low. With a pen of 4 and a point 30 and
    // 40 pixels off the box, the floor is 50 - 4 = 46.
    const double Reach = std::abs(double(Obj.PenWidth)) / 2 + 2;
    const double DX = X < L ? double(L - X) : X > R ? double(X - R) : 0;
    const double DY = Y < T ? double(T - Y) : Y > B ? double(Y - B) : 0;
    return std::max(0.0, std::hypot(DX, DY) - Reach);
}

}  // namespace

// Picks the measure by kind. 0 means the point is on the object; a kind without a case answers -1.
double TVevuzIzVect::ObjectDistance(const TVectObject& Obj, int32_t X, int32_t Y)
{
    const int32_t PW = Obj.PenWidth;
    const bool Clear = Obj.BrushStyle == bsClear;
    switch (Obj.Kind) {
    case vokLine:
    case vokLabelLine: {
        double D = SegmentDistance64(X, Y, Obj.X1, Obj.Y1, Obj.X2, Obj.Y2);
        // A wide pen covers half its width on each side: at width 6, a point 2 from the axis gives
        // 0 and one 5 away gives 2.
        if (PW > 1)
            D = D < PW / 2.0 ? 0 : D - PW / 2.0;
        if (Obj.Kind == vokLabelLine && !Obj.Text.empty())
            D = std::min(D, BoxDistance(X, Y, Obj.LabelBox.Left, Obj.LabelBox.Top, Obj.LabelBox.Right,
                                        Obj.LabelBox.Bottom, true, 1));
        return D;
    }
    case vokBox:
        // A box with a clear brush is hit inside only when HitClearBoxInterior is set; an ellipse
        // has no such option.
        return BoxDistance(X, Y, Obj.X1, Obj.Y1, Obj.X2, Obj.Y2, !Clear || HitClearBoxInterior, PW);
    case vokEllipse:
        return EllipseDistance(X, Y, Obj.X1, Obj.Y1, Obj.X2, Obj.Y2, !Clear, PW);
    case vokArc:
        return EllipseDistance(X, Y, Obj.X1, Obj.Y1, Obj.X2, Obj.Y2, false, PW);
    case vokBitmap:
        return BitmapDistance(Obj, X, Y);
    case vokText:
    case vokMemo:
    case vokUser:
        return BoxDistance(X, Y, Obj.X1, Obj.Y1, Obj.X2, Obj.Y2, true, PW);
    case vokRuler:
        return SegmentDistance64(X, Y, Obj.X1, Obj.Y1, Obj.X2, Obj.Y2);
    case vokPolyline: {
        if (Obj.PolyPoints.empty())
            return Farthest;
        double SX, SY;
        PolylineScale(Obj, SX, SY);
        const int32_t N = Obj.PolyCount();
        // Only a closed polyline with a visible fill is hit inside; otherwise the distance to its
        // strokes decides.
        if (Obj.PolyClosed != 0 && !Clear &&
            PointInScaledPolygon(X, Y, Obj.PolyPoints, N, SX, SY, Obj.X1, Obj.Y1, Obj.PolyBase.Left,
                                 Obj.PolyBase.Top))
            return 0;
        return PolylineDistance(X, Y, Obj.PolyPoints, N, Obj.PolyBase.Left, Obj.PolyBase.Top, Obj.X1, Obj.Y1, SX, SY,
                                PW, Obj.PolyClosed != 0);
    }
    case vokAngle: {
        double D = Farthest;
        for (int32_t I = 0; I + 1 < 3; ++I) {
            const TPoint& A = Obj.AnglePoints[I];
            const TPoint& B = Obj.AnglePoints[I + 1];
            // An angle still being made has unset points, so only its finished arms are measured;
            // with a single point D stays Farthest.
            if (A.X == AnglePointUnset || B.X == AnglePointUnset)
                break;
            D = std::min(D, SegmentDistance64(X, Y, A.X, A.Y, B.X, B.Y));
        }
        return D;
    }
    default:
        return -1;
    }
}

double TVevuzIzVect::BitmapDistance(const TVectObject& Obj, int32_t X, int32_t Y)
{
    const double D = BoxDistance(X, Y, Obj.X1, Obj.Y1, Obj.X2, Obj.Y2, true, Obj.PenWidth);
    // Alpha only refines a hit inside the box; outside it the box distance stands.
    if (D != 0 || !HitBitmapAlpha)
        return D;
    TIEBitmap* Picture = GetBitmapOfIndex(Obj.BitmapIndex);
    if (Picture == nullptr || !Picture->HasAlphaChannel() || Picture->IsEmpty())
        return D;
    // The picture's pixel under the point: transparent pixels are not hit.
    const int32_t W = Picture->GetWidth(), H = Picture->GetHeight();
    // The cell size keeps its sign, so mirrored corners still map properly: with X1 = 100, X2 = 0
    // and W = 50, CW is -2 and X = 80 falls in column 10.
    const double CW = (double(Obj.X2) - Obj.X1) / W, CH = (double(Obj.Y2) - Obj.Y1) / H;
    // A box of zero width would divide by zero. The clamp is needed because a point on the far
    // edge gives W, one past the last column.
    const int32_t Col = std::clamp(CW != 0 ? Round((double(X) - Obj.X1) / CW) : 0, 0, W - 1);
    const int32_t Row = std::clamp(CH != 0 ? Round((double(Y) - Obj.Y1) / CH) : 0, 0, H - 1);
    // Only an alpha of exactly 0 counts as a miss. It answers 1000 rather than Farthest, so the
    // bitmap can still be found when nothing else is nearer.
    return Picture->GetAlphaChannel()->GetScanline(Row)[Col] == 0 ? 1000 : 0;
}

int32_t TVevuzIzVect::FindObjectAt(int32_t X, int32_t Y, bool SelectableOnly, double& Distance)
{
    // The visible part of the picture, in bitmap pixels (0 as right or
    // bottom: no limit).
    const double ZX = ZoomPercentX(), ZY = ZoomPercentY();
    // Screen offsets are divided by the zoom: an origin of 300 at 200 percent is bitmap pixel 150.
    const int64_t VL = Trunc(ViewOriginX() * 100.0 / ZX), VT = Trunc(ViewOriginY() * 100.0 / ZY);
    int64_t VR = Trunc((double(ViewOriginX()) + ShownWidth()) * 100.0 / ZX);
    int64_t VB = Trunc((double(ViewOriginY()) + ShownHeight()) * 100.0 / ZY);
    if (VR == 0)
        VR = INT64_MAX;
    if (VB == 0)
        VB = INT64_MAX;
    double Best = Farthest;
    int32_t Found = hobjAll;
    // Going backwards with a strict comparison below means that, at equal distance, the object
    // later in the draw order wins.
    for (auto It = FDrawOrder.rbegin(); It != FDrawOrder.rend(); ++It) {
        const TVectObject* Obj = GetObjRecord(*It);
        if (Obj == nullptr || !Obj->IsVisible() || (SelectableOnly && !Obj->IsSelectable()))
            continue;
        const int64_t L = std::min(Obj->X1, Obj->X2), R = std::max(Obj->X1, Obj->X2);
        const int64_t T = std::min(Obj->Y1, Obj->Y2), B = std::max(Obj->Y1, Obj->Y2);
        if (R < VL || L > VR || B < VT || T > VB)
            continue;
        // Equal is enough to skip, because only a smaller distance replaces the best.
        if (DistanceFloor(*Obj, X, Y) >= Best)
            continue;
        const double D = ObjectDistance(*Obj, X, Y);
        if (D < Best) {
            Best = D;
            Found = *It;
        }
    }
    // The limit is in screen pixels, scaled by the horizontal zoom: 10 at 200 percent allows 5
    // bitmap pixels. A negative limit switches the test off.
    if (MaxHitDistance >= 0 && Best > MaxHitDistance * 100.0 / ZX)
        Found = hobjAll;
    // Distance is filled in even when the limit has rejected the object, so callers must check the
    // returned handle as well.
    Distance = Best;
    return Found;
}

// Passes false for SelectableOnly, so objects that cannot be selected are found too.
int32_t TVevuzIzVect::FindObjectAtScreen(int32_t X, int32_t Y, double& Distance)
{
    return FindObjectAt(ScreenToBitmapX(X), ScreenToBitmapY(Y), false, Distance);
}
