/*
 * Turns a shape code and a box into a coverage region. ShapeRegion picks the recipe and first fits
 * the box to it, as a centred square, a narrower box or the box itself. Stars, arrows, bolts and
 * explosions are unit-square point tables that Outline scales, mirrors and fills as polygons,
 * while the cross and the heart are put together from simpler regions joined by OR. Every path
 * cuts its result to the caller's Limit, and nothing is kept between calls.
 */
#include "processing/transitions/transition_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "platform/system/rounding.h"

namespace {

// Outlines in the unit square, x to the right and y downwards, kept in
// extended precision so that points landing near half a pixel round the
// same way on every box size.
struct TUnitPoint {
    long double X, Y;
};

constexpr TUnitPoint Star5[] = {{0.5L, 0}, {0.62L, 0.36L}, {1, 0.36L}, {0.7L, 0.59L}, {0.81L, 0.95L}, {0.5L, 0.73L},
                                {0.19L, 0.95L}, {0.31L, 0.59L}, {0, 0.36L}, {0.39L, 0.36L}, {0.5L, 0}};

constexpr TUnitPoint Star6[] = {{0.5L, 0},      {0.625L, 0.25L}, {0.9L, 0.25L}, {0.75L, 0.5L},  {0.9L, 0.75L},
                                {0.625L, 0.75L}, {0.5L, 1},       {0.375L, 0.75L}, {0.1L, 0.75L}, {0.25L, 0.5L},
                                {0.1L, 0.25L},  {0.375L, 0.25L}, {0.5L, 0}};

// The head sits at the top left corner and the shaft runs down to the bottom right; the other
// three orientations come from mirroring this one table.
constexpr TUnitPoint Arrow[] = {{0, 0}, {0.4L, 0}, {0.3L, 0.1L}, {1, 0.8L}, {0.8L, 1}, {0.1L, 0.3L}, {0, 0.4L}, {0, 0}};

constexpr TUnitPoint FeatheredArrow[] = {
    {0.85L, 1},      {0.8L, 0.95L},   {0.8L, 0.85L},   {0.775L, 0.825L}, {0.775L, 0.925L}, {0.725L, 0.875L},
    {0.725L, 0.775L}, {0.7L, 0.75L},   {0.7L, 0.85L},   {0.65L, 0.8L},    {0.65L, 0.7L},    {0.15L, 0.2L},
    {0.15L, 0.3L},   {0, 0.15L},      {0, 0},          {0.15L, 0},       {0.3L, 0.15L},    {0.2L, 0.15L},
    {0.7L, 0.65L},   {0.8L, 0.65L},   {0.85L, 0.7L},   {0.75L, 0.7L},    {0.775L, 0.725L}, {0.875L, 0.725L},
    {0.925L, 0.775L}, {0.825L, 0.775L}, {0.85L, 0.8L},   {0.95L, 0.8L},    {1, 0.85L},       {0.85L, 0.85L},
    {0.85L, 1}};

constexpr TUnitPoint LightningBolt[] = {{1, 0.19L},    {0.61L, 0.01L}, {0.41L, 0.29L}, {0.49L, 0.31L},
                                        {0.23L, 0.55L}, {0.33L, 0.6L},  {0, 1},         {0.51L, 0.69L},
                                        {0.46L, 0.65L}, {0.78L, 0.45L}, {0.66L, 0.39L}, {1, 0.19L}};

constexpr TUnitPoint Explosion[] = {
    {0.33L, 0},     {0.5L, 0.26L},  {0.62L, 0.11L}, {0.67L, 0.28L}, {0.99L, 0.1L},  {0.78L, 0.35L}, {1, 0.39L},
    {0.84L, 0.54L}, {0.99L, 0.66L}, {0.75L, 0.64L}, {0.78L, 0.81L}, {0.65L, 0.71L}, {0.61L, 1},     {0.51L, 0.69L},
    {0.38L, 0.89L}, {0.35L, 0.66L}, {0.17L, 0.83L}, {0.22L, 0.59L}, {0, 0.61L},     {0.19L, 0.48L}, {0.04L, 0.37L},
    {0.22L, 0.34L}, {0.16L, 0.2L},  {0.35L, 0.25L}, {0.33L, 0.01L}};

// Clamps before the narrowing cast, so a huge coordinate ends at the 32-bit limit instead of
// wrapping to the other side.
int32_t RoundL(long double X)
{
    return static_cast<int32_t>(std::clamp<int64_t>(Round64(X), INT32_MIN, INT32_MAX));
}

struct TBox {
    int32_t Left, Top, Width, Height;
};

// A centred square of the box.
TBox Square(TBox B)
{
    // A 100 x 60 box at (0, 0) gives Side 60 and the square from (20, 0); an odd spare pixel goes
    // to the right or bottom.
    const int32_t Side = std::min(B.Width, B.Height);
    return {B.Left + (B.Width - Side) / 2, B.Top + (B.Height - Side) / 2, Side, Side};
}

// The box narrowed, centred, to at most MaxWidth.
TBox Narrowed(TBox B, int32_t MaxWidth)
{
    // Only ever narrows: a 200 x 80 box with MaxWidth 80 starts 60 pixels further right, while a
    // box already narrow enough comes back unchanged.
    if (MaxWidth < B.Width)
        return {B.Left + (B.Width - MaxWidth) / 2, B.Top, MaxWidth, B.Height};
    return B;
}

TTransitionRegion Outline(std::span<const TUnitPoint> Unit, TBox B, bool MirrorX, bool MirrorY, const TRect& Limit)
{
    std::vector<TPoint> Points;
    Points.reserve(Unit.size());
    for (const TUnitPoint& U : Unit) {
        // Mirroring flips the unit coordinate before scaling, so the outline stays in the same
        // box. Scaling by Width - 1 puts 0 on the first pixel and 1 on the last: with Width 101,
        // 0.62 lands 62 pixels from Left, or 38 when mirrored.
        const long double X = MirrorX ? 1 - U.X : U.X;
        const long double Y = MirrorY ? 1 - U.Y : U.Y;
        Points.push_back({B.Left + RoundL((B.Width - 1) * X), B.Top + RoundL((B.Height - 1) * Y)});
    }
    return TTransitionRegion::FromPolygon(Points, pfrWinding, Limit);
}

TTransitionRegion Cross(TBox B, const TRect& Limit)
{
    // T is the thickness of both bars. A 75 x 100 box gives min(15, 22) = 15, the upright bar
    // starting 30 pixels in and the crossbar 28 down (85 * 0.33, rounded). A box 2 pixels wide
    // rounds T to 0, which leaves the region empty.
    const int32_t T = std::min(Round(B.Width * 0.2), Round(B.Height * 0.22));
    const int32_t X = B.Left + (B.Width - T) / 2;
    const int32_t Y = B.Top + Round((B.Height - T) * 0.33);
    TTransitionRegion R = TTransitionRegion::Combine(
        TTransitionRegion::FromRect(Bounds(X, B.Top, T, B.Height)),
        TTransitionRegion::FromRect(Bounds(B.Left, Y, B.Width, T)), RGN_OR);
    // FromRect takes no limit, so the cut has to follow here.
    R.Clip(Limit);
    return R;
}

// Two circles at the top corners, a triangle from their outer flanks down
// to the bottom middle and a rectangle filling the gap between them.
TTransitionRegion Heart(TBox B, const TRect& Limit)
{
    // Only the width is read, so the box must be square, as ShapeRegion passes it. With S = 100
    // the circles are D = 52 across and overlap by 4 pixels in the middle.
    const int32_t S = B.Width;
    const int32_t D = S / 2 + 2;
    const int32_t R = D / 2;
    auto OnCircle = [&](double Direction, int32_t CX, int32_t CY) {
        // Directions are degrees clockwise from straight up; taking off 90 turns them into angles
        // from the x axis with y growing downwards. For S = 100 at (0, 0) the flanks come out at
        // (5, 40) and (95, 40), and the tip at (50, 100).
        const double A = (Direction - 90) * std::numbers::pi / 180;
        return TPoint{Round(std::cos(A) * (R - 1) + CX), Round(std::sin(A) * (R - 1) + CY)};
    };
    const TPoint LeftFlank = OnCircle(233.14, B.Left + S / 4, B.Top + S / 4);
    const TPoint RightFlank = OnCircle(126.86, B.Left + S - S / 4, B.Top + S / 4);
    const TPoint Tip{B.Left + S / 2, B.Top + S};

    TTransitionRegion Result = TTransitionRegion::FromEllipse(Bounds(B.Left, B.Top, D, D), Limit);
    Result = TTransitionRegion::Combine(
        Result, TTransitionRegion::FromEllipse(Rect(B.Left + S - D, B.Top, B.Left + S, B.Top + D), Limit), RGN_OR);
    Result = TTransitionRegion::Combine(
        Result, TTransitionRegion::FromPolygon({LeftFlank, RightFlank, Tip}, pfrWinding, Limit), RGN_OR);
    // For S = 100 this covers (26, 26) to (74, 52). Without it a notch would stay open at the
    // centre, where the circles end near y = 36 but the triangle starts only at y = 40.
    TTransitionRegion Middle = TTransitionRegion::FromRect(Rect(B.Left + R, B.Top + R, B.Left + S - R, B.Top + D));
    Middle.Clip(Limit);
    return TTransitionRegion::Combine(Result, Middle, RGN_OR);
}

}  // namespace

