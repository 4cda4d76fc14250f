#pragma once

// Between the rendering's entry points and its pre-resampling.

#include <cstdint>

#include "core/bitmap/iebitmap.h"

// The two rectangles of a drawing, in 64 bits so that no caller's offset or
// size can wrap while they are clipped.
struct TRenderGeometry {
    int64_t DX, DY, DW, DH;  // destination rectangle
    int64_t SX, SY, SW, SH;  // source rectangle
};

// Clips the destination rectangle to 0..DestWidth-1 x 0..DestHeight-1 and
// moves the source rectangle by the same share of the ratios the caller gave
// (a cut-off left or top part by the nearest whole source pixels, a
// cut-off right or bottom part by whole pixels rounded down); then holds the
// source rectangle's origin inside the source and its size to the source's.
// False when nothing is left to draw.
bool ClipRectangles(TRenderGeometry& G, int32_t DestWidth, int32_t DestHeight, int32_t SourceWidth,
                    int32_t SourceHeight);

// Resamples the source rectangle (inside Source) to DestWidth x DestHeight
// with Filter, then renders the result 1:1 at DestX, DestY of Dest (both
// already held inside Dest) with the other settings unchanged.
void RenderResampled(TIEBitmap* Source, TIEBitmap* Dest, const TIERectangle* Clip, int32_t DestX, int32_t DestY,
                     int32_t DestWidth, int32_t DestHeight, int32_t SrcX, int32_t SrcY, int32_t SrcWidth,
                     int32_t SrcHeight, bool UseAlpha, bool ReuseRows, int32_t Transparency, TResampleFilter Filter,
                     TIEBlendOperation BlendOp);

// Resamples the rectangle (inside Source) to DestWidth x DestHeight with
// Filter into Result (ie24RGB, or ie1g for a projection of an ie1g source),
// with the alpha channel when Source has one and WithAlpha is set. False
// when nothing could be made.
bool ResampleRect(TIEBitmap* Source, int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                  int32_t DestWidth, int32_t DestHeight, TResampleFilter Filter, bool WithAlpha, bool Project,
                  TIEBitmap& Result);
