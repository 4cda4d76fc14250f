/*
 * Builds the shapes through which transitions show a picture, as masks with one byte per pixel
 * inside a bounding rectangle. The stripe builders turn an extent and a mode into a list of
 * rectangles, which is then painted into one mask and cut to the frame; fans and polygons are
 * rasterised from points instead. Finished masks can be combined, clipped, moved or turned into a
 * platform region. Builders that use chance draw from a generator passed in by the caller, so the
 * order of the draws is part of the result.
 */
#include "processing/transitions/transition_regions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/system/rounding.h"

// ---------------------------------------------------------------- random

int32_t TTransitionRandom::Random(int32_t N)
{
    // The seed moves on even when N is zero or negative, so such a call still shifts the numbers
    // that follow.
    Seed_ = Seed_ * 134775813u + 1u;
    if (N <= 0)
        return 0;
    // The seed is taken as a fraction of 2^32 and scaled by N: a seed of 2147483648 with N = 10
    // gives 5. The result stays below N without a division.
    return static_cast<int32_t>((static_cast<uint64_t>(Seed_) * static_cast<uint32_t>(N)) >> 32);
}

// ---------------------------------------------------------------- region

namespace {

// Masks beyond this many bytes are refused rather than allocated: a region
// that large means coordinates went wrong, not a picture.
constexpr int64_t MaxMaskBytes = int64_t(1) << 31;

TRect Intersection(const TRect& A, const TRect& B)
{
    TRect R;
    IntersectRect(R, A, B);
    return R;
}

TRect Union(const TRect& A, const TRect& B)
{
    TRect R;
    UnionRect(R, A, B);
    return R;
}

}  // namespace

TTransitionRegion::TTransitionRegion(const TRect& Bounds)
{
    // Empty bounds leave the mask empty and Bounds_ at its default, the state that the other
    // methods test for.
    if (IsRectEmpty(Bounds))
        return;
    // The sides are subtracted in 64 bits, as Right - Left can pass the 32-bit range when the two
    // have opposite signs.
    const int64_t Bytes = static_cast<int64_t>(Bounds.Right - int64_t(Bounds.Left)) *
                          (Bounds.Bottom - int64_t(Bounds.Top));
    if (Bytes > MaxMaskBytes)
        throw std::length_error("transition region too large");
    Bounds_ = Bounds;
    Mask_.assign(static_cast<size_t>(Bytes), 0);
}

// The target points into the mask itself, so it must not be used after the region is destroyed or
// its mask reallocated.
TCoverageTarget TTransitionRegion::Target()
{
    return {Mask_.data(), Bounds_.Width(), Bounds_.Height(), Bounds_.TopLeft()};
}

// Y is not checked, unlike in Row, so it must lie within Bounds_. With Top = 10 and a width of
// 100, row 12 starts at byte 200.
uint8_t* TTransitionRegion::MutableRow(int32_t Y)
{
    return Mask_.data() + static_cast<int64_t>(Y - Bounds_.Top) * Bounds_.Width();
}

const uint8_t* TTransitionRegion::Row(int32_t Y) const
{
    // Null stands for a row with no coverage, so callers may ask for rows outside the bounds.
    if (Mask_.empty() || Y < Bounds_.Top || Y >= Bounds_.Bottom)
        return nullptr;
    return Mask_.data() + static_cast<int64_t>(Y - Bounds_.Top) * Bounds_.Width();
}

TTransitionRegion TTransitionRegion::FromRect(const TRect& Rect)
{
    TTransitionRegion R(Rect);
    std::fill(R.Mask_.begin(), R.Mask_.end(), uint8_t(255));
    return R;
}

TTransitionRegion TTransitionRegion::FromRects(std::span<const TRect> Rects, const TRect& Limit)
{
    // The first pass finds the box around the cut rectangles, so the mask is no larger than the
    // area they span. The second pass paints them, and overlaps simply write 255 again.
    TRect Box;
    for (const TRect& Rc : Rects)
        Box = Union(Box, Intersection(Rc, Limit));
    TTransitionRegion R(Box);
    if (R.Mask_.empty())
        return R;
    for (const TRect& Whole : Rects) {
        const TRect Rc = Intersection(Whole, Limit);
        if (IsRectEmpty(Rc))
            continue;
        for (int32_t y = Rc.Top; y < Rc.Bottom; ++y)
            std::memset(R.MutableRow(y) + (Rc.Left - Box.Left), 255, static_cast<size_t>(Rc.Width()));
    }
    return R;
}

