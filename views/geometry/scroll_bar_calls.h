#pragma once

// The views' scroll-bar calls, each going to the flat scroll bars when
// Flat is set (and they exist) and to the window's standard bars otherwise.
// The platform's answers are not looked at.

#include <cstdint>

#include "platform/windowing/controls/scroll_bars.h"

// Range, page and position at once.
void SetScrollBarState(TWinControl* Handle, int32_t Bar, int32_t Min, int32_t Max, int32_t Page, int32_t Pos,
                       bool Redraw, bool Flat);
void SetScrollBarRange(TWinControl* Handle, int32_t Bar, int32_t Min, int32_t Max, bool Redraw, bool Flat);
void SetScrollBarPosition(TWinControl* Handle, int32_t Bar, int32_t Pos, bool Redraw, bool Flat);
void SetScrollInfoFlat(TWinControl* Handle, int32_t Bar, const SCROLLINFO& ScrollInfo, bool Redraw, bool Flat);
void EnableScrollBarFlat(TWinControl* Handle, int32_t Bar, uint32_t Arrows, bool Flat);
void ShowScrollBarFlat(TWinControl* Handle, int32_t Bar, bool Show, bool Flat);
