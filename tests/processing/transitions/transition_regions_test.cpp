// Coverage regions and the builders the transitions share: how regions
// combine, the size at a percent, bars, shreds and speckles at their
// extents, fans and winding polygons, rotation, the generator, the mirrored
// stretch, and frames from a single pixel to full HD.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "processing/transitions/transition_regions.h"

namespace {

// Exclusive or keeps the pixels that lie in just one of the two, so an empty result means equal
// coverage, however the regions store their rows.
bool SamePixels(const TTransitionRegion& A, const TTransitionRegion& B)
{
    return TTransitionRegion::Combine(A, B, RGN_XOR).Empty();
}

// Pixels of Frame covered by R.
int64_t CoveredIn(const TTransitionRegion& R, const TRect& Frame)
{
    // Clips a copy, so the caller's region stays whole. The clip matters because a region may
    // reach beyond the frame, and those pixels must not count.
    TTransitionRegion C = R;
    C.Clip(Frame);
    return C.PixelCount();
}

// ---------------------------------------------------------------- combination

TEST(RegionCombine, ModesFollowTheirTruthTables)
{
    // A and B overlap in (3,2)-(6,4); probe one pixel of each of the four
    // kinds: only A, only B, both, neither.
    const TTransitionRegion A = TTransitionRegion::FromRect(Rect(0, 0, 6, 4));
    // 6 x 6 = 36 pixels against the 6 x 4 = 24 of A; the overlap of 3 x 2 = 6 is what the counts
    // below add or take away.
    const TTransitionRegion B = TTransitionRegion::FromRect(Rect(3, 2, 9, 8));
    struct TCase {
        TRegionCombine Mode;
        bool OnlyA, OnlyB, Both;
        int64_t Count;
    };
    // Union counts the overlap once (54), exclusive or drops it from both (48), and difference
    // takes it from A (18). Copy ignores B, so its result is A.
    const TCase Cases[] = {
        {RGN_OR, true, true, true, 24 + 36 - 6},
        {RGN_AND, false, false, true, 6},
        {RGN_XOR, true, true, false, 24 + 36 - 12},
        {RGN_DIFF, true, false, false, 24 - 6},
        {RGN_COPY, true, false, true, 24},
    };
    for (const TCase& C : Cases) {
        const TTransitionRegion R = TTransitionRegion::Combine(A, B, C.Mode);
        EXPECT_EQ(R.Contains(1, 1), C.OnlyA) << C.Mode;
        EXPECT_EQ(R.Contains(7, 6), C.OnlyB) << C.Mode;
        EXPECT_EQ(R.Contains(4, 3), C.Both) << C.Mode;
        // (8, 0) lies inside the box around both rectangles but in neither of them, so a result
        // that was merely a bounding box would fail here.
        EXPECT_FALSE(R.Contains(8, 0)) << C.Mode;
        EXPECT_FALSE(R.Contains(-1, -1)) << C.Mode;
        EXPECT_EQ(R.PixelCount(), C.Count) << C.Mode;
    }
}

TEST(RegionCombine, AnEmptyOperandIsNoPixelsNotEverything)
{
    const TTransitionRegion A = TTransitionRegion::FromRect(Rect(2, 2, 7, 5));
    // A region built without arguments has no pixels. It must act as the empty set in each mode,
    // not as "no limit".
    const TTransitionRegion None;
    EXPECT_TRUE(SamePixels(TTransitionRegion::Combine(A, None, RGN_OR), A));
    EXPECT_TRUE(SamePixels(TTransitionRegion::Combine(None, A, RGN_XOR), A));
    EXPECT_TRUE(TTransitionRegion::Combine(A, None, RGN_AND).Empty());
    EXPECT_TRUE(SamePixels(TTransitionRegion::Combine(A, None, RGN_DIFF), A));
    EXPECT_TRUE(TTransitionRegion::Combine(A, A, RGN_XOR).Empty());
    EXPECT_TRUE(None.Empty());
    EXPECT_EQ(None.Box(), TRect{});
    // A row without pixels is a null pointer, so code that walks rows has to test for it.
    EXPECT_EQ(None.Row(0), nullptr);
}

TEST(RegionCombine, FrameMinusAShapeByExclusiveOr)
{
    // A frame XOR a shape partly outside it: the frame with a hole, plus the
    // part of the shape beyond the frame.
    const TTransitionRegion Frame = TTransitionRegion::FromRect(Rect(0, 0, 10, 10));
    const TTransitionRegion Hole = TTransitionRegion::FromRect(Rect(5, 5, 15, 15));
    const TTransitionRegion R = TTransitionRegion::Combine(Frame, Hole, RGN_XOR);
    EXPECT_TRUE(R.Contains(0, 0));
    EXPECT_FALSE(R.Contains(7, 7));
    EXPECT_TRUE(R.Contains(12, 12));
    // Only a quarter of the hole's 100 pixels lies in the frame. Unclipped, the result would count
    // 75 + 75 = 150, so a user of this trick has to clip to the frame.
    EXPECT_EQ(CoveredIn(R, Rect(0, 0, 10, 10)), 100 - 25);
}

TEST(RegionShape, RectanglesExcludeRightAndBottomAndKeepTheirBox)
{
    // The second rectangle has equal left and right edges. It is there to show that an empty
    // rectangle adds neither pixels nor size.
    const TTransitionRegion R = TTransitionRegion::FromRects(
        std::vector<TRect>{Rect(1, 1, 3, 2), Rect(5, 4, 5, 9), Rect(2, 6, 4, 8)});
    EXPECT_TRUE(R.Contains(2, 1));
    EXPECT_FALSE(R.Contains(3, 1));
    EXPECT_FALSE(R.Contains(1, 2));
    EXPECT_FALSE(R.Contains(5, 5));  // the empty rectangle covers nothing
    EXPECT_EQ(R.PixelCount(), 2 + 4);
    // Had the empty rectangle counted, the box would reach to 5 on the right and 9 at the bottom.
    EXPECT_EQ(R.Box(), Rect(1, 1, 4, 8));

    // Offset changes the region in place, so a copy is moved; R is needed unmoved for the
    // conversion below.
    TTransitionRegion Moved = R;
    Moved.Offset(-1, 10);
    EXPECT_TRUE(Moved.Contains(1, 11));
    EXPECT_EQ(Moved.Box(), Rect(0, 11, 3, 18));

    TRegion Platform = R.ToPlatformRegion();
    EXPECT_TRUE(Platform.Contains({2, 1}));
    EXPECT_TRUE(Platform.Contains({3, 7}));
    // Inside the box but outside both rectangles: the converted region keeps the gaps and is not
    // just the box.
    EXPECT_FALSE(Platform.Contains({3, 1}));
    EXPECT_EQ(Platform.Box(), Rect(1, 1, 4, 8));
}

TEST(ComplexRegion, KeepsBoundsAndEveryRectangleAndEmptiesOnClear)
{
    TComplexRegion List;
    // The bounds of an empty list stand at the far ends of the range, so the first rectangle added
    // replaces them by plain minimum and maximum. They are not coordinates until something was
    // added.
    EXPECT_EQ(List.MinLeft(), 2147483647);
    EXPECT_EQ(List.MaxRight(), -2147483647);
    EXPECT_TRUE(List.CreateRegion().Empty());
    // One-pixel cells fill 40 columns and 30 rows (1199 / 40 = 29), so no two overlap and the
    // pixel count equals the number of cells.
    for (int32_t i = 0; i < 1200; ++i)
        List.AddRect(i % 40, i / 40, i % 40 + 1, i / 40 + 1);
    // Its left edge also pulls MinLeft to -5, so the bounds can be wider than the region that
    // CreateRegion builds.
    List.AddRect(-5, 3, -5, 9);  // empty, still counted
    EXPECT_EQ(List.Count(), 1201);
    EXPECT_EQ(List.MinLeft(), -5);
    EXPECT_EQ(List.MaxBottom(), 30);
    EXPECT_EQ(List.CreateRegion().PixelCount(), 1200);
    // Clear must reset the bounds too; otherwise the next rectangles would be merged with the
    // extent of the old ones.
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(List.MinTop(), 2147483647);
    EXPECT_TRUE(List.CreateRegion().Empty());
}

// ---------------------------------------------------------------- sizes

TEST(PercentSizeRule, LongerSideScalesAndShorterFollows)
{
    struct TCase {
        TRect R;
        int32_t Percent, W, H, SW, SH;
    };
    // The longer side is scaled first and the shorter follows from that rounded result. For 200 x
    // 300 at 50 percent the height leads: 150, then 150 * 200 / 300 = 100. For 3 x 2 the width
    // becomes 2 and the height 2 * 2 / 3. An empty or inverted rectangle gives zeros in all four
    // fields, even where one side has a length.
    const TCase Cases[] = {
        {Rect(0, 0, 300, 200), 50, 300, 200, 150, 100},
        {Rect(0, 0, 300, 200), 0, 300, 200, 0, 0},
        {Rect(0, 0, 300, 200), 100, 300, 200, 300, 200},
        {Rect(10, 20, 210, 320), 50, 200, 300, 100, 150},
        {Rect(0, 0, 3, 2), 50, 3, 2, 2, 1},   // 1.5 rounds up, 1.33 down
        {Rect(0, 0, 5, 5), 30, 5, 5, 2, 2},   // 1.5 rounds away from zero
        {Rect(4, 4, 4, 9), 50, 0, 0, 0, 0},   // empty
        {Rect(9, 9, 2, 2), 50, 0, 0, 0, 0},   // inverted
    };
    for (const TCase& C : Cases) {
        const TPercentSize S = PercentSize(C.R, C.Percent);
        EXPECT_EQ(S.Width, C.W) << C.R.Right << "x" << C.R.Bottom << "@" << C.Percent;
        EXPECT_EQ(S.Height, C.H) << C.R.Right << "x" << C.R.Bottom << "@" << C.Percent;
        EXPECT_EQ(S.ScaledWidth, C.SW) << C.R.Right << "x" << C.R.Bottom << "@" << C.Percent;
        EXPECT_EQ(S.ScaledHeight, C.SH) << C.R.Right << "x" << C.R.Bottom << "@" << C.Percent;
    }
}

TEST(PercentSizeRule, MulDivRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(5, 1, -2), -3);
    // The product, 4 * 10^18, does not fit in 32 bits, so the multiplication has to be done wider
    // before the division brings it back into range.
    EXPECT_EQ(MulDiv(2000000000, 2000000000, 2000000000), 2000000000);
    // A zero divisor and a result too large for 32 bits (8000000000 below) both give -1. That is
    // also a valid quotient, so a caller cannot tell an error from the value alone.
    EXPECT_EQ(MulDiv(7, 1, 0), -1);
    EXPECT_EQ(MulDiv(2000000000, 4, 1), -1);
}

