#pragma once

// Windows icons (ICO, file type 6) and cursors (CUR, file type 7): the two
// readers, the icon writer, the probes, the image counter and the shell's
// icon of a file.
//
// Readers. One image of the directory is read: Params.IcoImageIndex
// (Params.CurImageIndex) picks it. A DIB image becomes ie1g (1 bit with a
// black-and-white colour table), ie8p (4 and 8 bits with
// Params.NativePixelFormat, icons only) or ie24RGB; its transparency goes
// into the bitmap's alpha channel (255 opaque) as the rows come, held where
// the pixels are (alpha_rows.h). An image kept as PNG goes to the PNG
// reader, and an icon file that is really a bitmap file ("BM") to the BMP
// reader. Every size and count the file gives is checked in 64 bits against
// what the stream holds and against the bitmap cap before anything is
// allocated; rows the data do not reach are zero and the abort flag is set.
// Bad data set the progress record's abort flag; the readers never raise. An
// image index outside the directory returns without touching the bitmap and
// without the abort flag.
//
// Writer. One DIB image per size, at 1, 4, 8, 24 or 32 bits, the directory
// written last; sizes above 256 are written as 256. Every write goes through
// StreamWriteFlagged: a short write sets the abort flag, and an abort stops
// before the next image with the directory left unwritten.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParamsVals;
struct TIEProgressRecord;

// True when the stream holds at least 23 bytes, the header reads reserved 0,
// type 1 (IcoIsFormat) or 2 (CurIsFormat) and a count above 0, and every
// entry has reserved byte 0, a byte count above 0 and an image offset past
// the entry itself. The position is restored.
bool IcoIsFormat(TStream* Stream);
bool CurIsFormat(TStream* Stream);

// The directory's image count (0 when the header cannot be read); the
// position is restored.
int32_t IcoImageCount(TStream* Stream);

// Reads image Params.IcoImageIndex of an icon file (or, with
// Params.IsResource, an icon resource: the DIB alone). Params receive the
// size, depth, resolution, colour table, IcoSizes and IcoBitCounts (the
// directory's images that have both size bytes). ParamsOnly stops before the
// pixels. The transparency goes into Bitmap's alpha channel unless
// IgnoreAlpha; a wholly opaque one is given none. AlphaMask receives a mask
// only from an icon file that is really a bitmap file (the BMP reader's).
void IcoDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha);

// Reads image Params.CurImageIndex of a cursor file (with Params.IsResource
// a cursor resource: hot spot X and Y as two 16-bit words, then the DIB).
// Params receive CurXHotSpot and CurYHotSpot. The pixel format follows the
// depth (ie1g for 1 bit, ie24RGB otherwise; transparent pixels of 1 to 8
// bits take Params.CurBackground); the alpha channel is given as it is, also
// when wholly opaque.
void CurDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha);

// Writes an icon file of one image per element of Sizes (at most 65535),
// resampled from Bitmap (ie24RGB or ie1g; rfNone for ie1g, fast linear
// otherwise); BitCounts[i] picks each image's depth: 1, 4, 8, 32; 0 from
// Params (BitsPerSample, SamplesPerPixel); anything else 24. Paletted images
// reserve index 0 (black) for pixels whose alpha is below 255; the AND rows
// mark those pixels. Offsets in the directory count from the stream position
// where the file starts.
void IcoEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     const std::vector<TSize>& Sizes, const std::vector<int32_t>& BitCounts);

// The icon the desktop shows for FileName (its icon theme's icon of the
// file's type, 32 x 32), through an icon stream in memory and the icon
// reader, into Bitmap with its alpha channel. Bitmap ends empty when the
// desktop has no icon for it (or no GUI application runs). GUI thread only.
void ShellIconOfFile(const std::string& FileName, TIEBitmap* Bitmap);

// The steps of ShellIconOfFile. An icon of the platform: rows top to
// bottom, blue, green, red, alpha.
struct TShellIcon {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Pixels;
};
// The icon of FileName's type; false when there is none.
bool ShellIconHandle(const std::string& FileName, TShellIcon& Icon);
// Writes Icon as a one-image icon file (32-bit colour DIB and its mask) at
// the stream's position; false, with nothing written, for an empty icon.
bool IconToIcoStream(TStream* Stream, const TShellIcon& Icon);
// Icon into Bitmap with its alpha channel, through IconToIcoStream and
// IcoDecodeStream; an empty icon leaves Bitmap empty.
void IconToBitmap(const TShellIcon& Icon, TIEBitmap* Bitmap);
