// Drawing of vector objects: what is drawn, directly or composited, what
// is left alone, and the arithmetic behind arrow heads, curves, rulers and
// angles.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "vect_draw_support.h"
#include "views/vector/ievect_draw_parts.h"

using namespace vect_draw_test;

namespace {

// Checks drawing at two levels. The VectDraw tests put objects into an off-screen view, burn them
// with RenderObjectsTo into a bitmap of their own and read back pixels, ink totals or the set of
// grey levels. The draw events, where a test sets them, record which objects were announced and in
// what mode. The VectDrawParts tests need neither view nor bitmap: they call the geometry
// functions directly with numbers that can be worked out by hand.
constexpr int32_t W = 80, H = 60;

// The caller owns the bitmap and lends its raw pointer to RenderObjectsTo, so it has to outlive
// that call.
std::unique_ptr<TIEBitmap> WhitePicture(int32_t Width = W, int32_t Height = H)
{
    auto P = std::make_unique<TIEBitmap>(Width, Height, ie24RGB);
    P->Fill(double(clWhite));
    return P;
}

bool SameRGB(TRGB A, TRGB B)
{
    return A.r == B.r && A.g == B.g && A.b == B.b;
}

TVectObject TextObj(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const std::u32string& Text)
{
    TVectObject O = MakeObj(vokText, X1, Y1, X2, Y2);
    O.Text = Text;
    LOGFONTA F;
    F.lfHeight = -16;
    std::snprintf(F.lfFaceName, sizeof F.lfFaceName, "Arial");
    O.Font = F;
    // With the pen cleared no frame is drawn round the text, so the ink found in the picture comes
    // from the letters.
    O.PenStyle = psClear;
    return O;
}

}  // namespace

TEST(VectDraw, InvisibleObjectsAreNotDrawnAndHandledOnesOnlyAnnounced)
{
    auto View = OffscreenVect(W, H, W, H);
    TVectObject Box = MakeObj(vokBox, 10, 10, 50, 40);
    Box.BrushStyle = bsSolid;
    Box.BrushColor = clBlack;
    TVectObject Hidden = Box;
    // Masking out one bit leaves the other default styles as they were, so this box differs from
    // the shown one in visibility alone.
    Hidden.Style = ievsDefault & ~ievsVisible;
    const int32_t HiddenHandle = View->AddObjectFrom(Hidden);
    const int32_t Shown = View->AddObjectFrom(Box);
    std::vector<int32_t> Before, After;
    View->OnBeforeDrawObject = [&](TObject*, int32_t hobj, TBitmap*, const TRect&, bool, bool& Handled) {
        Before.push_back(hobj);
        Handled = true;  // the handler draws it instead (here: nothing)
    };
    View->OnAfterDrawObject = [&](TObject*, int32_t hobj, TBitmap*, const TRect&, bool, bool&) {
        After.push_back(hobj);
    };
    auto Picture = WhitePicture();
    View->RenderObjectsTo(Picture.get(), true, hobjAll);
    // Two boxes were added, but each list holds one handle: the hidden box raises neither event,
    // while the handled one still raises the event after drawing.
    EXPECT_EQ(Before, std::vector<int32_t>{Shown});
    EXPECT_EQ(After, std::vector<int32_t>{Shown});
    EXPECT_EQ(InkOf(*Picture).Total(), 0) << "neither the hidden nor the handled box is drawn";
    (void)HiddenHandle;
}

