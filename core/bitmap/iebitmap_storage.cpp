// Where a bitmap's pixels live: choice of the location by size, the aligned
// memory block, memory segments, the temporary file, row access in each, the
// move between locations and wrapped caller buffers.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <sys/mman.h>
#include <sys/stat.h>

#include "core/bitmap/bounded_storage.h"
#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_segments.h"
#include "core/defaults/library_defaults.h"
#include "core/util/memory_helpers.h"
#include "core/util/numeric_routines.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"

namespace {

// Prefix of the temporary files of bitmaps.
const char* const ImageFilePrefix = "IMG";

// Spare bytes around the single block: room to align its start to 64 bytes
// and at least 64 bytes behind the last row for wide loads.
constexpr int64_t BlockSlack = 128;
constexpr uintptr_t BlockAlignment = 64;
// What a mapping taken over keeps behind its last row, for the same loads.
constexpr uint64_t MappingSlack = 64;

// The bytes of Height rows of Len bytes each. Sizes come from files:
// false for what overflows or no machine could hold.
bool StorageBytes(int64_t Len, int32_t Height, int64_t& Size)
{
    return Len >= 1 && Len <= INT32_MAX && !__builtin_mul_overflow(Len, int64_t(Height), &Size) &&
           Size <= IEMaxBitmapBytes;
}

}  // namespace

// ---------------------------------------------------------------------------
// Segments

void AllocateRowSegments(int32_t Height, int64_t RowLen, const TIESegmentAllocator& Allocator,
                         std::vector<uint8_t*>& Segments, int32_t& RowsPerSegment)
{
    FreeRowSegments(Allocator, Segments);
    RowsPerSegment = 0;
    if (Height < 1 || RowLen < 1)
        return;
    for (int64_t Count = 4;; Count *= 2) {
        const int64_t Rows = (Height + Count - 1) / Count;
        const int64_t Bytes = Rows * RowLen;
        // The first try is made at any size; later ones only while segments
        // stay big enough to be worth it.
        if (Bytes < IEMinSegmentBytes && Count > 4)
            return;
        bool Ok = true;
        try {
            Segments.assign(size_t(Count), nullptr);
        } catch (const std::bad_alloc&) {
            Segments.clear();
            return;
        }
        for (auto& Segment : Segments) {
            Segment = static_cast<uint8_t*>(Allocator.Alloc(Bytes));
            if (!Segment) {
                Ok = false;
                break;
            }
        }
        if (Ok) {
            RowsPerSegment = static_cast<int32_t>(Rows);
            return;
        }
        FreeRowSegments(Allocator, Segments);
        if (Count * 2 >= Height)
            return;
    }
}

void FreeRowSegments(const TIESegmentAllocator& Allocator, std::vector<uint8_t*>& Segments)
{
    for (auto& Segment : Segments) {
        if (Segment) {
            void* Block = Segment;
            Allocator.Free(Block);
        }
    }
    Segments.clear();
}

const TIESegmentAllocator& DefaultSegmentAllocator()
{
    static const TIESegmentAllocator Allocator{
        [](int64_t Bytes) { return GlobalAllocZero(Bytes); },
        [](void*& Block) { GlobalFreeNil(Block); },
    };
    return Allocator;
}

void TIEBitmap::AllocateSegments()
{
    FreeSegments();
    if (!SegmentedAllocation)
        return;
    // The memory cap of a single block holds for the pieces together: the
    // system would grant many blocks of a picture larger than the machine's
    // memory and the process would die filling them.
    if (int64_t(RowLen) * Height > MaxMemoryBlockSize())
        return;
    AllocateRowSegments(Height, RowLen, DefaultSegmentAllocator(), Segments, RowsPerSegment);
    SegmentCount = static_cast<int32_t>(Segments.size());
}

void TIEBitmap::FreeSegments()
{
    FreeRowSegments(DefaultSegmentAllocator(), Segments);
    SegmentCount = 0;
    RowsPerSegment = 0;
}

// ---------------------------------------------------------------------------
// The single block

