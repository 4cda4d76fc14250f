#pragma once

// The GIF codec: reads one frame of a GIF87a or GIF89a file (counting every
// frame on the way), writes one picture as a single-frame GIF file, and
// rewrites a file without one of its frames. The LZW coding is done by
// whatever procedures the parameters' GifLzwDecompress / GifLzwCompress
// slots hold (DefGifLzwDecompress / DefGifLzwCompress when a slot is empty).

#include <cstdint>
#include <memory>
#include <string>

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParamsVals;
struct TIEProgressRecord;

// Reads frame Params.GifImageIndex from the stream's position into Bitmap
// and Params; FrameCount receives the number of frames in the file (also
// through Params.SetImageCount). ParamsOnly stops short of the pixels.
// A frame with a transparent colour (unless IgnoreAlpha) whose colour some
// pixel takes gets Bitmap's alpha channel: 255 where opaque, 0 at the
// transparent pixels, written row by row as the rows come (alpha_rows.h),
// so that a huge frame's transparency is held where its pixels are. A
// frame without a transparent pixel leaves the channel as it was.
// AlphaMask is always left nullptr: no whole plane of the frame is ever
// held apart from the bitmap.
// A 2-colour frame of palette black, white reads as ie1g; with
// Params.NativePixelFormat as ie8p; otherwise as ie24RGB.
// Bad or truncated data set the abort flag, never raise; the rows decoded
// before the fault stay in Bitmap. A frame larger than the data that follow
// could describe is refused before anything is allocated. With the
// library's own decoder in the slot each row goes into Bitmap as soon as it
// is decoded (a frame's indices are never held whole, so a bitmap in a
// temporary file keeps a huge frame out of memory); a decoder of the
// caller's own fills a whole frame of indices first. Progress runs from 30
// to 70 over the rows, and a stop is heard between any two.
void GifDecodeStream(TStream* Stream, TIEBitmap* Bitmap, int32_t& FrameCount, TIOParamsVals& Params,
                     TIEProgressRecord& Progress, bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaMask,
                     bool IgnoreAlpha);

// Writes Bitmap as a complete single-frame file: Params.BitsPerSample bits
// per pixel (held to 1..8), a global table, a graphic control extension
// (disposal Params.GifAction, delay, transparency), the frame at
// (GifXPos, GifYPos), interlaced when Params.GifInterlaced, the comments of
// Params.GifComments (a line longer than 255 bytes in several sub-blocks),
// the trailer. A bitmap with an alpha channel gives up the last palette
// entry to the transparent index, which every pixel of alpha below 255
// takes. Short writes set the abort flag.
void GifEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress);

// Copies the file leaving out frame FrameIndex and its graphic control
// extension; with Save the copy replaces the file (through a temporary file
// renamed over it). Returns the number of frames of the copy; 0 for a file
// that is not a GIF (left unchanged). FrameIndex -1 with Save false only
// counts the frames. A file whose data end inside a block is never
// replaced: with Save it returns -1 and stays as it was. A file that cannot
// be opened raises the stream's error.
int32_t GifRemoveFrame(const std::string& FileName, int32_t FrameIndex, bool Save);
