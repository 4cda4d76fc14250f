/*
 * Paints gradients into small surfaces and checks the pixels: the end colours in their places, a
 * steady change between them, symmetry, and nothing drawn outside the rectangle. Colours are
 * compared by their worst channel, with a tolerance of about one colour step where the far end
 * need not hit its colour exactly. Where a gradient runs between black and white, one channel
 * stands for all three.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "controls/common/RzGrafx.h"
#include "tests/controls/common/surface.h"

namespace {

// A Shift of 0, 8 or 16 picks red, green or blue. C must be a plain colour value, not a system
// colour index.
int Channel(TColor C, int Shift) { return (C >> Shift) & 0xFF; }

// Largest channel difference.
int Distance(TColor A, TColor B)
{
    // The maximum, not the sum, so one channel that is far off cannot hide behind two that match.
    int D = 0;
    for (int Shift : {0, 8, 16})
        D = std::max(D, std::abs(Channel(A, Shift) - Channel(B, Shift)));
    return D;
}

}  // namespace

TEST(RzGradients, HorizontalEndRunsTopToBottom)
{
    TSurface S(30, 100);
    PaintGradientRect(S.Canvas(), Rect(0, 0, 30, 100), gdHorizontalEnd, clWhite, clBlack);
    EXPECT_EQ(S.At(0, 0), clWhite);
    // Over 100 rows a row changes by 255 / 100 = 2.55, so 3 allows the last row to be one step
    // short.
    EXPECT_LE(Distance(S.At(0, 99), clBlack), 3);
    for (int y = 0; y < 100; ++y) {
        const TColor Row = S.At(0, y);
        for (int x : {1, 7, 8, 15, 29})
            ASSERT_EQ(S.At(x, y), Row) << x << "," << y;  // every column alike
        if (y > 0) {
            // Equal neighbours are allowed, because several rows may share one colour step.
            ASSERT_LE(Channel(Row, 0), Channel(S.At(0, y - 1), 0)) << y;  // darker downward
        }
    }
}

TEST(RzGradients, VerticalEndRunsLeftToRight)
{
    TSurface S(64, 10);
    PaintGradientRect(S.Canvas(), Rect(0, 0, 64, 10), gdVerticalEnd, clRed, clBlue);
    EXPECT_EQ(S.At(0, 5), clRed);
    // One step over 64 columns is 255 / 64, just under 4.
    EXPECT_LE(Distance(S.At(63, 5), clBlue), 4);
    for (int x = 0; x < 64; ++x)
        ASSERT_EQ(S.At(x, 0), S.At(x, 9)) << x;
}

TEST(RzGradients, CenterDirectionsPeakInTheMiddle)
{
    TSurface S(41, 6);
    PaintGradientRect(S.Canvas(), Rect(0, 0, 41, 6), gdVerticalCenter, clBlack, clWhite);
    EXPECT_EQ(S.At(20, 3), clWhite);  // StopColor at W div 2
    // 255 spread over the 20 columns up to the middle is 12.75 each, so 13 is one step.
    EXPECT_LE(Distance(S.At(0, 3), clBlack), 13);
    EXPECT_LE(Distance(S.At(40, 3), clBlack), 13);
    for (int x = 1; x <= 20; ++x)
        ASSERT_GE(Channel(S.At(x, 3), 0), Channel(S.At(x - 1, 3), 0)) << x;
    for (int x = 21; x < 41; ++x)
        ASSERT_LE(Channel(S.At(x, 3), 0), Channel(S.At(x - 1, 3), 0)) << x;

    TSurface T(6, 40);
    PaintGradientRect(T.Canvas(), Rect(0, 0, 6, 40), gdHorizontalCenter, clBlack, clWhite);
    // The middle row is 40 div 2 = 20, which leaves 20 rows above it and 19 below.
    EXPECT_EQ(T.At(3, 20), clWhite);
    EXPECT_LE(Distance(T.At(3, 0), clBlack), 13);
    EXPECT_LE(Distance(T.At(3, 39), clBlack), 13);
}

TEST(RzGradients, DiagonalsGoFromCornerToCorner)
{
    struct Case {
        TGradientDirection Direction;
        TPoint StartCorner, StopCorner;
    } Cases[] = {
        {gdDiagonalUp, {0, 39}, {59, 0}},
        {gdDiagonalDown, {0, 0}, {59, 39}},
    };
    for (const Case& C : Cases) {
        TSurface S(60, 40);
        PaintGradientRect(S.Canvas(), Rect(0, 0, 60, 40), C.Direction, clBlack, clWhite);
        EXPECT_LE(Distance(S.At(C.StartCorner.X, C.StartCorner.Y), clBlack), 8) << C.Direction;
        EXPECT_LE(Distance(S.At(C.StopCorner.X, C.StopCorner.Y), clWhite), 8) << C.Direction;
        // The two other corners sit halfway.
        const TColor Side = S.At(C.StartCorner.X, C.StopCorner.Y);
        // Takes x from the start corner and y from the stop corner: (0, 0) for gdDiagonalUp and
        // (0, 39) for gdDiagonalDown. Halfway from 0 to 255 is about 128.
        EXPECT_NEAR(Channel(Side, 0), 128, 12) << C.Direction;
    }
    TSurface Same(20, 10);
    // With equal ends there is nothing to blend, so every pixel must match exactly, without
    // rounding drift.
    PaintGradientRect(Same.Canvas(), Rect(0, 0, 20, 10), gdDiagonalUp, clTeal, clTeal);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(Same.At(x, y), clTeal);
}

TEST(RzGradients, BoxesGrowFromTheCentre)
{
    for (TGradientDirection D : {gdHorizontalBox, gdVerticalBox, gdSquareBox, gdBigSquareBox}) {
        TSurface S(41, 31);
        PaintGradientRect(S.Canvas(), Rect(0, 0, 41, 31), D, clBlack, clWhite);
        // The middle pixel is 41 div 2 = 20 across and 31 div 2 = 15 down. Both sizes are odd, so
        // the mirror checks below have a true middle line.
        EXPECT_EQ(S.At(20, 15), clWhite) << D;
        // The corners are reached within one colour step of the start colour
        // (at most 11 steps here).
        for (TPoint P : {TPoint{0, 0}, TPoint{40, 0}, TPoint{0, 30}, TPoint{40, 30}})
            EXPECT_LE(Distance(S.At(P.X, P.Y), clBlack), 255 / 11 + 1) << D;
        // Mirror images across both middle lines.
        for (int y = 0; y < 31; y += 3)
            for (int x = 0; x < 41; x += 4) {
                ASSERT_EQ(S.At(x, y), S.At(40 - x, y)) << D << " " << x << "," << y;
                ASSERT_EQ(S.At(x, y), S.At(x, 30 - y)) << D << " " << x << "," << y;
            }
    }
    // Too small for a box: a plain fill in the start colour.
    TSurface Small(4, 20);
    // At 4 pixels wide the stop colour does not appear at all, not even in the middle.
    PaintGradientRect(Small.Canvas(), Rect(0, 0, 4, 20), gdSquareBox, clRed, clBlue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(Small.At(x, y), clRed);
}

TEST(RzGradients, PlacedAtTheRectangleAndEmptyDrawsNothing)
{
    TSurface S(20, 20);
    // Equal colours leave only the placement to check. Right and bottom are exclusive: 14 and 15
    // are the last column and row painted.
    PaintGradientRect(S.Canvas(), Rect(5, 6, 15, 16), gdVerticalEnd, clRed, clRed);
    EXPECT_EQ(S.At(5, 6), clRed);
    EXPECT_EQ(S.At(14, 15), clRed);
    EXPECT_EQ(S.At(4, 6), kTestBackground);
    EXPECT_EQ(S.At(15, 15), kTestBackground);
    EXPECT_EQ(S.At(14, 16), kTestBackground);

    TSurface E(10, 10);
    // Zero width here and zero height in the next call; neither may draw, even along the empty
    // edge.
    PaintGradientRect(E.Canvas(), Rect(2, 2, 2, 8), gdHorizontalEnd, clRed, clBlue);
    PaintGradientRect(E.Canvas(), Rect(2, 2, 8, 2), gdSquareBox, clRed, clBlue);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(E.At(x, y), kTestBackground);
}

TEST(RzGradients, SystemColoursAreResolved)
{
    TSurface S(10, 10);
    PaintGradientRect(S.Canvas(), Rect(0, 0, 10, 10), gdHorizontalEnd, clBtnFace, clBtnFace);
    // clBtnFace names a system colour, so its raw value would blend into something else.
    EXPECT_EQ(S.At(5, 5), Rgb(clBtnFace));
}

TEST(RzGradients, WideColourStepsMakeThickerBands)
{
    TSurface S(1, 200);
    PaintGradientRect(S.Canvas(), Rect(0, 0, 1, 200), gdHorizontalEnd, clBlack, clWhite, 16);
    // 255 div 16 + 1 = 16: no band thinner than 16 rows (the last may be cut).
    int Run = 1;
    // A run is measured only when the colour changes, so the last band, which the surface may cut
    // short, is not checked. With bands of exactly 16 rows, 200 rows hold 12 whole ones and 8 rows
    // of the next.
    for (int y = 1; y < 200; ++y) {
        if (S.At(0, y) == S.At(0, y - 1)) {
            ++Run;
        } else {
            ASSERT_GE(Run, 16) << y;
            Run = 1;
        }
    }
}
