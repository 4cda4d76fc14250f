// The bitmap container: construction, queries, allocation and release,
// palette, alignment and size changes, and the hand-over of storage.

#include "core/bitmap/iebitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/bitmap/iebitmap_access_scope.h"
#include "core/defaults/library_defaults.h"
#include "core/util/numeric_routines.h"
#include "platform/graphics/bitmap.h"
#include "platform/system/rounding.h"

namespace {

// Threshold of a bitmap when the physical memory cannot be read.
constexpr int64_t FallbackMinFileSize = 33554432;  // 32 MB

int64_t DefaultMinFileSize()
{
    if (MinFileSizeOverride != -1)
        return MinFileSizeOverride;
    // Pictures up to about three quarters of the physical memory stay in RAM.
    const int64_t Size = Trunc64(static_cast<long double>(PhysicalMemorySize(false)) / 1.3L);
    return Size == 0 ? FallbackMinFileSize : Size;
}

}  // namespace

TIEBitmap::TIEBitmap() : FileBuffer(std::make_unique<TIEFileBuffer>())
{
    MinFileSize = DefaultMinFileSize();
}

TIEBitmap::TIEBitmap(int32_t Width, int32_t Height, TIEPixelFormat PixelFormat) : TIEBitmap()
{
    Allocate(Width, Height, PixelFormat);
}

TIEBitmap::~TIEBitmap()
{
    FreeImage(true);
}

// ---------------------------------------------------------------------------
// Queries

int32_t TIEBitmap::GetBitCount()
{
    if (Location == ieTBitmap)
        SyncFromVclBitmap();
    return BitCount;
}

int32_t TIEBitmap::GetHeight()
{
    if (Location == ieTBitmap)
        SyncFromVclBitmap();
    return Height;
}

int32_t TIEBitmap::GetWidth()
{
    if (Location == ieTBitmap)
        SyncFromVclBitmap();
    return Width;
}

TIEPixelFormat TIEBitmap::GetPixelFormat()
{
    if (Location == ieTBitmap)
        SyncFromVclBitmap();
    return PixelFormat;
}

int32_t TIEBitmap::GetRowLen()
{
    if (Location == ieTBitmap)
        SyncFromVclBitmap();
    return RowLen;
}

int32_t TIEBitmap::GetChannelCount()
{
    if (Location == ieTBitmap)
        SyncFromVclBitmap();
    return ChannelCount;
}

bool TIEBitmap::IsEmpty() const
{
    return Width == 0 || Height == 0 || RowLen == 0 || BitCount == 0;
}

// ---------------------------------------------------------------------------
// Allocation and release

bool TIEBitmap::Allocate(int32_t NewWidth, int32_t NewHeight, TIEPixelFormat NewFormat)
{
    if (Location == ieTBitmap)
        SyncFromVclBitmap();
    const bool Discarded = PixelsVoid;
    PixelsVoid = false;
    // Re-allocating the same picture in a loop is free; after DiscardPixels
    // it costs a clear of the memory.
    if (!NeedsRealloc && !IsEmpty() && NewWidth == Width && NewHeight == Height && NewFormat == PixelFormat &&
        (!Discarded || ClearMemoryInPlace()))
        return true;

    if (VclBitmapNotOwned) {
        // The caller's TBitmap is reshaped, not replaced. The palette goes
        // all the same: only ie8p has one after an allocation.
        delete AlphaChannel;
        AlphaChannel = nullptr;
        FreePalette();
    } else {
        FreeImage(true);
    }

    Width = NewWidth;
    Height = NewHeight;
    PixelFormat = NewFormat;
    bool Ok = false;
    try {
        Ok = AllocateImage();
    } catch (...) {
        // The program's own failure (no temporary file for a large
        // picture): the bitmap is left empty, as after any failure.
        FreeImage(true);
        Width = 0;
        Height = 0;
        NeedsRealloc = false;
        throw;
    }
    if (!Ok) {
        FreeImage(true);
        Width = 0;
        Height = 0;
    }
    NeedsRealloc = false;
    return Ok;
}