TEST(VectDraw, HighlighterAndsItsColourIntoThePicture)
{
    auto View = OffscreenVect(W, H, W, H);
    TVectObject Box = MakeObj(vokBox, 10, 10, 69, 49, 4);
    Box.Highlight = 1;
    Box.BrushStyle = bsSolid;
    Box.BrushColor = clYellow;
    View->AddObjectFrom(Box);
    auto Picture = WhitePicture();
    // Black from column 40 rightwards puts both backgrounds under the box, which spans columns 10
    // to 69. Yellow ANDed with white gives yellow, and with black gives black.
    Picture->FillRect(40, 0, W - 1, H - 1, double(clBlack));
    for (bool Antialias : {true, false}) {
        SCOPED_TRACE(Antialias);
        TIEBitmap Copy;
        // Both passes start from the unmarked picture. ANDing the same colour twice changes
        // nothing, so on a shared picture the second pass would succeed even if it drew nothing.
        Copy.Assign(Picture.get());
        View->RenderObjectsTo(&Copy, Antialias, hobjAll);
        // TRGB lists blue first, so {0, 255, 255} is yellow.
        EXPECT_TRUE(SameRGB(Copy.GetPixelAsRGB(20, 20), TRGB{0, 255, 255})) << "white takes the brush colour";
        EXPECT_TRUE(SameRGB(Copy.GetPixelAsRGB(60, 30), TRGB{0, 0, 0})) << "black stays black";
        EXPECT_TRUE(SameRGB(Copy.GetPixelAsRGB(5, 5), TRGB{255, 255, 255})) << "outside the box nothing changes";
        EXPECT_TRUE(SameRGB(Copy.GetPixelAsRGB(10, 10), TRGB{0, 255, 255})) << "the pen is forced to one pixel";
    }
    // The object was made with a pen of 4, so the stored record has changed too, not just what was
    // drawn.
    EXPECT_EQ(View->GetObjRecord(0)->PenWidth, 1);
}

TEST(VectDraw, TranslucentTextsAndMemosAreCompositedOtherKindsDrawnDirectly)
{
    struct Case {
        const char* Name;
        TVectObject Obj;
        bool Composited;
    } Cases[] = {
        {"translucent box", MakeObj(vokBox, 10, 10, 50, 40), false},
        {"translucent text", TextObj(10, 10, 70, 40, U"Text"), true},
        {"opaque text", TextObj(10, 10, 70, 40, U"Text"), false},
        {"box with a shadow", MakeObj(vokBox, 10, 10, 50, 40), true},
        {"line with a blend operation", MakeObj(vokLine, 10, 10, 50, 40), true},
    };
    // These indexes follow the order of the rows above, so a row inserted there shifts them. Row 2
    // gets no setting and serves as the opaque counterpart of row 1.
    Cases[0].Obj.Transparency = 128;
    Cases[1].Obj.Transparency = 128;
    Cases[3].Obj.SoftShadow.Enabled = true;
    Cases[4].Obj.BlendOp = ieboMultiply;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto View = OffscreenVect(W, H, W, H);
        View->AddObjectFrom(C.Obj);
        bool AlphaPass = false;
        View->OnBeforeDrawObject = [&](TObject*, int32_t, TBitmap*, const TRect&, bool DrawingAlpha, bool&) {
            // Once true the flag stays true, so a later call without alpha cannot hide an earlier
            // one. Handled is left alone, which lets the view go on drawing.
            AlphaPass = AlphaPass || DrawingAlpha;
        };
        auto Picture = WhitePicture();
        View->RenderObjectsTo(Picture.get(), true, hobjAll);
        EXPECT_EQ(AlphaPass, C.Composited);
        // Rules out a case that counts as not composited merely because nothing was drawn.
        EXPECT_GT(InkOf(*Picture).Total(), 0);
    }
}

TEST(VectDraw, TranslucentFillIsBlendedHalfway)
{
    auto View = OffscreenVect(W, H, W, H);
    TVectObject Box = MakeObj(vokBox, 10, 10, 50, 40);
    Box.BrushStyle = bsSolid;
    Box.BrushColor = clBlack;
    Box.Transparency = 128;
    View->AddObjectFrom(Box);
    auto Picture = WhitePicture();
    View->RenderObjectsTo(Picture.get(), true, hobjAll);
    // Black at 128 of 255 over white leaves 255 - 128 = 127; the tolerance of 2 allows for
    // rounding.
    EXPECT_NEAR(Picture->GetPixelAsRGB(30, 25).g, 127, 2);
    EXPECT_EQ(Picture->GetPixelAsRGB(70, 50).g, 255);
}

