// Bitmaps through the clipboard: every pixel format back as it went, the
// target's own settings kept, and the refusals that leave things as they
// were.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/system/exceptions.h"
#include "platform/windowing/input/clipboard_bitmap.h"
#include "platform/windowing/input/clipboard_formats.h"
#include "platform/windowing/input/clipboard_text.h"

namespace {

constexpr int32_t W = 13, H = 5;  // odd, so one-bit rows end mid-byte

// Bits a pixel takes up in a row, not bits that carry colour: 5-5-5 fills 16 with one to spare.
// The default serves pf32bit and also pfDevice, which is held as 32-bit pixels.
int BitsPerPixel(TPixelFormat Format)
{
    switch (Format) {
    case pf1bit: return 1;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    default: return 32;
    }
}

// Rounds up to whole bytes and leaves out any padding after the pixels: 13 pixels take 2 bytes at
// one bit each and 39 at 24 bits.
size_t UsedBytes(TPixelFormat Format)
{
    return size_t((W * BitsPerPixel(Format) + 7) / 8);
}

// A bitmap of Format whose every used byte and palette entry differ.
void MakePattern(TBitmap& B, TPixelFormat Format, TAlphaFormat Alpha)
{
    B.SetPixelFormat(Format);
    B.SetAlphaFormat(Alpha);
    B.SetSize(W, H);
    // The format must be set before this, as it decides how many palette entries there are.
    std::vector<TPaletteEntry> Palette(size_t(B.PaletteSize()));
    for (size_t i = 0; i < Palette.size(); ++i)
        Palette[i] = {uint8_t(i * 3 + 1), uint8_t(250 - i), uint8_t(i * 7), 0};
    B.SetPaletteEntries(0, B.PaletteSize(), Palette.data());
    const size_t Used = UsedBytes(B.PixelFormat());
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* Row = B.ScanLine(y);
        for (size_t i = 0; i < Used; ++i)
            Row[i] = uint8_t(i * 31 + size_t(y) * 17 + 5);
        // With W at 13 the last byte holds five pixels in its high bits. The mask is 0xFF shifted
        // by 3, or 0xF8, and clears the three bits that belong to no pixel, so the comparison does
        // not depend on them.
        if (Format == pf1bit)
            Row[Used - 1] &= uint8_t(0xFF << (8 - W % 8));
    }
}

// Joins the rows without their padding. The row length comes from the constant W, so this suits
// only bitmaps of that width.
std::vector<uint8_t> UsedPixels(const TBitmap& B)
{
    std::vector<uint8_t> Out;
    for (int32_t y = 0; y < B.Height(); ++y)
        Out.insert(Out.end(), B.ScanLine(y), B.ScanLine(y) + UsedBytes(B.PixelFormat()));
    return Out;
}

std::vector<TPaletteEntry> PaletteOf(const TBitmap& B)
{
    std::vector<TPaletteEntry> Out(size_t(B.PaletteSize()));
    B.GetPaletteEntries(0, B.PaletteSize(), Out.data());
    return Out;
}

}  // namespace

