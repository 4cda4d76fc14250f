// TVevuzIzView: the messages the view handles itself. The I/O component's
// threads post IEM_UPDATE, IEM_PROGRESS and IEM_FINISHWORK; they arrive
// here on the GUI thread. The DirectShow notices have no sender on this
// platform and are left alone. The scroll-bar notices scroll the view.

#include "views/imageview/vevuzizview.h"

#include "io/component/io_messages.h"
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
    case IEM_DSHOWEVENT:
        return;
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
