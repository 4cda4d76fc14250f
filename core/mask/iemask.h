#pragma once

// The selection mask: a plane of 1 or 8 bits per pixel that marks which
// pixels of a picture are selected (a view's selection), how opaque they are
// (the transparency masks that readers fill and hand to a bitmap's alpha
// channel), or serves as a plain 8-bit work plane (the resamplers).
//
// Rows are 32-bit aligned and stored bottom-up: row y starts at
// RowLen x (Height - y - 1) of the block. 1-bit pixels are packed most
// significant bit first.
//
// Besides the pixels the mask keeps two cached statements that operations
// keep up to date or recompute: the bounding box of the nonzero pixels
// (X1, Y1, X2, Y2, inclusive; empty when X1 is IEMaskEmptyBox) and Full
// (every pixel set: 1-bit every bit one, 8-bit every byte 255).
//
// A mask belongs to one view, reader or operation and is used on one thread.

#include <cstdint>
#include <vector>

#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"
#include "platform/system/object.h"

class TBitmap;
class TCanvas;
class TIEBitmap;

// X1 and Y1 of an empty bounding box (X2 and Y2 are then 0).
constexpr int32_t IEMaskEmptyBox = 2147483647;

// The x of the point that separates polygons in DrawPolygons' point list.
constexpr int32_t IEPolygonSeparator = 0xFFFFF;

class TIEMask : public TObject {
public:
    // 0 x 0, no bits, empty box, not full.
    TIEMask();
    ~TIEMask() override;
    TIEMask(const TIEMask&) = delete;
    TIEMask& operator=(const TIEMask&) = delete;

    // ---- Storage
    // Frees everything, then zeroed bits for Width x Height pixels of
    // BitsPerPixel (1 or 8; other depths get rows but store nothing). Empty
    // box, not full. A size below 1 leaves a mask without rows. Raises
    // EOutOfMemory when the block cannot be had.
    void Allocate(int32_t Width, int32_t Height, int32_t BitsPerPixel);
    // New size keeping the top rows and the left row bytes; new area zero.
    // The box is clamped to the new size (empty when it lay wholly outside);
    // Full survives only a shrink.
    void Resize(int32_t Width, int32_t Height);
    // Frees the bits and the display cache; sizes and depth become 0.
    void FreeBits();

    int32_t GetWidth() const { return Width; }
    int32_t GetHeight() const { return Height; }
    int32_t GetBitsPerPixel() const { return BitsPerPixel; }
    int32_t GetRowLen() const { return RowLen; }
    // The whole block (Height rows of RowLen bytes, last row first), for
    // code that stores or restores a mask as it is kept.
    uint8_t* GetBits() { return Bits.empty() ? nullptr : Bits.data(); }
    const uint8_t* GetBits() const { return Bits.empty() ? nullptr : Bits.data(); }

    // Address of row Row (0 = top); rows are not checked against the height.
    uint8_t* GetScanline(int32_t Row);
    const uint8_t* GetScanline(int32_t Row) const;

    // ---- Pixels
    // The bit (0 or 1) or byte; 0 outside the mask.
    int32_t GetPixel(int32_t X, int32_t Y) const;
    bool IsPointInside(int32_t X, int32_t Y) const { return GetPixel(X, Y) != 0; }
    // Nothing outside the mask. A nonzero Value grows the box to (X, Y);
    // 1-bit: set for nonzero, cleared for 0; 8-bit: the byte becomes Value.
    // A full mask stays full only when the pixel ends up set.
    void SetPixel(int32_t X, int32_t Y, int32_t Value);
    // Every byte of the block becomes Value (for a 1-bit mask 255 sets every
    // pixel); Full becomes Value = 255. The box is not touched.
    void Fill(int32_t Value);
    // Fill(0) and an empty box.
    void Clear();
    // The box is empty.
    bool IsEmpty() const { return X1 == IEMaskEmptyBox; }
    // Recomputes the box from the nonzero pixels.
    void SyncBoundingBox();
    // Recomputes Full by scanning; a mask of another depth, or without rows,
    // counts as full.
    void SyncFull();

    // ---- Drawing into the mask
    // One horizontal run X1..X2 of row Y. X is clamped to the mask and Y to
    // its rows (a row outside is written on the nearest edge row). 1-bit:
    // Value 1 sets, anything else clears; 8-bit: the bytes become Value.
    // Returns the number of pixels written. The box is not changed.
    int32_t DrawSpan(int32_t Value, int32_t X1, int32_t Y, int32_t X2);
    // Scan-line fill of one polygon (even-odd rule; the right and bottom
    // edges are not filled). Only scan lines inside the mask are written.
    // A nonzero Value grows the box by the polygon's extent; a polygon that
    // writes no pixel leaves the box as it was.
    void DrawPolygon(int32_t Value, const TPoint* Points, int32_t Count);
    // Several polygons in one list, separated by points whose x is
    // IEPolygonSeparator; then SyncFull.
    void DrawPolygons(int32_t Value, const TPoint* Points, int32_t Count);
    // Moves the content and the box by (DX, DY). Crop: what leaves the mask
    // is lost. Otherwise DX and DY are first reduced so that the box stays
    // inside, and the caller receives the reduced values. An empty box is
    // recomputed first; nothing happens when it stays empty.
    void Offset(int32_t& DX, int32_t& DY, bool Crop);