TEST(VectDraw, CompositedObjectsTouchOnlyTheirOwnPlace)
{
    // A translucent, shadowed text and a blended box far apart, drawn
    // together: each part of the result is what the object drawn alone
    // gives there, and the picture round them is untouched (a composition
    // buffer marked fully opaque would cover all of it).
    TVectObject A = TextObj(4, 4, 60, 26, U"Quire");
    A.Transparency = 160;
    A.PenColor = clNavy;
    A.SoftShadow.Enabled = true;
    A.SoftShadow.OffsetX = 3;
    A.SoftShadow.OffsetY = 3;
    TVectObject B = MakeObj(vokBox, 100, 60, 140, 90, 3);
    B.BrushStyle = bsSolid;
    B.BrushColor = clRed;
    B.PenColor = clGreen;
    B.BlendOp = ieboMultiply;
    auto Render = [](const std::vector<TVectObject>& Objects) {
        // A new view and picture for each call keep the four renderings independent, so they
        // differ by their objects alone.
        auto View = OffscreenVect(160, 100, 160, 100);
        for (const TVectObject& O : Objects)
            View->AddObjectFrom(O);
        auto P = WhitePicture(160, 100);
        for (int32_t Y = 0; Y < 100; ++Y)
            for (int32_t X = 0; X < 160; ++X)
                *P->PixelRGBPtr(X, Y) = TRGB{uint8_t(X * 3), uint8_t(Y * 2), 200};
        View->RenderObjectsTo(P.get(), true, hobjAll);
        return P;
    };
    auto Original = Render({});
    auto OnlyA = Render({A});
    auto OnlyB = Render({B});
    auto Both = Render({A, B});
    int32_t Differ = 0, Changed = 0;
    for (int32_t Y = 0; Y < 100; ++Y)
        for (int32_t X = 0; X < 160; ++X) {
            // Column 90 lies in the gap between the objects: the text ends at 60 with a shadow
            // moved by 3, and the box starts at 100 with a pen of 3.
            const TRGB Expected = X < 90 ? OnlyA->GetPixelAsRGB(X, Y) : OnlyB->GetPixelAsRGB(X, Y);
            Differ += !SameRGB(Both->GetPixelAsRGB(X, Y), Expected);
            Changed += !SameRGB(Both->GetPixelAsRGB(X, Y), Original->GetPixelAsRGB(X, Y));
        }
    EXPECT_EQ(Differ, 0);
    // The two rectangles cover about 56 x 22 + 40 x 30 = 2432 of the 16000 pixels. The limits
    // around that catch both a missing object and a buffer that spills over the whole picture.
    EXPECT_GT(Changed, 400);
    EXPECT_LT(Changed, 3000) << "pixels far from both objects changed";
    EXPECT_TRUE(SameRGB(Both->GetPixelAsRGB(80, 60), Original->GetPixelAsRGB(80, 60)));
}

TEST(VectDraw, SoftShadowFallsTowardsItsOffset)
{
    auto View = OffscreenVect(W, H, W, H);
    TVectObject Box = MakeObj(vokBox, 15, 15, 40, 35);
    Box.BrushStyle = bsSolid;
    Box.BrushColor = clWhite;
    Box.SoftShadow.Enabled = true;
    Box.SoftShadow.OffsetX = 5;
    Box.SoftShadow.OffsetY = 5;
    Box.SoftShadow.Radius = 2;
    View->AddObjectFrom(Box);
    auto Picture = WhitePicture();
    View->RenderObjectsTo(Picture.get(), true, hobjAll);
    // Moved by 5, the shadow covers about 20,20 to 45,40, so 43,38 is in it but outside the box.
    // 28,25 lies in both, and there the white fill has to win.
    EXPECT_LT(Picture->GetPixelAsRGB(43, 38).g, 200) << "below and right of the box lies the shadow";
    EXPECT_EQ(Picture->GetPixelAsRGB(12, 12).g, 255) << "above and left there is none";
    EXPECT_EQ(Picture->GetPixelAsRGB(28, 25).g, 255) << "the white box covers its own shadow";
}

TEST(VectDraw, BurnInSmoothingFollowsItsArgumentNotTheScreenSetting)
{
    for (bool ScreenSetting : {true, false})
        for (bool Antialias : {true, false}) {
            SCOPED_TRACE(std::to_string(ScreenSetting) + " " + std::to_string(Antialias));
            auto View = OffscreenVect(W, H, W, H);
            View->SetObjAntialias(ScreenSetting);
            // The line must be slanted: a level one could fall on whole pixels and show no grey
            // levels even when smoothed.
            View->AddObjectFrom(MakeObj(vokLine, 5, 5, 75, 41));
            auto Picture = WhitePicture();
            View->RenderObjectsTo(Picture.get(), Antialias, hobjAll);
            // Collects the distinct green values. Unsmoothed black on white yields exactly 0 and
            // 255, while smoothed edges add values between them.
            std::set<uint8_t> Levels;
            for (int32_t Y = 0; Y < H; ++Y)
                for (int32_t X = 0; X < W; ++X)
                    Levels.insert(Picture->GetPixelAsRGB(X, Y).g);
            if (Antialias)
                EXPECT_GT(Levels.size(), 4u);
            else
                EXPECT_EQ(Levels, (std::set<uint8_t>{0, 255}));
        }
}

