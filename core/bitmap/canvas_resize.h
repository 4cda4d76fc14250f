#pragma once

// Canvas operations of the bitmap container: enlarging or cropping the
// canvas around the content, moving a rectangle within the picture, and
// merging alpha rectangles. TIEBitmap's ResizeCanvas, MoveRegion and
// MergeAlphaRectTo are these functions. Rectangles are clipped silently;
// nothing raises.

#include <cstdint>

#include "core/bitmap/iebitmap.h"

// Enlarges or crops Bitmap to NewWidth x NewHeight keeping the content where
// the alignments put it: 0 left (top), 1 centre, 2 right (bottom). New area
// gets Background in the picture (read per pixel format as Fill reads it)
// and AlphaFill in the alpha channel, when there is one.
void ResizeBitmapCanvas(TIEBitmap* Bitmap, int32_t NewWidth, int32_t NewHeight, double Background, int32_t AlphaFill,
                        uint8_t HorizontalAlign, uint8_t VerticalAlign);

// Moves the inclusive rectangle (X1, Y1)-(X2, Y2) of Bitmap so that its
// top-left corner lands at (DestX, DestY), clipped as CopyRectTo clips. With
// FillSource the source rectangle is first filled with Fill. Source and
// destination may overlap. The alpha channel is not moved.
void MoveBitmapRegion(TIEBitmap* Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t DestX, int32_t DestY,
                      double Fill, bool FillSource);

// Over the rectangle, clipped as CopyRectTo clips, each alpha value of Dest
// becomes the larger of its own and Source's. Both alpha channels are
// created (opaque) when missing; nothing happens unless both are ie8g.
void MergeBitmapAlphaRect(TIEBitmap* Source, TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DestX,
                          int32_t DestY, int32_t Width, int32_t Height);
