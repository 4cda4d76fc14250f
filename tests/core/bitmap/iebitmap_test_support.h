#pragma once

// Shared fixtures of the bitmap tests: putting a bitmap into each of its
// four kinds of storage, deterministic pixel patterns, and a look at the
// fields a caller cannot see.

#include <cstdint>
#include <cstring>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "core/defaults/library_defaults.h"
#include "core/util/numeric_routines.h"

enum class TStorage { Block, Segments, File, Platform };

inline const char* StorageName(TStorage S)
{
    switch (S) {
    case TStorage::Block:
        return "Block";
    case TStorage::Segments:
        return "Segments";
    case TStorage::File:
        return "File";
    case TStorage::Platform:
        return "Platform";
    }
    return "?";
}

// The fields of a bitmap that only its own code reaches.
struct TBitmapProbe : TIEBitmap {
    static uint8_t* AlignedBlockOf(TIEBitmap& B) { return B.*(&TBitmapProbe::AlignedBlock); }
    static TIEFileBuffer* FileBufferOf(TIEBitmap& B) { return (B.*(&TBitmapProbe::FileBuffer)).get(); }
    static TBitmap* VclBitmapOf(TIEBitmap& B) { return B.*(&TBitmapProbe::VclBitmap); }
    static bool NeedsReallocOf(TIEBitmap& B) { return B.*(&TBitmapProbe::NeedsRealloc); }
};

// An allocator kind no block comes from: the bitmap falls back to segments.
constexpr uint8_t NoBlockAllocator = 200;

// Prepares B so that its next allocation lands in the storage asked for (the
// threshold and allocator choose memory block, segments or file; the
// platform bitmap is asked for).
inline void AimAt(TIEBitmap& B, TStorage S)
{
    switch (S) {
    case TStorage::Block:
        B.MinFileSize = INT64_MAX;
        B.AllocatorKind = ieakSmallOrGlobalAlloc;
        break;
    case TStorage::Segments:
        B.MinFileSize = INT64_MAX;
        B.AllocatorKind = NoBlockAllocator;
        break;
    case TStorage::File:
        B.MinFileSize = 0;
        break;
    case TStorage::Platform:
        B.SetLocation(ieTBitmap);
        break;
    }
}

// Allocates B in the storage asked for.
inline bool AllocateIn(TIEBitmap& B, TStorage S, int32_t W, int32_t H, TIEPixelFormat F)
{
    AimAt(B, S);
    return B.Allocate(W, H, F);
}

inline TStorage StorageOf(TIEBitmap& B)
{
    switch (B.GetLocation()) {
    case ieFile:
        return TStorage::File;
    case ieTBitmap:
        return TStorage::Platform;
    default:
        return B.GetSegmentCount() > 0 ? TStorage::Segments : TStorage::Block;
    }
}

// Bytes of a row that belong to pixels (alignment padding excluded).
inline int64_t PixelBytes(TIEBitmap& B)
{
    return RowLength(B.GetWidth(), B.GetBitCount(), 8);
}

inline uint8_t PatternByte(int64_t X, int32_t Y, uint32_t Seed)
{
    return uint8_t(X * 7 + Y * 13 + Seed * 31 + (X >> 8));
}

// Writes the pattern over the pixel bytes of every row.
inline void FillPattern(TIEBitmap& B, uint32_t Seed)
{
    const int64_t Bytes = PixelBytes(B);
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        for (int64_t X = 0; X < Bytes; ++X)
            Row[X] = PatternByte(X, Y, Seed);
    }
}

// Row Y of B differs from the pattern at the returned byte, or -1.
inline int64_t PatternMismatch(TIEBitmap& B, uint32_t Seed, int32_t Y)
{
    const int64_t Bytes = PixelBytes(B);
    const uint8_t* Row = B.GetScanline(Y);
    for (int64_t X = 0; X < Bytes; ++X)
        if (Row[X] != PatternByte(X, Y, Seed))
            return X;
    return -1;
}

// First row whose pixel bytes differ from the pattern, or -1.
inline int32_t FirstRowOffPattern(TIEBitmap& B, uint32_t Seed)
{
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
        if (PatternMismatch(B, Seed, Y) >= 0)
            return Y;
    return -1;
}

// Sets MinFileSizeOverride for the bitmaps created in a scope.
class TMinFileSizeOverrideScope {
public:
    explicit TMinFileSizeOverrideScope(int64_t Value) : FSaved(MinFileSizeOverride) { MinFileSizeOverride = Value; }
    ~TMinFileSizeOverrideScope() { MinFileSizeOverride = FSaved; }

private:
    int64_t FSaved;
};
