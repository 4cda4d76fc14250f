#pragma once

// The geometry the transition effects share: the size-at-percent rule,
// coverage regions and the builders of striped regions (bars, shreds,
// speckles), fans and polygons, rotation of points and a mirrored stretch.
//
// A region is a coverage mask of our own: one byte per pixel (0 or 255)
// over a bounding rectangle, combined with others by OR, AND and XOR byte
// by byte. Rectangles cover Left..Right-1 and Top..Bottom-1. An empty
// region covers no pixel: drawing through it draws nothing (it never means
// "no clipping").

#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/coverage_raster.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/region.h"

class TCanvas;
class TBitmap;

// Coordinates that no region goes beyond unless the caller narrows them
// further: shapes, polygons and rectangle lists are cut to this box (or to
// the caller's Limit).
inline constexpr TRect RegionLimitAll{-32768, -32768, 32768, 32768};

// The pseudo-random generator the random builders draw from: a 32-bit
// linear congruential sequence (seed * 134775813 + 1), Random(n) taking the
// high part of seed * n, so that a seed gives the same draws every time.
// Each transition owns one and passes it in; nothing here keeps a
// process-wide generator.
class TTransitionRandom {
public:
    explicit TTransitionRandom(uint32_t Seed = 0) : Seed_(Seed) {}
    uint32_t Seed() const { return Seed_; }
    void SetSeed(uint32_t Seed) { Seed_ = Seed; }
    // 0 to N - 1; 0 (the sequence still advancing) when N is 0 or less.
    int32_t Random(int32_t N);

private:
    uint32_t Seed_;
};

// A set of pixels held as a coverage mask over Bounds().
class TTransitionRegion {
public:
    TTransitionRegion() = default;  // empty
    // Every pixel of Rect (nothing for an empty rectangle).
    static TTransitionRegion FromRect(const TRect& Rect);
    // Union of the rectangles, cut to Limit.
    static TTransitionRegion FromRects(std::span<const TRect> Rects, const TRect& Limit = RegionLimitAll);
    // A filled polygon, cut to Limit.
    static TTransitionRegion FromPolygon(const std::vector<TPoint>& Points, TPolyFillRule Rule,
                                         const TRect& Limit);
    // The ellipse inscribed in Box, cut to Limit.
    static TTransitionRegion FromEllipse(const TRect& Box, const TRect& Limit);

    // No pixel covered.
    bool Empty() const;
    bool Contains(int32_t X, int32_t Y) const;
    int64_t PixelCount() const;
    // The area the mask spans (may hold uncovered pixels).
    const TRect& Bounds() const { return Bounds_; }
    // The smallest rectangle holding every covered pixel; (0,0,0,0) when empty.
    TRect Box() const;
    // Mask row Y (absolute), Bounds().Width() bytes; nullptr outside Bounds().
    const uint8_t* Row(int32_t Y) const;

    // Result := A <Mode> B for RGN_OR, RGN_AND, RGN_XOR and RGN_DIFF (A
    // without B); RGN_COPY gives A.
    static TTransitionRegion Combine(const TTransitionRegion& A, const TTransitionRegion& B, TRegionCombine Mode);
    // Keeps only the pixels inside Rect.
    void Clip(const TRect& Rect);
    void Offset(int32_t DX, int32_t DY);
    // The same pixels as a platform region (for a canvas's clipping).
    TRegion ToPlatformRegion() const;

private:
    explicit TTransitionRegion(const TRect& Bounds);
    TCoverageTarget Target();
    uint8_t* MutableRow(int32_t Y);

    TRect Bounds_;
    std::vector<uint8_t> Mask_;
};