TTransitionRegion TTransitionRegion::FromPolygon(const std::vector<TPoint>& Points, TPolyFillRule Rule,
                                                 const TRect& Limit)
{
    if (Points.size() < 3)
        return {};
    TRect Box{Points[0].X, Points[0].Y, Points[0].X, Points[0].Y};
    for (const TPoint& P : Points) {
        Box.Left = std::min(Box.Left, P.X);
        Box.Top = std::min(Box.Top, P.Y);
        Box.Right = std::max(Box.Right, P.X);
        Box.Bottom = std::max(Box.Bottom, P.Y);
    }
    // A pixel is covered by its centre; the right and bottom edges' pixels
    // never are, so the box needs no extra column or row.
    TTransitionRegion R(Intersection(Box, Limit));
    // The points are passed uncut and only the target is limited, so edges that cross Limit keep
    // their slope.
    RasterPolygon(R.Target(), Points, Rule);
    return R;
}

TTransitionRegion TTransitionRegion::FromEllipse(const TRect& Box, const TRect& Limit)
{
    TTransitionRegion R(Intersection(Box, Limit));
    // The full Box is passed, not the cut one, so a limited ellipse keeps its curve instead of
    // being squeezed into the rest.
    RasterEllipse(R.Target(), Box);
    return R;
}

bool TTransitionRegion::Empty() const
{
    // This looks at the coverage and not at the size: a mask that holds only zeros counts as empty
    // too.
    return std::none_of(Mask_.begin(), Mask_.end(), [](uint8_t B) { return B != 0; });
}

bool TTransitionRegion::Contains(int32_t X, int32_t Y) const
{
    const uint8_t* R = Row(Y);
    return R && X >= Bounds_.Left && X < Bounds_.Right && R[X - Bounds_.Left] != 0;
}

int64_t TTransitionRegion::PixelCount() const
{
    return std::count_if(Mask_.begin(), Mask_.end(), [](uint8_t B) { return B != 0; });
}

TRect TTransitionRegion::Box() const
{
    TRect Result;
    for (int32_t y = Bounds_.Top; y < Bounds_.Bottom; ++y) {
        const uint8_t* R = Row(y);
        const int32_t W = Bounds_.Width();
        int32_t First = 0;
        while (First < W && R[First] == 0)
            ++First;
        if (First == W)
            continue;
        int32_t Last = W - 1;
        // No lower limit is needed, because the pixel at First is known to be set and stops the
        // walk.
        while (R[Last] == 0)
            --Last;
        Result = Union(Result, TRect{Bounds_.Left + First, y, Bounds_.Left + Last + 1, y + 1});
    }
    return Result;
}

TTransitionRegion TTransitionRegion::Combine(const TTransitionRegion& A, const TTransitionRegion& B,
                                             TRegionCombine Mode)
{
    TRect Box;
    // The box is the smallest that the bounds alone guarantee for the mode: an AND cannot reach
    // outside the overlap, and a DIFF cannot reach outside A.
    switch (Mode) {
    case RGN_AND:
        Box = Intersection(A.Bounds_, B.Bounds_);
        break;
    case RGN_OR:
    case RGN_XOR:
        Box = Union(A.Bounds_, B.Bounds_);
        break;
    case RGN_DIFF:
    case RGN_COPY:
        Box = A.Bounds_;
        break;
    }
    TTransitionRegion R(Box);
    if (R.Mask_.empty())
        return R;
    for (int32_t y = Box.Top; y < Box.Bottom; ++y) {
        uint8_t* Out = R.MutableRow(y);
        // Fetch lines a source row up with Box and leaves zeros where the source does not reach,
        // so the loop below can combine the bytes without looking at bounds.
        auto Fetch = [&](const TTransitionRegion& S, std::vector<uint8_t>& Line) {
            std::fill(Line.begin(), Line.end(), uint8_t(0));
            const uint8_t* In = S.Row(y);
            if (!In)
                return;
            const int32_t L = std::max(Box.Left, S.Bounds_.Left);
            const int32_t Rt = std::min(Box.Right, S.Bounds_.Right);
            if (L < Rt)
                std::memcpy(Line.data() + (L - Box.Left), In + (L - S.Bounds_.Left), static_cast<size_t>(Rt - L));
        };
        // The line buffers are kept between rows and calls to save allocations, and each thread
        // has its own pair, so combining on several threads does not mix them.
        static thread_local std::vector<uint8_t> LA, LB;
        LA.resize(static_cast<size_t>(Box.Width()));
        LB.resize(static_cast<size_t>(Box.Width()));
        Fetch(A, LA);
        // A copy needs A alone, so B is not read.
        if (Mode == RGN_COPY) {
            std::memcpy(Out, LA.data(), LA.size());
            continue;
        }
        Fetch(B, LB);
        for (size_t x = 0; x < LA.size(); ++x) {
            switch (Mode) {
            case RGN_AND:
                Out[x] = LA[x] & LB[x];
                break;
            case RGN_OR:
                Out[x] = LA[x] | LB[x];
                break;
            case RGN_XOR:
                Out[x] = LA[x] ^ LB[x];
                break;
            default:  // RGN_DIFF
                // The complement is worked out as an int, and the cast brings it back to a byte
                // before the AND. Where B is 255 the result is 0, and where B is 0 the byte of A
                // stays.
                Out[x] = LA[x] & static_cast<uint8_t>(~LB[x]);
                break;
            }
        }
    }
    return R;
}

