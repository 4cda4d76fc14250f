#pragma once

// JPEG pictures (baseline and progressive; JFIF, EXIF and Adobe CMYK files)
// between a TStream and a TIEBitmap with its TIOParamsVals, over
// libjpeg-turbo. The reader reports bad data only through the progress
// record's abort flag; the writer raises EIEJpegException on a library error
// (with the flag already set). No C++ exception ever crosses the library.

#include <cstdint>

#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/exceptions.h"

class TIEBitmap;
class TStream;

// Raised with the library's message text, its numbers filled in
// ("Premature end of JPEG file", "Unsupported JPEG process: SOF type 0xc3"
// ...).
class EIEJpegException : public Exception {
public:
    using Exception::Exception;
};

// Decodes the JPEG at Stream's position into Bitmap and returns the number of
// rows decoded. After a failed read (the abort flag set) the bitmap holds
// the rows read so far at the top, the rows below as its allocation left
// them, or is empty when no row could be read; a read that fails before it
// allocates the bitmap (a bad header, a multi-scan picture refused) leaves
// the bitmap as it was given. Data that end before the picture does (a cut
// file, or one without its EOI marker) set the flag, and decoding stops
// where the data ended: a single-scan picture keeps the rows the data
// reached; a multi-scan picture keeps every row when each component had a
// whole scan before the data ended, else none.
//   TablesStream      an abbreviated stream holding only tables (the
//                     JPEGTables of a TIFF), read first when given and not
//                     Stream; a library error while reading it is raised as
//                     EIEJpegException after the clean-up.
//   ParamsOnly        headers only: Bitmap is left alone.
//   NoColorConversion Y, Cb, Cr land untransformed in the three bytes of an
//                     ie24RGB pixel (aborts for files that are not YCbCr).
//   ReadMetadata      fill IPTC (and, later, EXIF and XMP) from the markers.
//   InvertCMYK        CMYK samples hold plain ink (JPEG-compressed TIFF)
//                     rather than the Adobe inverted convention.
//   ApplyIcc          once the embedded profile converted the pixels, mark
//                     it applied and drop the APP2 markers.
//   ReadIcc           read the embedded profile into Params.InputIccProfile.
//   MaxRows           rows to decode; -1 means all.
//   NativePixelFormat keep grey as ie8g and CMYK as ieCMYK.
int32_t JpegDecodeStream(TStream* Stream, TStream* TablesStream, TIEBitmap* Bitmap, TIOParamsVals& Params,
                         TIEProgressRecord& Progress, bool ParamsOnly, bool NoColorConversion, bool ReadMetadata,
                         bool InvertCMYK, bool ApplyIcc, bool ReadIcc, int32_t MaxRows, bool NativePixelFormat);

// The blocks of multi-scan pictures the library has taken in on this
// thread so far, an iMCU row of a scan at a time: the work their scans
// cost, whatever the processor, for tests that bound it.
int64_t JpegBlocksTakenIn();

// The longest side a JPEG file can have (the library's JPEG_MAX_DIMENSION).
constexpr int32_t JpegMaxSide = 65500;

// Writes Bitmap (any pixel format; other than ie24RGB through a temporary
// copy) as one complete JPEG file at Stream's position, with the options and
// markers of Params (JpegQuality, JpegColorSpace, JpegDctMethod,
// JpegCromaSubsampling, JpegOptimalHuffman, JpegSmooth, JpegProgressive,
// DpiX/DpiY, JpegMarkerList, which it sorts). An empty bitmap or a short
// write sets the abort flag; a library error raises EIEJpegException, and so
// does a side longer than JpegMaxSide, with the library's message, before
// anything is copied or written. The PDF and PostScript writers call it on
// a memory stream for their DCT images.
void JpegEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress);

// Looks for the bytes FF D8 FF. With Search: at the position and the next 149
// positions, returning the absolute position of the first match or -1.
// Without Search: 0 when they stand at the position, else -1. The position
// is restored.
int64_t JpegFindSoi(TStream* Stream, bool Search);

// Bytes from the position through the EOI marker; the position is restored.
int32_t JpegStreamLength(TStream* Stream);

// Joins the "ICC_PROFILE" APP2 chunks that come before the frame header and
// loads them into Params.InputIccProfile (made when needed). The position is
// restored.
void JpegReadIccChunks(TStream* Stream, TIOParamsVals& Params);
