// The region-clipped effects: what each reveals at 0, 50 and 100 percent,
// the random patterns that only grow, the sweep's sliver, the empty region
// that draws nothing, and every effect on frames large and tiny.

#include <gtest/gtest.h>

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