// ---------------------------------------------------------------- bars

struct TBarsCase {
    int32_t Mode;
    // The extent at which the mode has covered the frame, as a multiple of the width, or of the
    // height for vertical bars.
    int32_t ExtentAtFull;  // in widths
};

TEST(Bars, EveryModeCoversNothingAtZeroAndTheWholeFrameAtTheEnd)
{
    // Both sizes are prime, so bars of more than one pixel cannot divide the frame evenly and the
    // last one is cut short.
    const int32_t W = 103, H = 61;
    const TRect Frame = Rect(0, 0, W, H);
    // Mode 3 opens both sets of bars at once and is complete after one width. The others open one
    // set during the first width and the rest during the second, so they need two.
    const TBarsCase Cases[] = {{1, 2}, {2, 2}, {3, 1}, {4, 2}, {5, 2}};
    for (const TBarsCase& C : Cases) {
        // The first two arguments are the extents along x and y, the last two the modes for the
        // same axes; mode 0 switches an axis off.
        EXPECT_EQ(CoveredIn(BarsRegion(0, 0, W, H, C.Mode, 0), Frame), 0) << C.Mode;
        EXPECT_EQ(CoveredIn(BarsRegion(0, 0, W, H, 0, C.Mode), Frame), 0) << C.Mode;
        EXPECT_EQ(CoveredIn(BarsRegion(C.ExtentAtFull * W, 0, W, H, C.Mode, 0), Frame), W * H) << C.Mode;
        EXPECT_EQ(CoveredIn(BarsRegion(0, C.ExtentAtFull * H, W, H, 0, C.Mode), Frame), W * H) << C.Mode;
    }
}

