#pragma once

// The bitmap container every part of the library passes around: a rectangle
// of pixels in one of eleven pixel formats, an optional 256-entry palette, an
// optional 8-bit alpha channel, and storage in one aligned memory block, in
// memory segments, in a self-deleting temporary file or in a platform
// TBitmap. Consumers reach the pixels one row at a time through GetScanline,
// so the storage can change without them noticing.
//
// Row layout: every row is RowLen bytes, RowLength(Width, BitCount,
// RowAlignment). The single memory block keeps the last row first
// (bottom-up); segments and the temporary file keep the first row first; the
// platform bitmap is reached through a table of its scan lines.
//
// A bitmap has no lock. Rows of the memory and platform-bitmap locations may
// be used from several threads when each touches its own rows; a bitmap in a
// temporary file belongs to one thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/hyiedefs.h"
#include "core/render/render_types.h"
#include "core/resample/resample_filters.h"
#include "core/storage/tempfile_storage.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"
#include "platform/system/object.h"

class TCanvas;
class TIEMask;

// Largest pixel store a bitmap accepts, in bytes (RowLen x Height). Sizes come
// from picture files, so a hostile header must not be able to ask for more
// than a machine of today could ever hold in memory or in a temporary file.
// Allocate refuses anything larger, and anything whose byte count overflows,
// with False and an empty bitmap.
constexpr int64_t IEMaxBitmapBytes = int64_t(64) << 30;  // 64 GiB

// Allocator kinds of the single memory block (TIEBitmap::AllocatorKind).
constexpr uint8_t ieakHeap = 0;               // the C heap
constexpr uint8_t ieakGlobalAllocZero = 1;    // GlobalAllocZero
constexpr uint8_t ieakSmallOrGlobalAlloc = 2; // SmallOrGlobalAlloc (the default)
constexpr uint8_t ieakMapping = 3;            // a shared mapping taken over (TakeMapping)

// The image interface shared by TIEBitmap and the DIB-section bitmap.
class TIEBaseBitmap : public TObject {
public:
    // Flags ieaRead and ieaWrite: whether a temporary-file row is read in when
    // it is mapped and written back when it is released.
    uint8_t AccessMode = ieaRead | ieaWrite;

    virtual uint8_t* GetScanline(int32_t Row) = 0;
    virtual int32_t GetBitCount() = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetWidth() = 0;
    virtual TIEPixelFormat GetPixelFormat() = 0;
    virtual int32_t GetRowLen() = 0;
    virtual TRGB* GetPaletteBuffer() = 0;
    virtual TRGB GetPaletteEntry(int32_t Index) = 0;
    virtual void SetPaletteEntry(int32_t Index, uint32_t Color) = 0;
    virtual int32_t GetPaletteCount() = 0;
    virtual bool Allocate(int32_t Width, int32_t Height, TIEPixelFormat PixelFormat) = 0;
    virtual void Assign(TObject* Source) = 0;
    virtual void CopyPaletteTo(TObject* Dest) = 0;
};

class TIEBitmap : public TIEBaseBitmap {
public:
    // An empty bitmap: location ieFile (settled by size at the first
    // allocation), alignment 32, MinFileSize from MinFileSizeOverride or the
    // physical memory.
    TIEBitmap();
    // TIEBitmap() followed by Allocate(Width, Height, PixelFormat).
    TIEBitmap(int32_t Width, int32_t Height, TIEPixelFormat PixelFormat);
    ~TIEBitmap() override;
    TIEBitmap(const TIEBitmap&) = delete;
    TIEBitmap& operator=(const TIEBitmap&) = delete;

    // An alpha channel of Width x Height, ie8g, wholly opaque (Full), in
    // Location (ieTBitmap becomes ieMemory).
    static std::unique_ptr<TIEBitmap> CreateAlphaChannel(int32_t Width, int32_t Height, TIELocation Location);

    // ---- Queries (in the ieTBitmap location each re-reads the TBitmap first)
    int32_t GetBitCount() override;
    int32_t GetHeight() override;
    int32_t GetWidth() override;
    TIEPixelFormat GetPixelFormat() override;
    int32_t GetRowLen() override;
    int32_t GetChannelCount();
    // True when Width, Height, RowLen or BitCount is 0.
    bool IsEmpty() const;

