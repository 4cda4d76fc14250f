#pragma once

// The custom frame shared by the kit's combo box, list box and edit: turning
// hot tracking on, and the frame's published properties as the combo box and
// the list box take them by name. What each control repaints afterwards is
// its own.

#include <cstdint>
#include <string>

#include "controls/common/rz_published.h"
#include "platform/graphics/colors.h"
#include "platform/system/object.h"
#include "platform/windowing/controls/components.h"

// Stores a hot-tracking flag; true also shows the frame and (outside
// loading) frames all sides. Tells whether the flag changed, so that the
// caller repaints only then.
template <typename TControl>
bool RzStoreFrameHotTrack(TControl* Control, bool& Field, bool Value)
{
    if (!StoreChanged(Field, Value))
        return false;
    if (Value) {
        Control->SetFrameVisible(true);
        if (!Control->ComponentState().Contains(csLoading))
            Control->SetFrameSides(sdAllSides);
    }
    return true;
}

// Sets a frame property by its published name. False when Name is not one of
// them; otherwise Result is what SetPublishedOrdinal answers (false for an
// ordinal that is no frame style).
template <typename TControl>
bool RzSetFramePublished(TControl* Control, const std::string& Name, int64_t Value, bool& Result)
{
    using C = TControl;
    const auto Col = static_cast<TColor>(static_cast<int32_t>(Value));
    Result = true;
    if (SamePropertyName(Name, "FrameColor"))
        Control->SetFrameColor(Col);
    else if (SamePropertyName(Name, "FrameHotColor"))
        Control->SetFrameHotColor(Col);
    else if (SamePropertyName(Name, "FrameHotTrack"))
        PutPublished(Control, &C::SetFrameHotTrack, Value);
    else if (SamePropertyName(Name, "FrameHotStyle"))
        Result = IsFrameStyle(static_cast<TFrameStyleEx>(Value)) && PutPublished(Control, &C::SetFrameHotStyle, Value);
    else if (SamePropertyName(Name, "FrameSides"))
        Control->SetFrameSides(SidesFromOrdinal(Value));
    else if (SamePropertyName(Name, "FrameStyle"))
        Result = IsFrameStyle(static_cast<TFrameStyleEx>(Value)) && PutPublished(Control, &C::SetFrameStyle, Value);
    else if (SamePropertyName(Name, "FrameVisible"))
        PutPublished(Control, &C::SetFrameVisible, Value);
    else if (SamePropertyName(Name, "FramingPreference"))
        PutPublished(Control, &C::SetFramingPreference, Value);
    else if (SamePropertyName(Name, "FrameControllerNotifications"))
        Control->SetFrameControllerNotifications(NotificationsFromOrdinal(Value));
    else
        return false;
    return true;
}
