#pragma once

// Conversion of pictures between pixel formats: a bitmap changing format in
// place, one bitmap filled from another of any format, the two ways down to
// one bit (ordered dither and threshold), the CMYK, CIE L*a*b* and HSL colour
// conversions, and the row conversion that codecs use for their colour
// spaces.

#include <cstdint>

#include "core/hyiedefs.h"
#include "core/params/progress_record.h"

class TIEBitmap;
class TIOParamsVals;

// ---------------------------------------------------------------------------
// Library-wide switches (set again by the I/O start-up; these are their
// start-up values).

// Apply the embedded ICC profiles of the images read (ConvertPixelRow).
extern bool ColorManagement;
// Convert CMYK through the system CMYK profile when one is installed;
// otherwise, or when off, through the plain formulas.
extern bool UseCmykProfile;

// ---------------------------------------------------------------------------
// Whole bitmaps

// Converts Bitmap's pixels in place into NewFormat. False, with the bitmap
// as it was, when the new storage cannot be had or the platform bitmap
// cannot take the change.
bool ChangeBitmapPixelFormat(TIEBitmap* Bitmap, TIEPixelFormat NewFormat);

// Fills Dest, already allocated in the target format, from Source of any
// format. Nothing when the sizes differ or Dest is a platform bitmap; equal
// formats convert no pixels. Source is never changed: conversions that need
// a 24-bit picture work on a private copy. Source's alpha channel is copied.
void ConvertPixelFormat(TIEBitmap* Dest, TIEBitmap* Source);

// An ie24RGB Bitmap becomes ie1g by ordered dither (near-white stays white);
// other formats are left alone.
void DitherToBilevel(TIEBitmap* Bitmap, TIEProgressRecord& Progress);
// An ie24RGB Bitmap becomes ie1g through ConvertToBilevel; other formats are
// left alone.
void ThresholdToBilevel(TIEBitmap* Bitmap, int32_t Threshold, TIEProgressRecord& Progress);

// Threshold rules of ConvertToBilevel.
constexpr int32_t ieThresholdAverage = -1;     // grey of the average colour
constexpr int32_t ieThresholdMaxEntropy = -2;  // maximum entropy of the histogram

// Fills Dest (ie1g, Source's size) from Source of any format: a pixel is
// black when its grey is below the threshold. Threshold >= 0 is fixed; the
// two rules above derive it from the picture. When the maximum-entropy rule
// finds no maximum (one or two grey levels), the threshold lies halfway
// between the darkest and the lightest grey, or at 128 for a single level.
// An ie1g Source is copied.
void ConvertToBilevel(TIEBitmap* Source, TIEBitmap* Dest, int32_t Threshold, TIEProgressRecord& Progress);

// Counts of the pixels of each grey level.
void GrayHistogram(TIEBitmap* Bitmap, int32_t (&Counts)[256]);

// ---------------------------------------------------------------------------
// Single colours

// CMYK as the four ieCMYK bytes (255 minus the ink; cyan in the low byte).
TRGB CmykToRgb(int32_t Cmyk);
int32_t RgbToCmyk(uint32_t Color);

// L* x 2.5 in the L byte, a* and b* as signed bytes; D65 white.
TCIELab RGBToCIELab(uint32_t Color);
TRGB CIELabToRGB(TCIELab Lab);

// Hue, saturation and lightness, each 0..1.
void RGBToHSL(double& H, double& S, double& L, uint32_t Color);
void HSLToRGB(TRGB& Color, double H, double S, double L);

// ---------------------------------------------------------------------------
// Rows of the codecs' colour spaces

// Colour-space codes of ConvertPixelRow.
enum : uint8_t {
    iecsRGB = 0,         // bytes red, green, blue
    iecsBGR = 1,         // bytes blue, green, red (ie24RGB)
    iecsCMYK = 2,        // the ieCMYK convention: 255 minus the ink
    iecsCMYKInk = 3,     // four bytes of ink (255 = full ink)
    iecsCIELab = 4,      // the ieCIELab convention
    iecsGray = 5,        // one byte
    iecsRGB48 = 6,       // little-endian words red, green, blue
    iecsRGB48Swap = 7,   // big-endian words red, green, blue
    iecsYCbCr = 8,       // bytes Y, Cb, Cr (JFIF, full range)
};

// Converts Count pixels from Src (SrcType) into Dest (DestType). With
// ColorManagement on and Params carrying a usable profile pair, the ICC
// profiles convert; otherwise the plain conversions do. Pairs without a
// conversion leave Dest alone. Src is only read.
void ConvertPixelRow(const void* Src, uint8_t SrcType, void* Dest, uint8_t DestType, int32_t Count,
                     TIOParamsVals* Params);

using TConvertPixelRowProc = void (*)(const void* Src, uint8_t SrcType, void* Dest, uint8_t DestType,
                                      int32_t Count, TIOParamsVals* Params);
// The row conversion through which the codecs convert; ConvertPixelRow.
extern TConvertPixelRowProc DefConvertPixelRow;
