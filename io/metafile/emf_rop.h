#pragma once

// Raster operations as the EMF player writes them into its SVG: the
// element drawn carries data-rop="CC" or "CC #rrggbb", the ternary
// operation's index with the element's own colour as its source and the
// colour given as its pattern, or "CC X Y" with a brush's pixels as its
// pattern (data-rop-pattern, repeated from X, Y), and the renderer
// combines it with the pixels below (platform/metafile/svg_rop.h), only
// those within a box where the element is one of the parts a figure is
// cut into (data-rop-within), so that each pixel is combined once.

#include <cstdint>
#include <string>

#include "io/metafile/emf_dib.h"

// The truth tables' operands: a bit of an index is the result where the
// pattern, source and destination are those bits of these.
constexpr uint8_t EmfRopPattern = 0xF0, EmfRopSource = 0xCC, EmfRopDestination = 0xAA;

// Whether the operation's result depends on the operand (one of the
// three above).
bool EmfRopUses(uint8_t Code, uint8_t Operand);

// The operation with its pattern drawn as the source: for a brush that
// paints where no bitmap is (PatBlt, a blit without a source).
uint8_t EmfRopPatternAsSource(uint8_t Code);

// The ternary operation of a SetROP2 mix (R2_BLACK 1 to R2_WHITE 16), the
// pen or brush drawn as the source.
uint8_t EmfRopOfMix(int32_t Mix);

// The attribute (with a space before) for the operation, with the
// pattern's colour (a COLORREF) when the operation uses one.
void EmfAppendRop(std::string& Out, uint8_t Code, uint32_t PatternColour);

// The attributes (with a space before) for the operation with a pattern of
// many pixels: Tile repeated from (X, Y) in the SVG root's units, its
// transparent pixels leaving the destination.
void EmfAppendRopTile(std::string& Out, uint8_t Code, double X, double Y, const TEmfPixels& Tile);

// The attribute (with a space before) that keeps the operation to the
// pixels whose middles lie in the box from (L, T) up to (R, B), in the SVG
// root's units; an infinite side leaves the box open that way.
void EmfAppendRopWithin(std::string& Out, double L, double T, double R, double B);
