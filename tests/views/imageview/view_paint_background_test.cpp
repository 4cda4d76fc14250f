/*
 * Checks the pixels that the view's background painter leaves for its styles, for wallpaper and at
 * design time. Each test prepares a bitmap filled with a marker colour, has the painter draw on it
 * and reads pixels back, often on both sides of an edge. A flag decides whether the painter gets
 * the bitmap itself or only its canvas, because some styles give another result without it. The
 * last test compares the soft shadow with a blur of the whole plane computed here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "core/bitmap/iebitmap.h"
#include "processing/filters/filters.h"
#include "views/imageview/view_background.h"

namespace {

// No test expects this colour from a style, so a pixel that still holds it was not painted.
constexpr TColor Sentinel = RGB(1, 2, 3);

// C is a bare pointer to the canvas that Bmp hands out. Nothing here deletes it, and it must not
// be used once the Surface is gone.
struct Surface {
    Surface(int32_t W, int32_t H)
    {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(W, H);
        C = Bmp.Canvas();
        C->Brush()->SetColor(Sentinel);
        C->FillRect(Rect(0, 0, W, H));
    }
    TColor At(int32_t X, int32_t Y) { return C->Pixels(X, Y); }
    // Fixes what the tests do not vary: clBlue as the gradient's end colour, 16 pixels as the
    // chessboard's square and the whole bitmap as the area. With WithTarget false the painter
    // still draws on this bitmap's canvas but is not given the bitmap.
    void Paint(TIEBackgroundStyle Style, TColor Color, const TRect& Image, bool WithTarget = true,
               bool Designing = false, TGraphic* WallPaper = nullptr, TIEWallPaperStyle WPStyle = iewoNormal)
    {
        PaintBackgroundArea(Designing, *C, WithTarget ? &Bmp : nullptr, WPStyle, WallPaper, clBlue, bsSolid, 16,
                            Image, Bmp.Width(), Bmp.Height(), 0, 0, Color, Style);
    }
    TBitmap Bmp;
    TCanvas* C = nullptr;
};

// Right and bottom are exclusive: the picture covers columns 10 to 29 and rows 8 to 21, so (30,
// 22) is the first pixel diagonally outside it.
const TRect Image = Rect(10, 8, 30, 22);

// Fixed-point scaling with 16 fractional bits that truncates twice, first the factor and then the
// product. For V = 255 and F = exp(-1.6), about 0.2019, the factor becomes 13231 and 255 * 13231 /
// 65536 gives 51. Rounding instead could be one off from the expected pixel.
uint8_t Scaled(uint8_t V, double F)
{
    return uint8_t(int32_t(V * int32_t(F * 65536)) / 65536);
}

}  // namespace

TEST(ViewBackground, PlainAndHatchedStylesFillWithTheirBrush)
{
    struct Case {
        TIEBackgroundStyle Style;
        bool Hatched;
    } Cases[] = {{iebsSolid, false},      {iebsHorizontal, true}, {iebsVertical, true}, {iebsFDiagonal, true},
                 {iebsBDiagonal, true},   {iebsCross, true},      {iebsDiagCross, true}};
    for (const Case& K : Cases) {
        Surface S(40, 30);
        S.Paint(K.Style, clRed, Image);
        std::set<TColor> Seen;
        // Every pixel is read, so a single one left unpainted would give a solid fill a second
        // colour and fail the test.
        for (int32_t Y = 0; Y < 30; ++Y)
            for (int32_t X = 0; X < 40; ++X)
                Seen.insert(S.At(X, Y));
        EXPECT_TRUE(Seen.count(clRed)) << int(K.Style);
        // A hatch leaves room between its lines; a solid fill none.
        EXPECT_EQ(Seen.size() > 1, K.Hatched) << int(K.Style);
    }
}

TEST(ViewBackground, ChessboardRowsAndCanvasStartWithOppositeColours)
{
    const TColor Inv = clYellow;  // not blue
    {
        Surface S(40, 40);
        S.Paint(iebsChessboard, clBlue, Image);
        EXPECT_EQ(S.At(0, 0), clBlue);
        EXPECT_EQ(S.At(15, 15), clBlue);
        EXPECT_EQ(S.At(16, 0), Inv);
        EXPECT_EQ(S.At(0, 16), Inv);
        EXPECT_EQ(S.At(16, 16), clBlue);
        EXPECT_EQ(S.At(39, 39), clBlue);  // square (2, 2) of a 16-pixel board
    }
    {
        Surface S(40, 40);
        // Without the target bitmap the same board starts with the inverse colour, so the squares
        // checked above swap.
        S.Paint(iebsChessboard, clBlue, Image, false);
        EXPECT_EQ(S.At(0, 0), Inv);
        EXPECT_EQ(S.At(16, 0), clBlue);
        EXPECT_EQ(S.At(16, 16), Inv);
    }
}

TEST(ViewBackground, ChessboardOverhangingTheBitmapIsClippedInBothAxes)
{
    Surface S(20, 20);
    // An area starting above-left of the bitmap and reaching far past it.
    PaintChessboard(*S.C, &S.Bmp, bsSolid, 16, Rect(-5, -21, 100000, 100000), clWhite);
    // Pixel (0, 0) lies at (5, 21) of the board: square (0, 1).
    EXPECT_EQ(S.At(0, 0), clBlack);
    // Column 10 is column 15 of the board, the last one of its square.
    EXPECT_EQ(S.At(10, 0), clBlack);
    EXPECT_EQ(S.At(11, 0), clWhite);  // column 16 of the board
    EXPECT_EQ(S.At(0, 11), clWhite);  // row 32 of the board
    // Pixel (19, 19) lies at (24, 40) of the board: square (1, 2), an odd sum and so the inverse
    // of white.
    EXPECT_EQ(S.At(19, 19), clBlack);
}

TEST(ViewBackground, DiagonalsCrossTheAreaInTheInverseColour)
{
    Surface S(30, 30);
    S.Paint(iebsDiagonals, clWhite, Image);
    EXPECT_EQ(S.At(0, 0), clBlack);
    EXPECT_EQ(S.At(14, 14), clBlack);
    // X + Y is 30 here, the full width and not 29, so this diagonal starts just outside the top
    // right corner.
    EXPECT_EQ(S.At(29, 1), clBlack);
    EXPECT_EQ(S.At(5, 0), clWhite);
    EXPECT_EQ(S.At(0, 5), clWhite);
}

TEST(ViewBackground, CroppedStyleFramesThePictureWithASunkenEdge)
{
    Surface S(40, 30);
    S.Paint(iebsCropped, clRed, Image);
    // System colours must be resolved first, since a pixel reads back as a plain RGB value.
    EXPECT_EQ(S.At(0, 0), ColorToRGB(clBtnFace));
    // The edge lies two pixels out: the outer line, then the inner one.
    EXPECT_EQ(S.At(8, 6), ColorToRGB(clBtnShadow));
    EXPECT_EQ(S.At(9, 7), ColorToRGB(cl3DDkShadow));
    // One past the exclusive corner (30, 22) is the second pixel out, so this is the outer line
    // again, light here where the upper left is dark.
    EXPECT_EQ(S.At(31, 23), ColorToRGB(clBtnHighlight));
    // At design time only the colour.
    Surface D(40, 30);
    D.Paint(iebsCropped, clRed, Image, true, true);
    EXPECT_EQ(D.At(8, 6), clRed);
}

TEST(ViewBackground, CropShadowDarkensSixBandsSplitOnTheCornerDiagonal)
{
    Surface S(40, 32);
    S.Paint(iebsCropShadow, clWhite, Image);
    // The factor is exp(-0.1 - d * d / 6), with d = 3 in the band next to the picture and d = 0.5
    // in the sixth. That gives about 0.20 and 0.87, or 51 and 221 on white.
    const double F0 = std::exp(-0.1 - 9.0 / 6.0), F5 = std::exp(-0.1 - 0.25 / 6.0);
    const uint8_t D0 = Scaled(255, F0), D5 = Scaled(255, F5);
    EXPECT_EQ(D0, 51);
    EXPECT_EQ(S.At(30, 14), RGB(D0, D0, D0));          // column right, row top + 6
    EXPECT_EQ(S.At(30, 13), clWhite);                  // above the band
    EXPECT_EQ(S.At(16, 22), RGB(D0, D0, D0));          // row bottom, column left + 6
    EXPECT_EQ(S.At(15, 22), clWhite);
    // The right and bottom bands meet in this pixel. Darkening it for both would give about 191
    // instead of 221.
    EXPECT_EQ(S.At(35, 27), RGB(D5, D5, D5));          // the corner, once
    EXPECT_EQ(S.At(34, 27), RGB(D5, D5, D5));
    EXPECT_EQ(S.At(35, 26), RGB(D5, D5, D5));
    EXPECT_EQ(S.At(36, 27), clWhite);
    EXPECT_EQ(S.At(20, 15), clWhite);                  // the picture's place
    // A 1 x 1 picture gets the fill only.
    Surface One(40, 32);
    One.Paint(iebsCropShadow, clWhite, Rect(10, 8, 11, 9));
    for (int32_t Y = 0; Y < 32; ++Y)
        for (int32_t X = 0; X < 40; ++X)
            ASSERT_EQ(One.At(X, Y), clWhite) << X << "," << Y;
}

TEST(ViewBackground, GradientRunsFromTheColourAtTheTopToTheEndColourAtTheBottom)
{
    for (bool Target : {true, false}) {
        Surface S(10, 50);
        S.Paint(iebsGradient, clWhite, Image, Target);
        EXPECT_EQ(S.At(3, 0), clWhite);
        EXPECT_EQ(S.At(3, 49), clBlue);
        const TColor Mid = S.At(3, 25);
        // White and blue both have full blue, so only red and green fall on the way down. Row 25
        // of 50 is about halfway, with red near 125, and the bounds below leave room for rounding.
        EXPECT_EQ(GetBValue(Mid), 255);
        EXPECT_GT(GetRValue(Mid), 100);
        EXPECT_LT(GetRValue(Mid), 160);
    }
}

TEST(ViewBackground, SoftShadowNeedsTheTargetRowsAndStaysOutsideThePicture)
{
    Surface None(44, 34);
    None.Paint(iebsSoftShadow, clWhite, Image, false);
    // Without the target not even the plain fill is done: the marker colour is still there.
    EXPECT_EQ(None.At(0, 0), Sentinel);

    Surface S(44, 34);
    S.Paint(iebsSoftShadow, clWhite, Image);
    EXPECT_EQ(S.At(0, 0), clWhite);
    EXPECT_EQ(S.At(20, 15), clWhite);  // inside the picture
    EXPECT_EQ(S.At(29, 21), clWhite);
    // Right of and below the picture the shadow is deep, above-left light.
    const uint8_t Right = GetRValue(S.At(30, 15));
    const uint8_t Below = GetRValue(S.At(20, 22));
    const uint8_t AboveLeft = GetRValue(S.At(9, 7));
    EXPECT_LT(Right, 200);
    EXPECT_LT(Below, 200);
    EXPECT_GT(AboveLeft, Right);
    // Three pixels past the corner on both axes the shadow is weaker but must still show.
    EXPECT_LT(GetRValue(S.At(33, 25)), 255);
    // Beyond five pixels nothing changes.
    EXPECT_EQ(S.At(36, 15), clWhite);
    // Row 28 is six below the exclusive bottom edge 22; row 27 is the last one the shadow may
    // reach.
    EXPECT_EQ(S.At(20, 28), clWhite);
}

TEST(ViewBackground, PhotoLikeFramesAChessboardInsideTheImageOnly)
{
    Surface S(40, 30);
    // The board is counted from (4, 3), so its squares change at column 20 and row 19, not at
    // multiples of 16.
    S.Paint(iebsPhotoLike, clWhite, Rect(4, 3, 36, 27));
    EXPECT_EQ(S.At(0, 0), TColor(0xB0B0B0));
    EXPECT_EQ(S.At(3, 2), clBlack);
    // Right and bottom are exclusive, so the black frame runs one pixel outside the image on these
    // sides too.
    EXPECT_EQ(S.At(36, 27), clBlack);
    EXPECT_EQ(S.At(20, 2), clBlack);
    EXPECT_EQ(S.At(4, 3), clWhite);   // the board starts at the image's corner
    EXPECT_EQ(S.At(20, 3), clBlack);
    EXPECT_EQ(S.At(20, 19), clWhite);
    EXPECT_EQ(S.At(37, 10), TColor(0xB0B0B0));
}

TEST(ViewBackground, WallPaperGoesOverTheStyle)
{
    TBitmap Paper;
    Paper.SetPixelFormat(pf24bit);
    // The 10 x 5 surface is no multiple of 3 x 2, so tiling has to cut the last column and row of
    // tiles; (9, 4) lies in such a cut tile.
    Paper.SetSize(3, 2);
    Paper.Canvas()->Brush()->SetColor(clRed);
    Paper.Canvas()->FillRect(Rect(0, 0, 3, 2));
    {
        Surface S(10, 5);
        S.Paint(iebsSolid, clWhite, Image, true, false, &Paper, iewoNormal);
        EXPECT_EQ(S.At(2, 1), clRed);
        EXPECT_EQ(S.At(3, 1), clWhite);
    }
    {
        Surface S(10, 5);
        S.Paint(iebsSolid, clWhite, Image, true, false, &Paper, iewoTile);
        EXPECT_EQ(S.At(9, 4), clRed);
        EXPECT_EQ(S.At(4, 3), clRed);
    }
    {
        Surface S(10, 5);
        S.Paint(iebsSolid, clWhite, Image, true, false, &Paper, iewoStretch);
        EXPECT_EQ(S.At(9, 4), clRed);
    }
}

TEST(ViewBackground, SoftShadowOfALargePictureMatchesTheBlurOfTheWholePlane)
{
    // The painter blurs only a strip of the shadow's middle: every pixel
    // must still be what the blur of the whole plane gives.
    const TRect Picture = Rect(20, 15, 260, 175);
    const int32_t W = Picture.Width(), H = Picture.Height();
    Surface S(300, 200);
    S.Paint(iebsSoftShadow, clWhite, Picture);
    // The plane has a margin of 5 pixels at the left and top and 6 at the right and bottom, so its
    // pixel (5, 5) matches the picture's top left corner.
    TIEBitmap Plane(W + 11, H + 11, ie8g);
    Plane.Fill(0);
    Plane.FillRect(5, 5, W + 6, H + 6, 255);
    GaussianBlur(&Plane, 2.5, nullptr, nullptr);
    int32_t Checked = 0;
    for (int32_t Y = Picture.Top - 5; Y < Picture.Bottom + 6; ++Y)
        for (int32_t X = Picture.Left - 5; X < Picture.Right + 6; ++X) {
            if (PtInRect(Picture, Point(X, Y)))
                continue;
            const uint8_t Shadow = Plane.GetPixel8(X - Picture.Left + 5, Y - Picture.Top + 5);
            // On a white fill this comes to 255 - Shadow: a shadow of 55 leaves 200.
            const uint8_t Expected = uint8_t(255 * (255 - Shadow) / 255);
            ASSERT_EQ(S.At(X, Y), RGB(Expected, Expected, Expected)) << X << "," << Y;
            ++Checked;
        }
    // Guards against a loop that skips everything and passes without a comparison.
    EXPECT_GT(Checked, 0);
}
