// Region-clipped effects made of shapes: shape wipes out of and into the
// centre, grids of expanding shapes, in-and-out rings and the random
// shapes and boxes.

#include <algorithm>
#include <vector>

#include "platform/system/rounding.h"
#include "processing/transitions/transition_clipped_families.h"
#include "processing/transitions/transition_shapes.h"

namespace {

// Shape (a table code, or ShapeCircle for an ellipse) filling Box.
TTransitionRegion ShapeIn(int32_t Shape, const TRect& Box, const TRect& Frame)
{
    if (Shape == ShapeCircle)
        return TTransitionRegion::FromEllipse(Box, Frame);
    return ShapeRegionInRect(Shape, Box, Frame);
}

}  // namespace

void ShapeWipe(const TTransitionCall& C, int32_t Shape, bool Outwards, int32_t FactorTenths)
{
    const TClipMeasures M = Measure(C);
    const int32_t W = M.W, H = M.H, w = M.w, h = M.h, hx = M.hx, hy = M.hy;
    const double F = FactorTenths / 10.0;
    TTransitionRegion Region;
    if (Outwards) {
        if (FactorTenths == 10) {
            const TRect Box{hx - w, hy - h, hx + w, hy + h};
            Region = Shape == ShapeCircle ? RoundRectRegion(Box, w * 9 / 5, h * 9 / 5, M.Frame)
                                          : ShapeIn(Shape, Box, M.Frame);
        } else {
            const int32_t GX = Round(F * w), GY = Round(F * h);
            Region = ShapeIn(Shape, TRect{hx - GX, hy - GY, hx + GX, hy + GY}, M.Frame);
        }
    } else {
        // The frame without a shape that shrinks towards the centre.
        TRect Box;
        if (FactorTenths == 10) {
            Box = TRect{w - hx, h - hy, 3 * hx - w, 3 * hy - h};
        } else {
            const int32_t GX = Round(F * (W - w)) / 2, GY = Round(F * (H - h)) / 2;
            Box = TRect{w - hx - GX, h - hy - GY, 3 * hx + GX - w, 3 * hy + GY - h};
        }
        Region = Shape == ShapeCircle && FactorTenths == 10
                     ? RoundRectRegion(Box, (W - w) * 9 / 5, (H - h) * 9 / 5, M.Frame)
                     : ShapeIn(Shape, Box, M.Frame);
    }
    TRevealMask Mask(W, H);
    if (Outwards) {
        Mask.Add(Region);
    } else {
        Mask.AddRect(M.Frame);
        Mask.Toggle(Region);
    }
    if (Shape == tsCross) {
        // The cross shows the new picture only through itself: the rest of
        // the frame goes back to the old one.
        TRevealMask All(W, H);
        All.AddRect(M.Frame);
        All.Reveal(C.Frame, C.From);
    }
    RevealTo(C, Mask);
}

void ExpandingShapes(const TTransitionCall& C, int32_t Shape, int32_t FactorTenths)
{
    const TClipMeasures M = Measure(C);
    const int32_t Cell = std::min(M.W, M.H) / 10 + 1;
    const int32_t R = MulDiv(Round(Cell * (FactorTenths / 10.0)), M.P, 200);
    // Every cell holds the same shape: it is made once and stamped.
    const TTransitionRegion Stamp = ShapeIn(Shape, TRect{-R, -R, R, R}, RegionLimitAll);
    TRevealMask Mask(M.W, M.H);
    for (int64_t X = Cell; X - Cell < M.W; X += 2 * int64_t(Cell))
        for (int64_t Y = Cell; Y - Cell < M.H; Y += 2 * int64_t(Cell))
            Mask.AddAt(Stamp, int32_t(X), int32_t(Y));
    RevealTo(C, Mask);
}

void InAndOut(const TTransitionCall& C, int32_t Shape, int32_t FactorTenths)
{
    const TClipMeasures M = Measure(C);
    const int32_t hx = M.hx, hy = M.hy, a = M.w / 2, b = M.h / 2;
    TRevealMask Mask(M.W, M.H);
    if (Shape == ShapeDiamond) {
        Mask.Add(Poly(M.Frame, {-a, hy, hx, -b, 2 * hx + a, hy, hx, 2 * hy + b}));
        Mask.Toggle(Poly(M.Frame, {a, hy, hx, b, 2 * hx - a, hy, hx, 2 * hy - b}));
    } else {
        const double F = FactorTenths / 10.0;
        const int32_t GA = Round(F * a), GB = Round(F * b);
        Mask.Add(ShapeIn(Shape, TRect{-GA, -GB, 2 * hx + GA, 2 * hy + GB}, M.Frame));
        Mask.Toggle(ShapeIn(Shape, TRect{a, b, 2 * hx - a, 2 * hy - b}, M.Frame));
    }
    RevealTo(C, Mask);
}

void RandomBigBoxes(const TTransitionCall& C)
{
    const TClipMeasures M = Measure(C);
    const int32_t Cell = std::min(M.W, M.H) / 20 + 1;
    // The same draws on every frame of the transition: a cell once shown
    // stays shown while the percent grows.
    TTransitionRandom Rng(C.PatternSeed);
    TRevealMask Mask(M.W, M.H);
    for (int64_t X = Cell; X - Cell < M.W; X += 2 * int64_t(Cell))
        for (int64_t Y = Cell; Y - Cell < M.H; Y += 2 * int64_t(Cell))
            if (Rng.Random(100) < M.P)
                Mask.AddRect(TRect{int32_t(X) - Cell, int32_t(Y) - Cell, int32_t(X) + Cell, int32_t(Y) + Cell});
    RevealTo(C, Mask);
}

void RandomShapes(const TTransitionCall& C, int32_t Shape, int32_t Divisor, int32_t FactorTenths)
{
    const TClipMeasures M = Measure(C);
    const int32_t A = std::min(M.W, M.H) / Divisor + 1;
    // At least one pixel apart: a small frame would otherwise never leave
    // the first cell.
    const int32_t D = std::max(Trunc(A * (FactorTenths / 10.0)), 1);
    // The explosions turn round between odd and even percents.
    const int32_t Code = Shape == tsExplosion && M.P % 2 == 1 ? tsExplosion + 1 : Shape;
    const TTransitionRegion Stamp = ShapeIn(Code, TRect{-A, -A, A, A}, RegionLimitAll);
    TTransitionRandom Rng(C.PatternSeed);
    TRevealMask Mask(M.W, M.H);
    for (int64_t X = D; X - D < M.W; X += 2 * int64_t(D))
        for (int64_t Y = D; Y - D < M.H; Y += 2 * int64_t(D))
            if (Rng.Random(100) < M.P)
                Mask.AddAt(Stamp, int32_t(X), int32_t(Y));
    RevealTo(C, Mask);
}