void TIEBitmap::AllocAlignedBlock(int64_t Size, uint8_t*& Raw, uint8_t*& Aligned)
{
    Raw = nullptr;
    Aligned = nullptr;
    if (Size < 0 || Size > IEMaxBitmapBytes)
        return;
    const int64_t Bytes = Size + BlockSlack;
    switch (AllocatorKind) {
    case ieakHeap:
        Raw = static_cast<uint8_t*>(std::calloc(size_t(Bytes), 1));
        break;
    case ieakGlobalAllocZero:
        Raw = static_cast<uint8_t*>(GlobalAllocZero(Bytes));
        break;
    case ieakSmallOrGlobalAlloc:
        Raw = static_cast<uint8_t*>(SmallOrGlobalAlloc(Bytes));
        break;
    default:
        // No block from an unknown allocator: segments or a file take over.
        return;
    }
    if (!Raw)
        return;
    RawBlockKind = AllocatorKind;
    const uintptr_t Address = reinterpret_cast<uintptr_t>(Raw);
    Aligned = Raw + ((BlockAlignment - Address % BlockAlignment) % BlockAlignment);
}

void TIEBitmap::FreeSingleBlock()
{
    if (!RawBlock)
        return;
    void* Block = RawBlock;
    switch (RawBlockKind) {
    case ieakHeap:
        std::free(Block);
        break;
    case ieakGlobalAllocZero:
        GlobalFreeNil(Block);
        break;
    case ieakMapping: {
        uint64_t Bytes = 0;
        std::memcpy(&Bytes, Block, sizeof Bytes);
        munmap(Block, size_t(Bytes));
        break;
    }
    default:
        SmallOrGlobalFree(Block);
        break;
    }
    RawBlock = nullptr;
    AlignedBlock = nullptr;
}

// ---------------------------------------------------------------------------
// Allocation

bool TIEBitmap::AllocateImage()
{
    PixelsVoid = false;
    FStorageRefused = false;
    if (Width < 1 || Height < 1 || PixelFormat == ieEmptyFormat || unsigned(PixelFormat) >= unsigned(IEPixelFormatCount))
        return false;
    if (PixelFormat == ie8p && !AllocatePalette()) {
        FStorageRefused = true;
        return false;
    }

    if (Location == ieTBitmap)
        RowAlignment = 32;  // the platform's rows
    BitCount = BitCountOf(PixelFormat);
    ChannelCount = ChannelsOf(PixelFormat);
    const int64_t Len = RowLength(Width, BitCount, RowAlignment);
    int64_t Size = 0;
    if (!StorageBytes(Len, Height, Size))
        return false;
    RowLen = static_cast<int32_t>(Len);

    // Memory or file by size; a size equal to the threshold keeps the
    // location it had.
    const int64_t Threshold = IEEffectiveMinFileSize(MinFileSize);
    if (Location == ieFile && Size < Threshold)
        Location = ieMemory;
    if (Location == ieMemory && Size > Threshold)
        Location = ieFile;

    if (Location == ieFile && !FileBuffer->AllocateFile(ImageFilePrefix, true, Size)) {
        // A small picture may as well live in memory; a large one sent to
        // the file has no other place that keeps memory bounded: a full
        // temporary folder is then the program's failure, told with the
        // system's reason, not a reason to take gigabytes of memory.
        if (Size > IEBoundedMemoryBytes)
            throw EProgramFailure("Unable to keep a picture in a temporary file. " +
                                  SysErrorMessage(FileBuffer->AllocateError()));
        Location = ieMemory;
    }

    if (Location == ieMemory) {
        AllocAlignedBlock(Size, RawBlock, AlignedBlock);
        if (!AlignedBlock) {
            AllocateSegments();
            if (SegmentCount == 0) {
                FStorageRefused = true;
                if (!TempFileFallback)
                    return false;
                Location = ieFile;
                if (!FileBuffer->AllocateFile(ImageFilePrefix, true, Size))
                    return false;
                FStorageRefused = false;
            }
        }
    }

    if (Location == ieTBitmap && !AllocateVclBitmap(Size))
        return false;

    Full = false;
    return true;
}

bool TIEBitmap::AllocateImageOrEmpty()
{
    try {
        if (AllocateImage())
            return true;
    } catch (...) {
        FreeImage(true);
        throw;
    }
    FreeImage(true);
    return false;
}

// ---------------------------------------------------------------------------
// Row access

uint8_t* TIEBitmap::MemoryRow(int32_t Row) const
{
    if (SegmentCount > 0)
        return Segments[size_t(Row / RowsPerSegment)] + int64_t(Row % RowsPerSegment) * RowLen;
    return AlignedBlock + int64_t(RowLen) * (Height - 1 - Row);
}

