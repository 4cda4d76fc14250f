/*
 * Checks ApplyExifOrientation by comparing each turned picture, pixel by pixel, with an untouched
 * copy. Fill paints a pattern, Source names the stored pixel that each upright pixel must come
 * from, and PixelAt reads both as raw bytes, so one comparison serves every format. A second test
 * covers the palette and the empty and null bitmaps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/metadata/ieexif.h"

namespace {

// A format added to the test's list needs a case here too: at 0 bits Fill writes nothing and
// PixelAt returns empty vectors, which compare equal whatever the picture holds.
int32_t BitsOf(TIEPixelFormat F)
{
    switch (F) {
    case ie1g: return 1;
    case ie8p: case ie8g: return 8;
    case ie16g: return 16;
    case ie24RGB: case ieCIELab: return 24;
    case ie32f: case ieCMYK: case ie32RGB: return 32;
    case ieRGB48: return 48;
    default: return 0;
    }
}

// The bytes of pixel (X, Y) (for ie1g, the bit as 0 or 1).
std::vector<uint8_t> PixelAt(TIEBitmap& B, int32_t X, int32_t Y)
{
    const int32_t Bits = BitsOf(B.GetPixelFormat());
    const uint8_t* Row = B.GetScanline(Y);
    // The leftmost pixel is the highest bit of its byte: X = 10 lies in byte 1, shifted right by
    // 5.
    if (Bits == 1)
        return {uint8_t((Row[X / 8] >> (7 - X % 8)) & 1)};
    const int32_t Bytes = Bits / 8;
    return std::vector<uint8_t>(Row + X * Bytes, Row + (X + 1) * Bytes);
}

// A picture in which (nearly) every pixel differs from every other.
void Fill(TIEBitmap& B)
{
    const int32_t Bits = BitsOf(B.GetPixelFormat());
    for (int32_t y = 0; y < B.GetHeight(); ++y) {
        uint8_t* Row = B.GetScanline(y);
        if (Bits == 1) {
            for (int32_t x = 0; x < B.GetWidth(); ++x)
                if ((x * 7 + y * 3 + x * y) % 5 < 2)
                    Row[x / 8] |= uint8_t(0x80 >> (x % 8));
                else
                    Row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
            continue;
        }
        // Only the bytes of real pixels are written, not the padding: 13 pixels of ie24RGB make 39
        // bytes. The sums wrap at 256.
        for (int32_t i = 0; i < B.GetWidth() * Bits / 8; ++i)
            Row[i] = uint8_t(y * 31 + i * 7 + (i * y) % 13);
    }
}

// Where the upright pixel (X, Y) comes from in a stored W x H picture.
void Source(uint32_t Orientation, int32_t W, int32_t H, int32_t X, int32_t Y, int32_t& SX, int32_t& SY)
{
    // For 5 to 8 the upright picture is H wide and W high, so X counts stored rows and Y stored
    // columns. With 13 x 7 and orientation 6, upright (0, 0) comes from stored (0, 6), the bottom
    // left corner.
    switch (Orientation) {
    case 2: SX = W - 1 - X; SY = Y; break;
    case 3: SX = W - 1 - X; SY = H - 1 - Y; break;
    case 4: SX = X; SY = H - 1 - Y; break;
    case 5: SX = Y; SY = X; break;
    case 6: SX = Y; SY = H - 1 - X; break;
    case 7: SX = W - 1 - Y; SY = H - 1 - X; break;
    case 8: SX = W - 1 - Y; SY = X; break;
    default: SX = X; SY = Y; break;
    }
}

}  // namespace

// Every pixel format, every orientation (and two that mean nothing), odd
// sizes so that no row padding hides a fault; the alpha channel turns with
// the picture.
TEST(ApplyExifOrientation, TurnsEveryFormatUpright)
{
    const TIEPixelFormat Formats[] = {ie1g, ie8p, ie8g, ie16g, ie24RGB, ie32f, ieCMYK, ieRGB48, ieCIELab, ie32RGB};
    // Unequal sides make a missing swap visible.
    const int32_t W = 13, H = 7;
    for (TIEPixelFormat F : Formats)
        for (uint32_t O = 0; O <= 9; ++O) {
            SCOPED_TRACE(testing::Message() << "format " << int(F) << " orientation " << O);
            TIEBitmap Stored(W, H, F);
            Fill(Stored);
            TIEBitmap* Alpha = Stored.GetAlphaChannel();
            Fill(*Alpha);
            TIEBitmap B;
            // Stored stays unturned as the reference.
            B.Assign(&Stored);
            ASSERT_TRUE(ApplyExifOrientation(&B, O));
            const bool Swapped = O >= 5 && O <= 8;
            // The sizes are asserted before the loops, since wrong ones would send Source outside
            // the stored picture.
            ASSERT_EQ(B.GetWidth(), Swapped ? H : W);
            ASSERT_EQ(B.GetHeight(), Swapped ? W : H);
            ASSERT_EQ(B.GetPixelFormat(), F);
            ASSERT_TRUE(B.HasAlphaChannel());
            ASSERT_EQ(B.GetAlphaChannel()->GetWidth(), B.GetWidth());
            for (int32_t y = 0; y < B.GetHeight(); ++y)
                for (int32_t x = 0; x < B.GetWidth(); ++x) {
                    int32_t SX = 0, SY = 0;
                    Source(O, W, H, x, y, SX, SY);
                    ASSERT_EQ(PixelAt(B, x, y), PixelAt(Stored, SX, SY)) << x << "," << y;
                    ASSERT_EQ(B.GetAlphaChannel()->GetPixel8(x, y), Stored.GetAlphaChannel()->GetPixel8(SX, SY))
                        << x << "," << y;
                }
        }
}

TEST(ApplyExifOrientation, KeepsThePaletteAndLeavesEmptyBitmapsAlone)
{
    TIEBitmap B(3, 2, ie8p);
    B.SetPaletteEntry(5, 0x123456);
    B.Fill(5);
    // Orientation 8 makes the 3 x 2 picture 2 wide, so the width shows that it was really turned.
    ASSERT_TRUE(ApplyExifOrientation(&B, 8));
    EXPECT_EQ(B.GetWidth(), 2);
    const TRGB C = B.GetPaletteEntry(5);
    EXPECT_EQ(C.r, 0x12);
    EXPECT_EQ(C.g, 0x34);
    EXPECT_EQ(C.b, 0x56);
    TIEBitmap Empty;
    // Having nothing to turn counts as success.
    EXPECT_TRUE(ApplyExifOrientation(&Empty, 6));
    EXPECT_TRUE(Empty.IsEmpty());
    EXPECT_TRUE(ApplyExifOrientation(nullptr, 6));
}
