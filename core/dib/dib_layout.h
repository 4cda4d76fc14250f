#pragma once

// Internal to core/dib: the header of a packed DIB read and checked against
// the block it lies in, and the YUV frame layouts.

#include <cstdint>

class TIEBitmap;

struct TDibLayout {
    int64_t Width = 0;
    int64_t Height = 0;  // always above 0; TopDown tells the order
    bool TopDown = false;
    // The header's signed height (a FOURCC frame's row order keys on it).
    int32_t SignedHeight = 0;
    int32_t BitCount = 0;
    uint32_t Compression = 0;
    int64_t HeaderSize = 0;
    // Colour table (RGBQUAD entries) of depths up to 8.
    const uint8_t* Table = nullptr;
    int64_t TableEntries = 0;
    // Red, green, blue masks of 16 and 32 bits.
    uint32_t Masks[3] = {0, 0, 0};
    // First row in memory, its length and the rows' byte count.
    const uint8_t* Rows = nullptr;
    int64_t RowBytes = 0;
};

// Reads the header fields; false when the block is too short for them, the
// header size is below 40 or beyond the block, the width is not positive,
// the height is 0 (or cannot be negated), or the depth is not 1 to 32.
bool ReadDibHeader(const uint8_t* Dib, int64_t Length, TDibLayout& Layout);

// For an uncompressed layout (compression 0 to 3): places the colour table
// or masks and the rows (after the table, or at Bits) and checks that all of
// them lie inside their blocks. False when they do not.
bool PlaceDibRows(const uint8_t* Dib, int64_t Length, const uint8_t* Bits, int64_t BitsLength,
                  TDibLayout& Layout);

// Whether the uncompressed rows of Layout convert (depths 1, 4, 8 and 16 with
// compressions 0 to 3, 24 with 0, 32 with 0 or 3).
bool DibRowsConvert(const TDibLayout& Layout);

// One uncompressed DIB row into Dest: bits as they are for 1 bit (inverted
// when Invert), blue, green, red for the other depths.
void ConvertDibRow(const TDibLayout& Layout, const uint8_t* Source, uint8_t* Dest, bool Invert);

// True when colour entry 0 of a 1-bit DIB is brighter than entry 1, so that
// its set bits are the dark pixels.
bool DibBilevelInverted(const TDibLayout& Layout);

// Bytes a YUV frame of the FOURCC code needs at Width x Height, chroma
// planes of odd sizes rounded up; -1 for a code that is not one of ours.
int64_t YuvFrameBytes(uint32_t FourCC, int64_t Width, int64_t Height);

// Converts a frame of YuvFrameBytes bytes at Data into the ie24RGB Bitmap
// of Width x Height; TopRowFirst: the first row in Data is row 0.
void ConvertYuvFrame(uint32_t FourCC, const uint8_t* Data, int32_t Width, int32_t Height, bool TopRowFirst,
                     TIEBitmap* Bitmap);
