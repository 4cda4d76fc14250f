// The engine driven by its timer on a view: the step curves, the frames
// reaching the window through the view's paint event, and what the end of
// a transition shows and tells.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/system/sysinfo.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/timer.h"
#include "processing/transitions/transition_engine.h"
#include "transition_engine_test_support.h"
#include "views/imageview/vevuzizview.h"

using namespace enginetest;

TEST(TransitionCurves, StepsFollowTheLinearExponentialAndLogarithmicCurves)
{
    struct Case {
        uint32_t Elapsed;
        int32_t Linear, Exponential, Logarithmic;
    } Cases[] = {
        {100, 102, 11, 556},
        {500, 512, 82, 886},
        {900, 921, 608, 1006},
        {1000, 1024, 1003, 1024},  // the logarithmic 1028 is held at 1024
        {3000, 1024, 1024, 1024},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(TransitionCurveStep(0, C.Elapsed, 1000, -1), C.Linear) << C.Elapsed;
        EXPECT_EQ(TransitionCurveStep(1, C.Elapsed, 1000, -1), C.Exponential) << C.Elapsed;
        EXPECT_EQ(TransitionCurveStep(2, C.Elapsed, 1000, -1), C.Logarithmic) << C.Elapsed;
    }
    // The logarithmic curve starts below zero and has no value at 0: the
    // step is held at 0, never handed on negative.
    EXPECT_EQ(TransitionCurveStep(2, 0, 1000, 55), 0);
    EXPECT_EQ(TransitionCurveStep(2, 5, 1000, 55), 0);
    EXPECT_EQ(TransitionCurveStep(2, 7, 1000, 55), 12);
    // An unknown curve keeps the step; a duration of 0 or less is at its end.
    EXPECT_EQ(TransitionCurveStep(3, 500, 1000, 77), 77);
    EXPECT_EQ(TransitionCurveStep(0, 0, 0, 77), 1024);
    EXPECT_EQ(TransitionCurveStep(0, 10, -5, 77), 1024);
}

namespace {

// A view drawn off screen at 40 x 30 showing a green picture.
std::unique_ptr<TVevuzIzView> GreenView()
{
    auto V = std::make_unique<TVevuzIzView>(nullptr);
    V->LockUpdate();
    V->SetBorderStyle(bsNone);
    V->SetBounds(0, 0, 40, 30);
    V->SetOffscreenRendering(true);
    V->GetIEBitmap()->Allocate(40, 30, ie24RGB);
    V->GetIEBitmap()->Fill(double(RGB(0, 255, 0)));
    V->UnlockUpdate();
    return V;
}

// The colour the window shows at (X, Y), painted as the platform paints it.
TColor Shown(TVevuzIzView& V, int32_t X, int32_t Y)
{
    TBitmap Shot;
    Shot.SetPixelFormat(pf24bit);
    Shot.SetSize(V.Width(), V.Height());
    V.PaintTo(*Shot.Canvas(), 0, 0);
    return Shot.Canvas()->Pixels(X, Y);
}

// Runs the message loop until the transition ends (a guard of 20 s
// against a transition that never would).
void RunToTheEnd(TIETransitionEffects& Engine)
{
    const uint32_t Begin = GetTickCount();
    while (Engine.Running && GetTickCount() - Begin < 20000) {
        Application->ProcessMessages();
        Sleep(1);
    }
}

struct TRecord {
    std::vector<int32_t> Steps;
    std::vector<std::pair<TBitmap*, int32_t>> Paints;
    int32_t Stops = 0;
};

void Listen(TIETransitionEffects& Engine, TRecord& R, TObject* ExpectedSender)
{
    Engine.OnTransitionStep = [&R, ExpectedSender](TObject* Sender, int32_t Step) {
        EXPECT_EQ(Sender, ExpectedSender);
        R.Steps.push_back(Step);
    };
    Engine.SetOnTransitionPaint([&R](TObject*, TBitmap* Bitmap, TIETransitionEffects*, int32_t Step) {
        R.Paints.emplace_back(Bitmap, Step);
    });
    Engine.OnTransitionStop = [&R](TObject*) { ++R.Stops; };
}

}  // namespace