TEST(VectDraw, BurningIntoOtherPixelFormatsKeepsThem)
{
    for (TIEPixelFormat Format : {ie8p, ie8g, ie1g, ie32RGB}) {
        SCOPED_TRACE(int(Format));
        auto View = OffscreenVect(W, H, W, H);
        TVectObject Box = MakeObj(vokBox, 10, 10, 50, 40, 3);
        View->AddObjectFrom(Box);
        auto Picture = WhitePicture();
        ASSERT_TRUE(Picture->SetPixelFormat(Format));
        View->RenderObjectsTo(Picture.get(), true, hobjAll);
        EXPECT_EQ(Picture->GetPixelFormat(), Format);
        // Column 10 is the middle of the box's left edge, drawn 3 pixels wide. The loose limits of
        // 64 and 192 leave room for colour conversion in the narrower formats.
        EXPECT_LT(Picture->GetPixelAsRGB(10, 25).g, 64) << "the frame is in the picture";
        EXPECT_GT(Picture->GetPixelAsRGB(30, 25).g, 192) << "its inside is not";
    }
}

TEST(VectDraw, RulerWithBothEndsEqualDrawsNothing)
{
    auto View = OffscreenVect(W, H, W, H);
    // The rulers of all four types share one view, so a total of exactly zero proves that none of
    // them left a mark.
    for (uint8_t Type : {0, 1, 2, 3}) {
        TVectObject R = MakeObj(vokRuler, 30, 30, 30, 30);
        R.RulerType = Type;
        View->AddObjectFrom(R);
    }
    auto Picture = WhitePicture();
    View->RenderObjectsTo(Picture.get(), true, hobjAll);
    EXPECT_EQ(InkOf(*Picture).Total(), 0);
}

TEST(VectDraw, HugeObjectsDrawWithinTheirDestination)
{
    // Corners at the ends of 32 bits, zoomed: the drawing stays in range and
    // ends; what crosses the picture shows.
    auto View = OffscreenVect(W, H, W, H);
    View->SetZoom(800);
    // The ends are 4294967294 apart, which does not fit in int32_t, so a plain 32-bit subtraction
    // of the corners would overflow.
    TVectObject Line = MakeObj(vokLine, -2147483647, 30, 2147483647, 30);
    TVectObject Ruler = MakeObj(vokRuler, -2000000000, 10, 2000000000, 10);
    Ruler.RulerType = 0;
    TVectObject Box = MakeObj(vokBox, -2147483647, -2147483647, 2147483647, 2147483647, 1000000);
    Box.Transparency = 40;
    TVectObject Ellipse = MakeObj(vokEllipse, -2147483647, -2147483647, 2147483647, 2147483647);
    Ellipse.SoftShadow.Enabled = true;
    for (const TVectObject& O : {Line, Ruler, Box, Ellipse})
        View->AddObjectFrom(O);
    auto Picture = WhitePicture();
    View->RenderObjectsTo(Picture.get(), true, hobjAll);
    // The probe sits on row 30, where the line runs. The box and the ellipse have clear brushes,
    // so their insides do not hide it.
    EXPECT_LT(Picture->GetPixelAsRGB(40, 30).g, 200);
}

TEST(VectDrawParts, ArrowHeadsSitOnTheirEnd)
{
    std::array<TPoint, 3> T;
    // The head is 10 wide and 20 long and points right, so its base lies at X = 100 - 20 = 80. The
    // order of the two base corners is left open, hence the absolute difference.
    ASSERT_TRUE(ArrowHeadTriangle(2, {100, 50}, {0, 50}, 10, 20, T));
    EXPECT_EQ(T[0], (TPoint{100, 50})) << "an arrow's tip is the end point";
    EXPECT_EQ(T[1].X, 80);
    EXPECT_EQ(std::abs(T[1].Y - T[2].Y), 10);
    ASSERT_TRUE(ArrowHeadTriangle(1, {100, 50}, {0, 50}, 10, 20, T));
    EXPECT_EQ(T[0].X, 100) << "an inverted head has its base on the end point";
    EXPECT_EQ(T[1].X, 100);
    EXPECT_EQ(T[2], (TPoint{80, 50}));
    // The result says whether there is a triangle to draw, so T is read only after a true return.
    EXPECT_FALSE(ArrowHeadTriangle(0, {100, 50}, {0, 50}, 10, 20, T));
    EXPECT_FALSE(ArrowHeadTriangle(3, {100, 50}, {0, 50}, 10, 20, T));
    EXPECT_FALSE(ArrowHeadTriangle(2, {5, 5}, {5, 5}, 10, 20, T)) << "a line of no length has no direction";
}

