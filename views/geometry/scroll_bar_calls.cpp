/*
 * Sends scroll bar changes to a window through one of two function tables, flat or standard,
 * picked on each call. The calls that take plain numbers pack them into a SCROLLINFO and pass
 * through SetScrollInfoFlat. A function found in neither table makes the call do nothing.
 */
#include "views/geometry/scroll_bar_calls.h"

namespace {

// The flat bars' table when asked for and present, else the standard one.
template <class Slot>
Slot Choose(Slot TScrollBarFunctions::*Member, bool Flat)
{
    // The fallback is made per function, so a flat table with only some entries filled still
    // works.
    if (Flat) {
        if (Slot F = FlatScrollBarFunctions().*Member)
            return F;
    }
    return StandardScrollBarFunctions().*Member;
}

SCROLLINFO NewInfo(uint32_t Mask)
{
    // Callers fill only the fields their mask names.
    SCROLLINFO Info;
    Info.cbSize = sizeof(SCROLLINFO);
    Info.fMask = Mask;
    return Info;
}

}  // namespace

void SetScrollInfoFlat(TWinControl* Handle, int32_t Bar, const SCROLLINFO& ScrollInfo, bool Redraw, bool Flat)
{
    if (auto F = Choose(&TScrollBarFunctions::SetScrollInfo, Flat))
        F(Handle, Bar, ScrollInfo, Redraw);
}

void EnableScrollBarFlat(TWinControl* Handle, int32_t Bar, uint32_t Arrows, bool Flat)
{
    if (auto F = Choose(&TScrollBarFunctions::EnableScrollBar, Flat))
        F(Handle, Bar, Arrows);
}

void ShowScrollBarFlat(TWinControl* Handle, int32_t Bar, bool Show, bool Flat)
{
    if (auto F = Choose(&TScrollBarFunctions::ShowScrollBar, Flat))
        F(Handle, Bar, Show);
}

void SetScrollBarState(TWinControl* Handle, int32_t Bar, int32_t Min, int32_t Max, int32_t Page, int32_t Pos,
                       bool Redraw, bool Flat)
{
    // Range, page and position travel in one call, so the bar is not updated piecemeal.
    SCROLLINFO Info = NewInfo(SIF_RANGE | SIF_PAGE | SIF_POS);
    Info.nMin = Min;
    Info.nMax = Max;
    // The field is unsigned: a page of -1 would become 4294967295.
    Info.nPage = static_cast<uint32_t>(Page);
    Info.nPos = Pos;
    SetScrollInfoFlat(Handle, Bar, Info, Redraw, Flat);
}

void SetScrollBarRange(TWinControl* Handle, int32_t Bar, int32_t Min, int32_t Max, bool Redraw, bool Flat)
{
    SCROLLINFO Info = NewInfo(SIF_RANGE);
    Info.nMin = Min;
    Info.nMax = Max;
    SetScrollInfoFlat(Handle, Bar, Info, Redraw, Flat);
}

void SetScrollBarPosition(TWinControl* Handle, int32_t Bar, int32_t Pos, bool Redraw, bool Flat)
{
    SCROLLINFO Info = NewInfo(SIF_POS);
    Info.nPos = Pos;
    SetScrollInfoFlat(Handle, Bar, Info, Redraw, Flat);
}