void TIEBitmap::ReleaseCurrentRow()
{
    if (!CurrentRow)
        return;
    uint8_t* Row = CurrentRow;
    CurrentRow = nullptr;
    FileBuffer->Unmap(Row);
}

uint8_t* TIEBitmap::GetScanline(int32_t Row)
{
    Row = StoredRow(Row);
    switch (Location) {
    case ieMemory:
        return MemoryRow(Row);
    case ieFile:
        // Only the row of the last call stays valid.
        ReleaseCurrentRow();
        CurrentRow = FileBuffer->Map(AccessMode, int64_t(Row) * RowLen, RowLen);
        return CurrentRow;
    case ieTBitmap:
        return RowTable[size_t(Row)];
    }
    return nullptr;
}

uint8_t* TIEBitmap::MapRow(int32_t Row)
{
    if (Location != ieFile)
        return GetScanline(Row);
    ReleaseCurrentRow();
    const int32_t Stored = StoredRow(Row);
    uint8_t* Mapped = FileBuffer->Map(AccessMode, int64_t(Stored) * RowLen, RowLen);
    try {
        MappedRows.push_back(Mapped);
        MappedRowIndices.push_back(Row);
    } catch (...) {
        if (MappedRows.size() > MappedRowIndices.size())
            MappedRows.pop_back();
        FileBuffer->Unmap(Mapped);
        throw;
    }
    return Mapped;
}

void TIEBitmap::UnmapRow(int32_t Row)
{
    if (Location != ieFile)
        return;
    const auto It = std::find(MappedRowIndices.begin(), MappedRowIndices.end(), Row);
    if (It == MappedRowIndices.end())
        return;
    const size_t Index = size_t(It - MappedRowIndices.begin());
    uint8_t* Mapped = MappedRows[Index];
    MappedRows.erase(MappedRows.begin() + ptrdiff_t(Index));
    MappedRowIndices.erase(It);
    FileBuffer->Unmap(Mapped);
}

void TIEBitmap::UnmapAllRows()
{
    std::vector<uint8_t*> Rows;
    Rows.swap(MappedRows);
    MappedRowIndices.clear();
    uint8_t* Current = CurrentRow;
    CurrentRow = nullptr;
    if (Location != ieFile || !FileBuffer->IsAllocated())
        return;
    // Every view is released even when a write-back fails; the first failure
    // is raised afterwards.
    std::exception_ptr Failure;
    auto Release = [&](uint8_t* Block) {
        try {
            FileBuffer->Unmap(Block);
        } catch (...) {
            if (!Failure)
                Failure = std::current_exception();
        }
    };
    if (Current)
        Release(Current);
    for (auto It = Rows.rbegin(); It != Rows.rend(); ++It)
        Release(*It);
    if (Failure)
        std::rethrow_exception(Failure);
}

// ---------------------------------------------------------------------------
// Moving between locations

void TIEBitmap::SetLocation(TIELocation NewLocation)
{
    if (NewLocation == Location || unsigned(NewLocation) > unsigned(ieTBitmap))
        return;
    if (Location == ieTBitmap)
        SyncFromVclBitmap();
    // A platform bitmap cannot hold every format; refusing the move keeps
    // the pixels instead of losing them.
    if (NewLocation == ieTBitmap && !IsEmpty() && !VclBitmapCanHold(PixelFormat))
        return;

    NeedsRealloc = true;

    TIEBitmap Old;
    MoveStorageTo(&Old);
    Location = NewLocation;
    if (!Allocate(Old.Width, Old.Height, Old.PixelFormat)) {
        if (!Old.IsEmpty())
            Old.MoveStorageTo(this);  // the pixels stay where they were
        else
            PixelFormat = Old.PixelFormat;
        return;
    }
    if (Location == Old.Location) {
        // The size sent the pixels back where they were: nothing moves.
        Old.MoveStorageTo(this);
        return;
    }
    CopyRowsFrom(&Old);
    if (PaletteCount > 0 && Old.PaletteCount > 0) {
        std::memcpy(Palette, Old.Palette, size_t(std::min(PaletteCount, Old.PaletteCount)) * sizeof(TRGB));
        UpdateVclPalette();
    }
    Full = Old.Full;
    IsAlphaChannel = Old.IsAlphaChannel;
    AlphaChannel = Old.AlphaChannel;
    Old.AlphaChannel = nullptr;
}

