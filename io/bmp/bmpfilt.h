#pragma once

// Windows device-independent bitmaps (BMP, DIB, RLE; file type 5) and the
// bitmap images inside icons.
//
// The reader takes the 14-byte file header or, for a resource image, starts
// at the info header. It accepts the 12-byte core header, the 40-byte info
// header and every longer header (64-byte OS/2, 108-byte V4, 124-byte V5),
// depths 1, 4, 8, 16, 24 and 32, RLE8 and RLE4 data, bit fields and
// top-down rows. Everything the file says is checked against the bytes the
// stream holds: bad data sets the progress record's abort flag and leaves
// the bitmap empty or partly filled, never touches memory outside it.
//
// The writer produces 1-, 4-, 8-, 24- or 32-bit files with a core, 40-byte
// or 64-byte header, optionally run-length compressed (4 and 8 bits).

#include <cstdint>
#include <memory>

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParamsVals;
struct TIEProgressRecord;

// Reads one bitmap from the stream's position into Bitmap and Params.
// DataSize: bytes of the whole bitmap (file header included) when the caller
// knows them, else 0 or less; it bounds the run-length data. NoFileHeader (or
// Params.IsResource): the stream starts at the info header. AlphaMask is
// filled only for 32-bit files when IgnoreAlpha is false: the reader creates
// it when empty and resets it (freed) when the fourth bytes carry no
// transparency (all 0 or all 255). ParamsOnly fills Params and reads no
// pixels. Never raises.
void BmpDecodeStream(TStream* Stream, TIEBitmap* Bitmap, int64_t DataSize, TIOParamsVals& Params,
                     TIEProgressRecord& Progress, bool ParamsOnly, bool NoFileHeader,
                     std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha);

// Writes Bitmap as one BMP file at the stream's position. The depth comes
// from Params (BitsPerSample 1 or 4; else 8 for SamplesPerPixel 1; else 32
// when the bitmap has an alpha channel; else 24), the header kind from
// BmpVersion, run-length compression from BmpCompression. SaveAlpha writes
// the alpha channel into 32-bit pixels (255 otherwise). A short write sets
// the abort flag; the headers are then left as first written. Reads ie24RGB
// rows for 24/32 bits, ie8p or ie24RGB rows for 4/8 bits (ie1g is converted
// on a copy), any format for 1 bit.
void BmpEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool SaveAlpha);
