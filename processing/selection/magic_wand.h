#pragma once

// The magic wand: the pixels whose colour is close to the colour of a
// clicked pixel. A pixel is close when each of its red, green and blue
// differs from the seed's by at most Tolerance (8-bit values read through
// GetPixelAsRGB, so every pixel format takes part; a negative tolerance is
// 0, 255 or more makes every pixel close).
//
// Fill and contour take the region connected to the seed through
// horizontal and vertical neighbours; the global mode takes every close
// pixel of the image. MaxFilter grows the region by one pixel in every
// direction (its 3 x 3 neighbourhood, within the bitmap). The mask modes
// only set pixels: the caller prepares the mask at the bitmap's size.
//
// Nothing recurses: the fill keeps one state byte per pixel of the image
// and a stack of runs; the contour a byte grid of the region's box plus a
// border.

#include <cstdint>
#include <vector>

#include "platform/graphics/geometry.h"

class TIEBitmap;
class TIEMask;

// The outer edge of the connected region as a closed polygon of pixel
// corners (a pixel (x, y) spans x ... x + 1), clockwise, one point per
// corner, the closing edge implied. Empty when (X, Y) lies outside the
// bitmap or the region's box is too large to trace (MagicWandMaxTraceCells).
std::vector<TPoint> MagicWandContour(TIEBitmap* Bitmap, int32_t X, int32_t Y, bool MaxFilter,
                                     int32_t Tolerance);
void MagicWandFill(TIEBitmap* Bitmap, int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance, TIEMask* Mask,
                   int32_t MaskValue);
// Nothing when (X, Y) lies outside the bitmap.
void MagicWandGlobal(TIEBitmap* Bitmap, int32_t X, int32_t Y, int32_t Tolerance, TIEMask* Mask,
                     int32_t MaskValue);

// The largest traced grid (box plus border), in cells.
constexpr int64_t MagicWandMaxTraceCells = int64_t(1) << 31;
