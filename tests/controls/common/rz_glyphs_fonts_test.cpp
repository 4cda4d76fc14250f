#include <gtest/gtest.h>

#include <vector>

#include "controls/common/RzCommon.h"
#include "tests/controls/common/surface.h"

namespace {

// The bounding box of the pixels in Color.
TRect InkBox(TSurface& S, int32_t W, int32_t H, TColor Color)
{
    TRect Box{W, H, -1, -1};
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (S.At(x, y) == Color) {
                Box.Left = std::min(Box.Left, x);
                Box.Top = std::min(Box.Top, y);
                Box.Right = std::max(Box.Right, x + 1);
                Box.Bottom = std::max(Box.Bottom, y + 1);
            }
    return Box;
}

}  // namespace

TEST(RzGlyphs, ArrowsPointTheirWay)
{
    // Classic triangles in a 21 x 21 box: centre (10, 10) shifted by direction.
    struct Case {
        int32_t Direction;
        TRect Box;  // ink bounding box, right/bottom exclusive
    } Cases[] = {
        {0, Rect(6, 7, 14, 12)},   // up: apex (10, 7), base row 12 left out
        {1, Rect(9, 9, 14, 13)},   // down
        {2, Rect(8, 6, 12, 14)},   // left
        {3, Rect(8, 6, 12, 14)},   // right
    };
    for (const Case& C : Cases) {
        TSurface S(21, 21, clWhite);
        PaintArrowGlyph(S.Canvas(), Rect(0, 0, 21, 21), 0, C.Direction, false, true);
        const TRect Ink = InkBox(S, 21, 21, clBlack);
        EXPECT_FALSE(IsRectEmpty(Ink)) << C.Direction;
        // The glyph lies in the triangle's bounds.
        EXPECT_GE(Ink.Left, C.Box.Left - 1) << C.Direction;
        EXPECT_LE(Ink.Right, C.Box.Right + 1) << C.Direction;
        EXPECT_GE(Ink.Top, C.Box.Top - 1) << C.Direction;
        EXPECT_LE(Ink.Bottom, C.Box.Bottom + 1) << C.Direction;
    }
    // Up: wider at the bottom than at the top.
    TSurface Up(21, 21, clWhite);
    PaintArrowGlyph(Up.Canvas(), Rect(0, 0, 21, 21), 0, 0, false, true);
    EXPECT_EQ(Up.At(10, 8), clBlack);
    EXPECT_EQ(Up.At(7, 8), clWhite);
    EXPECT_EQ(Up.At(7, 11), clBlack);
}

TEST(RzGlyphs, DisabledDownAndBrush)
{
    TSurface S(21, 21, clWhite);
    S.Canvas().Brush()->SetColor(clLime);
    PaintDropDownGlyph(S.Canvas(), Rect(0, 0, 21, 21), 0, false, false);
    EXPECT_GT(InkBox(S, 21, 21, Rgb(clBtnShadow)).Right, 0);
    EXPECT_EQ(S.Canvas().Brush()->Color(), clLime);  // brush colour restored
    EXPECT_EQ(S.Canvas().Pen()->Style(), psSolid);

    // Down moves the drop-down glyph one pixel right and down, even disabled.
    TSurface Up(21, 21, clWhite), Down(21, 21, clWhite);
    PaintDropDownGlyph(Up.Canvas(), Rect(0, 0, 21, 21), 0, false, false);
    PaintDropDownGlyph(Down.Canvas(), Rect(0, 0, 21, 21), 0, true, false);
    TRect A = InkBox(Up, 21, 21, Rgb(clBtnShadow)), B = InkBox(Down, 21, 21, Rgb(clBtnShadow));
    OffsetRect(A, 1, 1);
    EXPECT_EQ(A, B);

    // An arrow moves only when it is enabled.
    TSurface ArrowUp(21, 21, clWhite), ArrowDown(21, 21, clWhite);
    PaintArrowGlyph(ArrowUp.Canvas(), Rect(0, 0, 21, 21), 1, 3, false, false);
    PaintArrowGlyph(ArrowDown.Canvas(), Rect(0, 0, 21, 21), 1, 3, true, false);
    EXPECT_EQ(InkBox(ArrowUp, 21, 21, Rgb(clBtnShadow)), InkBox(ArrowDown, 21, 21, Rgb(clBtnShadow)));
}

TEST(RzFonts, MeasuresAndTurnedCopies)
{
    TFont Font;
    Font.SetName("Liberation Sans");
    Font.SetSize(10);
    Font.SetStyle(TFontStyles{fsBold, fsUnderline});
    EXPECT_TRUE(FontIsTrueType(Font));

    TCanvas Measure;
    Measure.Font()->Assign(Font);
    EXPECT_EQ(FontLineHeight(Font), Measure.TextMetrics().tmHeight + 2);
    const int32_t Average = FontAverageCharWidth(Font);
    EXPECT_GT(Average, 3);
    EXPECT_LT(Average, 12);
    EXPECT_NEAR(Average * 52, Measure.TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), 26);

    auto Turned = CreateAngledFont(Font, 90);
    EXPECT_EQ(Turned->Orientation(), 900);
    EXPECT_EQ(Turned->Height(), Font.Height());
    EXPECT_EQ(Turned->Name(), "Liberation Sans");
    EXPECT_EQ(Turned->Style(), Font.Style());
    EXPECT_EQ(Font.Orientation(), 0);
}
