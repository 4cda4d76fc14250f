#pragma once

// Turning an SVG document into pixels, for the metafile loader: WMF and EMF
// files are converted to SVG by their libraries and drawn here with the
// toolkit's SVG renderer.
//
// The drawing lands on a transparent surface, so one drawing gives both the
// colours and the coverage (alpha) of every pixel; the caller blends over
// whatever background it wants. Large targets are drawn in bands of rows, so
// memory stays bounded whatever the size asked; each band is clipped to its
// own rows, so what lies outside it costs little more than being passed by.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

// One band of the drawing: Rows rows starting at row Y, each Width pixels of
// premultiplied blue, green, red, alpha bytes, rows Stride bytes apart.
using TSvgBandSink = std::function<void(int32_t Y, int32_t Rows, const uint8_t* Pixels, int64_t Stride)>;

// Draws the SVG of Size bytes so that the rectangle (ViewX, ViewY, ViewW,
// ViewH) of its user space fills a Width x Height target, stretched on each
// axis. False (and no band delivered) when the document does not parse,
// the view is empty or a size is below 1; false too once Stop (when given,
// set by another thread) is seen: it is looked at while the document is
// parsed, before each band and between the pieces of a few elements each
// band is drawn in (svg_pieces.h), and the bands delivered by then are all
// there is. Reports of the renderer are kept off the console (its own
// logging categories only; left alone when the user's QT_LOGGING_RULES
// name them).
bool RenderSvgBands(const char* Svg, size_t Size, double ViewX, double ViewY, double ViewW, double ViewH,
                    int32_t Width, int32_t Height, const TSvgBandSink& Sink,
                    const std::atomic<bool>* Stop = nullptr);

// The document's own view box (its width and height when it names none),
// read from its root element alone. False when it has no svg root or the
// box is empty.
bool SvgViewBox(const char* Svg, size_t Size, double& ViewX, double& ViewY, double& ViewW, double& ViewH);
