#pragma once

// TIETransitionEffects: the engine that animates the change from one
// picture to another on a view. A timer drives it: every tick composes one
// frame of the chosen effect in the engine's own frame bitmap, has the view
// show it (the view draws it in its paint event) and advances the step from
// 0 to 1024 by the elapsed time. The engine draws the 30 basic effects and
// the pan and zoom itself; every other type comes from the effect table
// (transition_table_call.h).
//
// Nothing in the program starts a transition yet; Start is what a caller
// uses to set one going.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/system/object.h"
#include "processing/transitions/transition_regions.h"

class TBitmap;
class TIEBitmap;
class TIEView;
class TTimer;
class TIETransitionEffects;

// The transition kinds: 0 none, 1 to 30 drawn by the engine, 31 to 212 by
// the effect table, 213 the pan and zoom.
enum TIETransitionType : uint8_t {
    iettNone, iettCrossDissolve, iettFadeOut, iettFadeIn, iettFadeOutIn, iettLeftRight1, iettLeftRight2,
    iettRightLeft1, iettRightLeft2, iettUpDown1, iettUpDown2, iettDownUp1, iettDownUp2, iettFromUpLeft,
    iettFromUpRight, iettFromBottomLeft, iettFromBottomRight, iettMoveLeftRight1, iettMoveLeftRight2,
    iettMoveRightLeft1, iettMoveRightLeft2, iettMoveUpDown1, iettMoveUpDown2, iettMoveDownUp1, iettMoveDownUp2,
    iettRandomPoints, iettRandomBoxes, iettCenter1, iettCenter2, iettCenterZoom1, iettCenterZoom2,
    iettExpandFromLeft, iettExpandFromRight, iettExpandFromTop, iettExpandFromBottom, iettExpandFromTopLeft,
    iettExpandFromTopRight, iettExpandFromBottomLeft, iettExpandFromBottomRight, iettExpandInFromLeft,
    iettExpandInFromRight, iettExpandInFromTop, iettExpandInFromBottom, iettExpandInToVerticalCenter,
    iettExpandInToHorizon, iettExpandInFromSides, iettExpandInFromTopAndBottom, iettExpandOutFromHorizon,
    iettExpandOutFromVerticalCenter, iettWipeFromTopLeft, iettWipeFromTopRight, iettWipeFromBottomLeft,
    iettWipeFromBottomRight, iettWipeInFromTopAndBottom, iettWipeFromHorizon, iettWipeInFromSides,
    iettWipeOutFromVerticalCenter, iettBuildUpFromLeft, iettBuildUpFromRight, iettBuildUpFromTop,
    iettBuildUpFromBottom, iettUnrollFromLeft, iettUnrollFromRight, iettUnrollFromTop, iettUnrollFromBottom,
    iettSlideInFromLeft, iettSlideInFromRight, iettSlideInFromTop, iettSlideInFromBottom, iettShrinkToTopLeft,
    iettShrinkToTopRight, iettShrinkToBottomLeft, iettShrinkToBottomRight, iettShrinkToCenter,
    iettQuartersWipeInToCenter, iettQuartersExpandToCenter, iettQuartersSlideInToCenter, iettCurvedWipeFromLeft,
    iettCurvedWipeFromRight, iettCurvedWipeFromTop, iettCurvedWipeFromBottom, iettCurvedWipeFromTopLeft,
    iettCurvedWipeFromTopRight, iettCurvedWipeFromBottomLeft, iettCurvedWipeFromBottomRight, iettBarsInFromLeft,
    iettBarsInFromRight, iettBarsFromTop, iettBarsFromBottom, iettBarsLeftThenRight, iettBarsRightThenLeft,
    iettBarsTopThenBottom, iettBarsBottomThenTop, iettBarsFrombothSides, iettBarsFromTopAndBottom,
    iettShreddedFromLeft, iettShreddedFromRight, iettShreddedFromTop, iettShreddedFromBottom,
    iettShreddedFromTopAndLeft, iettShreddedFromTopAndRight, iettShreddedFromBottomAndLeft,
    iettShreddedFromBottomAndRight, iettShreddedFromHorizonAndLeft, iettShreddedFromHorizonAndRight,
    iettShreddedFromTopAndVerticalCenter, iettShreddedFromBottomAndVerticalCenter, iettShreddedFromCenter,
    iettShreddedToCenter, iettShreddedInToHorizon, iettShreddedInToVerticalCenter, iettShreddedOutFromHorizon,
    iettShreddedOutFromVerticalCenter, iettExpandingRectangles, iettExpandingTriangles, iettExpandingCircles,
    iettExpandingDiamonds, iettCircularWipeFromCenter, iettCircularWipeToCenter, iettCrisscrossWipeFromTopLeft,
    iettCrisscrossWipeFromTopRight, iettCrisscrossWipeFromBottomLeft, iettCrisscrossWipeFromBottomRight,
    iettCrisscrossWipeBounceFromTopLeft, iettCrisscrossWipeBounceFromTopRight,
    iettCrisscrossWipeBounceFromBottomLeft, iettCrisscrossWipeBounceFromBottomRight,
    iettCrisscrossWipeFromLeftRightAndTop, iettCrisscrossWipeFromLeftRightAndBottom,
    iettCrisscrossWipeFromLeftTopAndBottom, iettCrisscrossWipeFromTopLeftRightAndBottom,
    iettCrisscrossWipeFromRightTopAndBottom, iettCrisscrossWipeFromBottomLeftTopRight,
    iettWipeDiagonalFromTopLeft, iettWipeDiagonalFromTopRight, iettWipeDiagonalFromBottomLeft,
    iettWipeDiagonalFromBottomRight, iettDiagonalSweepClockwise, iettDiagonalSweepCounterClockwise,
    iettSweepClockwise, iettSweepCounterClockwise, iettStarburstClockwiseFromCenter,
    iettStarburstCounterClockwiseFromCenter, iettRotationalRectangle, iettRotationalRectangleCounterClockwise,
    iettRotationalStar, iettRotationalStarCounterClockwise, iettSpeckledWipeFromLeft, iettSpeckledWipeFromRight,
    iettSpeckledWipeFromTop, iettSpeckledWipeFromBottom, iettPushLeftAndSlideOut, iettPushRightAndSlideOut,
    iettPushUpAndSlideOut, iettPushDownAndSlideOut, iettPushAndSqueezeLeft, iettPushAndSqueezeRight,
    iettPushAndSqueezeUp, iettPushAndSqueezeDown, iettHorizontalBlinds, iettVerticalBlinds,
    iettUnevenBlindsFromLeft, iettUnevenBlindsFromRight, iettUnevenBlindsFromTop, iettUnevenBlindsFromBottom,
    iettRectanglesFromTheLeft, iettRectanglesFromTheRight, iettRectanglesFromTheTop,
    iettRectanglesFromTheBottom, iettSpirallingRectangleClockwise, iettSpirallingRectangleCounterClockwise,
    iettArrowWipeFromLeft, iettArrowWipeFromRight, iettArrowWipeFromTop, iettArrowWipeFromBottom,
    iettHorizontalBowTieWipe, iettVerticalBowTieWipe, iettDiagonalCrossFromCenter, iettDiagonalCrossToCenter,
    iettZigzagWipeFromHorizon, iettZigzagWipeFromVerticalCenter, iettDiamondWipeFromCenter,
    iettDiamondWipeToCenter, iettDiagonalBoxWipe, iettTriangularWipeEffect, iettRandomBigBoxesEffect,
    iettPageFlipEffect, iettPageFlipEffect2, iettZigzagWipeToHorizon, iettZigzagWipeToVerticalCenter,
    iettRandomHearts, iettRandomStar5s, iettRandomStar6s, iettRandomExplosions, iettExpandingHearts,
    iettExpandingStar5, iettExpandingStar6, iettExpandingExplosions, iettExpandingLightningBolts,
    iettHeartWipeOut, iettHeartWipeIn, iettStar5WipeOut, iettStar5WipeIn, iettStar6WipeOut, iettStar6WipeIn,
    iettExplosionWipeOut, iettExplosionWipeIn, iettCrossWipeOut, iettCrossWipeIn, iettHeartWipeInAndOut,
    iettStar5WipeInAndOut, iettStar6WipeInAndOut, iettExplosionWipeInAndOut, iettPanZoom
};

