#pragma once

// Whole-bitmap helpers: average colour, the two-colour test, mirroring,
// comparison and inversion of rows.

#include <cstdint>
#include <memory>

#include "core/hyiedefs.h"

class TIEBitmap;

// The average colour: per row the channel sums divided by the width, summed
// over the rows and divided by the height. True when it was computed; false
// (and 128, 128, 128) for an empty bitmap or a failure while reading
// pixels.
bool AverageColor(TIEBitmap* Bitmap, int32_t& R, int32_t& G, int32_t& B);

// When Bitmap holds exactly two colours: an ie1g copy in which bit 0 marks
// Color1, the darker of the two by the grey weights, and bit 1 marks Color2.
// nullptr for one colour, more than two, or when the copy cannot be made.
std::unique_ptr<TIEBitmap> FindTwoColors(TIEBitmap* Bitmap, TRGB& Color1, TRGB& Color2);

// Mirrors in place: Direction 0 left to right, 1 top to bottom. The alpha
// channel is mirrored the same way.
void FlipBitmap(TIEBitmap* Bitmap, int32_t Direction);

// True when the two bitmaps have the same size, pixel format, palette and
// presence of an alpha channel, and every row (and alpha row) is equal byte
// for byte over the row length.
bool SameBitmap(TIEBitmap* A, TIEBitmap* B);

// Inverts every byte of every row (padding included).
void InvertBitmapRows(TIEBitmap* Bitmap);