TEST(VectDrawParts, LettersWalkEvenlyAlongTheCurve)
{
    const std::vector<std::array<double, 2>> Path{{0, 0}, {60, 0}, {60, 40}};
    const auto Letters = WalkCurve(Path, 5);  // length 100: one letter per 20 pixels
    ASSERT_EQ(Letters.size(), 5u);
    // The fifth letter starts 80 along the path: 60 are used up by the level part, which leaves 20
    // down the second.
    const double Expected[5][2] = {{0, 0}, {20, 0}, {40, 0}, {60, 0}, {60, 20}};
    for (size_t I = 0; I < 5; ++I) {
        EXPECT_EQ(Letters[I].Index, I);
        EXPECT_NEAR(Letters[I].FromX, Expected[I][0], 1e-9);
        EXPECT_NEAR(Letters[I].FromY, Expected[I][1], 1e-9);
    }
    // Escapements are tenths of a degree, anticlockwise as seen on the screen where Y grows
    // downwards: right is 0, up 900, left 1800 and down 2700.
    EXPECT_EQ(LetterEscapement(Letters[0].FromX, Letters[0].FromY, Letters[0].ToX, Letters[0].ToY), 0);
    EXPECT_EQ(LetterEscapement(Letters[4].FromX, Letters[4].FromY, Letters[4].ToX, Letters[4].ToY), 2700)
        << "going down the screen";
    EXPECT_EQ(LetterEscapement(10, 10, 0, 10), 1800);
    EXPECT_EQ(LetterEscapement(10, 10, 10, 0), 900);
    // A single point has no length to spread letters over.
    EXPECT_TRUE(WalkCurve(std::vector<std::array<double, 2>>{{3, 4}}, 4).empty());
    // More letters than the path has room for whole pixels: spacing 0
    // places nothing that would pile up forever.
    EXPECT_LE(WalkCurve(Path, 1000).size(), 1000u);
}

