// Rounded corners cut into the alpha channel along cubic Bezier curves, and
// the Bezier sampler.
//
// Every point of a top curve clears the rectangle between it and the top
// edge on its side (and its mirror on the other side); every point of a
// bottom curve the rectangle between it and the bottom-right corner (and
// its mirror). The union of those rectangles is, on each row, one run from
// the edge: the runs are found from the points first, so each row is
// touched once whatever the radius.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/system/rounding.h"
#include "processing/filters/filters.h"
#include "processing/filters/row_access.h"

void ComputeBezierPoints(TPoint P0, TPoint P1, TPoint P2, TPoint P3, std::span<TPoint> Points, int32_t Count)
{
    if (Count <= 0)
        return;
    const size_t N = std::min(Points.size(), size_t(Count));
    for (size_t i = 0; i < N; ++i) {
        // t from the index rather than summed step by step, so the last
        // point is P3 exactly.
        const double t = double(i + 1) / Count;
        const double u = 1 - t;
        const double B0 = u * u * u, B1 = 3 * t * u * u, B2 = 3 * t * t * u, B3 = t * t * t;
        Points[i].X = Round(B0 * P0.X + B1 * P1.X + B2 * P2.X + B3 * P3.X);
        Points[i].Y = Round(B0 * P0.Y + B1 * P1.Y + B2 * P2.Y + B3 * P3.Y);
    }
}

void RoundAlphaCorners(TIEBitmap* Bitmap, int32_t RadiusX, int32_t RadiusY)
{
    if (Bitmap == nullptr || Bitmap->IsEmpty() || RadiusX <= 0 || RadiusY <= 0)
        return;
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    // A corner cannot be rounded beyond the side it lies on.
    RadiusX = std::min(RadiusX, W);
    RadiusY = std::min(RadiusY, H);
    // One point per pixel of the two radii; a curve across millions of
    // pixels gains nothing from more than a few million points.
    constexpr int64_t MaxPoints = int64_t(1) << 22;
    const int32_t Count = int32_t(std::min(int64_t(RadiusX) + RadiusY, MaxPoints));
    std::vector<TPoint> Curve(static_cast<size_t>(Count));

    // Top corners: on row y, columns 0..TopEnd[y] (and their mirrors) of
    // every point at or below the row.
    std::vector<int32_t> TopEnd(size_t(H), -1);
    ComputeBezierPoints({0, RadiusY}, {0, 0}, {RadiusX, 0}, {RadiusX, 0}, Curve, Count);
    for (const TPoint& P : Curve) {
        const int32_t X = std::clamp(P.X, 0, W - 1), Y = std::clamp(P.Y, 0, H - 1);
        TopEnd[size_t(Y)] = std::max(TopEnd[size_t(Y)], X);
    }
    for (int32_t y = H - 2; y >= 0; --y)
        TopEnd[size_t(y)] = std::max(TopEnd[size_t(y)], TopEnd[size_t(y) + 1]);

    // Bottom corners: on row y, columns BottomStart[y]..W-1 (and their
    // mirrors) of every point at or above the row.
    std::vector<int32_t> BottomStart(size_t(H), W);
    ComputeBezierPoints({W, H - RadiusY}, {W, H}, {W - RadiusX, H}, {W - RadiusX, H}, Curve, Count);
    for (const TPoint& P : Curve) {
        const int32_t X = std::max(P.X, 0), Y = std::max(P.Y, 0);
        if (Y < H && X < W)
            BottomStart[size_t(Y)] = std::min(BottomStart[size_t(Y)], X);
    }
    for (int32_t y = 1; y < H; ++y)
        BottomStart[size_t(y)] = std::min(BottomStart[size_t(y)], BottomStart[size_t(y) - 1]);

    TIEBitmap* Alpha = Bitmap->GetAlphaChannel();
    for (int32_t y = 0; y < H; ++y) {
        // Columns 0..Left-1 and W-Right..W-1 become transparent.
        const int32_t Left = std::max(TopEnd[size_t(y)] + 1, W - BottomStart[size_t(y)]);
        if (Left <= 0)
            continue;
        const size_t Run = size_t(std::min(Left, W));
        TRowView Row(Alpha, y, ieaRead | ieaWrite);
        std::memset(Row.Data(), 0, Run);
        std::memset(Row.Data() + (size_t(W) - Run), 0, Run);
        Row.Release();
    }
    Alpha->SyncFull();
}
