#pragma once

// Internal to the region-clipped effects: the measures every family starts
// from and the families' procedures (one template per family, its
// parameters picked per table entry in transition_clipped_effects.cpp).

#include <cstdint>
#include <initializer_list>

#include "platform/graphics/geometry.h"
#include "processing/transitions/transition_clipped_mask.h"
#include "processing/transitions/transition_regions.h"
#include "processing/transitions/transition_table_call.h"

// W x H the frame, w x h the size at the percent, hx and hy the half sizes.
struct TClipMeasures {
    int32_t W = 0, H = 0, w = 0, h = 0, hx = 0, hy = 0, P = 0;
    TRect Frame;
};
// Percent held to 0..100 (Reversed: 100 - the percent, for the shrinking
// bands).
TClipMeasures Measure(const TTransitionCall& C, bool Reversed = false);

// A polygon from x0, y0, x1, y1, ... filled by the winding rule, cut to Frame.
TTransitionRegion Poly(const TRect& Frame, std::initializer_list<int32_t> Coordinates);

// Copies the to picture into the frame through Mask.
void RevealTo(const TTransitionCall& C, const TRevealMask& Mask);

// Shape codes of the shape wipes and grids beyond the shape table's own:
// a circle (round rectangle or ellipse) and a diamond.
constexpr int32_t ShapeCircle = -1;
constexpr int32_t ShapeDiamond = -2;

// ---- Families. Factors are given in tenths (13 means 1.3).
void CurvedWipe(const TTransitionCall& C, int32_t Side);
void Bars(const TTransitionCall& C, int32_t HorzMode, int32_t VertMode, bool DoubleExtent);
void CrisscrossBottomLeftTopRight(const TTransitionCall& C);
void Shreds(const TTransitionCall& C, int32_t HorzMode, int32_t VertMode);
void Speckles(const TTransitionCall& C, int32_t HorzMode, int32_t VertMode);
void Blinds(const TTransitionCall& C, bool Vertical);
void UnevenBlinds(const TTransitionCall& C, int32_t Side);
void RectanglesFrom(const TTransitionCall& C, int32_t Side);

void PolygonWipe(const TTransitionCall& C, int32_t Entry);
void DiagonalCross(const TTransitionCall& C, bool FromCenter);
void Zigzag(const TTransitionCall& C, bool Vertical, bool Shrinking);
void Sweep(const TTransitionCall& C, bool Clockwise);
void Rotation(const TTransitionCall& C, int32_t Kind, bool Clockwise);
void GridSquares(const TTransitionCall& C);
void GridTriangles(const TTransitionCall& C);
void GridDiamonds(const TTransitionCall& C);
void TriangularWipe(const TTransitionCall& C);

void ShapeWipe(const TTransitionCall& C, int32_t Shape, bool Outwards, int32_t FactorTenths);
void ExpandingShapes(const TTransitionCall& C, int32_t Shape, int32_t FactorTenths);
void InAndOut(const TTransitionCall& C, int32_t Shape, int32_t FactorTenths);
void RandomBigBoxes(const TTransitionCall& C);
void RandomShapes(const TTransitionCall& C, int32_t Shape, int32_t Divisor, int32_t FactorTenths);

// Sides of the curved wipes, uneven blinds and rectangles.
enum TClipSide : int32_t {
    csLeft, csRight, csTop, csBottom, csTopLeft, csTopRight, csBottomLeft, csBottomRight
};
