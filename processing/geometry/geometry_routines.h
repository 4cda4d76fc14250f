#pragma once

// Bitmap-level geometry: quarter turns and flips, rotation by any angle
// (three shears, interpolated inverse mapping, nearest neighbour), crops,
// canvas changes and the opaque bounds of an alpha channel. The processing
// component's geometry operations stand on these; the layer compositing of
// the image view and the EXIF orientation step call them directly.
//
// Conventions shared by every routine here:
// - Angles are in degrees; a positive angle turns the picture
//   counter-clockwise as seen on screen (rows run downward).
// - Every pixel format the library holds is served: each routine either
//   works on the format's own samples or says below what it does instead.
//   Nothing reads a picture as if it were ie24RGB when it is not.
// - Bitmaps may live in any storage, temporary files included: rows that
//   must stay valid together are mapped (MapRow), the others are reached one
//   at a time.
// - Routines that change a bitmap "in place" build the result aside and then
//   put it in place of the pixels (size, format, rows, palette); the alpha
//   channel stays unless the routine says otherwise (it is cut or padded to
//   the new size, keeping its top-left part). A routine that cannot get its
//   memory or storage answers false and leaves the bitmap exactly as it was.
// - Progress is reported only when OnProgress is assigned, with Sender.

#include <cstdint>

#include "core/bitmap/iebitmap.h"
#include "core/hyiedefs.h"
#include "core/resample/resample_filters.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"

// ---------------------------------------------------------------------------
// Exact pixel moves (no arithmetic on samples), any pixel format

// Target becomes Source turned by Turns quarter turns counter-clockwise
// (taken modulo 4; 0 gives a copy). W x H becomes H x W for odd turns. The
// target takes Source's format and palette; alpha channels are not touched.
bool TurnInto(TIEBitmap* Source, TIEBitmap* Target, int32_t Turns);
// The same in place.
bool TurnBitmap(TIEBitmap* Bitmap, int32_t Turns);
// Mirrors left to right (ImageMagick's -flop) / top to bottom (-flip), in
// place; the alpha channel is mirrored with the picture.
bool FlipHorizontal(TIEBitmap* Bitmap);
bool FlipVertical(TIEBitmap* Bitmap);

// ---------------------------------------------------------------------------
// Rotation by any angle

// Three-shear rotation in place. The angle is cut to thousandths of a
// degree and taken modulo 360; whole quarter turns are done exactly first, the rest (at most 45
// degrees either way) by three shears, with linear interpolation of each
// shear when AntiAlias is set. The result holds the whole rotated picture;
// uncovered area takes Background (a packed blue-green-red colour, 0x00RRGGBB),
// turned into the format's own value (grey level, CMYK, 16-bit words...;
// the nearest palette entry for ie8p). An ie1g bitmap goes to
// RotateBilevel; ie8p is sheared without interpolation (palette indices are
// not mixed); ieCIELab interpolates a and b as the signed values they are.
// Angle 0 (or a multiple of 360) changes nothing.
bool RotateAnyAngle(TIEBitmap* Bitmap, bool AntiAlias, TObject* Sender, const TIEProgressEvent& OnProgress,
                    uint32_t Background, double Angle);
// The same on a one-byte-per-pixel bitmap (ie8g, ie8p; alpha channels) with
// the background as a byte value; without progress. An ie8p bitmap is never
// interpolated. Other formats: nothing (false).
bool RotateAnyAngle8(TIEBitmap* Bitmap, bool AntiAlias, uint8_t Background, double Angle);
// Sizes of the three-shear result for a source of Width x Height turned by
// Angle (after the quarter turns): the final width and height.
void ShearRotatedSize(int32_t Width, int32_t Height, double Angle, int32_t& OutWidth, int32_t& OutHeight);

// Nearest-neighbour rotation of an ie1g bitmap in place, exact for quarter
// and half turns. Result Trunc(|W cos a| + |H sin a|) x Trunc(|W sin a| +
// |H cos a|) with sine and cosine cut to four decimals; each target pixel
// takes the source pixel at the rounded source point. Uncovered bits are
// set when BackgroundSet, else clear. Other formats: nothing (false).
bool RotateBilevel(TIEBitmap* Bitmap, double Angle, bool BackgroundSet, TObject* Sender,
                   const TIEProgressEvent& OnProgress);
// The same mapping on ie8g or ie8p bitmaps (alpha channels), background a
// byte; no progress. Other formats: nothing (false).
bool RotateNearest8(TIEBitmap* Bitmap, double Angle, uint8_t Background);

// Inverse-mapping rotation of an ie24RGB bitmap in place with bilinear
// (Mode 1) or bicubic (Mode 2; modes above 2 act as 2) sampling, each
// sample cut toward zero and held to 0..255; uncovered
// area takes Background. Result Round(|sin a| (H + 5) + |cos a| (W + 5)) - 6
// by Round(|cos a| (H + 5) + |sin a| (W + 5)) - 6. Other formats: false.
bool RotateInterpolated(TIEBitmap* Bitmap, double Angle, uint8_t Mode, TRGB Background, TObject* Sender,
                        const TIEProgressEvent& OnProgress);
// The same on a one-byte-per-pixel bitmap (ie8g; alpha channels), without
// progress. ie8p and other formats: false.
bool RotateInterpolated8(TIEBitmap* Bitmap, double Angle, uint8_t Mode, uint8_t Background);
void InterpolatedRotatedSize(int32_t Width, int32_t Height, double Angle, int32_t& OutWidth, int32_t& OutHeight);

// Nearest-neighbour rotation of any format into Target, which the routine
// allocates in Source's format (palette included): exact copies for whole
// multiples of 90 degrees, otherwise Round(|sin a| H + |cos a| W) x
// Round(|cos a| H + |sin a| W) filled with Background (read as the bitmap's
// Fill reads it; 0 for ie1g). Target pixel (x, y) takes source column
// Round((x - cxT) cos a + cxS) - Round(dy sin a) and row Round((x - cxT)
// sin a + cyS) + Round(dy cos a), dy = y - cyT, centres (size - 1) / 2.
// Source rows are mapped once for the whole call. Progress per target row.
bool RotateInto(TIEBitmap* Source, TIEBitmap* Target, int32_t Background, TObject* Sender,
                const TIEProgressEvent& OnProgress, double Angle);
// RotateInto aside, then in place of Bitmap's pixels.
bool RotateNearest(TIEBitmap* Bitmap, double Angle, int32_t Background, TObject* Sender,
                   const TIEProgressEvent& OnProgress);

// ---------------------------------------------------------------------------
// Crops and canvas

// Inclusive bounds of the pixels whose alpha is not 0: (0, 0, W - 1, H - 1)
// without an alpha channel; Left = W, Right = -1, Top = H, Bottom = -1 when
// every pixel is transparent.
void GetOpaqueBounds(TIEBitmap* Bitmap, TRect& Rect);
// Keeps the inclusive rectangle (X1, Y1)-(X2, Y2), alpha channel included.
// The corners are put in order and clamped to the bitmap; a rectangle that
// misses the bitmap changes nothing (true: nothing to do).
bool CropBitmap(TIEBitmap* Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Canvas to NewWidth x NewHeight without scaling: the content is placed by
// the alignments (0 left/top, 1 centre, 2 right/bottom; centred content
// sits at (new - old) div 2), new area takes Background (read as Fill reads
// it), new alpha area AlphaFill when there is an alpha channel.
bool ResizeCanvasChecked(TIEBitmap* Bitmap, int32_t NewWidth, int32_t NewHeight, double Background,
                         int32_t AlphaFill, uint8_t HorizAlign, uint8_t VertAlign);
