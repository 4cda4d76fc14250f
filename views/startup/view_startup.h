#pragma once

// Start-up and clean-up steps of the view modules, run by the library
// start-up in its fixed order. The vector-object view is not part of the
// library yet: its steps have nothing to set up until it is.

// Antialiased canvas (defined with the canvas, views/canvas/iegdiplus.h).
void InitGdiPlusCanvas();
void DoneGdiPlusCanvas();

// Vector-object view.
void InitVectorObjects();
void DoneVectorObjects();

// Image view: sets DefaultDpiX and DefaultDpiY to 300.
void InitImageView();
void DoneImageView();

// Text editor control (views/text/ietextc.h).
void InitTextControl();
void DoneTextControl();

// Preset images (views/presets/iepresetim.h).
void InitPresetImages();
void DonePresetImages();
