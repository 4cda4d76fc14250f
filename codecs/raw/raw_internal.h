#pragma once

// The camera-raw reader's own stages, apart from LibRaw, so that each can
// be run and checked on pictures made in memory.

#include <cstdint>

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TIEProgressRecord;

namespace ieraw {

// LibRaw's steps that can answer that memory ran out.
enum class TLibRawStep { Open, Unpack, Process };

// For tests: while it lives, LibRaw's answer at Step is its own word that
// memory ran out (LIBRAW_UNSUFFICIENT_MEMORY), as when an allocation of
// its failed, on every thread; the step still runs. Scopes do not nest.
class TLibRawShortOfMemory {
public:
    explicit TLibRawShortOfMemory(TLibRawStep Step);
    ~TLibRawShortOfMemory();
    TLibRawShortOfMemory(const TLibRawShortOfMemory&) = delete;
    TLibRawShortOfMemory& operator=(const TLibRawShortOfMemory&) = delete;
};

// The decoder's linear RGB: Width x Height pixels of four 16-bit values,
// red, green, blue and the pixel's magnitude, which the white point's
// histogram pass fills in for the output pass to use.
struct TLinearImage {
    uint16_t (*Pixels)[4] = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
};

struct TOutputSettings {
    double Gamma = 0.6;
    double Brightness = 1.0;
    // FUJIFILM pictures take their white point at the 99.5th percentile of
    // the brightness histogram, others at the 99th.
    bool Fujifilm = false;
    // Pixels left out on every side (the interpolation's poor border).
    int32_t Border = 0;
    // Pixel magnification of cameras with non-square pixels.
    int32_t XMag = 1;
    int32_t YMag = 1;
    // ieRGB48 instead of ie24RGB.
    bool Native = false;
};

// The brightness of a pixel: half its length as an RGB vector, at most
// 65535.
uint32_t RawMagnitude(const uint16_t* Pixel);

// The white point: the histogram of magnitudes / 8 over the picture inside
// Border, walked from the top until more than the percentile's share of
// pixels lies above; 16 x that bin, 0 when no bin above 0 gets there. Each
// pixel inside Border gets its magnitude as its fourth value.
int32_t RawWhitePoint(const TLinearImage& Image, int32_t Border, bool Fujifilm);

// The output stage: the linear picture through a gamma table scaled to the
// white point into Bitmap, (Width - 2 Border) x XMag by (Height - 2 Border) x
// YMag. Sets BitsPerSample and SamplesPerPixel. False, abort flag set, when
// the bitmap's size is out of range; memory that cannot be had for it or
// for the table is the program's failure, raised with the flag set.
bool RawOutputStage(const TLinearImage& Image, const TOutputSettings& Settings, TIEBitmap* Bitmap,
                    TIOParamsVals& Params, TIEProgressRecord& Progress);

// Turns a picture from a sensor laid out at 45 degrees upright (ie24RGB or
// ieRGB48): its first row tells where the picture's corner lies. False, the
// bitmap unchanged, when that row cannot define it (all black, or too
// short); false with the abort flag for a size out of range; memory run
// out for a size in range is raised, the program's failure.
bool RawUnrotate45(TIEBitmap* Bitmap, TIEProgressRecord& Progress);

// True when the data from the stream's position start like a container a
// camera-raw format uses. The position is restored.
bool RawHasContainer(TStream* Stream);

// The metadata of a Canon CIFF heap (CRW files) from the stream's position:
// texts, image size, maker-note records, and the smallest embedded JPEG as
// Params.ExifThumbnail. Stops quietly at anything outside the stream.
void CiffReadMetadata(TStream* Stream, TIOParamsVals& Params);

// The deepest nesting of CIFF sub-heaps walked.
constexpr int32_t CiffMaxDepth = 8;

}  // namespace ieraw