TEST(Bars, FirstHalfGrowsEveryOtherBarFromItsEdge)
{
    const int32_t W = 100, H = 100;  // bars 3 rows thick
    const int32_t A = 40;
    struct TCase {
        int32_t Mode;
        int32_t InX, OutX;  // in the first bar: covered and not
    };
    // Modes 1 and 5 grow from the right, so an extent of 40 covers columns 60 to 99, and 59 is the
    // first open one. Modes 2 and 4 grow from the left and cover 0 to 39.
    const TCase Cases[] = {{1, W - A, W - A - 1}, {2, A - 1, A}, {4, A - 1, A}, {5, W - A, W - A - 1}};
    for (const TCase& C : Cases) {
        const TTransitionRegion R = BarsRegion(A, 0, W, H, C.Mode, 0);
        EXPECT_TRUE(R.Contains(C.InX, 0)) << C.Mode;
        EXPECT_TRUE(R.Contains(C.InX, 2)) << C.Mode;
        EXPECT_FALSE(R.Contains(C.OutX, 0)) << C.Mode;
        // The bar between stays closed in the first half.
        for (int32_t x = 0; x < W; ++x)
            ASSERT_FALSE(R.Contains(x, 3)) << C.Mode << " " << x;
        // With bars of 3 rows, rows 0 to 2 are the first bar, 3 to 5 the one between, and row 6
        // begins the next bar of the first set.
        EXPECT_TRUE(R.Contains(C.InX, 6)) << C.Mode;
    }
    // Mode 3: alternate bars from both edges at once.
    const TTransitionRegion Both = BarsRegion(A, 0, W, H, 3, 0);
    // The first bar comes from the right and the second from the left, so their covered ends lie
    // on opposite sides.
    EXPECT_TRUE(Both.Contains(W - 1, 0));
    EXPECT_FALSE(Both.Contains(0, 0));
    EXPECT_TRUE(Both.Contains(0, 3));
    EXPECT_FALSE(Both.Contains(W - 1, 3));
}

