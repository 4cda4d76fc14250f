/*
 * Checks path filling and stroking by drawing on a small white bitmap and reading the pixels back,
 * often as strings in which dark, partly covered and untouched pixels are told apart. Whole-number
 * coordinates are pixel centres, so shapes meant to cover whole pixels start at -0.5. A test
 * builds a path, sets up a pen or brush, calls StrokePathBlended or FillPathBlended and compares
 * rows or single pixels. Unless antialiasing is asked for, a pixel counts as covered by its
 * centre, which makes exact comparisons possible.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/blend_shapes.h"
#include "platform/graphics/canvas.h"

namespace {

// A white canvas to draw dark shapes on. C is the canvas of Bmp, so it is of use only as long as
// this object lives.
struct WhiteSurface {
    WhiteSurface(int W = 40, int H = 20)
    {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(W, H);
        C = Bmp.Canvas();
        // New pixels are black, so the surface has to be painted white before anything dark can be
        // seen on it.
        C->Brush()->SetColor(clWhite);
        C->FillRect(Rect(0, 0, W, H));
    }
    // One channel is enough for black on white, but red on white reads 255 as well; tests with red
    // compare the whole colour instead.
    int Red(int X, int Y) { return GetRValue(C->Pixels(X, Y)); }
    // One row as '#' (dark), '+' (partly covered) and '.' (untouched).
    std::string Row(int Y, int From, int To)
    {
        std::string S;
        // Both ends are included: Row(5, 0, 23) returns 24 characters. A half covered pixel reads
        // about 127 and so becomes '+'.
        for (int X = From; X <= To; ++X)
            S += Red(X, Y) < 64 ? '#' : Red(X, Y) < 250 ? '+' : '.';
        return S;
    }
    std::string Column(int X, int From, int To)
    {
        std::string S;
        for (int Y = From; Y <= To; ++Y)
            S += Red(X, Y) < 64 ? '#' : Red(X, Y) < 250 ? '+' : '.';
        return S;
    }
    bool AllWhite()
    {
        for (int Y = 0; Y < Bmp.Height(); ++Y)
            for (int X = 0; X < Bmp.Width(); ++X)
                if (C->Pixels(X, Y) != clWhite)
                    return false;
        return true;
    }
    TBitmap Bmp;
    TCanvas* C = nullptr;
};

// Only width and dash are set; colour, alpha and join keep the defaults of TBlendPen.
TBlendPen Pen(double Width, TBlendDash Dash = bdSolid)
{
    TBlendPen P;
    P.Width = Width;
    P.Dash = Dash;
    return P;
}

TBlendPath Line(double X1, double Y1, double X2, double Y2)
{
    TBlendPath P;
    P.AddLine(X1, Y1, X2, Y2);
    return P;
}

TEST(BlendShapes, DashPatternsScaleWithThePenAndStartWithADash)
{
    // Lengths count in pen widths: a dash is 3, a dot 1 and a gap 1. At width 2 a dash is
    // therefore 6 pixels and its gap 2, giving "######..".
    const struct {
        TBlendDash Dash;
        double Width;
        const char* Row;
    } Cases[] = {
        {bdSolid, 1, "########################"},
        {bdDash, 1, "###.###.###.###.###.###."},
        {bdDot, 1, "#.#.#.#.#.#.#.#.#.#.#.#."},
        {bdDashDot, 1, "###.#.###.#.###.#.###.#."},
        {bdDashDotDot, 1, "###.#.#.###.#.#.###.#.#."},
        {bdDash, 2, "######..######..######.."},
        {bdDot, 2, "##..##..##..##..##..##.."},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Row);
        WhiteSurface S;
        // From the left edge of pixel 0 to beyond the surface: every
        // dash element covers whole pixels.
        StrokePathBlended(*S.C, Line(-0.5, 5, 60, 5), Pen(Case.Width, Case.Dash), false);
        EXPECT_EQ(S.Row(5, 0, 23), Case.Row);
    }
}

TEST(BlendShapes, DashesKeepTheirPhaseWhenTheLineStartsFarAway)
{
    for (double Width : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(Width);
        WhiteSurface Near, Far;
        StrokePathBlended(*Near.C, Line(-0.5, 5, 60, 5), Pen(Width, bdDashDot), false);
        // A whole number of periods (6 widths) further left.
        const double Start = -0.5 - 6 * Width * 40000000;
        // For width 1 the line starts at -240000000.5, which a double holds exactly. The shift is
        // 40 million whole periods of 3 + 1 + 1 + 1 widths, so the visible part must match the
        // near line pixel for pixel.
        StrokePathBlended(*Far.C, Line(Start, 5, 60, 5), Pen(Width, bdDashDot), false);
        EXPECT_EQ(Far.Row(5, 0, 39), Near.Row(5, 0, 39));
        // Two solid lines would be equal as well; at least one gap proves that dashing took place.
        EXPECT_NE(Far.Row(5, 0, 39).find('.'), std::string::npos);
    }
}

TEST(BlendShapes, HugeCoordinatesDrawOnlyWhatCrossesTheSurface)
{
    WhiteSurface S;
    TBlendBrush Black;
    Black.Color = clBlack;
    TBlendPath Outside;
    Outside.AddEllipse(-4e9, -4e9, 8e9, 8e9);  // the surface lies inside it
    // The outline is about 2.5e10 pixels long and a dash period is 12, so some two thousand
    // million dashes lie off the surface and must not be produced one by one.
    StrokePathBlended(*S.C, Outside, Pen(3, bdDash), true);
    EXPECT_TRUE(S.AllWhite());
    TBlendPath Far;
    Far.AddRectangle(1e9, 1e9, 5, 5);
    Far.AddEllipse(-2147483648.0, 30, -5, 5);
    FillPathBlended(*S.C, Far, Black, true);
    StrokePathBlended(*S.C, Far, Pen(4), true);
    EXPECT_TRUE(S.AllWhite());
    // A huge rectangle whose top edge crosses row 3.
    TBlendPath Band;
    // The right edge is at 2147483647 and the bottom at 2147483650, beyond 32-bit integers. Only
    // the top edge, at y = 3, crosses the surface.
    Band.AddRectangle(-2147483648.0, 3, 4294967295.0, 2147483647.0);
    StrokePathBlended(*S.C, Band, Pen(1), false);
    EXPECT_EQ(S.Row(3, 0, 39), std::string(40, '#'));
    // This has to be checked before the fill below, which darkens row 3 and everything under it.
    EXPECT_EQ(S.Row(4, 0, 39), std::string(40, '.'));
    FillPathBlended(*S.C, Band, Black, false);
    EXPECT_EQ(S.Row(10, 0, 39), std::string(40, '#'));
    EXPECT_EQ(S.Row(2, 0, 39), std::string(40, '.'));
    // Not-finite coordinates are left out.
    WhiteSurface T;
    StrokePathBlended(*T.C, Line(NAN, 5, 30, 5), Pen(1), false);
    EXPECT_TRUE(T.AllWhite());
}

TEST(BlendShapes, FillsFollowTheAlternateRuleAndPixelCentres)
{
    WhiteSurface S;
    TBlendBrush Black;
    Black.Color = clBlack;
    TBlendPath Frame;
    Frame.AddRectangle(2, 2, 10, 10);
    Frame.AddRectangle(5, 5, 4, 4);  // a hole by the alternate rule
    FillPathBlended(*S.C, Frame, Black, false);
    // The frame spans 2 to 12 and the hole 5 to 9. A centre on a left edge is covered and one on a
    // right edge is not, so pixels 2 to 4 and 9 to 11 are dark.
    EXPECT_EQ(S.Row(6, 0, 13), "..###....###..");
    EXPECT_EQ(S.Row(2, 0, 13), "..##########..");
    EXPECT_EQ(S.Column(3, 0, 13), "..##########..");
    // Antialiased, the edges through pixel centres are half covered.
    WhiteSurface A;
    TBlendPath Square;
    Square.AddRectangle(2, 2, 6, 6);
    FillPathBlended(*A.C, Square, Black, true);
    EXPECT_NEAR(A.Red(2, 4), 127, 8);
    EXPECT_EQ(A.Red(4, 4), 0);
    // Without antialiasing pixel 8 would stay white; here the right edge at 8 covers its left
    // half.
    EXPECT_NEAR(A.Red(8, 4), 127, 8);
    EXPECT_EQ(A.Red(9, 4), 255);
}

TEST(BlendShapes, HatchesRepeatEveryEightPixelsOverAClearBackground)
{
    const struct {
        TBlendHatch Hatch;
        int X, Y;
        bool Set;
    } Cases[] = {
        {bhHorizontal, 3, 8, true},   {bhHorizontal, 3, 9, false},      {bhVertical, 16, 3, true},
        {bhVertical, 17, 3, false},   {bhForwardDiagonal, 11, 3, true}, {bhForwardDiagonal, 13, 3, false},
        {bhBackwardDiagonal, 5, 3, true}, {bhBackwardDiagonal, 3, 3, false}, {bhCross, 8, 5, true},
        {bhCross, 5, 8, true},        {bhCross, 5, 5, false},           {bhDiagonalCross, 9, 1, true},
        {bhDiagonalCross, 7, 1, true}, {bhDiagonalCross, 8, 1, false},
    };
    // Lines lie where x or y is a multiple of 8, and diagonals where x - y (forward) or x + y
    // (backward) is. (11, 3) gives 8 and is set; (8, 1) gives 7 and 9, so even the diagonal cross
    // misses it.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << int(Case.Hatch) << " at " << Case.X << "," << Case.Y);
        WhiteSurface S;
        TBlendBrush Hatch;
        Hatch.Hatched = true;
        Hatch.Hatch = Case.Hatch;
        Hatch.Color = clBlack;
        TBlendPath Area;
        Area.AddRectangle(-0.5, -0.5, 40, 20);
        FillPathBlended(*S.C, Area, Hatch, true);
        EXPECT_EQ(S.C->Pixels(Case.X, Case.Y), Case.Set ? clBlack : clWhite);
    }
    // A background colour fills between the lines; the hatch stays on the
    // surface's grid when the canvas origin moves.
    WhiteSurface S;
    S.C->SetViewportOrg(3, 0);
    TBlendBrush Hatch;
    Hatch.Hatched = true;
    Hatch.Hatch = bhVertical;
    Hatch.Color = clBlack;
    Hatch.BackColor = clRed;
    Hatch.BackAlpha = 255;
    TBlendPath Area;
    // The origin adds 3, so the area still begins at -0.5 on the surface. A hatch that moved along
    // would have its lines at columns 3 and 11 instead of 8.
    Area.AddRectangle(-3.5, -0.5, 40, 20);
    FillPathBlended(*S.C, Area, Hatch, false);
    // Pixels takes canvas coordinates, so the origin goes back to 0 before surface positions are
    // read.
    S.C->SetViewportOrg(0, 0);
    EXPECT_EQ(S.C->Pixels(8, 4), clBlack);
    EXPECT_EQ(S.C->Pixels(9, 4), clRed);
}

TEST(BlendShapes, ArcsRunClockwiseFromTheirStartAngle)
{
    // A quarter from 0 degrees (the right) to 90 (the bottom): only the
    // lower right quarter of the circle of radius 8 round (15, 10).
    WhiteSurface S;
    TBlendPath Arc;
    Arc.AddArc(7, 2, 16, 16, 0, 90);
    StrokePathBlended(*S.C, Arc, Pen(1), false);
    EXPECT_LT(S.Red(23, 11), 64);
    EXPECT_LT(S.Red(16, 18), 64);
    EXPECT_LT(S.Red(20, 16), 64);
    EXPECT_EQ(S.Red(15, 2), 255);
    EXPECT_EQ(S.Red(7, 10), 255);
    EXPECT_EQ(S.Red(21, 4), 255);
    // A negative sweep goes the other way: the upper right quarter.
    WhiteSurface T;
    TBlendPath Back;
    Back.AddArc(7, 2, 16, 16, 0, -90);
    StrokePathBlended(*T.C, Back, Pen(1), false);
    // (21, 4) is 6 right and 6 up from the centre, a distance of 8.49, just within the pen's outer
    // edge at 8.5.
    EXPECT_LT(T.Red(21, 4), 64);
    EXPECT_EQ(T.Red(21, 16), 255);
}

TEST(BlendShapes, JoinsShapeTheCornersOfWidePens)
{
    // An open right angle at (20, 5) with a pen 8 wide: the outer corner
    // (23, 2) is covered by a miter, cut by a bevel, rounded off by a round
    // join.
    const struct {
        TBlendJoin Join;
        bool Corner;
    } Cases[] = {{bjMiter, true}, {bjMiterClipped, true}, {bjBevel, false}, {bjRound, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(int(Case.Join));
        WhiteSurface S;
        TBlendPath Angle;
        Angle.AddLines({{5, 5}, {20, 5}, {20, 18}});
        TBlendPen P = Pen(8);
        P.Join = Case.Join;
        StrokePathBlended(*S.C, Angle, P, false);
        // (23, 2) lies 3 right and 3 up from the corner. The miter reaches 4 both ways and covers
        // it; the bevel stops where the two offsets add up to 4, and the round join at distance 4,
        // short of 4.24.
        EXPECT_EQ(S.Red(23, 2) == 0, Case.Corner);
        EXPECT_EQ(S.Red(20, 5), 0);
    }
}

TEST(BlendShapes, TranslucentPensAndClearAlphaDrawNothingTwice)
{
    WhiteSurface S;
    TBlendPen Half = Pen(5);
    Half.Alpha = 128;
    TBlendPath Angle;
    Angle.AddLines({{5, 10}, {20, 10}, {20, 2}});
    StrokePathBlended(*S.C, Angle, Half, false);
    // The corner pixel is blended once, not once per segment.
    EXPECT_NEAR(S.Red(20, 10), 127, 2);
    EXPECT_NEAR(S.Red(10, 10), 127, 2);
    Half.Alpha = 0;
    StrokePathBlended(*S.C, Line(0, 15, 39, 15), Half, false);
    EXPECT_EQ(S.Row(15, 0, 39), std::string(40, '.'));
}

}  // namespace
