#pragma once

// The state of the EMF player's device context: what SaveDC saves and
// RestoreDC brings back, and the objects records select into it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "io/metafile/emf_dib.h"
#include "io/metafile/emf_geometry.h"
#include "io/metafile/emf_region.h"

struct TEmfPen {
    bool Null = false;
    uint32_t Colour = 0;
    // In logical units, for a geometric pen; a cosmetic pen is one pixel.
    double Width = 0;
    bool Geometric = false;
    // CreatePen's solid pen one unit wide: geometric, its width growing
    // with the transform, but while that width is a pixel or less drawn
    // as the one-pixel line of a cosmetic pen, without ends or joins.
    bool OneUnit = false;
    uint32_t Style = 0;  // PS_SOLID... with its end cap and join
    std::vector<double> UserDashes;
};

// An SVG definition a brush paints with, written once; a monochrome
// pattern's once for each pair of colours it is drawn in.
struct TEmfPaintDef {
    TEmfPixels Pixels;
    int Id = -1;
    // Monochrome: Pixels black for the bits drawn in the text colour,
    // white for those drawn in the background colour.
    bool Mono = false;
    std::map<uint64_t, int> MonoIds;
};

struct TEmfBrush {
    uint32_t Style = 0;  // BS_SOLID, BS_NULL, BS_HATCHED, a pattern
    uint32_t Colour = 0xFFFFFF;
    uint32_t Hatch = 0;
    std::shared_ptr<TEmfPaintDef> Pattern;
};

struct TEmfFont {
    int32_t Height = -12, Escapement = 0, Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    std::string Family;  // escaped for XML
};

// A clip path among those the clip is cut by: device-space figures.
struct TEmfClipPath {
    TEmfPath Path;
    bool Winding = false;
};

// The clip: everything, or a region of pixels, and in both cases within
// every path of Paths. Shared between saved states, and changed in place
// only while nothing else holds it and it is not written yet; the SVG
// definition of it written once.
struct TEmfClip {
    bool All = true;
    TEmfRegion Region;
    std::vector<std::shared_ptr<const TEmfClipPath>> Paths;
    // Its definitions once written: one a path, then the region's. Each
    // clips a group of its own, nested, for the renderer takes no clip of
    // a clip path.
    std::vector<int> Ids;
    // The region's runs, counted when it is first used.
    size_t Runs = 0;
    bool Counted = false;
};

enum class TEmfObjectKind { None, Pen, Brush, Font, Palette };

struct TEmfObject {
    TEmfObjectKind Kind = TEmfObjectKind::None;
    TEmfPen Pen;
    TEmfBrush Brush;
    TEmfFont Font;
    // A logical palette's entries (COLORREFs, their flags in the high
    // byte); a palette changed after it was selected is a new one.
    std::shared_ptr<const std::vector<uint32_t>> Palette;
};

struct TEmfDc {
    TEmfMatrix World;
    int32_t MapMode = 1;
    TEmfPoint WindowOrg, WindowExt{1, 1}, ViewportOrg, ViewportExt{1, 1};
    std::shared_ptr<TEmfClip> Clip = std::make_shared<TEmfClip>();
    TEmfPen Pen;
    TEmfBrush Brush;
    TEmfFont Font;
    uint32_t TextColour = 0, BkColour = 0xFFFFFF, TextAlign = 0;
    int32_t BkMode = 2;  // OPAQUE
    int32_t FillMode = 1;  // ALTERNATE
    int32_t StretchMode = 1;
    int32_t Mix = 13;  // SetROP2's, R2_COPYPEN
    // The palette selected as it was last realized (or selected); none:
    // the default one. PaletteObject: its object's number, 0 for none.
    std::shared_ptr<const std::vector<uint32_t>> Palette;
    uint32_t PaletteObject = 0;
    bool Clockwise = false;
    TEmfPoint BrushOrg;
    TEmfPoint Current;  // logical
    double MiterLimit = 10;
};
