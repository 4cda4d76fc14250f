#pragma once

// The Euclidean distance from a point to a segment, and the smallest value
// of a convex function over a range of integers: what the hit distances of
// the vector objects and of the views are built from.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quire_geometry {

// Distance from (PX, PY) to the nearest point of the segment (AX, AY)-(BX, BY).
inline double SegmentDistanceExact(double PX, double PY, double AX, double AY, double BX, double BY)
{
    const double EX = BX - AX;
    const double EY = BY - AY;
    const double Len2 = EX * EX + EY * EY;
    if (Len2 == 0)
        return std::hypot(PX - AX, PY - AY);
    const double T = std::clamp(((PX - AX) * EX + (PY - AY) * EY) / Len2, 0.0, 1.0);
    return std::hypot(PX - (AX + T * EX), PY - (AY + T * EY));
}

// The smallest F(k) for integers k in [Lo, Hi] (Lo <= Hi), F convex:
// ternary search, so the work grows with the logarithm of the range only.
// Where F(M1) equals F(M2) a minimiser lies between them, which convexity
// guarantees.
template <class Fn>
double MinOfConvex(int64_t Lo, int64_t Hi, Fn F)
{
    while (Hi - Lo > 2) {
        const int64_t M1 = Lo + (Hi - Lo) / 3;
        const int64_t M2 = Hi - (Hi - Lo) / 3;
        const double F1 = F(M1);
        const double F2 = F(M2);
        if (F1 < F2)
            Hi = M2 - 1;
        else if (F1 > F2)
            Lo = M1 + 1;
        else {
            Lo = M1;
            Hi = M2;
        }
    }
    double Best = F(Lo);
    for (int64_t K = Lo + 1; K <= Hi; ++K)
        Best = std::min(Best, F(K));
    return Best;
}

}  // namespace quire_geometry
