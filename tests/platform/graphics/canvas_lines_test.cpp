#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/canvas_lines.h"

namespace {

struct White {
    White(int W = 40, int H = 40)
    {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(W, H);
        C = Bmp.Canvas();
        C->Brush()->SetColor(clWhite);
        C->FillRect(Rect(0, 0, W, H));
        C->Pen()->SetColor(clBlack);
    }
    bool Black(int X, int Y) { return C->Pixels(X, Y) == clBlack; }
    // Some pixel within one of (X, Y): the curve passes there.
    bool Near(int X, int Y)
    {
        for (int DY = -1; DY <= 1; ++DY)
            for (int DX = -1; DX <= 1; ++DX)
                if (Black(X + DX, Y + DY))
                    return true;
        return false;
    }
    std::string Picture()
    {
        std::string S;
        for (int Y = 0; Y < Bmp.Height(); ++Y) {
            for (int X = 0; X < Bmp.Width(); ++X)
                S += Black(X, Y) ? '#' : C->Pixels(X, Y) == clWhite ? '.' : '?';
            S += '\n';
        }
        return S;
    }
    int Count()
    {
        int N = 0;
        for (char Ch : Picture())
            N += Ch == '#';
        return N;
    }
    TBitmap Bmp;
    TCanvas* C = nullptr;
};

TEST(CanvasLines, FarStartsDrawTheSamePixelsAsNearOnes)
{
    const struct {
        TPenStyle Style;
        int Width;
        int64_t FarX1, FarY1, NearX1, NearY1, X2, Y2;
    } Cases[] = {
        // Whole dash periods apart, on a row and on a diagonal.
        {psDash, 1, -24 * 100000000LL, 5, -24 * 1000, 5, 30, 5},
        {psDashDot, 1, -24 * 100000LL, -24 * 100000LL, -240, -240, 30, 30},
        {psSolid, 1, -3000000000LL, 7, -3000, 7, 25, 7},
        {psSolid, 5, 20, -4000000000LL, 20, -4000, 20, 30},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Style << " " << Case.Width);
        White Far, Near;
        for (White* S : {&Far, &Near}) {
            S->C->Pen()->SetStyle(Case.Style);
            S->C->Pen()->SetWidth(Case.Width);
        }
        CanvasLineCut(*Far.C, Case.FarX1, Case.FarY1, Case.X2, Case.Y2);
        CanvasLineCut(*Near.C, Case.NearX1, Case.NearY1, Case.X2, Case.Y2);
        EXPECT_EQ(Far.Picture(), Near.Picture());
        EXPECT_GT(Far.Count(), 10);
        EXPECT_EQ(Far.C->PenPos(), Point(int32_t(Case.X2), int32_t(Case.Y2)));
    }
}

TEST(CanvasLines, ExtremeLinesEndAtOnceAndStayOnTheSurface)
{
    White S;
    S.C->Pen()->SetStyle(psDot);
    CanvasLineCut(*S.C, INT32_MIN, 3, INT32_MAX, 3);
    CanvasLineCut(*S.C, INT64_MIN / 4, INT64_MIN / 4, INT64_MAX / 4, INT64_MAX / 4);
    S.C->Pen()->SetStyle(psSolid);
    CanvasLineCut(*S.C, 10, INT32_MIN, 10, INT32_MAX);
    EXPECT_GT(S.Count(), 40);
    EXPECT_TRUE(S.Black(10, 20));
    // A line wholly outside draws nothing.
    White T;
    CanvasLineCut(*T.C, -5000000000LL, 100, 5000000000LL, 100);
    EXPECT_EQ(T.Count(), 0);
}

TEST(CanvasLines, ArcsRunCounterClockwiseBetweenTheRays)
{
    // The circle through the pixel centres 0..20 round (10, 10).
    White S;
    CanvasArc(*S.C, 0, 0, 21, 21, 40, 10, 10, -30);  // right to top
    EXPECT_TRUE(S.Near(20, 10));
    EXPECT_TRUE(S.Near(17, 3));
    EXPECT_FALSE(S.Near(3, 3));
    EXPECT_FALSE(S.Near(17, 17));
    EXPECT_FALSE(S.Near(3, 17));
    // The same rays the other way round: three quarters, the top right not.
    White T;
    CanvasArc(*T.C, 0, 0, 21, 21, 10, -30, 40, 10);
    EXPECT_FALSE(T.Near(17, 3));
    EXPECT_TRUE(T.Near(3, 3));
    EXPECT_TRUE(T.Near(17, 17));
    EXPECT_TRUE(T.Near(3, 17));
    // Equal rays: the whole ellipse, inside the rectangle.
    White E;
    CanvasArc(*E.C, 5, 10, 36, 31, 0, 0, 0, 0);
    EXPECT_TRUE(E.Black(5, 20));
    EXPECT_TRUE(E.Black(35, 20));
    EXPECT_TRUE(E.Black(20, 10));
    EXPECT_TRUE(E.Black(20, 30));
    EXPECT_FALSE(E.Black(20, 20));
    EXPECT_FALSE(E.Black(36, 20));
    EXPECT_FALSE(E.Black(20, 31));
}

TEST(CanvasLines, DashedArcsCarryTheirPatternAlongTheWholeCurve)
{
    White Solid, Dashed;
    Dashed.C->Pen()->SetStyle(psDash);  // 18 on, 6 off
    CanvasArc(*Solid.C, 2, 2, 38, 38, 0, 0, 0, 0);
    CanvasArc(*Dashed.C, 2, 2, 38, 38, 0, 0, 0, 0);
    const double Ratio = double(Dashed.Count()) / Solid.Count();
    EXPECT_GT(Ratio, 0.65);
    EXPECT_LT(Ratio, 0.85);
    // A huge arc whose rectangle holds the surface: only its visible part,
    // quickly, and nothing where the curve does not pass.
    White Huge;
    Huge.C->Pen()->SetStyle(psDot);
    CanvasArc(*Huge.C, -1000000000, 20, 1000000000, 2000000020, 0, 0, 0, 0);
    int OnRow = 0;
    for (int X = 0; X < 40; ++X)
        OnRow += Huge.Black(X, 20);
    EXPECT_EQ(OnRow, Huge.Count());
    EXPECT_GE(OnRow, 18);  // dots of 3 every 6 pixels
    EXPECT_LE(OnRow, 22);
}

}  // namespace
