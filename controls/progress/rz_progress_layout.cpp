/*
 * Plain arithmetic without state: FilledBarRect's result feeds RemainingBarRect, so the two parts
 * meet without gap or overlap, and the Count from LEDLayout is what LitSegments works with.
 */
#include "controls/progress/rz_progress_layout.h"

#include <algorithm>

#include "platform/system/rounding.h"

uint16_t PercentOfParts(uint32_t Done, uint32_t Total)
{
    // Dividing as double keeps the fraction that integer division would drop.
    const double percent = static_cast<double>(Done) / static_cast<double>(Total) * 100.0;
    return static_cast<uint16_t>(Round(percent));
}

TRect FilledBarRect(const TRect& Interior, uint16_t Percent, TOrientation Orientation)
{
    TRect filled = Interior;
    if (Percent >= 100)
        return filled;
    if (Orientation == orVertical)
        filled.Top = Interior.Bottom - Round(Percent * static_cast<double>(Interior.Height()) / 100.0);
    else
        filled.Right = Interior.Left + Round(Percent * static_cast<double>(Interior.Width()) / 100.0);
    return filled;
}

TRect RemainingBarRect(const TRect& Interior, const TRect& Filled, TOrientation Orientation)
{
    TRect rest = Interior;
    if (Orientation == orVertical)
        rest.Bottom = Filled.Top;
    else
        rest.Left = Filled.Right;
    return rest;
}

TRzLEDLayout LEDLayout(int32_t Length, int32_t NumSegments)
{
    TRzLEDLayout layout;
    layout.Count = std::max(NumSegments, 1);
    layout.Size = Length / layout.Count;
    // At 80 pixels, 20 segments of 4 become 10 of 8.
    if (Length <= 80 && layout.Count > 10) {
        layout.Count = 10;
        layout.Size = Length / 10;
    }
    // Size is 0 when there are fewer pixels than segments, hence the guard. For 194 pixels and 20
    // segments, Size is 9, the 14 left over give one more segment, and Margin is 5 / 2 = 2.
    const int32_t extra = layout.Size > 0 ? (Length - layout.Size * layout.Count) / layout.Size : 0;
    if (extra > 0)
        layout.Count += extra;
    layout.Margin = (Length - layout.Size * layout.Count) / 2;
    return layout;
}

int32_t LitSegments(uint16_t Percent, int32_t Count)
{
    const int32_t lit = Trunc(static_cast<double>(Percent) * Count / 100.0);
    return std::min(lit, Count);
}