// Cutting Rect to the bounds first keeps the temporary mask no larger than this one. The bounds
// shrink to the overlap as well, and without an overlap the region becomes empty.
void TTransitionRegion::Clip(const TRect& Rect)
{
    *this = Combine(*this, FromRect(Intersection(Rect, Bounds_)), RGN_AND);
}

void TTransitionRegion::Offset(int32_t DX, int32_t DY)
{
    // The mask is stored relative to Bounds_, so moving the bounds moves the region without
    // touching a pixel.
    if (!Mask_.empty())
        OffsetRect(Bounds_, DX, DY);
}

TRegion TTransitionRegion::ToPlatformRegion() const
{
    // One rectangle per run of covered pixels in a row.
    std::vector<TRect> Runs;
    const int32_t W = Bounds_.Width();
    for (int32_t y = Bounds_.Top; y < Bounds_.Bottom; ++y) {
        const uint8_t* R = Row(y);
        int32_t x = 0;
        while (x < W) {
            while (x < W && R[x] == 0)
                ++x;
            // With Left = 10, a row of 0, 255, 255, 0, 255 gives the runs 11..13 and 14..15, right
            // ends excluded. Runs come out top to bottom and left to right.
            const int32_t Start = x;
            while (x < W && R[x] != 0)
                ++x;
            if (x > Start)
                Runs.push_back({Bounds_.Left + Start, y, Bounds_.Left + x, y + 1});
        }
    }
    return RegionFromBandedRects(Runs);
}

// ---------------------------------------------------------------- rectangle lists

void TComplexRegion::Clear()
{
    Rects_.clear();
    Rects_.shrink_to_fit();
    // The limits start inside out, so the first rectangle added replaces them.
    MinLeft_ = MinTop_ = 2147483647;
    MaxRight_ = MaxBottom_ = -2147483647;
}

void TComplexRegion::AddRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
{
    // Grow by whole blocks, as the lists of striped regions run to
    // thousands of rectangles.
    if (Rects_.size() == Rects_.capacity())
        Rects_.reserve(Rects_.size() + 500);
    Rects_.push_back({Left, Top, Right, Bottom});
    // The limits take in the coordinates as given, before any cut to a frame. CreateRegion does
    // not read them and works from the list alone.
    MinLeft_ = std::min(MinLeft_, Left);
    MinTop_ = std::min(MinTop_, Top);
    MaxRight_ = std::max(MaxRight_, Right);
    MaxBottom_ = std::max(MaxBottom_, Bottom);
}

TTransitionRegion TComplexRegion::CreateRegion(const TRect& Limit) const
{
    return TTransitionRegion::FromRects(Rects_, Limit);
}