    TIELocation GetLocation() const { return Location; }
    int32_t GetRowAlignment() const { return RowAlignment; }
    bool GetTopDown() const { return TopDown; }
    int32_t GetSegmentCount() const { return SegmentCount; }
    int32_t GetRowsPerSegment() const { return RowsPerSegment; }

    // ---- Storage
    // Storage for Width x Height pixels of PixelFormat. With the current size
    // and format and no pending reallocation it keeps everything. Otherwise
    // the old storage and the alpha channel go, and the new pixels are zero.
    // False (and a 0 x 0 bitmap) for a size below 1, ieEmptyFormat, a size
    // above IEMaxBitmapBytes, or when no storage can be had. Raises only
    // EProgramFailure, for a picture above IEBoundedMemoryBytes whose size
    // sends it to a temporary file that cannot be had (the bitmap is left
    // empty then): memory is no place for it.
    bool Allocate(int32_t Width, int32_t Height, TIEPixelFormat PixelFormat) override;
    // The last Allocate failed for want of storage (no memory, no temporary
    // file, no platform bitmap to be had), not for the size or format it was
    // asked for.
    bool StorageRefused() const { return FStorageRefused; }
    // Releases palette, mapped rows, file, memory, TBitmap, row table and
    // segments (and the alpha channel when FreeAlpha). PixelFormat and
    // Location stay.
    void FreeImage(bool FreeAlpha);
    // Declares the pixels void before a new picture is read into the
    // bitmap, without giving the storage back: the next Allocate, whatever
    // its size, yields zero pixels. Memory storage of the same size and
    // format is kept and cleared, which costs far less than returning it to
    // the system and faulting fresh pages in again; any other storage is
    // replaced. Until that Allocate, PixelsDiscarded() is true.
    void DiscardPixels() { PixelsVoid = true; }
    bool PixelsDiscarded() const { return PixelsVoid; }

    // Address of row Row (0 = first row). Rows are not checked against the
    // height. In the temporary file only the row of the last call stays
    // valid; MapRow gives rows that stay valid beside it.
    uint8_t* GetScanline(int32_t Row) override;
    uint8_t* MapRow(int32_t Row);
    void UnmapRow(int32_t Row);
    void UnmapAllRows();

    // Rows padded to multiples of Bits (8, 16, 32, ...). The pixels are kept
    // (each row over the shorter of the two lengths); a platform bitmap keeps
    // its 32-bit rows.
    void SetRowAlignment(int32_t Bits);
    // Converts the pixels in place. False, with the bitmap as it was, when
    // the conversion cannot be made.
    bool SetPixelFormat(TIEPixelFormat PixelFormat);
    // Fills this bitmap, already allocated in the target format, from Source
    // of any format (pixel-format conversion; Source's alpha comes along).
    void ConvertPixelFormat(TIEBitmap* Source);

    // Moves the pixels to another location. ieMemory and ieFile only stick
    // when the size allows it (MinFileSize); ieTBitmap sticks when the
    // platform bitmap can hold the format. When the move cannot be made the
    // pixels stay where they are.
    void SetLocation(TIELocation NewLocation);
    // Uses a caller's block of Height rows of RowLen bytes without copying
    // or owning it; TopDown means its first row comes first.
    void WrapMemory(void* Buffer, int32_t Width, int32_t Height, TIEPixelFormat PixelFormat, bool FreeFirst,
                    bool TopDown);
    // Takes over a shared mapping of MapBytes bytes whose rows, laid out as
    // this bitmap's own block would hold them (rows 32-bit aligned, the last
    // row first) and followed by 64 spare bytes, start Offset bytes in (a
    // multiple of 64, at least 8: the mapping's first 8 bytes then keep its
    // length). The mapping is unmapped when the storage goes; the alpha
    // channel goes at once. False, with the mapping not taken and the bitmap
    // as it was, when the rows would not fit in it, for a platform bitmap and
    // for a size that Allocate would put in the temporary file.
    bool TakeMapping(void* Map, size_t MapBytes, size_t Offset, int32_t Width, int32_t Height,
                     TIEPixelFormat PixelFormat);
    // Takes over Handle, a regular file made and unlinked already (a
    // decoding program's result in the temporary folder), as this bitmap's
    // temporary file: its rows laid out as that file holds them (rows 32-bit
    // aligned, the first row first) from Offset on. The descriptor is
    // closed when the storage goes; the alpha channel goes at once. False,
    // the descriptor not taken and the bitmap as it was, when the file is
    // too short for the rows, for a platform bitmap and for a size the
    // bitmap refuses (and, empty, when memory ran out on the way).
    bool TakeFile(int Handle, int64_t Offset, int32_t Width, int32_t Height, TIEPixelFormat PixelFormat);
    // Uses a caller's TBitmap without copying or owning it.
    void WrapVclBitmap(TBitmap* Bitmap, bool FreeFirst);
    // The pixels as a platform TBitmap (moved there first); nullptr when the
    // platform bitmap cannot hold the format.
    TBitmap* GetVclBitmap();
    TCanvas* GetCanvas();
    // Upkeep of the ieTBitmap location.
    void SyncFromVclBitmap();
    void BuildRowTable();
    void FreeRowTable();
    void UpdateVclPalette();
    void UpdateCanvasTransform();

