#pragma once

// TIEDibbitmap: a picture that the platform's drawing can paint on (a
// platform bitmap with its canvas, in place of a DIB section selected into a
// memory device context) and that can be read back one row at a time. Metafile
// renderings and placeholders are drawn on it and then copied into a
// TIEBitmap.
//
// Rows are reached through GetScanline only: row 0 is the top row, whatever
// the memory order of the platform bitmap behind it.

#include <cstdint>
#include <memory>

#include "core/bitmap/iebitmap.h"

class TBitmap;
class TCanvas;

class TIEDibbitmap : public TIEBaseBitmap {
public:
    // An empty bitmap.
    TIEDibbitmap();
    ~TIEDibbitmap() override;
    TIEDibbitmap(const TIEDibbitmap&) = delete;
    TIEDibbitmap& operator=(const TIEDibbitmap&) = delete;

    // Address of row Row (0 = top); nullptr when empty or out of range.
    uint8_t* GetScanline(int32_t Row) override;
    int32_t GetBitCount() override { return BitCount; }
    int32_t GetHeight() override { return Height; }
    int32_t GetWidth() override { return Width; }
    // ie1g for 1 bit, ie24RGB for 24 bits, ieEmptyFormat for other depths.
    TIEPixelFormat GetPixelFormat() override;
    int32_t GetRowLen() override { return RowLen; }
    // No palette: nil, black, nothing, 0.
    TRGB* GetPaletteBuffer() override { return nullptr; }
    TRGB GetPaletteEntry(int32_t) override { return TRGB{0, 0, 0}; }
    void SetPaletteEntry(int32_t, uint32_t) override {}
    int32_t GetPaletteCount() override { return 0; }
    // ie1g: 1 bit, ie24RGB: 24 bits; any other format answers False and
    // leaves the bitmap as it was.
    bool Allocate(int32_t Width, int32_t Height, TIEPixelFormat PixelFormat) override;
    // From another TIEDibbitmap: its size, depth and pixels. When the storage
    // cannot be had this bitmap ends empty. Other classes: nothing.
    void Assign(TObject* Source) override;
    void CopyPaletteTo(TObject*) override {}

    // Pixels of Width x Height at BitCount bits (1, 8, 16, 24 or 32; 1-bit
    // pixels read black for 0 and white for 1, like ie1g). False for a size
    // below 1, another depth, a size beyond IEMaxBitmapBytes or when the
    // memory cannot be had; the previous pixels are gone either way. New
    // pixels are zero.
    bool AllocateBits(int32_t Width, int32_t Height, int32_t BitCount);
    // Releases the pixels; width, height and bit count become 0.
    void FreeBits();

    // The canvas that draws on the pixels; nullptr when empty. Rows fetched
    // before a drawing must be fetched again after it.
    TCanvas* GetCanvas();
    // The platform bitmap behind the pixels; nullptr when empty.
    TBitmap* GetPlatformBitmap() { return Bits.get(); }

private:
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitCount = 0;
    int32_t RowLen = 0;
    std::unique_ptr<TBitmap> Bits;
};

// Bitmap takes Dib's pixels: ie1g for a 1-bit DIB, ie8g for 8 bits, ie24RGB
// for 24 bits, at the DIB's size (other depths keep Bitmap's allocation), then
// every row is copied (the shorter row length). Nothing for a nil Dib. False
// when Bitmap's storage cannot be had (Bitmap then empty).
bool CopyDibbitmapIntoBitmap(TIEDibbitmap* Dib, TIEBitmap* Bitmap);