// Sender is the view.
using TIETransitionStepEvent = std::function<void(TObject* Sender, int32_t Step)>;
using TIEOnTransitionPaint =
    std::function<void(TObject* Sender, TBitmap* Bitmap, TIETransitionEffects* Transition, int32_t Step)>;

// The step of a transition Elapsed milliseconds into Duration along the
// curve Timing (0 linear, 1 exponential, 2 logarithmic), 0 to 1024; any
// other Timing keeps Current. The logarithmic curve starts below zero (and
// has no value at 0): it is held at 0 there.
int32_t TransitionCurveStep(uint8_t Timing, uint32_t Elapsed, int32_t Duration, int32_t Current);

class TIETransitionEffects : public TObject {
public:
    // Three 1 x 1 24-bit pictures, no transition, 1000 ms, linear timing;
    // the timer is owned by View (disabled, 1 ms). View may be nullptr (an
    // engine that only composes frames).
    explicit TIETransitionEffects(TIEView* View);
    ~TIETransitionEffects() override;
    TIETransitionEffects(const TIETransitionEffects&) = delete;
    TIETransitionEffects& operator=(const TIETransitionEffects&) = delete;

    // Every type from iettCrossDissolve to iettPanZoom can be drawn.
    static bool EffectsAvailable() { return true; }

