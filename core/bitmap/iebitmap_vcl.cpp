// The platform-bitmap location: a TBitmap, owned or wrapped, reached through
// a table of its scan lines.

#include <algorithm>
#include <cstring>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/vclbitmap_helpers.h"
#include "core/util/numeric_routines.h"
#include "platform/graphics/bitmap.h"
#include "platform/system/exceptions.h"

namespace {

// The platform format that holds a pixel format; pfDevice when none does.
TPixelFormat VclFormatFor(TIEPixelFormat Format)
{
    switch (Format) {
    case ie1g:
        return pf1bit;
    case ie8p:
    case ie8g:
    // This makes VclBitmapCanHold accept ie16g, although the samples end up 8 bits wide;
    // AllocateVclBitmap then changes PixelFormat to ie8g to match.
    case ie16g:  // held as 8-bit grey
        return pf8bit;
    case ie24RGB:
        return pf24bit;
    case ie32RGB:
        return pf32bit;
    default:
        return pfDevice;
    }
}

const char* RefusedFormatMessage(TIEPixelFormat Format)
{
    switch (Format) {
    case ie32f:
        return "ie32f pixel format not allowed when Location=ieTBitmap Please set TVevuzIzView.LegacyBitmap=false.";
    case ieCMYK:
        return "ieCMYK pixel format not allowed when Location=ieTBitmap. Please set TVevuzIzView.LegacyBitmap=false.";
    case ieRGB48:
        return "ieRGB48 pixel format not allowed when Location=ieTBitmap Please set TVevuzIzView.LegacyBitmap=false.";
    case ieCIELab:
        return "ieCIELab pixel format not allowed when Location=ieTBitmap Please set TVevuzIzView.LegacyBitmap=false.";
    default:
        return "pixel format not allowed when Location=ieTBitmap";
    }
}

// Sizes the TBitmap to Width x Height; raises when the size is not had
// (memory the platform refuses raises std::bad_alloc already), as rows
// would be missing.
void SizeVclBitmap(TBitmap* Bitmap, int32_t Width, int32_t Height)
{
    Bitmap->SetSize(Width, Height);
    if (Bitmap->Width() != Width || Bitmap->Height() != Height)
        throw EOutOfMemory();
}

// Only these platform formats have rows the bitmap can walk as its own.
bool IsWalkableVclFormat(TPixelFormat Format)
{
    return Format == pf1bit || Format == pf8bit || Format == pf24bit || Format == pf32bit;
}

}  // namespace

int32_t VclPixelFormatBits(TPixelFormat Format)
{
    switch (Format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
        return 15;
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pf32bit:
        return 32;
    default:
        return 0;
    }
}

// Coarser than the mapping in SyncFromVclBitmap: it sees the format alone, so pf8bit gives ie8p
// here even when the bitmap carries a grey palette.
TIEPixelFormat VclToIEPixelFormat(TPixelFormat Format)
{
    switch (Format) {
    case pf1bit:
        return ie1g;
    case pf4bit:
    case pf8bit:
        return ie8p;
    default:
        return ie24RGB;
    }
}

int64_t VclRowLength(int32_t Width, TPixelFormat Format)
{
    return RowLength(Width, VclPixelFormatBits(Format), 32);
}

// SetLocation asks this before it moves any storage, so a format such as ieCMYK is turned down
// while the pixels are still in place.
bool VclBitmapCanHold(TIEPixelFormat Format)
{
    return VclFormatFor(Format) != pfDevice;
}

// ---------------------------------------------------------------------------
// Allocation and shaping

