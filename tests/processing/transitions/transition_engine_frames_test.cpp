// The engine's own effects against independent golden frames, and the
// random and centre effects by their properties.

#include <gtest/gtest.h>

#include <set>

#include "engine_golden_peer.h"
#include "processing/transitions/transition_engine.h"
#include "transition_engine_test_support.h"

using namespace enginetest;

namespace {

// A row of 37 pixels holds 111 bytes, not a multiple of four, so bitmaps with aligned rows carry
// padding here that Packed has to leave out.
constexpr int32_t W = 37, H = 23;  // odd sizes: the halves and the roundings differ

// A fresh transition from From to To with the step set and one frame composed.
std::vector<uint8_t> Compose(TIETransitionEffects& Engine, TBitmap& From, TBitmap& To, int32_t Type, int32_t Step)
{
    Engine.Start(From, To, TIETransitionType(Type), 60000);
    // Set after Start, so the frame is composed for the step asked for, whatever Start leaves
    // there.
    Engine.Step = Step;
    Engine.ComposeFrame();
    // Copied before Stop, which shrinks the frame bitmap back to one pixel.
    std::vector<uint8_t> Frame = Packed(*Engine.FrameBitmap());
    Engine.Stop();
    return Frame;
}

}  // namespace

TEST(TransitionEngineFrames, BlendsWipesSlidesAndPushesMatchTheIntegerFormulas)
{
    REQUIRE_PEER_TOOL("python3:numpy");
    auto From = NoisePicture(W, H, 1);
    auto To = NoisePicture(W, H, 2);
    TBareView View;
    View.SetBackground(TColor(0x00306090));  // red 0x90, green 0x60, blue 0x30
    TIETransitionEffects Engine(&View);

    std::vector<goldenpeer::TCase> Cases;
    // The loop counts through the enum, so the types between the two ends must keep consecutive
    // values. Steps 511 and 512 stand on either side of the half, where a two-part effect changes
    // over.
    for (int32_t Type = iettCrossDissolve; Type <= iettMoveDownUp2; ++Type)
        for (int32_t Step : {0, 511, 512, 700, 1024})
            Cases.push_back({Type, Step});
    for (int32_t Type : {int32_t(iettCenter1), int32_t(iettCenter2)})
        for (int32_t Step : {0, 512, 777, 1024})
            Cases.push_back({Type, Step});
    const auto Golden = goldenpeer::GoldenFrames(W, H, 0x90, 0x60, 0x30, Packed(*From), Packed(*To), Cases);
    ASSERT_TRUE(Golden.has_value());
    // The golden frames lie back to back in the order of Cases. One takes 37 * 23 * 3 = 2553
    // bytes, so case 2 is cut from bytes 5106 to 7659.
    const size_t FrameBytes = size_t(W) * H * 3;
    for (size_t I = 0; I < Cases.size(); ++I) {
        const std::vector<uint8_t> Frame = Compose(Engine, *From, *To, Cases[I].Type, Cases[I].Step);
        const std::vector<uint8_t> Expected(Golden->begin() + long(I * FrameBytes),
                                            Golden->begin() + long((I + 1) * FrameBytes));
        EXPECT_EQ(Frame, Expected) << "type " << Cases[I].Type << " step " << Cases[I].Step;
    }
}

TEST(TransitionEngineFrames, FadeOutThenInIsPureBackgroundHalfWay)
{
    auto From = NoisePicture(W, H, 3);
    auto To = NoisePicture(W, H, 4);
    TBareView View;
    View.SetBackground(TColor(0x00102030));
    TIETransitionEffects Engine(&View);
    // Step 512 is half of 1024: the old picture has faded out and the new one has not begun, so
    // neither noise picture may leave a trace.
    const std::vector<uint8_t> Frame = Compose(Engine, *From, *To, iettFadeOutIn, 512);
    // SolidPicture takes blue, green, red, the same order as the hex digits of the colour
    // 0x00102030.
    EXPECT_EQ(Frame, Packed(*SolidPicture(W, H, 0x10, 0x20, 0x30)));
}