    // ---- Size
    // Keep the top-left part; new area is zero. The alpha channel follows.
    // When the new storage cannot be had the bitmap keeps its old size (a
    // platform bitmap that refuses the size ends empty instead).
    void SetWidth(int32_t NewWidth);
    void SetHeight(int32_t NewHeight);

    // ---- Copies
    // From a TIEBitmap: pixels, format, alignment, palette, PaletteUsed,
    // BilevelMode and alpha channel. Any other class: nothing. When the
    // storage cannot be had this bitmap ends empty.
    void Assign(TObject* Source) override;
    // From a platform TBitmap (CopyFromVclBitmap).
    void Assign(TBitmap* Source);
    // Size, format, pixels and palette; this bitmap's alpha channel,
    // alignment and BilevelMode stay.
    void AssignImage(TIEBitmap* Source);
    // Hands the whole storage to Dest and leaves this bitmap empty.
    void MoveStorageTo(TIEBitmap* Dest);
    // Copies a rectangle into Dest, clipped to both bitmaps. Equal formats
    // (and ie1g into ie24RGB) only.
    void CopyRectTo(TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DestX, int32_t DestY, int32_t Width,
                    int32_t Height);
    void CopyPaletteTo(TObject* Dest) override;
    // Copies a platform TBitmap's pixels, size and format. False for
    // pfDevice and pfCustom, or when the storage cannot be had.
    bool CopyFromVclBitmap(TBitmap* Bitmap);
    // Selection masks: a 1-bit mask is ie1g, an 8-bit one ie8g; a nil mask
    // fills this bitmap with 255.
    void CopyFromMask(TIEMask* Mask);
    void CopyToMask(TIEMask* Mask);

    // ---- Raw record "TIEBITMAPRAW" (iebitmap_raw.cpp): size, format,
    // palette, display adjustments, the rows as this bitmap lays them out and
    // the alpha channel. Written to Buffer when it is not nil (the caller
    // makes it large enough: a save to a TNulStream counts the bytes; Stream
    // then only pre-sizes), else to Stream at its position. Raises what the
    // stream raises.
    void SaveRawToStream(void* Buffer, TStream* Stream);
    // Reads a record from the BufferSize bytes at Buffer when it is not nil,
    // else from Stream. Every field and the byte count are checked before
    // anything is allocated: False, with the bitmap unchanged, for a record
    // that is malformed, out of range or longer than the data; False with an
    // empty bitmap when the data fail after the allocation. Never raises.
    bool LoadRawFromStream(const void* Buffer, int64_t BufferSize, TStream* Stream);

