#pragma once

// What the geometry routines share: rows of a bitmap held together, result
// bitmaps that keep the storage settings of the picture they replace, the
// swap of a finished result into place, and background values per format.

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/hyiedefs.h"

namespace geometry {

// Bytes per pixel of the byte formats; 0 for ie1g and ieEmptyFormat.
inline int32_t BytesPerPixel(TIEPixelFormat Format)
{
    const int32_t Bits = BitCountOf(Format);
    return Bits >= 8 ? Bits / 8 : 0;
}

// Every row of a bitmap readable (and writable) at once: rows of a bitmap in
// a temporary file are mapped for the life of the view, the others are
// reached where they lie. Mode: ieaRead for a source (nothing is written
// back), ieaWrite for a target that is written whole, both for a change in
// place. Map raises what the bitmap raises; the destructor never raises.
class TRowsView {
public:
    TRowsView(TIEBitmap* Bitmap, uint8_t Mode);
    ~TRowsView();
    TRowsView(const TRowsView&) = delete;
    TRowsView& operator=(const TRowsView&) = delete;
    uint8_t* operator[](int32_t Row) const { return FRows[size_t(Row)]; }
    // Writes mapped rows back now (targets), raising a write failure.
    void Release();

private:
    TIEBitmap* FBitmap;
    uint8_t FSavedMode;
    std::vector<uint8_t*> FRows;
    bool FReleased = false;
};

// An empty bitmap that stores its pixels the way Model does (threshold for
// temporary files, allocator, row alignment, conversion settings).
std::unique_ptr<TIEBitmap> NewBitmapLike(TIEBitmap* Model);
// Allocates Bitmap (new or reused) as Width x Height of Format, taking
// Model's palette for ie8p. False when the size is below 1 or no storage can
// be had.
bool AllocateLike(TIEBitmap& Bitmap, TIEBitmap* Model, int32_t Width, int32_t Height, TIEPixelFormat Format);

// Puts Result's pixels, size, format and palette in place of Bitmap's;
// Bitmap's alpha channel stays, cut or padded (transparent) to the new size
// keeping its top-left part. Result is left empty or freed. Never fails
// once Result is allocated, except for a bitmap over a platform bitmap,
// which keeps its platform bitmap and takes a copy (false when that copy
// cannot be had; the bitmap is then as it was).
bool ReplacePixels(TIEBitmap* Bitmap, TIEBitmap* Result);
// Makes Alpha (an ie8g bitmap of Bitmap's size) Bitmap's alpha channel,
// replacing the old one; Full is recomputed.
void ReplaceAlpha(TIEBitmap* Bitmap, std::unique_ptr<TIEBitmap> Alpha);

// The bytes of one pixel of Format showing the colour Color (0x00RRGGBB):
// the format's own conversion of that colour (grey level, 16-bit words,
// CMYK, Lab, float), the nearest entry of Palette for ie8p. Pixel receives
// BytesPerPixel(Format) bytes (nothing for ie1g).
void ColourToPixel(TIEPixelFormat Format, uint32_t Color, const TRGB* Palette, int32_t PaletteCount,
                   uint8_t* Pixel);

// A buffer of Count elements without initialisation; empty when memory
// cannot be had (so callers fail cleanly instead of aborting).
template <typename T>
std::unique_ptr<T[]> TryAllocate(int64_t Count)
{
    if (Count <= 0 || uint64_t(Count) > uint64_t(IEMaxBitmapBytes) / sizeof(T))
        return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(Count)]);
}

// Reports Percent through OnProgress when assigned and when it changed.
class TProgressReporter {
public:
    TProgressReporter(TObject* Sender, const TIEProgressEvent& OnProgress) : FSender(Sender), FOnProgress(OnProgress)
    {
    }
    void Report(int32_t Percent)
    {
        if (FOnProgress && Percent != FLast) {
            FLast = Percent;
            FOnProgress(FSender, Percent);
        }
    }
    // Trunc(Done * 100 / Total).
    void Step(int64_t Done, int64_t Total)
    {
        if (FOnProgress && Total > 0)
            Report(int32_t(Done * 100 / Total));
    }

private:
    TObject* FSender;
    const TIEProgressEvent& FOnProgress;
    int32_t FLast = -1;
};

}  // namespace geometry
