#pragma once

// The portable bitmap family (PBM, PGM, PPM: magic numbers P1 to P6; file
// type 12) and the wireless bitmap (WBMP type 0; file type 16).
//
// Readers: every number of a header is parsed with checks (digits only, at
// most 2^31 - 1), and the picture's size is checked in 64 bits before
// anything is allocated. A raster that ends early leaves the rows it did
// not reach zero and sets the abort flag. Nothing raises.
//
// Writers: the bitmap's pixel format decides first (ie1g: P4, ieRGB48: P6
// of 16-bit samples, ie16g: P5 of 16-bit samples), then Params for colour
// pictures; a bitmap of another format is written from an ie24RGB copy.
// Every byte goes through StreamWriteFlagged: a short write sets the abort
// flag and ends the writing.

#include <cstdint>
#include <string>

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIEProgressRecord;

// ---- PBM, PGM, PPM

// The next header token from the stream's position: a run of ASCII letters
// and digits (the byte after it is consumed, unless it is a "#"), or "#"
// followed by a comment line without its blanks at either end. Other bytes
// are skipped. False, with an empty Token, at the end of the stream.
bool PnmReadToken(TStream* Stream, std::string& Token);

// The probe of format detection: a magic P1 to P6 (comments may come first)
// followed by a width and a height above 0. Looks at no more than the first
// 64 KB; the stream position is restored.
bool PnmIsFormat(TStream* Stream);

// Reads one picture from the stream's position. P1 and P4 give ie1g; P2,
// P3, and P5/P6 with a maximum below 256 give ie24RGB; P5 and P6 with
// 16-bit samples give ie16g and ieRGB48 when Params.NativePixelFormat is
// set, else ie24RGB. Samples are scaled to the nearest from 0..maximum to
// the bitmap's range (a P6 of maximum 255 or 65535 keeps its samples, the
// high byte of 16-bit ones for ie24RGB); samples above the
// maximum count as the maximum. A maximum of 0 or less or above 65535, an
// unknown magic, or a width or height that is not a number above 0 set the
// abort flag. Header comments go to Params.PnmComments. ParamsOnly fills
// Params and reads no pixels. The stream is left after the bytes read.
void PnmDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool ParamsOnly);

// Writes Bitmap as one binary PNM file: ie1g as P4, ieRGB48 as P6 with
// maximum 65535, ie16g as P5 with maximum 65535; any other format from its
// ie24RGB form by Params: BitsPerSample 1 with one sample as P4 (a bilevel
// copy), 8 bits with one sample as P5 (grey by the library's weights, or
// the colour profiles when colour management is on), 16 bits with three
// samples as P6 with maximum 65535, otherwise P6 with maximum 255.
// Params.PnmComments are written into the header, one "# " line each.
void PnmEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress);

// ---- WBMP

// One WBMP multi-byte integer (7 bits per byte, most significant group
// first, the high bit set on every byte but the last) of at most 4 bytes;
// -1 when the stream ends first or the fourth byte still asks for more.
int32_t WbmpReadInt(TStream* Stream);

// The probe of format detection. A WBMP has no signature, so only a
// header of type 0 and fixed header 0 with a width and a height above 0,
// followed by exactly the rows they call for up to the stream's end, is
// taken for one. The stream position is restored.
bool WbmpIsFormat(TStream* Stream);

// Reads a type 0 WBMP into an ie1g bitmap (a set bit is white in both).
// A type or fixed header other than 0, a width or height of 0, or a size
// that cannot be allocated set the abort flag; rows the data do not reach
// stay zero and set it too.
void WbmpDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                      bool ParamsOnly);

// Writes Bitmap as a type 0 WBMP from a bilevel copy (the caller's bitmap is
// never changed). A picture wider or taller than 255 pixels is cut to its
// top-left part, 255 pixels on its longer side and the shorter side in the
// same proportion. The cut is reported through Cropped when it is given,
// else through the abort flag (the file written is complete either way).
// Params are not used.
void WbmpEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                      bool* Cropped = nullptr);
