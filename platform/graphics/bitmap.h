#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/colors.h"
#include "platform/graphics/graphics.h"

// Pixel formats of the platform bitmap, in the windowing library's order.
// pf4bit is held as pf8bit (no 4-bit storage here); pfDevice and pfCustom are
// held as 32-bit pixels and reported as set.
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// How the fourth byte of pf32bit pixels is treated when the bitmap is drawn.
enum TAlphaFormat { afIgnored, afDefined, afPremultiplied };

// One colour-table entry (Windows PALETTEENTRY).
struct TPaletteEntry {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
    friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

// The platform bitmap: a device-independent picture with a canvas to draw
// on. Rows are 32-bit aligned and row 0 is the top row; pixel layouts follow
// Windows DIBs: pf1bit most significant bit first (0 = palette entry 0),
// pf8bit one palette index per byte, pf15bit/pf16bit 16-bit words (5-5-5 and
// 5-6-5), pf24bit blue, green, red, pf32bit blue, green, red, fourth byte.
// New pixels and new palette entries are zero; pf1bit starts with the palette
// black (0) and white (1). Resizing keeps the pixels of the common area.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int32_t Width() const override;
    int32_t Height() const override;
    void SetWidth(int32_t width) override;
    void SetHeight(int32_t height) override;
    void SetSize(int32_t width, int32_t height);
    bool Empty() const override;  // no pixels (width or height 0)

    TPixelFormat GetPixelFormat() const;
    TPixelFormat PixelFormat() const { return GetPixelFormat(); }
    // Converts the pixels (the windowing library converts on a format change;
    // to pf1bit and pf8bit by the nearest palette colour).
    void SetPixelFormat(TPixelFormat format);

    // A monochrome bitmap is a pf1bit bitmap with the palette black, white.
    bool Monochrome() const;
    void SetMonochrome(bool value);

    TAlphaFormat AlphaFormat() const;
    void SetAlphaFormat(TAlphaFormat format);

    // Row address, row 0 at the top; nullptr outside 0..Height-1. Valid until
    // the next size or format change or the next drawing on Canvas(). Drawing
    // done on Canvas() is in the pixels before this returns.
    uint8_t* ScanLine(int32_t row);
    const uint8_t* ScanLine(int32_t row) const;
    int64_t BytesPerLine() const;

    // Colour table: 2 entries for pf1bit, 256 for pf8bit, 0 otherwise.
    int32_t PaletteSize() const;
    // Copy entries [start, start+count) out of / into the colour table, the
    // range clipped to PaletteSize(); return the number of entries copied.
    int32_t GetPaletteEntries(int32_t start, int32_t count, TPaletteEntry* entries) const;
    int32_t SetPaletteEntries(int32_t start, int32_t count, const TPaletteEntry* entries);

    // Transparent (inherited) drawing leaves out the pixels of this colour.
    // clDefault: the colour of the bottom-left pixel, as the windowing
    // library does.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color);

    // Copies size, format, pixels, palette and transparency settings.
    void Assign(const TBitmap& source);

    // Draws the whole bitmap stretched into Rect (transparent when set).
    void Draw(TCanvas& Canvas, const TRect& Rect) override;
    std::unique_ptr<TGraphic> Clone() const override;

    // Canvas drawing on the pixels (created on first use, owned by the bitmap).
    TCanvas* Canvas();

    struct Impl;
    Impl& impl() const { return *d_; }

private:
    std::unique_ptr<Impl> d_;
};
