#pragma once

// Library-wide values of the image view module that readers and the image
// parameters read.

#include <cstdint>

// Default horizontal and vertical resolution in dots per inch, taken when a
// file or the parameters give none: 0 until the view module's start-up sets
// them to 300.
extern int32_t DefaultDpiX;
extern int32_t DefaultDpiY;

// The screen's logical pixels per inch in both directions, measured by the
// view module's start-up (96 before it and on every Linux desktop, whose
// logical resolution the platform's screen reports); the imaging-annotation
// writer stores them with embedded pictures.
extern int32_t ScreenPixelsPerInchX;
extern int32_t ScreenPixelsPerInchY;
