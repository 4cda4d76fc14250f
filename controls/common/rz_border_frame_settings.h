#pragma once

// How the controls with a full border pair (labels and panels) take the
// frame controller's settings.

#include "controls/common/RzCommon.h"

// Applies the settings of FC that the control's notification mask lets
// through, each by the control's own setter, then invalidates the control:
// the frame style becomes BorderOuter, the sides BorderSides, the frame
// colour FlatColor (unadjusted); the colour and the parent-colour switch
// are taken over, and a new colour also sets the highlight and shadow of
// the bevels to lighter and darker shades of it.
template <typename BorderedControl>
void TakeBorderFrameSettings(BorderedControl& Control, const TRzFrameController& FC)
{
    const TRzFrameControllerNotifications N = Control.FrameControllerNotifications();
    if (N.Contains(fcpFrameStyle))
        Control.SetBorderOuter(FC.FrameStyle());
    if (N.Contains(fcpFrameSides))
        Control.SetBorderSides(FC.FrameSides());
    if (N.Contains(fcpFrameColor)) {
        Control.SetFlatColor(FC.FrameColor());
        Control.SetFlatColorAdjustment(0);
    }
    if (N.Contains(fcpColor))
        Control.SetColor(FC.Color());
    if (N.Contains(fcpParentColor))
        Control.SetParentColor(FC.ParentColor());
    if (N.Contains(fcpColor)) {
        Control.SetBorderHighlight(ShadeLighter(Control.Color(), 100));
        Control.SetBorderShadow(ShadeDarker(Control.Color(), 50));
    }
    Control.Invalidate();
}
