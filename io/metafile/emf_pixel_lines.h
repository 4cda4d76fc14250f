#pragma once

// Lines one pixel wide as GDI draws them: each line from one whole pixel
// to another steps along its longer axis a pixel at a time, one pixel a
// step, from its first pixel to short of its last (the next line of a
// figure starts there); across, the pixel nearest the line, the lesser of
// two equally near. Drawn as a stroke of the renderer, a line a pixel
// wide would cover two half-lit rows wherever it runs off the pixels'
// centres.

#include <functional>
#include <vector>

#include "io/metafile/emf_geometry.h"

// The pixels the one-pixel lines along Path (in the SVG's units) cover,
// its points rounded to Grid's whole pixels and its curves cut into short
// lines: each line's steps handed to Piece as a parallelogram (its four
// corners, in the SVG's units) whose rows or columns hold exactly the
// centre of each step's pixel, every parallelogram running the same way
// round, so that the winding rule fills their union and no pixel twice.
// With Dashes (lengths in steps, drawn then left, over again) the pattern
// runs on from line to line of a figure, each piece told whether it is a
// dash (Drawn) or a gap; without, every piece is drawn.
using TEmfPixelPiece = std::function<void(bool Drawn, const TEmfPoint* Corners)>;
void EmfPixelLines(const TEmfPath& Path, const TEmfGrid& Grid, const std::vector<double>& Dashes,
                   const TEmfPixelPiece& Piece);
