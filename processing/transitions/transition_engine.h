#pragma once

// TIETransitionEffects: the engine that animates the change from one
// picture to another on a view. A timer drives it: every tick composes one
// frame of the chosen effect, shows it on the view and advances the step
// from 0 to 1024 by the elapsed time.
//
// This build holds the engine's frame (pictures, timer, handlers, Stop);
// the effects themselves are not drawn yet: EffectsAvailable() answers
// False and a tick composes nothing. Nothing in the program starts a
// transition; the views keep an engine so that their handlers and Running
// have a home.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/system/object.h"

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

class TIETransitionEffects : public TObject {
public:
    // Three 1 x 1 24-bit pictures, no transition, 1000 ms, linear timing;
    // the timer is owned by View (disabled, 1 ms).
    explicit TIETransitionEffects(TIEView* View);
    ~TIETransitionEffects() override;
    TIETransitionEffects(const TIETransitionEffects&) = delete;
    TIETransitionEffects& operator=(const TIETransitionEffects&) = delete;

    // False in this build: no effect can be drawn.
    static bool EffectsAvailable() { return false; }

    // Ends a running transition: timer off, the pictures back to 1 x 1, the
    // paint lock of the start released, Update when UpdateOnStop, then
    // OnTransitionStop. Nothing unless Running and the type is not
    // iettNone.
    void Stop();
    void SetOnTransitionPaint(TIEOnTransitionPaint Handler) { OnTransitionPaint = std::move(Handler); }
    // The timer's handler: one tick. With no effect available it composes
    // and shows nothing; an elapsed duration still stops the transition.
    void TransitionStep(TObject* Sender);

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

    TNotifyEvent OnTransitionStop;
    TIETransitionStepEvent OnTransitionStep;
    TIEOnTransitionPaint OnTransitionPaint;

private:
    std::unique_ptr<TBitmap> FFromBitmap;
    std::unique_ptr<TBitmap> FToBitmap;
    std::unique_ptr<TBitmap> FFrameBitmap;
    TIEView* FView;
    // Owned by the view (it frees it with itself); the engine frees it
    // first when it goes before the view.
    TTimer* FTimer = nullptr;
};