TEST(VectDrawParts, RulerTicksStopBeforeTheFarEnd)
{
    const TRect All{-1000, -1000, 1000, 1000};
    struct Case {
        const char* Name;
        // The step is the finest that is not too crowded. Over 100 pixels, 10 units make tenths 1
        // pixel apart, so halves at 5 pixels are taken, giving 20 ticks. With 40 units halves fall
        // 1.25 apart and whole units 2.5, giving 40 ticks; with 80 even whole units are 1.25 apart
        // and none remain.
        double Length, Units;
        size_t Count;
        double LastX;
    } Cases[] = {
        {"ten pixels a tenth", 100, 1, 10, 90},
        {"halves when tenths crowd", 100, 10, 20, 95},
        {"whole units when halves crowd", 100, 40, 40, 97.5},
        {"nothing when whole units crowd", 100, 80, 0, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Ticks = PlanRulerTicks(0, 0, C.Length, 0, C.Units, 1.0, All);
        ASSERT_EQ(Ticks.size(), C.Count);
        // An empty plan has no first or last tick to look at.
        if (C.Count == 0)
            continue;
        EXPECT_TRUE(Ticks[0].Labelled);
        EXPECT_EQ(Ticks[0].Units, 0) << "the first tick, at the start, reads 0";
        EXPECT_EQ(Ticks[0].Length, 12);
        EXPECT_NEAR(Ticks.back().X, C.LastX, 1e-9);
        // Strictly less: a tick that would fall exactly on the far end is left out.
        EXPECT_LT(Ticks.back().X, C.Length);
    }
    // One unit over 100 pixels is divided into tenths, so index 5 is the half and index 1 a plain
    // tenth.
    const auto Tenths = PlanRulerTicks(0, 0, 100, 0, 1, 2.0, All);
    EXPECT_EQ(Tenths[5].Length, 16) << "halves at zoom 2";
    EXPECT_EQ(Tenths[1].Length, 12) << "tenths at zoom 2";
}

TEST(VectDrawParts, RulerTicksAreLimitedToWhatCanBeSeen)
{
    // A ruler of 4 * 10^8 pixels crossing a small visible area: only the
    // ticks near it are planned.
    const TRect Visible{0, 0, 200, 100};
    // This makes 10 pixels a unit, with ticks at halves 5 pixels apart: some 80 million along the
    // full ruler, but about 40 across the visible 200 pixels.
    const auto Ticks = PlanRulerTicks(-2e8, 50, 2e8, 50, 4e7, 1.0, Visible);
    ASSERT_FALSE(Ticks.empty());
    EXPECT_LT(Ticks.size(), 200u);
    // The range allows one width of the visible area on either side, so ticks just outside it may
    // still be planned.
    for (const TRulerTick& T : Ticks)
        EXPECT_TRUE(T.X > -200 && T.X < 400);
}

TEST(VectDrawParts, AngleValues)
{
    struct Case {
        TPoint A, V, B;
        bool Inner;
        double Degrees;
    } Cases[] = {
        {{10, 0}, {0, 0}, {0, 10}, false, 270},
        {{10, 0}, {0, 0}, {0, 10}, true, 90},
        {{0, 10}, {0, 0}, {10, 0}, false, 90},
        {{0, 10}, {0, 0}, {10, 0}, true, 90},
        {{0, 0}, {5, 0}, {10, 0}, false, 0},
    };
    // Without Inner the angle runs anticlockwise on the screen from A to B: from right to down is
    // 270, and with the ends swapped 90. Inner gives the smaller of the two ways round, 90 for
    // both orders.
    for (const Case& C : Cases)
        EXPECT_NEAR(AngleValueDegrees(C.A, C.V, C.B, C.Inner), C.Degrees, 1e-9);
}

TEST(VectDrawParts, RulerLabelsReadUpright)
{
    // Leftwards the label is turned half a turn and still centred.
    const TRulerLabel L = PlaceRulerLabel(100, 0, 0, 0, 2, true, "5 cm", 40);
    EXPECT_EQ(L.Escapement, 0);
    // The label is 40 wide and centred on 50, so it covers 30 to 70. Upright it starts at the left
    // edge, 30; turned by 1800 it reads leftwards and so starts at 70.
    EXPECT_NEAR(L.X, 30, 1e-9);
    const TRulerLabel N = PlaceRulerLabel(100, 0, 0, 0, 2, false, "5 cm", 40);
    EXPECT_EQ(N.Escapement, 1800);
    EXPECT_NEAR(N.X, 70, 1e-9);
    const TRulerLabel End = PlaceRulerLabel(0, 0, 100, 0, 3, true, "5 cm", 40);
    EXPECT_EQ(End.Text, "5 cm ");
    // Placed at the end, the label starts at 100 - 40 = 60. The added space goes on the side of
    // the ruler's end, and for a label at the start it goes in front.
    EXPECT_NEAR(End.X, 60, 1e-9);
    EXPECT_EQ(PlaceRulerLabel(0, 0, 100, 0, 1, true, "5 cm", 40).Text, " 5 cm");
}

TEST(VectDraw, TextQualitySmoothsTheGlyphsOrDrawsThemInWholePixels)
{
    // Indexes into the font qualities: 0 antialiased, 1 and 2 ClearType,
    // 3 default, 4 draft, 5 whole pixels, 6 proof.
    const struct {
        uint8_t TextQuality;
        bool Smooth;
    } Cases[] = {{0, true}, {2, true}, {3, false}, {5, false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.TextQuality));
        auto View = OffscreenVect(W, H, W, H);
        TVectObject Text = TextObj(4, 4, 76, 40, U"Quality");
        Text.TextQuality = C.TextQuality;
        View->AddObjectFrom(Text);
        auto Picture = WhitePicture();
        // Smoothing is off for the burn itself, so any grey levels found must come from the text
        // quality.
        View->RenderObjectsTo(Picture.get(), false, hobjAll);
        std::set<uint8_t> Levels;
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X)
                Levels.insert(Picture->GetPixelAsRGB(X, Y).g);
        ASSERT_GE(Levels.size(), 2u) << "the text is drawn";
        if (C.Smooth)
            EXPECT_GT(Levels.size(), 4u);
        else
            EXPECT_EQ(Levels, (std::set<uint8_t>{0, 255}));
    }
}
