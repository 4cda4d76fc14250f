#pragma once

// Row-level building blocks of the pixel-format conversions: any format to
// 24-bit, 24-bit to any format, the pairs that have a rule of their own, and
// the grey value of any pixel.

#include <cstdint>

#include "core/hyiedefs.h"

class TIEBitmap;

// What a row of a source bitmap means beyond its bytes.
struct TRowSource {
    TIEPixelFormat Format = ieEmptyFormat;
    // ie8p: the 256 palette entries (nullptr reads as black).
    const TRGB* Palette = nullptr;
    // ie16g to 24-bit: the sample range stretched onto 0..255 (off while
    // equal).
    double DisplayRangeMin = 0;
    double DisplayRangeMax = 0;
};

// Describes Bitmap's rows, with the display range of RangeOf (the bitmap
// whose settings a conversion to 24-bit honours).
TRowSource RowSourceOf(TIEBitmap* Bitmap, TIEBitmap* RangeOf);

// Width pixels of Row into blue, green, red bytes.
void RowToBgr(const TRowSource& Source, const uint8_t* Row, uint8_t* Bgr, int32_t Width);
// Width blue, green, red pixels into a row of Format (every format but ie1g
// and ie8p, which need the whole picture).
void BgrToRow(const uint8_t* Bgr, TIEPixelFormat Format, uint8_t* Row, int32_t Width);
// The pairs with a rule of their own (not through 24-bit). False, with Dest
// untouched, for a pair that goes through 24-bit. An ie8p Dest gets the
// indices only; the caller sets the palette.
bool ConvertRowDirect(const TRowSource& Source, const uint8_t* Row, TIEPixelFormat DestFormat, uint8_t* Dest,
                      int32_t Width);
// The grey 0..255 of each pixel, as thresholds and histograms see it.
void RowToGrey(const TRowSource& Source, const uint8_t* Row, uint8_t* Grey, int32_t Width);

// CMYK rows (ieCMYK bytes) to and from blue, green, red rows: through the
// system CMYK profile when switched on and present, else the plain formulas.
void CmykRowToBgr(const uint8_t* Cmyk, uint8_t* Bgr, int32_t Count);
void BgrRowToCmyk(const uint8_t* Bgr, uint8_t* Cmyk, int32_t Count);