TEST(Bars, SecondHalfFillsTheOtherBarsFromTheModesSecondEdge)
{
    const int32_t W = 100, H = 100;
    // Mode 4: the first half came from the left; the rest comes from the
    // right. Mode 5 the reverse.
    const TTransitionRegion Four = BarsRegion(W + 30, 0, W, H, 4, 0);
    // Of the extent of 130, the first 100 complete the first set and the remaining 30 open the
    // second from the right: columns 70 to 99.
    EXPECT_TRUE(Four.Contains(W - 1, 3));
    EXPECT_TRUE(Four.Contains(W - 30, 3));
    EXPECT_FALSE(Four.Contains(W - 31, 3));
    EXPECT_EQ(CoveredIn(Four, Rect(0, 0, W, 3)), 3 * W);  // first bars stay whole
    const TTransitionRegion Five = BarsRegion(W + 30, 0, W, H, 5, 0);
    // The remaining 30 now come from the left: columns 0 to 29.
    EXPECT_TRUE(Five.Contains(29, 3));
    EXPECT_FALSE(Five.Contains(30, 3));
}

TEST(Bars, VerticalBarsAreHorizontalBarsTransposed)
{
    const int32_t W = 90, H = 57;
    for (int32_t Mode = 1; Mode <= 5; ++Mode)
        for (int32_t Extent : {0, 17, H, H + 20, 2 * H}) {
            const TTransitionRegion V = BarsRegion(0, Extent, W, H, 0, Mode);
            // Swapping the axes swaps the frame as well: H is passed as the width here, so that
            // the same extent runs along the same length.
            const TTransitionRegion Hz = BarsRegion(Extent, 0, H, W, Mode, 0);
            // The scan goes two pixels past each edge, so a bar that spills out of the frame on
            // one axis alone is found too.
            for (int32_t y = -2; y < H + 2; ++y)
                for (int32_t x = -2; x < W + 2; ++x)
                    ASSERT_EQ(V.Contains(x, y), Hz.Contains(y, x)) << Mode << " " << Extent << " " << x << "," << y;
        }
}

TEST(Bars, CrisscrossIsTheUnionOfBothAxes)
{
    const int32_t W = 80, H = 60;
    // The two axes use different modes and extents, so a mix-up between them would show. Where
    // bars cross, the pixel must stay covered, which exclusive or would not give.
    const TTransitionRegion Both = BarsRegion(50, 40, W, H, 2, 1);
    const TTransitionRegion Union = TTransitionRegion::Combine(BarsRegion(50, 0, W, H, 2, 0),
                                                               BarsRegion(0, 40, W, H, 0, 1), RGN_OR);
    EXPECT_TRUE(SamePixels(Both, Union));
}

// ---------------------------------------------------------------- shreds and speckles

