#pragma once

// The JPEG 2000 codec: JP2 files and bare J2K code streams, read and
// written through OpenJPEG with the caller's stream handed to the library
// through its stream callbacks. The codec's own share is the signature
// tests, the checks on what the header declares before anything is
// decoded, the conversion of the library's component planes (offsets,
// subsampling, signed samples, any precision) to bitmap rows, the YCbCr
// conversion, and the choice of the encoder's settings from the parameters.

#include <cstdint>

#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"

// The JP2 signature box (length 12, "jP  ", 0D 0A 87 0A) at the stream's
// position; the position is restored.
bool Jp2IsFormat(TStream* Stream);
// A code stream's start and image-size markers (FF 4F FF 51) at the
// stream's position; the position is restored.
bool J2kIsFormat(TStream* Stream);

// Reads a JP2 file or a J2K code stream from the stream's position into
// Bitmap (ie1g for a one-bit grey picture, else ie24RGB; an alpha component
// becomes the alpha channel) and Params (size, depth, samples, resolution,
// count 1). ParamsOnly stops after the header. Bad, truncated or oversized
// data set the abort flag; nothing is raised.
void Jpeg2000DecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                          bool ParamsOnly);

// Format of Jpeg2000EncodeStream.
constexpr int32_t Jpeg2000FormatJp2 = 0;
constexpr int32_t Jpeg2000FormatJ2k = 1;

// Writes Bitmap as a JP2 file (Format 0) or a J2K code stream (Format 1) at
// the stream's position. An ie24RGB bitmap is written as RGB (with its alpha
// channel as a fourth component when it has one that is not wholly opaque)
// or, with J2kColorSpace 0, as grey; an ie1g bitmap as one-bit grey (which
// sets BitsPerSample 1 and J2kColorSpace 0). Other pixel formats are for
// the caller to convert. J2kRate below 1 is the fraction of the raw size to
// keep (irreversible wavelet), 1 or more is lossless (reversible 5/3);
// J2kProgressionOrder 0 is LRCP, 1 RLCP. Any failure sets the abort flag and
// takes back what was written to the stream.
void Jpeg2000EncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                          int32_t Format);