bool TIEBitmap::AllocateVclBitmap(int64_t Size)
{
    // Tested ahead of the try block, so a refusal here leaves the present TBitmap as it was.
    if (PhysicalMemorySize(true) < Size) {
        FStorageRefused = true;
        return false;
    }
    try {
        // An owned TBitmap is replaced by a new one, while a wrapped one belongs to the caller and
        // is reshaped in place. The pointer is cleared before the allocation so that a throwing
        // new leaves null behind, not the address of a deleted object.
        if (!VclBitmapNotOwned) {
            delete VclBitmap;
            VclBitmap = nullptr;
            VclBitmap = new TBitmap();
        }
        // Shrinking first means the format changes below act on a single pixel and not on a whole
        // picture whose content is given up anyway.
        VclBitmap->SetSize(1, 1);
        VclBitmap->SetPixelFormat(pfDevice);
        const TPixelFormat Format = VclFormatFor(PixelFormat);
        // The exception ends in the catch block of this same method, so the caller gets false and
        // FStorageRefused tells the two kinds of failure apart.
        if (Format == pfDevice)
            throw Exception(RefusedFormatMessage(PixelFormat));
        // Has to come after the format lookup and before the palette test: ie16g selects pf8bit,
        // becomes ie8g here, and so gets the grey palette and an 8-bit row geometry below.
        if (PixelFormat == ie16g)
            PixelFormat = ie8g;
        VclBitmap->SetPixelFormat(Format);
        SizeVclBitmap(VclBitmap, Width, Height);
        if (PixelFormat == ie8g)
            SetGrayPalette(VclBitmap);
        RowAlignment = 32;
        RecomputeRowGeometry();
        BuildRowTable();
        UpdateVclPalette();
    } catch (...) {
        // Its memory refused, as against a format it cannot hold.
        FStorageRefused = IsProgramFailure(std::current_exception());
        return false;
    }
    return true;
}

// Takes over the size and format of Source but none of its pixels. Unlike AllocateVclBitmap it
// catches nothing, so a refused size reaches the caller as an exception.
void TIEBitmap::ShapeVclBitmapFor(TIEBitmap* Source)
{
    if (!VclBitmap) {
        VclBitmap = new TBitmap();
        VclBitmapNotOwned = false;
    }
    VclBitmap->SetSize(1, 1);
    VclBitmap->SetPixelFormat(VclFormatFor(Source->PixelFormat));
    SizeVclBitmap(VclBitmap, Source->Width, Source->Height);
    if (Source->PixelFormat == ie8g)
        SetGrayPalette(VclBitmap);
    Width = Source->Width;
    Height = Source->Height;
    PixelFormat = Source->PixelFormat;
    RowAlignment = 32;
    RecomputeRowGeometry();
    BuildRowTable();
}

// Negative sizes count as 0, and a height of 0 leaves the row table empty. The alpha channel goes
// through ResizeStorage, not FitAlphaToSize, which would overwrite its values with 255.
void TIEBitmap::ResizeVclBitmap(int32_t NewWidth, int32_t NewHeight)
{
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    if (!VclBitmap) {
        VclBitmap = new TBitmap();
        VclBitmapNotOwned = false;
    }
    // The platform bitmap keeps the pixels of the common area itself.
    VclBitmap->SetSize(NewWidth, NewHeight);
    // The size is read back from the platform bitmap, so the row table and geometry follow what it
    // really has.
    Width = VclBitmap->Width();
    Height = VclBitmap->Height();
    RecomputeRowGeometry();
    BuildRowTable();
    if (AlphaChannel)
        AlphaChannel->ResizeStorage(Width, Height);
}