TEST(Shreds, StripLengthsJitterAroundTheExtentAndRepeatForASeed)
{
    // The jitter is a tenth of the width, 40 pixels, so at an extent of 150 the lengths lie from
    // 110 up to, but not including, 190.
    const int32_t W = 400, H = 300;  // strips 2 pixels high
    const int32_t A = 150;
    TTransitionRandom Rng(1234);
    const TTransitionRegion R = ShredsRegion(A, 0, W, H, 2, 0, Rng);
    bool Varied = false;
    int32_t First = -1;
    for (int32_t y = 0; y < H; ++y) {
        int32_t Len = 0;
        // Measures the covered run from the left edge; the loop after it proves that nothing else
        // in the row is covered.
        while (R.Contains(Len, y))
            ++Len;
        for (int32_t x = Len; x < W; ++x)
            ASSERT_FALSE(R.Contains(x, y)) << y;  // one run from the left edge
        EXPECT_GE(Len, A - W / 10) << y;
        EXPECT_LT(Len, A + W / 10) << y;
        if (First < 0)
            First = Len;
        // Becomes true as soon as one row's run differs from the first; equal lengths throughout
        // would mean that the jitter has no effect.
        Varied |= Len != First;
    }
    EXPECT_TRUE(Varied);

    // A new generator is needed for the repeat, because the call above has advanced Rng.
    TTransitionRandom Same(1234), Other(99);
    EXPECT_TRUE(SamePixels(R, ShredsRegion(A, 0, W, H, 2, 0, Same)));
    EXPECT_FALSE(SamePixels(R, ShredsRegion(A, 0, W, H, 2, 0, Other)));
    // Equal seeds afterwards show that both calls took the same draws, so whatever is drawn next
    // also repeats.
    EXPECT_EQ(Same.Seed(), Rng.Seed());
}

TEST(Shreds, ModesAndTheFullExtent)
{
    const int32_t W = 200, H = 120;
    const TRect Frame = Rect(0, 0, W, H);
    for (int32_t Mode = 1; Mode <= 4; ++Mode) {
        TTransitionRandom Rng(7);
        // At the full extent the jitter stops and every strip is whole.
        const int32_t Full = Mode >= 3 ? 2 * W : W;
        // Modes 3 and 4 need twice the width to become whole, modes 1 and 2 once. The vertical
        // call uses twice the height throughout, which also checks that modes 1 and 2 stay whole
        // beyond their end.
        EXPECT_EQ(CoveredIn(ShredsRegion(Full, 0, W, H, Mode, 0, Rng), Frame), W * H) << Mode;
        EXPECT_EQ(CoveredIn(ShredsRegion(0, 2 * H, W, H, 0, Mode, Rng), Frame), W * H) << Mode;
    }
    TTransitionRandom Rng(7);
    // Mode 3 opens the strips from the middle outwards and mode 4 from both edges inwards. An
    // extent of 60 is far from the full 400, so the opposite places are still open in both.
    const TTransitionRegion Centre = ShredsRegion(60, 0, W, H, 3, 0, Rng);
    EXPECT_TRUE(Centre.Contains(W / 2, 10));
    EXPECT_FALSE(Centre.Contains(0, 10));
    EXPECT_FALSE(Centre.Contains(W - 1, 10));
    const TTransitionRegion Edges = ShredsRegion(60, 0, W, H, 4, 0, Rng);
    EXPECT_FALSE(Edges.Contains(W / 2, 10));
    EXPECT_TRUE(Edges.Contains(0, 10));
    EXPECT_TRUE(Edges.Contains(W - 1, 10));
}

TEST(Speckles, SolidFrontWithSpecksOnlyInTheFringeAhead)
{
    const int32_t W = 800, H = 200;  // fringe 80, specks 4 pixels
    const int32_t A = 300;
    TTransitionRandom Rng(5);
    const TTransitionRegion R = SpecklesRegion(A, 0, W, H, 2, 0, Rng);
    EXPECT_EQ(CoveredIn(R, Rect(0, 0, A, H)), A * H);
    // The fringe is a tenth of the width: from 300 to 380 specks may appear, and from 380 on
    // nothing.
    EXPECT_EQ(CoveredIn(R, Rect(A + 80, 0, W, H)), 0);
    const int64_t Fringe = CoveredIn(R, Rect(A, 0, A + 80, H));
    EXPECT_GT(Fringe, 0);
    // Some but not all of the 80 * 200 = 16000 fringe pixels: a full fringe would be just a longer
    // solid front.
    EXPECT_LT(Fringe, 80 * H);

    TTransitionRandom Rng1(5);
    // Mode 1 mirrors the picture: solid from column 500 to the right edge, specks between 420 and
    // 500, and nothing left of that.
    const TTransitionRegion FromRight = SpecklesRegion(A, 0, W, H, 1, 0, Rng1);
    EXPECT_EQ(CoveredIn(FromRight, Rect(W - A, 0, W, H)), A * H);
    EXPECT_EQ(CoveredIn(FromRight, Rect(0, 0, W - A - 80, H)), 0);

    // Vertical speckles run down from the top.
    TTransitionRandom Rng2(5);
    // For the vertical axis the fringe follows the height: 600 / 10 = 60 rows, not the 30 that the
    // width would give.
    const TTransitionRegion Down = SpecklesRegion(0, 50, 300, 600, 0, 2, Rng2);
    EXPECT_EQ(CoveredIn(Down, Rect(0, 0, 300, 50)), 300 * 50);
    EXPECT_EQ(CoveredIn(Down, Rect(0, 50 + 60, 300, 600)), 0);
}

