#pragma once

// The kit's graphics routines: gradient fills in ten directions, bitmaps
// drawn with one colour transparent (placed, stretched or tiled), turning a
// bitmap upside down, and painting a parent's background behind a control
// that has none of its own. Stateless; they work on the platform's TCanvas
// and TBitmap.

#include <cstdint>

#include "controls/common/rz_types.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"

class TBitmap;
class TCanvas;
class TControl;

// Fills Bounds with a gradient from StartColor (left or top edge, the edges
// of box gradients, the starting corner of diagonals) to StopColor. System
// colours are resolved first. ColorStep sets the least thickness of a colour
// band (the kit always passes 1). An empty rectangle draws nothing.
void PaintGradientRect(TCanvas& Canvas, const TRect& Bounds, TGradientDirection Direction, TColor StartColor,
                       TColor StopColor, uint8_t ColorStep = 1);

// Draws SourceRect of Bitmap stretched into DestRect, leaving out the pixels
// of TransparentColor.
void PaintTransparentBitmap(TCanvas& Canvas, TBitmap& Bitmap, const TRect& DestRect, const TRect& SourceRect,
                            TColor TransparentColor);
// The same result through a mask (the library's transparent-stretch path).
void PaintTransparentMasked(TCanvas& Canvas, TBitmap& Bitmap, const TRect& DestRect, const TRect& SourceRect,
                            TColor TransparentColor);
// The whole Bitmap tiled over Rect from its top-left corner, transparent; the
// last pieces of a row or column are cut at Rect.
void PaintTransparentTiled(TCanvas& Canvas, TBitmap& Bitmap, const TRect& Rect, TColor TransparentColor);
// The whole Bitmap stretched into Rect, transparent.
void PaintTransparentStretched(TCanvas& Canvas, TBitmap& Bitmap, const TRect& Rect, TColor TransparentColor);

// Turns Bitmap upside down in place.
void FlipBitmapVertically(TBitmap& Bitmap);

// Paints what Control's parent shows behind Control (its background and own
// drawing) into Canvas, whose origin is Control's top-left corner. Nothing
// when Control has no parent. With InvalidateParent, a parent that is not a
// custom control or form is invalidated afterwards.
void PaintParentImage(TControl* Control, TCanvas& Canvas, bool InvalidateParent = false);
