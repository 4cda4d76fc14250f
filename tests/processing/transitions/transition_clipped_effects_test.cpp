// The region-clipped effects: what each reveals at 0, 50 and 100 percent,
// the random patterns that only grow, the sweep's sliver, the empty region
// that draws nothing, and every effect on frames large and tiny.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <cstring>
#include <set>

#include "platform/graphics/bitmap.h"
#include "processing/transitions/transition_clipped_effects.h"
#include "processing/transitions/transition_clipped_mask.h"
#include "processing/transitions/transition_shapes.h"
#include "transition_engine_test_support.h"

using namespace enginetest;

namespace {

std::vector<int32_t> ClippedEntries()
{
    std::vector<int32_t> Out;
    for (int32_t E = 0; E < 214; ++E)
        if (RegionClippedProc(E) != nullptr)
            Out.push_back(E);
    return Out;
}

// One frame of Entry at Percent over a black frame, the new picture white:
// the frame's pixels, 0 (old) or 255 (new) each byte.
struct TShot {
    std::unique_ptr<TBitmap> Frame;
    std::vector<uint8_t> Pixels;
    int64_t Revealed = 0;
};

TShot Shoot(int32_t Entry, int32_t W, int32_t H, int32_t Percent, uint32_t PatternSeed = 5, int32_t Extra = 1)
{
    auto From = SolidPicture(W, H, 0, 0, 0);
    auto To = SolidPicture(W, H, 255, 255, 255);
    TShot S;
    S.Frame = SolidPicture(W, H, 0, 0, 0);
    TTransitionRandom Random(17);
    const TTransitionCall Call{*S.Frame->Canvas(), *S.Frame, *From, *To, TRect{0, 0, W, H},
                               Extra, Percent, Random, PatternSeed};
    RegionClippedProc(Entry)(Call);
    S.Pixels = Packed(*S.Frame);
    for (size_t I = 0; I < S.Pixels.size(); I += 3)
        S.Revealed += S.Pixels[I] == 255;
    return S;
}

}  // namespace

TEST(ClippedEffects, EveryRegionClippedEntryHasAProcedureAndNoOtherDoes)
{
    std::set<int32_t> Expected;
    for (auto [First, Last] : {std::pair{76, 149}, std::pair{158, 184}, std::pair{189, 213}})
        for (int32_t E = First; E <= Last; ++E)
            Expected.insert(E);
    const std::vector<int32_t> Got = ClippedEntries();
    EXPECT_EQ(std::set<int32_t>(Got.begin(), Got.end()), Expected);
    EXPECT_EQ(RegionClippedProc(-1), nullptr);
    EXPECT_EQ(RegionClippedProc(214), nullptr);
}

TEST(ClippedEffects, CoverageGrowsFromNothingAtZeroToTheWholeFrameAtOneHundred)
{
    constexpr int32_t W = 60, H = 40;
    // What does not end on the whole frame: the sweeps stop one step short
    // of the full turn; shapes that do not tile leave gaps between them;
    // the stars, hearts, explosions and the cross grown out of the centre
    // stop at a finite size.
    std::set<int32_t> NotFullAtEnd = {138, 139, 200, 202, 204, 206, 208};
    for (int32_t E = 195; E <= 199; ++E)
        NotFullAtEnd.insert(E);
    for (int32_t E = 210; E <= 213; ++E)
        NotFullAtEnd.insert(E);
    // What already shows at 0: shreds jitter around their extent and
    // speckles throw their fringe ahead of it; the star, explosion and
    // cross wiped into the centre start as shapes whose points leave the
    // frame's corners open.
    std::set<int32_t> NotEmptyAtStart = {146, 147, 148, 149, 203, 207, 209};
    for (int32_t E = 94; E <= 111; ++E)
        NotEmptyAtStart.insert(E);
    for (int32_t E : ClippedEntries()) {
        const int64_t A = Shoot(E, W, H, 0).Revealed;
        const int64_t B = Shoot(E, W, H, 50).Revealed;
        const int64_t C = Shoot(E, W, H, 100).Revealed;
        EXPECT_LE(A, B) << "entry " << E;
        EXPECT_LE(B, C) << "entry " << E;
        EXPECT_GT(C, 0) << "entry " << E;
        if (!NotEmptyAtStart.contains(E)) {
            EXPECT_EQ(A, 0) << "entry " << E;
        }
        if (!NotFullAtEnd.contains(E)) {
            EXPECT_EQ(C, W * H) << "entry " << E;
        }
    }
}

TEST(ClippedEffects, AnEmptyRegionDrawsNothingRatherThanTheWholePicture)
{
    // Bars at 0 percent make a region of empty rectangles: nothing of the
    // new picture may appear (an empty region is no "no clipping").
    for (int32_t E : {84, 92, 118, 131, 158, 160, 164, 112})
        EXPECT_EQ(Shoot(E, 30, 20, 0).Revealed, 0) << "entry " << E;
}

