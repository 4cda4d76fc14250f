#pragma once

// Properties that older stored forms carry but the kit no longer publishes.
// A form read by name hands them to SetPublishedOrdinal like any other
// property; the controls map them onto today's properties or drop them, so
// that such a form still loads. They are never answered by
// GetPublishedOrdinal: nothing writes them again.

#include <cstdint>
#include <string>

#include "controls/common/rz_types.h"
#include "platform/system/object.h"

// Readers that consume an old property's value and drop it: a Boolean, an
// identifier (an enumeration's ordinal) or a set (its bit mask). Each
// answers true, the answer for a name that was read.
struct TRzOldPropReader {
    static bool ReadOldBooleanProp(int64_t) { return true; }
    static bool ReadOldIdentProp(int64_t) { return true; }
    static bool ReadOldSetProp(int64_t) { return true; }
};

// The old frame properties of the framed edit, combo box, list box and the
// frame controller. "FrameFlat" was the flat look with a hot frame;
// "FrameFocusStyle" the frame style while focused, now the hot style;
// "FrameFlatStyle" has no counterpart. False when Name is none of them;
// otherwise Result is what SetPublishedOrdinal answers (false for an
// ordinal that is no frame style).
template <typename TControl>
bool RzReadOldFrameProperty(TControl* Control, const std::string& Name, int64_t Value, bool& Result)
{
    Result = true;
    if (SamePropertyName(Name, "FrameFlat")) {
        Control->SetFrameHotTrack(Value != 0);
        if (Value != 0) {
            Control->SetFrameStyle(fsStatus);
            Control->SetFrameHotStyle(fsLowered);
        }
    } else if (SamePropertyName(Name, "FrameFocusStyle")) {
        const auto Style = static_cast<TFrameStyleEx>(Value);
        Result = Value >= 0 && IsFrameStyle(Style);
        if (Result)
            Control->SetFrameHotStyle(Style);
    } else if (SamePropertyName(Name, "FrameFlatStyle")) {
        Result = TRzOldPropReader::ReadOldIdentProp(Value);
    } else {
        return false;
    }
    return true;
}