TTransitionRegion ShapeRegion(int32_t Code, int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                              const TRect& Limit)
{
    // Negative codes must go before the modulo, because % keeps the sign in C++.
    if (Code < 0 || Width <= 0 || Height <= 0)
        return {};
    // Code 130 becomes 2, the first arrow.
    Code %= 128;
    const TBox Box{Left, Top, Width, Height};
    switch (Code) {
    case tsStar5:
        return Outline(Star5, Square(Box), false, false, Limit);
    case tsStar6:
        return Outline(Star6, Square(Box), false, false, Limit);
    case 2: case 3: case 4: case 5: {
        // Turn 0 is the table as it stands, 1 mirrors left to right, 2 top to bottom and 3 both,
        // so code 5 points to the bottom right.
        const int32_t Turn = Code - tsArrow;
        return Outline(Arrow, Square(Box), Turn == 1 || Turn == 3, Turn >= 2, Limit);
    }
    case 6: case 7:
        return Outline(LightningBolt, Narrowed(Box, Height), Code == 7, false, Limit);
    case 8: case 9:
        return Outline(Explosion, Box, Code == 9, Code == 9, Limit);
    case tsCross:
        return Cross(Narrowed(Box, Round(Height * 0.75)), Limit);
    case 11: case 12: case 13: case 14: {
        const int32_t Turn = Code - tsFeatheredArrow;
        return Outline(FeatheredArrow, Square(Box), Turn == 1 || Turn == 3, Turn >= 2, Limit);
    }
    case tsHeart:
        return Heart(Square(Box), Limit);
    default:
        // Codes 16 to 127 after the modulo have no shape.
        return {};
    }
}

TTransitionRegion ShapeRegionInRect(int32_t Code, const TRect& Box, const TRect& Limit)
{
    return ShapeRegion(Code, Box.Left, Box.Top, Box.Width(), Box.Height(), Limit);
}
