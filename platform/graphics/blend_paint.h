#pragma once

// Translucent and antialiased drawing on a canvas, by the rules of an
// antialiasing 2-D layer rather than the canvas's own: coordinates are
// floating and name pixel centres, so a filled rectangle (X, Y, Width,
// Height) covers the pixel centres X <= x < X + Width (and the same in y)
// and a line runs between the centres of its end pixels with flat ends.
// With Antialias the edges that fall between centres are blended by their
// coverage; without, a line covers its start pixel and leaves out its end
// pixel, as the canvas's LineTo does. Alpha runs from 0 (nothing drawn) to 255 (opaque); the colour
// is laid over what the canvas holds.

#include <cstdint>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"

void FillRectBlended(TCanvas& Canvas, double X, double Y, double Width, double Height, TColor Color, uint8_t Alpha,
                     bool Antialias);
// A line of Width pixels (below 1: one pixel).
void DrawLineBlended(TCanvas& Canvas, double X1, double Y1, double X2, double Y2, double Width, TColor Color,
                     uint8_t Alpha, bool Antialias);
