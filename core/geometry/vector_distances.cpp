// Hit distances of the vector objects' rectangles and ellipses.
//
// A pen width comes from the object, and so from a file: the work here must
// not grow with it (nor with a radius). The rectangle's distance is convex
// in the pen offset and is minimised by ternary search; the ellipse walks
// its drawn polygon while that stays small and measures the true ellipses
// beyond, which the polygon approximates to within a pixel or so.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/geometry/plane_distance.h"
#include "core/geometry/vector_geometry.h"

using quire_geometry::MinOfConvex;
using quire_geometry::SegmentDistanceExact;

namespace {

constexpr double kFar = 2147483647.0;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Segment distances the ellipse polygon may cost before the measure
// switches to the true ellipses.
constexpr double kEllipsePolygonBudget = 1 << 20;

// Distance from (X, Y) to the ellipse X^2/A^2 + Y^2/B^2 = 1 (A, B >= 0).
// By symmetry the nearest point lies in the point's quadrant, where the
// squared distance along the parameter angle has a single minimum.
double DistanceToEllipse(double X, double Y, double A, double B)
{
    X = std::fabs(X);
    Y = std::fabs(Y);
    if (A == 0)
        return SegmentDistanceExact(X, Y, 0, -B, 0, B);
    if (B == 0)
        return SegmentDistanceExact(X, Y, -A, 0, A, 0);
    auto F = [&](double T) { return std::hypot(A * std::cos(T) - X, B * std::sin(T) - Y); };
    double Lo = 0, Hi = std::numbers::pi / 2;
    for (int I = 0; I < 200 && Hi - Lo > 1e-15; ++I) {
        const double M1 = Lo + (Hi - Lo) / 3;
        const double M2 = Hi - (Hi - Lo) / 3;
        if (F(M1) < F(M2))
            Hi = M2;
        else
            Lo = M1;
    }
    return std::min({F(Lo), F(Hi), F((Lo + Hi) / 2)});
}

bool InsideEllipse(double X, double Y, double A, double B)
{
    if (A == 0 || B == 0)
        return (A == 0 && X == 0 && std::fabs(Y) <= B) || (B == 0 && Y == 0 && std::fabs(X) <= A);
    return (X / A) * (X / A) + (Y / B) * (Y / B) <= 1;
}

// Number of outline points of the ellipse with radii RX, RY.
int64_t PolygonPoints(int64_t RX, int64_t RY, bool Filled)
{
    int64_t N = static_cast<int64_t>(std::trunc(static_cast<double>(std::min(RX, RY)) * kTwoPi));
    if (!Filled)
        N /= 8;
    return std::max<int64_t>(N, 2);
}

// The ellipse as drawn: N points cut toward zero, spokes from the centre
// (their distances cut to whole pixels) when filled, the closed outline
// otherwise.
double PolygonDistance(double PX, double PY, double CX, double CY, int64_t RX, int64_t RY, bool Filled)
{
    const int64_t N = PolygonPoints(RX, RY, Filled);
    const double X0 = CX + static_cast<double>(RX), Y0 = CY;
    double PrevX = X0, PrevY = Y0;
    double Best = kFar;
    for (int64_t W = 1; W < N; ++W) {
        const double A = kTwoPi * static_cast<double>(W) / static_cast<double>(N);
        const double QX = CX + std::trunc(std::cos(A) * static_cast<double>(RX));
        const double QY = CY + std::trunc(std::sin(A) * static_cast<double>(RY));
        if (Filled)
            Best = std::min(Best, std::trunc(SegmentDistanceExact(PX, PY, CX, CY, QX, QY)));
        else
            Best = std::min(Best, SegmentDistanceExact(PX, PY, PrevX, PrevY, QX, QY));
        PrevX = QX;
        PrevY = QY;
    }
    if (!Filled)
        Best = std::min(Best, SegmentDistanceExact(PX, PY, PrevX, PrevY, X0, Y0));
    return Best;
}

// The same measure for radii too large to walk: the true ellipses of the
// offsets that can be nearest (the innermost, the outermost, and the two
// between which the point lies).
double TrueEllipseDistance(double X, double Y, int64_t A0, int64_t B0, int64_t H, bool Filled)
{
    auto Radius = [](int64_t R) { return std::fabs(static_cast<double>(R)); };
    std::array<int64_t, 4> Offsets = {-H, H, -H, H};
    // Between the offset where both radii turn positive and H, the point's
    // ellipse measure falls as the offset grows: find where it reaches 1.
    const int64_t KMin = std::max(-H, -std::min(A0, B0) + 1);
    auto Measure = [&](double K) {
        const double A = static_cast<double>(A0) + K, B = static_cast<double>(B0) + K;
        return (X / A) * (X / A) + (Y / B) * (Y / B);
    };
    if (KMin <= H && Measure(static_cast<double>(KMin)) >= 1 && Measure(static_cast<double>(H)) <= 1) {
        double Lo = static_cast<double>(KMin), Hi = static_cast<double>(H);
        for (int I = 0; I < 200 && Hi - Lo > 0.25; ++I) {
            const double M = (Lo + Hi) / 2;
            (Measure(M) > 1 ? Lo : Hi) = M;
        }
        Offsets[2] = std::clamp(static_cast<int64_t>(std::floor(Lo)), -H, H);
        Offsets[3] = std::clamp(static_cast<int64_t>(std::ceil(Hi)), -H, H);
    }
    double Best = kFar;
    for (const int64_t K : Offsets) {
        const double A = Radius(A0 + K), B = Radius(B0 + K);
        if (Filled && InsideEllipse(X, Y, A, B))
            return 0;
        const double D = DistanceToEllipse(X, Y, A, B);
        Best = std::min(Best, Filled ? std::trunc(D) : D);
    }
    return Best;
}

}  // namespace

