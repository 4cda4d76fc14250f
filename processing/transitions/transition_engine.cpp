/*
 * Runs a timed change between two pictures: Start copies them, locks the view's painting and
 * enables the timer, and each tick composes the frame for the current Step, shows it and derives
 * the next Step from the clock. Composing splits by type into the basic effects, the pan and zoom,
 * and the effect table. Running ties the parts together: handlers called during a tick may stop
 * the transition, so it is tested again after they return. Stop undoes what Start set up, and it
 * does so only while Running is set.
 */
#include "processing/transitions/transition_engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/system/sysinfo.h"
#include "platform/windowing/loop/timer.h"
#include "processing/transitions/transition_engine_frame.h"
#include "processing/transitions/transition_table_call.h"
#include "views/base/ieview.h"

namespace {

constexpr int32_t FullStep = 1024;

std::unique_ptr<TBitmap> OnePixelPicture()
{
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetWidth(1);
    Bitmap->SetHeight(1);
    return Bitmap;
}

// The bitmap objects stay, so the accessors still return valid pointers, but the large pixel
// buffers are given up.
void BackToOnePixel(TBitmap& Bitmap)
{
    Bitmap.SetWidth(1);
    Bitmap.SetHeight(1);
}

// A seed for a transition started without one: the clock alone would give
// two transitions started in the same millisecond the same draws.
uint32_t FreshSeed()
{
    // Shared by all engines. Relaxed order is enough, since only the uniqueness of each number
    // counts.
    static std::atomic<uint32_t> Counter{0};
    const uint32_t N = Counter.fetch_add(1, std::memory_order_relaxed);
    const uint32_t Seed = GetTickCount() * 2654435761u ^ (N * 40503u + 0x9E3779B9u);
    // 0 is what RandomSeed uses for "no seed given", so it is not handed out as a seed.
    return Seed != 0 ? Seed : 1;
}

}  // namespace

// With 250 of 1000 ms gone, linear timing gives 256. Exponential timing runs from 6 at the start
// to 1003 at the full duration, and logarithmic timing passes 1024 shortly before the end and is
// held there.
int32_t TransitionCurveStep(uint8_t Timing, uint32_t Elapsed, int32_t Duration, int32_t Current)
{
    if (Timing > 2)
        return Current;
    if (Duration <= 0)
        return FullStep;
    const double T = double(Elapsed) / double(Duration);
    double V = 0;
    switch (Timing) {
    case 0:
        V = T * 1024.0;
        break;
    case 1:
        V = std::exp(T * 5.0 - 2.718) / 10.0 * 1024.0;
        break;
    default:
        // ln(0) has no value: the start of the curve is held at 0.
        V = T > 0 ? (std::log(T * 10.0) + 2.718) / 5.0 * 1024.0 : 0.0;
        break;
    }
    // Clamped before the conversion: effects never see a step outside
    // 0..1024 (the logarithmic curve begins below zero).
    V = std::clamp(V, 0.0, double(FullStep));
    return int32_t(std::trunc(V));
}

TIETransitionEffects::TIETransitionEffects(TIEView* View)
    : FFromBitmap(OnePixelPicture()), FToBitmap(OnePixelPicture()), FFrameBitmap(OnePixelPicture()), FView(View)
{
    FTimer = new TTimer(View);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(1);
    // The handler captures this, so the timer must not outlive the engine; the destructor deletes
    // it.
    FTimer->SetOnTimer([this](TObject* Sender) { TransitionStep(Sender); });
}

TIETransitionEffects::~TIETransitionEffects()
{
    // The view may still point to a bitmap of this engine, which is about to be freed.
    if (FView != nullptr && FView->TransitionFrame() != nullptr)
        FView->ShowTransitionFrame(nullptr);
    // The timer belongs to the view; freeing it here takes it out of the
    // view's list, so the view never frees it a second time.
    delete FTimer;
}

void TIETransitionEffects::Start(const TBitmap& From, const TBitmap& To, TIETransitionType Type, int32_t DurationMs)
{
    // Comes before the test below, so a call with iettNone or an empty picture still ends a
    // running transition.
    Stop();
    if (Type == iettNone || From.Empty() || To.Empty())
        return;
    const int32_t W = From.Width(), H = From.Height();
    FFromBitmap->Assign(From);
    FFromBitmap->SetPixelFormat(pf24bit);
    FToBitmap->Assign(To);
    FToBitmap->SetPixelFormat(pf24bit);
    if (FToBitmap->Width() != W || FToBitmap->Height() != H) {
        auto Fitted = std::make_unique<TBitmap>();
        Fitted->SetPixelFormat(pf24bit);
        Fitted->SetSize(W, H);
        Fitted->Canvas()->StretchDraw(TRect{0, 0, W, H}, *FToBitmap);
        // Replaces the object itself, so a pointer taken earlier from ToBitmap() is no longer
        // valid.
        FToBitmap = std::move(Fitted);
    }
    FFrameBitmap->Assign(*FFromBitmap);
    FrameWidth = W;
    FrameHeight = H;
    TransitionType = Type;
    Duration = DurationMs;
    Step = 0;
    RandomCount = 0;
    FrameCount = 0;
    const uint32_t Seed = RandomSeed != 0 ? RandomSeed : FreshSeed();
    FRandom.SetSeed(Seed);
    // The random shapes restart from this on every frame; a value apart
    // from the running generator's own sequence.
    FPatternSeed = Seed * 0x2C1B3C6Du + 0x297A2D39u;
    if (FView != nullptr)
        FView->LockPaint();
    Running = true;
    // Taken after the pictures are prepared, so that work does not use up part of the duration.
    StartTick = GetTickCount();
    FTimer->SetEnabled(true);
}

