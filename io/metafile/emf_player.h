#pragma once

// An EMF's records played as the platform (GDI) plays them, written as SVG
// in the reference device's pixels, the corner of the picture's box
// (emf_frame.h) at 0: the device context's state kept record by record
// (world transform, map mode, window and viewport, the clip region and its
// paths, SaveDC and RestoreDC, pens, brushes, fonts, colours and modes),
// what each drawing record draws written under the clip in force.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Takes the SVG's text piece after piece, in order, as it is written (a
// megabyte or so at a time, so that the whole text is never held here);
// false stops the play.
using TEmfSvgSink = std::function<bool(const char* Text, size_t Bytes)>;

// False when Data holds no EMF header, the SVG would pass Room bytes or
// Sink refused a piece; what Sink took by then is no whole document.
// EMF+ records, which ride in comments, are skipped as GDI skips them.
// DrawW x DrawH: the pixels the picture (its bounds) will be drawn on, 0
// when not known (drawn at its own size). What is drawn is placed on those
// pixels as GDI places it on its device: every point rounded to a whole
// pixel, a fill covering the pixels whose corners it holds, a line a pixel
// wide one pixel a step; no line is drawn thinner than a pixel.
bool EmfPlayToSvg(const uint8_t* Data, size_t Size, size_t Room, const TEmfSvgSink& Sink, int32_t DrawW = 0,
                  int32_t DrawH = 0);

// What an EMF's records hold, up to its end record. GdiDrawing: a GDI
// record that draws (a shape, a line, a filled or stroked path, a painted
// region, text, a bitmap, a gradient, a flood fill); the header, the end,
// comments, and the records that only set the device context up (saves
// and restores, map modes, windows and transforms, objects made, selected
// and deleted, clips, modes and colours, path brackets), as producers of
// EMF+ write them around their GetDC, draw nothing. PlusRecords: a comment
// carries EMF+ records.
struct TEmfContent {
    bool GdiDrawing = false;
    bool PlusRecords = false;
};
TEmfContent EmfContent(const uint8_t* Data, size_t Size);

// What a WMF's records drew, by the same player: the SVG, and the
// picture's rectangle among its user units (X, Y, W, H).
struct TWmfPlayed {
    std::string Svg;
    double X = 0, Y = 0, W = 0, H = 0;
};

// A WMF's records (Data: the file, placeable header or not) played by the
// EMF player, each turned into the EMF record that does the same, so that
// both kinds share one model of the device context, its saved states and
// its objects. The picture's rectangle is the placeable header's box, else
// the window in force at the first drawing, mapped as that drawing is and
// laid on NaturalW x NaturalH device pixels; with neither, the extent of
// what is drawn. MeasureOnly keeps no SVG, only the rectangle. False when
// Data holds no WMF header, nothing gives a rectangle, or the SVG would pass
// Room bytes. DrawW x DrawH: as EmfPlayToSvg's, the pixels the picture's
// rectangle will be drawn on.
bool WmfPlayToSvg(const uint8_t* Data, size_t Size, int64_t NaturalW, int64_t NaturalH, size_t Room,
                  bool MeasureOnly, TWmfPlayed& Out, int32_t DrawW = 0, int32_t DrawH = 0);