    // ---- Rendering onto a 24-bit bitmap (core/render/)
    // Draws the source rectangle SrcX, SrcY, SrcWidth x SrcHeight into the
    // destination rectangle DestX, DestY, DestWidth x DestHeight of Dest,
    // which must be ie24RGB with every row reachable at once (memory or
    // platform bitmap); any other Dest is left alone. Clip (inclusive, in
    // Dest's coordinates; nullptr for none) limits the painted area.
    // Transparency 0..255 scales the whole source; UseAlpha lets its alpha
    // channel count; ReuseRows copies a destination row from the one above
    // when both come from the same source row and the painting does not read
    // the destination; a Filter other than rfNone resamples ie1g and ie24RGB
    // sources first. DestRows, ColumnTable and RowTable are caches: empty
    // asks for new ones, which FreeTables false hands back for the next call
    // with the same geometry. Nothing is reported; degenerate rectangles
    // draw nothing.
    void RenderBitmap(TIEBitmap* Dest, std::vector<uint8_t*>& DestRows, std::vector<int32_t>& ColumnTable,
                      std::vector<int32_t>& RowTable, const TIERectangle* Clip, int32_t DestX, int32_t DestY,
                      int32_t DestWidth, int32_t DestHeight, int32_t SrcX, int32_t SrcY, int32_t SrcWidth,
                      int32_t SrcHeight, bool UseAlpha, bool ReuseRows, int32_t Transparency,
                      TResampleFilter Filter, bool FreeTables, TIEBlendOperation BlendOp);
    // RenderBitmap without caches or clip, with alpha, without row reuse.
    void DrawToTIEBitmap(TIEBitmap* Dest, int32_t DestX, int32_t DestY, int32_t DestWidth, int32_t DestHeight,
                         int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight, int32_t Transparency,
                         TResampleFilter Filter, TIEBlendOperation BlendOp = ieboCopy);
    // The same into a platform TBitmap (pf24bit), wrapped for the call.
    void RenderToTBitmap(TBitmap* Bitmap, std::vector<uint8_t*>& DestRows, std::vector<int32_t>& ColumnTable,
                         std::vector<int32_t>& RowTable, const TIERectangle* Clip, int32_t DestX, int32_t DestY,
                         int32_t DestWidth, int32_t DestHeight, int32_t SrcX, int32_t SrcY, int32_t SrcWidth,
                         int32_t SrcHeight, bool UseAlpha, bool ReuseRows, int32_t Transparency,
                         TResampleFilter Filter, bool FreeTables, TIEBlendOperation BlendOp);
    void DrawToTBitmap(TBitmap* Bitmap, int32_t DestX, int32_t DestY, int32_t DestWidth, int32_t DestHeight,
                       int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight, int32_t Transparency,
                       TResampleFilter Filter, TIEBlendOperation BlendOp = ieboCopy);
    // Stretched copy of a rectangle (held inside this bitmap) into an ie24RGB
    // Dest, with the alpha channel: Dest's alpha over the area becomes the
    // source alpha held to MaxAlpha, or MaxAlpha without a source alpha.
    void StretchRectTo(TIEBitmap* Dest, int32_t DestX, int32_t DestY, int32_t DestWidth, int32_t DestHeight,
                       int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight, TResampleFilter Filter,
                       int32_t MaxAlpha);

    // ---- Canvas
    // Enlarges or crops the canvas keeping the content where the alignments
    // put it (0 left/top, 1 centre, 2 right/bottom); new area gets Background
    // and AlphaFill in the alpha channel.
    void ResizeCanvas(int32_t NewWidth, int32_t NewHeight, double Background, int32_t AlphaFill,
                      uint8_t HorizontalAlign, uint8_t VerticalAlign);
    // Moves the inclusive rectangle so its top-left corner lands at
    // (DestX, DestY), clipped; FillSource fills the source with Fill first.
    void MoveRegion(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t DestX, int32_t DestY, double Fill,
                    bool FillSource);
    // Dest's alpha over the rectangle becomes the larger of the two.
    void MergeAlphaRectTo(TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DestX, int32_t DestY, int32_t Width,
                          int32_t Height);

    // ---- Palette (256 entries for ie8p, else none)
    TRGB* GetPaletteBuffer() override;
    int32_t GetPaletteCount() override;
    // Entry Index; black outside 0..PaletteCount-1.
    TRGB GetPaletteEntry(int32_t Index) override;
    // Color packed 0x00RRGGBB; ignored outside the range.
    void SetPaletteEntry(int32_t Index, uint32_t Color) override;

