#pragma once

// Start-up and clean-up steps of the view modules, run by the library
// start-up in its fixed order.

// Antialiased canvas (defined with the canvas, views/canvas/iegdiplus.h).
void InitGdiPlusCanvas();
void DoneGdiPlusCanvas();

// Vector-object view (views/vector/ievect_user_objects.cpp).
void InitVectorObjects();
void DoneVectorObjects();

// Image view: reads the screen (logical resolution, colour depth, remote
// session, window frames) into core/defaults/view_defaults.h, sets
// DefaultDpiX and DefaultDpiY to 300 and makes the shared dotted pen, which
// the clean-up frees.
void InitImageView();
void DoneImageView();

// Text editor control (views/text/ietextc.h).
void InitTextControl();
void DoneTextControl();

// Preset images (views/presets/iepresetim.h).
void InitPresetImages();
void DonePresetImages();