// ---------------------------------------------------------------- sizes

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator)
{
    // -1 reports a zero divisor or a result outside 32 bits, but it can also be a true result, as
    // for -1 * 1 / 1.
    if (Denominator == 0)
        return -1;
    const int64_t P = static_cast<int64_t>(Number) * Numerator;
    const bool Negative = (P < 0) != (Denominator < 0);
    const int64_t AP = P < 0 ? -P : P;
    const int64_t AD = Denominator < 0 ? -int64_t(Denominator) : int64_t(Denominator);
    // Adding half the divisor to the absolute values rounds halves away from zero: 7 * 50 / 100
    // gives (350 + 50) / 100 = 4, and -7 gives -4.
    const int64_t Q = (AP + AD / 2) / AD;
    const int64_t R = Negative ? -Q : Q;
    if (R > 2147483647 || R < -2147483647 - int64_t(1))
        return -1;
    return static_cast<int32_t>(R);
}

TPercentSize PercentSize(const TRect& Rect, int32_t Percent)
{
    TPercentSize S;
    if (IsRectEmpty(Rect))
        return S;
    S.Width = Rect.Width();
    S.Height = Rect.Height();
    // The longer side is scaled first and the shorter one follows from that result, which keeps
    // the proportions: 640 x 480 at 50 percent gives 320, then 320 * 480 / 640 = 240. The empty
    // check above keeps both divisors above zero.
    if (S.Width >= S.Height) {
        S.ScaledWidth = MulDiv(S.Width, Percent, 100);
        S.ScaledHeight = MulDiv(S.ScaledWidth, S.Height, S.Width);
    } else {
        S.ScaledHeight = MulDiv(S.Height, Percent, 100);
        S.ScaledWidth = MulDiv(S.ScaledHeight, S.Width, S.Height);
    }
    return S;
}

// ---------------------------------------------------------------- striped regions

namespace {

// The builders below walk one axis and write rectangles as if the stripes
// were horizontal; for vertical stripes the same walk runs with the axes
// exchanged and each rectangle is turned back here.
struct TAxisSink {
    TComplexRegion& List;
    bool Swapped;
    // Coordinates are worked out in 64 bits, so that extents near the ends
    // of the 32-bit range cannot overflow, and clamped back here.
    void Add(int64_t L, int64_t T, int64_t R, int64_t B)
    {
        auto C = [](int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); };
        // Exchanging the axes turns Add(0, 10, 5, 20) into a rectangle with left 10, top 0, right
        // 20 and bottom 5.
        if (Swapped)
            List.AddRect(C(T), C(L), C(B), C(R));
        else
            List.AddRect(C(L), C(T), C(R), C(B));
    }
};

void BarsAxis(TAxisSink Out, int64_t A, int64_t W, int64_t H, int32_t Mode)
{
    // At least one pixel per bar, so the walk always ends.
    const int64_t E = std::max<int64_t>(std::min(W, H) / 50 + 1, 1);
    // A runs up to W while the first set of bars grows, and from W to 2 * W while the bars between
    // them grow. In the second half F starts one bar lower and the strip from F - E to F is added
    // in full, which keeps the first set complete. With W = 100 and A = 130, mode 1 covers 70..100
    // of the new bars and mode 2 covers 0..30.
    const bool SecondHalf = W < A;
    for (int64_t F = SecondHalf ? E : 0; F < H + E; F += 2 * E) {
        const int64_t Hb = F + E;
        const int64_t G = F + 2 * E;
        if (SecondHalf) {
            if (Mode == 1 || Mode == 4)
                Out.Add(2 * W - A, F, W, Hb);
            if (Mode == 2 || Mode == 5)
                Out.Add(0, F, A - W, Hb);
            Out.Add(0, F - E, W, F);
        } else {
            if (Mode == 1 || Mode == 5)
                Out.Add(W - A, F, W, Hb);
            if (Mode == 2 || Mode == 4)
                Out.Add(0, F, A, Hb);
            if (Mode == 3) {
                Out.Add(0, Hb, A, G);
                Out.Add(W - A, F, W, Hb);
            }
        }
    }
}

