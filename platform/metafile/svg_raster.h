#pragma once

// Turning an SVG document into pixels, for the metafile loader: WMF and EMF
// files are converted to SVG by their libraries and drawn here by librsvg,
// which draws what SVG 1.1 asks (clip paths, patterns, masks, text).
//
// The drawing lands on a transparent surface, so one drawing gives both the
// colours and the coverage (alpha) of every pixel; the caller blends over
// whatever background it wants. Large targets are drawn in bands of rows, so
// that the surface stays bounded whatever the size asked; the document is
// cut into small pieces (svg_pieces.h), so that a stop is seen between any
// two. A document too large to be held parsed at once is drawn in passes:
// the pieces parsed so far are drawn into every band, the bands handed to
// the caller and taken back for the next pass, and then dropped. A piece
// marked with a raster operation is drawn by it (svg_rop.h); one in a
// group clipped by a clip region is drawn alone and laid inside the
// region's runs of pixels (svg_region.h).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

// One band of the drawing: Rows rows starting at row Y, each Width pixels of
// premultiplied blue, green, red, alpha bytes, rows Stride bytes apart.
// Final: no later pass draws on these rows; else the caller keeps the
// pixels as they are and gives them back when asked (TSvgBandReload).
using TSvgBandSink =
    std::function<void(int32_t Y, int32_t Rows, const uint8_t* Pixels, int64_t Stride, bool Final)>;
// Fills the band of Rows rows from row Y with the pixels last handed to the
// sink for them.
using TSvgBandReload = std::function<void(int32_t Y, int32_t Rows, uint8_t* Pixels, int64_t Stride)>;

struct TSvgDrawOptions {
    // Set by another thread to stop: looked at while the document is cut
    // and parsed, before each band and between the pieces drawn on it.
    const std::atomic<bool>* Stop = nullptr;
    // How the caller gives bands back. Without it the whole document is
    // held parsed and drawn in one pass, whatever it takes.
    TSvgBandReload Reload;
    // The processor time this thread may spend on the drawing, in
    // milliseconds (0: no limit): past it the drawing ends as OverLimit.
    int64_t CpuLimitMs = 0;
    // The memory the renderer may hold for the pieces parsed at once
    // (SvgParsedBytes each, and the runs of their clip regions), and a
    // band's pixels; 0: the defaults, 80 MB
    // and 32 MB. A piece that alone would take more than PassBytes is cut
    // into pieces of fewer elements; one element that would is not drawn:
    // the drawing ends as OverLimit.
    int64_t PassBytes = 0;
    int64_t BandBytes = 0;
};

// What the renderer holds for a piece once parsed and laid out: some one
// and a half kilobytes for each element and twenty times its markup, a few
// times a picture's data, far more for each glyph of a text, and the
// pixels of its pictures and of a raster operation's pattern (svg_rop.h).
int64_t SvgParsedBytes(const std::string& Piece);

enum class TSvgDrawn {
    Drawn,
    // The document is no SVG or none of its pieces parses, the view is
    // empty, a size is below 1, or the surface cannot be had. A piece that
    // does not parse among others that do is passed by.
    Failed,
    Stopped,
    // Past the processor time, or a piece past the memory, allowed; or a
    // piece whose drawing alone would take too long to wait for a stop
    // (svg_work.h).
    OverLimit,
};

// Draws the SVG of Size bytes so that the rectangle (ViewX, ViewY, ViewW,
// ViewH) of its user space fills a Width x Height target, stretched on each
// axis, handing it to Sink band by band. Nothing but Drawn means that the
// bands handed by then are all there is (none at all for a document that
// does not parse).
TSvgDrawn RenderSvgBands(const char* Svg, size_t Size, double ViewX, double ViewY, double ViewW, double ViewH,
                         int32_t Width, int32_t Height, const TSvgBandSink& Sink,
                         const TSvgDrawOptions& Options = {});

// The document's own view box (its width and height when it names none),
// read from its root element alone. False when it has no svg root or the
// box is empty.
bool SvgViewBox(const char* Svg, size_t Size, double& ViewX, double& ViewY, double& ViewW, double& ViewH);
