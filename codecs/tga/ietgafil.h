#pragma once

// Targa pictures (file type 11): colour-mapped, true-colour and grey,
// uncompressed or run-length coded, with the identification field and the
// TGA 2.0 extension area and footer.
//
// The reader takes depths 1 (uncompressed), 8, 15, 16, 24 and 32. Every
// size from the header is checked before anything is allocated; data that
// end early leave the rows not reached zero and set the abort flag; run
// packets that cross the end of a row carry on into the next row and are
// cut at the end of the picture. Nothing raises.
//
// The writer takes a bitmap of any pixel format (a copy of it is made
// ie24RGB first when needed) and writes depth 1, 8 (colour-mapped or grey)
// 24 or 32 (with an alpha mask); a 4-bit request is written as an 8-bit
// colour-mapped file of 16 colours. Every byte goes through
// StreamWriteFlagged: a short write sets the abort flag and ends the work.

#include <cstdint>
#include <memory>

#include "core/hyiedefs.h"

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParamsVals;
struct TIEProgressRecord;

// The 18-byte header is plausible (image type 1 to 3 or 9 to 11, a known
// depth, colour map type 0 or 1 with a known entry size, a width and a
// height) and the stream does not begin like a PNM header. The position is
// restored.
bool TgaIsFormat(TStream* Stream);

// Reads one picture from the stream's position into an ie1g (depth 1) or
// ie24RGB bitmap and Params (size, depth, origin, compression, image id,
// colour map, the extension area's author, date, job, key colour, aspect
// and gamma). Unless IgnoreAlpha, a 32-bit picture (or one whose colour map
// has 32-bit entries) delivers its alpha in Bitmap's alpha channel, written
// row by row as the rows come (alpha_rows.h), so that a huge picture's
// alpha is held where its pixels are; an alpha of all zeros delivers none.
// AlphaMask is always left nullptr. ParamsOnly reads no pixels.
void TgaDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha);

// Writes Bitmap at the stream's position. The depth follows Params: one
// sample of 1 bit: a grey bilevel file; one sample of up to 8 bits: an
// 8-bit file, grey when Params.TgaGrayLevel is set, else colour-mapped with
// a palette made by the quantizer (16 colours for 4 bits or less, 256
// otherwise; Params.ColorMap receives it); otherwise 32 bits when AlphaMask
// is given, else 24. Params.TgaCompressed run-length codes 8- and 24-bit
// files. The footer and a 495-byte extension area carry Params' author, job
// name, date, key colour, aspect ratio and gamma.
void TgaEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     TIEMask* AlphaMask);

// Converts Count pixels of one row between depths 1, 4, 8, 24 (and 32 as
// a source) for the writer; Palette gives the colours of 1-, 4- and 8-bit
// sources, Quantizer the indexes of 24-bit ones. Returns the bytes of the
// converted row (0 for a pair it does not convert).
class TIEQuantizer;
int32_t ConvertRowDepth(const uint8_t* Source, uint8_t* Dest, int32_t SourceDepth, const TIEQuantizer* Quantizer,
                        const TRGB* Palette, int32_t Count, int32_t DestDepth);
