#pragma once

// PNG pictures read from a TStream into a TIEBitmap with its TIOParamsVals,
// over libpng. Bad or short data and library errors set the progress
// record's abort flag, and the bitmap keeps the rows read so far. The reader
// raises only the program's own failures (IsProgramFailure: memory that ran
// out, the library's included), with the flag set too.

#include "core/params/ioparams.h"
#include "core/params/progress_record.h"

class TIEBitmap;
class TStream;

// Reads one PNG from Stream's position.
//
// Pixel formats: 1-bit grey becomes ie1g; with Params.NativePixelFormat an
// 8-bit palette stays ie8p (its transparency is not read), 8-bit grey ie8g
// and 16-bit grey ie16g; everything else becomes ie24RGB, with an alpha
// channel when the file has alpha or a transparency chunk (1-bit pictures
// excepted).
//
// Params receive the size, the file's bit depth and samples per pixel, the
// resolution (DefaultDpiX/Y without a pHYs chunk in metres), the palette
// (ColorMap, blue-green-red), PngInterlaced, PngBackground (from a bKGD
// chunk, scaled from the picture's depth to 8 bits) and the text chunks
// before the image data (PngTextKeys / PngTextValues, in file order).
//
// Rows go to the bitmap as they come, one at a time (a bitmap in a
// temporary file holds one row in memory); an interlaced picture's passes
// build on the bitmap's own rows, so nothing holds the whole picture beside
// the bitmap.
//
// ParamsOnly: headers only; Bitmap is not touched. A read that fails after
// the bitmap was allocated but before any row arrived leaves it empty; a
// picture the data cannot hold (more pixels than its compressed data could
// inflate to) is refused before anything is allocated.
void PngDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool ParamsOnly);

// True when the stream holds at least 8 bytes and the first four are the
// PNG signature's (89 50 4E 47). The position is restored.
bool PngIsFormat(TStream* Stream);
