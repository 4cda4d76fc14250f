#pragma once

// Run-length coding of BMP pixel data (RLE8 for 8-bit, RLE4 for 4-bit
// indices): the decoders that fill a bitmap from a whole block, and the row
// encoders of the writer.

#include <cstdint>

#include "core/hyiedefs.h"

class TIEBitmap;
struct TIEProgressRecord;

// Decodes a whole block into Bitmap (already allocated at the image's size).
// Palette nullptr: Bitmap is ie8p and receives the indices; otherwise it is
// ie24RGB and each index is expanded through Palette, which holds 256
// entries. The first data row lands in the bottom row, or with TopDown in
// the top one. Progress.PerUnit must be set; the percent is reported at
// each end of line and a set abort flag ends decoding.
// Indices in the padding of a stored row are dropped. Returns false, with
// the abort flag set, when the data break the image's bounds (indices past
// the padded row, a delta past it or below the last row) or end before the
// last row; pixels never land outside the bitmap.
bool BmpRle8Decode(const uint8_t* Data, int64_t Size, TIEBitmap* Bitmap, const TRGB* Palette, bool TopDown,
                   TIEProgressRecord& Progress);
bool BmpRle4Decode(const uint8_t* Data, int64_t Size, TIEBitmap* Bitmap, const TRGB* Palette, bool TopDown,
                   TIEProgressRecord& Progress);

// Room that Out must offer the row encoders for a row of Count pixels.
constexpr int64_t BmpRleRowBound(int64_t Count)
{
    return 2 * Count + 4;
}

// Encodes Count indices (one per byte; below 16 for RLE4) as one row ending
// with the end-of-line code 00 00. Returns the number of bytes written.
int32_t BmpRle8EncodeRow(const uint8_t* Row, int32_t Count, uint8_t* Out);
int32_t BmpRle4EncodeRow(const uint8_t* Row, int32_t Count, uint8_t* Out);
