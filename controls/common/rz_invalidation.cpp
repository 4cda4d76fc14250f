// Repaint requests of the frame routines.

#include "controls/common/RzCommon.h"
#include "platform/windowing/controls/controls_base.h"

void InvalidateNonClientFrame(TWinControl* Control, const TRect& Rect)
{
    // A window with nothing visible has an empty clipping box and no frame
    // to redraw. The platform's controls draw their frame with the rest, so
    // the frame is redrawn by repainting the control.
    (void)Rect;
    if (Control == nullptr || !Control->Showing() || Control->Width() <= 0 || Control->Height() <= 0)
        return;
    Control->Invalidate();
}

void InvalidateTransparentChildren(TWinControl* Container)
{
    if (Container == nullptr)
        return;
    for (int32_t i = 0; i < Container->ControlCount(); ++i) {
        TControl* Child = Container->Controls(i);
        int64_t Transparent = 0;
        if (Child->GetPublishedOrdinal("Transparent", Transparent) && Transparent == 1)
            Child->Invalidate();
    }
}
