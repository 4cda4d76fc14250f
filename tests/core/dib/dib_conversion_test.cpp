// Packed DIBs to and from bitmaps, video frames in their YUV layouts, and
// the platform-bitmap copies.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/vclbitmap_helpers.h"
#include "core/convert/ycbcr_pixel.h"
#include "core/dib/dib_bitmap.h"
#include "core/dib/dib_conversion.h"
#include "core/params/progress_record.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends V lowest byte first, the order of DIB header fields, whatever the byte order of the
// host: 40 becomes 28 00 00 00 in hex.
void Put32(Bytes& Out, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        Out.push_back(uint8_t(V >> (8 * I)));
}

// Inverse of Put32. At + 3 must lie inside In, so the tests assert the size of a DIB before
// reading its fields. Each byte is widened to unsigned before the shift, because a byte of 0x80 or
// more shifted by 24 would not fit a signed int.
uint32_t Get32(const Bytes& In, size_t At)
{
    return uint32_t(In[At]) | uint32_t(In[At + 1]) << 8 | uint32_t(In[At + 2]) << 16 | uint32_t(In[At + 3]) << 24;
}

// A packed DIB: header, then Extra (colour table or masks), then Rows.
Bytes MakeDib(int32_t Width, int32_t Height, int Bits, uint32_t Compression, const Bytes& Extra, const Bytes& Rows,
              uint32_t ColoursUsed = 0)
{
    Bytes Dib;
    Put32(Dib, 40);
    // The casts keep the two's complement bits, so a Height of -2 is stored as 0xFFFFFFFE, which
    // marks a DIB whose top row comes first.
    Put32(Dib, uint32_t(Width));
    Put32(Dib, uint32_t(Height));
    // Planes and bit count are 16-bit fields; the second push is the high byte of each.
    Dib.push_back(1), Dib.push_back(0);
    Dib.push_back(uint8_t(Bits)), Dib.push_back(0);
    Put32(Dib, Compression);
    // The last five fields are image size, horizontal and vertical resolution, colours used and
    // important colours. ColoursUsed therefore lands at offset 32, and the image size stays 0, so
    // a reader has to work it out from width, height and depth.
    for (uint32_t V : {0u, 0u, 0u, ColoursUsed, 0u})
        Put32(Dib, V);
    Dib.insert(Dib.end(), Extra.begin(), Extra.end());
    Dib.insert(Dib.end(), Rows.begin(), Rows.end());
    return Dib;
}

// Only the entries are written, not their number. A table shorter than the bit depth allows needs
// its count passed to MakeDib as ColoursUsed, or a reader would take the first row bytes for more
// colours.
Bytes Table(std::initializer_list<uint32_t> Rgb)
{
    Bytes Out;
    for (uint32_t C : Rgb)
        Put32(Out, C);  // 0x00RRGGBB: blue, green, red, 0 in memory
    return Out;
}

// Three 32-bit masks, red first, as BI_BITFIELDS expects them straight after a 40-byte header.
Bytes Masks(uint32_t R, uint32_t G, uint32_t B)
{
    Bytes Out;
    Put32(Out, R), Put32(Out, G), Put32(Out, B);
    return Out;
}

// Blue, green, red of pixel (X, Y) of an ie24RGB bitmap as 0xRRGGBB.
uint32_t Pixel(TIEBitmap& B, int32_t X, int32_t Y)
{
    // Holds for three bytes per pixel only, so callers check for ie24RGB first where the format is
    // in question.
    const uint8_t* P = B.GetScanline(Y) + 3 * X;
    return uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | P[0];
}

uint32_t Bgr(const uint8_t* P)
{
    return uint32_t(P[2]) << 16 | uint32_t(P[1]) << 8 | P[0];
}

// Expected colours come from the same per-pixel conversion that is tested on its own under
// YuvPixels. The frame tests thus check which samples a pixel takes, not the colour arithmetic.
uint32_t YuvColour(int Y, int U, int V)
{
    uint8_t Out[3];
    YUVToBGR(Y, U, V, Out);
    return Bgr(Out);
}

}  // namespace

// ---- Bitmap to DIB

