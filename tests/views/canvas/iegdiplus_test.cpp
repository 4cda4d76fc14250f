/*
 * Draws shapes and text through TIECanvas on small in-memory bitmaps, then reads pixels back to
 * check where the ink landed and how strong it is. A Surface supplies a white sheet with a black
 * pen, and Make puts a TIECanvas on it in one of three ways: the plain canvas, the GDI+ layer with
 * smoothed edges, or that layer with smoothing off. Many tests repeat one drawing over several
 * ways, because the pixel results can differ. The usable flag and the load count are shared by the
 * whole process, so tests that switch the flag off do it through UsableFlag, which puts it back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/system/exceptions.h"
#include "views/canvas/iegdiplus.h"
#include "views/geometry/view_drawing.h"

namespace {

// The three ways a TIECanvas draws.
enum TWay { Plain, Smooth, SmoothAliased };
const char* Name(TWay W)
{
    return W == Plain ? "plain" : W == Smooth ? "antialiased" : "antialiasing layer, edges not smoothed";
}

// C comes from Bmp, so a Surface must outlive the TIECanvas built on it. The pen starts black and
// the brush white.
struct Surface {
    explicit Surface(int W = 32, int H = 32)
    {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(W, H);
        C = Bmp.Canvas();
        C->Brush()->SetColor(clWhite);
        C->FillRect(Rect(0, 0, W, H));
        C->Pen()->SetColor(clBlack);
    }
    TColor At(int X, int Y) { return C->Pixels(X, Y); }
    int Red(int X, int Y) { return GetRValue(At(X, Y)); }
    // Reads the red channel alone, so black counts as dark while clRed, with red at 255, does not.
    // Black blended half over white gives about 127 and is not dark either.
    bool Dark(int X, int Y) { return Red(X, Y) < 64; }
    bool White(int X, int Y) { return At(X, Y) == clWhite; }
    std::string Row(int Y, int From, int To)
    {
        // One character a pixel, both ends included: '#' for dark, '.' for pure white and '+' for
        // the rest, such as a smoothed edge or a red fill.
        std::string S;
        for (int X = From; X <= To; ++X)
            S += Dark(X, Y) ? '#' : White(X, Y) ? '.' : '+';
        return S;
    }
    // Bounds of the pixels that are no longer white, or false.
    bool Touched(int& L, int& T, int& R, int& B)
    {
        // Reversed extremes let the first touched pixel set all four bounds. If nothing was
        // touched they keep these values, so callers check the result before using them.
        L = T = INT_MAX;
        R = B = INT_MIN;
        for (int Y = 0; Y < Bmp.Height(); ++Y)
            for (int X = 0; X < Bmp.Width(); ++X)
                if (!White(X, Y)) {
                    L = std::min(L, X);
                    R = std::max(R, X);
                    T = std::min(T, Y);
                    B = std::max(B, Y);
                }
        return L != INT_MAX;
    }
    TBitmap Bmp;
    TCanvas* C = nullptr;
};

// Was is filled before the constructor's body changes the flag, so the destructor can put back the
// value found, even when a failed ASSERT leaves the test early.
struct UsableFlag {
    explicit UsableFlag(bool V) : Was(GdiPlusUsable()) { SetGdiPlusUsable(V); }
    ~UsableFlag() { SetGdiPlusUsable(Was); }
    bool Was;
};

// The first flag asks for the layer and the second for smoothed edges: Plain gives (false, false),
// Smooth (true, true) and SmoothAliased (true, false).
TIECanvas Make(Surface& S, TWay W)
{
    return TIECanvas(*S.C, W != Plain, W == Smooth);
}

TEST(IECanvas, RectanglesCoverTheSameTenPixelsOnEveryPath)
{
    // Rectangle (2, 2, 12, 12): outline on pixels 2 and 11, brush inside;
    // the antialiasing layer's 9 by 9 rectangle on pixel centres covers
    // the same pixels as the plain canvas.
    for (TWay W : {Plain, Smooth, SmoothAliased}) {
        SCOPED_TRACE(Name(W));
        Surface S;
        TIECanvas IE = Make(S, W);
        IE.Brush().SetColor(clRed);
        IE.Rectangle(12, 12, 2, 2);  // corners in any order
        EXPECT_EQ(S.At(7, 7), clRed);
        EXPECT_EQ(S.At(3, 3), clRed);
        EXPECT_EQ(S.At(10, 10), clRed);
        // Dark can tell outline from fill here because the red brush has a full red channel and
        // the black pen has none.
        EXPECT_TRUE(S.Dark(2, 7) && S.Dark(11, 7) && S.Dark(7, 2) && S.Dark(7, 11));
        EXPECT_TRUE(S.White(1, 7) && S.White(12, 7) && S.White(7, 1) && S.White(7, 12));
    }
}

TEST(IECanvas, FillRectReachesOnePixelLessOnTheAntialiasingLayer)
{
    const struct {
        TWay Way;
        const char* Row;
    } Cases[] = {
        {Plain, "..##########.."},          // pixels 2 to 11
        {SmoothAliased, "..#########..."},  // centres 2 to 10
        {Smooth, "..+########+.."},         // edges through the centres of 2 and 11
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Name(Case.Way));
        Surface S;
        TIECanvas IE = Make(S, Case.Way);
        IE.Brush().SetColor(clBlack);
        IE.FillRect(Rect(2, 2, 12, 12));
        // Columns 0 to 13 leave a margin of two pixels on either side of the box.
        EXPECT_EQ(S.Row(6, 0, 13), Case.Row);
        // Inverted corners: the layer orders them, the canvas fills nothing.
        IE.FillRect(Rect(12, 20, 2, 30));
        EXPECT_EQ(S.Dark(6, 25), Case.Way != Plain);
    }
}

TEST(IECanvas, TransparencyBlendsOnlyOnTheAntialiasingLayer)
{
    for (TWay W : {Plain, Smooth}) {
        SCOPED_TRACE(Name(W));
        Surface S;
        TIECanvas IE = Make(S, W);
        IE.Pen().SetTransparency(128);
        // With a clear brush the rectangle is outline alone, so (2, 10) shows the pen's blend with
        // white.
        IE.Brush().SetStyle(bsClear);
        IE.Rectangle(2, 2, 20, 20);
        // Set while the brush is still clear, the transparency has to survive the change to
        // bsSolid. The filled area starts at column 22, past the outline, so it blends with white.
        IE.Brush().SetTransparency(64);
        IE.Brush().SetStyle(bsSolid);
        IE.Brush().SetColor(clBlack);
        IE.FillRect(Rect(22, 2, 30, 20));
        if (W == Plain) {
            EXPECT_EQ(S.At(2, 10), clBlack);
            EXPECT_EQ(S.At(25, 10), clBlack);
        } else {
            // The value works as an opacity: black at 128 over white leaves 255 - 128 = 127, and
            // at 64 it leaves 255 - 64 = 191.
            EXPECT_NEAR(S.Red(2, 10), 127, 3);
            EXPECT_NEAR(S.Red(25, 10), 191, 3);
        }
    }
}

TEST(IECanvas, ClearPenStyleHidesLinesUntilItIsSolidAgain)
{
    Surface S;
    TIECanvas IE(*S.C, true, true);
    IE.Pen().SetStyle(psClear);
    IE.Line(2, 5, 20, 5);
    EXPECT_EQ(S.Row(5, 0, 25), std::string(26, '.'));
    // Set while the pen is hidden, the transparency must still hold once the style is solid: 255 -
    // 128 = 127.
    IE.Pen().SetTransparency(128);
    IE.Pen().SetStyle(psSolid);
    IE.Line(2, 5, 20, 5);
    EXPECT_NEAR(S.Red(10, 5), 127, 3);
    EXPECT_EQ(S.C->Pen()->Style(), psSolid);  // the canvas pen follows
}

TEST(IECanvas, DashesAreThoseOfEachPath)
{
    const struct {
        TWay Way;
        // Columns 0 to 31. The layer's pattern repeats every 4 pixels at pen width 1; the canvas's
        // repeats every 24, so its string shows one full period and the first 8 pixels of the
        // next.
        const char* Row;
    } Cases[] = {
        // In pen widths from the first pixel's centre: 3 on, 1 off.
        {SmoothAliased, "###.###.###.###.###.###.###.###."},
        // The canvas's one-pixel dashes: 18 on, 6 off.
        {Plain, "##################......########"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Name(Case.Way));
        Surface S(40, 10);
        TIECanvas IE = Make(S, Case.Way);
        IE.Pen().SetStyle(psDash);
        IE.MoveTo(0, 5);
        IE.LineTo(39, 5);
        const std::string Row = S.Row(5, 0, 31);
        // Column 0, where the line begins, is left out on both sides of the comparison, so either
        // result there passes.
        EXPECT_EQ(Row.substr(1), std::string(Case.Row).substr(1));
    }
}

TEST(IECanvas, HatchedBrushesDrawLinesEveryEightPixelsOverWhatIsThere)
{
    const struct {
        TBrushStyle Style;
        // Lines lie where X or Y is a multiple of 8. For bsFDiagonal it is X - Y, so (11, 3) gives
        // 8 and is set while (5, 3) gives 2 and is clear; for bsBDiagonal it is X + Y, so (5, 3)
        // gives 8 and (3, 3) gives 6.
        std::vector<std::pair<int, int>> Set, Clear;
    } Cases[] = {
        {bsCross, {{8, 3}, {3, 8}, {16, 16}}, {{3, 3}, {9, 9}}},
        {bsHorizontal, {{3, 8}, {20, 16}}, {{8, 3}, {3, 9}}},
        {bsVertical, {{8, 3}, {16, 20}}, {{3, 8}, {9, 3}}},
        {bsFDiagonal, {{11, 3}, {3, 3}}, {{5, 3}}},
        {bsBDiagonal, {{5, 3}, {13, 3}}, {{3, 3}}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Style);
        Surface S;
        // With smoothing off a pixel is either fully hatched or left alone, so exact colours can
        // be compared.
        TIECanvas IE(*S.C, true, false);
        IE.Brush().SetColor(clBlack);
        IE.Brush().SetStyle(Case.Style);
        IE.FillRect(Rect(0, 0, 32, 32));
        for (auto [X, Y] : Case.Set)
            EXPECT_EQ(S.At(X, Y), clBlack) << X << "," << Y;
        for (auto [X, Y] : Case.Clear)
            EXPECT_EQ(S.At(X, Y), clWhite) << X << "," << Y;
    }
}

TEST(IECanvas, WidePensWidenSmallEllipsesRoundTheirLeftAndTopEdges)
{
    // Pen 3 wide (e = 2) on the box (10, 10, 12, 12): drawn at (8, 8) with
    // a size of 3 by 3, so centred on 9.5 instead of 10.5.
    Surface S;
    TIECanvas IE(*S.C, true, true);
    IE.Brush().SetStyle(bsClear);
    IE.Pen().SetWidth(3);
    IE.Ellipse(10, 10, 12, 12);
    int L, T, R, B;
    ASSERT_TRUE(S.Touched(L, T, R, B));
    // L + R is twice the centre of the touched pixels, so 19 stands for 9.5, where 10.5 would give
    // 21. The sum stays the same if a smoothed edge spreads evenly to both sides.
    EXPECT_EQ(L + R, 19);
    EXPECT_EQ(T + B, 19);
    // A pen under a pixel wide on an empty box leaves nothing to draw.
    Surface E;
    TIECanvas Thin(*E.C, true, true);
    Thin.Pen().SetWidth(0.4f);
    Thin.Ellipse(5, 5, 5, 5);
    EXPECT_FALSE(E.Touched(L, T, R, B));
    // Pen width 1: the box as given, reaching the centres 2 to 21 and 2 to
    // 11; the plain path is the canvas's own ellipse.
    Surface P;
    TIECanvas IE1(*P.C, true, true);
    IE1.Brush().SetColor(clRed);
    IE1.Ellipse(2, 2, 22, 12);
    ASSERT_TRUE(P.Touched(L, T, R, B));
    EXPECT_EQ(L, 2);
    EXPECT_EQ(R, 21);
    EXPECT_EQ(T, 2);
    EXPECT_EQ(B, 11);
    EXPECT_EQ(P.At(12, 7), clRed);
    // Both sheets start alike, so a difference comes from the drawing. In Row the black outline
    // shows as '#', the red fill as '+' and the background as '.', so comparing the strings covers
    // shape and fill together.
    Surface Mine, Canvas;
    TIECanvas IE2(*Mine.C, false, true);
    IE2.Brush().SetColor(clRed);
    IE2.Ellipse(2, 2, 22, 12);
    Canvas.C->Brush()->SetColor(clRed);
    Canvas.C->Ellipse(2, 2, 22, 12);
    for (int Y = 0; Y < 14; ++Y)
        EXPECT_EQ(Mine.Row(Y, 0, 24), Canvas.Row(Y, 0, 24)) << Y;
}

TEST(IECanvas, RoundRectCornersAreHeldToTheRectangle)
{
    for (TWay W : {Plain, Smooth}) {
        SCOPED_TRACE(Name(W));
        Surface S;
        TIECanvas IE = Make(S, W);
        IE.Brush().SetColor(clRed);
        IE.RoundRect(2, 2, 22, 12, 100, 100);  // corners as large as the box: an ellipse
        int L, T, R, B;
        ASSERT_TRUE(S.Touched(L, T, R, B));
        EXPECT_GE(L, 2);
        EXPECT_LE(R, 22);
        EXPECT_GE(T, 2);
        EXPECT_LE(B, 12);
        // An ellipse leaves the corners of its box empty, where a plain rectangle would colour
        // both of these points.
        EXPECT_TRUE(S.White(3, 3));
        EXPECT_TRUE(S.White(21, 11));
        EXPECT_EQ(S.At(12, 7), clRed);
    }
    // Small corners leave the sides straight.
    Surface S;
    TIECanvas IE(*S.C, true, false);
    IE.RoundRect(2, 2, 22, 12, 4, 4);
    // Characters 6 to 17 are columns 6 to 17, clear of the curves at both ends.
    EXPECT_EQ(S.Row(2, 0, 23).substr(6, 12), std::string(12, '#'));
    EXPECT_TRUE(S.White(2, 2));
}

TEST(IECanvas, ArcsRunFromTheFirstRayToTheSecond)
{
    // From the ray to the right to the ray upwards: the upper right quarter.
    for (TWay W : {Plain, Smooth}) {
        SCOPED_TRACE(Name(W));
        Surface S;
        TIECanvas IE = Make(S, W);
        IE.Arc(0, 0, 21, 21, 30, 10, 10, -20);
        int L, T, R, B;
        ASSERT_TRUE(S.Touched(L, T, R, B));
        // The box is centred near (10, 10). Staying right of column 9 and above row 11 rules out
        // the other three quarters, which an arc run the opposite way would cover; R and T show
        // that the arc reaches both of its rays.
        EXPECT_GE(L, 9);
        EXPECT_LE(B, 11);
        EXPECT_GE(R, 19);
        EXPECT_LE(T, 1);
    }
}

TEST(IECanvas, WithTheFlagOffOrNoRequestTheCanvasDrawsPlainly)
{
    Surface S;
    {
        // The inner block puts the flag back before the canvases further down, which expect the
        // layer to be available.
        UsableFlag Off(false);
        TIECanvas IE(*S.C, true, true);
        EXPECT_FALSE(IE.UsesGdiPlus());
        EXPECT_EQ(IE.Pen().Smooth(), nullptr);
        IE.Pen().SetTransparency(10);  // the plain canvas has no transparency
        IE.Line(2, 4, 20, 4);
        // Nineteen characters are columns 2 to 20, so the line includes its end pixel, and full
        // darkness shows that the transparency of 10 had no effect.
        EXPECT_EQ(S.Row(4, 2, 20), std::string(19, '#'));
    }
    TIECanvas Asked(*S.C, false, true);
    EXPECT_FALSE(Asked.UsesGdiPlus());
    // The smoothing argument was true, but without the layer it does not count.
    EXPECT_FALSE(Asked.Smoothing());
    TIECanvas Smooth(*S.C, true, false);
    EXPECT_TRUE(Smooth.UsesGdiPlus());
    EXPECT_FALSE(Smooth.Smoothing());
    Smooth.SetSmoothingMode(iesmAntiAlias);
    EXPECT_TRUE(Smooth.Smoothing());
    // iesmInvalid leaves the mode as it was, so smoothing stays on.
    Smooth.SetSmoothingMode(iesmInvalid);
    EXPECT_TRUE(Smooth.Smoothing());
    Smooth.SetSmoothingMode(iesmHighSpeed);
    EXPECT_FALSE(Smooth.Smoothing());
}

// Only right-to-left reading on a right-to-left canvas moves the text, by
// its width + 1; the text is cut at the rectangle, which is not filled.
TEST(IECanvas, ClippedTextMovesRightOnlyWhenReadAndLaidOutRightToLeft)
{
    const std::string Text = "WW";
    struct Case {
        uint32_t Flags, Align;
        bool Moved;
    } const Cases[] = {
        {0, 0, false},
        {ETO_RTLREADING, 0, false},
        {0, TA_RTLREADING, false},
        {ETO_RTLREADING, TA_RTLREADING, true},
    };
    // -1 means not measured yet. The first case sets the baseline, so it has to be one that does
    // not move the text.
    int32_t PlainLeft = -1;
    for (const Case& K : Cases) {
        Surface S(96, 32);
        // A clear brush keeps a text background out of the picture, so L is the left edge of the
        // letters themselves.
        S.C->Brush()->SetStyle(bsClear);
        S.C->Font()->SetColor(clBlack);
        S.C->SetTextFlags(K.Flags);
        S.C->SetTextAlign(K.Align);
        TIECanvas IE(*S.C, false, false);
        const int32_t Width = IE.TextWidth(Text);
        IE.ClippedTextOut(Rect(0, 0, 96, 32), 4, 2, Text);
        int L, T, R, B;
        ASSERT_TRUE(S.Touched(L, T, R, B)) << K.Flags << " " << K.Align;
        if (PlainLeft < 0)
            PlainLeft = L;
        EXPECT_EQ(L, K.Moved ? PlainLeft + Width + 1 : PlainLeft) << K.Flags << " " << K.Align;
    }

    Surface S(96, 32);
    S.C->Brush()->SetStyle(bsSolid);
    S.C->Brush()->SetColor(clRed);
    TIECanvas IE(*S.C, false, false);
    // The rectangle ends before column 8, so 7 is the last column that may change.
    IE.ClippedTextOut(Rect(0, 0, 8, 32), 4, 2, Text);
    int L, T, R, B;
    ASSERT_TRUE(S.Touched(L, T, R, B));
    EXPECT_LE(R, 7);
    EXPECT_TRUE(S.White(0, 0));  // the rectangle keeps what was there
}

TEST(IECanvas, UsersAreCountedAndStartUpResetsTheUnit)
{
    // The count is process-wide, so the test compares with the value it found rather than with
    // zero.
    const int32_t Before = GdiPlusLoadCount();
    LoadGdiPlus();
    LoadGdiPlus();
    EXPECT_EQ(GdiPlusLoadCount(), Before + 2);
    UnloadGdiPlus();
    UnloadGdiPlus();
    EXPECT_EQ(GdiPlusLoadCount(), Before);
    // Switching the flag off first makes the check meaningful: it can be true below only because
    // InitGdiPlusCanvas set it.
    UsableFlag Off(false);
    InitGdiPlusCanvas();
    EXPECT_TRUE(GdiPlusUsable());
    EXPECT_EQ(GdiPlusLoadCount(), 0);
}

TEST(IECanvas, ACanvasWithoutSurfaceCannotDrawAntialiased)
{
    // A canvas that belongs to no bitmap gives the layer nothing to draw on, so the constructor
    // must throw; reaching FAIL means it did not.
    TCanvas Bare;
    try {
        TIECanvas IE(Bare, true, true);
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Cannot create TIECanvas. GdipCreateFromHDC failed.");
    }
    // The same bare canvas is accepted when the layer is not asked for.
    TIECanvas Plain(Bare, false, true);
    Plain.Rectangle(0, 0, 10, 10);  // nothing to draw on, nothing happens
}

TEST(IECanvas, FarCoordinatesNeverDrawOutsideTheClipOrHang)
{
    // Hi - Lo is 4294967295, too large for a 32-bit int, so a width computed in that type would
    // overflow. A dotted line of that length would also take billions of steps if walked from its
    // start; such a hang shows as a test that does not end.
    const int Lo = INT_MIN, Hi = INT_MAX;
    for (TWay W : {Plain, Smooth, SmoothAliased}) {
        SCOPED_TRACE(Name(W));
        Surface S(40, 40);
        S.C->IntersectClipRect(Rect(10, 10, 30, 30));
        TIECanvas IE = Make(S, W);
        IE.Brush().SetColor(clRed);
        for (TPenStyle Style : {psSolid, psDot}) {
            IE.Pen().SetStyle(Style);
            IE.Pen().SetWidth(Style == psSolid ? 3.0f : 1.0f);
            IE.Rectangle(Lo, Lo, Hi, Hi);
            IE.Ellipse(Lo, Lo, Hi, Hi);
            IE.Ellipse(Hi, Hi, Lo, Lo);
            IE.RoundRect(Lo, Lo, Hi, Hi, Hi, Hi);
            IE.FillRect(Rect(Lo, 20, Hi, Hi));
            IE.Line(Lo, Lo, Hi, Hi);
            IE.MoveTo(Lo, 15);
            IE.LineTo(Hi, 15);
            IE.Polygon({{Lo, Lo}, {Hi, 0}, {0, Hi}});
            IE.Polyline({{Lo, 25}, {Hi, 25}, {20, Lo}});
            IE.Arc(Lo, Lo, Hi, Hi, 0, 0, 20, 20);
            IE.Arc(Lo, 12, Hi, Hi, 0, 0, 0, 0);
        }
        // The clip is lifted before the pixels are read, so it cannot affect what Pixels returns
        // outside it.
        S.C->SelectClipRegion(nullptr);
        for (int Y = 0; Y < 40; ++Y)
            for (int X = 0; X < 40; ++X)
                if (X < 10 || X >= 30 || Y < 10 || Y >= 30) {
                    ASSERT_TRUE(S.White(X, Y)) << X << "," << Y;
                }
        // The line along row 15 crosses the clip.
        EXPECT_FALSE(S.White(20, 15));
    }
}

TEST(IECanvas, Frame3DInThePenWidthWithBothEndsOnTheLayer)
{
    const struct {
        TWay Way;
        const char* Top;     // row Y1 from X1 - 1 to X2 + 1
        const char* Bottom;  // row Y2
    } Cases[] = {
        // Lines between centres: a centre on a line's start is covered,
        // one on its end is not, so the bottom right corner stays clear.
        {SmoothAliased, ".rrrrrrb.", ".bbbbbb.."},
        {Plain, ".rrrrrr..", ".bbbbbbb."},  // the canvas leaves line ends out
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Name(Case.Way));
        Surface S(16, 16);
        TIECanvas IE = Make(S, Case.Way);
        // A different mode and style are set first, so the checks below prove that DrawFrame3D
        // itself changes them to pmCopy and psSolid and leaves them so.
        IE.Pen().SetMode(pmXor);
        IE.Pen().SetStyle(psDot);
        DrawFrame3D(IE, 3, 4, 9, 10, clRed, clBlue);
        EXPECT_EQ(IE.Pen().Mode(), pmCopy);
        EXPECT_EQ(IE.Pen().Style(), psSolid);
        // Columns 2 to 10 are X1 - 1 to X2 + 1. A blended colour becomes '?', which fails the
        // comparison.
        auto Row = [&](int Y) {
            std::string R;
            for (int X = 2; X <= 10; ++X)
                R += S.At(X, Y) == clRed ? 'r' : S.At(X, Y) == clBlue ? 'b' : S.White(X, Y) ? '.' : '?';
            return R;
        };
        EXPECT_EQ(Row(4), Case.Top);
        EXPECT_EQ(Row(10), Case.Bottom);
    }
    // The width is the pen's: three pixels round each edge.
    Surface S(16, 16);
    TIECanvas IE(*S.C, true, false);
    IE.Pen().SetWidth(3);
    DrawFrame3D(IE, 4, 4, 11, 11, clRed, clBlue);
    // A pen 3 wide centred on column 4 covers 3, 4 and 5, so 6 is the first column inside.
    EXPECT_EQ(S.At(3, 7), clRed);
    EXPECT_EQ(S.At(5, 7), clRed);
    EXPECT_TRUE(S.White(6, 7));
}

}  // namespace