bool TIEBitmap::TakeMapping(void* Map, size_t MapBytes, size_t Offset, int32_t NewWidth, int32_t NewHeight,
                            TIEPixelFormat NewFormat)
{
    if (!Map || NewWidth < 1 || NewHeight < 1 || NewFormat == ieEmptyFormat || NewFormat == ie8p ||
        unsigned(NewFormat) >= unsigned(IEPixelFormatCount) || Offset < sizeof(uint64_t) || Offset % BlockAlignment != 0 ||
        reinterpret_cast<uintptr_t>(Map) % BlockAlignment != 0)
        return false;
    const int64_t Len = RowLength(NewWidth, BitCountOf(NewFormat), 32);
    int64_t Size = 0;
    if (!StorageBytes(Len, NewHeight, Size) || uint64_t(Size) + MappingSlack > MapBytes ||
        Offset > MapBytes - uint64_t(Size) - MappingSlack)
        return false;
    // A platform bitmap stays one, and a picture too large for memory goes
    // to its temporary file: those are allocated and copied into instead.
    if (Location == ieTBitmap || VclBitmapNotOwned || Size > IEEffectiveMinFileSize(MinFileSize))
        return false;
    FreeImage(true);
    Width = NewWidth;
    Height = NewHeight;
    PixelFormat = NewFormat;
    RowAlignment = 32;
    RecomputeRowGeometry();
    Location = ieMemory;
    const uint64_t Length = MapBytes;
    std::memcpy(Map, &Length, sizeof Length);
    RawBlock = static_cast<uint8_t*>(Map);
    RawBlockKind = ieakMapping;
    AlignedBlock = RawBlock + Offset;
    PixelsVoid = false;
    NeedsRealloc = false;
    Full = false;
    if (AlphaChannel && (AlphaChannel->Width != Width || AlphaChannel->Height != Height)) {
        delete AlphaChannel;
        AlphaChannel = nullptr;
    }
    return true;
}

bool TIEBitmap::TakeFile(int Handle, int64_t Offset, int32_t NewWidth, int32_t NewHeight, TIEPixelFormat NewFormat)
{
    if (Handle < 0 || Offset < 0 || NewWidth < 1 || NewHeight < 1 || NewFormat == ieEmptyFormat ||
        NewFormat == ie8p || unsigned(NewFormat) >= unsigned(IEPixelFormatCount) || Location == ieTBitmap ||
        VclBitmapNotOwned)
        return false;
    const int64_t Len = RowLength(NewWidth, BitCountOf(NewFormat), 32);
    int64_t Size = 0;
    struct stat Info {};
    if (!StorageBytes(Len, NewHeight, Size) || fstat(Handle, &Info) != 0 || !S_ISREG(Info.st_mode) ||
        Info.st_size < Offset || Info.st_size - Offset < Size)
        return false;
    FreeImage(true);
    if (!FileBuffer->TakeFile(Handle, Offset))
        return false;
    Width = NewWidth;
    Height = NewHeight;
    PixelFormat = NewFormat;
    RowAlignment = 32;
    RecomputeRowGeometry();
    Location = ieFile;
    PixelsVoid = false;
    NeedsRealloc = false;
    Full = false;
    return true;
}

void TIEBitmap::WrapMemory(void* Buffer, int32_t NewWidth, int32_t NewHeight, TIEPixelFormat NewFormat, bool FreeFirst,
                           bool NewTopDown)
{
    if (FreeFirst)
        FreeImage(true);
    if (!Buffer)
        return;
    if (NewWidth < 1 || NewHeight < 1 || NewFormat == ieEmptyFormat || unsigned(NewFormat) >= unsigned(IEPixelFormatCount))
        return;
    // Storage held until now must not leak behind the wrapped block.
    if (!FreeFirst)
        FreeImage(false);
    Width = NewWidth;
    Height = NewHeight;
    PixelFormat = NewFormat;
    RecomputeRowGeometry();
    Location = ieMemory;
    MemoryNotOwned = true;
    AlignedBlock = static_cast<uint8_t*>(Buffer);
    RawBlock = AlignedBlock;
    TopDown = NewTopDown;
    if (PixelFormat == ie8p && !Palette)
        AllocatePalette();
    if (AlphaChannel && (AlphaChannel->Width != Width || AlphaChannel->Height != Height)) {
        delete AlphaChannel;
        AlphaChannel = nullptr;
    }
}