TEST(CopyBitmapToDib, ColourPictureIsBottomUpWithItsResolution)
{
    TIEBitmap B(3, 2, ie24RGB);
    B.GetScanline(0)[0] = 11;
    B.GetScanline(1)[0] = 22;
    // A rectangle of four zeros stands for the whole picture; the last two arguments are the
    // horizontal and vertical resolution in dots per inch.
    const Bytes Dib = _CopyBitmaptoDIBEx(&B, 0, 0, 0, 0, 72, 300);
    // A row is 3 x 3 = 9 bytes, padded to 12. The size also counts four bytes after the last row.
    ASSERT_EQ(Dib.size(), 68u);  // 40 + 12 x 2 + 4
    EXPECT_EQ(Get32(Dib, 0), 40u);
    EXPECT_EQ(Get32(Dib, 4), 3u);
    EXPECT_EQ(Get32(Dib, 8), 2u);
    EXPECT_EQ(Dib[14], 24);
    // Resolution is stored in pixels per metre with the fraction cut: 72 / 0.0254 is 2834.6 and
    // gives 2834, where rounding would give 2835.
    EXPECT_EQ(Get32(Dib, 24), 2834u);
    EXPECT_EQ(Get32(Dib, 28), 11811u);
    EXPECT_EQ(Dib[40], 22);  // the bottom row first
    EXPECT_EQ(Dib[52], 11);
}

TEST(CopyBitmapToDib, RectanglesOfEveryFormat)
{
    TIEBitmap Bilevel(10, 1, ie1g);
    Bilevel.GetScanline(0)[0] = 0x10;  // pixel 3 set
    // The right edge is exclusive, so 3 to 10 gives 7 pixels. The start is not on a byte boundary,
    // so the bits have to be shifted left by 3 and not just copied.
    Bytes Dib = _CopyBitmaptoDIBEx(&Bilevel, 3, 0, 10, 0, 96, 96);
    ASSERT_EQ(Dib.size(), size_t(40 + 8 + 4 + 4));
    EXPECT_EQ(Get32(Dib, 4), 7u);
    EXPECT_EQ(Get32(Dib, 40), 0u);           // entry 0 black
    EXPECT_EQ(Get32(Dib, 44), 0xFFFFFFFFu);  // entry 1 white
    EXPECT_EQ(Dib[48], 0x80);                // pixel 3 is the first bit

    TIEBitmap Paletted(2, 2, ie8p);
    Paletted.SetPaletteEntry(7, 0x123456);
    Paletted.GetScanline(1)[1] = 7;
    // Right and bottom are exclusive, so this rectangle holds just pixel (1, 1), whose index is 7.
    Dib = _CopyBitmaptoDIBEx(&Paletted, 1, 1, 2, 2, 96, 96);
    // The table is written with all 256 entries of 4 bytes, even for one pixel.
    ASSERT_EQ(Dib.size(), size_t(40 + 1024 + 4 + 4));
    // The fourth byte of the entry is masked off. The expected value is read back from the bitmap,
    // so the check does not depend on how SetPaletteEntry splits its number into channels.
    EXPECT_EQ(Get32(Dib, 40 + 4 * 7) & 0xFFFFFF, Paletted.GetPaletteEntry(7).r << 16 |
                                                   Paletted.GetPaletteEntry(7).g << 8 |
                                                   Paletted.GetPaletteEntry(7).b);
    EXPECT_EQ(Dib[40 + 1024], 7);

    TIEBitmap Grey(1, 1, ie8g);
    Dib = _CopyBitmaptoDIBEx(&Grey, 0, 0, 0, 0, 96, 96);
    // Grey pictures get a ramp as their colour table: entry 200 is 0xC8 in blue, green and red.
    EXPECT_EQ(Get32(Dib, 40 + 4 * 200), 0x00C8C8C8u);

    // Other formats go through a colour copy.
    TIEBitmap Wide(2, 1, ieRGB48);
    Dib = _CopyBitmaptoDIBEx(&Wide, 0, 0, 0, 0, 96, 96);
    EXPECT_EQ(Dib[14], 24);

    // Empty bitmaps and rectangles outside the picture give nothing.
    TIEBitmap Empty;
    EXPECT_TRUE(_CopyBitmaptoDIBEx(&Empty, 0, 0, 0, 0, 96, 96).empty());
    // Grey is 1 x 1, so a right edge of 2 passes its border. Such a rectangle is refused, not
    // clipped.
    EXPECT_TRUE(_CopyBitmaptoDIBEx(&Grey, 0, 0, 2, 1, 96, 96).empty());
    EXPECT_TRUE(_CopyBitmaptoDIBEx(&Grey, -1, 0, 1, 1, 96, 96).empty());
    EXPECT_TRUE(_CopyBitmaptoDIBEx(nullptr, 0, 0, 0, 0, 96, 96).empty());
}