TEST(Speckles, NarrowPicturesKeepSpecksTwoPixelsWide)
{
    // A 300-pixel frame has a fringe of 30: the speck size stays 2, so the
    // specks sit on a 2-pixel grid from the front.
    const int32_t W = 300, H = 40, A = 100;
    TTransitionRandom Rng(11);
    const TTransitionRegion R = SpecklesRegion(A, 0, W, H, 2, 0, Rng);
    EXPECT_EQ(CoveredIn(R, Rect(A + 30, 0, W, H)), 0);
    // Steps by whole specks from the front, so both columns of a pair must agree; specks one pixel
    // wide, or a grid shifted by one, would break this.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = A; x < A + 30; x += 2)
            ASSERT_EQ(R.Contains(x, y), R.Contains(x + 1, y)) << x << "," << y;
}

TEST(RandomSource, SameSeedSameDrawsAndEveryDrawAdvances)
{
    TTransitionRandom A(42), B(42);
    for (int32_t i = 0; i < 1000; ++i) {
        // The limits run from 0 to 49 again and again, so the draws with a limit of 0 fall between
        // the others and must not put the two generators out of step.
        const int32_t N = i % 50;
        const int32_t Draw = A.Random(N);
        EXPECT_EQ(Draw, B.Random(N));
        if (N > 0) {
            EXPECT_GE(Draw, 0);
            EXPECT_LT(Draw, N);
        } else {
            EXPECT_EQ(Draw, 0);
        }
    }
    // A draw that can only return 0 must still move the seed on; otherwise the later sequence
    // would depend on the limits asked for.
    const uint32_t Before = A.Seed();
    A.Random(0);
    EXPECT_NE(A.Seed(), Before);
    TTransitionRandom Zero(0);
    // The seed moves first and is then scaled: the limit times the seed, shifted down by 32 bits,
    // which keeps the result below the limit. A seed of 2147483648 with a limit of 100 would give
    // 50.
    EXPECT_EQ(Zero.Random(100), 0);  // seed 1 * 100 >> 32
    EXPECT_EQ(Zero.Seed(), 1u);
}

// ---------------------------------------------------------------- fans, polygons, rotation

TEST(Fan, QuarterFanCoversItsQuadrantOnly)
{
    const double Pi = std::numbers::pi;
    // Centre, radius, number of points, sweep and start angle. With y running down, the angle
    // grows from the right towards the bottom.
    const TTransitionRegion Q = FanRegion(50, 50, 40, 64, Pi / 2, 0);
    EXPECT_TRUE(Q.Contains(60, 60));   // x right, y down: the lower right quarter
    EXPECT_FALSE(Q.Contains(40, 60));
    EXPECT_FALSE(Q.Contains(60, 40));
    EXPECT_FALSE(Q.Contains(90, 90));  // beyond the radius
    const TTransitionRegion Whole = FanRegion(50, 50, 40, 360, 2 * Pi, 0);
    // The fan is a polygon of rounded points, not a true circle, so the area of about 5027 pixels
    // is allowed to be off by some 150.
    EXPECT_NEAR(static_cast<double>(Whole.PixelCount()), Pi * 40 * 40, Pi * 40 * 40 * 0.03);
}

TEST(Fan, NoPointsMeansNoPixels)
{
    // One point encloses no area, and a negative count has to be caught before it serves as a
    // size.
    for (int32_t Count : {0, -1, -1000, 1})
        EXPECT_TRUE(FanRegion(50, 50, 40, Count, 1.0, 0).Empty()) << Count;
}