void ShredsAxis(TAxisSink Out, int64_t A, int64_t W, int64_t H, int32_t Mode, int64_t E, int64_t Rest,
                TTransitionRandom& Rng)
{
    // The ragged edge reaches a tenth of W to either side, and is dropped once A reaches W so that
    // the last step has straight, full strips.
    const int64_t L = A < W ? W / 10 : 0;
    for (int64_t O = 0; O < H; O += E) {
        // With W = 640 and A = 320, L is 64 and R falls between 256 and 383. When L is 0 the draw
        // gives 0 but still advances the generator.
        int64_t R = Rng.Random(static_cast<int32_t>(2 * L)) + A - L;
        const int64_t B = O + E + Rest;
        switch (Mode) {
        case 1:
            Out.Add(W - R, O, W, B);
            break;
        case 2:
            Out.Add(0, O, R, B);
            break;
        case 3:
            // Modes 3 and 4 split the length in two: mode 3 grows both ways from the middle, mode
            // 4 inwards from both edges.
            R /= 2;
            Out.Add(W / 2 - R, O, W / 2, B);
            Out.Add(W / 2, O, W / 2 + R, B);
            break;
        case 4:
            R /= 2;
            Out.Add(W - R, O, W, B);
            Out.Add(0, O, R, B);
            break;
        default:
            break;
        }
    }
}

void SpecklesAxis(TAxisSink Out, int64_t A, int64_t W, int64_t H, int32_t Mode, TTransitionRandom& Rng)
{
    if (Mode != 1 && Mode != 2)
        return;
    // G is the width of the speckled fringe ahead of the solid part, and it is zero once A reaches
    // W. For W = 640 it is 64, which gives a speckle size S of 3, N = 21 speckle places and L =
    // 16.
    const int64_t G = A < W ? W / 10 : 0;
    const int64_t S = std::max<int64_t>(G / 20, 2);
    const int32_t N = static_cast<int32_t>(G / S);
    const int64_t L = 3 * G / (4 * S);
    // Bands of height S overlapping by half; S is at least 2, so the walk
    // moves by at least one pixel.
    const int64_t Step = std::max<int64_t>(S / 2, 1);
    for (int64_t Y = 0; Y < H; Y += Step) {
        if (Mode == 1)
            Out.Add(W - A, Y, W, Y + S);
        else
            Out.Add(0, Y, A, Y + S);
        for (int32_t I = N; I >= 1; --I) {
            const int32_t Draw = Rng.Random(I);
            if (!(I <= L ? Draw <= 1 : Draw == 0))
                continue;
            if (Mode == 1)
                Out.Add(W - A - I * S, Y, W - A - I * S + S, Y + S);
            else
                Out.Add(A + I * S - S, Y, A + I * S, Y + S);
        }
    }
}

}  // namespace

TTransitionRegion BarsRegion(int32_t HorzExtent, int32_t VertExtent, int32_t Width, int32_t Height,
                             int32_t HorzMode, int32_t VertMode)
{
    TComplexRegion List;
    if (HorzMode != 0)
        BarsAxis({List, false}, HorzExtent, Width, Height, HorzMode);
    // Width and Height are exchanged together with the swapped sink. Both directions go into one
    // list, so the region is their union.
    if (VertMode != 0)
        BarsAxis({List, true}, VertExtent, Height, Width, VertMode);
    return List.CreateRegion(Rect(0, 0, Width, Height));
}

TTransitionRegion ShredsRegion(int32_t HorzExtent, int32_t VertExtent, int32_t Width, int32_t Height,
                               int32_t HorzMode, int32_t VertMode, TTransitionRandom& Rng)
{
    TComplexRegion List;
    const int32_t E = std::max(std::min(Width, Height) / 200 + 1, 1);  // strips at least a pixel high
    // The last strip of each axis also covers what the even division left.
    const int32_t RestRows = Height % E;
    const int32_t RestCols = Width % E;
    // The horizontal strips draw from the generator first, so switching them on or off changes the
    // vertical ones for the same seed.
    if (HorzMode != 0)
        ShredsAxis({List, false}, HorzExtent, Width, Height, HorzMode, E, RestRows, Rng);
    if (VertMode != 0)
        ShredsAxis({List, true}, VertExtent, Height, Width, VertMode, E, RestCols, Rng);
    return List.CreateRegion(Rect(0, 0, Width, Height));
}

TTransitionRegion SpecklesRegion(int32_t HorzExtent, int32_t VertExtent, int32_t Width, int32_t Height,
                                 int32_t HorzMode, int32_t VertMode, TTransitionRandom& Rng)
{
    TComplexRegion List;
    if (HorzMode != 0)
        SpecklesAxis({List, false}, HorzExtent, Width, Height, HorzMode, Rng);
    if (VertMode != 0)
        SpecklesAxis({List, true}, VertExtent, Height, Width, VertMode, Rng);
    return List.CreateRegion(Rect(0, 0, Width, Height));
}

