/*
 * Keeps a picture in a platform bitmap, so that drawing on its canvas and reading it by rows reach
 * the same pixels. AllocateBits alone creates the storage; Allocate and Assign go through it, and
 * FreeBits returns the object to empty. While Bits is null, width, height, depth and row length
 * are all 0, and the row and canvas getters answer null.
 */
#include "core/dib/dib_bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/util/memory_helpers.h"
#include "core/util/numeric_routines.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

// The platform format that holds BitCount bits per pixel with rows of
// RowLength(Width, BitCount, 32) bytes; pfDevice for a depth it cannot hold.
TPixelFormat PlatformFormatOf(int32_t BitCount)
{
    switch (BitCount) {
    case 1:
        return pf1bit;
    case 8:
        return pf8bit;
    case 16:
        return pf15bit;  // a 16-bit DIB without masks is 5-5-5
    case 24:
        return pf24bit;
    case 32:
        return pf32bit;
    default:
        return pfDevice;
    }
}

}  // namespace

TIEDibbitmap::TIEDibbitmap() = default;

// Defined here rather than in the header because Bits can only be destroyed where TBitmap is a
// complete type.
TIEDibbitmap::~TIEDibbitmap()
{
    FreeBits();
}

uint8_t* TIEDibbitmap::GetScanline(int32_t Row)
{
    if (!Bits || Row < 0 || Row >= Height)
        return nullptr;
    return Bits->ScanLine(Row);
}

// Depths 8, 16 and 32 report ieEmptyFormat even while they hold pixels, so test for emptiness by
// other means; CopyDibbitmapIntoBitmap goes by the bit count instead.
TIEPixelFormat TIEDibbitmap::GetPixelFormat()
{
    switch (BitCount) {
    case 1:
        return ie1g;
    case 24:
        return ie24RGB;
    default:
        return ieEmptyFormat;
    }
}

bool TIEDibbitmap::Allocate(int32_t NewWidth, int32_t NewHeight, TIEPixelFormat PixelFormat)
{
    switch (PixelFormat) {
    case ie1g:
        return AllocateBits(NewWidth, NewHeight, 1);
    case ie24RGB:
        return AllocateBits(NewWidth, NewHeight, 24);
    default:
        return false;
    }
}

bool TIEDibbitmap::AllocateBits(int32_t NewWidth, int32_t NewHeight, int32_t NewBitCount)
{
    // Freeing first means old and new pixels never take memory together, and every failure below
    // leaves a consistent empty bitmap.
    FreeBits();
    const TPixelFormat Format = PlatformFormatOf(NewBitCount);
    if (NewWidth < 1 || NewHeight < 1 || Format == pfDevice)
        return false;
    // Rows are padded to 32 bits: 10 pixels at 24 bits are 240 bits, stored as 256, or 32 bytes.
    const int64_t Row = RowLength(NewWidth, NewBitCount, 32);
    // Row is held to 32 bits before it is multiplied, so the 64-bit product with the height cannot
    // overflow.
    if (Row <= 0 || Row > INT32_MAX || Row * NewHeight > IEMaxBitmapBytes || Row * NewHeight > MaxMemoryBlockSize())
        return false;
    std::unique_ptr<TBitmap> New(new (std::nothrow) TBitmap);
    if (!New)
        return false;
    try {
        New->SetPixelFormat(Format);
        if (Format == pf1bit)
            New->SetMonochrome(true);  // entry 0 black, entry 1 white
        New->SetSize(NewWidth, NewHeight);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The platform refuses a size it cannot hold by staying empty.
    if (New->Width() != NewWidth || New->Height() != NewHeight || !New->ScanLine(0) ||
        New->BytesPerLine() != Row)
        return false;
    // The fields are set only after the platform bitmap has passed each check, so RowLen matches
    // its real row length and row copies can rely on it.
    Width = NewWidth;
    Height = NewHeight;
    BitCount = NewBitCount;
    RowLen = int32_t(Row);
    Bits = std::move(New);
    return true;
}

void TIEDibbitmap::FreeBits()
{
    Bits.reset();
    Width = Height = BitCount = RowLen = 0;
}

void TIEDibbitmap::Assign(TObject* Source)
{
    auto* Dib = dynamic_cast<TIEDibbitmap*>(Source);
    // A null source or another class fails the cast. Self-assignment must stop here, since
    // AllocateBits would free the very pixels to be copied.
    if (!Dib || Dib == this)
        return;
    if (!Dib->Bits) {
        FreeBits();
        return;
    }
    if (!AllocateBits(Dib->Width, Dib->Height, Dib->BitCount))
        return;  // empty, never half copied
    for (int32_t Y = 0; Y < Height; ++Y)
        std::memcpy(Bits->ScanLine(Y), Dib->Bits->ScanLine(Y), size_t(RowLen));
}

TCanvas* TIEDibbitmap::GetCanvas()
{
    return Bits ? Bits->Canvas() : nullptr;
}

bool CopyDibbitmapIntoBitmap(TIEDibbitmap* Dib, TIEBitmap* Bitmap)
{
    if (!Dib || !Bitmap)
        return true;
    TIEPixelFormat Format = ieEmptyFormat;
    switch (Dib->GetBitCount()) {
    case 1:
        Format = ie1g;
        break;
    case 8:
        Format = ie8g;
        break;
    case 24:
        Format = ie24RGB;
        break;
    default:
        break;
    }
    if (Format != ieEmptyFormat && !Bitmap->Allocate(Dib->GetWidth(), Dib->GetHeight(), Format))
        return false;
    if (Bitmap->IsEmpty())
        return true;
    // For depths without a matching format Bitmap keeps its own size, so both limits are needed to
    // stay inside the smaller of the two pictures.
    const int32_t Rows = std::min(Dib->GetHeight(), Bitmap->GetHeight());
    const size_t Bytes = size_t(std::min(Dib->GetRowLen(), Bitmap->GetRowLen()));
    const uint8_t SavedMode = Bitmap->AccessMode;
    Bitmap->AccessMode = ieaWrite;
    for (int32_t Y = 0; Y < Rows; ++Y)
        std::memcpy(Bitmap->GetScanline(Y), Dib->GetScanline(Y), Bytes);
    Bitmap->AccessMode = SavedMode;
    Bitmap->Full = false;
    return true;
}
