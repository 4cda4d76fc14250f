#pragma once

// A window's scroll bars as procedure slots: the window's standard bars
// and the flat bars of the common controls, which the views choose between
// by their FlatScrollBars setting.
//
// The standard bars are the window's own (scroll_bars_window.cpp): a bar
// sits along the right or bottom edge while it is shown and takes its
// width from the client area; the user's clicks and drags on it reach the
// window as WM_VSCROLL / WM_HSCROLL messages (WParam: the scroll code in
// the low word, the thumb position in the high word), and the bar moves
// only when the window sets its position. The flat slots are empty, as when
// their library exports no such names: a caller that finds a flat slot
// empty uses the standard one.

#include <cstdint>

class TWinControl;

// The scroll-bar record (SCROLLINFO), 28 bytes.
struct SCROLLINFO {
    uint32_t cbSize = 0;
    uint32_t fMask = 0;
    int32_t nMin = 0;
    int32_t nMax = 0;
    uint32_t nPage = 0;
    int32_t nPos = 0;
    int32_t nTrackPos = 0;
};
static_assert(sizeof(SCROLLINFO) == 28, "SCROLLINFO is a 28-byte record");

// Bars.
constexpr int32_t SB_HORZ = 0;
constexpr int32_t SB_VERT = 1;
constexpr int32_t SB_CTL = 2;
constexpr int32_t SB_BOTH = 3;
// What a SCROLLINFO carries.
constexpr uint32_t SIF_RANGE = 0x1;
constexpr uint32_t SIF_PAGE = 0x2;
constexpr uint32_t SIF_POS = 0x4;
constexpr uint32_t SIF_DISABLENOSCROLL = 0x8;
constexpr uint32_t SIF_TRACKPOS = 0x10;
constexpr uint32_t SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
// Arrows to enable or disable.
constexpr uint32_t ESB_ENABLE_BOTH = 0;
constexpr uint32_t ESB_DISABLE_LTUP = 1;
constexpr uint32_t ESB_DISABLE_RTDN = 2;
constexpr uint32_t ESB_DISABLE_BOTH = 3;

// Messages and scroll codes.
constexpr uint32_t WM_HSCROLL = 0x0114;
constexpr uint32_t WM_VSCROLL = 0x0115;
constexpr int32_t SB_LINEUP = 0;
constexpr int32_t SB_LINELEFT = 0;
constexpr int32_t SB_LINEDOWN = 1;
constexpr int32_t SB_LINERIGHT = 1;
constexpr int32_t SB_PAGEUP = 2;
constexpr int32_t SB_PAGELEFT = 2;
constexpr int32_t SB_PAGEDOWN = 3;
constexpr int32_t SB_PAGERIGHT = 3;
constexpr int32_t SB_THUMBPOSITION = 4;
constexpr int32_t SB_THUMBTRACK = 5;
constexpr int32_t SB_TOP = 6;
constexpr int32_t SB_LEFT = 6;
constexpr int32_t SB_BOTTOM = 7;
constexpr int32_t SB_RIGHT = 7;
constexpr int32_t SB_ENDSCROLL = 8;

// Thickness of a window scroll bar in pixels.
constexpr int32_t WindowScrollBarSize = 16;

struct TScrollBarFunctions {
    // The position afterwards.
    int32_t (*SetScrollInfo)(TWinControl* Window, int32_t Bar, const SCROLLINFO& Info, bool Redraw) = nullptr;
    bool (*EnableScrollBar)(TWinControl* Window, int32_t Bar, uint32_t Arrows) = nullptr;
    bool (*ShowScrollBar)(TWinControl* Window, int32_t Bar, bool Show) = nullptr;
};

// The window's standard scroll bars.
TScrollBarFunctions& StandardScrollBarFunctions();
// Reads a window bar's range, page, position and thumb-track position
// (what Info.fMask asks for); false when the window has no such bar.
bool GetWindowScrollInfo(TWinControl* Window, int32_t Bar, SCROLLINFO& Info);
// Whether the window's bar is shown.
bool WindowScrollBarVisible(const TWinControl* Window, int32_t Bar);
// The flat scroll bars, looked up by name; empty entries are absent.
TScrollBarFunctions& FlatScrollBarFunctions();
