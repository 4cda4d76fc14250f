#pragma once

// A store of many pictures in one temporary-file buffer (or, by choice or
// when no file can be made, in memory), each in a block of its own, of which
// only the few used last are held in memory. The thumbnail grid keeps its
// pictures ("ILIST") and their display copies ("ICACHE") in two of them.
//
// Block of one picture, every row 32-bit aligned:
//   the rows, bottom row first;
//   ie8p only: the 768-byte palette (blue, green, red);
//   with alpha: one byte, the alpha channel's full flag, then the alpha
//   rows (8 bits per pixel), bottom row first.
//
// Addresses handed out (GetImageBits, GetImagePalette, GetImageAlphaBits)
// stay valid until the next call on the list: any call may send their block
// back to the store. A view bitmap (GetBitmap) stays valid until its last
// ReleaseBitmap or the Delete of its picture.
//
// Not guarded: one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/hyiedefs.h"
#include "core/storage/tempfile_storage.h"

class TIEBaseBitmap;
class TIEBitmap;

// One stored picture; its address is the handle the list gives out.
struct TIEVirtualImage {
    int64_t Position = 0;          // of its block in the store
    int64_t Size = 0;              // of its block
    uint8_t* Block = nullptr;      // the block while it is in memory
    bool HasView = false;          // a shared bitmap of it is out
    int32_t OriginalWidth = 0;     // the caller's own two numbers, initially
    int32_t OriginalHeight = 0;    // the stored size
    bool HasAlpha = false;
    uint8_t Access = 0;            // ieaRead / ieaWrite of the mapping
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
    TIEPixelFormat PixelFormat = ieEmptyFormat;
};

class TIEVirtualImageList {
public:
    static constexpr int64_t InitialGrowStep = 0x40000;
    static constexpr int32_t DefaultMaxMapped = 10;

    // The store is made at once, one grow step large, in a temporary file
    // named after NamePrefix when UseFile, else in memory. When the file
    // cannot be made the list keeps its pictures in memory instead.
    TIEVirtualImageList(const std::string& NamePrefix, bool UseFile);
    ~TIEVirtualImageList();
    TIEVirtualImageList(const TIEVirtualImageList&) = delete;
    TIEVirtualImageList& operator=(const TIEVirtualImageList&) = delete;

    // Stores a copy of Bitmap (rows, the palette of ie8p, the alpha channel
    // of a TIEBitmap that has one). nullptr when no block can be had.
    TIEVirtualImage* AddBitmap(TIEBaseBitmap* Bitmap);
    // A new picture of that shape with zero contents; nullptr for a shape
    // out of range or when no block can be had.
    TIEVirtualImage* AddImage(int32_t Width, int32_t Height, TIEPixelFormat PixelFormat, bool HasAlpha);
    // Frees the picture, its view and its block, whose space is used again;
    // the last Delete shrinks the store back to one grow step.
    void Delete(TIEVirtualImage* Handle);

    // Makes Bitmap a copy of the picture (reallocated when its size or
    // format differs). The alpha channel is copied when one was stored and
    // is not wholly opaque; otherwise Bitmap loses its alpha channel. False,
    // Bitmap untouched, when the picture cannot be read; false with Bitmap
    // half filled when Bitmap cannot take the picture's size.
    bool CopyToBitmap(TIEVirtualImage* Handle, TIEBitmap* Bitmap);
    // Stores Bitmap as the picture's new contents; a new size, depth, pixel
    // format or alpha presence moves it to a new block (original size
    // included). False, the picture as it was, when no block can be had.
    bool UpdateFromBitmap(TIEVirtualImage* Handle, TIEBaseBitmap* Bitmap);

    // A shared bitmap of the picture: the first call makes it, later calls
    // count. nullptr when it cannot be made.
    TIEBitmap* GetBitmap(TIEVirtualImage* Handle);
    // One release of a view; with WriteBack its contents are stored first.
    // The last release frees it. Unknown bitmaps are ignored.
    void ReleaseBitmap(TIEBitmap* Bitmap, bool WriteBack);
    void ReleaseBitmapOf(TIEVirtualImage* Handle, bool WriteBack);