TEST(CopyBitmapToDib, RoundTripsThroughTheFrameConversion)
{
    TIEBitmap Colour(5, 3, ie24RGB);
    // The 45 bytes all differ and stay below 256 (the largest is 2 x 40 + 14 x 3 = 122), so
    // swapped rows, pixels or channels would show.
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t I = 0; I < 15; ++I)
            Colour.GetScanline(Y)[I] = uint8_t(Y * 40 + I * 3);
    Bytes Dib = _CopyBitmaptoDIBEx(&Colour, 0, 0, 0, 0, 96, 96);
    TIEBitmap Back;
    // The result is the bit count of the DIB, with 0 for a refusal.
    ASSERT_EQ(VideoDIBToBitmap(Dib.data(), int64_t(Dib.size()), &Back), 24);
    for (int32_t Y = 0; Y < 3; ++Y)
        EXPECT_EQ(std::memcmp(Back.GetScanline(Y), Colour.GetScanline(Y), 15), 0);

    TIEBitmap Bilevel(13, 2, ie1g);
    Bilevel.GetScanline(0)[0] = 0xA5, Bilevel.GetScanline(0)[1] = 0x38;
    Bilevel.GetScanline(1)[0] = 0x0F;
    Dib = _CopyBitmaptoDIBEx(&Bilevel, 0, 0, 0, 0, 96, 96);
    ASSERT_EQ(VideoDIBToBitmap(Dib.data(), int64_t(Dib.size()), &Back), 1);
    ASSERT_EQ(Back.GetPixelFormat(), ie1g);
    EXPECT_EQ(Back.GetScanline(0)[0], 0xA5);
    // 13 pixels fill one byte and the top 5 bits of the next; the mask drops the 3 unused bits,
    // whose value does not matter.
    EXPECT_EQ(Back.GetScanline(0)[1] & 0xF8, 0x38);
    EXPECT_EQ(Back.GetScanline(1)[0], 0x0F);
}

// ---- DIB to bitmap: uncompressed layouts

TEST(VideoDibToBitmap, UncompressedLayouts)
{
    // X and Y count from the top left of the converted picture, whichever row the DIB stores
    // first.
    struct TCase {
        const char* Name;
        Bytes Dib;
        int32_t X, Y;
        uint32_t Expected;  // 0xRRGGBB
    };
    // The 4-bit row 0x12, 0x40 holds the indices 1, 2 and 4, hence 0xFF0000, 0x00FF00 and
    // 0x102030. The 5 passed with this table matters: a count of 0 means a full table, and the
    // rows would be looked for too far on.
    const Bytes Pal = Table({0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x102030});
    // Masked fields are moved to the top of their byte and the low bits stay 0. Five bits of 31
    // give 31 x 8 = 0xF8 and six bits of 63 give 63 x 4 = 0xFC, not 0xFF. In the 4-4-4 case the
    // pixel is 0x0F5A, so red 0xF becomes 0xF0, green 5 becomes 0x50 and blue 0xA becomes 0xA0.
    const std::vector<TCase> Cases = {
        {"4-bit high nibble first", MakeDib(3, 1, 4, BI_RGB, Pal, {0x12, 0x40, 0, 0}, 5), 0, 0, 0xFF0000},
        {"4-bit low nibble", MakeDib(3, 1, 4, BI_RGB, Pal, {0x12, 0x40, 0, 0}, 5), 1, 0, 0x00FF00},
        {"4-bit odd width", MakeDib(3, 1, 4, BI_RGB, Pal, {0x12, 0x40, 0, 0}, 5), 2, 0, 0x102030},
        {"8-bit through the table", MakeDib(2, 1, 8, BI_RGB, Pal, {3, 4, 0, 0}, 5), 0, 0, 0x0000FF},
        {"8-bit beyond the table is black", MakeDib(2, 1, 8, BI_RGB, Pal, {3, 9, 0, 0}, 5), 1, 0, 0},
        {"8-bit bottom-up", MakeDib(1, 2, 8, BI_RGB, Pal, {1, 0, 0, 0, 2, 0, 0, 0}, 5), 0, 0, 0x00FF00},
        {"8-bit top-down", MakeDib(1, -2, 8, BI_RGB, Pal, {1, 0, 0, 0, 2, 0, 0, 0}, 5), 0, 0, 0xFF0000},
        {"16-bit 5-5-5", MakeDib(2, 1, 16, BI_RGB, {}, {0xFF, 0x7F, 0x00, 0x7C}), 0, 0, 0xF8F8F8},
        {"16-bit 5-5-5 red", MakeDib(2, 1, 16, BI_RGB, {}, {0xFF, 0x7F, 0x00, 0x7C}), 1, 0, 0xF80000},
        {"16-bit 5-6-5 green", MakeDib(1, 1, 16, BI_BITFIELDS, Masks(0xF800, 0x07E0, 0x001F), {0xE0, 0x07, 0, 0}),
         0, 0, 0x00FC00},
        {"16-bit masks in another order", MakeDib(1, 1, 16, BI_BITFIELDS, Masks(0x001F, 0x03E0, 0x7C00),
                                                  {0x1F, 0x00, 0, 0}),
         0, 0, 0xF80000},
        {"16-bit 4-4-4", MakeDib(1, 1, 16, BI_BITFIELDS, Masks(0x0F00, 0x00F0, 0x000F), {0x5A, 0x0F, 0, 0}), 0, 0,
         0xF050A0},
        {"24-bit", MakeDib(1, 1, 24, BI_RGB, {}, {1, 2, 3, 0}), 0, 0, 0x030201},
        {"32-bit", MakeDib(1, 1, 32, BI_RGB, {}, {1, 2, 3, 4}), 0, 0, 0x030201},
        {"32-bit masks", MakeDib(1, 1, 32, BI_BITFIELDS, Masks(0xFF, 0xFF00, 0xFF0000), {1, 2, 3, 4}), 0, 0,
         0x010203},
    };
    for (const TCase& Case : Cases) {
        TIEBitmap B;
        ASSERT_NE(VideoDIBToBitmap(Case.Dib.data(), int64_t(Case.Dib.size()), &B), 0) << Case.Name;
        // Pixel reads three bytes per pixel, so a wrong format has to stop the test here.
        ASSERT_EQ(B.GetPixelFormat(), ie24RGB) << Case.Name;
        EXPECT_EQ(Pixel(B, Case.X, Case.Y), Case.Expected) << Case.Name;
    }
}

