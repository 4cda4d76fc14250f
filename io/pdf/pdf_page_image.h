#pragma once

// The image of one PDF page: the bitmap's pixels, compressed as the page's
// compression code says, in a stream object whose dictionary is complete
// (Type, Subtype, Length, Filter and DecodeParms where present, ColorSpace,
// BitsPerComponent, Width, Height). Used by the document writer.

#include <cstdint>
#include <memory>

#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "io/pdf/pdf_objects.h"
#include "io/pdf/pdf_page_store.h"

// PdfCompression codes.
constexpr uint8_t iepdfNone = 0;
constexpr uint8_t iepdfRunLength = 1;
constexpr uint8_t iepdfG4 = 2;
constexpr uint8_t iepdfG3 = 3;
constexpr uint8_t iepdfDct = 4;
constexpr uint8_t iepdfLzw = 5;

// Bitmap is ie1g or ie24RGB with both sides at least 1. Sets
// Params.BitsPerSample and SamplesPerPixel (1/1 or 8/3); a 1-bit page asked
// for DCT takes G3 and Params.PdfCompression becomes 3. A colour page asked
// for DCT with a side JPEG cannot have (PdfDctHolds) is stored uncompressed,
// as colour pages under the run-length and fax codes are, and
// Params.PdfCompression stays 4 for the pages after it. The coded data go
// straight into Store and the stream object refers to them there. Raises
// EIEPdfError for a compression that cannot be made, EInOutError when the
// store cannot take the data (it then stays as it was) and EOutOfMemory.
// A stop asked for meanwhile (Progress.Cancel) ends the coding within a row
// or so: the abort flag is set, the store stays as it was, and the answer
// is null.
std::unique_ptr<TIEPDFStreamObject> PdfMakePageImage(TIEBitmap* Bitmap, TIOParamsVals& Params,
                                                     TIEProgressRecord& Progress, TIEPdfPageStore& Store);

// ---- The coders, one per compression. Each writes the stream data only,
// to Sink, as it codes them: no page is ever held whole in memory. Given a
// progress record, each looks at its stop request (Cancel) before every
// row, and a stop ends it there with the abort flag set (PdfPageStopped).

// Whether another thread asked the work of Progress to stop (its Cancel),
// whether or not a progress report turned that into the abort flag yet; if
// so the abort flag is set too.
bool PdfPageStopped(TIEProgressRecord& Progress);

// The rows as the page holds them uncompressed: top row first, a 1-bit row
// ceil(W / 8) bytes, a colour row 3 x W bytes red, green, blue.
void PdfRawRows(TIEBitmap* Bitmap, TStream* Sink, TIEProgressRecord* Progress = nullptr);
// PackBits over the whole of the raw rows (runs may cross row ends), with
// the same bytes as PackBitsEncode over all rows at once.
void PdfRunLengthData(TIEBitmap* Bitmap, TStream* Sink, TIEProgressRecord* Progress = nullptr);
// CCITT Group 4 (G4 true) or Group 3 two-dimensional of a 1-bit bitmap.
void PdfCcittData(TIEBitmap* Bitmap, bool G4, TIEProgressRecord& Progress, TStream* Sink);
// TIFF LZW of the raw rows, row by row, through Params.TiffLzwCompress.
void PdfLzwData(TIEBitmap* Bitmap, TIOParamsVals& Params, TStream* Sink, TIEProgressRecord* Progress = nullptr);
// Whether a JPEG file can hold the bitmap: no side longer than JpegMaxSide.
bool PdfDctHolds(TIEBitmap* Bitmap);
// A JPEG file of a colour bitmap that PdfDctHolds; Grey tells whether it was
// written with one grey component (else three).
void PdfDctData(TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress, bool& Grey, TStream* Sink);

// A page is white paper: a picture with transparent pixels shows there as
// a viewer shows it on white, so its colours are merged over white by their
// alpha (a 1-bit picture's pixels less than half opaque turn white) into a
// copy that is coded in its place; the caller's bitmap keeps its alpha.
// Null when there is no alpha or every pixel is opaque. A stop of Progress
// ends the merging part of the way (the copy is then not to be used).
std::unique_ptr<TIEBitmap> PdfOnWhitePaper(TIEBitmap* Bitmap, TIEProgressRecord* Progress = nullptr);

// A block of Size bytes (at least 1 allocated); EOutOfMemory when there is
// no memory for it.
std::unique_ptr<uint8_t[]> PdfNewBlock(int64_t Size);
