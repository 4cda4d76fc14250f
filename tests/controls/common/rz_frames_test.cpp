/*
 * Paints borders into small surfaces and reads single pixels back to check the colour, place and
 * width of what was drawn. Many tests describe a frame as a list of one-pixel rings, outermost
 * first: the length of the list is the expected width, and the rectangle returned by the painter
 * must be the outer one shrunk by that width. A new surface starts in kTestBackground, so a pixel
 * still in that colour counts as unpainted. System colours go through Rgb before they are
 * compared, because a pixel holds a plain colour value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/common/RzCommon.h"
#include "tests/controls/common/surface.h"

namespace {

// One ring's colours: left/top and right/bottom.
struct TRing {
    TColor UL, LR;
};

// Checks the middle pixel of each side of ring I (0 = outermost) of a
// Size x Size frame.
void ExpectRing(TSurface& S, int32_t Size, int32_t I, TRing Ring, const std::string& What)
{
    // The middle of a side stays clear of the corners, where two sides meet and either colour may
    // win.
    const int32_t Mid = Size / 2;
    EXPECT_EQ(S.At(I, Mid), Rgb(Ring.UL)) << What << " left, ring " << I;
    EXPECT_EQ(S.At(Mid, I), Rgb(Ring.UL)) << What << " top, ring " << I;
    // Right and bottom count inward from the last pixel: with Size 12, ring 1 is at 10.
    EXPECT_EQ(S.At(Size - 1 - I, Mid), Rgb(Ring.LR)) << What << " right, ring " << I;
    EXPECT_EQ(S.At(Mid, Size - 1 - I), Rgb(Ring.LR)) << What << " bottom, ring " << I;
}

// Reads the first pixel inside the frame on each side. For Size 12 and Width 2 these are at 2 from
// the left and top and at 9 on the right and bottom. With Width 0 they are the outermost pixels,
// which shows that fsNone draws nothing.
void ExpectUntouchedInside(TSurface& S, int32_t Size, int32_t Width, const std::string& What)
{
    const int32_t Mid = Size / 2;
    EXPECT_EQ(S.At(Width, Mid), kTestBackground) << What;
    EXPECT_EQ(S.At(Mid, Width), kTestBackground) << What;
    EXPECT_EQ(S.At(Size - 1 - Width, Mid), kTestBackground) << What;
    EXPECT_EQ(S.At(Mid, Size - 1 - Width), kTestBackground) << What;
}

// The style's value is the index into the table, so the names must keep the order of the
// enumeration. A style added to it needs a name here, or the lookup reads past the end.
const char* StyleName(TFrameStyleEx S)
{
    static const char* Names[] = {"fsNone",   "fsFlat",  "fsGroove", "fsBump",  "fsLowered",  "fsButtonDown",
                                  "fsRaised", "fsButtonUp", "fsStatus", "fsPopup", "fsFlatBold", "fsFlatRounded"};
    return Names[S];
}

}  // namespace

TEST(RzBorderPainting, EveryFrameStyleOnAllSides)
{
    struct Case {
        TFrameStyle Style;
        std::vector<TRing> Rings;  // outermost first
    } Cases[] = {
        {fsNone, {}},
        {fsFlat, {{cl3DDkShadow, cl3DDkShadow}}},
        {fsGroove, {{clBtnShadow, clBtnHighlight}, {clBtnHighlight, clBtnShadow}}},
        {fsBump, {{clBtnHighlight, clBtnShadow}, {clBtnShadow, clBtnHighlight}}},
        {fsLowered, {{clBtnShadow, clBtnHighlight}, {cl3DDkShadow, cl3DLight}}},
        {fsButtonDown, {{clBtnText, clBtnText}, {clBtnShadow, clBtnShadow}}},
        {fsRaised, {{cl3DLight, cl3DDkShadow}, {clBtnHighlight, clBtnShadow}}},
        {fsButtonUp, {{clBtnHighlight, cl3DDkShadow}, {cl3DLight, clBtnShadow}}},
        {fsStatus, {{clBtnShadow, clBtnHighlight}}},
        {fsPopup, {{clBtnHighlight, clBtnShadow}}},
        {fsFlatBold, {{clBtnShadow, clBtnShadow}, {clBtnShadow, clBtnShadow}}},
    };
    const int32_t Size = 12;
    for (const Case& C : Cases) {
        TSurface S(Size, Size);
        const TRect Inside = PaintFrameStyle(S.Canvas(), Rect(0, 0, Size, Size), C.Style);
        // The ring list doubles as the expected width: fsNone has no rings and must return the
        // whole rectangle, while fsGroove has two and must return (2, 2, 10, 10).
        const int32_t W = static_cast<int32_t>(C.Rings.size());
        EXPECT_EQ(Inside, Rect(W, W, Size - W, Size - W)) << StyleName(C.Style);
        for (int32_t I = 0; I < W; ++I)
            ExpectRing(S, Size, I, C.Rings[static_cast<size_t>(I)], StyleName(C.Style));
        ExpectUntouchedInside(S, Size, W, StyleName(C.Style));
    }
}

TEST(RzBorderPainting, EtchedCornersMeetCleanly)
{
    // Groove: the top-right and bottom-left corners take the light colour.
    TSurface S(10, 10);
    PaintFrameStyle(S.Canvas(), Rect(0, 0, 10, 10), fsGroove);
    // ExpectRing skips the corners, so they are read here. Pixel (9, 0) belongs to both the dark
    // top line and the light right line, and the light one must win.
    EXPECT_EQ(S.At(9, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(S.At(0, 9), Rgb(clBtnHighlight));
    EXPECT_EQ(S.At(0, 0), Rgb(clBtnShadow));
    // The second ring has the colours swapped, so its top-left corner is light and its
    // bottom-right corner, at (8, 8), is dark.
    EXPECT_EQ(S.At(1, 1), Rgb(clBtnHighlight));
    EXPECT_EQ(S.At(8, 8), Rgb(clBtnShadow));

    // Top only: the dark line runs to the right edge, the light line under it
    // starts at the left edge.
    TSurface T(10, 10);
    const TRect Inside = PaintFrameStyle(T.Canvas(), Rect(0, 0, 10, 10), fsGroove, TSides{sdTop});
    // Only the top edge moves, by the two lines of the groove.
    EXPECT_EQ(Inside, Rect(0, 2, 10, 10));
    // The same pixel is light in the full frame above; without a right side nothing covers the
    // dark line's end.
    EXPECT_EQ(T.At(9, 0), Rgb(clBtnShadow));
    EXPECT_EQ(T.At(0, 1), Rgb(clBtnHighlight));
    EXPECT_EQ(T.At(9, 1), Rgb(clBtnHighlight));
    EXPECT_EQ(T.At(0, 5), kTestBackground);
}

TEST(RzBorderPainting, SideSetsPaintAndShrinkOnlyTheirSides)
{
    const int32_t Size = 8;
    // Runs through all 16 combinations of the four sides, from none to all.
    for (uint64_t Mask = 0; Mask < 16; ++Mask) {
        const TSides Sides = TSides::FromMask(Mask);
        TSurface S(Size, Size);
        const TRect Inside = PaintFrameStyle(S.Canvas(), Rect(0, 0, Size, Size), fsFlat, Sides);
        const std::string What = "sides mask " + std::to_string(Mask);
        // Each side in the set moves its own edge by one pixel and no other: left and top together
        // give (1, 1, 8, 8).
        EXPECT_EQ(Inside, Rect(Sides.Contains(sdLeft) ? 1 : 0, Sides.Contains(sdTop) ? 1 : 0,
                               Size - (Sides.Contains(sdRight) ? 1 : 0), Size - (Sides.Contains(sdBottom) ? 1 : 0)))
            << What;
        const TColor Line = Rgb(cl3DDkShadow);
        // Comparing two truth values catches both a missing line and an unwanted one. Row and
        // column 4 lie away from the corners, so a neighbouring side cannot colour these pixels.
        EXPECT_EQ(S.At(0, 4) == Line, Sides.Contains(sdLeft)) << What;
        EXPECT_EQ(S.At(4, 0) == Line, Sides.Contains(sdTop)) << What;
        EXPECT_EQ(S.At(Size - 1, 4) == Line, Sides.Contains(sdRight)) << What;
        EXPECT_EQ(S.At(4, Size - 1) == Line, Sides.Contains(sdBottom)) << What;
        EXPECT_EQ(S.At(4, 4), kTestBackground) << What;
    }
}

TEST(RzBorderPainting, SidesWithoutColourStillShrink)
{
    TSurface S(8, 8);
    // clNone stands for the left and top colour, clRed for the right and bottom one. No line is
    // drawn for clNone, yet its sides still take up their pixel.
    const TRect Inside = PaintSides(S.Canvas(), Rect(0, 0, 8, 8), clNone, clRed);
    EXPECT_EQ(Inside, Rect(1, 1, 7, 7));
    EXPECT_EQ(S.At(0, 4), kTestBackground);
    EXPECT_EQ(S.At(4, 0), kTestBackground);
    EXPECT_EQ(S.At(7, 4), clRed);
    EXPECT_EQ(S.At(4, 7), clRed);
    // Lines leave out their end point: the right line stops above row 8.
    EXPECT_EQ(S.At(7, 7), clRed);
}

TEST(RzBorderPainting, TintedStylesUseShadesOfTheFace)
{
    const TColor F = RGB(40, 120, 200);
    // The expected shades come from the shading functions themselves, so this test checks which
    // shade goes on which ring and side, not how a shade is computed.
    const TColor Dark50 = ShadeDarker(F, 50), Dark100 = ShadeDarker(F, 100);
    const TColor Light50 = ShadeLighter(F, 50), Light100 = ShadeLighter(F, 100);
    struct Case {
        TFrameStyle Style;
        std::vector<TRing> Rings;
    } Cases[] = {
        {fsFlat, {{Dark50, Dark50}}},
        {fsLowered, {{Dark50, Light100}, {Dark100, Light50}}},
        {fsRaised, {{Light50, Dark100}, {Light100, Dark50}}},
        {fsButtonDown, {{Dark100, Dark100}, {Dark50, Dark50}}},
        {fsButtonUp, {{Light100, Dark100}, {ShadeLighter(F, 40), Dark50}}},
        {fsStatus, {{Dark50, Light100}}},
        {fsPopup, {{Light100, Dark50}}},
        {fsFlatBold, {{Dark50, Dark50}, {Dark50, Dark50}}},
        {fsGroove, {{Dark50, Light100}, {Light100, Dark50}}},
        {fsBump, {{Light100, Dark50}, {Dark50, Light100}}},
    };
    const int32_t Size = 12;
    for (const Case& C : Cases) {
        TSurface S(Size, Size);
        const TRect Inside = PaintTintedFrameStyle(S.Canvas(), Rect(0, 0, Size, Size), F, C.Style);
        // As with the plain styles, the number of rings gives the width by which the rectangle
        // must shrink.
        const int32_t W = static_cast<int32_t>(C.Rings.size());
        EXPECT_EQ(Inside, Rect(W, W, Size - W, Size - W)) << StyleName(C.Style);
        for (int32_t I = 0; I < W; ++I)
            ExpectRing(S, Size, I, C.Rings[static_cast<size_t>(I)], StyleName(C.Style));
    }
}

TEST(RzBorderPainting, RoundedFlatSidesCutTheCorners)
{
    TSurface S(10, 10);
    const TRect Inside = PaintRoundedFlatSides(S.Canvas(), Rect(0, 0, 10, 10), clRed);
    // Two pixels go on each side although the straight line is one pixel wide: the line lies in
    // the outer ring and the corner pixels, such as (1, 1), in the second.
    EXPECT_EQ(Inside, Rect(2, 2, 8, 8));
    // At the top left, (0, 0), (0, 1) and (1, 0) stay blank. The line resumes at (0, 2) and (2,
    // 0), and (1, 1) joins the two ends diagonally.
    for (TPoint Corner : {TPoint{0, 0}, TPoint{9, 0}, TPoint{0, 9}, TPoint{9, 9}, TPoint{0, 1}, TPoint{1, 0}})
        EXPECT_EQ(S.At(Corner.X, Corner.Y), kTestBackground) << Corner.X << "," << Corner.Y;
    for (TPoint Lit : {TPoint{1, 1}, TPoint{8, 1}, TPoint{8, 8}, TPoint{1, 8}, TPoint{0, 2}, TPoint{2, 0},
                       TPoint{9, 7}, TPoint{7, 9}})
        EXPECT_EQ(S.At(Lit.X, Lit.Y), clRed) << Lit.X << "," << Lit.Y;
    // The right line ends at row 7, which mirrors the start at row 2: 9 - 2 = 7.
    EXPECT_EQ(S.At(9, 8), kTestBackground);

    // Left and right only: full-height sides, no corner pixels.
    TSurface T(10, 10);
    EXPECT_EQ(PaintRoundedFlatSides(T.Canvas(), Rect(0, 0, 10, 10), clRed, TSides{sdLeft, sdRight}),
              Rect(2, 0, 8, 10));
    // With no top side to turn into, the left line is not cut, and (1, 1) below stays blank.
    EXPECT_EQ(T.At(0, 0), clRed);
    EXPECT_EQ(T.At(1, 1), kTestBackground);
}

TEST(RzBorderPainting, BoxLinesAndDottedFocus)
{
    TSurface S(8, 8);
    EXPECT_EQ(PaintBoxLines(S.Canvas(), Rect(0, 0, 8, 8), clBlue), Rect(1, 1, 7, 7));
    EXPECT_EQ(S.At(0, 0), clBlue);
    EXPECT_EQ(S.At(7, 7), clBlue);

    TSurface F(8, 8);
    // The dots alternate, but the sides differ in where they start. On the left and top the pixels
    // tested are black where x + y is odd, such as (0, 1); on the right and bottom where it is
    // even, such as (7, 3), while (2, 7) stays blank.
    EXPECT_EQ(PaintDottedFocus(F.Canvas(), Rect(0, 0, 8, 8)), Rect(1, 1, 7, 7));
    EXPECT_EQ(F.At(0, 0), kTestBackground);
    EXPECT_EQ(F.At(0, 1), clBlack);
    EXPECT_EQ(F.At(0, 2), kTestBackground);
    EXPECT_EQ(F.At(1, 0), clBlack);
    EXPECT_EQ(F.At(7, 3), clBlack);
    EXPECT_EQ(F.At(3, 7), clBlack);
    EXPECT_EQ(F.At(2, 7), kTestBackground);
}

TEST(RzBorderPainting, BorderPairOuterBandInner)
{
    // The colour expected for flat lines. It is built from the same clBtnShadow and 30 that are
    // handed to the painter below.
    const TColor K = ShadeColor(clBtnShadow, 30);
    struct Case {
        const char* Name;
        TFrameStyleEx Outer, Inner;
        // BorderWidth is the number of band rings between the two frames. BevelWidth repeats the
        // single ring of a popup or status frame: 3 gives three equal rings.
        int32_t BorderWidth, BevelWidth;
        std::vector<TRing> Rings;
    } Cases[] = {
        {"popup bevel 3", fsPopup, fsNone, 0, 3,
         {{clWhite, clBlack}, {clWhite, clBlack}, {clWhite, clBlack}}},
        {"status bevel 2", fsStatus, fsNone, 0, 2, {{clBlack, clWhite}, {clBlack, clWhite}}},
        {"flat, band, flat bold", fsFlat, fsFlatBold, 2, 1, {{K, K}, {clYellow, clYellow}, {clYellow, clYellow}, {K, K}, {K, K}}},
        {"lowered around raised", fsLowered, fsRaised, 0, 1,
         {{clBtnShadow, clBtnHighlight}, {cl3DDkShadow, cl3DLight}, {cl3DLight, cl3DDkShadow},
          {clBtnHighlight, clBtnShadow}}},
    };
    const int32_t Size = 20;
    for (const Case& C : Cases) {
        TSurface S(Size, Size);
        // The colours are told apart on purpose: clYellow is the band, clWhite and clBlack the
        // light and dark bevel sides, clAqua the face and clGreen the parent. A mix-up of two
        // arguments would show in the pixels.
        const TRect Inside = PaintBorderPair(S.Canvas(), Rect(0, 0, Size, Size), C.Outer, C.Inner, C.BorderWidth,
                                             sdAllSides, C.BevelWidth, clYellow, clWhite, clBlack, clBtnShadow, 30,
                                             clAqua, clGreen, false, false);
        // The width is the sum of outer frame, band and inner frame. Flat, a band of 2 and flat
        // bold make 1 + 2 + 2 = 5, so the inside is (5, 5, 15, 15).
        const int32_t W = static_cast<int32_t>(C.Rings.size());
        EXPECT_EQ(Inside, Rect(W, W, Size - W, Size - W)) << C.Name;
        for (int32_t I = 0; I < W; ++I)
            ExpectRing(S, Size, I, C.Rings[static_cast<size_t>(I)], C.Name);
        ExpectUntouchedInside(S, Size, W, C.Name);
    }
}

TEST(RzBorderPainting, BorderPairRoundedOuterShowsParentInCorners)
{
    const TColor K = ShadeColor(clBtnShadow, 30);
    TSurface S(12, 12);
    const TRect Inside = PaintBorderPair(S.Canvas(), Rect(0, 0, 12, 12), fsFlatRounded, fsNone, 0, sdAllSides, 1,
                                         clYellow, clWhite, clBlack, clBtnShadow, 30, clAqua, clGreen, false, false);
    // A rounded frame takes two pixels a side, even with no band and no inner frame.
    EXPECT_EQ(Inside, Rect(2, 2, 10, 10));
    EXPECT_EQ(S.At(0, 0), clGreen);   // parent's colour in the cut corner
    EXPECT_EQ(S.At(0, 5), Rgb(K));    // flat line
    EXPECT_EQ(S.At(1, 1), Rgb(K));    // corner pixel
    EXPECT_EQ(S.At(1, 5), clAqua);    // ring of the face colour (no band, no inner frame)
    EXPECT_EQ(S.At(5, 5), kTestBackground);

    // With a band the second ring takes the border colour.
    TSurface B(12, 12);
    PaintBorderPair(B.Canvas(), Rect(0, 0, 12, 12), fsFlatRounded, fsNone, 1, sdAllSides, 1, clYellow, clWhite,
                    clBlack, clBtnShadow, 30, clAqua, clGreen, false, false);
    // The only argument that differs from the first call is the border width, 1 instead of 0; this
    // pixel was aqua there.
    EXPECT_EQ(B.At(1, 5), clYellow);
    EXPECT_EQ(B.At(2, 5), clYellow);  // the band itself
}

TEST(RzBorderPainting, BorderPairRoundedFramesInsideAndSeeThrough)
{
    // Pixels at the cut corner, the flat line, the ring inside it and the
    // middle of a 12 x 12 pair, for rounded frames with and without a face.
    const TColor K = ShadeColor(clBtnShadow, 30);
    struct Case {
        const char* Name;
        TFrameStyleEx Outer, Inner;
        int32_t BorderWidth;
        bool Transparent;
        // Corner is expected at (0, 0) and SecondRing at (1, 5), one pixel inside the flat line.
        TColor Corner, Line, SecondRing;
    } Cases[] = {
        // Inner rounded frame on a face: a ring of the border colour under
        // the flat line, then a ring of the face colour.
        {"inner rounded", fsNone, fsFlatRounded, 0, false, clYellow, K, clAqua},
        // See-through: the border colour only under the line, nothing inside.
        {"inner rounded, see-through", fsNone, fsFlatRounded, 0, true, clYellow, K, kTestBackground},
        // See-through outer frame with a band: the band's colour one pixel
        // in, the corners left to what lies behind.
        {"outer rounded, see-through, band", fsFlatRounded, fsNone, 1, true, kTestBackground, K, clYellow},
        {"outer rounded, see-through", fsFlatRounded, fsNone, 0, true, kTestBackground, K, kTestBackground},
    };
    for (const Case& C : Cases) {
        TSurface S(12, 12);
        const TRect Inside = PaintBorderPair(S.Canvas(), Rect(0, 0, 12, 12), C.Outer, C.Inner, C.BorderWidth,
                                             sdAllSides, 1, clYellow, clWhite, clBlack, clBtnShadow, 30, clAqua,
                                             clGreen, C.Transparent, false);
        // Two pixels for the rounded frame, whether it is the outer or the inner one, plus the
        // band: 2 + 1 = 3 gives (3, 3, 9, 9).
        const int32_t W = 2 + C.BorderWidth;
        EXPECT_EQ(Inside, Rect(W, W, 12 - W, 12 - W)) << C.Name;
        EXPECT_EQ(S.At(0, 0), Rgb(C.Corner)) << C.Name;
        EXPECT_EQ(S.At(0, 5), Rgb(K)) << C.Name;
        EXPECT_EQ(S.At(11, 5), Rgb(K)) << C.Name;
        EXPECT_EQ(S.At(1, 1), Rgb(K)) << C.Name << " corner pixel";
        EXPECT_EQ(S.At(1, 5), Rgb(C.SecondRing)) << C.Name;
        // The middle stays untouched in the opaque case too, since the pair paints rings and does
        // not fill the face.
        EXPECT_EQ(S.At(6, 6), kTestBackground) << C.Name;
    }
}

TEST(RzBorderPainting, BorderPairPaintsOnlyItsSides)
{
    // Popup bevel, band and flat-bold inner frame on the top and bottom only.
    const TColor K = ShadeColor(clBtnShadow, 30);
    TSurface S(16, 16);
    const TRect Inside = PaintBorderPair(S.Canvas(), Rect(0, 0, 16, 16), fsPopup, fsFlatBold, 1,
                                         TSides{sdTop, sdBottom}, 2, clYellow, clWhite, clBlack, clBtnShadow, 30,
                                         clAqua, clGreen, false, false);
    // Top and bottom each take 2 bevel lines, 1 band line and 2 lines of the inner frame, 5 in
    // all, so 16 - 5 = 11 is the new bottom. Left and right keep the full width.
    EXPECT_EQ(Inside, Rect(0, 5, 16, 11));
    // Both lists run from the outer edge inward. The sixth entry lies just past the border and
    // must still be background.
    const TColor Top[] = {clWhite, clWhite, clYellow, Rgb(K), Rgb(K), kTestBackground};
    const TColor Bottom[] = {clBlack, clBlack, clYellow, Rgb(K), Rgb(K), kTestBackground};
    for (int32_t I = 0; I < 6; ++I) {
        EXPECT_EQ(S.At(8, I), Top[I]) << "top ring " << I;
        // Counts up from the last row, so I = 0 reads row 15 and I = 5 reads row 10.
        EXPECT_EQ(S.At(8, 15 - I), Bottom[I]) << "bottom ring " << I;
    }
    EXPECT_EQ(S.At(0, 8), kTestBackground);
    EXPECT_EQ(S.At(15, 8), kTestBackground);
}

TEST(RzBorderPainting, BorderPairInnerFlatWithCutCorners)
{
    TSurface S(10, 10);
    // The last argument asks for cut corners. With a shade of 0 the flat line keeps the given
    // colour, clRed.
    const TRect Inside = PaintBorderPair(S.Canvas(), Rect(0, 0, 10, 10), fsNone, fsFlat, 0, TSides{sdLeft}, 1,
                                         clYellow, clWhite, clBlack, clRed, 0, clAqua, clGreen, false, true);
    // Cut corners ignore the side set and shrink on all four sides.
    EXPECT_EQ(Inside, Rect(1, 1, 9, 9));
    // Only the corner pixel itself is left out; the line starts right beside it at (0, 1).
    EXPECT_EQ(S.At(0, 0), kTestBackground);
    EXPECT_EQ(S.At(9, 9), kTestBackground);
    EXPECT_EQ(S.At(0, 1), clRed);
    // Right and bottom are drawn although only sdLeft was passed.
    EXPECT_EQ(S.At(9, 5), clRed);
    EXPECT_EQ(S.At(5, 9), clRed);
}

TEST(RzBorderPainting, EditControlFrame)
{
    // A window-coloured edit gets the plain style; another colour is tinted.
    TSurface S(12, 12);
    PaintControlFrame(S.Canvas(), 12, 12, fsLowered, clWindow, clRed, sdAllSides, false);
    // The outer ring is the plain system colour, not clRed: fsLowered does not use the frame
    // colour here.
    EXPECT_EQ(S.At(0, 5), Rgb(clBtnShadow));
    EXPECT_EQ(S.At(1, 5), Rgb(cl3DDkShadow));

    const TColor F = RGB(40, 120, 200);
    TSurface T(12, 12);
    PaintControlFrame(T.Canvas(), 12, 12, fsLowered, F, clRed, sdAllSides, false);
    // Same style and size as above. Only the face colour differs, and the outer ring becomes a
    // shade of it.
    EXPECT_EQ(T.At(0, 5), ShadeDarker(F, 50));

    // Flat: one ring of the frame colour on its sides; the cleared rings of
    // the face colour stay on the others.
    TSurface U(12, 12);
    PaintControlFrame(U.Canvas(), 12, 12, fsFlat, F, clRed, TSides{sdBottom}, false);
    // Only the bottom was asked for, so it alone is red. The left side shows the face colour in
    // both cleared rings, x = 0 and x = 1, and the middle is left as it was.
    EXPECT_EQ(U.At(5, 11), clRed);
    EXPECT_EQ(U.At(0, 5), F);
    EXPECT_EQ(U.At(1, 5), F);
    EXPECT_EQ(U.At(5, 5), kTestBackground);

    TSurface K(12, 12);
    PaintControlFrame(K.Canvas(), 12, 12, fsFlatBold, F, clRed, sdAllSides, true);
    // fsFlatBold is two pixels wide, so the frame colour reaches x = 1 and stops before x = 2.
    EXPECT_EQ(K.At(1, 5), clRed);
    EXPECT_EQ(K.At(2, 5), kTestBackground);
}

TEST(RzBorderPainting, GradientRingLeavesTheInsideAlone)
{
    TSurface S(20, 12);
    PaintGradientRing(S.Canvas(), Rect(0, 0, 20, 12), gdVerticalEnd, clBlack, clWhite);
    EXPECT_EQ(S.At(0, 6), clBlack);
    // The colour climbs by about 255 / 20 = 13 a column, so one column in it is still nearly
    // black.
    EXPECT_LT(GetRValue(S.At(1, 6)), 20);
    EXPECT_EQ(S.At(2, 6), kTestBackground);
    // The gradient runs from left to right, so the top and bottom parts of the ring match in any
    // one column.
    EXPECT_EQ(S.At(10, 1), S.At(10, 10));
    EXPECT_EQ(S.At(10, 2), kTestBackground);
    // The last pixel inside the two-pixel ring: 20 - 2 - 1 = 17 across and 12 - 2 - 1 = 9 down.
    EXPECT_EQ(S.At(17, 9), kTestBackground);
    EXPECT_GT(GetRValue(S.At(19, 6)), 200);
    // The clipping is gone afterwards.
    S.Canvas().Brush()->SetColor(clRed);
    // This pixel lies inside the ring, where a clip region left over from the gradient would block
    // the fill.
    S.Canvas().FillRect(Rect(5, 5, 6, 6));
    EXPECT_EQ(S.At(5, 5), clRed);
}