void TIEBitmap::FreeImage(bool FreeAlpha)
{
    PixelsVoid = false;
    if (FreeAlpha) {
        delete AlphaChannel;
        AlphaChannel = nullptr;
    }
    FreePalette();

    // Closing the store discards every view, mapped rows included; nothing
    // is worth writing back when the storage goes.
    CurrentRow = nullptr;
    MappedRows.clear();
    MappedRowIndices.clear();
    FileBuffer->Close();

    if (!MemoryNotOwned)
        FreeSingleBlock();
    AlignedBlock = nullptr;
    RawBlock = nullptr;

    if (!VclBitmapNotOwned)
        delete VclBitmap;
    VclBitmap = nullptr;

    FreeRowTable();
    FreeSegments();

    Width = 0;
    Height = 0;
    RowLen = 0;
    BitCount = 0;
    ChannelCount = 0;
    Full = false;
    VclBitmapNotOwned = false;
    MemoryNotOwned = false;
    // Only a wrapped caller buffer can run top-down; storage allocated
    // later must not inherit the flag.
    TopDown = false;
}

bool TIEBitmap::ClearMemoryInPlace()
{
    // A palette picture would need its palette rebuilt too; it is small
    // enough to allocate anew.
    if (PixelFormat == ie8p)
        return false;
    if (Location == ieTBitmap && VclBitmap) {
        // The platform bitmap of the same size and format keeps its memory
        // (a view's own bitmap, which this one wraps, as well): a fresh one
        // would be allocated and zero-filled again, page faults and all,
        // for every picture of a run of like pictures.
        for (int32_t Row = 0; Row < Height; ++Row)
            if (uint8_t* Line = VclBitmap->ScanLine(Row))
                std::memset(Line, 0, size_t(RowLen));
        BuildRowTable();
        delete AlphaChannel;
        AlphaChannel = nullptr;
        Full = false;
        return true;
    }
    if (Location != ieMemory || MemoryNotOwned)
        return false;
    if (SegmentCount > 0) {
        for (int32_t Row = 0; Row < Height; Row += RowsPerSegment)
            std::memset(MemoryRow(Row), 0, size_t(RowLen) * size_t(std::min(RowsPerSegment, Height - Row)));
    } else if (AlignedBlock) {
        std::memset(AlignedBlock, 0, size_t(RowLen) * size_t(Height));
    } else {
        return false;
    }
    // As after any allocation, the old alpha channel goes.
    delete AlphaChannel;
    AlphaChannel = nullptr;
    Full = false;
    return true;
}

bool TIEBitmap::AllocatePalette()
{
    FreePalette();
    // Zeroed, so no stale heap bytes reach a written file.
    Palette = static_cast<TRGB*>(std::calloc(256, sizeof(TRGB)));
    if (!Palette)
        return false;
    PaletteCount = 256;
    return true;
}

void TIEBitmap::FreePalette()
{
    std::free(Palette);
    Palette = nullptr;
    PaletteCount = 0;
}

void TIEBitmap::RecomputeRowGeometry()
{
    BitCount = BitCountOf(PixelFormat);
    ChannelCount = ChannelsOf(PixelFormat);
    const int64_t Len = RowLength(Width, BitCount, RowAlignment);
    RowLen = Len > INT32_MAX ? 0 : static_cast<int32_t>(Len);
}

// ---------------------------------------------------------------------------
// Palette

TRGB* TIEBitmap::GetPaletteBuffer()
{
    return Palette;
}

int32_t TIEBitmap::GetPaletteCount()
{
    return PaletteCount;
}

TRGB TIEBitmap::GetPaletteEntry(int32_t Index)
{
    if (Index < 0 || Index >= PaletteCount || !Palette)
        return TRGB{0, 0, 0};
    return Palette[Index];
}

void TIEBitmap::SetPaletteEntry(int32_t Index, uint32_t Color)
{
    if (Index < 0 || Index >= PaletteCount || !Palette)
        return;
    Palette[Index] = PackedToTRGB(Color);
    UpdateVclPalette();
}

