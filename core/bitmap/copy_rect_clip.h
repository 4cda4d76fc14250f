#pragma once

// The clipping of a rectangle copy between two bitmaps, shared by
// TIEBitmap::CopyRectTo and the operations that must touch exactly the
// pixels such a copy touches (the alpha merge).

#include <cstdint>

class TIEBitmap;

struct TClippedCopy {
    int64_t SrcX, SrcY, DestX, DestY, Width, Height;
};

// A destination left of (above) Dest shortens the rectangle and moves the
// source origin along; a negative source origin moves the rectangle to 0
// instead of shortening it; the size is cut to both bitmaps. False when
// nothing is left to copy (an empty bitmap, or a rectangle starting beyond
// either bitmap). Computed in 64 bits, so no argument can overflow.
bool ClipCopyRect(TIEBitmap* Source, TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DestX, int32_t DestY,
                  int32_t Width, int32_t Height, TClippedCopy& C);
