#pragma once

// Headerless raw pixels (file type 21, "Raw Bitmap"): samples without any
// header, whose layout the caller knows. The caller gives the bitmap its
// width, height and pixel format first and sets the raw options of the
// parameters:
//   RawPixelsHeaderSize   bytes skipped before the first sample;
//   RawPixelsRowAlign     bits each data row is padded to (0 or less: 8);
//   RawPixelsPlanes       0 interleaved, 1 one plane per channel (ie24RGB,
//                         ieCMYK and ieRGB48 only);
//   RawPixelsChannelOrder 0: the first and third channel of ie24RGB and
//                         ieRGB48 pixels are exchanged after reading;
//   RawPixelsDataFormat   0 binary, 1 decimal text, 2 hexadecimal text
//                         (upper-case digits; anything else separates).
// Samples are 16-bit words for ie16g and ieRGB48, 32-bit floats for ie32f,
// bytes otherwise; binary words and floats are little-endian. Text samples
// of an ie1g bitmap are one per pixel, packed eight to a byte with the most
// significant bit first (a sample other than 0 sets the bit).

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIEProgressRecord;

// Reads the pixels of Bitmap (already allocated: its size and pixel format
// stay) from the stream's position. A stream that ends before the last
// sample sets the abort flag, and every sample not reached is zero; so does
// an empty bitmap (nothing to read into) and hexadecimal text for ie32f.
// Never raises.
void RawPixelsDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress);
