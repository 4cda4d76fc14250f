// Painting a parent's background and drawing behind a see-through control.

#include "controls/common/RzGrafx.h"
#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/forms/forms.h"

void PaintParentImage(TControl* Control, TCanvas& Canvas, bool InvalidateParent)
{
    if (Control == nullptr || Control->Parent() == nullptr)
        return;
    TWinControl* Parent = Control->Parent();

    // The parent paints in its own coordinates: move the origin to its
    // top-left corner and keep the drawing inside its client area.
    const int32_t Saved = Canvas.SaveDC();
    Canvas.OffsetViewportOrg(-Control->Left(), -Control->Top());
    Canvas.IntersectClipRect(Rect(0, 0, Parent->ClientWidth(), Parent->ClientHeight()));
    Parent->Perform(WM_ERASEBKGND, reinterpret_cast<intptr_t>(&Canvas), 0);
    Parent->Perform(WM_PAINT, reinterpret_cast<intptr_t>(&Canvas), 0);
    Canvas.RestoreDC(Saved);

    // Custom controls and forms repaint their own content anyway.
    if (InvalidateParent && dynamic_cast<TCustomControl*>(Parent) == nullptr &&
        dynamic_cast<TCustomForm*>(Parent) == nullptr && !Control->ComponentState().Contains(csDesigning))
        Parent->Invalidate();
}