// A list of rectangles turned into one region at the end, so that striped
// regions of thousands of rectangles cost one pass instead of thousands of
// unions. Empty rectangles are kept in the list (they cover nothing).
class TComplexRegion {
public:
    void Clear();
    void AddRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    int32_t Count() const { return static_cast<int32_t>(Rects_.size()); }
    // Smallest left and top and largest right and bottom added; the empty
    // values (2147483647, -2147483647) while nothing was added.
    int32_t MinLeft() const { return MinLeft_; }
    int32_t MinTop() const { return MinTop_; }
    int32_t MaxRight() const { return MaxRight_; }
    int32_t MaxBottom() const { return MaxBottom_; }
    const std::vector<TRect>& Rects() const { return Rects_; }
    // The union of the rectangles cut to Limit; empty when none covers a
    // pixel there.
    TTransitionRegion CreateRegion(const TRect& Limit = RegionLimitAll) const;

private:
    std::vector<TRect> Rects_;
    int32_t MinLeft_ = 2147483647;
    int32_t MinTop_ = 2147483647;
    int32_t MaxRight_ = -2147483647;
    int32_t MaxBottom_ = -2147483647;
};

// Number * Numerator / Denominator in 64 bits, rounded to the nearest (halves
// away from zero); -1 when Denominator is 0 or the result leaves 32 bits.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);

// The size at a percent: the longer side of Rect scaled by Percent, the
// shorter following the aspect. An empty rectangle gives 0 x 0.
struct TPercentSize {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t ScaledWidth = 0;
    int32_t ScaledHeight = 0;
};
TPercentSize PercentSize(const TRect& Rect, int32_t Percent);

// Striped regions over a Width x Height frame, cut to the frame. HorzExtent
// and VertExtent say how far the stripes have come; a mode of 0 draws no
// stripes on that axis.
// Bars (modes 1 to 5): 1 from the right (bottom), 2 from the left (top),
// 3 alternate bars from both edges, 4 left then right, 5 right then left;
// the two-phase modes take twice the scaled size as extent.
TTransitionRegion BarsRegion(int32_t HorzExtent, int32_t VertExtent, int32_t Width, int32_t Height,
                             int32_t HorzMode, int32_t VertMode);
// Thin strips of jittered length (modes 1 right/bottom, 2 left/top, 3 out
// from the centre line, 4 in from both edges).
TTransitionRegion ShredsRegion(int32_t HorzExtent, int32_t VertExtent, int32_t Width, int32_t Height,
                               int32_t HorzMode, int32_t VertMode, TTransitionRandom& Rng);
// A solid front with a fringe of random specks ahead of it (modes 1
// right/bottom, 2 left/top).
TTransitionRegion SpecklesRegion(int32_t HorzExtent, int32_t VertExtent, int32_t Width, int32_t Height,
                                 int32_t HorzMode, int32_t VertMode, TTransitionRandom& Rng);

// A fan: the centre and Count points of the circle from StartAngle towards
// EndAngle (radians, y growing downwards), the last one step short of
// EndAngle. Empty for a Count of 0 or less.
TTransitionRegion FanRegion(int32_t CenterX, int32_t CenterY, int32_t Radius, int32_t Count, double EndAngle,
                            double StartAngle, const TRect& Limit = RegionLimitAll);

// A polygon from x0, y0, x1, y1 ... (an odd last coordinate is ignored),
// filled by the winding rule.
TTransitionRegion PolygonRegion(std::span<const int32_t> Coordinates, const TRect& Limit = RegionLimitAll);

// Turns Points[0] to Points[Count] (as many of them as there are) by Angle
// (radians) around (CenterX, CenterY), rounding each to whole pixels.
void RotatePoints(std::span<TPoint> Points, int32_t Count, int32_t CenterX, double Angle, int32_t CenterY);

// Draws Source's rectangle SourceRect (cut to the bitmap) stretched into
// Dest of Canvas, mirrored left to right and/or top to bottom.
void StretchMirrored(TCanvas& Canvas, const TRect& Dest, TBitmap& Source, bool FlipVertical, bool FlipHorizontal,
                     const TRect& SourceRect);
