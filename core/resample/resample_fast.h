#pragma once

// The cheaper and the special-purpose resamplers: nearest neighbour,
// fixed-point linear interpolation, area-accumulating bilinear and bicubic
// interpolation, and the bilevel projections that keep thin black or white
// lines visible when a 1-bit picture shrinks. Each resizes Source to the size
// that Dest already has, on the calling thread.
//
// Functions answering bool give False when memory for their work planes or
// for Dest cannot be had; Dest is then left empty.

#include <cstdint>

#include "core/bitmap/iebitmap.h"
#include "core/resample/resample_filters.h"

// Nearest neighbour for every pixel format; Dest must have the source's
// format (an ie8p Dest takes the source palette). Target column i reads
// source column Trunc(i x W / W'), rows likewise.
void StretchNearest(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress = {},
                    TObject* Sender = nullptr);

// Fixed-point linear interpolation (17-bit fractions) of an ie24RGB Source
// into an ie24RGB Dest: an enlarged dimension interpolates between
// neighbours, a shrunk one averages the block of source pixels each target
// pixel covers, an unchanged one is copied. Nothing for a zero dimension.
bool ResampleFastLinear(TIEBaseBitmap* Source, TIEBaseBitmap* Dest, const TIEProgressEvent& OnProgress = {},
                        TObject* Sender = nullptr);
// The same on 8-bit planes (ie8g or alpha channels).
bool ResampleFastLinear8(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress = {},
                         TObject* Sender = nullptr);
// An ie1g Source into an ie24RGB grey Dest: bits read as 0 and 255 and
// interpolated as above; when both dimensions shrink, ProjectBilevelRect over
// the whole source.
bool ResampleFastLinearBilevel(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress = {},
                               TObject* Sender = nullptr);

// Area-accumulating interpolation: each target pixel is the mean, over the
// source area it covers, of the bilinear or bicubic interpolation (enlarged
// directions) or of the plain source values (shrunk directions).
// ResampleInterp8: ie8g and ie24RGB; ResampleInterp16: ie16g and ieRGB48; Dest
// of the same format. Other formats: nothing.
bool ResampleInterp8(TIEBitmap* Source, TIEBitmap* Dest, bool Bicubic, const TIEProgressEvent& OnProgress = {},
                     TObject* Sender = nullptr);
bool ResampleInterp16(TIEBitmap* Source, TIEBitmap* Dest, bool Bicubic, const TIEProgressEvent& OnProgress = {},
                      TObject* Sender = nullptr);

// Bilevel projections into an ie1g Dest (reallocated as ie1g at its size
// when it has another format). The source is cut into blocks, one per target
// pixel, covering it wholly. KeepWhite: a target pixel is white when any
// pixel of its block is white (24-bit: red, green and blue all above 128);
// otherwise it is black when any pixel is black (all three below 128).
// ResampleProjectBilevel takes an ie24RGB source, ProjectBilevelToBilevel an
// ie1g one.
bool ResampleProjectBilevel(TIEBaseBitmap* Source, TIEBitmap* Dest, bool KeepWhite,
                            const TIEProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
bool ProjectBilevelToBilevel(TIEBitmap* Source, TIEBitmap* Dest, bool KeepWhite,
                             const TIEProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

// The inclusive rectangle X1, Y1 .. X2, Y2 of an ie1g Source projected into
// an ie24RGB grey Dest: each target pixel is 255 x the share of white pixels
// in the block of the rectangle around its position. Nothing for a zero
// dimension or a rectangle outside the source.
void ProjectBilevelRect(TIEBitmap* Source, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TIEBitmap* Dest);
