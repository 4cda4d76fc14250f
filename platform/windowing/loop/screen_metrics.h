#pragma once

// The screen and window-frame measures the image views read once at
// start-up. Without a screen (no application instance yet, or a window
// system that reports nonsense) every field keeps the value of an ordinary
// desktop, so start-up never depends on having a display.

#include <cstdint>

struct TScreenMetrics {
    // Logical pixels per inch: what the desktop's font and layout scale
    // treat as an inch, not the panel's physical density.
    int32_t PixelsPerInchX = 96;
    int32_t PixelsPerInchY = 96;
    // Bits per pixel of the display.
    int32_t ColorDepth = 32;
    // The frames this platform's windows draw: a sunken 3-D edge, a plain
    // one-pixel border, and the thickness of a window scroll bar.
    int32_t EdgeX = 2;
    int32_t EdgeY = 2;
    int32_t BorderX = 1;
    int32_t BorderY = 1;
    int32_t VertScrollBarWidth = 16;
    int32_t HorzScrollBarHeight = 16;
};

// The primary screen's measures.
TScreenMetrics ReadScreenMetrics();

// A logical resolution as the views use it: the nearest whole number, or
// 96 when the value is not a usable resolution (not a number, or outside
// 24..2400 pixels per inch).
int32_t UsablePixelsPerInch(double Reported);
