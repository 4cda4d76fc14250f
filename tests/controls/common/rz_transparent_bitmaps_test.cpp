#include <gtest/gtest.h>

#include "controls/common/RzGrafx.h"
#include "tests/controls/common/surface.h"

namespace {

// A 24-bit picture of W x H filled with Fill.
void MakeFilled(TBitmap& B, int32_t W, int32_t H, TColor Fill)
{
    B.SetPixelFormat(pf24bit);
    B.SetSize(W, H);
    B.Canvas()->Brush()->SetColor(Fill);
    B.Canvas()->FillRect(Rect(0, 0, W, H));
}

// A 16 x 16 picture: a lime frame of two pixels around a red field whose
// top-left 4 x 4 corner is the transparent colour (white).
void MakePicture(TBitmap& B)
{
    MakeFilled(B, 16, 16, clLime);
    TCanvas& C = *B.Canvas();
    C.Brush()->SetColor(clRed);
    C.FillRect(Rect(2, 2, 14, 14));
    C.Brush()->SetColor(clWhite);
    C.FillRect(Rect(0, 0, 4, 4));
}

}  // namespace

TEST(RzTransparentBitmaps, PlacedWithTheColourLeftOut)
{
    TBitmap Picture;
    MakePicture(Picture);
    for (auto Paint : {&PaintTransparentBitmap, &PaintTransparentMasked}) {
        TSurface S(20, 20);
        Paint(S.Canvas(), Picture, Rect(2, 2, 18, 18), Rect(0, 0, 16, 16), clWhite);
        EXPECT_EQ(S.At(3, 3), kTestBackground);  // transparent corner
        EXPECT_EQ(S.At(2, 10), clLime);
        EXPECT_EQ(S.At(10, 10), clRed);
        EXPECT_EQ(S.At(1, 1), kTestBackground);  // outside
        EXPECT_EQ(S.At(18, 18), kTestBackground);
    }
}

TEST(RzTransparentBitmaps, BlackAsTransparentColour)
{
    TBitmap Picture;
    MakeFilled(Picture, 4, 4, clBlack);
    Picture.Canvas()->SetPixels(1, 1, clBlue);
    TSurface S(4, 4);
    PaintTransparentBitmap(S.Canvas(), Picture, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), clBlack);
    EXPECT_EQ(S.At(0, 0), kTestBackground);
    EXPECT_EQ(S.At(1, 1), clBlue);
}

TEST(RzTransparentBitmaps, StretchedDoublesThePicture)
{
    TBitmap Picture;
    MakePicture(Picture);
    TSurface S(32, 32);
    PaintTransparentStretched(S.Canvas(), Picture, Rect(0, 0, 32, 32), clWhite);
    EXPECT_EQ(S.At(7, 7), kTestBackground);   // the 4 x 4 corner became 8 x 8
    EXPECT_EQ(S.At(8, 8), clRed);
    EXPECT_EQ(S.At(31, 20), clLime);         // the frame became 4 wide
    EXPECT_EQ(S.At(28, 20), clLime);
    EXPECT_EQ(S.At(27, 20), clRed);
}

TEST(RzTransparentBitmaps, TiledPiecesAreCutAtTheRectangle)
{
    TBitmap Picture;
    MakePicture(Picture);
    TSurface S(50, 30);
    PaintTransparentTiled(S.Canvas(), Picture, Rect(0, 0, 40, 20), clWhite);
    // Three pieces per row: 16, 16 and 8 wide; the second row is 4 high.
    for (int x0 : {0, 16, 32}) {
        EXPECT_EQ(S.At(x0 + 1, 1), kTestBackground) << x0;  // each piece's transparent corner
        EXPECT_EQ(S.At(x0 + 5, 10), clRed) << x0;
        EXPECT_EQ(S.At(x0 + 1, 17), kTestBackground) << x0;
        EXPECT_EQ(S.At(x0 + 1, 19), kTestBackground) << x0;  // still inside the corner
        EXPECT_EQ(S.At(x0 + 5, 17), clLime) << x0;           // top frame in the second row
        EXPECT_EQ(S.At(x0 + 5, 19), clRed) << x0;
    }
    EXPECT_EQ(S.At(39, 10), clRed);  // the third piece ends after 8 columns, before its frame
    EXPECT_EQ(S.At(40, 10), kTestBackground);
    EXPECT_EQ(S.At(10, 20), kTestBackground);
}

TEST(RzTransparentBitmaps, FlipTurnsUpsideDown)
{
    TBitmap Picture;
    MakeFilled(Picture, 3, 5, clNavy);
    Picture.Canvas()->SetPixels(0, 0, clRed);
    Picture.Canvas()->SetPixels(2, 1, clLime);
    FlipBitmapVertically(Picture);
    EXPECT_EQ(Picture.Width(), 3);
    EXPECT_EQ(Picture.Height(), 5);
    EXPECT_EQ(Picture.Canvas()->Pixels(0, 4), clRed);
    EXPECT_EQ(Picture.Canvas()->Pixels(2, 3), clLime);
    EXPECT_EQ(Picture.Canvas()->Pixels(0, 0), clNavy);
}
