// The DIB-section bitmap (drawable pixels read back as rows) and the bare
// work bitmap of the resamplers.

#include <gtest/gtest.h>

#include <cstring>

#include "core/dib/dib_bitmap.h"
#include "core/dib/work_bitmap.h"
#include "platform/graphics/canvas.h"

// Allocates DIB-section and work bitmaps and checks row length, format and size after both
// accepted and refused requests. Pixels drawn on the canvas are read back through the scanlines,
// then carried into a second bitmap by CopyDibbitmapIntoBitmap or Assign. Canvas and scanlines
// look at the same pixels, so a fill shows in the rows without a copy. The work bitmap stores its
// last row first.
TEST(DibBitmap, AllocatesOnlyBilevelAndColourFormats)
{
    TIEDibbitmap Dib;
    ASSERT_TRUE(Dib.Allocate(10, 10, ie24RGB));
    // 10 pixels x 3 bytes make 30, rounded up to a multiple of four.
    EXPECT_EQ(Dib.GetRowLen(), 32);
    EXPECT_EQ(Dib.GetPixelFormat(), ie24RGB);
    EXPECT_EQ(Dib.GetBitCount(), 24);
    EXPECT_FALSE(Dib.Allocate(10, 10, ie8g));
    EXPECT_EQ(Dib.GetWidth(), 10);  // left as it was
    EXPECT_EQ(Dib.GetPixelFormat(), ie24RGB);
    ASSERT_TRUE(Dib.AllocateBits(9, 3, 8));
    EXPECT_EQ(Dib.GetPixelFormat(), ieEmptyFormat);
    EXPECT_EQ(Dib.GetRowLen(), 12);
    EXPECT_FALSE(Dib.AllocateBits(0, 3, 24));
    EXPECT_FALSE(Dib.AllocateBits(4, 3, 7));
    // A refused size or bit count empties the bitmap, unlike the refused format above, which kept
    // the old picture.
    EXPECT_EQ(Dib.GetScanline(0), nullptr);
    EXPECT_EQ(Dib.GetWidth(), 0);
    EXPECT_EQ(Dib.GetPaletteCount(), 0);
}

TEST(DibBitmap, DrawingShowsInTheRowsAndCopiesIntoABitmap)
{
    TIEDibbitmap Dib;
    ASSERT_TRUE(Dib.Allocate(6, 4, ie24RGB));
    TCanvas* Canvas = Dib.GetCanvas();
    ASSERT_NE(Canvas, nullptr);
    Canvas->Brush()->SetColor(TColor(0x0000FF));  // red
    Canvas->FillRect(TRect{0, 0, 6, 1});
    const uint8_t* Top = Dib.GetScanline(0);
    // TColor has red in its low byte, but a row stores blue, green, red, so red is byte 2.
    EXPECT_EQ(Top[2], 255);
    EXPECT_EQ(Top[0], 0);
    EXPECT_EQ(Dib.GetScanline(3)[2], 0);
    TIEBitmap Copy;
    ASSERT_TRUE(CopyDibbitmapIntoBitmap(&Dib, &Copy));
    EXPECT_EQ(Copy.GetPixelFormat(), ie24RGB);
    EXPECT_EQ(Copy.GetPixelRGB(5, 0), (TRGB{0, 0, 255}));
    EXPECT_EQ(Copy.GetPixelRGB(5, 1), (TRGB{0, 0, 0}));

    // A 1-bit DIB of all ones is white.
    TIEDibbitmap Bits;
    ASSERT_TRUE(Bits.Allocate(13, 5, ie1g));
    for (int32_t Y = 0; Y < 5; ++Y)
        std::memset(Bits.GetScanline(Y), 0xFF, size_t(Bits.GetRowLen()));
    TIEBitmap White;
    ASSERT_TRUE(CopyDibbitmapIntoBitmap(&Bits, &White));
    EXPECT_EQ(White.GetPixelFormat(), ie1g);
    for (int32_t Y = 0; Y < 5; ++Y)
        for (int32_t X = 0; X < 13; ++X)
            EXPECT_EQ(White.GetPixelAsRGB(X, Y), (TRGB{255, 255, 255}));

    TIEDibbitmap Twin;
    Twin.Assign(&Dib);
    ASSERT_EQ(Twin.GetWidth(), 6);
    // 18 bytes are the 6 pixels; the padding up to the 20-byte row is not compared.
    for (int32_t Y = 0; Y < 4; ++Y)
        EXPECT_EQ(std::memcmp(Twin.GetScanline(Y), Dib.GetScanline(Y), 18), 0);
}

TEST(WorkBitmap, RowsLastFirstAndTheBlockKeptAtTheSameSize)
{
    TIEWorkBitmap Empty(0, 10, 24);
    EXPECT_TRUE(Empty.IsEmpty());
    ASSERT_TRUE(Empty.Allocate(100, 10, 24));
    EXPECT_EQ(Empty.GetRowLen(), 300);
    // Row 0 has the highest address: 9 rows of 300 bytes lie before it.
    EXPECT_EQ(Empty.GetScanline(0), Empty.GetBits() + 9 * 300);
    EXPECT_EQ(Empty.GetScanline(9), Empty.GetBits());
    uint8_t* Block = Empty.GetBits();
    ASSERT_TRUE(Empty.Allocate(100, 10, 24));
    EXPECT_EQ(Empty.GetBits(), Block);
    // More than any machine holds: refused, and empty.
    EXPECT_FALSE(Empty.Allocate(2000000000, 2000000, 24));
    EXPECT_TRUE(Empty.IsEmpty());
    EXPECT_EQ(Empty.GetWidth(), 0);
}
