#include "processing/transitions/transition_engine.h"

#include "platform/graphics/bitmap.h"
#include "platform/system/sysinfo.h"
#include "platform/windowing/loop/timer.h"
#include "views/base/ieview.h"

namespace {

std::unique_ptr<TBitmap> OnePixelPicture()
{
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetWidth(1);
    Bitmap->SetHeight(1);
    return Bitmap;
}

void BackToOnePixel(TBitmap& Bitmap)
{
    Bitmap.SetWidth(1);
    Bitmap.SetHeight(1);
}

}  // namespace

TIETransitionEffects::TIETransitionEffects(TIEView* View)
    : FFromBitmap(OnePixelPicture()), FToBitmap(OnePixelPicture()), FFrameBitmap(OnePixelPicture()), FView(View)
{
    FTimer = new TTimer(View);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(1);
    FTimer->SetOnTimer([this](TObject* Sender) { TransitionStep(Sender); });
}

TIETransitionEffects::~TIETransitionEffects()
{
    // The timer belongs to the view; freeing it here takes it out of the
    // view's list, so the view never frees it a second time.
    delete FTimer;
}

void TIETransitionEffects::Stop()
{
    if (!Running || TransitionType == iettNone)
        return;
    FTimer->SetEnabled(false);
    Running = false;
    BackToOnePixel(*FFrameBitmap);
    BackToOnePixel(*FFromBitmap);
    BackToOnePixel(*FToBitmap);
    if (FView != nullptr) {
        FView->DecPaintLock();
        if (UpdateOnStop)
            FView->Update();
    }
    if (OnTransitionStop)
        OnTransitionStop(FView);
}

void TIETransitionEffects::TransitionStep(TObject*)
{
    if (!Running)
        return;
    if (OnTransitionStep)
        OnTransitionStep(FView, Step);
    ++FrameCount;
    // No effect can be drawn in this build: the frame is neither composed
    // nor shown. The transition still ends when its time is up.
    const uint32_t Elapsed = GetTickCount() - StartTick;
    if (Elapsed >= uint32_t(Duration))
        Stop();
}