void TIEBitmap::WrapVclBitmap(TBitmap* Bitmap, bool FreeFirst)
{
    if (FreeFirst) {
        // Handed our own TBitmap: freeing the storage must not free it.
        const bool Own = Bitmap != nullptr && Bitmap == VclBitmap;
        const bool NotOwned = VclBitmapNotOwned;
        // With the pointer cleared, FreeImage cannot reach the bitmap; pointer and ownership flag
        // are put back afterwards.
        if (Own)
            VclBitmap = nullptr;
        FreeImage(true);
        if (Own) {
            VclBitmap = Bitmap;
            VclBitmapNotOwned = NotOwned;
        }
    }
    if (!Bitmap)
        return;
    if (Bitmap == VclBitmap && Bitmap->Width() == Width && Bitmap->Height() == Height &&
        VclToIEPixelFormat(Bitmap->PixelFormat()) == PixelFormat)
        return;
    // Must be worked out before VclBitmap is assigned below. It decides both whether the old
    // storage is released and whether the ownership flag changes: releasing on a rewrap would hit
    // the very bitmap being wrapped.
    const bool Rewrap = Bitmap == VclBitmap;
    if (!Rewrap) {
        // Storage held until now must not leak behind the wrapped bitmap.
        FreeImage(false);
    }
    // This converts the caller's own object, not a copy: a pf16bit bitmap handed in is pf24bit
    // from here on.
    if (!IsWalkableVclFormat(Bitmap->PixelFormat()))
        Bitmap->SetPixelFormat(pf24bit);
    Width = Bitmap->Width();
    Height = Bitmap->Height();
    switch (Bitmap->PixelFormat()) {
    case pf1bit:
        PixelFormat = ie1g;
        break;
    case pf24bit:
        PixelFormat = ie24RGB;
        break;
    case pf32bit:
        PixelFormat = ie32RGB;
        break;
    default:
        break;  // corrected by the next query
    }
    Location = ieTBitmap;
    if (!Rewrap)
        VclBitmapNotOwned = true;  // a TBitmap of our own stays ours
    VclBitmap = Bitmap;
    TopDown = false;
    RowAlignment = 32;
    RecomputeRowGeometry();
    BuildRowTable();
    // Settles what the switch left open: a pf8bit bitmap becomes ie8g or ie8p here, with geometry,
    // palette and row table redone if the format differs from the one held.
    SyncFromVclBitmap();
    // The call inside SyncFromVclBitmap is not enough, because Width and Height were already set
    // above and it may find no difference to act on.
    FitAlphaToSize();
}

// ---------------------------------------------------------------------------
// Upkeep

void TIEBitmap::SyncFromVclBitmap()
{
    if (!VclBitmap)
        return;
    // Rows of other platform formats cannot be walked as this bitmap's rows.
    if (!IsWalkableVclFormat(VclBitmap->PixelFormat()))
        VclBitmap->SetPixelFormat(pf24bit);

    TIEPixelFormat Implied;
    switch (VclBitmap->PixelFormat()) {
    case pf1bit:
        Implied = ie1g;
        break;
    case pf8bit:
        // An alpha channel counts as grey whatever palette its bitmap carries; other 8-bit bitmaps
        // need a grey palette for that.
        Implied = IsAlphaChannel || HasGrayPalette(VclBitmap) ? ie8g : ie8p;
        break;
    case pf32bit:
        Implied = ie32RGB;
        break;
    default:
        Implied = ie24RGB;
        break;
    }
    const int32_t W = VclBitmap->Width();
    const int32_t H = VclBitmap->Height();
    if (W != Width || H != Height || Implied != PixelFormat) {
        Width = W;
        Height = H;
        PixelFormat = Implied;
        RecomputeRowGeometry();
        // Palette is kept for ie8p alone: allocated if missing, released for other formats.
        if (PixelFormat == ie8p) {
            if (!Palette)
                AllocatePalette();
        } else {
            FreePalette();
        }
        FitAlphaToSize();
        BuildRowTable();
    }
    // The platform bitmap may have moved its pixels without changing shape. Comparing the address
    // of row 0 detects a new buffer without walking all rows.
    if (Height > 0 && (RowTable.empty() || VclBitmap->ScanLine(0) != RowTable[0]))
        BuildRowTable();
    // Done on each call, as a changed palette shows in neither size nor format.
    if (PixelFormat == ie8p)
        CopyVclPalette(VclBitmap, this);
}

// A channel of the wrong size is not scaled or cropped: its old values are dropped and every pixel
// gets 255. One that already fits is left untouched.
void TIEBitmap::FitAlphaToSize()
{
    if (!AlphaChannel || (AlphaChannel->Width == Width && AlphaChannel->Height == Height))
        return;
    AlphaChannel->Allocate(Width, Height, ie8g);
    AlphaChannel->Fill(255);
}