TEST(VideoDibToBitmap, BilevelRowsFollowTheirColourTable)
{
    const Bytes Rows = {0xB0, 0, 0, 0, 0x01, 0, 0, 0};  // bottom row, then top row
    struct TCase {
        uint32_t Entry0, Entry1;
        uint8_t Top, Bottom;
    };
    // A set bit means white in ie1g. With entry 0 black the bits are kept; with entry 0 white they
    // are inverted, 0xB0 to 0x4F and 0x01 to 0xFE. The third pair is neither black nor white: its
    // lighter entry 0 is treated as white.
    for (const TCase& Case : {TCase{0x000000, 0xFFFFFF, 0x01, 0xB0}, TCase{0xFFFFFF, 0x000000, 0xFE, 0x4F},
                              TCase{0x808080, 0x101010, 0xFE, 0x4F}}) {
        const Bytes Dib = MakeDib(8, 2, 1, BI_RGB, Table({Case.Entry0, Case.Entry1}), Rows);
        TIEBitmap B;
        ASSERT_EQ(VideoDIBToBitmap(Dib.data(), int64_t(Dib.size()), &B), 1);
        ASSERT_EQ(B.GetPixelFormat(), ie1g);
        EXPECT_EQ(B.GetScanline(0)[0], Case.Top) << std::hex << Case.Entry0;
        EXPECT_EQ(B.GetScanline(1)[0], Case.Bottom) << std::hex << Case.Entry0;
    }
}

TEST(VideoDibToBitmap, RowsGivenApartFromTheHeader)
{
    const Bytes Header = MakeDib(2, 1, 24, BI_RGB, {}, {});
    // Two pixels take 6 bytes, and the row is padded to 8. All 8 are required, so a length of 7 is
    // refused below.
    const Bytes Rows = {1, 2, 3, 4, 5, 6, 0, 0};
    TIEBitmap B;
    ASSERT_EQ(VideoDIBToBitmap(Header.data(), int64_t(Header.size()), &B, Rows.data(), int64_t(Rows.size())), 24);
    EXPECT_EQ(Pixel(B, 1, 0), 0x060504u);
    // Too few bytes where the rows are said to be.
    EXPECT_EQ(VideoDIBToBitmap(Header.data(), int64_t(Header.size()), &B, Rows.data(), 7), 0);
    // A refusal also discards the picture left in B by the call before.
    EXPECT_TRUE(B.IsEmpty());
}

TEST(VideoDibToBitmap, LayoutsItDoesNotConvertKeepTheSizeInBlack)
{
    const Bytes Dib = MakeDib(2, 2, 24, BI_BITFIELDS, {}, Bytes(16, 0xFF));
    TIEBitmap B;
    // A result other than 0 says that the header and size were accepted, not that pixels were
    // converted: the 0xFF bytes do not reach the bitmap.
    ASSERT_EQ(VideoDIBToBitmap(Dib.data(), int64_t(Dib.size()), &B), 24);
    EXPECT_EQ(B.GetWidth(), 2);
    EXPECT_EQ(Pixel(B, 1, 1), 0u);
    const Bytes Unknown = MakeDib(2, 2, 16, IEFourCC("ABCD"), {}, Bytes(8, 0xFF));
    ASSERT_EQ(VideoDIBToBitmap(Unknown.data(), int64_t(Unknown.size()), &B), 16);
    EXPECT_EQ(B.GetHeight(), 2);
    // A size its data could never fill is not allocated.
    const Bytes Claims = MakeDib(40000, 40000, 24, IEFourCC("MJPG"), {}, Bytes(64, 0));
    // The claimed picture would need 40000 x 40000 x 3 bytes, about 4.8 billion, against 64 bytes
    // of data.
    EXPECT_EQ(VideoDIBToBitmap(Claims.data(), int64_t(Claims.size()), &B), 0);
    EXPECT_TRUE(B.IsEmpty());
    TIEDibbitmap Drawn;
    EXPECT_EQ(DIBToDibbitmap(Claims.data(), int64_t(Claims.size()), &Drawn), 0);
}

