#pragma once

// How PNG rows are laid out and filtered: bytes per row, the distance
// between whole pixels, the Adam7 passes, the five row filters and the
// writer's choice among them, and big-endian numbers.

#include <cstddef>
#include <cstdint>

#include "controls/png/pngimage.h"

// Bytes of Pixels samples of a row at the colour type and depth (0 for an
// unknown colour type). 64-bit so that no header can overflow it.
int64_t PngBytesForPixels(int64_t Pixels, uint8_t ColorType, uint8_t BitDepth);
// Bytes between a byte and the same byte of the previous whole pixel (at
// least 1), as the filters use it.
int32_t PngPixelOffset(uint8_t ColorType, uint8_t BitDepth);
// True for the colour type and depth pairs PNG allows.
bool PngLegalDepth(uint8_t ColorType, uint8_t BitDepth);

// One Adam7 pass: first row and column, and their steps.
struct TAdam7Pass {
    int32_t RowStart, ColumnStart, RowIncrement, ColumnIncrement;
};
extern const TAdam7Pass Adam7Passes[7];
// Columns of Width a pass holds.
inline int64_t Adam7PassWidth(const TAdam7Pass& Pass, int64_t Width)
{
    return (Width + Pass.ColumnIncrement - Pass.ColumnStart - 1) / Pass.ColumnIncrement;
}
inline int64_t Adam7PassHeight(const TAdam7Pass& Pass, int64_t Height)
{
    return (Height + Pass.RowIncrement - Pass.RowStart - 1) / Pass.RowIncrement;
}

// Undoes filter FilterType (1 sub, 2 up, 3 average, 4 Paeth; 0 nothing) on
// Row against Prev, in place. False for a type above 4.
bool PngUnfilterRow(uint8_t FilterType, uint8_t* Row, const uint8_t* Prev, size_t RowBytes, size_t PixelOffset);
// Filters Raw against Prev into Out with Filter.
void PngFilterRow(TFilter Filter, const uint8_t* Raw, const uint8_t* Prev, uint8_t* Out, size_t RowBytes,
                  size_t PixelOffset);
// How well a filtered row is likely to compress: the positions j from 2 to
// RowBytes - 1 where byte j repeats byte j - 1 or byte j - 2.
int64_t PngFilterScore(const uint8_t* Row, size_t RowBytes);

// Big-endian numbers of chunk fields.
inline uint32_t PngReadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void PngWriteBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline uint16_t PngReadBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline void PngWriteBE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// The CRC of PNG chunks over Data, continuing from Crc (start with 0).
uint32_t PngCrc(uint32_t Crc, const void* Data, size_t Size);
