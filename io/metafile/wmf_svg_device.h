#pragma once

// The device through which libwmf's player writes a WMF as SVG: every
// drawing function of libwmf's own SVG device is replaced by ours, which
// write shapes, bitmaps, text, brushes and clip regions as the platform
// draws them. Internal to the WMF conversion (metafile_convert.cpp and the
// wmf_svg_*.cpp files); it includes libwmf.
//
// The SVG's user space: x is libwmf's device x times Scale, y is libwmf's
// device y times Aspect and Scale. libwmf's device space has the same
// extent on both axes whatever the picture's shape, so that its units are
// not as long across as down; scaled by Aspect, a unit is as long on both
// axes in the picture, so that pens, text and circles keep their
// proportions; Scale makes it a pixel of the picture at its natural size,
// so that hatches and bitmaps blown up land on whole pixels.

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

extern "C" {
#include <libwmf/api.h>
#include <libwmf/defs.h>
#include <libwmf/ipa.h>
}

#include "io/metafile/wmf_frame.h"

struct TWmfSvgDevice {
    FILE* Out = nullptr;

    // Where the picture lies, set once the probes are seen (before
    // anything is drawn), or from the start for a file that tells no
    // rectangle (whose device units are its pixels): Aspect and Scale as
    // above, and the picture's rectangle in the SVG's user space.
    double Aspect = 1, Scale = 1;
    double ViewX = 0, ViewY = 0, ViewW = 0, ViewH = 0;

    // The probes that tell where the picture lies (wmf_frame.h): the first
    // two pixels libwmf draws, when Frame is set; NaturalWidth, the
    // picture's width in pixels the reader gave.
    const TWmfFrame* Frame = nullptr;
    int64_t NaturalWidth = 0;
    int ProbesSeen = 2;
    wmfD_Coord Probes[2] = {};
    bool Placed = false;

    // The clip region in force, rectangles of device units (left, top,
    // right, bottom each); Clipped once libwmf has told one. The first it
    // tells is the planted clip of all logical units (WmfPlantWholeClip),
    // Whole: an edge of a later rectangle on one of its edges is no edge.
    // ClipId: the definition written for the region, empty until a drawing
    // needs it.
    std::vector<double> Clip;
    bool Clipped = false;
    double Whole[4] = {};
    std::string ClipId;
    // The region in force before libwmf's last change, and its definition:
    // libwmf empties the clip while it paints a region (PaintRgn,
    // FillRgn), which the platform paints under the clip in force.
    std::vector<double> PriorClip;
    std::string PriorClipId;

    // Paint servers written: a hatch by its look, a pattern brush by its
    // bitmap, which is forgotten when libwmf frees it.
    std::unordered_map<std::string, std::string> Hatches;
    std::unordered_map<const void*, std::string> Patterns;
    // Pixels of bitmaps blown up by whole pixels, left for the file: a
    // blow-up beyond it is left to the renderer's own scaling, so that the
    // renderer never holds more than some 32 MB of blown-up bitmaps.
    int64_t BlowUpLeft = int64_t(8) << 20;
    int NextId = 0;
    // libwmf's own release of a bitmap.
    void (*FreeBitmap)(wmfAPI*, wmfBMP*) = nullptr;

    std::string NewId();
    double X(double DeviceX) const { return DeviceX * Scale; }
    double Y(double DeviceY) const { return DeviceY * Aspect * Scale; }
    // The probes seen: the mapping and the picture's rectangle.
    void Place(double DevAX, double DevAY, double DevBX, double DevBY);
    // With the view from libwmf's extent of the drawing (no probes).
    void PlaceOnExtent(const wmfD_Rect& Drawn);
};

TWmfSvgDevice& WmfSvgOf(wmfAPI* API);

// Replaces the drawing functions of API (libwmf's SVG device, set up) with
// ours, writing into Device.
void WmfSvgInstall(wmfAPI* API, TWmfSvgDevice& Device);

// Sets the functions of the shapes (lines, polygons, rectangles, ellipses,
// arcs, pattern fills and painted regions) in F.
void WmfSvgDrawShapes(wmfFunctionReference* F);

// Writes printf-style text into the SVG.
void WmfSvgPrint(wmfAPI* API, const char* Format, ...) __attribute__((format(printf, 2, 3)));

// The attributes that clip an element to the region in force, the
// region's definition written first when it is new; empty when nothing
// clips.
std::string WmfSvgClip(wmfAPI* API);
void WmfSvgRegionClip(wmfAPI* API, wmfPolyRectangle_t* R);
// The same for a painted region: the region in force before libwmf
// emptied it for the painting.
std::string WmfSvgPaintedRegionClip(wmfAPI* API);

// The fill of DC's brush as a paint (a colour, or url(#...) of a pattern
// written first); "none" for a null brush.
std::string WmfSvgBrushPaint(wmfAPI* API, wmfDC* DC);
void WmfSvgBitmapFreed(wmfAPI* API, const void* Data);

// A bitmap record drawn at its destination; a pattern brush's bitmap as an
// image element of Width x Height user units at X, Y.
void WmfSvgDrawBitmap(wmfAPI* API, wmfBMP_Draw_t* B);
bool WmfSvgImage(wmfAPI* API, const wmfBMP& Bitmap, double X, double Y, double Width, double Height,
                 const char* Extra);

void WmfSvgDrawText(wmfAPI* API, wmfDrawText_t* T);