    // ---- Fills (Value is read per pixel format; see Fill's table in the
    // implementation)
    void Fill(double Value);
    // Inclusive rectangle, clamped to the bitmap.
    void FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, double Value);

    // ---- Pixels (no coordinate or format checks: the caller's duty)
    uint8_t GetPixel8(int32_t X, int32_t Y);
    void SetPixel8(int32_t X, int32_t Y, uint8_t Value);
    uint16_t GetPixel16(int32_t X, int32_t Y);
    void SetPixel16(int32_t X, int32_t Y, uint16_t Value);
    float GetPixel32f(int32_t X, int32_t Y);
    void SetPixel32f(int32_t X, int32_t Y, float Value);
    int32_t GetPixel32(int32_t X, int32_t Y);
    void SetPixel32(int32_t X, int32_t Y, int32_t Value);
    TRGB GetPixelRGB(int32_t X, int32_t Y);
    void SetPixelRGB(int32_t X, int32_t Y, uint32_t Value);
    TRGB* PixelRGBPtr(int32_t X, int32_t Y);
    TRGB48 GetPixelRGB48(int32_t X, int32_t Y);
    void SetPixelRGB48(int32_t X, int32_t Y, TRGB48 Value);
    // The pixel of any format as an 8-bit colour.
    TRGB GetPixelAsRGB(int32_t X, int32_t Y);

    // ---- Alpha channel (ie8g, 0 transparent, 255 opaque)
    // Reading or writing alpha creates an opaque alpha channel when there is
    // none.
    uint8_t GetAlpha(int32_t X, int32_t Y);
    void SetAlpha(int32_t X, int32_t Y, uint8_t Value);
    // The alpha channel, created when missing; nullptr on an alpha channel.
    TIEBitmap* GetAlphaChannel();
    bool HasAlphaChannel() const { return AlphaChannel != nullptr; }
    // Makes Bitmap the alpha channel; this bitmap owns it from now on. The
    // previous alpha channel is not freed: its ownership goes back to the
    // caller, who attaches it again later. Ignored on an alpha channel.
    void AttachAlphaChannel(TIEBitmap* Bitmap);
    // Frees the alpha channel; with Merge, an ie24RGB picture is first
    // blended toward Background by its alpha.
    void RemoveAlphaChannel(bool Merge, TColor Background);

    // ---- Whole-image tests over the pixel bytes of every row (padding
    // excluded)
    void SyncFull();
    bool IsAllZero();

    // ---- Public settings
    // Every sample is at its maximum (an alpha channel wholly opaque).
    // True is a promise, False promises nothing.
    bool Full = false;
    // This bitmap is another bitmap's alpha channel.
    bool IsAlphaChannel = false;
    // Image size in bytes above which the pixels go to a temporary file.
    int64_t MinFileSize = 0;
    // Conversions to ie1g: 0 ordered dither, 1 automatic threshold.
    uint8_t BilevelMode = 1;
    // Colours a conversion to ie8p aims for.
    int32_t PaletteUsed = 256;
    // Sample range mapped onto 0..255 when drawing (off while equal).
    double DisplayRangeMin = 0;
    double DisplayRangeMax = 0;
    // Added to red, green, blue when drawing (the fourth is only stored).
    int32_t ChannelOffsets[4] = {0, 0, 0, 0};
    bool AdjustFlag = false;
    int32_t Contrast = 0;
    // Allocator of the next single memory block (ieak...). Any other value
    // allocates no block, so the pixels go to segments or a file.
    uint8_t AllocatorKind = ieakSmallOrGlobalAlloc;

protected:
    // Row painters of the rendering, one pair per source format (without
    // and with alpha); RenderBitmap calls them with a checked run.
    virtual void Render_ie24RGB(const TIERenderRun& Run);
    virtual void Render_ie24RGB_alpha(const TIERenderRun& Run);
    virtual void Render_ie32RGB(const TIERenderRun& Run);
    virtual void Render_ie32RGB_alpha(const TIERenderRun& Run);
    virtual void Render_ie1g(const TIERenderRun& Run);
    virtual void Render_ie1g_alpha(const TIERenderRun& Run);
    virtual void Render_ie8g(const TIERenderRun& Run);
    virtual void Render_ie8g_alpha(const TIERenderRun& Run);
    virtual void Render_ie8p(const TIERenderRun& Run);
    virtual void Render_ie8p_alpha(const TIERenderRun& Run);
    virtual void Render_ie16g(const TIERenderRun& Run);
    virtual void Render_ie16g_alpha(const TIERenderRun& Run);
    virtual void Render_ie32f(const TIERenderRun& Run);
    virtual void Render_ie32f_alpha(const TIERenderRun& Run);
    virtual void Render_ieCMYK(const TIERenderRun& Run);
    virtual void Render_ieCMYK_alpha(const TIERenderRun& Run);
    virtual void Render_ieCIELab(const TIERenderRun& Run);
    virtual void Render_ieCIELab_alpha(const TIERenderRun& Run);
    virtual void Render_ieRGB48(const TIERenderRun& Run);
    virtual void Render_ieRGB48_alpha(const TIERenderRun& Run);

    // Storage for the current Width, Height and PixelFormat (see Allocate).
    bool AllocateImage();
    // AllocateImage, the bitmap emptied when it fails or raises (the raise
    // goes on to the caller).
    bool AllocateImageOrEmpty();
    // Size + 128 bytes by AllocatorKind; AlignedBlock is the first 64-byte
    // boundary inside. Both nullptr on failure.
    void AllocAlignedBlock(int64_t Size, uint8_t*& Raw, uint8_t*& Aligned);
    void AllocateSegments();
    void FreeSegments();
    // Converts the pixels in place (pixel-format conversion).
    bool ChangePixelFormat(TIEPixelFormat NewFormat);

    std::unique_ptr<TIEFileBuffer> FileBuffer;
    uint8_t* CurrentRow = nullptr;
    TRGB* Palette = nullptr;
    int32_t PaletteCount = 0;
    TIEBitmap* AlphaChannel = nullptr;
    uint8_t* AlignedBlock = nullptr;
    uint8_t* RawBlock = nullptr;
    TBitmap* VclBitmap = nullptr;
    std::vector<uint8_t*> RowTable;
    std::vector<uint8_t*> MappedRows;
    std::vector<int32_t> MappedRowIndices;
    bool TopDown = false;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitCount = 0;
    int32_t ChannelCount = 0;
    int32_t RowLen = 0;
    TIEPixelFormat PixelFormat = ieEmptyFormat;
    TIELocation Location = ieFile;
    bool VclBitmapNotOwned = false;
    bool MemoryNotOwned = false;
    int32_t RowAlignment = 32;
    bool NeedsRealloc = true;
    int32_t SegmentCount = 0;
    int32_t RowsPerSegment = 0;
    std::vector<uint8_t*> Segments;