    // ---- Bitmaps through the mask
    // Copies Source's pixels into Dest inside the box, clipped to the mask
    // and to both bitmaps. SourceIsBox / DestIsBox: that bitmap holds just
    // the box area (its pixel (0, 0) is the box's top-left corner).
    // 1-bit mask: set pixels are copied between bitmaps of the same format
    // (ie1g, ie8p, ie8g, ie16g, ie24RGB, ie32f, ieCMYK, ieRGB48, ieCIELab).
    // 8-bit mask: ie24RGB, ie8g and ie8p pairs are blended by the mask value
    // m (dest + (src - dest) x m / 256, rounded down); ie1g pairs copy the
    // bit where m is nonzero. Other pairs copy nothing.
    // CopyAlpha: then CopyMaskedAlpha.
    void CopyMaskedPixels(TIEBitmap* Dest, TIEBitmap* Source, bool CopyAlpha, bool SourceIsBox, bool DestIsBox);
    // Writes Dest's alpha channel over the box: Source's alpha (255 without
    // an alpha channel) limited to the mask value (255 for a set bit), 0
    // where the mask is clear; Dest's alpha is then marked not full.
    void CopyMaskedAlpha(TIEBitmap* Dest, TIEBitmap* Source, bool SourceIsBox, bool DestIsBox);

    // ---- Drawing the mask (display)
    // 1-bit, non-empty masks only: stretches the source rectangle (rows
    // counted from the top) onto the canvas, inverting the destination where
    // the mask is set.
    void DrawInvert(TCanvas* Canvas, int32_t XDst, int32_t YDst, int32_t DstWidth, int32_t DstHeight, int32_t XSrc,
                    int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight);
    // The selection's outline, scaled from the visible source rectangle into
    // the destination rectangle, as dashes of four pixels alternating Color2
    // and Color1 that move with Phase. BoxRect (optional) receives the
    // destination rectangle of the box, Right and Bottom being its last
    // pixels. Sets the canvas pen to solid, copy mode.
    void DrawOutline(TCanvas* Canvas, int32_t XDst, int32_t YDst, int32_t DstWidth, int32_t DstHeight, int32_t XSrc,
                     int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, TColor Color1, TColor Color2, int32_t Phase,
                     TRect* BoxRect = nullptr);
    // Shades the pixels of a pf24bit Bitmap that lie outside the selection,
    // in the destination rectangle at (XDst, YDst): Opacity -1 paints grey
    // (97, 97, 97) on every other pixel (a checker); 0..255 blends Color over
    // the pixel with weight Opacity / 255.
    void ShadeUnselected(TBitmap* Bitmap, int32_t XDst, int32_t YDst, TColor Color, int32_t Opacity, int32_t XSrc,
                         int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, int32_t DstWidth, int32_t DstHeight);

    // ---- Cached statements (see the top of this file)
    int32_t X1 = IEMaskEmptyBox;
    int32_t Y1 = IEMaskEmptyBox;
    int32_t X2 = 0;
    int32_t Y2 = 0;
    bool Full = false;

private:
    void SetEmptyBox();
    // Grows the box to the inclusive rectangle, clamped to the mask.
    void GrowBox(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom);
    void ClampBoxToMask();
    // Zeroes pixel X and everything after it in Row, padding included.
    void ClearPixelsFrom(uint8_t* Row, int32_t X);
    // The destination columns and rows that show the box, after
    // StretchToCache; empty ranges when the box is not visible.
    struct TCacheRange {
        int32_t First = 0;
        int32_t Last = -1;
    };
    // Stretches the visible source rectangle to the destination size into
    // the display cache (one byte per destination pixel), filling only the
    // part that shows the box.
    void StretchToCache(int32_t XSrc, int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, int32_t DstWidth,
                        int32_t DstHeight, TCacheRange& Cols, TCacheRange& Rows);
    uint8_t CachePixel(int32_t X, int32_t Y) const { return Cache[size_t(Y) * size_t(CacheWidth) + size_t(X)]; }

    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
    int32_t RowLen = 0;
    std::vector<uint8_t> Bits;

    // Display cache of the last destination size drawn, with the source
    // position of each destination column and row.
    std::vector<uint8_t> Cache;
    int32_t CacheWidth = 0;
    int32_t CacheHeight = 0;
    std::vector<int64_t> CacheSourceX;
    std::vector<int64_t> CacheSourceY;
};