TEST(VideoDibToBitmap, HeadersTablesAndRowsThatDoNotFitTheirBlockAreRefused)
{
    // 56 bytes: the header, two table entries of 4 bytes and two rows of 3 pixels padded to 4.
    // Every case below spoils one thing about this block.
    const Bytes Good = MakeDib(3, 2, 8, BI_RGB, Table({1, 2}), Bytes(8, 1), 2);
    // Returns a copy of Good with the 32-bit field at offset At replaced: 0 is the header size, 4
    // the width, 8 the height and 32 the colour count.
    auto With = [&](size_t At, uint32_t Value) {
        Bytes D = Good;
        for (int I = 0; I < 4; ++I)
            D[At + I] = uint8_t(Value >> (8 * I));
        return D;
    };
    // Length is kept apart from Dib so that a call can be told of fewer bytes than the vector
    // holds.
    struct TCase {
        const char* Name;
        Bytes Dib;
        int64_t Length;
    };
    // The sizes need 64-bit arithmetic. Height 0x7FFFFFFF with 4-byte rows makes 8589934588 bytes,
    // which wraps to -4 in 32 bits and would then seem to fit. The most negative height has no
    // positive counterpart in 32 bits, so it cannot simply be negated.
    const std::vector<TCase> Cases = {
        {"shorter than a header", Good, 39},
        {"header size beyond the block", With(0, 4000), int64_t(Good.size())},
        {"header size below 40", With(0, 12), int64_t(Good.size())},
        {"rows cut by one byte", Good, int64_t(Good.size()) - 1},
        {"colour count beyond the block", With(32, 0xFFFFFFFF), int64_t(Good.size())},
        {"width 0", With(4, 0), int64_t(Good.size())},
        {"negative width", With(4, 0xFFFFFFFF), int64_t(Good.size())},
        {"height 0", With(8, 0), int64_t(Good.size())},
        {"most negative height", With(8, 0x80000000), int64_t(Good.size())},
        {"rows of 64-bit size", With(8, 0x7FFFFFFF), int64_t(Good.size())},
        {"huge both ways", With(4, 0x7FFFFFFF), int64_t(Good.size())},
    };
    for (const TCase& Case : Cases) {
        // B starts with a picture, so the emptiness checked below has to come from the refusal.
        TIEBitmap B(4, 4, ie24RGB);
        EXPECT_EQ(VideoDIBToBitmap(Case.Dib.data(), Case.Length, &B), 0) << Case.Name;
        EXPECT_TRUE(B.IsEmpty()) << Case.Name;
        TIEDibbitmap Dib;
        EXPECT_EQ(DIBToDibbitmap(Case.Dib.data(), Case.Length, &Dib), 0) << Case.Name;
        EXPECT_EQ(Dib.GetWidth(), 0) << Case.Name;
    }
    // Masks after a short header that the block does not hold.
    const Bytes NoMasks = MakeDib(1, 1, 16, BI_BITFIELDS, {}, {0, 0, 0, 0});
    TIEBitmap B;
    // The block is 44 bytes long, but the header and three masks alone need 40 + 12 = 52.
    EXPECT_EQ(VideoDIBToBitmap(NoMasks.data(), 44, &B), 0);
    EXPECT_EQ(VideoDIBToBitmap(nullptr, 100, &B), 0);
}

TEST(DibToDibbitmap, DrawsColourAndBilevelDibs)
{
    const Bytes Pal = Table({0x000000, 0x336699});
    const Bytes Paletted = MakeDib(2, 1, 8, BI_RGB, Pal, {1, 0, 0, 0}, 2);
    TIEDibbitmap Dib;
    // The result is the depth of the source, 8, although the picture is drawn into a 24-bit DIB.
    ASSERT_EQ(DIBToDibbitmap(Paletted.data(), int64_t(Paletted.size()), &Dib), 8);
    ASSERT_EQ(Dib.GetBitCount(), 24);
    EXPECT_EQ(Bgr(Dib.GetScanline(0)), 0x336699u);
    TIEBitmap B;
    ASSERT_TRUE(CopyDibbitmapIntoBitmap(&Dib, &B));
    EXPECT_EQ(Pixel(B, 0, 0), 0x336699u);

    const Bytes Bilevel = MakeDib(8, 1, 1, BI_RGB, Table({0xFFFFFF, 0}), {0x0F, 0, 0, 0});
    // Dib still holds the 24-bit picture; the call has to replace it with a 1-bit one.
    ASSERT_EQ(DIBToDibbitmap(Bilevel.data(), int64_t(Bilevel.size()), &Dib), 1);
    ASSERT_EQ(Dib.GetBitCount(), 1);
    EXPECT_EQ(Dib.GetScanline(0)[0], 0xF0);  // set bits were the black ones
}

