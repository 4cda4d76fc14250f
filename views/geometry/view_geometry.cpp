/*
 * Works out in whole pixels whether points and rectangles meet, how far a point lies from a line,
 * segment or polyline, and where a dragged point lands when its angle is snapped. Differences are
 * widened to 64 bits and their products to 128, so a double comes in only at the final root or
 * division. A polyline query maps its points one after another and keeps the smallest answer over
 * the segments. Each segment goes through the segment test, which falls back on the line or point
 * distance, or, for very wide pens, through a floating-point test against a square. Nothing is
 * stored between calls.
 */
#include "views/geometry/view_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/geometry/plane_distance.h"
#include "platform/system/rounding.h"

namespace {

// Coordinates differ by up to 2^32: their products need more than 64 bits.
using Wide = __int128;

bool Within(int64_t V, int64_t Lo, int64_t Hi)
{
    return Lo <= V && V <= Hi;
}

double Hypot(int64_t DX, int64_t DY)
{
    return std::sqrt(static_cast<double>(Wide(DX) * DX + Wide(DY) * DY));
}

int32_t Clamp32(int64_t V)
{
    // Values past either end stick at the limit, where a bare cast would wrap to the far side of
    // the plane.
    return static_cast<int32_t>(
        std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Widths up to this walk every pixel shift of the pen; wider pens (which no
// drawing needs, but a file may give) are measured against the pen's whole
// square, which differs by less than a pixel.
constexpr int64_t kMaxWalkedHalfWidth = 32;

// Distance between the segment T and the square [-H, H]^2 (0 when they meet).
double SegmentToSquare(double AX, double AY, double BX, double BY, double H)
{
    // The square is centred on the origin, so the caller passes the segment's ends relative to the
    // point being tested.
    auto InSquare = [H](double X, double Y) { return std::fabs(X) <= H && std::fabs(Y) <= H; };
    if (InSquare(AX, AY) || InSquare(BX, BY))
        return 0;
    const double Corners[5][2] = {{-H, -H}, {H, -H}, {H, H}, {-H, H}, {-H, -H}};
    // Does the segment cross a side?
    auto Cross = [](double PX, double PY, double QX, double QY, double RX, double RY) {
        // The sign tells on which side of the line PQ the point R lies; zero means on the line.
        return (QX - PX) * (RY - PY) - (QY - PY) * (RX - PX);
    };
    double Best = std::numeric_limits<double>::infinity();
    for (int I = 0; I < 4; ++I) {
        const double CX = Corners[I][0], CY = Corners[I][1], DX = Corners[I + 1][0], DY = Corners[I + 1][1];
        const double D1 = Cross(AX, AY, BX, BY, CX, CY), D2 = Cross(AX, AY, BX, BY, DX, DY);
        const double D3 = Cross(CX, CY, DX, DY, AX, AY), D4 = Cross(CX, CY, DX, DY, BX, BY);
        if (((D1 <= 0 && D2 >= 0) || (D1 >= 0 && D2 <= 0)) && ((D3 <= 0 && D4 >= 0) || (D3 >= 0 && D4 <= 0)))
            return 0;
        using quire_geometry::SegmentDistanceExact;
        // Without a crossing the nearest pair includes an end of the segment or a corner. Each
        // side tests only its first corner, since its second is the next side's first.
        Best = std::min({Best, SegmentDistanceExact(CX, CY, AX, AY, BX, BY), SegmentDistanceExact(AX, AY, CX, CY, DX, DY),
                         SegmentDistanceExact(BX, BY, CX, CY, DX, DY)});
    }
    return Best;
}

}  // namespace

bool PointInRect(int32_t X, int32_t Y, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
{
    return Left <= X && X <= Right && Top <= Y && Y <= Bottom;
}

bool PointInRectAnyOrder(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    return PointInRect(X, Y, std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2));
}

bool RectsIntersect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Left, int32_t Top, int32_t Right,
                    int32_t Bottom)
{
    // Two rectangles are apart exactly when one lies wholly beyond one of the other's four edges,
    // so that is tested and negated.
    return !(std::max(X1, X2) < Left || std::min(X1, X2) > Right || std::max(Y1, Y2) < Top ||
             std::min(Y1, Y2) > Bottom);
}

int32_t RectRelation(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t X1, int32_t Y1, int32_t X2,
                     int32_t Y2)
{
    const bool X1In = Within(X1, Left, Right), X2In = Within(X2, Left, Right);
    const bool Y1In = Within(Y1, Top, Bottom), Y2In = Within(Y2, Top, Bottom);
    const bool OneX = X1In != X2In, AnyX = X1In || X2In;
    const bool OneY = Y1In != Y2In, AnyY = Y1In || Y2In;
    // With A = (0, 0, 10, 10), B = (5, 5, 20, 8) has one x inside and both y inside, giving 1. B =
    // (5, -5, 8, 20) has both x inside but neither y, so it falls through to 0.
    if ((OneX && AnyY) || (AnyX && OneY))
        return 1;
    if (X1In && X2In && Y1In && Y2In)
        return 2;
    return 0;
}

double PointDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    return Hypot(int64_t(X2) - X1, int64_t(Y2) - Y1);
}

double PointToLineDistance(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const int64_t A = int64_t(Y1) - Y2;
    const int64_t B = int64_t(X2) - X1;
    // Equal points give no direction, and the division by the line's length below would be by
    // zero.
    if (A == 0 && B == 0)
        return PointDistance(X, Y, X1, Y1);
    // Fits 64 bits: each product is at most 2^62 in size, and the two cannot both reach that with
    // opposite signs.
    const int64_t K = int64_t(X1) * Y2 - int64_t(X2) * Y1;
    const Wide N = Wide(X) * A + Wide(Y) * B + K;  // exact, whatever the size
    return std::fabs(static_cast<double>(N)) / Hypot(A, B);
}

double SegmentDistance(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    if (X1 == X2 && Y1 == Y2)
        return PointDistance(X, Y, X1, Y1);
    const int64_t EX = int64_t(X2) - X1, EY = int64_t(Y2) - Y1;
    // Num / Den is the position of the point's foot along the segment, 0 at the first end and 1 at
    // the second; comparing the two avoids dividing. For (0, 0)-(10, 0), the point (15, 3) gives
    // 150 > 100 and is measured to the second end, while (4, 3) gives 40 and takes the line
    // distance, 3.
    const Wide Num = Wide(int64_t(X) - X1) * EX + Wide(int64_t(Y) - Y1) * EY;
    const Wide Den = Wide(EX) * EX + Wide(EY) * EY;
    double D;
    if (Num > Den)
        D = std::llabs(int64_t(X) - X2) <= 45000 && std::llabs(int64_t(Y) - Y2) <= 45000 ? PointDistance(X, Y, X2, Y2)
                                                                                          : kOutOfReach;
    else if (Num >= 0)
        D = PointToLineDistance(X, Y, X1, Y1, X2, Y2);
    else
        D = std::llabs(int64_t(X) - X1) <= 45000 && std::llabs(int64_t(Y) - Y1) <= 45000 ? PointDistance(X, Y, X1, Y1)
                                                                                          : kOutOfReach;
    return std::isfinite(D) ? D : kOutOfReach;
}

double PolylineDistance(int32_t X, int32_t Y, std::span<const TPoint> Points, int32_t Count, int32_t OriginX,
                        int32_t OriginY, int32_t OffsetX, int32_t OffsetY, double ScaleX, double ScaleY,
                        int32_t Width, bool Closed)
{
    // Starting here also caps the result, because later distances only replace it when smaller.
    double Best = kOutOfReach;
    const size_t N = Count <= 0 ? 0 : std::min(static_cast<size_t>(Count), Points.size());
    if (N == 0)
        return Best;
    auto Map = [&](const TPoint& P) {
        // Subtracting in double keeps far-apart coordinates from overflowing 32 bits. With origin
        // 100, scale 2 and offset 5, an x of 110 becomes 25.
        return TPoint{Round((static_cast<double>(P.X) - OriginX) * ScaleX + OffsetX),
                      Round((static_cast<double>(P.Y) - OriginY) * ScaleY + OffsetY)};
    };
    const int64_t H = Width > 1 ? Width / 2 : 0;
    auto Segment = [&](const TPoint& A, const TPoint& B) {
        // Walking costs (2H + 1)^2 distance calls per segment, already 4225 at H = 32, so the
        // limit bounds the work. Width 65 is still walked; width 66 gives H = 33 and comes here.
        if (H > kMaxWalkedHalfWidth) {
            // The point against the segment moved anywhere in the pen's square.
            return SegmentToSquare(double(X) - A.X, double(Y) - A.Y, double(X) - B.X, double(Y) - B.Y,
                                   static_cast<double>(H));
        }
        double D = SegmentDistance(X, Y, A.X, A.Y, B.X, B.Y);
        // A wide pen covers the segment shifted by up to half its width
        // along each axis, on every side of the line.
        for (int64_t DX = -H; DX <= H; ++DX)
            for (int64_t DY = -H; DY <= H; ++DY)
                D = std::min(D, SegmentDistance(X, Y, Clamp32(A.X + DX), Clamp32(A.Y + DY), Clamp32(B.X + DX),
                                                Clamp32(B.Y + DY)));
        return D;
    };
    TPoint Prev = Map(Points[0]);
    const TPoint First = Prev;
    for (size_t I = 1; I < N; ++I) {
        const TPoint Next = Map(Points[I]);
        Best = std::min(Best, Segment(Prev, Next));
        Prev = Next;
    }
    // Prev is now the last mapped point. With a single point both ends are equal, so the distance
    // to that point is what counts.
    if (Closed)
        Best = std::min(Best, Segment(Prev, First));
    return Best;
}

void SnapToAngle(int32_t AnchorX, int32_t AnchorY, int32_t& X, int32_t& Y)
{
    // Measured from the point to the anchor: positive DX means the point is left of it, positive
    // DY above it.
    const int64_t DX = int64_t(AnchorX) - X, DY = int64_t(AnchorY) - Y;
    const int64_t AX = std::llabs(DX), AY = std::llabs(DY);
    const int64_t K = std::llabs(AX - AY);
    // From anchor (100, 100), the point (110, 150) has offsets 10 and 50; 50 > 40, so it drops
    // onto the vertical at (100, 150).
    if (AY > AX + 30) {
        X = AnchorX;
        return;
    }
    if (AY < AX - 30) {
        Y = AnchorY;
        return;
    }
    // K is the gap between the two offsets, so moving one coordinate by K makes them equal. From
    // anchor (100, 100), (120, 130) becomes (130, 130), while (80, 70) becomes (80, 80).
    const bool Taller = AY > AX;
    int64_t NX = X, NY = Y;
    if (DX < 0 && DY < 0) {  // right and below: the smaller offset grows
        (Taller ? NX : NY) += K;
    } else if (DX > 0 && DY > 0) {  // left and above: the larger one shrinks
        (Taller ? NY : NX) += K;
    } else if (DX > 0 && DY <= 0) {  // left, below or level
        if (Taller)
            NX -= K;
        else
            NY += K;
    } else if (DY > 0 && DX <= 0) {  // above, right or same column
        if (Taller)
            NX += K;
        else
            NY -= K;
    }
    // Growing an offset can push the point past the 32-bit range, hence the 64-bit copies and the
    // clamp.
    X = Clamp32(NX);
    Y = Clamp32(NY);
}
