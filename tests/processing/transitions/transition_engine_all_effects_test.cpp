// Every transition type through the engine, on tiny frames, and the ones
// the engine and the region-clipped effects draw also on a full-HD frame
// (the table's block transfers have their own full-HD run), at the start,
// the middle and the end: nothing may reach outside the pictures (the
// sanitizers watch) or fail to finish.

#include <gtest/gtest.h>

#include "core/bitmap/iebitmap.h"
#include "processing/transitions/transition_clipped_effects.h"
#include "processing/transitions/transition_engine.h"
#include "transition_engine_test_support.h"

using namespace enginetest;

TEST(TransitionEngineAllEffects, EveryTypeComposesFramesOfEverySize)
{
    TIEBitmap Source;
    Source.Allocate(64, 48, ie24RGB);
    Source.Fill(double(RGB(1, 2, 3)));
    for (auto [W, H] : {std::pair{1920, 1080}, std::pair{8, 8}, std::pair{1, 1}, std::pair{5, 2}}) {
        auto From = NoisePicture(W, H, 21);
        auto To = NoisePicture(W, H, 22);
        TBareView View;
        TIETransitionEffects Engine(&View);
        Engine.SourceBitmap = &Source;
        Engine.PanZoomStart = TRect{-10, -10, 70, 60};
        Engine.PanZoomEnd = TRect{8, 8, 40, 30};
        // One start for all types: the type is switched on the running
        // transition, so each effect also draws over what others left.
        Engine.Start(*From, *To, iettCrossDissolve, 60000);
        for (int32_t Type = iettCrossDissolve; Type <= iettPanZoom; ++Type) {
            const bool DrawnHere =
                Type <= iettCenterZoom2 || Type == iettPanZoom || RegionClippedProc(Type - 1) != nullptr;
            if (W > 100 && !DrawnHere)
                continue;
            Engine.TransitionType = TIETransitionType(Type);
            Engine.RandomCount = 0;
            for (int32_t Step : {0, 512, 1024}) {
                Engine.Step = Step;
                Engine.ComposeFrame();
            }
            ASSERT_EQ(Engine.FrameBitmap()->Width(), W);
            ASSERT_EQ(Engine.FrameBitmap()->Height(), H);
        }
        Engine.Stop();
        EXPECT_EQ(View.Locks, 0);
    }
}

TEST(TransitionEngineAllEffects, StepsOutsideTheRangeReachTheEffectsClamped)
{
    // A step below 0 (the logarithmic curve's start) composes the first
    // frame; one above 1024 the last.
    auto From = NoisePicture(30, 20, 1);
    auto To = NoisePicture(30, 20, 2);
    for (int32_t Type : {int32_t(iettCrossDissolve), int32_t(iettMoveLeftRight1), int32_t(iettBarsInFromLeft)}) {
        TIETransitionEffects Engine(nullptr);
        Engine.RandomSeed = 4;
        auto FrameAt = [&](int32_t Step) {
            Engine.Start(*From, *To, TIETransitionType(Type), 60000);
            Engine.Step = Step;
            Engine.ComposeFrame();
            return Packed(*Engine.FrameBitmap());
        };
        EXPECT_EQ(FrameAt(-40), FrameAt(0)) << Type;
        EXPECT_EQ(FrameAt(5000), FrameAt(1024)) << Type;
        EXPECT_EQ(FrameAt(1024), Packed(*To)) << Type;
    }
}