void TIEBitmap::CopyPaletteTo(TObject* DestObject)
{
    auto* Dest = dynamic_cast<TIEBitmap*>(DestObject);
    if (!Dest || Dest == this)
        return;
    // The colour count travels with a palette: a target that loses its
    // palette forgets its count, one that never had a palette keeps it.
    if (Dest->Palette)
        Dest->PaletteUsed = 256;
    Dest->FreePalette();
    if (PaletteCount > 0 && Palette) {
        Dest->Palette = static_cast<TRGB*>(std::calloc(std::max(PaletteCount, 256), sizeof(TRGB)));
        if (!Dest->Palette)
            return;
        std::memcpy(Dest->Palette, Palette, size_t(PaletteCount) * sizeof(TRGB));
        Dest->PaletteCount = PaletteCount;
        Dest->PaletteUsed = PaletteUsed;
        Dest->UpdateVclPalette();
    }
}

// ---------------------------------------------------------------------------
// Format and alignment

bool TIEBitmap::SetPixelFormat(TIEPixelFormat NewFormat)
{
    if (GetPixelFormat() == NewFormat)
        return true;
    if (unsigned(NewFormat) >= unsigned(IEPixelFormatCount))
        return false;
    // Without pixels there is nothing to convert: the format is simply
    // recorded for the next allocation.
    if (IsEmpty() && Location != ieTBitmap) {
        PixelFormat = NewFormat;
        return true;
    }
    return ChangePixelFormat(NewFormat);
}

void TIEBitmap::SetRowAlignment(int32_t Bits)
{
    // Rows are whole bytes: only multiples of 8 bits make sense.
    if (Bits == RowAlignment || Bits < 8 || Bits % 8 != 0)
        return;
    NeedsRealloc = true;
    // A platform bitmap's rows are 32-bit aligned by the platform.
    if (Location == ieTBitmap)
        return;
    if (IsEmpty()) {
        RowAlignment = Bits;
        return;
    }
    TIEBitmap Old;
    MoveStorageTo(&Old);
    RowAlignment = Bits;
    if (!Allocate(Old.Width, Old.Height, Old.PixelFormat)) {
        Old.MoveStorageTo(this);  // back as it was, old alignment included
        return;
    }
    CopyRowsFrom(&Old);
    Old.CopyPaletteTo(this);
    AlphaChannel = Old.AlphaChannel;
    Old.AlphaChannel = nullptr;
    Full = Old.Full;
    // The next Allocate allocates anew even with this size and format.
    NeedsRealloc = true;
}

// ---------------------------------------------------------------------------
// Size changes

void TIEBitmap::SetWidth(int32_t NewWidth)
{
    if (Location == ieTBitmap)
        SyncFromVclBitmap();
    if (NewWidth == Width)
        return;
    if (Location == ieTBitmap)
        ResizeVclBitmap(NewWidth, Height);
    else
        ResizeStorage(NewWidth, Height);
}

void TIEBitmap::SetHeight(int32_t NewHeight)
{
    if (Location == ieTBitmap)
        SyncFromVclBitmap();
    if (NewHeight == Height)
        return;
    if (Location == ieTBitmap)
        ResizeVclBitmap(Width, NewHeight);
    else
        ResizeStorage(Width, NewHeight);
}

void TIEBitmap::ResizeStorage(int32_t NewWidth, int32_t NewHeight)
{
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    if (PixelFormat == ieEmptyFormat || NewWidth == 0 || NewHeight == 0) {
        // Nothing to carry over: the size is only recorded (a later
        // SetWidth/SetHeight with both dimensions allocates).
        if (!IsEmpty())
            FreeImage(false);
        Width = NewWidth;
        Height = NewHeight;
        if (AlphaChannel)
            AlphaChannel->ResizeStorage(NewWidth, NewHeight);
        return;
    }

    TIEBitmap Old;
    MoveStorageTo(&Old);
    if (!Allocate(NewWidth, NewHeight, Old.PixelFormat)) {
        Old.MoveStorageTo(this);  // keep the picture rather than lose it
        return;
    }
    if (!Old.IsEmpty())
        CopyRowsFrom(&Old);
    Old.CopyPaletteTo(this);
    AlphaChannel = Old.AlphaChannel;
    Old.AlphaChannel = nullptr;
    Full = false;
    if (AlphaChannel)
        AlphaChannel->ResizeStorage(NewWidth, NewHeight);
}