double BoxDistance(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Filled,
                   int32_t PenWidth)
{
    const int64_t H = PenWidth / 2;
    if (H < 0)
        return kFar;
    if (Filled) {
        // The offsets that bring the point inside the shifted rectangle.
        const int64_t Lo = std::max({-H, int64_t(X) - std::max(X1, X2), int64_t(Y) - std::max(Y1, Y2)});
        const int64_t Hi = std::min({H, int64_t(X) - std::min(X1, X2), int64_t(Y) - std::min(Y1, Y2)});
        if (Lo <= Hi)
            return 0;
    }
    const std::array<std::array<double, 4>, 4> Edges = {{
        {double(X1), double(Y1), double(X2), double(Y1)},
        {double(X2), double(Y1), double(X2), double(Y2)},
        {double(X2), double(Y2), double(X1), double(Y2)},
        {double(X1), double(Y2), double(X1), double(Y1)},
    }};
    double Best = kFar;
    for (const auto& E : Edges) {
        // The distance to a segment moved along a line is convex in the move.
        Best = std::min(Best, MinOfConvex(-H, H, [&](int64_t K) {
                            const double D = static_cast<double>(K);
                            return SegmentDistanceExact(X, Y, E[0] + D, E[1] + D, E[2] + D, E[3] + D);
                        }));
    }
    return Best;
}

double EllipseDistance(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Filled,
                       int32_t PenWidth)
{
    const int64_t H = PenWidth / 2;
    if (H < 0)
        return kFar;
    const int64_t A0 = (int64_t(X2) - X1) / 2;
    const int64_t B0 = (int64_t(Y2) - Y1) / 2;
    const double CX = static_cast<double>(X1 + A0);
    const double CY = static_cast<double>(Y1 + B0);
    // The outermost offset has the most points.
    const double Work = static_cast<double>(2 * H + 1) * static_cast<double>(PolygonPoints(A0 + H, B0 + H, Filled));
    if (Work > kEllipsePolygonBudget)
        return TrueEllipseDistance(X - CX, Y - CY, A0, B0, H, Filled);
    double Best = kFar;
    for (int64_t K = -H; K <= H; ++K)
        Best = std::min(Best, PolygonDistance(X, Y, CX, CY, A0 + K, B0 + K, Filled));
    return Best;
}