TEST(ClipboardBitmap, EveryPixelFormatComesBackExactly)
{
    const struct {
        const char* Name;
        TPixelFormat Format;
        TAlphaFormat Alpha;
        TPixelFormat Back;  // the device format is held as 32-bit pixels
    } Cases[] = {
        {"one bit", pf1bit, afIgnored, pf1bit},
        {"palette", pf8bit, afIgnored, pf8bit},
        {"5-5-5", pf15bit, afIgnored, pf15bit},
        {"5-6-5", pf16bit, afIgnored, pf16bit},
        {"24 bits", pf24bit, afIgnored, pf24bit},
        {"32 bits, fourth byte ignored", pf32bit, afIgnored, pf32bit},
        {"32 bits with alpha", pf32bit, afDefined, pf32bit},
        {"32 bits premultiplied", pf32bit, afPremultiplied, pf32bit},
        {"device", pfDevice, afIgnored, pf32bit},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        TBitmap Source;
        MakePattern(Source, c.Format, c.Alpha);
        // Starts at 0 so that the check for CF_BITMAP proves the save filled it in.
        uint32_t Format = 0;
        SaveBitmapToClipboardFormat(Source, Format);
        EXPECT_EQ(Format, CF_BITMAP);
        EXPECT_TRUE(IsClipboardBitmapAvailable());
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
        EXPECT_EQ(ClipboardText(), "") << "the clipboard was emptied first";

        // The target starts as something else, with transparency of its own.
        TBitmap Target;
        Target.SetPixelFormat(pf24bit);
        Target.SetSize(2, 2);
        Target.SetTransparentColor(clRed);
        Target.SetTransparent(true);
        LoadBitmapFromClipboardFormat(Target, CF_BITMAP);
        // Size, pixel format, alpha format and palette must come from the clipboard, while the
        // transparency set above stays the target's own.
        EXPECT_EQ(Target.PixelFormat(), c.Back);
        EXPECT_EQ(Target.AlphaFormat(), c.Alpha);
        EXPECT_EQ(Target.Width(), W);
        EXPECT_EQ(Target.Height(), H);
        EXPECT_TRUE(PaletteOf(Target) == PaletteOf(Source));
        EXPECT_EQ(UsedPixels(Target), UsedPixels(Source));
        EXPECT_TRUE(Target.Transparent());
        EXPECT_EQ(Target.TransparentColor(), clRed);
    }
}

// The drawing goes through the canvas and not through ScanLine, so saving must pick up what was
// painted. TColor keeps red in its low byte, so 0x3366CC is blue 0x33, green 0x66 and red 0xCC,
// which is also the byte order in a 24-bit row. The rectangle's right edge is exclusive: two
// pixels are coloured and the other two stay black.
TEST(ClipboardBitmap, DrawingOnTheCanvasGoesAlong)
{
    TBitmap Source;
    Source.SetPixelFormat(pf24bit);
    Source.SetSize(4, 4);
    Source.Canvas()->Brush()->SetColor(TColor(0x3366CC));
    Source.Canvas()->FillRect(Rect(0, 0, 2, 4));
    uint32_t Format = 0;
    SaveBitmapToClipboardFormat(Source, Format);
    TBitmap Target;
    LoadBitmapFromClipboardFormat(Target, Format);
    const uint8_t* Row = Target.ScanLine(3);
    EXPECT_EQ((std::vector<uint8_t>(Row, Row + 12)),
              (std::vector<uint8_t>{0x33, 0x66, 0xCC, 0x33, 0x66, 0xCC, 0, 0, 0, 0, 0, 0}));
}

TEST(ClipboardBitmap, RefusalsLeaveBitmapAndClipboardAsTheyWere)
{
    TBitmap Kept;
    MakePattern(Kept, pf24bit, afIgnored);
    const std::vector<uint8_t> Before = UsedPixels(Kept);
    // Expects the load to be refused with the exact message, then checks that the bitmap still has
    // its width and pixels. It serves both ways to fail: no picture on the clipboard, and a
    // picture asked for under another format.
    const auto ExpectUnsupported = [&](uint32_t Format) {
        try {
            LoadBitmapFromClipboardFormat(Kept, Format);
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "Unsupported clipboard format");
        }
        EXPECT_EQ(Kept.Width(), W);
        EXPECT_EQ(UsedPixels(Kept), Before);
    };

    // Fatal on failure, because the checks below rely on this text being on the clipboard.
    ASSERT_TRUE(SetClipboardText("not a picture"));
    EXPECT_FALSE(IsClipboardBitmapAvailable());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    ExpectUnsupported(CF_BITMAP);

    // An empty bitmap is not put there: the text stays.
    TBitmap Empty;
    uint32_t Format = 0;
    EXPECT_THROW(SaveBitmapToClipboardFormat(Empty, Format), EInvalidGraphic);
    // A refused save must leave the caller's variable alone too.
    EXPECT_EQ(Format, 0u);
    EXPECT_EQ(ClipboardText(), "not a picture");

    // A picture is there, but asked for as another format.
    TBitmap Other;
    MakePattern(Other, pf8bit, afIgnored);
    SaveBitmapToClipboardFormat(Other, Format);
    ExpectUnsupported(CF_TEXT);
}