void TIEBitmap::CopyRowsFrom(TIEBitmap* Source)
{
    // Each row crosses a temporary file once: the target is fresh storage
    // (zero), so its rows need not be read in.
    TAccessModeScope ReadOnly(Source, ieaRead);
    TAccessModeScope WriteOnly(this, ieaWrite);
    const int32_t Rows = std::min(Height, Source->Height);
    const bool HighBytes = Source->PixelFormat == ie16g && PixelFormat == ie8g;
    const int64_t Bytes = std::min(RowLen, Source->RowLen);
    for (int32_t Y = 0; Y < Rows; ++Y) {
        const uint8_t* From = Source->GetScanline(Y);
        uint8_t* To = GetScanline(Y);
        if (HighBytes) {
            // A platform bitmap holds 16-bit grey as 8-bit grey.
            for (int32_t X = 0; X < Width; ++X)
                To[X] = From[2 * X + 1];
        } else {
            std::memcpy(To, From, size_t(Bytes));
        }
    }
}

// ---------------------------------------------------------------------------
// Hand-over of storage

void TIEBitmap::TakeStorageFields(TIEBitmap& S)
{
    Width = S.Width;
    Height = S.Height;
    BitCount = S.BitCount;
    ChannelCount = S.ChannelCount;
    RowLen = S.RowLen;
    PixelFormat = S.PixelFormat;
    CurrentRow = S.CurrentRow;
    Palette = S.Palette;
    PaletteCount = S.PaletteCount;
    AlphaChannel = S.AlphaChannel;
    IsAlphaChannel = S.IsAlphaChannel;
    AlignedBlock = S.AlignedBlock;
    RawBlock = S.RawBlock;
    RawBlockKind = S.RawBlockKind;
    VclBitmap = S.VclBitmap;
    Location = S.Location;
    Full = S.Full;
    VclBitmapNotOwned = S.VclBitmapNotOwned;
    MemoryNotOwned = S.MemoryNotOwned;
    RowTable = std::move(S.RowTable);
    SegmentCount = S.SegmentCount;
    RowsPerSegment = S.RowsPerSegment;
    Segments = std::move(S.Segments);
    TopDown = S.TopDown;
    BilevelMode = S.BilevelMode;
    RowAlignment = S.RowAlignment;
    AllocatorKind = S.AllocatorKind;
    NeedsRealloc = S.NeedsRealloc;
    // The file store and its views travel together.
    FileBuffer = std::move(S.FileBuffer);
    MappedRows = std::move(S.MappedRows);
    MappedRowIndices = std::move(S.MappedRowIndices);
}

void TIEBitmap::ResetStorageFields()
{
    Width = 0;
    Height = 0;
    BitCount = 0;
    ChannelCount = 0;
    RowLen = 0;
    PixelFormat = ieEmptyFormat;
    CurrentRow = nullptr;
    Palette = nullptr;
    PaletteCount = 0;
    AlphaChannel = nullptr;
    AlignedBlock = nullptr;
    RawBlock = nullptr;
    VclBitmap = nullptr;
    RowTable.clear();
    SegmentCount = 0;
    RowsPerSegment = 0;
    Segments.clear();
    Full = false;
    TopDown = false;
    VclBitmapNotOwned = false;
    MemoryNotOwned = false;
    NeedsRealloc = true;
    PixelsVoid = false;  // no pixels, nothing to discard
    FileBuffer = std::make_unique<TIEFileBuffer>();
    MappedRows.clear();
    MappedRowIndices.clear();
}

void TIEBitmap::MoveStorageTo(TIEBitmap* Dest)
{
    if (!Dest || Dest == this)
        return;
    Dest->FreeImage(true);
    Dest->TakeStorageFields(*this);
    ResetStorageFields();
}