    // From the view when there is one, else as stored.
    int32_t GetImageWidth(TIEVirtualImage* Handle);
    int32_t GetImageHeight(TIEVirtualImage* Handle);
    TIEPixelFormat GetImagePixelFormat(TIEVirtualImage* Handle);
    int32_t GetOriginalWidth(TIEVirtualImage* Handle);
    int32_t GetOriginalHeight(TIEVirtualImage* Handle);
    void SetOriginalWidth(TIEVirtualImage* Handle, int32_t Value);
    void SetOriginalHeight(TIEVirtualImage* Handle, int32_t Value);

    // For drawing without a view. The rows, bottom row first, 32-bit
    // aligned: of the view when there is one (nullptr when the view's rows
    // are not one block in that order), else of the stored block.
    uint8_t* GetImageBits(TIEVirtualImage* Handle);
    // The 256-entry palette of an ie8p picture; nullptr for other formats.
    TRGB* GetImagePalette(TIEVirtualImage* Handle);
    // The alpha rows, laid out as GetImageBits; nullptr without alpha and
    // when the stored alpha is wholly opaque (nothing to blend).
    uint8_t* GetImageAlphaBits(TIEVirtualImage* Handle);

    // Pictures kept in memory beyond the one in use (least recently used
    // go first; below 0 counts as 0). The grid sets it from its cache size.
    int32_t MaxMapped = DefaultMaxMapped;

    // ---- State, for the grid's statistics and for tests
    int32_t ImageCount() const { return int32_t(FImages.size()); }
    int32_t MappedCount() const { return int32_t(FMapped.size()); }
    int32_t FreeBlockCount() const { return int32_t(FFreeBlocks.size()); }
    int64_t StoreSize() const { return FFileSize; }
    int64_t GrowStep() const { return FGrowStep; }
    // False after falling back to memory.
    bool UsesFile() const { return FUseFile; }

private:
    struct TFreeBlock {
        int64_t Position;
        int64_t Size;
    };
    struct TView {
        TIEVirtualImage* Image;
        std::unique_ptr<TIEBitmap> Bitmap;
        int32_t RefCount;
    };

    TIEVirtualImage* Known(TIEVirtualImage* Handle) const;
    // Brings the picture's block into memory with at least Access; false
    // (Block nullptr) when it cannot be had.
    bool MapImage(TIEVirtualImage* Image, uint8_t Access);
    void UnmapImage(TIEVirtualImage* Image);
    // Finds room for a block of Bytes: a free block first fit, else the end
    // of the store, which grows by whole steps. False when the store cannot
    // grow.
    bool AllocateBlock(int64_t Bytes, int64_t& Position);
    void FreeBlock(int64_t Position, int64_t Size);
    // Makes sure a store exists, falling back to memory.
    bool EnsureStore();
    // After the last Delete: an empty store of one grow step.
    void ResetStore();
    void ClearAll();
    TView* ViewOf(const TIEVirtualImage* Image);
    void DropView(TIEVirtualImage* Image);
    // Writes Bitmap into the mapped block of Image (shapes agree).
    void FillBlock(TIEVirtualImage* Image, TIEBaseBitmap* Bitmap);

    std::unique_ptr<TIEFileBuffer> FStore;
    bool FUseFile;
    int64_t FFileSize = InitialGrowStep;
    std::unordered_map<const TIEVirtualImage*, std::unique_ptr<TIEVirtualImage>> FImages;
    std::vector<TIEVirtualImage*> FMapped;  // oldest first
    std::vector<TFreeBlock> FFreeBlocks;    // by position, never touching
    int64_t FEnd = 0;
    int64_t FGrowStep = InitialGrowStep;
    std::vector<TView> FViews;
    int64_t FLastAppended = 0;
    std::string FPrefix;
};
