#pragma once

// Filters of the processing unit over 8-bit planes (alpha channels, ie8g
// pictures) and ie24RGB pictures: the 3x3 convolution with the preset
// kernels, the separable Gaussian blur of a whole bitmap or of a rectangle
// of a plane, the soft drop shadow made from the alpha channel, rounded
// corners cut into the alpha channel, and the cubic Bezier sampler they use.
//
// Every routine works on bitmaps in any storage, temporary files included:
// it reads and writes one row at a time and keeps copies of the rows it
// still needs. Rectangles are clamped into the bitmap on every side; a
// rectangle that ends empty changes nothing.

#include <cstdint>
#include <span>

#include "core/bitmap/iebitmap.h"
#include "core/hyiedefs.h"
#include "core/params/progress_record.h"
#include "platform/graphics/geometry.h"
#include "processing/startup/proc_startup.h"

// Soft-shadow settings as thumbnail cells and vector objects keep them.
struct TIEVSoftShadow {
    bool Enabled = false;
    // Standard deviation of the blur, in pixels.
    double Radius = 3.0;
    int32_t OffsetX = 3;
    int32_t OffsetY = 3;
    // 0..100: 100 keeps the blurred shadow as it comes, 0 a third of it.
    int32_t Intensity = 100;
    TRGB Color{0, 0, 0};
};

// The largest kernel half-width of the blur: radii beyond this reach make
// the kernel flatter, never wider.
constexpr int32_t IEGaussMaxHalfWidth = 100;

// The blur kernel of a radius: taps for offsets -Half..Half (index j + Half)
// that sum to exactly 65536, the remainder of their rounding given to the
// centre tap. Half is the farthest offset whose tap is not 0 (at least 1).
struct TIEGaussKernel {
    int32_t Half = 1;
    int32_t Taps[2 * IEGaussMaxHalfWidth + 1] = {};
};
TIEGaussKernel IEGaussKernel(double Radius);

// Plane (ie8g) filtered by Kernel over columns x1..x2-1 and rows y1..y2-1;
// outside the plane a neighbour is the nearest edge pixel. Each pixel is
// abs(sum) div divisor (0 counts as 1), held to 0..255, computed from the
// unfiltered plane. Other formats: nothing.
void Convolve3x3(TIEBitmap* Plane, const TIEFilter3x3& Kernel, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Separable Gaussian blur of an ie8g or ie24RGB bitmap in 16.16 fixed
// point, the edge pixels repeated beyond the ends. Radius (the standard
// deviation in pixels) of 0 or less, or another format: nothing. Progress
// goes to OnProgress row by row.
void GaussianBlur(TIEBitmap* Bitmap, double Radius, TObject* Sender, const TIEProgressEvent& OnProgress);

// The same blur on the inclusive rectangle (x1, y1)-(x2, y2) of an ie8g
// plane, the rectangle's own edge pixels repeated beyond it; no progress.
void GaussianBlurRect8(TIEBitmap* Plane, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius);

// The shadow margin of the radius and offsets: 2 x the larger offset plus
// Trunc(5 x radius), at least 1. The radius counts from 0 to
// IEGaussMaxHalfWidth; a larger offset than MaxOffset counts as MaxOffset.
int32_t IEShadowMargin(double Radius, int32_t OffsetX, int32_t OffsetY, int64_t MaxOffset);

// A soft shadow of the picture's shape (its alpha channel, opaque when
// missing) in Color, blurred by Radius, moved by the offsets, with
// Intensity 0..100; the alpha channel then holds object and shadow. With
// Enlarge the canvas first grows by the shadow margin, the picture centred.
// ie24RGB and ie1g pictures are combined with the shadow; in other formats
// only the alpha channel changes. Offsets count up to the picture's larger
// side and the radius up to IEGaussMaxHalfWidth, so the canvas never grows
// beyond three times the picture's sides plus the blur's reach; when it
// cannot grow, nothing changes.
void AddSoftShadow(TIEBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, TObject* Sender,
                   const TIEProgressEvent& OnProgress, TRGB Color, bool Enlarge, int32_t Intensity, double Radius);

// The shadow of one object at the inclusive rectangle (x1, y1)-(x2, y2) of a
// larger bitmap, made in place from the alpha channel; a radius of 0 (or
// less) blurs with the 3x3 "Blur" kernel and counts as 2 for the margin.
// Returns the margin by which the painted area grows on every side.
int32_t SoftShadowRect(TIEBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, double Radius, int32_t Intensity,
                       TRGB Color, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Cuts the four corners of the alpha channel (created opaque when missing)
// along Bezier curves of RadiusX by RadiusY pixels (each held to the
// bitmap's side) and recomputes its full mark. A radius of 0 or less, or an
// empty bitmap: nothing.
void RoundAlphaCorners(TIEBitmap* Bitmap, int32_t RadiusX, int32_t RadiusY);

// Count points of the cubic Bezier curve P0 (P1, P2) P3 at t = 1/Count,
// 2/Count, ..., 1 (P0 itself is not among them; the last is P3), each
// coordinate rounded. At most Points.size() points are written.
void ComputeBezierPoints(TPoint P0, TPoint P1, TPoint P2, TPoint P3, std::span<TPoint> Points, int32_t Count);
