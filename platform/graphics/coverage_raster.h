#pragma once

// Pixel coverage of filled shapes, for masks that the imaging code keeps and
// combines itself (one byte per pixel). Filling is aliased: a pixel is
// covered when the shape covers its centre, so the shapes land on the same
// pixels as the canvas's own aliased fills.

#include <cstdint>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/graphics/region.h"

// How overlapping parts of a polygon count: alternate (even-odd) or winding
// (every part whose winding number is not zero).
enum TPolyFillRule { pfrAlternate = 1, pfrWinding = 2 };

// A mask of Width x Height bytes, rows of Width bytes one after the other;
// byte (0, 0) is the pixel at Origin. The functions set the covered bytes
// to 255 and leave every other byte as it was; parts outside the mask are
// cut off. Nothing happens for a polygon of fewer than three points or an
// empty ellipse box.
struct TCoverageTarget {
    uint8_t* Mask = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    TPoint Origin;
};

void RasterPolygon(const TCoverageTarget& Target, const std::vector<TPoint>& Points, TPolyFillRule Rule);
// The ellipse inscribed in Bounds (right and bottom exclusive).
void RasterEllipse(const TCoverageTarget& Target, const TRect& Bounds);

// A platform region of the given rectangles, which must not overlap and
// must come in bands: sorted by top, then by left, every rectangle of one
// band having the same top and bottom (as the runs of a mask's rows do).
TRegion RegionFromBandedRects(const std::vector<TRect>& Rects);
