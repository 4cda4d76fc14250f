#pragma once

// PNG pictures written from a TIEBitmap with its TIOParamsVals to a TStream,
// over libpng.

#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/exceptions.h"

class TIEBitmap;
class TIEMask;
class TStream;

// Writes Bitmap as one PNG at Stream's position.
//
// The file's layout follows Params: BitsPerSample 1 writes 1-bit grey (the
// picture's two colours, or a bilevel copy). SamplesPerPixel 1 writes an
// 8-bit palette made by the colour quantizer, or grey of BitsPerSample 8 or
// 16 when the picture is grey (16-bit grey pictures keep every bit); any
// other BitsPerSample of one sample becomes 8 in Params. Otherwise 8-bit
// RGB. AlphaMask (8 bits per pixel, 255 opaque, the bitmap's size) adds
// transparency when it is not wholly opaque: RGB becomes RGB with alpha; a
// palette gets PngBackground as a transparent entry 0 that every pixel not
// wholly opaque takes.
//
// Also from Params: PngInterlaced (Adam7), PngFilter (0 none, 1 sub,
// 2 Paeth, else the library's adaptive choice), PngCompression (zlib level),
// DpiX/DpiY (pHYs in pixels per metre), PngBackground (bKGD at the
// picture's depth) and PngTextKeys / PngTextValues (tEXt chunks before the
// image data; keys outside 1 to 79 bytes are left out).
//
// Pictures in formats the layout cannot take straight go through a
// converted copy; the caller's bitmap is not changed. An empty bitmap or a
// short write sets the abort flag; a library error raises EInvalidGraphic
// ("Error on creating PNG") once everything is released, with the flag set.
void PngEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     TIEMask* AlphaMask);