private:
    // The allocator the single block actually came from, so that a change of
    // AllocatorKind between allocation and release cannot mismatch the free.
    uint8_t RawBlockKind = ieakSmallOrGlobalAlloc;
    // Set by DiscardPixels until the next Allocate.
    bool PixelsVoid = false;
    // See StorageRefused.
    bool FStorageRefused = false;
    // Zeroes memory storage in place; false for storage that must be
    // replaced instead.
    bool ClearMemoryInPlace();

    // Row after the top-down flip.
    int32_t StoredRow(int32_t Row) const { return TopDown ? Height - 1 - Row : Row; }
    uint8_t* MemoryRow(int32_t Row) const;
    void ReleaseCurrentRow();
    void FreeSingleBlock();
    bool AllocatePalette();
    void FreePalette();
    void RecomputeRowGeometry();
    // Size changes of the memory and file locations.
    void ResizeStorage(int32_t NewWidth, int32_t NewHeight);
    void ResizeVclBitmap(int32_t NewWidth, int32_t NewHeight);
    // ieTBitmap: shapes the TBitmap for a copy of Source.
    void ShapeVclBitmapFor(TIEBitmap* Source);
    // ieTBitmap part of AllocateImage, for Size bytes of pixels.
    bool AllocateVclBitmap(int64_t Size);
    // Alpha channel back to the owner's size (opaque) after the platform
    // bitmap changed under it.
    void FitAlphaToSize();
    // Copies every row of Source, the shorter of the two row lengths
    // (ie16g into ie8g by the high byte of each word).
    void CopyRowsFrom(TIEBitmap* Source);
    bool CopyVclBitmapIntoVclLocation(TBitmap* Bitmap);
    // Row copy of Assign/AssignImage with the access modes set.
    void CopyPixelsFrom(TIEBitmap* Source);
    void AssignImageData(TIEBitmap* Source, bool KeepAlpha);
    void TakeStorageFields(TIEBitmap& Source);
    void ResetStorageFields();
};

// True when every colour of Bitmap is grey: ie8p palette entries, ie24RGB and
// ie32RGB pixels with blue = green = red, ieRGB48 pixels with equal words;
// every other format answers True.
bool IsGrayscaleBitmap(TIEBitmap* Bitmap);

// Whether a platform bitmap can hold the pixel format (ie16g only as ie8g).
bool VclBitmapCanHold(TIEPixelFormat PixelFormat);
// Bits per pixel of a platform format (0 for pfDevice and pfCustom).
int32_t VclPixelFormatBits(TPixelFormat Format);
// The pixel format a platform format reads as: pf1bit ie1g, pf4bit and pf8bit
// ie8p, every other ie24RGB.
TIEPixelFormat VclToIEPixelFormat(TPixelFormat Format);
// Bytes per row of a platform bitmap (32-bit aligned).
int64_t VclRowLength(int32_t Width, TPixelFormat Format);