void TIETransitionEffects::Stop()
{
    if (!Running || TransitionType == iettNone)
        return;
    FTimer->SetEnabled(false);
    // Cleared before any handler runs, which makes a nested Stop do nothing.
    Running = false;
    // The view lets go of the frame before the bitmaps shrink.
    if (FView != nullptr)
        FView->ShowTransitionFrame(nullptr);
    BackToOnePixel(*FFrameBitmap);
    BackToOnePixel(*FFromBitmap);
    BackToOnePixel(*FToBitmap);
    if (FView != nullptr) {
        FView->DecPaintLock();
        if (UpdateOnStop) {
            FView->Invalidate();
            FView->Update();
        }
    }
    if (OnTransitionStop)
        OnTransitionStop(FView);
}

void TIETransitionEffects::Show(TBitmap* Bitmap)
{
    if (FView != nullptr)
        FView->ShowTransitionFrame(Bitmap);
}

void TIETransitionEffects::TransitionStep(TObject*)
{
    if (!Running)
        return;
    if (OnTransitionStep)
        OnTransitionStep(FView, Step);
    // A handler may have stopped the transition (the pictures are gone).
    if (!Running)
        return;
    ++FrameCount;
    // Draws the Step set by the previous tick, so the first tick shows step 0 however late it
    // comes.
    ComposeFrame();
    Show(FFrameBitmap.get());
    if (OnTransitionPaint)
        OnTransitionPaint(FView, FFrameBitmap.get(), this, Step);
    if (!Running)
        return;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const uint32_t Elapsed = GetTickCount() - StartTick;
    // A duration of 0 or less ends on the first tick.
    if (Duration <= 0 || Elapsed >= uint32_t(Duration)) {
        if (UpdateOnStop && TransitionType != iettPanZoom) {
            Show(FToBitmap.get());
            if (OnTransitionPaint)
                OnTransitionPaint(FView, FToBitmap.get(), this, FullStep);
        }
        Stop();
        // Leaves at once, so Step is not overwritten if OnTransitionStop has started another
        // transition.
        return;
    }
    Step = TransitionCurveStep(Timing, Elapsed, Duration, Step);
}

void TIETransitionEffects::ComposeFrame()
{
    // Step is public and may hold any value; only this local copy is limited.
    const int32_t S = std::clamp(Step, 0, FullStep);
    if (FrameWidth <= 0 || FrameHeight <= 0 || FFrameBitmap->Width() != FrameWidth ||
        FFrameBitmap->Height() != FrameHeight)
        return;
    // Relies on the enum keeping the basic effects together as types 1 to 30.
    if (TransitionType >= iettCrossDissolve && TransitionType <= iettCenterZoom2) {
        TEngineFrame F;
        F.FromBitmap = FFromBitmap.get();
        F.ToBitmap = FToBitmap.get();
        F.FrameBitmap = FFrameBitmap.get();
        F.W = FrameWidth;
        F.H = FrameHeight;
        F.Background = FView != nullptr ? ColorToRGB(FView->Background()) : clBlack;
        // Lent by pointer, so the generator and the count carry on from frame to frame.
        F.Random = &FRandom;
        F.RandomCount = &RandomCount;
        F.TakeRows();
        DrawBasicEffect(TransitionType, S, F);
    } else if (TransitionType == iettPanZoom) {
        DrawPanZoom(S);
    } else if (TransitionType != iettNone) {
        DrawTableTransition(S);
    }
}

void TIETransitionEffects::DrawTableTransition(int32_t ClampedStep)
{
    if (ClampedStep == 0) {
        FFrameBitmap->Assign(*FFromBitmap);
        return;
    }
    // Rounded to the nearest percent: step 512 gives 50, and 100 is reached from step 1019 on.
    const int32_t Percent = int32_t(std::nearbyint(ClampedStep / 1024.0 * 100.0));
    TTransitionCall Call{*FFrameBitmap->Canvas(), *FFrameBitmap, *FFromBitmap, *FToBitmap,
                         TRect{0, 0, FFrameBitmap->Width(), FFrameBitmap->Height()},
                         1, Percent, FRandom, FPatternSeed};
    DrawTableEffect(int32_t(TransitionType) - 1, Call);
}