// ---- YUV

TEST(YuvPixels, StudioRangeEndsAndJfifGreys)
{
    // Luma runs from 16 for black to 235 for white, and chroma 128 means no colour. Values outside
    // that range must clamp, since wrapping would turn a dark pixel bright.
    EXPECT_EQ(YuvColour(16, 128, 128), 0u);
    EXPECT_EQ(YuvColour(235, 128, 128), 0xFFFFFFu);
    EXPECT_EQ(YuvColour(0, 128, 128), 0u);      // clamped
    EXPECT_EQ(YuvColour(255, 128, 128), 0xFFFFFFu);
    // BT.601 red lands in the red byte (blue, green, red order).
    uint8_t Red[3];
    YUVToBGR(81, 90, 240, Red);
    // The samples are whole numbers, so pure red is only met to within 2 steps.
    EXPECT_LE(Red[0], 2);
    EXPECT_LE(Red[1], 2);
    EXPECT_GE(Red[2], 253);
    // YCbCrToRGB uses the full range: a grey keeps its luma, so 77 gives 0x4D4D4D, where YUVToBGR
    // would stretch it. With three equal bytes the check says nothing about the channel order.
    for (int Y : {0, 77, 255}) {
        uint8_t Out[3];
        YCbCrToRGB(Out, Y, 128, 128);
        EXPECT_EQ(Bgr(Out), uint32_t(Y) * 0x010101u);
    }
}

TEST(YuvFrames, WhiteYuy2Frame)
{
    // Each group of four bytes is two pixels with their own luma and a shared U and V; four groups
    // fill the 4 x 2 picture.
    Bytes Frame;
    for (int I = 0; I < 4; ++I)
        Frame.insert(Frame.end(), {235, 128, 235, 128});
    const Bytes Header = MakeDib(4, 2, 16, IEFourCC("YUY2"), {}, {});
    TIEBitmap B;
    ASSERT_EQ(VideoDIBToBitmap(Header.data(), int64_t(Header.size()), &B, Frame.data(), int64_t(Frame.size())), 16);
    for (int32_t Y = 0; Y < 2; ++Y)
        for (int32_t X = 0; X < 4; ++X)
            EXPECT_EQ(Pixel(B, X, Y), 0xFFFFFFu);
}

