#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/blend_paint.h"
#include "platform/graphics/canvas.h"

namespace {

struct WhiteSurface {
    WhiteSurface()
    {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(10, 10);
        C = Bmp.Canvas();
        C->Brush()->SetColor(clWhite);
        C->FillRect(Rect(0, 0, 10, 10));
    }
    int Red(int X, int Y) { return GetRValue(C->Pixels(X, Y)); }
    TBitmap Bmp;
    TCanvas* C = nullptr;
};

TEST(BlendPaint, FillWithoutAntialiasingCoversTheCentresInside)
{
    WhiteSurface S;
    FillRectBlended(*S.C, 2, 3, 4, 2, clBlack, 255, false);
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 10; ++X)
            EXPECT_EQ(S.Red(X, Y), X >= 2 && X < 6 && Y >= 3 && Y < 5 ? 0 : 255) << X << "," << Y;
    // Half a pixel in: the centre of pixel 1 is not covered, that of 7 is.
    FillRectBlended(*S.C, 1.5, 0, 6, 1, clBlack, 255, false);
    EXPECT_EQ(S.Red(1, 0), 255);
    EXPECT_EQ(S.Red(2, 0), 0);
    EXPECT_EQ(S.Red(7, 0), 0);
    EXPECT_EQ(S.Red(8, 0), 255);
}

TEST(BlendPaint, TranslucentColourIsLaidOverTheCanvas)
{
    WhiteSurface S;
    FillRectBlended(*S.C, 0, 0, 5, 5, clBlack, 128, false);
    EXPECT_NEAR(S.Red(2, 2), 127, 2);
    FillRectBlended(*S.C, 0, 0, 5, 5, clBlack, 128, false);  // twice: darker again
    EXPECT_NEAR(S.Red(2, 2), 63, 3);
    FillRectBlended(*S.C, 0, 0, 5, 5, clBlack, 0, false);
    EXPECT_NEAR(S.Red(2, 2), 63, 3);
    FillRectBlended(*S.C, NAN, 0, 5, 5, clBlack, 255, false);
    FillRectBlended(*S.C, 0, 0, -5, 5, clBlack, 255, false);
    EXPECT_EQ(S.Red(7, 7), 255);
}

TEST(BlendPaint, AntialiasedEdgesOnPixelCentresAreHalfCovered)
{
    WhiteSurface S;
    FillRectBlended(*S.C, 1, 1, 4, 4, clBlack, 255, true);
    EXPECT_EQ(S.Red(3, 3), 0);
    EXPECT_NEAR(S.Red(1, 3), 127, 6);   // left edge through the centre
    EXPECT_NEAR(S.Red(5, 3), 127, 6);   // right edge through the centre
    EXPECT_NEAR(S.Red(1, 1), 191, 6);   // a quarter of the corner pixel
    EXPECT_EQ(S.Red(6, 3), 255);
    EXPECT_EQ(S.Red(0, 3), 255);
}

TEST(BlendPaint, LinesRunBetweenPixelCentresWithFlatEnds)
{
    WhiteSurface S;
    DrawLineBlended(*S.C, 3, 1, 3, 6, 1, clBlack, 255, true);
    for (int Y = 2; Y <= 5; ++Y)
        EXPECT_EQ(S.Red(3, Y), 0) << Y;
    EXPECT_NEAR(S.Red(3, 1), 127, 6);
    EXPECT_NEAR(S.Red(3, 6), 127, 6);
    EXPECT_EQ(S.Red(2, 4), 255);
    EXPECT_EQ(S.Red(4, 4), 255);
    EXPECT_EQ(S.Red(3, 8), 255);
    // A three-pixel pen covers the columns beside it too.
    DrawLineBlended(*S.C, 7, 2, 7, 8, 3, clBlack, 255, true);
    EXPECT_EQ(S.Red(6, 5), 0);
    EXPECT_EQ(S.Red(8, 5), 0);
    EXPECT_EQ(S.Red(9, 5), 255);
}

TEST(BlendPaint, AliasedLinesCoverTheirStartPixelAndLeaveOutTheirEnd)
{
    // From the middle of the surface in every direction, steep and flat,
    // one and three pixels wide.
    const int Ends[][2] = {{8, 5}, {1, 5}, {5, 8}, {5, 1}, {8, 8}, {1, 1}, {8, 2}, {2, 8}, {7, 1}, {1, 6}, {9, 4}};
    for (double Width : {1.0, 3.0}) {
        for (auto [X, Y] : Ends) {
            WhiteSurface S;
            DrawLineBlended(*S.C, 5, 5, X, Y, Width, clBlack, 255, false);
            std::string Picture;
            for (int Row = 0; Row < 10; ++Row) {
                for (int Col = 0; Col < 10; ++Col)
                    Picture += S.Red(Col, Row) == 0 ? '#' : S.Red(Col, Row) == 255 ? '.' : '+';
                Picture += '\n';
            }
            SCOPED_TRACE(testing::Message() << "to " << X << "," << Y << " width " << Width << "\n" << Picture);
            EXPECT_EQ(S.Red(5, 5), 0);
            EXPECT_EQ(S.Red(X, Y), 255);
            // Only whole pixels, and the one-pixel line one per step.
            EXPECT_EQ(Picture.find('+'), std::string::npos);
            if (Width == 1) {
                EXPECT_EQ(int(std::count(Picture.begin(), Picture.end(), '#')), std::max(std::abs(X - 5), std::abs(Y - 5)));
            }
        }
    }
    // Translucent: the pixels are laid over once each.
    WhiteSurface S;
    DrawLineBlended(*S.C, 1, 1, 8, 6, 1, clBlack, 128, false);
    EXPECT_NEAR(S.Red(1, 1), 127, 2);
    EXPECT_EQ(S.Red(8, 6), 255);
}

}  // namespace