// GetScanline hands out these pointers directly, so the table must be rebuilt after whatever can
// make the platform bitmap replace its buffer, such as a new size or format.
void TIEBitmap::BuildRowTable()
{
    FreeRowTable();
    if (!VclBitmap || Height < 1)
        return;
    RowTable.resize(size_t(Height));
    for (int32_t Y = 0; Y < Height; ++Y)
        RowTable[size_t(Y)] = VclBitmap->ScanLine(Y);
}

void TIEBitmap::FreeRowTable()
{
    RowTable.clear();
    // clear alone would keep the capacity; this asks for the memory back as well.
    RowTable.shrink_to_fit();
}

// Carries Palette to the platform bitmap, the opposite direction of CopyVclPalette in
// SyncFromVclBitmap. Outside ieTBitmap it does nothing, so SetLocation can call it without testing
// the location.
void TIEBitmap::UpdateVclPalette()
{
    if (Location != ieTBitmap || !VclBitmap || PaletteCount < 1 || !Palette)
        return;
    TPaletteEntry Entries[256];
    // The cap matches the size of Entries. A PaletteCount of 16 writes entries 0 to 15 and leaves
    // the others alone.
    const int32_t Count = std::min(PaletteCount, 256);
    for (int32_t I = 0; I < Count; ++I)
        Entries[I] = TPaletteEntry{Palette[I].r, Palette[I].g, Palette[I].b, 0};
    VclBitmap->SetPaletteEntries(0, Count, Entries);
}

void TIEBitmap::UpdateCanvasTransform()
{
    // A platform bitmap is always reached through its own scan lines, top
    // row first, and a wrapped top-down buffer never becomes one (moving it
    // copies the rows in order), so its canvas needs no flipped transform.
}

// Moves the pixels into a platform bitmap if they live elsewhere and returns the held object
// itself, not a copy. The result is null when the move is refused, as for a picture in ie32f.
TBitmap* TIEBitmap::GetVclBitmap()
{
    SetLocation(ieTBitmap);
    UpdateCanvasTransform();
    return Location == ieTBitmap ? VclBitmap : nullptr;
}

// Asking for the canvas has a lasting effect: the pixels stay in ieTBitmap afterwards, so row
// pointers taken before the move must be fetched again.
TCanvas* TIEBitmap::GetCanvas()
{
    if (Location == ieMemory || Location == ieFile)
        SetLocation(ieTBitmap);
    UpdateCanvasTransform();
    return Location == ieTBitmap && VclBitmap ? VclBitmap->Canvas() : nullptr;
}

bool TIEBitmap::CopyVclBitmapIntoVclLocation(TBitmap* Bitmap)
{
    // Null is a failure, while copying the held bitmap onto itself is a success with nothing to
    // do.
    if (!Bitmap || Bitmap == VclBitmap)
        return Bitmap != nullptr;
    try {
        if (!VclBitmap) {
            VclBitmap = new TBitmap();
            VclBitmapNotOwned = false;
        }
        // pf8bit is converted too, although its rows could be walked, so no palette has to be
        // carried over; the conversion changes the bitmap passed in. A pf8bit source thus arrives
        // as ie24RGB, which is why the switch below has no 8-bit case and the palette is freed.
        if (!IsWalkableVclFormat(Bitmap->PixelFormat()) || Bitmap->PixelFormat() == pf8bit)
            Bitmap->SetPixelFormat(pf24bit);
        CopyVclBitmap(Bitmap, VclBitmap);
    } catch (...) {
        // Size, format and geometry fields are assigned only after the try block, so they still
        // hold their former values here.
        return false;
    }
    Width = VclBitmap->Width();
    Height = VclBitmap->Height();
    switch (VclBitmap->PixelFormat()) {
    case pf1bit:
        PixelFormat = ie1g;
        break;
    case pf32bit:
        PixelFormat = ie32RGB;
        break;
    default:
        PixelFormat = ie24RGB;
        break;
    }
    FreePalette();
    RowAlignment = 32;
    RecomputeRowGeometry();
    BuildRowTable();
    FitAlphaToSize();
    Full = false;
    return true;
}
