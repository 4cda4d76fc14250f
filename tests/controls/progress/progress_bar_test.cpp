/*
 * Checks how a progress bar turns work done into a percentage and that percentage into pixels.
 * Property tests create a bar with Make, call setters and read the getters back; drawing tests
 * pass the bar to Render and sample colours along a row or column. The LED arithmetic is tested
 * without a control, through LEDLayout and LitSegments, and the LED drawing test then relies on
 * the same numbers. Setter order matters, because a new total clears the parts done and a new bar
 * style changes whether the percent text shows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "controls/progress/RzPrgres.h"
#include "tests/controls/common/control_fixture.h"

namespace {

using ProgressBar = ControlFixture;
using CountedBar = Counted<TRzProgressBar>;

// Columns of row Y whose colour is Color, between X0 and X1 (exclusive).
int CountColumns(TSurface& S, int Y, int X0, int X1, TColor Color)
{
    // X1 itself is not sampled, so the result is at most X1 - X0, and an empty or reversed range
    // gives 0.
    int n = 0;
    for (int x = X0; x < X1; ++x)
        n += S.At(x, Y) == Rgb(Color) ? 1 : 0;
    return n;
}

// Runs of Color along row Y (a lit LED segment is one run).
int CountRuns(TSurface& S, int Y, int X0, int X1, TColor Color)
{
    // Counts the places where the colour starts: a pixel adds one only if the pixel before it did
    // not match. Two segments that touch would count as one, so the count relies on a gap of
    // another colour between them. A run already under way at X0 counts too.
    int runs = 0;
    bool in = false;
    for (int x = X0; x < X1; ++x) {
        const bool hit = S.At(x, Y) == Rgb(Color);
        runs += hit && !in ? 1 : 0;
        in = hit;
    }
    return runs;
}

TEST_F(ProgressBar, NewBarHasTheDocumentedDefaults)
{
    auto* Bar = Make<TRzProgressBar>();
    EXPECT_EQ(Bar->Width(), 200);
    EXPECT_EQ(Bar->Height(), 24);
    EXPECT_EQ(Bar->Orientation(), orHorizontal);
    EXPECT_EQ(Bar->BorderOuter(), fsLowered);
    EXPECT_EQ(Bar->BarStyle(), bsTraditional);
    EXPECT_TRUE(Bar->ShowPercent());
    EXPECT_EQ(Bar->NumSegments(), 20);
    EXPECT_TRUE(Bar->ControlStyle().Contains(csOpaque));
}

TEST_F(ProgressBar, PartsCompleteGivesRoundedPercent)
{
    struct Case {
        uint32_t Total, Done;
        uint16_t Percent;
    };
    // Exact halves show the rounding rule: 3 of 8 is 37.5 and goes up to 38, while 1 of 8 is 12.5
    // and goes down to 12. Rounding halves upward would fail the second case.
    const std::vector<Case> Cases = {
        {10, 1, 10}, {10, 2, 20}, {10, 7, 70}, {10, 10, 100},
        {8, 3, 38},  // 37.5 goes to the even neighbour
        {8, 1, 12},  // 12.5 likewise
        {3, 2, 67},  {4, 20, 100},  // more than the total is the total
    };
    for (const Case& C : Cases) {
        // A new bar for each case keeps one case's total and percent out of the next.
        auto* Bar = Make<TRzProgressBar>();
        // The total has to come first: setting it afterwards would reset the parts to 0.
        Bar->SetTotalParts(C.Total);
        Bar->SetPartsComplete(C.Done);
        EXPECT_EQ(Bar->Percent(), C.Percent) << C.Done << " of " << C.Total;
        EXPECT_LE(Bar->PartsComplete(), C.Total);
        delete Bar;
    }
}

TEST_F(ProgressBar, WithoutATotalPartsAreStoredAndPercentKept)
{
    auto* Bar = Make<TRzProgressBar>();
    // The percent is set directly here. With a total of 0 there is no share to work out, so the
    // later SetPartsComplete must leave the 40 alone.
    Bar->SetPercent(40);
    Bar->SetPartsComplete(5);
    EXPECT_EQ(Bar->PartsComplete(), 0u);  // capped at the total, which is 0
    EXPECT_EQ(Bar->Percent(), 40);
}

TEST_F(ProgressBar, NewTotalRestartsTheBarButNotWhileLoading)
{
    auto* Bar = Make<TRzProgressBar>();
    Bar->SetTotalParts(4);
    Bar->SetPartsComplete(3);
    ASSERT_EQ(Bar->Percent(), 75);
    // Setting the same total again is not a no-op: it still clears the parts and the percent,
    // which is how a bar is restarted for another job of equal size.
    Bar->SetTotalParts(4);
    EXPECT_EQ(Bar->PartsComplete(), 0u);
    EXPECT_EQ(Bar->Percent(), 0);

    // Built as a stored form would be: the stored Percent survives.
    Form->BeginLoading();
    // Outside loading, 2 parts of 10 would turn the percent into 20. While the form loads, the
    // setters store their values without recomputing, and the end of loading does not recompute
    // either.
    Bar->SetPercent(55);
    Bar->SetTotalParts(10);
    Bar->SetPartsComplete(2);
    EXPECT_EQ(Bar->Percent(), 55);
    EXPECT_EQ(Bar->PartsComplete(), 2u);
    Form->EndLoading();
    EXPECT_EQ(Bar->Percent(), 55);
}

TEST_F(ProgressBar, OnChangeFiresOncePerChangeWithTheNewValue)
{
    auto* Bar = Make<TRzProgressBar>();
    std::vector<int> Seen;
    // The handler records what it is given, so the final comparison checks the number of calls,
    // their order and their values together. The repeated 30 must add nothing.
    Bar->OnChange = [&](TObject* Sender, int32_t Percent) {
        EXPECT_EQ(Sender, Bar);
        Seen.push_back(Percent);
    };
    Bar->SetPercent(30);
    Bar->SetPercent(30);
    Bar->SetPercent(130);  // no upper limit
    EXPECT_EQ(Seen, (std::vector<int>{30, 130}));
}

TEST_F(ProgressBar, OrientationFollowsTheLongerSide)
{
    auto* Bar = Make<TRzProgressBar>();
    // Only the bounds are changed; the orientation is never set in this test, so both results come
    // from comparing width with height.
    Bar->SetBounds(0, 0, 20, 100);
    EXPECT_EQ(Bar->Orientation(), orVertical);
    Bar->SetBounds(0, 0, 100, 20);
    EXPECT_EQ(Bar->Orientation(), orHorizontal);
}

TEST_F(ProgressBar, BarStyleSetsPercentTextAndInteriorOffset)
{
    auto* Bar = Make<TRzProgressBar>();
    Bar->SetBarStyle(bsLED);
    // The text goes off and comes back purely through the style; SetShowPercent is not called. The
    // interior offset of 1 is what moves the LED interior in by one more pixel on each side.
    EXPECT_FALSE(Bar->ShowPercent());
    EXPECT_EQ(Bar->InteriorOffset(), 1);
    Bar->SetBarStyle(bsTraditional);
    EXPECT_TRUE(Bar->ShowPercent());
    EXPECT_EQ(Bar->InteriorOffset(), 0);
    Bar->SetBarStyle(bsGradient);
    EXPECT_TRUE(Bar->ShowPercent());
}

TEST(ProgressBarLayout, LEDSegmentsShareTheInterior)
{
    struct Case {
        int32_t Length, Asked, Count, Size, Margin;
    };
    // Traced for 194 with 20 asked: 194 / 20 gives size 9, which uses 180 and leaves 14. That
    // holds one more segment, so the count is 21, using 189, and the margin is half of the
    // remaining 5, rounded down to 2. For 75 the count drops to 10, the size is 7, and the 5 left
    // over again give a margin of 2.
    const std::vector<Case> Cases = {
        {100, 20, 20, 5, 0},
        {75, 20, 10, 7, 2},    // short bars show at most 10
        {194, 20, 21, 9, 2},   // leftover room becomes one more segment
        {80, 10, 10, 8, 0},
        {5, 20, 10, 0, 2},     // too short for any segment
    };
    for (const Case& C : Cases) {
        const TRzLEDLayout L = LEDLayout(C.Length, C.Asked);
        EXPECT_EQ(L.Count, C.Count) << C.Length;
        EXPECT_EQ(L.Size, C.Size) << C.Length;
        EXPECT_EQ(L.Margin, C.Margin) << C.Length;
    }
    // Half of 21 is 10.5, and 10 segments are lit.
    EXPECT_EQ(LitSegments(50, 21), 10);
    EXPECT_EQ(LitSegments(250, 20), 20);  // above 100 % stays inside the bar
}

// The default bar: a two-pixel sunken frame, so the interior is
// (2, 2)-(198, 22), 196 pixels long.
TEST_F(ProgressBar, TraditionalBarFillsRoundedShareOfTheInterior)
{
    auto* Bar = Make<TRzProgressBar>();
    // The text would overwrite bar pixels in the sampled row and spoil the column count.
    Bar->SetShowPercent(false);
    Bar->SetTotalParts(8);
    Bar->SetPartsComplete(3);  // 38 %: Round(38 * 196 / 100) = 74 pixels
    auto S = Render(*Bar);
    EXPECT_EQ(CountColumns(*S, 12, 0, 200, clHighlight), 74);
    EXPECT_EQ(S->At(2, 12), Rgb(clHighlight));
    // The fill starts at x = 2 and is 74 wide, so 75 is its last column and 76 the first of the
    // background.
    EXPECT_EQ(S->At(75, 12), Rgb(clHighlight));
    EXPECT_EQ(S->At(76, 12), Rgb(clWhite));
    EXPECT_EQ(S->At(197, 21), Rgb(clWhite));
    // The sunken frame: shadow, then dark shadow on the top-left.
    EXPECT_EQ(S->At(0, 0), Rgb(clBtnShadow));
    EXPECT_EQ(S->At(1, 1), Rgb(cl3DDkShadow));
    EXPECT_EQ(S->At(199, 23), Rgb(clBtnHighlight));

    Bar->SetPercent(100);
    S = Render(*Bar);
    EXPECT_EQ(CountColumns(*S, 12, 0, 200, clHighlight), 196);
    Bar->SetPercent(0);
    S = Render(*Bar);
    EXPECT_EQ(CountColumns(*S, 12, 0, 200, clHighlight), 0);
}

TEST_F(ProgressBar, PercentTextReadsInvertedAcrossTheBarEnd)
{
    auto* Bar = Make<TRzProgressBar>();
    Bar->SetPercent(50);  // the bar ends at x = 100; the text is centred on 99
    auto S = Render(*Bar);
    // Both counts look for text pixels: white glyph parts over the filled half, and bar-coloured
    // glyph parts over the white half. Each area is 20 columns by 20 rows, and the low limit of 10
    // avoids depending on the exact glyph shapes.
    int WhiteInFilled = 0, BarInRest = 0;
    for (int y = 2; y < 22; ++y) {
        WhiteInFilled += CountColumns(*S, y, 80, 100, clWhite);
        BarInRest += CountColumns(*S, y, 100, 120, clHighlight);
    }
    EXPECT_GT(WhiteInFilled, 10);
    EXPECT_GT(BarInRest, 10);
    // Away from the text the two parts are plain.
    EXPECT_EQ(CountColumns(*S, 12, 2, 60, clHighlight), 58);
    EXPECT_EQ(CountColumns(*S, 12, 140, 198, clWhite), 58);
}

TEST_F(ProgressBar, VerticalBarFillsFromTheBottom)
{
    auto* Bar = Make<TRzProgressBar>();
    Bar->SetBounds(0, 0, 24, 102);  // interior 98 high
    Bar->SetShowPercent(false);
    Bar->SetPercent(50);
    auto S = Render(*Bar);
    // Half of 98 is 49 rows, counted up from the bottom interior row 99, so row 51 is the last one
    // filled.
    EXPECT_EQ(S->At(12, 99), Rgb(clHighlight));
    EXPECT_EQ(S->At(12, 51), Rgb(clHighlight));
    EXPECT_EQ(S->At(12, 50), Rgb(clWhite));
    EXPECT_EQ(S->At(12, 2), Rgb(clWhite));
}

TEST_F(ProgressBar, LEDBarLightsWholeSegments)
{
    auto* Bar = Make<TRzProgressBar>();
    Bar->SetBarStyle(bsLED);  // interior (3, 3)-(197, 21): 21 segments of 9
    Bar->SetPercent(50);
    auto S = Render(*Bar);
    // Half of the 21 segments gives 10 runs. The interior starts at x = 3 and the margin is 2, so
    // the first segment begins at 5 with its outline and its lit part at 6.
    EXPECT_EQ(CountRuns(*S, 12, 0, 200, clHighlight), 10);
    EXPECT_EQ(S->At(5, 12), Rgb(clWhite));   // first segment's outline
    EXPECT_EQ(S->At(6, 12), Rgb(clHighlight));
    EXPECT_EQ(S->At(2, 12), Rgb(clWhite));   // the interior-offset ring

    // Percent has no upper limit, so the drawing must cap the lit segments itself. The samples at
    // 1 and 198 would change if a segment spilled over the frame.
    Bar->SetPercent(150);
    S = Render(*Bar);
    EXPECT_EQ(CountRuns(*S, 12, 0, 200, clHighlight), 21);
    EXPECT_EQ(S->At(1, 12), Rgb(cl3DDkShadow));  // the frame is untouched
    EXPECT_EQ(S->At(198, 12), Rgb(cl3DLight));
}

TEST_F(ProgressBar, GradientBarRunsBetweenItsColours)
{
    auto* Bar = Make<TRzProgressBar>();
    Bar->SetBarStyle(bsGradient);
    Bar->SetShowPercent(false);
    // With this direction the colours change from left to right, so sampling along one row shows
    // the whole gradient.
    Bar->SetGradientDirection(gdVerticalEnd);
    Bar->SetBarColor(clRed);
    Bar->SetBarColorStop(clBlue);
    Bar->SetBackColor(clWhite);
    Bar->SetBackColorStop(clBlack);
    Bar->SetPercent(50);  // filled (2..100), rest (100..198)
    auto S = Render(*Bar);
    EXPECT_EQ(S->At(2, 12), Rgb(clRed));
    EXPECT_EQ(S->At(100, 12), Rgb(clWhite));
    // Column 99 is the last filled one. It is only close to the stop colour, hence limits instead
    // of an exact match. Column 100 is pure white because the rest has a gradient of its own that
    // starts there.
    const TColor NearBarEnd = S->At(99, 12);
    EXPECT_GT(GetBValue(NearBarEnd), 240);
    EXPECT_LT(GetRValue(NearBarEnd), 15);
    EXPECT_LT(GetRValue(S->At(197, 12)), 15);
}

TEST_F(ProgressBar, SettersRepaintOnlyOnChange)
{
    auto* Bar = Make<CountedBar>();
    // Showing the bar first gets the initial painting out of the way before repaints are counted.
    ShowAndSettle();
    // The order of the entries matters: ShowPercent is true on a new bar, and it is the BarStyle
    // entry that turns it off, so setting it to true further down is a real change.
    ExpectRepaintsOnlyOnChange(*Bar, {
        {"Percent", [&] { Bar->SetPercent(20); }},
        {"BackColor", [&] { Bar->SetBackColor(clYellow); }},
        {"BarColor", [&] { Bar->SetBarColor(clRed); }},
        {"BarStyle", [&] { Bar->SetBarStyle(bsLED); }},
        {"BorderOuter", [&] { Bar->SetBorderOuter(fsFlat); }},
        {"BorderWidth", [&] { Bar->SetBorderWidth(2); }},
        {"NumSegments", [&] { Bar->SetNumSegments(7); }},
        {"FlatColor", [&] { Bar->SetFlatColor(clGreen); }},
        {"ShowPercent", [&] { Bar->SetShowPercent(true); }},
        {"BarColorStop", [&] { Bar->SetBarColorStop(clLime); }},
    });
}

TEST_F(ProgressBar, FrameControllerRestylesTheBarWhenFramesAreVisible)
{
    auto* FC = new TRzFrameController(Form);
    auto* Bar = Make<TRzProgressBar>();
    Bar->SetFrameController(FC);
    FC->SetFrameStyle(fsFlatBold);
    EXPECT_EQ(Bar->BorderOuter(), fsLowered);  // frames not visible yet

    // Making the frames visible applies the style that was set earlier, without a second
    // SetFrameStyle.
    FC->SetFrameVisible(true);
    EXPECT_EQ(Bar->BorderOuter(), fsFlatBold);
    EXPECT_EQ(Bar->FlatColorAdjustment(), 0);
    FC->SetColor(clYellow);
    EXPECT_EQ(Bar->BackColor(), clYellow);

    // From here the bar follows the controller's frame style alone, so the aqua set next must not
    // replace the yellow it already took over.
    Bar->SetFrameControllerNotifications(TRzFrameControllerNotifications{fcpFrameStyle});
    FC->SetColor(clAqua);
    EXPECT_EQ(Bar->BackColor(), clYellow);

    // The bar must drop its pointer when the controller goes first, or it would be left pointing
    // at freed memory.
    delete FC;
    EXPECT_EQ(Bar->FrameController(), nullptr);
}

}  // namespace
