#pragma once

// Library-wide values of the image view module that readers and the image
// parameters read.

#include <cstdint>

class TPen;

// Default horizontal and vertical resolution in dots per inch, taken when a
// file or the parameters give none: 0 until the view module's start-up sets
// them to 300.
extern int32_t DefaultDpiX;
extern int32_t DefaultDpiY;

// The screen's logical pixels per inch in both directions, measured by the
// view module's start-up from the platform's screen (96 before it, and on a
// screen that reports no usable resolution); the imaging-annotation writer
// stores them with embedded pictures.
extern int32_t ScreenPixelsPerInchX;
extern int32_t ScreenPixelsPerInchY;

// The display's bits per pixel and whether the program runs in a remote
// session, read by the start-up.
extern int32_t ScreenColorDepth;
extern bool ScreenIsRemoteSession;

// The window frames of the platform, read by the start-up: the sunken
// 3-D edge, the one-pixel border, and the scroll bars' thickness.
extern int32_t SystemEdgeX;
extern int32_t SystemEdgeY;
extern int32_t SystemBorderX;
extern int32_t SystemBorderY;
extern int32_t SystemVertScrollBarWidth;
extern int32_t SystemHorzScrollBarHeight;

// The pen of the views' dotted lines (dots, inverting, one pixel wide):
// made by the start-up, freed by the clean-up; null outside them.
extern TPen* ViewDottedPen;
