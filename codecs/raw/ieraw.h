#pragma once

// The camera-raw reader: the raw files of digital cameras (DNG, CRW, CR2,
// NEF, PEF, ORF, RAF, MRW and the rest of the dcraw family) into a bitmap.
// LibRaw identifies the camera, unpacks the sensor data, scales the colours,
// interpolates and converts to RGB, all linear at 16 bits; what happens to
// that result is ours: a gamma table whose white point comes from the
// brightness histogram, 8 or 16 bits per channel, the un-rotation of
// sensors laid out at 45 degrees, and optionally the colours matched to the
// camera's embedded preview. Metadata and embedded previews come from our
// own readers: the EXIF of TIFF-structured raws, the CIFF heap of CRW files.
//
// Reading starts at the stream's position at the call: the file's offsets
// count from there. Failures only set the progress record's abort flag.

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIEProgressRecord;

// Reads a camera-raw file into Bitmap (ie24RGB, or ieRGB48 with
// Params.NativePixelFormat) and its facts into Params: RawCameraInfo, the
// EXIF values and preview (ExifThumbnail), OriginalWidth/OriginalHeight the
// sensor picture's size less its interpolation border; Width/Height the
// bitmap's (with ParamsOnly the same as the original size, and the bitmap is
// left alone). Params' Raw* options steer the decoding. The stream's
// position afterwards is undefined.
void RawDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool ParamsOnly);

// True when the data from the stream's position are a camera-raw file that
// LibRaw identifies inside a container we recognise (TIFF-structured, CIFF,
// Fuji, Minolta, Foveon, Panasonic, Olympus...); never for headerless
// sensor dumps that only their size could tell. The position is restored.
// Neither test answers for want of memory (LibRaw's own answer that it ran
// out included) or any other failure of the program's own: that is raised.
bool RawIsFormat(TStream* Stream);

// True when LibRaw identifies the data, whatever their container: for a
// file whose extension already says camera raw. The position is restored.
bool RawIdentifies(TStream* Stream);

// Maps each colour channel of Target (ie24RGB or ieRGB48) so that its
// histogram matches Reference's (ie24RGB); anything else changes nothing.
void MatchHistogram(TIEBitmap* Reference, TIEBitmap* Target);