TEST(TransitionTimer, TheTimerDrivesATransitionToItsEndAndTheViewShowsEveryFrame)
{
    auto V = GreenView();
    TIETransitionEffects& Engine = *V->GetTransitionEffects();
    TRecord R;
    Listen(Engine, R, V.get());
    Engine.UpdateOnStop = true;
    Engine.Timing = 1;  // exponential: never at 1024 before the end
    auto From = SolidPicture(40, 30, 0, 0, 255);  // red
    auto To = SolidPicture(40, 30, 255, 0, 0);    // blue
    EXPECT_EQ(Shown(*V, 5, 5), clLime);
    Engine.Start(*From, *To, iettCrossDissolve, 150);
    ASSERT_TRUE(Engine.Running);

    // One tick by hand: the window shows the frame (the red first frame),
    // not the view's own picture.
    Engine.TransitionStep(nullptr);
    EXPECT_EQ(Shown(*V, 5, 5), clRed);

    RunToTheEnd(Engine);
    ASSERT_FALSE(Engine.Running);
    ASSERT_GE(R.Steps.size(), 2u);
    EXPECT_EQ(R.Steps.front(), 0);
    for (size_t I = 1; I < R.Steps.size(); ++I) {
        EXPECT_GE(R.Steps[I], R.Steps[I - 1]);
        EXPECT_LT(R.Steps[I], 1024);
    }
    EXPECT_EQ(Engine.FrameCount, int32_t(R.Steps.size()));
    // Every frame was reported, then the new picture with step 1024.
    ASSERT_EQ(R.Paints.size(), R.Steps.size() + 1);
    EXPECT_EQ(R.Paints.back().first, Engine.ToBitmap());
    EXPECT_EQ(R.Paints.back().second, 1024);
    EXPECT_EQ(R.Paints.front().first, Engine.FrameBitmap());
    EXPECT_EQ(R.Stops, 1);
    EXPECT_FALSE(Engine.Timer()->Enabled());
    // The paint lock of the start is released and the view shows itself.
    EXPECT_EQ(V->TransitionFrame(), nullptr);
    EXPECT_EQ(V->UnlockPaint(), 0);
    EXPECT_EQ(Shown(*V, 5, 5), clLime);
}

TEST(TransitionTimer, WithoutUpdateOnStopNothingReplacesTheLastFrameAndTheViewIsNotUpdated)
{
    TBareView View;
    TIETransitionEffects Engine(&View);
    TRecord R;
    Listen(Engine, R, &View);
    auto From = SolidPicture(8, 8, 0, 0, 0);
    auto To = SolidPicture(8, 8, 255, 255, 255);
    Engine.Start(*From, *To, iettLeftRight1, 40);
    RunToTheEnd(Engine);
    ASSERT_FALSE(Engine.Running);
    ASSERT_FALSE(R.Paints.empty());
    for (const auto& P : R.Paints)
        EXPECT_EQ(P.first, Engine.FrameBitmap());
    EXPECT_EQ(View.Calls, std::vector<std::string>{"DecPaintLock"});
    EXPECT_EQ(View.Locks, 0);
    EXPECT_EQ(R.Stops, 1);
}

TEST(TransitionTimer, PanAndZoomNeverShowsTheToPictureAtTheEnd)
{
    TBareView View;
    TIETransitionEffects Engine(&View);
    TRecord R;
    Listen(Engine, R, &View);
    TIEBitmap Source;
    Source.Allocate(16, 16, ie24RGB);
    Source.Fill(double(RGB(9, 9, 9)));
    Engine.SourceBitmap = &Source;
    Engine.PanZoomStart = TRect{0, 0, 16, 16};
    Engine.PanZoomEnd = TRect{4, 4, 12, 12};
    Engine.UpdateOnStop = true;
    auto From = SolidPicture(8, 8, 0, 0, 0);
    Engine.Start(*From, *From, iettPanZoom, 40);
    RunToTheEnd(Engine);
    ASSERT_FALSE(Engine.Running);
    for (const auto& P : R.Paints)
        EXPECT_NE(P.first, Engine.ToBitmap());
    EXPECT_EQ(View.Calls, (std::vector<std::string>{"DecPaintLock", "Update"}));
}

TEST(TransitionTimer, AStepHandlerThatStopsTheTransitionEndsTheTick)
{
    TBareView View;
    TIETransitionEffects Engine(&View);
    int32_t Paints = 0;
    Engine.OnTransitionStep = [&](TObject*, int32_t) { Engine.Stop(); };
    Engine.SetOnTransitionPaint([&](TObject*, TBitmap*, TIETransitionEffects*, int32_t) { ++Paints; });
    auto From = SolidPicture(8, 8, 0, 0, 0);
    Engine.Start(*From, *From, iettCrossDissolve, 1000);
    Engine.TransitionStep(nullptr);
    EXPECT_FALSE(Engine.Running);
    EXPECT_EQ(Paints, 0);
    EXPECT_EQ(Engine.FrameCount, 0);
}

TEST(TransitionTimer, StartingWithoutATypeOrAPictureStartsNothing)
{
    TBareView View;
    TIETransitionEffects Engine(&View);
    auto From = SolidPicture(8, 8, 0, 0, 0);
    TBitmap Empty;
    Engine.Start(*From, *From, iettNone, 100);
    EXPECT_FALSE(Engine.Running);
    Engine.Start(Empty, *From, iettCrossDissolve, 100);
    EXPECT_FALSE(Engine.Running);
    EXPECT_EQ(View.Locks, 0);
    // A start while running ends the running transition first.
    Engine.Start(*From, *From, iettCrossDissolve, 60000);
    Engine.Start(*From, *From, iettFadeIn, 60000);
    EXPECT_EQ(View.Locks, 1);
    EXPECT_EQ(Engine.TransitionType, iettFadeIn);
    Engine.Stop();
    EXPECT_EQ(View.Locks, 0);
}