// Every packed layout: the pixel at (X, Y) takes its Y, U and V from the
// bytes the layout names. Each byte of the frame holds a distinct value.
TEST(YuvFrames, PackedLayoutsTakeEachPixelsSamplesFromTheirPlaces)
{
    // Pixels is the number of pixels that share one group, and Bytes the length of that group in
    // the frame. At needs one entry per pixel of the group.
    struct TLayout {
        const char* Code;
        int Pixels, Bytes;
        // For pixel i of a group: offsets of Y, U, V.
        std::vector<std::array<int, 3>> At;
    };
    // In Y211 two neighbouring pixels share one luma sample, so offsets repeat in pairs. In Y41P
    // pixels 0 to 3 take their chroma from bytes 0 and 2, and pixels 4 to 7 from bytes 4 and 6.
    const std::vector<TLayout> Layouts = {
        {"YUY2", 2, 4, {{0, 1, 3}, {2, 1, 3}}},
        {"YUNV", 2, 4, {{0, 1, 3}, {2, 1, 3}}},
        {"YVYU", 2, 4, {{0, 3, 1}, {2, 3, 1}}},
        {"UYVY", 2, 4, {{1, 0, 2}, {3, 0, 2}}},
        {"UYNV", 2, 4, {{1, 0, 2}, {3, 0, 2}}},
        {"Y211", 4, 4, {{0, 1, 3}, {0, 1, 3}, {2, 1, 3}, {2, 1, 3}}},
        {"IYU1", 4, 6, {{1, 0, 3}, {2, 0, 3}, {4, 0, 3}, {5, 0, 3}}},
        {"IYU2", 1, 3, {{1, 0, 2}}},
        {"Y41P", 8, 12, {{1, 0, 2}, {3, 0, 2}, {5, 0, 2}, {7, 0, 2}, {8, 4, 6}, {9, 4, 6}, {10, 4, 6}, {11, 4, 6}}},
    };
    for (const TLayout& L : Layouts) {
        // Two whole groups and part of a third, three rows.
        const int32_t W = 2 * L.Pixels + 1, H = 3;
        // The partial third group is stored whole, and rows are not padded to four bytes: IYU2
        // rows are 9 bytes long.
        const int Stride = 3 * L.Bytes;
        Bytes Frame(size_t(Stride * H));
        // Values climb from 16 to 231 in steps of 5 and start again after 44 bytes, so the bytes
        // within a group differ from each other.
        for (size_t I = 0; I < Frame.size(); ++I)
            Frame[I] = uint8_t(16 + I * 5 % 220);
        const char* Code = L.Code;
        // The casts through uint8_t stop a signed char from spreading its sign into the higher
        // bytes. The first letter ends up in the lowest byte, so the code reads in order in the
        // header.
        const uint32_t FourCC = uint32_t(uint8_t(Code[0])) | uint32_t(uint8_t(Code[1])) << 8 |
                                uint32_t(uint8_t(Code[2])) << 16 | uint32_t(uint8_t(Code[3])) << 24;
        // Y41P keeps its first row first for a negative height only.
        const bool Y41P = std::string(Code) == "Y41P";
        const Bytes Header = MakeDib(W, Y41P ? -H : H, 16, FourCC, {}, {});
        TIEBitmap B;
        // The layout follows from the code alone: the header says 16 bits for every layout, even
        // the 3-byte pixels of IYU2, and that number is returned.
        ASSERT_EQ(VideoDIBToBitmap(Header.data(), int64_t(Header.size()), &B, Frame.data(), int64_t(Frame.size())),
                  16)
            << Code;
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X) {
                // Finds the group first, then the sample in it. For YUY2, X = 3 is pixel 1 of the
                // group at byte 4, so its luma is byte 6 of the row. Frame rows are taken top
                // first, although most of these headers have a positive height.
                const uint8_t* G = Frame.data() + Y * Stride + (X / L.Pixels) * L.Bytes;
                const auto& A = L.At[size_t(X % L.Pixels)];
                EXPECT_EQ(Pixel(B, X, Y), YuvColour(G[A[0]], G[A[1]], G[A[2]])) << Code << " " << X << "," << Y;
            }
        // One byte short of the last row is refused.
        EXPECT_EQ(VideoDIBToBitmap(Header.data(), int64_t(Header.size()), &B, Frame.data(),
                                   int64_t(Frame.size()) - 1),
                  0)
            << Code;
    }
}

TEST(YuvFrames, PlanarLayoutsRoundOddChromaPlanesUp)
{
    // Step is the width and height of the pixel block that shares one chroma sample; UFirst tells
    // which chroma plane follows the luma.
    struct TLayout {
        const char* Code;
        int Step;
        bool UFirst;
    };
    for (const TLayout& L : {TLayout{"I420", 2, true}, TLayout{"IYUV", 2, true}, TLayout{"YV12", 2, false},
                             TLayout{"YVU9", 4, false}}) {
        const int32_t W = 2 * L.Step + 1, H = L.Step + 1;  // odd: a partial chroma column and row
        // Division rounded up. For Step 2 the picture is 5 x 3 and each chroma plane 3 x 2, so the
        // frame has 15 + 2 x 6 = 27 bytes; rounding down would leave the last column and row
        // without chroma.
        const int CW = (W + L.Step - 1) / L.Step, CH = (H + L.Step - 1) / L.Step;
        Bytes Frame(size_t(W * H + 2 * CW * CH));
        for (size_t I = 0; I < Frame.size(); ++I)
            Frame[I] = uint8_t(20 + I * 7 % 200);
        const uint8_t* Luma = Frame.data();
        const uint8_t* First = Luma + W * H;
        const uint8_t* Second = First + CW * CH;
        const uint8_t* U = L.UFirst ? First : Second;
        const uint8_t* V = L.UFirst ? Second : First;
        const char* Code = L.Code;
        const uint32_t FourCC = uint32_t(uint8_t(Code[0])) | uint32_t(uint8_t(Code[1])) << 8 |
                                uint32_t(uint8_t(Code[2])) << 16 | uint32_t(uint8_t(Code[3])) << 24;
        const Bytes Header = MakeDib(W, H, 12, FourCC, {}, {});
        TIEBitmap B;
        ASSERT_EQ(VideoDIBToBitmap(Header.data(), int64_t(Header.size()), &B, Frame.data(), int64_t(Frame.size())),
                  12);
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X) {
                // For Step 2, pixel (4, 2) gives 1 x 3 + 2 = 5, the last of the 6 samples.
                const int C = (Y / L.Step) * CW + X / L.Step;
                EXPECT_EQ(Pixel(B, X, Y), YuvColour(Luma[Y * W + X], U[C], V[C])) << Code << " " << X << "," << Y;
            }
        EXPECT_EQ(VideoDIBToBitmap(Header.data(), int64_t(Header.size()), &B, Frame.data(),
                                   int64_t(Frame.size()) - 1),
                  0)
            << Code;
        // Without Bits, the frame follows the header.
        Bytes Whole = Header;
        // There is no colour table or mask here, so the frame starts right at byte 40.
        Whole.insert(Whole.end(), Frame.begin(), Frame.end());
        ASSERT_EQ(VideoDIBToBitmap(Whole.data(), int64_t(Whole.size()), &B), 12);
        // The bottom right pixel uses the last byte of each plane, so a wrong plane offset would
        // show here.
        EXPECT_EQ(Pixel(B, W - 1, H - 1), YuvColour(Luma[W * H - 1], U[CW * CH - 1], V[CW * CH - 1]));
    }
}