// ---------------------------------------------------------------- polygons

namespace {

int32_t ClampedSum(int32_t A, int32_t B)
{
    // The sum is taken in 64 bits and held at the ends of the 32-bit range, so a far point stays
    // on its own side instead of wrapping round.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(A) + B, INT32_MIN, INT32_MAX));
}

}  // namespace

TTransitionRegion FanRegion(int32_t CenterX, int32_t CenterY, int32_t Radius, int32_t Count, double EndAngle,
                            double StartAngle, const TRect& Limit)
{
    if (Count <= 0)
        return {};
    std::vector<TPoint> Points;
    Points.reserve(static_cast<size_t>(Count) + 1);
    Points.push_back({CenterX, CenterY});
    // The last point lies one Step short of EndAngle. A full turn with Count = 4 gives points at
    // 0, 90, 180 and 270 degrees, without repeating the first. Count = 1 leaves two points with
    // the centre, and FromPolygon then returns an empty region.
    const double Step = (EndAngle - StartAngle) / Count;
    for (int32_t I = 0; I < Count; ++I) {
        const double Angle = StartAngle + I * Step;
        Points.push_back({ClampedSum(CenterX, Round(std::cos(Angle) * Radius)),
                          ClampedSum(CenterY, Round(std::sin(Angle) * Radius))});
    }
    return TTransitionRegion::FromPolygon(Points, pfrWinding, Limit);
}

TTransitionRegion PolygonRegion(std::span<const int32_t> Coordinates, const TRect& Limit)
{
    std::vector<TPoint> Points;
    Points.reserve(Coordinates.size() / 2);
    // The numbers are read as X, Y pairs, and an odd one at the end is ignored.
    for (size_t I = 0; I + 1 < Coordinates.size(); I += 2)
        Points.push_back({Coordinates[I], Coordinates[I + 1]});
    return TTransitionRegion::FromPolygon(Points, pfrWinding, Limit);
}

void RotatePoints(std::span<TPoint> Points, int32_t Count, int32_t CenterX, double Angle, int32_t CenterY)
{
    if (Count < 0)
        return;
    const double C = std::cos(Angle);
    const double S = std::sin(Angle);
    // Count is the index of the last point, so Count + 1 points are turned, limited to what the
    // span holds. Count = 0 turns the first point only.
    const size_t N = std::min(Points.size(), static_cast<size_t>(Count) + 1);
    for (size_t I = 0; I < N; ++I) {
        const double DX = static_cast<double>(Points[I].X) - CenterX;
        const double DY = static_cast<double>(Points[I].Y) - CenterY;
        // Both offsets are taken before the point is overwritten, as each new coordinate needs
        // both old ones. The results are rounded to whole pixels, so repeated small turns add up
        // their rounding errors.
        Points[I] = {ClampedSum(CenterX, Round(C * DX - S * DY)), ClampedSum(CenterY, Round(S * DX + C * DY))};
    }
}

// ---------------------------------------------------------------- mirrored stretch

void StretchMirrored(TCanvas& Canvas, const TRect& Dest, TBitmap& Source, bool FlipVertical, bool FlipHorizontal,
                     const TRect& SourceRect)
{
    TRect From;
    // The source rectangle is cut to the bitmap, and nothing is drawn when they do not overlap.
    if (!IntersectRect(From, SourceRect, TRect{0, 0, Source.Width(), Source.Height()}))
        return;
    if (IsRectEmpty(Dest))
        return;
    // The blit's mirrored extent covers X + Width + 1 .. X, so a flipped
    // axis starts at its last pixel and runs backwards over the same pixels.
    int32_t X = Dest.Left, W = Dest.Width();
    int32_t Y = Dest.Top, H = Dest.Height();
    // For a destination from 10 to 20, X becomes 19 and W becomes -10, which covers pixels 19 down
    // to 10. The two flips are independent, and together they turn the picture by 180 degrees.
    if (FlipHorizontal) {
        X = Dest.Right - 1;
        W = -W;
    }
    if (FlipVertical) {
        Y = Dest.Bottom - 1;
        H = -H;
    }
    StretchBlt(Canvas, X, Y, W, H, Source.Canvas(), From.Left, From.Top, From.Width(), From.Height(), SRCCOPY);
}
