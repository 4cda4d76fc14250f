#pragma once

// The arithmetic of the progress bar, apart from any drawing: how many parts
// make how many percent, how far the bar is filled, and how the LED segments
// share the interior.

#include <cstdint>

#include "controls/common/rz_types.h"
#include "platform/graphics/geometry.h"

// Percent of Done out of Total, rounded to nearest with halves to even
// (3 of 8 is 38, 1 of 8 is 12). Total must not be 0.
uint16_t PercentOfParts(uint32_t Done, uint32_t Total);

// The filled part of Interior for Percent: all of it at 100 or more; else
// from the left edge (horizontal) or up from the bottom (vertical) by
// Round(Percent x extent / 100).
TRect FilledBarRect(const TRect& Interior, uint16_t Percent, TOrientation Orientation);

// What is left of Interior beside the filled part.
TRect RemainingBarRect(const TRect& Interior, const TRect& Filled, TOrientation Orientation);

// The LED segments of an interior Length pixels long.
struct TRzLEDLayout {
    int32_t Count = 0;   // segments drawn
    int32_t Size = 0;    // pixels per segment
    int32_t Margin = 0;  // free pixels before the first segment
};

// Size is Length div NumSegments; a short bar (80 pixels or less) shows at
// most 10 segments; the room left over becomes further whole segments, and
// what still remains is split into the two end margins.
TRzLEDLayout LEDLayout(int32_t Length, int32_t NumSegments);

// Segments lit for Percent: Trunc(Percent x Count / 100), never more than
// Count, so a value above 100 keeps the bar inside its interior.
int32_t LitSegments(uint16_t Percent, int32_t Count);