TEST(TransitionEngineFrames, RandomPointsAndBoxesOnlyAddPixelsOfTheNewPicture)
{
    // From black, To white: every frame may only turn pixels white, and
    // each frame adds points only for the steps since the previous one.
    for (int32_t Type : {int32_t(iettRandomPoints), int32_t(iettRandomBoxes)}) {
        for (auto [FW, FH] : {std::pair{64, 40}, std::pair{13, 7}, std::pair{1, 1}}) {
            auto From = SolidPicture(FW, FH, 0, 0, 0);
            auto To = SolidPicture(FW, FH, 255, 255, 255);
            TIETransitionEffects Engine(nullptr);
            Engine.RandomSeed = 99;
            Engine.Start(*From, *To, TIETransitionType(Type), 60000);
            int64_t Previous = 0;
            // One transition runs through these steps without a restart, because the points pile
            // up in the frame; Compose would begin again from the old picture.
            for (int32_t Step : {0, 100, 400, 800, 1024}) {
                Engine.Step = Step;
                Engine.ComposeFrame();
                int64_t White = 0;
                for (uint8_t V : Packed(*Engine.FrameBitmap())) {
                    ASSERT_TRUE(V == 0 || V == 255);
                    // Counts bytes, not pixels: a white pixel adds 3, and a full 64 x 40 frame
                    // 7680.
                    White += V == 255;
                }
                EXPECT_GE(White, Previous) << Type << " " << FW << "x" << FH << " step " << Step;
                Previous = White;
                if (Step == 0) {
                    EXPECT_EQ(White, 0);
                }
            }
            // Near the end most of the frame shows the new picture.
            if (FW == 64) {
                // The bound is 6912 of 7680 bytes, which leaves room for places the random draws
                // miss.
                EXPECT_GT(Previous, int64_t(FW) * FH * 3 * 9 / 10) << Type << " " << FW << "x" << FH;
            }
        }
    }
}

TEST(TransitionEngineFrames, TheSameSeedGivesTheSameRandomFramesAndAnotherSeedOthers)
{
    auto From = SolidPicture(50, 30, 0, 0, 0);
    auto To = NoisePicture(50, 30, 5);
    auto Run = [&](uint32_t Seed) {
        // A new engine for each run, so that nothing drawn earlier carries over and the seed alone
        // decides the frame.
        TIETransitionEffects Engine(nullptr);
        Engine.RandomSeed = Seed;
        Engine.Start(*From, *To, iettRandomPoints, 60000);
        Engine.Step = 300;
        Engine.ComposeFrame();
        return Packed(*Engine.FrameBitmap());
    };
    EXPECT_EQ(Run(7), Run(7));
    EXPECT_NE(Run(7), Run(8));
}

TEST(TransitionEngineFrames, CentreZoomsCoverTheFrameAtTheEndAndShowTheOldPictureAtTheStart)
{
    auto From = SolidPicture(40, 30, 0, 0, 0);
    auto To = SolidPicture(40, 30, 255, 255, 255);
    TIETransitionEffects Engine(nullptr);
    EXPECT_EQ(Compose(Engine, *From, *To, iettCenterZoom1, 0), Packed(*From));
    EXPECT_EQ(Compose(Engine, *From, *To, iettCenterZoom1, 1024), Packed(*To));
    EXPECT_EQ(Compose(Engine, *From, *To, iettCenterZoom2, 0), Packed(*From));
    EXPECT_EQ(Compose(Engine, *From, *To, iettCenterZoom2, 1024), Packed(*To));
    // Half way: a centred block of the new picture 20 x 15.
    const std::vector<uint8_t> Half = Compose(Engine, *From, *To, iettCenterZoom1, 512);
    // The blue byte is enough: the pictures are black and white, so the channels agree.
    auto At = [&](int32_t X, int32_t Y) { return Half[size_t(Y * 40 + X) * 3]; };
    // The block starts at column (40 - 20) / 2 = 10 and ends at 29. Its top would be 7.5; rows 8
    // and 21 lie inside whether that becomes 7 or 8.
    EXPECT_EQ(At(10, 8), 255);
    EXPECT_EQ(At(29, 21), 255);
    EXPECT_EQ(At(9, 8), 0);
    EXPECT_EQ(At(30, 21), 0);
}