TEST(Polygon, FillsByTheWindingRule)
{
    // A pentagram drawn in one stroke: its centre is wound twice, so the
    // winding rule fills it where alternate filling would leave a hole.
    std::vector<int32_t> Star;
    for (int32_t k = 0; k < 5; ++k) {
        // Turns by 144 degrees from one corner to the next, starting at the top. This skips a
        // corner each time, so the stroke crosses itself and goes round the centre twice.
        const double A = -std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
        Star.push_back(50 + static_cast<int32_t>(std::lround(std::cos(A) * 40)));
        Star.push_back(50 + static_cast<int32_t>(std::lround(std::sin(A) * 40)));
    }
    const TTransitionRegion R = PolygonRegion(Star);
    EXPECT_TRUE(R.Contains(50, 50));
    EXPECT_TRUE(R.Contains(50, 15));   // a point
    EXPECT_FALSE(R.Contains(10, 10));

    // The list holds x and y in turn, so the complete pairs form the triangle (0, 0), (10, 0),
    // (10, 10).
    const std::vector<int32_t> Odd{0, 0, 10, 0, 10, 10, 7};  // the stray 7 is ignored
    EXPECT_TRUE(PolygonRegion(Odd).Contains(8, 2));
    EXPECT_TRUE(PolygonRegion(std::vector<int32_t>{1, 1, 5, 5}).Empty());
    // Cut to a limit.
    const TTransitionRegion Cut = PolygonRegion(std::vector<int32_t>{-1000, -1000, 1000, -1000, 0, 1000}, Rect(0, 0, 8, 8));
    // The triangle is far larger than the limit and covers all 8 x 8 pixels of it; nothing beyond
    // may remain in the count or the bounds.
    EXPECT_EQ(Cut.PixelCount(), 64);
    EXPECT_EQ(Cut.Bounds(), Rect(0, 0, 8, 8));
}

TEST(Rotation, TurnsCountPlusOnePointsAroundTheCentre)
{
    std::vector<TPoint> P{{20, 10}, {10, 20}, {13, 10}, {99, 99}};
    // A Count of 2 turns three points, indices 0 to 2. The two tens are the centre's coordinates,
    // with the angle standing between them.
    RotatePoints(P, 2, 10, std::numbers::pi / 2, 10);
    // The point 10 to the right of the centre goes to 10 below it: a positive angle turns
    // clockwise on a picture whose y runs down.
    EXPECT_EQ(P[0], (TPoint{10, 20}));
    EXPECT_EQ(P[1], (TPoint{0, 10}));
    EXPECT_EQ(P[2], (TPoint{10, 13}));
    EXPECT_EQ(P[3], (TPoint{99, 99}));  // beyond Count
    std::vector<TPoint> Short{{5, 0}};
    // A Count beyond the list has to stop at its last point instead of writing past the end.
    RotatePoints(Short, 10, 0, std::numbers::pi, 0);  // no more than there are
    EXPECT_EQ(Short[0], (TPoint{-5, 0}));
}

// ---------------------------------------------------------------- mirrored stretch

TEST(MirroredStretch, FlipsEachAxisAsAsked)
{
    TBitmap Source;
    Source.SetPixelFormat(pf24bit);
    Source.SetSize(2, 2);
    Source.Canvas()->SetPixels(0, 0, clRed);
    Source.Canvas()->SetPixels(1, 0, clLime);
    Source.Canvas()->SetPixels(0, 1, clBlue);
    Source.Canvas()->SetPixels(1, 1, clWhite);
    struct TCase {
        bool V, H;
        TColor TopLeft, BottomRight;
    };
    // V exchanges the rows and H the columns. H alone brings lime to the top left, V alone blue,
    // and both together white.
    const TCase Cases[] = {{false, false, clRed, clWhite}, {false, true, clLime, clBlue},
                           {true, false, clBlue, clLime}, {true, true, clWhite, clRed}};
    for (const TCase& C : Cases) {
        TBitmap Target;
        Target.SetPixelFormat(pf24bit);
        // One pixel wider on each side than the 4 x 4 target rectangle, so the black border shows
        // whether the stretch keeps to it. A source pixel becomes a 2 x 2 block.
        Target.SetSize(6, 6);
        // The clip rectangle is larger than the bitmap, so it cuts nothing off and the target
        // rectangle alone sets the limits.
        StretchMirrored(*Target.Canvas(), Rect(1, 1, 5, 5), Source, C.V, C.H, Rect(-3, -3, 10, 10));
        EXPECT_EQ(Target.Canvas()->Pixels(1, 1), C.TopLeft) << C.V << C.H;
        EXPECT_EQ(Target.Canvas()->Pixels(4, 4), C.BottomRight) << C.V << C.H;
        EXPECT_EQ(Target.Canvas()->Pixels(0, 0), clBlack) << C.V << C.H;
        EXPECT_EQ(Target.Canvas()->Pixels(5, 5), clBlack) << C.V << C.H;
    }
}

