#pragma once

// TIEWorkBitmap: a bare block of rows for the intermediate passes of the
// resamplers, without storage choices, palette or alpha channel: a row is
// one multiplication away, and asking again for the same size keeps the
// block, so one work bitmap can serve many calls.
//
// Rows are kept last row first, like a single-block TIEBitmap. Workers may
// write different rows at the same time: rows never move while allocated.

#include <cstdint>

class TIEWorkBitmap {
public:
    // Empty when Width or Height is below 1, else Allocate(Width, Height,
    // BitsPerPixel).
    TIEWorkBitmap(int32_t Width = 0, int32_t Height = 0, int32_t BitsPerPixel = 0);
    ~TIEWorkBitmap();
    TIEWorkBitmap(const TIEWorkBitmap&) = delete;
    TIEWorkBitmap& operator=(const TIEWorkBitmap&) = delete;

    // A block of RowLength(Width, BitsPerPixel, 32) x Height bytes. Nothing
    // happens when all three equal the current values and the block is there.
    // False, with the bitmap empty, for a size or depth below 1, a block
    // beyond the largest the library asks for, or when the memory cannot be
    // had. The bytes are zero only for blocks from 1 MB on.
    bool Allocate(int32_t Width, int32_t Height, int32_t BitsPerPixel);
    // Gives the block back and zeroes the fields.
    void FreeBits();

    // Address of row Row (0 = first row). Not checked against the height.
    uint8_t* GetScanline(int32_t Row) const { return Bits + int64_t(RowLen) * (Height - 1 - Row); }

    bool IsEmpty() const { return Bits == nullptr; }
    int32_t GetWidth() const { return Width; }
    int32_t GetHeight() const { return Height; }
    int32_t GetBitsPerPixel() const { return BitsPerPixel; }
    int32_t GetRowLen() const { return RowLen; }
    uint8_t* GetBits() const { return Bits; }

private:
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
    int32_t RowLen = 0;
    uint8_t* Bits = nullptr;
};