    // Sets a transition going from From to To (the frame takes From's size;
    // To is stretched to it when it differs): the pictures become 24-bit,
    // the first frame is From, the step, the random count and the frame
    // count start at 0, the view's paint is locked (Stop releases it) and
    // the timer runs. TransitionType, Timing, UpdateOnStop, RandomSeed and,
    // for iettPanZoom, SourceBitmap, PanZoomStart and PanZoomEnd are read as
    // set before the call. A running transition is stopped first; iettNone
    // or an empty picture starts nothing.
    void Start(const TBitmap& From, const TBitmap& To, TIETransitionType Type, int32_t DurationMs);

    // Ends a running transition: timer off, the pictures back to 1 x 1, the
    // paint lock of the start released, Update when UpdateOnStop, then
    // OnTransitionStop. Nothing unless Running and the type is not
    // iettNone.
    void Stop();
    void SetOnTransitionPaint(TIEOnTransitionPaint Handler) { OnTransitionPaint = std::move(Handler); }
    // The timer's handler: one tick (step handler, compose, show, paint
    // handler, end test, next step).
    void TransitionStep(TObject* Sender);
    // Composes the frame of the current Step into FrameBitmap (what a tick
    // does before showing it); the step is clamped to 0..1024 first.
    void ComposeFrame();

    TBitmap* FromBitmap() const { return FFromBitmap.get(); }
    TBitmap* ToBitmap() const { return FToBitmap.get(); }
    TBitmap* FrameBitmap() const { return FFrameBitmap.get(); }
    TTimer* Timer() const { return FTimer; }
    TIEView* View() const { return FView; }

    // Source of iettPanZoom; not owned.
    TIEBitmap* SourceBitmap = nullptr;
    int32_t FrameWidth = 0;
    int32_t FrameHeight = 0;
    bool Running = false;
    int32_t Step = 0;
    int32_t RandomCount = 0;
    TIETransitionType TransitionType = iettNone;
    int32_t Duration = 1000;
    uint32_t StartTick = 0;
    bool UpdateOnStop = false;
    TRect PanZoomStart{};
    TRect PanZoomEnd{};
    // 0 linear, 1 exponential, 2 logarithmic.
    uint8_t Timing = 0;
    int32_t FrameCount = 0;
    // Seed of the next transition's own random generator; 0 takes one from
    // the clock when the transition starts.
    uint32_t RandomSeed = 0;

    TNotifyEvent OnTransitionStop;
    TIETransitionStepEvent OnTransitionStep;
    TIEOnTransitionPaint OnTransitionPaint;

private:
    // Shows Bitmap on the view (through its paint event).
    void Show(TBitmap* Bitmap);
    void DrawTableTransition(int32_t ClampedStep);
    void DrawPanZoom(int32_t ClampedStep);

    std::unique_ptr<TBitmap> FFromBitmap;
    std::unique_ptr<TBitmap> FToBitmap;
    std::unique_ptr<TBitmap> FFrameBitmap;
    TIEView* FView;
    // Owned by the view (it frees it with itself); the engine frees it
    // first when it goes before the view.
    TTimer* FTimer = nullptr;
    // The running transition's generator, and the fixed seed the random
    // shapes restart from on every frame.
    TTransitionRandom FRandom;
    uint32_t FPatternSeed = 0;
};
