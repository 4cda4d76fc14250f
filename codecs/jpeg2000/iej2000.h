#pragma once

// The JPEG 2000 codec: JP2 files and bare J2K code streams, read through
// OpenJPEG in the decoding program and written through it here, the
// caller's stream handed to the library through its stream callbacks. The codec's own share is the signature
// tests, the checks on what the header declares before anything is
// decoded, the conversion of the library's component planes (offsets,
// subsampling, signed samples, any precision) to bitmap rows, the YCbCr
// conversion, and the choice of the encoder's settings from the parameters.

#include <cstdint>

#include "codecs/common/isolated_decode.h"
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
// count 1). ParamsOnly stops after the header. The library runs in the
// decoding program (jpeg2000_isolated.h): the stop in Progress.Cancel kills
// it at once. Params.JpegScale asks for a reduced read, as it does of the
// JPEG reader: 2, 3, 4 a half, a quarter, an eighth of each side, 0 the
// smallest size the code stream offers that still covers Params.Width x
// Params.Height; Width and Height are then the size read, OriginalWidth and
// OriginalHeight the picture's. Bad, truncated or oversized data set the
// abort flag; nothing is raised. The answer tells how the decoding program
// ended: Finished (also for a cut file, whose rows stay with the flag set),
// NotRun when it could not be started (no fault of the file's), Failed for
// data refused before it or by it.
TIsolatedEnd Jpeg2000DecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params,
                                  TIEProgressRecord& Progress, bool ParamsOnly);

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
