#pragma once

// Canvas lines and arcs for coordinates of any size. The canvas's own
// LineTo steps through every pixel of a line, visible or not; these cut
// away what lies far outside the canvas's clipping box first, moving the
// start by whole dash periods so that a dashed pen keeps its pattern.
// Near the box the pixels are the canvas's own.

#include <cstdint>

#include "platform/graphics/canvas.h"

// The canvas line from (X1, Y1) to (X2, Y2) with the canvas pen, its end
// pixel left out, as MoveTo and LineTo draw it. The pen position is left
// at (X2, Y2) when that fits in 32 bits.
void CanvasLineCut(TCanvas& Canvas, int64_t X1, int64_t Y1, int64_t X2, int64_t Y2);

// The elliptical arc of the canvas pen (as the platform's Arc): the part of
// the ellipse inscribed in (X1, Y1, X2, Y2) that runs counter-clockwise on
// the screen from where the ray from the centre towards (X3, Y3) crosses it
// to where the ray towards (X4, Y4) does; the whole ellipse when the two
// rays coincide. The ellipse runs through the centres of the rectangle's
// outer pixels, so it reaches the same first and last columns and rows as
// the canvas's Ellipse of that rectangle (right and bottom exclusive);
// nothing is drawn for a rectangle under 2 pixels wide or high. A one-pixel dashed
// pen runs its pattern along the whole arc.
void CanvasArc(TCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
               int32_t Y4);