// Luma has 5 bits and chroma 6, widened to 8 by repeating the top bits: 31 becomes 248 + 7 = 255
// and 32 becomes 128 + 2 = 130, hence the 130 expected below. U and V are equal, so the test does
// not tell them apart.
TEST(YuvFrames, CljrFieldsReachTheFullRange)
{
    // Y0..Y3 all 31, U and V 32 (the middle of 6 bits): four near-white
    // pixels; Y 0 with the same chroma: black.
    const uint32_t White = (31u << 12) | (31u << 17) | (31u << 22) | (31u << 27) | (32u << 6) | 32u;
    // One 32-bit group holds a whole row of four pixels: the white row is first in memory, the
    // black one second.
    Bytes Frame;
    Put32(Frame, White);
    Put32(Frame, (32u << 6) | 32u);
    const Bytes Header = MakeDib(4, -2, 8, IEFourCC("CLJR"), {}, {});
    TIEBitmap B;
    ASSERT_EQ(VideoDIBToBitmap(Header.data(), int64_t(Header.size()), &B, Frame.data(), int64_t(Frame.size())), 8);
    // A negative height keeps the last row first for CLJR.
    EXPECT_EQ(Pixel(B, 3, 1), YuvColour(255, 130, 130));
    EXPECT_EQ(Pixel(B, 0, 0), YuvColour(0, 130, 130));
}

// ---- Platform-bitmap copies

TEST(VclBitmapCopies, BilevelToColourAndClone)
{
    TBitmap Bilevel;
    Bilevel.SetPixelFormat(pf1bit);
    Bilevel.SetMonochrome(true);
    Bilevel.SetSize(11, 2);
    // 0x81 sets pixels 0 and 7, the two ends of the byte, so a reversed bit order would only show
    // in pixel 10.
    Bilevel.ScanLine(0)[0] = 0x81;
    Bilevel.ScanLine(0)[1] = 0x20;  // pixel 10
    TBitmap Colour;
    std::vector<int32_t> Reported;
    TIEProgressRecord Progress;
    // The callback writes to Reported by reference, so Reported has to outlive the conversion.
    Progress.OnProgress = [&](TObject*, int32_t Percent) { Reported.push_back(Percent); };
    VclBitmap1To24(&Bilevel, &Colour, Progress);
    ASSERT_EQ(Colour.PixelFormat(), pf24bit);
    ASSERT_EQ(Colour.Width(), 11);
    // Offsets are 3 x the pixel number: 0, 3, 18, 21 and 30 are pixels 0, 1, 6, 7 and 10.
    EXPECT_EQ(Bgr(Colour.ScanLine(0)), 0xFFFFFFu);
    EXPECT_EQ(Bgr(Colour.ScanLine(0) + 3), 0u);
    EXPECT_EQ(Bgr(Colour.ScanLine(0) + 18), 0u);
    EXPECT_EQ(Bgr(Colour.ScanLine(0) + 21), 0xFFFFFFu);
    EXPECT_EQ(Bgr(Colour.ScanLine(0) + 30), 0xFFFFFFu);
    EXPECT_EQ(Reported, (std::vector<int32_t>{40, 80}));  // 100 / 2.5 per row

    const std::unique_ptr<TBitmap> Copy = CloneVclBitmap(&Colour);
    ASSERT_EQ(Copy->Width(), 11);
    // 33 bytes are the 11 pixels, without the row padding.
    EXPECT_EQ(std::memcmp(Copy->ScanLine(1), Colour.ScanLine(1), 33), 0);

    TBitmap Grey;
    Grey.SetPixelFormat(pf8bit);
    Grey.SetSize(2, 2);
    SetGrayPalette(&Grey);
    EXPECT_TRUE(HasGrayPalette(&Grey));
}
