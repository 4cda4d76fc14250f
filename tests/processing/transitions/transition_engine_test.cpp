// The transition engine's frame: what a new engine holds, what Stop undoes
// and tells, and a tick that finds the time up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/system/sysinfo.h"
#include "platform/windowing/loop/timer.h"
#include "processing/transitions/transition_engine.h"
#include "views/base/ieview.h"

#include "transition_engine_test_support.h"

namespace {

using TCountingView = enginetest::TBareView;

// What a start establishes, without drawing anything.
void Start(TIETransitionEffects& Engine, TCountingView& View, TIETransitionType Type, int32_t Duration)
{
    Engine.TransitionType = Type;
    Engine.Duration = Duration;
    // Larger than one pixel, so that a test can see Stop shrink the pictures again.
    Engine.FromBitmap()->SetSize(20, 10);
    Engine.ToBitmap()->SetSize(20, 10);
    Engine.FrameBitmap()->SetSize(20, 10);
    // Elapsed time is counted from here; a stale start tick could make the first tick find the
    // time already up.
    Engine.StartTick = GetTickCount();
    // Takes the one lock that Stop has to give back through DecPaintLock.
    View.LockPaint();
    Engine.Running = true;
    // The tests here run no message loop, so ticks come from direct calls of TransitionStep and
    // not from the timer.
    Engine.Timer()->SetEnabled(true);
}

}  // namespace

TEST(TransitionEngine, ANewEngineIsIdleWithOnePixelPicturesAndADisabledTimerOwnedByTheView)
{
    // Declared before the engine and so destroyed after it: the engine's timer belongs to this
    // view.
    TCountingView View;
    TIETransitionEffects Engine(&View);
    EXPECT_FALSE(Engine.Running);
    EXPECT_EQ(Engine.TransitionType, iettNone);
    EXPECT_EQ(Engine.Duration, 1000);
    EXPECT_EQ(Engine.Timing, 0);
    EXPECT_FALSE(Engine.UpdateOnStop);
    EXPECT_EQ(Engine.SourceBitmap, nullptr);
    for (TBitmap* Picture : {Engine.FromBitmap(), Engine.ToBitmap(), Engine.FrameBitmap()}) {
        EXPECT_EQ(Picture->Width(), 1);
        EXPECT_EQ(Picture->Height(), 1);
        EXPECT_EQ(Picture->PixelFormat(), pf24bit);
    }
    EXPECT_FALSE(Engine.Timer()->Enabled());
    EXPECT_EQ(Engine.Timer()->Interval(), 1u);
    EXPECT_EQ(Engine.Timer()->Owner(), &View);
    EXPECT_TRUE(TIETransitionEffects::EffectsAvailable());
    // Pins the number of the type, since tests loop over the types as plain integers.
    EXPECT_EQ(int(iettPanZoom), 213);
}

TEST(TransitionEngine, StopUndoesTheStartAndTellsTheViewAndTheHandler)
{
    for (bool UpdateOnStop : {false, true}) {
        TCountingView View;
        TIETransitionEffects Engine(&View);
        TObject* StopSender = nullptr;
        Engine.OnTransitionStop = [&](TObject* Sender) { StopSender = Sender; };
        Engine.UpdateOnStop = UpdateOnStop;
        Start(Engine, View, iettCrossDissolve, 1000);
        Engine.Stop();
        EXPECT_FALSE(Engine.Running);
        EXPECT_FALSE(Engine.Timer()->Enabled());
        EXPECT_EQ(Engine.FrameBitmap()->Width(), 1);
        EXPECT_EQ(Engine.ToBitmap()->Height(), 1);
        EXPECT_EQ(View.Locks, 0);
        EXPECT_EQ(StopSender, &View);
        // The order counts: the paint lock is released first, then the view is updated.
        EXPECT_EQ(View.Calls, UpdateOnStop ? (std::vector<std::string>{"DecPaintLock", "Update"})
                                           : (std::vector<std::string>{"DecPaintLock"}));
        // A second Stop finds nothing running.
        Engine.Stop();
        // A second release would leave -1 here.
        EXPECT_EQ(View.Locks, 0);
    }
}

TEST(TransitionEngine, StopOfATransitionWithoutATypeDoesNothingEvenWhileRunning)
{
    TCountingView View;
    TIETransitionEffects Engine(&View);
    bool Stopped = false;
    Engine.OnTransitionStop = [&](TObject*) { Stopped = true; };
    Start(Engine, View, iettNone, 1000);
    Engine.Stop();
    EXPECT_TRUE(Engine.Running);
    EXPECT_FALSE(Stopped);
    // The lock taken by the helper is still held: Stop looks at the type as well as at Running.
    EXPECT_EQ(View.Locks, 1);
}

TEST(TransitionEngine, ATickReportsItsStepAndStopsWhenTheTimeIsUp)
{
    TCountingView View;
    TIETransitionEffects Engine(&View);
    std::vector<int32_t> Steps;
    Engine.OnTransitionStep = [&](TObject* Sender, int32_t Step) {
        EXPECT_EQ(Sender, &View);
        Steps.push_back(Step);
    };
    // At 60000 ms the linear step stays 0 for the first 58 ms (58 * 1024 / 60000 is 0.98), so a
    // quick test run finds 0 as its next step.
    Start(Engine, View, iettFadeIn, 60000);
    // A tick reports the step it finds and then works out the next, so this 17 must come out
    // first.
    Engine.Step = 17;
    Engine.TransitionStep(nullptr);
    EXPECT_TRUE(Engine.Running);
    // With no duration left the next tick is at its end: it still reports its step and counts its
    // frame, and then stops.
    Engine.Duration = 0;
    Engine.TransitionStep(nullptr);
    EXPECT_FALSE(Engine.Running);
    Engine.TransitionStep(nullptr);  // nothing runs: no step reported
    // The first tick set the next step from the elapsed time (none to speak
    // of in 60 s).
    EXPECT_EQ(Steps, (std::vector<int32_t>{17, 0}));
    // The count outlives the stop, and the third call adds nothing to it.
    EXPECT_EQ(Engine.FrameCount, 2);
}

TEST(TransitionEngine, AnEngineFreedBeforeItsViewTakesItsTimerAlong)
{
    TCountingView View;
    const int32_t Before = View.ComponentCount();
    {
        TIETransitionEffects Engine(&View);
        EXPECT_EQ(View.ComponentCount(), Before + 1);
    }
    // A timer left behind would stay with the view after its engine is gone.
    EXPECT_EQ(View.ComponentCount(), Before);
}
