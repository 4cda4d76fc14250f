/*
 * Checks the helpers for frames, text boxes, hints and dimming by painting on 24-bit bitmaps and
 * reading the pixels back. White gives a blank sheet on which blends are easy to work out, while
 * Patterned gives a background whose colours can be recomputed, which shows whether covered pixels
 * were saved and restored. The two box helpers change the position passed to them, so the tests
 * read X and Y again after the call.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "views/geometry/view_drawing.h"

namespace {

// A bitmap with a pattern no drawing produces, so every changed pixel shows.
struct Patterned {
    Patterned(int W, int H)
    {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(W, H);
        C = Bmp.Canvas();
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                C->SetPixels(X, Y, Original(X, Y));
    }
    // Static, so a test can compute the expected colour without a second bitmap. The casts wrap:
    // column 40 has red 280 - 256 = 24.
    static TColor Original(int X, int Y) { return RGB(uint8_t(X * 7), uint8_t(Y * 11), uint8_t(100 + (X + Y) % 50)); }
    TBitmap Bmp;
    TCanvas* C = nullptr;
};

struct White {
    White(int W, int H)
    {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(W, H);
        C = Bmp.Canvas();
        C->Brush()->SetColor(clWhite);
        C->FillRect(Rect(0, 0, W, H));
    }
    TBitmap Bmp;
    TCanvas* C = nullptr;
};

TEST(ViewDrawing, Frame3DLeavesTheLineEndsOut)
{
    White S(12, 12);
    // This width must be overridden: the frame comes out one pixel wide and leaves the pen at
    // width 1 in the second colour.
    S.C->Pen()->SetWidth(3);
    DrawFrame3D(*S.C, 2, 3, 8, 9, clRed, clBlue);
    std::string Picture;
    for (int Y = 2; Y <= 10; ++Y) {
        for (int X = 1; X <= 9; ++X) {
            const TColor P = S.C->Pixels(X, Y);
            Picture += P == clRed ? 'r' : P == clBlue ? 'b' : P == clWhite ? '.' : '?';
        }
        Picture += '\n';
    }
    // Columns 1 to 9 by rows 2 to 10, one pixel beyond the frame. The top right pixel (8, 3) stays
    // white as a left-out line end, while the bottom row is blue from column 2 to 8.
    EXPECT_EQ(Picture,
              ".........\n"
              ".rrrrrr..\n"
              ".r.....b.\n"
              ".r.....b.\n"
              ".r.....b.\n"
              ".r.....b.\n"
              ".r.....b.\n"
              ".bbbbbbb.\n"
              ".........\n");
    EXPECT_EQ(S.C->Pen()->Width(), 1);
    EXPECT_EQ(S.C->Pen()->Color(), clBlue);
}

TEST(ViewDrawing, TextBoxKeepsWhatItCoversAndStaysInside)
{
    Patterned S(200, 60);
    TFont Font;
    Font.SetName("Arial");
    Font.SetSize(9);
    Font.SetColor(clBlack);
    TBrush Brush;
    Brush.SetColor(clYellow);
    TBitmap Saved;
    // Both values need correcting: the box would pass the right edge and start above the top, so
    // the call moves X left and Y down to 0.
    int32_t X = 190, Y = -4;
    DrawTextBoxSaving(*S.C, X, Y, "Length 12.5", Font, Brush, Saved, 200, 60, clWhite, clGray);
    const int32_t W = Saved.Width(), H = Saved.Height();
    EXPECT_EQ(W, S.C->TextWidth("Length 12.5") + 12);
    EXPECT_EQ(H, S.C->TextHeight("Length 12.5") + 12);
    EXPECT_EQ(X, 200 - W - 1);
    EXPECT_EQ(Y, 0);
    EXPECT_EQ(Saved.PixelFormat(), pf24bit);
    // The saved pixels belong to the corrected position, not the one asked for, and show the
    // background from before the box was painted.
    for (int J = 0; J < H; ++J)
        for (int I = 0; I < W; ++I)
            ASSERT_EQ(Saved.Canvas()->Pixels(I, J), Patterned::Original(X + I, Y + J)) << I << "," << J;
    // The box: brush inside, the frame's colours, the margin left as it was.
    EXPECT_EQ(S.C->Pixels(X + 7, Y + H - 3), clYellow);
    EXPECT_EQ(S.C->Pixels(X + 6, Y + 10), clWhite);
    EXPECT_EQ(S.C->Pixels(X + W - 1, Y + 10), clGray);
    EXPECT_EQ(S.C->Pixels(X + 10, Y + H - 1), clGray);
    EXPECT_EQ(S.C->Pixels(X + 3, Y + 3), Patterned::Original(X + 3, Y + 3));
    EXPECT_EQ(S.C->Pixels(X + W, Y + 10), Patterned::Original(X + W, Y + 10));
    // Putting the saved pixels back restores the canvas.
    S.C->Draw(X, Y, Saved);
    // Comparing the whole canvas also catches a pixel painted outside the saved area.
    for (int J = 0; J < 60; ++J)
        for (int I = 0; I < 200; ++I)
            ASSERT_EQ(S.C->Pixels(I, J), Patterned::Original(I, J)) << I << "," << J;

    // A box wider than the canvas starts left of it.
    int32_t X2 = 5, Y2 = 5;
    DrawTextBoxSaving(*S.C, X2, Y2, std::string(60, 'W'), Font, Brush, Saved, 200, 60, clWhite, clGray);
    EXPECT_LT(X2, 0);
    // The right edge takes precedence over the left: for a box wider than the canvas the same
    // formula gives a negative X.
    EXPECT_EQ(X2, 200 - Saved.Width() - 1);
}

TEST(ViewDrawing, HintBoxIsTranslucentAndAsWideAsItsTemplate)
{
    White S(300, 60);
    int32_t X = -5, Y = -3;
    DrawHintBox(*S.C, X, Y, "12", "Zoom 100% (1234, 5678)");
    EXPECT_EQ(X, 0);
    EXPECT_EQ(Y, 0);
    TBitmap Probe;
    Probe.Canvas()->Font()->SetName("Arial");
    Probe.Canvas()->Font()->SetSize(9);
    // The width comes from the template and the height from the text shown, so a short text still
    // gets the full width.
    const int32_t W = Probe.Canvas()->TextWidth("Zoom 100% (1234, 5678)") + 12;
    const int32_t H = Probe.Canvas()->TextHeight("12") + 12;
    // Half-opaque light yellow over white, away from the text.
    const TColor Inside = S.C->Pixels(W - 5, H / 2);
    // The yellow has full red and green, so these stay at 255 over white and blue alone shows the
    // blend: (96 + 255) / 2 = 175.
    EXPECT_EQ(GetRValue(Inside), 255);
    EXPECT_EQ(GetGValue(Inside), 255);
    EXPECT_NEAR(GetBValue(Inside), (0x60 + 255) / 2, 3);
    // The grey right and bottom edges, nothing beyond them.
    EXPECT_NEAR(GetRValue(S.C->Pixels(W - 1, H / 2)), 128, 3);
    EXPECT_NEAR(GetRValue(S.C->Pixels(W / 2, H - 1)), 128, 3);
    EXPECT_EQ(S.C->Pixels(W + 1, H / 2), clWhite);
    EXPECT_EQ(S.C->Pixels(W / 2, H + 1), clWhite);
    EXPECT_EQ(S.C->Pixels(3, 3), clWhite);
    // Black text at (9, 9).
    bool Dark = false;
    for (int J = 9; J < H - 1; ++J)
        for (int I = 9; I < 30; ++I)
            Dark = Dark || GetRValue(S.C->Pixels(I, J)) < 60;
    EXPECT_TRUE(Dark);
    // The helper leaves the brush clear, so a caller that wants to fill afterwards must set the
    // style again.
    EXPECT_EQ(S.C->Brush()->Style(), bsClear);
}

TEST(ViewDrawing, DimmingDarkensEveryPixelAroundTheRectangleOnce)
{
    White S(40, 30);
    DimOutsideRect(*S.C, 0, 0, 40, 30, 10, 8, 20, 18);
    // This is 255 * 105 / 255 = 105. A pixel darkened twice would fall to about 43 and fail, which
    // catches strips that overlap at the corners.
    const int Dimmed = 255 * (255 - 150) / 255;
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X) {
            // The edges at column 10, column 20 and row 8 are darkened too, while row 18 stays
            // clear.
            const bool Clear = X >= 11 && X <= 19 && Y >= 9 && Y <= 18;
            EXPECT_NEAR(GetRValue(S.C->Pixels(X, Y)), Clear ? 255 : Dimmed, Clear ? 0 : 2) << X << "," << Y;
        }
    // An empty rectangle draws nothing.
    White E(20, 20);
    // The first rectangle has no width and the second ends above its top; in both cases the
    // surroundings stay white as well.
    DimOutsideRect(*E.C, 0, 0, 20, 20, 5, 5, 5, 15);
    DimOutsideRect(*E.C, 0, 0, 20, 20, 5, 5, 15, 4);
    EXPECT_EQ(E.C->Pixels(0, 0), clWhite);
    EXPECT_EQ(E.C->Pixels(10, 10), clWhite);
    // A rectangle left of the area: the whole area darkens, nothing beside it.
    White F(20, 20);
    DimOutsideRect(*F.C, 10, 0, 10, 20, -20, 5, -10, 15);
    EXPECT_EQ(F.C->Pixels(5, 10), clWhite);
    EXPECT_EQ(F.C->Pixels(9, 10), clWhite);
    EXPECT_NEAR(GetRValue(F.C->Pixels(10, 10)), Dimmed, 2);
    EXPECT_NEAR(GetRValue(F.C->Pixels(19, 19)), Dimmed, 2);
}

}  // namespace
