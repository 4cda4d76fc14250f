#pragma once

// Start-up and clean-up steps of the view modules, run by the library
// start-up in its fixed order. The vector-object view, the text control and
// the preset images are not part of the library yet: their steps have
// nothing to set up until they are.

// Antialiased canvas (defined with the canvas, views/canvas/iegdiplus.h).
void InitGdiPlusCanvas();
void DoneGdiPlusCanvas();

// Vector-object view.
void InitVectorObjects();
void DoneVectorObjects();

// Image view: sets DefaultDpiX and DefaultDpiY to 300.
void InitImageView();
void DoneImageView();

// Text editor control.
void InitTextControl();
void DoneTextControl();

// Preset images.
void InitPresetImages();
void DonePresetImages();