TEST(ClippedEffects, RandomShapesAndBoxesKeepEveryCellOnceShown)
{
    for (int32_t E : {184, 191, 192, 193}) {
        TShot Previous = Shoot(E, 90, 60, 10);
        for (int32_t P : {30, 60, 90}) {
            TShot Now = Shoot(E, 90, 60, P);
            for (size_t I = 0; I < Now.Pixels.size(); ++I) {
                if (Previous.Pixels[I] == 255) {
                    ASSERT_EQ(Now.Pixels[I], 255) << "entry " << E << " percent " << P << " byte " << I;
                }
            }
            EXPECT_GT(Now.Revealed, Previous.Revealed) << "entry " << E << " percent " << P;
            Previous = std::move(Now);
        }
        // The pattern belongs to the transition: another one has another.
        EXPECT_NE(Shoot(E, 90, 60, 50, 5).Pixels, Shoot(E, 90, 60, 50, 6).Pixels) << "entry " << E;
    }
}

TEST(ClippedEffects, RandomExplosionsTurnRoundBetweenOddAndEvenPercents)
{
    // Every cell drawn at both percents (the same draws), so only the
    // orientation can make the frames differ.
    EXPECT_NE(Shoot(194, 90, 60, 99).Pixels, Shoot(194, 90, 60, 100).Pixels);
}

TEST(ClippedEffects, TheSweepLeavesItsLastStepUncoveredJustBeforeStraightUp)
{
    for (auto [E, Clockwise] : {std::pair{138, true}, std::pair{139, false}}) {
        const TShot S = Shoot(E, 100, 100, 100);
        ASSERT_LT(S.Revealed, 100 * 100);
        // The uncovered wedge starts at the centre and opens upwards on
        // the side the sweep comes from.
        for (int32_t Y = 0; Y < 100; ++Y)
            for (int32_t X = 0; X < 100; ++X)
                if (S.Pixels[size_t(Y * 100 + X) * 3] == 0) {
                    EXPECT_LT(Y, 50) << X << "," << Y;
                    if (Clockwise) {
                        EXPECT_LE(X, 50) << X << "," << Y;
                    } else {
                        EXPECT_GE(X, 49) << X << "," << Y;
                    }
                }
    }
}

TEST(ClippedEffects, ShrinkingZigzagsGoFromTheOldPictureToTheNew)
{
    for (int32_t E : {189, 190}) {
        EXPECT_EQ(Shoot(E, 60, 40, 0).Revealed, 0) << E;
        EXPECT_EQ(Shoot(E, 60, 40, 100).Revealed, 60 * 40) << E;
        const int64_t Half = Shoot(E, 60, 40, 50).Revealed;
        EXPECT_GT(Half, 0) << E;
        EXPECT_LT(Half, 60 * 40) << E;
    }
}

TEST(ClippedEffects, EveryEffectCopesWithTinyFramesAndPercentsOutsideTheRange)
{
    // The engine clamps; a direct caller might not. Nothing may reach
    // outside the frame (the sanitizers watch) or loop without end.
    for (int32_t E : ClippedEntries())
        for (auto [W, H] : {std::pair{1, 1}, std::pair{8, 8}, std::pair{3, 17}, std::pair{17, 3}})
            for (int32_t P : {-5, 0, 1, 37, 100, 150})
                Shoot(E, W, H, P, 3, E == 183 ? 1000 : 1);
}

TEST(RevealMask, CopiesExactlyTheCoveredPixelsOnAFrameLargeEnoughForEveryCore)
{
    constexpr int32_t W = 700, H = 300;
    TRevealMask Mask(W, H);
    Mask.AddRect(TRect{-5, 10, 300, 200});
    Mask.Toggle(TTransitionRegion::FromEllipse(TRect{100, 50, 650, 290}, Mask.Frame()));
    Mask.AddRect(TRect{690, 290, 800, 400});
    auto Frame = SolidPicture(W, H, 1, 2, 3);
    auto To = NoisePicture(W, H, 11);
    Mask.Reveal(*Frame, *To);
    for (int32_t Y = 0; Y < H; ++Y) {
        const uint8_t* F = Frame->ScanLine(Y);
        const uint8_t* T = To->ScanLine(Y);
        for (int32_t X = 0; X < W; ++X) {
            const uint8_t* Want = Mask.Covered(X, Y) ? T + 3 * X : nullptr;
            const uint8_t Old[3] = {1, 2, 3};
            ASSERT_EQ(0, std::memcmp(F + 3 * X, Want ? Want : Old, 3)) << X << "," << Y;
        }
    }
    // The toggled ellipse took pixels out of the first rectangle.
    EXPECT_TRUE(Mask.Covered(0, 10));
    EXPECT_FALSE(Mask.Covered(250, 150));
    EXPECT_TRUE(Mask.Covered(400, 150));
}

