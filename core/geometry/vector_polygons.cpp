// Even-odd polygon membership of the vector geometry.

#include <algorithm>

#include "core/geometry/vector_geometry.h"

// Counts the polygon edges crossed by a ray from the point towards larger X; an odd count means
// inside. One function tests integer vertices exactly, the other scales and shifts them in doubles
// first. Both start J at the last vertex, so the outline closes itself.
bool PointInPolygon(int32_t X, int32_t Y, std::span<const TPoint> Points, int32_t N)
{
    if (N < 0 || Points.empty())
        return false;
    // N is the last index, not a count: N = 3 with five points tests four.
    const size_t Count = std::min(static_cast<size_t>(N), Points.size() - 1) + 1;
    bool Inside = false;
    size_t J = Count - 1;
    for (size_t I = 0; I < Count; J = I++) {
        const int64_t XI = Points[I].X, YI = Points[I].Y;
        const int64_t XJ = Points[J].X, YJ = Points[J].Y;
        // Half-open in Y, so an outline passing through a shared vertex crosses once, not twice.
        if (!((YI <= Y && Y < YJ) || (YJ <= Y && Y < YI)))
            continue;
        // X < XI + (XJ - XI)(Y - YI) / (YJ - YI), compared exactly: both
        // sides multiplied by YJ - YI, whose sign decides the direction.
        const __int128 Lhs = __int128(X - XI) * (YJ - YI);
        const __int128 Rhs = __int128(XJ - XI) * (Y - YI);
        if (YJ > YI ? Lhs < Rhs : Lhs > Rhs)
            Inside = !Inside;
    }
    return Inside;
}

// Count is a number of points here, unlike N above.
bool PointInScaledPolygon(int32_t X, int32_t Y, std::span<const TPoint> Points, int32_t Count, double SX, double SY,
                          int32_t OX, int32_t OY, int32_t BX, int32_t BY)
{
    if (Count <= 0 || Points.empty())
        return false;
    const size_t N = std::min(static_cast<size_t>(Count), Points.size());
    // BX lands on OX: with SX 2, BX 10 and OX 100, 15 maps to 110.
    auto MapX = [&](const TPoint& P) { return OX + SX * (static_cast<double>(P.X) - BX); };
    auto MapY = [&](const TPoint& P) { return OY + SY * (static_cast<double>(P.Y) - BY); };
    bool Inside = false;
    size_t J = N - 1;
    for (size_t I = 0; I < N; J = I++) {
        const double XI = MapX(Points[I]), YI = MapY(Points[I]);
        const double XJ = MapX(Points[J]), YJ = MapY(Points[J]);
        // Also skips horizontal edges, keeping the divisor below nonzero.
        if (!((YI <= Y && Y < YJ) || (YJ <= Y && Y < YI)))
            continue;
        if (X < (XJ - XI) * (Y - YI) / (YJ - YI) + XI)
            Inside = !Inside;
    }
    return Inside;
}