// ---------------------------------------------------------------- frame sizes

TEST(FrameSizes, EveryBuilderFinishesOnTinyAndLargeFrames)
{
    struct TFrame {
        int32_t W, H;
    };
    for (const TFrame F : {TFrame{1, 1}, TFrame{8, 8}, TFrame{1920, 1080}, TFrame{0, 0}, TFrame{-4, 7}}) {
        // Negative sizes become an empty frame for counting, while the builders still get the raw
        // -4 and must cope with it.
        const TRect Frame = Rect(0, 0, std::max(F.W, 0), std::max(F.H, 0));
        for (int32_t Percent : {0, 37, 100}) {
            const TPercentSize S = PercentSize(Frame, Percent);
            TTransitionRandom Rng(static_cast<uint32_t>(Percent));
            for (int32_t Mode = 1; Mode <= 5; ++Mode) {
                // Twice the scaled size, because most modes need two widths: at 100 percent they
                // are just complete, and at 0 nothing may show.
                const TTransitionRegion Bars =
                    BarsRegion(2 * S.ScaledWidth, 2 * S.ScaledHeight, F.W, F.H, Mode, Mode);
                const TTransitionRegion Shreds =
                    ShredsRegion(S.ScaledWidth, S.ScaledHeight, F.W, F.H, Mode, Mode, Rng);
                const TTransitionRegion Specks =
                    SpecklesRegion(S.ScaledWidth, S.ScaledHeight, F.W, F.H, Mode, Mode, Rng);
                // Full cover is asked for only where the frame has pixels. Mode 3, which is whole
                // after one width already, is left out here.
                if (Percent == 100 && F.W > 0 && F.H > 0 && Mode != 3) {
                    EXPECT_EQ(CoveredIn(Bars, Frame), int64_t(F.W) * F.H) << F.W << " " << Mode;
                }
                if (Percent == 0) {
                    EXPECT_EQ(CoveredIn(Bars, Frame), 0) << F.W << " " << Mode;
                }
                // After clipping neither region can exceed the frame, so this is a loose bound;
                // the main point is that the builders come to an end with these sizes.
                EXPECT_LE(CoveredIn(Shreds, Frame) + CoveredIn(Specks, Frame), 2 * int64_t(Frame.Width()) * Frame.Height());
            }
            // The sweep is a full turn at 100 percent and 0.74 of pi at 37. The frame is passed as
            // the limit, so the count below needs no clipping of its own.
            const TTransitionRegion Fan =
                FanRegion(F.W / 2, F.H / 2, std::max(F.W, F.H), 120, Percent * std::numbers::pi / 50, 0, Frame);
            EXPECT_LE(Fan.PixelCount(), int64_t(Frame.Width()) * Frame.Height());
        }
    }
}

}  // namespace

namespace {

TEST(FrameSizes, StripesStayInTheFrameWhateverTheExtents)
{
    const TRect Frame = Rect(0, 0, 100, 50);
    // At the ends of the 32-bit range, adding jitter or a fringe to an extent would overflow, so
    // the builders have to limit it before they calculate.
    for (int32_t Extent : {INT32_MAX, INT32_MIN, -500, 100000}) {
        TTransitionRandom Rng(3);
        for (int32_t Mode = 1; Mode <= 5; ++Mode) {
            // The list is built in order from left to right, so the shreds draw from the generator
            // before the speckles do.
            for (const TTransitionRegion& R :
                 {BarsRegion(Extent, Extent, 100, 50, Mode, Mode), ShredsRegion(Extent, Extent, 100, 50, Mode, Mode, Rng),
                  SpecklesRegion(Extent, Extent, 100, 50, Mode, Mode, Rng)}) {
                TRect Inside;
                // Cutting the bounds to the frame must leave them unchanged. Empty regions are
                // accepted first, because IntersectRect returns false when nothing is left.
                EXPECT_TRUE(R.Empty() || (IntersectRect(Inside, R.Bounds(), Frame) && Inside == R.Bounds()))
                    << Extent << " " << Mode;
            }
        }
    }
}

}  // namespace