TEST(RevealMask, AShapeMadeOnceAndStampedCoversWhatTheShapeMadeInPlaceCovers)
{
    // The grids of expanding and random shapes stamp one shape over every
    // cell; moved by whole pixels it must land on the same pixels as the
    // shape made in its cell, also where a cell is cut by the frame.
    constexpr int32_t W = 120, H = 90;
    for (int32_t Code : {0, 1, 6, 8, 9, 10, 15})
        for (auto [X, Y] : {std::pair{60, 45}, std::pair{5, 7}, std::pair{115, 88}}) {
            const int32_t R = 23;
            TRevealMask Stamped(W, H), InPlace(W, H);
            Stamped.AddAt(ShapeRegionInRect(Code, TRect{-R, -R, R, R}), X, Y);
            InPlace.Add(ShapeRegionInRect(Code, TRect{X - R, Y - R, X + R, Y + R}, InPlace.Frame()));
            int64_t Covered = 0;
            for (int32_t PY = 0; PY < H; ++PY)
                for (int32_t PX = 0; PX < W; ++PX) {
                    ASSERT_EQ(Stamped.Covered(PX, PY), InPlace.Covered(PX, PY))
                        << "shape " << Code << " at " << X << "," << Y << " pixel " << PX << "," << PY;
                    Covered += InPlace.Covered(PX, PY);
                }
            EXPECT_GT(Covered, 0) << Code;
        }
}

// Frames against a model of each effect's geometry worked out on its own,
// pixel by pixel: a bars effect from the wrong side or a corner wipe in
// the wrong corner reveals as many pixels but other ones. The frame is 100
// x 50, so the scaled size at P percent is P x P/2 and the bars are 2
// pixels high (or wide). Bars are rectangles and must match exactly; a
// pixel of a wipe that the model puts within one pixel of the slanted edge
// may go either way.
TEST(ClippedEffects, BarsAndCornerWipesRevealWhereTheirGeometrySays)
{
    constexpr int32_t W = 100, H = 50, Bar = 2;
    // Bars from one side, over twice the scaled size: every other bar
    // first, the bars between them in the second half.
    auto BarsFrom = [](bool Vertical, bool FromFar) {
        return [=](int32_t X, int32_t Y, int32_t P) {
            const int32_t Along = Vertical ? Y : X, Across = Vertical ? X : Y;
            const int32_t Length = Vertical ? H : W;
            const int32_t Extent = 2 * (Vertical ? P / 2 : P);
            const int32_t Reach = (Across / Bar) % 2 == 0 ? std::min(Extent, Length) : std::max(0, Extent - Length);
            return FromFar ? Along >= Length - Reach : Along < Reach;
        };
    };
    // A right triangle in a corner whose legs along the sides are twice
    // the scaled size; Right and Bottom pick the corner.
    auto Corner = [](bool Right, bool Bottom) {
        return [=](int32_t X, int32_t Y, int32_t P) {
            const double U = ((Right ? W - X : X) + (Right ? -0.5 : 0.5)) / (2.0 * P);
            const double V = ((Bottom ? H - Y : Y) + (Bottom ? -0.5 : 0.5)) / (2.0 * (P / 2));
            return U + V < 1;
        };
    };
    const struct {
        int32_t Entry;
        const char* What;
        std::function<bool(int32_t, int32_t, int32_t)> Model;
        bool Exact;
    } Cases[] = {
        {84, "bars from the left", BarsFrom(false, false), true},
        {85, "bars from the right", BarsFrom(false, true), true},
        {86, "bars from the top", BarsFrom(true, false), true},
        {87, "bars from the bottom", BarsFrom(true, true), true},
        {132, "wipe from the top left corner", Corner(false, false), false},
        {133, "wipe from the top right corner", Corner(true, false), false},
        {134, "wipe from the bottom left corner", Corner(false, true), false},
        {135, "wipe from the bottom right corner", Corner(true, true), false},
    };
    for (const auto& C : Cases)
        for (int32_t P : {10, 30, 70}) {
            const TShot S = Shoot(C.Entry, W, H, P);
            int64_t Wrong = 0, Shown = 0;
            for (int32_t Y = 0; Y < H; ++Y)
                for (int32_t X = 0; X < W; ++X) {
                    const bool Want = C.Model(X, Y, P);
                    const bool Got = S.Pixels[size_t(Y * W + X) * 3] == 255;
                    Shown += Want;
                    if (Got == Want)
                        continue;
                    bool Edge = false;
                    for (int32_t DY = -1; DY <= 1 && !C.Exact; ++DY)
                        for (int32_t DX = -1; DX <= 1; ++DX)
                            Edge = Edge || C.Model(X + DX, Y + DY, P) != Want;
                    if (!Edge && ++Wrong <= 3)
                        ADD_FAILURE() << C.What << " at " << P << "%: pixel " << X << "," << Y
                                      << (Got ? " shown" : " not shown");
                }
            EXPECT_EQ(Wrong, 0) << C.What << " at " << P << "%";
            EXPECT_GT(Shown, 0) << C.What << " at " << P << "%";  // the model reveals something to compare
        }
}
