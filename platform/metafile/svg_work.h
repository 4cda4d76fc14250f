#pragma once

// What drawing a piece of SVG costs the renderer's processor, told from its
// markup before it is drawn. The renderer cannot be stopped inside a
// piece, so a piece that alone would take seconds (a path of thousands of
// edges that each cross the whole picture, a stroke cut into millions of
// dashes) must be known before it starts.

#include <cstdint>
#include <string>

// The work of drawing Piece at ScaleX x ScaleY device pixels per unit of
// its user space, in steps of some tens of nanoseconds: for each path
// (d="...", points="..."), the rows each of its edges crosses (a path
// all of whose edges are level or upright, a set of boxes, counts an edge
// each), twice over with a stroke's width when it is stroked, and the
// dashes its stroke is cut into; for each text, the square of its
// characters, as its layout slows with its length; for a flood fill
// (svg_flood.h), each of the SurfacePixels of the whole picture it is
// drawn on, for its area, its walk and its paint. Other shapes and
// pictures cost what their pixels cost, bounded by the band, and count
// nothing here.
int64_t SvgDrawWork(const std::string& Piece, double ScaleX, double ScaleY, int64_t SurfacePixels = 0);
