// StretchRectTo: nearest-neighbour copy with the alpha channel, source
// rectangles held inside the source, and the formats it paints.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "tests/core/render/render_test_support.h"

namespace {

// Src is never given an alpha channel, so the value 100 passed as the last argument is what the
// drawn area's alpha must hold.
TEST(RenderStretchRect, WithoutSourceAlphaTheAreaGetsMaxAlpha)
{
    TIEBitmap Src(10, 10, ie24RGB);
    FillCoordinates(Src);
    TIEBitmap Dst;
    MakeDest(Dst, 30, 30);
    Src.StretchRectTo(&Dst, 5, 5, 20, 20, 0, 0, 10, 10, rfNone, 100);
    // At exactly twofold zoom, source pixel (X, Y) starts at destination (5 + 2X, 5 + 2Y): source
    // (9, 9) lands on (23, 23), inside the area that ends at 24.
    for (int32_t Y = 0; Y < 10; ++Y)
        for (int32_t X = 0; X < 10; ++X)
            ASSERT_EQ(Dst.GetPixelRGB(5 + 2 * X, 5 + 2 * Y), Src.GetPixelRGB(X, Y));
    TIEBitmap* Alpha = Dst.GetAlphaChannel();
    EXPECT_EQ(Alpha->GetPixel8(5, 5), 100);
    EXPECT_EQ(Alpha->GetPixel8(24, 24), 100);
    // Pixels just outside the rectangle, which covers 5 to 24 on both axes, must keep their opaque
    // alpha.
    EXPECT_EQ(Alpha->GetPixel8(25, 25), 255);
    EXPECT_EQ(Alpha->GetPixel8(4, 10), 255);
    // Full marks a wholly opaque channel, so it must be dropped once any alpha below 255 is
    // written.
    EXPECT_FALSE(Alpha->Full);
    EXPECT_EQ(Dst.GetPixelRGB(4, 4), Sentinel);
}

TEST(RenderStretchRect, SourceAlphaIsCopiedAndHeldToMaxAlpha)
{
    TIEBitmap Src(4, 1, ie24RGB);
    FillCoordinates(Src);
    const uint8_t Alphas[] = {0, 90, 200, 255};
    for (int32_t X = 0; X < 4; ++X)
        Src.SetAlpha(X, 0, Alphas[X]);
    TIEBitmap Dst;
    MakeDest(Dst, 8, 2);
    Dst.GetAlphaChannel();  // wholly opaque, Full
    Src.StretchRectTo(&Dst, 0, 0, 8, 2, 0, 0, 4, 1, rfNone, 150);
    TIEBitmap* Alpha = Dst.GetAlphaChannel();
    // Each source alpha covers two columns and is cut to the limit of 150: 0 and 90 pass
    // unchanged, while 200 and 255 both become 150.
    const uint8_t Want[] = {0, 0, 90, 90, 150, 150, 150, 150};
    for (int32_t X = 0; X < 8; ++X) {
        EXPECT_EQ(Alpha->GetPixel8(X, 1), Want[X]) << X;
        EXPECT_EQ(Dst.GetPixelRGB(X, 1), Src.GetPixelRGB(X / 2, 0));
    }
    EXPECT_FALSE(Alpha->Full);
}

TEST(RenderStretchRect, TemporaryFileDestinationsAreWrittenRowByRow)
{
    TIEBitmap Src(10, 10, ie24RGB);
    FillCoordinates(Src);
    TIEBitmap InMemory, InFile;
    MakeDest(InMemory, 25, 25);
    // MinFileSize must be set before Allocate to send the pixels to a file. MakeDest can't be used
    // here because it sets the limit to INT64_MAX.
    InFile.MinFileSize = 0;
    ASSERT_TRUE(InFile.Allocate(25, 25, ie24RGB));
    // Without this check the test could compare two in-memory bitmaps and prove nothing about
    // files.
    ASSERT_EQ(InFile.GetLocation(), ieFile);
    FillRGB(InFile, Sentinel);
    // The rectangle spans columns -3 to 26 and rows 2 to 21 of a 25 x 25 bitmap, so it is clipped
    // left and right and leaves rows untouched above and below.
    Src.StretchRectTo(&InMemory, -3, 2, 30, 20, 1, 1, 9, 9, rfNone, 200);
    Src.StretchRectTo(&InFile, -3, 2, 30, 20, 1, 1, 9, 9, rfNone, 200);
    EXPECT_EQ(PixelBytesOf(InFile), PixelBytesOf(InMemory));
    EXPECT_EQ(PixelBytesOf(*InFile.GetAlphaChannel()), PixelBytesOf(*InMemory.GetAlphaChannel()));
}

TEST(RenderStretchRect, BilevelSourcesPaintWhiteAndBlack)
{
    TIEBitmap Src(9, 3, ie1g);
    Src.Fill(0);
    uint8_t* Row = Src.GetScanline(1);
    // The highest bit is the leftmost pixel: 0xA0 is 10100000. The width of 9 makes the last
    // column spill into a second byte.
    Row[0] = 0xA0;  // columns 0 and 2 white
    Row[1] = 0x80;  // column 8 white
    TIEBitmap Dst;
    MakeDest(Dst, 9, 3);
    Src.StretchRectTo(&Dst, 0, 0, 9, 3, 0, 0, 9, 3, rfNone, 255);
    const bool White[] = {true, false, true, false, false, false, false, false, true};
    for (int32_t X = 0; X < 9; ++X) {
        const uint8_t V = White[X] ? 255 : 0;
        EXPECT_EQ(Dst.GetPixelRGB(X, 1), (TRGB{V, V, V})) << X;
        // Row 0 is all zero bits, so black must really be painted over the Sentinel, not skipped
        // as background.
        EXPECT_EQ(Dst.GetPixelRGB(X, 0), (TRGB{0, 0, 0})) << X;
    }
}

// This holds for rfNone; with a filter, a grey source is converted first and does paint.
TEST(RenderStretchRect, OtherFormatsLeaveThePixelsButSetTheAlpha)
{
    TIEBitmap Src(4, 4, ie8g);
    Src.Fill(200);
    TIEBitmap Dst;
    MakeDest(Dst, 4, 4);
    Src.StretchRectTo(&Dst, 0, 0, 4, 4, 0, 0, 4, 4, rfNone, 60);
    EXPECT_EQ(Dst.GetPixelRGB(2, 2), Sentinel);
    EXPECT_EQ(Dst.GetAlphaChannel()->GetPixel8(2, 2), 60);
}

TEST(RenderStretchRect, RectanglesAreHeldInsideBothBitmaps)
{
    struct TCase {
        const char* Name;
        int32_t DX, DY, DW, DH, SX, SY, SW, SH;
    } Cases[] = {
        {"source past its edges", 0, 0, 20, 20, 5, 5, 100, 100},
        {"negative source origin", 0, 0, 20, 20, -50, -50, 30, 30},
        {"source origin beyond", 0, 0, 20, 20, 500, 500, 10, 10},
        {"negative destination", -7, -3, 20, 20, 0, 0, 16, 16},
        {"destination past Dest", 15, 15, 40, 40, 0, 0, 16, 16},
        {"huge zoom", -1000000, -1000000, 2000000000, 2000000000, 0, 0, 16, 16},
        {"one to one past the edge", 0, 0, 20, 20, 10, 10, 20, 20},
        {"extremes", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const TCase& C : Cases) {
        for (bool WithAlpha : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (WithAlpha ? " alpha" : ""));
            TIEBitmap Src(16, 16, ie24RGB);
            FillCoordinates(Src);
            // One alpha value is enough to give the source an alpha channel, so each rectangle
            // also runs with alpha to copy.
            if (WithAlpha)
                Src.SetAlpha(3, 3, 7);
            TIEBitmap Dst;
            MakeDest(Dst, 24, 24);
            Src.StretchRectTo(&Dst, C.DX, C.DY, C.DW, C.DH, C.SX, C.SY, C.SW, C.SH, rfNone, 255);
            for (int32_t Y = 0; Y < 24; ++Y)
                for (int32_t X = 0; X < 24; ++X) {
                    const TRGB P = Dst.GetPixelRGB(X, Y);
                    // The sums are taken in 64 bits so that the check itself can't overflow on
                    // extreme rectangles.
                    const bool Inside = int64_t(X) >= C.DX && int64_t(X) < int64_t(C.DX) + C.DW &&
                                        int64_t(Y) >= C.DY && int64_t(Y) < int64_t(C.DY) + C.DH;
                    if (!Inside) {
                        ASSERT_EQ(P, Sentinel) << X << "," << Y;
                        continue;
                    }
                    // A pixel inside may stay unpainted where the source rectangle was cut, but a
                    // painted one must name a real column and row of the 16 x 16 source.
                    // Sentinel's red of 3 is below 64, so it can't pass for a drawn pixel.
                    ASSERT_TRUE(P == Sentinel || (Drawn(P) && SourceColumn(P) < 16 && P.g < 16)) << X << "," << Y;
                }
        }
    }
}

}  // namespace
