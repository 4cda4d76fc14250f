// TVevuzIzView: the messages the view handles itself. The I/O component's
// threads post IEM_UPDATE, IEM_PROGRESS and IEM_FINISHWORK; they arrive
// here on the GUI thread. The capture object's frame and event notices
// (IEM_DSHOWNEWFRAME, IEM_DSHOWEVENT) carry the object; on Linux there is
// no video-device side that posts them, so only a caller posting them by
// hand reaches the events. The scroll-bar notices scroll the view.

#include "views/imageview/vevuzizview.h"

#include "io/component/io_messages.h"
#include "io/video/ieds.h"
#include "platform/windowing/controls/scroll_bars.h"

void TVevuzIzView::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case IEM_UPDATE:
        Update();
        return;
    case IEM_PROGRESS:
        if (FOnProgress)
            FOnProgress(this, int32_t(Message.WParam));
        return;
    case IEM_FINISHWORK:
        if (FOnFinishWork)
            FOnFinishWork(this);
        return;
    case IEM_DSHOWNEWFRAME:
        DShowNewFrameMessage(reinterpret_cast<TIEDirectShow*>(Message.LParam));
        return;
    case IEM_DSHOWEVENT: {
        const auto* Capture = reinterpret_cast<const TIEDirectShow*>(Message.LParam);
        if (Capture && Capture->Connected() && OnDShowEvent)
            OnDShowEvent(this);
        return;
    }
    case CM_WANTSPECIALKEY:
        CMWantSpecialKey(Message);
        return;
    case WM_HSCROLL:
    case WM_VSCROLL:
        TIEView::WndProc(Message);
        ScrollBarMessage(Message.Msg == WM_VSCROLL, int32_t(Message.WParam & 0xFFFF),
                         int32_t((uintptr_t(Message.WParam) >> 16) & 0xFFFF));
        return;
    default:
        TIEView::WndProc(Message);
        return;
    }
}

void TVevuzIzView::DShowNewFrameMessage(TIEDirectShow* Capture)
{
    if (!Capture)
        return;
    // No new frame notices pile up while the handler takes the frame; they
    // come back on afterwards also when the handler throws.
    struct TNoticesBackOn {
        TIEDirectShow* Capture;
        ~TNoticesBackOn() { Capture->FrameNotifications = true; }
    } BackOn{Capture};
    Capture->FrameNotifications = false;
    if (Capture->Connected() && OnDShowNewFrame)
        OnDShowNewFrame(this);
}

bool TVevuzIzView::WMEraseBkgnd(TCanvas& Canvas)
{
    // The paint handler covers every pixel.
    (void)Canvas;
    return false;
}

void TVevuzIzView::WMSetFocus()
{
    TIEView::WMSetFocus();
    Invalidate();
}

void TVevuzIzView::WMKillFocus()
{
    TIEView::WMKillFocus();
    Invalidate();
}
